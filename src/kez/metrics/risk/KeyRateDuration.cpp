#include "kez/metrics/risk/KeyRateDuration.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/time/Calendar.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {

// The curve's rebuild from continuous zero rates, which the bumping operations share.
struct KeyRateGridCurve : YieldCurve {
    using YieldCurve::fromContinuousRates;
};

bool keyRateValueCanBeNearZero(ProductType type) {
    switch (type) {
    case ProductType::IRS:
    case ProductType::OIS:
    case ProductType::XCCY_IRS:
    case ProductType::CDS:
    case ProductType::FX_SPOT_FWD_SWAP:
    case ProductType::FX_NDF:
    case ProductType::INFLATION_SWAPS:
    case ProductType::COMMODITIES_SWAPS:
        return true;
    default:
        return false;
    }
}

std::string keyRateNumber(double v) {
    std::ostringstream os;
    os.precision(10);
    os << v;
    return os.str();
}

} // namespace

KeyRateGrid::KeyRateGrid(const YieldCurve& curve, const std::vector<Period>& keyTenors) : keys_(keyTenors) {
    if (keys_.empty()) throw std::invalid_argument("KeyRateGrid: no key tenors");
    if (curve.m_referenceDate.IsNull()) throw std::invalid_argument("KeyRateGrid: the curve has no reference date");
    // Taking the pillars may store the standard grid and a calendar in the curve: a copy takes them.
    curve_ = curve.Clone();
    YieldCurve& c = *curve_;
    // A curve from tenors keeps them, its dates possibly led by the reference date's own pillar.
    const std::size_t n = c.m_pillarTenors.size();
    const std::size_t lead = c.m_dates.size() == n + 1 && c.m_dates.front() == c.m_referenceDate ? 1 : 0;
    const bool ownPillars = n > 0 && c.m_dates.size() == n + lead && c.m_variables.size() == n + lead;
    const std::vector<Period> pillars = ownPillars ? c.m_pillarTenors : c.StandardPillarTenors();
    tenors_ = pillars;
    for (const Period& k : keys_)
        if (std::find(tenors_.begin(), tenors_.end(), k) == tenors_.end()) tenors_.push_back(k);
    std::stable_sort(tenors_.begin(), tenors_.end());
    if (!c.m_calendar) c.m_calendar.reset(new Calendar());
    // A pillar of the curve's own stands on its own (possibly rolled) date, so that the grid's base
    // is the curve itself; other tenors fall on their unadjusted dates.
    auto dateOf = [&](const Period& p) {
        if (ownPillars) {
            const auto it = std::find(pillars.begin(), pillars.end(), p);
            if (it != pillars.end()) return c.m_dates[lead + static_cast<std::size_t>(it - pillars.begin())];
        }
        return c.m_calendar->AddPeriod(c.m_referenceDate, p, Actual, false, false, "");
    };
    // The reference date's own node keeps its value: rebuilt from the first node alone the grid
    // would start flat there and not be the curve before it. In the rebuild's terms a node at time 0
    // holds the variable itself (an annual rate as its continuous equivalent).
    if (!c.m_dates.empty() && c.m_dates.size() == c.m_variables.size() && c.m_dates.front() == c.m_referenceDate &&
        dateOf(tenors_.front()) > c.m_referenceDate) {
        const double v = c.m_variables.front();
        dates_.push_back(c.m_referenceDate);
        rates_.push_back(c.m_interpolatedVariable == -1 ? std::log1p(v) : c.m_interpolatedVariable == 2 ? 0.0 : v);
        referenceNode_ = true;
    }
    for (const Period& p : tenors_) {
        const Date d = dateOf(p);
        dates_.push_back(d);
        rates_.push_back(c.ZeroRate(d, DayCounter(DayCounter::NONE), true, Continuous));
    }

    // The keys in date order; keys on one date share it.
    std::vector<double> keyDays;
    for (const Period& k : keys_) keyDays.push_back(static_cast<double>(dateOf(k).SerialNumber()));
    std::vector<double> sorted = keyDays;
    std::sort(sorted.begin(), sorted.end());
    sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
    weights_.assign(keys_.size(), std::vector<double>(dates_.size(), 0.0));
    for (std::size_t i = 0; i < dates_.size(); ++i) {
        const double x = static_cast<double>(dates_[i].SerialNumber());
        // The weight of each distinct key date at this node.
        std::vector<double> w(sorted.size(), 0.0);
        if (x <= sorted.front()) {
            w.front() = 1.0;
        } else if (x >= sorted.back()) {
            w.back() = 1.0;
        } else {
            const std::size_t j = static_cast<std::size_t>(std::upper_bound(sorted.begin(), sorted.end(), x) -
                                                            sorted.begin()) - 1;
            const double right = (x - sorted[j]) / (sorted[j + 1] - sorted[j]);
            w[j] = 1.0 - right;
            w[j + 1] = right;
        }
        for (std::size_t k = 0; k < keys_.size(); ++k) {
            const std::size_t j =
                static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), keyDays[k]) - sorted.begin());
            weights_[k][i] = w[j];
        }
    }
}

