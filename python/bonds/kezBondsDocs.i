// Docstrings of the bond-curve inputs, the bond, bond-spread and credit curves and the plain bond.

%feature("docstring") kez::MBond
"Plain fixed-rate bond: price, duration and PVBP from a yield under the CHN convention, and its
payment schedule. Prices are per 100 of face value; yields and coupons are decimals (0.03 for 3%)."

%feature("docstring") kez::MBond::MBond
"MBond(settlementDate, maturityDate, frequency, couponRate, bondType, issueDate, issuePrice, dayCounter)

frequency: coupons a year, " KEZ_FREQUENCY_CODES ".
couponRate: annual coupon rate, decimal (0.03 for 3%).
bondType: 1 bullet (one payment at maturity: frequency 0 Once, needs issue date and price),
  2 discount (zero coupon: needs issue date and price), 3 fixed-rate (coupon-paying; not frequency 0).
issueDate: issue (value) date text; issuePrice: per 100 of face value.
dayCounter: " KEZ_DAYCOUNT_CODES ".
Errors met first: RuntimeError \"Bond has matured. Settlement: ... >= to maturity: ...\" for a maturity
on or before settlement; \"Fixed Rate bond payment frequency cannot be Once!\" for type 3 with frequency 0;
\"'<n>' is an invalid day count convention.\" for an unknown dayCounter."

%feature("docstring") kez::MBond::DirtyPriceFromYieldCHN
"Dirty price per 100 of face value from a yield (decimal, 0.032 for 3.2%) under the CHN convention.

A coupon bond discounts every flow at (1 + y / frequency) per coupon period (the first one pro rata);
a discount or bullet bond at (1 + y) ** T, simply (1 + y T) within a year. periodic is accepted and not
read by this bond."
%feature("docstring") kez::MBond::DurationCHN "Macaulay duration (years) at the yield (decimal), CHN convention."
%feature("docstring") kez::MBond::MDurationCHN "Modified duration (years): duration / (1 + y / frequency), yield decimal."
%feature("docstring") kez::MBond::PVBPCHN "Price value of a basis point: fall of the dirty price per 100 of face value when the yield (decimal) rises one basis point (central difference)."
%feature("docstring") kez::MBond::NextCouponDate "The next coupon date after settlement as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MBond::PaymentDates "JSON array text of the payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MBond::Payments "JSON array text of the payment amounts per 100 of face value (coupons, the last with the principal)."
%feature("docstring") kez::MBond::TimeToMaturity "Years from settlement to maturity under the bond's day counter."
%feature("docstring") kez::MBond::getHandler "The bond's handle (recorded as FixedRateBond)."

%feature("docstring") kez::MFixedRateBondCurveData
"Fixed-rate bond quotes as bond-curve input (one bond per used entry whose coupon is above 0); add it
to an MCalibrationSet."
%feature("docstring") kez::MFixedRateBondCurveData::MFixedRateBondCurveData
"MFixedRateBondCurveData(referenceDate, maturities, frequencies, coupons, quotes, dayCounter,
quotesAreYields, bumps, uses, calendar)
MFixedRateBondCurveData(referenceDate, issueDates, maturities, bondTypes, issuePrices, frequencies,
coupons, quotes, dayCounter, quotesAreYields, bumps, uses, calendar)

maturities, issueDates: JSON arrays of dates; frequencies: JSON array of codes
(" KEZ_FREQUENCY_CODES "); coupons: JSON array of decimals; quotes: yields (decimals) when
quotesAreYields, else prices per 100; bondTypes: 1 bullet, 2 discount, 3 fixed-rate (that form
builds on ActActXTR); issuePrices per 100; dayCounter: " KEZ_DAYCOUNT_CODES ";
calendar: MCalendar, handle or None."
%feature("docstring") kez::MFixedRateBondCurveData::getHandler "The record's handle (recorded as CurveData), which MCalibrationSet.addData accepts."
%feature("docstring") kez::MFixedRateBondCurveData::InstrumentCount "Number of bonds built (int)."

%feature("docstring") kez::MBondCurve
"Bond curve: from zero rates, discount factors or par yields, or bootstrapped from bond quotes.
Rates are decimals. Its handle is recorded as YieldCurve."
%feature("docstring") kez::MBondCurve::MBondCurve
"Builds a bond curve.

(referenceDate, timeToMaturities, interpolatedVariable, interpolationMethod, calendar, dayCounter,
  zeroRates, discountFactors, parYields): at times in years (JSON arrays; an empty list is absent).
