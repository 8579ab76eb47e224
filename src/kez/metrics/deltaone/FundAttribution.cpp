// The fund adapter's P&L attribution: holding window, day, horizons, since trade, ETF tracking,
// bond-fund effects and the unified records.

#include "kez/metrics/deltaone/FundAdapter.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/SnapshotAttribution.hpp"
#include "kez/options/Fund.hpp"

#include <nlohmann/json.hpp>

#include <cctype>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace fund_attribution {

const char* const kTimeCarryDetail =
    "no carry model: one tenth of the price change stands for the carry";

// The record of FundAdapter::makeFundMetric (CNY, risk class FUND, the fund code as risk factor, a
// total bucket), filled in place: a metric record is heavy to move.
void fillFundRecord(MetricResult& r, const std::string& code, Metric metric, double value, std::string description,
                    const std::string& unit) {
    r.setMetric(metric);
    r.value = value;
    r.description = std::move(description);
    // "fraction" is no unit the parser knows: a currency amount, as it reads every unknown text.
    r.unit_code = unit == "currency" || unit == "fraction" ? UnitCode::CCY : parseUnitCode(unit);
    r.unit_raw = unit;
    r.currency = kDefaultCurrency;
    r.risk_class = "FUND";
    if (!isValueMetric(metric)) r.risk_factor_id = code;
    r.measure_currency = kDefaultCurrency;
    r.value_measure_ccy = value;
}

// That record built at the end of the list.
MetricResult& addFundRecord(std::vector<MetricResult>& out, const std::string& code, Metric metric, double value,
                            std::string description, const std::string& unit) {
    MetricResult& r = out.emplace_back();
    fillFundRecord(r, code, metric, value, std::move(description), unit);
    return r;
}

// That record declared for a figure: laid out in the sink, its value NaN until the figure gives it.
struct FundFigure {
    const std::string& code;
    Metric metric;
    const char* description;
    const char* unit;
    // The component bucket, when the record has one.
    const char* component = nullptr;
    MetricResult& into(MetricRecordSink& sink) const {
        MetricResult& r = sink.add(MetricResult());
        fillFundRecord(r, code, metric, std::numeric_limits<double>::quiet_NaN(), description, unit);
        if (component != nullptr) r.bucket_spec = BucketSpec("BY_COMPONENT", "COMPONENT", component);
        return r;
    }
};

void setBucket(MetricResult& r, const char* schema, const char* type, const std::string& value) {
    r.bucket_spec = BucketSpec(schema, type, value);
}

