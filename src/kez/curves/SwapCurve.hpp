#pragma once

#include <boost/shared_ptr.hpp>

#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/curves/ParametricForm.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

class ParametricCurve;

// The single-currency interest-rate curve bootstrapped so that bills, diro futures, overnight
// deposits, FRAs and vanilla swaps price to zero on it. Roles 1 to 3 (fixed-leg discounting,
// floating-leg forecasting and discounting) may be given by other curves; every role left open
// is played by the curve itself.
class SwapCurve : public YieldCurve, public BootstrappedCurve {
public:
    SwapCurve();
    SwapCurve(const Date& referenceDate, const CalibrationSet& instruments, int interpolatedVariable,
              int interpolationMethod, const kez::DayCounter& dayCounter, bool useGlobalSolver,
              const YieldCurvePtr& curve1 = YieldCurvePtr(), const YieldCurvePtr& curve2 = YieldCurvePtr(),
              const YieldCurvePtr& curve3 = YieldCurvePtr(), int pillarEndDate = 0,
              const std::vector<double>& firstGuesses = std::vector<double>());
    SwapCurve(const Date& referenceDate, const CalibrationSetPtr& instruments, int interpolatedVariable,
              int interpolationMethod, const kez::DayCounter& dayCounter, bool useGlobalSolver,
              const YieldCurvePtr& curve1 = YieldCurvePtr(), const YieldCurvePtr& curve2 = YieldCurvePtr(),
              const YieldCurvePtr& curve3 = YieldCurvePtr(), int pillarEndDate = 0,
              const std::vector<double>& firstGuesses = std::vector<double>());
    // Bootstrapped with linear interpolation, then answered by a parametric fit to its pillars.
    SwapCurve(const Date& referenceDate, const CalibrationSet& instruments, int interpolatedVariable,
              ParametricCurveModel model, const kez::DayCounter& dayCounter, bool useGlobalSolver,
              const YieldCurvePtr& curve1 = YieldCurvePtr(), const YieldCurvePtr& curve2 = YieldCurvePtr(),
              const YieldCurvePtr& curve3 = YieldCurvePtr(), int pillarEndDate = 0,
              const std::vector<double>& firstGuesses = std::vector<double>());
    SwapCurve(const SwapCurve& other);
    ~SwapCurve() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    ReportTable Report() const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    double InterpolatedValue(double t) const override;
    double ZeroRate(const Date& date, const kez::DayCounter& dayCounter) const override;
    using YieldCurve::ZeroRate;

    std::vector<double> ObjectiveFunction(const std::vector<double>& x) override;
    double ObjectiveFunction(double x) override;
    std::vector<double> ObjectiveFunctionShifted(const std::vector<double>& x, std::size_t i) override;
    std::vector<std::vector<double>> ObjectiveFunctionDerivative(const std::vector<double>& x) override;
    double ObjectiveFunctionDerivative(double x) override;
    std::map<Date, double> InstrumentSensitivities(const CalibrationInstrumentPtr& instrument);

