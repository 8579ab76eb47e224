#include "kez/metrics/financing/RepoAdapter.hpp"

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/RepurchaseProduct.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"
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

template <class Body>
std::vector<MetricResult> RepoAdapter::withStartNominal(Metric lead, const char* description, const char* unit,
                                                        Body body) const {
    std::vector<MetricResult> out;
    if (!repo_) return out;
    const double N = repo_->StartNominal();
    try {
        body(out, N);
    } catch (...) {
        // The records built so far stay; the list says that it ended early and why.
        appendFlagged(out, makeRepoMetricResult(lead, repo_adapter::kNaN, description, unit),
                      "the list ended at a failure");
    }
    return out;
}

double RepoAdapter::sign() const {
    const int type = repo_->RepoType();
    return type == 1 || type == 2 || type == 5 ? -1.0 : 1.0;
}

double RepoAdapter::yearFraction(const Date& a, const Date& b) const {
    return repo_->m_dayCounter.YearFraction(a, b, Date(), NoFrequency);
}

MetricResult RepoAdapter::makeRepoMetricResult(Metric metric, double value, const std::string& description,
                                               const std::string& unit) const {
    MetricResult r;
    r.setMetric(metric);
    r.value = value;
    r.description = description;
    r.unit_code = parseUnitCode(unit);
    r.unit_raw = unit;
    r.currency = getCurrency();
    r.risk_class = "RATES";
    r.measure_currency = getCurrency();
    r.value_measure_ccy = value;
    if (!std::isfinite(value))
        setProvenance(r, MetricProvenance::ERROR_FALLBACK, description + ": the computation gave no finite number");
    return r;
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
    return withStartNominal(Metric::PV, "Present Value", "currency", [&](std::vector<MetricResult>& out, double N) {
        const RepurchaseProduct& repo = *repo_;
        const double pv = currentValue();
        if (pv != 0.0 || valuation_curve_) {
            out.push_back(makeRepoMetricResult(Metric::PV, pv, "Present Value", "currency"));
            out.push_back(makeRepoMetricResult(Metric::MARKET_VALUE, pv, "Market Value", "currency"));
        }
        out.push_back(makeRepoMetricResult(Metric::AGGREGATION_WEIGHT, N, "Aggregation Weight (Start Nominal)",
                                           "currency"));
        out.push_back(makeRepoMetricResult(Metric::ACCRUED_INTEREST, repo.Accrual(), "Accrued Interest", "currency"));
        out.push_back(makeRepoMetricResult(Metric::REPO_INCOME, repo.Interest(), "Repo Interest Income", "currency"));
        out.push_back(makeRepoMetricResult(Metric::START_NOMINAL, N, "Start Nominal", "currency"));
        out.push_back(makeRepoMetricResult(Metric::END_NOMINAL, repo.EndNominal(), "End Nominal", "currency"));

        const double collateralBase = repo.UnderlyingDirty() * repo.CurrentCapital() * 0.01;
        if (repo.UnderlyingBond()) {
            appendOrFlag(
                out, "the collateral bond gave no price on the collateral curve",
                [&](double v) {
                    return makeRepoMetricResult(Metric::COLLATERAL_VALUE, v, "Collateral Value", "currency");
                },
                [&] {
                    if (collateralBase != 0.0 || !collateral_curve_) return collateralBase;
                    const double w = repo.UnderlyingBond()->Price(collateral_curve_);
                    return w != 0.0 ? w : collateralBase;
                });
        }

        const double h = repo.m_haircut;
        double haircut = 0.0;
        switch (repo.m_haircutMethod) {
        case 1: haircut = h; break;
        case 2: haircut = collateralBase * h * 0.01; break;
        case 3: haircut = N / (h / 100.0 + 1.0) * h / 100.0; break;
        // The start nominal is the base grossed up by h%: the haircut is h% of it.
        case 4: haircut = N * h / 100.0; break;
        default: haircut = 0.0;
        }
        out.push_back(makeRepoMetricResult(Metric::HAIRCUT_VALUE, haircut, "Haircut Value", "currency"));

        const Date start = repo.StartDate(), end = repo.EndDate();
        if (!repo_curve_) {
            MetricResult r = makeRepoMetricResult(Metric::PAR_RATE, 100.0 * repo.RepoRate(),
                                                  "Fair Repo Rate (contractual fallback: no repo_curve_)", "percent");
            if (r.provenance == MetricProvenance::NORMAL)
                setProvenance(r, MetricProvenance::DEGRADED, "no repo curve: the contract repo rate stands in");
            out.push_back(r);
        } else {
            // A fair rate the repo curve cannot give is reported as missing, never as an invented rate.
            MetricResult r = makeRepoMetricResult(Metric::PAR_RATE, repo_adapter::kNaN, "Fair Repo Rate", "percent");
            try {
                if (start.IsNull() || end.IsNull()) {
                    setProvenance(r, MetricProvenance::ERROR_FALLBACK, "the repo's start or end date is not set");
                } else {
                    r = makeRepoMetricResult(Metric::PAR_RATE,
                                             100.0 * repo_curve_->InterpolatedValue(yearFraction(start, end)),
                                             "Fair Repo Rate", "percent");
                }
            } catch (...) {
                setProvenance(r, MetricProvenance::ERROR_FALLBACK,
                              "the repo curve gave no rate for the term: " + currentExceptionText());
            }
            out.push_back(r);
        }

        if (N != 0.0) out.push_back(makeRepoMetricResult(Metric::QUANTITY, N, "Quantity (Start Nominal)", "currency"));

        {
            auto marketPrice = [&](double v) {
                MetricResult r =
                    makeRepoMetricResult(Metric::MARKET_PRICE, v, "Market Price (Current Repo Rate %)", "percent");
                r.bucket_spec = BucketSpec("TOTAL", "", "MARKET_PRICE");
                return r;
            };
            try {
                const double current = repo_curve_ && !start.IsNull() && !end.IsNull()
                                           ? 100.0 * repo_curve_->InterpolatedValue(yearFraction(start, end))
                                           : 0.0;
                if (current > 0.0) out.push_back(marketPrice(current));
            } catch (...) {
                appendFlagged(out, marketPrice(repo_adapter::kNaN), "the repo curve gave no rate for the term");
            }
        }

        const double c = 100.0 * repo.RepoRate();
        if (c > 0.0) {
            out.push_back(makeRepoMetricResult(Metric::TRADE_PRICE, c, "Trade Price (Contract Repo Rate %)", "percent"));
        } else if (c == 0.0 && trade_state_.has_trade_price && trade_state_.trade_price > 0.0) {
            out.push_back(makeRepoMetricResult(Metric::TRADE_PRICE, trade_state_.trade_price,
                                               "Trade Price (from TradeState)", "percent"));
        }
    });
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
    return withStartNominal(
        Metric::DELTA, "Delta (Price Sensitivity)", "currency per 1bp", [&](std::vector<MetricResult>& out, double N) {
            const std::string repoFactor = "IR:REPO_RATE:" + getCurrency();
            auto withBump = [&](MetricResult r, const BumpSpec& bump, const std::string& factor) {
                if (!factor.empty()) r.setRiskFactor(factor);
                r.bump_spec = bump;
                return r;
            };
            const BumpSpec rateBump("RATE", "ABSOLUTE", "BP", 0.0001);
            const BumpSpec timeBump("TIME", "ABSOLUTE", "DAY", 1.0);
            const RepurchaseProduct& repo = *repo_;
            double delta = 0.0;
            std::string failure;
            if (valuation_curve_) {
                try {
                    delta = -N * yearFraction(repo.StartDate(), repo.EndDate()) * 1e-4 * sign();
                } catch (...) {
                    delta = repo_adapter::kNaN;
                    failure = "the repo's term gave no year fraction: " + currentExceptionText();
                }
            }
            auto deltaRecord = [&](Metric m, const char* description) {
                MetricResult r =
                    withBump(makeRepoMetricResult(m, delta, description, "currency per 1bp"), rateBump, repoFactor);
                if (!failure.empty()) setProvenance(r, MetricProvenance::ERROR_FALLBACK, failure);
                return r;
            };
            out.push_back(deltaRecord(Metric::DELTA, "Delta (Price Sensitivity)"));
            if (!valuation_curve_) return;
            out.push_back(deltaRecord(Metric::DV01, "Repo Rate DV01"));
            const Date start = repo.StartDate(), end = repo.EndDate();
            if (start.IsNull() || end.IsNull()) return;
            // Modified duration of the repayment: the remaining term from the value date, discounted one
            // period at the repo rate.
            Date from = repo.ValueDate().IsNull() ? start : repo.ValueDate();
            if (from < start) from = start;
            const double t = end < from ? 0.0 : yearFraction(from, end);
            const double D = t / (1.0 + repo.RepoRate() * t) * sign();
            out.push_back(withBump(makeRepoMetricResult(Metric::DURATION, D, "Repo Duration", "years"), timeBump, ""));
        });
}

