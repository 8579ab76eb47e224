#include "kez/metrics/rates/VanillaSwapAdapter.hpp"

#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/Currency.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"
#include "kez/metrics/framework/UnifiedRepricingSupport.hpp"
#include "kez/metrics/rates/SwapPFECalculator.hpp"
#include "kez/metrics/rates/SwapScheduleRows.hpp"
#include "kez/metrics/risk/KeyRateDuration.hpp"
#include "kez/swaps/VanillaSwap.hpp"

#include <nlohmann/json.hpp>

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <typeinfo>
#include <utility>

namespace kez {
namespace metrics {

bool VanillaSwapAdapter::krd_calculation_enabled_ = false;

namespace {

const double kVanillaSwapAdapterBp = 0.0001;
const char* const kVanillaSwapAdapterNoCurve = "Valuation curve not set for vanilla swap";

using VanillaSwapAdapterCurve = boost::shared_ptr<YieldCurve>;

// A non-owning pointer for the length of one call.
VanillaSwapAdapterCurve vanillaSwapAdapterBorrow(YieldCurve* curve) {
    return VanillaSwapAdapterCurve(curve, [](YieldCurve*) {});
}

// A bumped curve is read for one revaluation, a few dozen dates each asked once or twice: its day
// cache would only look for days it never holds. Without it every factor is the same number,
// computed from the same time.
VanillaSwapAdapterCurve vanillaSwapAdapterReadOnce(const YieldCurve& bumped) {
    const VanillaSwapAdapterCurve c = boost::make_shared<YieldCurve>(bumped);
    c->suspendDayFactors(true);
    return c;
}

VanillaSwapAdapterCurve vanillaSwapAdapterShift(const VanillaSwapAdapterCurve& c, double shift) {
    if (!c) return VanillaSwapAdapterCurve();
    const VanillaSwapAdapterCurve bumped = c->BumpedCurve(shift);
    bumped->suspendDayFactors(true);
    return bumped;
}

// BumpPillars may complete the curve's calendar, so it works on a copy (one for both directions):
// the adapter's curves stay as they were given.
std::pair<VanillaSwapAdapterCurve, VanillaSwapAdapterCurve> vanillaSwapAdapterPillar(const VanillaSwapAdapterCurve& c,
                                                                                     const Period& p, double shift) {
    if (!c) return {};
    const VanillaSwapAdapterCurve copy = c->Clone();
    VanillaSwapAdapterCurve up = vanillaSwapAdapterReadOnce(copy->BumpPillars(p, shift));
    // Continuous zero rates interpolated linearly store the rates as they are: the bump down is
    // the bump up with the one moved pillar set again (the reference pillar too where it repeats
    // the first), on the same dates and so the same nodes, which keep their search index. Any
    // other curve is bumped down afresh.
    const std::vector<Period>& tenors = up->m_pillarTenors;
    const auto k = std::find(tenors.begin(), tenors.end(), p);
    const std::size_t inserted = up->m_dates.size() == tenors.size() + 1 ? 1 : 0;
    if (up->m_interpolatedVariable != 1 || up->m_interpolationMethod != 2 || k == tenors.end() ||
        std::count(tenors.begin(), tenors.end(), p) != 1 || up->m_dates.size() != up->m_variables.size() ||
        up->m_interpolation.X.values() != up->m_times || (inserted == 0 && up->m_dates.size() != tenors.size()))
        return {up, vanillaSwapAdapterReadOnce(copy->BumpPillars(p, -shift))};
    const std::size_t i = static_cast<std::size_t>(k - tenors.begin());
    const double rate =
        copy->ZeroRate(up->m_dates[i + inserted], DayCounter(DayCounter::NONE), true, Continuous) - shift;
    const VanillaSwapAdapterCurve down = boost::make_shared<YieldCurve>(*up);
    down->m_variables[i + inserted] = rate;
    if (inserted == 1 && i == 0) down->m_variables[0] = rate;
    down->m_interpolation.Y = down->m_variables;
    down->suspendDayFactors(true);
    return {up, down};
}

bool vanillaSwapAdapterSameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

bool vanillaSwapAdapterSameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Whether two curves give the same discount factor, to the bit, at every date and time, and the
// same parallel bump: plain curves (of exactly this class, no fit, no other curve behind them, no
// spline table of their own) whose pillars, interpolation and day count are the same numbers. The
// swap's three curves are often copies of one curve; valued as one, every date's factor is
// found once for all the legs that read it.
bool vanillaSwapAdapterAlike(const YieldCurve& a, const YieldCurve& b) {
    if (&a == &b) return true;
    const auto plain = [](const YieldCurve& c) {
        return typeid(c) == typeid(YieldCurve) && !c.m_isParametricCurve && !c.m_isImpliedCurve &&
               c.m_interpolationMethod != 9 && c.m_interpolation.X.values() == c.m_times;
    };
    if (!plain(a) || !plain(b)) return false;
    const CurveInterpolation& x = a.m_interpolation;
    const CurveInterpolation& y = b.m_interpolation;
    return a.m_referenceDate == b.m_referenceDate && a.m_dayCounter == b.m_dayCounter &&
           a.m_interpolatedVariable == b.m_interpolatedVariable && a.m_interpolationMethod == b.m_interpolationMethod &&
           vanillaSwapAdapterSameBits(a.m_ZeroRateSpread, b.m_ZeroRateSpread) && a.m_dates == b.m_dates &&
           vanillaSwapAdapterSameBits(a.m_times, b.m_times) &&
           vanillaSwapAdapterSameBits(a.m_variables, b.m_variables) &&
           vanillaSwapAdapterSameBits(x.X.values(), y.X.values()) &&
           vanillaSwapAdapterSameBits(x.Y.values(), y.Y.values()) && x.Z.empty() && y.Z.empty() &&
           vanillaSwapAdapterSameBits(x.m_derivatives, y.m_derivatives) && x.m_method == y.m_method &&
           x.m_interpolationMethods == y.m_interpolationMethods && x.m_extrapolation == y.m_extrapolation &&
           vanillaSwapAdapterSameBits(x.m_shortRate, y.m_shortRate) &&
           vanillaSwapAdapterSameBits(x.m_leftDer, y.m_leftDer) &&
           vanillaSwapAdapterSameBits(x.m_rightDer, y.m_rightDer);
}

// The swap's curves with each one that gives the numbers of an earlier one replaced by it.
struct VanillaSwapAdapterCurves {
    VanillaSwapAdapterCurve c1, c2, c3;
    VanillaSwapAdapterCurves(const VanillaSwapAdapterCurve& a, const VanillaSwapAdapterCurve& b,
                             const VanillaSwapAdapterCurve& c)
        : c1(a), c2(a && b && vanillaSwapAdapterAlike(*a, *b) ? a : b),
          c3(a && c && vanillaSwapAdapterAlike(*a, *c)     ? a
             : c2 && c && vanillaSwapAdapterAlike(*c2, *c) ? c2
                                                           : c) {}
};

int vanillaSwapAdapterMonthsPerPeriod(int f) {
    switch (f) {
    case 1: return 12;
    case 2: return 6;
    case 3: return 4;
    case 6: return 2;
    case 12: return 1;
    case 5: case 7: case 8: case 9: case 10: case 11: return std::max(1, 12 / f);
    default: return 3;
    }
}

int vanillaSwapAdapterTenorMonths(const std::string& tenor) {
    if (tenor.size() <= 1) return 0;
    try {
        const int n = std::stoi(tenor.substr(0, tenor.size() - 1));
        const char u = tenor.back();
        if (u == 'M' || u == 'm') return n;
        if (u == 'Y' || u == 'y') return 12 * n;
    } catch (...) {
        // A key-rate tenor that is no number of months or years is a caller's mistake, not a tenor to
        // drop from the key-rate list unseen.
        throw std::invalid_argument("VanillaSwapAdapter: key-rate tenor \"" + tenor +
                                    "\" is not a number of months or years");
    }
    return 0;
}

BumpSpec vanillaSwapAdapterBump(const char* method) { return BumpSpec("RATE", method, "BP", kVanillaSwapAdapterBp); }

void vanillaSwapAdapterMark(MetricResult& r, MetricProvenance p, const std::string& detail) {
    r.provenance = p;
    r.provenance_detail = detail;
}

// The one ISO currency among a calendar's centre codes; empty when it names none or several.
std::string vanillaSwapAdapterCalendarCurrency(const Calendar& calendar) {
    std::string found;
    for (const std::string& code : calendar.CentreCodes()) {
        if (code.size() != 3 || findIsoCurrency(code) == nullptr) continue;
        if (!found.empty() && found != code) return std::string();
        found = code;
    }
    return found;
}

// The swap's own currency: its "currency" attribute, else the one its calendars name (the
// convention forms take the calendar that goes with the index); CNY where nothing says otherwise.
std::string vanillaSwapAdapterProductCurrency(const VanillaSwap& swap) {
    const std::string attribute = swap.GetAttribute("currency");
    if (attribute.size() == 3 && findIsoCurrency(attribute) != nullptr) return attribute;
    const Calendar* const calendars[] = {swap.m_paymentCalendar.get(), &swap.m_calendar,
                                         swap.m_floatingCalendar.get(), &swap.m_fixingCalendarCopy};
    for (const Calendar* c : calendars) {
        if (c == nullptr) continue;
        const std::string ccy = vanillaSwapAdapterCalendarCurrency(*c);
        if (!ccy.empty()) return ccy;
    }
    return kDefaultCurrency;
}

} // namespace

VanillaSwapAdapter::VanillaSwapAdapter(const boost::shared_ptr<VanillaSwap>& swap, const std::string& instrumentId,
                                       const std::string& tradeId, const std::string& portfolioKey)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey), swap_(swap),
      repricing_copy_(std::make_unique<RepricingCopy>()) {
    if (!swap_) throw std::invalid_argument("VanillaSwapAdapter: swap parameter is null");
    // The copy below is a VanillaSwap: a class derived from it would lose its own part.
    const std::type_info& actual = typeid(*swap_);
    if (actual != typeid(VanillaSwap)) {
        int status = 0;
        char* name = abi::__cxa_demangle(actual.name(), nullptr, nullptr, &status);
        const std::string text = std::string("class ") + (status == 0 && name ? name : actual.name());
        std::free(name);
        throw TypeMismatchException("VanillaSwap", text, "VanillaSwapAdapter constructor");
    }
    try {
        VanillaSwap* copy = swap_->Clone();
        if (!copy) throw std::runtime_error("VanillaSwapAdapter: VanillaSwap::clone() returned null pointer");
        swap_.reset(copy);
        product_currency_ = vanillaSwapAdapterProductCurrency(*swap_);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("VanillaSwapAdapter constructor validation failed: ") + e.what());
    }
}

