#include "kez/metrics/financing/RepoAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/RateAttributionHelpers.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <stdexcept>
#include <typeinfo>

namespace kez {
namespace metrics {

namespace {
namespace repo_adapter {

const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string typeName(const std::type_info& type) {
    int status = 0;
    char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    const std::string text = std::string("class ") + (status == 0 && name ? name : type.name());
    std::free(name);
    return text;
}

// `value`, or the failure a record of the adapter's lists gives a value that is not finite.
FigureValue finiteValue(FigureValue value, const std::string& description) {
    if (!value.present || value.provenance == MetricProvenance::ERROR_FALLBACK || std::isfinite(value.value))
        return value;
    return FigureValue::failed(description + ": the computation gave no finite number");
}

// f(), or a failure whose text says what failed first: "<what>: <the failure's text>".
template <class F>
double saying(const char* what, F f) {
    try {
        return f();
    } catch (...) {
        throw std::runtime_error(std::string(what) + ": " + currentExceptionText());
    }
}

// A record's dress when it needs none.
void plain(MetricResult&) {}

} // namespace repo_adapter
} // namespace

RepoAdapter::RepoAdapter(const boost::shared_ptr<RepurchaseProduct>& repo, const std::string& instrumentId,
                         const std::string& tradeId, const std::string& portfolioKey)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, portfolioKey), repo_(repo) {
    if (!repo_) throw std::invalid_argument("RepoAdapter: repo parameter is null");
    // The copy below is a RepurchaseProduct: a class derived from it would lose its own part.
    const std::type_info& actual = typeid(*repo_);
    if (actual != typeid(RepurchaseProduct))
        throw TypeMismatchException("RepurchaseProduct", repo_adapter::typeName(actual), "RepoAdapter constructor");
    try {
        repo_ = repo_->clone();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("RepoAdapter constructor validation failed: ") + e.what());
    }
}

RepoAdapter::~RepoAdapter() {
    valuation_curve_.reset();
    repo_curve_.reset();
    collateral_curve_.reset();
}

void RepoAdapter::setValuationCurve(const YieldCurve* curve) { valuation_curve_ = money_market::cloneCurve(curve); }
void RepoAdapter::SetRepoCurve(const YieldCurve* curve) { repo_curve_ = money_market::cloneCurve(curve); }
void RepoAdapter::SetCollateralCurve(const YieldCurve* curve) { collateral_curve_ = money_market::cloneCurve(curve); }
void RepoAdapter::SetPreviousCurve(const YieldCurve* curve) { previous_curve_ = money_market::cloneCurve(curve); }

void RepoAdapter::setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                         const std::string& valuationCurveKey) {
    market_data_converter_ = converter;
    valuation_curve_key_ = valuationCurveKey;
}

void RepoAdapter::setAttributionHorizons(const std::vector<std::string>& labels,
                                         const std::map<std::string, std::string>&) {
    attribution_horizons_ = labels;
    attribution_horizons_set_ = true;
}

double RepoAdapter::getNotional() const { return repo_ ? repo_->StartNominal() : 0.0; }

std::string RepoAdapter::getMaturityDate() const {
    return repo_ ? money_market::dateText(repo_->EndDate()) : std::string();
}

double RepoAdapter::sign() const { return repo_->ValueSign(); }

double RepoAdapter::paidInWindow(const Date& after, const Date& upTo) const {
    const RepurchaseProduct& repo = *repo_;
    double paid = 0.0;
    const auto inWindow = [&](const Date& d) { return after < d && d <= upTo; };
    if (inWindow(repo.StartDate())) paid -= repo.StartNominal();
    if (inWindow(repo.m_adjustedEndDate)) paid += std::abs(repo.EndNominal());
    return sign() * paid;
}

double RepoAdapter::yearFraction(const Date& a, const Date& b) const {
    return repo_->m_dayCounter.YearFraction(a, b, Date(), NoFrequency);
}

MetricResult RepoAdapter::declaredRecord(Metric metric, const std::string& description, const std::string& unit) const {
    MetricResult r;
    r.setMetric(metric);
    r.value = repo_adapter::kNaN;
    r.description = description;
    r.unit_code = parseUnitCode(unit);
    r.unit_raw = unit;
    r.currency = getCurrency();
    r.risk_class = "RATES";
    r.measure_currency = getCurrency();
    r.value_measure_ccy = repo_adapter::kNaN;
    return r;
}

template <class Dress, class Value>
void RepoAdapter::figure(Figures& figures, Metric metric, const std::string& description, const char* unit,
                         const char* context, Dress&& dress, Value&& value) const {
    MetricResult r = declaredRecord(metric, description, unit);
    dress(r);
    figures.add(std::move(r), context,
                [&]() -> FigureValue { return repo_adapter::finiteValue(std::forward<Value>(value)(), description); });
}

double RepoAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!repo_ || !curve) return 0.0;
    return static_cast<const RepurchaseProduct&>(*repo_).Price(money_market::borrowCurve(curve));
}

double RepoAdapter::currentValue() const {
    if (valuation_curve_) return static_cast<const RepurchaseProduct&>(*repo_).Price(valuation_curve_);
    return repo_->NPV();
}

RepoAdapter::CurvePtr RepoAdapter::curveFromSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    if (!market_data_converter_ || valuation_curve_key_.empty()) return CurvePtr();
    // A snapshot that cannot give the curve is an error: today's curve in its place would report no change.
    return market_data_converter_->createYieldCurve(snapshot, valuation_curve_key_);
}

double RepoAdapter::calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    if (!repo_) return 0.0;
    const CurvePtr c = curveFromSnapshot(snapshot);
    if (c) return static_cast<const RepurchaseProduct&>(*repo_).Price(c);
    return currentValue();
}

std::vector<MetricResult> RepoAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!repo_) return out;
    const RepurchaseProduct& repo = *repo_;
    const double N = repo.StartNominal();
    const auto& plain = repo_adapter::plain;
    Figures figures(out);
    figures.reserve(14);
    FigureInput pv([&] { return currentValue(); });
    // Without a valuation curve a repo the product values at 0 has no value records.
    auto value = [&]() -> FigureValue {
        const double v = pv();
        if (v == 0.0 && !valuation_curve_) return FigureValue::absent("a repo valued at 0 without a curve");
        return v;
    };
    figure(figures, Metric::PV, "Present Value", "currency", nullptr, plain, value);
    figure(figures, Metric::MARKET_VALUE, "Market Value", "currency", nullptr, plain, value);
    figure(figures, Metric::AGGREGATION_WEIGHT, "Aggregation Weight (Start Nominal)", "currency", nullptr, plain,
           [N] { return N; });
    figure(figures, Metric::ACCRUED_INTEREST, "Accrued Interest", "currency", nullptr, plain,
           [&] { return repo.Accrual(); });
    figure(figures, Metric::REPO_INCOME, "Repo Interest Income", "currency", nullptr, plain,
           [&] { return repo.Interest(); });
    figure(figures, Metric::START_NOMINAL, "Start Nominal", "currency", nullptr, plain, [N] { return N; });
    figure(figures, Metric::END_NOMINAL, "End Nominal", "currency", nullptr, plain, [&] { return repo.EndNominal(); });

    const double collateralBase = repo.UnderlyingDirty() * repo.CurrentCapital() * 0.01;
    if (repo.UnderlyingBond())
        figure(figures, Metric::COLLATERAL_VALUE, "Collateral Value", "currency",
               "the collateral bond gave no price on the collateral curve", plain, [&] {
                   if (collateralBase != 0.0 || !collateral_curve_) return collateralBase;
                   const double w = repo.UnderlyingBond()->Price(collateral_curve_);
                   return w != 0.0 ? w : collateralBase;
               });

    figure(figures, Metric::HAIRCUT_VALUE, "Haircut Value", "currency", nullptr, plain, [&] {
        const double h = repo.m_haircut;
        switch (repo.m_haircutMethod) {
        case 1: return h;
        case 2: return collateralBase * h * 0.01;
        case 3: return N / (h / 100.0 + 1.0) * h / 100.0;
        // The start nominal is the base grossed up by h%: the haircut is h% of it.
        case 4: return N * h / 100.0;
        default: return 0.0;
        }
    });

    const Date start = repo.StartDate(), end = repo.EndDate();
    const bool datesSet = !start.IsNull() && !end.IsNull();
    FigureInput termRate([&] { return 100.0 * repo_curve_->InterpolatedValue(yearFraction(start, end)); });
    if (!repo_curve_) {
        figure(figures, Metric::PAR_RATE, "Fair Repo Rate (contractual fallback: no repo_curve_)", "percent", nullptr,
               plain, [&] {
                   return FigureValue::degraded(100.0 * repo.RepoRate(),
                                                "no repo curve: the contract repo rate stands in");
               });
    } else {
        // A fair rate the repo curve cannot give is reported as missing, never as an invented rate.
        figure(figures, Metric::PAR_RATE, "Fair Repo Rate", "percent", "the repo curve gave no rate for the term",
               plain, [&]() -> FigureValue {
                   if (!datesSet) return FigureValue::failed("the repo's start or end date is not set");
                   return termRate();
               });
    }

    if (N != 0.0)
        figure(figures, Metric::QUANTITY, "Quantity (Start Nominal)", "currency", nullptr, plain, [N] { return N; });

    figure(
        figures, Metric::MARKET_PRICE, "Market Price (Current Repo Rate %)", "percent",
        "the repo curve gave no rate for the term",
        [](MetricResult& r) { r.bucket_spec = BucketSpec("TOTAL", "", "MARKET_PRICE"); },
        [&]() -> FigureValue {
            const double current = repo_curve_ && datesSet ? termRate() : 0.0;
            if (!(current > 0.0)) return FigureValue::absent("no current repo rate above zero");
            return current;
        });

    const double c = 100.0 * repo.RepoRate();
    if (c > 0.0) {
        figure(figures, Metric::TRADE_PRICE, "Trade Price (Contract Repo Rate %)", "percent", nullptr, plain,
               [c] { return c; });
    } else if (c == 0.0 && trade_state_.has_trade_price && trade_state_.trade_price > 0.0) {
        figure(figures, Metric::TRADE_PRICE, "Trade Price (from TradeState)", "percent", nullptr, plain,
               [this] { return trade_state_.trade_price; });
    }
    return out;
}