bool allDigits(const std::string& text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// A date text read at fixed places (year 1-4, month 6-7, day 9-10), an eight-character text first
// rewritten from YYYYMMDD; none when it does not read as a calendar day.
std::optional<Date> fixedPlaceDate(std::string text) {
    if (text.size() == 8) text = text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
    if (text.size() < 10) return std::nullopt;
    const std::string year = text.substr(0, 4), month = text.substr(5, 2), day = text.substr(8, 2);
    if (!allDigits(year) || !allDigits(month) || !allDigits(day)) return std::nullopt;
    try {
        return Date(std::stoi(day), std::stoi(month), std::stoi(year));
    } catch (const char*) {
        return std::nullopt; // the date's own failures (no such day, year out of range) are bare texts
    }
}

// Whole calendar days from one date text to another; 0 when either does not read.
long dayCount(const std::string& from, const std::string& to) {
    const std::optional<Date> a = fixedPlaceDate(from), b = fixedPlaceDate(to);
    if (!a || !b) return 0;
    return static_cast<long>(b->SerialNumber()) - static_cast<long>(a->SerialNumber());
}

// The date of a key-rate tenor: "O/N" the next day, else a whole count of days, weeks, months or
// years (either case). Anything else names no tenor.
Date tenorDate(const Date& t, const std::string& tenor) {
    if (tenor == "O/N") return t.Advance(1, Days);
    if (tenor.size() >= 2) {
        const std::string count = tenor.substr(0, tenor.size() - 1);
        const char unit = static_cast<char>(std::toupper(static_cast<unsigned char>(tenor.back())));
        if (allDigits(count) && count.size() <= 5) {
            const int n = std::stoi(count);
            switch (unit) {
            case 'D': return t.Advance(n, Days);
            case 'W': return t.Advance(n, Weeks);
            case 'M': return t.Advance(n, Months);
            case 'Y': return t.Advance(n, Years);
            default: break;
            }
        }
    }
    throw std::invalid_argument("FundAdapter::calculateBondETFAttribution: key-rate tenor '" + tenor +
                                "' is not O/N or a whole number of D, W, M or Y");
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Records from `from` on that hold no number because the position has no current value: flagged
// with the reason, never NaN marked NORMAL.
void flagUnvalued(std::vector<MetricResult>& out, std::size_t from, const std::string& reason) {
    if (reason.empty()) return;
    for (std::size_t i = from; i < out.size(); ++i)
        if (!std::isfinite(out[i].value) && out[i].provenance == MetricProvenance::NORMAL)
            setProvenance(out[i], MetricProvenance::ERROR_FALLBACK, reason);
}

// A snapshot that quotes the fund at NaN is refused by name: a NaN start value would otherwise
// travel into every horizon figure.
void requireReadableQuote(const valuation::MarketDataSnapshot& snapshot, const std::string& code,
                          const std::string& horizonKey) {
    if (code.empty()) return;
    for (const std::string& key : {code, "FC_" + code}) {
        const auto it = snapshot.fund_quotes_.find(key);
        if (it == snapshot.fund_quotes_.end()) continue;
        const nlohmann::json* price = &it->second;
        if (it->second.is_object()) {
            const auto p = it->second.find("price");
            if (p == it->second.end()) return;
            price = &*p;
        }
        if (price->is_number_float() && std::isnan(price->get<double>()))
            throw std::invalid_argument("FundAdapter: the snapshot of horizon '" + horizonKey + "' quotes '" + key +
                                        "' at NaN");
        return;
    }
}

} // namespace fund_attribution
} // namespace

void FundAdapter::setBucketSnapshots(const boost::shared_ptr<SnapshotMap>& snapshots) {
    m_bucketSnapshots = snapshots;
    m_bucketSnapshotsVersion = nextSnapshotMapVersion();
}

bool FundAdapter::tradeDateValue(const std::string& tradeDate, double& value) const {
    if (!m_product) return false;
    const double q = getNotional();
    const double s = directionSign(getDirection());
    const double tradePrice = m_product->getTradePrice();
    if (q > 0.0 && tradePrice > 0.0) {
        value = tradePrice * q * s;
        return true;
    }
    if (trade_state_.has_trade_pv) {
        value = trade_state_.trade_pv;
        return true;
    }
    if (m_marketDataSnapshot && !tradeDate.empty()) {
        const double close = m_marketDataSnapshot->getClosePrice(getUnderlying(), tradeDate);
        if (close > 0.0) {
            value = close * q * s;
            return true;
        }
    }
    return false;
}

void FundAdapter::appendHorizonRecords(std::vector<MetricResult>& out, const std::string& label, double startValue,
                                       double endValue) const {
    const double change = endValue - startValue;
    const std::string code = getUnderlying();
    auto add = [&](Metric metric, double value, const char* word) -> MetricResult& {
        MetricResult& r =
            fund_attribution::addFundRecord(out, code, metric, value, word + (" (" + label + ")"), "currency");
        fund_attribution::setBucket(r, "BY_HORIZON", "HORIZON", label);
        return r;
    };
    if (label != "DAILY") add(Metric::HORIZON_PNL, change, "Horizon PnL");
    add(Metric::PRICE_CHANGE_PNL, change, "Price Change PnL");
    if (startValue > 0.0)
        setProvenance(add(Metric::TIME_CARRY_PNL, startValue * (change / startValue) * 0.1, "Time Carry PnL"),
                      MetricProvenance::PLACEHOLDER, fund_attribution::kTimeCarryDetail);
    add(Metric::TRANSACTION_COST_PNL, 0.0, "Transaction Cost PnL");
}

