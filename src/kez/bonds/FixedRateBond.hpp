#pragma once

#include <boost/shared_ptr.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kez/bonds/Bond.hpp"
#include "kez/bonds/CashFlowStrip.hpp"
#include "kez/bonds/CouponPeriods.hpp"
#include "kez/bonds/DiscountedFlows.hpp"
#include "kez/core/Rounder.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/swaps/DatedAmount.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DateAdjusterRule.hpp"

namespace kez {

struct AmortizationResult;
struct CouponPeriodShare;
class BondCurve;
class BondSpreadCurve;
class CreditCurve;
class Indexation;
class IndexationArguments;

// 1 bullet (principal and all interest at maturity), 2 discount (no coupon, issued below par),
// 3 and any other value coupon-bearing.
enum BondCouponType : int { BULLET = 1, DISCOUNT = 2, INTEREST = 3 };

// What YieldToWorst found: the lowest yield over the usable work-out dates.
struct YieldToWorstResult {
    bool found = false;
    double yield = 0.0;
    double macaulayDuration = 0.0;
    double modifiedDuration = 0.0;
    double yearsToWorkout = 0.0;
    double redemptionPrice = 100.0;
    Date workoutDate;
    bool workoutIsMaturity = true;
};

// A fixed-coupon bond (also a bullet bond and a discount bond) from settlement to maturity: its
// coupon schedules cut at the settlement date, its coupon and redemption flows, prices and yields
// under the general and the CHN conventions, and its value on discount (and credit) curves. A bond
// is used by one thread at a time; pricing on a curve only reads the bond and the curve.
class FixedRateBond : public CalibrationInstrument, public virtual Bond {
public:
    using RounderPtr = boost::shared_ptr<Rounder>;
    using CalendarPtr = boost::shared_ptr<Calendar>;

    // Null dates, zeros, empty flows; the target of reading a stored bond.
    FixedRateBond();
    // The general bond; empty rounders mean no rounding. Refuses a maturity before settlement.
    FixedRateBond(const CalendarPtr& calendar, const Date& settlement, const Date& maturity, Frequency frequency,
                  double coupon, const kez::DayCounter& dayCounter, int exInterestDays, double faceValue,
                  const Date& prevCpnDate, const Date& lastCpnDate, const std::string& issuer,
                  const RounderPtr& dirtyPriceRounder, const RounderPtr& cleanPriceRounder,
                  const RounderPtr& accruedInterestRounder, const RounderPtr& cashFlowsRounder,
                  const RounderPtr& redemptionRounder, const Date& issueDate, const Date& firstCouponDate,
                  const Date& nextCallDate, bool endToEnd, bool scheduleFlag1, bool scheduleFlag2,
                  bool applyDayCount, DateAdjusterRule rollRule);
    // The short form: face 100, no ex-coupon days, rounders, issue or call dates, end-to-end, rule Actual.
    FixedRateBond(const CalendarPtr& calendar, const Date& settlement, const Date& maturity, Frequency frequency,
                  double coupon, const kez::DayCounter& dayCounter);
    // A bond under the CHN conventions, on the shared "CNY" calendar; a maturity on or before
    // the settlement date gives a matured bond.
    FixedRateBond(const Date& settlement, const Date& maturity, Frequency frequency, double coupon,
                  BondCouponType couponType, const Date& valueDate, double issuePrice,
                  const kez::DayCounter& dayCounter);
    FixedRateBond(const FixedRateBond& other);
    FixedRateBond& operator=(const FixedRateBond&) = delete;
    ~FixedRateBond() override;

    // ObjectInterface and PriceableObject faces.
    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    ReportTable Report() const override;
    // Both stored forms; a read changes the bond only when it succeeded as a whole.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    // The dirty price on the first curve (the others are not read).
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x) override;
    // One row per payment after settlement, on the curves given (the second discounts when set).
    CashFlowTable CashFlows(const Curve& curve, const Curve& secondCurve) override;
    using PriceableObject::CashFlows;
    std::vector<std::string> ValuationCurveKeys() override;
    std::vector<std::string> CurveKeys() { return ValuationCurveKeys(); }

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
    FixedRateBond* clone() const override;
    void ZeroRateSpread(double spread) override;
    Schedule PaymentSchedule() override;
    Schedule PaymentDates() override;
    std::vector<double> Payments() override;
    std::vector<double> DiscountFactors() override;
    double Price(const YieldCurvePtr& curve) override;
    // On a private copy of the curve.
    double Price(const YieldCurve& curve);
    // What Price(curve) is on a curve of the given reference date, as the flows it discounts; false
    // where that price is not such a sum: an indexed bond, a bond settling at or after maturity, a
    // cost-of-carry strip, a derived bond with flows of its own.
    virtual bool PlainDiscountedFlows(const Date& curveReference, DiscountedFlows& flows) const;
    Date MaturityDate() override;
    Date SettlementDate() override;
    double FaceValue() override;
    std::string Currency() override;
    double DirtyPrice(double yield) override;
    double CleanPrice(double yield) override;
    double Yield(double dirtyPrice) override;
    double DiscountedPV(const YieldCurvePtr& curve) override;

