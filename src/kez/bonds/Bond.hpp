#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/instruments/PriceableObject.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

class BondSpreadCurve;
class CreditCurve;
class YieldCurve;

// What everything outside the bond classes sees of a bond, whatever its kind. Operations a kind
// does not support refuse with their own text; the priceable part is shared (virtually) with the
// calibration-instrument side of the bonds that are both.
class Bond : public virtual PriceableObject {
public:
    using YieldCurvePtr = boost::shared_ptr<YieldCurve>;
    using CreditCurvePtr = boost::shared_ptr<CreditCurve>;

    Bond();
    Bond(const Bond& other);
    ~Bond() override;

    virtual double AccruedInterest() = 0;
    virtual Date NextCouponDate(int index) = 0;
    virtual Date PreviousCouponDate() = 0;
    virtual Frequency CouponFrequency() = 0;
    virtual double forwardDirtyPriceFromYield(double yield, const Date& forwardDate, double rate,
                                              const kez::DayCounter& dayCounter, bool closedForm) = 0;
    virtual double forwardDirtyPriceFromDirtyPrice(double dirtyPrice, const Date& forwardDate, double rate,
                                                   const kez::DayCounter& dayCounter, const Date& startDate) = 0;
    virtual double SimpleYield(double price, bool solve) = 0;
    // The price change as a duration: -priceChange / (price / 100).
    virtual double PriceChangeDuration(double priceChange, double price);
    // A full copy, owned by the caller.
    virtual Bond* clone() const = 0;
    virtual void ZeroRateSpread(double spread);
    virtual Schedule PaymentSchedule();
    virtual Schedule PaymentDates();
    virtual std::vector<double> Payments();
    virtual std::vector<double> DiscountFactors();
    // Hides the priceable forms, so that a pointer to any kind of yield curve picks this one.
    virtual double Price(const YieldCurvePtr& curve);
    virtual double Duration(const YieldCurvePtr& curve);
    virtual double MDuration(const YieldCurvePtr& curve);
    virtual Date MaturityDate();
    virtual Date SettlementDate();
    virtual double FaceValue();
    virtual std::string Currency();
    virtual double DirtyPrice(double yield);
    virtual double CleanPrice(double yield);
    virtual double Yield(double dirtyPrice);
    virtual double DiscountedPV(const YieldCurvePtr& curve);
    virtual double ZSpread(double yield, const YieldCurvePtr& curve);
    virtual double GSpread(double yield, const YieldCurvePtr& curve);
    virtual double ISpread(double yield, const YieldCurvePtr& swapCurve);
    virtual double EffectiveDuration(const YieldCurvePtr& curve, double bumpSize);
    virtual double CS01(const YieldCurvePtr& spreadCurve, double bumpSize);
    virtual double OAS(double yield, const YieldCurvePtr& curve, double tolerance, int maxIterations);
    virtual double OAS(double price, double tolerance, int maxIterations);
    virtual double ASwapSpread(const YieldCurvePtr& curve, const YieldCurvePtr& secondCurve, int fixedFrequency,
                               int dayCountCode);
    virtual double OAD(double yield, const YieldCurvePtr& curve, double bump, double tolerance, int maxIterations);
    virtual double OAD(double price, double bump, double tolerance, int maxIterations);
    virtual double DefaultProbability(const CreditCurvePtr& creditCurve);
    virtual double ExpectedLoss(const CreditCurvePtr& creditCurve, double recoveryRate);
    virtual double JumpToDefault(const CreditCurvePtr& creditCurve, double recoveryRate);
    // The credit-spread sensitivity on a bond spread curve: its bond curve's zero rates shifted
    // both ways, per unit of shift.
    virtual double CS01(const boost::shared_ptr<BondSpreadCurve>& spreadCurve, double bumpSize);
};

using BondPtr = boost::shared_ptr<Bond>;

} // namespace kez
