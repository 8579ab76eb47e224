#include <gtest/gtest.h>

#include <memory>
#include <thread>
#include <vector>

#include "kez/marketdata/MarketDataConverter.hpp"

namespace {

using kez::valuation::MarketDataConverter;

TEST(MarketDataConverter, StartsEmpty) {
    const auto converter = std::make_shared<MarketDataConverter>();
    EXPECT_TRUE(converter->empty());
    EXPECT_TRUE(converter->lastError().empty());
    EXPECT_EQ(converter->rawMarketDataManager(), nullptr);
}

TEST(MarketDataConverter, LastErrorIsSharedSafely) {
    MarketDataConverter converter;
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&converter, t] {
            for (int k = 0; k < 1000; ++k) converter.setLastError(t % 2 ? "createYieldCurve: a" : "createYieldCurve: b");
        });
    for (auto& w : writers) w.join();
    const std::string last = converter.lastError();
    EXPECT_TRUE(last == "createYieldCurve: a" || last == "createYieldCurve: b");
}

} // namespace