    // Calibration-instrument face.
    double NPV(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double scale) override;
    using CalibrationInstrument::NPV;
    // The CHN dirty price at the yield less the solve target.
    virtual double NPV(double yield);
    void Bump(double shift) override;
    double yield() override;
    Date EndDate() override;
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;
    Period Tenor() override;
    std::string Label() override;
    void Quote(double value) override;
    // The coupon, which the quote setter and Bump move.
    double Quote() override { return m_coupon; }

    virtual double dirtyPriceFromYield(double yield, bool periodic, int lagDays, bool simpleLastPeriod);
    virtual double cleanPriceFromYield(double yield, bool periodic, int lagDays);
    virtual void SetFaceValue(double value);
    virtual double DurationCHN(double yield);
    virtual double MDurationCHN(double yield);
    virtual double PVBPCHN(double yield);
    virtual double PriceCHN(double yield);
    virtual double ConvexityCHN(double yield);
    virtual double AccruedInterestCHN();
    virtual double dirtyPriceFromYieldCHN(double yield, bool periodic, int lagDays, bool simpleLastPeriod);
    virtual double CleanPriceFromYieldCHN(double yield, bool periodic, int lagDays);
    virtual double YieldFromDirtyPriceCHN(double dirtyPrice, bool flag);
    virtual double YieldFromCleanPriceCHN(double cleanPrice, bool flag);

    // Accruals and dates.
    double AccruedDays();
    double AccruedDaysCHN();
    double ActualPaidInterest(const Date& from, const Date& to);
    std::vector<Date> AccrualStartDates();
    std::vector<Date> AccrualEndDates();
    std::vector<int> AccrDays();
    std::vector<double> AccrYearFrac();
    std::vector<double> PeriodRates();
    std::vector<double> FlowPresentValues();
    bool IsExCouponWithTwoPeriods() const;
    BondCouponType CouponType() const { return m_couponType; }

    // The dirty value at settlement on the discount curve (its zero rates shifted by the bond's
    // spread) and, when given, the credit curve, with recovery. Neither curve is changed.
    double CurveValue(const boost::shared_ptr<CreditCurve>& creditCurve, const YieldCurvePtr& discountCurve,
                      const boost::shared_ptr<IndexationArguments>& indexArguments);
    // The value of the 40 % recovery paid on default in each period.
    double RecoveryValue(const YieldCurvePtr& discountCurve, const boost::shared_ptr<CreditCurve>& creditCurve);

    // The bond as a CHN bond settled on another date.
    FixedRateBond ToFixedRateBond(const Date& settlement) const;
    YieldToWorstResult YieldToWorst(double dirtyPrice, const std::vector<Date>& callDates,
                                    const std::vector<double>& callPrices);

