#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Measures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <sstream>

namespace kez {
namespace metrics {

namespace bond_future_adapter_attribution {

double cleanOf(FixedRateBond& bond, double yield) { return bond.DirtyPrice(yield) - bond.AccruedInterest(); }

// The date of a key tenor: "O/N" a day on, "<n>Y" and "<n>M" years and months on, anything else
// the base itself.
Date tenorDate(const Date& base, const std::string& tenor) {
    if (tenor == "O/N") return base.Advance(1, Days);
    if (!tenor.empty() && (tenor.back() == 'Y' || tenor.back() == 'M')) return advanceByTenor(base, tenor);
    return base;
}

std::string number(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace bond_future_adapter_attribution

// Each figure below is in the position's currency and signed by the position: the DV01 and values
// come from calculatePriceWithCurve, which carries the sign and the contract count, so a rate rise
// is a loss for a long position (CURVE_PNL = -DV01 x move in bp).
std::vector<MetricResult> BondFutureAdapter::attributeHorizon(const std::string& h,
                                                              const boost::shared_ptr<YieldCurve>& start,
                                                              const boost::shared_ptr<YieldCurve>& end) const {
    using namespace bond_future_adapter_attribution;
    std::vector<MetricResult> out;
    if (!start || !end) return out;
    const boost::shared_ptr<FixedRateBond> ctd = getCTD();
    if (!ctd) {
        out.push_back(horizonRecord(Metric::CURVE_PNL, 0.0, "Curve PNL (" + h + ")", h));
        out.push_back(horizonRecord(Metric::BASIS_PNL, 0.0, "Basis PNL (" + h + ")", h));
        for (MetricResult& r : out) setProvenance(r, MetricProvenance::PLACEHOLDER, "no CTD on the valuation curve");
        placeholdersToNaN(out);
        return out;
    }
    const Date m = ctd->MaturityDate();
    const Date refE = end->m_referenceDate;
    const Date refS = start->m_referenceDate;
    const double contracts = getContractCount();
    const double sign = getPositionSign();

    // The parallel move and the DV01 on the end curve serve several records; a failure zeroes them.
    double delta = 0.0, d = 0.0;
    bool moved = false;
    try {
        delta = end->ParRate(m) - start->ParRate(m);
        d = dv01On(*end);
        moved = true;
    } catch (const std::exception&) {
        // `moved` stays false: the records that need the move are flagged ERROR_FALLBACK below.
    }
    auto withFallback = [&](Metric metric, const std::string& description, bool ok, double value) {
        MetricResult r = horizonRecord(metric, ok ? value : 0.0, description, h);
        if (!ok) setProvenance(r, MetricProvenance::ERROR_FALLBACK, "the rate move or DV01 could not be computed");
        out.push_back(r);
    };
    withFallback(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "Rate Level Effect (Bond Future- " + h + ")", moved,
                 -d * delta * 10000.0);
    MetricResult credit = horizonRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, 0.0,
                                        "Credit Spread Effect (Bond Future- " + h + ", typically 0 for treasury futures)", h);
    setProvenance(credit, MetricProvenance::PLACEHOLDER, "no credit spread in a treasury future");
    out.push_back(credit);

    // Curve shape: per key tenor, the tenor's sensitivity times the part of its move that the
    // parallel move does not explain.
    const std::map<std::string, double> krd = call_krd_ ? *call_krd_ : readKrdFile();
    std::vector<std::string> tenors;
    for (const auto& entry : krd) tenors.push_back(entry.first);
    if (tenors.empty()) tenors = getDefaultKrdTenors();
    double shape = 0.0;
    bool shapeOk = moved;
    for (const std::string& t : tenors) {
        try {
            const Date dt = tenorDate(refE, t);
            const double dT = end->ParRate(dt) - start->ParRate(dt);
            double perUnitRate;
            const auto found = krd.find(t);
            if (found != krd.end()) {
                // The file's key-rate value is per contract and unit of rate.
                perUnitRate = found->second * contracts * sign;
            } else {
                YieldCurve up = end->BumpPillars(Period(t), 0.0001);
                YieldCurve down = end->BumpPillars(Period(t), -0.0001);
                perUnitRate = (calculatePriceWithCurve(&down) - calculatePriceWithCurve(&up)) / 0.0002;
            }
            const double e = -perUnitRate * (dT - delta);
            if (!std::isfinite(e)) continue;
            MetricResult r = rateRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, e,
                                        "Curve Shape Effect (Bond Future, " + h + ", " + t + ")");
            r.bucket_spec = BucketSpec("BY_TENOR", "TENOR", t);
            out.push_back(r);
            shape += e;
        } catch (const std::exception&) {
            // That tenor is left out.
        }
    }
    withFallback(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "Curve Shape Effect (Bond Future, " + h + ")", shapeOk, shape);

