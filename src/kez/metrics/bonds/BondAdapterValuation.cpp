// The bond adapter's valuation: one price settled from the best source held, then the price,
// yield, value, position, cost and spread records.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

bool bondValuationFinite(double x) { return std::isfinite(x); }

std::mutex& bondValuationTreeMutex() { return bondAdapterTreeMutex(); }

// "2024-03-15" and "2024/03/15" both give 20240315; NaN when the text is not a date.
double bondValuationDateNumber(const Date& d) {
    return d.Year() * 10000.0 + d.Month() * 100.0 + d.DayOfMonth();
}

// The bond's spread curve's own bond curve (its fitted one when no other is held).
boost::shared_ptr<YieldCurve> bondValuationSpreadBondCurve(const BondSpreadCurve& spread) {
    if (spread.m_bondCurve) return spread.m_bondCurve;
    return spread.m_calibratedBondCurve;
}

// The accrued amount of the convention the prices are quoted in: a fixed-rate bond's clean prices
// are CHN dirty prices less the CHN accrued, so its clean and dirty prices differ by exactly that.
double bondValuationAccrued(Bond& bond) {
    if (auto* frb = dynamic_cast<FixedRateBond*>(&bond)) return frb->AccruedInterestCHN();
    return bond.AccruedInterest();
}

void bondValuationRequireFinite(double value, const char* what, const std::string& instrument) {
    if (!std::isfinite(value))
        throw std::invalid_argument(std::string("BondAdapter: ") + what + " is not a finite number (instrument=" +
                                    instrument + ")");
}

} // namespace

std::string BondAdapter::underlyingCode() const {
    const std::string fromClass = getClassification("Underlying");
    if (!fromClass.empty()) return fromClass;
    const std::string id = getInstrumentId();
    const std::size_t bond = id.find("BOND-");
    if (bond != std::string::npos) return id.substr(bond + 5);
    const std::size_t dash = id.find('-');
    if (dash != std::string::npos) {
        const std::size_t next = id.find('-', dash + 1);
        return id.substr(dash + 1, next == std::string::npos ? std::string::npos : next - dash - 1);
    }
    return id;
}

std::string BondAdapter::valuationDateText() const {
    if (!valuation_date_.empty()) return valuation_date_;
    if (valuation_curve_) return valuation_curve_->m_referenceDate.ToString("-");
    return std::string();
}

boost::shared_ptr<YieldCurve> BondAdapter::spreadBondCurve() const {
    if (!bond_spread_curve_) return boost::shared_ptr<YieldCurve>();
    return bondValuationSpreadBondCurve(*bond_spread_curve_);
}

MetricResult BondAdapter::rateRecord(Metric metric, double value, const std::string& description,
                                     const std::string& unit) const {
    return makeRateMetricResult(metric, value, description, unit);
}

MetricResult BondAdapter::plainRecord(Metric metric, double value, const std::string& description,
                                      const std::string& unit) const {
    const std::string ccy = getCurrency();
    return metrics::makeMetricResult(metric, value, description, unit,
                                     MetricRecordSpec().currency(ccy).riskClass("RATES").measureCurrency(ccy));
}

void BondAdapter::priceFromClean(Bond& work, double clean100, SettledPrice& out, bool deriveYield) const {
    out.clean100 = clean100;
    out.dirty_amount = toAmount(clean100) + bondValuationAccrued(work);
    out.dirty100 = toPer100(out.dirty_amount);
    out.yield = 0.0;
    if (!deriveYield) return;
    if (auto* frb = dynamic_cast<FixedRateBond*>(&work))
        out.yield = frb->YieldFromDirtyPriceCHN(out.dirty100, true);
    else
        out.yield = work.SimpleYield(out.dirty_amount, true);
    if (!bondValuationFinite(out.yield)) out.yield = 0.0;
}