VanillaSwapAdapter::~VanillaSwapAdapter() {
    previous_curve_.reset();
    credit_curve_.reset();
}

// ------------------------------------------------------------------------------------------------
// State

double VanillaSwapAdapter::getNotional() const { return swap_ ? swap_->m_notional : 0.0; }

std::string VanillaSwapAdapter::getCurrency() const {
    return trade_currency_.empty() ? product_currency_ : trade_currency_;
}

void VanillaSwapAdapter::SetRecoveryRate(double rate) {
    if (!(rate >= 0.0 && rate <= 1.0))
        throw std::invalid_argument("VanillaSwapAdapter::SetRecoveryRate: recovery rate must lie in [0, 1], got " +
                                    std::to_string(rate));
    recovery_rate_ = rate;
}

std::string VanillaSwapAdapter::getMaturityDate() const {
    return swap_ ? swap_->EndDate().ToString("-") : std::string();
}

VanillaSwapAdapter::CurvePtr VanillaSwapAdapter::getValuationCurve() const {
    return swap_ ? swap_->m_floatingEstimationCurve : CurvePtr();
}

std::vector<std::string> VanillaSwapAdapter::getDefaultKrdTenors() const {
    return {"3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"};
}

void VanillaSwapAdapter::SetPreviousCurve(YieldCurve* curve) {
    previous_curve_ = curve ? curve->Clone() : CurvePtr();
}

void VanillaSwapAdapter::SetCreditCurve(CreditCurve* curve) {
    credit_curve_ = curve ? curve->Clone() : boost::shared_ptr<CreditCurve>();
}

void VanillaSwapAdapter::setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                                const std::string& valuationCurveKey) {
    market_data_converter_ = converter;
    valuation_curve_key_ = valuationCurveKey;
}

void VanillaSwapAdapter::setAttributionHorizons(const std::vector<std::string>& labels,
                                                const std::map<std::string, std::string>&) {
    attribution_horizons_ = labels;
    attribution_horizons_set_ = true;
}

Date VanillaSwapAdapter::exposureDate() const {
    const CurvePtr c = getValuationCurve();
    if (c) return c->m_referenceDate;
    return swap_->m_referenceDate.IsNull() ? swap_->m_SettlementDate : swap_->m_referenceDate;
}

MetricResult VanillaSwapAdapter::record(Metric metric, double value, const std::string& description,
                                        const std::string& unit, const std::string& bucketSchema,
                                        const std::string& bucketLabel, const std::string& riskFactor,
                                        const std::string& leg) const {
    const std::string ccy = getCurrency();
    MetricResult r = metrics::makeMetricResult(
        metric, value, description, unit,
        MetricRecordSpec().currency(ccy).riskClass("RATES").riskFactor(riskFactor).leg(leg).measureCurrency(ccy));
    if (bucketSchema != "TOTAL" || !bucketLabel.empty()) {
        std::string type = bucketSchema == "BY_HORIZON" ? "HORIZON" : bucketSchema == "BY_TENOR" ? "TENOR" : "";
        r.bucket_spec = BucketSpec(bucketSchema, type, bucketLabel);
    }
    return r;
}

// ------------------------------------------------------------------------------------------------
// Pricing on given curves

namespace {

double vanillaSwapAdapterPrice(VanillaSwap& swap, const VanillaSwapAdapterCurve& a, const VanillaSwapAdapterCurve& b,
                               const VanillaSwapAdapterCurve& c) {
    if (!a || !b || !c) return 0.0;
    return swap.NPV(a, b, c);
}

boost::shared_ptr<VanillaSwap> vanillaSwapAdapterCopy(const VanillaSwap& swap) {
    boost::shared_ptr<VanillaSwap> copy(swap.Clone());
    if (!copy) throw std::runtime_error("VanillaSwapAdapter: the swap could not be copied for pricing");
    return copy;
}

} // namespace

