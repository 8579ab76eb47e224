#pragma once

// Python-facing bond, bond-spread and credit curves, the fixed-rate-bond curve input and the
// shared-pointer functions of these curves. Bond curves are handed out as YieldCurve handles, spread
// curves as BondSpreadCurve and credit curves as CreditCurve handles; every wrapper, shared-pointer
// object and curve built from a handle shares the curve through its keeper, so nothing Python holds
// can dangle. Queries on a wrapper that holds no curve raise std::runtime_error
// "<Class>::<method>: m_instance is null".

#include <boost/shared_ptr.hpp>

#include <string>

#include "CurveHandles.hpp"
#include "instruments/MCurveData.hpp"

namespace kez {

class BondCurve;
class BondSpreadCurve;
class CreditCurve;
class MCalendar;
class MCalibrationSet;
class MYieldCurve;

// Fixed-rate bond quotes for a bond curve: one bond per used entry whose coupon is above 0. Lists
// are JSON arrays; quotes are yields when quotesAreYields, else prices. A null calendar is an empty
// one.
class MFixedRateBondCurveData {
public:
    MFixedRateBondCurveData(const std::string& referenceDate, const char* maturities, const char* frequencies,
                            const char* coupons, const char* quotes, int dayCounter, bool quotesAreYields,
                            const char* bumps, const char* uses, MCalendar* calendar);
    MFixedRateBondCurveData(const std::string& referenceDate, const char* maturities, const char* frequencies,
                            const char* coupons, const char* quotes, int dayCounter, bool quotesAreYields,
                            const char* bumps, const char* uses, void* calendar);
    // CHN bonds with issue dates, bond types (1 bullet, 2 discount, 3 fixed-rate) and issue prices,
    // built on ActActXTR; dayCounter is the record's own.
    MFixedRateBondCurveData(const std::string& referenceDate, const char* issueDates, const char* maturities,
                            const char* bondTypes, const char* issuePrices, const char* frequencies,
                            const char* coupons, const char* quotes, int dayCounter, bool quotesAreYields,
                            const char* bumps, const char* uses, MCalendar* calendar);
    MFixedRateBondCurveData(const std::string& referenceDate, const char* issueDates, const char* maturities,
                            const char* bondTypes, const char* issuePrices, const char* frequencies,
                            const char* coupons, const char* quotes, int dayCounter, bool quotesAreYields,
                            const char* bumps, const char* uses, void* calendar);
    // The record's handle (recorded as CurveData), which MCalibrationSet.addData accepts.
    void* getHandler();
    MFixedRateBondCurveData* getInstance();
    // The number of bonds built.
    int InstrumentCount();
#ifndef SWIG
    const CurveData* record() const { return m_data.get(); }
#endif
private:
    CurveDataHolder m_data;
};

class MBondCurve {
public:
    // Zero rates, discount factors or par yields at times to maturity; an empty list counts as absent.
    MBondCurve(const std::string& referenceDate, const char* timeToMaturities, int interpolatedVariable,
               int interpolationMethod, MCalendar* calendar, int dayCounter, const char* zeroRates,
               const char* discountFactors, const char* parYields);
    MBondCurve(const std::string& referenceDate, const char* timeToMaturities, int interpolatedVariable,
               int interpolationMethod, void* calendar, int dayCounter, const char* zeroRates,
               const char* discountFactors, const char* parYields);
    // The same at tenors from the reference date (unadjusted on the calendar).
    MBondCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod,
               MCalendar* calendar, int dayCounter, const char* tenors, const char* zeroRates,
               const char* discountFactors, const char* parYields);
    MBondCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod, void* calendar,
               int dayCounter, const char* tenors, const char* zeroRates, const char* discountFactors,
               const char* parYields);
    // Bootstrapped from a copy of the calibration set.
    MBondCurve(const std::string& referenceDate, MCalibrationSet* calibrationSet, int interpolatedVariable,
               int interpolationMethod, int dayCounter);
    MBondCurve(const std::string& referenceDate, void* calibrationSet, int interpolatedVariable,
               int interpolationMethod, int dayCounter);
    // Bootstrapped from fixed-rate bond quotes (the lists of MFixedRateBondCurveData's short form).
    MBondCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod, int dayCounter,
               const char* maturities, const char* frequencies, const char* coupons, const char* quotes,
               bool quotesAreYields, const char* bumps, const char* uses, MCalendar* calendar);
    MBondCurve(const std::string& referenceDate, int interpolatedVariable, int interpolationMethod, int dayCounter,
               const char* maturities, const char* frequencies, const char* coupons, const char* quotes,
               bool quotesAreYields, const char* bumps, const char* uses, void* calendar);
    // The bond curve behind a YieldCurve handle, shared; a null handle gives a wrapper without a curve.
    explicit MBondCurve(void* curve);
    explicit MBondCurve(const YieldCurveSharedPtr& curve);
    explicit MBondCurve(MBondCurve* other);

    MBondCurve(const MBondCurve&) = delete;
    MBondCurve& operator=(const MBondCurve&) = delete;

    double DiscountFactor(const std::string& date);
    // Continuously compounded, under the day counter (-1: the curve's own).
    double ZeroRate(const std::string& date, int dayCounter = -1);
    double ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter, bool compounded,
                       int frequency);
    double ParRate(const std::string& date);
    // The reference date as "YYYY/MM/DD".
    const char* GetReferenceDate();
    // Handle of a new bond curve, every pillar value shifted; the curve lives while the handle or a
    // wrapper built on it does.
    void* BumpCurve(double shift);
    // Handle of the curve rebuilt at the date; the curve lives while the handle or a wrapper built
    // on it does.
    void* CloneCurve(const std::string& date);

    // The curve as JSON text (two blanks per level).
    std::string toJson();
    // A new curve read from JSON text; a bad text raises "JSON deserialization failed: ...".
    static MBondCurve* fromJson(const std::string& text);
    // The curve's handle, recorded as YieldCurve; None when the wrapper holds no curve.
    void* getHandler();
    MBondCurve* getInstance();
    void assignFromSharedPtr(const YieldCurveSharedPtr& curve);

