#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"
#include "kez/metrics/framework/SnapshotAttribution.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <utility>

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

// A step of a figure whose failure names the step: the exception's text after `context`.
template <class Step>
double within(const char* context, Step&& step) {
    try {
        return std::forward<Step>(step)();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string(context) + ": " + e.what());
    }
}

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
    Figures figures(out);
    const auto placeholder = [](const char* why) {
        return [why] { return FigureValue(kNaN, MetricProvenance::PLACEHOLDER, why); };
    };
    const boost::shared_ptr<FixedRateBond> ctd = getCTD();
    if (!ctd) {
        figures.add(horizonRecord(Metric::CURVE_PNL, kNaN, "Curve PNL (" + h + ")", h),
                    placeholder("no CTD on the valuation curve"));
        figures.add(horizonRecord(Metric::BASIS_PNL, kNaN, "Basis PNL (" + h + ")", h),
                    placeholder("no CTD on the valuation curve"));
        return out;
    }
    const Date m = ctd->MaturityDate();
    const Date refE = end->m_referenceDate;
    const Date refS = start->m_referenceDate;
    const double contracts = getContractCount();
    const double sign = getPositionSign();
    const auto because = [](const char* why) { return [why](const std::string&) { return std::string(why); }; };
    const char* const noMove = "the rate move or DV01 could not be computed";

    // The parallel move and the DV01 on the end curve, made by the rate-level figure, serve several
    // records: the move of a failed figure is 0, or the par-rate move when only the DV01 failed.
    double delta = 0.0, d = 0.0;
    bool moved = false;
    figures.onFailure(because(noMove));
    figures.add(
        horizonRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, kNaN, "Rate Level Effect (Bond Future- " + h + ")", h), [&] {
            delta = end->ParRate(m) - start->ParRate(m);
            d = dv01On(*end);
            moved = true;
            return -d * delta * 10000.0;
        });
    const auto ifMoved = [&](double value) { return moved ? FigureValue(value) : FigureValue::failed(noMove); };
    figures.add(horizonRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, kNaN,
                              "Credit Spread Effect (Bond Future- " + h + ", typically 0 for treasury futures)", h),
                placeholder("no credit spread in a treasury future"));

    // Curve shape: per key tenor, the tenor's sensitivity times the part of its move that the
    // parallel move does not explain; a tenor that cannot be computed is left out.
    const std::map<std::string, double> krd = call_krd_ ? *call_krd_ : readKrdFile();
    std::vector<std::string> tenors;
    for (const auto& entry : krd) tenors.push_back(entry.first);
    if (tenors.empty()) tenors = getDefaultKrdTenors();
    double shape = 0.0;
    for (const std::string& t : tenors) {
        MetricResult declared = rateRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, kNaN,
                                           "Curve Shape Effect (Bond Future, " + h + ", " + t + ")");
        declared.bucket_spec = BucketSpec("BY_TENOR", "TENOR", t);
        figures.optional(std::move(declared), "a key tenor that cannot be computed has no shape record", [&] {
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
            if (!std::isfinite(e)) return FigureValue::absent("a tenor without a finite effect");
            shape += e;
            return FigureValue(e);
        });
    }
    figures.add(
        horizonRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, kNaN, "Curve Shape Effect (Bond Future, " + h + ")", h),
        [&] { return ifMoved(shape); });

    // Carry: the roll along the end curve from the overnight point to the CTD's maturity, per day
    // of the horizon, relative to the whole position's value (a P&L near 0 is no base); none
    // without the move or such a value.
    FigureInput carry([&]() -> std::optional<double> {
        const double r1 = end->ParRate(refE.Advance(1, Days));
        const double r2 = end->ParRate(m);
        double days = static_cast<double>(refE - refS);
        if (days < 1.0) days = 1.0;
        const double whole = fullPositionValue(*end);
        if (!(moved && std::fabs(whole) > 1e-10)) return std::nullopt;
        const double c = days * ((r2 - r1) * (d / whole) / 365.0) * contracts * bondFuture_->TickValue() * sign;
        if (!std::isfinite(c)) return std::nullopt;
        return c;
    });
    figures.optional(horizonRecord(Metric::CARRY_EFFECT_PORTFOLIO, kNaN, "Carry Effect (Bond Future, " + h + ")", h),
                     "a carry that cannot be computed is the TIME_CARRY_PNL record's", [&] {
                         const std::optional<double>& c = carry();
                         return c ? FigureValue(*c) : FigureValue::absent("no carry effect for the horizon");
                     });
    figures.add(horizonRecord(Metric::CURVE_PNL, kNaN, "Curve PNL (" + h + ")", h),
                [&] { return ifMoved(-d * delta * 10000.0); });

    figures.onFailure(because("the CTD basis could not be computed"));
    figures.add(horizonRecord(Metric::BASIS_PNL, kNaN, "Basis PNL (" + h + ")", h), [&] {
        const double cS = cleanOf(*ctd, start->ParRate(m));
        const double cE = cleanOf(*ctd, end->ParRate(m));
        const double cf = bondFuture_->ConversionFactor(ctd, Date());
        // Points per 100 of face, in the position's money.
        return ((cE - cf * fairValueWithCurve(*end)) - (cS - cf * fairValueWithCurve(*start))) * pointValue();
    });
    figures.onFailure(nullptr);
    figures.add(horizonRecord(Metric::TIME_CARRY_PNL, kNaN, "Time/Carry PnL (" + h + ")", h),
                "the carry could not be computed", [&] {
                    const std::optional<double>& c = carry();
                    return c ? FigureValue(*c)
                             : FigureValue(kNaN, MetricProvenance::PLACEHOLDER, "no carry effect for the horizon");
                });
    figures.add(horizonRecord(Metric::TRANSACTION_COST_PNL, kNaN, "Transaction Cost PnL (" + h + ")", h),
                placeholder("no transaction cost within the horizon"));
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

