// The bond adapter as an object: construction, settings and the pricing-mode vocabulary.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/GenericCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/core/Currency.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondConfidenceLevels.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"
#include "kez/time/Calendar.hpp"

#include <boost/make_shared.hpp>

#include <cctype>
#include <cmath>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace kez {
namespace metrics {

// Both flags are static, so one setting holds for every adapter in the process, and both start
// switched off.
bool BondAdapter::krd_calculation_enabled_ = false;
bool BondAdapter::convergence_formula_yield_gap_ = false;

namespace {

boost::shared_ptr<YieldCurve> bondAdapterCloneCurve(const boost::shared_ptr<YieldCurve>& curve) {
    // Null stays null, so passing a null curve to a setter clears the one held. Otherwise the
    // adapter keeps what Clone() returns and not the caller's pointer.
    return curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

boost::shared_ptr<CreditCurve> bondAdapterCloneCredit(const boost::shared_ptr<CreditCurve>& curve) {
    return curve ? curve->Clone() : boost::shared_ptr<CreditCurve>();
}

// A spread curve's copy shares its bond, benchmark and underlying curves and copies the rest.
boost::shared_ptr<BondSpreadCurve> bondAdapterCloneSpread(const boost::shared_ptr<BondSpreadCurve>& curve) {
    // Made with the copy constructor, so an object of a derived class would be kept as a plain
    // BondSpreadCurve.
    return curve ? boost::make_shared<BondSpreadCurve>(*curve) : boost::shared_ptr<BondSpreadCurve>();
}

// The exact curve classes that reach the constructor where a bond was meant.
const char* bondAdapterCurveTypeName(const std::type_info& type) {
    // typeid compares the exact class: a type derived from one of these four matches none of them
    // and gives null, which the constructor takes as no objection.
    if (type == typeid(YieldCurve)) return "class kez::YieldCurve";
    if (type == typeid(GenericCurve)) return "class kez::GenericCurve";
    if (type == typeid(BondCurve)) return "class kez::BondCurve";
    if (type == typeid(SwapCurve)) return "class kez::SwapCurve";
    return nullptr;
}

// The currency a bond's calendar names: its one centre that is an ISO code, or of several such
// centres the first in code order, the order the calendar keeps them in ("GBP" for a USD and GBP
// calendar); empty when it names none.
std::string bondAdapterCalendarCurrency(const Bond& bond) {
    // Only a fixed-rate bond is asked for its calendar. Any other bond, or one without a calendar,
    // names no currency, and getCurrency then falls through to the default.
    const FixedRateBond* fixed = dynamic_cast<const FixedRateBond*>(&bond);
    if (fixed == nullptr || !fixed->m_calendar) return std::string();
    // Codes that are not three characters long are skipped without a lookup, and the first ISO
    // match ends the search.
    for (const std::string& centre : fixed->m_calendar->CentreCodes())
        if (const IsoCurrency* iso = centre.size() == 3 ? findIsoCurrency(centre) : nullptr) return iso->code;
    return std::string();
}

} // namespace

std::string BondAdapter::getCurrency() const {
    // An explicitly held currency wins, then the one read from the bond's calendar at
    // construction, then the default. With currency_ empty and a calendar naming GBP the answer is
    // GBP.
    if (!currency_.empty()) return currency_;
    return bond_currency_.empty() ? std::string(kDefaultCurrency) : bond_currency_;
}

void BondAdapter::initialise(const std::string& instrumentId, const std::string& tradeId, ProductType productType) {
    instrument_id_ = instrumentId;
    trade_id_ = tradeId;
    product_type_ = productType;
}

BondAdapter::BondAdapter(const boost::shared_ptr<Bond>& bond, const std::string& instrumentId,
                         const std::string& tradeId, ProductType productType)
    : Repriceable(RepricingNetting::OWN_FLAG, instrumentId, tradeId, "") {
    initialise(instrumentId, tradeId, productType);
    // Tested outside the try block, so a null bond reaches the caller as invalid_argument and is
    // not wrapped into the runtime_error below.
    if (!bond) throw std::invalid_argument("BondAdapter: bond parameter is null");
    try {
        // typeid applied to a reference to a polymorphic object gives the class of the object
        // itself, not the declared Bond, and the curve check depends on that.
        const Bond& b = *bond;
        if (const char* curveName = bondAdapterCurveTypeName(typeid(b)))
            throw TypeMismatchException("Bond or derived class", curveName, "BondAdapter constructor");
        // clone() hands over a raw pointer, which bond_ takes right after the null test. From then
        // on the adapter works on its own bond, and the currency is read from that copy.
        Bond* copy = bond->clone();
        if (copy == nullptr) throw std::runtime_error("BondAdapter: clone() returned null pointer");
        bond_.reset(copy);
        bond_currency_ = bondAdapterCalendarCurrency(*bond_);
    } catch (const TypeMismatchException&) {
        // This handler must stay ahead of the general one, so that a wrong type keeps its own
        // exception class while other standard exceptions become a runtime_error with the
        // constructor's prefix.
        throw;
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("BondAdapter constructor validation failed: ") + e.what());
    }
}

// The static type already rules out a curve, so this overload makes no class check. It also wraps
// nothing: an exception thrown by clone() reaches the caller as it is.
BondAdapter::BondAdapter(const boost::shared_ptr<FixedRateBond>& bond, const std::string& instrumentId,
                         const std::string& tradeId, ProductType productType)
    : Repriceable(RepricingNetting::OWN_FLAG, instrumentId, tradeId, "") {
    initialise(instrumentId, tradeId, productType);
    if (!bond) throw std::invalid_argument("BondAdapter: FixedRateBond parameter is null");
    FixedRateBond* copy = bond->clone();
    if (copy == nullptr) throw std::runtime_error("BondAdapter: FixedRateBond::clone() returned null pointer");
    bond_.reset(static_cast<Bond*>(copy));
    bond_currency_ = bondAdapterCalendarCurrency(*bond_);
}

// Releases the curves in the order written. bond_ is not in the list, so it goes with the
// remaining members after this body has finished.
BondAdapter::~BondAdapter() {
    valuation_curve_.reset();
    benchmark_curve_.reset();
    swap_curve_.reset();
    bond_spread_curve_.reset();
    previous_curve_.reset();
    credit_curve_.reset();
    previous_valuation_curve_.reset();
    previous_benchmark_curve_.reset();
    previous_spread_curve_.reset();
    previous_credit_curve_.reset();
}

// ---------------------------------------------------------------- settings

void BondAdapter::setValuationCurve(const boost::shared_ptr<YieldCurve>& curve) {
    valuation_curve_ = bondAdapterCloneCurve(curve);
}
void BondAdapter::SetBenchmarkCurve(const boost::shared_ptr<YieldCurve>& curve) {
    benchmark_curve_ = bondAdapterCloneCurve(curve);
}
void BondAdapter::SetSwapCurve(const boost::shared_ptr<YieldCurve>& curve) { swap_curve_ = bondAdapterCloneCurve(curve); }
void BondAdapter::SetPreviousCurve(const boost::shared_ptr<YieldCurve>& curve) {
    previous_curve_ = bondAdapterCloneCurve(curve);
}
void BondAdapter::SetCreditCurve(const boost::shared_ptr<CreditCurve>& curve) {
    credit_curve_ = bondAdapterCloneCredit(curve);
}

void BondAdapter::SetSpreadCurve(const boost::shared_ptr<BondSpreadCurve>& curve) {
    try {
        // The copy is complete before the assignment, so a failure leaves the former spread curve
        // in place and is reported as a runtime_error naming this setter.
        bond_spread_curve_ = bondAdapterCloneSpread(curve);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("BondAdapter::SetSpreadCurve failed: ") + e.what());
    }
}