#ifndef SWIG
    const boost::shared_ptr<YieldCurve>& keeper() const { return m_curve; }
    BondCurve* bondCurve() const { return m_bond; }
#endif

private:
    void adopt(const boost::shared_ptr<YieldCurve>& curve, const char* where);
    void own(BondCurve* curve);
    BondCurve& held(const char* method) const;

    boost::shared_ptr<YieldCurve> m_curve;
    BondCurve* m_bond = nullptr;
};

// The shared-pointer object of a bond spread curve. It may be empty.
class BondSpreadCurveSharedPtr {
public:
    BondSpreadCurveSharedPtr() = default;
    explicit BondSpreadCurveSharedPtr(const boost::shared_ptr<BondSpreadCurve>& curve);
    bool empty() const { return !m_curve; }
    long use_count() const { return m_curve.use_count(); }
#ifndef SWIG
    const boost::shared_ptr<BondSpreadCurve>& get() const { return m_curve; }
#endif
private:
    boost::shared_ptr<BondSpreadCurve> m_curve;
};

// The shared-pointer object of a credit curve. It may be empty.
class CreditCurveSharedPtr {
public:
    CreditCurveSharedPtr() = default;
    explicit CreditCurveSharedPtr(const boost::shared_ptr<CreditCurve>& curve);
    bool empty() const { return !m_curve; }
    long use_count() const { return m_curve.use_count(); }
#ifndef SWIG
    const boost::shared_ptr<CreditCurve>& get() const { return m_curve; }
#endif
private:
    boost::shared_ptr<CreditCurve> m_curve;
};

