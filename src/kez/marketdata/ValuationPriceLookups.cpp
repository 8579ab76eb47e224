/*
 * Answers the dated lookups of a market snapshot: closes, dividend yields, dividend sums, trading
 * dates and funding rates. The owner's tables are keyed by date text, so a lookup first turns its
 * date into a serial number and then searches a copy of the table sorted by serial. Those copies
 * live in an index built once per group of tables under std::call_once and read without locks
 * afterwards. A table that no longer matches its copy is sorted again into a scratch object of the
 * caller, which leaves the shared index unwritten. Price lookups can first trigger the load of the
 * history files.
 */
#include "kez/marketdata/ValuationSnapshot.hpp"

#include "kez/marketdata/PriceHistory.hpp"

#include <algorithm>
#include <mutex>
#include <numeric>
#include <unordered_map>

namespace kez::valuation {
namespace detail {

// One dated table of one code, its readable keys sorted by date (keys of one date in table order).
// `source` and `size` tell whether the table entry is still the one indexed.
struct ValuationDatedSeries {
    // Compared by address in current() and not read through, so the values come from the copies
    // below.
    const DatedValues* source = nullptr;
    std::size_t size = 0;
    // Parallel to `values`: entry i of both belongs to the same row. The searches run on this
    // vector and carry the position over.
    std::vector<std::int32_t> serials;
    std::vector<double> values;

    void build(const DatedValues& table) {
        source = &table;
        // The size of the whole table, not of the rows kept. With 3 keys of which one is
        // unreadable, 2 rows are kept but 3 is stored; storing 2 would make current() fail at
        // every lookup.
        size = table.size();
        std::vector<std::pair<std::int32_t, double>> rows;
        rows.reserve(table.size());
        for (const auto& [key, value] : table)
            if (const auto date = parseDateText(key)) rows.emplace_back(date->SerialNumber(), value);
        // The map orders keys as text, which need not be date order: "1/15/2024" comes before
        // "12/1/2023". A stable sort is needed so that two spellings of one date keep their table
        // order, on which the "first row" rules below rest.
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        serials.resize(rows.size());
        values.resize(rows.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            serials[i] = rows[i].first;
            values[i] = rows[i].second;
        }
    }
    // An added or removed row changes the size, and another table has another address. A value
    // overwritten in place changes neither, which is the case refreshIndex() serves.
    bool current(const DatedValues& table) const { return source == &table && size == table.size(); }

    // Index of the first row of the latest date on or before `serial`, or -1.
    std::ptrdiff_t latestOnOrBefore(std::int32_t serial) const {
        // With serials {10, 12, 12, 15} and serial 13, upper_bound gives position 3 and the row
        // before it has date 12. The lower_bound then steps back to position 1, the first of the
        // two rows of that date. An empty series ends at the -1 return.
        const auto upper = std::upper_bound(serials.begin(), serials.end(), serial);
        if (upper == serials.begin()) return -1;
        return std::lower_bound(serials.begin(), upper, *(upper - 1)) - serials.begin();
    }
    // The first positive value on exactly `serial`, or 0.0.
    double positiveOn(std::int32_t serial) const {
        // Zero and negative rows of the date are passed over, so a later spelling of the same date
        // can still supply the value.
        const auto range = std::equal_range(serials.begin(), serials.end(), serial);
        for (auto it = range.first; it != range.second; ++it) {
            const double value = values[static_cast<std::size_t>(it - serials.begin())];
            if (value > 0) return value;
        }
        return 0.0;
    }
    // Sum of the values dated in (from, to].
    double sumAfterUpTo(std::int32_t from, std::int32_t to) const {
        // With serials {10, 12, 12, 15}, from 10 and to 15 the sum covers positions 1 to 3; the
        // row dated 10 itself is left out.
        const auto first = std::upper_bound(serials.begin(), serials.end(), from);
        const auto last = std::upper_bound(serials.begin(), serials.end(), to);
        double sum = 0.0;
        // The comparison is `<` and not `!=` because a `from` later than `to` puts `first` behind
        // `last`; the sum is then 0.0.
        for (auto it = first; it < last; ++it) sum += values[static_cast<std::size_t>(it - serials.begin())];
        return sum;
    }
};

// `text` points at the string inside the owner's set. Set nodes stay where they are when other
// dates are inserted, so the pointer holds as long as that element is not erased.
struct ValuationTradingDate {
    std::int32_t serial;
    const std::string* text;
    // The date's YYYY-MM-DD form is itself a trading date (it is, unless the owner wrote other forms).
    bool isoListed;
};

// The three flags split the work, so a funding or dividend event lookup does not start the load of
// the price files. A std::once_flag cannot be set back, hence forgetting the views means replacing
// this whole object.
struct ValuationSnapshotIndex {
    using SeriesMap = std::unordered_map<std::string, ValuationDatedSeries>;

