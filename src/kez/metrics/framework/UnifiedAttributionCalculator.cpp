/*
 * Classifies each record by its metric, adds its value to one of the row's P&L parts and usually
 * notes it in that part's breakdown. summarizeToSimpleFramework is the entry: it picks a family
 * rule by product type, then finishes every row alike with a fallback total, a market value and a
 * return rate. The two aggregate methods work on finished rows, so they run after it. No state
 * outlives a call; everything passes through the records and the row being filled.
 */
#include "kez/metrics/framework/UnifiedAttributionCalculator.hpp"

#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <cmath>
#include <limits>
#include <set>

namespace kez {
namespace metrics {

namespace {

// A value whose magnitude is at or below this floor counts as no value at all, which keeps
// near-zero amounts out of the denominators of weights and returns.
constexpr double kUnifiedAttributionValueFloor = 1e-6;
// A total below this magnitude is taken as not reported, and no return rate is derived from it.
constexpr double kUnifiedAttributionPnlFloor = 1e-10;

int unifiedAttributionId(const MetricResult& record) { return static_cast<int>(record.metric_); }

// Both ends are included. The test compares enumerator numbers, so it depends on the declaration
// order of Metric: an enumerator inserted between two bounds used here joins that group without
// any change in this code.
bool unifiedAttributionIn(int id, Metric first, Metric last) {
    return id >= static_cast<int>(first) && id <= static_cast<int>(last);
}

// A component's figure goes into its total and, under its key, into the component's breakdown.
void unifiedAttributionAdd(double& total, std::map<std::string, double>& breakdown, const std::string& key, double v) {
    total += v;
    breakdown[key] = v;
}

// MARKET_VALUE overwrites whatever is there, while PV only fills a row still at 0.0, so
// MARKET_VALUE wins in either order: PV 100 then MARKET_VALUE 101 gives 101, and so does the
// reverse. The magnitude is stored, so a short position has a positive market value too.
void unifiedAttributionMarketValue(SimplifiedAttributionResult& row, const MetricResult& record) {
    const double v = record.value;
    if (record.metric_ == Metric::MARKET_VALUE && std::fabs(v) > kUnifiedAttributionValueFloor)
        row.market_value = std::fabs(v);
    else if (record.metric_ == Metric::PV && row.market_value == 0.0 && std::fabs(v) > kUnifiedAttributionValueFloor)
        row.market_value = std::fabs(v);
}

// A CDS explains its P&L as carry, rates, credit and a residual: the rates and credit moves are its
// price change, so the unified parts carry the adapter's own P&L rather than zeros beside it.
void unifiedAttributionCds(SimplifiedAttributionResult& row, const std::vector<MetricResult>& records) {
    // Market value records fall to the default branch; the caller picks the value up afterwards.
    // When no ATTRIBUTION_TOTAL arrives, the caller also builds the total from the parts gathered
    // here.
    for (const MetricResult& r : records) {
        const double v = r.value;
        switch (r.metric_) {
        case Metric::ATTRIBUTION_RATES:
            unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, "RATES", v);
            break;
        case Metric::ATTRIBUTION_CREDIT:
            unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, "CREDIT", v);
            break;
        case Metric::ATTRIBUTION_CARRY:
            unifiedAttributionAdd(row.time_carry_pnl, row.time_carry_breakdown, "CARRY", v);
            break;
        case Metric::ATTRIBUTION_RESIDUAL: row.residual_pnl += v; break;
        case Metric::ATTRIBUTION_TOTAL: row.total_pnl += v; break;
        default: break;
        }
    }
}

// The rule for product types without a family of their own. The metric's name is the breakdown
// key, except for DAILY_PNL, which has a fixed key and counts both as price change and as total.
void unifiedAttributionGeneric(SimplifiedAttributionResult& row, const std::vector<MetricResult>& records) {
    for (const MetricResult& r : records) {
        const double v = r.value;
        switch (r.metric_) {
        case Metric::DAILY_PNL:
            unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, "DAILY_PNL", v);
            row.total_pnl += v;
            break;
        case Metric::CURVE_PNL: case Metric::SPREAD_PNL: case Metric::DELTA_PNL: case Metric::FX_PNL:
        case Metric::BASIS_PNL: case Metric::GAMMA_PNL:
            unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, r.metric_name, v);
            break;
        case Metric::VEGA_PNL:
            unifiedAttributionAdd(row.volatility_change_pnl, row.volatility_breakdown, r.metric_name, v);
            break;
        case Metric::THETA: case Metric::CARRY_PNL: case Metric::THETA_PNL: case Metric::THEORETICAL_CARRY:
        case Metric::COUPON_INCOME: case Metric::TIME_DECAY:
            unifiedAttributionAdd(row.time_carry_pnl, row.time_carry_breakdown, r.metric_name, v);
            break;
        case Metric::TRANSACTION_COST_PNL: row.transaction_cost_pnl += v; break;
        case Metric::MTM_PNL_MODEL: case Metric::MTM_PNL_MODEL_DC: case Metric::DAILY_PNL_MODEL:
        case Metric::DISCOUNTED_PNL_MODEL:
            // Model P&L is listed for information and joins neither price_change_pnl nor
            // total_pnl, so the entries of price_breakdown need not sum to the price change.
            row.price_breakdown[r.metric_name] = v;
            break;
        case Metric::DISCOUNTED_PNL: case Metric::MTM_PNL: case Metric::RPNL: case Metric::MTM_PNL_DC:
            row.total_pnl += v;
            break;
        case Metric::MARKET_VALUE: case Metric::PV: unifiedAttributionMarketValue(row, r); break;
        default: break;
        }
    }
}

