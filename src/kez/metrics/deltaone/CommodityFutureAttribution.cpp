#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/options/CommodityFuture.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace kez {
namespace metrics {

namespace commodity_future_attribution {

constexpr const char* kClass = "CommodityFutureAdapter";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The first positive price of the code, or of "FC_" + code, in a price table.
double positivePriceOf(const std::map<std::string, double>& table, const std::string& code) {
    for (const std::string& key : {code, "FC_" + code}) {
        const auto it = table.find(key);
        if (it != table.end() && std::isfinite(it->second) && it->second > 0.0) return it->second;
    }
    return 0.0;
}

} // namespace commodity_future_attribution

std::vector<std::pair<std::string, std::string>> CommodityFutureAdapter::getHorizonSnapshotKeys() {
    return {{"WTD", "WTD"}, {"MTD", "MTD"}, {"YTD", "YTD"}, {"1M", "1M"}, {"3M", "3M"}, {"6M", "6M"}};
}

double CommodityFutureAdapter::calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    using namespace commodity_future_attribution;
    if (!m_product) return 0.0;
    // A snapshot that cannot be read is an error for the caller to report, never a value of 0.
    {
        const std::string code = getUnderlying().empty() ? getInstrumentId() : getUnderlying();
        const double units = std::fabs(getContractMultiplier() * getContractQuantity());
        double price = positivePriceOf(snapshot.commodity_prices_, code);
        if (!(price > 0.0)) price = positivePriceOf(snapshot.commodity_spot_prices_, code);
        if (!(price > 0.0) && !snapshot.valuation_date_.empty()) {
            for (const std::string& key : {code, "FC_" + code}) {
                const double close = snapshot.getClosePrice(key, snapshot.valuation_date_);
                if (std::isfinite(close) && close > 0.0) {
                    price = close;
                    break;
                }
            }
        }
        // Nothing quoted for the contract on that date: no move is measured.
        if (!(price > 0.0)) price = getMarketPrice();
        const double value = units * price;
        return std::isfinite(value) ? value : 0.0;
    }
}

double CommodityFutureAdapter::priceChangeSinceBuy(double firstClose) const {
    const double scale = getContractMultiplier() * getContractQuantity() * sign();
    const double fromMarket = scale * (getMarketPrice() - firstClose);
    {
        const std::optional<Date> buy = valuation::parseDateText(m_buyDate);
        const std::optional<Date> until = valuation::parseDateText(m_valuationDate);
        if (!buy || !until) return fromMarket;
        if (*buy > *until) return fromMarket;
        // The daily changes add up to the move from the first close to the last positive close of
        // the window, and the snapshot's close of a date is the latest on or before it: one lookup
        // on the valuation date finds that close.
        const double close = m_marketDataSnapshot->getClosePrice(getUnderlying(), until->ToString("-"));
        if (std::isfinite(close) && close > 0.0) return scale * (close - firstClose);
        return 0.0;
    }
}