    // Members (the m_ names are also the stored keys).
    Schedule m_paymentSchedule;
    Schedule m_calculationStartSchedule;
    Schedule m_calculationEndSchedule;
    Schedule m_unadjustedStartSchedule;
    Schedule m_unadjustedEndSchedule;
    CalendarPtr m_calendar;
    Date m_settlement;
    Date m_maturity;
    Date m_unadjustedMaturity;
    Date m_unadjustedPrevCpnDate;
    Date m_prevCpnDate;
    Date m_lastCpnDate;
    Frequency m_frequency = Once;
    double m_coupon = 0.0;
    kez::DayCounter m_dayCounter;
    CashFlowStrip m_interestCashFlows;
    DatedAmount m_redemptionCashFlow;
    double m_faceValue = 0.0;
    double m_dirtyPriceForNewton = 0.0;
    YieldCurvePtr m_curve;
    int m_exInterestDays = 0;
    bool m_isExInterestDays = false;
    std::string m_issuer;
    Date m_issueDate;
    Date m_firstCouponDate;
    Date m_nextCallDate;
    double m_ZeroRateSpread = 0.0;
    bool m_EndToEnd = false;
    bool m_ApplyDayCount = false;
    BondCouponType m_couponType = INTEREST;
    double m_issuePrice = 0.0;
    Date m_valueDate;
    bool m_indexationToObjectReport = false;
    std::vector<boost::shared_ptr<Indexation>> m_indexations;
    std::vector<double> m_indexationResults;
    std::vector<double> m_indexPrevCpi;
    std::vector<double> m_indexNextCpi;
    std::vector<Date> m_indexPrevFixingDates;
    std::vector<Date> m_indexNextFixingDates;
    std::vector<double> m_indexedFlows;
    std::vector<double> m_indexedCapital;
    RounderPtr m_dirtyPriceRounder;
    RounderPtr m_cleanPriceRounder;
    RounderPtr m_accruedInterestRounder;
    RounderPtr m_cashFlowsRounder;
    RounderPtr m_redemptionRounder;
    double m_spreadTargetPrice = 0.0;
    boost::shared_ptr<YieldCurve> m_spreadCurve;
    std::vector<double> m_flowTimes;
    std::vector<Date> m_paymentDates;
    std::vector<Date> m_accrualStartDates;
    std::vector<Date> m_accrualEndDates;
    std::vector<int> m_accrualDays;
    std::vector<double> m_accrualYearFractions;
    std::vector<double> m_periodRates;
    std::vector<double> m_flowAmounts;
    std::vector<double> m_discountFactors;
    std::vector<double> m_flowPresentValues;
    std::vector<double> m_flowCache;
    std::array<double, 4> m_indexState{{0.0, 0.0, 0.0, 0.0}};
    std::vector<double> m_indexFlows;
    YieldCurvePtr m_cashFlowCurve;
    YieldCurvePtr m_discountCurve;
    bool m_matured = false;

protected:
    // Builds the coupon flows from the accrual schedules (both constructors, and every coupon or
    // face change).
    void buildCouponFlows();
    // Forgets every per-payment cache, so that the next query computes from the current terms.
    void dropCaches();
    // Takes the stored members of a bond read aside, and derives what the stored forms leave out.
    void adoptStored(FixedRateBond& read);
    bool hasMatured() const { return m_maturity < m_settlement; }
    // The first coupon period against the regular one ending with it (its share of the regular
    // coupon and the regular period's start), on the bond's calendar and schedules.
    CouponPeriodShare firstPeriodShare() const;

    // What the yield solves and prices read of the first coupon period and of the time to run at
    // the settlement date, derived by calendar steps and day counts from the terms below it. It is
    // kept on the bond with the terms it was derived from and made again when any of them differs,
    // so that a change of the bond or of its settlement, by any route, is never read stale.
    struct SettlementTerms {
        const Calendar* calendar = nullptr;
        std::uint64_t holidayVersion = 0;
        Frequency frequency = Once;
        DayCounter::Convention convention = DayCounter::NONE;
        BondCouponType couponType = INTEREST;
        bool endToEnd = false;
        Date issue, settlement, maturity, unadjustedMaturity, firstStart, firstEnd;
        std::size_t startCount = 0, endCount = 0;

