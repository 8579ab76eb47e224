// Docstrings of the bond-curve inputs, the bond, bond-spread and credit curves and the plain bond.

%feature("docstring") kez::MBond
"Plain fixed-rate bond (CHN form): every method of MBondBase (CHN prices and yields, terms and dates,
amortised cost, curve pricing and risk, return contribution); messages name MBond. Prices are per
100 of face value; yields and coupons are decimals (0.03 for 3%)."

%feature("docstring") kez::MBond::MBond
"MBond(settlementDate, maturityDate, frequency, couponRate, bondType, issueDate, issuePrice, dayCounter)

frequency: coupons a year, " KEZ_FREQUENCY_CODES ".
couponRate: annual coupon rate, decimal (0.03 for 3%).
bondType: 1 bullet (one payment at maturity: frequency 0 Once, needs issue date and price),
  2 discount (zero coupon: needs issue date and price), 3 fixed-rate (coupon-paying; not frequency 0).
issueDate: issue (value) date text; issuePrice: per 100 of face value. A coupon-paying bond issued on or
  before settlement accrues from its issue date: issued between two coupon dates, its first coupon is the
  regular one (couponRate / frequency) times the first period's days over those of the regular period
  ending with it (nothing has accrued at issue); every other period pays the regular coupon.
dayCounter: " KEZ_DAYCOUNT_CODES " (a coupon bond accrues by its coupon periods whatever the day count:
  6 ActActISDA gives the period figure of 7 ActActICMA; 9 ActActAFB pays as 7 and accrues by the AFB count).
Errors met first: RuntimeError \"Bond has matured. Settlement: ... >= to maturity: ...\" for a maturity
on or before settlement; \"Fixed Rate bond payment frequency cannot be Once!\" for type 3 with frequency 0;
\"'<n>' is an invalid day count convention.\" for an unknown dayCounter."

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
%feature("docstring") kez::MBondCurve::ForwardRate "Forward rate (decimal) between two dates; compounded False gives a simple rate. dayCounter: " KEZ_DAYCOUNT_CODES "; frequency (compounding of the rate): " KEZ_FREQUENCY_CODES "."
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
%feature("docstring") kez::MBondSpreadCurve::ZeroRate "Zero rate (decimal) at a time in years or a date; date form defaults continuous (366). frequency (compounding of the rate): " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MBondSpreadCurve::ParRate "Par yield (decimal) at a time in years or a date."
%feature("docstring") kez::MBondSpreadCurve::ForwardRate "Forward rate (decimal) between two dates. dayCounter: " KEZ_DAYCOUNT_CODES "; frequency (compounding of the rate): " KEZ_FREQUENCY_CODES "."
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
Times are days / 365 from the reference date. Pricing a CDS on it is not reachable from Python yet."
%feature("docstring") kez::MCreditCurve::MCreditCurve
"MCreditCurve(referenceDate, quotes, yieldCurve, recoveryRate=0.4, interpolatedVariable=3,
interpolationMethod=0, calendar=None, dayCounter=1, cdsConvention=1)