SimplifiedAttributionResult unifiedAttributionNewRow(const std::string& instrumentId, ProductType type) {
    SimplifiedAttributionResult row;
    row.instrument_id = instrumentId;
    row.product_type = type;
    return row;
}

// Merges two breakdowns key by key, for the roll-ups. A key not yet in the target starts at 0.0,
// and a shared key is summed: CARRY 3 into CARRY 4 gives 7. The overload for single records sets
// its key instead.
void unifiedAttributionAdd(std::map<std::string, double>& into, const std::map<std::string, double>& from) {
    for (const auto& entry : from) into[entry.first] += entry.second;
}

// The five parts that make up a P&L. It serves as the total of a row that reports none and as the
// total of every aggregated row, so a new part has to be added here as well as in both roll-ups.
double unifiedAttributionComponents(const SimplifiedAttributionResult& row) {
    return row.price_change_pnl + row.volatility_change_pnl + row.time_carry_pnl + row.transaction_cost_pnl +
           row.residual_pnl;
}

} // namespace

// Works in three stages whose order matters: find the market value m, learn which P&L the records
// carry in currency, then book each record. Booking needs both answers, since m turns fractions
// into money and the currency P&L decides whether an effect is added or only listed.
SimplifiedAttributionResult UnifiedAttributionCalculator::summarizeRatesAttribution(
    const std::vector<MetricResult>& records, const std::string& instrumentId) {
    SimplifiedAttributionResult row = unifiedAttributionNewRow(instrumentId, ProductType::CASH_RATES);
    double m = 0.0;
    bool found = false;
    // The first usable record wins, and the sources are tried in falling preference: MARKET_VALUE,
    // then PV, then either one's figure in the measure currency. The row takes its currency from
    // the same record as its value, so the two stay matched.
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::MARKET_VALUE && std::fabs(r.value) > kUnifiedAttributionValueFloor) {
            m = std::fabs(r.value), row.currency = r.currency, found = true;
            break;
        }
    if (!found)
        for (const MetricResult& r : records)
            if (r.metric_ == Metric::PV && std::fabs(r.value) > kUnifiedAttributionValueFloor) {
                m = std::fabs(r.value), row.currency = r.currency, found = true;
                break;
            }
    // Reached only when no MARKET_VALUE or PV has a usable value of its own. The amount is then in
    // the measure currency, hence measure_currency rather than currency for the row.
    if (!found)
        for (const MetricResult& r : records)
            if ((r.metric_ == Metric::PV || r.metric_ == Metric::MARKET_VALUE) &&
                std::fabs(r.value_measure_ccy) > kUnifiedAttributionValueFloor) {
                m = std::fabs(r.value_measure_ccy), row.currency = r.measure_currency, found = true;
                break;
            }
    if (row.currency.empty()) row.currency = kDefaultCurrency;

    // The effect records explain a P&L: where the records also carry that P&L in currency, they are
    // its breakdown and are not added to it a second time.
    const auto pricePnl = [](const MetricResult& r) {
        return r.metric_ == Metric::CURVE_PNL || r.metric_ == Metric::DELTA_PNL || r.metric_ == Metric::BASIS_PNL ||
               r.metric_ == Metric::GAMMA_PNL;
    };
    const auto carryPnl = [](const MetricResult& r) {
        return r.metric_ == Metric::CARRY_PNL || r.metric_ == Metric::THETA_PNL ||
               r.metric_ == Metric::THEORETICAL_CARRY || r.metric_ == Metric::COUPON_INCOME ||
               r.metric_ == Metric::TIME_DECAY;
    };
    // The unified figures are the day's: a P&L held for several windows (the day, the month, the
    // quarter, since trade) counts once, in its total record or else its day's, never summed over
    // windows that overlap.
    std::set<Metric> withTotal;
    // Collected over all records beforehand, because a total may come after the window records it
    // replaces.
    for (const MetricResult& r : records)
        if (r.bucket_spec.isTotal()) withTotal.insert(r.metric_);
    // Only records bucketed BY_HORIZON can be dropped. With a total of 10, a DAILY of 10 and a
    // longer window of 60 for one metric, just the total is booked; without the total, just the
    // DAILY 10. Records under any other schema pass through.
    const auto otherWindow = [&](const MetricResult& r) {
        return r.bucket_spec.bucket_schema == "BY_HORIZON" &&
               (r.bucket_spec.bucket_value != "DAILY" || withTotal.count(r.metric_) > 0);
    };
    // A pass of its own, since an effect record may precede the P&L record it explains. Windows
    // that will not be booked are ignored here too, otherwise a skipped P&L could keep the effects
    // from being added and leave the part empty.
    bool priceInCurrency = false, carryInCurrency = false;
    for (const MetricResult& r : records) {
        if (otherWindow(r)) continue;
        // BASIS_PNL alone does not set the flag: with no other price P&L in the records, the price
        // effects are still added beside it.
        priceInCurrency = priceInCurrency || (pricePnl(r) && r.metric_ != Metric::BASIS_PNL);
        carryInCurrency = carryInCurrency || carryPnl(r);
    }
    for (const MetricResult& r : records) {
        if (otherWindow(r)) continue;
        // An effect stated as a fraction of value is money only on a known value: with none, it
        // is no amount, and a sum it joins is no figure either.
        const bool fraction = r.unit() == "fraction";
        // With m at 1,000,000 a fraction of 0.002 becomes 2,000. The NaN used when m is 0 spreads
        // through every sum it enters, so the part shows as unknown instead of too small.
        const double v = !fraction ? r.value : m > 0.0 ? r.value * m : std::numeric_limits<double>::quiet_NaN();
        const int id = unifiedAttributionId(r);
        const bool priceEffect =
            unifiedAttributionIn(id, Metric::RATE_LEVEL_EFFECT_PORTFOLIO, Metric::CREDIT_SPREAD_EFFECT_EXCESS);
        const bool carryEffect = unifiedAttributionIn(id, Metric::CARRY_EFFECT_PORTFOLIO, Metric::CARRY_EFFECT_EXCESS);
        // Beside the P&L they explain, the effect rows are its breakdown, whatever their unit (the
        // bond families state theirs as fractions of value): adding them again would count the
        // move twice and add returns to money.
        if (priceEffect && priceInCurrency) {
            // Listed but not added: with CURVE_PNL 900 and an effect of 0.001 on 1,000,000, the
            // price change stays 900 and the effect shows as 1,000 beside it. Only the total
            // record is listed, because bucket records sharing its metric name would overwrite one
            // another under that key.
            if (r.bucket_spec.isTotal()) row.price_breakdown[r.metric_name] = v;
        } else if (carryEffect && carryInCurrency) {
            if (r.bucket_spec.isTotal()) row.time_carry_breakdown[r.metric_name] = v;
        } else if (pricePnl(r) || priceEffect) {
            // Must stay behind the two listing branches above, which have already taken the
            // effects that explain a currency P&L. An effect that gets this far has no such P&L
            // beside it and is itself the amount to book.
            unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, r.metric_name, v);
        } else if (carryPnl(r) || carryEffect) {
            unifiedAttributionAdd(row.time_carry_pnl, row.time_carry_breakdown, r.metric_name, v);
        } else if (r.metric_ == Metric::SELECTION_EFFECT || r.metric_ == Metric::ALLOCATION_EFFECT ||
                   r.metric_ == Metric::RESIDUAL_EFFECT) {
            row.residual_pnl += v;
        } else if (unifiedAttributionIn(id, Metric::MTM_PNL_MODEL, Metric::DISCOUNTED_PNL_MODEL)) {
            row.price_breakdown[r.metric_name] = v;
        } else if (r.metric_ == Metric::DAILY_PNL || r.metric_ == Metric::DISCOUNTED_PNL ||
                   r.metric_ == Metric::MTM_PNL || r.metric_ == Metric::RPNL || r.metric_ == Metric::MTM_PNL_DC) {
            // DAILY_PNL goes to the total alone here, whereas the equity and generic rules also
            // book it as price change.
            row.total_pnl += v;
        }
    }
    // Stays 0 when no usable value was found, which later rules out a return rate.
    row.market_value = m;
    return row;
}