// Copying a swap costs ten times its pricing on given curves. Scenario repricing with the swap's
// own discount curves therefore values one copy, made at the first such call and warmed on the
// swap's own three curves, so that what it keeps between calls (its legs' schedules, cut at the
// discount curve's reference date, which is always the same here) does not depend on which
// scenario came first. After that the copy is only read: the rates are projected afresh from the
// estimation curve into each call's own space, and concurrent calls neither wait for one another
// nor copy the swap again.
//
// The swap's own value (the base of every scenario) is worked out once on a copy as well: the
// adapter's swap is its own, and no call changes its terms.
struct VanillaSwapAdapter::RepricingCopy {
    std::once_flag warmed;
    boost::shared_ptr<const VanillaSwap> swap;
    std::once_flag valued;
    double ownNpv = 0.0;

    // The warmed copy; the estimation curve stands in when the swap has none of its own.
    const VanillaSwap& warm(const VanillaSwap& own, const CurvePtr& estimation) {
        std::call_once(warmed, [&] {
            const boost::shared_ptr<VanillaSwap> copy = vanillaSwapAdapterCopy(own);
            const CurvePtr& c2 = own.m_floatingEstimationCurve ? own.m_floatingEstimationCurve : estimation;
            vanillaSwapAdapterPrice(*copy, own.m_fixedDiscountCurve, c2, own.m_floatingDiscountCurve);
            swap = copy;
        });
        return *swap;
    }
};

double VanillaSwapAdapter::ownNpvOnCopy() const {
    RepricingCopy& kept = *repricing_copy_;
    std::call_once(kept.valued, [&] { kept.ownNpv = vanillaSwapAdapterCopy(*swap_)->NPV(); });
    return kept.ownNpv;
}

double VanillaSwapAdapter::priceOnOwnDiscountCurves(const CurvePtr& estimation) const {
    // A copy whose warming fails is not kept: the next call tries again.
    return repricing_copy_->warm(*swap_, estimation)
        .Value(swap_->m_fixedDiscountCurve, estimation, swap_->m_floatingDiscountCurve);
}

double VanillaSwapAdapter::calculatePriceWithCurves(const CurvePtr& a, const CurvePtr& b, const CurvePtr& c) const {
    if (!swap_ || !a || !b || !c) return 0.0;
    const auto copy = vanillaSwapAdapterCopy(*swap_);
    return vanillaSwapAdapterPrice(*copy, a, b, c);
}

double VanillaSwapAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!swap_ || !curve) return 0.0;
    return calculatePriceWithCurves(swap_->m_fixedDiscountCurve, vanillaSwapAdapterBorrow(curve),
                                    swap_->m_floatingDiscountCurve);
}

std::function<double(const VanillaSwapAdapter::CurvePtr&)> VanillaSwapAdapter::scenarioPricer() const {
    if (!swap_) throw std::runtime_error("VanillaSwapAdapter: swap is null");
    const auto copy = vanillaSwapAdapterCopy(*swap_);
    return [copy](const CurvePtr& c) { return vanillaSwapAdapterPrice(*copy, c, c, c); };
}

VanillaSwapAdapter::CurvePtr VanillaSwapAdapter::snapshotCurve(const valuation::MarketDataSnapshot& snapshot,
                                                               std::string* unreadable) const {
    if (!market_data_converter_ || valuation_curve_key_.empty()) return CurvePtr();
    try {
        const auto it = snapshot.yield_curves_.find(valuation_curve_key_);
        if (it == snapshot.yield_curves_.end()) return CurvePtr();
        auto curve = boost::make_shared<YieldCurve>();
        from_json(it->second, *curve);
        return curve;
    } catch (...) {
        // An unreadable snapshot curve is no curve: the previous curve stands in, and the caller
        // that keeps records flags the ones it prices that way.
        if (unreadable)
            *unreadable = "the snapshot curve \"" + valuation_curve_key_ +
                          "\" could not be read, another curve stood in: " + currentExceptionText();
        return CurvePtr();
    }
}

double VanillaSwapAdapter::calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    return pvWithSnapshot(snapshot, nullptr);
}

double VanillaSwapAdapter::pvWithSnapshot(const valuation::MarketDataSnapshot& snapshot,
                                          std::string* unreadable) const {
    if (!swap_) return 0.0;
    const CurvePtr c1 = swap_->m_fixedDiscountCurve, c3 = swap_->m_floatingDiscountCurve;
    if (!c1 || !c3) return swap_->NPV();
    const CurvePtr s = snapshotCurve(snapshot, unreadable);
    if (s) return calculatePriceWithCurves(c1, s, c3);
    if (previous_curve_) return calculatePriceWithCurves(c1, previous_curve_, c3);
    return swap_->NPV();
}

double VanillaSwapAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!swap_) throw std::runtime_error("VanillaSwapAdapter: swap is null");
    return repricingGuard("VanillaSwapAdapter", trade_id_, RepricingWrap::Detailed, [&]() {
        // The swap caches its legs' values as it prices: every valuation here runs on a copy, so
        // that several scenarios may reprice one adapter at once.
        auto ownNpv = [&]() { return ownNpvOnCopy(); };
        return repricingOnValuationBase(scenario, ownNpv, [&]() {
            const CurvePtr& c = repricingSwapCurve(scenario, getCurrency());
            // The swap's own curves never stand in for a missing scenario curve: every scenario
            // would then give the base value, a loss of 0.
            if (!c)
                throw std::runtime_error("VanillaSwapAdapter: yield curve not found in scenario: " +
                                         repricingSwapCurveId(getCurrency()));
            if (swap_->m_fixedDiscountCurve && swap_->m_floatingDiscountCurve) return priceOnOwnDiscountCurves(c);
            return calculatePriceWithCurves(c, c, c);
        });
    });
}

std::vector<std::string> VanillaSwapAdapter::getRequiredMarketDataIDs() const {
    return {repricingSwapCurveId(getCurrency())};
}

// ------------------------------------------------------------------------------------------------
// Valuation

namespace {

// The unit texts of the swap's records with their codes, parsed once.
struct VanillaSwapAdapterUnit {
    const std::string text;
    const UnitCode code;
    explicit VanillaSwapAdapterUnit(const char* t) : text(t), code(parseUnitCode(text)) {}
};

const VanillaSwapAdapterUnit& vanillaSwapAdapterUnit(int which) {
    static const VanillaSwapAdapterUnit units[] = {
        VanillaSwapAdapterUnit("currency"), VanillaSwapAdapterUnit("percent"),
        VanillaSwapAdapterUnit("currency per 1bp"), VanillaSwapAdapterUnit("years"),
        VanillaSwapAdapterUnit("currency per 1bp^2")};
    return units[which];
}
enum { kSwapCcy, kSwapPercent, kSwapPerBp, kSwapYears, kSwapPerBp2 };

// One record of the swap laid out where the sink keeps it: what record() makes, field by field,
// without the texts of a record spec copied in and out.
MetricResult& vanillaSwapAdapterAdd(MetricRecordSink& sink, Metric metric, double value, const char* description,
                                    int unit, const std::string& ccy, const std::string& riskFactor = std::string(),
                                    const char* leg = "") {
    const VanillaSwapAdapterUnit& u = vanillaSwapAdapterUnit(unit);
    MetricResult& r = sink.add(metric, value, ccy, u.code);
    r.description = description;
    r.unit_raw = u.text;
    r.risk_class = "RATES";
    if (!riskFactor.empty()) r.risk_factor_id = riskFactor;
    if (*leg != '\0') r.leg = leg;
    r.measure_currency = ccy;
    r.value_measure_ccy = value;
    return r;
}

} // namespace

std::vector<MetricResult> VanillaSwapAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    MetricVectorSink sink(out);
    calculateValuationMetricsInto(sink);
    return out;
}

