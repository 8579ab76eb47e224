/*
 * Turns one fund position into value, carry and risk records and reprices it under market
 * scenarios. Prices start at effectiveFundPrice, which picks nav or market price by the fund's
 * pricing method; valuationPrice adds a fixed 1.0 for money-market funds and a data provider's
 * quote, and currentPrice ends the chain with the trade price. The metric methods declare records
 * holding NaN and pair them with a callback that gives a value, a degraded value or a reason,
 * while reprice and computeBatchAlignedSignedPv throw when units are held at no price. Simulated
 * VaR, ES and PFE go through monteCarloRecords, which needs a volatility and a discount curve set
 * beforehand. The VaR and PFE calculators outlive a call, and the next call starts from their
 * configuration.
 */
#include "kez/metrics/deltaone/FundAdapter.hpp"
#include "kez/core/Error.hpp"
#include "kez/metrics/deltaone/PositionRecords.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/Horizons.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/options/Fund.hpp"

#include <boost/make_shared.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {
namespace fund_adapter {

// Start value of the metric records declared here, so that a record whose figure could not be
// worked out does not read as a genuine 0.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// 0, the adapter's start, is a volatility never given; setVolatility refuses every other value
// at or below 0, and NaN goes on to flagged NaN figures.
bool volatilityGiven(double v) { return v > 0.0 || std::isnan(v); }

// The Latin names match in any letter case but only as the whole text, while the Chinese word may
// stand anywhere in the category. That search runs on the untouched category, because toupper
// works byte by byte and is not meant for multi-byte text.
bool isMoneyMarket(const std::string& category) {
    std::string upper = category;
    // The lambda takes unsigned char because std::toupper is undefined for negative values, which
    // the bytes of non-ASCII text are where char is signed.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return upper == "MONEY_MARKET" || upper == "MONEYMARKET" || upper == "CASH" ||
           category.find("\xe8\xb4\xa7\xe5\xb8\x81") != std::string::npos; // "货币"
}

// YYYYMMDD from the digits of a date text, or 0 when they do not form a plausible date.
double tradeDateNumber(const std::string& text) {
    // Separators are dropped, so "2024-03-15" and "20240315" both give 20240315. Months and days
    // need their leading zeros: "2024-3-5" leaves six digits and returns 0.
    std::string digits;
    for (char c : text)
        if (c >= '0' && c <= '9') digits += c;
    if (digits.size() < 8) return 0.0;
    // Only the first eight digits count, so a time after the date is ignored, and eight digits fit
    // a long without overflow. For 20240315 the month is 202403 % 100 = 3 and the day is 15.
    const long n = std::stol(digits.substr(0, 8));
    const long month = n / 100 % 100;
    const long day = n % 100;
    // These are range checks alone; the day is not compared with the length of its month.
    if (n < 19000000 || n > 21009999 || month < 1 || month > 12 || day < 1 || day > 31) return 0.0;
    return static_cast<double>(n);
}

// A quote that holds no number is an error naming what it holds, never a price of 0 (which would
// read as the whole value lost since the snapshot).
double priceFromQuoteJson(const nlohmann::json& entry) {
    // Two shapes are accepted: a bare number such as 1.25, or an object such as {"price": 1.25}. A
    // number held as text, "1.25", matches neither and ends in the exception.
    if (entry.is_number()) return entry.get<double>();
    if (entry.is_object()) {
        const auto it = entry.find("price");
        if (it != entry.end() && it->is_number()) return it->get<double>();
    }
    throw std::invalid_argument("FundAdapter: the fund quote " + entry.dump() +
                                " is neither a number nor an object with a numeric \"price\"");
}

// A scenario price: positive is used, anything else falls back; NaN or infinity is an error.
bool lookUp(const std::map<std::string, double>& prices, const std::string& key, const char* table,
            double& price, bool& fallback) {
    // The return value tells whether the key exists, not whether its price is usable. A key quoted
    // at 0 returns true with fallback set and price untouched, which stops the caller from trying
    // further keys.
    const auto it = prices.find(key);
    if (it == prices.end()) return false;
    if (!std::isfinite(it->second))
        throw std::invalid_argument("FundAdapter::reprice: scenario price of '" + key + "' in " + table +
                                    " is not finite");
    if (it->second > 0.0)
        price = it->second;
    else
        fallback = true;
    return true;
}

// Units held at no price are a value nobody knows, and a price whose value overflows is none: a
// repricing engine counts either as a failed scenario, never as a value of 0 or infinity.
double repricedValue(const Fund& fund, const std::string& code, double price, const char* why,
                     const char* where = "FundAdapter::reprice") {
    // A NaN price or quantity passes both checks and comes back as a NaN value, which callers
    // handle apart from the exceptions. With no units held, a missing price is no error and the
    // value is 0.
    const double units = fund.getNotional();
    if (units > 0.0 && !(price > 0.0) && !std::isnan(price))
        throw std::runtime_error(std::string(where) + ": no price of '" + code + "': " + why +
                                 "the fund's nav was never given (setNAV)");
    // One direction rule everywhere: 1 long, any other value short.
    const double value = units * price * FundAdapter::directionSign(fund.getDirection());
    // Tested on the product rather than the factors, since two finite numbers can overflow: 1e200
    // units at a price of 1e200 give infinity.
    if (std::isinf(value))
        throw std::runtime_error(detail::concat(where, ": no finite value of '", code, "': the price ", price,
                                                " times ", units, " units is not a finite number"));
    return value;
}

// A sentence fragment ending in "and ", because repricedValue appends "the fund's nav was never
// given (setNAV)" straight after it. Another reason passed as why must end the same way, or be
// empty.
constexpr const char* kNoCurrentPrice = "it has no market, quoted or trade price and ";

} // namespace fund_adapter
} // namespace