// Everything from EQUITY_ALLOCATION_EFFECT to EQUITY_INDUSTRY_FACTOR_PNL is taken as price change
// in one range test, so equity metrics declared between the two need no case of their own.
SimplifiedAttributionResult UnifiedAttributionCalculator::summarizeEquityAttribution(
    const std::vector<MetricResult>& records, const std::string& instrumentId) {
    SimplifiedAttributionResult row = unifiedAttributionNewRow(instrumentId, ProductType::EQUITY_SPOT);
    for (const MetricResult& r : records) {
        const double v = r.value;
        if (unifiedAttributionIn(unifiedAttributionId(r), Metric::EQUITY_ALLOCATION_EFFECT,
                                 Metric::EQUITY_INDUSTRY_FACTOR_PNL)) {
            unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, r.metric_name, v);
        } else if (r.metric_ == Metric::DAILY_PNL) {
            unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, "DAILY_PNL", v);
            row.total_pnl += v;
        } else if (r.metric_ == Metric::THEORETICAL_CARRY || r.metric_ == Metric::COUPON_INCOME) {
            unifiedAttributionAdd(row.time_carry_pnl, row.time_carry_breakdown, r.metric_name, v);
        } else if (r.metric_ == Metric::MTM_PNL || r.metric_ == Metric::MTM_PNL_DC) {
            row.total_pnl += v;
        } else if (r.metric_ == Metric::MARKET_VALUE || r.metric_ == Metric::PV) {
            unifiedAttributionMarketValue(row, r);
        }
    }
    return row;
}

