#pragma once

// The yield-curve and bootstrapped parts of a curve class that derives from both, read from a
// stored form aside: a class that reads members of its own after them hands them to the curve
// only once everything it reads has read, so that a failed load leaves the curve as it was.

#include <memory>
#include <string>
#include <vector>

#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

class CurvePartsRead {
public:
    // Flat key map: the yield-curve part under yieldPrefix and the bootstrapped part under
    // bootPrefix, each over the curve's current values, as YieldCurve::fromMap and then
    // BootstrappedCurve::fromMap read them.
    static CurvePartsRead fromMap(const YieldCurve& yield, const BootstrappedCurve& boot, const FlatMap& map,
                                  WrittenObjectList& list, const std::string& yieldPrefix,
                                  const std::string& bootPrefix);
    // Property tree: both parts from the one node, as YieldCurve::fromPtree and then
    // BootstrappedCurve::fromPtree read them.
    static CurvePartsRead fromPtree(const YieldCurve& yield, const BootstrappedCurve& boot,
                                    const boost::property_tree::ptree& tree, WrittenObjectList& list);

    CurvePartsRead(CurvePartsRead&&) noexcept;
    CurvePartsRead& operator=(CurvePartsRead&&) noexcept;
    ~CurvePartsRead();

    // What was read, for the checks of the reader's own members.
    const Date& referenceDate() const;
    const std::vector<Date>& dates() const;
    const std::vector<double>& variables() const;
    const CalibrationSetPtr& calibrationSet() const;
    const std::vector<bool>& rolesPlayed() const;
    const std::vector<YieldCurvePtr>& swapPricingCurves() const;

    // Gives the parts to the curve.
    void apply(YieldCurve& yield, BootstrappedCurve& boot) &&;

private:
    struct State;
    CurvePartsRead();
    std::unique_ptr<State> m_state;
};

} // namespace kez