std::vector<MetricResult> CommodityFutureAdapter::calculateAttributionMetrics() const {
    using namespace commodity_future_attribution;
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const auto [q, m, s, market] = positionScale();
    const double N = m_product->Price();

    // 1. The price change since the buy date, from the snapshot's closes.
    if (!m_buyDate.empty() && m_marketDataSnapshot && !m_valuationDate.empty()) {
        const double W0 = m_marketDataSnapshot->getClosePrice(getUnderlying(), m_buyDate);
        if (W0 > 0.0) {
            const double Z = priceChangeSinceBuy(W0);
            const double fee = m_marketDataSnapshot->getFee(getUnderlying(), "COMMODITYFUTURE", q, W0, "BOTH");
            auto component = [&](double value, const char* description, const char* part) {
                MetricResult r = makeFutureMetric(Metric::PRICE_CHANGE_PNL, value, description, "currency");
                r.bucket_spec = BucketSpec("BY_COMPONENT", "COMPONENT", part);
                return r;
            };
            out.push_back(component(Z, "Price Change PnL", "TOTAL"));
            out.push_back(component(Z, "Direction PnL", "DIRECTION"));
            out.push_back(component(0.0, "Roll PnL", "ROLL"));
            out.push_back(makeFutureMetric(Metric::TRANSACTION_COST_PNL, -fee, "Transaction Cost PnL", "currency"));
            out.push_back(makeFutureMetric(Metric::TOTAL_PNL, Z - fee, "Total PnL", "currency"));
            out.push_back(makeFutureMetric(Metric::START_MARKET_VALUE, m * q * W0, "Start Market Value",
                                           "currency"));
        }
    }

    // 2. Daily P&L against the previous position value.
    if (m_hasPrevState) {
        out.push_back(makeFutureMetric(Metric::DAILY_PNL, N - m_prevState3, "Daily PnL", "currency"));
    } else {
        const std::string line =
            logLine("ERROR", kClass,
                    "DAILY_PNL cannot be computed for trade=" + m_tradeId + " instrument=" + m_instrumentId +
                        ": previous closing price not found in historical price data. Check COMMODITYFUTURE price "
                        "CSV contains entry for this contract or underlying. Returning 0.");
        MetricResult r = makeFutureMetric(Metric::DAILY_PNL, 0.0, "Daily PnL", "currency");
        markFallback(r, line);
        out.push_back(r);
    }

    // 3. Mark to market against the entry price.
    {
        const double E = getEffectiveTradePrice();
        const double tradeValue = (q > 0.0 && E > 0.0) ? q * m * E * s : 0.0;
        const double marketValue = q * m * market * s;
        double mtm;
        if (tradeValue == 0.0 && marketValue == 0.0)
            mtm = trade_state_.has_trade_pv ? N - trade_state_.trade_pv : 0.0;
        else
            mtm = marketValue - tradeValue;
        out.push_back(makeFutureMetric(Metric::MTM_PNL, mtm, "MTM PnL", "currency"));
    }

    // 4. One day of carry.
    appendDailyCarry(out);

    // 5. Horizon P&L against the snapshots of earlier dates, signed by the direction. A horizon that
    // cannot be valued leaves its two P&L records flagged, naming it; the others still come.
    if (m_bucketSnapshots && !m_bucketSnapshots->empty()) {
        Figures figures(out);
        const double A = std::fabs(m * q * market);
        const double direction = s;
        for (const auto& horizon : getHorizonSnapshotKeys()) {
            const auto it = m_bucketSnapshots->find(horizon.second);
            if (it == m_bucketSnapshots->end() || !it->second) continue;
            const valuation::MarketDataSnapshot& snapshot = *it->second;
            const std::string& label = horizon.first;
            auto declared = [&](Metric metric, const std::string& description) {
                MetricResult r = makeFutureMetric(metric, kNaN, description, "currency");
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", label);
                return r;
            };
            const std::string unvalued = "the horizon " + label + " could not be valued";
            figures.family({declared(Metric::HORIZON_PNL, "Horizon PNL: " + label),
                            declared(Metric::PRICE_CHANGE_PNL, "Price Change PnL (" + label + ")")},
                           unvalued.c_str(), [&] {
                               const double H = direction * (A - calculatePVWithSnapshot(snapshot));
                               return std::array<double, 2>{H, H};
                           });
            figures.add(declared(Metric::TIME_CARRY_PNL, "Time/Carry PnL (" + label + ")"),
                        "the carry over the horizon could not be made", [&]() -> FigureValue {
                            // The carry earned over the horizon: one day of carry per calendar day
                            // since the snapshot's date.
                            const double theta = m_product->Theta();
                            const std::optional<Date> from = valuation::parseDateText(snapshot.valuation_date_);
                            const Date to = m_product->getReferenceDate();
                            if (from && *from < to) return theta * static_cast<double>(to - *from);
                            return FigureValue::degraded(
                                theta, "one day of carry: the horizon snapshot has no earlier valuation date");
                        });
            figures.add(declared(Metric::TRANSACTION_COST_PNL, "Transaction Cost PnL (" + label + ")"),
                        [] { return 0.0; });
        }
    }

    // 6. Since the trade.
    if (!m_tradeDate.empty() && !m_valuationDate.empty())
        for (MetricResult& r : calculateHoldingPeriodAttribution(m_tradeDate, m_valuationDate))
            out.push_back(std::move(r));

    // 7. The unified attribution.
    for (MetricResult& r : calculateUnifiedAttributionMetrics()) out.push_back(std::move(r));
    flagUnknownPrices(out);
    return out;
}

std::vector<MetricResult> CommodityFutureAdapter::calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                                    const std::string& endDate) const {
    std::vector<MetricResult> out;
    if (!m_product || startDate.empty() || endDate.empty()) return out;
    using commodity_future_attribution::kNaN;
    auto declared = [this](Metric metric, const char* description) {
        MetricResult r = makeFutureMetric(metric, kNaN, description, "currency");
        r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", "SINCE_TRADE");
        return r;
    };
    Figures figures(out);
    figures.family({declared(Metric::HORIZON_PNL, "Horizon PnL (SINCE_TRADE)"),
                    declared(Metric::PRICE_CHANGE_PNL, "Price Change PnL (SINCE_TRADE)")},
                   "the holding-period P&L could not be made", [this] {
                       const double q = getContractQuantity();
                       const double m = getContractMultiplier();
                       const double A = std::fabs(m * q * knownPrice(getMarketPrice()));
                       const double E = getEffectiveTradePrice();
                       const double B = E > 0.0 ? std::fabs(E * m * q) : 0.0;
                       const double H = sign() * (A - B);
                       return std::array<double, 2>{H, H};
                   });
    return out;
}

std::vector<MetricResult> CommodityFutureAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    Figures figures(out);
    figures.add(makeFutureMetric(Metric::THEORETICAL_CARRY, commodity_future_attribution::kNaN,
                                 "Theoretical Carry (Convenience Yield - Financing Cost, Daily)", "currency"),
                "the convenience yield could not be made", [this] {
                    const double T = getTimeToDelivery();
                    const double S = knownPrice(getSpotPrice());
                    const double X = getContractMultiplier() * getContractQuantity() * S;
                    if (std::isnan(X)) return X;
                    if (!(T > 0.0 && X > 0.0)) return 0.0;
                    double r = 0.0;
                    if (m_discountCurve) {
                        const Date d = m_discountCurve->m_referenceDate;
                        const Date e = d + static_cast<std::int64_t>(std::trunc(365.0 * T));
                        const double df = m_discountCurve->DiscountFactor(d, e);
                        if (df > 0.0 && df < 1.0) r = -std::log(df) / T;
                    }
                    const double F = m_product->FairValue();
                    double y = 0.0;
                    if (F > 0.0 && S > 0.0) {
                        y = r - std::log(F / S) / T;
                        y = std::isnan(y) ? 0.5 : std::clamp(y, -0.5, 0.5);
                    }
                    return (y - r) * X / 365.0 * sign();
                });
    flagUnknownPrices(out);
    return out;
}

} // namespace metrics
} // namespace kez