    // Carry: the roll along the end curve from the overnight point to the CTD's maturity, per day
    // of the horizon, relative to the whole position's value (a P&L near 0 is no base).
    bool carried = false;
    double carry = 0.0;
    std::string carryFailure;
    try {
        const double r1 = end->ParRate(refE.Advance(1, Days));
        const double r2 = end->ParRate(m);
        double days = static_cast<double>(refE - refS);
        if (days < 1.0) days = 1.0;
        const double whole = fullPositionValue(*end);
        if (moved && std::fabs(whole) > 1e-10) {
            carry = days * ((r2 - r1) * (d / whole) / 365.0) * contracts * bondFuture_->TickValue() * sign;
            carried = std::isfinite(carry);
        }
    } catch (const std::exception& e) {
        carryFailure = std::string("the carry could not be computed: ") + e.what();
    }
    if (carried) {
        out.push_back(horizonRecord(Metric::CARRY_EFFECT_PORTFOLIO, carry, "Carry Effect (Bond Future, " + h + ")", h));
    }
    withFallback(Metric::CURVE_PNL, "Curve PNL (" + h + ")", moved, -d * delta * 10000.0);

    bool based = false;
    double basisPnl = 0.0;
    try {
        const double cS = cleanOf(*ctd, start->ParRate(m));
        const double cE = cleanOf(*ctd, end->ParRate(m));
        const double cf = bondFuture_->ConversionFactor(ctd, Date());
        // Points per 100 of face, in the position's money.
        basisPnl = ((cE - cf * fairValueWithCurve(*end)) - (cS - cf * fairValueWithCurve(*start))) * pointValue();
        based = true;
    } catch (const std::exception&) {
        // `based` stays false: the basis record below is flagged ERROR_FALLBACK.
    }
    MetricResult basis = horizonRecord(Metric::BASIS_PNL, based ? basisPnl : 0.0, "Basis PNL (" + h + ")", h);
    if (!based) setProvenance(basis, MetricProvenance::ERROR_FALLBACK, "the CTD basis could not be computed");
    out.push_back(basis);
    MetricResult timeCarry = horizonRecord(Metric::TIME_CARRY_PNL, carried ? carry : 0.0, "Time/Carry PnL (" + h + ")", h);
    if (!carried && carryFailure.empty())
        setProvenance(timeCarry, MetricProvenance::PLACEHOLDER, "no carry effect for the horizon");
    else if (!carried)
        setProvenance(timeCarry, MetricProvenance::ERROR_FALLBACK, carryFailure);
    out.push_back(timeCarry);
    MetricResult cost = horizonRecord(Metric::TRANSACTION_COST_PNL, 0.0, "Transaction Cost PnL (" + h + ")", h);
    setProvenance(cost, MetricProvenance::PLACEHOLDER, "no transaction cost within the horizon");
    out.push_back(cost);
    placeholdersToNaN(out);
    return out;
}

namespace bond_future_adapter_attribution {

// Holds the key-rate file for the duration of the outermost attribution call.
class KrdForCall {
public:
    KrdForCall(boost::shared_ptr<const std::map<std::string, double>>& slot,
               const std::function<std::map<std::string, double>()>& read)
        : slot_(slot), owner_(!slot) {
        if (owner_) slot_ = boost::make_shared<const std::map<std::string, double>>(read());
    }
    ~KrdForCall() {
        if (owner_) slot_.reset();
    }
    KrdForCall(const KrdForCall&) = delete;
    KrdForCall& operator=(const KrdForCall&) = delete;

private:
    boost::shared_ptr<const std::map<std::string, double>>& slot_;
    bool owner_;
};

} // namespace bond_future_adapter_attribution

namespace bond_future_adapter_attribution {

// What every attribution record of the day reads, computed once.
struct BondFutureAttributionInputs {
    std::string who;
    double fvToday = 0.0;  // the fair value on the valuation curve, 0 when it fails
    std::string fvFailure; // why it failed
    double priceMkt = 0.0; // the quote, else fvToday
    boost::shared_ptr<FixedRateBond> ctd;
    double contracts = 0.0;
    double sign = 0.0;
    double tradePrice = 0.0;
    Date delivery;
    double realized = 0.0;
    // The discount factor to delivery on the valuation curve, when it could be computed.
    double df = 0.0;
    bool discounted = false;
};

} // namespace bond_future_adapter_attribution

// The attribution records of one position with a valuation curve, as a list of measures over its
// inputs.
class BondFutureAttributionMeasures {
public:
    using Inputs = bond_future_adapter_attribution::BondFutureAttributionInputs;