std::vector<MetricResult> FundAdapter::calculateHorizonPnL(const std::string& label,
                                                           const valuation::MarketDataSnapshot& startSnapshot,
                                                           const valuation::MarketDataSnapshot& currentSnapshot) const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    appendHorizonRecords(out, label, pvUnderSnapshot(startSnapshot), pvUnderSnapshot(currentSnapshot));
    fund_attribution::flagUnvalued(out, 0, noCurrentValueReason());
    return out;
}

void FundAdapter::appendHorizonSection(std::vector<MetricResult>& out, double currentPrice) const {
    if (!m_bucketSnapshots || m_bucketSnapshots->empty()) return;
    const SnapshotMap& map = *m_bucketSnapshots;
    const std::string code = getUnderlying();
    // The current state as a snapshot quoting the fund at the current price.
    const double endValue = noCurrentValueReason().empty()
                                ? currentPrice * getNotional() * directionSign(getDirection())
                                : fund_attribution::kNaN;

    // An unreadable trade date leaves every keyed snapshot in place.
    const std::optional<Date> trade = readDateText(m_tradeDate);
    // The since-trade window is measured once, from the trade-date value (calculateHoldingPeriodAttribution).
    double unused = 0.0;
    const bool holdingReported = !m_tradeDate.empty() && !m_valuationDate.empty() && tradeDateValue(m_tradeDate, unused);

    for (const auto& horizon : getEffectiveHorizons()) {
        if (holdingReported && horizon.first == "SINCE_TRADE") continue;
        const auto it = map.find(horizon.second);
        if (it == map.end() || !it->second) continue;
        const valuation::MarketDataSnapshot* start = it->second.get();
        if (!start->valuation_date_.empty()) {
            const std::optional<Date> startDate = readDateText(start->valuation_date_);
            if (!startDate) continue; // a start that cannot be dated starts no horizon
            if (trade && *startDate < *trade) {
                const std::optional<std::string> nearest = nearestSnapshotKey(
                    map, m_bucketSnapshotsVersion, m_tradeDate, *trade,
                    [](const valuation::MarketDataSnapshot& s) -> const std::string& { return s.valuation_date_; });
                if (!nearest) continue;
                start = map.find(*nearest)->second.get();
            }
        }
        fund_attribution::requireReadableQuote(*start, code, horizon.second);
        appendHorizonRecords(out, horizon.first, pvUnderSnapshot(*start), endValue);
    }
}

std::vector<MetricResult> FundAdapter::calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                         const std::string& endDate) const {
    std::vector<MetricResult> out;
    if (startDate.empty() || endDate.empty() || !m_product) return out;
    double start = 0.0;
    if (!tradeDateValue(startDate, start)) return out;
    const double q = getNotional();
    // Units at no price have no current value: the window's P&L is unknown, not minus its start.
    const std::string unvalued = noCurrentValueReason();
    const double v =
        unvalued.empty() ? this->currentPrice() * q * directionSign(getDirection()) : fund_attribution::kNaN;
    const double h = v - start;
    const std::string code = getUnderlying();
    for (const auto& [metric, word] : {std::pair<Metric, const char*>{Metric::HORIZON_PNL, "Horizon PnL (SINCE_TRADE)"},
                                       {Metric::PRICE_CHANGE_PNL, "Price Change PnL (SINCE_TRADE)"}})
        fund_attribution::setBucket(fund_attribution::addFundRecord(out, code, metric, h, word, "currency"),
                                    "BY_HORIZON", "HORIZON", "SINCE_TRADE");
    fund_attribution::flagUnvalued(out, 0, unvalued);
    return out;
}

