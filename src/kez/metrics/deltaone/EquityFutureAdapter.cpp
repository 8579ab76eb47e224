#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/vol/ForwardCurve.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace equity_future_adapter {

constexpr const char* kClass = "EquityFutureAdapter";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The fixed annual volatility of the parametric VaR.
constexpr double kParametricVolatility = 0.25;

} // namespace equity_future_adapter

EquityFutureAdapter::EquityFutureAdapter(const boost::shared_ptr<EquityFuture>& future,
                                         const std::string& instrumentId, const std::string& tradeId,
                                         const std::string& portfolioKey)
    : CarryFutureAdapter<EquityFuture>(future, instrumentId, tradeId, portfolioKey, equity_future_adapter::kClass) {}

EquityFutureAdapter::~EquityFutureAdapter() = default;

void EquityFutureAdapter::setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (curve && m_product) m_product->setDiscountCurve(curve->Clone());
}

void EquityFutureAdapter::setDividendCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (curve && m_product) m_product->setDividendCurve(curve->Clone());
}

void EquityFutureAdapter::setFundingCurve(const boost::shared_ptr<YieldCurve>& curve) {
    // A clone like every other curve: the adapter must not value on a curve its caller may change
    // or free meanwhile.
    if (curve && m_product) m_product->setFundingCurve(curve->Clone());
}

void EquityFutureAdapter::setForwardCurve(const boost::shared_ptr<ForwardCurve>& curve) {
    if (curve && m_product) m_product->setForwardCurve(boost::make_shared<ForwardCurve>(*curve));
}

// ---------------------------------------------------------------- valuation

std::vector<MetricResult> EquityFutureAdapter::calculateValuationMetrics() const {
    using namespace equity_future_adapter;
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const auto [q, m, s, market] = positionScale();
    const double S = market > 0.0 ? market : knownPrice(getSpotPrice());
    const double f = m * q * S;
    // A short is a negative contractQuantity or direction -1 (both: a long), as the product's Price,
    // Delta and MARKET_VALUE read them: every signed record takes the sign of their product.
    const double pv = f * s;
    // The trade price, else the quote, else the fair value: every figure below reads it.
    double T = getTradePrice();
    if (!(T > 0.0)) T = market > 0.0 ? market : m_product->FairValue();
    const double R = trade_state_.initialized ? trade_state_.realized_pnl : 0.0;
    const std::string unknown = unknownPricesReason();
    // Without a quote the position is valued at the spot: the figures of its value are a stand-in
    // for the market value.
    const bool atSpot = !(market > 0.0) && std::isfinite(S);
    auto valued = [&](double v) -> FigureValue {
        if (atSpot) return FigureValue::degraded(v, "marketPrice 0 (not known): valued at the spotPrice");
        return readingPrices(v, unknown);
    };
    auto declared = [&](Metric metric, const char* description, const char* label = "") {
        return makeFutureMetric(metric, kNaN, description, "currency", label);
    };

    Figures figures(out);
    figures.add(declared(Metric::PV, "Present Value (signed: long>0, short<0)"), [&] { return valued(pv); });
    figures.add(declared(Metric::NPV, "Net Present Value (MTM)"), "Failed to calculate NPV (Price)",
                [&] { return readingPrices(m_product->Price(), unknown); });
    figures.add(declared(Metric::MARKET_VALUE, "Market Value"), [&] { return valued(f * s); });
    figures.add(declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Market Value)"),
                [&] { return valued(f * s); });
    // A fair value that cannot be made is reported as 0, flagged with the logged line.
    figures.add(declared(Metric::FAIR_VALUE, "Fair Value"), [&]() -> FigureValue {
        std::string failure;
        try {
            return readingPrices(m_product->FairValue(), unknown);
        } catch (const std::exception& e) {
            failure = e.what();
        } catch (const char* e) {
            failure = e ? e : "unknown error";
        }
        return FigureValue::fallback(0.0, logLine("ERROR", kClass,
                                                  "FAIR_VALUE calculation threw exception for trade=" + getTradeId() +
                                                      " instrument=" + getInstrumentId() + ": " + failure +
                                                      ". Returning 0."));
    });
    addTradePrice(figures, T, kClass, "trade_price not set and market_price/FairValue also unavailable");
    if (market > 0.0)
        figures.add(declared(Metric::MARKET_PRICE, "Market Price", "MARKET_PRICE"), [&] { return market; });
    figures.add(makeFutureMetric(Metric::QUANTITY, kNaN, "Quantity (Contract Quantity, signed lots)", "contracts"),
                [&] { return readingPrices(q * s, unknown); });

    const double C = T > 0.0 ? T : (market > 0.0 ? market : 0.0);
    if (C > 0.0 && q != 0.0) {
        const double cb = q * s * m * C;
        const double u = pv - cb;
        figures.add(declared(Metric::COST_BASIS, "Cost Basis (signed: long>0, short<0)"), [&] { return valued(cb); });
        figures.add(declared(Metric::UNREALIZED_PNL, "Unrealized PnL (PV - Cost Basis)"), [&] { return valued(u); });
        figures.add(declared(Metric::PRICE_CHANGE_PNL, "Price Change PnL"), [&] { return valued(u); });
        figures.add(declared(Metric::RPNL, "Realized PnL"), [&] { return readingPrices(R, unknown); });
        figures.add(declared(Metric::TOTAL_PNL, "Total PnL"), [&] { return valued(R + u); });
    } else if (std::fabs(R) > 1e-12) {
        figures.add(declared(Metric::RPNL, "Realized PnL"), [&] { return readingPrices(R, unknown); });
        figures.add(declared(Metric::TOTAL_PNL, "Total PnL"), [&] { return valued(R); });
    }
    figures.add(declared(Metric::BASIS_LEVEL, "Basis (Market - Fair)", "BASIS"), "Failed to calculate Basis (Basis)",
                [&] { return readingPrices(m_product->Basis(), unknown); });
    return out;
}

