#pragma once

// What the vanilla swap adapter's sources share: the swap's curves taken as one where they give the
// same numbers, the copies of the swap it prices, the records laid out in place, and the kept
// repricing copy. Private to the adapter.

#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSink.hpp"
#include "kez/metrics/framework/MetricResult.hpp"
#include "kez/metrics/rates/VanillaSwapAdapter.hpp"
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/shared_ptr.hpp>

#include <cstring>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace kez {
namespace metrics {

namespace vanilla_swap_adapter_detail {

using VanillaSwapAdapterCurve = boost::shared_ptr<YieldCurve>;

inline bool vanillaSwapAdapterSameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

inline bool vanillaSwapAdapterSameBits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

// Whether two curves give the same discount factor, to the bit, at every date and time, and the
// same parallel bump: plain curves (of exactly this class, no fit, no other curve behind them, no
// spline table of their own) whose pillars, interpolation and day count are the same numbers. The
// swap's three curves are often copies of one curve; valued as one, every date's factor is
// found once for all the legs that read it.
inline bool vanillaSwapAdapterAlike(const YieldCurve& a, const YieldCurve& b) {
    if (&a == &b) return true;
    const auto plain = [](const YieldCurve& c) {
        return typeid(c) == typeid(YieldCurve) && !c.m_isParametricCurve && !c.m_isImpliedCurve &&
               c.m_interpolationMethod != 9 && c.m_interpolation.X.values() == c.m_times;
    };
    if (!plain(a) || !plain(b)) return false;
    const CurveInterpolation& x = a.m_interpolation;
    const CurveInterpolation& y = b.m_interpolation;
    return a.m_referenceDate == b.m_referenceDate && a.m_dayCounter == b.m_dayCounter &&
           a.m_interpolatedVariable == b.m_interpolatedVariable && a.m_interpolationMethod == b.m_interpolationMethod &&
           vanillaSwapAdapterSameBits(a.m_ZeroRateSpread, b.m_ZeroRateSpread) && a.m_dates == b.m_dates &&
           vanillaSwapAdapterSameBits(a.m_times, b.m_times) &&
           vanillaSwapAdapterSameBits(a.m_variables, b.m_variables) &&
           vanillaSwapAdapterSameBits(x.X.values(), y.X.values()) &&
           vanillaSwapAdapterSameBits(x.Y.values(), y.Y.values()) && x.Z.empty() && y.Z.empty() &&
           vanillaSwapAdapterSameBits(x.m_derivatives, y.m_derivatives) && x.m_method == y.m_method &&
           x.m_interpolationMethods == y.m_interpolationMethods && x.m_extrapolation == y.m_extrapolation &&
           vanillaSwapAdapterSameBits(x.m_shortRate, y.m_shortRate) &&
           vanillaSwapAdapterSameBits(x.m_leftDer, y.m_leftDer) &&
           vanillaSwapAdapterSameBits(x.m_rightDer, y.m_rightDer);
}

// The swap's curves with each one that gives the numbers of an earlier one replaced by it.
struct VanillaSwapAdapterCurves {
    VanillaSwapAdapterCurve c1, c2, c3;
    VanillaSwapAdapterCurves(const VanillaSwapAdapterCurve& a, const VanillaSwapAdapterCurve& b,
                             const VanillaSwapAdapterCurve& c)
        : c1(a), c2(a && b && vanillaSwapAdapterAlike(*a, *b) ? a : b),
          c3(a && c && vanillaSwapAdapterAlike(*a, *c)     ? a
             : c2 && c && vanillaSwapAdapterAlike(*c2, *c) ? c2
                                                           : c) {}
};

inline double vanillaSwapAdapterPrice(VanillaSwap& swap, const VanillaSwapAdapterCurve& a,
                                      const VanillaSwapAdapterCurve& b, const VanillaSwapAdapterCurve& c) {
    if (!a || !b || !c) return 0.0;
    return swap.NPV(a, b, c);
}

inline boost::shared_ptr<VanillaSwap> vanillaSwapAdapterCopy(const VanillaSwap& swap) {
    boost::shared_ptr<VanillaSwap> copy(swap.Clone());
    if (!copy) throw std::runtime_error("VanillaSwapAdapter: the swap could not be copied for pricing");
    return copy;
}

// The unit texts of the swap's records with their codes, parsed once.
struct VanillaSwapAdapterUnit {
    const std::string text;
    const UnitCode code;
    explicit VanillaSwapAdapterUnit(const char* t) : text(t), code(parseUnitCode(text)) {}
};

inline const VanillaSwapAdapterUnit& vanillaSwapAdapterUnit(int which) {
    static const VanillaSwapAdapterUnit units[] = {
        VanillaSwapAdapterUnit("currency"), VanillaSwapAdapterUnit("percent"),
        VanillaSwapAdapterUnit("currency per 1bp"), VanillaSwapAdapterUnit("years"),
        VanillaSwapAdapterUnit("currency per 1bp^2")};
    return units[which];
}
enum { kSwapCcy, kSwapPercent, kSwapPerBp, kSwapYears, kSwapPerBp2 };

// A record of the swap as its figure declares it, laid out in the sink where it stays with its
// value NaN until the figure gives it. The descriptions are literals, whose lengths are known where
// they are written: a record's texts are copied, not measured. The texts it names are the
// caller's, alive while the figure is added.
class VanillaSwapRecord {
public:
    VanillaSwapRecord(Metric metric, std::string_view description, int unit, const std::string& ccy)
        : metric_(metric), description_(description), unit_(unit), ccy_(ccy) {}
    VanillaSwapRecord& factor(const std::string& id) {
        factor_ = &id;
        return *this;
    }
    VanillaSwapRecord& leg(const char* name) {
        leg_ = name;
        return *this;
    }
    // A labelled total: a SUB_METRIC or PRICE_TYPE bucket.
    VanillaSwapRecord& bucket(const char* type, const char* value) {
        bucket_type_ = type;
        bucket_value_ = value;
        return *this;
    }
    VanillaSwapRecord& bump(const BumpSpec& spec) {
        bump_ = &spec;
        return *this;
    }