class MBondSpreadCurve {
public:
    // The bond curve bootstrapped from a copy of the set, over a copy of the benchmark. The last
    // integer takes no part.
    MBondSpreadCurve(const std::string& referenceDate, MCalibrationSet* calibrationSet, MYieldCurve* benchmarkCurve,
                     int interpolatedVariable = 0, int interpolationMethod = 0, int dayCounter = 1,
                     bool useGlobalSolver = false, int unused = 0);
    MBondSpreadCurve(const std::string& referenceDate, void* calibrationSet, void* benchmarkCurve,
                     int interpolatedVariable = 0, int interpolationMethod = 0, int dayCounter = 1,
                     bool useGlobalSolver = false, int unused = 0);
    // Copies of a given bond curve and benchmark; the date is checked but takes no part.
    MBondSpreadCurve(MYieldCurve* benchmarkCurve, const std::string& referenceDate, MBondCurve* bondCurve);
    MBondSpreadCurve(void* benchmarkCurve, const std::string& referenceDate, void* bondCurve);
    // The spread curve behind a BondSpreadCurve handle, shared; null gives a wrapper without a curve.
    explicit MBondSpreadCurve(void* curve);
    explicit MBondSpreadCurve(const BondSpreadCurveSharedPtr& curve);
    explicit MBondSpreadCurve(MBondSpreadCurve* other);

    MBondSpreadCurve(const MBondSpreadCurve&) = delete;
    MBondSpreadCurve& operator=(const MBondSpreadCurve&) = delete;

    double DiscountFactor(double time);
    double DiscountFactor(const std::string& date, int dayCounter = -1);
    // At a time: the bond curve's interpolated value (the zero rate when it interpolates zero rates).
    double ZeroRate(double time);
    double ZeroRate(const std::string& date, int dayCounter = -1, bool compounded = true, int frequency = 366);
    double ParRate(double time);
    double ParRate(const std::string& date);
    double ForwardRate(const std::string& startDate, const std::string& endDate, int dayCounter, bool compounded,
                       int frequency);
    // Spreads over the benchmark in basis points: of par rates (yield) or continuous zero rates.
    double yieldSpread(const std::string& date);
    // JSON array of the spreads of a JSON array of dates, in order.
    const char* yieldSpreads(const char* dates);
    double zeroSpread(const std::string& date);
    const char* zeroSpreads(const char* dates);
    // Stored for callers to read back (0.0 for a region never set); no spread applies them.
    double getRegionAdjustment(const std::string& region);
    void setRegionAdjustment(const std::string& region, double value);
    // Replaces the benchmark by a copy of the curve's; None, or no curve here, does nothing.
    void setBenchmarkCurve(MYieldCurve* curve);
    // A new wrapper sharing the benchmark; None when there is none.
    MYieldCurve* getBenchmarkCurve();

    // The curve as JSON text (two blanks per level).
    std::string toJson();
    // A new curve: a copy of this one (or of the template) with the members the text carries.
    MBondSpreadCurve* fromJsonTemplate(const std::string& text);
    static MBondSpreadCurve* fromJsonWithTemplate(const std::string& text, MBondSpreadCurve* templateCurve);
    // The curve's handle, recorded as BondSpreadCurve; None when the wrapper holds no curve.
    void* getHandler();
    MBondSpreadCurve* getInstance();
    void assignFromSharedPtr(const BondSpreadCurveSharedPtr& curve);

#ifndef SWIG
    const boost::shared_ptr<BondSpreadCurve>& keeper() const { return m_curve; }
#endif

private:
    BondSpreadCurve& held(const char* method) const;

    boost::shared_ptr<BondSpreadCurve> m_curve;
};