// ---------------------------------------------------------------- risk

std::vector<MetricResult> EquityFutureAdapter::calculateRiskMetrics() const {
    using namespace equity_future_adapter;
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const double spot = knownPrice(getSpotPrice());
    const std::string unknown = unknownPricesReason();
    Figures figures(out);

    // The cash delta; the dividend factor keeps the record's EQUITY class, the two curves' factors
    // make it RATES.
    addFutureSensitivities(
        figures, unknown, spot, "Delta (Cash = Qty × Multiplier × Spot)", BumpSpec("SPOT", "RELATIVE", "PCT", 0.01),
        {{"DV01 Discounting", "DISCOUNTING", "IR:SWAP_CURVE:" + futureCurrency(), "RATE",
          &EquityFuture::DV01_Discounting},
         {"DV01 Dividend", "DIVIDEND", "EQ:DIVIDEND:" + getUnderlying(), "DIVIDEND", &EquityFuture::DV01_Dividend},
         {"DV01 Funding", "FUNDING", "IR:SWAP_CURVE:" + futureCurrency(), "FUNDING", &EquityFuture::DV01_Funding}});

    // Parametric VaR and ES of the cash delta at a fixed volatility. The level follows the one
    // confidence rule (checkedConfidence, NaN the default 0.95); a setting that cannot be read, and
    // level 1 (whose normal quantile is infinite, so the figure is not finite), give the records as
    // NaN with the reason.
    const double D = std::fabs(m_product->Delta() * spot);
    if (D == 0.0) return out;
    std::string h = "1D";
    double c = 0.95;
    if (trade_var_config_.initialized) {
        if (!trade_var_config_.horizon.empty()) h = trade_var_config_.horizon;
        if (!std::isnan(trade_var_config_.confidence_level)) c = trade_var_config_.confidence_level;
    }
    const double cashVol = D * kParametricVolatility;
    auto cashDelta = [&] {
        if (!std::isfinite(D)) throw std::runtime_error("the cash delta is not a number");
    };
    FigureInput var([&] {
        cashDelta();
        double level = c;
        checkedConfidence(level, level, "confidence_level");
        const int days = horizonToTradingDays(h);
        if (level == 1.0)
            throw std::invalid_argument("confidence_level 1 has no parametric normal VaR: the normal quantile of 1 "
                                        "is infinite");
        return parametricZScore(level) * (cashVol * std::sqrt(days / 252.0));
    });
    // A refused level keeps its own labels.
    const std::string p = confidenceLevelLabel(c);
    const std::string label = h + ":" + p;
    auto tail = [&](Metric metric, const std::string& word) {
        MetricResult r =
            makeFutureMetric(metric, kNaN, word + " " + h + " (" + p + "%, Parametric)", "currency", label);
        r.confidence_level = c;
        r.time_unit = label;
        return r;
    };
    const char* notComputed = "parametric VaR not computed";
    figures.add(tail(Metric::VAR, "VaR"), notComputed, [&] { return readingPrices(var(), unknown); });
    if (!(h == "10D" && std::fabs(c - 0.99) <= 1e-6)) {
        MetricResult reg =
            makeFutureMetric(Metric::VAR, kNaN, "VaR 10D (99%, Parametric, Regulatory)", "currency", "10D:99");
        reg.confidence_level = 0.99;
        reg.time_unit = "10D:99";
        figures.add(std::move(reg), notComputed, [&] {
            cashDelta();
            return readingPrices(cashVol * std::sqrt(10.0 / 252.0) * 2.326, unknown);
        });
    }
    figures.add(tail(Metric::ES, "ES"), notComputed, [&] { return readingPrices(var() * 1.25, unknown); });
    return out;
}