    std::once_flag pricesOnce;
    std::once_flag dividendsOnce;
    std::once_flag fundingOnce;
    SeriesMap close;
    SeriesMap yields;
    SeriesMap dividends;
    ValuationDatedSeries funding;
    const std::set<std::string>* tradingSource = nullptr;
    std::size_t tradingSize = 0;
    std::vector<ValuationTradingDate> trading;

    static void buildAll(SeriesMap& out, const std::map<std::string, DatedValues>& table) {
        // A build that threw halfway is run again by the next lookup, so leftovers of the first
        // attempt have to go.
        out.clear();
        out.reserve(table.size());
        for (const auto& [code, rows] : table) out[code].build(rows);
    }

    static void buildTrading(std::vector<ValuationTradingDate>& out, const std::set<std::string>& dates) {
        out.clear();
        // A set that holds just "20240105" gives an entry with isoListed false, since "2024-01-05"
        // is not in it. Unreadable texts get no entry.
        for (const std::string& text : dates)
            if (const auto date = parseDateText(text))
                out.push_back({date->SerialNumber(), &text, dates.count(formatIsoDate(*date)) > 0});
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.serial < b.serial; });
    }

    // The series of `code` in `table`: the indexed one while it still describes the table entry,
    // else one built now into `scratch`; null when the table lacks the code.
    static const ValuationDatedSeries* seriesFor(const SeriesMap& index, const std::map<std::string, DatedValues>& table,
                                                 const std::string& code, ValuationDatedSeries& scratch) {
        // The table decides whether a code exists, not the index: a code added after the build is
        // found here and sorted into `scratch`, and a removed one gives null despite its old
        // series.
        const auto entry = table.find(code);
        if (entry == table.end()) return nullptr;
        const auto indexed = index.find(code);
        if (indexed != index.end() && indexed->second.current(entry->second)) return &indexed->second;
        // The returned pointer is good until the next call with the same `scratch`, which
        // overwrites it. Callers finish with one series before they ask for the next, or move the
        // scratch away.
        scratch.build(entry->second);
        return &scratch;
    }

    // The positive value dated exactly `target` under the first candidate code that has one; 0 when
    // none has.
    static double positiveOnDate(const SeriesMap& index, const std::map<std::string, DatedValues>& table,
                                 const std::vector<std::string>& candidates, std::int32_t target) {
        ValuationDatedSeries scratch;
        for (const std::string& candidate : candidates) {
            const auto* series = seriesFor(index, table, candidate, scratch);
            if (series == nullptr) continue;
            const double value = series->positiveOn(target);
            if (value > 0) return value;
        }
        return 0.0;
    }