        // Each part with whether it could be measured.
        bool firstKnown = false;
        CouponPeriodShare first;
        // longFirstPeriodAt(settlement) and what it gives.
        bool longKnown = false, longAtSettlement = false;
        double longAccrued = 0.0, longShare = 1.0;
        // The time from the settlement to the first coupon in regular periods, as the CHN price
        // counts it.
        bool periodsKnown = false;
        double periodsToFirstCoupon = 0.0;
        // yearsBetween(settlement, maturity), when the settlement precedes the maturity.
        bool yearsKnown = false;
        double yearsToMaturity = 0.0;
    };
    // The terms of the bond as it stands now; safe under concurrent readers.
    std::shared_ptr<const SettlementTerms> settlementTerms() const;

private:
    mutable std::mutex m_settlementTermsLock;
    mutable std::shared_ptr<const SettlementTerms> m_settlementTerms;
    // Steps 2 to 15 of construction: dates checked, schedules generated and cut, flows built.
    void buildSchedules(const Date& issueDate, bool scheduleFlag1, bool scheduleFlag2, DateAdjusterRule rollRule,
                        bool chn);
    Date advanceUnadjusted(const Date& date, int periods) const;
    bool icmaFamily() const;
    double afbAccrualYears(const Date& start, const Date& end) const;
    // The year fraction of a coupon period (or of its part from `from`) against the regular
    // period that ends at `end`.
    double periodFraction(const Date& from, const Date& end) const;
    // Time to the end of a period under the general conventions, from the value date.
    double timeToPeriodEnd(const Date& start, const Date& end, const Date& valueDate) const;
    double accruedGeneral() const;
    double accruedForCleanPrice() const;
    // A long first period (a first coupon date more than a period after the issue) counts by its
    // quasi-periods, as ICMA does: the part before the regular period that ends with it over the
    // regular period before that one, the rest over the regular period. When the current period is
    // such a period and holds d, gives the regular periods accrued from its start to d and the
    // period's coupon in regular coupons; false otherwise (the linear rules hold there).
    bool longFirstPeriodAt(const Date& d, double& accrued, double& share) const;
    // The same with the first period's share given (`known`), or measured when null.
    bool longFirstPeriodWith(const Date& d, double& accrued, double& share, const CouponPeriodShare* known) const;
    CouponPeriodShare measuredFirstPeriodShare() const;
    // yearsBetween(settlement, maturity), read from the kept terms when they hold it.
    double yearsToMaturity(const SettlementTerms& terms) const;
    // What a bullet (or single-payment) bond pays at maturity, as its paid interest counts it.
    double chnAmountAtMaturity() const;
    double priceOn(const YieldCurve& curve) const;
    double curveValue(const CreditCurve* creditCurve, const YieldCurve& discountCurve) const;
    double recoveryValue(const class ShiftedDiscounting& discount, const CreditCurve& creditCurve) const;
    // The price functions the yield solves search, and their objectives (target in the bond).
    double dirtyPriceCHN(double yield) const;
    double dirtyPriceGeneral(double yield, bool periodic, int lagDays, bool simpleLastPeriod) const;
    // The objectives price through the virtual table, so that a derived bond solves on its own
    // flows; they are in percent of the face value.
    static double objectiveCHN(FixedRateBond& bond, double yield);
    static double objectiveGeneral(FixedRateBond& bond, double yield);

public:
    // The year fraction between two dates by the bond's day counter; the conventions that need a
    // reference period take the bond's coupon periods, continued regularly past its schedule.
    double yearsBetween(const Date& from, const Date& to) const;

protected:
    // The yield at and below which the CHN, resp. general, price has no meaning (the compounding
    // base reaches zero); yields must lie above it.
    double yieldFloorCHN() const;
    double yieldFloorGeneral(bool periodic, int lagDays, bool simpleLastPeriod) const;
    // Refuses a yield that is not a number or lies at or below the floor, naming the operation.
    void requireYield(double yield, double floor, const char* operation) const;
    // Refuses a price that is not a positive number.
    void requirePrice(double price, const char* what, const char* operation) const;
    // Refuses a settlement before the start of the accrual period that holds it.
    void requireAccrualStarted(const Date& start) const;
    // The bond as the failures name it.
    std::string describe() const;
    // Whether generated dates keep to month ends: only when the maturity is one.
    bool rollsToMonthEnd() const;

private:

public:
    // Spreads and credit measures.
    double ZSpread(double yield, const YieldCurvePtr& curve) override;
    double ZSpread(double yield, const YieldCurve& curve);
    double GSpread(double yield, const YieldCurvePtr& curve) override;
    double GSpread(double yield, const YieldCurve& curve);
    double ISpread(double yield, const YieldCurvePtr& swapCurve) override;
    double OAS(double yield, const YieldCurvePtr& curve, double tolerance, int maxIterations) override;
    double OAS(double cleanPrice, double tolerance, int maxIterations) override;
    double OAD(double yield, const YieldCurvePtr& curve, double bump, double tolerance, int maxIterations) override;
    double OAD(double cleanPrice, double bump, double tolerance, int maxIterations) override;
    double DefaultProbability(const CreditCurvePtr& creditCurve) override;
    double ExpectedLoss(const CreditCurvePtr& creditCurve, double recoveryRate) override;
    double JumpToDefault(const CreditCurvePtr& creditCurve, double recoveryRate) override;
    // The closed-form modified duration at a general-convention yield.
    double ClosedFormDuration(double yield);
    // In basis points; the second curve is not read.
    double ASwapSpread(const YieldCurvePtr& curve, const YieldCurvePtr& secondCurve, int fixedFrequency,
                       int dayCountCode) override;
    // The par asset swap spread (a fraction) of the bond bought at a dirty price per 100 of face:
    // (P_curve - P_market) / (100 A), P_curve the bond's dirty value per 100 on the curve and A the
    // annuity per unit notional of a floating leg of the given frequency and day count from the
    // settlement date to maturity, sum(tau_i DF(t_i)) / DF(settlement).
    double ParAssetSwapSpread(const YieldCurvePtr& curve, double marketDirty100, int floatFrequency, int dayCountCode);