std::vector<MetricResult> FundAdapter::calculateBondETFAttribution() const {
    std::vector<MetricResult> out;
    if (!m_product || !m_discountCurve || !(m_duration > 0.0)) return out;
    const std::string code = getUnderlying();
    const double d = m_duration;
    const YieldCurve& c = *m_discountCurve;
    // The dates every figure reads: the valuation date, the duration horizon and the key-rate
    // tenors. Without the previous state or curves, or with a date that does not read, each figure
    // stands in naming what is missing.
    struct Dates {
        Date t, h;
        std::vector<std::pair<Date, double>> tenors;
    };
    FigureInput dates([&] {
        if (!m_hasPrevState) throw std::invalid_argument("the previous state is not set (setPreviousState)");
        if (!m_prevMarketCurve2)
            throw std::invalid_argument("the previous day's curves are not set (setPreviousMarketData)");
        // Without trade dates the effects are read at the fund's own reference date.
        std::optional<Date> valuation;
        if (m_valuationDate.empty())
            valuation = m_product->getReferenceDate();
        else
            valuation = readDateText(m_valuationDate);
        if (!valuation || valuation->IsNull())
            throw std::invalid_argument("FundAdapter::calculateBondETFAttribution: valuation date '" + m_valuationDate +
                                        "' does not read as a date");
        Dates in;
        in.t = *valuation;
        in.tenors.reserve(m_krd.size());
        for (const auto& [tenor, krd] : m_krd) {
            std::optional<Date> date;
            try {
                date = fund_attribution::tenorDate(in.t, tenor);
            } catch (const char*) {
                continue; // a tenor beyond the calendar's range takes no part (the date's bare text)
            }
            in.tenors.emplace_back(*date, krd);
        }
        try {
            in.h = in.t.Advance(static_cast<std::int32_t>(std::trunc(d * 365.0)), Days);
        } catch (const char* text) {
            throw std::invalid_argument(std::string("FundAdapter::calculateBondETFAttribution: horizon date: ") + text);
        }
        return in;
    });
    const auto declared = [&code](Metric metric, const char* description) {
        return fund_attribution::FundFigure{code, metric, description, "fraction"};
    };
    // Every figure reads the par rates at the duration horizon; a figure's record then says which
    // read failed it.
    const char* failedRead = "";
    Figures figures(out);
    figures.onFailure([&failedRead](const std::string& text) {
        if (*failedRead == '\0') return "Bond ETF effects: " + text;
        return std::string("Bond ETF effects: ") + failedRead + ": " + text;
    });
    const auto inputs = [&]() -> const Dates& {
        failedRead = "";
        return dates();
    };
    FigureInput rates([&] {
        const Date& h = dates().h;
        return std::make_pair(m_prevMarketCurve2->ParRate(h), c.ParRate(h));
    });
    const auto dR = [&] {
        inputs();
        failedRead = "the par rates at the duration horizon cannot be read";
        const auto& [r0, r1] = rates();
        return r1 - r0;
    };
    figures.add(declared(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, "Rate Level Effect (Bond ETF)"),
                [&] { return -d * dR(); });
    if (m_prevMarketCurve1)
        figures.add(declared(Metric::CREDIT_SPREAD_EFFECT_PORTFOLIO, "Credit Spread Effect (Bond ETF)"), [&] {
            dR();
            const auto& [r0, r1] = rates();
            const Date& h = dates().h;
            failedRead = "the previous day's spread curve has no par rate at the duration horizon";
            // The discount curve serves as both current curves, so the current spread is nil.
            const double s1 = c.ParRate(h) - r1;
            const double s0 = m_prevMarketCurve1->ParRate(h) - r0;
            return -d * (s1 - s0);
        });
    // A shape effect without one of its tenors is no shape effect; none at all when it is nil.
    std::string shapeRead;
    if (!m_krd.empty())
        figures.add(declared(Metric::CURVE_SHAPE_EFFECT_PORTFOLIO, "Curve Shape Effect (Bond ETF)"),
                    [&]() -> FigureValue {
                        const double move = dR();
                        const auto& tenors = dates().tenors;
                        if (tenors.empty()) return FigureValue::absent("no key-rate tenor reads as a date");
                        double k = 0.0;
                        for (const auto& [date, krd] : tenors) {
                            shapeRead = "the curves have no par rate at " + date.ToISOString();
                            failedRead = shapeRead.c_str();
                            k -= krd * ((c.ParRate(date) - m_prevMarketCurve2->ParRate(date)) - move);
                        }
                        if (k == 0.0) return FigureValue::absent("a nil shape effect");
                        return k;
                    });
    figures.add(declared(Metric::CARRY_EFFECT_PORTFOLIO, "Carry Effect (Bond ETF)"), [&] {
        dR();
        const Dates& in = dates();
        failedRead = "the discount curve has no par rate one day after the valuation date";
        return (c.ParRate(in.h) - c.ParRate(in.t.Advance(1, Days))) * d / 365.0;
    });
    return out;
}