std::vector<MetricResult> RepoAdapter::calculateCarryMetrics() const {
    return withStartNominal(
        Metric::THEORETICAL_CARRY, "Repo Carry (Repo Income - Funding Cost)", "currency",
        [&](std::vector<MetricResult>& out, double N) {
            const RepurchaseProduct& repo = *repo_;
            const double income = repo.Interest();
            double funding = 0.0;
            std::string failure;
            const Date start = repo.StartDate(), end = repo.EndDate();
            if (valuation_curve_ && !start.IsNull() && !end.IsNull() && !valuation_curve_->m_referenceDate.IsNull()) {
                try {
                    const YieldCurve& c = *valuation_curve_;
                    const double r = c.ZeroRate(c.m_referenceDate + 1, c.m_dayCounter, true, Continuous);
                    funding = r * N * yearFraction(start, end);
                } catch (...) {
                    funding = repo_adapter::kNaN;
                    failure = "the valuation curve gave no overnight funding rate: " + currentExceptionText();
                }
            }
            MetricResult carry = makeRepoMetricResult(Metric::THEORETICAL_CARRY, (income - funding) * sign(),
                                                      "Repo Carry (Repo Income - Funding Cost)", "currency");
            MetricResult cost = makeRepoMetricResult(Metric::FUNDING_COST, funding, "Funding Cost", "currency");
            if (!failure.empty()) {
                setProvenance(carry, MetricProvenance::ERROR_FALLBACK, failure);
                setProvenance(cost, MetricProvenance::ERROR_FALLBACK, failure);
            }
            out.push_back(carry);
            out.push_back(cost);
        });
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
    return withStartNominal(Metric::DAILY_PNL, "Daily PnL", "currency", [&](std::vector<MetricResult>& out, double N) {
        const std::string repoFactor = "IR:REPO_RATE:" + getCurrency();
        const RepurchaseProduct& repo = *repo_;
        const double tau = yearFraction(repo.StartDate(), repo.EndDate());
        if (previous_repo_rate_ > 0.0) {
            const double dv = N * tau * 1e-4 * sign();
            MetricResult r = makeRepoMetricResult(
                Metric::CURVE_PNL, (repo.RepoRate() - previous_repo_rate_) * 10000.0 * dv, "Repo Rate PNL", "currency");
            r.setRiskFactor(repoFactor);
            out.push_back(r);
        }

        const double V = currentValue();
        // Today's value less yesterday's on the previous day's curve; with no previous curve there
        // is no measured change, and the zero says so.
        MetricResult daily = makeRepoMetricResult(Metric::DAILY_PNL, 0.0, "Daily PnL", "currency");
        if (previous_curve_) {
            daily = makeRepoMetricResult(Metric::DAILY_PNL, V - repo.Price(previous_curve_), "Daily PnL", "currency");
        } else {
            setProvenance(daily, MetricProvenance::PLACEHOLDER, "no previous-day curve: no daily change measured");
        }
        out.push_back(daily);

        double startToEnd = 1.0;
        std::string discountFailure;
        if (valuation_curve_) {
            try {
                startToEnd = valuation_curve_->DiscountFactor(repo.StartDate(), repo.EndDate());
            } catch (...) {
                startToEnd = repo_adapter::kNaN;
                discountFailure =
                    "the valuation curve gave no discount factor over the term: " + currentExceptionText();
            }
        }
        const bool discountDaily = daily.value != 0.0 && valuation_curve_;
        MetricResult discounted =
            makeRepoMetricResult(Metric::DISCOUNTED_PNL, discountDaily ? startToEnd * daily.value : daily.value,
                                 "Discounted Daily PnL", "currency");
        if (discountDaily && !discountFailure.empty())
            setProvenance(discounted, MetricProvenance::ERROR_FALLBACK, discountFailure);
        else if (daily.provenance != MetricProvenance::NORMAL && discounted.provenance == MetricProvenance::NORMAL)
            setProvenance(discounted, daily.provenance, daily.provenance_detail);
        out.push_back(discounted);

        out.push_back(makeRepoMetricResult(Metric::MTM_PNL, V, "Mark-to-market PnL", "currency"));
        const bool discountMtm = V != 0.0 && valuation_curve_;
        MetricResult mtmDc = makeRepoMetricResult(Metric::MTM_PNL_DC, discountMtm ? V * startToEnd : V,
                                                  "Discounted Mark-to-market PnL", "currency");
        if (discountMtm && !discountFailure.empty())
            setProvenance(mtmDc, MetricProvenance::ERROR_FALLBACK, discountFailure);
        out.push_back(mtmDc);
        out.push_back(makeRepoMetricResult(Metric::RPNL, 0.0, "Realized PnL", "currency"));

        if (bucket_snapshots_ && !bucket_snapshots_->empty()) {
            std::string label;
            try {
                for (const auto& h : attributionHorizonList()) {
                    label = h.first;
                    const auto it = bucket_snapshots_->find(h.second);
                    if (it == bucket_snapshots_->end() || !it->second) continue;
                    const double diff = V - calculatePVWithSnapshot(*it->second);
                    const BucketSpec bucket("BY_HORIZON", "HORIZON", h.first);
                    MetricResult r = makeRepoMetricResult(Metric::HORIZON_PNL, diff, "Horizon PNL: " + h.first,
                                                          "currency");
                    r.bucket_spec = bucket;
                    out.push_back(r);
                    r = makeRepoMetricResult(Metric::PRICE_CHANGE_PNL, diff, "Price Change PnL (" + h.first + ")",
                                             "currency");
                    r.bucket_spec = bucket;
                    out.push_back(r);
                    if (!valuation_curve_) continue;
                    const CurvePtr c = curveFromSnapshot(*it->second);
                    if (!c) continue;
                    r = makeRepoMetricResult(Metric::CURVE_PNL, V - repo.Price(c), "Curve PNL (" + h.first + ")",
                                             "currency");
                    r.bucket_spec = bucket;
                    r.setRiskFactor(repoFactor);
                    out.push_back(r);
                }
            } catch (...) {
                // The loop ends at the first horizon that cannot be valued, and says which.
                MetricResult r =
                    makeRepoMetricResult(Metric::HORIZON_PNL, repo_adapter::kNaN, "Horizon PNL: " + label, "currency");
                r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", label);
                appendFlagged(out, r, "the horizon " + label + " could not be valued");
            }
        }

        if (valuation_curve_ && previous_curve_) {
            std::vector<MetricResult> more = rateAttributionMetrics();
            out.insert(out.end(), more.begin(), more.end());
        }
        std::vector<MetricResult> unified = calculateUnifiedAttributionMetrics();
        out.insert(out.end(), unified.begin(), unified.end());
    });
}

std::vector<MetricResult> RepoAdapter::rateAttributionMetrics() const {
    std::vector<MetricResult> out;
    if (!repo_ || !valuation_curve_ || !previous_curve_) return out;
    try {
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
        out = buildRateAttributionMetrics(input, "Repo", "fraction",
                                          [this](Metric m, double v, const std::string& d, const std::string& u) {
                                              return makeRepoMetricResult(m, v, d, u);
                                          });
    } catch (...) {
        appendFlagged(out,
                      makeRepoMetricResult(Metric::RATE_LEVEL_EFFECT_PORTFOLIO, repo_adapter::kNaN,
                                           "Rate Level Effect (Repo)", "fraction"),
                      "the rate attribution could not be made");
    }
    return out;
}

} // namespace metrics
} // namespace kez
