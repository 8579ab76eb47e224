#pragma once

#include "kez/time/Date.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace kez {
class Logger;
} // namespace kez

namespace kez::valuation {

struct BenchmarkRecord {
    std::string benchmark_index;
};

// Bond tax rates as fractions. "*" as type and "ALL" as holder match anything; "GENERAL" as
// category serves every category.
struct TaxRule {
    std::string instrument_type;
    std::string holder_type;
    std::string category;
    double coupon_vat_rate = 0.0;
    double coupon_income_tax_rate = 0.0;
    double capital_gains_vat_rate = 0.0;
    double capital_gains_income_tax_rate = 0.0;
};

// One fee rule. `basis` "FLAT" charges `rate`, "QUANTITY" `rate` per unit, anything else `rate`
// times the notional; a positive `min_fee` / `max_fee` bounds the fee. A "BROKER_MARKUP" rule
// raises a positive fee by the fraction `rate`.
struct FeeRule {
    std::string kind;
    std::string side;
    double rate = 0.0;
    double min_fee = 0.0;
    double max_fee = 0.0;
    std::string basis;
};

using DatedValues = std::map<std::string, double>;

namespace detail {
struct ValuationSnapshotIndex;

// The date-sorted views of a snapshot's dated tables, built on first use. A copy of the snapshot
// starts with none of its own, so that it never reads the tables of the snapshot it came from.
class ValuationSnapshotIndexHolder {
public:
    ValuationSnapshotIndexHolder();
    ValuationSnapshotIndexHolder(const ValuationSnapshotIndexHolder&);
    ValuationSnapshotIndexHolder& operator=(const ValuationSnapshotIndexHolder&);
    ValuationSnapshotIndexHolder(ValuationSnapshotIndexHolder&&) noexcept;
    ValuationSnapshotIndexHolder& operator=(ValuationSnapshotIndexHolder&&) noexcept;
    ~ValuationSnapshotIndexHolder();

    ValuationSnapshotIndex& get() const { return *m_index; }
    // Forgets every view (after the tables were replaced); not while other threads read.
    void reset();

private:
    std::unique_ptr<ValuationSnapshotIndex> m_index;
};
} // namespace detail

// The market state of one valuation date as the metric adapters read it: a plain record filled by
// its owner, except the price histories, which load themselves from `price_history_dir_` on the
// first price lookup.
//
// Dated lookups (prices, yields, dividends, funding rates) answer from per-code series that are
// sorted by date once, on first use, and then searched; a series whose table entry changed size
// since is read afresh, so an owner may still add rows. An owner that overwrites values of rows
// already indexed calls refreshIndex(). Lookups may run on several threads once the snapshot is
// filled; the first one builds the series under std::call_once.
class MarketDataSnapshot {
public:
    std::string label_;
    std::string valuation_date_;
    std::map<std::string, nlohmann::json> yield_curves_;
    std::map<std::string, nlohmann::json> fx_forward_points_curves_;
    std::map<std::string, nlohmann::json> fx_vol_surfaces_;
    std::map<std::string, nlohmann::json> credit_curves_;
    std::map<std::string, nlohmann::json> bond_spread_curves_;
    std::map<std::string, nlohmann::json> forward_curves_;
    std::map<std::string, nlohmann::json> vol_surfaces_;
    std::map<std::string, nlohmann::json> local_vols_;
    std::map<std::string, double> commodity_spot_prices_;
    std::map<std::string, double> equity_prices_;
    std::map<std::string, nlohmann::json> fund_quotes_;
    std::map<std::string, double> bond_clean_prices_;
    std::map<std::string, double> commodity_prices_;
    std::map<std::string, double> fx_spots_;
    std::map<std::string, double> benchmark_sector_weights_;
    std::map<std::string, double> sector_returns_;
    std::map<std::string, DatedValues> close_price_history_;
    bool price_history_loaded_ = false;
    std::string price_history_dir_;
    std::map<std::string, DatedValues> dividends_;
    std::map<std::string, DatedValues> dividend_yield_history_;
    std::set<std::string> trading_dates_;
    std::map<std::string, std::string> code_aliases_;
    std::map<std::string, std::string> benchmark_by_code_;
    std::map<std::string, BenchmarkRecord> benchmark_records_;
    bool self_benchmark_ = false;
    std::map<std::string, std::string> index_code_aliases_;
    std::map<std::string, nlohmann::json> instrument_properties_;
    std::map<std::pair<std::string, std::string>, std::vector<FeeRule>> fee_rules_;
    std::vector<TaxRule> tax_rules_;
    std::map<std::string, double> accumulated_navs_;
    std::map<std::string, double> funding_rates_cache_;
    std::map<std::string, std::string> contract_units_;
    std::shared_ptr<Logger> logger_;

