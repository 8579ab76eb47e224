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
// The fixed annual volatility of the parametric VaR.
constexpr double kParametricVolatility = 0.25;

std::string exceptionText(const char* text) { return text ? std::string(text) : std::string("null"); }

// One figure of the product for the valuation records; a failure is raised again naming the figure
// and the product method behind it.
template <class Step>
double valuationFigure(const char* figure, const char* method, Step&& step) {
    const std::string where =
        std::string("Failed to calculate ") + figure + " in EquityFutureAdapter::calculateValuationMetrics: ";
    const std::string location =
        std::string(" [Location: EquityFutureAdapter::calculateValuationMetrics, Method: ") + method + "()]";
    try {
        return step();
    } catch (const std::exception& e) {
        throw std::runtime_error(where + e.what() + location);
    } catch (const char* e) {
        throw std::runtime_error(where + exceptionText(e) + location);
    }
}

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
    const char* where = " [Location: EquityFutureAdapter::calculateValuationMetrics]";
    try {
        const auto [q, m, s, market] = positionScale();
        const double S = market > 0.0 ? market : knownPrice(getSpotPrice());
        const double f = m * q * S;
        const double pv = std::fabs(f) * s;

        double T = getTradePrice();
        if (!(T > 0.0)) {
            if (market > 0.0) {
                T = market;
            } else {
                T = m_product->FairValue();
            }
        }
        const double R = trade_state_.initialized ? trade_state_.realized_pnl : 0.0;

        const double npv = valuationFigure("NPV", "Price", [&] { return m_product->Price(); });

        out.push_back(makeFutureMetric(Metric::PV, pv, "Present Value (signed: long>0, short<0)", "currency"));
        out.push_back(makeFutureMetric(Metric::NPV, npv, "Net Present Value (MTM)", "currency"));
        out.push_back(makeFutureMetric(Metric::MARKET_VALUE, f * s, "Market Value", "currency"));
        out.push_back(makeFutureMetric(Metric::AGGREGATION_WEIGHT, f * s, "Aggregation Weight (Market Value)",
                                       "currency"));
        {
            std::string failure;
            double fair = 0.0;
            try {
                fair = m_product->FairValue();
            } catch (const std::exception& e) {
                failure = e.what();
            } catch (const char* e) {
                failure = e ? e : "unknown error";
            }
            MetricResult r = makeFutureMetric(Metric::FAIR_VALUE, fair, "Fair Value", "currency");
            if (!failure.empty()) {
                const std::string line =
                    logLine("ERROR", kClass,
                            "FAIR_VALUE calculation threw exception for trade=" + getTradeId() +
                                " instrument=" + getInstrumentId() + ": " + failure + ". Returning 0.");
                markFallback(r, line);
            }
            out.push_back(r);
        }
        appendTradePrice(out, T, kClass, "trade_price not set and market_price/FairValue also unavailable");
        if (market > 0.0)
            out.push_back(makeFutureMetric(Metric::MARKET_PRICE, market, "Market Price", "currency",
                                           "MARKET_PRICE"));
        out.push_back(makeFutureMetric(Metric::QUANTITY, std::fabs(q) * s,
                                       "Quantity (Contract Quantity, signed lots)", "contracts"));

        const double C = T > 0.0 ? T : (market > 0.0 ? market : 0.0);
        if (C > 0.0 && q != 0.0) {
            const double cb = std::fabs(q) * s * m * C;
            const double u = pv - cb;
            out.push_back(makeFutureMetric(Metric::COST_BASIS, cb, "Cost Basis (signed: long>0, short<0)",
                                           "currency"));
            out.push_back(makeFutureMetric(Metric::UNREALIZED_PNL, u, "Unrealized PnL (PV - Cost Basis)",
                                           "currency"));
            out.push_back(makeFutureMetric(Metric::PRICE_CHANGE_PNL, u, "Price Change PnL", "currency"));
            out.push_back(makeFutureMetric(Metric::RPNL, R, "Realized PnL", "currency"));
            out.push_back(makeFutureMetric(Metric::TOTAL_PNL, R + u, "Total PnL", "currency"));
        } else if (std::fabs(R) > 1e-12) {
            out.push_back(makeFutureMetric(Metric::RPNL, R, "Realized PnL", "currency"));
            out.push_back(makeFutureMetric(Metric::TOTAL_PNL, R, "Total PnL", "currency"));
        }

        const double basis = valuationFigure("Basis", "Basis", [&] { return m_product->Basis(); });
        out.push_back(makeFutureMetric(Metric::BASIS_LEVEL, basis, "Basis (Market - Fair)", "currency", "BASIS"));
        // Without a quote the position is valued at the spot: a stand-in for the market value.
        if (!(market > 0.0) && std::isfinite(S))
            for (MetricResult& r : out)
                if (r.metric_ == Metric::PV || r.metric_ == Metric::MARKET_VALUE ||
                    r.metric_ == Metric::AGGREGATION_WEIGHT || r.metric_ == Metric::COST_BASIS ||
                    r.metric_ == Metric::UNREALIZED_PNL || r.metric_ == Metric::PRICE_CHANGE_PNL ||
                    r.metric_ == Metric::TOTAL_PNL)
                    if (r.provenance == MetricProvenance::NORMAL)
                        setProvenance(r, MetricProvenance::DEGRADED,
                                      "marketPrice 0 (not known): valued at the spotPrice");
        flagUnknownPrices(out);
    } catch (const std::exception&) {
        throw;
    } catch (const char* e) {
        throw std::runtime_error("C-string exception in EquityFutureAdapter::calculateValuationMetrics: " +
                                 exceptionText(e) + where);
    } catch (...) {
        throw std::runtime_error(std::string("Unknown exception in EquityFutureAdapter::calculateValuationMetrics") +
                                 where);
    }
    return out;
}