    // Durations and sensitivities on curves.
    double Duration(const YieldCurvePtr& curve) override;
    double MDuration(const YieldCurvePtr& curve) override;
    double EffectiveDuration(const YieldCurvePtr& curve, double bumpSize) override;
    using Bond::CS01;
    double CS01(const boost::shared_ptr<BondSpreadCurve>& spreadCurve, double bumpSize) override;
    std::vector<double> KeyRateDuration(const YieldCurve& curve, const std::vector<Period>& keyTenors, bool normalise);
    std::vector<double> FrtbGirrDeltas(const YieldCurve& curve, double scale);
    double FrtbGirrCurvature(const YieldCurve& curve, bool up, double scale);

    // Return contribution between settlement and a horizon, forward prices and the par coupon.
    double RCConvergence(double yield, const Date& horizon);
    double RCConvergence(const YieldCurve& curve, const Date& horizon);
    double RCMarketMove(double yield0, double yield1, const Date& horizon);
    double RCMarketMove(const YieldCurve& curve0, const YieldCurve& curve1, const Date& horizon);
    double RCPaidInterest(const Date& horizon);
    double RCReinvestReturn(const Date& horizon, double reinvestmentRate);
    double RCRiddingReturn(const YieldCurve& yieldCurve, const BondCurve& bondCurve, const Date& horizon);
    double RCRolldown(double yield0, double yield1, const Date& horizon);
    double RCRolldown(const BondCurve& bondCurve, const Date& horizon);
    double ForwardPrice(double yield, const Date& forwardDate, const YieldCurve& curve);
    double dirtyPriceFromYieldClosedForm(double yield);
    double FairValue(const YieldCurvePtr& curve);
    double FairValue(const YieldCurve& curve);

    // Interpolated zero rates of the spread curve at m_flowTimes, read once per spread solve.
    std::vector<double> m_flowSpreadRates;
    // The flows the spread solve discounts, one per payment date after settlement.
    std::vector<double> m_spreadFlows;

    // True when the first (last) accrual period is not one regular period long.
    bool HasFrontStub() const;
    bool HasBackStub() const;
    bool IsInLastPeriod() const { return m_paymentSchedule.Size() == 2; }
    // The IFRS 9 effective-interest amortised cost from start to end at a price, on a private copy
    // of the bond; an EIR of 0 solves it from the price.
    AmortizationResult AmortizedCostSchedule(const Date& startDate, const Date& endDate, double price,
                                             double eir = 0.0) const;

    // The indexed capital value per 100 at settlement, from the first indexation rule; 0 after
    // maturity.
    double IndexedCapitalValue() const;

protected:
    // The value, in the units of the other flows, of flows a derived bond pays besides coupons
    // and redemption (an amortising bond's instalments), on the shifted curve.
    virtual double extraFlowsValue(const YieldCurve& curve, double shift, const CreditCurve* creditCurve) const;
    // The nominal flow of every payment date after settlement, the redemption in the last: what
    // the CHN price and the spread solve discount.
    virtual std::vector<double> nominalFlows() const;

private:
    friend class AmortizingBond;
    friend class BondNewtonSolver;
    static double objectiveSpread(FixedRateBond& bond, double spread);
    double reinvestReturn(const Date& from, const Date& to, double rate) const;
    // The capital value at settlement by the given copy of the first rule; lastRate gets the rate
    // of its last period.
    double capitalValueAtSettlement(Indexation& firstRule, double& lastRate) const;
    // The curve value with every flow indexed by the bond's rules, the report vectors filled when
    // asked for.
    double indexedCurveValue(const CreditCurve* creditCurve, const YieldCurve& discountCurve,
                             boost::shared_ptr<IndexationArguments> arguments);
    double valueOn(const CreditCurve* creditCurve, const YieldCurve& discountCurve);
};

using FixedRateBondPtr = boost::shared_ptr<FixedRateBond>;

// The root finder of the bond's yield and spread solves.
class BondNewtonSolver {
public:
    using Objective = double (*)(FixedRateBond& bond, double x);
    BondNewtonSolver(FixedRateBond& bond, Objective objective, double tolerance);
    // The x above `lower` where objective(x) equals the target within the tolerance. Newton steps
    // on a small central difference, kept inside the bracket of the root once one is known and
    // above `lower`; a point that misses the target is never returned: the failure starts
    // "Newton: can not calibrate" and names the bond.
    double Solve(double start, double target, double lower = -std::numeric_limits<double>::infinity()) const;

private:
    FixedRateBond& m_bond;
    Objective m_objective;
    double m_spare = 0.0;
    double m_tolerance;
};

} // namespace kez
