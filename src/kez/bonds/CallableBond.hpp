#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"

namespace kez {

class BDTTree;
class BondSpreadCurve;

// A fixed-rate bond with calls or puts on given dates, valued on a Black-Derman-Toy tree built
// from a benchmark curve's zero rates (plus a bond spread curve's zero spreads when given) and a
// term structure of short-rate volatilities. The fixed-rate part answers every question that the
// options do not touch. Copies share the underlying bond, the spread curve and the tree; the tree
// is rewritten by its measures, so a bond and its copies are used by one thread at a time.
class CallableBond : public CalibrationInstrument, public virtual Bond {
public:
    // Strike type 1: the strikes are yields (in percent above 1), stored as the underlying bond's
    // dirty prices at those yields; any other type: dirty prices.
    CallableBond(const Date& valuationDate, const FixedRateBond& underlyingBond, int optionType,
                 const std::vector<Date>& exerciseDates, const std::vector<double>& strikes, int strikeType,
                 const YieldCurve& benchmarkCurve, const std::vector<Date>& volDates,
                 const std::vector<double>& irVols);
    CallableBond(const Date& valuationDate, const FixedRateBond& underlyingBond, int optionType,
                 const std::vector<Date>& exerciseDates, const std::vector<double>& strikes, int strikeType,
                 const YieldCurve& benchmarkCurve, const std::vector<Date>& volDates,
                 const std::vector<double>& irVols, const boost::shared_ptr<BondSpreadCurve>& bondSpreadCurve);
    CallableBond(const CallableBond& other);
    CallableBond& operator=(const CallableBond&) = delete;
    ~CallableBond() override;

    // Bond face.
    double AccruedInterest() override;
    Date NextCouponDate(int index) override;
    Date PreviousCouponDate() override;
    Frequency CouponFrequency() override;
    double forwardDirtyPriceFromYield(double yield, const Date& forwardDate, double rate,
                                      const kez::DayCounter& dayCounter, bool closedForm) override;
    double forwardDirtyPriceFromDirtyPrice(double dirtyPrice, const Date& forwardDate, double rate,
                                           const kez::DayCounter& dayCounter, const Date& startDate) override;
    double SimpleYield(double price, bool solve) override;
    CallableBond* clone() const override;
    void ZeroRateSpread(double spread) override;
    Schedule PaymentSchedule() override;
    // The value with the options on a new tree built on the curve; the stored tree's value
    // without a curve. A tree that cannot be built on the curve raises.
    double Price(const YieldCurvePtr& curve) override;
    using CalibrationInstrument::Price;
    double Duration(const YieldCurvePtr& curve) override;
    double MDuration(const YieldCurvePtr& curve) override;
    Date MaturityDate() override;
    Date SettlementDate() override;
    double FaceValue() override;
    std::string Currency() override;
    double DirtyPrice(double yield) override;
    double CleanPrice(double yield) override;
    double Yield(double dirtyPrice) override;
    double DiscountedPV(const YieldCurvePtr& curve) override;
    double ZSpread(double yield, const YieldCurvePtr& curve) override;
    double GSpread(double yield, const YieldCurvePtr& curve) override;
    double ISpread(double yield, const YieldCurvePtr& swapCurve) override;
    double EffectiveDuration(const YieldCurvePtr& curve, double bumpSize) override;
    double CS01(const YieldCurvePtr& spreadCurve, double bumpSize) override;
    double OAS(double yield, const YieldCurvePtr& curve, double tolerance, int maxIterations) override;
    double OAS(double price, double tolerance, int maxIterations) override;
    double ASwapSpread(const YieldCurvePtr& curve, const YieldCurvePtr& secondCurve, int fixedFrequency,
                       int dayCountCode) override;
    double OAD(double yield, const YieldCurvePtr& curve, double bump, double tolerance, int maxIterations) override;
    double OAD(double price, double bump, double tolerance, int maxIterations) override;

    // Measures of the stored tree at a dirty price; 0 without a tree.
    double TreeConvexity(double price, double bump);
    double TreeDV01(double price, double notional, double bump);
    double TreeDuration(double price, double bump, double tolerance);
    double TreeOAS(double price, double tolerance, int iterations);

    // Builds the stored tree on the benchmark curve (the constructors run it).
    void initializeBDTTree();
    // The tree on a curve; the volatility term structure after the valuation date, in date order.
    boost::shared_ptr<BDTTree> buildTree(const YieldCurve& curve) const;

    boost::shared_ptr<FixedRateBond> m_underlyingBond;
    int m_optionType = 0;
    std::vector<Date> m_exerciseDates;
    std::vector<double> m_strikes;
    int m_strikeType = 0;
    // A private copy of the curve given, of its own kind.
    boost::shared_ptr<YieldCurve> m_benchmarkCurve;
    std::vector<Date> m_volDates;
    std::vector<double> m_irVols;
    boost::shared_ptr<BondSpreadCurve> m_bondSpreadCurve;
    boost::shared_ptr<BDTTree> m_tree;
    double m_zeroRateSpread = 0.0;
    Date m_valuationDate;
    int m_latticePoints = 200;

private:
    double storedPrice() const;
    // The underlying bond's dirty price at a yield (general convention).
    double priceFromYield(double yield) const;
};

using CallableBondPtr = boost::shared_ptr<CallableBond>;

} // namespace kez
