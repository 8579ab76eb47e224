#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kez/curves/BootstrappedCurve.hpp"
#include "kez/curves/CurveSolvers.hpp"

namespace kez {

class CreditDefaultSwap;
class CreditDefaultSwapRevaluation;
class YieldCurve;

// The survival curve of one reference entity, solved pillar by pillar from credit default swaps
// against a discount curve. Pillars hold average hazard rates h (variable 3) or survival
// probabilities S = exp(-h t) (variable 4); time is always days / 365 from the reference date.
// Variable 3 interpolates the cumulative hazard h t (flat, closest and linear give a piecewise
// flat forward hazard); past the last pillar the last forward hazard carries on. A curve on which
// survival would rise anywhere up to its last pillar is refused.
class CreditCurve : public BootstrappedCurve {
public:
    CreditCurve(const Date& referenceDate, const CalibrationSetPtr& instruments,
                const boost::shared_ptr<YieldCurve>& discountCurve, int curveVariable, int interpolationMethod);
    // The calibration set is built first from CFETS-Index spreads in basis points by tenor; the
    // last integer is the convention of the swaps (0 or 1).
    CreditCurve(const Date& referenceDate, const std::map<std::string, double>& spreads,
                const boost::shared_ptr<YieldCurve>& discountCurve, double recoveryRate, int curveVariable,
                int interpolationMethod, const boost::shared_ptr<Calendar>& calendar, int cdsDayCounter,
                int cdsConvention);
    // The solver is bound to the copy; discount curve and calibration set are shared.
    CreditCurve(const CreditCurve& other);
    ~CreditCurve() override;

    // The maturity a CFETS quote of this tenor rolls to from the reference date (a quarter date a
    // few months to a year past the plain tenor); the null date for a tenor the table has none for.
    static Date CfetsMaturity(const std::string& tenor, const Date& referenceDate);
    // The tenors that the CFETS table rolls (days apart), and the name its swaps carry.
    static const std::vector<std::string>& CfetsTenors();
    static const char* const kCfetsName;
    // The swaps of the CFETS constructor, in maturity order.
    static CalibrationSetPtr CfetsCalibrationSet(const Date& referenceDate,
                                                 const std::map<std::string, double>& spreads, double recoveryRate,
                                                 const boost::shared_ptr<Calendar>& calendar, int cdsDayCounter,
                                                 int cdsConvention);

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    ReportTable Report() const override;
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    void LocalBootstrap() override;
    void GlobalBootstrap() override;
    std::vector<double> ObjectiveFunction(const std::vector<double>& x) override;
    // The pricing error of the swap being solved for a trial hazard rate of the last pillar.
    double ObjectiveFunction(double x) override;
    CurveMap bumpedCurves(const Date& lastDate, double bumpSize, const Date& firstDate) override;
    BootstrappedCurvePtr bumpedCurveFlat(double bumpSize, bool pv01Only,
                                         const std::map<int, BootstrappedCurvePtr>& curves) override;
    void SetSwapPricingYieldCurves(const std::map<int, BootstrappedCurvePtr>& curves) override;
    BootstrappedCurvePtr cloneRebootstrapCurve() override;
    virtual boost::shared_ptr<CreditCurve> Clone() const;

    double NoDefaultProbability(double t) const;
    double NoDefaultProbability(const Date& date) const;
    double HazardRate(double t) const;
    double HazardRate(const Date& date) const;
    double ForwardHazardRate(double t1, double t2) const;
    double ForwardHazardRate(const Date& date1, const Date& date2) const;
    virtual double DefaultProbability(double t1, double t2) const;
    virtual double DefaultProbability(const Date& date1, const Date& date2) const;
    virtual double DefaultProbability(double t) const;
    virtual double DefaultProbability(const Date& date) const;

    const boost::shared_ptr<YieldCurve>& DiscountCurve() const { return m_yieldCurve; }
    const std::vector<double>& RecoveryRates() const { return m_recoveryRates; }
    double TimeOf(const Date& date) const { return (date - m_referenceDate) / 365.0; }

    boost::shared_ptr<YieldCurve> m_yieldCurve;
    std::uint32_t m_cdsIndex = 0;
    std::vector<double> m_hazardRates;
    std::vector<double> m_survivalProbabilities;
    std::vector<double> m_recoveryRates;
    Newton<CreditCurve> m_newton;

    // The JSON forms read and write the private members.
    friend struct MarketObjectJsonAccess;

private:
    void Validate() const;
    // The average hazard rate of pillar m_pillar at which the swap being solved reprices, checked;
    // a bracketed search takes over where the Newton steps from the guess stall or miss.
    double SolvePillar(const CreditDefaultSwap& cds, double guess);
    // The pillar the objective moves.
    std::size_t m_pillar = 0;
    // While set, curved methods interpolate as the flat forward hazard (the bootstrap's first pass).
    bool m_localFirstPass = false;
    // While a pillar is solved: the swap being solved, valued again on each trial hazard rate.
    bool m_revalue = false;
    std::shared_ptr<CreditDefaultSwapRevaluation> m_revaluation;
    // Survival up to this date does not move with the pillar being solved (the null date: all may).
    Date m_keptUpTo;
    // How far a swap's clean value may miss zero for it to count as repriced.
    static double ResidualTolerance(const CreditDefaultSwap& cds);
    void SetInterpolationPoints();
    // -ln S(t), from the interpolated pillars.
    double CumulativeHazard(double t) const;
    // Raises, naming the swap whose segment it is, where survival rises between pillars.
    void RequireSurvivalNeverRises(const std::vector<std::uint32_t>& solved) const;
};

using CreditCurvePtr = boost::shared_ptr<CreditCurve>;

} // namespace kez