// The attribution's inputs and sections: a member of the adapter, for the private state they read.
struct FundAdapter::AttributionFigures {
    // What every section reads, computed once: size, side, price and value of the position.
    struct Inputs {
        Inputs(const FundAdapter& a, const Fund& f) : adapter(a), fund(f) {}
        const FundAdapter& adapter;
        const Fund& fund;
        double q = 0.0, s = 0.0;
        bool isLong = false;
        double tradePrice = 0.0, p = 0.0, mv = 0.0;
        std::string code;
        std::string unvalued;
    };

    static Inputs inputs(const FundAdapter& a) {
        const Fund& fund = *a.m_product;
        Inputs in(a, fund);
        in.q = a.getNotional();
        in.s = directionSign(a.getDirection());
        in.isLong = a.getDirection() == 1;
        in.tradePrice = fund.getTradePrice();
        // The price and value the PV record states; units at no price have neither, and every
        // figure that reads them is NaN flagged with the reason, never a value of 0.
        in.unvalued = a.noCurrentValueReason();
        in.p = in.unvalued.empty() ? a.currentPrice() : fund_attribution::kNaN;
        in.mv = in.q > 0.0 ? in.p * in.q * in.s : 0.0;
        in.code = a.getUnderlying();
        return in;
    }

    static MetricResult& add(const Inputs& in, std::vector<MetricResult>& out, Metric metric, double value,
                             const char* description, const char* unit) {
        return fund_attribution::addFundRecord(out, in.code, metric, value, description, unit);
    }