// The adapter works on the product that ownCopy returns, and both price keys are settled here
// once. A fund with code "ABC" is looked up as "ABC" and "FC_ABC"; one without a code uses the
// instrument id in its place. A later change of the fund's code would not reach these keys.
FundAdapter::FundAdapter(const boost::shared_ptr<Fund>& fund, const std::string& instrumentId,
                         const std::string& tradeId, const std::string& portfolioKey)
    : SpotPositionAdapter(RepricingNetting::OWN_FLAG, instrumentId, tradeId, portfolioKey) {
    m_product = ownCopy(fund, "FundAdapter: fund parameter is null");
    const std::string code = m_product->getFundCode();
    m_priceKey = code.empty() ? m_instrumentId : code;
    m_fcPriceKey = "FC_" + m_priceKey;
}

FundAdapter::~FundAdapter() = default;

std::string FundAdapter::getUnderlying() const { return m_product ? m_product->getFundCode() : std::string(); }
double FundAdapter::getNotional() const { return m_product ? m_product->getNotional() : 0.0; }
// Without a product the direction is -1, which directionSign counts as short; the notional of 0
// beside it keeps such a position without value.
int FundAdapter::getDirection() const { return m_product ? m_product->getDirection() : -1; }
double FundAdapter::getTradePrice() const { return m_product ? m_product->getTradePrice() : 0.0; }
double FundAdapter::getMarketPrice() const { return m_product ? m_product->getMarketPrice() : 0.0; }
double FundAdapter::getNAV() const { return m_product ? m_product->getNAV() : 0.0; }
double FundAdapter::calculateFairValue() const { return m_product ? m_product->FairValue() : 0.0; }
bool FundAdapter::isETF() const { return m_product && m_product->isETF(); }
bool FundAdapter::isMutualFund() const { return m_product && m_product->isMutualFund(); }

void FundAdapter::setNAV(double nav) {
    if (m_product) m_product->setNAV(nav);
}

// The value is only stored here. calculateRiskMetrics and calculateCreditRiskMetrics copy it into
// the simulation configuration at each call, so a new volatility takes effect at the next
// calculation.
void FundAdapter::setVolatility(double v) {
    if (v <= 0.0)
        throw std::invalid_argument("FundAdapter.setVolatility: volatility must be positive, got " +
                                    std::to_string(v));
    m_volatility = v;
}

void FundAdapter::setMarketPrice(double price) {
    if (m_product) m_product->setMarketPrice(price);
}

// The product and the adapter share one clone, not the caller's object. m_discountCurve also
// serves as the sign that a curve was given: while it is empty, monteCarloRecords reports its
// figures as failed instead of simulating.
void FundAdapter::setDiscountCurve(const boost::shared_ptr<YieldCurve>& curve) {
    if (curve && m_product) {
        boost::shared_ptr<YieldCurve> copy = curve->Clone();
        m_product->setDiscountCurve(copy);
        m_discountCurve = copy;
    } else {
        m_discountCurve.reset();
    }
}

void FundAdapter::setPreviousMarketData(const boost::shared_ptr<YieldCurve>& curve1,
                                        const boost::shared_ptr<YieldCurve>& curve2) {
    m_prevMarketCurve1 = curve1 ? curve1->Clone() : boost::shared_ptr<YieldCurve>();
    m_prevMarketCurve2 = curve2 ? curve2->Clone() : boost::shared_ptr<YieldCurve>();
}

// The flag is needed because three zeros are a legitimate state and could not be told from a state
// never given.
void FundAdapter::setPreviousState(double a, double b, double c) {
    m_prevState1 = a;
    m_prevState2 = b;
    m_prevState3 = c;
    m_hasPrevState = true;
}

// An empty list stands for the single level 0.95, so the stored lists are not empty after this
// call. Passing {}, {0.99}, {} asks for VaR and PFE at 95% and ES at 99%.
void FundAdapter::setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                                      const std::vector<double>& pfe) {
    std::vector<double> v = var.empty() ? std::vector<double>{0.95} : var;
    std::vector<double> e = es.empty() ? std::vector<double>{0.95} : es;
    std::vector<double> p = pfe.empty() ? std::vector<double>{0.95} : pfe;
    // Checked before any list is kept, so a refused call changes nothing.
    for (std::vector<double>* levels : {&v, &e, &p})
        for (double& level : *levels) level = checkedConfidence(level, 0.95);
    m_varConfidenceLevels = std::move(v);
    m_esConfidenceLevels = std::move(e);
    m_pfeConfidenceLevels = std::move(p);
}

void FundAdapter::setMonteCarloMetricsEnabled(bool var, bool es, bool pfe) {
    m_monteCarloConfig.varEnabled = var;
    m_monteCarloConfig.esEnabled = es;
    m_monteCarloConfig.pfeEnabled = pfe;
}

// Calculators built earlier carry their own copy of the adjustment in their configuration. Each is
// therefore replaced by a new one that differs only in the liquidity part, which keeps its other
// settings, such as horizons and number of simulations.
void FundAdapter::setLiquidityAdjustment(const Date& startDate, const Date& endDate, double haircut,
                                         const std::string& label, double negativeValueFactor) {
    m_liquidityAdjustment.start_date = startDate;
    m_liquidityAdjustment.end_date = endDate;
    m_liquidityAdjustment.haircut = haircut;
    m_liquidityAdjustment.label = label;
    m_liquidityAdjustment.negative_value_factor = negativeValueFactor;
    if (m_varCalculator) {
        FundVaRCalculator::VaRConfig config = m_varCalculator->config;
        config.liquidity = m_liquidityAdjustment;
        m_varCalculator = std::make_shared<FundVaRCalculator>(config);
    }
    if (m_pfeCalculator) {
        FundVaRCalculator::VaRConfig config = m_pfeCalculator->config;
        config.liquidity = m_liquidityAdjustment;
        m_pfeCalculator = std::make_shared<FundPFECalculator>(config);
    }
}