void VanillaSwapAdapter::calculateValuationMetricsInto(MetricRecordSink& sink) const {
    if (!swap_) return;
    sink.reserve(16);
    VanillaSwap& s = *swap_;
    const std::string ccy = getCurrency();
    const std::string factor = "IR:SWAP_CURVE:" + ccy;
    const double npv = s.NPV();
    const CurvePtr c1 = s.m_fixedDiscountCurve, c2 = s.m_floatingEstimationCurve, c3 = s.m_floatingDiscountCurve;
    const auto add = [&](Metric metric, double value, const char* description, int unit) -> MetricResult& {
        return vanillaSwapAdapterAdd(sink, metric, value, description, unit, ccy);
    };

    add(Metric::NPV, npv, "Net Present Value", kSwapCcy);
    // On the kept copy, which the risk records and scenario repricing read as well: copying the
    // swap for this one price would cost several of its valuations. Curves that give the same
    // numbers are read as one.
    double pv = npv;
    if (c1 && c2 && c3) {
        const VanillaSwapAdapterCurves one(c1, c2, c3);
        pv = repricing_copy_->warm(s, c2).Value(one.c1, one.c2, one.c3);
    }
    add(Metric::PV, pv, "Present Value", kSwapCcy);
    vanillaSwapAdapterAdd(sink, Metric::PV, s.FixedLegNPV(), "Fixed Leg PV", kSwapCcy, ccy, std::string(), "FIXED")
        .bucket_spec = BucketSpec("TOTAL", "SUB_METRIC", "FIXED_LEG_PV");
    vanillaSwapAdapterAdd(sink, Metric::PV, s.FloatingLegNPV(), "Floating Leg PV", kSwapCcy, ccy, std::string(),
                          "FLOATING")
        .bucket_spec = BucketSpec("TOTAL", "SUB_METRIC", "FLOATING_LEG_PV");
    add(Metric::MARKET_VALUE, npv, "Market Value", kSwapCcy);
    add(Metric::AGGREGATION_WEIGHT, getNotional(), "Aggregation Weight (Notional)", kSwapCcy);
    add(Metric::SWAP_PRICE, s.Premium(), "Swap Price (Premium)", kSwapPercent);
    const double par = 100.0 * s.MarketParRate();
    add(Metric::PAR_RATE, par, "Market Par Rate", kSwapPercent);
    {
        // A leg leaves its accrued amount NaN when the rate of the running period is not known
        // yet; on or before the swap's start nothing has accrued, whatever that rate.
        const Date valued = s.m_referenceDate.IsNull() ? s.m_SettlementDate : s.m_referenceDate;
        const bool started = !s.m_startDate.IsNull() && s.m_startDate < valued;
        double accrued = 0.0;
        for (const SwapLeg* leg : {static_cast<const SwapLeg*>(s.m_fixedLeg.get()),
                                   static_cast<const SwapLeg*>(s.m_floatingLeg.get())})
            if (leg && !(std::isnan(leg->m_accruedInterest) && !started)) accrued += leg->m_accruedInterest;
        MetricResult& r = add(Metric::ACCRUED_INTEREST, accrued, "Accrued Interest", kSwapCcy);
        if (std::isnan(accrued))
            setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                          "a leg's accrued interest was not computed (rate of the running period unknown)");
    }
    if (c2 && !s.m_floatingResetDates.empty() && !s.m_floatingResetStartDates.empty() &&
        !s.m_floatingResetEndDates.empty()) {
        const double f = c2->ForwardRate(s.m_floatingResetStartDates.front(), s.m_floatingResetEndDates.front(),
                                         s.m_floatingDayCounter, false, NoFrequency);
        vanillaSwapAdapterAdd(sink, Metric::FORWARD_RATE, 100.0 * f, "Forward Rate", kSwapPercent, ccy, factor,
                              "FLOATING");
    }
    const double notional = getNotional();
    if (notional != 0.0) add(Metric::QUANTITY, std::fabs(notional), "Quantity (Notional / 名义本金)", kSwapCcy);
    if (par > 0.0)
        vanillaSwapAdapterAdd(sink, Metric::MARKET_PRICE, par, "Market Price (Current Par Rate %)", kSwapPercent, ccy,
                              factor)
            .bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
    const TradeState& ts = getTradeState();
    if (ts.has_trade_price && ts.trade_price > 0.0)
        add(Metric::TRADE_PRICE, ts.trade_price, "Trade Price (Agreed Fixed Rate %)", kSwapPercent);
    add(Metric::COST_BASIS, 0.0, "Cost Basis (IRS zero-cost swap, inception NPV = 0)", kSwapCcy);
    add(Metric::UNREALIZED_PNL, npv, "Unrealized PnL (=NPV-COST_BASIS)", kSwapCcy);
    add(Metric::MTM_PNL, npv, "Mark-to-Market PnL (=NPV-COST_BASIS)", kSwapCcy);
}

// ------------------------------------------------------------------------------------------------
// Risk

std::vector<MetricResult> VanillaSwapAdapter::calculateKRDMetrics() const {
    std::vector<MetricResult> out;
    if (!krd_calculation_enabled_ || !swap_) return out;
    const CurvePtr c1 = swap_->m_fixedDiscountCurve, c2 = swap_->m_floatingEstimationCurve,
                   c3 = swap_->m_floatingDiscountCurve;
    if (!c1 || !c2 || !c3 || c1->m_referenceDate.IsNull()) return out;
    const bool sameDiscount = c3 == c1;
    const bool sameEstimation = c2 == c1;
    auto fixedFreq = swap_->m_FixedFrequency != NoFrequency ? swap_->m_FixedFrequency : swap_->m_fixedPaymentFrequency;
    auto floatFreq =
        swap_->m_FloatingFrequency != NoFrequency ? swap_->m_FloatingFrequency : swap_->m_floatPaymentFrequency;
    const int minMonths = std::max(vanillaSwapAdapterMonthsPerPeriod(static_cast<int>(fixedFreq)),
                                   vanillaSwapAdapterMonthsPerPeriod(static_cast<int>(floatFreq)));
    std::vector<std::string> tenors;
    std::vector<Period> keys;
    for (const std::string& tenor : getKrdTenors()) {
        if (vanillaSwapAdapterTenorMonths(tenor) < minMonths) continue;
        tenors.push_back(tenor);
        keys.emplace_back(tenor);
    }
    if (keys.empty()) return out;
    // Every key of the list moves on one grid per curve, so that the buckets add up to the
    // parallel DV01.
    const KeyRateGrid g1(*c1, keys);
    const std::unique_ptr<KeyRateGrid> g2(sameEstimation ? nullptr : new KeyRateGrid(*c2, keys));
    const std::unique_ptr<KeyRateGrid> g3(sameDiscount ? nullptr : new KeyRateGrid(*c3, keys));
    auto bumped = [](const KeyRateGrid& g, std::size_t k, double h) {
        return vanillaSwapAdapterReadOnce(g.bumped(k, h));
    };
    const VanillaSwap& warm = repricing_copy_->warm(*swap_, c2);
    const std::string ccy = getCurrency();
    for (std::size_t k = 0; k < keys.size(); ++k) {
        const std::string& tenor = tenors[k];
        const CurvePtr c1u = bumped(g1, k, kVanillaSwapAdapterBp), c1d = bumped(g1, k, -kVanillaSwapAdapterBp);
        const CurvePtr c2u = g2 ? bumped(*g2, k, kVanillaSwapAdapterBp) : c1u,
                       c2d = g2 ? bumped(*g2, k, -kVanillaSwapAdapterBp) : c1d;
        const CurvePtr c3u = g3 ? bumped(*g3, k, kVanillaSwapAdapterBp) : c1u,
                       c3d = g3 ? bumped(*g3, k, -kVanillaSwapAdapterBp) : c1d;
        const double vu = warm.Value(c1u, c2u, c3u), vd = warm.Value(c1d, c2d, c3d);
        const double krd = (vd - vu) * 0.5;
        MetricResult r = metrics::makeMetricResult(Metric::KRD, krd, "Key Rate DV01 at " + tenor, "currency per 1bp",
                                                   MetricRecordSpec()
                                                       .currency(ccy)
                                                       .bucket("BY_TENOR", tenor)
                                                       .riskClass("RATES")
                                                       .riskFactor("IR:SWAP_CURVE:" + ccy)
                                                       .measureCurrency(ccy));
        r.bucket_spec = BucketSpec("BY_TENOR", "TENOR", tenor);
        r.bump_spec = vanillaSwapAdapterBump("KEY_RATE");
        out.push_back(std::move(r));
    }
    return out;
}

