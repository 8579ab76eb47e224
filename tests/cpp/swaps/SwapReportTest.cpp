/*
 * Pins the layout of the tables that legs and swaps report: column labels and their order, column
 * lengths, and the type and value of chosen cells. Each test builds an instrument from fixtures or
 * a full constructor call, then looks up columns by label and reads cells through typed pointers.
 * Renaming, renumbering or retyping a column therefore breaks these tests even when the figures
 * stay the same.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "kez/swaps/CrossCurrencySwap.hpp"
#include "swaps/BasisFixtures.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace swap_report_test {

using namespace kez_test;

namespace {

std::vector<std::string> labels(const kez::ReportTable& t) {
    std::vector<std::string> out;
    for (const auto& [label, column] : t) out.push_back(label);
    return out;
}

TEST(SwapReports, LegTablesSortByLabel) {
    const kez::FixedLeg leg = FixedTerms().build();
    const kez::ReportTable t = leg.Report();
    EXPECT_EQ(labels(t),
              (std::vector<std::string>{"Calculation end", "Calculation start", "Face values", "Payment", "Rates"}));
    // Payment dates outnumber the periods by one because the column opens with 2025-01-15, ahead
    // of the first coupon's payment.
    EXPECT_EQ(t.at("Payment").size(), t.at("Calculation start").size() + 1);
    // Fatal on purpose: the next line dereferences this pointer.
    ASSERT_NE(t.at("Payment").front().get<kez::Date>(), nullptr);
    EXPECT_EQ(*t.at("Payment").front().get<kez::Date>(), ymd(2025, 1, 15));
    EXPECT_DOUBLE_EQ(*t.at("Rates").front().get<double>(), 0.04);
}

TEST(SwapReports, VanillaSwapColumns) {
    kez::VanillaSwap swap = plainSwap(0.03);
    const kez::ReportTable t = swap.GetReport();
    ASSERT_EQ(t.size(), 18u);
    // The zero-padded prefix keeps text order equal to numeric order; unpadded, "10-" would sort
    // before "2-".
    EXPECT_EQ(t.begin()->first, "01-Fixed calc start");
    EXPECT_EQ(t.rbegin()->first, "18-CSA ID");
    // The most negative finite double; min() would be the smallest positive normal one.
    const double lowest = std::numeric_limits<double>::lowest();
    ASSERT_EQ(t.at("16-Fixings").size(), 2u);
    EXPECT_EQ(*t.at("16-Fixings")[0].get<double>(), lowest);
    EXPECT_EQ(*t.at("16-Fixings")[1].get<double>(), lowest);
    EXPECT_EQ(*t.at("17-PayerReceiver")[0].get<std::string>(), "Payer");
    EXPECT_EQ(*t.at("18-CSA ID")[0].get<std::string>(), "");
    EXPECT_EQ(*t.at("05-Fixed payment").back().get<kez::Date>(), ymd(2027, 1, 15));
    // A third argument of 1 turns the default payer into a receiver.
    EXPECT_EQ(*plainSwap(0.03, 0.04, 1).Report().at("17-PayerReceiver")[0].get<std::string>(), "Receiver");
}

TEST(SwapReports, BasisAndCrossCurrencyColumns) {
    kez::BasisSwap basis = BasisTerms().build();
    const kez::ReportTable b = basis.Report();
    ASSERT_EQ(b.size(), 18u);
    // Two steps back from the end is the last column but one, 17 of 18.
    EXPECT_EQ(std::prev(b.end(), 2)->first, "17-EOM setting");
    EXPECT_EQ(*b.at("17-EOM setting")[0].get<std::uint64_t>(), 0u);
    EXPECT_EQ(b.at("07-Base payment").size(), 9u);
    EXPECT_EQ(b.at("04-Base margins").size(), 8u);

    const auto cal = boost::make_shared<kez::Calendar>();
    const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
    kez::CrossCurrencySwap x(ymd(2025, 1, 15), ymd(2025, 1, 15), ymd(2027, 1, 15), cal, dc, 0.0, 1.25,
                             kez::Quarterly, kez::Quarterly, cal, nullptr, nullptr, 1e6, 0, 0, 0, cal, cal, nullptr,
                             0, 0, -100.0, -100.0, -100.0, -100.0, kez::ModifiedFollowing, kez::ModifiedFollowing,
                             false, false, true, 0, 0, cal, cal, true, 0, 0, cal, cal, dc);
    const kez::ReportTable t = x.Report();
    ASSERT_EQ(t.size(), 17u);
    EXPECT_EQ(t.rbegin()->first, "17-CSA ID");
    // Base notional times the exchange rate: 1e6 x 1.25 = 1.25e6.
    EXPECT_DOUBLE_EQ(*t.at("13-Term face values")[0].get<double>(), 1.25e6);
}

} // namespace

}  // namespace swap_report_test
}  // namespace
