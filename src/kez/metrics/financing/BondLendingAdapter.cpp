/*
 * Values a lent fixed-rate bond as the bond's price minus the discounted lending fee, and turns
 * that difference and its parts into metric records and cash flows. bondValue and feePV make the
 * two parts and positionValue joins them; the metric lists differ mainly in the curves they pass
 * in. The curve setters must run first: without a valuation curve the metric lists stay empty, and
 * the daily PnL needs the previous curve too. In the valuation, PnL and exposure figures a missing
 * discount curve is replaced by the curve the bond is valued on.
 */
#include "kez/metrics/financing/BondLendingAdapter.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

namespace {

// The caller's curve for the length of one call; the adapter neither copies nor deletes it.
boost::shared_ptr<YieldCurve> bondLendingAdapterBorrow(YieldCurve* curve) {
    // The empty deleter is what keeps ownership with the caller: the default one would delete the
    // curve when the last reference goes. The pointer does not extend the curve's life either, so
    // it must not be stored beyond the call.
    return boost::shared_ptr<YieldCurve>(curve, [](YieldCurve*) {});
}

// Null in gives an empty pointer out, which is how the three curve setters clear a curve.
boost::shared_ptr<YieldCurve> bondLendingAdapterCopy(const YieldCurve* curve) {
    return curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

} // namespace

// The initialisers run before any check, and by then a NaN lending price has already become 100,
// because NaN > 0.0 is false. The NaN test in the body therefore reads the argument and not the
// member. The bond is checked first, then the shared terms, so a NaN notional is reported as NaN
// and not by the broader finite-and-positive test after it.
BondLendingAdapter::BondLendingAdapter(const boost::shared_ptr<FixedRateBond>& bond, const Date& startDate,
                                       const Date& endDate, double notional, double lendingFeeRate, double lendingPrice,
                                       const std::string& instrumentId, const std::string& tradeId,
                                       const std::string& portfolioKey, const std::string& currency)
    : AdapterIds(instrumentId, tradeId, portfolioKey), bond_(bond), start_date_(startDate), end_date_(endDate),
      notional_(notional), lending_fee_rate_(lendingFeeRate), lending_price_(lendingPrice > 0.0 ? lendingPrice : 100.0),
      currency_(currency.empty() ? kDefaultCurrency : currency) {
    if (!bond_) throw std::invalid_argument("BondLendingAdapter: bond parameter is null");
    checkLendingTerms("BondLendingAdapter", start_date_, end_date_, notional_, "notional", lending_fee_rate_);
    // An infinite amount slips past the face-to-notional scaling and leaves the bond's value
    // unscaled; none or a negative amount lends nothing.
    if (!(std::isfinite(notional_) && notional_ > 0.0))
        throw std::invalid_argument("BondLendingAdapter: notional must be a finite amount above 0, got " +
                                    std::to_string(notional_));
    // A NaN price is not "0 or below": it would price every curve-less position as NaN.
    if (std::isnan(lendingPrice)) throw std::invalid_argument("BondLendingAdapter: lending_price is NaN");
}

// The adapter and amount names are parameters so that the message names the class and argument the
// caller knows. Equal start and end dates pass: the period is then 0 years and the fee 0. NaN has
// to be tested explicitly, since an ordinary comparison with it is false and would let it through.
void BondLendingAdapter::checkLendingTerms(const char* adapter, const Date& start, const Date& end, double amount,
                                           const char* amountName, double rate) {
    if (std::isnan(amount)) throw std::invalid_argument(std::string(adapter) + ": " + amountName + " is NaN");
    if (std::isnan(rate)) throw std::invalid_argument(std::string(adapter) + ": lending_fee_rate is NaN");
    if (end < start)
        throw std::invalid_argument(std::string(adapter) + ": start_date " + start.ToISOString() +
                                    " is after end_date " + end.ToISOString());
}

// The value starts as NaN, so a record whose figure is never filled in cannot be mistaken for a
// real zero.
MetricResult BondLendingAdapter::declaredLendingRecord(Metric metric, const std::string& description,
                                                       const std::string& unit, const std::string& currency) {
    MetricResult record(metric, std::numeric_limits<double>::quiet_NaN(), currency, parseUnitCode(unit));
    record.description = description;
    return record;
}

FigureValue BondLendingAdapter::lendingValue(FigureValue value) {
    return nanAsFailure(std::move(value), "an input of the position or its curve is NaN");
}

// The present value is derived here from the factor and the amount, so the two cannot disagree. A
// caller that does not discount passes 1.0 and gets a present value equal to the amount.
CashFlow BondLendingAdapter::makeLendingFlow(const Date& date, double amount, const std::string& currency,
                                             const std::string& flowType, double discountFactor) {
    return CashFlow(date.ToISOString(), amount, currency, flowType, discountFactor, discountFactor * amount, false,
                    "CONFIRMED");
}

// Actual days over 365: a loan of 73 days counts as 0.2 years, in a leap year as well.
double BondLendingAdapter::lendingYears(const Date& start, const Date& end) {
    return DayCounter(DayCounter::Act365Fixed).YearFraction(start, end);
}

// Time runs from the curve's own reference date, not from the start of the loan, so moving from
// one curve to another with a later reference date also shortens the discounting period.
double BondLendingAdapter::lendingDiscountFactor(const YieldCurve& curve, const Date& date) {
    return curve.DiscountFactor(curve.m_referenceDate, date, DayCounter(DayCounter::Act365Fixed));
}

// The fee accrues over the whole period from start to end, whatever the curve's date, and is
// discounted once from the end. For example, a rate of 0.01 on 1,000,000 over 73 days is 0.01 x
// 1,000,000 x 0.2 = 2,000, and a discount factor of 0.99 makes it 1,980.
double BondLendingAdapter::lendingFeePV(const YieldCurve* curve, double rate, double amount, const Date& start,
                                        const Date& end) {
    if (!curve) return 0.0;
    return rate * amount * lendingYears(start, end) * lendingDiscountFactor(*curve, end);
}

namespace {

// f(), or a failure whose text says first what could not be valued: "<what>: <the failure's text>".
template <class F>
auto bondLendingValue(F f, const char* what) -> decltype(f()) {
    try {
        return f();
    } catch (...) {
        // The text has to be read inside the handler, while the exception is still the current
        // one. Whatever type was thrown, callers see a std::runtime_error.
        throw std::runtime_error(std::string(what) + ": " + currentExceptionText());
    }
}

} // namespace

// Without a curve the lending price is read as a price per 100 of notional: 101.5 on 1,000,000
// gives 1,015,000.
double BondLendingAdapter::bondValue(const boost::shared_ptr<YieldCurve>& curve) const {
    if (!bond_) return 0.0;
    if (!curve) return lending_price_ * notional_ / 100.0;
    return bondLendingValue(
        [&] {
            const double v = bond_->Price(curve);
            const double face = bond_->FaceValue();
            // The bond prices its own face amount, which need not be the amount lent. With a face
            // of 100, a price of 98 and a notional of 1,000,000, the result is 98 x 1,000,000 /
            // 100 = 980,000. The tolerance is relative to the larger amount, so a rounding
            // difference such as 0.5 on 1,000,000 leaves the price as it is.
            if (face > 0.0 && notional_ > 0.0 && std::fabs(face - notional_) > 1e-6 * std::max(face, notional_))
                return v * notional_ / face;
            return v;
        },
        "the bond could not be priced");
}

double BondLendingAdapter::feePV(const YieldCurve* curve) const {
    return bondLendingValue([&] { return lendingFeePV(curve, lending_fee_rate_, notional_, start_date_, end_date_); },
                            "the lending fee could not be discounted");
}

// The two curves are separate arguments because the fee may be discounted on another curve than
// the bond. The fee is a cost to the position, hence the minus.
double BondLendingAdapter::positionValue(const boost::shared_ptr<YieldCurve>& bondCurve,
                                         const YieldCurve* feeCurve) const {
    return bondValue(bondCurve) - feePV(feeCurve);
}

std::string BondLendingAdapter::getMaturityDate() const { return end_date_.ToISOString(); }

void BondLendingAdapter::setValuationCurve(const YieldCurve* curve) { valuation_curve_ = bondLendingAdapterCopy(curve); }

void BondLendingAdapter::setDiscountCurve(const YieldCurve* curve) { discount_curve_ = bondLendingAdapterCopy(curve); }

void BondLendingAdapter::SetPreviousCurve(const YieldCurve* curve) { previous_curve_ = bondLendingAdapterCopy(curve); }

// PV and market value are the same difference, while the bond value and the fee are also reported
// alone. Each figure has its own record, so a bond that cannot be priced spoils the records built
// on it but leaves the fee and the notional readable.
std::vector<MetricResult> BondLendingAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || !valuation_curve_) return out;
    const YieldCurve* feeCurve = discount_curve_ ? discount_curve_.get() : valuation_curve_.get();
    auto declared = [&](Metric m, const char* description, const char* unit) {
        return declaredLendingRecord(m, description, unit, currency_);
    };
    Figures figures(out);
    figures.reserve(8);
    FigureInput B([&] { return bondValue(valuation_curve_); });
    FigureInput fee([&] { return feePV(feeCurve); });
    lendingFigure(figures, declared(Metric::PV, "Present Value", "currency"), nullptr, [&] { return B() - fee(); });
    lendingFigure(figures, declared(Metric::MARKET_VALUE, "Market Value", "currency"), nullptr,
                  [&] { return B() - fee(); });
    lendingFigure(figures, declared(Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Notional)", "currency"), nullptr,
                  [this] { return notional_; });
    lendingFigure(figures, declared(Metric::COLLATERAL_VALUE, "Bond Market Value", "currency"), nullptr,
                  [&] { return B(); });
    lendingFigure(figures, declared(Metric::REPO_INCOME, "Lending Fee PV", "currency"), nullptr, [&] { return fee(); });
    if (notional_ != 0.0)
        lendingFigure(figures, declared(Metric::QUANTITY, "Quantity (Notional)", "currency"), nullptr,
                      [this] { return std::fabs(notional_); });
    // A bond that could not be priced has no market price, as one worth nothing has none.
    figures.optional(declared(Metric::MARKET_PRICE, "Market Price (Bond Dirty Price %)", "percent"),
                     "a bond that could not be priced has no market price", [&]() -> FigureValue {
                         // The value per 100 of notional: 985,000 on 1,000,000 gives 98.5. The
                         // condition is written as a negated "above zero" so that a NaN bond value
                         // also ends as absent, which b <= 0.0 would miss.
                         const double b = B();
                         if (!(b > 0.0 && notional_ > 0.0)) return FigureValue::absent("no bond value above zero");
                         return lendingValue(b / notional_ * 100.0);
                     });
    // A trade price that was never set, or is not above zero, leaves the record out instead of
    // reporting a zero price.
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
        lendingFigure(figures, declared(Metric::TRADE_PRICE, "Trade Price (Lending Price)", "currency"), nullptr,
                      [this] { return trade_state_.trade_price; });
    return out;
}