(referenceDate, interpolatedVariable, interpolationMethod, calendar, dayCounter, tenors, zeroRates,
  discountFactors, parYields): the same at tenors.
(referenceDate, calibrationSet, interpolatedVariable, interpolationMethod, dayCounter): bootstrapped.
(referenceDate, interpolatedVariable, interpolationMethod, dayCounter, maturities, frequencies, coupons,
  quotes, quotesAreYields, bumps, uses, calendar): bootstrapped from bond quotes (see
  MFixedRateBondCurveData).
interpolatedVariable: " KEZ_CURVEVARIABLE_CODES ".
interpolationMethod: " KEZ_INTERPOLATION_CODES ".
dayCounter: " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MBondCurve::DiscountFactor "Discount factor (fraction) to the date text."
%feature("docstring") kez::MBondCurve::ZeroRate "Continuously compounded zero rate (decimal) to the date; dayCounter -1 the curve's own, else " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MBondCurve::ForwardRate "Forward rate (decimal) between two dates; compounded False gives a simple rate. " KEZ_DAYCOUNT_CODES "; " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MBondCurve::ParRate "Par yield (decimal) of a bond maturing at the date."
%feature("docstring") kez::MBondCurve::GetReferenceDate "The reference date as text \"YYYY/MM/DD\"."
%feature("docstring") kez::MBondCurve::BumpCurve "Handle of a new bond curve with every pillar value shifted by shift (decimal); it lives while the handle or a wrapper built on it does."
%feature("docstring") kez::MBondCurve::CloneCurve "Handle of the curve rebuilt at the date; it lives while the handle or a wrapper built on it does."
%feature("docstring") kez::MBondCurve::getHandler "The curve's handle (recorded as YieldCurve); None without a curve."
%feature("docstring") kez::MBondCurve::assignFromSharedPtr "Shares the curve of a YieldCurveSharedPtr from now on."

%feature("docstring") kez::BondSpreadCurveSharedPtr "Shared pointer to a bond spread curve; may be empty."
%feature("docstring") kez::BondSpreadCurveSharedPtr::BondSpreadCurveSharedPtr "An empty shared pointer."
%feature("docstring") kez::BondSpreadCurveSharedPtr::empty "True when the pointer holds no curve."
%feature("docstring") kez::BondSpreadCurveSharedPtr::use_count "Number of holders of the curve (int)."
%feature("docstring") kez::CreditCurveSharedPtr "Shared pointer to a credit curve; may be empty."
%feature("docstring") kez::CreditCurveSharedPtr::CreditCurveSharedPtr "An empty shared pointer."
%feature("docstring") kez::CreditCurveSharedPtr::empty "True when the pointer holds no curve."
%feature("docstring") kez::CreditCurveSharedPtr::use_count "Number of holders of the curve (int)."

%feature("docstring") kez::MBondSpreadCurve
"Bond curve read as a spread over a benchmark yield curve; spreads come out in basis points."
%feature("docstring") kez::MBondSpreadCurve::MBondSpreadCurve
"(referenceDate, calibrationSet, benchmarkCurve, interpolatedVariable=0, interpolationMethod=0,
dayCounter=1, useGlobalSolver=False, unused=0): the bond curve bootstrapped from the set over a copy of
the benchmark. (benchmarkCurve, referenceDate, bondCurve): copies of a given bond curve and benchmark.
interpolatedVariable: " KEZ_CURVEVARIABLE_CODES "; interpolationMethod: " KEZ_INTERPOLATION_CODES ";
dayCounter: " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MBondSpreadCurve::DiscountFactor "Discount factor (fraction) at a time in years or a date (dayCounter -1: the curve's own)."
%feature("docstring") kez::MBondSpreadCurve::ZeroRate "Zero rate (decimal) at a time in years or a date; date form defaults continuous (366). " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MBondSpreadCurve::ParRate "Par yield (decimal) at a time in years or a date."
%feature("docstring") kez::MBondSpreadCurve::ForwardRate "Forward rate (decimal) between two dates. " KEZ_DAYCOUNT_CODES "; " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MBondSpreadCurve::yieldSpread "Par-yield spread over the benchmark at the date, in basis points."
%feature("docstring") kez::MBondSpreadCurve::yieldSpreads "JSON array text of the par-yield spreads (basis points) of a JSON array of dates."
%feature("docstring") kez::MBondSpreadCurve::zeroSpread "Continuous zero-rate spread over the benchmark at the date, in basis points."
%feature("docstring") kez::MBondSpreadCurve::zeroSpreads "JSON array text of the zero-rate spreads (basis points) of a JSON array of dates."
%feature("docstring") kez::MBondSpreadCurve::getRegionAdjustment "The stored adjustment of a region (0.0 when never set); no spread applies it."
%feature("docstring") kez::MBondSpreadCurve::setRegionAdjustment "Stores an adjustment for a region, for callers to read back."
%feature("docstring") kez::MBondSpreadCurve::setBenchmarkCurve "Replaces the benchmark by a copy of an MYieldCurve's curve."
%feature("docstring") kez::MBondSpreadCurve::getBenchmarkCurve "A new MYieldCurve sharing the benchmark; None when there is none."
%feature("docstring") kez::MBondSpreadCurve::getHandler "The curve's handle (recorded as BondSpreadCurve); None without a curve."
%feature("docstring") kez::MBondSpreadCurve::assignFromSharedPtr "Shares the curve of a BondSpreadCurveSharedPtr from now on."

%feature("docstring") kez::MCreditCurve
"Credit curve bootstrapped from CDS spreads: survival and default probabilities and hazard rates.
Times are days / 365 from the reference date."
%feature("docstring") kez::MCreditCurve::MCreditCurve
"MCreditCurve(referenceDate, quotes, yieldCurve, recoveryRate=0.4, interpolatedVariable=3,
interpolationMethod=0, calendar=None, dayCounter=1, cdsConvention=1)

