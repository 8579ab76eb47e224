/*
 * Converts the texts and handles of a Python call into dates, periods and curves, passes them to
 * the bond calculator held by the object, and converts horizon maps back to text keys. No risk
 * figure is computed here; the methods differ in which calculator method they call and which
 * arguments they convert. The conversions run while the arguments of the calculator call are being
 * evaluated, or earlier, so a text that does not parse raises before any calculation starts. Both
 * classes build their calculator together with themselves, so there is no set-up call to make
 * first.
 */
#include "metrics/risk/MBondRisk.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"

namespace kez {

// Date texts of both classes pass through here, so a bad one fails in the same way everywhere. The
// argument name is what tells two dates of one call apart, as with valuation_date and horizon_date
// in generateYieldCurveScenarioPublic.
Date mBondRiskDate(const std::string& text, const char* argument) {
    return bindinghelpers::argumentOrRaise<Date>(text, argument, "date");
}

// No date is involved: a text such as 3M stays a length of time, and applying it to the valuation
// date is left to the calculator, which receives both.
Period mBondRiskPeriod(const std::string& text, const char* argument) {
    return bindinghelpers::argumentOrRaise<Period>(text, argument, "tenor");
}

// Re-keying also re-sorts, since the result is ordered by characters. Horizons of 1M, 3M and 1Y
// come back in the order 1M, 1Y, 3M.
std::map<std::string, double> mBondRiskTexts(const std::map<Period, double>& map) {
    return bindinghelpers::tenorTexts(map);
}

// Leaves the calculator with its own default configuration. Since it is defaulted here and not in
// the header, the member's construction is compiled in this file.
MBondVaRCalculator::MBondVaRCalculator() = default;
MBondVaRCalculator::MBondVaRCalculator(const metrics::BondVaRConfig& config) : m_calc(config) {}

// The confidence goes through untouched, including the NaN of an omitted one, so its meaning is
// settled by the calculator. C++ does not fix the order in which the two texts are parsed; if both
// are bad, either may be the one reported.
double MBondVaRCalculator::calculateBondVaR(const metrics::RateInstrument& bond, const std::string& valuationDate,
                                            const std::string& horizon, double confidence) const {
    return m_calc.calculateBondVaR(bond, mBondRiskDate(valuationDate, "valuation_date"),
                                   mBondRiskPeriod(horizon, "horizon"), confidence);
}
// Expected shortfall averages the losses beyond the VaR quantile, hence the same inputs as
// calculateBondVaR, confidence included.
double MBondVaRCalculator::calculateBondES(const metrics::RateInstrument& bond, const std::string& valuationDate,
                                           const std::string& horizon, double confidence) const {
    return m_calc.calculateBondES(bond, mBondRiskDate(valuationDate, "valuation_date"),
                                  mBondRiskPeriod(horizon, "horizon"), confidence);
}
// The caller gives neither horizon nor confidence here, so both are up to the calculator. Only the
// keys of its result are changed; the values are passed on as they are.
std::map<std::string, double> MBondVaRCalculator::calculateBondVaRCurve(const metrics::RateInstrument& bond,
                                                                        const std::string& valuationDate) const {
    return mBondRiskTexts(m_calc.calculateBondVaRCurve(bond, mBondRiskDate(valuationDate, "valuation_date")));
}
std::map<std::string, double> MBondVaRCalculator::calculateBondESCurve(const metrics::RateInstrument& bond,
                                                                       const std::string& valuationDate) const {
    return mBondRiskTexts(m_calc.calculateBondESCurve(bond, mBondRiskDate(valuationDate, "valuation_date")));
}
// Differs from calculateBondVaRCurve only in the calculator method it calls. Arguments and key
// conversion are the same, so Python code can switch between the two without other changes.
std::map<std::string, double>
MBondVaRCalculator::calculateBondVaRCurveOptimized(const metrics::RateInstrument& bond,
                                                   const std::string& valuationDate) const {
    return mBondRiskTexts(
        m_calc.calculateBondVaRCurveOptimized(bond, mBondRiskDate(valuationDate, "valuation_date")));
}
std::map<std::string, double>
MBondVaRCalculator::calculateBondESCurveOptimized(const metrics::RateInstrument& bond,
                                                  const std::string& valuationDate) const {
    return mBondRiskTexts(
        m_calc.calculateBondESCurveOptimized(bond, mBondRiskDate(valuationDate, "valuation_date")));
}
// A future has the same static type as a bond, RateInstrument, so the compiler does not stop one
// being passed where the other is meant. The method name carries that choice.
double MBondVaRCalculator::calculateBondFutureVaR(const metrics::RateInstrument& future,
                                                  const std::string& valuationDate, const std::string& horizon,
                                                  double confidence) const {
    return m_calc.calculateBondFutureVaR(future, mBondRiskDate(valuationDate, "valuation_date"),
                                         mBondRiskPeriod(horizon, "horizon"), confidence);
}
double MBondVaRCalculator::calculateBondFutureES(const metrics::RateInstrument& future,
                                                 const std::string& valuationDate, const std::string& horizon,
                                                 double confidence) const {
    return m_calc.calculateBondFutureES(future, mBondRiskDate(valuationDate, "valuation_date"),
                                        mBondRiskPeriod(horizon, "horizon"), confidence);
}
std::map<std::string, double> MBondVaRCalculator::calculateBondFutureVaRCurve(const metrics::RateInstrument& future,
                                                                              const std::string& valuationDate) const {
    return mBondRiskTexts(m_calc.calculateBondFutureVaRCurve(future, mBondRiskDate(valuationDate, "valuation_date")));
}
std::map<std::string, double> MBondVaRCalculator::calculateBondFutureESCurve(const metrics::RateInstrument& future,
                                                                             const std::string& valuationDate) const {
    return mBondRiskTexts(m_calc.calculateBondFutureESCurve(future, mBondRiskDate(valuationDate, "valuation_date")));
}
// The closing false marks the curve as required, in contrast to the true in calculateBondCVA,
// whose handle may be None. The text beside it spells out the Python class and method by hand and
// has to be kept in step when either is renamed.
double MBondVaRCalculator::calculateBondValuePublic(const metrics::RateInstrument& bond, void* curve,
                                                    const std::string& date) const {
    return m_calc.calculateBondValuePublic(
        bond, curveFromHandle(curve, "BondVaRCalculator.calculateBondValuePublic (expects a YieldCurve handle)", false),
        mBondRiskDate(date, "date"));
}
double MBondVaRCalculator::calculateBondFutureValuePublic(const metrics::RateInstrument& future, void* curve,
                                                          const std::string& date) const {
    return m_calc.calculateBondFutureValuePublic(
        future,
        curveFromHandle(curve, "BondVaRCalculator.calculateBondFutureValuePublic (expects a YieldCurve handle)", false),
        mBondRiskDate(date, "date"));
}
// The horizon is a calendar date here and not a tenor, so a text such as 3M, accepted by the VaR
// methods, is the wrong form for it.
void* MBondVaRCalculator::generateYieldCurveScenarioPublic(void* curve, const std::string& valuationDate,
                                                           const std::string& horizonDate,
                                                           int simulationIndex) const {
    // Resolved in a statement of its own, so a bad handle is reported before either date text is
    // looked at.
    const auto base =
        curveFromHandle(curve, "BondVaRCalculator.generateYieldCurveScenarioPublic (expects a YieldCurve handle)", false);
    const auto scenario = m_calc.generateYieldCurveScenarioPublic(
        base, mBondRiskDate(valuationDate, "valuation_date"), mBondRiskDate(horizonDate, "horizon_date"),
        simulationIndex);
    // Handed out to nobody: the handle object's lease keeps the curve alive.
    return handOutOrphan(scenario);
}

MBondPFECalculator::MBondPFECalculator() = default;
MBondPFECalculator::MBondPFECalculator(const metrics::BondPFEConfig& config) : m_calc(config) {}

// PFE is a quantile of future exposure, so it needs a confidence, which calculateBondEE does
// without.
double MBondPFECalculator::calculateBondPFE(const metrics::RateInstrument& bond, const std::string& valuationDate,
                                            const std::string& horizon, double confidence) const {
    return m_calc.calculateBondPFE(bond, mBondRiskDate(valuationDate, "valuation_date"),
                                   mBondRiskPeriod(horizon, "horizon"), confidence);
}
// Unlike the VaR curve, this one lets the caller set the confidence; the horizons still come from
// the calculator.
std::map<std::string, double> MBondPFECalculator::calculateBondPFECurve(const metrics::RateInstrument& bond,
                                                                        const std::string& valuationDate,
                                                                        double confidence) const {
    return mBondRiskTexts(
        m_calc.calculateBondPFECurve(bond, mBondRiskDate(valuationDate, "valuation_date"), confidence));
}
double MBondPFECalculator::calculateBondFuturePFE(const metrics::RateInstrument& future,
                                                  const std::string& valuationDate, const std::string& horizon,
                                                  double confidence) const {
    return m_calc.calculateBondFuturePFE(future, mBondRiskDate(valuationDate, "valuation_date"),
                                         mBondRiskPeriod(horizon, "horizon"), confidence);
}
std::map<std::string, double> MBondPFECalculator::calculateBondFuturePFECurve(const metrics::RateInstrument& future,
                                                                              const std::string& valuationDate,
                                                                              double confidence) const {
    return mBondRiskTexts(
        m_calc.calculateBondFuturePFECurve(future, mBondRiskDate(valuationDate, "valuation_date"), confidence));
}
double MBondPFECalculator::calculateBondEE(const metrics::RateInstrument& bond, const std::string& valuationDate,
                                           const std::string& horizon) const {
    return m_calc.calculateBondEE(bond, mBondRiskDate(valuationDate, "valuation_date"),
                                  mBondRiskPeriod(horizon, "horizon"));
}
std::map<std::string, double> MBondPFECalculator::calculateBondEECurve(const metrics::RateInstrument& bond,
                                                                       const std::string& valuationDate) const {
    return mBondRiskTexts(m_calc.calculateBondEECurve(bond, mBondRiskDate(valuationDate, "valuation_date")));
}
// Combines the three kinds of conversion: tenor texts into a grid, a date text, and an optional
// credit curve handle.
double MBondPFECalculator::calculateBondCVA(const metrics::RateInstrument& bond, const std::string& valuationDate,
                                            void* creditCurve, double recoveryRate,
                                            const std::vector<std::string>& timeGrid) const {
    // Only time_grid is filled in below; the other settings keep their defaults and cannot be
    // reached from Python through this method.
    metrics::BondPFECalculator::CVAConfig config;
    // Periods are appended in the caller's order, neither sorted nor stripped of repeats: 6M, 1Y,
    // 6M gives three entries. An empty list skips the loop and leaves the default grid. One bad
    // text raises here and abandons the whole call.
    for (const std::string& t : timeGrid) config.time_grid.push_back(mBondRiskPeriod(t, "time_grid"));
    // The closing true lets None through as a missing curve, the case for which the CVA is 0.
    return m_calc.calculateBondCVA(
        bond, mBondRiskDate(valuationDate, "valuation_date"),
        creditCurveFromHandle(creditCurve, "BondPFECalculator.calculateBondCVA (expects a CreditCurve handle)", true),
        recoveryRate, config);
}

} // namespace kez