void BondAdapter::setPreviousMarketData(const boost::shared_ptr<YieldCurve>& valuationCurve,
                                        const boost::shared_ptr<YieldCurve>& benchmarkCurve, double dirtyPrice,
                                        double spread) {
    // Copies first, so that a failing clone leaves every member as it was.
    boost::shared_ptr<YieldCurve> v = bondAdapterCloneCurve(valuationCurve);
    boost::shared_ptr<YieldCurve> b = bondAdapterCloneCurve(benchmarkCurve);
    previous_valuation_curve_ = v;
    previous_benchmark_curve_ = b;
    // The two overloads describe the previous market in different ways: this one by a valuation
    // curve, the other by spread and credit curves. Each clears what only the other fills, so
    // curves from an earlier call cannot mix with the new ones. Neither touches previous_curve_,
    // which has its own setter.
    previous_spread_curve_.reset();
    previous_credit_curve_.reset();
    previous_dirty_price_ = dirtyPrice;
    previous_spread_ = spread;
}

void BondAdapter::setPreviousMarketData(const boost::shared_ptr<YieldCurve>& benchmarkCurve,
                                        const boost::shared_ptr<BondSpreadCurve>& spreadCurve,
                                        const boost::shared_ptr<CreditCurve>& creditCurve, double dirtyPrice,
                                        double spread) {
    // All three copies are made into locals before the first member changes, so an exception from
    // any of them leaves the previous market data whole.
    boost::shared_ptr<BondSpreadCurve> s;
    try {
        // Only a failure of the spread copy is reworded here, with a separate message for a type
        // mismatch; exceptions from the two clones further down pass through unchanged.
        s = bondAdapterCloneSpread(spreadCurve);
    } catch (const TypeMismatchException& e) {
        throw std::runtime_error(std::string("BondAdapter::setPreviousMarketData validation failed: ") + e.what());
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("BondAdapter::setPreviousMarketData failed: ") + e.what());
    }
    boost::shared_ptr<YieldCurve> b = bondAdapterCloneCurve(benchmarkCurve);
    boost::shared_ptr<CreditCurve> c = bondAdapterCloneCredit(creditCurve);
    previous_benchmark_curve_ = b;
    previous_spread_curve_ = s;
    previous_credit_curve_ = c;
    // The counterpart of the resets in the other overload: a valuation curve left from there would
    // belong to a different set of data.
    previous_valuation_curve_.reset();
    previous_dirty_price_ = dirtyPrice;
    previous_spread_ = spread;
}