    // Works once per index object. A directory set after the first price lookup is therefore not
    // read until refreshIndex() has replaced the index, and then just if price_history_loaded_ is
    // still false.
    void ensurePrices(MarketDataSnapshot& snapshot) {
        // A failed load leaves the flag unset, so that the next lookup loads again.
        std::call_once(pricesOnce, [&] {
            if (!snapshot.price_history_loaded_ && !snapshot.price_history_dir_.empty())
                snapshot.readPriceHistoryFiles(snapshot.price_history_dir_, valuationPriceHistoryFiles());
            // The tables are indexed after the load, so that rows the load adds are part of the
            // series.
            buildAll(close, snapshot.close_price_history_);
            buildAll(yields, snapshot.dividend_yield_history_);
            buildTrading(trading, snapshot.trading_dates_);
            tradingSource = &snapshot.trading_dates_;
            tradingSize = snapshot.trading_dates_.size();
        });
    }
    void ensureDividends(const MarketDataSnapshot& snapshot) {
        std::call_once(dividendsOnce, [&] { buildAll(dividends, snapshot.dividends_); });
    }
    void ensureFunding(const MarketDataSnapshot& snapshot) {
        std::call_once(fundingOnce, [&] { funding.build(snapshot.funding_rates_cache_); });
    }
};

ValuationSnapshotIndexHolder::ValuationSnapshotIndexHolder() : m_index(new ValuationSnapshotIndex) {}
// A copy gets an empty index because the copied tables have new addresses, which the entries of
// the other index would not match.
ValuationSnapshotIndexHolder::ValuationSnapshotIndexHolder(const ValuationSnapshotIndexHolder&)
    : m_index(new ValuationSnapshotIndex) {}
ValuationSnapshotIndexHolder& ValuationSnapshotIndexHolder::operator=(const ValuationSnapshotIndexHolder& other) {
    // The tables of the target are being replaced too, so its own views are dropped rather than
    // taken from `other`.
    if (this != &other) reset();
    return *this;
}
// A moved std::map keeps its nodes, so the per-code series still match their entries. The trading
// dates and the funding table are compared by the address of the snapshot member, which differs
// after a move; lookups then sort those two into scratch.
ValuationSnapshotIndexHolder::ValuationSnapshotIndexHolder(ValuationSnapshotIndexHolder&& other) noexcept
    : m_index(std::move(other.m_index)) {
    // get() dereferences m_index without a check, so the emptied holder receives a new index. The
    // nothrow form keeps an allocation failure from throwing out of a noexcept function, which
    // would end the program.
    other.m_index.reset(new (std::nothrow) ValuationSnapshotIndex);
}
ValuationSnapshotIndexHolder& ValuationSnapshotIndexHolder::operator=(ValuationSnapshotIndexHolder&& other) noexcept {
    if (this != &other) {
        m_index = std::move(other.m_index);
        other.m_index.reset(new (std::nothrow) ValuationSnapshotIndex);
    }
    return *this;
}
// Defined here because unique_ptr needs the complete index type to delete it, and the header just
// declares that type.
ValuationSnapshotIndexHolder::~ValuationSnapshotIndexHolder() = default;
// The new index is allocated before the old one is deleted, so a throwing allocation leaves the
// old one in place. References obtained from get() earlier dangle afterwards.
void ValuationSnapshotIndexHolder::reset() { m_index.reset(new ValuationSnapshotIndex); }

} // namespace detail

namespace {

using detail::ValuationDatedSeries;
using detail::ValuationSnapshotIndex;

// Brings the spellings "2024-01-05", "20240105" and "1/5/2024" to one comparable number. Callers
// answer a missing value with 0.0 or an empty list, without a warning.
std::optional<std::int32_t> valuationLookupSerial(const std::string& text) {
    if (text.empty()) return std::nullopt;
    const auto date = parseDateText(text);
    if (!date) return std::nullopt;
    return date->SerialNumber();
}

} // namespace

// The default list that ensurePrices() hands to the loader. The static lives to the end of the
// program, so the reference may be kept.
const std::vector<std::string>& valuationPriceHistoryFiles() {
    static const std::vector<std::string> files = {"EQUITY_SPOT_PRICES_HIST.csv", "FUND_PRICES_HIST.csv",
                                                   "BONDFUTURE_PRICES_HIST.csv", "COMMODITYFUTURE_PRICES_HIST.csv",
                                                   "FX_SPOT_PRICES_HIST.csv"};
    return files;
}