// Books the P&L by sensitivity: delta, gamma and rho as price change, vega as volatility, theta
// and time decay as carry. The reported P&L feeds only the total, since the sensitivities already
// explain it.
SimplifiedAttributionResult UnifiedAttributionCalculator::summarizeOptionAttribution(
    const std::vector<MetricResult>& records, const std::string& instrumentId) {
    SimplifiedAttributionResult row = unifiedAttributionNewRow(instrumentId, ProductType::EQUITY_OPTIONS);
    for (const MetricResult& r : records) {
        const double v = r.value;
        switch (r.metric_) {
        case Metric::DELTA_PNL:
            // Keyed by risk factor so that an option on several underlyings keeps them apart: 5 on
            // one factor and 3 on another give two entries and a price change of 8. A record
            // without a factor falls back to a fixed key.
            unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown,
                                  r.risk_factor_id.empty() ? std::string("DELTA") : r.risk_factor_id, v);
            break;
        case Metric::VEGA_PNL:
            unifiedAttributionAdd(row.volatility_change_pnl, row.volatility_breakdown,
                                  r.risk_factor_id.empty() ? std::string("VEGA") : r.risk_factor_id, v);
            break;
        case Metric::THETA_PNL:
        case Metric::TIME_DECAY: unifiedAttributionAdd(row.time_carry_pnl, row.time_carry_breakdown, "THETA", v); break;
        case Metric::GAMMA_PNL: unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, "GAMMA", v); break;
        case Metric::RHO_PNL: unifiedAttributionAdd(row.price_change_pnl, row.price_breakdown, "RHO", v); break;
        case Metric::OPTION_RESIDUAL_PNL: row.residual_pnl += v; break;
        case Metric::DAILY_PNL: case Metric::MTM_PNL: case Metric::MTM_PNL_DC: row.total_pnl += v; break;
        case Metric::MARKET_VALUE: case Metric::PV: unifiedAttributionMarketValue(row, r); break;
        default: break;
        }
    }
    return row;
}