std::vector<MetricResult> VanillaSwapAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    MetricVectorSink sink(out);
    calculateRiskMetricsInto(sink);
    return out;
}

void VanillaSwapAdapter::calculateRiskMetricsInto(MetricRecordSink& sink) const {
    if (!swap_) return;
    sink.reserve(12);
    VanillaSwap& s = *swap_;
    const std::string ccy = getCurrency();
    const std::string factor = "IR:SWAP_CURVE:" + ccy;
    const CurvePtr c1 = s.m_fixedDiscountCurve, c2 = s.m_floatingEstimationCurve, c3 = s.m_floatingDiscountCurve;
    const bool allCurves = c1 && c2 && c3;

    auto add = [&](Metric metric, double value, const char* description, int unit, const BumpSpec& bump,
                   const char* subMetric = "") {
        MetricResult& r = vanillaSwapAdapterAdd(sink, metric, value, description, unit, ccy, factor);
        if (*subMetric != '\0') r.bucket_spec = BucketSpec("TOTAL", "SUB_METRIC", subMetric);
        r.bump_spec = bump;
    };
    const BumpSpec absolute = vanillaSwapAdapterBump("ABSOLUTE");

    add(Metric::DV01, s.FixedLegPVBP() + s.FloatingLegPVBP(), "Price Value of Basis Point (PVBP)", kSwapPerBp, absolute,
        "PVBP");
    // DV01 by revaluation: every curve of the swap moved in parallel by one basis point either way.
    // Every revaluation reads the kept copy: its legs (schedules, fixings) are cut at the curves'
    // reference date, which no bump moves, so only the curves' discount factors and forwards are
    // read afresh. Curves that give the same numbers are one curve here, bumped once, and each
    // date's factor is found once for every leg that reads it.
    const VanillaSwap* warm = allCurves ? &repricing_copy_->warm(s, c2) : nullptr;
    auto value = [&](const CurvePtr& a, const CurvePtr& b, const CurvePtr& c) { return warm->Value(a, b, c); };
    const VanillaSwapAdapterCurves one(c1, c2, c3);
    if (allCurves) {
        auto shifted = [&](double h) {
            const CurvePtr a = vanillaSwapAdapterShift(one.c1, h);
            const CurvePtr b = one.c2 == one.c1 ? a : vanillaSwapAdapterShift(one.c2, h);
            const CurvePtr c = one.c3 == one.c1 ? a : one.c3 == one.c2 ? b : vanillaSwapAdapterShift(one.c3, h);
            return value(a, b, c);
        };
        const double vu = shifted(kVanillaSwapAdapterBp), vd = shifted(-kVanillaSwapAdapterBp);
        const double base = value(one.c1, one.c2, one.c3);
        add(Metric::DV01, (vd - vu) * 0.5, "DV01 (Dollar Duration)", kSwapPerBp, absolute, "DV01");
        add(Metric::DURATION, s.Duration(), "Duration", kSwapYears, absolute);
        add(Metric::EFFECTIVE_DURATION, s.MDuration(), "Modified Duration", kSwapYears, absolute);
        add(Metric::ANNUITY, s.FixedLegAnnuity() + s.FloatingLegAnnuity(), "Annuity", kSwapCcy, BumpSpec());
        add(Metric::CONVEXITY, vd + vu - 2.0 * base, "Convexity", kSwapPerBp2, vanillaSwapAdapterBump("PARALLEL"));
    } else {
        add(Metric::DURATION, s.Duration(), "Duration", kSwapYears, absolute);
        add(Metric::EFFECTIVE_DURATION, s.MDuration(), "Modified Duration", kSwapYears, absolute);
        add(Metric::ANNUITY, s.FixedLegAnnuity() + s.FloatingLegAnnuity(), "Annuity", kSwapCcy, BumpSpec());
    }

    const std::vector<MetricResult> krd = calculateKRDMetrics();
    auto krdAt = [&](const char* tenor, double& v) {
        bool found = false;
        for (const MetricResult& r : krd)
            if (r.metric_ == Metric::KRD && r.bucket_spec.bucket_value == tenor) v = r.value, found = true;
        return found;
    };
    double k2 = 0.0, k5 = 0.0, k10 = 0.0;
    const bool has2 = krdAt("2Y", k2), has5 = krdAt("5Y", k5), has10 = krdAt("10Y", k10);
    if (krd.size() >= 3 && has2 && has5 && has10)
        add(Metric::BUTTERFLY_DV01, k5 - 0.5 * k2 - 0.5 * k10, "Butterfly DV01", kSwapPerBp,
            vanillaSwapAdapterBump("BUTTERFLY"));
    if (krd.size() >= 2 && has2 && has10)
        add(Metric::CURVE_DV01, k2 - k10, "Curve DV01 (Steepening/Flattening)", kSwapPerBp,
            vanillaSwapAdapterBump("NON_PARALLEL"));

    if (allCurves && !s.m_floatingResetStartDates.empty() && !s.m_floatingResetEndDates.empty()) {
        const int days = s.m_floatingResetEndDates.front() - s.m_floatingResetStartDates.front();
        const Period p = days > 365 ? Period(days / 365, Years)
                         : days > 186 ? Period(1, Years)
                         : days > 93  ? Period(6, Months)
                         : days > 31  ? Period(3, Months)
                                      : Period(1, Months);
        const auto pillar = vanillaSwapAdapterPillar(c2, p, kVanillaSwapAdapterBp);
        const double vu = value(one.c1, pillar.first, one.c3);
        const double vd = value(one.c1, pillar.second, one.c3);
        vanillaSwapAdapterAdd(sink, Metric::RESET_DV01, (vd - vu) * 0.5, "Reset Rate DV01", kSwapPerBp, ccy,
                              "IR:RESET_RATE:" + ccy, "FLOATING")
            .bump_spec = vanillaSwapAdapterBump("KEY_RATE");

        const Date start = s.m_floatingResetStartDates.front(), end = s.m_floatingResetEndDates.front();
        const Date ref = s.m_referenceDate.IsNull() ? s.m_SettlementDate : s.m_referenceDate;
        const Date next = ref.Advance(1, Days);
        const DayCounter& dc = s.m_floatingDayCounter;
        const double f0 = c2->ForwardRate(start, end, dc, false, NoFrequency);
        const double f1 = next < end ? c2->ForwardRate(next, end, dc, false, NoFrequency) : f0;
        add(Metric::ROLL_DOWN, dc.YearFraction(start, end) * getNotional() * (f0 - f1), "Roll Down", kSwapCcy,
            BumpSpec());
    }
    for (const MetricResult& r : krd) sink.add(r);

    if (pfe_calculator_) {
        const double level = pfe_calculator_->getConfig().confidence_level;
        const bool haveCurve = static_cast<bool>(getValuationCurve());
        for (int kind = 0; kind < 2; ++kind) {
            const Metric metric = kind == 0 ? Metric::VAR : Metric::ES;
            for (const Period& h : pfe_calculator_->getConfig().horizons) {
                const std::string label = h.text();
                MetricResult r = record(metric, 0.0, (kind == 0 ? "VaR at " : "ES at ") + label, "currency",
                                        "BY_HORIZON", label);
                r.confidence_level = level;
                try {
                    if (!haveCurve) throw std::runtime_error(kVanillaSwapAdapterNoCurve);
                    const Date d = exposureDate();
                    r.value = r.value_measure_ccy = kind == 0 ? pfe_calculator_->calculateSwapVaR(*this, d, h)
                                                              : pfe_calculator_->calculateSwapES(*this, d, h);
                } catch (const std::exception& e) {
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK, e.what());
                }
                sink.add(r);
            }
        }
    }
}

