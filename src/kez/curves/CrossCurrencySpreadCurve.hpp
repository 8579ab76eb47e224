#pragma once

#include <boost/shared_ptr.hpp>

#include <vector>

#include "kez/curves/SpreadCurve.hpp"

namespace kez {

// The spread curve of a cross-currency basis market: one curve of a currency pair (as a rule the
// base-leg discount curve) solved from cross-currency swaps, FX forward points and bills of the
// same set, with the other curves of the pair and an FX factor fixed.
class CrossCurrencySpreadCurve : public SpreadCurve {
public:
    CrossCurrencySpreadCurve();
    // The FX factor is handed to every cross-currency swap and FX instrument as their number; the
    // two FX curves (base-leg and term-leg discount curves when empty) to the swaps' resets.
    CrossCurrencySpreadCurve(const Date& referenceDate, const CalibrationSetPtr& instruments,
                             const YieldCurvePtr& underlying, int interpolatedVariable, int interpolationMethod,
                             bool useGlobalSolver, int spreadExtrapolation, const YieldCurvePtr& baseEstimation,
                             const YieldCurvePtr& baseDiscount, const YieldCurvePtr& termEstimation,
                             const YieldCurvePtr& termDiscount, double fx,
                             const YieldCurvePtr& fxBaseCurve = YieldCurvePtr(),
                             const YieldCurvePtr& fxTermCurve = YieldCurvePtr(),
                             const std::vector<double>& firstGuesses = std::vector<double>());
    CrossCurrencySpreadCurve(const CrossCurrencySpreadCurve& other);
    ~CrossCurrencySpreadCurve() override;

    const std::type_info& GetTypeInfo() const override;
    // Stored forms (CurvePersistence.cpp); default flat prefix "xc".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    std::string className(bool shortForm) const override;
    ReportTable Report() const override;

    std::vector<double> ObjectiveFunction(const std::vector<double>& x) override;
    double ObjectiveFunction(double x) override;
    std::map<Date, double> InstrumentSensitivities(const CalibrationInstrumentPtr& instrument) override;
    BootstrappedCurvePtr cloneCurve() override;

    // The FX curves the swaps are priced with.
    const YieldCurvePtr& FxBaseCurve() const;
    const YieldCurvePtr& FxTermCurve() const;

    double m_fx = 0.0;
    // Empty for the discount curve of slot 1 (which may be the curve itself).
    YieldCurvePtr m_fxBaseYieldCurve;
    // The second FX curve; empty for the discount curve of slot 3. Not the underlying curve of
    // the spreads, which is SpreadCurve::m_underlyingCurve.
    YieldCurvePtr m_underlyingCurve;

protected:
    BootstrappedCurvePtr rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& c0, const YieldCurvePtr& c1,
                                 const YieldCurvePtr& c2, const YieldCurvePtr& c3, const YieldCurvePtr& underlying,
                                 const std::vector<double>& firstGuesses) const override;
    double pillarValue(std::size_t i) override;

private:
    enum class Kind { ShortEnd, CrossCurrencySwap, Other };

    double price(std::size_t pillar);
    void classifyPillars();

    std::vector<Kind> m_pillarKinds;
};

using CrossCurrencySpreadCurvePtr = boost::shared_ptr<CrossCurrencySpreadCurve>;

} // namespace kez