    BondFutureAttributionMeasures(const BondFutureAdapter& a, double realized)
        : a_(a), curve_(*a.valuation_curve_), in_(inputsOf(a, realized)) {}

    // Without a valuation curve: the P&L records flagged, the realised P&L as held.
    static std::vector<MetricResult> withoutValuationCurve(const BondFutureAdapter& a, double realized) {
        std::vector<MetricResult> out;
        const char* reason = "valuation curve not set (setValuationCurve)";
        for (const auto& item : {std::make_pair(Metric::MTM_PNL, "Mark-to-market PnL (market)"),
                                 std::make_pair(Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL"),
                                 std::make_pair(Metric::MTM_PNL_MODEL, "Mark-to-model PnL (FairValue)"),
                                 std::make_pair(Metric::MTM_PNL_MODEL_DC, "Discounted Mark-to-model PnL")}) {
            out.push_back(a.flaggedRecord(item.first, item.second, MetricProvenance::ERROR_FALLBACK, reason));
        }
        out.push_back(a.rateRecord(Metric::RPNL, realized, "Realized PnL"));
        return out;
    }

    std::vector<MetricResult> records() const {
        using Out = std::vector<MetricResult>;
        using bond_future_adapter_attribution::kNaN;
        // A raising step fails the whole list: its figures are tick P&L (or hold them, the unified
        // and holding-period records), and a tick value that does not read leaves none to report.
        std::vector<MetricResult> out = runMeasures({
            Measure::raising([this](Out& o) { dailyPnlMeasure(o); }),
            Measure([this](Out& o) { modelPnlMeasure(o); }, Measure::MakeStandIn([this] {
                        return a_.rateRecord(Metric::DAILY_PNL_MODEL, 0.0, "Daily PNL (model / FairValue)");
                    }),
                    [this](const std::string& text) { return modelPnlFailure(text); }),
            Measure([this](Out& o) { curvePnlMeasure(o); },
                    Measure::MakeStandIn([this] { return a_.rateRecord(Metric::CURVE_PNL, 0.0, "Curve PNL"); })),
            // Without a CTD switch or yesterday's curve the two records below are left out; a figure
            // that fails stands NaN, flagged.
            Measure([this](Out& o) { ctdSwitchMeasure(o); }, Measure::MakeStandIn([this] {
                        return a_.rateRecord(Metric::BOND_FUTURE_CTD_SWITCH_RISK, kNaN,
                                             "CTD Change PNL (profit/loss from CTD switch)");
                    })),
            Measure([this](Out& o) { basisPnlMeasure(o); },
                    Measure::MakeStandIn([this] { return a_.rateRecord(Metric::BASIS_PNL, kNaN, "Basis PNL"); })),
            Measure([this](Out& o) { discountedPnlMeasure(o); }, Measure::StandIns([this] {
                        return std::vector<MetricResult>{
                            a_.rateRecord(Metric::DISCOUNTED_PNL, kNaN, "Discounted Daily PnL (market)"),
                            a_.rateRecord(Metric::DISCOUNTED_PNL_MODEL, kNaN, "Discounted Daily PnL (model)")};
                    })),
            Measure::raising([this](Out& o) { markToMarketMeasure(o); }),
            Measure::optional([this](Out& o) { snapshotHorizonPnlMeasure(o); },
                              "a snapshot horizon has records only where its curve prices the future, and a tick "
                              "P&L that cannot be read fails at the first horizon, before it has a record"),
            Measure::raising([this](Out& o) { unifiedMeasure(o); }),
            Measure::raising([this](Out& o) { dailyAttributionMeasure(o); }),
            Measure([this](Out& o) { dailyCarryEstimateMeasure(o); }, Measure::MakeStandIn([this] {
                        return a_.horizonRecord(Metric::CARRY_EFFECT_PORTFOLIO, kNaN,
                                                "Carry Effect (Bond Future, DAILY)", "DAILY");
                    })),
            Measure::optional([this](Out& o) { horizonAttributionMeasure(o); },
                              "the horizons' records follow the snapshots and horizons configured; a horizon whose "
                              "attribution fails already stands as placeholders"),
            Measure::raising([this](Out& o) { holdingPeriodMeasure(o); }),
        });
        placeholdersToNaN(out);
        return out;
    }

private:
    static Inputs inputsOf(const BondFutureAdapter& a, double realized) {
        const YieldCurve& curve = *a.valuation_curve_;
        Inputs in;
        in.who = "trade=" + a.trade_id_ + " instrument=" + a.instrument_id_;
        try {
            in.fvToday = a.fairValueWithCurve(curve);
        } catch (const std::exception& e) {
            // The figures read off the fair value say so (see markToMarketMeasure).
            in.fvFailure = std::string("the fair value could not be computed: ") + e.what();
        }
        const double quote = a.marketQuote();
        in.priceMkt = quote > 0.0 ? quote : in.fvToday;
        in.ctd = a.getCTD();
        in.contracts = a.getContractCount();
        in.sign = a.getPositionSign();
        in.tradePrice = a.getTradePrice();
        in.delivery = a.bondFuture_->DeliveryDate();
        in.realized = realized;
        try {
            in.df = curve.DiscountFactor(curve.m_referenceDate, in.delivery);
            in.discounted = true;
        } catch (const std::exception&) {
            // `discounted` stays false: the discounted records say the factor could not be computed.
        }
        return in;
    }

    // The day's model figures need yesterday's curve; without it they are NaN, flagged.
    void withoutPreviousCurve(MetricResult& record, const char* word) const {
        setProvenance(
            record, MetricProvenance::PLACEHOLDER,
            a_.logLine("WARN", std::string(word) + " cannot be computed for trade=" + a_.trade_id_ +
                                   ": previous_curve_ not set (no previous day yield curve injected). The record is "
                                   "NaN, provenance PLACEHOLDER."));
    }

    // DAILY_PNL from the quotes.
    void dailyPnlMeasure(std::vector<MetricResult>& out) const {
        using bond_future_adapter_attribution::number;
        MetricResult daily = a_.rateRecord(Metric::DAILY_PNL, 0.0, "Daily PNL (market quote)");
        if (a_.previous_futures_price_ > 0.0 && in_.priceMkt > 0.0) {
            daily.value = daily.value_measure_ccy = a_.tickPnL(in_.priceMkt, a_.previous_futures_price_);
        } else {
            setProvenance(daily, MetricProvenance::PLACEHOLDER,
                          a_.logLine("ERROR", "DAILY_PNL cannot be computed for " + in_.who +
                                                  ": previous_futures_price=" + number(a_.previous_futures_price_) +
                                                  " priceMktPath=" + number(in_.priceMkt) +
                                                  ". Inject previous close via SetPreviousFuturesPrice(). Check "
                                                  "BONDFUTURE price CSV. The record is NaN, provenance PLACEHOLDER."));
        }
        out.push_back(daily);
    }

    // DAILY_PNL_MODEL from the fair values on yesterday's and today's curves.
    void modelPnlMeasure(std::vector<MetricResult>& out) const {
        using bond_future_adapter_attribution::number;
        MetricResult model = a_.rateRecord(Metric::DAILY_PNL_MODEL, 0.0, "Daily PNL (model / FairValue)");
        if (!a_.previous_curve_) {
            withoutPreviousCurve(model, "DAILY_PNL_MODEL");
            out.push_back(model);
            return;
        }
        const double fvPrev = a_.fairValueWithCurve(*a_.previous_curve_);
        if (fvPrev > 0.0 && in_.fvToday > 0.0) {
            model.value = model.value_measure_ccy = a_.tickPnL(in_.fvToday, fvPrev);
        } else {
            setProvenance(model, MetricProvenance::ERROR_FALLBACK,
                          a_.logLine("WARN", "DAILY_PNL_MODEL: FairValue is zero for trade=" + a_.trade_id_ +
                                                 " fvToday=" + number(in_.fvToday) + " fvPrev=" + number(fvPrev) +
                                                 ". The record is NaN, provenance ERROR_FALLBACK."));
            model.value = model.value_measure_ccy = bond_future_adapter_attribution::kNaN;
        }
        out.push_back(model);
    }

    std::string modelPnlFailure(const std::string& text) const {
        a_.logLine("ERROR", "DAILY_PNL_MODEL: FairValue(previous_curve) threw exception for " + in_.who +
                                ". The record is NaN, provenance ERROR_FALLBACK.");
        return text;
    }

    // CURVE_PNL: the par-rate move at the CTD's maturity times the DV01.
    void curvePnlMeasure(std::vector<MetricResult>& out) const {
        MetricResult curvePnl = a_.rateRecord(Metric::CURVE_PNL, 0.0, "Curve PNL");
        if (!a_.previous_curve_) {
            withoutPreviousCurve(curvePnl, "CURVE_PNL");
        } else if (!in_.ctd) {
            setProvenance(curvePnl, MetricProvenance::PLACEHOLDER, "no CTD on the valuation curve");
        } else {
            const Date m = in_.ctd->MaturityDate();
            const double delta = curve_.ParRate(m) - a_.previous_curve_->ParRate(m);
            curvePnl.value = curvePnl.value_measure_ccy = -delta * 10000.0 * a_.dv01On(curve_);
        }
        out.push_back(curvePnl);
    }

    // BOND_FUTURE_CTD_SWITCH_RISK: the P&L of the switch from yesterday's CTD to today's.
    void ctdSwitchMeasure(std::vector<MetricResult>& out) const {
        using bond_future_adapter_attribution::cleanOf;
        const boost::shared_ptr<FixedRateBond>& previous = a_.previous_ctd_;
        if (!(previous && in_.ctd && in_.ctd != previous)) return;
        const double fut = a_.fairValueWithCurve(curve_);
        auto basisOf = [&](const boost::shared_ptr<FixedRateBond>& b) {
            try {
                return cleanOf(*b, curve_.ParRate(b->MaturityDate())) -
                       a_.bondFuture_->ConversionFactor(b, Date()) * fut;
            } catch (const std::exception&) {
                return 0.0;
            }
        };
        const double diff = basisOf(in_.ctd) - basisOf(previous);
        const double cf = a_.bondFuture_->ConversionFactor(in_.ctd, Date());
        const double value = std::fabs(diff) > 1e-6 && cf > 0.0 ? in_.contracts * diff * in_.sign / cf : 0.0;
        out.push_back(
            a_.rateRecord(Metric::BOND_FUTURE_CTD_SWITCH_RISK, value, "CTD Change PNL (profit/loss from CTD switch)"));
    }

    // BASIS_PNL of the day: today's gross basis against yesterday's CTD (or the basket's first bond).
    void basisPnlMeasure(std::vector<MetricResult>& out) const {
        using bond_future_adapter_attribution::cleanOf;
        if (!a_.previous_curve_) return;
        const double today = a_.grossBasis();
        double basisPrev = 0.0;
        boost::shared_ptr<FixedRateBond> prevBond = a_.previous_ctd_;
        if (!prevBond) {
            const auto basket = a_.bondFuture_->GetDeliverableBonds();
            if (!basket.empty()) prevBond = basket.front();
        }
        if (prevBond) {
            try {
                FixedRateBond settled = prevBond->ToFixedRateBond(in_.delivery);
                const double cleanPrev = cleanOf(settled, a_.previous_curve_->ParRate(settled.MaturityDate()));
                const double prevFut = a_.previous_futures_price_ > 0.0 ? a_.previous_futures_price_
                                                                        : a_.fairValueWithCurve(*a_.previous_curve_);
                basisPrev = cleanPrev - a_.bondFuture_->ConversionFactor(prevBond, Date()) * prevFut;
            } catch (const std::exception&) {
                basisPrev = 0.0;
            }
        }
        // The basis move is in price points per 100 of face; the position makes or loses the money
        // of those points, on the scale of DAILY_PNL and CURVE_PNL.
        MetricResult basis = a_.rateRecord(Metric::BASIS_PNL, bond_future_adapter_attribution::kNaN, "Basis PNL");
        try {
            basis.value = basis.value_measure_ccy = (today - basisPrev) * a_.pointValue();
        } catch (const std::exception& e) {
            setProvenance(basis, MetricProvenance::ERROR_FALLBACK,
                          std::string("the money per price point could not be computed: ") + e.what());
        }
        out.push_back(basis);
    }

    // DISCOUNTED_PNL and DISCOUNTED_PNL_MODEL of the day's P&L records above.
    void discountedPnlMeasure(std::vector<MetricResult>& out) const {
        // Discounting a P&L that was never computed gives no figure either: NaN with the P&L's reason.
        const auto discountedOf = [&](Metric of, Metric metric, const char* description, const char* failure) {
            const MetricResult& pnl =
                *std::find_if(out.begin(), out.end(), [of](const MetricResult& r) { return r.metric_ == of; });
            MetricResult r = a_.rateRecord(metric, bond_future_adapter_attribution::kNaN, description);
            if (pnl.provenance != MetricProvenance::NORMAL || !std::isfinite(pnl.value))
                setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                              pnl.provenance_detail.empty() ? std::string(failure) : pnl.provenance_detail);
            else if (!in_.discounted)
                setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                              "the discount factor to delivery could not be computed");
            else
                r.value = r.value_measure_ccy = pnl.value * in_.df;
            return r;
        };
        MetricResult daily = discountedOf(Metric::DAILY_PNL, Metric::DISCOUNTED_PNL, "Discounted Daily PnL (market)",
                                          "daily PnL failed");
        out.push_back(daily);
        MetricResult model = discountedOf(Metric::DAILY_PNL_MODEL, Metric::DISCOUNTED_PNL_MODEL,
                                          "Discounted Daily PnL (model)", "model daily PnL failed");
        out.push_back(model);
    }