std::vector<std::vector<CashFlow>> RepoAdapter::calculateCashflows(bool discount) const {
    if (!repo_) return {};
    {
        const RepurchaseProduct& repo = *repo_;
        const Date start = repo.StartDate(), end = repo.EndDate();
        if (start.IsNull() || end.IsNull()) return {};
        const double N = repo.StartNominal();
        double E = repo.EndNominal();
        if (!(std::abs(E) > 0.0)) E = (repo.RepoRate() * yearFraction(start, end) + 1.0) * N;
        // Types 4 and 5 store their end cash negated; the flow's sign comes from h alone.
        E = std::abs(E);
        const int type = repo.RepoType();
        const double h = type == 1 || type == 2 || type == 4 ? -1.0 : 1.0;
        std::vector<CashFlow> leg{money_market::flow(start, h * N, "REPO_START", getCurrency()),
                                  money_market::flow(end, -h * E, "REPO_MATURITY", getCurrency())};
        if (discount && valuation_curve_) {
            const Date r = valuation_curve_->m_referenceDate;
            const Date dates[2] = {start, end};
            for (int i = 0; i < 2; ++i)
                if (r < dates[i]) money_market::discountFlow(leg[i], *valuation_curve_, r, dates[i]);
        }
        return {leg};
    }
}

std::vector<MetricResult> RepoAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!repo_) return out;
    const RepurchaseProduct& repo = *repo_;
    const double N = repo.StartNominal();
    const std::string repoFactor = "IR:REPO_RATE:" + getCurrency();
    auto rateDressed = [&](MetricResult& r) {
        r.setRiskFactor(repoFactor);
        r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001);
    };
    Figures figures(out);
    figures.reserve(3);
    FigureInput delta(
        [&] { return valuation_curve_ ? -N * yearFraction(repo.StartDate(), repo.EndDate()) * 1e-4 * sign() : 0.0; });
    const char* const noTerm = "the repo's term gave no year fraction";
    figure(figures, Metric::DELTA, "Delta (Repo Rate Sensitivity)", "currency per 1bp", noTerm, rateDressed,
           [&] { return delta(); });
    if (!valuation_curve_) return out;
    // The value lost when the valuation curve's zero rates rise 1bp, on the PV's own valuation.
    figure(
        figures, Metric::DV01, "DV01 (Valuation Curve)", "currency per 1bp",
        "the repo could not be valued on the bumped valuation curve",
        [](MetricResult& r) { r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", 0.0001); },
        [&] {
            const double down = repo.CurveValue(*valuation_curve_->BumpedCurve(-1e-4));
            const double up = repo.CurveValue(*valuation_curve_->BumpedCurve(1e-4));
            return (down - up) / 2.0;
        });
    const Date start = repo.StartDate(), end = repo.EndDate();
    if (start.IsNull() || end.IsNull()) return out;
    figure(
        figures, Metric::DURATION, "Repo Duration", "years", nullptr,
        [](MetricResult& r) { r.bump_spec = BumpSpec("TIME", "ABSOLUTE", "DAY", 1.0); },
        [&] {
            // Modified duration of the repayment: the remaining term from the value date, discounted
            // one period at the repo rate.
            Date from = repo.ValueDate().IsNull() ? start : repo.ValueDate();
            if (from < start) from = start;
            const double t = end < from ? 0.0 : yearFraction(from, end);
            return t / (1.0 + repo.RepoRate() * t) * sign();
        });
    return out;
}

