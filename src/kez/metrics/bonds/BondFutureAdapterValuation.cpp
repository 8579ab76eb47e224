#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <limits>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

namespace bond_future_adapter_valuation {

// Clean price of a bond as held at a yield.
double cleanAt(FixedRateBond& bond, double yield) { return bond.DirtyPrice(yield) - bond.AccruedInterest(); }

std::string fixed2(double level) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(2) << level;
    return out.str();
}

} // namespace bond_future_adapter_valuation

// ---------------------------------------------------------------- valuation

// What every valuation record reads, computed once: the mark price and why it is not the quote,
// the trade price, the contract count, size, multiplier and sign, and the amounts on them.
struct BondFutureValuationInputs {
    std::string who;
    // The mark price: the quote, else the model fair value, else the trade price; markReason says
    // which when it is not the quote.
    double P = 0.0;
    std::string markReason;
    double T = 0.0;     // the trade price as traded
    double N = 0.0;     // contracts
    double S = 0.0;     // contract size
    double k = 0.0;     // the multiplier of every amount per contract
    double sigma = 0.0; // position sign
    double E = 0.0;     // the trade price per 100
    double V = 0.0;     // value at the mark
    double MV = 0.0;    // market value
    double M = 0.0;     // value against the traded price
    double C = 0.0;     // cost
    double U = 0.0;     // unrealised P&L
    std::string ccy;
};

// The valuation records of one position as figures over its inputs.
class BondFutureValuationFigures {
public:
    explicit BondFutureValuationFigures(const BondFutureAdapter& a) : a_(a), in_(inputsOf(a)) {}

