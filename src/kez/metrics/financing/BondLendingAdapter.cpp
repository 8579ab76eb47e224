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
    return boost::shared_ptr<YieldCurve>(curve, [](YieldCurve*) {});
}

boost::shared_ptr<YieldCurve> bondLendingAdapterCopy(const YieldCurve* curve) {
    return curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

} // namespace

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

void BondLendingAdapter::checkLendingTerms(const char* adapter, const Date& start, const Date& end, double amount,
                                           const char* amountName, double rate) {
    if (std::isnan(amount)) throw std::invalid_argument(std::string(adapter) + ": " + amountName + " is NaN");
    if (std::isnan(rate)) throw std::invalid_argument(std::string(adapter) + ": lending_fee_rate is NaN");
    if (end < start)
        throw std::invalid_argument(std::string(adapter) + ": start_date " + start.ToISOString() +
                                    " is after end_date " + end.ToISOString());
}

MetricResult BondLendingAdapter::makeLendingRecord(Metric metric, double value, const std::string& description,
                                                   const std::string& unit, const std::string& currency) {
    MetricResult record(metric, value, currency, parseUnitCode(unit));
    record.description = description;
    if (std::isnan(value))
        setProvenance(record, MetricProvenance::ERROR_FALLBACK, "an input of the position or its curve is NaN");
    return record;
}

CashFlow BondLendingAdapter::makeLendingFlow(const Date& date, double amount, const std::string& currency,
                                             const std::string& flowType, double discountFactor) {
    return CashFlow(date.ToISOString(), amount, currency, flowType, discountFactor, discountFactor * amount, false,
                    "CONFIRMED");
}

double BondLendingAdapter::lendingYears(const Date& start, const Date& end) {
    return DayCounter(DayCounter::Act365Fixed).YearFraction(start, end);
}

double BondLendingAdapter::lendingDiscountFactor(const YieldCurve& curve, const Date& date) {
    return curve.DiscountFactor(curve.m_referenceDate, date, DayCounter(DayCounter::Act365Fixed));
}

double BondLendingAdapter::lendingFeePV(const YieldCurve* curve, double rate, double amount, const Date& start,
                                        const Date& end) {
    if (!curve) return 0.0;
    return rate * amount * lendingYears(start, end) * lendingDiscountFactor(*curve, end);
}

namespace {

// A value that cannot be made is NaN, never 0: the records built on it go out flagged with the reason.
template <class F>
double bondLendingValueOrNaN(F f, const char* what, std::string* failure) {
    try {
        return f();
    } catch (...) {
        if (failure) *failure += (failure->empty() ? "" : "; ") + std::string(what) + ": " + currentExceptionText();
        return std::numeric_limits<double>::quiet_NaN();
    }
}

} // namespace

double BondLendingAdapter::bondValue(const boost::shared_ptr<YieldCurve>& curve, std::string* failure) const {
    if (!bond_) return 0.0;
    if (!curve) return lending_price_ * notional_ / 100.0;
    return bondLendingValueOrNaN(
        [&] {
            const double v = bond_->Price(curve);
            const double face = bond_->FaceValue();
            if (face > 0.0 && notional_ > 0.0 && std::fabs(face - notional_) > 1e-6 * std::max(face, notional_))
                return v * notional_ / face;
            return v;
        },
        "the bond could not be priced", failure);
}

double BondLendingAdapter::feePV(const YieldCurve* curve, std::string* failure) const {
    return bondLendingValueOrNaN(
        [&] { return lendingFeePV(curve, lending_fee_rate_, notional_, start_date_, end_date_); },
        "the lending fee could not be discounted", failure);
}

double BondLendingAdapter::positionValue(const boost::shared_ptr<YieldCurve>& bondCurve, const YieldCurve* feeCurve,
                                         std::string* failure) const {
    return bondValue(bondCurve, failure) - feePV(feeCurve, failure);
}

void BondLendingAdapter::explainFailures(std::vector<MetricResult>& records, const std::string& failure) {
    if (failure.empty()) return;
    for (MetricResult& r : records)
        if (r.provenance == MetricProvenance::ERROR_FALLBACK) r.provenance_detail = failure;
}

std::string BondLendingAdapter::getMaturityDate() const { return end_date_.ToISOString(); }

void BondLendingAdapter::setValuationCurve(const YieldCurve* curve) { valuation_curve_ = bondLendingAdapterCopy(curve); }

void BondLendingAdapter::setDiscountCurve(const YieldCurve* curve) { discount_curve_ = bondLendingAdapterCopy(curve); }

void BondLendingAdapter::SetPreviousCurve(const YieldCurve* curve) { previous_curve_ = bondLendingAdapterCopy(curve); }

