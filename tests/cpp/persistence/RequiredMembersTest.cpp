// Members a stored form may leave out only when the object read into already holds them: a swap
// or a loan that was never built reads its legs' pay/receive types and its calendar from the
// document or fails naming them, and a swap that was never built fails to save with the library's
// own error rather than a bare text.

#include <gtest/gtest.h>

#include <boost/make_shared.hpp>
#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kez/bonds/LoanAndDepos.hpp"
#include "kez/core/Error.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "swaps/BasisFixtures.hpp"
#include "swaps/SwapFixtures.hpp"

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace required_members_test {

namespace {

using boost::property_tree::ptree;
using namespace kez;
using kez_test::ymd;

// What a call throws: the text of an Error, or "<other type>" for anything that is not one.
std::string errorText(const std::function<void()>& call) {
    try {
        call();
    } catch (const Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return std::string("<std::exception> ") + e.what();
    } catch (...) {
        return "<other type>";
    }
    return "<nothing thrown>";
}

void eraseUnder(FlatMap& map, const std::string& prefix) {
    for (auto it = map.begin(); it != map.end();) it = it->first.rfind(prefix, 0) == 0 ? map.erase(it) : std::next(it);
}

boost::shared_ptr<LoanAndDepos> floatingDeposit() {
    auto calendar = boost::make_shared<Calendar>();
    return boost::make_shared<LoanAndDepos>(ymd(2025, 3, 20), ymd(2025, 3, 20), ymd(2025, 1, 15), ymd(2027, 1, 15),
                                            0.0025, 2.5e6, false, true, DayCounter(DayCounter::Act360), Quarterly,
                                            false, calendar, std::vector<Period>{Period("3M")}, 0.031);
}

struct Row {
    const char* name;
    std::function<std::string()> run;  // the text the fault now gives
    const char* expected;
};

// What an object saves as, or the error its save raises (a swap never built can not be saved).
std::string savedForm(const ObjectInterface& object) {
    std::string text;
    const std::string error = errorText([&] {
        std::ostringstream out;
        boost::property_tree::write_json(out, saveToPtree(object));
        text = out.str();
    });
    return text.empty() ? error : text;
}

// A document without the member, read into an object that was never built: the load fails naming
// the member and the object saves (or fails to) as it did before.
template <typename T>
std::string loadWithout(const T& source, bool tree, const std::function<void(FlatMap&, ptree&)>& drop) {
    FlatMap map = saveToMap(source);
    ptree node = saveToPtree(source);
    drop(map, node);
    T target;
    const std::string before = savedForm(target);
    const std::string text = tree ? errorText([&] { loadFromPtree(target, node); })
                                  : errorText([&] { loadFromMap(target, map); });
    EXPECT_EQ(savedForm(target), before);
    return text;
}

std::vector<Row> rows() {
    return {
        // A loan read without its calendar kept the null calendar of one never built and crashed
        // pricing its first floating period.
        {"LoanMapWithoutCalendar",
         [] { return loadWithout(*floatingDeposit(), false, [](FlatMap& m, ptree&) { eraseUnder(m, "ld_ca"); }); },
         "Entry ld_ca is required"},
        {"LoanTreeWithoutCalendar",
         [] { return loadWithout(*floatingDeposit(), true, [](FlatMap&, ptree& t) { t.erase("m_calendar"); }); },
         "Entry m_calendar is required"},
        {"LoanWithoutCalendarPricesWithAnError",
         [] {
             auto loan = floatingDeposit();
             loan->m_calendar.reset();
             const auto curve = kez_test::flatCurvePtr(ymd(2025, 3, 20), 0.03);
             return errorText([&] { loan->Price(curve, curve); });
         },
         "no calendar"},
        // A swap never built holds 0 as its legs' pay/receive type: saving threw the bare text.
        {"DefaultVanillaSwapSavesWithAnError", [] { return errorText([] { saveToMap(VanillaSwap()); }); },
         "PayReceiveType is an invalid enumeration: 0"},
        {"DefaultBasisSwapSavesWithAnError", [] { return errorText([] { saveToPtree(BasisSwap()); }); },
         "PayReceiveType is an invalid enumeration: 0"},
        {"DefaultCrossCurrencySwapSavesWithAnError", [] { return errorText([] { saveToMap(CrossCurrencySwap()); }); },
         "PayReceiveType is an invalid enumeration: 0"},
        // ... and a map without it loaded "successfully" into such a swap, which then priced a
        // different swap.
        {"BasisSwapMapWithoutPayReceive",
         [] {
             return loadWithout(kez_test::BasisTerms().build(), false,
                                [](FlatMap& m, ptree&) { m.erase("bs_vb_sl:m_payReceiveType"); });
         },
         "Entry bs_vb_sl:m_payReceiveType is required"},
        {"VanillaSwapMapWithoutPayReceive",
         [] {
             return loadWithout(kez_test::plainSwap(0.03), false,
                                [](FlatMap& m, ptree&) { m.erase("vs_vi_sl:m_payReceiveType"); });
         },
         "Entry vs_vi_sl:m_payReceiveType is required"},
    };
}

class RequiredMembers : public ::testing::TestWithParam<Row> {};

TEST_P(RequiredMembers, FailNamingTheMember) {
    const std::string text = GetParam().run();
    EXPECT_NE(text.find(GetParam().expected), std::string::npos) << text;
}

INSTANTIATE_TEST_SUITE_P(Faults, RequiredMembers, ::testing::ValuesIn(rows()),
                         [](const auto& info) { return std::string(info.param.name); });

// The same map whole, read into a basis swap never built, prices the swap saved: a 15 bp margin
// on the base leg of a two-year quarterly swap on one flat curve, whose floating legs telescope,
// is worth 15 bp on the annuity of the quarter ends (Act/365F, continuous 3 %).
TEST(RequiredMembers, AWholeMapIntoASwapNeverBuiltPricesTheSwapSaved) {
    kez_test::BasisTerms terms;
    terms.baseMargin = 0.0015;
    BasisSwap source = terms.build();
    BasisSwap target;
    loadFromMap(target, saveToMap(source));
    const auto curve = kez_test::flatCurvePtr(ymd(2025, 1, 15), 0.03);
    const double annuity = kez_test::flatAnnuity(0.03, kez_test::plainQuarterEnds());
    const double value = target.Price(curve, curve, curve, curve, 1.0);
    EXPECT_NEAR(std::fabs(value), 0.0015 * 1e6 * annuity, 1e-6 * 1e6);
    EXPECT_EQ(value, source.Price(curve, curve, curve, curve, 1.0));
}

} // namespace

}  // namespace required_members_test
}  // namespace
