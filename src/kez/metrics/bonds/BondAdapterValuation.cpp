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
#include "kez/metrics/framework/Measures.hpp"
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
    const std::unique_ptr<Bond> work = workingCopy();
    return positionSign() * settledValue(*work, settlePrice(*work));
}

// The valuation list's measures. A friend of the adapter: the inputs and the records read its
// settings and its record makers.
struct BondValuationMeasures {
    // What every valuation measure reads, settled once: the private copy the solves run on, the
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
        double dpv = 0.0;
        std::string dpvFailure;
        double pv = 0.0;
        // A trade date that does not read (the date's bare text) gives no trade-date figures,
        // and the cost records say so.
        std::optional<Date> tradeDay;
        std::string tradeDayDetail;
        double tp = 0.0;
        bool explicitPrice = false;
        bool tpFromCurrent = false;
        double cost = 0.0, cleanCostSigned = 0.0, cleanMV = 0.0;

        // A record of the settled price, DEGRADED when a fallback settled it.
        MetricResult mark(MetricResult r) const {
            if (price.fallback) setProvenance(r, MetricProvenance::DEGRADED, degradedDetail);
            return r;
        }
        // A cost record: DEGRADED too when the current price stands for the cost or the trade date
        // does not read.
        MetricResult markCost(MetricResult r) const;
    };

    static Inputs inputs(const BondAdapter& a);
    static void tradePrice(const BondAdapter& a, Inputs& in);
    static void costBasis(const BondAdapter& a, Inputs& in);
    static MetricResult coded(MetricResult r, UnitCode code) {
        r.unit_code = code;
        return r;
    }
    static MetricResult spreadRecord(const BondAdapter& a, Metric metric, double valueBp,
                                     const std::string& description);
    static MetricResult failed(MetricResult r, const std::string& why) {
        setProvenance(r, MetricProvenance::ERROR_FALLBACK, why);
        return r;
    }

    static void priceRecords(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void yieldToWorst(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void positionRecords(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void costRecords(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void couponRecord(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void tenorRecord(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void nextCouponRecord(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void discountedPv(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void zSpread(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void gSpread(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void iSpread(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void oas(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
    static void assetSwapSpread(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out);
};

MetricResult BondValuationMeasures::Inputs::markCost(MetricResult r) const {
    static const std::string costDetail =
        "no trade price or opening yield: the current clean price stands for the cost";
    r = mark(r);
    if (tpFromCurrent && r.provenance == MetricProvenance::NORMAL)
        setProvenance(r, MetricProvenance::DEGRADED, costDetail);
    if (!tradeDayDetail.empty() && r.provenance == MetricProvenance::NORMAL)
        setProvenance(r, MetricProvenance::DEGRADED, tradeDayDetail);
    return r;
}

BondValuationMeasures::Inputs BondValuationMeasures::inputs(const BondAdapter& a) {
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
    if (a.valuation_curve_) {
        try {
            in.dpv = in.work->DiscountedPV(a.valuation_curve_);
        } catch (...) {
            in.dpvFailure = "the valuation curve gave no discounted PV: " + currentExceptionText();
        }
    }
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
void BondValuationMeasures::tradePrice(const BondAdapter& a, Inputs& in) {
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
void BondValuationMeasures::costBasis(const BondAdapter& a, Inputs& in) {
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

MetricResult BondValuationMeasures::spreadRecord(const BondAdapter& a, Metric metric, double valueBp,
                                                 const std::string& description) {
    const std::string ccy = a.getCurrency();
    return metrics::makeMetricResult(metric, valueBp, description, "bp",
                                     MetricRecordSpec().currency(ccy).riskClass("RATES").measureCurrency(ccy));
}

// The settled prices and the yield.
void BondValuationMeasures::priceRecords(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    out.push_back(in.mark(coded(
        a.plainRecord(Metric::DIRTY_PRICE, in.dirty100, "Dirty Price", "currency per 100 face value"), UnitCode::CCY)));
    out.push_back(in.mark(coded(
        a.plainRecord(Metric::CLEAN_PRICE, in.clean100, "Clean Price", "currency per 100 face value"), UnitCode::CCY)));
    if (in.price.yield_known)
        out.push_back(in.mark(coded(a.plainRecord(Metric::YIELD, in.y * 100.0, "Yield", "percent"), UnitCode::PCT)));
}

// The yield to worst over the exercise schedule (a callable bond's through the bond it is built on).
void BondValuationMeasures::yieldToWorst(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    if (!(in.dirty100 > 0.0 && !a.exercise_dates_.empty())) return;
    FixedRateBond* fixed = in.frb;
    if (fixed == nullptr && in.callable != nullptr) fixed = in.callable->m_underlyingBond.get();
    if (fixed == nullptr) return;
    const YieldToWorstResult w = fixed->YieldToWorst(in.dirty100, a.exercise_dates_, a.exercise_prices_);
    if (!w.found) return;
    const std::string suffix = w.workoutIsMaturity ? " [worst=maturity]" : " [worst=exercise]";
    out.push_back(in.mark(coded(a.plainRecord(Metric::YIELD_TO_WORST, w.yield * 100.0,
                                              "Yield to Worst (exercise convention)" + suffix, "percent"),
                                UnitCode::PCT)));
    out.push_back(in.mark(coded(
        a.plainRecord(Metric::DURATION_TO_WORST, w.modifiedDuration, "Modified Duration to Worst" + suffix, "year"),
        UnitCode::YEAR)));
    out.push_back(coded(
        a.plainRecord(Metric::TENOR_TO_WORST, w.yearsToWorkout, "Years to worst redemption date" + suffix, "year"),
        UnitCode::YEAR));
}

// Accrued interest, the position's value, its weight and quantity, and the trade date.
void BondValuationMeasures::positionRecords(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    const double N = in.N;
    out.push_back(coded(a.plainRecord(Metric::ACCRUED_INTEREST, in.s * in.accrued, "Accrued Interest", "currency"),
                        UnitCode::CCY));
    out.push_back(in.mark(
        coded(a.plainRecord(Metric::PV, in.pv,
                            "Present Value (CHN quotes or bond_->Price composite/valuation curve; signed by position)",
                            "currency"),
              UnitCode::CCY)));
    out.push_back(in.mark(coded(
        a.plainRecord(Metric::MARKET_VALUE, in.pv, "Market Value (signed by position)", "currency"), UnitCode::CCY)));
    out.push_back(coded(a.plainRecord(Metric::AGGREGATION_WEIGHT, N, "Aggregation Weight (Notional)", "currency"),
                        UnitCode::CCY));

    double q = a.bond_quantity_;
    if (!a.hasBondQuantity()) {
        const double u = a.face_value_per_unit_ > 0.0 ? a.face_value_per_unit_ : 100.0;
        q = (N > 0.0 && u > 0.0) ? N / u : 0.0;
    }
    if (!(N == 0.0 && q == 0.0))
        out.push_back(a.rateRecord(Metric::QUANTITY, q, "Quantity (bond lots / \xe5\xbc\xa0)", "lots"));

    // The date read as a date, so that any separator the date texts allow gives YYYYMMDD.
    if (in.tradeDay && !in.tradeDay->IsNull()) {
        MetricResult r = a.rateRecord(Metric::TRADE_DATE, bondValuationDateNumber(*in.tradeDay),
                                      "Trade Date (Latest Buy Date)", "date");
        out.push_back(r);
    }
}

// The market price, the trade price and cost basis, and the PnL since the trade.
void BondValuationMeasures::costRecords(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    const double clean100 = in.clean100, pv = in.pv, cost = in.cost;
    const double cleanCostSigned = in.cleanCostSigned, cleanMV = in.cleanMV;
    if (clean100 > 0.0) {
        out.push_back(in.mark(
            a.rateRecord(Metric::FAIR_VALUE, clean100, "Fair Value (Market Price)", "currency per 100 face value")));
        out.push_back(
            in.mark(a.rateRecord(Metric::MARKET_PRICE, clean100, "Market Price", "currency per 100 face value")));
    }
    if (in.tp > 0.0)
        out.push_back(in.markCost(
            a.rateRecord(Metric::TRADE_PRICE, in.tp, "Trade Price (at trade date)", "currency per 100 face value")));
    out.push_back(in.markCost(
        a.rateRecord(Metric::COST_BASIS, cost, "Cost Basis (dirty at trade date; signed by position)", "currency")));
    out.push_back(
        in.markCost(a.rateRecord(Metric::MTM_PNL, pv - cost, "Mark-to-Market PnL (=PV-COST_BASIS)", "currency")));
    out.push_back(
        in.markCost(a.rateRecord(Metric::MTM_PNL_DC, pv - cost, "Discounted MTM PnL (approx=MTM_PNL)", "currency")));
    out.push_back(in.markCost(a.rateRecord(Metric::CLEAN_COST_BASIS, cleanCostSigned,
                                           "Clean Cost Basis (at trade date; signed by position)", "currency")));
    out.push_back(in.mark(
        a.rateRecord(Metric::CLEAN_MARKET_VALUE, cleanMV, "Clean Market Value (signed by position)", "currency")));
    out.push_back(in.markCost(a.rateRecord(Metric::START_MARKET_VALUE, cleanCostSigned,
                                           "Start Market Value (signed by position)", "currency")));
    out.push_back(
        in.markCost(a.rateRecord(Metric::PRICE_CHANGE_PNL, cleanMV - cleanCostSigned, "Price Change PnL", "currency")));
    out.push_back(in.markCost(a.rateRecord(Metric::TOTAL_PNL, cleanMV - cleanCostSigned, "Total PnL", "currency")));
}

// The coupon rate of a fixed-rate bond.
void BondValuationMeasures::couponRecord(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    if (in.frb != nullptr)
        out.push_back(a.rateRecord(Metric::COUPON_RATE, in.frb->m_coupon * 100.0, "Coupon Rate", "percent"));
}

// The remaining tenor: a fixed-rate bond's by its own day count, another bond's in days / 365.25.
void BondValuationMeasures::tenorRecord(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    if (in.frb != nullptr) {
        out.push_back(
            a.rateRecord(Metric::REMAINING_TENOR, BondAdapter::yearsToMaturity(*in.frb), "Remaining Tenor", "years"));
        return;
    }
    const Date from = a.valuation_curve_ ? a.valuation_curve_->m_referenceDate : in.work->SettlementDate();
    const double days = static_cast<double>(in.work->MaturityDate() - from);
    if (days >= 1.0) out.push_back(a.rateRecord(Metric::REMAINING_TENOR, days / 365.25, "Remaining Tenor", "years"));
}

// The next coupon date; none once the last payment is the settlement day's.
void BondValuationMeasures::nextCouponRecord(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    if (in.frb == nullptr || in.frb->m_paymentSchedule.Size() < 2) return;
    const Date next = in.frb->NextCouponDate(1);
    if (!next.IsNull())
        out.push_back(
            a.rateRecord(Metric::NEXT_COUPON_DATE, bondValuationDateNumber(next), "Next Coupon Date", "date"));
}

// The value discounted on the valuation curve, when it differs from the PV or could not be made.
void BondValuationMeasures::discountedPv(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    const double discounted = in.s * std::fabs(in.dpv);
    if (!in.dpvFailure.empty() || (in.dpv != 0.0 && !(std::fabs(discounted - in.pv) <= 1e-10))) {
        const std::string ccy = a.getCurrency();
        MetricResult r = metrics::makeMetricResult(
            Metric::PV, discounted, "Discounted Present Value (signed by position)", "currency",
            MetricRecordSpec().currency(ccy).bucket("TOTAL", "DISCOUNTED_PV").riskClass("RATES").measureCurrency(ccy));
        if (!in.dpvFailure.empty()) setProvenance(r, MetricProvenance::ERROR_FALLBACK, in.dpvFailure);
        out.push_back(r);
    }
}

// The Z spread over the benchmark (the G spread standing in when it does not solve).
void BondValuationMeasures::zSpread(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    if (!(a.benchmark_curve_ && in.y > 0.0)) return;
    const BondAdapter::ZSpreadResult z =
        BondAdapter::computeZSpreadWithFallback(in.work.get(), in.y, a.benchmark_curve_);
    MetricResult r = in.mark(spreadRecord(a, Metric::Z_SPREAD, z.value * 10000.0, z.label));
    if (z.used_fallback)
        setProvenance(r, MetricProvenance::DEGRADED, "Z spread did not solve: G spread stands in" + z.failure);
    else if (z.label != "Z Spread")
        r = failed(r, "neither the Z spread nor the G spread could be solved" + z.failure);
    out.push_back(r);
}

// The G (par) spread over the benchmark.
void BondValuationMeasures::gSpread(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    if (!(a.benchmark_curve_ && in.y > 0.0)) return;
    const double g = in.work->GSpread(in.y, a.benchmark_curve_);
    if (!bondValuationFinite(g)) throw std::runtime_error("G spread is not a number");
    out.push_back(in.mark(spreadRecord(a, Metric::PAR_SPREAD, g * 10000.0, "G Spread / Par Spread")));
}

// The I spread over the swap curve.
void BondValuationMeasures::iSpread(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    if (!(a.swap_curve_ && in.y > 0.0)) return;
    const double i = in.work->ISpread(in.y, a.swap_curve_);
    if (!bondValuationFinite(i)) throw std::runtime_error("I spread is not a number");
    out.push_back(in.mark(spreadRecord(a, Metric::I_SPREAD, i * 10000.0, "I Spread")));
}

// The option-adjusted spread: the G spread in MARKET mode, a callable bond's tree, else the Z spread.
void BondValuationMeasures::oas(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    const bool callableOk = in.callable != nullptr && in.dirty100 > 0.0;
    if (a.pricing_mode_ == BondAdapter::MARKET && a.benchmark_curve_ && in.y > 0.0) {
        const double g = in.work->GSpread(in.y, a.benchmark_curve_);
        if (!bondValuationFinite(g)) throw std::runtime_error("G spread is not a number");
        MetricResult r =
            spreadRecord(a, Metric::OAS, g * 10000.0, "Option-Adjusted Spread (MARKET mode fallback to GSpread)");
        setProvenance(r, MetricProvenance::DEGRADED, "MARKET mode: the G spread stands for the OAS");
        out.push_back(r);
    } else if (callableOk) {
        double o = 0.0;
        {
            // The tree is shared by every copy of the bond and keeps the spreads it solved.
            const std::lock_guard<std::mutex> guard(bondValuationTreeMutex());
            o = in.callable->OAS(in.dirty100, 1e-6, 40);
        }
        if (!bondValuationFinite(o)) throw std::runtime_error("OAS is not a number");
        out.push_back(in.mark(spreadRecord(a, Metric::OAS, o * 10000.0, "Option-Adjusted Spread")));
    } else if (a.benchmark_curve_ && in.y > 0.0) {
        const BondAdapter::ZSpreadResult z =
            BondAdapter::computeZSpreadWithFallback(in.work.get(), in.y, a.benchmark_curve_);
        MetricResult r = in.mark(
            spreadRecord(a, Metric::OAS, z.value * 10000.0,
                         z.used_fallback ? "Option-Adjusted Spread (fallback to GSpread; ZSpread calibration failed)"
                                         : "Option-Adjusted Spread"));
        if (z.used_fallback)
            setProvenance(r, MetricProvenance::DEGRADED, "Z spread did not solve: G spread stands in" + z.failure);
        else if (z.label != "Z Spread")
            r = failed(r, "neither the Z spread nor the G spread could be solved" + z.failure);
        out.push_back(r);
    }
}

// The asset swap spread on the valuation curve; a placeholder without one.
void BondValuationMeasures::assetSwapSpread(const BondAdapter& a, const Inputs& in, std::vector<MetricResult>& out) {
    if (!a.valuation_curve_) {
        MetricResult r =
            spreadRecord(a, Metric::ASWAP_SPREAD, 0.0, "Asset Swap Spread (TODO: requires valuation_curve_)");
        setProvenance(r, MetricProvenance::PLACEHOLDER, "no valuation curve");
        out.push_back(r);
        return;
    }
    // A fixed-rate bond: the par asset swap spread at its settled dirty price against a quarterly
    // Act/365F floating leg on the valuation curve, in bp; a callable one keeps its own measure.
    const double aswap = in.frb != nullptr && in.callable == nullptr
                             ? in.frb->ParAssetSwapSpread(a.valuation_curve_, in.dirty100, 4, 1) * 10000.0
                             : in.work->ASwapSpread(a.valuation_curve_, a.valuation_curve_, 4, 1);
    MetricResult r = in.mark(spreadRecord(a, Metric::ASWAP_SPREAD, 0.0, "Asset Swap Spread"));
    if (!bondValuationFinite(aswap) || std::fabs(aswap) > 1e6) {
        r = failed(r, "the asset swap spread is not a usable number");
    } else {
        r.value = aswap;
        r.value_measure_ccy = aswap;
    }
    out.push_back(r);
}

std::vector<MetricResult> BondAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || hasMatured()) return out;
    requireFiniteValuationInputs();
    requireCurveBeforeMaturity();
    using M = BondValuationMeasures;
    const M::Inputs in = M::inputs(*this);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The list is made on every call: its bodies and stand-ins keep two words each, which a
    // std::function holds without allocating.
    const std::pair<const BondAdapter*, const M::Inputs*> call(this, &in);
    auto measure = [&call](void (*body)(const BondAdapter&, const M::Inputs&, std::vector<MetricResult>&)) {
        return [&call, body](std::vector<MetricResult>& o) { body(*call.first, *call.second, o); };
    };
    // The stand-ins, made only when their measure throws. The term records (the tenor, the next
    // coupon date) and the spreads are not the price: their failure leaves the price standing.
    struct StandIn {
        Metric metric;
        const char* description;
        const char* unit;
    };
    static const StandIn kCoupon{Metric::COUPON_RATE, "Coupon Rate", "percent"},
        kTenor{Metric::REMAINING_TENOR, "Remaining Tenor", "years"},
        kNext{Metric::NEXT_COUPON_DATE, "Next Coupon Date", "date"},
        kZ{Metric::Z_SPREAD, "Z Spread (unavailable)", "bp"},
        kPar{Metric::PAR_SPREAD, "G Spread / Par Spread (calibration failed)", "bp"},
        kI{Metric::I_SPREAD, "I Spread (calibration failed)", "bp"},
        kOas{Metric::OAS, "Option-Adjusted Spread (unavailable)", "bp"},
        kAswap{Metric::ASWAP_SPREAD, "Asset Swap Spread (unavailable)", "bp"};
    auto termStandIn = [this](const StandIn& which) {
        return Measure::MakeStandIn([this, &which] {
            return rateRecord(which.metric, std::numeric_limits<double>::quiet_NaN(), which.description, which.unit);
        });
    };
    auto spreadStandIn = [this](const StandIn& which) {
        return Measure::MakeStandIn(
            [this, &which] { return M::spreadRecord(*this, which.metric, 0.0, which.description); });
    };
    // What a raising measure throws fails the whole valuation; the others leave their stand-in
    // record, NaN and flagged with the reason.
    out.reserve(40);
    runMeasures(out,
                {Measure::raising(measure(&M::priceRecords)),
                 Measure(measure(&M::yieldToWorst), Measure::MakeStandIn([this, nan] {
                             return M::coded(plainRecord(Metric::YIELD_TO_WORST, nan,
                                                         "Yield to Worst (exercise convention)", "percent"),
                                             UnitCode::PCT);
                         }),
                         [](const std::string& text) { return "the yield to worst could not be solved: " + text; }),
                 Measure::raising(measure(&M::positionRecords)), Measure::raising(measure(&M::costRecords)),
                 Measure(measure(&M::couponRecord), termStandIn(kCoupon)),
                 Measure(measure(&M::tenorRecord), termStandIn(kTenor)),
                 Measure(measure(&M::nextCouponRecord), termStandIn(kNext)),
                 Measure(measure(&M::discountedPv), Measure::MakeStandIn([this, nan] {
                             const std::string ccy = getCurrency();
                             return metrics::makeMetricResult(
                                 Metric::PV, nan, "Discounted Present Value (signed by position)", "currency",
                                 MetricRecordSpec()
                                     .currency(ccy)
                                     .bucket("TOTAL", "DISCOUNTED_PV")
                                     .riskClass("RATES")
                                     .measureCurrency(ccy));
                         })),
                 Measure(measure(&M::zSpread), spreadStandIn(kZ)), Measure(measure(&M::gSpread), spreadStandIn(kPar)),
                 Measure(measure(&M::iSpread), spreadStandIn(kI)), Measure(measure(&M::oas), spreadStandIn(kOas)),
                 Measure(measure(&M::assetSwapSpread), spreadStandIn(kAswap))});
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