// ------------------------------------------------------------------------------------------------
// Attribution, carry, cash flows

std::vector<std::pair<std::string, std::string>> VanillaSwapAdapter::attributionHorizonList() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (attribution_horizons_set_ && !attribution_horizons_.empty()) {
        for (const std::string& l : attribution_horizons_) out.emplace_back(l, l);
        return out;
    }
    for (const char* l : {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"}) out.emplace_back(l, l);
    return out;
}

std::vector<MetricResult> VanillaSwapAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    VanillaSwap& s = *swap_;
    const CurvePtr c1 = s.m_fixedDiscountCurve, c2 = s.m_floatingEstimationCurve, c3 = s.m_floatingDiscountCurve;
    auto make = [&](Metric m, double v, const std::string& d, const std::string& unit) {
        MetricResult r = metrics::makeMetricResult(m, v, d, unit, MetricRecordSpec().riskClass("RATES"));
        r.value_measure_ccy = 0.0;
        return r;
    };
    if (!(c1 && c2 && c3)) {
        const char* why = "swap curves missing: nothing to carry on";
        out.push_back(make(Metric::CARRY_PNL, 0.0, "Carry PNL (requires curves)", "currency per day"));
        out.push_back(make(Metric::BASIS_PNL, 0.0, "Basis PNL (requires curves)", "currency"));
        out.push_back(make(Metric::FUNDING_PNL, 0.0, "Funding PNL (requires curves)", "currency"));
        for (MetricResult& r : out) vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER, why);
        return out;
    }
    const std::vector<double> rates = s.FixedLegAccrRates();
    const double rFixed = rates.empty() ? 0.0 : rates.front();
    double f = 0.0;
    if (!s.m_floatingResetStartDates.empty() && !s.m_floatingResetEndDates.empty())
        f = c2->ForwardRate(s.m_floatingResetStartDates.front(), s.m_floatingResetEndDates.front(),
                            s.m_floatingDayCounter, false, NoFrequency);
    const Date d = s.m_referenceDate.IsNull() ? s.m_SettlementDate : s.m_referenceDate;
    const double y = s.DayCounter().YearFraction(d, d + 1);
    // The fixed leg's side: -1 pays fixed (earns the float rate over the fixed), +1 receives it.
    const double side = s.m_fixedPayReceive < 0 ? -1.0 : 1.0;
    out.push_back(make(Metric::CARRY_PNL, side * (rFixed - f) * getNotional() * y, "Carry PNL", "currency per day"));
    MetricResult basis = make(Metric::BASIS_PNL, 0.0, "Basis PNL", "currency");
    vanillaSwapAdapterMark(basis, MetricProvenance::PLACEHOLDER, "single-curve swap: no basis carry is modelled");
    out.push_back(basis);
    MetricResult funding = make(Metric::FUNDING_PNL, 0.0, "Funding PNL", "currency");
    vanillaSwapAdapterMark(funding, MetricProvenance::PLACEHOLDER, "no funding leg is modelled for the swap");
    out.push_back(funding);
    return out;
}

