/*
 * Builds a one-row generator table in memory, lets the curve set construct a swap from it, and
 * values that swap on a flat curve. The table and the reference date are put in place before the
 * swap is built.
 */
#include "VendorSwapCrossCheckHooks.hpp"

#include <boost/make_shared.hpp>

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/vendor/MXGeneratorSet.hpp"
#include "kez/marketdata/vendor/MXTableReader.hpp"
#include "kez/marketdata/vendor/MXYldCurves.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Period.hpp"

namespace kezhooks {

std::vector<double> vendorGenericSwapFairRate(const std::string& referenceDate, const std::string& start,
                                              const std::string& tenor, const std::string& fixedFrequency,
                                              const std::string& floatFrequency, const std::string& fixedDayCounter,
                                              const std::string& floatDayCounter, double flatRate) {
    using namespace kez;
    const Date ref(referenceDate), from(start);
    auto generators = boost::make_shared<MXGeneratorSet>();
    // Cells pair with columns by position, so a new column needs a value at the same place in the
    // row below.
    generators->generators.SetColumns({"Payment Calendar", "Frequency1", "Frequency2", "Day Counter1",
                                       "Day Counter2", "Currency1", "Currency2"});
    // The row key is the name given to BuildGenericVanillaSwap plus the suffix registered under
    // "SWAP"; keep the three texts in step.
    generators->generators.AddRows("XCHECK!SWAP", {{"", fixedFrequency, floatFrequency, fixedDayCounter,
                                                    floatDayCounter, "USD", "USD"}});
    generators->typeSuffixes = {{"SWAP", "!SWAP"}};
    MXYldCurves curves;
    curves.referenceDate = ref;
    curves.generatorSet = generators;
    const auto swap = curves.BuildGenericVanillaSwap("XCHECK", from, tenor, true);
    // Pillars far past any swap's end: the flat rate holds everywhere it is read.
    const std::vector<Period> pillars{Period("1D"), Period("100Y")};
    // The parentheses in the rate vector matter: they make two copies of flatRate, one per pillar,
    // whereas braces would make the list {2, flatRate}.
    const auto curve = boost::make_shared<YieldCurve>(ref, pillars, std::vector<double>(2, flatRate), Continuous, 1, 2,
                                                      Calendar(), DayCounter(DayCounter::Act365Fixed), ref);
    const double rate = swap->FairValue(curve, curve, curve, curve);
    // The date serial and the counts are cast to double to share one vector with the rate, so
    // callers must read the results by position.
    return {rate, static_cast<double>(swap->EndDate().SerialNumber()),
            static_cast<double>(swap->m_fixedLeg->m_paymentDates.size()),
            static_cast<double>(swap->m_floatingLeg->m_paymentDates.size())};
}

} // namespace kezhooks
