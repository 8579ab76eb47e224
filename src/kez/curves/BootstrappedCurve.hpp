#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/curves/GenericCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"

namespace kez {

class YieldCurve;
class BootstrappedCurve;
using BootstrappedCurvePtr = boost::shared_ptr<BootstrappedCurve>;
using CurveMap = std::map<std::string, BootstrappedCurvePtr>;

// True when KEZ_SWAPCURVE_DEBUG is exactly "1"; read once per process.
bool swapCurveDebugEnabled();

// The base of the curves solved from calibration instruments: the pillar instruments, their
// first guesses and the sequential and global bootstraps that make each price to zero.
class BootstrappedCurve : public virtual GenericCurve {
public:
    BootstrappedCurve();
    BootstrappedCurve(const CalibrationSetPtr& instruments, const Date& referenceDate, bool useGlobalSolver,
                      int interpolatedVariable, int interpolationMethod, int pillarEndDate);
    BootstrappedCurve(const BootstrappedCurve& other);
    ~BootstrappedCurve() override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    virtual void LocalBootstrap();
    virtual void GlobalBootstrap();
    // Why the pillars solved one by one fail, naming the first that has no root; empty when each has one.
    std::string unsolvedOneByOne();
    virtual std::vector<double> ObjectiveFunction(const std::vector<double>& x) = 0;
    virtual double ObjectiveFunction(double x) = 0;
    // The residuals at x, a point that differs from the last one given to ObjectiveFunction(x) in
    // component i alone (a difference step of the global solver); by default priced in full.
    virtual std::vector<double> ObjectiveFunctionShifted(const std::vector<double>& x, std::size_t i);
    virtual std::vector<std::vector<double>> ObjectiveFunctionDerivative(const std::vector<double>& x);
    virtual double ObjectiveFunctionDerivative(double x);
    virtual CurveMap bumpedCurves(const Date& lastDate, double bumpSize, const Date& firstDate) = 0;
    virtual BootstrappedCurvePtr bumpedCurveFlat(double bumpSize, bool pv01Only,
                                                 const std::map<int, BootstrappedCurvePtr>& curves) = 0;
    virtual void SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) = 0;
    virtual BootstrappedCurvePtr cloneRebootstrapCurve();
    virtual BootstrappedCurvePtr cloneCurve();
    virtual CurveMap RebuildCurvesForBumpedDependentCurves(const CurveMap& keys, const CurveMap& role1,
                                                           const CurveMap& role2, const CurveMap& role3,
                                                           const CurveMap& fifth);
    virtual std::vector<BootstrappedCurvePtr> GetSwapPricingYieldCurves();
    virtual boost::shared_ptr<GenericCurve> UnderlyingCurve();
    virtual void Recalibrate(bool global);
    virtual CurveMap RebuildCurveForBumpedDependentMDO(const CurveMap& keys, const CurveMap& role1,
                                                       const CurveMap& role2, const CurveMap& role3);

    // The columns a bootstrapped curve adds to the yield-curve report.
    void AddBootstrapReport(ReportTable& table, bool withQuotes) const;

    // Pillar instruments in pillar order (ascending date).
    const std::vector<std::pair<Date, CalibrationInstrumentPtr>>& PillarInstruments() const { return m_pillarList; }
    void SetPillarInstruments(const InstrumentsByDate& instruments);

    bool m_useGlobalSolver = false;
    CalibrationSetPtr m_instrumentsPortfolio;
    std::vector<double> m_firstGuesses;
    std::vector<std::vector<double>> m_dZdR;
    InstrumentsByDate m_pillarInstruments;
    std::vector<boost::shared_ptr<YieldCurve>> m_yieldCurvesForSwapPricing;
    std::vector<bool> m_isCurveBootstrapped;
    int m_pillarEndDate = 0;
    bool haveFirstShortRateAlready = false;
    double m_shortRate = 0.0;
    int m_interpolationOffset = 0;
    // Bootstrap cursors, as indices into the pillar list and the first guesses.
    std::size_t m_currentInstrument = 0;
    std::size_t m_currentFirstGuess = 0;

protected:
    // The pillar value that a solved rate x stands for at time t.
    virtual double storedValue(double x, double t) const;
    // A quote that is no finite number cannot be fitted: raised naming its instrument before the
    // solvers turn it into an anonymous failure.
    void refuseQuotesThatAreNoNumbers() const;

    std::vector<std::pair<Date, CalibrationInstrumentPtr>> m_pillarList;
};

} // namespace kez
