// The bond adapter's valuation: one price settled from the best source held, then the price,
// yield, value, position, cost and spread records.
#include "kez/metrics/bonds/BondAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CallableBond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/IPriceDataProvider.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <utility>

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

// A bond settled on its maturity day has paid its last coupon and its principal that day: a flow
// paid on the settlement day is no longer the holder's, as on a coupon date, so nothing is left to
// value or quote.
bool bondValuationRedeemsToday(Bond& bond) { return bond.SettlementDate() == bond.MaturityDate(); }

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
    out.yield_known = false;
    if (!deriveYield) return;
    if (auto* frb = dynamic_cast<FixedRateBond*>(&work))
        out.yield = frb->YieldFromDirtyPriceCHN(out.dirty100, true);
    else
        out.yield = work.SimpleYield(out.dirty_amount, true);
    out.yield_known = bondValuationFinite(out.yield);
    if (!out.yield_known) out.yield = 0.0;
}

BondAdapter::SettledPrice BondAdapter::settlePrice(Bond& work) const {
    SettledPrice s;
    const std::string valuationDate = valuationDateText();
    const std::string underlying = underlyingCode();
    const double bump = yield_bump_bps_ / 10000.0;
    const bool bumpSet = std::fabs(yield_bump_bps_) > 1e-18;
    const bool marketYieldSet = market_yield_set_;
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
        if (marketYieldSet && priceFromYieldStep(work, y, s)) {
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
    s.yield_known = valuation_curve_ != nullptr;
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
    requireCurveBeforeMaturity();
    if (bondValuationRedeemsToday(*bond_)) return 0.0;
    const std::unique_ptr<Bond> work = workingCopy();
    return positionSign() * settledValue(*work, settlePrice(*work));
}

// The valuation list's figures. A friend of the adapter: the inputs and the records read its
// settings and its record makers.
struct BondValuationFigures {
    // What every valuation figure reads, settled once: the private copy the solves run on, the
    // settled price and the position's value, the trade price and the cost basis.
    struct Inputs {
        std::unique_ptr<Bond> work;
        FixedRateBond* frb = nullptr;
        CallableBond* callable = nullptr;
        double N = 0.0;
        BondAdapter::SettledPrice price;
        double clean100 = 0.0, dirty100 = 0.0, y = 0.0;
        std::string degradedDetail;
        double accrued = 0.0;
        double s = 1.0;
        double pv = 0.0;
        // A trade date that does not read (the date's bare text) gives no trade-date figures,
        // and the cost records say so.
        std::optional<Date> tradeDay;
        std::string tradeDayDetail;
        double tp = 0.0;
        bool explicitPrice = false;
        bool tpFromCurrent = false;
        double cost = 0.0, cleanCostSigned = 0.0, cleanMV = 0.0;

        // A value of the settled price, DEGRADED when a fallback settled it.
        FigureValue mark(double v) const {
            if (price.fallback) return FigureValue::degraded(v, degradedDetail);
            return v;
        }
        // A cost value: DEGRADED too when the current price stands for the cost or the trade date
        // does not read.
        FigureValue markCost(double v) const;
    };

    static Inputs inputs(const BondAdapter& a);
    static void tradePrice(const BondAdapter& a, Inputs& in);
    static void costBasis(const BondAdapter& a, Inputs& in);
    static MetricResult coded(MetricResult r, UnitCode code) {
        r.unit_code = code;
        return r;
    }
    // A record of the adapter's plain or rate maker, declared with its value NaN.
    static MetricResult plain(const BondAdapter& a, Metric metric, const std::string& description, const char* unit,
                              UnitCode code) {
        return coded(a.plainRecord(metric, std::numeric_limits<double>::quiet_NaN(), description, unit), code);
    }
    static MetricResult rate(const BondAdapter& a, Metric metric, const char* description, const char* unit) {
        return a.rateRecord(metric, std::numeric_limits<double>::quiet_NaN(), description, unit);
    }
    static MetricResult spreadRecord(const BondAdapter& a, Metric metric, const std::string& description);
    // The Z spread's value: the G spread standing in, DEGRADED; neither, flagged.
    static FigureValue zValue(const Inputs& in, const BondAdapter::ZSpreadResult& z);

    static double quantity(const BondAdapter& a, double N);
    static void redeemedToday(const BondAdapter& a, Figures& figures);
    static void priceRecords(const BondAdapter& a, const Inputs& in, Figures& figures);
    static void yieldToWorst(const BondAdapter& a, const Inputs& in, Figures& figures);
    static void positionRecords(const BondAdapter& a, const Inputs& in, Figures& figures);
    static void costRecords(const BondAdapter& a, const Inputs& in, Figures& figures);
    static void termRecords(const BondAdapter& a, const Inputs& in, Figures& figures);
    static void discountedPv(const BondAdapter& a, const Inputs& in, Figures& figures);
    static void spreads(const BondAdapter& a, const Inputs& in, Figures& figures);
    static void oas(const BondAdapter& a, const Inputs& in, Figures& figures);
    static void assetSwapSpread(const BondAdapter& a, const Inputs& in, Figures& figures);
};

FigureValue BondValuationFigures::Inputs::markCost(double v) const {
    static const std::string costDetail =
        "no trade price or opening yield: the current clean price stands for the cost";
    if (price.fallback) return FigureValue::degraded(v, degradedDetail);
    if (tpFromCurrent) return FigureValue::degraded(v, costDetail);
    if (!tradeDayDetail.empty()) return FigureValue::degraded(v, tradeDayDetail);
    return v;
}

BondValuationFigures::Inputs BondValuationFigures::inputs(const BondAdapter& a) {
    Inputs in;
    // The yield and spread solves keep their targets in the bond: they run on a private copy, so
    // that the adapter's bond is only read and concurrent metric calls do not meet.
    in.work = a.workingCopy();
    in.frb = dynamic_cast<FixedRateBond*>(in.work.get());
    in.callable = dynamic_cast<CallableBond*>(in.work.get());

    in.N = a.getNotional();
    in.price = a.settlePrice(*in.work);
    in.clean100 = in.price.clean100;
    in.dirty100 = in.price.dirty100;
    in.y = in.price.yield;
    in.degradedDetail = "price source: " + in.price.source + " (no market yield, price or quote)";

    in.accrued = bondValuationAccrued(*in.work);
    in.s = a.positionSign();
    in.pv = in.s * a.settledValue(*in.work, in.price);

    if (!a.trade_date_.empty()) {
        try {
            in.tradeDay = Date(a.trade_date_);
        } catch (const char* text) {
            in.tradeDayDetail = "the trade date '" + a.trade_date_ + "' does not read as a date (" + text +
                                "): the cost basis takes no trade-date accrual";
        }
    }
    tradePrice(a, in);
    costBasis(a, in);
    return in;
}

// The trade price per 100: the opening price given (an amount when it is 200 or more), else the
// clean price at the opening yield on the trade date (or today), else the current clean price.
void BondValuationFigures::tradePrice(const BondAdapter& a, Inputs& in) {
    const double yo = a.opening_yield_ > 1.0 ? a.opening_yield_ / 100.0 : a.opening_yield_;
    const bool hasOpeningYield = std::fabs(a.opening_yield_) > 1e-18;
    double& tp = in.tp;
    if (a.opening_trade_price_ > 0.0) {
        if (a.opening_trade_price_ < 200.0) {
            tp = a.opening_trade_price_;
            in.explicitPrice = true;
        } else if (in.N > 0.0) {
            tp = a.opening_trade_price_ / in.N * 100.0;
            in.explicitPrice = tp > 0.0;
        }
    } else if (in.frb != nullptr && hasOpeningYield) {
        if (in.tradeDay) {
            const boost::shared_ptr<FixedRateBond> b = reanchorBondAtDate(in.frb, *in.tradeDay, 100.0);
            if (b) {
                const double c = a.toPer100(b->CleanPriceFromYieldCHN(yo, true, 0));
                if (bondValuationFinite(c) && c > 0.0) tp = c;
            }
        }
        if (!(tp > 0.0)) {
            const double c = a.toPer100(in.frb->CleanPriceFromYieldCHN(yo, true, 0));
            if (bondValuationFinite(c) && c > 0.0) tp = c;
        }
    }
    if (!(tp > 0.0) && in.clean100 > 0.0) {
        tp = in.clean100;
        in.tpFromCurrent = true;
    }
}

// The cost basis, dirty at the trade date and signed by position, and the clean values.
void BondValuationFigures::costBasis(const BondAdapter& a, Inputs& in) {
    const double yo = a.opening_yield_ > 1.0 ? a.opening_yield_ / 100.0 : a.opening_yield_;
    const bool hasOpeningYield = std::fabs(a.opening_yield_) > 1e-18;
    const double N = in.N;
    double cleanCost = 0.0;
    if (N > 0.0) {
        if (in.tp > 0.0)
            cleanCost = in.tp * N / 100.0;
        else if (in.clean100 > 0.0)
            cleanCost = in.clean100 * N / 100.0;
    }
    double accruedAtTrade = in.accrued;
    if (in.frb != nullptr && in.tradeDay && N > 0.0) {
        const boost::shared_ptr<FixedRateBond> b = reanchorBondAtDate(in.frb, *in.tradeDay, 100.0);
        if (b) {
            const double k = N / 100.0;
            if (!in.explicitPrice && hasOpeningYield) {
                const double c = b->CleanPriceFromYieldCHN(yo, true, 0);
                if (bondValuationFinite(c) && c > 0.0) {
                    cleanCost = c * k;
                    in.tpFromCurrent = false;
                }
            }
            const double accruedCHN = b->AccruedInterestCHN() * k;
            if (bondValuationFinite(accruedCHN)) accruedAtTrade = accruedCHN;
        }
    }
    in.cost = (accruedAtTrade + cleanCost) * in.s;
    in.cleanCostSigned = cleanCost * in.s;
    in.cleanMV = (N > 0.0 && in.clean100 > 0.0) ? in.clean100 * N / 100.0 * in.s : 0.0;
}

MetricResult BondValuationFigures::spreadRecord(const BondAdapter& a, Metric metric, const std::string& description) {
    const std::string ccy = a.getCurrency();
    return metrics::makeMetricResult(metric, std::numeric_limits<double>::quiet_NaN(), description, "bp",
                                     MetricRecordSpec().currency(ccy).riskClass("RATES").measureCurrency(ccy));
}

// The settled prices and the yield.
void BondValuationFigures::priceRecords(const BondAdapter& a, const Inputs& in, Figures& figures) {
    figures.add(plain(a, Metric::DIRTY_PRICE, "Dirty Price", "currency per 100 face value", UnitCode::CCY),
                [&in] { return in.mark(in.dirty100); });
    figures.add(plain(a, Metric::CLEAN_PRICE, "Clean Price", "currency per 100 face value", UnitCode::CCY),
                [&in] { return in.mark(in.clean100); });
    if (in.price.yield_known)
        figures.add(plain(a, Metric::YIELD, "Yield", "percent", UnitCode::PCT),
                    [&in] { return in.mark(in.y * 100.0); });
}

// The yield to worst over the exercise schedule (a callable bond's through the bond it is built on),
// with the duration and years to the worst redemption date that the solve gives beside it.
void BondValuationFigures::yieldToWorst(const BondAdapter& a, const Inputs& in, Figures& figures) {
    if (!(in.dirty100 > 0.0 && !a.exercise_dates_.empty())) return;
    FixedRateBond* fixed = in.frb;
    if (fixed == nullptr && in.callable != nullptr) fixed = in.callable->m_underlyingBond.get();
    if (fixed == nullptr) return;
    static const std::string ytw = "Yield to Worst (exercise convention)";
    // The record names the redemption date the worst yield is at: the solve decides the declaration.
    FigureInput solve([&] { return fixed->YieldToWorst(in.dirty100, a.exercise_dates_, a.exercise_prices_); });
    const bool solved = solve.ok();
    if (solved && !solve().found) return;
    const std::string suffix = !solved                     ? std::string()
                               : solve().workoutIsMaturity ? " [worst=maturity]"
                                                           : " [worst=exercise]";
    figures.add(plain(a, Metric::YIELD_TO_WORST, ytw + suffix, "percent", UnitCode::PCT),
                "the yield to worst could not be solved", [&] { return in.mark(solve().yield * 100.0); });
    if (!solved) return;
    const YieldToWorstResult& worst = solve();
    figures.add(plain(a, Metric::DURATION_TO_WORST, "Modified Duration to Worst" + suffix, "year", UnitCode::YEAR),
                [&] { return in.mark(worst.modifiedDuration); });
    figures.add(plain(a, Metric::TENOR_TO_WORST, "Years to worst redemption date" + suffix, "year", UnitCode::YEAR),
                [&] { return worst.yearsToWorkout; });
}

// Accrued interest, the position's value, its weight and quantity, and the trade date.
void BondValuationFigures::positionRecords(const BondAdapter& a, const Inputs& in, Figures& figures) {
    const double N = in.N;
    figures.add(plain(a, Metric::ACCRUED_INTEREST, "Accrued Interest", "currency", UnitCode::CCY),
                [&in] { return in.s * in.accrued; });
    figures.add(plain(a, Metric::PV,
                      "Present Value (CHN quotes or bond_->Price composite/valuation curve; signed by position)",
                      "currency", UnitCode::CCY),
                [&in] { return in.mark(in.pv); });
    figures.add(plain(a, Metric::MARKET_VALUE, "Market Value (signed by position)", "currency", UnitCode::CCY),
                [&in] { return in.mark(in.pv); });
    figures.add(plain(a, Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency", UnitCode::CCY),
                [N] { return N; });

    const double q = quantity(a, N);
    if (!(N == 0.0 && q == 0.0))
        figures.add(rate(a, Metric::QUANTITY, "Quantity (bond lots / \xe5\xbc\xa0)", "lots"), [q] { return q; });

    // The date read as a date, so that any separator the date texts allow gives YYYYMMDD.
    if (in.tradeDay && !in.tradeDay->IsNull())
        figures.add(rate(a, Metric::TRADE_DATE, "Trade Date (Latest Buy Date)", "date"),
                    [&in] { return bondValuationDateNumber(*in.tradeDay); });
}

double BondValuationFigures::quantity(const BondAdapter& a, double N) {
    if (a.hasBondQuantity()) return a.bond_quantity_;
    const double u = a.face_value_per_unit_ > 0.0 ? a.face_value_per_unit_ : 100.0;
    return (N > 0.0 && u > 0.0) ? N / u : 0.0;
}

// On its maturity day the bond's last flows are paid: its value is 0 (its discounted value too, so
// that a book's bucket counts the member), its position is still held, and no price, yield, spread
// or P&L since the trade is left to quote (those records are not given).
void BondValuationFigures::redeemedToday(const BondAdapter& a, Figures& figures) {
    const double N = a.getNotional();
    figures.add(plain(a, Metric::ACCRUED_INTEREST, "Accrued Interest", "currency", UnitCode::CCY), [] { return 0.0; });
    figures.add(plain(a, Metric::PV,
                      "Present Value (0 on the maturity day: the last coupon and the principal are paid that day)",
                      "currency", UnitCode::CCY),
                [] { return 0.0; });
    figures.add(plain(a, Metric::MARKET_VALUE, "Market Value (signed by position)", "currency", UnitCode::CCY),
                [] { return 0.0; });
    figures.add(plain(a, Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency", UnitCode::CCY),
                [N] { return N; });
    const double q = quantity(a, N);
    if (!(N == 0.0 && q == 0.0))
        figures.add(rate(a, Metric::QUANTITY, "Quantity (bond lots / \xe5\xbc\xa0)", "lots"), [q] { return q; });
    if (auto* frb = dynamic_cast<FixedRateBond*>(a.bond_.get()))
        figures.add(rate(a, Metric::COUPON_RATE, "Coupon Rate", "percent"), [frb] { return frb->m_coupon * 100.0; });
    figures.add(rate(a, Metric::REMAINING_TENOR, "Remaining Tenor", "years"), [] { return 0.0; });
    if (a.valuation_curve_) {
        const std::string ccy = a.getCurrency();
        figures.add(metrics::makeMetricResult(Metric::PV, std::numeric_limits<double>::quiet_NaN(),
                                              "Discounted Present Value (signed by position)", "currency",
                                              MetricRecordSpec()
                                                  .currency(ccy)
                                                  .bucket("TOTAL", "DISCOUNTED_PV")
                                                  .riskClass("RATES")
                                                  .measureCurrency(ccy)),
                    [] { return 0.0; });
    }
}

// The market price, the trade price and cost basis, and the PnL since the trade.
void BondValuationFigures::costRecords(const BondAdapter& a, const Inputs& in, Figures& figures) {
    const double clean100 = in.clean100, pv = in.pv, cost = in.cost;
    const double cleanCostSigned = in.cleanCostSigned, cleanMV = in.cleanMV;
    const char* per100 = "currency per 100 face value";
    auto add = [&](Metric metric, const char* description, const char* unit, FigureValue value) {
        figures.add(rate(a, metric, description, unit), [&value] { return std::move(value); });
    };
    if (clean100 > 0.0) {
        add(Metric::FAIR_VALUE, "Fair Value (Market Price)", per100, in.mark(clean100));
        add(Metric::MARKET_PRICE, "Market Price", per100, in.mark(clean100));
    }
    if (in.tp > 0.0) add(Metric::TRADE_PRICE, "Trade Price (at trade date)", per100, in.markCost(in.tp));
    add(Metric::COST_BASIS, "Cost Basis (dirty at trade date; signed by position)", "currency", in.markCost(cost));
    add(Metric::MTM_PNL, "Mark-to-Market PnL (=PV-COST_BASIS)", "currency", in.markCost(pv - cost));
    add(Metric::MTM_PNL_DC, "Discounted MTM PnL (approx=MTM_PNL)", "currency", in.markCost(pv - cost));
    add(Metric::CLEAN_COST_BASIS, "Clean Cost Basis (at trade date; signed by position)", "currency",
        in.markCost(cleanCostSigned));
    add(Metric::CLEAN_MARKET_VALUE, "Clean Market Value (signed by position)", "currency", in.mark(cleanMV));
    add(Metric::START_MARKET_VALUE, "Start Market Value (signed by position)", "currency",
        in.markCost(cleanCostSigned));
    add(Metric::PRICE_CHANGE_PNL, "Price Change PnL", "currency", in.markCost(cleanMV - cleanCostSigned));
    add(Metric::TOTAL_PNL, "Total PnL", "currency", in.markCost(cleanMV - cleanCostSigned));
}

// The coupon rate of a fixed-rate bond; the remaining tenor (a fixed-rate bond's by its own day
// count, another bond's in days / 365.25); the next coupon date, none once the last payment is the
// settlement day's. They are not the price: their failure leaves the price standing.
void BondValuationFigures::termRecords(const BondAdapter& a, const Inputs& in, Figures& figures) {
    if (in.frb != nullptr)
        figures.add(rate(a, Metric::COUPON_RATE, "Coupon Rate", "percent"), [&in] { return in.frb->m_coupon * 100.0; });
    figures.add(rate(a, Metric::REMAINING_TENOR, "Remaining Tenor", "years"), [&]() -> FigureValue {
        if (in.frb != nullptr) return BondAdapter::yearsToMaturity(*in.frb);
        const Date from = a.valuation_curve_ ? a.valuation_curve_->m_referenceDate : in.work->SettlementDate();
        const double days = static_cast<double>(in.work->MaturityDate() - from);
        if (days >= 1.0) return days / 365.25;
        return FigureValue::absent("a bond within a day of maturity has no tenor left");
    });
    if (in.frb == nullptr || in.frb->m_paymentSchedule.Size() < 2) return;
    figures.add(rate(a, Metric::NEXT_COUPON_DATE, "Next Coupon Date", "date"), [&in]() -> FigureValue {
        const Date next = in.frb->NextCouponDate(1);
        if (next.IsNull()) return FigureValue::absent("no coupon is left to pay");
        return bondValuationDateNumber(next);
    });
}

// The value discounted on the valuation curve, also when it is the PV: a book sums the bucket over
// its members, so a member priced on the curve must add its value too.
void BondValuationFigures::discountedPv(const BondAdapter& a, const Inputs& in, Figures& figures) {
    if (!a.valuation_curve_) return;
    const std::string ccy = a.getCurrency();
    figures.add(
        metrics::makeMetricResult(
            Metric::PV, std::numeric_limits<double>::quiet_NaN(), "Discounted Present Value (signed by position)",
            "currency",
            MetricRecordSpec().currency(ccy).bucket("TOTAL", "DISCOUNTED_PV").riskClass("RATES").measureCurrency(ccy)),
        "the valuation curve gave no discounted PV", [&]() -> FigureValue {
            const double dpv = in.work->DiscountedPV(a.valuation_curve_);
            const double discounted = in.s * std::fabs(dpv);
            if (dpv == 0.0) return FigureValue::absent("the valuation curve gave no discounted PV");
            return discounted;
        });
}

FigureValue BondValuationFigures::zValue(const Inputs& in, const BondAdapter::ZSpreadResult& z) {
    FigureValue v = in.mark(z.value * 10000.0);
    if (z.used_fallback)
        v = FigureValue::degraded(v.value, "Z spread did not solve: G spread stands in" + z.failure);
    else if (z.label != "Z Spread")
        v = FigureValue::failed("neither the Z spread nor the G spread could be solved" + z.failure);
    return v;
}

// The Z spread over the benchmark (the G spread standing in when it does not solve), the G (par)
// spread over the benchmark and the I spread over the swap curve.
void BondValuationFigures::spreads(const BondAdapter& a, const Inputs& in, Figures& figures) {
    const bool onBenchmark = a.benchmark_curve_ && in.y > 0.0;
    if (onBenchmark) {
        // The solve absorbs its own failures and names the spread it gave: its label is the record's.
        const BondAdapter::ZSpreadResult z =
            BondAdapter::computeZSpreadWithFallback(in.work.get(), in.y, a.benchmark_curve_);
        figures.add(spreadRecord(a, Metric::Z_SPREAD, z.label), [&] { return zValue(in, z); });
        figures.add(spreadRecord(a, Metric::PAR_SPREAD, "G Spread / Par Spread"), [&] {
            const double g = in.work->GSpread(in.y, a.benchmark_curve_);
            if (!bondValuationFinite(g)) throw std::runtime_error("G spread is not a number");
            return in.mark(g * 10000.0);
        });
    }
    if (a.swap_curve_ && in.y > 0.0)
        figures.add(spreadRecord(a, Metric::I_SPREAD, "I Spread"), [&] {
            const double i = in.work->ISpread(in.y, a.swap_curve_);
            if (!bondValuationFinite(i)) throw std::runtime_error("I spread is not a number");
            return in.mark(i * 10000.0);
        });
}

// The option-adjusted spread: the G spread in MARKET mode, a callable bond's tree, else the Z spread
// (the G spread standing in when it does not solve). The route, and so the record, is chosen first.
void BondValuationFigures::oas(const BondAdapter& a, const Inputs& in, Figures& figures) {
    const bool callableOk = in.callable != nullptr && in.dirty100 > 0.0;
    const bool onBenchmark = a.benchmark_curve_ && in.y > 0.0;
    const bool marketRoute = a.pricing_mode_ == BondAdapter::MARKET && onBenchmark;
    if (marketRoute) {
        figures.add(spreadRecord(a, Metric::OAS, "Option-Adjusted Spread (MARKET mode fallback to GSpread)"),
                    [&]() -> FigureValue {
                        const double g = in.work->GSpread(in.y, a.benchmark_curve_);
                        if (!bondValuationFinite(g)) throw std::runtime_error("G spread is not a number");
                        return FigureValue::degraded(g * 10000.0, "MARKET mode: the G spread stands for the OAS");
                    });
    } else if (callableOk) {
        figures.add(spreadRecord(a, Metric::OAS, "Option-Adjusted Spread"), [&] {
            double o = 0.0;
            {
                // The tree is shared by every copy of the bond and keeps the spreads it solved.
                const std::lock_guard<std::mutex> guard(bondValuationTreeMutex());
                o = in.callable->OAS(in.dirty100, 1e-6, 40);
            }
            if (!bondValuationFinite(o)) throw std::runtime_error("OAS is not a number");
            return in.mark(o * 10000.0);
        });
    } else if (onBenchmark) {
        // The solve absorbs its own failures and says whether the G spread stood in.
        const BondAdapter::ZSpreadResult z =
            BondAdapter::computeZSpreadWithFallback(in.work.get(), in.y, a.benchmark_curve_);
        figures.add(spreadRecord(a, Metric::OAS,
                                 z.used_fallback
                                     ? "Option-Adjusted Spread (fallback to GSpread; ZSpread calibration failed)"
                                     : "Option-Adjusted Spread"),
                    [&] { return zValue(in, z); });
    }
}

// The asset swap spread on the valuation curve; a placeholder without one.
void BondValuationFigures::assetSwapSpread(const BondAdapter& a, const Inputs& in, Figures& figures) {
    if (!a.valuation_curve_) {
        figures.add(spreadRecord(a, Metric::ASWAP_SPREAD, "Asset Swap Spread (TODO: requires valuation_curve_)"),
                    [] { return FigureValue(0.0, MetricProvenance::PLACEHOLDER, "no valuation curve"); });
        return;
    }
    figures.add(spreadRecord(a, Metric::ASWAP_SPREAD, "Asset Swap Spread"), [&]() -> FigureValue {
        // A fixed-rate bond: the par asset swap spread at its settled dirty price against a
        // quarterly Act/365F floating leg on the valuation curve, in bp; a callable one keeps its
        // own measure.
        const double aswap = in.frb != nullptr && in.callable == nullptr
                                 ? in.frb->ParAssetSwapSpread(a.valuation_curve_, in.dirty100, 4, 1) * 10000.0
                                 : in.work->ASwapSpread(a.valuation_curve_, a.valuation_curve_, 4, 1);
        if (!bondValuationFinite(aswap) || std::fabs(aswap) > 1e6)
            return FigureValue::failed("the asset swap spread is not a usable number");
        return in.mark(aswap);
    });
}

std::vector<MetricResult> BondAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || hasMatured()) return out;
    requireFiniteValuationInputs();
    requireCurveBeforeMaturity();
    using M = BondValuationFigures;
    if (bondValuationRedeemsToday(*bond_)) {
        Figures figures(out);
        M::redeemedToday(*this, figures);
        return out;
    }
    // The settled price, the value and the cost every figure reads: their failure is the call's.
    const M::Inputs in = M::inputs(*this);
    // A figure that throws leaves its declared record, NaN and flagged with the reason.
    Figures figures(out);
    figures.reserve(40);
    M::priceRecords(*this, in, figures);
    M::yieldToWorst(*this, in, figures);
    M::positionRecords(*this, in, figures);
    M::costRecords(*this, in, figures);
    M::termRecords(*this, in, figures);
    M::discountedPv(*this, in, figures);
    M::spreads(*this, in, figures);
    M::oas(*this, in, figures);
    M::assetSwapSpread(*this, in, figures);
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