    // MTM_PNL, MTM_PNL_MODEL against the trade price and their discounted forms; RPNL.
    void markToMarketMeasure(std::vector<MetricResult>& out) const {
        const double mtm = a_.tickPnL(in_.priceMkt, in_.tradePrice);
        const double mtmModel = a_.tickPnL(in_.fvToday, in_.tradePrice);
        const double df = in_.df;
        // A fair value that failed leaves the model marks (and a market mark that fell back on it)
        // NaN with the reason, not a P&L against a price of 0.
        const auto unpriced = [&](MetricResult r, bool failed) {
            if (failed) setProvenance(r, MetricProvenance::ERROR_FALLBACK, in_.fvFailure);
            return r;
        };
        const bool modelFailed = !in_.fvFailure.empty();
        const bool marketFailed = modelFailed && !(in_.priceMkt > 0.0);
        out.push_back(unpriced(a_.rateRecord(Metric::MTM_PNL, mtm, "Mark-to-market PnL (market quote)"), marketFailed));
        out.push_back(unpriced(a_.rateRecord(Metric::MTM_PNL_MODEL, mtmModel, "Mark-to-model PnL (FairValue vs trade)"),
                               modelFailed));
        out.push_back(unpriced(a_.rateRecord(Metric::MTM_PNL_DC, in_.discounted && mtm != 0.0 ? mtm * df : mtm,
                                             "Discounted Mark-to-market PnL"),
                               marketFailed));
        out.push_back(unpriced(a_.rateRecord(Metric::MTM_PNL_MODEL_DC,
                                             in_.discounted && mtmModel != 0.0 ? mtmModel * df : mtmModel,
                                             "Discounted Mark-to-model PnL"),
                               modelFailed));
        out.push_back(a_.rateRecord(Metric::RPNL, in_.realized, "Realized PnL"));
    }