// The lazy load writes the history members of a snapshot its owner handed out as read-only; the
// owner loads before sharing it between threads (or leaves the directory empty).
#define KEZ_VALUATION_PRICES()                                                                       \
    ValuationSnapshotIndex& index = m_index.get();                                                  \
    index.ensurePrices(const_cast<MarketDataSnapshot&>(*this))

// Unlike the price lookups this one takes the rate as stored, so a zero or negative rate is a
// valid answer. A date before the first row gives 0.0 without a warning.
double MarketDataSnapshot::getFundingRate(const std::string& date) const {
    if (funding_rates_cache_.empty()) {
        warn("getFundingRate: funding_rates_cache_ 为空（可能 funding_rates.csv 未加载），返回 0.0");
        return 0.0;
    }
    const auto target = parseDateText(date);
    if (!target) {
        warn("getFundingRate: 无法解析日期 " + date + "，返回 0.0");
        return 0.0;
    }
    ValuationSnapshotIndex& index = m_index.get();
    index.ensureFunding(*this);
    ValuationDatedSeries scratch;
    const ValuationDatedSeries* series = &index.funding;
    // The table grew or moved since it was indexed: sort it for this call and leave the shared
    // series alone, as other threads may be reading it.
    if (!series->current(funding_rates_cache_)) {
        scratch.build(funding_rates_cache_);
        series = &scratch;
    }
    const std::ptrdiff_t row = series->latestOnOrBefore(target->SerialNumber());
    return row < 0 ? 0.0 : series->values[static_cast<std::size_t>(row)];
}

// Tries the dotted and undotted suffix spellings of the code, but no aliases. The first spelling
// with a row on or before the date wins, and its value is returned as stored, even when it is not
// positive.
double MarketDataSnapshot::getClosePrice(const std::string& code, const std::string& date) const {
    KEZ_VALUATION_PRICES();
    if (code.empty()) return 0.0;
    const auto target = valuationLookupSerial(date);
    if (!target) return 0.0;
    ValuationDatedSeries scratch;
    for (const std::string& candidate : priceCodeVariants(code)) {
        const auto* series = ValuationSnapshotIndex::seriesFor(index.close, close_price_history_, candidate, scratch);
        if (series == nullptr) continue;
        const std::ptrdiff_t row = series->latestOnOrBefore(*target);
        if (row >= 0) return series->values[static_cast<std::size_t>(row)];
    }
    return 0.0;
}

// Uses codeCandidates(), so aliases and the SZ and SH forms are tried here, but not the dotted
// spelling. There is no fallback to an earlier date, and 0.0 stands for no positive close on that
// day.
double MarketDataSnapshot::getClosePriceOnDate(const std::string& code, const std::string& date) const {
    KEZ_VALUATION_PRICES();
    if (code.empty()) return 0.0;
    const auto target = valuationLookupSerial(date);
    if (!target) return 0.0;
    return ValuationSnapshotIndex::positiveOnDate(index.close, close_price_history_, codeCandidates(code), *target);
}

double MarketDataSnapshot::getDividendYieldOnDate(const std::string& code, const std::string& date) const {
    KEZ_VALUATION_PRICES();
    if (code.empty()) return 0.0;
    const auto target = valuationLookupSerial(date);
    if (!target) return 0.0;
    return ValuationSnapshotIndex::positiveOnDate(index.yields, dividend_yield_history_, codeCandidates(code), *target);
}