// The attribution records of one position with a valuation curve, as figures over its inputs.
class BondFutureAttributionFigures {
public:
    using Inputs = bond_future_adapter_attribution::BondFutureAttributionInputs;

    BondFutureAttributionFigures(const BondFutureAdapter& a, double realized)
        : a_(a), curve_(*a.valuation_curve_), in_(inputsOf(a, realized)) {}

    // Without a valuation curve: the P&L records flagged, the realised P&L as held.
    static std::vector<MetricResult> withoutValuationCurve(const BondFutureAdapter& a, double realized) {
        using bond_future_adapter_attribution::kNaN;
        std::vector<MetricResult> out;
        Figures figures(out);
        const auto noCurve = [] { return FigureValue::failed("valuation curve not set (setValuationCurve)"); };
        for (const auto& item : {std::make_pair(Metric::MTM_PNL, "Mark-to-market PnL (market)"),
                                 std::make_pair(Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL"),
                                 std::make_pair(Metric::MTM_PNL_MODEL, "Mark-to-model PnL (FairValue)"),
                                 std::make_pair(Metric::MTM_PNL_MODEL_DC, "Discounted Mark-to-model PnL")})
            figures.add(a.rateRecord(item.first, kNaN, item.second), noCurve);
        figures.add(a.rateRecord(Metric::RPNL, kNaN, "Realized PnL"), [realized] { return realized; });
        return out;
    }

    std::vector<MetricResult> records() const {
        std::vector<MetricResult> out;
        Figures figures(out);
        // The day's tick P&L, the marks against the trade price and the lists of their own (the
        // unified, daily and holding-period records) are plain steps: a tick value that does not
        // read leaves no P&L to report, and their failure is the call's.
        dailyPnlFigure(figures);
        modelPnlFigure(figures);
        curvePnlFigure(figures);
        // Without a CTD switch or yesterday's curve the two records below are left out.
        const boost::shared_ptr<FixedRateBond>& previous = a_.previous_ctd_;
        if (previous && in_.ctd && in_.ctd != previous) ctdSwitchFigure(figures);
        if (a_.previous_curve_) basisPnlFigure(figures);
        discountedPnlFigures(figures, out);
        markToMarketFigures(figures);
        snapshotHorizonPnlFigures(figures);
        a_.addUnifiedAttribution(figures);
        dailyAttribution(figures, out);
        dailyCarryEstimateFigure(figures);
        horizonAttribution(figures, out);
        if (!a_.buy_date_.empty() && !a_.report_date_.empty())
            appendRecords(out, a_.calculateHoldingPeriodAttribution(a_.buy_date_, a_.report_date_));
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

    // A figure nobody computed: NaN, saying why.
    static FigureValue placeholder(const std::string& why) {
        return FigureValue(bond_future_adapter_attribution::kNaN, MetricProvenance::PLACEHOLDER, why);
    }

    // The day's model figures need yesterday's curve; without it they are NaN, flagged.
    FigureValue withoutPreviousCurve(const char* word) const {
        return placeholder(
            a_.logLine("WARN", std::string(word) + " cannot be computed for trade=" + a_.trade_id_ +
                                   ": previous_curve_ not set (no previous day yield curve injected). The record is "
                                   "NaN, provenance PLACEHOLDER."));
    }

    // DAILY_PNL from the quotes.
    void dailyPnlFigure(Figures& figures) const {
        using bond_future_adapter_attribution::number;
        const bool quoted = a_.previous_futures_price_ > 0.0 && in_.priceMkt > 0.0;
        const double pnl = quoted ? a_.tickPnL(in_.priceMkt, a_.previous_futures_price_) : 0.0;
        figures.add(a_.rateRecord(Metric::DAILY_PNL, bond_future_adapter_attribution::kNaN, "Daily PNL (market quote)"),
                    [this, quoted, pnl] {
                        if (quoted) return FigureValue(pnl);
                        return placeholder(a_.logLine(
                            "ERROR", "DAILY_PNL cannot be computed for " + in_.who + ": previous_futures_price=" +
                                         number(a_.previous_futures_price_) + " priceMktPath=" + number(in_.priceMkt) +
                                         ". Inject previous close via SetPreviousFuturesPrice(). Check BONDFUTURE "
                                         "price CSV. The record is NaN, provenance PLACEHOLDER."));
                    });
    }

    // DAILY_PNL_MODEL from the fair values on yesterday's and today's curves.
    void modelPnlFigure(Figures& figures) const {
        using bond_future_adapter_attribution::number;
        figures.onFailure([this](const std::string& text) { return modelPnlFailure(text); });
        figures.add(a_.rateRecord(Metric::DAILY_PNL_MODEL, bond_future_adapter_attribution::kNaN,
                                  "Daily PNL (model / FairValue)"),
                    [this] {
                        if (!a_.previous_curve_) return withoutPreviousCurve("DAILY_PNL_MODEL");
                        const double fvPrev = a_.fairValueWithCurve(*a_.previous_curve_);
                        if (fvPrev > 0.0 && in_.fvToday > 0.0) return FigureValue(a_.tickPnL(in_.fvToday, fvPrev));
                        return FigureValue::failed(
                            a_.logLine("WARN", "DAILY_PNL_MODEL: FairValue is zero for trade=" + a_.trade_id_ +
                                                   " fvToday=" + number(in_.fvToday) + " fvPrev=" + number(fvPrev) +
                                                   ". The record is NaN, provenance ERROR_FALLBACK."));
                    });
        figures.onFailure(nullptr);
    }

    std::string modelPnlFailure(const std::string& text) const {
        a_.logLine("ERROR", "DAILY_PNL_MODEL: FairValue(previous_curve) threw exception for " + in_.who +
                                ". The record is NaN, provenance ERROR_FALLBACK.");
        return text;
    }

    // CURVE_PNL: the par-rate move at the CTD's maturity times the DV01.
    void curvePnlFigure(Figures& figures) const {
        figures.add(a_.rateRecord(Metric::CURVE_PNL, bond_future_adapter_attribution::kNaN, "Curve PNL"), [this] {
            if (!a_.previous_curve_) return withoutPreviousCurve("CURVE_PNL");
            if (!in_.ctd) return placeholder("no CTD on the valuation curve");
            const Date m = in_.ctd->MaturityDate();
            const double delta = curve_.ParRate(m) - a_.previous_curve_->ParRate(m);
            return FigureValue(-delta * 10000.0 * a_.dv01On(curve_));
        });
    }

    // The gross basis of a bond on a curve against a futures price, as the CTD is chosen by (the
    // clean price settled at delivery at the curve's par yield); a bond the curve cannot price has
    // no basis, and the figure that reads it fails naming the bond.
    double basisOn(const boost::shared_ptr<FixedRateBond>& bond, const YieldCurve& curve, double futuresPrice,
                   const char* which) const {
        try {
            FixedRateBond settled = bond->ToFixedRateBond(in_.delivery);
            const double clean = bond_future_adapter_attribution::cleanOf(settled, curve.ParRate(settled.MaturityDate()));
            const double cf = a_.bondFuture_->ConversionFactor(bond, in_.delivery);
            if (!(cf > 0.0)) throw std::runtime_error("no positive conversion factor");
            return clean - cf * futuresPrice;
        } catch (const std::exception& e) {
            throw std::runtime_error(std::string("the gross basis of ") + which + " " + bond->Label() +
                                     " could not be read: " + e.what());
        }
    }

    // BOND_FUTURE_CTD_SWITCH_RISK: the P&L of the switch from yesterday's CTD to today's.
    void ctdSwitchFigure(Figures& figures) const {
        figures.add(a_.rateRecord(Metric::BOND_FUTURE_CTD_SWITCH_RISK, bond_future_adapter_attribution::kNaN,
                                  "CTD Change PNL (profit/loss from CTD switch)"),
                    [this] {
                        const double fut = a_.fairValueWithCurve(curve_);
                        const double diff = basisOn(in_.ctd, curve_, fut, "today's CTD") -
                                            basisOn(a_.previous_ctd_, curve_, fut, "the previous CTD");
                        const double cf = a_.bondFuture_->ConversionFactor(in_.ctd, Date());
                        return std::fabs(diff) > 1e-6 && cf > 0.0 ? in_.contracts * diff * in_.sign / cf : 0.0;
                    });
    }

    // Yesterday's gross basis, on yesterday's curve against yesterday's futures price: of
    // yesterday's CTD when one was given, else of today's, so that the day's basis P&L is the move
    // of one bond's basis and never the gap between two bonds'. Throws when it cannot be read.
    double previousBasis() const {
        const boost::shared_ptr<FixedRateBond>& prevBond = a_.previous_ctd_ ? a_.previous_ctd_ : in_.ctd;
        if (!prevBond) throw std::runtime_error("no CTD on the valuation curve and no previous CTD (SetPreviousCTD)");
        const double prevFut = a_.previous_futures_price_ > 0.0 ? a_.previous_futures_price_
                                                                : a_.fairValueWithCurve(*a_.previous_curve_);
        return basisOn(prevBond, *a_.previous_curve_, prevFut, a_.previous_ctd_ ? "the previous CTD" : "today's CTD");
    }

    // BASIS_PNL of the day: today's gross basis against yesterday's.
    void basisPnlFigure(Figures& figures) const {
        figures.add(a_.rateRecord(Metric::BASIS_PNL, bond_future_adapter_attribution::kNaN, "Basis PNL"), [this] {
            using bond_future_adapter_attribution::within;
            if (!in_.ctd) return FigureValue::failed("no CTD on the valuation curve: no basis today");
            const double move = a_.grossBasis() - previousBasis();
            // The basis move is in price points per 100 of face; the position makes or loses the
            // money of those points, on the scale of DAILY_PNL and CURVE_PNL.
            return FigureValue(move * within("the money per price point could not be computed",
                                             [this] { return a_.pointValue(); }));
        });
    }

    // DISCOUNTED_PNL and DISCOUNTED_PNL_MODEL of the day's P&L records above.
    void discountedPnlFigures(Figures& figures, const std::vector<MetricResult>& out) const {
        using bond_future_adapter_attribution::kNaN;
        // Discounting a P&L that was never computed gives no figure either: NaN with the P&L's reason.
        const auto discountedOf = [this, &out](Metric of, const char* failure) {
            const MetricResult& pnl =
                *std::find_if(out.begin(), out.end(), [of](const MetricResult& r) { return r.metric_ == of; });
            if (pnl.provenance != MetricProvenance::NORMAL || !std::isfinite(pnl.value))
                return FigureValue::failed(pnl.provenance_detail.empty() ? std::string(failure)
                                                                         : pnl.provenance_detail);
            if (!in_.discounted) return FigureValue::failed("the discount factor to delivery could not be computed");
            return FigureValue(pnl.value * in_.df);
        };
        figures.add(a_.rateRecord(Metric::DISCOUNTED_PNL, kNaN, "Discounted Daily PnL (market)"),
                    [&] { return discountedOf(Metric::DAILY_PNL, "daily PnL failed"); });
        figures.add(a_.rateRecord(Metric::DISCOUNTED_PNL_MODEL, kNaN, "Discounted Daily PnL (model)"),
                    [&] { return discountedOf(Metric::DAILY_PNL_MODEL, "model daily PnL failed"); });
    }

    // MTM_PNL, MTM_PNL_MODEL against the trade price and their discounted forms; RPNL.
    void markToMarketFigures(Figures& figures) const {
        using bond_future_adapter_attribution::kNaN;
        const double mtm = a_.tickPnL(in_.priceMkt, in_.tradePrice);
        const double mtmModel = a_.tickPnL(in_.fvToday, in_.tradePrice);
        const double df = in_.df;
        // A fair value that failed leaves the model marks (and a market mark that fell back on it)
        // NaN with the reason, not a P&L against a price of 0.
        const bool modelFailed = !in_.fvFailure.empty();
        const bool marketFailed = modelFailed && !(in_.priceMkt > 0.0);
        const auto unpriced = [this](double value, bool failed) {
            return failed ? FigureValue::failed(in_.fvFailure) : FigureValue(value);
        };
        figures.add(a_.rateRecord(Metric::MTM_PNL, kNaN, "Mark-to-market PnL (market quote)"),
                    [&] { return unpriced(mtm, marketFailed); });
        figures.add(a_.rateRecord(Metric::MTM_PNL_MODEL, kNaN, "Mark-to-model PnL (FairValue vs trade)"),
                    [&] { return unpriced(mtmModel, modelFailed); });
        figures.add(a_.rateRecord(Metric::MTM_PNL_DC, kNaN, "Discounted Mark-to-market PnL"),
                    [&] { return unpriced(in_.discounted && mtm != 0.0 ? mtm * df : mtm, marketFailed); });
        figures.add(a_.rateRecord(Metric::MTM_PNL_MODEL_DC, kNaN, "Discounted Mark-to-model PnL"), [&] {
            return unpriced(in_.discounted && mtmModel != 0.0 ? mtmModel * df : mtmModel, modelFailed);
        });
        figures.add(a_.rateRecord(Metric::RPNL, kNaN, "Realized PnL"), [this] { return in_.realized; });
    }

    // HORIZON_PNL and its split per snapshot horizon, from the fair value on the snapshot's curve:
    // a horizon has records only where its curve prices the future.
    void snapshotHorizonPnlFigures(Figures& figures) const {
        using bond_future_adapter_attribution::kNaN;
        const auto& snapshots = a_.bucket_snapshots_;
        if (!snapshots || snapshots->empty()) return;
        const char* const why = "a snapshot horizon has records only where its curve prices the future";
        for (const char* h : {"WTD", "MTD", "YTD", "1M", "3M", "6M"}) {
            const auto it = snapshots->find(h);
            if (it == snapshots->end() || !it->second) continue;
            const valuation::MarketDataSnapshot& snap = *it->second;
            // The horizon's P&L; none without a curve or a fair value on it.
            FigureInput pnl([&]() -> std::optional<double> {
                const boost::shared_ptr<YieldCurve> c = a_.curveFromSnapshot(snap);
                if (!c) return std::nullopt;
                const double fvH = a_.fairValueWithCurve(*c);
                if (!(in_.fvToday > 0.0) || !(fvH > 0.0)) return std::nullopt;
                return a_.tickPnL(in_.fvToday, fvH);
            });
            const auto part = [&pnl](bool priced) {
                const std::optional<double>& p = pnl();
                if (!p) return FigureValue::absent("the horizon's curve does not price the future");
                return FigureValue(priced ? *p : 0.0);
            };
            const std::string in = std::string(" (") + h + ")";
            figures.optional(a_.horizonRecord(Metric::HORIZON_PNL, kNaN, std::string("Horizon PNL: ") + h, h), why,
                             [&] { return part(true); });
            figures.optional(a_.horizonRecord(Metric::PRICE_CHANGE_PNL, kNaN, "Price Change PnL" + in, h), why,
                             [&] { return part(true); });
            figures.optional(a_.horizonRecord(Metric::TIME_CARRY_PNL, kNaN, "Time/Carry PnL" + in, h), why,
                             [&] { return part(false); });
            figures.optional(a_.horizonRecord(Metric::TRANSACTION_COST_PNL, kNaN, "Transaction Cost PnL" + in, h), why,
                             [&] { return part(false); });
        }
    }

    // The day's attribution: on yesterday's curve, else estimated from the quotes alone.
    void dailyAttribution(Figures& figures, std::vector<MetricResult>& out) const {
        using bond_future_adapter_attribution::kNaN;
        if (a_.previous_curve_) {
            const std::vector<MetricResult> day = a_.attributeHorizon("DAILY", a_.previous_curve_, a_.valuation_curve_);
            out.insert(out.end(), day.begin(), day.end());
            return;
        }
        const bool estimated = a_.previous_futures_price_ > 0.0 && in_.ctd;
        // The estimate is the day's tick P&L, whose failure is the call's as DAILY_PNL's is.
        const double level =
            estimated ? a_.tickPnL(in_.priceMkt > 0.0 ? in_.priceMkt : in_.fvToday, a_.previous_futures_price_) : 0.0;
        figures.add(a_.horizonRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, kNaN,
                                     "Rate Level Effect (Bond Future/ DAILY/ estimated from price change)", "DAILY"),
                    [estimated, level] {
                        if (estimated) return FigureValue::degraded(level, "estimated from the futures price change");
                        return placeholder("no previous futures price or CTD");
                    });
        figures.add(a_.horizonRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, kNaN,
                                     "Credit Spread Effect (Bond Future/ DAILY/ typically 0 for treasury futures)",
                                     "DAILY"),
                    [] { return placeholder("no credit spread in a treasury future"); });
        figures.add(a_.horizonRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, kNaN,
                                     "Curve Shape Effect (Bond Future/ DAILY/ requires previous yield curve)", "DAILY"),
                    [] { return placeholder("requires the previous yield curve"); });
    }

    // Without yesterday's curve, the day's carry on today's curve; left out without a position value.
    void dailyCarryEstimateFigure(Figures& figures) const {
        if (a_.previous_curve_ || !in_.ctd) return;
        figures.add(a_.horizonRecord(Metric::CARRY_EFFECT_PORTFOLIO, bond_future_adapter_attribution::kNaN,
                                     "Carry Effect (Bond Future, DAILY)", "DAILY"),
                    [this] {
                        const double whole = a_.fullPositionValue(curve_);
                        const double r1 = curve_.ParRate(curve_.m_referenceDate.Advance(1, Days));
                        const double r2 = curve_.ParRate(in_.ctd->MaturityDate());
                        if (!(std::fabs(whole) > 1e-10)) return FigureValue::absent("no position value to carry");
                        return FigureValue(in_.contracts * (a_.dv01On(curve_) / whole * (r2 - r1) / 365.0) *
                                           a_.bondFuture_->TickValue() * in_.sign);
                    });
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
    void horizonAttribution(Figures& figures, std::vector<MetricResult>& out) const {
        using bond_future_adapter_attribution::kNaN;
        const auto& snapshots = a_.bucket_snapshots_;
        if (!snapshots || snapshots->empty()) return;
        for (const auto& hl : a_.getAttributionHorizons()) {
            const std::string& h = hl.first;
            const auto it = snapshots->find(h);
            const boost::shared_ptr<YieldCurve> startCurve = it == snapshots->end() || !it->second
                                                                 ? boost::shared_ptr<YieldCurve>()
                                                                 : horizonStartCurve(*it->second);
            if (startCurve) {
                // Each of the horizon's figures stands for itself; what they all read (the CTD, the
                // position, the key-rate file) this call has read already.
                const std::vector<MetricResult> rows = a_.attributeHorizon(h, startCurve, a_.valuation_curve_);
                out.insert(out.end(), rows.begin(), rows.end());
                continue;
            }
            figures.add(a_.horizonRecord(Metric::CURVE_PNL, kNaN, "Curve PNL (" + h + ")", h),
                        [] { return placeholder("no start curve for the horizon"); });
            figures.add(a_.horizonRecord(Metric::BASIS_PNL, kNaN, "Basis PNL (" + h + ")", h),
                        [] { return placeholder("no start curve for the horizon"); });
        }
    }

    const BondFutureAdapter& a_;
    const YieldCurve& curve_;
    const Inputs in_;
};

std::vector<MetricResult> BondFutureAdapter::calculateAttributionMetrics() const {
    using namespace bond_future_adapter_attribution;
    const KrdForCall keyRates(call_krd_, [this]() { return readKrdFile(); });
    const double realized = hasTradeState() ? trade_state_.realized_pnl : 0.0;
    if (!valuation_curve_) return BondFutureAttributionFigures::withoutValuationCurve(*this, realized);
    return BondFutureAttributionFigures(*this, realized).records();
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
    // The horizon's P&L is all price change: one value, two records.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Figures(out).family({horizonRecord(Metric::HORIZON_PNL, nan, "Horizon PnL (SINCE_TRADE)", "SINCE_TRADE"),
                         horizonRecord(Metric::PRICE_CHANGE_PNL, nan, "Price Change PnL (SINCE_TRADE)", "SINCE_TRADE")},
                        [&] {
                            const double pnl = tickPnL(p1, p0);
                            return std::vector<double>{pnl, pnl};
                        });
    return out;
}

} // namespace metrics
} // namespace kez