    std::vector<MetricResult> records() const {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        std::vector<MetricResult> out;
        Figures figures(out);
        figures.add(a_.rateRecord(Metric::PV, nan, "Present Value (signed: long>0, short<0)"),
                    [this] { return marked(in_.V, kOnMark | kNeedsMark); });
        figures.add(a_.rateRecord(Metric::NPV, nan, "Net Present Value (MTM)"),
                    [this] { return marked(in_.M, kNeedsCost); });
        fairValueFigure(figures);
        tradePriceFigure(figures);
        marketPriceFigure(figures);
        // The basis and the fee lookup have no figure to stand in: their failure fails the call.
        const double basis = a_.grossBasis();
        if (basis != 0.0 || a_.valuation_curve_)
            figures.add(a_.rateRecord(Metric::BASIS_LEVEL, nan, "Basis (CTD Clean Price - Futures Price * CF)",
                                      "currency per 100 face value"),
                        [basis] { return basis; });
        positionFigures(figures);
        const double openingCost = this->openingCost();
        figures.add(a_.rateRecord(Metric::COST_BASIS, nan, "Cost Basis"), [this] { return marked(in_.C, kNeedsCost); });
        figures.add(a_.rateRecord(Metric::CLEAN_COST_BASIS, nan, "Clean Cost Basis"),
                    [this] { return marked(in_.C, kNeedsCost); });
        figures.add(a_.rateRecord(Metric::START_TRANSACTION_COST, nan, "Start Transaction Cost"),
                    [openingCost] { return openingCost; });
        figures.add(a_.rateRecord(Metric::CLEAN_MARKET_VALUE, nan, "Clean Market Value"), [this] {
            // Signed by the side, as MARKET_VALUE: a short holds a negative clean value.
            return marked(in_.sigma * std::fabs(in_.k * in_.N * (in_.P > 0.0 ? in_.P : in_.E)), kOnMark | kNeedsMark);
        });
        figures.add(a_.rateRecord(Metric::START_MARKET_VALUE, nan, "Start Market Value"),
                    [this] { return marked(in_.C, kNeedsCost); });
        figures.add(a_.rateRecord(Metric::UNREALIZED_PNL, nan, "Unrealized PnL (Valuation Gain/Loss)"),
                    [this] { return marked(in_.U, kOnMark | kNeedsCost); });
        figures.add(a_.rateRecord(Metric::PRICE_CHANGE_PNL, nan, "Price Change PnL"),
                    [this] { return marked(in_.U, kOnMark | kNeedsCost); });
        figures.add(a_.rateRecord(Metric::TOTAL_PNL, nan, "Total PnL"),
                    [this] { return marked(in_.U, kOnMark | kNeedsCost); });
        figures.add(a_.rateRecord(Metric::RPNL, nan, "Realized PnL"),
                    [this] { return a_.hasTradeState() ? a_.trade_state_.realized_pnl : 0.0; });
        return out;
    }

private:
    static BondFutureValuationInputs inputsOf(const BondFutureAdapter& a) {
        BondFutureValuationInputs in;
        in.who = "trade=" + a.trade_id_ + " instrument=" + a.instrument_id_;
        in.P = a.marketQuote();
        if (!(in.P > 0.0) && a.valuation_curve_) {
            try {
                in.P = a.fairValueWithCurve(*a.valuation_curve_);
                if (in.P > 0.0)
                    in.markReason =
                        "no fut_market_price quote: the mark price is the model fair value on the valuation curve";
            } catch (const std::exception&) {
                // No fair value either: the trade price marks below, or the records say no price.
            }
        }
        in.T = a.getTradePrice();
        if (!(in.P > 0.0) && in.T > 0.0) {
            in.P = in.T;
            in.markReason = "no fut_market_price quote and no fair value: the mark price is the trade price";
        }
        // A flat position (0 contracts) is worth 0: the count is never replaced.
        in.N = a.getContractCount();
        in.S = a.bondFuture_->ContractSize();
        // One multiplier for every amount per contract: a face amount (100000 or more) counts per 100
        // of face, a smaller size is the multiplier itself.
        in.k = in.S >= 100000.0 ? in.S / 100.0 : in.S;
        in.sigma = a.getPositionSign();
        in.E = in.T > 10000.0 && in.S > 0.0 ? in.T * 100.0 / in.S : (in.T > 0.0 ? in.T : 0.0);
        in.V = in.k * in.N * in.P * in.sigma;
        if (in.P > 0.0)
            in.MV = in.V;
        else if (in.T > 10000.0)
            in.MV = in.T * in.N * in.sigma;
        else if (in.T > 0.0)
            in.MV = in.k * in.N * in.T * in.sigma;
        if (a.valuation_curve_)
            in.M = a.calculatePriceWithCurve(a.valuation_curve_.get());
        else if (in.P > 0.0)
            in.M = a.positionValueAt(in.P);
        in.C = in.N > 0.0 && in.S > 0.0 && in.E > 0.0 ? in.k * in.N * in.E * in.sigma : 0.0;
        in.U = in.MV != 0.0 || in.C != 0.0 ? in.MV - in.C : in.M;
        in.ccy = a.getCurrency();
        return in;
    }

    // What a missing price leaves of a figure: a position held (N > 0) is not worth 0 for want of a
    // price, so a figure that reads the missing mark or trade price is NaN and says so; a figure
    // read off a mark that is not the quote says which mark it is.
    enum MarkRule : unsigned { kOnMark = 1u, kNeedsMark = 2u, kNeedsCost = 4u };
    FigureValue marked(double value, unsigned rules) const {
        const bool held = in_.N > 0.0, traded = in_.E > 0.0;
        if ((rules & kNeedsCost) && held && !traded)
            return FigureValue::failed(
                "trade_price not set (fut_traded_price or fut_open_price): the cost and the value against it are "
                "not known");
        if ((rules & kNeedsMark) && held && !(in_.P > 0.0) && !traded)
            return FigureValue::failed(
                "no fut_market_price quote, fair value or trade_price: the position has no mark price");
        if ((rules & kOnMark) && !in_.markReason.empty()) return FigureValue::degraded(value, in_.markReason);
        return value;
    }

    // FAIR_VALUE per 100 of face on the valuation curve.
    void fairValueFigure(Figures& figures) const {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        if (!a_.valuation_curve_) {
            figures.add(a_.rateRecord(Metric::FAIR_VALUE, nan, "Fair Value (ERROR: missing valuation_curve)",
                                      "currency per 100 face value"),
                        [this] {
                            return FigureValue::failed(a_.logLine(
                                "ERROR", "FAIR_VALUE cannot be computed for " + in_.who +
                                             ": valuation_curve_ not set. Inject via setValuationCurve(). The record "
                                             "is NaN, provenance ERROR_FALLBACK."));
                        });
            return;
        }
        figures.onFailure([this](const std::string& text) { return fairValueFailure(text); });
        figures.add(a_.rateRecord(Metric::FAIR_VALUE, nan, "Fair Value", "currency per 100 face value"),
                    [this] { return a_.fairValueWithCurve(*a_.valuation_curve_); });
        figures.onFailure(nullptr);
    }

