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
    // A figure that reads NaN from a price not known says which price.
    const std::string unknown = unknownPricesReason();
    Figures figures(out);
    auto add = [&](MetricResult record, auto value) {
        figures.add(std::move(record), [&] { return readingPrices(value(), unknown); });
    };
    auto declared = [&](Metric metric, const std::string& description) {
        return makeFutureMetric(metric, kNaN, description, "currency");
    };

    // 1. The price change since the buy date, from the snapshot's closes.
    if (!m_buyDate.empty() && m_marketDataSnapshot && !m_valuationDate.empty()) {
        const double W0 = m_marketDataSnapshot->getClosePrice(getUnderlying(), m_buyDate);
        if (W0 > 0.0) {
            const double Z = priceChangeSinceBuy(W0);
            const double fee = m_marketDataSnapshot->getFee(getUnderlying(), "COMMODITYFUTURE", q, W0, "BOTH");
            auto component = [&](const char* description, const char* part) {
                MetricResult r = declared(Metric::PRICE_CHANGE_PNL, description);
                r.bucket_spec = BucketSpec("BY_COMPONENT", "COMPONENT", part);
                return r;
            };
            add(component("Price Change PnL", "TOTAL"), [&] { return Z; });
            add(component("Direction PnL", "DIRECTION"), [&] { return Z; });
            add(component("Roll PnL", "ROLL"), [] { return 0.0; });
            add(declared(Metric::TRANSACTION_COST_PNL, "Transaction Cost PnL"), [&] { return -fee; });
            add(declared(Metric::TOTAL_PNL, "Total PnL"), [&] { return Z - fee; });
            add(declared(Metric::START_MARKET_VALUE, "Start Market Value"), [&] { return m * q * W0; });
        }
    }

    // 2. Daily P&L against the previous position value.
    figures.add(declared(Metric::DAILY_PNL, "Daily PnL"), [&]() -> FigureValue {
        // The previous futures price, when given, is what the day's move is measured from; callers
        // of the older form (price 0) gave the previous NPV in the third slot, which is the same
        // figure when the two agree.
        if (m_hasPrevState && m_prevState1 > 0.0) return readingPrices(m * q * (market - m_prevState1) * s, unknown);
        if (m_hasPrevState) return readingPrices(N - m_prevState3, unknown);
        return FigureValue::fallback(
            0.0, logLine("ERROR", kClass,
                         "DAILY_PNL cannot be computed for trade=" + m_tradeId + " instrument=" + m_instrumentId +
                             ": previous closing price not found in historical price data. Check COMMODITYFUTURE "
                             "price CSV contains entry for this contract or underlying. Returning 0."));
    });

    // 3. Mark to market against the entry price.
    add(declared(Metric::MTM_PNL, "MTM PnL"), [&] {
        const double E = getEffectiveTradePrice();
        const double tradeValue = (q != 0.0 && E > 0.0) ? q * m * E * s : 0.0;
        const double marketValue = q * m * market * s;
        if (tradeValue == 0.0 && marketValue == 0.0) return trade_state_.has_trade_pv ? N - trade_state_.trade_pv : 0.0;
        return marketValue - tradeValue;
    });

    // 4. One day of carry.
    addDailyCarry(figures, unknown);

    // 5. Horizon P&L against the snapshots of earlier dates, signed by the quantity and the
    // direction (a short held as a negative quantity is a short). A horizon that cannot be valued
    // leaves its two P&L records flagged, naming it; the others still come.
    if (m_bucketSnapshots && !m_bucketSnapshots->empty()) {
        const double A = std::fabs(m * q * market);
        const double direction = q < 0.0 ? -s : s;
        for (const auto& horizon : getHorizonSnapshotKeys()) {
            const auto it = m_bucketSnapshots->find(horizon.second);
            if (it == m_bucketSnapshots->end() || !it->second) continue;
            const valuation::MarketDataSnapshot& snapshot = *it->second;
            const std::string& label = horizon.first;
            auto atHorizon = [&](Metric metric, const std::string& description) {
                MetricResult r = declared(metric, description);
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", label);
                return r;
            };
            const std::string unvalued = "the horizon " + label + " could not be valued";
            figures.family({atHorizon(Metric::HORIZON_PNL, "Horizon PNL: " + label),
                            atHorizon(Metric::PRICE_CHANGE_PNL, "Price Change PnL (" + label + ")")},
                           unvalued.c_str(), [&] {
                               const FigureValue H =
                                   readingPrices(direction * (A - calculatePVWithSnapshot(snapshot)), unknown);
                               return std::array<FigureValue, 2>{H, H};
                           });
            figures.add(atHorizon(Metric::TIME_CARRY_PNL, "Time/Carry PnL (" + label + ")"),
                        "the carry over the horizon could not be made", [&]() -> FigureValue {
                            // The carry earned over the horizon: one day of carry per calendar day
                            // since the snapshot's date.
                            const double theta = m_product->Theta();
                            const std::optional<Date> from = valuation::parseDateText(snapshot.valuation_date_);
                            const Date to = m_product->getReferenceDate();
                            if (from && *from < to)
                                return readingPrices(theta * static_cast<double>(to - *from), unknown);
                            return FigureValue::degraded(
                                theta, "one day of carry: the horizon snapshot has no earlier valuation date");
                        });
            figures.add(atHorizon(Metric::TRANSACTION_COST_PNL, "Transaction Cost PnL (" + label + ")"),
                        [] { return 0.0; });
        }
    }

    // 6. Since the trade.
    if (!m_tradeDate.empty() && !m_valuationDate.empty())
        addHoldingPeriod(figures, m_tradeDate, m_valuationDate, unknown);

    // 7. The unified attribution.
    addUnifiedAttribution(figures);
    return out;
}

