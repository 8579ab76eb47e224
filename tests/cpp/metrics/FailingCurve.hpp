#pragma once

// A yield curve that builds like any flat curve but fails every rate, discount factor and par rate
// it is asked for (a parametric form that throws), so that a test can reach the fallback an adapter
// takes when a curve query fails.

#include "kez/curves/ParametricForm.hpp"
#include "kez/curves/YieldCurve.hpp"

#include "bonds/CreditFixtures.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>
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

} // namespace kez_test