quotes: JSON object of tenor to CDS spread in basis points ('{\"1Y\":86.9,\"5Y\":125.0}'). The tenors read
are \"3M\", \"6M\", \"9M\" and \"1Y\" (20 March, June, September and December of the reference date's year;
once the step-in day, the reference date + 1, has reached that date, the next quarter's 20th, and a year
later once that too is reached; \"1Y\" moves to 20 December of the next year: from 2028-12-19, \"1Y\" is
2029-12-20, since a swap maturing on its step-in day would protect nothing), \"2Y\" to \"5Y\" (\"nY\"
matures on 20 December of the reference date's year + n) and \"nD\" (n days after the reference date),
read only when that day is 20 March, June, September or December: from 2025-10-15, \"2623D\" reaches
2032-12-20 and is read, \"30D\" reaches 2025-11-14 and raises ValueError naming the quote and that date;
a day count reaching the step-in day is refused (the swap protects nothing). Other tenors (\"7Y\", \"10Y\", ...) are
not read and raise ValueError naming the quote and the tenors that are read. Each quote is a CDS of notional
1000000 whose premium is the spread, solved exactly at its maturity.
yieldCurve: MYieldCurve or handle (copied); recoveryRate: fraction (0.4 for 40%).
interpolatedVariable: 3 hazard rates (the yield curve must interpolate zero rates, variable 0 or 1) or
4 survival probabilities (the yield curve must interpolate discount factors, variable 2); other
variables raise. interpolationMethod: must be the yield curve's own method, else RuntimeError
\"Interpolation methods of credit curve and yield curve must be the same\"; every method reprices each
quote at its maturity. Between maturities: flat, closest and linearxy on either variable, and linear on
hazard rates, give the flat forward hazard (ln S linear in time); linear on survival probabilities is linear
in S; log-linear and the splines follow their own interpolation. Under every method survival never rises:
quotes that would make it rise raise, naming the quote. Past the last maturity the last forward hazard
carries on. " KEZ_CURVEVARIABLE_CODES ".
" KEZ_INTERPOLATION_CODES ".
dayCounter: the premium day count of the quote CDSs, " KEZ_DAYCOUNT_CODES ". Give it the day count of
the CDSs to be priced on the curve (0, Act/360, for a standard CDS): a CDS at a quoted spread then marks
at par, while a curve on another count marks it off its own quote. cdsConvention: the quoted CDS's first premium date, the 20th of a quarter
month after the trade date + 1 day: 1 (default) the quarter month on or after it, moving on from the
20th; 0 the quarter month after it (skipping one more after the 20th of the month before a quarter month).
Other codes raise \"CDS convention must be 0 or 1\".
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

// ---------------------------------------------------------------- the methods of MBond and MFixedRateBond

%feature("docstring") kez::MBondBase
"The methods MBond, MFixedRateBond and MAmortizingBond share (not built from Python itself).
Units: yields, coupons and spreads are decimals (0.031 for 3.1%); prices, accrued interest and the
CHN payments per 100 of face value whatever the face (CashFlows keeps currency amounts);
dates go in as texts (\"2025/01/15\" or \"2025-01-15\"; None raises TypeError) and come out as
\"YYYY-MM-DD\". A bond object built with calendar None holds no bond: every method then raises
ValueError \"<Class>: object holds no bond\". Curve arguments are the curve object or its handle
(getHandler()); a null handle raises ValueError \"<Class>::<method>: <arg> is null\", a stale,
foreign or mistyped one RuntimeError \"<Class>::<method>: <arg> type error! Expected <Type>*\"."

%feature("docstring") kez::MBondBase::AccruedDaysCHN "Days (float) from the start of the current coupon period to settlement (0 at or after maturity)."
%feature("docstring") kez::MBondBase::AccruedInterestCHN "Accrued interest per 100 of face value at settlement, CHN convention."
%feature("docstring") kez::MBondBase::PriceCHN "Clean price per 100 of face value at the yield (decimal), CHN convention: CleanPriceFromYieldCHN(yield, True, 0)."
%feature("docstring") kez::MBondBase::ConvexityCHN "Convexity (years squared) at the yield (decimal), CHN convention."
%feature("docstring") kez::MBondBase::CleanPriceFromYieldCHN
"Clean price per 100 of face value: the CHN dirty price at the yield (decimal) less the accrued
interest, rounded by the bond's clean-price rule. periodic (bool) and lagDays (int) pass to the dirty
price; 0 is the usual lagDays. Settled on its maturity day the bond has paid its last coupon and
principal that day (a flow paid on the settlement day is not the buyer's, as on a coupon date): every
CHN price and yield is then NaN, its accrued and PVBP 0, and Payments empty."
%feature("docstring") kez::MBondBase::YieldFromDirtyPriceCHN "Yield (decimal) that gives the dirty price (per 100), CHN convention; a price no yield reaches raises RuntimeError; NaN on the maturity day."
%feature("docstring") kez::MBondBase::YieldFromCleanPriceCHN "Yield (decimal) that gives the clean price (per 100), CHN convention; a price no yield reaches raises RuntimeError; NaN on the maturity day."
%feature("docstring") kez::MBondBase::DirtyPriceFromYieldCHN
"Dirty price per 100 of face value from a yield (decimal, 0.032 for 3.2%) under the CHN convention:
a coupon bond discounts every flow at (1 + y / frequency) per coupon period (the first one pro rata),
simply in its last period; periodic (bool) is passed to the core. NaN on the maturity day (see
CleanPriceFromYieldCHN)."
%feature("docstring") kez::MBondBase::DurationCHN "Macaulay duration (years) at the yield (decimal), CHN convention: each flow is timed by the bond's day counter from settlement (Act/360 gives longer times than the coupon periods, about 0.8 % more for a 10-year bond), discounted continuously at the rate equivalent to the yield."
%feature("docstring") kez::MBondBase::MDurationCHN "Modified duration (years): duration / (1 + y / frequency), yield decimal; the flows timed by the day counter as DurationCHN."
%feature("docstring") kez::MBondBase::PVBPCHN "Price value of a basis point: fall of the dirty price per 100 of face value when the yield (decimal) rises one basis point (central difference); about MDurationCHN x dirty price / 10000."
%feature("docstring") kez::MBondBase::CouponRate "The coupon rate (decimal)."
%feature("docstring") kez::MBondBase::CouponType "The coupon type as text: \"一次性还本付息\" for bond type 1 (bullet), \"贴现\" for 2 (discount), \"付息式\" for 3 (coupon-paying)."
%feature("docstring") kez::MBondBase::GetRefDate "The settlement date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MBondBase::MaturityDate "The adjusted maturity date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MBondBase::PreviousCouponDate "The start of the current coupon period as text \"YYYY-MM-DD\" (the maturity once settled at or after it)."
%feature("docstring") kez::MBondBase::NextCouponDate "The next coupon date after settlement as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MBondBase::ActualPaidInterest "Interest per 100 of face value actually paid between the two dates (texts); RuntimeError \"Value date required for Bullet or Once payment bond!\" where a bond lacks it."
%feature("docstring") kez::MBondBase::TimeToMaturity "Years (float) from settlement to maturity under the bond's day counter."
%feature("docstring") kez::MBondBase::PaymentDates "JSON array text of the payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MBondBase::Payments "JSON array text of the payment amounts per 100 of face value (coupons, the last with the principal), 17 decimals each."
%feature("docstring") kez::MBondBase::AmCost "IFRS 9 amortised cost per 100 of face value at endDate of the bond bought at price (per 100) on startDate; 0 unless startDate is before endDate."
%feature("docstring") kez::MBondBase::AmERInstIncome "Effective-interest income per 100 of face value from startDate to endDate at the purchase price (per 100); 0 unless startDate is before endDate."
%feature("docstring") kez::MBondBase::AmAccuredIncome "Accrued coupon income per 100 of face value from startDate to endDate at the purchase price (per 100); 0 unless startDate is before endDate."
%feature("docstring") kez::MBondBase::AmCashflow "The bond's payment on endDate as a negative number, in the bond's face (a face of 100 gives it per 100): its coupon as the bond pays it (pro rata over an odd first period), with the face at maturity; 0 when endDate is no payment date, startDate is not before endDate or endDate is after maturity. price (per 100) is not read."
%feature("docstring") kez::MBondBase::AmEIR "Effective interest rate (decimal) solved from the purchase price (per 100) on startDate; 0 unless startDate is before endDate."
%feature("docstring") kez::MBondBase::FairValue
"The fair (par) coupon rate on a yield curve, a decimal: the coupon at which the bond's value on the
curve is its face value (100 when settlement is the maturity date, 0 after maturity). Its value on the
curve, per 100, is Price.
curve: MYieldCurve (None: ValueError \"MYieldCurve pointer is null\") or a YieldCurve handle (also of an
MBondCurve or MSwapCurve). parametric (bool): the handle must then be an MParametricCurve's, and the
bond is valued on its yield-curve part; an MYieldCurve object with parametric True is refused."
%feature("docstring") kez::MBondBase::Price "Dirty price per 100 of face value on a yield curve, whatever the face (NaN on the maturity day, when the last flows are paid, 0 after); curve and parametric as in FairValue."
%feature("docstring") kez::MBondBase::ForwardPrice
"Forward dirty price per 100 of face value at forwardDate (text) from a yield (decimal), the coupons
up to it discounted on discountCurve (MYieldCurve or YieldCurve handle); 0 after maturity.
parametric (bool) applies to a handle as in FairValue."
%feature("docstring") kez::MBondBase::GSpread "G-spread (decimal): the yield (decimal) less the curve's par rate at maturity; 0 after maturity. curve and parametric as in FairValue."
%feature("docstring") kez::MBondBase::ZSpread "Z-spread (decimal) over the curve that reprices the bond to its CHN dirty price at the yield (decimal); 0 after maturity. The spread s is added to the curve's rate: each coupon and the redemption, at t years (days from settlement / 365), is discounted by (1 + (r(t) + s) / f)^(-f t), r(t) the curve's interpolated zero rate at t and f the coupon frequency per year. curve and parametric as in FairValue."
%feature("docstring") kez::MBondBase::KeyRateDuration
"Key-rate durations as a JSON array text, one per key tenor.
bondCurve: MBondCurve (None: ValueError \"MBondCurve pointer is null\") or a YieldCurve handle.
keyTenors: JSON array of tenors ('[\"1Y\",\"2Y\",...]'), at least six (else RuntimeError \"Size of key
tenors should greater than 5!\"); mode (bool) normalises; parametric (bool) as in FairValue."
%feature("docstring") kez::MBondBase::FrtbGirrDeltas "FRTB GIRR deltas as a JSON array text, one per tenor from 3M to 30Y: (price on the curve bumped 1bp at the tenor - price) x scale / 0.0001. bondCurve and parametric as in KeyRateDuration."
%feature("docstring") kez::MBondBase::FrtbGirrCurvature "FRTB GIRR curvature (float) built on the deltas with the same scale; mode (bool) the up or down shift. bondCurve and parametric as in KeyRateDuration."
%feature("docstring") kez::MBondBase::FrtbFxDelta "FX delta: the CHN dirty price at the yield (decimal) x face value x fxRate (units of the other currency per bond currency)."
%feature("docstring") kez::MBondBase::RCConvergence
"Pull to par up to the horizon date (text): the CHN dirty price at the yield of the bond settled at the
horizon (at the latest at maturity) less today's at the same yield. Forms: (yield decimal, horizon),
(bondCurve MBondCurve, horizon), (bondCurve handle, horizon); a curve form takes the yield that
reproduces the bond's price on the curve. None: ValueError \"MBondCurve pointer is null\"; a horizon not
after settlement: RuntimeError \"End date need after settlement date!\"."
%feature("docstring") kez::MBondBase::RCMarketMove "Value change at the horizon (text) of the bond settled there: at yield1 less at yield0 (decimals), or on movedBondCurve less on bondCurve (MBondCurve objects or handles)."
%feature("docstring") kez::MBondBase::RCPaidInterest "Interest per 100 of face value paid from settlement to the horizon date (text); 0 when the horizon is not after settlement."
%feature("docstring") kez::MBondBase::RCReinvestReturn "Income from reinvesting the payments up to the horizon (text) at rate (decimal, annual compounding), per 100 of face value."
%feature("docstring") kez::MBondBase::RCRiddingReturn "Riding return: the value at the horizon (text) on movedBondCurve (rebuilt at the horizon) less today's value on bondCurve; MBondCurve objects or handles."
%feature("docstring") kez::MBondBase::RCRolldown "Roll-down to the horizon (text): at yield1 of the bond settled there less today's at yield0 (decimals), or on bondCurve (MBondCurve or handle) rebuilt at the horizon less today's on it."
%feature("docstring") kez::MBondBase::getHandler "The bond's handle (recorded as FixedRateBond while this object lives); None when the object holds no bond."

%feature("docstring") kez::MFixedRateBond
"Fixed-rate bond: every method of MBondBase (messages name MFixedRateBond) and the IFRS 9 accounting
methods BondAcct*. Prices per 100 of face value; yields and coupons decimals."
%feature("docstring") kez::MFixedRateBond::MFixedRateBond
"Builds a fixed-rate bond.

MFixedRateBond(calendar, settlementDate, maturityDate, frequency, coupon, dayCounter): face 100, no
  ex-coupon days, no rounding, unadjusted dates.
MFixedRateBond(calendar, settlementDate, maturityDate, frequency, coupon, dayCounter, exInterestDays,
  faceValue, prevCpnDate, lastCpnDate, issuer, dirtyPriceRounder, cleanPriceRounder,
  accruedInterestRounder, cashFlowsRounder, redemptionRounder, issueDate, firstCouponDate, nextCallDate,
  endToEnd, scheduleFlag1, scheduleFlag2, applyDayCount, rollRule): rounders are MRounder.getHandler()
  values or None (no rounding; anything else: ValueError \"rounder handle is not a Rounder\"); empty
  date texts are no date. Issued between two coupon dates, the first coupon is the regular one times the
  first period's days over those of the regular period ending with it, on the unadjusted dates. A
  firstCouponDate after the issueDate fixes the first period: from the issue to that date (the periods
  after it roll back from the maturity); longer than a period, it pays one long coupon there, a whole
  regular coupon and the part of the quasi-period before (ICMA), and accrues quasi-period by quasi-period.
  endToEnd: True keeps month ends on the coupon dates of a bond maturing on one (a 30 September maturity
  pays on 31 March); False steps the dates back from the maturity whole periods at once, month ends not
  kept (30 March), so that a month-end issue off that grid (31 March) has a short first period, paid
  its share of a regular coupon.
MFixedRateBond(settlementDate, maturityDate, frequency, couponRate, bondType, issueDate, issuePrice,
  dayCounter): the CHN bond of MBond (bondType 1 bullet, 2 discount, 3 coupon-paying).
calendar: MCalendar or its handle; None builds an object that holds no bond (its methods raise
  ValueError); another handle: RuntimeError \"MFixedRateBond: calendar type error! Expected Calendar*\".
frequency: " KEZ_FREQUENCY_CODES ".
coupon (couponRate): decimal; NaN or infinite raises ValueError naming it. faceValue: a finite amount
  above 0, else ValueError naming faceValue (a short is a negative BondAdapter.setBondQuantityForMetrics).
  dayCounter: " KEZ_DAYCOUNT_CODES ".
  A coupon bond accrues by its coupon periods whatever its day count: day count 6 (ActActISDA) gives the
  same accrued as 7 (ActActICMA), the period figure, not an ISDA split by calendar year. The inclusive
  counts 14 and 15 count the first day in both the days run and the period's: 15 January to 1 February
  is 18 days of a 182-day period to 15 July (3 x 18 / 182 for a 6 % semiannual coupon); nothing has
  accrued on the period's first day. Day count 9 (ActActAFB) pays, times and discounts as 7 (ActActICMA)
  and accrues by the AFB count: couponRate x the days run / 365, or / 366 when a 29 February is among
  them.
rollRule: " KEZ_ROLLRULE_CODES "."
%feature("docstring") kez::MFixedRateBond::BondAcctAmCost "IFRS 9 amortised cost per 100 of face value at endDate, classification AC, bought at price (per 100) on startDate."
%feature("docstring") kez::MFixedRateBond::BondAcctEIR "IFRS 9 effective interest rate (decimal), classification AC, solved from the price (per 100)."
%feature("docstring") kez::MFixedRateBond::BondAcctAccountingPnl
"IFRS 9 accounting P&L from startDate to endDate. classification: \"FVTPL\", \"FVOCI\", \"AC\" (or their
Chinese labels; other text or None: nothing is computed, 0). purchasePrice, previousCleanPrice and
cleanPrice per 100 of face value; positionFace the position's face (amounts scale by it / 100);
dailyCouponAccrual and realizedPnl in currency."
%feature("docstring") kez::MFixedRateBond::BondAcctPandlImpact "IFRS 9 P&L impact; arguments as BondAcctAccountingPnl."
%feature("docstring") kez::MFixedRateBond::BondAcctOciImpact "IFRS 9 OCI impact (FVOCI only, else 0); arguments as BondAcctAccountingPnl."

%feature("docstring") kez::MAmortizingBond
"Amortising fixed-rate bond: an MFixedRateBond (all its methods, messages naming MFixedRateBond) whose
principal is repaid in instalments and whose coupon may reset. No calendar (no holidays), no
rounding, unadjusted dates."
%feature("docstring") kez::MAmortizingBond::MAmortizingBond
"MAmortizingBond(settlementDate, maturityDate, issueDate, frequency, coupon, dayCounter, faceValue,
principalSchedule, couponSchedule=\"\", interestOnFullFace=0)

principalSchedule: \"date:fraction\" tokens separated by \";\" or \"|\" (blanks ignored), each the
  fraction of the face value (0 < f <= 1) repaid on that coupon date; other tokens are skipped.
couponSchedule: the same form, each number the coupon rate (decimal, 0.045) in force from its date.
interestOnFullFace: 1 pays coupons on the full face value, any other value on the outstanding
  principal. frequency: " KEZ_FREQUENCY_CODES ". dayCounter: " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MAmortizingBond::CouponRateOn "The coupon rate (decimal) in force on the date (text)."
%feature("docstring") kez::MAmortizingBond::CouponSchedule "The coupon schedule as text \"YYYY-MM-DD:rate;...\" (empty without one)."
%feature("docstring") kez::MAmortizingBond::PrincipalSchedule "The principal schedule as text \"YYYY-MM-DD:fraction;...\"."
%feature("docstring") kez::MAmortizingBond::InterestPayments "JSON array text of the interest part of each payment (currency of the face value)."
%feature("docstring") kez::MAmortizingBond::PrincipalPayments "JSON array text of the principal part of each payment (currency of the face value)."
%feature("docstring") kez::MAmortizingBond::RemainingPrincipalFactor "1 less the principal fractions repaid on or before the date (text)."
%feature("docstring") kez::MAmortizingBond::RemainingPrincipal "RemainingPrincipalFactor of the date (text) times the face value."

%feature("docstring") kez::MABSTranche
"Tranche of an asset-backed security over a fixed-rate bond, which it co-owns (it outlives the bond's
Python object). Curves: MYieldCurve, MBondCurve or a YieldCurve handle; None gives 0.0; another
handle raises RuntimeError \"MABSTranche::<method>: curve type error! Expected YieldCurve*\"."
%feature("docstring") kez::MABSTranche::MABSTranche
"MABSTranche(underlyingBond, trancheType, trancheCode, settlementDate, faceValue, currency=\"CNY\")

underlyingBond: MFixedRateBond or MAmortizingBond (None: ValueError); trancheType: 0 valued as the
bond, 2 as the bond less the liquidity discount, any other worth 0 on a curve (1 also 0 from a
yield); trancheCode: kept for callers;
faceValue in currency; currency None is \"CNY\"."
%feature("docstring") kez::MABSTranche::AccruedInterest "Accrued interest of the underlying bond per 100 of face value."
%feature("docstring") kez::MABSTranche::CleanPrice "Clean price per 100 at the yield (decimal); 0 for tranche type 1."
%feature("docstring") kez::MABSTranche::DirtyPrice "Dirty price per 100 at the yield (decimal); 0 for tranche type 1."
%feature("docstring") kez::MABSTranche::Duration "Duration (years) on the curve; 0.0 for None or tranche type 1."
%feature("docstring") kez::MABSTranche::Price "Price per 100 on the curve by the tranche type's method; 0.0 for None. flag (bool) is not read."
%feature("docstring") kez::MABSTranche::ZSpread "Z-spread (decimal) of the underlying bond at the yield (decimal) over the curve; 0.0 for None or tranche type 1."
%feature("docstring") kez::MABSTranche::FaceValue "The tranche's face value (the constructor's number)."
%feature("docstring") kez::MABSTranche::CouponRate "The underlying bond's coupon rate (decimal)."
%feature("docstring") kez::MABSTranche::CouponType "Always \"INTEREST\"."
%feature("docstring") kez::MABSTranche::Currency "The tranche's currency code (text)."
%feature("docstring") kez::MABSTranche::GetRefDate "The tranche's settlement date as text \"YYYY/MM/DD\"."
%feature("docstring") kez::MABSTranche::MaturityDate "The underlying bond's maturity as text \"YYYY/MM/DD\"."
%feature("docstring") kez::MABSTranche::setDefaultRateDistribution "Stores the default-rate distribution's two parameters (decimals; defaults 0.02 and 0.005), unchecked."
%feature("docstring") kez::MABSTranche::setRecoveryRateDistribution "Stores the recovery-rate distribution's two parameters (decimals; defaults 0.4 and 0.1), unchecked."
%feature("docstring") kez::MABSTranche::setLiquidityDiscount "Stores the liquidity discount (per 100 of face value; default 0), unchecked."
%feature("docstring") kez::MABSTranche::setMonteCarloSimulationCount "Stores the Monte Carlo simulation count (int; default 10000), unchecked."
%feature("docstring") kez::MABSTranche::getHandler "The tranche's handle (recorded as ABSTranche while this object lives)."

%feature("docstring") kez::MRounder
"A rounding rule for the bonds' full constructors, passed as its handle (getHandler())."
%feature("docstring") kez::MRounder::MRounder
"MRounder(direction, precision)

direction: 0 none, 1 nearest (halves up), 2 up and 3 down (refused when applied), 4 to the nearest
1/precision, 5 down (floor). precision: decimal places (1 and 5), or the fraction's denominator (4)."
%feature("docstring") kez::MRounder::direction "The direction code (int)."
%feature("docstring") kez::MRounder::precision "The precision (int)."
%feature("docstring") kez::MRounder::getHandler "The rule's handle (recorded as Rounder while this object lives)."

%feature("docstring") kez::MRepurchaseProduct
"Repo on a fixed-rate bond: start and end cash, accrual and interest fixed when it is built. The repo
shares its bond, so the bond object may go first. Built with a None calendar or bond it is empty: its
numbers are 0.0 and its texts None. Amounts in currency; rates decimals; dates out as \"YYYY-MM-DD\"."
%feature("docstring") kez::MRepurchaseProduct::MRepurchaseProduct
"MRepurchaseProduct(valueDate, startDate, endDate, repoRate, coupon, dayCounter, currentCapital,
startValueRule, startValueParameter, underlyingSecurity, underlyingDirty, repoType, paymentCalendar, unused)

repoRate, coupon: decimals. dayCounter: " KEZ_DAYCOUNT_CODES ". currentCapital: face amount in currency.
startValueRule (haircut): 1 an amount off the base, 2 the cash as a percentage of the base, 3 a
  percentage added, 4 the base grossed up by a percentage, other none; startValueParameter its amount
  (rule 1, currency) or percentage, in percent unlike the decimal repoRate and coupon: with rule 2 on a
  10,125,000 base, 95 gives start cash 9,618,750 and 0.95 gives 96,187.50.
underlyingSecurity: MFixedRateBond, MAmortizingBond, MBond or a bond handle (another handle:
  RuntimeError \"MRepurchaseProduct: underlyingSecurity type error! Expected FixedRateBond*\").
underlyingDirty: the bond's dirty price in percent (101.25).
repoType: 0 and 3 direction +1, 1 and 2 direction -1, on the bond's dirty value (2 and 3 less the
  coupons inside the term); 4 (+1) and 5 (-1) on the face amount.
paymentCalendar: MCalendar or its handle (another handle: RuntimeError \"MRepurchaseProduct:
  paymentCalendar type error! Expected Calendar*\"). unused: kept, not read."
%feature("docstring") kez::MRepurchaseProduct::ValueDate "The value date as \"YYYY-MM-DD\"; None when empty."
%feature("docstring") kez::MRepurchaseProduct::StartDate "The start date as \"YYYY-MM-DD\"; None when empty."
%feature("docstring") kez::MRepurchaseProduct::EndDate "The end date as \"YYYY-MM-DD\"; None when empty."
%feature("docstring") kez::MRepurchaseProduct::RepoRate "The repo rate (decimal)."
%feature("docstring") kez::MRepurchaseProduct::Coupon "The underlying's coupon rate (decimal)."
%feature("docstring") kez::MRepurchaseProduct::CurrentCapital "The face amount (currency)."
%feature("docstring") kez::MRepurchaseProduct::UnderlyingDirty "The bond's dirty price (percent)."
%feature("docstring") kez::MRepurchaseProduct::StartNominal "The cash paid on the start date (currency)."
%feature("docstring") kez::MRepurchaseProduct::EndNominal "The cash returned on the end date (currency)."
%feature("docstring") kez::MRepurchaseProduct::Accrual "The repo interest accrued at the value date (currency)."
%feature("docstring") kez::MRepurchaseProduct::Interest "The repo interest over the whole term (currency)."
%feature("docstring") kez::MRepurchaseProduct::NPV "The product's value on its own data: start cash plus accrual (currency)."
%feature("docstring") kez::MRepurchaseProduct::Price "The repo's value on the curve (MYieldCurve or YieldCurve handle) at its reference date, currency: s x end cash x DF(end) from the start date on, s x (end cash x DF(end) - start cash x DF(start)) before it, 0 after the end date; s = -1 for repo types 1, 2 and 5, else +1. None gives 0.0; another handle raises RuntimeError \"MRepurchaseProduct::Price: curve type error! Expected YieldCurve*\". flag (bool) is not read."
%feature("docstring") kez::MRepurchaseProduct::getHandler "The product's handle (recorded as RepurchaseProduct while this object lives); None when empty."
%feature("docstring") kez::MRepurchaseProduct::getInstance "This object itself (a second reference that keeps it alive)."

%feature("docstring") kez::MLoanAndDepos
"Money-market loan or deposit, fixed or floating, valued on an estimation and a discount curve. It
holds its own copy of the calendar. Built with a None calendar it is empty: numbers 0.0, texts None.
Curves: MYieldCurve, MSwapCurve, MBondCurve, MParametricCurve, a YieldCurve handle or None."
%feature("docstring") kez::MLoanAndDepos::MLoanAndDepos
"MLoanAndDepos(valueDate, settlementDate, startDate, endDate, rateOrMargin, notional, isLoan,
isFloatingRate, dayCounter, frequency, scheduleFlag, calendar, fixingPeriods, fixingRate=0.0)

rateOrMargin: the fixed rate, or the margin over the floating rate (decimals). notional in currency.
isLoan True for a loan (worth the opposite of the deposit). dayCounter: " KEZ_DAYCOUNT_CODES ".
frequency: " KEZ_FREQUENCY_CODES ". scheduleFlag (bool) passes to the coupon schedule.
calendar: MCalendar or its handle (another handle: RuntimeError \"MLoanAndDepos: calendar type error!
Expected Calendar*\"). fixingPeriods: JSON array of tenors ('[\"3M\"]'); None, \"\" or no JSON is none.
fixingRate: the rate (decimal) of a floating period fixed before settlement."
%feature("docstring") kez::MLoanAndDepos::NPV "Value at the value date (currency; negative for a loan) on the estimation and discount curves; 0.0 when either is None."
%feature("docstring") kez::MLoanAndDepos::Price "The same as NPV (currency)."
%feature("docstring") kez::MLoanAndDepos::Cashflows "JSON array text, numbers to full double precision: a header row, the start exchange, one row per coupon period and the repayment (objects of Payment, Accrual_Start, Accrual_End as date serials, Days, Year_Frac, Rate decimal, Amount and PV in currency, DF to the value date). Amounts carry the holder's sign: a deposit pays the notional out at the start (negative) and receives interest and repayment; a loan the opposite. The PV column sums to NPV. The estimation curve may be None; None when the discount curve is None."
%feature("docstring") kez::MLoanAndDepos::Notional "The notional (currency)."
%feature("docstring") kez::MLoanAndDepos::EndDate "The end date as \"YYYY-MM-DD\"; None when empty."
%feature("docstring") kez::MLoanAndDepos::GetNextCouponDate "The next coupon date as \"YYYY-MM-DD\"; None when empty."
%feature("docstring") kez::MLoanAndDepos::GetPreviousCouponDate "The previous coupon date as \"YYYY-MM-DD\"; None when empty."
%feature("docstring") kez::MLoanAndDepos::getHandler "The loan's handle (recorded as LoanAndDepos while this object lives; the same each call); None when empty."
%feature("docstring") kez::MLoanAndDepos::getInstance "This object itself (a second reference that keeps it alive)."

%feature("docstring") kez::MBondFuture
"Bond futures contract: contract month, tenor, standard coupon and a deliverable basket, valued on a
yield curve. It holds its own copy of the calendar and shares its deliverable bonds. Built with a None
calendar it is empty: numbers 0.0, texts None. Prices per 100 of face value; dates \"YYYY-MM-DD\"."
%feature("docstring") kez::MBondFuture::MBondFuture
"MBondFuture(calendar, settlementDate, tenor, contractMonth, standardCoupon=0.03, frequency=1, dayCounter=1,
contractSize=10000000.0)

calendar: MCalendar or its handle (another handle: RuntimeError \"MBondFuture: calendar type error!
Expected Calendar*\"). tenor: the contract's tenor (\"10Y\"). contractMonth: a date in the contract
month. standardCoupon: decimal. frequency: " KEZ_FREQUENCY_CODES ". dayCounter: " KEZ_DAYCOUNT_CODES ".
contractSize: face per contract (currency)."
%feature("docstring") kez::MBondFuture::FairValue "Theoretical futures price per 100 from the deliverable bonds on the curve (MYieldCurve or YieldCurve handle; 100 without deliverables); None gives 0.0; another handle raises RuntimeError \"MBondFuture::FairValue: curve type error! Expected YieldCurve*\". flag (bool) is not read."
%feature("docstring") kez::MBondFuture::Price "Position value (currency) from the attributes fut_contracts, fut_traded_price and fut_open_price; curve as in FairValue."
%feature("docstring") kez::MBondFuture::SetDeliverableBonds "Replaces the deliverable basket by the bonds of the handles (getHandler() of MFixedRateBond or MBond, as decimal or 0x hexadecimal numbers) separated by \",\"; blank items are skipped, an empty text empties it; ValueError \"invalid stoull argument\", IndexError \"stoull argument out of range\", RuntimeError for a handle of anything else (the basket then stays as it was). Example: future.SetDeliverableBonds(\",\".join(str(int(b.getHandler())) for b in (bond1, bond2)))."
%feature("docstring") kez::MBondFuture::ContractCode "The contract code (text)."
%feature("docstring") kez::MBondFuture::ContractSize "Face per contract (currency)."
%feature("docstring") kez::MBondFuture::StandardCoupon "The standard coupon (decimal)."
%feature("docstring") kez::MBondFuture::Tenor "The contract's tenor (text such as \"10Y\")."
%feature("docstring") kez::MBondFuture::DeliveryDate "The delivery date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MBondFuture::LastTradingDate "The last trading date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MBondFuture::getHandler "The future's handle (recorded as BondFuture while this object lives); None when empty."
%feature("docstring") kez::MBondFuture::getInstance "This object itself (a second reference that keeps it alive)."

%feature("docstring") kez::MCallableBond
"Callable (or puttable) fixed-rate bond priced on a BDT tree over a benchmark curve and a volatility
term structure; it copies its bond and benchmark and shares its spread curve. Prices per 100; yields
and spreads decimals. The object form with any of bond, benchmark, spread curve, volDates or irVols
None gives an empty wrapper (numbers 0.0, texts None)."
%feature("docstring") kez::MCallableBond::MCallableBond
"MCallableBond(valuationDate, underlyingBond, optionType, exerciseDates, exercisePrices, benchmarkCurve,
volDates, irVols[, spreadCurve])

underlyingBond: MFixedRateBond, MAmortizingBond, MBond or a bond handle; optionType: 0 put, 1 call;
exerciseDates: JSON array of dates; exercisePrices: JSON array of prices per 100; benchmarkCurve:
MYieldCurve or YieldCurve handle; volDates: JSON array of dates; irVols: JSON array of short-rate
volatilities (decimals); spreadCurve: MBondSpreadCurve or its handle. Handle forms check in order:
\"MCallableBond: underlyingBond cannot be NULL\", benchmarkCurve, spreadCurve, volDates and irVols
\"cannot be NULL\", then the type errors (\"... type error! Expected FixedRateBond*\", ...)."
%feature("docstring") kez::MCallableBond::Price "Price per 100 on the curve (MYieldCurve or YieldCurve handle); None gives 0.0; another handle raises RuntimeError \"MCallableBond::Price: curve type error! Expected YieldCurve*\". flag (bool) is not read."
%feature("docstring") kez::MCallableBond::FairValue "The same as Price."
%feature("docstring") kez::MCallableBond::GSpread "G-spread (decimal) at the yield (decimal) over the curve; None gives 0.0."
%feature("docstring") kez::MCallableBond::ZSpread "Z-spread (decimal) at the yield (decimal) over the curve; None gives 0.0."
%feature("docstring") kez::MCallableBond::CouponRate "The underlying's coupon rate (decimal)."
%feature("docstring") kez::MCallableBond::CouponType "Always \"CALLABLE\"."
%feature("docstring") kez::MCallableBond::GetRefDate "The settlement date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MCallableBond::MaturityDate "The maturity date as \"YYYY-MM-DD\"."
%feature("docstring") kez::MCallableBond::TimeToMaturity "Days from settlement to maturity / 365.0."
%feature("docstring") kez::MCallableBond::PaymentDates "Always the empty text."
%feature("docstring") kez::MCallableBond::Payments "Always the empty text."
%feature("docstring") kez::MCallableBond::NextCouponDate "Always the empty text."
%feature("docstring") kez::MCallableBond::PreviousCouponDate "Always the empty text."
%feature("docstring") kez::MCallableBond::FrtbGirrDeltas "Not computed for callable bonds: the empty text (None for a None curve)."
%feature("docstring") kez::MCallableBond::KeyRateDuration "Not computed for callable bonds: the empty text (None for a None curve)."
%feature("docstring") kez::MCallableBond::FrtbGirrCurvature "Not computed for callable bonds: 0.0."
%feature("docstring") kez::MCallableBond::FrtbFxDelta "Not computed for callable bonds: 0.0."
%feature("docstring") kez::MCallableBond::getHandler "The bond's handle (recorded as CallableBond while this object lives); None when empty."
%feature("docstring") kez::MCallableBond::getInstance "This object itself (a second reference that keeps it alive)."

%feature("docstring") kez::MBondTRS
"Total-return swap on a bond: the bond's coupons and price change against funding on the initial full
price. Prices are per unit of face value (0.995), amounts in currency, rates decimals. The swap holds
its own copy of the calendar."
%feature("docstring") kez::MBondTRS::MBondTRS
"MBondTRS(bondCode, notional, currency, startDate, maturityDate, initialCleanPrice, initialAccruedInterest,
couponRate, couponFrequency, couponStartDate, dayCounter, fundingRate, direction, calendar)

None gives: bondCode \"\", currency \"CNY\", startDate \"2024/01/01\", maturityDate \"2025/01/01\",
couponStartDate the start date. couponFrequency: 1 Annual, 4 Quarterly, 12 Monthly kept, any other
value 2 Semiannual. dayCounter: " KEZ_DAYCOUNT_CODES ". direction: +1 receives the bond's return and
pays funding, -1 the reverse, 0 counts as 1. calendar: a calendar handle, None for one without
centres (another handle: RuntimeError \"MBondTRS::MBondTRS: calendar type error! Expected Calendar*\")."
%feature("docstring") kez::MBondTRS::Price "Value (currency) on the discount curve (MYieldCurve or YieldCurve handle); None gives 0.0."
%feature("docstring") kez::MBondTRS::MarketParRate "Funding rate (decimal) that gives the swap a value of 0 on the discount curve; None gives 0.0."
%feature("docstring") kez::MBondTRS::getImpliedPrice "Price / notional x 100 on the discount curve; None gives 0.0."
%feature("docstring") kez::MBondTRS::getCurrentFullPrice "Current clean price plus the coupon accrued at the valuation date (per unit of face)."
%feature("docstring") kez::MBondTRS::getInitialFullPrice "Initial clean price plus initial accrued interest (per unit of face)."
%feature("docstring") kez::MBondTRS::getInitialPremium "Initial full price x notional (currency)."
%feature("docstring") kez::MBondTRS::getCouponCashflowsJson "JSON array text of the coupons after the valuation date: [{\"date\":\"YYYY-MM-DD\",\"amount\":a},...], amounts (currency, signed by direction) with six significant digits; the whole text however long."
%feature("docstring") kez::MBondTRS::setCurrentCleanPrice "Sets the current clean price (per unit of face)."
%feature("docstring") kez::MBondTRS::setValuationDate "Sets the valuation date (text; None changes nothing, \"\" sets no date)."
%feature("docstring") kez::MBondTRS::getHandler "The swap's handle (recorded as BondTotalReturnSwap while this object lives)."
%feature("docstring") kez::MBondTRS::getInstance "This object itself (a second reference that keeps it alive)."

%feature("docstring") kez::MCreditDefaultSwap
"Credit default swap, built to be handed on (getHandler). It holds its own copy of the calendar."
%feature("docstring") kez::MCreditDefaultSwap::MCreditDefaultSwap
"MCreditDefaultSwap(notional, tradeDate, maturityDate, valuationDate, spread, recoveryRate, calendar,
dayCounter=1, convention=1, name=\"\")

None gives: tradeDate \"2024/06/01\", maturityDate \"2027/12/20\", valuationDate \"2025/01/17\", a calendar
without centres, name \"\". spread: premium rate (decimal); recoveryRate: decimal. dayCounter:
" KEZ_DAYCOUNT_CODES " (negative counts as 1). convention: first-coupon rule, 0 or 1 (non-zero counts
as 1), as help(MCreditCurve) cdsConvention gives it: 1 accrues the first coupon from the quarter date
before it, 0 from the step-in day (tradeDate + 1). A trade dated after the valuation date is protected
and charged from its step-in day under either convention. A valuation date after maturity raises RuntimeError \"Valuation date is after the maturity date -
the CDS has matured!\"."
%feature("docstring") kez::MCreditDefaultSwap::getHandler "The swap's handle (recorded as CreditDefaultSwap while this object lives)."
%feature("docstring") kez::MCreditDefaultSwap::getInstance "This object itself (a second reference that keeps it alive)."

%feature("docstring") kez::MTotalReturnSwap
"Total-return swap on a price (an equity, a fund or a commodity future): the price return against
funding at a floating index plus a spread, or at a fixed rate. Amounts in currency, rates and spreads
decimals. The swap holds its own copy of the calendar."
%feature("docstring") kez::MTotalReturnSwap::MTotalReturnSwap
"MTotalReturnSwap(startDate, endDate, notional, currency, initialPrice, fundingIndex, spread, direction,
fundingPeriod, calendar, dayCounter)
MTotalReturnSwap(startDate, endDate, notional, currency, initialPrice, fundingIndex, spread, direction,
fundingPeriod, calendar, dayCounter, underlying, underlyingKind)

None gives: startDate \"2024/01/01\", endDate \"2025/01/01\", currency \"CNY\", fundingIndex \"FR007\",
fundingPeriod \"1M\", a calendar without centres. direction: +1 receives the price return and pays
funding, -1 the reverse. fundingPeriod: a tenor (\"1M\", \"3M\"). dayCounter: " KEZ_DAYCOUNT_CODES ".
underlying: an MEquitySpot, MFund or MCommodityFuture, or None; underlyingKind (any case):
\"EQUITYSPOT\" or \"EQUITY\" (MEquitySpot), \"FUND\" (MFund), \"COMMODITYFUTURE\" or \"COMMODITY\"
(MCommodityFuture); another text, \"\" or None ignores the underlying. With a known kind the swap's
current price starts at the underlying's price (spot; fund market price; future market price, else
spot) when that is above 0, else at initialPrice; the initial price stays initialPrice. The swap keeps
no reference to the underlying. An underlying of another class than its kind names raises TypeError
\"underlying is not an <class>\"."
%feature("docstring") kez::MTotalReturnSwap::Price "Value (currency) on the discount and funding curves (both MYieldCurve objects or both YieldCurve handles); 0.0 when either is None."
%feature("docstring") kez::MTotalReturnSwap::MarketParRate "Fixed funding rate (decimal) at which the swap is worth 0; the funding curve may be None; 0.0 when the discount curve is None."
%feature("docstring") kez::MTotalReturnSwap::getImpliedPrice "Price / notional; 0.0 when either curve is None."
%feature("docstring") kez::MTotalReturnSwap::setCurrentPrice "Sets the underlying's current price (units of the initial price)."
%feature("docstring") kez::MTotalReturnSwap::setFundingLegType "setFundingLegType(type, rate): type 1 funds at the fixed rate (decimal), any other type at the funding curve's forward rate plus the spread (the rate is kept)."
%feature("docstring") kez::MTotalReturnSwap::setCurrentPeriodFixing "setCurrentPeriodFixing(rate): the index fixing (decimal, the spread is added to it) of the floating funding period that began before the funding curve's date and is paid after it. Until one is given that period pays the funding curve's zero rate to its payment date over the whole period, and the adapter's records that hold the funding leg are DEGRADED. NaN clears it; an infinite rate raises ValueError naming rate. A fixed funding leg does not use it."
%feature("docstring") kez::MTotalReturnSwap::CurrentPeriodFixing "The index fixing (decimal) given by setCurrentPeriodFixing for the running funding period; NaN when none was given."
%feature("docstring") kez::MTotalReturnSwap::getHandler "The swap's handle (recorded as TotalReturnSwap while this object lives)."
%feature("docstring") kez::MTotalReturnSwap::getInstance "This object itself (a second reference that keeps it alive)."
%feature("docstring") kez::MTotalReturnSwap::getTrsSharedPtr "A TotalReturnSwapSharedPtr: one more holder of the swap, for the risk adapters; the swap lives while it or this object does."
%feature("docstring") kez::MBondTRS::getBondTrsSharedPtr "A BondTotalReturnSwapSharedPtr: one more holder of the swap, for the risk adapters; the swap lives while it or this object does."
%feature("docstring") kez::MCreditDefaultSwap::getCdsSharedPtr "A CreditDefaultSwapSharedPtr: one more holder of the swap, for the risk adapters; the swap lives while it or this object does."
%feature("docstring") kez::TotalReturnSwapSharedPtr "One holder of a total-return swap (from MTotalReturnSwap.getTrsSharedPtr)."
%feature("docstring") kez::TotalReturnSwapSharedPtr::empty "True when it holds no swap."
%feature("docstring") kez::TotalReturnSwapSharedPtr::use_count "The number of holders of the swap (int; 0 when empty)."
%feature("docstring") kez::BondTotalReturnSwapSharedPtr "One holder of a bond total-return swap (from MBondTRS.getBondTrsSharedPtr)."
%feature("docstring") kez::BondTotalReturnSwapSharedPtr::empty "True when it holds no swap."
%feature("docstring") kez::BondTotalReturnSwapSharedPtr::use_count "The number of holders of the swap (int; 0 when empty)."
%feature("docstring") kez::CreditDefaultSwapSharedPtr "One holder of a credit default swap (from MCreditDefaultSwap.getCdsSharedPtr)."
%feature("docstring") kez::CreditDefaultSwapSharedPtr::empty "True when it holds no swap."
%feature("docstring") kez::CreditDefaultSwapSharedPtr::use_count "The number of holders of the swap (int; 0 when empty)."

%feature("docstring") kez::MBondCurve::toJson
"The object as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_referenceDate\", dates \"YYYY-MM-DD\"). Raises RuntimeError for a number that is not finite,
naming its key."

%feature("docstring") kez::MBondCurve::fromJson
"A new MBondCurve read from JSON text (the form toJson writes; absent keys take their defaults). Bad
text, a value of the wrong kind, a bad date or tenor, or a refused setting raises RuntimeError
\"JSON deserialization failed: ...\"."

%feature("docstring") kez::MBondSpreadCurve::toJson
"The curve as JSON text (keys in byte order, two blanks per level, member keys such as
\"bond_curve\" and \"benchmark_curve\", dates \"YYYY-MM-DD\"). Raises RuntimeError \"getHandler() returned null pointer\" when
the wrapper holds none, and for a number that is not finite, naming its key."

%feature("docstring") kez::MBondSpreadCurve::fromJsonTemplate
"A new MBondSpreadCurve: a copy of this curve whose bond curve, benchmark curve and region adjustments (keys \"bond_curve\",
\"benchmark_curve\" or \"underlying_curve\", \"region_adjustments\") are read from the JSON text (the form
toJson writes); everything the text does not carry stays as in this one, which is left unchanged. Bad
text, a value of the wrong kind or a bad date raises RuntimeError \"JSON deserialization failed: ...\";
a wrapper that holds none raises \"JSON deserialization failed: Template object getHandler() returned
null pointer\"."

%feature("docstring") kez::MBondSpreadCurve::fromJsonWithTemplate
"fromJsonWithTemplate(text, templateCurve): as fromJsonTemplate called on templateCurve, returning a new MBondSpreadCurve. A
None template raises RuntimeError \"Template object is required for deserialization\" before the
text is read."

%feature("docstring") kez::MCreditCurve::toJson
"The curve as JSON text (keys in byte order, two blanks per level, member keys such as
\"m_hazardRates\" and \"yield_curve\", dates \"YYYY-MM-DD\"). Raises RuntimeError \"getHandler() returned null pointer\" when
the wrapper holds none, and for a number that is not finite, naming its key."

%feature("docstring") kez::MCreditCurve::fromJsonTemplate
"A new MCreditCurve: a copy of this curve whose pillars, yield curve, hazard rates, survival probabilities and recovery
rates (keys \"m_dates\", \"m_times\", \"yield_curve\", \"m_hazardRates\",
\"m_noDefaultProbabilities\", \"m_recoveryRates\") are read from the JSON text (the form
toJson writes); everything the text does not carry stays as in this one, which is left unchanged. Bad
text, a value of the wrong kind or a bad date raises RuntimeError \"JSON deserialization failed: ...\";
a wrapper that holds none raises \"JSON deserialization failed: Template object getHandler() returned
null pointer\"."

%feature("docstring") kez::MCreditCurve::fromJsonWithTemplate
"fromJsonWithTemplate(text, templateCurve): as fromJsonTemplate called on templateCurve, returning a new MCreditCurve. A
None template raises RuntimeError \"Template object is required for deserialization\" before the
text is read."
