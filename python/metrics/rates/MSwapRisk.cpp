/*
 * Stands between Python and the swap risk classes of the metrics library, turning texts and
 * untyped handles into typed arguments. Dates and tenors pass through small parsing helpers that
 * are told the Python argument name, while curves and swaps are resolved from handles. Two factory
 * functions build the vanilla and cross-currency adapters, and the two calculator classes take
 * such adapters as input. Each calculator creates its core calculator in its constructor, keeps it
 * in m_calc and forwards every calculation to it; curve results come back with their tenor keys
 * turned into text.
 */
#include "metrics/rates/MSwapRisk.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/XCurrencySwap.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"

#include <stdexcept>

namespace kez {

namespace {

// The argument text is the name the Python caller knows, such as "horizon", and not the C++
// parameter name; "tenor" states the kind of text expected.
Period mSwapRiskPeriod(const std::string& text, const char* argument) {
    return bindinghelpers::argumentOrRaise<Period>(text, argument, "tenor");
}

// The result is ordered by text and no longer by length of tenor: a key "10Y" sorts before "2Y". A
// caller that plots or interpolates the curve has to sort it again.
std::map<std::string, double> mSwapRiskTexts(const std::map<Period, double>& map) {
    return bindinghelpers::tenorTexts(map);
}

} // namespace

// Unlike the tenor helper, this one sits outside the unnamed namespace, so other source files can
// link to it and its signature cannot be changed for this file alone.
Date mSwapRiskDate(const std::string& text, const char* argument) {
    return bindinghelpers::argumentOrRaise<Date>(text, argument, "date");
}

// The where text describes the place of use for messages, in the form "Class.method (argument)".
boost::shared_ptr<YieldCurve> mSwapRiskCurve(void* handle, const char* where) {
    return curveFromHandle(handle, where, true);
}

// Returns a shared pointer, so the curve stays held for as long as the caller keeps the result.
boost::shared_ptr<CreditCurve> mSwapRiskCreditCurve(void* handle, const char* where) {
    return creditCurveFromHandle(handle, where, true);
}

// Only the base date goes through the parsing helper; the tenor reaches the library as text. The
// metrics:: qualifier is needed, since the plain name would find this function, which takes two
// strings and not a Date.
std::string advanceByTenor(const std::string& base, const std::string& tenor) {
    return metrics::advanceByTenor(mSwapRiskDate(base, "base"), tenor).ToString("-");
}

metrics::VanillaSwapAdapter* mNewVanillaSwapAdapter(void* swap, const std::string& instrumentId,
                                                    const std::string& tradeId, const std::string& portfolioKey) {
    // Tested before the handle is resolved, so that None gets its own message instead of the one
    // for a handle that cannot be resolved.
    if (swap == nullptr) throw std::invalid_argument("VanillaSwapAdapter: swap parameter is null");
    // The adapter receives a shared pointer to the swap, while the adapter itself is returned as a
    // raw pointer that the caller must own.
    return new metrics::VanillaSwapAdapter(swapFromHandle(swap, "VanillaSwapAdapter (swap)"), instrumentId, tradeId,
                                           portfolioKey);
}

// Differs from the vanilla factory in ownership: the shared pointer built here does not own the
// swap, so the swap must outlive the adapter and every copy of that pointer.
metrics::XCurrencySwapAdapter* mNewXCurrencySwapAdapter(void* swap, const std::string& instrumentId,
                                                        const std::string& tradeId,
                                                        const std::string& portfolioKey) {
    if (swap == nullptr) throw std::invalid_argument("XCurrencySwapAdapter: swap parameter is null");
    // resolveAs is used for a pointer to const, and the adapter takes a non-const swap, hence the
    // const_cast further down. No copy is made: the adapter works on the very object behind the
    // handle.
    const XCurrencySwap* raw = resolveAs<XCurrencySwap>(swap);
    if (raw == nullptr)
        throw std::invalid_argument("XCurrencySwapAdapter (swap): not a live XCurrencySwap handle");
    // The Python wrapper owns the swap; the adapter's proxy keeps that wrapper alive.
    boost::shared_ptr<XCurrencySwap> shared(const_cast<XCurrencySwap*>(raw), [](XCurrencySwap*) {});
    // When the last copy of the shared pointer goes, its empty deleter runs and the swap is left
    // alone. With the default deleter the swap would be destroyed here and again by its owner.
    return new metrics::XCurrencySwapAdapter(shared, instrumentId, tradeId, portfolioKey);
}

// Every calculator has a core from construction on, so the methods below use m_calc without a null
// test.
MSwapPFECalculator::MSwapPFECalculator() : m_calc(boost::make_shared<metrics::SwapPFECalculator>()) {}
MSwapPFECalculator::MSwapPFECalculator(const metrics::SwapPFEConfig& config)
    : m_calc(boost::make_shared<metrics::SwapPFECalculator>(config)) {}

// The date and the horizon are parsed as arguments of one call, and C++ does not fix the order of
// their evaluation. If both texts are malformed, either may be the one reported. The confidence is
// forwarded without a range check.
double MSwapPFECalculator::calculateSwapVaR(const metrics::VanillaSwapAdapter& swap, const std::string& v,
                                            const std::string& horizon, double confidence) const {
    return m_calc->calculateSwapVaR(swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"),
                                    confidence);
}
double MSwapPFECalculator::calculateSwapES(const metrics::VanillaSwapAdapter& swap, const std::string& v,
                                           const std::string& horizon, double confidence) const {
    return m_calc->calculateSwapES(swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"),
                                   confidence);
}
double MSwapPFECalculator::calculateSwapPFE(const metrics::VanillaSwapAdapter& swap, const std::string& v,
                                            const std::string& horizon, double confidence) const {
    return m_calc->calculateSwapPFE(swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"),
                                    confidence);
}
// Expected exposure is an average and not a quantile, so there is no confidence argument.
double MSwapPFECalculator::calculateSwapEE(const metrics::VanillaSwapAdapter& swap, const std::string& v,
                                           const std::string& horizon) const {
    return m_calc->calculateSwapEE(swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"));
}
// One core call supplies all three figures, so they belong to the same date, horizon and
// confidence. Expected shortfall is not among them; calculateSwapES gives it.
std::map<std::string, double> MSwapPFECalculator::calculateSwapExposure(const metrics::VanillaSwapAdapter& swap,
                                                                        const std::string& v,
                                                                        const std::string& horizon,
                                                                        double confidence) const {
    const metrics::SwapPFECalculator::HorizonExposure e = m_calc->calculateSwapExposure(
        swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"), confidence);
    // The keys are what Python code looks up, so renaming one breaks callers. With ee 1.5, pfe 4.0
    // and var 3.0 the result is EE 1.5, PFE 4.0, VaR 3.0.
    return {{"EE", e.ee}, {"PFE", e.pfe}, {"VaR", e.var}};
}
// The curve methods take no horizon: the core decides the tenors, and each becomes a text key in
// the returned map.
std::map<std::string, double> MSwapPFECalculator::calculateSwapVaRCurve(const metrics::VanillaSwapAdapter& swap,
                                                                        const std::string& v,
                                                                        double confidence) const {
    return mSwapRiskTexts(m_calc->calculateSwapVaRCurve(swap, mSwapRiskDate(v, "valuation_date"), confidence));
}
std::map<std::string, double> MSwapPFECalculator::calculateSwapESCurve(const metrics::VanillaSwapAdapter& swap,
                                                                       const std::string& v,
                                                                       double confidence) const {
    return mSwapRiskTexts(m_calc->calculateSwapESCurve(swap, mSwapRiskDate(v, "valuation_date"), confidence));
}
std::map<std::string, double> MSwapPFECalculator::calculateSwapPFECurve(const metrics::VanillaSwapAdapter& swap,
                                                                        const std::string& v,
                                                                        double confidence) const {
    return mSwapRiskTexts(m_calc->calculateSwapPFECurve(swap, mSwapRiskDate(v, "valuation_date"), confidence));
}
// Like the single-horizon version, this takes no confidence.
std::map<std::string, double> MSwapPFECalculator::calculateSwapEECurve(const metrics::VanillaSwapAdapter& swap,
                                                                       const std::string& v) const {
    return mSwapRiskTexts(m_calc->calculateSwapEECurve(swap, mSwapRiskDate(v, "valuation_date")));
}
// The credit curve is resolved inside the call, and the temporary shared pointer lives until the
// core returns, so the curve cannot disappear during the calculation.
double MSwapPFECalculator::calculateSwapCVA(const metrics::VanillaSwapAdapter& swap, const std::string& v,
                                            void* creditCurve, double recoveryRate) const {
    return m_calc->calculateSwapCVA(swap, mSwapRiskDate(v, "valuation_date"),
                                    mSwapRiskCreditCurve(creditCurve, "SwapPFECalculator.calculateSwapCVA (credit_curve)"),
                                    recoveryRate);
}
double MSwapPFECalculator::calculateSwapCVAWithPDLGD(const metrics::VanillaSwapAdapter& swap, const std::string& v,
                                                     const std::vector<std::string>& dates,
                                                     const std::vector<double>& pds, double lgd) const {
    // The list is parsed in full before the valuation date, so a bad entry in it is reported
    // first, under the name "dates" and without its position. Order and length are kept: d[0]
    // comes from dates[0], so entries of pds still line up by index. An empty list gives an empty
    // d.
    std::vector<Date> d;
    for (const std::string& t : dates) d.push_back(mSwapRiskDate(t, "dates"));
    return m_calc->calculateSwapCVAWithPDLGD(swap, mSwapRiskDate(v, "valuation_date"), d, pds, lgd);
}

// Same arrangement as the vanilla calculator, with a core of its own type.
MXCCYPFECalculator::MXCCYPFECalculator() : m_calc(boost::make_shared<metrics::XCCYPFECalculator>()) {}
MXCCYPFECalculator::MXCCYPFECalculator(const metrics::XCCYPFEConfig& config)
    : m_calc(boost::make_shared<metrics::XCCYPFECalculator>(config)) {}

// The double confidence and the bool flag convert into each other silently, so swapping them in a
// call still compiles: true would become a confidence of 1.0, and 0.95 would become true.
double MXCCYPFECalculator::calculateXCCYVaR(const metrics::XCurrencySwapAdapter& swap, const std::string& v,
                                            const std::string& horizon, double confidence, bool flag) const {
    return m_calc->calculateXCCYVaR(swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"),
                                    confidence, flag);
}
double MXCCYPFECalculator::calculateXCCYES(const metrics::XCurrencySwapAdapter& swap, const std::string& v,
                                           const std::string& horizon, double confidence, bool flag) const {
    return m_calc->calculateXCCYES(swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"),
                                   confidence, flag);
}
double MXCCYPFECalculator::calculateXCCYPFE(const metrics::XCurrencySwapAdapter& swap, const std::string& v,
                                            const std::string& horizon, double confidence, bool flag) const {
    return m_calc->calculateXCCYPFE(swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"),
                                    confidence, flag);
}
// With no confidence here, the flag moves up to fourth place. A confidence passed by habit would
// be taken as the flag, and any nonzero value reads as true.
double MXCCYPFECalculator::calculateXCCYEE(const metrics::XCurrencySwapAdapter& swap, const std::string& v,
                                           const std::string& horizon, bool flag) const {
    return m_calc->calculateXCCYEE(swap, mSwapRiskDate(v, "valuation_date"), mSwapRiskPeriod(horizon, "horizon"),
                                   flag);
}
// The flag applies to the whole curve, since a single core call produces all its points.
std::map<std::string, double> MXCCYPFECalculator::calculateXCCYVaRCurve(const metrics::XCurrencySwapAdapter& swap,
                                                                        const std::string& v, double confidence,
                                                                        bool flag) const {
    return mSwapRiskTexts(m_calc->calculateXCCYVaRCurve(swap, mSwapRiskDate(v, "valuation_date"), confidence, flag));
}
std::map<std::string, double> MXCCYPFECalculator::calculateXCCYESCurve(const metrics::XCurrencySwapAdapter& swap,
                                                                       const std::string& v, double confidence,
                                                                       bool flag) const {
    return mSwapRiskTexts(m_calc->calculateXCCYESCurve(swap, mSwapRiskDate(v, "valuation_date"), confidence, flag));
}
std::map<std::string, double> MXCCYPFECalculator::calculateXCCYPFECurve(const metrics::XCurrencySwapAdapter& swap,
                                                                        const std::string& v, double confidence,
                                                                        bool flag) const {
    return mSwapRiskTexts(m_calc->calculateXCCYPFECurve(swap, mSwapRiskDate(v, "valuation_date"), confidence, flag));
}
// The flag follows the date directly, as there is no confidence in this curve either.
std::map<std::string, double> MXCCYPFECalculator::calculateXCCYEECurve(const metrics::XCurrencySwapAdapter& swap,
                                                                       const std::string& v, bool flag) const {
    return mSwapRiskTexts(m_calc->calculateXCCYEECurve(swap, mSwapRiskDate(v, "valuation_date"), flag));
}
// The where text names this class and method, so a bad credit curve handle can be told apart from
// one given to calculateSwapCVA.
double MXCCYPFECalculator::calculateXCCYCVA(const metrics::XCurrencySwapAdapter& swap, const std::string& v,
                                            void* creditCurve, double recoveryRate, bool flag) const {
    return m_calc->calculateXCCYCVA(swap, mSwapRiskDate(v, "valuation_date"),
                                    mSwapRiskCreditCurve(creditCurve, "XCCYPFECalculator.calculateXCCYCVA (credit_curve)"),
                                    recoveryRate, flag);
}

} // namespace kez