void BondAdapter::setBondQuantityForMetrics(double quantity, double faceValuePerUnit) {
    // No units held is no position to measure, and NaN is what "not set" already means: neither
    // may pass for a long.
    if (!std::isfinite(quantity) || quantity == 0.0) {
        std::ostringstream text;
        text << "setBondQuantityForMetrics: quantity must be a non-zero finite number of bond units (negative for "
                "a short position), got "
             << quantity;
        throw std::invalid_argument(text.str());
    }
    // The figures stay those of the bond's face whatever the unit face is; still, a unit face that
    // is no size at all is a mistake of the caller, not a value to keep the last one for.
    if (!std::isfinite(faceValuePerUnit) || !(faceValuePerUnit > 0.0)) {
        // The negated comparison turns away zero and negative faces; the finite test has already
        // caught NaN and the infinities.
        std::ostringstream text;
        text << "setBondQuantityForMetrics: faceValuePerUnit must be a finite positive face of one bond unit, got "
             << faceValuePerUnit;
        throw std::invalid_argument(text.str());
    }
    // Stored only after both arguments have passed, so a rejected call changes neither. A call
    // with -5 and 100 is accepted as a short position, while 0 and 100 throws.
    bond_quantity_ = quantity;
    face_value_per_unit_ = faceValuePerUnit;
}

// Gives the direction only, never the size: -5000 units give -1. NaN, the mark of a quantity not
// set, compares false with zero, so such a position counts as long.
double BondAdapter::positionSign() const { return bond_quantity_ < 0.0 ? -1.0 : 1.0; }