    // HORIZON_PNL and its split per snapshot horizon, from the fair value on the snapshot's curve.
    void snapshotHorizonPnlMeasure(std::vector<MetricResult>& out) const {
        const auto& snapshots = a_.bucket_snapshots_;
        if (!snapshots || snapshots->empty()) return;
        for (const char* h : {"WTD", "MTD", "YTD", "1M", "3M", "6M"}) {
            const auto it = snapshots->find(h);
            if (it == snapshots->end() || !it->second) continue;
            const boost::shared_ptr<YieldCurve> c = a_.curveFromSnapshot(*it->second);
            if (!c) continue;
            double fvH = 0.0;
            try {
                fvH = a_.fairValueWithCurve(*c);
            } catch (const std::exception&) {
                continue;
            }
            if (!(in_.fvToday > 0.0) || !(fvH > 0.0)) continue;
            const double pnl = a_.tickPnL(in_.fvToday, fvH);
            out.push_back(a_.horizonRecord(Metric::HORIZON_PNL, pnl, std::string("Horizon PNL: ") + h, h));
            out.push_back(
                a_.horizonRecord(Metric::PRICE_CHANGE_PNL, pnl, std::string("Price Change PnL (") + h + ")", h));
            out.push_back(a_.horizonRecord(Metric::TIME_CARRY_PNL, 0.0, std::string("Time/Carry PnL (") + h + ")", h));
            out.push_back(a_.horizonRecord(Metric::TRANSACTION_COST_PNL, 0.0,
                                           std::string("Transaction Cost PnL (") + h + ")", h));
        }
    }