BondAdapter::SettledPrice BondAdapter::settlePrice(Bond& work) const {
    SettledPrice s;
    const std::string valuationDate = valuationDateText();
    const std::string underlying = underlyingCode();
    const double bump = yield_bump_bps_ / 10000.0;
    const bool bumpSet = std::fabs(yield_bump_bps_) > 1e-18;
    const bool marketYieldSet = std::fabs(market_yield_from_trade_) > 1e-18;
    auto lateBump = [&]() {
        if (bumpSet && !marketYieldSet && std::fabs(s.yield) > 1e-18) {
            SettledPrice bumped = s;
            if (priceFromYieldStep(work, s.yield + bump, bumped)) s = bumped;
        }
    };
    auto normalised = [](double q) { return q > 1.0 ? q / 100.0 : q; };

    // 1. The market yield of the trade.
    {
        const double y = market_yield_from_trade_ + (bumpSet ? bump : 0.0);
        if (marketYieldSet && std::fabs(y) > 1e-18 && priceFromYieldStep(work, y, s)) {
            s.source = "market yield";
            return s;
        }
    }
    const boost::shared_ptr<YieldCurve> bondCurve = spreadBondCurve();

    // 3. The market price.
    if (market_price_ > 0.0) {
        priceFromClean(work, market_price_, s, true);
        if (bumpSet && std::fabs(s.yield) > 1e-18) {
            SettledPrice bumped = s;
            if (priceFromYieldStep(work, s.yield + bump, bumped)) s = bumped;
        }
        s.source = "market price";
        return s;
    }

    const bool canAsk = price_data_provider_ != nullptr && !valuationDate.empty() && !underlying.empty();
    // 4. The provider's recent quote.
    if (canAsk) {
        const std::optional<PriceQuote> q = price_data_provider_->getRecentQuote(underlying, valuationDate, 30);
        if (q) {
            if (q->is_yield) {
                if (bondValuationFinite(q->value) && priceFromYieldStep(work, normalised(q->value), s)) {
                    s.source = "provider recent yield quote";
                    lateBump();
                    return s;
                }
            } else if (q->value > 0.0 && bondValuationFinite(q->value)) {
                priceFromClean(work, q->value, s, true);
                lateBump();
                s.source = "provider recent price quote";
                return s;
            }
        }
    }

    // 5. A curve price.
    if (pricing_mode_ != MARKET) {
        boost::shared_ptr<YieldCurve> curve;
        std::string which;
        if (benchmark_curve_) {
            curve = benchmark_curve_;
            which = "benchmark curve";
            if (bond_spread_curve_ && bondCurve) {
                curve = bondCurve;
                which = "bond curve of the spread curve";
            }
        } else if (valuation_curve_) {
            curve = valuation_curve_;
            which = "valuation curve";
        }
        if (curve && priceAndYieldFromCurve(work, curve, s)) {
            lateBump();
            s.source = which;
            s.fallback = pricing_mode_ != MODEL;
            return s;
        }
    }

    // 6. The provider's price or quote on the valuation date.
    if (canAsk) {
        std::optional<PriceQuote> q = price_data_provider_->getQuote(underlying, "BOND", valuationDate);
        if (!q) {
            const std::optional<double> p = price_data_provider_->getPrice(underlying, "BOND", valuationDate);
            if (p) q = PriceQuote{*p, false};
        }
        if (q) {
            if (!q->is_yield) {
                // A price of this lookup is taken as given, but a price that is no number is no price.
                if (bondValuationFinite(q->value)) {
                    priceFromClean(work, q->value, s, false);
                    s.source = "provider price on the valuation date";
                    s.fallback = true;
                    return s;
                }
            } else if (bondValuationFinite(q->value) && priceFromYieldStep(work, normalised(q->value), s)) {
                s.source = "provider yield quote on the valuation date";
                s.fallback = true;
                return s;
            }
        }
    }

    // 7. The model price, or the MARKET error.
    if (pricing_mode_ == MARKET)
        throw std::runtime_error("BondAdapter[MARKET]: no market price/yield available for instrument=" +
                                 (underlying.empty() ? getInstrumentId() : underlying) + " valuation_date=" +
                                 (valuationDate.empty() ? std::string("(unknown)") : valuationDate) +
                                 " pricing_mode=" + pricingModeToString(pricing_mode_));
    double y = 0.0;
    if (valuation_curve_) {
        y = valuation_curve_->ParRate(work.MaturityDate());
        if (!bondValuationFinite(y)) y = 0.0;
    }
    s.yield = y;
    s.dirty_amount = work.DirtyPrice(y);
    s.dirty100 = toPer100(s.dirty_amount);
    s.clean100 = toPer100(work.CleanPrice(y));
    s.source = valuation_curve_ ? "model price at the valuation curve's par rate"
                                : "model price at yield 0 (no market input and no curve)";
    s.fallback = true;
    return s;
}