// Looks back from the date like getClosePrice(), but skips rows that are not positive. A candidate
// without a positive yield up to the date hands over to the next one.
double MarketDataSnapshot::getDividendYield(const std::string& code, const std::string& date) const {
    KEZ_VALUATION_PRICES();
    if (code.empty()) return 0.0;
    const auto target = valuationLookupSerial(date);
    if (!target) return 0.0;
    ValuationDatedSeries scratch;
    for (const std::string& candidate : codeCandidates(code)) {
        const auto* series = ValuationSnapshotIndex::seriesFor(index.yields, dividend_yield_history_, candidate, scratch);
        if (series == nullptr) continue;
        // The latest date that has a positive yield, and its first positive row.
        const auto upper = std::upper_bound(series->serials.begin(), series->serials.end(), *target);
        for (auto it = upper; it != series->serials.begin();) {
            --it;
            if (series->values[static_cast<std::size_t>(it - series->serials.begin())] <= 0) continue;
            // The backward walk meets the last positive row of a date first, while table order
            // asks for the first. If "2024-01-05" has 0.02 and "20240105" has 0.03, the walk stops
            // at 0.03 and this step returns 0.02.
            const auto first = std::lower_bound(series->serials.begin(), it, *it);
            for (auto row = first; row <= it; ++row) {
                const double value = series->values[static_cast<std::size_t>(row - series->serials.begin())];
                if (value > 0) return value;
            }
        }
    }
    return 0.0;
}

// Both ends are included and the dates come back in date order, in the owner's own spelling. A
// start after the end gives an empty list.
std::vector<std::string> MarketDataSnapshot::getTradingDates(const std::string& start, const std::string& end) const {
    KEZ_VALUATION_PRICES();
    const auto from = valuationLookupSerial(start);
    const auto to = valuationLookupSerial(end);
    if (!from || !to) return {};
    std::vector<detail::ValuationTradingDate> scratch;
    const std::vector<detail::ValuationTradingDate>* dates = &index.trading;
    // The stored text pointers are followed only after this check has passed.
    if (index.tradingSource != &trading_dates_ || index.tradingSize != trading_dates_.size()) {
        ValuationSnapshotIndex::buildTrading(scratch, trading_dates_);
        dates = &scratch;
    }
    std::vector<std::string> result;
    for (const auto& day : *dates)
        if (day.serial >= *from && day.serial <= *to) result.push_back(*day.text);
    return result;
}

// Spreads a yearly yield over `days`: yield 0.0365, close 100 and 365 days give 0.01 per unit.
// Close and yield must both be positive under the same candidate, and the ISO form of the date
// must itself be in trading_dates_.
double MarketDataSnapshot::getYieldDividendOnDate(const std::string& code, const std::string& date,
                                                  std::int32_t days) const {
    KEZ_VALUATION_PRICES();
    (void)index;
    if (days <= 0 || code.empty()) return 0.0;
    const auto target = parseDateText(date);
    if (!target) return 0.0;
    const std::string iso = formatIsoDate(*target);
    if (trading_dates_.count(iso) == 0) return 0.0;
    for (const std::string& candidate : codeCandidates(code)) {
        const double close = getClosePriceOnDate(candidate, iso);
        if (close <= 0) continue;
        const double yield = getDividendYieldOnDate(candidate, iso);
        if (yield > 0) return yield * close / days;
    }
    return 0.0;
}

