#pragma once

// A yield curve that builds like any flat curve but fails every rate, discount factor and par rate
// it is asked for (a parametric form that throws), so that a test can reach the fallback an adapter
// takes when a curve query fails.

#include "kez/curves/ParametricForm.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/framework/MetricResult.hpp"

#include "bonds/CreditFixtures.hpp"

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

namespace kez_test {

constexpr const char* kFailingCurveText = "the test curve gives no rate";

class ThrowingForm : public virtual kez::ParametricForm {
public:
    const std::type_info& GetTypeInfo() const override { return typeid(*this); }
    void SetParameters(const std::vector<double>&) override {}
    void SolveParameters(const std::vector<double>&, const std::vector<double>&, const std::vector<double>&,
                         const std::vector<double>&) override {}
    double Rate(double) const override { throw std::runtime_error(kFailingCurveText); }
    kez::ParametricForm* Clone() const override { return new ThrowingForm(*this); }
};

inline boost::shared_ptr<kez::YieldCurve> failingCurve(const kez::Date& ref) {
    auto curve = flatDiscount(ref, 0.02);
    curve->m_isParametricCurve = true;
    curve->m_parametricForm = boost::make_shared<ThrowingForm>();
    return curve;
}

// The metrics of a list read on a failing curve, in order: those flagged ERROR_FALLBACK (each
// checked NaN, its reason quoting the curve's failure) and those given (each checked finite).
struct FlaggedAndGiven {
    std::vector<kez::metrics::Metric> flagged, given;
};

inline FlaggedAndGiven splitOnFailingCurve(const std::vector<kez::metrics::MetricResult>& records) {
    FlaggedAndGiven out;
    for (const kez::metrics::MetricResult& r : records) {
        SCOPED_TRACE(r.metric_name);
        if (r.provenance != kez::metrics::MetricProvenance::ERROR_FALLBACK) {
            EXPECT_TRUE(std::isfinite(r.value));
            out.given.push_back(r.metric_);
            continue;
        }
        out.flagged.push_back(r.metric_);
        EXPECT_TRUE(std::isnan(r.value));
        EXPECT_NE(r.provenance_detail.find(kFailingCurveText), std::string::npos) << r.provenance_detail;
    }
    return out;
}

} // namespace kez_test