    std::string fairValueFailure(const std::string& text) const {
        a_.logLine("ERROR", "FAIR_VALUE calculation threw exception for " + in_.who +
                                ": BondFuture::FairValue() failed. Check CTD bond and valuation curve data. "
                                "The record is NaN, provenance ERROR_FALLBACK.");
        return text;
    }

    // TRADE_PRICE per 100.
    void tradePriceFigure(Figures& figures) const {
        const bool traded = in_.E > 0.0;
        figures.add(a_.rateRecord(Metric::TRADE_PRICE, std::numeric_limits<double>::quiet_NaN(),
                                  traded ? "Trade Price (per 100)" : "Trade Price (ERROR: missing data)",
                                  "currency per 100 face value"),
                    [this, traded] {
                        if (traded) return FigureValue(in_.E);
                        a_.logLine("ERROR", "TRADE_PRICE missing for " + in_.who +
                                                ": no trade price in the product fields. Set fut_traded_price or "
                                                "fut_open_price. The record is NaN, provenance ERROR_FALLBACK.");
                        return FigureValue::failed(
                            "trade_price not set (fut_traded_price or fut_open_price): the trade price is not known");
                    });
    }

    MetricResult marketPriceRecord(double value, const char* description) const {
        MetricResult r = metrics::makeMetricResult(Metric::MARKET_PRICE, value, description, "currency per 100 face value",
                                                   MetricRecordSpec()
                                                       .currency(in_.ccy)
                                                       .bucket("MARKET_PRICE", "")
                                                       .riskClass("RATES")
                                                       .measureCurrency(in_.ccy));
        r.unit_raw = "currency per 100 face value";
        return r;
    }

    // MARKET_PRICE: the mark, else the trade price, flagged.
    void marketPriceFigure(Figures& figures) const {
        if (!(in_.P > 0.0 || in_.E > 0.0)) return;
        const bool quoted = in_.P > 0.0;
        figures.add(marketPriceRecord(std::numeric_limits<double>::quiet_NaN(),
                                      quoted ? "Market Price" : "Market Price (fallback to Trade Price)"),
                    [this, quoted] {
                        if (quoted) return marked(in_.P, kOnMark);
                        return FigureValue::degraded(in_.E, "no market quote or fair value: the trade price");
                    });
    }

    // MARKET_VALUE, TRADE_DATE, QUANTITY and the CONTRACT_UNIT text of the first snapshot.
    void positionFigures(Figures& figures) const {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        figures.add(a_.rateRecord(Metric::MARKET_VALUE, nan, "Market Value"),
                    [this] { return marked(in_.MV, kOnMark | kNeedsMark); });
        std::int64_t tradeDate = 0;
        if (!a_.buy_date_.empty() && BondFutureAdapter::parseCompactDate(a_.buy_date_, tradeDate))
            figures.add(a_.rateRecord(Metric::TRADE_DATE, nan, "Trade Date (Latest Buy Date)", "date"),
                        [tradeDate] { return static_cast<double>(tradeDate); });
        figures.add(a_.rateRecord(Metric::QUANTITY, nan, "Quantity (Contract Quantity, signed lots)", "contracts"),
                    [this] { return in_.sigma * in_.N; });
        const auto& snapshots = a_.bucket_snapshots_;
        if (!snapshots || snapshots->empty() || !snapshots->begin()->second || a_.instrument_id_.empty()) return;
        const std::string unit = snapshots->begin()->second->getContractUnit(a_.instrument_id_);
        if (unit.empty()) return;
        MetricResult declared = a_.rateRecord(Metric::CONTRACT_UNIT, nan, "Contract Unit (交易单位)", "text");
        declared.unit_raw = unit;
        figures.add(std::move(declared), [] { return 0.0; });
    }