// ---------------------------------------------------------------- attribution, carry, cash flows

double EquityFutureAdapter::transactionCost() const {
    const bool isLong = getDirection() == 1;
    if (isLong && m_csvTransactionCost1 > 0.0) return m_csvTransactionCost1;
    if (m_csvTransactionCost2 > 0.0) return m_csvTransactionCost2;
    if (!m_marketDataSnapshot) return 0.0;
    const double q = getContractQuantity();
    const double P0 = getTradePrice();
    const double u = getContractMultiplier() * (P0 > 0.0 ? P0 : getMarketPrice());
    if (!(q > 0.0) || !(u > 0.0)) return 0.0;
    const double fee = m_marketDataSnapshot->getFee(getUnderlying(), "EQUITYFUTURE", q, u, isLong ? "BUY" : "SELL");
    return fee > 0.0 ? fee : 0.0;
}

std::vector<MetricResult> EquityFutureAdapter::calculateAttributionMetrics() const {
    using namespace equity_future_adapter;
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const auto [q, m, s, M] = positionScale();
    const double P0 = getTradePrice();
    const bool isLong = getDirection() == 1;
    const std::string unknown = unknownPricesReason();
    auto declared = [&](Metric metric, const char* description) {
        return makeFutureMetric(metric, kNaN, description, "currency");
    };

    Figures figures(out);
    figures.add(declared(Metric::DAILY_PNL, "Daily PnL"), [&]() -> FigureValue {
        // The previous futures price is the first argument; callers of the older form (price 0)
        // gave it in the second slot.
        const double previous = m_prevState1 > 0.0 ? m_prevState1 : m_prevState2;
        if (m_hasPrevState && previous > 0.0) return readingPrices(m * q * (M - previous) * s, unknown);
        return FigureValue::fallback(0.0, m_hasPrevState
                                              ? "previous futures price not above 0 (setPreviousState(price))"
                                              : "previous state not set");
    });
    figures.add(declared(Metric::MTM_PNL, "MTM PnL (=PV-COST_BASIS)"),
                [&] { return readingPrices(m * q * (M - P0) * s, unknown); });
    const double K = transactionCost();
    figures.add(declared(Metric::TRANSACTION_COST_PNL, "Transaction Cost PnL"),
                [&] { return readingPrices(K > 0.0 ? -std::fabs(K) : 0.0, unknown); });
    if (isLong && K > 0.0)
        figures.add(declared(Metric::START_TRANSACTION_COST, "Start Transaction Cost"), [&] { return K; });
    addDailyCarry(figures, unknown);
    // Equity attribution effects do not apply to a single future: the records are kept for the
    // reports' layout, with value 0 and marked as placeholders.
    static const std::pair<Metric, const char*> kEffects[] = {
        {Metric::EQUITY_ALLOCATION_EFFECT, "Allocation Effect (mock for future)"},
        {Metric::EQUITY_SELECTION_EFFECT, "Selection Effect (mock for future)"},
        {Metric::EQUITY_INTERACTION_EFFECT, "Interaction Effect (mock for future)"},
        {Metric::EQUITY_MARKET_FACTOR_PNL, "Market Factor PnL (mock for future)"},
        {Metric::EQUITY_SIZE_FACTOR_PNL, "Size Factor PnL (mock for future)"},
        {Metric::EQUITY_VALUE_FACTOR_PNL, "Value Factor PnL (mock for future)"},
        {Metric::EQUITY_MOMENTUM_FACTOR_PNL, "Momentum Factor PnL (mock for future)"},
        {Metric::EQUITY_QUALITY_FACTOR_PNL, "Quality Factor PnL (mock for future)"},
        {Metric::EQUITY_VOLATILITY_FACTOR_PNL, "Volatility Factor PnL (mock for future)"},
    };
    for (const auto& effect : kEffects)
        figures.add(declared(effect.first, effect.second), [] {
            return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "no benchmark or factor data for a future position");
        });
    // The unified records, made by the repricing run: a sum over a figure not computed is NaN and says so.
    addUnifiedAttribution(figures);
    return out;
}