// Searches in three steps and stops at the first positive sum: events of the code, events reached
// through its candidates, then daily yield accrual. The price files are touched only when the
// first step finds nothing.
double MarketDataSnapshot::getDividendPerUnit(const std::string& code, const std::string& start,
                                              const std::string& end) const {
    if (code.empty()) return 0.0;
    ValuationSnapshotIndex& index = m_index.get();
    index.ensureDividends(*this);
    const auto from = valuationLookupSerial(start);
    const auto to = valuationLookupSerial(end);
    ValuationDatedSeries scratch;
    // Returns the sum of one candidate and does not add candidates up, so an event recorded under
    // both a code and its alias counts once.
    const auto events = [&](const std::vector<std::string>& candidates) {
        if (!from || !to) return 0.0;
        for (const std::string& candidate : candidates) {
            const auto* series = ValuationSnapshotIndex::seriesFor(index.dividends, dividends_, candidate, scratch);
            if (series == nullptr) continue;
            const double sum = series->sumAfterUpTo(*from, *to);
            if (sum > 0) return sum;
        }
        return 0.0;
    };
    const std::vector<std::string> candidates = codeCandidates(code);
    const double direct = events(candidates);
    if (direct > 0) return direct;

    // The yield accrual of each trading date: the series of every candidate code are resolved once
    // for the period, not once per date.
    index.ensurePrices(const_cast<MarketDataSnapshot&>(*this));
    std::vector<detail::ValuationTradingDate> tradingScratch;
    const std::vector<detail::ValuationTradingDate>* dates = &index.trading;
    if (index.tradingSource != &trading_dates_ || index.tradingSize != trading_dates_.size()) {
        ValuationSnapshotIndex::buildTrading(tradingScratch, trading_dates_);
        dates = &tradingScratch;
    }
    for (const std::string& candidate : candidates) {
        // Goes one alias further: if A has alias B and B has alias C, the direct search covers A
        // and B, and this one reaches C.
        const double viaAlias = events(codeCandidates(candidate));
        if (viaAlias > 0) return viaAlias;
        if (!from || !to) continue;
        // Per inner candidate: the close and yield series of its own candidates, in order.
        struct Inner {
            std::vector<ValuationDatedSeries> owned;
            std::vector<const ValuationDatedSeries*> close;
            std::vector<const ValuationDatedSeries*> yields;
        };
        std::vector<Inner> inners;
        for (const std::string& inner : codeCandidates(candidate)) {
            Inner resolved;
            const std::vector<std::string> innerCandidates = codeCandidates(inner);
            // At most two series per code are stored, so `owned` does not reallocate and the
            // pointers taken from back() stay valid. Moving an Inner into `inners` hands over the
            // vector's buffer, which keeps them valid too.
            resolved.owned.reserve(2 * innerCandidates.size());
            for (const std::string& c : innerCandidates) {
                ValuationDatedSeries own;
                if (const auto* s = ValuationSnapshotIndex::seriesFor(index.close, close_price_history_, c, own)) {
                    // The series was built into the local scratch, which dies with this iteration,
                    // so it is moved into `owned` and the pointer is set to its new place.
                    if (s == &own) {
                        resolved.owned.push_back(std::move(own));
                        s = &resolved.owned.back();
                    }
                    resolved.close.push_back(s);
                }
                ValuationDatedSeries ownYield;
                if (const auto* s = ValuationSnapshotIndex::seriesFor(index.yields, dividend_yield_history_, c, ownYield)) {
                    if (s == &ownYield) {
                        resolved.owned.push_back(std::move(ownYield));
                        s = &resolved.owned.back();
                    }
                    resolved.yields.push_back(s);
                }
            }
            inners.push_back(std::move(resolved));
        }
        double sum = 0.0;
        for (const auto& day : *dates) {
            // The same ISO condition as in getYieldDividendOnDate(), here taken from the flag
            // computed when the dates were sorted.
            if (day.serial < *from || day.serial > *to || !day.isoListed) continue;
            for (const Inner& inner : inners) {
                double close = 0.0;
                for (const auto* s : inner.close)
                    if ((close = s->positiveOn(day.serial)) > 0) break;
                // Close and yield have to come from the same inner code; one that has just a close
                // is passed over for that day.
                if (close <= 0) continue;
                double yield = 0.0;
                for (const auto* s : inner.yields)
                    if ((yield = s->positiveOn(day.serial)) > 0) break;
                if (yield > 0) {
                    sum += yield * close / 365;
                    // One inner code per day is enough, otherwise an alias would add the same day
                    // again. The next day starts from the first inner code once more.
                    break;
                }
            }
        }
        if (sum > 0) return sum;
    }
    return 0.0;
}

#undef KEZ_VALUATION_PRICES

} // namespace kez::valuation
