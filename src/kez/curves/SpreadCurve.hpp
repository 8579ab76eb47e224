#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <vector>

#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

// The curve of a basis market, solved from basis instruments while the other curves of the
// market stay fixed. Four pricing roles, in this order: base-leg estimation and discounting,
// term-leg estimation and discounting; a role given no curve is played by the curve itself. With
// variable 5 the pillars hold continuous zero-rate spreads over an underlying curve.
//
// The instruments are reached only through the calibration-instrument interface and told apart
// by their class names, so any instrument class of the set can join without this class knowing
// its type.
class SpreadCurve : public YieldCurve, public BootstrappedCurve {
public:
    SpreadCurve();
    SpreadCurve(const SpreadCurve& other);
    ~SpreadCurve() override;

    const std::type_info& GetTypeInfo() const override;
    // The spread-curve level of the stored forms (CurvePersistence.cpp): the yield-curve part, the
    // bootstrapped part, the underlying curve and the dates. The concrete curves add their own
    // members and rebuild their pillars from the calibration set.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    double InterpolatedValue(double t) const override;
    using YieldCurve::ZeroRate;

    void LocalBootstrap() override;
    void GlobalBootstrap() override;
    // Slots 0 to 3; an empty one is played by the curve itself (see the class comment).
    void SetSwapPricingYieldCurves(const YieldCurvePtr& c0, const YieldCurvePtr& c1, const YieldCurvePtr& c2,
                                   const YieldCurvePtr& c3);
    void SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) override;
    std::vector<BootstrappedCurvePtr> GetSwapPricingYieldCurves() override;
    boost::shared_ptr<GenericCurve> UnderlyingCurve() override;
    std::vector<std::vector<double>> ObjectiveFunctionDerivative(const std::vector<double>& x) override;
    double ObjectiveFunctionDerivative(double x) override;
    virtual std::map<Date, double> InstrumentSensitivities(const CalibrationInstrumentPtr& instrument);

    // The curve given for a role; empty for a role the curve plays itself.
    YieldCurvePtr DependencyCurve(std::size_t slot) const;

    int m_spreadExtrapolation = 0;
    YieldCurvePtr m_underlyingCurve;
    Date m_firstDate;
    Date m_lastDate;

protected:
    // The last full evaluation of the vector objective within the current global solve.
    bool m_reuseValues = false;
    std::vector<double> m_lastTrial;
    std::vector<double> m_lastValues;

    // The curve part and the bootstrapped part, before the dependency curves are installed.
    SpreadCurve(const Date& referenceDate, const CalibrationSetPtr& instruments, const YieldCurvePtr& underlying,
                int interpolatedVariable, int interpolationMethod, bool useGlobalSolver, int spreadExtrapolation,
                int pillarEndDate);

    double storedValue(double x, double t) const override;
    // The value of pillar instrument i on the curve as it stands (the vector objective's entry).
    virtual double pillarValue(std::size_t i) = 0;
    // The vector objective: writes the trial values into the pillars and values every pillar
    // instrument. Within one global solve, a trial that moves one pillar of an interpolation that
    // reaches only the neighbouring pillars keeps the values of the instruments that end two or
    // more pillars before it, which no longer read the moved part of the curve.
    std::vector<double> objectiveVector(const std::vector<double>& x);
    // The curve of a role: the curve itself (its non-owning self pointer) for a role it plays.
    const YieldCurvePtr& RoleCurve(std::size_t slot) const;
    // Pillar map, pillar dates and spread interpolation; an empty map raises.
    void setPillars(const InstrumentsByDate& pillars);
    double pillarTime(const Date& date) const;

    // A new curve of the concrete class on the set, dependency curves and underlying curve given.
    virtual BootstrappedCurvePtr rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& c0,
                                         const YieldCurvePtr& c1, const YieldCurvePtr& c2, const YieldCurvePtr& c3,
                                         const YieldCurvePtr& underlying,
                                         const std::vector<double>& firstGuesses) const = 0;
    // The dependency curves of the rebuilt curves: empty for a role the curve plays, else the
    // substitute of the map when it has one for the slot, else the current curve.
    void keptDependencies(const std::map<int, BootstrappedCurvePtr>& substitutes, YieldCurvePtr (&out)[4]) const;

public:
    CurveMap bumpedCurves(const Date& lastDate, double bumpSize, const Date& firstDate) override;
    BootstrappedCurvePtr bumpedCurveFlat(double bumpSize, bool pv01Only,
                                         const std::map<int, BootstrappedCurvePtr>& curves) override;
    BootstrappedCurvePtr cloneRebootstrapCurve() override;
    CurveMap RebuildCurvesForBumpedDependentCurves(const CurveMap& baseEstimation, const CurveMap& baseDiscount,
                                                   const CurveMap& termEstimation, const CurveMap& termDiscount,
                                                   const CurveMap& underlying) override;
    CurveMap RebuildCurveForBumpedDependentMDO(const CurveMap& baseEstimation, const CurveMap& baseDiscount,
                                               const CurveMap& termEstimation, const CurveMap& termDiscount) override;
};

using SpreadCurvePtr = boost::shared_ptr<SpreadCurve>;

} // namespace kez
