/*
 * Wraps an equity or commodity future so that the metrics framework can read its terms, move its
 * prices and build its metric records. One class template serves both kinds, and a small traits
 * struct supplies the risk class and spot factor prefix in which their records differ. Setters
 * change the adapter's own copy of the future, and later figures are computed from that copy. A
 * price of 0 stands for "not known": the sensitivities and the carry figure pass the reason for a
 * missing price along with their value. Scenario pricing works on a further temporary copy, so it
 * leaves the adapter's state as it was.
 */
#include "kez/metrics/deltaone/CarryFutureAdapter.hpp"

#include "kez/math/NormalDistribution.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/options/CommodityFuture.hpp"
#include "kez/options/EquityFuture.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/ForwardCurve.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <type_traits>

namespace kez {
namespace metrics {

// Because the future is copied, later price changes through this adapter do not reach the caller's
// object. The class name is passed in so that errors and log lines from this shared template name
// the concrete adapter.
template <class Product>
CarryFutureAdapter<Product>::CarryFutureAdapter(const boost::shared_ptr<Product>& future,
                                                const std::string& instrumentId, const std::string& tradeId,
                                                const std::string& portfolioKey, const char* className)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey),
      m_className(className) {
    // Must come before the copy below, which dereferences the pointer.
    if (!future) throw std::invalid_argument(std::string(className) + ": future parameter is null");
    // Member-by-member copy: the curves stay shared with the given future, everything else is ours.
    m_product = boost::make_shared<Product>(*future);
    if (!m_product)
        throw std::runtime_error(std::string(className) + ": " +
                                 (std::is_same<Product, EquityFuture>::value ? "EquityFuture" : "CommodityFuture") +
                                 "::clone() returned null pointer");
}

template <class Product>
CarryFutureAdapter<Product>::~CarryFutureAdapter() = default;

template <class Product>
std::string CarryFutureAdapter<Product>::getUnderlying() const {
    return m_product ? m_product->getUnderlying() : std::string();
}

template <class Product>
std::string CarryFutureAdapter<Product>::getContractSpec() const {
    return m_product ? m_product->getContractSpec() : std::string();
}

// Contracts times multiplier, with no price in it: 10 contracts with a multiplier of 300 give
// 3000, whatever the market does. Direction is not applied here either.
template <class Product>
double CarryFutureAdapter<Product>::getNotional() const {
    return m_product ? m_product->getContractQuantity() * m_product->getContractMultiplier() : 0.0;
}

template <class Product>
int CarryFutureAdapter<Product>::getDirection() const {
    return m_product ? m_product->getDirection() : -1;
}

template <class Product>
std::string CarryFutureAdapter<Product>::getDeliveryDate() const {
    return m_product ? m_product->getDeliveryDate().ToString("-") : std::string();
}

template <class Product>
std::string CarryFutureAdapter<Product>::getSettlementDate() const {
    return m_product ? m_product->getSettlementDate().ToString("-") : std::string();
}

template <class Product>
double CarryFutureAdapter<Product>::getSpotPrice() const {
    return m_product ? m_product->getSpotPrice() : 0.0;
}

template <class Product>
double CarryFutureAdapter<Product>::getTradePrice() const {
    return m_product ? m_product->getTradePrice() : 0.0;
}

template <class Product>
double CarryFutureAdapter<Product>::getMarketPrice() const {
    return m_product ? m_product->getMarketPrice() : 0.0;
}

template <class Product>
double CarryFutureAdapter<Product>::calculateFairValue() const {
    return m_product ? m_product->FairValue() : 0.0;
}

template <class Product>
double CarryFutureAdapter<Product>::calculateBasis() const {
    return m_product ? m_product->Basis() : 0.0;
}

template <class Product>
void CarryFutureAdapter<Product>::setSpotPrice(double price) {
    // Checked before the product is touched, so a refused price leaves the old one in place. Zero
    // is accepted and makes unknownPrices() list the spot.
    checkedPrice(price, "setSpotPrice");
    if (m_product) m_product->setSpotPrice(price);
}

template <class Product>
void CarryFutureAdapter<Product>::setMarketPrice(double price) {
    checkedPrice(price, "setMarketPrice");
    if (m_product) m_product->setMarketPrice(price);
}

// A NaN or infinite price would pass into every figure (or be passed over for the spot without a
// word): refused here, where the caller can tell which one it was.
template <class Product>
void CarryFutureAdapter<Product>::checkedPrice(double price, const char* setter) const {
    // The finite test is needed besides the sign test, since NaN < 0.0 is false and NaN would
    // otherwise get through.
    if (!std::isfinite(price) || price < 0.0)
        throw std::invalid_argument(std::string(m_className) + "." + setter +
                                    ": price must be a non-negative finite number, got " + std::to_string(price));
}

// Names the prices that are not above zero, joined for use in a message: "spotPrice",
// "marketPrice" or "spotPrice and marketPrice". An empty string means both are known. The negated
// comparison also counts NaN as unknown.
template <class Product>
std::string CarryFutureAdapter<Product>::unknownPrices() const {
    std::string names;
    if (!(getSpotPrice() > 0.0)) names = "spotPrice";
    if (!(getMarketPrice() > 0.0)) names += names.empty() ? "marketPrice" : " and marketPrice";
    return names;
}

// Turns the names into the reason attached to a figure, for example "spotPrice 0 (not known): the
// figure reads it". It stays empty when both prices are known, so callers can pass it on without a
// test of their own.
template <class Product>
std::string CarryFutureAdapter<Product>::unknownPricesReason() const {
    const std::string names = unknownPrices();
    return names.empty() ? names : names + " 0 (not known): the figure reads it";
}

template <class Product>
void CarryFutureAdapter<Product>::setPreviousState(double price, double spot, double basis) {
    // A refused price throws before anything is stored, so the earlier state and its flag survive.
    checkedPrice(price, "setPreviousState");
    m_prevState1 = price;
    m_prevState2 = spot;
    m_prevState3 = basis;
    // This flag is what addDailyCarry() tests; until it is set, the carry figure is a logged
    // fallback of 0.
    m_hasPrevState = true;
}

// Year fraction from the product's own reference date, not from today's date, on actual days over
// 365: 73 days to delivery give 0.2.
template <class Product>
double CarryFutureAdapter<Product>::getTimeToDelivery() const {
    if (!m_product) return 0.0;
    return DayCounter(DayCounter::Act365Fixed).YearFraction(m_product->getReferenceDate(),
                                                            m_product->getDeliveryDate());
}

// Same day count as getTimeToDelivery() but measured to the settlement date, so the two differ
// when the contract settles on another day than it delivers.
template <class Product>
double CarryFutureAdapter<Product>::getTimeToSettlement() const {
    if (!m_product) return 0.0;
    return DayCounter(DayCounter::Act365Fixed).YearFraction(m_product->getReferenceDate(),
                                                            m_product->getSettlementDate());
}

template <class Product>
double CarryFutureAdapter<Product>::getContractQuantity() const {
    return m_product ? m_product->getContractQuantity() : 0.0;
}

template <class Product>
double CarryFutureAdapter<Product>::getContractMultiplier() const {
    return m_product ? m_product->getContractMultiplier() : 0.0;
}

// Gives exactly one ID. The instrument ID stands in when the product has no underlying code, so
// the caller never gets an empty ID list.
template <class Product>
std::vector<std::string> CarryFutureAdapter<Product>::getRequiredMarketDataIDs() const {
    const std::string code = getUnderlying();
    return {code.empty() ? m_instrumentId : code};
}

template <class Product>
void CarryFutureAdapter<Product>::setCsvTransactionCosts(double buyCost, double sellCost) {
    // Negative costs become 0, and so does NaN, because a comparison with NaN is false.
    m_csvTransactionCost1 = buyCost > 0.0 ? buyCost : 0.0;
    m_csvTransactionCost2 = sellCost > 0.0 ? sellCost : 0.0;
}

// Looks for the plain key first, then for the same key with "FC_" in front: for "CU" it tries
// "CU", then "FC_CU", and the first hit wins. An empty optional means the scenario has no price
// for this key, which callers can tell apart from a price of 0. A non-finite hit throws and does
// not fall through to the second key.
template <class Product>
std::optional<double> CarryFutureAdapter<Product>::scenarioPrice(const std::map<std::string, double>& prices,
                                                                 const std::string& key,
                                                                 const char* className) const {
    for (const std::string& k : {key, "FC_" + key}) {
        const auto it = prices.find(k);
        if (it == prices.end()) continue;
        if (!std::isfinite(it->second))
            throw std::invalid_argument(std::string(className) + ": scenario price of '" + k + "' is not finite");
        return it->second;
    }
    return std::nullopt;
}

// Returns the line as well as printing it, so the same text can serve as the reason of a fallback
// figure. During unified attribution only the printing is dropped; the caller still gets the text.
template <class Product>
std::string CarryFutureAdapter<Product>::logLine(const char* level, const char* className,
                                                 const std::string& text) const {
    const std::string line = std::string("[") + level + "][" + className + "] " + text;
    if (!in_unified_attribution_) std::cerr << line << std::endl;
    return line;
}

namespace carry_future_adapter {

// Starting value of records whose figure is supplied by a separate calculation. Unlike 0, it
// cannot be mistaken for a computed result.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// What tells the two kinds of future apart in their records.
template <class Product>
struct FutureKind;
// The primary template is only declared, so using a product without its own specialization fails
// at compile time instead of producing records with a wrong risk class.
template <>
struct FutureKind<EquityFuture> {
    static constexpr const char* riskClass = "EQUITY";
    static constexpr const char* spotFactor = "EQ:SPOT:";
};
template <>
struct FutureKind<CommodityFuture> {
    static constexpr const char* riskClass = "COMMODITY";
    static constexpr const char* spotFactor = "CM:SPOT:";
};

} // namespace carry_future_adapter

// Builds a new curve with each level multiplied by the factor, keeping the reference date and
// interpolation method. The input is left alone, which matters because curves are shared between
// copies of a future.
boost::shared_ptr<ForwardCurve> scaledForwardCurve(const ForwardCurve& curve, double factor) {
    std::vector<Date> dates;
    std::vector<double> levels;
    const Date reference = curve.GetReferenceDate();
    for (std::size_t i = 0; i < curve.size(); ++i) {
        // The curve gives its times in years, so they are turned back into whole days at 365 per
        // year. Rounding rather than truncating keeps a time such as 73/365 on day 73 even if the
        // product comes out slightly below it.
        dates.push_back(reference + static_cast<std::int64_t>(std::lround(curve.GetTimes()[i] * 365.0)));
        levels.push_back(curve.GetVariables()[i] * factor);
    }
    return boost::make_shared<ForwardCurve>(reference, dates, levels, curve.GetInterpolationMethod());
}

// The currency follows from the product's calendar. The default applies when there is no product
// or the calendar maps to no currency, so the records always carry one.
template <class Product>
std::string CarryFutureAdapter<Product>::futureCurrency() const {
    if (!m_product) return kDefaultCurrency;
    const std::string currency = metrics::calendarCurrency(m_product->getCalendar());
    return currency.empty() ? std::string(kDefaultCurrency) : currency;
}

template <class Product>
MetricResult CarryFutureAdapter<Product>::makeFutureMetric(Metric metric, double value, const std::string& description,
                                                           const std::string& unit, const std::string& label) const {
    using Kind = carry_future_adapter::FutureKind<Product>;
    const std::string currency = futureCurrency();
    MetricRecordSpec spec = MetricRecordSpec()
                                .currency(currency)
                                .measureCurrency(currency)
                                .bucket("TOTAL", label)
                                .riskClass(Kind::riskClass);
    // Only metrics that are not plain values get a risk factor: the prefix of the product kind
    // followed by the underlying code.
    if (!isValueMetric(metric)) spec.riskFactor(Kind::spotFactor + getUnderlying());
    return metrics::makeMetricResult(metric, value, description, unit, spec);
}

template <class Product>
MetricResult CarryFutureAdapter<Product>::makeFutureDV01(double value, const std::string& description,
                                                         const std::string& label, const std::string& riskFactor,
                                                         const char* bumpTarget) const {
    // The shared builder first sets the spot risk factor, so the curve's own factor has to be set
    // after it. The bump is an absolute 0.0001, which is one basis point.
    MetricResult record = makeFutureMetric(Metric::DV01, value, description, "currency per 1bp", label);
    record.setRiskFactor(riskFactor);
    record.bump_spec = BumpSpec(bumpTarget, "ABSOLUTE", "BP", 0.0001);
    return record;
}

// Adds delta, gamma, vega, the given DV01s and theta. Each record is paired with a calculation
// that captures local variables and parameters by reference, so it must have run before this
// method returns.
template <class Product>
void CarryFutureAdapter<Product>::addFutureSensitivities(Figures& figures, const std::string& unknownReason,
                                                         double deltaScale, const std::string& deltaDescription,
                                                         const BumpSpec& spotBump,
                                                         const std::vector<FutureDV01>& dv01s) const {
    using carry_future_adapter::kNaN;
    auto sensitivity = [&](Metric metric, const std::string& description, const char* unit, const BumpSpec& bump) {
        MetricResult r = makeFutureMetric(metric, kNaN, description, unit);
        r.bump_spec = bump;
        return r;
    };
    figures.add(sensitivity(Metric::DELTA, deltaDescription, "currency", spotBump),
                [&] { return readingPrices(deltaScale * m_product->Delta(), unknownReason); });
    // Gamma and vega are fixed at 0, as a future is linear in its underlying and has no volatility
    // input. They read no price and therefore carry no unknown-price reason.
    figures.add(sensitivity(Metric::GAMMA, "Gamma", "currency", spotBump), [] { return 0.0; });
    figures.add(sensitivity(Metric::VEGA, "Vega", "currency per 1%", BumpSpec("VOL", "RELATIVE", "PCT", 0.01)),
                [] { return 0.0; });
    // Each entry holds a pointer to a product method, so the caller chooses which rate
    // sensitivities apply and how each is labelled.
    for (const FutureDV01& dv01 : dv01s)
        figures.add(makeFutureDV01(kNaN, dv01.description, dv01.label, dv01.riskFactor, dv01.bumpTarget),
                    [&] { return readingPrices(((*m_product).*dv01.value)(), unknownReason); });
    MetricResult theta = sensitivity(Metric::THETA, "Theta (Time Decay)", "currency per day",
                                     BumpSpec("TIME", "ABSOLUTE", "DAY", 1.0 / 365.0));
    theta.time_unit = "DAY";
    figures.add(std::move(theta), [&] { return readingPrices(m_product->Theta(), unknownReason); });
}

template <class Product>
void CarryFutureAdapter<Product>::addTradePrice(Figures& figures, double price, const char* className,
                                                const std::string& missing) const {
    // One test decides both the description and the value, so the two cannot disagree. Zero,
    // negative and NaN prices all count as missing.
    const bool known = price > 0.0;
    figures.add(makeFutureMetric(Metric::TRADE_PRICE, carry_future_adapter::kNaN,
                                 known ? "Trade Price (per unit)" : "Trade Price (ERROR: missing data)", "currency"),
                [&]() -> FigureValue {
                    if (known) return price;
                    return FigureValue::fallback(0.0, logLine("ERROR", className,
                                                              "TRADE_PRICE missing for trade=" + m_tradeId +
                                                                  " instrument=" + m_instrumentId + ": " + missing +
                                                                  ". Set trade_price in trade CSV. Returning 0."));
                });
}

template <class Product>
void CarryFutureAdapter<Product>::addDailyCarry(Figures& figures, const std::string& unknownReason) const {
    figures.add(
        makeFutureMetric(Metric::CARRY_PNL, carry_future_adapter::kNaN, "Carry PnL", "currency"), [&]() -> FigureValue {
            // The figure itself is the product's theta; the stored previous state only decides
            // whether it is reported.
            if (m_hasPrevState) return readingPrices(m_product->Theta(), unknownReason);
            return FigureValue::fallback(
                0.0, logLine("WARN", m_className,
                             "CARRY_PNL cannot be computed for trade=" + m_tradeId + " instrument=" + m_instrumentId +
                                 ": previous state not set (no historical close price). Returning 0."));
        });
}

// Price of the future if its underlying stood at the given level. Spot and market price are both
// set to that level, and a forward curve in use is scaled by the same ratio.
template <class Product>
double CarryFutureAdapter<Product>::priceAtUnderlying(double price) const {
    Product copy(*m_product);
    // Has to be read before the setters below overwrite both prices. Spot is preferred, and the
    // market price serves when spot is not known.
    const double before = copy.getSpotPrice() > 0.0 ? copy.getSpotPrice() : copy.getMarketPrice();
    copy.setMarketPrice(price);
    copy.setSpotPrice(price);
    if (copy.getFairValueSource() == 3 && copy.getForwardCurve()) {
        // Without a positive starting price there is no ratio to scale by, and the division below
        // would give infinity or NaN.
        if (!(before > 0.0))
            throw std::runtime_error(std::string(m_className) +
                                     ": no spot or market price to move the forward curve from");
        // Moves the curve in proportion: from 100 to 105 the factor is 1.05, so a level of 102
        // becomes 107.1. The copy gets a new curve because the old one is still shared with
        // m_product.
        copy.setForwardCurve(scaledForwardCurve(*copy.getForwardCurve(), price / before));
    }
    return copy.Price();
}

// One leg with a single flow, the product's current price paid on the settlement date. The flag
// argument is ignored, and without a product the result is empty.
template <class Product>
std::vector<std::vector<CashFlow>> CarryFutureAdapter<Product>::calculateCashflows(bool) const {
    if (!m_product) return {};
    CashFlow flow;
    flow.payment_date = getSettlementDate();
    flow.amount = m_product->Price();
    flow.currency = futureCurrency();
    flow.discount_factor = 1.0;
    flow.present_value = 0.0;
    flow.is_probabilistic = false;
    flow.certainty_status = "CONFIRMED";
    return {{flow}};
}

// The member definitions live in this source file, so other files can link only against the kinds
// instantiated here. A further kind of future needs a line here and its own FutureKind
// specialization.
template class CarryFutureAdapter<EquityFuture>;
template class CarryFutureAdapter<CommodityFuture>;

} // namespace metrics
} // namespace kez