std::vector<MetricResult> BondLendingAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || !valuation_curve_) return out;
    Figures figures(out);
    lendingFigure(figures,
                  declaredLendingRecord(Metric::DV01, "DV01 (1bp parallel shift)", "currency per 1bp", currency_),
                  nullptr, [&] {
                      // Builds one shifted curve. Wrapping the bump separately lets the failure
                      // text tell a curve that could not be shifted from a bond or fee that could
                      // not be valued.
                      auto bumped = [&](double shift) {
                          return bondLendingValue(
                              [&] { return boost::make_shared<YieldCurve>(valuation_curve_->BumpCurve(shift)); },
                              "the bumped curves could not be made");
                      };
                      const auto up = bumped(0.0001);
                      const auto down = bumped(-0.0001);
                      // Up and down are 2bp apart, so half the difference is the change for 1bp.
                      // The sign is kept: 979,600 up and 980,400 down give -400, a position that
                      // loses when rates rise. The discount curve plays no part, since both bond
                      // and fee sit on the shifted curve.
                      return (positionValue(up, up.get()) - positionValue(down, down.get())) * 0.5;
                  });
    return out;
}

std::vector<MetricResult> BondLendingAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || !previous_curve_ || !valuation_curve_) return out;
    // A discount curve, when set, serves both days: the same fee is then subtracted twice and
    // cancels, leaving the change in the bond's value. Without one, each day's fee is discounted
    // on that day's curve and its change enters the PnL.
    const YieldCurve* todayFee = discount_curve_ ? discount_curve_.get() : valuation_curve_.get();
    const YieldCurve* previousFee = discount_curve_ ? discount_curve_.get() : previous_curve_.get();
    Figures figures(out);
    lendingFigure(figures, declaredLendingRecord(Metric::DAILY_PNL, "Daily PnL", "currency", currency_), nullptr, [&] {
        return positionValue(valuation_curve_, todayFee) - positionValue(previous_curve_, previousFee);
    });
    return out;
}