    // The opening transaction cost: the contract's field, else the fee of the first snapshot's rules.
    double openingCost() const {
        const BondFuture& f = *a_.bondFuture_;
        double cost = 0.0;
        const std::string costText = f.GetAttribute("fut_opening_transaction_cost");
        if (!costText.empty()) cost = std::fabs(std::atof(costText.c_str()));
        if (cost > 0.0) return cost;
        cost = 0.0;
        const auto& snapshots = a_.bucket_snapshots_;
        if (!(in_.N > 0.0 && in_.S > 0.0 && in_.E > 0.0 && snapshots && !snapshots->empty() &&
              snapshots->begin()->second))
            return cost;
        const valuation::MarketDataSnapshot& snap = *snapshots->begin()->second;
        std::string code = f.GetAttribute("fut_fee_lookup_code");
        if (code.empty()) code = a_.instrument_id_;
        cost = snap.getFee(code, "BONDFUTURE", in_.N, (in_.S / 100.0) * in_.E, "BOTH");
        if (!(cost > 0.0) && code != a_.instrument_id_ && !a_.instrument_id_.empty())
            cost = snap.getFee(a_.instrument_id_, "BONDFUTURE", in_.N, (in_.S / 100.0) * in_.E, "BOTH");
        return cost;
    }

    const BondFutureAdapter& a_;
    const BondFutureValuationInputs in_;
};

std::vector<MetricResult> BondFutureAdapter::calculateValuationMetrics() const {
    return BondFutureValuationFigures(*this).records();
}

// ---------------------------------------------------------------- risk

namespace bond_future_adapter_valuation {

// The price jump of a CTD switch in quote space: the basis the best other deliverable would have
// over the CTD's, per conversion factor of the CTD. No record without a CTD and a second bond that
// can be priced on the curve.
FigureValue ctdSwitchJump(const BondFutureAdapter& a, const YieldCurve& curve) {
    const boost::shared_ptr<FixedRateBond> ctd = a.getCTD();
    const BondFuture& future = a.contract();
    const std::vector<boost::shared_ptr<FixedRateBond>> basket = future.GetDeliverableBonds();
    if (!ctd || basket.size() < 2) return FigureValue::absent("no CTD, or no other bond to switch to");
    const Date delivery = future.DeliveryDate();
    const double F = a.fairValueWithCurve(curve);
    // The gross basis as the CTD is chosen by: the clean price settled at delivery.
    auto basisOf = [&](const boost::shared_ptr<FixedRateBond>& b, double& cf) {
        FixedRateBond settled = b->ToFixedRateBond(delivery);
        const double clean = cleanAt(settled, curve.ParRate(settled.MaturityDate()));
        cf = future.ConversionFactor(b, delivery);
        return clean - cf * F;
    };
    bool kept = false;
    double keptBasis = 0.0;
    for (const auto& b : basket) {
        if (!b || b == ctd) continue;
        try {
            double cf = 0.0;
            const double basis = basisOf(b, cf);
            if (!(cf > 0.0)) continue;
            if (!kept || basis < keptBasis) keptBasis = basis, kept = true;
        } catch (const std::exception&) {
            // A basket bond that cannot be priced on the curve is no candidate to switch to.
        }
    }
    if (!kept || !std::isfinite(keptBasis)) return FigureValue::absent("no other bond priced on the curve");
    double cfCtd = 0.0, ctdBasis = 0.0;
    try {
        ctdBasis = basisOf(ctd, cfCtd);
    } catch (const std::exception&) {
        // A CTD that cannot be priced has no factor: the jump is 0 below.
        ctdBasis = 0.0;
    }
    const double d = keptBasis - ctdBasis;
    const double points = std::fabs(d) > 1e-6 && cfCtd > 0.0 ? d / cfCtd : 0.0;
    // In the position's money, as DV01 is: the points over 100 of face, times the face the
    // position holds, signed by its side.
    const double S = future.ContractSize();
    const double perPoint = S >= 100000.0 ? S / 100.0 : S;
    return points * perPoint * a.getContractCount() * a.getPositionSign();
}

} // namespace bond_future_adapter_valuation

