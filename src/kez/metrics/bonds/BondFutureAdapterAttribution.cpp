#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"

#include <boost/make_shared.hpp>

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
    } catch (const std::exception&) {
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
        basisPnl = ((cE - cf * fairValueWithCurve(*end)) - (cS - cf * fairValueWithCurve(*start))) * contracts * sign;
        based = true;
    } catch (const std::exception&) {
    }
    MetricResult basis = horizonRecord(Metric::BASIS_PNL, based ? basisPnl : 0.0, "Basis PNL (" + h + ")", h);
    if (!based) setProvenance(basis, MetricProvenance::ERROR_FALLBACK, "the CTD basis could not be computed");
    out.push_back(basis);
    MetricResult timeCarry = horizonRecord(Metric::TIME_CARRY_PNL, carried ? carry : 0.0, "Time/Carry PnL (" + h + ")", h);
    if (!carried) setProvenance(timeCarry, MetricProvenance::PLACEHOLDER, "no carry effect for the horizon");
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

std::vector<MetricResult> BondFutureAdapter::calculateAttributionMetrics() const {
    using namespace bond_future_adapter_attribution;
    std::vector<MetricResult> out;
    const KrdForCall keyRates(call_krd_, [this]() { return readKrdFile(); });
    const double realized = hasTradeState() ? trade_state_.realized_pnl : 0.0;
    if (!valuation_curve_) {
        const char* reason = "valuation curve not set (setValuationCurve)";
        for (const auto& item : {std::make_pair(Metric::MTM_PNL, "Mark-to-market PnL (market)"),
                                 std::make_pair(Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL"),
                                 std::make_pair(Metric::MTM_PNL_MODEL, "Mark-to-model PnL (FairValue)"),
                                 std::make_pair(Metric::MTM_PNL_MODEL_DC, "Discounted Mark-to-model PnL")}) {
            out.push_back(flaggedRecord(item.first, item.second, MetricProvenance::ERROR_FALLBACK, reason));
        }
        out.push_back(rateRecord(Metric::RPNL, realized, "Realized PnL"));
        return out;
    }
    const YieldCurve& curve = *valuation_curve_;
    const std::string who = "trade=" + trade_id_ + " instrument=" + instrument_id_;
    double fvToday = 0.0;
    try {
        fvToday = fairValueWithCurve(curve);
    } catch (const std::exception&) {
    }
    const double quote = marketQuote();
    const double priceMkt = quote > 0.0 ? quote : fvToday;
    const boost::shared_ptr<FixedRateBond> ctd = getCTD();
    const double contracts = getContractCount();
    const double sign = getPositionSign();
    const double tradePrice = getTradePrice();
    const Date delivery = bondFuture_->DeliveryDate();

    // Daily PnL from the quotes.
    MetricResult daily = rateRecord(Metric::DAILY_PNL, 0.0, "Daily PNL (market quote)");
    if (previous_futures_price_ > 0.0 && priceMkt > 0.0) {
        daily.value = daily.value_measure_ccy = tickPnL(priceMkt, previous_futures_price_);
    } else {
        setProvenance(daily, MetricProvenance::PLACEHOLDER,
                      logLine("ERROR", "DAILY_PNL cannot be computed for " + who + ": previous_futures_price=" +
                                           number(previous_futures_price_) + " priceMktPath=" + number(priceMkt) +
                                           ". Inject previous close via setPreviousFuturesPrice(). Check BONDFUTURE "
                                           "price CSV. The record is NaN, provenance PLACEHOLDER."));
    }
    out.push_back(daily);

    // The day's model figures need yesterday's curve; without it they are NaN, flagged.
    auto withoutPreviousCurve = [&](MetricResult& record, const char* word) {
        setProvenance(
            record, MetricProvenance::PLACEHOLDER,
            logLine("WARN", std::string(word) + " cannot be computed for trade=" + trade_id_ +
                                ": previous_curve_ not set (no previous day yield curve injected). The record is NaN, "
                                "provenance PLACEHOLDER."));
    };
    MetricResult model = rateRecord(Metric::DAILY_PNL_MODEL, 0.0, "Daily PNL (model / FairValue)");
    if (!previous_curve_) {
        withoutPreviousCurve(model, "DAILY_PNL_MODEL");
    } else {
        try {
            const double fvPrev = fairValueWithCurve(*previous_curve_);
            if (fvPrev > 0.0 && fvToday > 0.0) {
                model.value = model.value_measure_ccy = tickPnL(fvToday, fvPrev);
            } else {
                setProvenance(model, MetricProvenance::ERROR_FALLBACK,
                              logLine("WARN", "DAILY_PNL_MODEL: FairValue is zero for trade=" + trade_id_ +
                                                  " fvToday=" + number(fvToday) + " fvPrev=" + number(fvPrev) +
                                                  ". The record is NaN, provenance ERROR_FALLBACK."));
                model.value = model.value_measure_ccy = kNaN;
            }
        } catch (const std::exception& e) {
            logLine("ERROR", "DAILY_PNL_MODEL: FairValue(previous_curve) threw exception for " + who +
                                 ". The record is NaN, provenance ERROR_FALLBACK.");
            setProvenance(model, MetricProvenance::ERROR_FALLBACK, e.what());
            model.value = model.value_measure_ccy = kNaN;
        }
    }
    out.push_back(model);

    MetricResult curvePnl = rateRecord(Metric::CURVE_PNL, 0.0, "Curve PNL");
    if (!previous_curve_) {
        withoutPreviousCurve(curvePnl, "CURVE_PNL");
    } else if (!ctd) {
        setProvenance(curvePnl, MetricProvenance::PLACEHOLDER, "no CTD on the valuation curve");
    } else {
        try {
            const Date m = ctd->MaturityDate();
            const double delta = curve.ParRate(m) - previous_curve_->ParRate(m);
            curvePnl.value = curvePnl.value_measure_ccy = -delta * 10000.0 * dv01On(curve);
        } catch (const std::exception& e) {
            setProvenance(curvePnl, MetricProvenance::ERROR_FALLBACK, e.what());
        }
    }
    out.push_back(curvePnl);

    if (previous_ctd_ && ctd && ctd != previous_ctd_) {
        try {
            const double fut = fairValueWithCurve(curve);
            auto basisOf = [&](const boost::shared_ptr<FixedRateBond>& b) {
                try {
                    return cleanOf(*b, curve.ParRate(b->MaturityDate())) -
                           bondFuture_->ConversionFactor(b, Date()) * fut;
                } catch (const std::exception&) {
                    return 0.0;
                }
            };
            const double diff = basisOf(ctd) - basisOf(previous_ctd_);
            const double cf = bondFuture_->ConversionFactor(ctd, Date());
            const double value = std::fabs(diff) > 1e-6 && cf > 0.0 ? contracts * diff * sign / cf : 0.0;
            out.push_back(rateRecord(Metric::BOND_FUTURE_CTD_SWITCH_RISK, value,
                                     "CTD Change PNL (profit/loss from CTD switch)"));
        } catch (const std::exception&) {
        }
    }

    if (previous_curve_) {
        try {
            const double today = grossBasis();
            double basisPrev = 0.0;
            boost::shared_ptr<FixedRateBond> prevBond = previous_ctd_;
            if (!prevBond) {
                const auto basket = bondFuture_->GetDeliverableBonds();
                if (!basket.empty()) prevBond = basket.front();
            }
            if (prevBond) {
                try {
                    FixedRateBond settled = prevBond->ToFixedRateBond(delivery);
                    const double cleanPrev = cleanOf(settled, previous_curve_->ParRate(settled.MaturityDate()));
                    const double prevFut = previous_futures_price_ > 0.0 ? previous_futures_price_
                                                                         : fairValueWithCurve(*previous_curve_);
                    basisPrev = cleanPrev - bondFuture_->ConversionFactor(prevBond, Date()) * prevFut;
                } catch (const std::exception&) {
                    basisPrev = 0.0;
                }
            }
            out.push_back(rateRecord(Metric::BASIS_PNL, (today - basisPrev) * contracts * sign, "Basis PNL"));
        } catch (const std::exception&) {
        }
    }

    double df = 0.0;
    bool discounted = false;
    try {
        df = curve.DiscountFactor(curve.m_referenceDate, delivery);
        discounted = true;
    } catch (const std::exception&) {
    }
    // Discounting a P&L that was never computed gives no figure either: NaN with the P&L's reason.
    const auto discountedOf = [&](const MetricResult& pnl, Metric metric, const char* description,
                                  const char* failure) {
        MetricResult r = rateRecord(metric, kNaN, description);
        if (pnl.provenance != MetricProvenance::NORMAL || !std::isfinite(pnl.value))
            setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                          pnl.provenance_detail.empty() ? std::string(failure) : pnl.provenance_detail);
        else if (!discounted)
            setProvenance(r, MetricProvenance::ERROR_FALLBACK, "the discount factor to delivery could not be computed");
        else
            r.value = r.value_measure_ccy = pnl.value * df;
        return r;
    };
    out.push_back(discountedOf(daily, Metric::DISCOUNTED_PNL, "Discounted Daily PnL (market)", "daily PnL failed"));
    out.push_back(
        discountedOf(model, Metric::DISCOUNTED_PNL_MODEL, "Discounted Daily PnL (model)", "model daily PnL failed"));
    const double mtm = tickPnL(priceMkt, tradePrice);
    const double mtmModel = tickPnL(fvToday, tradePrice);
    out.push_back(rateRecord(Metric::MTM_PNL, mtm, "Mark-to-market PnL (market quote)"));
    out.push_back(rateRecord(Metric::MTM_PNL_MODEL, mtmModel, "Mark-to-model PnL (FairValue vs trade)"));
    out.push_back(rateRecord(Metric::MTM_PNL_DC, discounted && mtm != 0.0 ? mtm * df : mtm, "Discounted Mark-to-market PnL"));
    out.push_back(rateRecord(Metric::MTM_PNL_MODEL_DC, discounted && mtmModel != 0.0 ? mtmModel * df : mtmModel,
                             "Discounted Mark-to-model PnL"));
    out.push_back(rateRecord(Metric::RPNL, realized, "Realized PnL"));

    if (bucket_snapshots_ && !bucket_snapshots_->empty()) {
        try {
            for (const char* h : {"WTD", "MTD", "YTD", "1M", "3M", "6M"}) {
                const auto it = bucket_snapshots_->find(h);
                if (it == bucket_snapshots_->end() || !it->second) continue;
                const boost::shared_ptr<YieldCurve> c = curveFromSnapshot(*it->second);
                if (!c) continue;
                double fvH = 0.0;
                try {
                    fvH = fairValueWithCurve(*c);
                } catch (const std::exception&) {
                    continue;
                }
                if (!(fvToday > 0.0) || !(fvH > 0.0)) continue;
                const double pnl = tickPnL(fvToday, fvH);
                out.push_back(horizonRecord(Metric::HORIZON_PNL, pnl, std::string("Horizon PNL: ") + h, h));
                out.push_back(horizonRecord(Metric::PRICE_CHANGE_PNL, pnl, std::string("Price Change PnL (") + h + ")", h));
                out.push_back(horizonRecord(Metric::TIME_CARRY_PNL, 0.0, std::string("Time/Carry PnL (") + h + ")", h));
                out.push_back(
                    horizonRecord(Metric::TRANSACTION_COST_PNL, 0.0, std::string("Transaction Cost PnL (") + h + ")", h));
            }
        } catch (const std::exception&) {
        }
    }

    const std::vector<MetricResult> unified = calculateUnifiedAttributionMetrics();
    out.insert(out.end(), unified.begin(), unified.end());

    if (previous_curve_) {
        const std::vector<MetricResult> day = attributeHorizon("DAILY", previous_curve_, valuation_curve_);
        out.insert(out.end(), day.begin(), day.end());
    } else {
        // Without yesterday's curve the day's move is explained by the quotes alone.
        MetricResult level = horizonRecord(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, 0.0,
                                           "Rate Level Effect (Bond Future/ DAILY/ estimated from price change)", "DAILY");
        if (previous_futures_price_ > 0.0 && ctd) {
            const double p = priceMkt > 0.0 ? priceMkt : fvToday;
            level.value = level.value_measure_ccy = tickPnL(p, previous_futures_price_);
            setProvenance(level, MetricProvenance::DEGRADED, "estimated from the futures price change");
        } else {
            setProvenance(level, MetricProvenance::PLACEHOLDER, "no previous futures price or CTD");
        }
        out.push_back(level);
        MetricResult credit = horizonRecord(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, 0.0,
                                            "Credit Spread Effect (Bond Future/ DAILY/ typically 0 for treasury futures)",
                                            "DAILY");
        setProvenance(credit, MetricProvenance::PLACEHOLDER, "no credit spread in a treasury future");
        out.push_back(credit);
        MetricResult shape = horizonRecord(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, 0.0,
                                           "Curve Shape Effect (Bond Future/ DAILY/ requires previous yield curve)", "DAILY");
        setProvenance(shape, MetricProvenance::PLACEHOLDER, "requires the previous yield curve");
        out.push_back(shape);
        if (ctd) {
            try {
                const double whole = fullPositionValue(curve);
                const double r1 = curve.ParRate(curve.m_referenceDate.Advance(1, Days));
                const double r2 = curve.ParRate(ctd->MaturityDate());
                if (std::fabs(whole) > 1e-10) {
                    const double value =
                        contracts * (dv01On(curve) / whole * (r2 - r1) / 365.0) * bondFuture_->TickValue() * sign;
                    out.push_back(horizonRecord(Metric::CARRY_EFFECT_PORTFOLIO, value, "Carry Effect (Bond Future, DAILY)",
                                                "DAILY"));
                }
            } catch (const std::exception&) {
            }
        }
    }

    if (bucket_snapshots_ && !bucket_snapshots_->empty()) {
        for (const auto& hl : getAttributionHorizons()) {
            const std::string& h = hl.first;
            auto zeroPair = [&]() {
                for (const auto& item : {std::make_pair(Metric::CURVE_PNL, "Curve PNL (" + h + ")"),
                                         std::make_pair(Metric::BASIS_PNL, "Basis PNL (" + h + ")")}) {
                    MetricResult r = horizonRecord(item.first, 0.0, item.second, h);
                    setProvenance(r, MetricProvenance::PLACEHOLDER, "no start curve for the horizon");
                    out.push_back(r);
                }
            };
            const auto it = bucket_snapshots_->find(h);
            if (it == bucket_snapshots_->end() || !it->second) {
                zeroPair();
                continue;
            }
            const valuation::MarketDataSnapshot& snap = *it->second;
            boost::shared_ptr<YieldCurve> startCurve;
            try {
                if (!buy_date_.empty() && !snap.valuation_date_.empty() && Date(snap.valuation_date_) < Date(buy_date_)) {
                    const auto buySnap = resolveBuyDateSnapshot();
                    if (buySnap) startCurve = cachedCurveFromSnapshot(*buySnap);
                    else if (previous_curve_ && std::abs(previous_curve_->m_referenceDate - Date(buy_date_)) <= 1)
                        startCurve = previous_curve_;
                } else {
                    startCurve = cachedCurveFromSnapshot(snap);
                }
            } catch (const std::exception&) {
                startCurve = curveFromSnapshot(snap);
            }
            if (!startCurve) {
                zeroPair();
                continue;
            }
            try {
                const std::vector<MetricResult> rows = attributeHorizon(h, startCurve, valuation_curve_);
                out.insert(out.end(), rows.begin(), rows.end());
            } catch (const std::exception&) {
                zeroPair();
            }
        }
    }

    if (!buy_date_.empty() && !report_date_.empty()) {
        const std::vector<MetricResult> holding = calculateHoldingPeriodAttribution(buy_date_, report_date_);
        out.insert(out.end(), holding.begin(), holding.end());
    }
    placeholdersToNaN(out);
    return out;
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
        } catch (const std::exception&) {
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