YieldCurve KeyRateGrid::bumped(std::size_t key, double shift) const {
    if (key >= keys_.size()) throw std::out_of_range("KeyRateGrid: key index out of range");
    // The whole grid moves as the curve's own parallel shift does (BumpCurve, the parallel DV01's):
    // a pillar's continuous rate by the shift itself, a node between pillars by what the curve's
    // interpolation of the shifted pillars gives there, which differs from the shift where the curve
    // interpolates another variable than continuous rates. Each key takes its weight's share of that
    // move, so that node by node the keys' moves add up to the parallel curve, and the buckets to
    // the parallel DV01. A curve without nodes of its own (implied, parametric) moves by the shift.
    const bool ownNodes = !curve_->m_dates.empty() && !curve_->m_variables.empty();
    const YieldCurve parallel = ownNodes ? curve_->BumpCurve(shift) : YieldCurve();
    std::vector<double> rates = rates_;
    for (std::size_t i = 0; i < rates.size(); ++i) {
        double move = shift;
        if (ownNodes && !(referenceNode_ && i == 0)) {
            const double r = parallel.ZeroRate(dates_[i], DayCounter(DayCounter::NONE), true, Continuous) - rates_[i];
            if (std::isfinite(r)) move = r;
        }
        rates[i] += move * weights_[key][i];
    }
    YieldCurve out = KeyRateGridCurve::fromContinuousRates(*curve_, dates_, rates);
    out.m_pillarTenors = tenors_;
    return out;
}

std::vector<MetricResult> calculateKeyRateDurationMetrics(const RateInstrument* instrument, double bump) {
    std::vector<MetricResult> out;
    if (instrument == nullptr || !std::isfinite(bump) || bump == 0.0) return out;
    const boost::shared_ptr<YieldCurve> curve = instrument->getCurveForKeyRateRisk();
    if (!curve) return out;
    const std::vector<std::string> tenors = instrument->getKrdTenors();
    if (tenors.empty() || curve->m_referenceDate.SerialNumber() == 0) return out;

    const std::string currency = instrument->getCurrency();
    auto record = [&](const std::string& tenor, double value) {
        MetricResult r;
        r.setMetric(Metric::KRD);
        r.value = value;
        r.currency = currency;
        r.unit_code = UnitCode::YEAR_PER_BP;
        r.unit_raw = "years per 1bp";
        r.bucket_spec = BucketSpec("BY_TENOR", "TENOR", tenor);
        r.description = "Key Rate Duration at " + tenor;
        r.risk_class = "RATES";
        r.risk_factor_id = "IR:SWAP_CURVE:" + currency;
        r.bump_spec = BumpSpec("RATE", "ABSOLUTE", "BP", bump);
        return r;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The base value every duration divides by: a price that fails is the call's failure.
    const double P0 = instrument->calculatePriceWithCurve(curve.get());
    const std::string base = "base value " + keyRateNumber(P0);
    const char* const useDv01 = ": no key-rate duration; use the key-rate DV01s (calculateKRDMetrics)";

    // One record a tenor, computed together: a base value no duration can be read from, or one
    // bucket whose duration says so, leaves every tenor NaN with the reason.
    std::vector<MetricResult> declared;
    declared.reserve(tenors.size());
    for (const std::string& tenor : tenors) declared.push_back(record(tenor, nan));
    Figures(out).family(std::move(declared), [&] {
        if (keyRateValueCanBeNearZero(instrument->getProductType()))
            throw std::runtime_error(base + " of a position whose value can be near or below zero" + useDv01);
        if (!(P0 > 1e-10) || !std::isfinite(P0)) throw std::runtime_error(base + " is not a positive number" + useDv01);
        std::vector<Period> periods;
        for (const std::string& tenor : tenors) periods.emplace_back(tenor);
        const KeyRateGrid grid(*curve, periods);
        std::vector<FigureValue> values;
        values.reserve(tenors.size());
        for (std::size_t k = 0; k < tenors.size(); ++k) {
            YieldCurve up = grid.bumped(k, bump);
            YieldCurve down = grid.bumped(k, -bump);
            const double Pup = instrument->calculatePriceWithCurve(&up);
            const double Pdown = instrument->calculatePriceWithCurve(&down);
            const double krd = (Pdown - Pup) / (2.0 * bump * P0);
            if (std::isfinite(krd) && std::fabs(krd) > 100.0)
                throw std::runtime_error(base + " is small against its rate risk (" + tenors[k] + " duration " +
                                         keyRateNumber(krd) + " years)" + useDv01);
            if (std::isfinite(krd))
                values.push_back(krd);
            else
                values.push_back(
                    FigureValue::failed("the position could not be priced with the " + tenors[k] + " key rate bumped"));
        }
        return values;
    });
    return out;
}

} // namespace metrics
} // namespace kez