std::vector<MetricResult> BondFutureAdapter::calculateRiskMetrics() const {
    using namespace bond_future_adapter_valuation;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<MetricResult> out;
    if (!valuation_curve_ || valuation_curve_->m_variables.empty() || valuation_curve_->m_dates.empty()) return out;
    const YieldCurve& curve = *valuation_curve_;
    const std::string ccy = getCurrency().empty() ? std::string(kDefaultCurrency) : getCurrency();
    const std::string factor = "IR:SWAP_CURVE:" + ccy;
    auto parallelRecord = [&](Metric metric, const char* description, const char* unit) {
        MetricResult r = rateRecord(metric, nan, description, unit);
        r.bump_spec = BumpSpec("RATE", "PARALLEL", "BP", 0.0001);
        r.setRiskFactor(factor);
        return r;
    };
    Figures figures(out);

    // The position on the curve 1bp up and 1bp down: DV01 and convexity read it. Neither record is
    // made when it cannot be priced.
    struct Bumped {
        double up, down;
    };
    FigureInput bumped([&] {
        YieldCurve up = curve.BumpCurve(0.0001);
        YieldCurve down = curve.BumpCurve(-0.0001);
        const double pUp = calculatePriceWithCurve(&up);
        return Bumped{pUp, calculatePriceWithCurve(&down)};
    });
    const char* const unbumped = "the position cannot be priced on the bumped curves";
    figures.optional(parallelRecord(Metric::DV01, "DV01", "currency per 1bp"), unbumped, [&] {
        const Bumped& p = bumped();
        return (p.down - p.up) * 0.5;
    });
    MetricResult convexity = parallelRecord(Metric::CONVEXITY, "Convexity", "currency per 1bp^2");
    // Divided by the value, the second difference over 1bp^2 is a pure number (years squared), as
    // the bond adapter's convexity is: the code says so beside the unit text as written.
    convexity.unit_code = UnitCode::COUNT;
    figures.optional(std::move(convexity), unbumped, [&] {
        const Bumped& p = bumped();
        const double p0 = calculatePriceWithCurve(valuation_curve_.get());
        // Convexity relative to a position value of (almost) 0 (traded at the fair value, a flat
        // position) has no meaning: no record rather than an infinite or huge one.
        if (!(std::fabs(p0) > 1e-9 * std::fabs(fullPositionValue(curve)) && p0 != 0.0))
            return FigureValue::absent("the position value is (almost) 0");
        return FigureValue((p.up + p.down - 2.0 * p0) / (p0 * 1e-8));
    });

    figures.add(rateRecord(Metric::BOND_FUTURE_CTD_SWITCH_RISK, nan,
                           "CTD Switch Risk (value jump when CTD changes; not parallel IR DV01)",
                           "currency (signed by position)"),
                "the basket could not be priced", [&] { return ctdSwitchJump(*this, curve); });

    MetricResult theta = rateRecord(Metric::THETA, nan, "Theta (Time Decay)", "currency per day");
    theta.bump_spec = BumpSpec("TIME", "ABSOLUTE", "DAY", 1.0 / 365.0);
    figures.add(std::move(theta), "the future cannot be priced on the curve", [&] {
        // Not modelled, but a future that cannot even be priced says so.
        fairValueWithCurve(curve);
        return FigureValue(nan, MetricProvenance::PLACEHOLDER, "the futures theta is not modelled");
    });

    tailRiskFigures(figures, curve, ccy);
    return out;
}