std::vector<MetricResult> VanillaSwapAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    VanillaSwap& s = *swap_;
    const std::string ccy = getCurrency();
    const CurvePtr c1 = s.m_fixedDiscountCurve, c2 = s.m_floatingEstimationCurve, c3 = s.m_floatingDiscountCurve;
    auto plain = [&](Metric m, double v, const std::string& d) {
        MetricResult r = metrics::makeMetricResult(m, v, d, "currency", MetricRecordSpec());
        r.value_measure_ccy = 0.0;
        return r;
    };
    if (!(c1 && c2 && c3)) {
        for (auto e : {std::make_pair(Metric::DAILY_PNL, "Daily PNL"), std::make_pair(Metric::MTM_PNL, "Mark-to-market PnL"),
                       std::make_pair(Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL"),
                       std::make_pair(Metric::RPNL, "Realized PnL")}) {
            MetricResult r = plain(e.first, 0.0, e.second);
            vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER, "swap curves missing: no P&L computed");
            out.push_back(r);
        }
        return out;
    }
    const double npv = s.NPV();
    const auto copy = vanillaSwapAdapterCopy(s);
    const double onCurves = copy->NPV(c1, c2, c3);
    double onPrevious = std::numeric_limits<double>::quiet_NaN();
    if (previous_curve_) {
        onPrevious = copy->NPV(c1, previous_curve_, c3);
        MetricResult r = plain(Metric::CURVE_PNL, onCurves - onPrevious, "Curve PNL");
        r.risk_class = "RATES";
        out.push_back(r);
    }

    {
        MetricResult r = plain(Metric::RESET_PNL, 0.0, "Reset PNL");
        r.risk_class = "RATES";
        r.leg = "FLOATING";
        if (previous_reset_rates_.empty()) {
            vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER, "no previous reset rates set");
        } else {
            const std::vector<double>& now = s.m_floatingResetRates;
            const std::vector<double>& yf = s.m_floatingResetYearFracs;
            if (now.empty() || now.size() != previous_reset_rates_.size()) {
                vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER,
                                       "previous reset rates do not match the floating periods");
            } else {
                double sum = 0.0;
                for (std::size_t i = 0; i < now.size(); ++i)
                    sum += (now[i] - previous_reset_rates_[i]) * getNotional() * (i < yf.size() ? yf[i] : 0.25);
                r.value = sum;
            }
        }
        out.push_back(r);
    }

    // The swap's NPV is already a present value: the P&L needs no second discounting.
    MetricResult daily = plain(Metric::DAILY_PNL, 0.0, "Daily PNL");
    MetricResult dailyDc = plain(Metric::DISCOUNTED_PNL, 0.0, "Discounted Daily PnL");
    if (previous_curve_) {
        daily.value = dailyDc.value = npv - onPrevious;
    } else {
        vanillaSwapAdapterMark(daily, MetricProvenance::PLACEHOLDER, "no previous curve set");
        vanillaSwapAdapterMark(dailyDc, MetricProvenance::PLACEHOLDER, "no previous curve set");
    }
    out.push_back(daily);
    out.push_back(dailyDc);
    out.push_back(plain(Metric::MTM_PNL, npv, "Mark-to-market PnL"));
    out.push_back(plain(Metric::MTM_PNL_DC, npv, "Discounted Mark-to-market PnL"));
    MetricResult realized = plain(Metric::RPNL, getTradeState().realized_pnl, "Realized PnL");
    if (!getTradeState().initialized)
        vanillaSwapAdapterMark(realized, MetricProvenance::PLACEHOLDER, "no trade state: nothing realized recorded");
    out.push_back(realized);

    if (bucket_snapshots_ && !bucket_snapshots_->empty()) {
        for (const auto& h : attributionHorizonList()) {
            const auto it = bucket_snapshots_->find(h.second);
            if (it == bucket_snapshots_->end() || !it->second) continue;
            auto horizon = [&](Metric m, double v, const std::string& d) {
                MetricResult r = plain(m, v, d);
                r.currency = ccy;
                r.risk_class = "RATES";
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", h.first);
                if (std::isnan(v))
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                  "the swap could not be priced on the snapshot of horizon " + h.first);
                return r;
            };
            const std::string context = "VanillaSwapAdapter: horizon " + h.first;
            const std::string horizonText = "Horizon PNL: " + h.first;
            const std::string changeText = "Price Change PnL (" + h.first + ")";
            std::string unreadable;
            double hp = std::numeric_limits<double>::quiet_NaN();
            try {
                hp = npv - pvWithSnapshot(*it->second, &unreadable);
            } catch (...) {
                appendFlagged(out, horizon(Metric::HORIZON_PNL, hp, horizonText), context);
                appendFlagged(out, horizon(Metric::PRICE_CHANGE_PNL, hp, changeText), context);
                continue;
            }
            MetricResult pnl = horizon(Metric::HORIZON_PNL, hp, horizonText);
            MetricResult change = horizon(Metric::PRICE_CHANGE_PNL, hp, changeText);
            if (!unreadable.empty()) {
                // Priced on a curve that is not the horizon's: no figure of that horizon.
                setProvenance(pnl, MetricProvenance::ERROR_FALLBACK, context + ": " + unreadable);
                setProvenance(change, MetricProvenance::ERROR_FALLBACK, context + ": " + unreadable);
            }
            out.push_back(pnl);
            out.push_back(change);
            const CurvePtr sc = snapshotCurve(*it->second);
            // A horizon whose curve P&L cannot be priced keeps its row, flagged: the other
            // horizons go on.
            if (sc)
                appendOrFlag(
                    out, context,
                    [&](double v) { return horizon(Metric::CURVE_PNL, v, "Curve PNL (" + h.first + ")"); },
                    [&] { return onCurves - copy->NPV(c1, sc, c3); });
        }
    }

    if (previous_curve_ && c2) {
        const RateMetricBuilder rateRecord = [this](Metric m, double v, const std::string& d, const std::string& unit) {
            return makeRateMetricResult(m, v, d, unit);
        };
        try {
            RateAttributionDecomposition in;
            const Date r0 = c2->m_referenceDate;
            const double T = s.MDuration();
            double sum = 0.0;
            int count = 0;
            for (const char* t : {"1Y", "3Y", "5Y", "10Y"}) {
                try {
                    sum += parRateDifference(*previous_curve_, *c2, advanceByTenor(r0, t));
                    ++count;
                } catch (...) {
                }
            }
            const double u = count > 0 ? sum / count : parRateDifference(*previous_curve_, *c2, s.EndDate());
            in.rate_level = negativeProduct(T, u);
            // A tenor the curves cannot answer keeps its rows, NaN and flagged, and the curve shape
            // total it would have added to is no total.
            std::string shapeFailures, levelFailures;
            if (krd_calculation_enabled_) {
                std::map<std::string, double> exposures;
                for (const MetricResult& r : calculateKRDMetrics())
                    if (!r.bucket_spec.bucket_value.empty()) exposures[r.bucket_spec.bucket_value] = r.value;
                if (!exposures.empty()) {
                    const std::vector<std::string> tenors = getDefaultKrdTenors();
                    in.curve_shape = curveShapeEffect(exposures, *previous_curve_, *c2, u, r0, tenors,
                                                      &in.curve_shape_by_tenor, &shapeFailures);
                    rateLevelEffectByTenor(exposures, *previous_curve_, *c2, r0, tenors, in.rate_level_by_tenor,
                                           &levelFailures);
                    for (const std::string& t : tenors) {
                        if (exposures.count(t) == 0) continue;
                        in.curve_shape_by_tenor.emplace(t, std::numeric_limits<double>::quiet_NaN());
                        in.rate_level_by_tenor.emplace(t, std::numeric_limits<double>::quiet_NaN());
                    }
                    if (!shapeFailures.empty()) in.curve_shape = std::numeric_limits<double>::quiet_NaN();
                }
            }
            double c = 0.0;
            for (const MetricResult& r : calculateCarryMetrics())
                if (r.metric_ == Metric::CARRY_PNL && r.bucket_spec.bucket_schema == "TOTAL" &&
                    r.bucket_spec.bucket_value.empty())
                    c = r.value;
            std::string carryFailure;
            if (std::fabs(c) >= 1e-18) {
                in.carry = safeDivide(c, std::max(1e-12, std::fabs(npv)));
            } else {
                try {
                    in.carry = (s.MarketParRate() - c2->ParRate(r0 + 1)) * T / 365.0;
                } catch (...) {
                    in.carry = std::numeric_limits<double>::quiet_NaN();
                    carryFailure = currentExceptionText();
                }
            }
            std::vector<MetricResult> built = buildRateAttributionMetrics(in, "Swap", "fraction", rateRecord);
            for (MetricResult& r : built) {
                const bool total = r.bucket_spec.bucket_value.empty();
                const bool failed = total || std::isnan(r.value);
                if (r.metric_ == Metric::CURVE_SHAPE_EFFECT_PORTFOLIO && failed && !shapeFailures.empty())
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                  "VanillaSwapAdapter: curve shape effect: " + shapeFailures);
                else if (r.metric_ == Metric::RATE_LEVEL_EFFECT_PORTFOLIO && !total && std::isnan(r.value) &&
                         !levelFailures.empty())
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                  "VanillaSwapAdapter: rate level effect: " + levelFailures);
                else if (r.metric_ == Metric::CARRY_EFFECT_PORTFOLIO && total && !carryFailure.empty())
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                                  "VanillaSwapAdapter: carry effect: " + carryFailure);
            }
            out.insert(out.end(), built.begin(), built.end());
        } catch (...) {
            // The rate split is an explanation on top of the P&L: without it the P&L still stands,
            // and its records say why they hold no figure.
            RateAttributionDecomposition failed;
            failed.rate_level = failed.curve_shape = failed.credit_spread = failed.carry =
                std::numeric_limits<double>::quiet_NaN();
            for (MetricResult& r : buildRateAttributionMetrics(failed, "Swap", "fraction", rateRecord))
                appendFlagged(out, std::move(r), "VanillaSwapAdapter: rate attribution");
        }
    }

    bool basis = false;
    for (const MetricResult& r : calculateCarryMetrics())
        if (r.metric_ == Metric::CARRY_PNL || r.metric_ == Metric::BASIS_PNL) {
            basis = basis || r.metric_ == Metric::BASIS_PNL;
            out.push_back(r);
        }
    if (!basis) {
        MetricResult r = plain(Metric::BASIS_PNL, 0.0, "Basis PNL");
        r.risk_class = "RATES";
        r.measure_currency = ccy;
        vanillaSwapAdapterMark(r, MetricProvenance::PLACEHOLDER, "no basis carry is modelled");
        out.push_back(r);
    }
    MetricResult count = metrics::makeMetricResult(Metric::TRADE_COUNT, 1.0, "Trade Count", "count",
                                                   MetricRecordSpec().measureCurrency(ccy));
    out.push_back(count);
    const auto unified = calculateUnifiedAttributionMetrics();
    out.insert(out.end(), unified.begin(), unified.end());
    return out;
}

