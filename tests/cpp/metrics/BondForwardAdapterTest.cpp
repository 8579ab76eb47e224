/*
 * Checks a bond forward's value, DV01 and delivery cashflow against figures worked out by hand,
 * and the rows and refusals of the key-rate CSV reader. The pricing test builds a flat curve and a
 * bond on the same fixed date, hands both to the adapter and picks its results out of the returned
 * records by metric. The file tests share one process-wide state, the working directory: each
 * moves into a temporary tree, reads through the relative path, then moves back before deleting
 * the tree.
 */
#include "kez/metrics/bonds/BondForwardAdapter.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include <sys/stat.h>
#include <unistd.h>

namespace {
namespace BondForwardAdapterTest {

using namespace kez::metrics;
using kez::Date;

const Date kToday(15, 1, 2025);

boost::shared_ptr<kez::YieldCurve> flat(double r) {
    auto c = boost::make_shared<kez::YieldCurve>(kToday, std::vector<Date>{kToday + 10000}, std::vector<double>{r},
                                                 kez::Continuous, 1, 2);
    // The hand-computed discount factor counts 181/365 of a year, so the curve must measure time
    // on Act/365 Fixed too.
    c->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return c;
}

boost::shared_ptr<kez::FixedRateBond> bond() {
    return boost::make_shared<kez::FixedRateBond>(boost::make_shared<kez::Calendar>(), kToday, Date(15, 1, 2030),
                                                  kez::Annual, 0.03, kez::DayCounter(kez::DayCounter::Act365Fixed));
}

double valueOf(const std::vector<MetricResult>& records, Metric metric) {
    for (const MetricResult& r : records)
        if (r.metric_ == metric) return r.value;
    // A missing metric stops the test with an error instead of passing a made-up number to the
    // comparison.
    throw std::runtime_error("no record");
}

TEST(BondForwardAdapterTest, ValueDv01AndDeliveryFlow) {
    const auto curve = flat(0.025);
    BondForwardAdapter adapter(bond(), Date(15, 7, 2025), 1e6, "BF1", "T1");
    // Without a discount curve the adapter returns no records at all, rather than zeros.
    EXPECT_TRUE(adapter.calculateValuationMetrics().empty());
    adapter.setDiscountCurve(curve.get());
    const auto valuation = adapter.calculateValuationMetrics();
    const double fwd = valueOf(valuation, Metric::MARKET_PRICE);
    const double df = std::exp(-0.025 * 181 / 365.0);
    // The forward price is quoted per 100 of notional. From 15 January to 15 July is 181 days, so
    // df is about 0.98768; a forward of 101 would give 1,010,000 x 0.98768, roughly 997,556.
    EXPECT_NEAR(valueOf(valuation, Metric::PV), fwd / 100.0 * 1e6 * df, 1e-6);
    const auto flows = adapter.calculateCashflows();
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_EQ(flows[0][0].payment_date, "2025-07-15");
    EXPECT_NEAR(flows[0][0].present_value, valueOf(valuation, Metric::PV), 1e-6);
    // The value falls when rates rise: DV01, the value lost on a 1bp rise, is positive for the long.
    const double dv01 = valueOf(adapter.calculateRiskMetrics(), Metric::DV01);
    // The bumped curves are kept in named pointers so that they outlive the pricing calls, which
    // take raw pointers.
    const auto up = boost::make_shared<kez::YieldCurve>(curve->BumpCurve(0.0001));
    const auto down = boost::make_shared<kez::YieldCurve>(curve->BumpCurve(-0.0001));
    EXPECT_GT(dv01, 0.0);
    // DV01 is a central difference: half the gap between the prices 1bp down and 1bp up.
    EXPECT_NEAR(dv01, 0.5 * (adapter.calculatePriceWithCurve(down.get()) - adapter.calculatePriceWithCurve(up.get())),
                1e-9);
    // A null curve gives NaN, which cannot be mistaken for a position worth zero.
    EXPECT_TRUE(std::isnan(adapter.calculatePriceWithCurve(nullptr)));
    // No notional stands in for a missing one: 0 and non-finite amounts are refused, a negative one is the short.
    for (const double notional : {0.0, std::nan(""), HUGE_VAL, -HUGE_VAL})
        EXPECT_THROW(BondForwardAdapter(bond(), Date(15, 7, 2025), notional), std::invalid_argument) << notional;
    EXPECT_DOUBLE_EQ(BondForwardAdapter(bond(), Date(15, 7, 2025), -1e6).getNotional(), -1e6);
    EXPECT_THROW(BondForwardAdapter(nullptr, Date(15, 7, 2025), 1.0), std::invalid_argument);
}

// The key-rate file lives under the working directory; the test runs in a directory of its own.
TEST(BondForwardAdapterTest, KeyRateFileRowsOfTheInstrumentAndDate) {
    const auto previous = std::filesystem::current_path();
    // The process id keeps test processes running at the same time out of each other's
    // directories.
    const auto root = std::filesystem::temp_directory_path() / ("kez_krd_" + std::to_string(::getpid()));
    const auto dir = root / "kez-valuation-engine" / "market_data" / "snapshots" / "cache";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(root);
    // An absent file means no key rates, not an error.
    EXPECT_TRUE(readBondFutureKrdFile("T2412", "2024-06-28").empty());
    {
        // The inner block closes the stream, so the rows are on file before the reader opens it.
        std::ofstream out(dir / "bond_future_krd.csv");
        out << "instrument,date,tenor,krd\r\n\nT2412,2024-06-28,1Y,0.12\r\nT2412,2024-06-28,5Y,3.4\n"
               "T2412,2024-06-27,1Y,9\nT2412,2024-06-28,5Y,3.5\nshort,row\nT2412,2024-06-28,7Y,abc\n"
               "T2412,2024-06-28,10Y,1\n";
    }
    // The id T2412ZJ finds the rows of T2412. The second 5Y row replaces 3.4 with 3.5, and nothing
    // from the non-numeric 7Y row onwards, 10Y included, is in the expected map.
    const auto krd = readBondFutureKrdFile("T2412ZJ", "2024-06-28");
    EXPECT_EQ(krd, (std::map<std::string, double>{{"1Y", 0.12}, {"5Y", 3.5}}));
    EXPECT_TRUE(readBondFutureKrdFile("T2412", "2024/06/28").empty());
    EXPECT_TRUE(readBondFutureKrdFile("T2412", "").empty());
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}

// A link planted at the key-rate file's place to a FIFO or a device that never ends, or a file past
// the bound, is refused with its reason instead of blocking or reading until memory runs out.
TEST(BondForwardAdapterTest, KeyRateFileThatIsNoRegularFileOrTooLargeIsRefused) {
    const auto previous = std::filesystem::current_path();
    const auto root = std::filesystem::temp_directory_path() / ("kez_krd_bad_" + std::to_string(::getpid()));
    const auto dir = root / "kez-valuation-engine" / "market_data" / "snapshots" / "cache";
    const auto file = dir / "bond_future_krd.csv";
    std::filesystem::create_directories(dir);
    std::filesystem::current_path(root);
    // Turns the outcome into text, so a read that wrongly succeeds shows up as "no error" in the
    // failure message.
    const auto reason = [] {
        try {
            readBondFutureKrdFile("T2412", "2024-06-28");
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("no error");
    };
    // Opening a FIFO for reading normally waits for a writer, and none exists here.
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    EXPECT_NE(reason().find("not a regular file"), std::string::npos) << reason();
    std::filesystem::remove(file);
    std::filesystem::create_symlink("/dev/zero", file);
    EXPECT_NE(reason().find("not a regular file"), std::string::npos) << reason();
    // Removes the link itself, not the device it points to, and frees the name for the next case.
    std::filesystem::remove(file);
    // A sparse file one byte past 512 MiB takes no disk space.
    { std::ofstream touch(file); }
    std::filesystem::resize_file(file, (std::uintmax_t{512} << 20) + 1);
    EXPECT_NE(reason().find("file too large"), std::string::npos) << reason();
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(root);
}

} // namespace BondForwardAdapterTest
} // namespace