quotes: JSON object of tenor to CDS spread in basis points ('{\"1Y\":86.9,\"5Y\":125.0}');
yieldCurve: MYieldCurve or handle (copied); recoveryRate: fraction (0.4 for 40%).
interpolatedVariable: " KEZ_CURVEVARIABLE_CODES ".
interpolationMethod: " KEZ_INTERPOLATION_CODES ".
dayCounter: " KEZ_DAYCOUNT_CODES ".
(referenceDate, calibrationSet, yieldCurve, interpolatedVariable=3, interpolationMethod=0): bootstrapped
from a calibration set. Errors: RuntimeError \"No valid CFETS spreads provided for credit curve construction\"
for quotes that hold no tenor-to-spread pairs."
%feature("docstring") kez::MCreditCurve::DefaultProbability "Default probability (fraction): S(0) - S(t) at a time in years or a date, or S(t1) - S(t2) between two."
%feature("docstring") kez::MCreditCurve::HazardRate "Hazard rate (decimal per year) at a time in years or a date."
%feature("docstring") kez::MCreditCurve::ForwardHazardRate "Forward hazard rate (decimal per year) between two times or dates."
%feature("docstring") kez::MCreditCurve::DiscountFactor "Discount factor (fraction) of the credit curve's own yield curve at a time or date."
%feature("docstring") kez::MCreditCurve::ZeroRate "Zero rate (decimal) of the credit curve's own yield curve at a time or date (dayCounter -1: its own)."
%feature("docstring") kez::MCreditCurve::YieldCurve "Handle of the credit curve's own yield curve (recorded as YieldCurve), kept alive by it."
%feature("docstring") kez::MCreditCurve::recoveryRates "JSON array text of the recovery rates (fractions) of the calibration swaps."
%feature("docstring") kez::MCreditCurve::getHandler "The curve's handle (recorded as CreditCurve); None without a curve."
%feature("docstring") kez::MCreditCurve::assignFromSharedPtr "Shares the curve of a CreditCurveSharedPtr from now on."

%feature("docstring") kez::CreateYieldCurveSharedPtrFromMBondCurve "YieldCurveSharedPtr sharing an MBondCurve's curve (empty for None)."
%feature("docstring") kez::CreateMBondCurveFromYieldCurveSharedPtr "A new MBondCurve sharing the pointer's curve; None when empty or not a bond curve."
%feature("docstring") kez::CreateBondSpreadCurve "A sample bond spread curve of four annual bonds (1Y, 2Y, 3Y, 5Y) over a copy of the benchmark MYieldCurve."
%feature("docstring") kez::CreateCreditCurve "A sample credit curve (3M to 3Y quotes) discounting on the MYieldCurve, which it keeps alive."
%feature("docstring") kez::MCreditCurve::YieldCurveHandle "Handle of the credit curve's own yield curve (recorded as YieldCurve), kept alive by it."
%feature("docstring") kez::MCreditCurve::NoDefaultProbability "Survival probability S (fraction) at a time in years (days / 365) or a date text."
