#pragma once

#include <boost/shared_ptr.hpp>

#include <vector>

#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

// The yield curve of a bond market: bootstrapped so that fixed-rate bonds (with bills at the short
// end) price to their quotes, or given as zero rates, discount factors or par yields at times to
// maturity. A curve given as arrays answers from those arrays directly; par yields are also
// turned into par bonds and bootstrapped, so that the curve has instruments to bump.
class BondCurve : public YieldCurve, public BootstrappedCurve {
public:
    BondCurve();
    BondCurve(const Date& referenceDate, const CalibrationSet& instruments, int interpolatedVariable,
              int interpolationMethod, const kez::DayCounter& dayCounter, bool useGlobalSolver);
    BondCurve(const Date& referenceDate, const CalibrationSetPtr& instruments, int interpolatedVariable,
              int interpolationMethod, const kez::DayCounter& dayCounter, bool useGlobalSolver);
    // Arrays not given are empty or all zero; at least one must hold a non-zero value.
    BondCurve(const Date& referenceDate, const std::vector<double>& timeToMaturities, int interpolatedVariable,
              int interpolationMethod, const Calendar& calendar, const kez::DayCounter& dayCounter,
              const std::vector<double>& zeroRates, const std::vector<double>& discountFactors,
              const std::vector<double>& parYields);
    // Each tenor from the reference date, unadjusted, as a time under the day counter.
    BondCurve(const Date& referenceDate, const std::vector<Period>& tenors, int interpolatedVariable,
              int interpolationMethod, const Calendar& calendar, const kez::DayCounter& dayCounter,
              const std::vector<double>& zeroRates, const std::vector<double>& discountFactors,
              const std::vector<double>& parYields);
    // Discount factors at dates; the int is not read.
    BondCurve(const Date& referenceDate, const std::vector<Date>& dates, const std::vector<double>& discountFactors,
              int unused, int interpolatedVariable, int interpolationMethod);
    BondCurve(const BondCurve& other);
    ~BondCurve() override;

    // A bond curve keeps the generic curve's names and the throwing persistence defaults.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    ReportTable Report() const override;

    boost::shared_ptr<YieldCurve> Clone() const override;
    double DiscountFactor(double t) const override;
    using YieldCurve::DiscountFactor;
    double InterpolatedValue(double t) const override;
    double ParRate(double t) const override;
    using YieldCurve::ParRate;

    // Annual par bonds quoted at their par yields, one per date.
    static CalibrationSet buildCalibrationSetFromParYields(const Date& referenceDate, const std::vector<Date>& dates,
                                                           const std::vector<double>& parYields,
                                                           const kez::DayCounter& dayCounter,
                                                           const Calendar& calendar);

    std::vector<double> ObjectiveFunction(const std::vector<double>& x) override;
    double ObjectiveFunction(double x) override;

    // Par yields (or, for other curves, zero rates) moved by x.
    BondCurve ShiftedCurve(double x) const;
    // The curve on a new reference date, with the same values at the same times to maturity.
    BondCurve CloneCurve(const Date& referenceDate) const;

    CurveMap bumpedCurves(const Date& lastDate, double bumpSize, const Date& firstDate) override;
    BootstrappedCurvePtr bumpedCurveFlat(double bumpSize, bool pv01Only,
                                         const std::map<int, BootstrappedCurvePtr>& curves) override;
    void SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) override;
    BootstrappedCurvePtr cloneRebootstrapCurve() override;

    bool m_hasZeroRates = false;
    bool m_hasParYields = false;
    bool m_hasDiscountFactors = false;
    std::vector<double> m_timeToMaturities;
    std::vector<double> m_zeroRates;
    std::vector<double> m_discountFactors;
    std::vector<double> m_parYields;
    CurveInterpolation m_zeroRateInterpolation;
    CurveInterpolation m_discountFactorInterpolation;
    CurveInterpolation m_parYieldInterpolation;

private:
    void bootstrap(bool useGlobalSolver);
    void buildFromArrays(const Date& referenceDate, const std::vector<double>& times, const Calendar& calendar,
                         const kez::DayCounter& dayCounter);
    // Takes over the curve data of another curve (the calendar stays this curve's).
    void adoptCurve(const YieldCurve& source);
    double price(std::size_t pillar);
    boost::shared_ptr<BondCurve> rebuild(const CalibrationSetPtr& set) const;
    Calendar calendarOrDefault() const;
    // A curve on the given reference date and dates with these node values in this curve's own
    // variable, method and day counter.
    BondCurve withNodes(const Date& referenceDate, const std::vector<Date>& dates,
                        const std::vector<double>& values) const;
};

using BondCurvePtr = boost::shared_ptr<BondCurve>;

} // namespace kez