std::vector<MetricResult> RepoAdapter::calculateCarryMetrics() const {
    std::vector<MetricResult> out;
    if (!repo_) return out;
    const RepurchaseProduct& repo = *repo_;
    const double N = repo.StartNominal();
    const Date start = repo.StartDate(), end = repo.EndDate();
    Figures figures(out);
    FigureInput funding([&] {
        if (!valuation_curve_ || start.IsNull() || end.IsNull() || valuation_curve_->m_referenceDate.IsNull())
            return 0.0;
        const YieldCurve& c = *valuation_curve_;
        const double r = c.ZeroRate(c.m_referenceDate + 1, c.m_dayCounter, true, Continuous);
        return r * N * yearFraction(start, end);
    });
    const char* const noFunding = "the valuation curve gave no overnight funding rate";
    figure(figures, Metric::THEORETICAL_CARRY, "Repo Carry (Repo Income - Funding Cost)", "currency", noFunding,
           repo_adapter::plain, [&] { return (repo.Interest() - funding()) * sign(); });
    figure(figures, Metric::FUNDING_COST, "Funding Cost", "currency", noFunding, repo_adapter::plain,
           [&] { return funding(); });
    return out;
}

std::vector<std::pair<std::string, std::string>> RepoAdapter::attributionHorizonList() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (attribution_horizons_set_ && !attribution_horizons_.empty()) {
        for (const std::string& l : attribution_horizons_) out.emplace_back(l, l);
        return out;
    }
    for (const char* l : {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"}) out.emplace_back(l, l);
    return out;
}

std::vector<MetricResult> RepoAdapter::calculateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!repo_) return out;
    const RepurchaseProduct& repo = *repo_;
    const double N = repo.StartNominal();
    const std::string repoFactor = "IR:REPO_RATE:" + getCurrency();
    const auto& plain = repo_adapter::plain;
    auto repoRateFactor = [&](MetricResult& r) { r.setRiskFactor(repoFactor); };
    Figures figures(out);
    if (previous_repo_rate_ > 0.0)
        figure(figures, Metric::CURVE_PNL, "Repo Rate PNL", "currency", nullptr, repoRateFactor, [&] {
            const double dv = N * yearFraction(repo.StartDate(), repo.EndDate()) * 1e-4 * sign();
            return (repo.RepoRate() - previous_repo_rate_) * 10000.0 * dv;
        });

    FigureInput V([&] { return currentValue(); });
    // Today's value plus the cash exchanged since the previous curve's date, less the value on the
    // previous curve at its date; with no previous curve there is no measured change, and the
    // placeholder says so.
    FigureInput daily([&]() -> double {
        if (!previous_curve_) return 0.0;
        if (!valuation_curve_) throw std::runtime_error("no valuation curve: today's value is not on a curve");
        const Date today = valuation_curve_->m_referenceDate, before = previous_curve_->m_referenceDate;
        if (today < before)
            throw std::runtime_error("the previous curve (SetPreviousCurve) is dated " + before.ToISOString() +
                                     ", after the valuation curve's " + today.ToISOString());
        return V() + paidInWindow(before, today) - repo.Price(previous_curve_);
    });
    const char* const noPrevious = "no previous-day curve: no daily change measured";
    figure(figures, Metric::DAILY_PNL, "Daily PnL", "currency", "the daily P&L could not be made", plain,
           [&]() -> FigureValue {
               if (!previous_curve_) return FigureValue(daily(), MetricProvenance::PLACEHOLDER, noPrevious);
               return daily();
           });
    FigureInput startToEnd([&] {
        return repo_adapter::saying("the valuation curve gave no discount factor over the term",
                                    [&] { return valuation_curve_->DiscountFactor(repo.StartDate(), repo.EndDate()); });
    });
    figure(figures, Metric::DISCOUNTED_PNL, "Discounted Daily PnL", "currency", "the daily P&L could not be made",
           plain, [&]() -> FigureValue {
               const double d = daily();
               if (d != 0.0 && valuation_curve_) return startToEnd() * d;
               // The daily figure's placeholder stands here too.
               if (!previous_curve_) return FigureValue(d, MetricProvenance::PLACEHOLDER, noPrevious);
               return d;
           });
    figure(figures, Metric::MTM_PNL, "Mark-to-market PnL", "currency", nullptr, plain, [&] { return V(); });
    figure(figures, Metric::MTM_PNL_DC, "Discounted Mark-to-market PnL", "currency", nullptr, plain, [&] {
        const double v = V();
        return v != 0.0 && valuation_curve_ ? v * startToEnd() : v;
    });
    figure(figures, Metric::RPNL, "Realized PnL", "currency", nullptr, plain, [] { return 0.0; });

    if (bucket_snapshots_ && !bucket_snapshots_->empty()) {
        for (const auto& h : attributionHorizonList()) {
            const auto it = bucket_snapshots_->find(h.second);
            if (it == bucket_snapshots_->end() || !it->second) continue;
            const valuation::MarketDataSnapshot& snapshot = *it->second;
            const std::string& label = h.first;
            const std::string context = "the horizon " + label + " could not be valued";
            const BucketSpec bucket("BY_HORIZON", "HORIZON", label);
            auto inBucket = [&](MetricResult& r) { r.bucket_spec = bucket; };
            FigureInput diff([&] { return V() - calculatePVWithSnapshot(snapshot); });
            figure(figures, Metric::HORIZON_PNL, "Horizon PNL: " + label, "currency", context.c_str(), inBucket,
                   [&] { return diff(); });
            figure(figures, Metric::PRICE_CHANGE_PNL, "Price Change PnL (" + label + ")", "currency", context.c_str(),
                   inBucket, [&] { return diff(); });
            if (!valuation_curve_) continue;
            figure(
                figures, Metric::CURVE_PNL, "Curve PNL (" + label + ")", "currency", context.c_str(),
                [&](MetricResult& r) {
                    inBucket(r);
                    r.setRiskFactor(repoFactor);
                },
                [&]() -> FigureValue {
                    const CurvePtr c = curveFromSnapshot(snapshot);
                    if (!c) return FigureValue::absent("no curve from the snapshot");
                    return V() - repo.Price(c);
                });
        }
    }

    if (valuation_curve_ && previous_curve_) rateAttributionMetrics(figures);
    std::vector<MetricResult> unified = calculateUnifiedAttributionMetrics();
    out.insert(out.end(), unified.begin(), unified.end());
    return out;
}

