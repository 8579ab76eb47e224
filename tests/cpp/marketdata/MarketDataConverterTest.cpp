#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kez/marketdata/MarketDataConverter.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace market_data_converter_test {

namespace {

using kez::valuation::MarketDataConverter;

TEST(MarketDataConverter, StartsEmpty) {
    const auto converter = std::make_shared<MarketDataConverter>();
    EXPECT_TRUE(converter->empty());
    EXPECT_TRUE(converter->lastError().empty());
    EXPECT_EQ(converter->rawMarketDataManager(), nullptr);
}

TEST(MarketDataConverter, LastErrorIsSharedSafely) {
    // Writers replace the text while readers copy it: every copy is a whole text that was set (the
    // two differ in length, so a torn copy shows), and the text last set is the one that stays.
    MarketDataConverter converter;
    const std::vector<std::string> texts = {"createYieldCurve: a", "createFxVolSurface: " + std::string(300, 'b')};
    std::atomic<int> torn{0};
    std::atomic<int> reads{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 2; ++t) {
        threads.emplace_back([&converter, &texts, t] {
            for (int k = 0; k < 1000; ++k) converter.setLastError(texts[t]);
        });
        threads.emplace_back([&] {
            for (int k = 0; k < 1000; ++k) {
                const std::string seen = converter.lastError();
                if (!seen.empty() && seen != texts[0] && seen != texts[1]) ++torn;
                ++reads;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(reads.load(), 2000);
    const std::string last = converter.lastError();
    EXPECT_TRUE(last == texts[0] || last == texts[1]) << last;
    converter.setLastError("");
    EXPECT_EQ(converter.lastError(), "");
}

} // namespace

}  // namespace market_data_converter_test
}  // namespace