// Falls back from the fund code to the instrument id just as the constructor does for m_priceKey,
// so the id requested here is the one reprice looks up first.
std::vector<std::string> FundAdapter::getRequiredMarketDataIDs() const {
    const std::string code = getUnderlying();
    return {code.empty() ? getInstrumentId() : code};
}

// ---- pricing rules ----

double FundAdapter::effectiveFundPrice(const Fund& fund) {
    const double nav = fund.getNAV();
    const double market = fund.getMarketPrice();
    switch (fund.getPricingMethod()) {
    case 1:
        return nav > 0.0 ? nav : market;
    case 2:
        return market > 0.0 ? market : nav;
    default:
        return market > 0.0 ? market : (nav > 0.0 ? nav : fund.FairValue());
    }
}

// Gives 0 for a position without a positive price or quantity, where repricedValue would throw for
// units held at no price. calculateValuationMetrics relies on that 0 to see that another price
// source is needed.
double FundAdapter::signedFundPv(const Fund& fund) {
    const double p = effectiveFundPrice(fund);
    // NaN has to be caught before the test for a positive price, which NaN also fails; in the
    // other order a corrupt price would turn into a value of 0.
    if (std::isnan(p)) return p;
    if (!(p > 0.0)) return 0.0;
    const double q = fund.getNotional();
    if (std::isnan(q)) return q;
    if (!(q > 0.0)) return 0.0;
    return q * p * directionSign(fund.getDirection());
}

// Tries the fund's own price, then valuationPrice, then the trade price, and stops early at NaN so
// that bad input shows instead of being covered by a later source. The product must be set, as it
// is read without a check. The last step can still return 0, which repricedValue turns into an
// error if units are held.
double FundAdapter::currentPrice() const {
    const double p = effectiveFundPrice(*m_product);
    if (p > 0.0 || std::isnan(p)) return p;
    const double quoted = valuationPrice();
    return quoted > 0.0 || std::isnan(quoted) ? quoted : m_product->getTradePrice();
}

// Runs the same valuation as computeBatchAlignedSignedPv and turns its exception into text, so
// both agree on what counts as no value. An empty string means the value is finite; NaN, which
// does not throw, gets a reason of its own. The product must be set.
std::string FundAdapter::noCurrentValueReason() const {
    try {
        const double value = fund_adapter::repricedValue(*m_product, m_priceKey, currentPrice(),
                                                         fund_adapter::kNoCurrentPrice, "FundAdapter");
        return std::isnan(value) ? "FundAdapter: the value of '" + m_priceKey + "' is NaN" : std::string();
    } catch (const std::exception& e) {
        return e.what();
    }
}

// Throws when units are held at no price or the value overflows, so a batch cannot take such a
// position for one worth 0. A NaN price or quantity is returned as NaN.
double FundAdapter::computeBatchAlignedSignedPv() const {
    if (!m_product) return 0.0;
    return fund_adapter::repricedValue(*m_product, m_priceKey, currentPrice(), fund_adapter::kNoCurrentPrice,
                                       "FundAdapter.computeBatchAlignedSignedPv");
}

// Values the position at the scenario's price, or at its own price in the base scenario. Errors
// leave as exceptions: a price that is not finite, units at no price, and an overflowing value.
double FundAdapter::reprice(const UnifiedMarketScenario& scenario) const {
    if (!m_product) return 0.0;
    // The base valuation reads no scenario table and neither a provider quote nor the trade price;
    // it takes the price that the pricing method selects.
    if (scenario.is_var_valuation_base)
        return fund_adapter::repricedValue(*m_product, m_priceKey, effectiveFundPrice(*m_product),
                                           "it has no market price and ");
    double price = 0.0;
    bool fallback = false;
    using fund_adapter::lookUp;
    // The first key that exists decides, in this order: fund table, fund table with the FC_
    // prefix, then the same two keys in the equity table. If fund_prices holds the key at 0 and
    // equity_prices holds it at 1.3, the 1.3 is not read and the spot price is used.
    if (!lookUp(scenario.fund_prices, m_priceKey, "fund_prices", price, fallback) &&
        !lookUp(scenario.fund_prices, m_fcPriceKey, "fund_prices", price, fallback) &&
        !lookUp(scenario.equity_prices, m_priceKey, "equity_prices", price, fallback) &&
        !lookUp(scenario.equity_prices, m_fcPriceKey, "equity_prices", price, fallback))
        fallback = true;
    if (fallback) price = getSpotPrice();
    // The reason for a missing price is filled in only on the fallback path, since a price taken
    // from the scenario is positive by then and cannot cause that error.
    return fund_adapter::repricedValue(*m_product, m_priceKey, price,
                                       fallback ? "the scenario quotes no positive price of it and " : "");
}

// Gives the position's value at the prices of another snapshot. A quote under the fund code wins
// over one under the FC_ key, and a quote without a number throws rather than passing on to the
// next key. A fund without a code skips the lookup and is valued at its current price.
double FundAdapter::pvUnderSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    if (!m_product) return 0.0;
    {
        const std::string code = getUnderlying();
        if (!code.empty()) {
            for (const std::string& key : {code, "FC_" + code}) {
                const auto it = snapshot.fund_quotes_.find(key);
                if (it != snapshot.fund_quotes_.end())
                    return fund_adapter::priceFromQuoteJson(it->second) * m_product->getNotional() *
                           directionSign(m_product->getDirection());
            }
        }
        // Unquoted, the start is the current value; units at no price have none (a start of 0
        // would book the whole position as the horizon's gain).
        if (!noCurrentValueReason().empty()) return fund_adapter::kNaN;
        return currentPrice() * m_product->getNotional() * directionSign(m_product->getDirection());
    }
}