// Times of a credit curve are days / 365 from its reference date.
class MCreditCurve {
public:
    // Bootstrapped from CDS quotes (a JSON object of tenor to spread in basis points) over a copy of
    // the yield curve. A null or empty quotes text gives a wrapper without a curve (for
    // assignFromSharedPtr); other text that is no such object raises ValueError.
    MCreditCurve(const std::string& referenceDate, const char* quotes, MYieldCurve* yieldCurve,
                 double recoveryRate = 0.4, int interpolatedVariable = 3, int interpolationMethod = 0,
                 MCalendar* calendar = nullptr, int dayCounter = 1, int cdsConvention = 1);
    MCreditCurve(const std::string& referenceDate, const char* quotes, void* yieldCurve, double recoveryRate = 0.4,
                 int interpolatedVariable = 3, int interpolationMethod = 0, void* calendar = nullptr,
                 int dayCounter = 1, int cdsConvention = 1);
    // Bootstrapped from a copy of the calibration set over a copy of the yield curve.
    MCreditCurve(const std::string& referenceDate, MCalibrationSet* calibrationSet, MYieldCurve* yieldCurve,
                 int interpolatedVariable = 3, int interpolationMethod = 0);
    MCreditCurve(const std::string& referenceDate, void* calibrationSet, void* yieldCurve,
                 int interpolatedVariable = 3, int interpolationMethod = 0);
    // The credit curve behind a CreditCurve handle, shared; null gives a wrapper without a curve.
    explicit MCreditCurve(void* curve);
    explicit MCreditCurve(const CreditCurveSharedPtr& curve);
    explicit MCreditCurve(MCreditCurve* other);

    MCreditCurve(const MCreditCurve&) = delete;
    MCreditCurve& operator=(const MCreditCurve&) = delete;

    // Survival probability S.
    double NoDefaultProbability(double time);
    double NoDefaultProbability(const std::string& date);
    // S(0) - S(t), or S(t1) - S(t2).
    double DefaultProbability(double time);
    double DefaultProbability(double time1, double time2);
    double DefaultProbability(const std::string& date);
    double DefaultProbability(const std::string& date1, const std::string& date2);
    double HazardRate(double time);
    double HazardRate(const std::string& date);
    double ForwardHazardRate(double time1, double time2);
    double ForwardHazardRate(const std::string& date1, const std::string& date2);
    // Of the credit curve's own yield curve; raise when it has none.
    double DiscountFactor(double time);
    double DiscountFactor(const std::string& date);
    double ZeroRate(double time);
    double ZeroRate(const std::string& date, int dayCounter = -1);
    // Handle of the credit curve's own yield curve (recorded as YieldCurve), kept alive by it.
    void* YieldCurveHandle();
    // JSON array of the recovery rates of the calibration swaps.
    const char* recoveryRates();

    // The curve as JSON text (two blanks per level).
    std::string toJson();
    // A new curve: a copy of this one (or of the template) with the members the text carries.
    MCreditCurve* fromJsonTemplate(const std::string& text);
    static MCreditCurve* fromJsonWithTemplate(const std::string& text, MCreditCurve* templateCurve);
    // The curve's handle, recorded as CreditCurve; None when the wrapper holds no curve.
    void* getHandler();
    MCreditCurve* getInstance();
    void assignFromSharedPtr(const CreditCurveSharedPtr& curve);

#ifndef SWIG
    const boost::shared_ptr<CreditCurve>& keeper() const { return m_curve; }
#endif

private:
    CreditCurve& held(const char* method) const;
    const kez::YieldCurve& discounting(const char* method) const;

    boost::shared_ptr<CreditCurve> m_curve;
    // A keeper of the yield curve for handles, when the credit curve's own pointer is none.
    boost::shared_ptr<kez::YieldCurve> m_yieldKeeper;
};

// ----- shared-pointer functions: a null wrapper or empty pointer gives an empty result

YieldCurveSharedPtr CreateYieldCurveSharedPtrFromMBondCurve(MBondCurve* curve);
// A new wrapper sharing the pointer's curve; None when empty or not a bond curve.
MBondCurve* CreateMBondCurveFromYieldCurveSharedPtr(YieldCurveSharedPtr* curve);
// A sample spread curve of four annual bonds (1Y, 2Y, 3Y, 5Y) over a copy of the benchmark. Failures
// (a bad date, a failed bootstrap) raise; an empty pointer for None, a wrapper without a curve or
// a probe spread that is not finite.
BondSpreadCurveSharedPtr CreateBondSpreadCurve(const char* referenceDate, MYieldCurve* benchmark);
// A sample credit curve (3M to 3Y quotes) discounting on the wrapper's curve, which it keeps alive.
CreditCurveSharedPtr CreateCreditCurve(const char* referenceDate, MYieldCurve* discountCurve);

} // namespace kez