// ---------------------------------------------------------------- risk

std::vector<MetricResult> EquityFutureAdapter::calculateRiskMetrics() const {
    using namespace equity_future_adapter;
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const double spot = knownPrice(getSpotPrice());

    // The cash delta; the dividend factor keeps the record's EQUITY class, the two curves' factors
    // make it RATES.
    appendFutureSensitivities(
        out, spot * m_product->Delta(), "Delta (Cash = Qty × Multiplier × Spot)",
        BumpSpec("SPOT", "RELATIVE", "PCT", 0.01),
        {makeFutureDV01(m_product->DV01_Discounting(), "DV01 Discounting", "DISCOUNTING", "IR:SWAP_CURVE:CNY", "RATE"),
         makeFutureDV01(m_product->DV01_Dividend(), "DV01 Dividend", "DIVIDEND", "EQ:DIVIDEND:" + getUnderlying(),
                        "DIVIDEND"),
         makeFutureDV01(m_product->DV01_Funding(), "DV01 Funding", "FUNDING", "IR:SWAP_CURVE:CNY", "FUNDING")});

    // Parametric VaR and ES of the cash delta at a fixed volatility. The level follows the one
    // confidence rule (checkedConfidence, NaN the default 0.95); a setting that cannot be read, and
    // level 1 (whose normal quantile is infinite, so the figure is not finite), give the records as
    // NaN with the reason.
    const double D = std::fabs(m_product->Delta() * spot);
    flagUnknownPrices(out);
    if (D == 0.0) return out;
    std::string h = "1D";
    double c = 0.95;
    if (trade_var_config_.initialized) {
        if (!trade_var_config_.horizon.empty()) h = trade_var_config_.horizon;
        if (!std::isnan(trade_var_config_.confidence_level)) c = trade_var_config_.confidence_level;
    }
    const double cashVol = D * kParametricVolatility;
    double V = std::numeric_limits<double>::quiet_NaN();
    std::string failure;
    try {
        if (!std::isfinite(D)) throw std::runtime_error("the cash delta is not a number");
        checkedConfidence(c, c, "confidence_level");
        const int days = horizonToTradingDays(h);
        if (c == 1.0)
            throw std::invalid_argument("confidence_level 1 has no parametric normal VaR: the normal quantile of 1 "
                                        "is infinite");
        V = parametricZScore(c) * (cashVol * std::sqrt(days / 252.0));
    } catch (const std::exception& e) {
        failure = std::string("parametric VaR not computed: ") + e.what();
    }
    // A refused level keeps its own labels.
    const std::string p = confidenceLevelLabel(c);
    const std::string label = h + ":" + p;
    auto tail = [&](Metric metric, double value, const std::string& word) {
        MetricResult r = makeFutureMetric(metric, value, word + " " + h + " (" + p + "%, Parametric)", "currency", label);
        r.confidence_level = c;
        r.time_unit = label;
        if (!failure.empty()) setProvenance(r, MetricProvenance::ERROR_FALLBACK, failure);
        return r;
    };
    out.push_back(tail(Metric::VAR, V, "VaR"));
    if (!(h == "10D" && std::fabs(c - 0.99) <= 1e-6)) {
        MetricResult reg = makeFutureMetric(Metric::VAR, cashVol * std::sqrt(10.0 / 252.0) * 2.326,
                                            "VaR 10D (99%, Parametric, Regulatory)", "currency", "10D:99");
        reg.confidence_level = 0.99;
        reg.time_unit = "10D:99";
        if (!std::isfinite(D)) setProvenance(reg, MetricProvenance::ERROR_FALLBACK, failure);
        out.push_back(reg);
    }
    out.push_back(tail(Metric::ES, V * 1.25, "ES"));
    flagUnknownPrices(out);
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

    if (m_hasPrevState && m_prevState2 > 0.0) {
        out.push_back(makeFutureMetric(Metric::DAILY_PNL, m * q * (M - m_prevState2) * s, "Daily PnL", "currency"));
    } else {
        MetricResult r = makeFutureMetric(Metric::DAILY_PNL, 0.0, "Daily PnL", "currency");
        markFallback(r, m_hasPrevState ? "previous close price not above 0" : "previous state not set");
        out.push_back(r);
    }
    out.push_back(makeFutureMetric(Metric::MTM_PNL, m * q * (M - P0) * s, "MTM PnL (=PV-COST_BASIS)", "currency"));
    const double K = transactionCost();
    out.push_back(makeFutureMetric(Metric::TRANSACTION_COST_PNL, K > 0.0 ? -std::fabs(K) : 0.0,
                                   "Transaction Cost PnL", "currency"));
    if (isLong && K > 0.0)
        out.push_back(makeFutureMetric(Metric::START_TRANSACTION_COST, K, "Start Transaction Cost", "currency"));
    appendDailyCarry(out);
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
    for (const auto& effect : kEffects) {
        MetricResult r = makeFutureMetric(effect.first, 0.0, effect.second, "currency");
        setProvenance(r, MetricProvenance::PLACEHOLDER, "no benchmark or factor data for a future position");
        out.push_back(r);
    }
    for (MetricResult& r : calculateUnifiedAttributionMetrics()) out.push_back(std::move(r));
    flagUnknownPrices(out);
    return out;
}

std::vector<MetricResult> EquityFutureAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    out.push_back(makeFutureMetric(Metric::THEORETICAL_CARRY, m_product->Theta(), "Theoretical Carry", "currency"));
    flagUnknownPrices(out);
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