std::vector<std::pair<std::string, std::string>> FundAdapter::getEffectiveHorizons() const {
    return attributionHorizonPairs(m_hasAttributionHorizons, m_attributionHorizons,
                                   {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"});
}

// The callback owns everything it needs: the code and numbers are copied, and the shared pointer
// keeps the snapshot alive. It may therefore outlive the adapter, and a snapshot set on the
// adapter later does not change a callback already handed out.
std::function<double()> FundAdapter::feeCallback(const std::string& code, double quantity, double price,
                                                 bool isLong) const {
    const boost::shared_ptr<const valuation::MarketDataSnapshot> snapshot = m_marketDataSnapshot;
    return [snapshot, code, quantity, price, isLong]() {
        if (!snapshot) return 0.0;
        // The side is carried by BUY or SELL, so the quantity goes in without its sign: a sale
        // given as -500 is charged on 500 units.
        return snapshot->getFee(code, "FUND", std::fabs(quantity), price, isLong ? "BUY" : "SELL");
    };
}

// Yields a single record with one day's carry, the annual rates being divided by 365. The callback
// tests the base for infinity first, because infinity times a rate of 0 is NaN and the record
// would lose the reason.
std::vector<MetricResult> FundAdapter::calculateCarryMetrics() const {
    if (!m_product) return {};
    const double base = effectiveFundPrice(*m_product) * m_product->getNotional();
    // Neither rate has a source yet: both are 0, so the carry is 0 for a positive base.
    const double dividendRate = 0.0;
    const double managementFeeRate = 0.0;
    const double carry = base > 0.0 ? base * dividendRate / 365.0 - base * managementFeeRate / 365.0 : 0.0;
    std::vector<MetricResult> out;
    Figures figures(out);
    figures.add(makeFundMetric(Metric::THEORETICAL_CARRY, fund_adapter::kNaN,
                               "Theoretical Carry (Daily Dividend - Management Fee)", "currency"),
                [&]() -> FigureValue {
                    // A value that overflows carries nothing that can be stated.
                    if (std::isinf(base))
                        return FigureValue::failed(detail::concat("no finite value: the price ",
                                                                  effectiveFundPrice(*m_product), " times ",
                                                                  m_product->getNotional(), " units overflows"));
                    return carry;
                });
    return out;
}

// ---- valuation ----

MetricResult FundAdapter::makeFundMetric(Metric metric, double value, const std::string& description,
                                         const std::string& unit, const std::string& label) const {
    return metrics::makeMetricResult(metric, value, description, unit,
                                     MetricRecordSpec()
                                         .currency(kDefaultCurrency)
                                         .measureCurrency(kDefaultCurrency)
                                         .bucket("TOTAL", label)
                                         .riskClass("FUND")
                                         .riskFactor(isValueMetric(metric) ? std::string() : getUnderlying()));
}

// The fund's own price, replaced by 1.0 for a money-market category even when a positive price
// exists, and otherwise completed from the data provider. The result can still be 0 or NaN if no
// source answers, and the trade price is left to the callers. The product must be set.
double FundAdapter::valuationPrice() const {
    double p = effectiveFundPrice(*m_product);
    if (fund_adapter::isMoneyMarket(m_fundCategory)) p = 1.0;
    const std::string code = getUnderlying();
    if (!(p > 0.0) && m_priceDataProvider && !code.empty()) {
        // A yield is rejected because it is not a price per unit. A missing quote, a yield and a
        // value at or below 0 all become 0, so one test covers every kind of no answer.
        auto ask = [&](const std::string& key) -> double {
            const std::optional<PriceQuote> quote = m_priceDataProvider->getQuote(key, "FUND", m_valuationDate);
            return quote && !quote->is_yield && quote->value > 0.0 ? quote->value : 0.0;
        };
        double answer = ask(code);
        const std::size_t dot = code.rfind('.');
        // The second try drops what follows the last dot: "ABC.XY" is asked again as "ABC". A code
        // that ends in a dot is not shortened.
        if (!(answer > 0.0) && dot != std::string::npos && dot + 1 < code.size()) answer = ask(code.substr(0, dot));
        if (answer > 0.0) p = answer;
    }
    return p;
}

namespace {

// A price no value can be made of (a source answering inf, or a price whose value overflows) is no
// valuation, on every record that reads it: the reason, or empty where the value is finite.
std::string overflowReason(double price, double units) {
    // No units or no positive price gives no reason here, since that case is reported as a missing
    // price elsewhere. NaN fails the comparisons as well and so passes through.
    if (!(units > 0.0 && price > 0.0) || std::isfinite(price * units)) return std::string();
    return detail::concat("no finite value: the price ", price,
                          " (from the nav, market price, quote or trade price) times ", units,
                          " units is not a finite number");
}

// A price per unit from a source that answered infinity is none.
FigureValue finitePrice(double price) {
    // NaN is refused here along with infinity, as neither is finite.
    if (!std::isfinite(price)) return FigureValue::failed(detail::concat("no finite value: the price is ", price));
    return price;
}

} // namespace

// Works out the price, value and cost once, then adds the records that apply. PV, market value,
// weight, fair value and both P&L records are always declared and carry a reason when no value
// exists; the others are added only when their input is present.
std::vector<MetricResult> FundAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const Fund& fund = *m_product;
    const int method = fund.getPricingMethod();
    const double nav = fund.getNAV();
    const double tradePrice = fund.getTradePrice();
    const double p = valuationPrice();
    // p is a real valuation price and v the price actually used, which may be the trade price.
    // Records that must not rest on cost, such as MARKET_PRICE and the daily return, test p
    // instead of v.
    const double v = p > 0.0 ? p : tradePrice;
    const double l = getNotional();
    const double s = directionSign(getDirection());
    const double mv = (l > 0.0 && v > 0.0) ? v * l * s : 0.0;
    double pv = signedFundPv(fund);
    // signedFundPv knows neither provider quotes nor the trade price and gives 0 without a price
    // of its own. The market value, built from v, then stands in, so PV and market value agree for
    // such a position.
    if (pv == 0.0 && l > 0.0 && v > 0.0) pv = mv;
    // The cost is kept without a sign, unlike mv, and is multiplied by s where the two meet.
    const double y = (l > 0.0 && tradePrice > 0.0) ? tradePrice * l : 0.0;
    const std::string code = getUnderlying();

    // Units held but no price at all (the NAV never given, no market, quoted or trade price): the
    // value is unknown, never 0, so that a portfolio does not sum it as a valued position.
    const bool unpriced = l > 0.0 && !(v > 0.0) && !std::isnan(v);
    const char* const noPrice = "no price: the fund's nav was never given (setNAV) and it has no market or trade price";
    const std::string overflowText = overflowReason(v, l);
    const bool overflow = !overflowText.empty();
    // No NAV, market price or quote: the position stands at what it cost, which is no valuation.
    const bool atTradePrice = !(p > 0.0) && tradePrice > 0.0;
    // Overflow is tested before the trade price case, because an infinite value must fail outright
    // and not appear as a degraded number.
    auto atCost = [atTradePrice, overflow, &overflowText](double value) -> FigureValue {
        if (overflow) return FigureValue::failed(overflowText);
        if (!atTradePrice) return value;
        return FigureValue::degraded(value,
                                     "valued at the trade price: the fund has no nav (setNAV), market price or quote, "
                                     "so its value is its cost and its unrealised P&L 0 by construction");
    };
    auto valued = [&](double value) -> FigureValue {
        if (unpriced) return FigureValue::failed(noPrice);
        return atCost(value);
    };
    constexpr double kNaN = fund_adapter::kNaN;
    Figures figures(out);
    figures.add(makeFundMetric(Metric::PV, kNaN, "Present Value (signed: long>0, short<0)", "currency"),
                [&] { return valued(pv); });
    figures.add(makeFundMetric(Metric::MARKET_VALUE, kNaN, "Market Value", "currency"), [&] { return valued(mv); });
    figures.add(makeFundMetric(Metric::AGGREGATION_WEIGHT, kNaN, "Aggregation Weight (Market Value)", "currency"),
                [&] { return valued(mv); });
    // The fair value per unit: the price the pricing method names, else the price it falls back to.
    const bool byNav = method == 1 && nav > 0.0;
    const bool byMarket = method == 2 && p > 0.0;
    MetricResult fairValue =
        byNav      ? makeFundMetric(Metric::FAIR_VALUE, kNaN, "NAV (Net Asset Value)", "currency", "NAV")
        : byMarket ? makeFundMetric(Metric::FAIR_VALUE, kNaN, "Fair Value (Market Price)", "currency", "MARKET_PRICE")
        : method == 1 ? makeFundMetric(Metric::FAIR_VALUE, kNaN, "Fair Value (Fallback)", "currency", "MARKET_PRICE")
        : method == 2 ? makeFundMetric(Metric::FAIR_VALUE, kNaN, "Fair Value (Fallback)", "currency", "NAV")
                      : makeFundMetric(Metric::FAIR_VALUE, kNaN, "Fair Value (Current Price)", "currency",
                                       p > 0.0 ? "MARKET_PRICE" : "PRICE");
    figures.add(std::move(fairValue), [&]() -> FigureValue {
        // No NAV and no other price: the fair value per unit is as unknown as the position's value.
        if (!(v > 0.0) && !std::isnan(v)) return FigureValue::failed(noPrice);
        return atCost(byNav ? nav : byMarket ? p : v);
    });
    if (p > 0.0)
        figures.add(makeFundMetric(Metric::MARKET_PRICE, kNaN, method == 1 ? "NAV (Net Asset Value)" : "Market Price",
                                   "currency", method == 1 ? "NAV" : "MARKET_PRICE"),
                    [&] { return atCost(p); });
    // The date travels as a plain number, 20240315 for 15 March 2024. An unreadable date gives 0
    // and so no record.
    const double tradeDate = fund_adapter::tradeDateNumber(m_tradeDate);
    if (tradeDate > 0.0)
        figures.add(makeFundMetric(Metric::TRADE_DATE, kNaN, "Trade Date (Latest Buy Date)", "date"),
                    [&] { return tradeDate; });
    if (l > 0.0)
        figures.add(makeFundMetric(Metric::QUANTITY, kNaN, "Quantity (Notional, signed)", "shares"),
                    [&] { return s * l; });
    if (y > 0.0) figures.add(makeFundMetric(Metric::COST_BASIS, kNaN, "Cost Basis", "currency"), [&] { return y; });
    if (tradePrice > 0.0)
        figures.add(makeFundMetric(Metric::TRADE_PRICE, kNaN, "Trade Price", "currency"), [&] { return tradePrice; });
    if (y > 0.0)
        figures.add(makeFundMetric(Metric::CLEAN_COST_BASIS, kNaN, "Clean Cost Basis", "currency"), [&] { return y; });
    if (mv != 0.0)
        figures.add(makeFundMetric(Metric::CLEAN_MARKET_VALUE, kNaN, "Clean Market Value", "currency"),
                    [&] { return atCost(mv); });
    // Market value less signed cost. For 1000 units short, sold at 1.0 and now at 1.2, mv is -1200
    // and s * y is -1000, which leaves a loss of 200.
    figures.add(makeFundMetric(Metric::UNREALIZED_PNL, kNaN, "Unrealized PnL (Valuation Gain/Loss)", "currency"),
                [&]() -> FigureValue {
                    if (unpriced) return FigureValue::failed(noPrice);
                    if (overflow) return FigureValue::failed(overflowText);
                    // Without a cost basis the whole market value reads as gain: say so rather than
                    // pass it as P&L.
                    if (!(y > 0.0) && mv != 0.0)
                        return FigureValue::degraded(mv - s * y, "no cost basis (trade price or quantity missing): "
                                                                 "the market value stands for the unrealised P&L");
                    return atCost(mv - s * y);
                });
    figures.add(makeFundMetric(Metric::RPNL, kNaN, "Realized PnL", "currency"),
                [&] { return trade_state_.initialized ? trade_state_.realized_pnl : 0.0; });

    // Needs p and not v: measuring a trade price against yesterday's close would not be a daily
    // return.
    if (m_marketDataSnapshot && !m_valuationDate.empty() && p > 0.0 && !code.empty()) {
        // The daily return is optional when there is no earlier close; a lookup that fails says so.
        figures.add(makeFundMetric(Metric::PRICE_CHANGE_RATE, kNaN,
                                   "Daily Return (\xe6\x97\xa5\xe6\xb6\xa8\xe8\xb7\x8c\xe5\xb9\x85)", "pct"),
                    "the previous close could not be read", [&]() -> FigureValue {
                        const Date valuation(m_valuationDate);
                        // This is the calendar day before, not the business day before, so a
                        // Monday asks for the close with Sunday's date.
                        const Date previous(valuation.SerialNumber() - 1);
                        const double close = m_marketDataSnapshot->getClosePrice(code, previous.ToString("-"));
                        if (!(close > 0.0)) return FigureValue::absent("no earlier close: no daily return");
                        // The result is a fraction: 1.05 against a close of 1.00 gives 0.05. The
                        // test above has already ruled out division by 0.
                        return (p - close) / close;
                    });
    }
    if (m_marketDataSnapshot && !code.empty()) {
        const valuation::MarketDataSnapshot& snapshot = *m_marketDataSnapshot;
        // Cuts at the first dot, while valuationPrice cuts at the last: "A.B.C" is "A" here and
        // "A.B" there. A code without a dot stays whole, as find then returns npos.
        const std::string plain = code.substr(0, code.find('.'));
        // A rate the snapshot does not hold (negative) gives no record.
        auto rate = [](double r) -> FigureValue {
            // Written as a negated comparison so that NaN counts as no rate too. A rate of 0 is
            // genuine and gives a record.
            if (!(r >= 0.0)) return FigureValue::absent("the snapshot holds no such rate");
            return r;
        };
        figures.add(
            makeFundMetric(Metric::MANAGEMENT_FEE_RATE, kNaN, "Management Fee Rate (\xe5\xb9\xb4\xe5\x8c\x96)", "pct"),
            "the management fee rate could not be read", [&] { return rate(snapshot.getManagementFeeRate(plain)); });
        figures.add(makeFundMetric(Metric::SUBSCRIPTION_FEE_RATE, kNaN,
                                   "Subscription Fee Rate (\xe7\x94\xb3\xe8\xb4\xad\xe8\xb4\xb9\xe7\x8e\x87)", "pct"),
                    "the subscription fee rate could not be read",
                    [&] { return rate(snapshot.getSubscriptionFeeRate(plain)); });
        figures.add(makeFundMetric(Metric::REDEMPTION_FEE_RATE, kNaN,
                                   "Redemption Fee Rate (\xe8\xb5\x8e\xe5\x9b\x9e\xe8\xb4\xb9\xe7\x8e\x87)", "pct"),
                    "the redemption fee rate could not be read",
                    [&] { return rate(snapshot.getRedemptionFeeRate(plain)); });
        figures.add(makeFundMetric(Metric::ACCUMULATED_NAV, kNaN,
                                   "Accumulated NAV (\xe7\xb4\xaf\xe8\xae\xa1\xe5\x87\x80\xe5\x80\xbc)", "currency"),
                    "the accumulated nav could not be read", [&]() -> FigureValue {
                        const std::optional<double> accumulated = snapshot.getAccumulatedNav(plain);
                        if (!accumulated) return FigureValue::absent("the snapshot holds no accumulated nav");
                        return *accumulated;
                    });
    }
    // The cost per unit held; a short's is no average cost. Without a cost basis, the trade price.
    const bool costed = y > 0.0 && l > 0.0;
    // For a short the signed cost is negative, so this test fails, and the branch below is closed
    // as well because a cost basis exists; a short therefore gets no average cost. The trade price
    // is used only where no quantity is held.
    if (costed && y / l * s > 0.0)
        figures.add(makeFundMetric(Metric::AVERAGE_COST, kNaN,
                                   "Average Cost (\xe6\x8c\x81\xe4\xbb\x93\xe5\x9d\x87\xe4\xbb\xb7)", "currency"),
                    [&] { return y / l * s; });
    else if (!costed && tradePrice > 0.0)
        figures.add(makeFundMetric(Metric::AVERAGE_COST, kNaN,
                                   "Average Cost (\xe6\x8c\x81\xe4\xbb\x93\xe5\x9d\x87\xe4\xbb\xb7, from TradePrice)",
                                   "currency"),
                    [&] { return tradePrice; });
    // The trade price is left out on purpose of the record: without a nav, market price or quote
    // there is no CURRENT_NAV at all.
    const double current = method == 1 ? (nav > 0.0 ? nav : p) : (p > 0.0 ? p : nav);
    if (current > 0.0)
        figures.add(makeFundMetric(Metric::CURRENT_NAV, kNaN,
                                   "Current NAV (\xe5\xbd\x93\xe5\x89\x8d\xe5\x87\x80\xe5\x80\xbc)", "currency"),
                    [&] { return finitePrice(current); });
    return out;
}

// ---- risk ----

FundVaRCalculator::VaRConfig FundAdapter::defaultVaRConfig() const {
    FundVaRCalculator::VaRConfig config;
    if (trade_var_config_.initialized) {
        config.confidence_level =
            checkedConfidence(trade_var_config_.confidence_level, config.confidence_level, "confidence_level");
        if (trade_var_config_.mc_paths >= 1) config.num_simulations = trade_var_config_.mc_paths;
        if (!trade_var_config_.horizon.empty()) config.horizons = {Period(trade_var_config_.horizon)};
    }
    return config;
}

// Produces one record for each pair of confidence level and horizon, for VaR, ES and PFE alike.
// The records are declared before anything is simulated, so a failed simulation leaves a record
// with its reason instead of a gap.
std::vector<MetricResult> FundAdapter::monteCarloRecords(Metric metric, const char* word, const std::string& riskClass,
                                                         const FundVaRCalculator::VaRConfig& base,
                                                         const std::vector<double>& levels) const {
    std::vector<MetricResult> out;
    const Date today = positionToday();
    const std::vector<Period> horizons = simulatedHorizons(base.horizons);
    Figures figures(out);
    for (double level : levels) {
        // Each level works on its own copy of the configuration. The callback below captures this
        // copy by reference, so it has to run before the loop moves on.
        FundVaRCalculator::VaRConfig config = base;
        config.confidence_level = level;
        const std::string p = confidenceLevelLabel(level);
        // One record a horizon, in the order of the calculators' maps, equal horizons once.
        std::vector<MetricResult> declared;
        declared.reserve(horizons.size());
        for (const Period& h : horizons) {
            MetricResult& r = declared.emplace_back(positionHorizonRecord(
                metric, fund_adapter::kNaN, std::string(word) + " at " + h.ToString() + " (" + p + "%)",
                h.ToString() + ":" + p, riskClass));
            r.confidence_level = level;
        }
        // The callback must return as many figures as there are horizons, in the same order,
        // because nothing but position links a figure to its declared record. Each path through it
        // therefore fills one entry per horizon.
        figures.family(std::move(declared), [&] {
            std::vector<FigureValue> got;
            // The simulation starts from the NAV: without one, units held would show no risk at all. Like
            // DELTA, each figure is then missing, never a loss of 0.
            const double spot = getSpotPrice();
            const bool navMissing = getNotional() > 0.0 && !(spot > 0.0) && !std::isnan(spot);
            static constexpr const char* kNoNav =
                "no price: the fund's nav was never given (setNAV) and it has no market price";
            got.reserve(horizons.size());
            // Without a volatility there is nothing to simulate, and the simulation drifts at the
            // fund's discount rate: without either each figure is reported as missing, never dropped.
            const std::string overflow = overflowReason(spot, getNotional());
            // The first missing input is the one reported, starting with the volatility. The
            // pointer may refer to the text inside overflow, so that string must stay in scope
            // until the figures are built.
            const char* missing = !fund_adapter::volatilityGiven(config.volatility)
                                      ? "volatility not set: setVolatility takes the annual volatility (> 0)"
                                  : !m_discountCurve  ? "Discount curve not set for fund: the simulation has no drift"
                                  : navMissing        ? kNoNav
                                  : !overflow.empty() ? overflow.c_str()
                                                      : nullptr;
            if (missing != nullptr) {
                got.assign(horizons.size(), FigureValue::failed(missing));
                return got;
            }
            // One call covers all horizons of this level. The map is read by horizon rather than
            // by position, so a horizon absent from it becomes a failed figure and does not shift
            // the others.
            const std::map<Period, double> values = monteCarloCurve<FundVaRFamily>(metric, config, *this, today);
            for (const Period& h : horizons) {
                const auto it = values.find(h);
                if (it == values.end())
                    got.push_back(FigureValue::failed("the simulation of this horizon failed"));
                else if (std::isnan(it->second))
                    got.push_back(FigureValue::failed(
                        "the simulation gave no number: an input (volatility, NAV or price, quantity) is NaN"));
                else if (std::isinf(it->second))
                    got.push_back(FigureValue::failed(detail::concat("the simulation gave no finite number (",
                                                                     it->second, ") from the price ", spot, " times ",
                                                                     getNotional(), " units")));
                else
                    got.push_back(it->second);
            }
            return got;
        });
    }
    return out;
}

// Adds delta and gamma first, then VaR, ES and the figures that belong to the fund's category. The
// order matters: the VaR block may create the calculator that the ES block reads. The method is
// const, yet it replaces m_varCalculator, which stays for later calls.
std::vector<MetricResult> FundAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    const BumpSpec bump(isETF() && getMarketPrice() > 0.0 ? "MARKET_PRICE" : "NAV", "RELATIVE", "PCT", 0.01);
    auto sensitivity = [&](Metric metric, const char* description) {
        MetricResult r = makeFundMetric(metric, fund_adapter::kNaN, description, "currency");
        r.bump_spec = bump;
        return r;
    };
    Figures figures(out);
    // The cash exposure, signed by direction: 1000 units short at 1.2 give -1200.
    figures.add(sensitivity(Metric::DELTA, "Delta (Cash = Qty \xc3\x97 NAV/Price)"), [&]() -> FigureValue {
        const double spot = getSpotPrice();
        // Units held at a NAV not known have an exposure nobody can state: never a delta of 0.
        if (getNotional() > 0.0 && !(spot > 0.0) && !std::isnan(spot))
            return FigureValue::failed("no price: the fund's nav was never given (setNAV) and it has no market price");
        const std::string overflow = overflowReason(spot, getNotional());
        if (!overflow.empty()) return FigureValue::failed(overflow);
        return getNotional() * directionSign(getDirection()) * spot;
    });
    // The position's value is units times price, a straight line in the price, so its second
    // derivative is 0.
    figures.add(sensitivity(Metric::GAMMA, "Gamma"), [] { return 0.0; });
    // A NaN volatility goes on to NaN figures (flagged); a volatility never given leaves each
    // enabled VaR and ES figure as NaN with the reason, and ends the list.
    const bool volatilityGiven = fund_adapter::volatilityGiven(m_volatility);
    if (m_monteCarloConfig.varEnabled) {
        // An existing calculator's configuration wins over the trade's settings, so
        // trade_var_config_ counts only until the first calculator is built. Volatility and
        // liquidity are overwritten each time, which keeps the setters effective.
        FundVaRCalculator::VaRConfig config = m_varCalculator ? m_varCalculator->config : defaultVaRConfig();
        config.volatility = m_volatility;
        config.liquidity = m_liquidityAdjustment;
        if (volatilityGiven) m_varCalculator = std::make_shared<FundVaRCalculator>(config);
        const auto records = monteCarloRecords(Metric::VAR, "VaR", "FUND", config, m_varConfidenceLevels);
        out.insert(out.end(), records.begin(), records.end());
    }
    // ES takes its horizons and path count from the VaR calculator, built just above or left by an
    // earlier call. The second condition covers a volatility never given: no calculator need exist
    // then, but with VaR enabled the ES records still appear with their reason.
    if (m_monteCarloConfig.esEnabled && (m_varCalculator || (!volatilityGiven && m_monteCarloConfig.varEnabled))) {
        FundVaRCalculator::VaRConfig config = m_varCalculator ? m_varCalculator->config : defaultVaRConfig();
        config.volatility = m_volatility;
        const auto records = monteCarloRecords(Metric::ES, "ES", "FUND", config, m_esConfidenceLevels);
        out.insert(out.end(), records.begin(), records.end());
    }
    if (!volatilityGiven) return out;

    // An explicit category goes before the classification. The comparisons below need the exact
    // upper-case words, so "equity" adds no records, unlike the money-market test, which ignores
    // case.
    const std::string category = m_fundCategory.empty() ? getClassification("CATEGORY") : m_fundCategory;
    constexpr double kNaN = fund_adapter::kNaN;
    if (category == "EQUITY" || category == "STOCK") {
        figures.add(
            makeFundMetric(Metric::BETA, kNaN, "Beta (\xe8\xb4\x9d\xe5\xa1\x94\xe7\xb3\xbb\xe6\x95\xb0)", "fraction"),
            [&] { return m_beta; });
        figures.add(makeFundMetric(Metric::FUND_VOLATILITY, kNaN,
                                   "Volatility (\xe5\xb9\xb4\xe5\x8c\x96\xe6\xb3\xa2\xe5\x8a\xa8\xe7\x8e\x87)", "pct"),
                    [&] { return m_fundVolatility; });
        figures.add(makeFundMetric(Metric::SORTINO_RATIO, kNaN,
                                   "Sortino Ratio (\xe7\xb4\xa2\xe6\x8f\x90\xe8\xaf\xba\xe6\xaf\x94\xe7\x8e\x87)",
                                   "fraction"),
                    [&] { return m_sortinoRatio; });
        figures.add(makeFundMetric(Metric::ALPHA, kNaN,
                                   "Alpha (\xe9\x98\xbf\xe5\xb0\x94\xe6\xb3\x95\xe7\xb3\xbb\xe6\x95\xb0)", "fraction"),
                    [&] { return m_alpha; });
    } else if (category == "BOND" || category == "FIXED_INCOME") {
        figures.add(makeFundMetric(Metric::DURATION, kNaN, "Duration (\xe4\xb9\x85\xe6\x9c\x9f, \xe5\xb9\xb4)", "year"),
                    [&] { return m_fundDuration; });
        figures.add(makeFundMetric(Metric::CONVEXITY, kNaN, "Convexity (\xe5\x87\xb8\xe6\x80\xa7)", "year_per_bp"),
                    [&] { return m_fundConvexity; });
    }
    return out;
}

// Returns an empty list when PFE is switched off, and otherwise simulates with risk class CREDIT.
// The configuration comes from the previous PFE calculator or from the defaults; the trade's VaR
// settings are not consulted.
std::vector<MetricResult> FundAdapter::calculateCreditRiskMetrics() const {
    if (!m_product || !m_monteCarloConfig.pfeEnabled) return {};
    FundVaRCalculator::VaRConfig base;
    if (m_pfeCalculator) base = m_pfeCalculator->config;
    base.volatility = m_volatility;
    base.liquidity = m_liquidityAdjustment;
    // A volatility never given: each PFE figure is NaN with the reason.
    if (!fund_adapter::volatilityGiven(m_volatility))
        return monteCarloRecords(Metric::PFE, "PFE", "CREDIT", base, m_pfeConfidenceLevels);
    // Built only once a volatility exists, so a call without one leaves any earlier calculator as
    // it was. The new one keeps this configuration as the starting point of the next call.
    m_pfeCalculator = std::make_shared<FundPFECalculator>(base);
    return monteCarloRecords(Metric::PFE, "PFE", "CREDIT", m_pfeCalculator->config, m_pfeConfidenceLevels);
}

} // namespace metrics
} // namespace kez