    // The holding window from the buy date, priced from the valuation snapshot.
    static void holdingWindow(const Inputs& in, std::vector<MetricResult>& out) {
        const FundAdapter& a = in.adapter;
        if (a.m_buyDate.empty() || !a.m_marketDataSnapshot || a.m_valuationDate.empty()) return;
        const valuation::MarketDataSnapshot& snapshot = *a.m_marketDataSnapshot;
        const std::string& code = in.code;
        const double q = in.q;
        const double p0 = snapshot.getClosePrice(code, a.m_buyDate);
        if (!(p0 > 0.0)) return;
        const double x = ((q > 0.0 ? in.p : 0.0) - p0) * q * in.s;
        const double dividend = snapshot.getDividendPerUnit(code, a.m_buyDate, a.m_valuationDate) * q;
        const auto costs = makeTransactionCostPair(a.m_csvTransactionCost1, a.m_csvTransactionCost2);
        const double cost = resolveTransactionCost(costs, in.isLong, a.feeCallback(code, q, p0, in.isLong));
        const double t = transactionCostPnl(cost);
        const double startCost = resolveStartTransactionCost(costs, in.isLong, cost);
        const double v0 = q * p0;
        const double r = v0 > 0.0 ? (x + dividend) / v0 : 0.0;
        std::optional<double> rb;
        const std::string index = snapshot.getBenchmarkIndex(code);
        if (!index.empty()) {
            const std::string indexCode = snapshot.resolveIndexCode(index);
            const double b0 = snapshot.getClosePrice(indexCode, a.m_buyDate);
            const double b1 = snapshot.getClosePrice(indexCode, a.m_valuationDate);
            if (b0 > 0.0) rb = (b1 - b0) / b0;
        }
        const long n = fund_attribution::dayCount(a.m_buyDate, a.m_valuationDate);
        const bool accrues = n > 0 && v0 > 0.0;
        // A failed funding lookup is reported on the records it feeds, never read as no funding.
        FigureInput funding([&] {
            return accrues ? snapshot.getFundingRate(a.m_valuationDate) * v0 * static_cast<double>(n) / 365.0 : 0.0;
        });
        const double fee = accrues ? (snapshot.getManagementFeeRate(code) + snapshot.getCustodyFeeRate(code)) * v0 *
                                         static_cast<double>(n) / 365.0
                                   : 0.0;

        add(in, out, Metric::PRICE_CHANGE_PNL, x, "Price Change PnL", "currency");
        add(in, out, Metric::DIVIDEND_PNL, dividend, "Dividend PnL", "currency");
        add(in, out, Metric::TRANSACTION_COST_PNL, t, "Transaction Cost PnL", "currency");
        if (startCost > 0.0)
            add(in, out, Metric::START_TRANSACTION_COST, startCost, "Start Transaction Cost", "currency");
        add(in, out, Metric::TOTAL_PNL, x + dividend + t, "Total PnL", "currency");
        add(in, out, Metric::START_MARKET_VALUE, v0, "Start Market Value", "currency");
        add(in, out, Metric::INSTRUMENT_RETURN, r, "Instrument Return", "fraction");
        if (rb) {
            add(in, out, Metric::BENCHMARK_RETURN, *rb, "Benchmark Return", "fraction");
            add(in, out, Metric::EXCESS_PNL, (r - *rb) * v0, "Excess PnL", "currency");
        }
        fund_attribution::setBucket(add(in, out, Metric::TIME_CARRY_PNL, dividend, "Coupon Income", "currency"),
                                    "BY_COMPONENT", "COMPONENT", "COUPON");
        const auto declared = [&code](Metric metric, const char* description, const char* component) {
            return fund_attribution::FundFigure{code, metric, description, "currency", component};
        };
        const char* fundingFailed = "the funding rate lookup failed";
        Figures figures(out);
        figures.add(declared(Metric::TIME_CARRY_PNL, "Funding Cost", "FUNDING"), fundingFailed,
                    [&] { return -funding(); });
        figures.add(declared(Metric::FUNDING_COST_PNL, "Funding Cost PnL", nullptr), fundingFailed,
                    [&] { return -funding(); });
        fund_attribution::setBucket(add(in, out, Metric::TIME_CARRY_PNL, -fee, "Management & Custody Fee", "currency"),
                                    "BY_COMPONENT", "COMPONENT", "FEE");
        add(in, out, Metric::CARRY_FEE_PNL, -fee, "Carry Fee PnL", "currency");
        figures.add(declared(Metric::TIME_CARRY_PNL, "Time/Carry PnL", "TOTAL"), fundingFailed,
                    [&] { return dividend - funding() - fee; });
    }

    // The day, against the previous close value.
    static void day(const Inputs& in, std::vector<MetricResult>& out) {
        const FundAdapter& a = in.adapter;
        const double q = in.q, tradePrice = in.tradePrice, mv = in.mv, previous = a.m_prevState3;
        const bool hasPrevious = a.m_hasPrevState && previous > 0.0;
        const double daily = hasPrevious ? mv - previous : 0.0;
        double mtm = 0.0;
        if (q > 0.0 && tradePrice > 0.0 && tradePrice * q > 0.0)
            mtm = mv - tradePrice * q * in.s;
        else if (a.trade_state_.has_trade_pv)
            mtm = mv - a.trade_state_.trade_pv;
        add(in, out, Metric::DAILY_PNL, daily, "Daily PnL", "currency");
        add(in, out, Metric::MTM_PNL, mtm, "MTM PnL", "currency");
        fund_attribution::setBucket(
            add(in, out, Metric::PRICE_CHANGE_PNL, daily, "Price Change PnL (DAILY)", "currency"), "BY_HORIZON",
            "HORIZON", "DAILY");
        MetricResult& carry =
            add(in, out, Metric::TIME_CARRY_PNL, hasPrevious ? ((mv - previous) / previous) * previous * 0.1 : 0.0,
                "Time Carry PnL (DAILY)", "currency");
        fund_attribution::setBucket(carry, "BY_HORIZON", "HORIZON", "DAILY");
        setProvenance(carry, MetricProvenance::PLACEHOLDER, fund_attribution::kTimeCarryDetail);
        fund_attribution::setBucket(
            add(in, out, Metric::TRANSACTION_COST_PNL, 0.0, "Transaction Cost PnL (DAILY)", "currency"), "BY_HORIZON",
            "HORIZON", "DAILY");
    }