    MetricResult& into(MetricRecordSink& sink) const {
        const VanillaSwapAdapterUnit& u = vanillaSwapAdapterUnit(unit_);
        const double nan = std::numeric_limits<double>::quiet_NaN();
        MetricResult& r = sink.add(metric_, nan, ccy_, u.code);
        r.description.assign(description_.data(), description_.size());
        r.unit_raw = u.text;
        r.risk_class.assign("RATES", 5);
        if (factor_ != nullptr && !factor_->empty()) r.risk_factor_id = *factor_;
        if (*leg_ != '\0') r.leg = leg_;
        if (bucket_type_ != nullptr) r.bucket_spec = BucketSpec("TOTAL", bucket_type_, bucket_value_);
        if (bump_ != nullptr) r.bump_spec = *bump_;
        r.measure_currency = ccy_;
        r.value_measure_ccy = nan;
        return r;
    }

private:
    Metric metric_;
    std::string_view description_;
    int unit_;
    const std::string& ccy_;
    const std::string* factor_ = nullptr;
    const char* leg_ = "";
    const char* bucket_type_ = nullptr;
    const char* bucket_value_ = nullptr;
    const BumpSpec* bump_ = nullptr;
};

} // namespace vanilla_swap_adapter_detail

// Copying a swap costs ten times its pricing on given curves. Scenario repricing with the swap's
// own discount curves therefore values one copy, made at the first such call and warmed on the
// swap's own three curves, so that what it keeps between calls (its legs' schedules, cut at the
// discount curve's reference date, which is always the same here) does not depend on which
// scenario came first. After that the copy is only read: the rates are projected afresh from the
// estimation curve into each call's own space, and concurrent calls neither wait for one another
// nor copy the swap again.
//
// The swap's own value (the base of every scenario) is worked out once on a copy as well: the
// adapter's swap is its own, and no call changes its terms.
struct VanillaSwapAdapter::RepricingCopy {
    std::once_flag warmed;
    boost::shared_ptr<const VanillaSwap> swap;
    std::once_flag valued;
    double ownNpv = 0.0;

    // The warmed copy; the estimation curve stands in when the swap has none of its own.
    const VanillaSwap& warm(const VanillaSwap& own, const CurvePtr& estimation) {
        std::call_once(warmed, [&] {
            const boost::shared_ptr<VanillaSwap> copy = vanilla_swap_adapter_detail::vanillaSwapAdapterCopy(own);
            const CurvePtr& c2 = own.m_floatingEstimationCurve ? own.m_floatingEstimationCurve : estimation;
            vanilla_swap_adapter_detail::vanillaSwapAdapterPrice(*copy, own.m_fixedDiscountCurve, c2,
                                                                 own.m_floatingDiscountCurve);
            swap = copy;
        });
        return *swap;
    }
};

} // namespace metrics
} // namespace kez