// Only a positive value is an exposure: a position worth -1,200 reports 0, one worth 1,200 reports
// 1,200.
std::vector<MetricResult> BondLendingAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || !valuation_curve_) return out;
    const YieldCurve* feeCurve = discount_curve_ ? discount_curve_.get() : valuation_curve_.get();
    Figures figures(out);
    lendingFigure(figures, declaredLendingRecord(Metric::DFE, "Default Exposure", "currency", currency_), nullptr, [&] {
        const double x = positionValue(valuation_curve_, feeCurve);
        // NaN stays NaN: max would turn it into 0.
        return std::isnan(x) ? x : std::max(x, 0.0);
    });
    return out;
}

std::vector<std::vector<CashFlow>> BondLendingAdapter::calculateCashflows(bool discount) const {
    std::vector<std::vector<CashFlow>> legs;
    if (!bond_) return legs;
    std::vector<CashFlow> leg;
    {
        const double fee = lending_fee_rate_ * notional_ * lendingYears(start_date_, end_date_);
        // The fee is discounted on the discount curve alone; without that curve its factor stays
        // 1.0 even when discounting is asked for.
        const double feeDf = discount && discount_curve_ ? lendingDiscountFactor(*discount_curve_, end_date_) : 1.0;
        leg.push_back(makeLendingFlow(end_date_, fee, currency_, "LENDING_FEE", feeDf));
        const double bondDf =
            discount && valuation_curve_ ? lendingDiscountFactor(*valuation_curve_, end_date_) : 1.0;
        // The bond's return is shown at the notional, not at its market value, and is discounted
        // on the valuation curve.
        leg.push_back(makeLendingFlow(end_date_, notional_, currency_, "BOND_RETURN", bondDf));
    }
    legs.push_back(leg);
    return legs;
}

// No bond or curve gives 0, whereas a failed valuation gives NaN, so a caller can tell the two
// apart. Exceptions do not leave this method, unlike positionValue, which lets them through.
double BondLendingAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!bond_ || !curve) return 0.0;
    // The fee counts whether or not a discount curve is set: the value on the valuation curve is
    // then the PV, as the DV01 takes it.
    try {
        // The same curve values the bond and discounts the fee, even when a discount curve is set.
        return positionValue(bondLendingAdapterBorrow(curve), curve);
    } catch (...) {
        // A position the curve cannot value has no price on it: NaN, as the interface answers.
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace metrics
} // namespace kez