std::vector<MetricResult> BondLendingAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || !valuation_curve_) return out;
    std::string failure;
    try {
        const YieldCurve* feeCurve = discount_curve_ ? discount_curve_.get() : valuation_curve_.get();
        const double B = bondValue(valuation_curve_, &failure);
        const double fee = feePV(feeCurve, &failure);
        out.push_back(makeLendingRecord(Metric::PV, B - fee, "Present Value", "currency", currency_));
        out.push_back(makeLendingRecord(Metric::MARKET_VALUE, B - fee, "Market Value", "currency", currency_));
        out.push_back(makeLendingRecord(Metric::AGGREGATION_WEIGHT, notional_, "Aggregation Weight (Notional)",
                                        "currency", currency_));
        out.push_back(makeLendingRecord(Metric::COLLATERAL_VALUE, B, "Bond Market Value", "currency", currency_));
        out.push_back(makeLendingRecord(Metric::REPO_INCOME, fee, "Lending Fee PV", "currency", currency_));
        if (notional_ != 0.0)
            out.push_back(makeLendingRecord(Metric::QUANTITY, std::fabs(notional_), "Quantity (Notional)", "currency",
                                            currency_));
        if (B > 0.0 && notional_ > 0.0)
            out.push_back(makeLendingRecord(Metric::MARKET_PRICE, B / notional_ * 100.0,
                                            "Market Price (Bond Dirty Price %)", "percent", currency_));
        if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
            out.push_back(makeLendingRecord(Metric::TRADE_PRICE, trade_state_.trade_price, "Trade Price (Lending Price)",
                                            "currency", currency_));
    } catch (...) {
        // The records built so far stand, and the list says where it ended.
        appendFlagged(out,
                      makeLendingRecord(Metric::PV, std::numeric_limits<double>::quiet_NaN(), "Present Value",
                                        "currency", currency_),
                      "the valuation list ended at a failure");
    }
    explainFailures(out, failure);
    return out;
}

std::vector<MetricResult> BondLendingAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || !valuation_curve_) return out;
    std::string failure;
    try {
        const auto up = boost::make_shared<YieldCurve>(valuation_curve_->BumpCurve(0.0001));
        const auto down = boost::make_shared<YieldCurve>(valuation_curve_->BumpCurve(-0.0001));
        const double dv01 = (positionValue(up, up.get(), &failure) - positionValue(down, down.get(), &failure)) * 0.5;
        out.push_back(makeLendingRecord(Metric::DV01, dv01, "DV01 (1bp parallel shift)", "currency per 1bp", currency_));
    } catch (...) {
        out.clear();
        appendFlagged(out,
                      makeLendingRecord(Metric::DV01, std::numeric_limits<double>::quiet_NaN(),
                                        "DV01 (1bp parallel shift)", "currency per 1bp", currency_),
                      "the bumped curves could not be made");
    }
    explainFailures(out, failure);
    return out;
}

std::vector<MetricResult> BondLendingAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || !previous_curve_ || !valuation_curve_) return out;
    std::string failure;
    const YieldCurve* todayFee = discount_curve_ ? discount_curve_.get() : valuation_curve_.get();
    const YieldCurve* previousFee = discount_curve_ ? discount_curve_.get() : previous_curve_.get();
    const double pnl =
        positionValue(valuation_curve_, todayFee, &failure) - positionValue(previous_curve_, previousFee, &failure);
    out.push_back(makeLendingRecord(Metric::DAILY_PNL, pnl, "Daily PnL", "currency", currency_));
    explainFailures(out, failure);
    return out;
}

std::vector<MetricResult> BondLendingAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!bond_ || !valuation_curve_) return out;
    std::string failure;
    const YieldCurve* feeCurve = discount_curve_ ? discount_curve_.get() : valuation_curve_.get();
    const double x = positionValue(valuation_curve_, feeCurve, &failure);
    // NaN stays NaN: max would turn it into 0.
    out.push_back(makeLendingRecord(Metric::DFE, std::isnan(x) ? x : std::max(x, 0.0), "Default Exposure", "currency",
                                    currency_));
    explainFailures(out, failure);
    return out;
}

std::vector<std::vector<CashFlow>> BondLendingAdapter::calculateCashflows(bool discount) const {
    std::vector<std::vector<CashFlow>> legs;
    if (!bond_) return legs;
    std::vector<CashFlow> leg;
    {
        const double fee = lending_fee_rate_ * notional_ * lendingYears(start_date_, end_date_);
        const double feeDf = discount && discount_curve_ ? lendingDiscountFactor(*discount_curve_, end_date_) : 1.0;
        leg.push_back(makeLendingFlow(end_date_, fee, currency_, "LENDING_FEE", feeDf));
        const double bondDf =
            discount && valuation_curve_ ? lendingDiscountFactor(*valuation_curve_, end_date_) : 1.0;
        leg.push_back(makeLendingFlow(end_date_, notional_, currency_, "BOND_RETURN", bondDf));
    }
    legs.push_back(leg);
    return legs;
}

double BondLendingAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!bond_ || !curve) return 0.0;
    // The fee counts whether or not a discount curve is set: the value on the valuation curve is
    // then the PV, as the DV01 takes it.
    return positionValue(bondLendingAdapterBorrow(curve), curve);
}

} // namespace metrics
} // namespace kez