// The rates, equity and option rules return a whole new row that replaces the one built first,
// including its product type: an IRS comes back as CASH_RATES. The CDS and generic rules fill the
// first row and keep the type passed in.
SimplifiedAttributionResult UnifiedAttributionCalculator::summarizeToSimpleFramework(
    const std::vector<MetricResult>& records, ProductType productType, const std::string& instrumentId) {
    SimplifiedAttributionResult row = unifiedAttributionNewRow(instrumentId, productType);
    switch (productType) {
    case ProductType::CASH_RATES: case ProductType::IRS: case ProductType::BOND_FUTURE:
    case ProductType::CORPORATE_CREDIT: case ProductType::REPO:
        row = summarizeRatesAttribution(records, instrumentId);
        break;
    case ProductType::EQUITY_SPOT: case ProductType::EQUITY_FUTURES: case ProductType::FUND:
        row = summarizeEquityAttribution(records, instrumentId);
        break;
    case ProductType::FX_OPTIONS: case ProductType::COMMODITIES_OPTIONS: case ProductType::COMMODITY_OPTIONS:
    case ProductType::EQUITY_OPTIONS: case ProductType::EQUITY_STRUCTURED:
        row = summarizeOptionAttribution(records, instrumentId);
        break;
    case ProductType::CDS: unifiedAttributionCds(row, records); break;
    default: unifiedAttributionGeneric(row, records); break;
    }

    // Without a reported total the parts stand in: price change 120, carry 30 and residual -5 give
    // 145. A reported total of exactly zero looks the same as none and is replaced too. This has
    // to precede the return rate, which divides by a value derived from the total.
    if (std::fabs(row.total_pnl) < kUnifiedAttributionPnlFloor) row.total_pnl = unifiedAttributionComponents(row);

    // Settles the market value for all families: the first usable MARKET_VALUE replaces what the
    // rule stored, and PV is consulted only if the row still has none. For a CDS this is the sole
    // source.
    bool fromMarketValue = false;
    for (const MetricResult& r : records)
        if (r.metric_ == Metric::MARKET_VALUE && std::fabs(r.value) > kUnifiedAttributionValueFloor) {
            row.market_value = std::fabs(r.value);
            fromMarketValue = true;
            break;
        }
    if (!fromMarketValue && row.market_value == 0.0)
        for (const MetricResult& r : records)
            if (r.metric_ == Metric::PV && std::fabs(r.value) > kUnifiedAttributionValueFloor) {
                row.market_value = std::fabs(r.value);
                break;
            }

    // The denominator is the value before the P&L arose: 1,050,000 with a P&L of 50,000 gives
    // 50,000 / 1,000,000 = 0.05. If that opening value is not above the floor, as with value 100
    // and P&L 100, the rate is left unset. A NaN total fails the comparison and ends the same way.
    if (row.market_value > kUnifiedAttributionValueFloor && std::fabs(row.total_pnl) > kUnifiedAttributionPnlFloor &&
        row.market_value - row.total_pnl > kUnifiedAttributionValueFloor)
        row.return_rate = row.total_pnl / (row.market_value - row.total_pnl);
    return row;
}