void RepoAdapter::rateAttributionMetrics(Figures& figures) const {
    if (!repo_ || !valuation_curve_ || !previous_curve_) return;
    const auto declare = [this](Metric m, double, const std::string& d, const std::string& u) {
        return declaredRecord(m, d, u);
    };
    // The records as the helper lays them out; the figure below gives their values in that order.
    std::vector<MetricResult> declared =
        buildRateAttributionMetrics(RateAttributionInput(), "Repo", "fraction", declare);
    figures.family(std::move(declared), "the rate attribution could not be made", [&] {
        const RepurchaseProduct& repo = *repo_;
        const YieldCurve& current = *valuation_curve_;
        const YieldCurve& previous = *previous_curve_;
        const Date ref = current.m_referenceDate;
        const double tau = yearFraction(repo.StartDate(), repo.EndDate());
        const Date key = repo.UnderlyingBond() ? repo.UnderlyingBond()->MaturityDate() : repo.EndDate();
        double dr = parRateDifference(previous, current, key);
        if (std::abs(dr) < 1e-12) {
            double sum = 0.0;
            int count = 0;
            for (const char* t : {"1Y", "3Y", "5Y", "10Y"}) {
                sum += parRateDifference(previous, current, advanceByTenor(ref, t));
                ++count;
            }
            dr = count > 0 ? sum / count : 0.0;
        }
        if (previous_repo_rate_ > 0.0) {
            const double d = current.ParRate(advanceByTenor(ref, "1M")) - previous_repo_rate_;
            if (std::abs(d) > std::abs(dr)) dr = d;
        }
        RateAttributionInput input;
        input.rate_level = negativeProduct(tau, dr);
        const double M = std::max(1e-12, std::abs(repo.Price(valuation_curve_)));
        double e = 0.0;
        for (const MetricResult& r : calculateCarryMetrics())
            if (r.metric_ == Metric::THEORETICAL_CARRY && r.bucket_spec.bucket_schema == "TOTAL" &&
                r.bucket_spec.bucket_value.empty())
                e = r.value;
        if (std::abs(e) < 1e-18) {
            input.carry = (repo.RepoRate() - current.ParRate(advanceByTenor(ref, "1D"))) * tau / 365.0;
        } else {
            input.carry = safeDivide(e, M);
        }
        std::vector<FigureValue> values;
        for (const MetricResult& r : buildRateAttributionMetrics(
                 input, "Repo", "fraction", [](Metric m, double v, const std::string&d, const std::string&) {
                     MetricResult r;
                     r.setMetric(m);
                     r.value = v;
                     r.description = d;
                     return r;
                 }))
            values.push_back(repo_adapter::finiteValue(r.value, r.description));
        return values;
    });
}

} // namespace metrics
} // namespace kez