// VaR and ES by level and configured horizon, when enabled: one figure a horizon, so that a
// horizon the engine could not value, or an engine that fails as a whole, leaves the horizon's
// record NaN with the engine's reason, never left out silently or set to 0.
void BondFutureAdapter::tailRiskFigures(Figures& figures, const YieldCurve& curve, const std::string& ccy) const {
    using namespace bond_future_adapter_valuation;
    if (monte_carlo_config_.var_enabled && !var_calculator_) {
        BondVaRCalculator::VaRConfig config;
        config.confidence_level = 0.95;
        config.num_simulations = monte_carlo_config_.simulation_count;
        var_calculator_ = boost::make_shared<BondVaRCalculator>(config);
    }
    const Date reference = curve.m_referenceDate;
    struct TailRun {
        boost::shared_ptr<const BondVaRCalculator> calculator;
        std::map<Period, double> values;
    };
    auto levelFigures = [&](double level, bool es) {
        BondVaRCalculator::VaRConfig config = var_calculator_->getConfig();
        config.confidence_level = level;
        // The engine at this level and its values at every horizon, made once the first horizon asks.
        FigureInput run([&] {
            TailRun r;
            r.calculator = boost::make_shared<BondVaRCalculator>(config);
            r.values = es ? r.calculator->calculateBondFutureESByHorizon(*this, reference)
                          : r.calculator->calculateBondFutureVaRByHorizon(*this, reference);
            return r;
        });
        std::map<Period, bool> horizons;
        for (const Period& p : config.horizons) horizons[p] = true;
        const std::string conf = fixed2(level);
        const std::string pct = confidenceLevelLabel(level);
        const std::string kind = es ? "ES" : "VaR";
        for (const auto& h : horizons) {
            const Period& horizon = h.first;
            const std::string text = horizon.text();
            MetricResult r =
                metrics::makeMetricResult(es ? Metric::ES : Metric::VAR, std::numeric_limits<double>::quiet_NaN(),
                                          kind + " at " + text + " (" + pct + "%)", "currency",
                                          MetricRecordSpec()
                                              .currency(ccy)
                                              .bucket("BY_HORIZON", text + ":" + pct)
                                              .riskClass("RATES")
                                              .measureCurrency(ccy));
            r.risk_factor_id = std::string(es ? "IR:ES:" : "IR:VAR:") + ccy + ":" + conf;
            r.run_id = std::string(es ? "bondfuture_es_" : "bondfuture_var_") + text + "_" + conf;
            r.var_method = "MONTE_CARLO";
            r.confidence_level = level;
            figures.add(std::move(r), es ? "ES failed" : "VaR failed", [&] {
                const TailRun& got = run();
                const auto found = got.values.find(horizon);
                if (found != got.values.end()) return FigureValue(found->second);
                // The engine leaves out a horizon it could not value: its own run of the horizon
                // says why (the stand-in's reason), else no reason is known.
                if (es)
                    got.calculator->calculateBondFutureES(*this, reference, horizon);
                else
                    got.calculator->calculateBondFutureVaR(*this, reference, horizon);
                return FigureValue::failed(kind + " failed: the engine gave no value");
            });
        }
    };
    if (monte_carlo_config_.var_enabled)
        for (double level : var_confidence_levels_) levelFigures(level, false);
    if (var_calculator_ && monte_carlo_config_.es_enabled)
        for (double level : es_confidence_levels_) levelFigures(level, true);
}

// ---------------------------------------------------------------- carry

// The money one price point (per 100 of face) is worth to the position: sign x contracts x tick
// value / tick size, read off the position value so that both share one scale.
double BondFutureAdapter::pointValue() const { return positionValueAt(1.0) - positionValueAt(0.0); }