std::vector<std::vector<CashFlow>> VanillaSwapAdapter::calculateCashflows(bool discounting) const {
    std::vector<std::vector<CashFlow>> out;
    if (!swap_) return out;
    try {
        VanillaSwap& s = *swap_;
        const bool disc = discounting && static_cast<bool>(getValuationCurve());
        const std::string ccy = getCurrency();
        auto leg = [&](const std::vector<Date>& dates, const std::vector<double>& amounts,
                       const std::vector<double>& dfs, const std::vector<double>& pvs, const char* certainty) {
            std::vector<CashFlow> flows;
            const std::size_t n = std::min(dates.size(), amounts.size());
            for (std::size_t i = 0; i < n; ++i) {
                const bool have = disc && i < dfs.size() && i < pvs.size();
                flows.emplace_back(dates[i].ToString("-"), amounts[i], ccy, "COUPON", have ? dfs[i] : 1.0,
                                   have ? pvs[i] : amounts[i], false, certainty);
            }
            return flows;
        };
        std::vector<CashFlow> fixed = leg(s.FixedLegPaymentDates(), s.FixedLegPayments(),
                                          disc ? s.FixedLegDiscountFactors() : std::vector<double>(),
                                          disc ? s.FixedLegPVs() : std::vector<double>(), "CONFIRMED");
        std::vector<CashFlow> floating = leg(s.FloatingLegPaymentDates(), s.FloatingLegPayments(),
                                             disc ? s.FloatingLegDiscountFactors() : std::vector<double>(),
                                             disc ? s.FloatingLegPVs() : std::vector<double>(), "ESTIMATED");
        if (!fixed.empty()) out.push_back(std::move(fixed));
        if (!floating.empty()) out.push_back(std::move(floating));
    } catch (const std::exception&) {
        out.clear();
    }
    return out;
}

std::vector<CashflowScheduleRow> VanillaSwapAdapter::calculateCashflowSchedule(bool) const {
    std::vector<CashflowScheduleRow> rows;
    if (!swap_) return rows;
    try {
        rows = buildVanillaSwapScheduleRows(*swap_, true, "FIXED", getCurrency());
        const auto floating = buildVanillaSwapScheduleRows(*swap_, false, "FLOATING", getCurrency());
        rows.insert(rows.end(), floating.begin(), floating.end());
    } catch (const std::exception&) {
        rows.clear();
    }
    return rows;
}

// ------------------------------------------------------------------------------------------------
// Credit

std::vector<Date> VanillaSwapAdapter::getCVATimeGrid(const Date& date) const {
    std::vector<Date> out;
    if (!swap_) return out;
    try {
        const Date end = swap_->EndDate();
        for (const auto& dates : {swap_->FixedLegPaymentDates(), swap_->FloatingLegPaymentDates()})
            for (const Date& d : dates)
                if (!(d < date) && !(end < d)) out.push_back(d);
    } catch (const std::exception&) {
        return out;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

double VanillaSwapAdapter::calculateCVA(CreditCurve* creditCurve, double recoveryRate) const {
    if (!(recoveryRate >= 0.0 && recoveryRate <= 1.0))
        throw std::invalid_argument("VanillaSwapAdapter::calculateCVA: recovery must lie in [0, 1], got " +
                                    std::to_string(recoveryRate));
    if (!creditCurve || !getValuationCurve()) return 0.0;
    // Without a calculator of its own the adapter simulates with the default settings: a CVA of 0
    // would read as no counterparty risk.
    const boost::shared_ptr<SwapPFECalculator> calculator =
        pfe_calculator_ ? pfe_calculator_ : boost::make_shared<SwapPFECalculator>();
    return calculator->calculateSwapCVA(*this, exposureDate(),
                                        boost::shared_ptr<CreditCurve>(creditCurve, [](CreditCurve*) {}),
                                        recoveryRate);
}

double VanillaSwapAdapter::calculateCVAWithPDLGD(double defaultProbability, double lossGivenDefault) const {
    if (!swap_) return 0.0;
    return std::max(swap_->NPV(), 0.0) * (defaultProbability * lossGivenDefault);
}

std::vector<MetricResult> VanillaSwapAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!swap_) return out;
    const std::string ccy = getCurrency();
    const bool simulated = pfe_calculator_ && getValuationCurve();
    if (simulated) {
        try {
            const Date d = exposureDate();
            for (const auto& e : pfe_calculator_->calculateSwapEECurve(*this, d)) {
                MetricResult r = makeRateMetricResult(Metric::EE, e.second, "EE at " + e.first.text(), "currency");
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", e.first.text());
                r.risk_class = "CREDIT";
                out.push_back(r);
            }
            const double level = pfe_calculator_->getConfig().confidence_level;
            for (const auto& e : pfe_calculator_->calculateSwapPFECurve(*this, d)) {
                MetricResult r = makeRateMetricResult(Metric::PFE, e.second, "PFE at " + e.first.text(), "currency");
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", e.first.text());
                r.risk_class = "CREDIT";
                r.confidence_level = level;
                out.push_back(r);
            }
        } catch (const std::exception&) {
        }
    }
    if (!credit_curve_) return out;
    const double npv = swap_->NPV();
    auto creditRecord = [&](Metric m, double v, const std::string& d) {
        return metrics::makeMetricResult(m, v, d, "currency",
                                         MetricRecordSpec().riskClass("CREDIT").measureCurrency(ccy));
    };
    try {
        double x = 0.0;
        std::string failure;
        if (simulated) {
            try {
                x = pfe_calculator_->calculateSwapCVA(*this, exposureDate(), credit_curve_, recovery_rate_);
            } catch (const std::exception& e) {
                failure = e.what();
            }
        }
        bool closedForm = false;
        if (x == 0.0) {
            const Date d0 = swap_->m_referenceDate.IsNull() ? swap_->m_SettlementDate : swap_->m_referenceDate;
            const Date m = swap_->EndDate();
            const double pd = d0 < m ? credit_curve_->DefaultProbability(d0, m) : 0.0;
            x = pd * (1.0 - recovery_rate_) * std::max(npv, 0.0);
            closedForm = simulated;
        }
        MetricResult r = creditRecord(Metric::CVA, x, "Credit Valuation Adjustment");
        if (closedForm)
            vanillaSwapAdapterMark(r, MetricProvenance::DEGRADED,
                                   failure.empty() ? "simulated CVA was 0: PD x LGD x max(NPV, 0) to maturity"
                                                   : "simulated CVA failed (" + failure +
                                                         "): PD x LGD x max(NPV, 0) to maturity");
        out.push_back(r);
    } catch (const std::exception&) {
    }
    try {
        out.push_back(creditRecord(Metric::DFE, std::max(npv, 0.0), "Default Risk Exposure"));
    } catch (const std::exception&) {
    }
    return out;
}

} // namespace metrics
} // namespace kez