    // Reference data.
    std::string resolveIndexCode(const std::string& name) const;
    std::string getBenchmarkIndex(const std::string& code) const;
    std::string getContractUnit(const std::string& code) const;
    // The rate of the latest readable date key on or before `date`; 0.0 (with a warning) when the
    // table is empty or the date does not read.
    double getFundingRate(const std::string& date) const;
    // The best-scoring applicable rule (specific type and holder first, exact category next),
    // null when none applies.
    const TaxRule* findTaxRule(const std::string& instrument_type, const std::string& holder_type,
                               const std::string& category) const;
    std::optional<double> getAccumulatedNav(const std::string& code) const;

    // Fees (ValuationFees.cpp).
    const FeeRule* findFeeRule(const std::string& code, const std::string& product_type, const std::string& kind,
                               const std::string& side) const;
    // Fee of one transaction in the price's currency; 0.0 when no rule or property gives one.
    double getFee(const std::string& code, const std::string& product_type, double quantity, double price,
                  const std::string& side) const;
    double getCustodyFeeRate(const std::string& code) const;
    double getManagementFeeRate(const std::string& code) const;
    double getSubscriptionFeeRate(const std::string& code) const;
    double getRedemptionFeeRate(const std::string& code) const;

    // Price histories (PriceHistory.cpp): the five files of the valuation side, or any list.
    void loadPriceHistories(const std::string& dir);
    void loadPriceHistoryFiles(const std::string& dir, const std::vector<std::string>& files);

    // Price and dividend lookups (ValuationPriceLookups.cpp). Dates are texts that parseDateText
    // reads; an empty or unreadable argument gives 0.0 (or no dates).
    double getClosePrice(const std::string& code, const std::string& date) const;
    double getClosePriceOnDate(const std::string& code, const std::string& date) const;
    double getDividendYieldOnDate(const std::string& code, const std::string& date) const;
    double getDividendYield(const std::string& code, const std::string& date) const;
    std::vector<std::string> getTradingDates(const std::string& start, const std::string& end) const;
    double getYieldDividendOnDate(const std::string& code, const std::string& date, std::int32_t days) const;
    // Dividend events in (start, end], else the yield accrued over the trading dates of [start, end].
    double getDividendPerUnit(const std::string& code, const std::string& start, const std::string& end) const;

    // The code, its alias when it differs, and for six digits the code with "SZ" and with "SH".
    std::vector<std::string> codeCandidates(const std::string& code) const;

    // Drops the sorted series, after values of rows already indexed were overwritten.
    void refreshIndex() { m_index.reset(); }

private:
    friend struct detail::ValuationSnapshotIndex;
    void readPriceHistoryFiles(const std::string& dir, const std::vector<std::string>& files);
    void warn(const std::string& message) const;

    detail::ValuationSnapshotIndexHolder m_index;
};

// Shared date operations of the snapshot.
// "m/d/y" first (month, day, year), then the text itself and its YYYY-MM-DD expansion through
// the date-text constructor; no value when nothing reads.
std::optional<Date> parseDateText(const std::string& text);
// Exactly eight digits YYYYMMDD become YYYY-MM-DD; anything else is returned unchanged.
std::string expandCompactDate(const std::string& text);
std::string formatIsoDate(const Date& date);

// Candidate codes of the lookups: the code, then its exchange-suffix spelling with or without the
// dot ("600000.SH" <-> "600000SH").
std::vector<std::string> priceCodeVariants(const std::string& code);

} // namespace kez::valuation