std::vector<MetricResult> BondFutureAdapter::calculateCarryMetrics() const {
    using namespace bond_future_adapter_valuation;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<MetricResult> out;
    Figures figures(out);
    const std::string who = "trade=" + trade_id_ + " instrument=" + instrument_id_;
    const char* const perDay = "currency per day";
    if (!valuation_curve_) {
        figures.add(
            rateRecord(Metric::THEORETICAL_CARRY, nan, "Futures Carry (ERROR: missing valuation_curve)", perDay), [&] {
                return FigureValue::failed(
                    logLine("ERROR", "THEORETICAL_CARRY cannot be computed for " + who +
                                         ": valuation_curve_ not set. Inject via setValuationCurve(). The record is "
                                         "NaN, flagged."));
            });
        figures.add(rateRecord(Metric::COUPON_INCOME, nan, "Coupon Income (ERROR: missing valuation_curve)", perDay),
                    [&] {
                        return FigureValue::failed(
                            logLine("WARN", "COUPON_INCOME cannot be computed for trade=" + trade_id_ +
                                                ": valuation_curve_ not set. The record is NaN, flagged."));
                    });
        return out;
    }
    const YieldCurve& curve = *valuation_curve_;
    const Date ref = curve.m_referenceDate;
    const Date delivery = bondFuture_->DeliveryDate();
    const boost::shared_ptr<FixedRateBond> ctd = getCTD();
    if (!ctd) {
        const std::string line =
            logLine("WARN", "THEORETICAL_CARRY: no CTD bond found for " + who + ". The record is NaN, flagged.");
        const auto noCtd = [&] { return FigureValue(nan, MetricProvenance::PLACEHOLDER, line); };
        figures.add(rateRecord(Metric::THEORETICAL_CARRY, nan, "Futures Carry (WARN: no CTD)", perDay), noCtd);
        figures.add(rateRecord(Metric::COUPON_INCOME, nan, "Coupon Income (WARN: no CTD)", perDay), noCtd);
    } else {
        // The carry and the coupon income of one day on the CTD, computed together; a failure is
        // logged (a family's reason is made once) and leaves both records NaN with its text.
        figures.onFailure([&](const std::string& text) {
            logLine("ERROR",
                    "THEORETICAL_CARRY calculation threw exception for " + who + ". The record is NaN, flagged.");
            return text;
        });
        figures.family({rateRecord(Metric::THEORETICAL_CARRY, nan,
                                   "Futures Carry ((Coupon Income - Funding Cost) / Conversion Factor)", perDay),
                        rateRecord(Metric::COUPON_INCOME, nan, "Coupon Income (from CTD)", perDay)},
                       [&] {
                           const Date settle = ref.Advance(1, Days);
                           const double n = static_cast<double>(settle - ref);
                           const double coupon = ctd->RCPaidInterest(settle);
                           // A funding cost that cannot be computed fails the carry: 0 would report
                           // the coupon alone.
                           const double r = curve.ParRate(ref.Advance(1, Months));
                           const double dirty = ctd->DirtyPrice(curve.ParRate(ctd->MaturityDate()));
                           const double funding = n / 365.0 * dirty * r;
                           const double cf = bondFuture_->ConversionFactor(ctd, delivery);
                           double carry = 0.0;
                           if (cf > 0.0) {
                               carry = (coupon - funding) / cf;
                               if (n > 0.0) carry /= n;
                           }
                           // Price points per 100 of face, turned into money for the position like its value.
                           const double perPoint = pointValue();
                           return std::vector<double>{carry * perPoint, coupon / n * perPoint};
                       });
        figures.onFailure(nullptr);
    }

    figures.add(rateRecord(Metric::BASIS_LEVEL, nan, "Convergence (Fair Value - Contract Price)",
                           "currency per 100 face value"),
                "the fair value could not be computed", [&] {
                    const double tp = getTradePrice();
                    if (!(tp > 0.0)) return FigureValue::absent("no contract price to converge to");
                    return FigureValue(fairValueWithCurve(curve) - tp);
                });

    // The daily move of the fair value towards the CTD's converted clean price, in money of the
    // position; none before a delivery still to come, a CTD with a factor and a position value.
    auto decayPerDay = [&]() -> std::optional<double> {
        try {
            const int D = delivery - ref;
            if (!(D > 0 && ctd)) return std::nullopt;
            const double cf = bondFuture_->ConversionFactor(ctd, delivery);
            if (!(cf > 0.0)) return std::nullopt;
            const double c = cleanAt(*ctd, curve.ParRate(ctd->MaturityDate()));
            const double decay = (fairValueWithCurve(curve) - c / cf) / D;
            return decay * pointValue();
        } catch (const std::exception&) {
            // Not computable on these inputs: the figure says it holds no computed value.
            return std::nullopt;
        }
    };
    figures.add(rateRecord(Metric::TIME_DECAY, nan, "Time Decay", perDay), [&] {
        if (const std::optional<double> decay = decayPerDay()) return FigureValue(*decay);
        return FigureValue(nan, MetricProvenance::PLACEHOLDER,
                           logLine("WARN", "TIME_DECAY cannot be computed for " + who +
                                               ": requires bondFuture_ + valuation_curve_ + CTD bond. The record is "
                                               "NaN, provenance PLACEHOLDER."));
    });
    return out;
}

} // namespace metrics
} // namespace kez