// The first row of a type creates the entry and lends it its currency. Amounts are added without
// conversion, so the rows of one type need to share a currency.
std::map<ProductType, SimplifiedAttributionResult>
UnifiedAttributionCalculator::aggregateByProductType(const std::vector<SimplifiedAttributionResult>& rows) {
    std::map<ProductType, SimplifiedAttributionResult> out;
    for (const SimplifiedAttributionResult& row : rows) {
        auto it = out.find(row.product_type);
        if (it == out.end()) {
            SimplifiedAttributionResult entry;
            entry.instrument_id = "AGGREGATED_" + std::to_string(static_cast<int>(row.product_type));
            entry.product_type = row.product_type;
            entry.currency = row.currency;
            entry.description = "Aggregated by Product Type";
            it = out.emplace(row.product_type, entry).first;
        }
        SimplifiedAttributionResult& e = it->second;
        e.price_change_pnl += row.price_change_pnl;
        e.volatility_change_pnl += row.volatility_change_pnl;
        e.time_carry_pnl += row.time_carry_pnl;
        e.transaction_cost_pnl += row.transaction_cost_pnl;
        e.total_pnl += row.total_pnl;
        e.residual_pnl += row.residual_pnl;
        unifiedAttributionAdd(e.price_breakdown, row.price_breakdown);
        unifiedAttributionAdd(e.volatility_breakdown, row.volatility_breakdown);
        unifiedAttributionAdd(e.time_carry_breakdown, row.time_carry_breakdown);
    }
    // Makes each aggregate agree with its own parts: a row that reported 100 but whose parts sum
    // to 95 contributes 95.
    for (auto& entry : out) entry.second.total_pnl = unifiedAttributionComponents(entry.second);
    return out;
}

SimplifiedAttributionResult
UnifiedAttributionCalculator::aggregatePortfolioAttribution(const std::vector<SimplifiedAttributionResult>& rows) {
    SimplifiedAttributionResult p;
    p.instrument_id = "PORTFOLIO";
    p.description = "Portfolio Aggregated Attribution";
    double M = 0.0;
    // The weights below need the full sum, so it takes a pass of its own before any row is
    // processed.
    for (const SimplifiedAttributionResult& r : rows) M += r.market_value;
    for (const SimplifiedAttributionResult& r : rows) {
        p.price_change_pnl += r.price_change_pnl;
        p.volatility_change_pnl += r.volatility_change_pnl;
        p.time_carry_pnl += r.time_carry_pnl;
        p.transaction_cost_pnl += r.transaction_cost_pnl;
        p.residual_pnl += r.residual_pnl;
        p.total_pnl += r.total_pnl;
        p.market_value += r.market_value;
        const double w = M > kUnifiedAttributionValueFloor ? r.market_value / M : 0.0;
        double c = 0.0;
        // A row with a return contributes return times weight times M: 0.02 on 500 out of 2,000 is
        // 0.02 * 0.25 * 2,000 = 10. A row with value but no return contributes its total P&L, and
        // one without value contributes 0.
        if (r.return_rate != 0.0 && M > kUnifiedAttributionValueFloor) c = r.return_rate * w * M;
        else if (w > 0.0) c = r.total_pnl;
        // Rows without an id get no entry, though their amounts still count in the sums. Ids
        // should be unique, as a repeated one replaces the earlier contribution.
        if (!r.instrument_id.empty()) p.price_breakdown["CONTRIBUTION_" + r.instrument_id] = c;
        // The prefix is 13 characters long. Skipping it keeps the contributions inside a row that
        // is itself a portfolio roll-up from mixing with those of the members at this level.
        for (const auto& entry : r.price_breakdown)
            if (entry.first.compare(0, 13, "CONTRIBUTION_") != 0) p.price_breakdown[entry.first] += entry.second;
        unifiedAttributionAdd(p.volatility_breakdown, r.volatility_breakdown);
        unifiedAttributionAdd(p.time_carry_breakdown, r.time_carry_breakdown);
    }
    p.total_pnl = unifiedAttributionComponents(p);
    return p;
}

} // namespace metrics
} // namespace kez