void BondAdapter::setTradeDates(const std::string& tradeDate, const std::string& valuationDate) {
    trade_date_ = tradeDate;
    valuation_date_ = valuationDate;
}

void BondAdapter::setExerciseSchedule(const std::vector<Date>& dates, const std::vector<double>& prices) {
    exercise_dates_ = dates;
    exercise_prices_ = prices;
}

void BondAdapter::setAttributionHorizons(const std::vector<std::string>& horizons,
                                         const std::map<std::string, std::string>&) {
    // A caller may hand back the adapter's own list, in which case there is nothing to copy.
    if (&horizons != &attribution_horizons_) attribution_horizons_ = horizons;
    // Set even for an empty list, which keeps "set to no horizons" apart from "never set".
    attribution_horizons_set_ = true;
}

void BondAdapter::setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                                      const std::vector<double>& pfe) {
    // The two calculators go along with the three stored lists, so one call deals with the levels
    // and with the objects that use them.
    assignBondConfidenceLevels(var, es, pfe, var_calculator_, pfe_calculator_, "confidence", var_confidence_levels_,
                               es_confidence_levels_, pfe_confidence_levels_);
}

// The three switches are replaced together; to change one, pass the present values of the other
// two.
void BondAdapter::setMonteCarloMetricsEnabled(bool var, bool es, bool pfe) {
    monte_carlo_config_.var_enabled = var;
    monte_carlo_config_.es_enabled = es;
    monte_carlo_config_.pfe_enabled = pfe;
}

void BondAdapter::setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                         const std::string& valuationCurveKey) {
    // Unlike the curves, the converter is shared with the caller and not cloned, so later changes
    // to that object are seen here too.
    market_data_converter_ = converter;
    valuation_curve_key_ = valuationCurveKey;
}

// ---------------------------------------------------------------- small accessors

double BondAdapter::getNotional() const { return bond_ ? bond_->FaceValue() : 0.0; }

std::string BondAdapter::getMaturityDate() const { return bond_ ? bond_->MaturityDate().ToString("-") : std::string(); }

// Measured against the bond's own settlement date, not a curve date. A bond maturing on its
// settlement date has not matured yet, and without a bond the answer is false.
bool BondAdapter::hasMatured() const { return bond_ && bond_->MaturityDate() < bond_->SettlementDate(); }

void BondAdapter::requireCurveBeforeMaturity() const {
    // With no bond or no valuation curve there is nothing to compare, so the check passes
    // silently; a caller that needs the curve must test for it separately.
    if (!bond_ || !valuation_curve_) return;
    const Date maturity = bond_->MaturityDate();
    // The curve's reference date decides here, unlike in hasMatured. A curve dated on the maturity
    // day passes, and one dated a day later throws.
    const Date& dated = valuation_curve_->m_referenceDate;
    if (maturity < dated)
        throw std::invalid_argument("BondAdapter " + instrument_id_ + ": the valuation curve is dated " +
                                    dated.ToISOString() + ", after the bond's maturity " + maturity.ToISOString() +
                                    ": the bond has no flow left to value at that date");
}

// Case does not matter, so "Market_Only" gives MARKET. Text outside the listed spellings gives
// AUTO without an error, including an empty string or a word with a space before it.
BondAdapter::PricingMode BondAdapter::parsePricingMode(const std::string& text) {
    std::string upper(text);
    // toupper is defined only for unsigned char values and EOF, so a negative char must be
    // converted before the call.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "MARKET" || upper == "MARKET_ONLY" || upper == "MARKETONLY") return MARKET;
    if (upper == "MODEL" || upper == "MODEL_ONLY" || upper == "MODELONLY") return MODEL;
    return AUTO;
}

// Takes a plain int, so a number outside the enumeration is accepted and reads as "AUTO". Each
// text returned here is one that parsePricingMode turns back into the same mode.
std::string BondAdapter::pricingModeToString(int mode) {
    if (mode == MARKET) return "MARKET";
    if (mode == MODEL) return "MODEL";
    return "AUTO";
}

} // namespace metrics
} // namespace kez