    void unifiedMeasure(std::vector<MetricResult>& out) const {
        const std::vector<MetricResult> unified = a_.calculateUnifiedAttributionMetrics();
        out.insert(out.end(), unified.begin(), unified.end());
    }

    // The day's attribution: on yesterday's curve, else estimated from the quotes alone.
    void dailyAttributionMeasure(std::vector<MetricResult>& out) const {
        if (a_.previous_curve_) {
            const std::vector<MetricResult> day = a_.attributeHorizon("DAILY", a_.previous_curve_, a_.valuation_curve_);
            out.insert(out.end(), day.begin(), day.end());
            return;
        }
        MetricResult level =
            a_.horizonRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, 0.0,
                             "Rate Level Effect (Bond Future/ DAILY/ estimated from price change)", "DAILY");
        if (a_.previous_futures_price_ > 0.0 && in_.ctd) {
            const double p = in_.priceMkt > 0.0 ? in_.priceMkt : in_.fvToday;
            level.value = level.value_measure_ccy = a_.tickPnL(p, a_.previous_futures_price_);
            setProvenance(level, MetricProvenance::DEGRADED, "estimated from the futures price change");
        } else {
            setProvenance(level, MetricProvenance::PLACEHOLDER, "no previous futures price or CTD");
        }
        out.push_back(level);
        MetricResult credit =
            a_.horizonRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, 0.0,
                             "Credit Spread Effect (Bond Future/ DAILY/ typically 0 for treasury futures)", "DAILY");
        setProvenance(credit, MetricProvenance::PLACEHOLDER, "no credit spread in a treasury future");
        out.push_back(credit);
        MetricResult shape =
            a_.horizonRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, 0.0,
                             "Curve Shape Effect (Bond Future/ DAILY/ requires previous yield curve)", "DAILY");
        setProvenance(shape, MetricProvenance::PLACEHOLDER, "requires the previous yield curve");
        out.push_back(shape);
    }

    // Without yesterday's curve, the day's carry on today's curve; left out when it cannot be computed.
    void dailyCarryEstimateMeasure(std::vector<MetricResult>& out) const {
        if (a_.previous_curve_ || !in_.ctd) return;
        const double whole = a_.fullPositionValue(curve_);
        const double r1 = curve_.ParRate(curve_.m_referenceDate.Advance(1, Days));
        const double r2 = curve_.ParRate(in_.ctd->MaturityDate());
        if (!(std::fabs(whole) > 1e-10)) return;
        const double value =
            in_.contracts * (a_.dv01On(curve_) / whole * (r2 - r1) / 365.0) * a_.bondFuture_->TickValue() * in_.sign;
        out.push_back(
            a_.horizonRecord(Metric::CARRY_EFFECT_PORTFOLIO, value, "Carry Effect (Bond Future, DAILY)", "DAILY"));
    }

    // The curve at the start of a snapshot horizon; before the buy date, the buy date's.
    boost::shared_ptr<YieldCurve> horizonStartCurve(const valuation::MarketDataSnapshot& snap) const {
        try {
            const std::string& buy = a_.buy_date_;
            if (!buy.empty() && !snap.valuation_date_.empty() && Date(snap.valuation_date_) < Date(buy)) {
                const auto buySnap = a_.resolveBuyDateSnapshot();
                if (buySnap) return a_.cachedCurveFromSnapshot(*buySnap);
                if (a_.previous_curve_ && std::abs(a_.previous_curve_->m_referenceDate - Date(buy)) <= 1)
                    return a_.previous_curve_;
                return boost::shared_ptr<YieldCurve>();
            }
            return a_.cachedCurveFromSnapshot(snap);
        } catch (const std::exception&) {
            return a_.curveFromSnapshot(snap);
        }
    }

    // The attribution of each configured horizon against its start curve; a horizon without one
    // has its curve and basis P&L as placeholders.
    void horizonAttributionMeasure(std::vector<MetricResult>& out) const {
        const auto& snapshots = a_.bucket_snapshots_;
        if (!snapshots || snapshots->empty()) return;
        for (const auto& hl : a_.getAttributionHorizons()) {
            const std::string& h = hl.first;
            auto zeroPair = [&]() {
                for (const auto& item : {std::make_pair(Metric::CURVE_PNL, "Curve PNL (" + h + ")"),
                                         std::make_pair(Metric::BASIS_PNL, "Basis PNL (" + h + ")")}) {
                    MetricResult r = a_.horizonRecord(item.first, 0.0, item.second, h);
                    setProvenance(r, MetricProvenance::PLACEHOLDER, "no start curve for the horizon");
                    out.push_back(r);
                }
            };
            const auto it = snapshots->find(h);
            const boost::shared_ptr<YieldCurve> startCurve = it == snapshots->end() || !it->second
                                                                 ? boost::shared_ptr<YieldCurve>()
                                                                 : horizonStartCurve(*it->second);
            if (!startCurve) {
                zeroPair();
                continue;
            }
            try {
                const std::vector<MetricResult> rows = a_.attributeHorizon(h, startCurve, a_.valuation_curve_);
                out.insert(out.end(), rows.begin(), rows.end());
            } catch (const std::exception&) {
                zeroPair();
            }
        }
    }

    void holdingPeriodMeasure(std::vector<MetricResult>& out) const {
        if (a_.buy_date_.empty() || a_.report_date_.empty()) return;
        const std::vector<MetricResult> holding = a_.calculateHoldingPeriodAttribution(a_.buy_date_, a_.report_date_);
        out.insert(out.end(), holding.begin(), holding.end());
    }

    const BondFutureAdapter& a_;
    const YieldCurve& curve_;
    const Inputs in_;
};

