#pragma once

#include <boost/make_shared.hpp>

#include <cmath>
#include <vector>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"

namespace kez_test {

inline boost::shared_ptr<kez::Calendar> weekends() { return boost::make_shared<kez::Calendar>(); }

// A flat continuous Act365Fixed curve on zero rates, linear, its one pillar far away.
inline boost::shared_ptr<kez::YieldCurve> flatDiscount(const kez::Date& ref, double r,
                                                       std::vector<kez::Date> pillars = {}) {
    if (pillars.empty()) pillars = {ref + 10000};
    auto curve = boost::make_shared<kez::YieldCurve>(ref, pillars, std::vector<double>(pillars.size(), r),
                                                     kez::Continuous, 1, 2);
    curve->m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return curve;
}

inline kez::CreditDefaultSwapPtr cds(const kez::Date& trade, const kez::Date& maturity, const kez::Date& valuation,
                                     double spread, int convention, double recovery = 0.4, double notional = 1e7) {
    return boost::make_shared<kez::CreditDefaultSwap>(notional, trade, maturity, valuation, spread, recovery,
                                                      weekends(), kez::DayCounter(kez::DayCounter::Act360), convention,
                                                      "test");
}

inline kez::CalibrationSetPtr setOf(const std::vector<kez::CreditDefaultSwapPtr>& swaps) {
    auto set = boost::make_shared<kez::CalibrationSet>();
    for (const auto& s : swaps)
        set->add(s);
    return set;
}

// A credit curve dated ref with pillars at the given IMM dates (one far out by default) whose
// hazard rates are then all set to h: a flat hazard for every query.
inline kez::CreditCurvePtr flatCredit(const kez::Date& ref, double h, const boost::shared_ptr<kez::YieldCurve>& disc,
                                      const std::vector<kez::Date>& pillars = {kez::Date(20, 3, 2040)}) {
    std::vector<kez::CreditDefaultSwapPtr> swaps;
    for (const kez::Date& d : pillars)
        swaps.push_back(cds(ref, d, ref, 0.01, 1));
    auto curve = boost::make_shared<kez::CreditCurve>(ref, setOf(swaps), disc, 3, 2);
    curve->m_hazardRates.assign(pillars.size(), h);
    // The hazard-rate curve interpolates the cumulative hazard h t.
    std::vector<double> cumulative;
    for (const double t : curve->m_times)
        cumulative.push_back(h * t);
    curve->m_interpolation.Y = cumulative;
    return curve;
}

} // namespace kez_test