double BondAdapter::settledValue(Bond& work, const SettledPrice& price) const {
    double V = std::fabs(price.dirty_amount);
    if (!bondValuationFinite(V) || !(V > 0.0)) V = std::fabs(price.dirty100 * getNotional() / 100.0);
    if ((!bondValuationFinite(V) || !(V > 0.0)) && valuation_curve_) {
        const double p = work.Price(valuation_curve_);
        if (bondValuationFinite(p) && p != 0.0) V = std::fabs(p);
    }
    return V;
}

void BondAdapter::requireFiniteValuationInputs() const {
    bondValuationRequireFinite(market_yield_from_trade_, "market yield from trade", instrument_id_);
    bondValuationRequireFinite(market_price_, "market price", instrument_id_);
    bondValuationRequireFinite(yield_bump_bps_, "yield bump (bp)", instrument_id_);
}

double BondAdapter::currentPresentValue() const {
    if (!bond_ || hasMatured()) return std::numeric_limits<double>::quiet_NaN();
    requireFiniteValuationInputs();
    const std::unique_ptr<Bond> work = workingCopy();
    return positionSign() * settledValue(*work, settlePrice(*work));
}

std::vector<MetricResult> BondAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || hasMatured()) return out;
    requireFiniteValuationInputs();

    // The yield and spread solves keep their targets in the bond: they run on a private copy, so
    // that the adapter's bond is only read and concurrent metric calls do not meet.
    const std::unique_ptr<Bond> work = workingCopy();
    auto* frb = dynamic_cast<FixedRateBond*>(work.get());
    auto* callable = dynamic_cast<CallableBond*>(work.get());

    const double N = getNotional();
    const SettledPrice price = settlePrice(*work);
    const double clean100 = price.clean100;
    const double dirty100 = price.dirty100;
    const double y = price.yield;
    const std::string degradedDetail = "price source: " + price.source + " (no market yield, price or quote)";
    auto mark = [&](MetricResult r) {
        if (price.fallback) setProvenance(r, MetricProvenance::DEGRADED, degradedDetail);
        return r;
    };

    const double accrued = bondValuationAccrued(*work);
    const double s = positionSign();
    double dpv = 0.0;
    std::string dpvFailure;
    if (valuation_curve_) {
        try {
            dpv = work->DiscountedPV(valuation_curve_);
        } catch (...) {
            dpvFailure = "the valuation curve gave no discounted PV: " + currentExceptionText();
        }
    }
    const double pv = s * settledValue(*work, price);

    // Trade price and cost basis. A trade date that does not read (the date's bare text) gives no
    // trade-date figures, and the cost records say so.
    std::optional<Date> tradeDay;
    std::string tradeDayDetail;
    if (!trade_date_.empty()) {
        try {
            tradeDay = Date(trade_date_);
        } catch (const char* text) {
            tradeDayDetail = "the trade date '" + trade_date_ + "' does not read as a date (" + text +
                             "): the cost basis takes no trade-date accrual";
        }
    }
    double tp = 0.0;
    bool explicitPrice = false;
    bool tpFromCurrent = false;
    const double yo = opening_yield_ > 1.0 ? opening_yield_ / 100.0 : opening_yield_;
    const bool hasOpeningYield = std::fabs(opening_yield_) > 1e-18;
    if (opening_trade_price_ > 0.0) {
        if (opening_trade_price_ < 200.0) {
            tp = opening_trade_price_;
            explicitPrice = true;
        } else if (N > 0.0) {
            tp = opening_trade_price_ / N * 100.0;
            explicitPrice = tp > 0.0;
        }
    } else if (frb != nullptr && hasOpeningYield) {
        if (tradeDay) {
            const boost::shared_ptr<FixedRateBond> b = reanchorBondAtDate(frb, *tradeDay, 100.0);
            if (b) {
                const double c = toPer100(b->CleanPriceFromYieldCHN(yo, true, 0));
                if (bondValuationFinite(c) && c > 0.0) tp = c;
            }
        }
        if (!(tp > 0.0)) {
            const double c = toPer100(frb->CleanPriceFromYieldCHN(yo, true, 0));
            if (bondValuationFinite(c) && c > 0.0) tp = c;
        }
    }
    if (!(tp > 0.0) && clean100 > 0.0) {
        tp = clean100;
        tpFromCurrent = true;
    }
    double cleanCost = 0.0;
    if (N > 0.0) {
        if (tp > 0.0) cleanCost = tp * N / 100.0;
        else if (clean100 > 0.0) cleanCost = clean100 * N / 100.0;
    }
    double accruedAtTrade = accrued;
    if (frb != nullptr && tradeDay && N > 0.0) {
        const boost::shared_ptr<FixedRateBond> b = reanchorBondAtDate(frb, *tradeDay, 100.0);
        if (b) {
            const double k = N / 100.0;
            if (!explicitPrice && hasOpeningYield) {
                const double c = b->CleanPriceFromYieldCHN(yo, true, 0);
                if (bondValuationFinite(c) && c > 0.0) {
                    cleanCost = c * k;
                    tpFromCurrent = false;
                }
            }
            const double a = b->AccruedInterestCHN() * k;
            if (bondValuationFinite(a)) accruedAtTrade = a;
        }
    }
    const double cost = (accruedAtTrade + cleanCost) * s;
    const double cleanCostSigned = cleanCost * s;
    const double cleanMV = (N > 0.0 && clean100 > 0.0) ? clean100 * N / 100.0 * s : 0.0;
    const std::string costDetail = "no trade price or opening yield: the current clean price stands for the cost";
    auto markCost = [&](MetricResult r) {
        r = mark(r);
        if (tpFromCurrent && r.provenance == MetricProvenance::NORMAL)
            setProvenance(r, MetricProvenance::DEGRADED, costDetail);
        if (!tradeDayDetail.empty() && r.provenance == MetricProvenance::NORMAL)
            setProvenance(r, MetricProvenance::DEGRADED, tradeDayDetail);
        return r;
    };

    // The records, in order.
    out.reserve(40);
    auto coded = [&](MetricResult r, UnitCode code) {
        r.unit_code = code;
        return r;
    };
    out.push_back(mark(coded(plainRecord(Metric::DIRTY_PRICE, dirty100, "Dirty Price", "currency per 100 face value"),
                             UnitCode::CCY)));
    out.push_back(mark(coded(plainRecord(Metric::CLEAN_PRICE, clean100, "Clean Price", "currency per 100 face value"),
                             UnitCode::CCY)));
    if (y > 0.0) out.push_back(mark(coded(plainRecord(Metric::YIELD, y * 100.0, "Yield", "percent"), UnitCode::PCT)));

    if (dirty100 > 0.0 && !exercise_dates_.empty()) {
        FixedRateBond* fixed = frb;
        if (fixed == nullptr && callable != nullptr) fixed = callable->m_underlyingBond.get();
        if (fixed != nullptr) {
            try {
                const YieldToWorstResult w = fixed->YieldToWorst(dirty100, exercise_dates_, exercise_prices_);
                if (w.found) {
                    const std::string suffix = w.workoutIsMaturity ? " [worst=maturity]" : " [worst=exercise]";
                    out.push_back(mark(coded(plainRecord(Metric::YIELD_TO_WORST, w.yield * 100.0,
                                                         "Yield to Worst (exercise convention)" + suffix, "percent"),
                                             UnitCode::PCT)));
                    out.push_back(mark(coded(plainRecord(Metric::DURATION_TO_WORST, w.modifiedDuration,
                                                         "Modified Duration to Worst" + suffix, "year"),
                                             UnitCode::YEAR)));
                    out.push_back(coded(plainRecord(Metric::TENOR_TO_WORST, w.yearsToWorkout,
                                                    "Years to worst redemption date" + suffix, "year"),
                                        UnitCode::YEAR));
                }
            } catch (...) {
                appendFlagged(out,
                              coded(plainRecord(Metric::YIELD_TO_WORST, std::numeric_limits<double>::quiet_NaN(),
                                                "Yield to Worst (exercise convention)", "percent"),
                                    UnitCode::PCT),
                              "the yield to worst could not be solved");
            }
        }
    }

    out.push_back(coded(plainRecord(Metric::ACCRUED_INTEREST, s * accrued, "Accrued Interest", "currency"),
                        UnitCode::CCY));
    out.push_back(mark(coded(
        plainRecord(Metric::PV, pv,
                    "Present Value (CHN quotes or bond_->Price composite/valuation curve; signed by position)",
                    "currency"),
        UnitCode::CCY)));
    out.push_back(mark(coded(plainRecord(Metric::MARKET_VALUE, pv, "Market Value (signed by position)", "currency"),
                             UnitCode::CCY)));
    out.push_back(coded(plainRecord(Metric::AGGREGATION_WEIGHT, N, "Aggregation Weight (Notional)", "currency"),
                        UnitCode::CCY));

    double q = bond_quantity_;
    if (!hasBondQuantity()) {
        const double u = face_value_per_unit_ > 0.0 ? face_value_per_unit_ : 100.0;
        q = (N > 0.0 && u > 0.0) ? N / u : 0.0;
    }
    if (!(N == 0.0 && q == 0.0))
        out.push_back(rateRecord(Metric::QUANTITY, q, "Quantity (bond lots / \xe5\xbc\xa0)", "lots"));

    // The date read as a date, so that any separator the date texts allow gives YYYYMMDD.
    if (tradeDay && !tradeDay->IsNull()) {
        MetricResult r =
            rateRecord(Metric::TRADE_DATE, bondValuationDateNumber(*tradeDay), "Trade Date (Latest Buy Date)", "date");
        out.push_back(r);
    }
    if (clean100 > 0.0) {
        out.push_back(mark(rateRecord(Metric::FAIR_VALUE, clean100, "Fair Value (Market Price)",
                                      "currency per 100 face value")));
        out.push_back(mark(rateRecord(Metric::MARKET_PRICE, clean100, "Market Price", "currency per 100 face value")));
    }
    if (tp > 0.0)
        out.push_back(markCost(rateRecord(Metric::TRADE_PRICE, tp, "Trade Price (at trade date)",
                                          "currency per 100 face value")));
    out.push_back(markCost(
        rateRecord(Metric::COST_BASIS, cost, "Cost Basis (dirty at trade date; signed by position)", "currency")));
    out.push_back(markCost(rateRecord(Metric::MTM_PNL, pv - cost, "Mark-to-Market PnL (=PV-COST_BASIS)", "currency")));
    out.push_back(markCost(rateRecord(Metric::MTM_PNL_DC, pv - cost, "Discounted MTM PnL (approx=MTM_PNL)", "currency")));
    out.push_back(markCost(rateRecord(Metric::CLEAN_COST_BASIS, cleanCostSigned,
                                      "Clean Cost Basis (at trade date; signed by position)", "currency")));
    out.push_back(mark(rateRecord(Metric::CLEAN_MARKET_VALUE, cleanMV, "Clean Market Value (signed by position)",
                                  "currency")));
    out.push_back(markCost(rateRecord(Metric::START_MARKET_VALUE, cleanCostSigned,
                                      "Start Market Value (signed by position)", "currency")));
    out.push_back(markCost(rateRecord(Metric::PRICE_CHANGE_PNL, cleanMV - cleanCostSigned, "Price Change PnL", "currency")));
    out.push_back(markCost(rateRecord(Metric::TOTAL_PNL, cleanMV - cleanCostSigned, "Total PnL", "currency")));

    if (frb != nullptr) {
        out.push_back(rateRecord(Metric::COUPON_RATE, frb->m_coupon * 100.0, "Coupon Rate", "percent"));
        out.push_back(rateRecord(Metric::REMAINING_TENOR, yearsToMaturity(*frb), "Remaining Tenor", "years"));
        const Date next = frb->NextCouponDate(1);
        if (!next.IsNull()) {
            MetricResult r =
                rateRecord(Metric::NEXT_COUPON_DATE, bondValuationDateNumber(next), "Next Coupon Date", "date");
            out.push_back(r);
        }
    } else {
        const Date from = valuation_curve_ ? valuation_curve_->m_referenceDate : work->SettlementDate();
        const double days = static_cast<double>(work->MaturityDate() - from);
        if (days >= 1.0) out.push_back(rateRecord(Metric::REMAINING_TENOR, days / 365.25, "Remaining Tenor", "years"));
    }

    const double discounted = s * std::fabs(dpv);
    if (!dpvFailure.empty() || (dpv != 0.0 && !(std::fabs(discounted - pv) <= 1e-10))) {
        const std::string ccy = getCurrency();
        MetricResult r = metrics::makeMetricResult(
            Metric::PV, discounted, "Discounted Present Value (signed by position)", "currency",
            MetricRecordSpec().currency(ccy).bucket("TOTAL", "DISCOUNTED_PV").riskClass("RATES").measureCurrency(ccy));
        if (!dpvFailure.empty()) setProvenance(r, MetricProvenance::ERROR_FALLBACK, dpvFailure);
        out.push_back(r);
    }

    auto spreadRecord = [&](Metric metric, double valueBp, const std::string& description) {
        const std::string ccy = getCurrency();
        return metrics::makeMetricResult(metric, valueBp, description, "bp",
                                         MetricRecordSpec().currency(ccy).riskClass("RATES").measureCurrency(ccy));
    };
    auto failed = [&](MetricResult r, const std::string& why) {
        setProvenance(r, MetricProvenance::ERROR_FALLBACK, why);
        return r;
    };
    if (benchmark_curve_ && y > 0.0) {
        const ZSpreadResult z = computeZSpreadWithFallback(work.get(), y, benchmark_curve_);
        MetricResult r = mark(spreadRecord(Metric::Z_SPREAD, z.value * 10000.0, z.label));
        if (z.used_fallback)
            setProvenance(r, MetricProvenance::DEGRADED, "Z spread did not solve: G spread stands in" + z.failure);
        else if (z.label != "Z Spread")
            r = failed(r, "neither the Z spread nor the G spread could be solved" + z.failure);
        out.push_back(r);
        try {
            const double g = work->GSpread(y, benchmark_curve_);
            if (!bondValuationFinite(g)) throw std::runtime_error("G spread is not a number");
            out.push_back(mark(spreadRecord(Metric::PAR_SPREAD, g * 10000.0, "G Spread / Par Spread")));
        } catch (...) {
            out.push_back(failed(spreadRecord(Metric::PAR_SPREAD, 0.0, "G Spread / Par Spread (calibration failed)"),
                                 currentExceptionText()));
        }
    }
    if (swap_curve_ && y > 0.0) {
        try {
            const double i = work->ISpread(y, swap_curve_);
            if (!bondValuationFinite(i)) throw std::runtime_error("I spread is not a number");
            out.push_back(mark(spreadRecord(Metric::I_SPREAD, i * 10000.0, "I Spread")));
        } catch (...) {
            out.push_back(
                failed(spreadRecord(Metric::I_SPREAD, 0.0, "I Spread (calibration failed)"), currentExceptionText()));
        }
    }

    try {
        const bool callableOk = callable != nullptr && dirty100 > 0.0;
        if (pricing_mode_ == MARKET && benchmark_curve_ && y > 0.0) {
            const double g = work->GSpread(y, benchmark_curve_);
            if (!bondValuationFinite(g)) throw std::runtime_error("G spread is not a number");
            MetricResult r = spreadRecord(Metric::OAS, g * 10000.0,
                                          "Option-Adjusted Spread (MARKET mode fallback to GSpread)");
            setProvenance(r, MetricProvenance::DEGRADED, "MARKET mode: the G spread stands for the OAS");
            out.push_back(r);
        } else if (callableOk) {
            double o = 0.0;
            {
                // The tree is shared by every copy of the bond and keeps the spreads it solved.
                const std::lock_guard<std::mutex> guard(bondValuationTreeMutex());
                o = callable->OAS(dirty100, 1e-6, 40);
            }
            if (!bondValuationFinite(o)) throw std::runtime_error("OAS is not a number");
            out.push_back(mark(spreadRecord(Metric::OAS, o * 10000.0, "Option-Adjusted Spread")));
        } else if (benchmark_curve_ && y > 0.0) {
            const ZSpreadResult z = computeZSpreadWithFallback(work.get(), y, benchmark_curve_);
            MetricResult r = mark(spreadRecord(Metric::OAS, z.value * 10000.0,
                                               z.used_fallback
                                                   ? "Option-Adjusted Spread (fallback to GSpread; ZSpread calibration failed)"
                                                   : "Option-Adjusted Spread"));
            if (z.used_fallback)
                setProvenance(r, MetricProvenance::DEGRADED, "Z spread did not solve: G spread stands in" + z.failure);
            else if (z.label != "Z Spread")
                r = failed(r, "neither the Z spread nor the G spread could be solved" + z.failure);
            out.push_back(r);
        }
    } catch (...) {
        out.push_back(
            failed(spreadRecord(Metric::OAS, 0.0, "Option-Adjusted Spread (unavailable)"), currentExceptionText()));
    }

    if (valuation_curve_) {
        try {
            double a = work->ASwapSpread(valuation_curve_, valuation_curve_, 4, 1);
            MetricResult r = mark(spreadRecord(Metric::ASWAP_SPREAD, 0.0, "Asset Swap Spread"));
            if (!bondValuationFinite(a) || std::fabs(a) > 1e6) {
                r = failed(r, "the asset swap spread is not a usable number");
            } else {
                r.value = a;
                r.value_measure_ccy = a;
            }
            out.push_back(r);
        } catch (...) {
            out.push_back(failed(spreadRecord(Metric::ASWAP_SPREAD, 0.0, "Asset Swap Spread (TODO: fix calculation)"),
                                 currentExceptionText()));
        }
    } else {
        MetricResult r = spreadRecord(Metric::ASWAP_SPREAD, 0.0, "Asset Swap Spread (TODO: requires valuation_curve_)");
        setProvenance(r, MetricProvenance::PLACEHOLDER, "no valuation curve");
        out.push_back(r);
    }
    return out;
}