    // Horizons from the stored snapshots.
    static void horizons(const Inputs& in, std::vector<MetricResult>& out) {
        in.adapter.appendHorizonSection(out, in.p);
    }

    // The window since the trade.
    static void sinceTrade(const Inputs& in, std::vector<MetricResult>& out) {
        const FundAdapter& a = in.adapter;
        if (a.m_tradeDate.empty() || a.m_valuationDate.empty()) return;
        appendRecords(out, a.calculateHoldingPeriodAttribution(a.m_tradeDate, a.m_valuationDate));
    }

    // Exchange-traded fund against its benchmark.
    static void etfTracking(const Inputs& in, std::vector<MetricResult>& out) {
        const FundAdapter& a = in.adapter;
        if (!(in.fund.getFundType() == 1 && a.m_prevState3 > 1e-6 && a.m_benchmarkReturn != 0.0)) return;
        const double td = (in.mv - a.m_prevState3) / a.m_prevState3 - a.m_benchmarkReturn;
        double te = 0.0;
        const std::vector<double>& etf = a.m_etfReturnHistory;
        const std::vector<double>& benchmark = a.m_benchmarkReturnHistory;
        const std::size_t n = std::min(etf.size(), benchmark.size());
        if (n >= 2) {
            double mean = 0.0;
            for (std::size_t i = 0; i < n; ++i) mean += etf[i] - benchmark[i];
            mean /= static_cast<double>(n);
            double squares = 0.0;
            for (std::size_t i = 0; i < n; ++i) {
                const double dev = etf[i] - benchmark[i] - mean;
                squares += dev * dev;
            }
            te = std::sqrt(squares / static_cast<double>(n - 1)) * std::sqrt(252.0);
        }
        add(in, out, Metric::TRACKING_DIFFERENCE, td, "Tracking Difference (ETF Return - Benchmark Return)",
            "fraction");
        add(in, out, Metric::EXCESS_RETURN, td,
            "Excess return vs benchmark (same as tracking difference for single-period ETF)", "fraction");
        add(in, out, Metric::TRACKING_ERROR, te,
            te > 0.0 ? "Tracking Error (Annualized Std Dev of Tracking Difference)"
                     : "Tracking Error (requires historical data)",
            "fraction");
    }

    static bool bondFund(const Inputs& in) {
        return in.fund.getFundType() == 1 && in.adapter.m_duration > 0.0 && in.adapter.m_discountCurve;
    }

    // Bond-fund effects: a failure (an unreadable tenor or valuation date) gives the section's own
    // records as NaN with the reason, the rest of the explain stands.
    static void bondEtfEffects(const Inputs& in, std::vector<MetricResult>& out) {
        appendRecords(out, in.adapter.calculateBondETFAttribution());
    }

    static void unified(const Inputs& in, std::vector<MetricResult>& out) {
        appendRecords(out, in.adapter.calculateUnifiedAttributionMetrics());
    }
};

std::vector<MetricResult> FundAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!m_product) return out;
    out.reserve(64);
    using M = AttributionFigures;
    const M::Inputs in = M::inputs(*this);
    // Only the bond-fund effects keep their failure to themselves: any other is the call's.
    M::holdingWindow(in, out);
    M::day(in, out);
    M::horizons(in, out);
    M::sinceTrade(in, out);
    M::etfTracking(in, out);
    if (M::bondFund(in)) M::bondEtfEffects(in, out);
    M::unified(in, out);
    fund_attribution::flagUnvalued(out, 0, in.unvalued);
    if (!in_unified_attribution_) removeTotalPriceChangePnL(out);
    return out;
}

} // namespace metrics
} // namespace kez
