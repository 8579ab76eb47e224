#pragma once

#include <boost/shared_ptr.hpp>

#include <vector>

#include "kez/curves/SpreadCurve.hpp"

namespace kez {

// The spread curve of a single-currency basis market: one leg's curve solved from basis swaps
// (term and overnight) with the bills, diro futures, vanilla swaps and FRAs of the same set.
class SingleCurrencySpreadCurve : public SpreadCurve {
public:
    SingleCurrencySpreadCurve();
    SingleCurrencySpreadCurve(const Date& referenceDate, const CalibrationSetPtr& instruments,
                              const YieldCurvePtr& underlying, int interpolatedVariable, int interpolationMethod,
                              bool useGlobalSolver, int spreadExtrapolation, const YieldCurvePtr& baseEstimation,
                              const YieldCurvePtr& baseDiscount, const YieldCurvePtr& termEstimation,
                              const YieldCurvePtr& termDiscount, int pillarEndDate,
                              const std::vector<double>& firstGuesses = std::vector<double>());
    SingleCurrencySpreadCurve(const SingleCurrencySpreadCurve& other);
    ~SingleCurrencySpreadCurve() override;

    const std::type_info& GetTypeInfo() const override;
    // Stored forms (CurvePersistence.cpp); default flat prefix "bc".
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
    // Solves the curve again on the instruments' current quotes from its present values; a
    // failure leaves it as it was.
    void Recalibrate(bool global) override;

protected:
    BootstrappedCurvePtr rebuild(const CalibrationSetPtr& set, const YieldCurvePtr& c0, const YieldCurvePtr& c1,
                                 const YieldCurvePtr& c2, const YieldCurvePtr& c3, const YieldCurvePtr& underlying,
                                 const std::vector<double>& firstGuesses) const override;
    double pillarValue(std::size_t i) override;

private:
    enum class Kind { ShortEnd, VanillaSwap, BasisSwap, OvernightBasisSwap, FRA, Unknown };

    void classifyPillars();
    double price(std::size_t pillar, bool vectorForm);

    std::vector<Kind> m_pillarKinds;
};

using SingleCurrencySpreadCurvePtr = boost::shared_ptr<SingleCurrencySpreadCurve>;

} // namespace kez