double BondAdapter::computeBatchAlignedPv() const {
    std::string failure;
    return computeBatchAlignedPv(failure);
}

double BondAdapter::computeBatchAlignedPv(std::string& failure) const {
    failure.clear();
    std::vector<MetricResult> records;
    try {
        records = calculateValuationMetrics();
    } catch (...) {
        failure = currentExceptionText();
        return std::numeric_limits<double>::quiet_NaN();
    }
    for (const MetricResult& r : records) {
        if (r.metric_ != Metric::PV) continue;
        if (!std::isfinite(r.value)) failure = r.provenance_detail;
        return r.value;
    }
    failure = "the valuation gave no PV record";
    return std::numeric_limits<double>::quiet_NaN();
}

double BondAdapter::calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    if (!bond_ || (!market_data_converter_ && !valuation_curve_)) return nan;
    boost::shared_ptr<YieldCurve> curve;
    if (market_data_converter_) {
        if (snapshot.yield_curves_.empty()) return nan;
        curve = snapshotYieldCurve(snapshot, valuation_curve_key_);
        if (!curve) curve = valuation_curve_;
    } else {
        curve = valuation_curve_;
    }
    if (!curve) return nan;
    const double r = curve->ParRate(bond_->MaturityDate());
    // DirtyPrice only reads the bond.
    const double p = bond_->DirtyPrice(r);
    return std::isfinite(p) ? p : nan;
}

} // namespace metrics
} // namespace kez