std::vector<MetricResult> EquityFutureAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const std::string unknown = unknownPricesReason();
    Figures figures(out);
    figures.add(
        makeFutureMetric(Metric::THEORETICAL_CARRY, equity_future_adapter::kNaN, "Theoretical Carry", "currency"),
        [&] { return readingPrices(m_product->Theta(), unknown); });
    return out;
}

// ---------------------------------------------------------------- repricing

double EquityFutureAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    using namespace equity_future_adapter;
    if (!m_product) throw std::runtime_error("EquityFutureAdapter: future is null");
    if (scenario.is_var_valuation_base) return m_product->Price();
    const std::string key = getUnderlying().empty() ? getInstrumentId() : getUnderlying();

    std::optional<double> found;
    bool tryKey = true;
    const auto byId = scenario.equity_prices.find(getInstrumentId());
    if (byId != scenario.equity_prices.end()) {
        if (!std::isfinite(byId->second))
            throw std::invalid_argument("EquityFutureAdapter: scenario price of '" + byId->first + "' is not finite");
        if (byId->second > 0.0) found = byId->second;
        tryKey = false;
    }
    if (tryKey) {
        const std::optional<double> price = scenarioPrice(scenario.equity_prices, key, kClass);
        if (price && *price > 0.0) found = price;
    }
    double P;
    if (found) {
        P = *found;
    } else if (getMarketPrice() > 0.0) {
        P = getMarketPrice();
    } else if (getSpotPrice() > 0.0) {
        P = getSpotPrice();
    } else {
        throw std::runtime_error("EquityFutureAdapter: equity price not found in scenario (" + key + ")");
    }

    // The scenario's price is the underlying's: it is the market quote of the copy, the spot of its
    // carry model, and moves its forward curve in proportion.
    return priceAtUnderlying(P);
}

} // namespace metrics
} // namespace kez