std::vector<MetricResult> CommodityFutureAdapter::calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                                    const std::string& endDate) const {
    std::vector<MetricResult> out;
    Figures figures(out);
    addHoldingPeriod(figures, startDate, endDate, std::string());
    return out;
}

void CommodityFutureAdapter::addHoldingPeriod(Figures& figures, const std::string& startDate,
                                              const std::string& endDate, const std::string& unknownReason) const {
    if (!m_product || startDate.empty() || endDate.empty()) return;
    using commodity_future_attribution::kNaN;
    auto declared = [this](Metric metric, const char* description) {
        MetricResult r = makeFutureMetric(metric, kNaN, description, "currency");
        r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", "SINCE_TRADE");
        return r;
    };
    figures.family({declared(Metric::HORIZON_PNL, "Horizon PnL (SINCE_TRADE)"),
                    declared(Metric::PRICE_CHANGE_PNL, "Price Change PnL (SINCE_TRADE)")},
                   "the holding-period P&L could not be made", [&] {
                       const double q = getContractQuantity();
                       const double m = getContractMultiplier();
                       const double A = std::fabs(m * q * knownPrice(getMarketPrice()));
                       const double E = getEffectiveTradePrice();
                       const double B = E > 0.0 ? std::fabs(E * m * q) : 0.0;
                       const double side = q < 0.0 ? -sign() : sign();
                       const FigureValue H = readingPrices(side * (A - B), unknownReason);
                       return std::array<FigureValue, 2>{H, H};
                   });
}

std::vector<MetricResult> CommodityFutureAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const std::string unknown = unknownPricesReason();
    auto carry = [this] {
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
        // No fair value (a market price of 0, not known) gives no convenience yield to carry.
        if (std::isnan(F)) return F;
        double y = 0.0;
        if (F > 0.0 && S > 0.0) {
            y = r - std::log(F / S) / T;
            y = std::isnan(y) ? 0.5 : std::clamp(y, -0.5, 0.5);
        }
        return (y - r) * X / 365.0 * sign();
    };
    Figures figures(out);
    figures.add(makeFutureMetric(Metric::THEORETICAL_CARRY, commodity_future_attribution::kNaN,
                                 "Theoretical Carry (Convenience Yield - Financing Cost, Daily)", "currency"),
                "the convenience yield could not be made", [&] { return readingPrices(carry(), unknown); });
    return out;
}

} // namespace metrics
} // namespace kez