    void SetSwapPricingYieldCurves(const YieldCurvePtr& curve1, const YieldCurvePtr& curve2,
                                   const YieldCurvePtr& curve3);
    void SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) override;

    CurveMap bumpedCurves(const Date& lastDate, double bumpSize, const Date& firstDate) override;
    BootstrappedCurvePtr bumpedCurveFlat(double bumpSize, bool pv01Only,
                                         const std::map<int, BootstrappedCurvePtr>& curves) override;
    BootstrappedCurvePtr cloneRebootstrapCurve() override;
    BootstrappedCurvePtr cloneCurve() override;
    CurveMap RebuildCurvesForBumpedDependentCurves(const CurveMap& keys, const CurveMap& role1, const CurveMap& role2,
                                                   const CurveMap& role3, const CurveMap& fifth) override;
    CurveMap RebuildCurveForBumpedDependentMDO(const CurveMap& keys, const CurveMap& role1, const CurveMap& role2,
                                               const CurveMap& role3) override;
    // Solves the curve again on the instruments' current quotes; a failure leaves it as it was.
    void Recalibrate(bool global) override;

    double ParSwapRate(const Date& start, const Date& end, const kez::DayCounter& dayCounter,
                       Frequency frequency) const;
    double ParSwapRate(const Date& start, const Date& end) const;
    double ParSwapRate(const Date& start, const Period& tenor) const;
    double ParSwapRate(const Period& startTenor, const Period& endTenor) const;
    double Carry(const Date& horizon, const Period& tenor) const;
    double Carry(const Period& horizon, const Period& tenor) const;
    double Carry(const Period& horizon, const Period& tenor, const kez::DayCounter& dayCounter,
                 Frequency frequency) const;
    double Roll(const Date& horizon, const Period& tenor) const;
    double Roll(const Period& horizon, const Period& tenor) const;
    double Roll(const Period& horizon, const Period& tenor, const kez::DayCounter& dayCounter,
                Frequency frequency) const;

    // The curve given for a pricing role; empty for a role the curve solves itself.
    YieldCurvePtr DependencyCurve(std::size_t role) const;

    boost::shared_ptr<Calendar> m_swapCalendar;
    int m_fixedLegFrequency = 0;
    int m_swapStartLag = 0;
    boost::shared_ptr<ParametricCurve> m_parametricCurve;
    // Persisted with the curve; the bootstrap itself does not use them.
    bool m_isBase = false;
    std::vector<std::string> m_pillarLabels;
    std::vector<Date> m_pillarDates;

private:
    enum class Kind { ShortEnd, Swap, FRA, Unknown };

    void build(const YieldCurvePtr& curve1, const YieldCurvePtr& curve2, const YieldCurvePtr& curve3,
               const std::vector<double>& firstGuesses, bool useGlobalSolver);
    void classifyPillars();
    void fillFirstGuesses();
    double price(std::size_t pillar);
    // Every pillar instrument reprices on the solved curve (its price per unit notional within
    // 1e-4 of zero: far looser than any sound solve, the global solver's included, and far tighter
    // than a root of another shape); a solver that stopped on one, or short of one, is refused
    // naming the instrument.
    void requireInputsRepriced();
    void traceObjective(bool beforeFirst, const std::vector<double>& values);
    // The curve of a pricing role: the curve itself (its non-owning self pointer, which is handed
    // to the instruments it prices and never kept elsewhere) for a role it solves.
    const YieldCurvePtr& RoleCurve(std::size_t role) const;
    boost::shared_ptr<SwapCurve> rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& c1, const YieldCurvePtr& c2,
                                         const YieldCurvePtr& c3, const std::vector<double>& firstGuesses) const;
    Date advance(const Date& date, const Period& tenor) const;

    std::vector<Kind> m_pillarKinds;
    // Set while the curve solves its pillars: its values change between a few queries each, so
    // its dated answers are not kept meanwhile.
    bool m_solving = false;
    // The last trial priced in full for the global solver: its values, each instrument's residual
    // and the latest time at which the instrument read this curve (while m_recordReach is set,
    // the interpolated reads raise m_reach).
    std::vector<double> m_baseTrial, m_baseResiduals, m_baseReach;
    mutable bool m_recordReach = false;
    mutable double m_reach = 0.0;
    // Whether the dated answers of the base trial are kept, for the difference steps to read
    // outside the span their pillar moves.
    bool m_baseKept = false;
    // Whether a pillar moves the curve only between its neighbours, so that an instrument that read
    // nothing beyond the pillar before it keeps its residual.
    bool pillarsActLocally() const;
    void loadTrial(const std::vector<double>& x);

protected:
    const std::type_info* dayFactorType() const override;
};

using SwapCurvePtr = boost::shared_ptr<SwapCurve>;

} // namespace kez