std::vector<MetricResult> BondFutureAdapter::calculateAttributionMetrics() const {
    using namespace bond_future_adapter_attribution;
    const KrdForCall keyRates(call_krd_, [this]() { return readKrdFile(); });
    const double realized = hasTradeState() ? trade_state_.realized_pnl : 0.0;
    if (!valuation_curve_) return BondFutureAttributionMeasures::withoutValuationCurve(*this, realized);
    return BondFutureAttributionMeasures(*this, realized).records();
}

std::vector<MetricResult> BondFutureAdapter::calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                               const std::string& endDate) const {
    std::vector<MetricResult> out;
    if (startDate.empty() || endDate.empty() || !valuation_curve_) return out;
    double p1 = 0.0;
    try {
        p1 = fairValueWithCurve(*valuation_curve_);
    } catch (const std::exception&) {
        p1 = 0.0;
    }
    if (!(p1 > 0.0)) p1 = marketQuote();
    if (!(p1 > 0.0)) p1 = getTradePrice();
    if (!(p1 > 0.0)) return out;
    double p0 = 0.0;
    if (previous_curve_) {
        try {
            Date start;
            try {
                start = Date(startDate);
            } catch (const std::exception&) {
                // Not a date: no start curve, and the trade price is the start below.
            }
            if (!start.IsNull() && std::abs(previous_curve_->m_referenceDate - start) <= 1) {
                const double fvPrev = fairValueWithCurve(*previous_curve_);
                if (fvPrev > 0.0) {
                    p0 = fvPrev;
                    if (getCTD()) {
                        const std::vector<MetricResult> rows =
                            attributeHorizon("SINCE_TRADE", previous_curve_, valuation_curve_);
                        out.insert(out.end(), rows.begin(), rows.end());
                    }
                }
            }
        } catch (const std::exception& e) {
            // The start curve does not price or attribute the future: the P&L below runs from the
            // start price found, else the trade price, without the split rows; the log says why.
            logLine("WARN", "SINCE_TRADE attribution left out for trade=" + trade_id_ + ": " + e.what());
        }
    }
    if (!(p0 > 0.0)) p0 = getTradePrice();
    if (!(p0 > 0.0)) return out;
    const double pnl = tickPnL(p1, p0);
    out.push_back(horizonRecord(Metric::HORIZON_PNL, pnl, "Horizon PnL (SINCE_TRADE)", "SINCE_TRADE"));
    out.push_back(horizonRecord(Metric::PRICE_CHANGE_PNL, pnl, "Price Change PnL (SINCE_TRADE)", "SINCE_TRADE"));
    return out;
}

} // namespace metrics
} // namespace kez
