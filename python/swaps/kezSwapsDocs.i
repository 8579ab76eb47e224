// Docstrings of rate conventions, the swap-curve input builder and the vanilla, basis and
// cross-currency swaps.

%feature("docstring") kez::MRateConvention
"Rate convention of a floating index (day counts, roll rules, fixing lag, tenor), by registered name
such as \"SHIBOR3M\" or \"SOFR\"; swaps and curve inputs take it as the object or its handle.
Zero-coupon conventions (fixed and floating frequency Once): the floating leg pays N (DF(s)/DF(e) - 1);
the fixed leg pays its rate in the compounding stored: continuous, N (e^(c t) - 1), for SONIA-ZC,
ESTR-ZC, TONA-ZC, SARON-ZC and FDR001; simple, N c t, for SOFR-ZC, SHIBORON and CDI. A market quote
compounded annually, N ((1 + c)^t - 1), needs setFixedCompounding(True) with
setFixedCompoundingFrequency(1), on the swap's convention and on the curve input's alike."
%feature("docstring") kez::MRateConvention::MRateConvention
"MRateConvention(name): the registered convention of that name (ValueError \"Unknown RateConvention: <name>\");
MRateConvention(): the default convention."
%feature("docstring") kez::MRateConvention::conventionName "The fixing index's name (text, such as \"FR007\")."
%feature("docstring") kez::MRateConvention::toString "The fixing index's name (text), as conventionName."
%feature("docstring") kez::MRateConvention::setSwapStartLag "Sets the swap's start lag: value in business days (int), unchecked."
%feature("docstring") kez::MRateConvention::setFixedPaymentDateAdjuster "Sets the fixed leg's payment roll rule (int, stored unchecked; toStruct names other numbers Actual). " KEZ_ROLLRULE_CODES "."
%feature("docstring") kez::MRateConvention::setFixedResetDateAdjuster "Sets the fixed leg's reset roll rule (int, unchecked). " KEZ_ROLLRULE_CODES "."
%feature("docstring") kez::MRateConvention::setFloatPaymentDateAdjuster "Sets the floating leg's payment roll rule (int, unchecked). " KEZ_ROLLRULE_CODES "."
%feature("docstring") kez::MRateConvention::setFloatResetDateAdjuster "Sets the floating leg's reset roll rule (int, unchecked). " KEZ_ROLLRULE_CODES "."
%feature("docstring") kez::MRateConvention::setFixingDateAdjuster "Sets the fixing dates' roll rule (int, unchecked). " KEZ_ROLLRULE_CODES "."
%feature("docstring") kez::MRateConvention::setFixedFrequency "Sets the fixed leg's frequency (int, stored unchecked; toStruct raises for a number that is no frequency). " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MRateConvention::setFloatFrequency "Sets the floating leg's frequency (int, unchecked). " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MRateConvention::setFixedCompoundingFrequency "Sets the fixed leg's compounding frequency (int; a code not listed raises ValueError naming frequency), read only by a fixed leg of frequency Once (zero coupon): it pays N((1 + c/f)^(f t) - 1), N(e^(c t) - 1) for 366; a coupon leg, even of a single period, pays N c tau. " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MRateConvention::setFloatCompoundingFrequency "Sets the floating leg's compounding frequency (int; a code not listed raises ValueError naming frequency). " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MRateConvention::setForwardRateCompoundingFrequency "Sets the forward rates' compounding frequency (int; a code not listed raises ValueError naming frequency). " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MRateConvention::setFixingFrequency "Sets the fixing frequency (int, unchecked). " KEZ_FREQUENCY_CODES "."
%feature("docstring") kez::MRateConvention::setFixedDayCount "Sets the fixed leg's day count (dayCount: an int, -1 NONE; 10 is stored as 11 ActActXTR; outside -1..15 RuntimeError \"'<n>' is an invalid day count convention.\"). " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MRateConvention::setFixedPaymentDayCount "Sets the fixed leg's payment day count (dayCount: an int, checked as setFixedDayCount). " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MRateConvention::setFixedResetDayCount "Sets the fixed leg's reset day count (dayCount: an int, checked as setFixedDayCount). " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MRateConvention::setFloatDayCount "Sets the floating leg's day count (dayCount: an int, checked as setFixedDayCount). " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MRateConvention::setFloatPaymentDayCount "Sets the floating leg's payment day count (dayCount: an int, checked as setFixedDayCount). " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MRateConvention::setFloatResetDayCount "Sets the floating leg's reset day count (dayCount: an int, checked as setFixedDayCount). " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MRateConvention::setFixingDayCounter "Sets the fixing index's day count (dayCount: an int, checked as setFixedDayCount). " KEZ_DAYCOUNT_CODES "."
%feature("docstring") kez::MRateConvention::setFixedCompounding "Sets whether the fixed leg compounds (bool): read only by a fixed leg of frequency Once (zero coupon), which pays N c t when False; a coupon leg always pays N c tau."
%feature("docstring") kez::MRateConvention::setFloatCompounding "Sets whether the floating leg compounds (bool)."
%feature("docstring") kez::MRateConvention::setForwardRateCompounding "Sets whether forward rates are quoted compounded (bool). A period pays the same growth either way: a forward r quoted at frequency f pays N((1 + r/f)^(f tau) - 1) = N(DF(s)/DF(e) - 1), the plain coupon."
%feature("docstring") kez::MRateConvention::setFixInAdvance "Sets whether the floating rate fixes in advance (bool)."
%feature("docstring") kez::MRateConvention::setUseIndexEstimation "Sets whether the index is estimated on the curve (bool)."
%feature("docstring") kez::MRateConvention::setFixedPaymentLag "Sets the fixed leg's payment lag (int, business days after each period's end; -1 takes the swap start lag: SONIA-ZC pays one business day after its end, ESTR-ZC two), unchecked."
%feature("docstring") kez::MRateConvention::setFloatPaymentLag "Sets the floating leg's payment lag (int, business days after each period's end; -1 takes the swap start lag), unchecked."
%feature("docstring") kez::MRateConvention::setFixDaysBackward "Sets the fixing lag (int, business days before the period date), unchecked."
%feature("docstring") kez::MRateConvention::setMarginBps "Sets the margin (float, basis points), unchecked. Every swap, currency-swap leg and curve input built from the convention adds marginBps / 10000 to each floating rate (25 is 0.25 %); margin() and toStruct keep basis points. A stored leg keeps the decimal margin it was saved with."
%feature("docstring") kez::MRateConvention::setName "Sets the convention's own name (text; None is empty, which makes getName fall back to the index name)."
%feature("docstring") kez::MRateConvention::setFixingIndex "Sets the fixing index's name (text; None is empty) and tenor (text such as \"3M\"; None is \"1D\"); a bad tenor raises and changes nothing."
%feature("docstring") kez::MRateConvention::getName "The convention's own name when set, else the fixing index's name (text)."
%feature("docstring") kez::MRateConvention::margin "The margin (float, basis points)."
%feature("docstring") kez::MRateConvention::swapStartLag "The swap's start lag (int, business days)."
%feature("docstring") kez::MRateConvention::useIndexEstimation "True when the index is estimated on the curve."
%feature("docstring") kez::MRateConvention::toStruct
"All 31 fields as one JSON object of texts, keys in bytewise order: roll rules, frequencies, day
counts and the averaging method by name, flags \"true\"/\"false\", marginBps (basis points) with six
decimals. A frequency that is no frequency raises RuntimeError \"'<n>' is an invalid Frequency\"."
%feature("docstring") kez::MRateConvention::toStructJson "All 31 fields as \"key=value\" pairs joined by \";\" in a fixed order, codes as numbers, flags 1/0, marginBps (basis points) with up to six significant digits."
%feature("docstring") kez::MRateConvention::predefinedNames "JSON array text of the names of the 28 built-in conventions."
%feature("docstring") kez::MRateConvention::registerCustom "registerCustom(name, convention): stores a copy of the convention (an MRateConvention or its getHandler() value; anything else ValueError) as the custom convention of the name (None is empty), found before the built-in ones by later lookups."
%feature("docstring") kez::MRateConvention::updateRegistered "updateRegistered(name, convention): replaces the custom convention of the name by a copy of the convention (an MRateConvention or its handle); a name that is not custom raises ValueError."
%feature("docstring") kez::MRateConvention::fixDaysBackward "Fixing lag in business days before the period date (int)."
%feature("docstring") kez::MRateConvention::fixInAdvance "True when the floating rate fixes at the start of its period."
%feature("docstring") kez::MRateConvention::fixedDayCounter "Name of the fixed leg's day count (text, such as \"Act365Fixed\")."
%feature("docstring") kez::MRateConvention::floatDayCounter "Name of the floating leg's day count (text)."
%feature("docstring") kez::MRateConvention::fixedPaymentDateAdjuster "Name of the fixed leg's payment roll rule (text, such as \"ModifiedFollowing\")."
%feature("docstring") kez::MRateConvention::fixedResetDateAdjuster "Name of the fixed leg's reset roll rule (text)."
%feature("docstring") kez::MRateConvention::floatPaymentDateAdjuster "Name of the floating leg's payment roll rule (text)."
%feature("docstring") kez::MRateConvention::floatResetDateAdjuster "Name of the floating leg's reset roll rule (text)."
%feature("docstring") kez::MRateConvention::fixingMethod "Name of the fixing (averaging) method (text)."
%feature("docstring") kez::MRateConvention::floatTenor "Index tenor of the floating leg (text, such as \"3M\")."
%feature("docstring") kez::MRateConvention::getHandler "The convention's handle (recorded as RateConvention) while this object lives."

%feature("docstring") kez::MVanillaSwapCurveData
"Par swap quotes as swap-curve input: one curve-building swap per used maturity. Add it to an
MCalibrationSet."
%feature("docstring") kez::MVanillaSwapCurveData::MVanillaSwapCurveData
"Builds the swap quotes of a curve.

Forms:
  (form, referenceDate, startDate, maturities, frequencies, quotes, fixedDayCount, floatDayCount,
   bumps, uses, calendar, adjusterRule, useIndexEstimation=True, lagDays=1,
   floatCompoundingFrequency=0, fixInAdvance=True, fixDaysBackward=1, generateForward=False)
    form: 1 maturities are dates, 2 tenors (rolled by adjusterRule from startDate; the arguments
    after adjusterRule apply to form 1 only).
    frequencies: JSON array of fixed-leg frequency codes, one per quote (" KEZ_FREQUENCY_CODES ").
    quotes: JSON array of par rates as decimals (0.0405 for 4.05%). With the default fixed-leg
    compounding these quotes are continuously compounded over each fixed period: a period's coupon is
    exp(q t) - 1, so a 1-year annual swap quoted q has the simple par rate exp(q) - 1.
    fixedDayCount, floatDayCount: " KEZ_DAYCOUNT_CODES ".
    bumps: JSON array of bumps (decimals) or \"\"; uses: JSON array of 1/0 use flags or \"\" (all used).
    calendar: MCalendar handle; adjusterRule: " KEZ_ROLLRULE_CODES ".
    lagDays: start and payment lag in business days; floatCompoundingFrequency: frequency code.
  (unused, startDate, swapStartLag, maturities, calendar, fixedPaymentDateAdjuster, fixedResetDateAdjuster,
   quotes, fixedFrequency, floatFrequency, fixedDayCount, floatDayCount, useIndexEstimation=True,
   fixingIndexTenor=\"3M\", fixingMethod=1, fixInAdvance=True, fixDaysBackward=1, margin=0.0, spreads=\"\",
   uses=\"\", fixingDayCounter=0, floatCompounding=True, floatCompoundingFrequency=4,
   fixedCompounding=True, fixedCompoundingFrequency=366)
    explicit conventions; maturities dates or tenors from the spot start (startDate + swapStartLag
    business days); margin decimal; fixedCompoundingFrequency 366 makes the quotes continuously
    compounded as above; fixingMethod: " KEZ_FIXINGMETHOD_CODES "; fixingDayCounter and the
    other codes as above.
  (startDate, convention, maturities, quotes, spreads, uses, calendar): convention a registered name
    (\"SHIBOR3M\"), an MRateConvention or its handle; calendar MCalendar or handle.
Errors: ValueError for a form other than 1 or 2; RuntimeError \"Invalid JSON format for parameter ...\" for a
malformed list."
%feature("docstring") kez::MVanillaSwapCurveData::getHandler "The record's handle (recorded as CurveData), which MCalibrationSet.addData accepts."

%feature("docstring") kez::MVanillaSwap
"Fixed-against-floating interest-rate swap: NPV, par rate, risk, carry and roll, and leg tables.

Usual start: MVanillaSwap(referenceDate, startDate, tenor, direction, MRateConvention(\"SHIBOR3M\"),
coupon, notional, curve, curve, curve, calendar). Rates are decimals; amounts are in currency units of
the notional. direction is the fixed leg's side: " KEZ_PAYRECEIVE_CODES " (1 receives fixed); any
other value raises ValueError naming direction."

%feature("docstring") kez::MVanillaSwap::MVanillaSwap
"Builds a vanilla swap.

Integer arguments, whatever the form:
  direction (also payReceive): the fixed leg's side, " KEZ_PAYRECEIVE_CODES "; the floating leg
    takes the other.
  *Frequency, fixingFrequency, compoundingFrequency (-1 in the handle forms: the convention's):
    " KEZ_FREQUENCY_CODES ".
    fixedCompoundingFrequency and forwardRateCompoundingFrequency (default 366) are the compounding
    of the fixed rate and of the forward rates projected off the estimation curve, read when
    fixedCompounding and forwardRateCompounding are True (False: simple rates).
  *DateAdjuster, fixedRule, floatingRule: " KEZ_ROLLRULE_CODES ".
  *DayCount, *DayCounter, fixingDayCounter: " KEZ_DAYCOUNT_CODES ".
  fixingMethod: " KEZ_FIXINGMETHOD_CODES ".
  fixedPaymentType, floatingPaymentType: " KEZ_PAYMENTTYPE_CODES ".
  fixedExchangeType, floatingExchangeType: principal exchange, 0 at both ends, 1 at the start only,
    2 at the end only, 3 none (default).
  fixedAmortisationType, floatingAmortisationType: 0 none, 1 linear, 2 equal, 3 constant annuity,
    5 coupon reinvested, 7 equal amounts, 8 given amounts (the *AmortisationAmounts list).
  fixedBalloonIsRatio, floatingBalloonIsRatio: 1 the balloon is a fraction of the notional, 0 an amount.
  fixDaysBackward, daysBackward, daysForward: fixing lag in business days before / after the period date.
  fixedPaymentLag, floatPaymentLag, lag: payment (and start) lag in business days.
  eomRule: 1 end-of-month rule on both schedules, 0 off.
Units: coupon, fixedRate and margin are decimals (0.04 for 4%, 0.0005 for 5bp); notional and the
balloons are currency units; past fixings are JSON arrays of dates (texts or spreadsheet serials) and
decimal rates, paired in order.

Forms with a rate convention (MRateConvention, such as MRateConvention(\"SOFR\"), or its handle):
  (referenceDate, startDate, tenor, direction, rateConvention, coupon, notional, fixedDiscountCurve,
   floatEstimationCurve, floatDiscountCurve, calendar, spotStart=False)
  (referenceDate, startDate, tenor, rollDate, direction, rateConvention, coupon, notional,
   fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve, calendar, spotStart=False)
  (referenceDate, startDate, maturityDate, [rollDate,] direction, rateConvention, calendar, coupon,
   notional, fixedDiscountCurve, floatEstimationCurve, floatDiscountCurve)
  Curves are MSwapCurve objects (or YieldCurve handles), calendar an MCalendar (or handle). The handle
  forms take fixedFrequency and floatFrequency after notional and end with pastFixingDates,
  pastFixingRates. spotStart: True moves the start by the convention's start lag first.
Full form, every term of both legs:
  (referenceDate, startDate, maturityDate, rollDate, direction, notional, coupon, margin, paymentCalendar,
   fixedDiscountCurve, fixedPaymentFrequency, fixedPaymentDateAdjuster, fixedPaymentDayCount,
   fixedResetFrequency, fixedResetDateAdjuster, fixedResetDayCount, floatPaymentFrequency,
   floatPaymentDateAdjuster, floatPaymentDayCount, floatResetFrequency, floatResetDateAdjuster,
   floatResetDayCount, fixingFrequency, fixingIndexTenor, fixingDateAdjuster, floatEstimationCurve,
   floatDiscountCurve, fixingCalendar, fixInAdvance, fixDaysBackward, fixingMethod, ...)
  with handles for curves and calendars and the optional amortisation, schedule, lag and compounding
  settings named in the signature (fixedCompounding and fixedCompoundingFrequency are read only by
  a fixed leg of frequency Once: 366 compounds its rate continuously, N(e^(c t) - 1); a coupon leg
  pays N c tau; the defaults forwardRateCompounding=True, 366 pay the plain IBOR coupon: a forward
  quoted with a compounding pays N((1 + r/f)^(f tau) - 1), the curve's growth over the period).
Schedule form: (referenceDate, startDate, endDate, fixedRate, paymentCalendar, fixedFrequency,
  fixedDayCounter, indexEstimation, floatFrequency, floatDayCounter[, fixedLegEstimationdCurve,
  fixedLegDiscountCurve, floatingLegEstimationdCurve, floatingLegDiscountCurve, floatingCalendar,
  firstFixing, secondFixing, eomRule, compoundingFrequency, notional, csa, lag, margin, fixedRule,
  floatingRule, fixedLastOpenday, floatingLastOpenday, direction, fixingInAdvance, daysBackward,
  daysForward, forwardGeneration, fixedPaymentType, floatingPaymentType]); firstFixing and
  secondFixing are decimal rates, -99.9 for none.
(handle | MVanillaSwap): shares an existing swap.
Errors met first: ValueError \"... is null\" for a None object or handle; RuntimeError \"MVanillaSwap:
<argument> type error! Expected RateConvention*\" (or YieldCurve*, Calendar*) for a handle of another
class; RuntimeError \"MUST: Maturity Date > Roll Date >= Effect Date!\" for a maturity not after the
start."

%feature("docstring") kez::MVanillaSwap::NPV "Net present value of the swap: fixed-leg NPV plus floating-leg NPV (currency units, from the fixed leg's side: positive is worth receiving)."
%feature("docstring") kez::MVanillaSwap::MarketValue "Market value: both legs' period present values plus their discounted final principal (currency units)."
%feature("docstring") kez::MVanillaSwap::Premium "Premium: both legs' period present values as a percentage of the notional (percent: 0.5 is 0.5%)."
%feature("docstring") kez::MVanillaSwap::Accrued "Accrued interest of both legs at the reference date (currency units)."
%feature("docstring") kez::MVanillaSwap::Annuity "Annuity of both legs: notional x year fraction x discount factor summed (currency units per unit rate; x 0.0001 per basis point)."
%feature("docstring") kez::MVanillaSwap::PVBP "Change of the swap's value when the fixed rate and the floating margin rise by one basis point (currency units per basis point)."
%feature("docstring") kez::MVanillaSwap::PV01 "PV01: change of the swap's NPV for a 1% (100 basis points) parallel move of the curves, from a +/-1bp central difference (currency units per 1%; divide by 100 for per basis point)."
%feature("docstring") kez::MVanillaSwap::DV01 "DV01: modified duration x notional / 10000 (currency units per basis point).
Its sign follows the rule of every DV01, the value lost when rates rise: positive for a receiver, negative for
a payer. Its size is not the bumped (V(-1bp) - V(+1bp)) / 2 of the adapter's DV01 record."
%feature("docstring") kez::MVanillaSwap::Duration "Macaulay duration of both legs (years)."
%feature("docstring") kez::MVanillaSwap::MDuration "Modified duration of both legs (years): duration / (1 + par rate)."
%feature("docstring") kez::MVanillaSwap::MarketParRate "Par fixed rate: the coupon at which the NPV is 0 (decimal, simple rate of the fixed leg)."
%feature("docstring") kez::MVanillaSwap::CalculateSwapRateFromNPV "The fixed rate (decimal) at which the NPV equals target (currency units)."
%feature("docstring") kez::MVanillaSwap::CalculateFloatingMarginFromNPV "The floating margin (decimal) at which the NPV equals target (currency units)."
%feature("docstring") kez::MVanillaSwap::PNL "NPV valued at secondDate less NPV valued at firstDate (date texts; currency units)."
%feature("docstring") kez::MVanillaSwap::CF "Sum of both legs' payment amounts (currency units; FixedLegCumCF + FloatingLegCumCF)."
%feature("docstring") kez::MVanillaSwap::ValuationDayCF "Cash flows of both legs paid on the reference date (currency units)."
%feature("docstring") kez::MVanillaSwap::FrtbGirrDeltas "FRTB GIRR deltas at 3M, 6M, 1Y, 2Y, 3Y, 5Y, 10Y, 15Y, 20Y, 30Y as a JSON array text of ten numbers, each multiplied by scale (default 1.0)."
%feature("docstring") kez::MVanillaSwap::GetStartDate "Start date (first fixed-leg schedule date) as text \"YYYY/MM/DD\"; None without a swap."
%feature("docstring") kez::MVanillaSwap::GetEndDate "End date (last fixed-leg schedule date) as text \"YYYY/MM/DD\"; None without a swap."
%feature("docstring") kez::MVanillaSwap::GetReferenceDate "Reference date as text \"YYYY/MM/DD\"; None without a swap."
%feature("docstring") kez::MVanillaSwap::Carry
"Carry of the swap's fair fixed rate over a horizon, in basis points.

Carry(tenor, curve) / Carry(curve, date): a text before the curves is a horizon tenor (\"3M\"), after
them a horizon date. One curve (MYieldCurve or YieldCurve handle) serves every role, or give four:
estimation and discounting curves of the base leg, then of the term leg. The curves are copied.
Errors: ValueError \"MVanillaSwap::Carry: yieldCurve is null\" (or \"MYieldCurve pointer is null\") for
None; RuntimeError \"MVanillaSwap::Carry: yieldCurve type error! Expected YieldCurve*\" for another handle."
%feature("docstring") kez::MVanillaSwap::Roll
"Roll-down of the swap's fair fixed rate over a horizon, in basis points.

Roll(tenor, curve) / Roll(curve, date): a text before the curves is a horizon tenor, after them a
horizon date; one curve in every role or four (base-leg estimation, base-leg discounting, term-leg
estimation, term-leg discounting), MYieldCurve objects or YieldCurve handles, copied."
%feature("docstring") kez::MVanillaSwap::FloatingLegCalResetRate
"Floating reset rate (decimal) of the period starting at date, from past fixings.

fixingDates: JSON array of dates (texts or spreadsheet serials); fixingRates: JSON array of decimal
rates, paired in order; fixingMethod: " KEZ_FIXINGMETHOD_CODES "."
%feature("docstring") kez::MVanillaSwap::getHandler "The swap's handle (recorded as VanillaSwap); None without a swap."
%feature("docstring") kez::MVanillaSwap::getInstance "This object itself."

%feature("docstring") kez::MVanillaSwap::FixedLegAccrDays "Fixed leg: JSON array text of each period's accrual days (numbers)."
%feature("docstring") kez::MVanillaSwap::FixedLegAccrEndDates "Fixed leg: JSON array text of each period's accrual end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegAccrRates "Fixed leg: JSON array text of each period's accrual rate (decimals)."
%feature("docstring") kez::MVanillaSwap::FixedLegAccrStartDates "Fixed leg: JSON array text of each period's accrual start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegAccrYearFrac "Fixed leg: JSON array text of each period's accrual year fraction."
%feature("docstring") kez::MVanillaSwap::FixedLegCFDates "Fixed leg: JSON array text of the cash-flow dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegCFTypes "Fixed leg: JSON array text of the cash-flow type names."
%feature("docstring") kez::MVanillaSwap::FixedLegCFs "Fixed leg: JSON array text of the cash-flow amounts (currency units; sign: negative paid)."
%feature("docstring") kez::MVanillaSwap::FixedLegCumPVs "Fixed leg: JSON array text of the cumulative present values (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegDiscountFactors "Fixed leg: JSON array text of the payment discount factors (fractions)."
%feature("docstring") kez::MVanillaSwap::FixedLegPVs "Fixed leg: JSON array text of each period's present value (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegPaymentDateYearFracs "Fixed leg: JSON array text of the years from the leg start to each payment date."
%feature("docstring") kez::MVanillaSwap::FixedLegPaymentDates "Fixed leg: JSON array text of the payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegPayments "Fixed leg: JSON array text of each period's payment amount (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegResetDates "Fixed leg: JSON array text of the reset (fixing) dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegResetDays "Fixed leg: JSON array text of each reset period's days."
%feature("docstring") kez::MVanillaSwap::FixedLegResetEndDates "Fixed leg: JSON array text of the reset period end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegResetRates "Fixed leg: JSON array text of the reset rates (decimals; the fixed rate on a fixed leg)."
%feature("docstring") kez::MVanillaSwap::FixedLegResetStartDates "Fixed leg: JSON array text of the reset period start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegResetYearFrac "Fixed leg: JSON array text of each reset period's year fraction."
%feature("docstring") kez::MVanillaSwap::FixedLegQuoteDates "Fixed leg: JSON array text of the index quote dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegQuoteRates "Fixed leg: JSON array text of the index quote rates (decimals)."
%feature("docstring") kez::MVanillaSwap::FixedLegQuoteTypes "Fixed leg: JSON array text of the index quote types."
%feature("docstring") kez::MVanillaSwap::FixedLegQuoteValueDates "Fixed leg: JSON array text of the index quote value dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FixedLegNotionals "Fixed leg: JSON array text of each period's notional (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegAmortAmounts "Fixed leg: JSON array text of each period's amortisation amount (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegResidualAmounts "Fixed leg: JSON array text of the notional left after each period (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegInterestPayments "Fixed leg: JSON array text of each period's interest payment (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegAccrued "Fixed leg: Accrued interest of the leg at the reference date (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegAnnuity "Fixed leg: Annuity of the leg: sum of notional x year fraction x discount factor (currency units per unit rate; x 0.0001 per basis point)."
%feature("docstring") kez::MVanillaSwap::FixedLegCumCF "Fixed leg: sum of its payment amounts (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegCumPV "Fixed leg: its NPV (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegDV01 "Fixed leg: DV01 of the leg: modified duration x notional / 10000 (currency units per basis point)."
%feature("docstring") kez::MVanillaSwap::FixedLegDuration "Fixed leg: Macaulay duration of the leg (years)."
%feature("docstring") kez::MVanillaSwap::FixedLegMDuration "Fixed leg: Modified duration of the leg (years): duration / (1 + par rate)."
%feature("docstring") kez::MVanillaSwap::FixedLegMarketValue "Fixed leg: Market value of the leg: present value of its periods plus the discounted final principal (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegNPV "Fixed leg: Net present value of the leg (currency units, signed by its side)."
%feature("docstring") kez::MVanillaSwap::FixedLegPV01 "Fixed leg: PV01 of the leg: change of its present value for a 1% (100 basis points) parallel move of the discount curve, from a +/-1bp central difference (currency units per 1%)."
%feature("docstring") kez::MVanillaSwap::FixedLegPVBP "Fixed leg: Change of the leg's present value when its rate (fixed rate or floating margin) rises by one basis point (currency units per basis point)."
%feature("docstring") kez::MVanillaSwap::FixedLegPremium "Fixed leg: Premium of the leg: sum of its period present values (currency units)."
%feature("docstring") kez::MVanillaSwap::FixedLegHasInitialExchange "Fixed leg: True when the leg exchanges principal at its start."
%feature("docstring") kez::MVanillaSwap::FixedLegFixInAdvance "Fixed leg: True when the floating leg fixes in advance."
%feature("docstring") kez::MVanillaSwap::FloatingLegAccrDays "Floating leg: JSON array text of each period's accrual days (numbers)."
%feature("docstring") kez::MVanillaSwap::FloatingLegAccrEndDates "Floating leg: JSON array text of each period's accrual end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegAccrRates "Floating leg: JSON array text of each period's accrual rate (decimals)."
%feature("docstring") kez::MVanillaSwap::FloatingLegAccrStartDates "Floating leg: JSON array text of each period's accrual start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegAccrYearFrac "Floating leg: JSON array text of each period's accrual year fraction."
%feature("docstring") kez::MVanillaSwap::FloatingLegCFDates "Floating leg: JSON array text of the cash-flow dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegCFTypes "Floating leg: JSON array text of the cash-flow type names."
%feature("docstring") kez::MVanillaSwap::FloatingLegCFs "Floating leg: JSON array text of the cash-flow amounts (currency units; sign: negative paid)."
%feature("docstring") kez::MVanillaSwap::FloatingLegCumPVs "Floating leg: JSON array text of the cumulative present values (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegDiscountFactors "Floating leg: JSON array text of the payment discount factors (fractions)."
%feature("docstring") kez::MVanillaSwap::FloatingLegPVs "Floating leg: JSON array text of each period's present value (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegPaymentDateYearFracs "Floating leg: JSON array text of the years from the leg start to each payment date."
%feature("docstring") kez::MVanillaSwap::FloatingLegPaymentDates "Floating leg: JSON array text of the payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegPayments "Floating leg: JSON array text of each period's payment amount (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegResetDates "Floating leg: JSON array text of the reset (fixing) dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegResetDays "Floating leg: JSON array text of each reset period's days."
%feature("docstring") kez::MVanillaSwap::FloatingLegResetEndDates "Floating leg: JSON array text of the reset period end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegResetRates "Floating leg: JSON array text of the reset rates (decimals; the fixed rate on a fixed leg)."
%feature("docstring") kez::MVanillaSwap::FloatingLegResetStartDates "Floating leg: JSON array text of the reset period start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegResetYearFrac "Floating leg: JSON array text of each reset period's year fraction."
%feature("docstring") kez::MVanillaSwap::FloatingLegQuoteDates "Floating leg: JSON array text of the index quote dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegQuoteRates "Floating leg: JSON array text of the index quote rates (decimals)."
%feature("docstring") kez::MVanillaSwap::FloatingLegQuoteTypes "Floating leg: JSON array text of the index quote types."
%feature("docstring") kez::MVanillaSwap::FloatingLegQuoteValueDates "Floating leg: JSON array text of the index quote value dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MVanillaSwap::FloatingLegNotionals "Floating leg: JSON array text of each period's notional (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegAmortAmounts "Floating leg: JSON array text of each period's amortisation amount (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegResidualAmounts "Floating leg: JSON array text of the notional left after each period (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegInterestPayments "Floating leg: JSON array text of each period's interest payment (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegAccrued "Floating leg: Accrued interest of the leg at the reference date (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegAnnuity "Floating leg: Annuity of the leg: sum of notional x year fraction x discount factor (currency units per unit rate; x 0.0001 per basis point)."
%feature("docstring") kez::MVanillaSwap::FloatingLegCumCF "Floating leg: sum of its payment amounts (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegCumPV "Floating leg: its NPV (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegDV01 "Floating leg: DV01 of the leg: modified duration x notional / 10000 (currency units per basis point)."
%feature("docstring") kez::MVanillaSwap::FloatingLegDuration "Floating leg: Macaulay duration of the leg (years)."
%feature("docstring") kez::MVanillaSwap::FloatingLegMDuration "Floating leg: Modified duration of the leg (years): duration / (1 + par rate)."
%feature("docstring") kez::MVanillaSwap::FloatingLegMarketValue "Floating leg: Market value of the leg: present value of its periods plus the discounted final principal (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegNPV "Floating leg: Net present value of the leg (currency units, signed by its side)."
%feature("docstring") kez::MVanillaSwap::FloatingLegPV01 "Floating leg: PV01 of the leg: change of its present value for a 1% (100 basis points) parallel move of the discount curve, from a +/-1bp central difference (currency units per 1%)."
%feature("docstring") kez::MVanillaSwap::FloatingLegPVBP "Floating leg: Change of the leg's present value when its rate (fixed rate or floating margin) rises by one basis point (currency units per basis point)."
%feature("docstring") kez::MVanillaSwap::FloatingLegPremium "Floating leg: Premium of the leg: sum of its period present values (currency units)."
%feature("docstring") kez::MVanillaSwap::FloatingLegHasInitialExchange "Floating leg: True when the leg exchanges principal at its start."
%feature("docstring") kez::MVanillaSwap::FloatingLegFixInAdvance "Floating leg: True when the floating leg fixes in advance."

%feature("docstring") kez::MBasisSwap
"Floating-against-floating basis swap of two rate conventions in one currency."
%feature("docstring") kez::MBasisSwap::MBasisSwap
"MBasisSwap(settlementDate, startDate, endDateOrTenor, baseConv, termConv, baseEstimationCurve,
baseDiscountCurve, termEstimationCurve, termDiscountCurve, calendar, notional=1000000.0, baseMargin=0.0,
termMargin=0.0, payReceive=-1, secondCalendar=None, basePastFixingDates=\"\", basePastFixingRates=\"\",
termPastFixingDates=\"\", termPastFixingRates=\"\")

endDateOrTenor: a tenor (\"5Y\") or an end date. Conventions, curves and calendars are handles
(MRateConvention / YieldCurve / MCalendar getHandler()). Margins are decimals (0.0005 is 5bp);
notional in currency units. payReceive: the base leg's side, " KEZ_PAYRECEIVE_CODES "; the term
leg takes the other. Past fixings: JSON arrays of dates and decimal rates, paired in order."
%feature("docstring") kez::MBasisSwap::NPV "Net present value of both legs (currency units)."
%feature("docstring") kez::MBasisSwap::Price "The same as NPV (currency units)."
%feature("docstring") kez::MBasisSwap::BaseLegPrice "Present value of the base leg (currency units)."
%feature("docstring") kez::MBasisSwap::TermLegPrice "Present value of the term leg (currency units)."
%feature("docstring") kez::MBasisSwap::BaseLegPaymentDates "JSON array text of the base leg's payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MBasisSwap::TermLegPaymentDates "JSON array text of the term leg's payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MBasisSwap::Cashflows "Cash-flow table as a JSON array text of rows: a title row, then per payment date \"YYYY-MM-DD\" and each leg's amount."
%feature("docstring") kez::MBasisSwap::SetBaseLegEstimationCurve "Gives the base leg a copy of the curve behind a YieldCurve handle for estimation."
%feature("docstring") kez::MBasisSwap::SetBaseLegDiscountCurve "Gives the base leg a copy of the curve behind a YieldCurve handle for discounting."
%feature("docstring") kez::MBasisSwap::SetTermLegEstimationCurve "Gives the term leg a copy of the curve behind a YieldCurve handle for estimation."
%feature("docstring") kez::MBasisSwap::SetTermLegDiscountCurve "Gives the term leg a copy of the curve behind a YieldCurve handle for discounting."
%feature("docstring") kez::MBasisSwap::SetPastFixingsBaseLeg "Sets the base leg's past fixings from a JSON object of date to decimal rate ({\"2025-01-02\": 0.021}); None or \"\" changes nothing."
%feature("docstring") kez::MBasisSwap::SetPastFixingsTermLeg "Sets the term leg's past fixings from a JSON object of date to decimal rate; None or \"\" changes nothing."
%feature("docstring") kez::MBasisSwap::getHandler "The swap's handle (recorded as BasisSwap) while this object lives."
%feature("docstring") kez::MBasisSwap::getInstance "This object itself."

%feature("docstring") kez::MCurrencySwapLeg
"One leg of a cross-currency swap: a description (terms only) or a full leg built from its dates."
%feature("docstring") kez::MCurrencySwapLeg::MCurrencySwapLeg
"Builds a currency-swap leg.

Fixed descriptions: (coupon, conventionName | convention handle, discountCurve, calendar, frequency=-1,
  principalExchange=True); (coupon, discountCurve, calendar, paymentFrequency, paymentDateRule,
  paymentDayCount, resetFrequency, resetDateRule, resetDayCount, principalExchange).
Fixed full leg: (referenceDate, startDate, maturityDate, rollDate, direction, notional, coupon,
  estimationCurve, discountCurve, calendar, paymentFrequency, ..., principalExchange).
Floating descriptions: (margin, paymentFrequency, paymentDateRule, paymentDayCount, paymentCalendar,
  resetFrequency, resetDateRule, resetDayCount, fixingFrequency, indexTenor, fixingDateRule,
  estimationCurve, discountCurve, fixingCalendar, fixInAdvance, fixDaysBackward, fixingMethod,
  fixingDates, fixingRates, principalExchange=False); (conventionName | convention handle,
  estimationCurve, discountCurve, fixingCalendar, fixingDates=\"\", fixingRates=\"\", frequency=-1,
  spread=0.0, principalExchange=True, collateralCurve=None, secondFlag=True, paymentCalendar=None).
Floating full leg: (referenceDate, startDate, maturityDate, rollDate, direction, notional, margin, ...).
coupon, margin and spread are decimals; notional in currency units; curves and calendars are handles.
principalExchange: in a swap, MXCurrencySwap's initialExchange and finalExchange decide the exchanges; a
swap with either flag True refuses a leg built with principalExchange False (ValueError naming it).
direction: " KEZ_PAYRECEIVE_CODES ". Frequencies (-1: the convention's): " KEZ_FREQUENCY_CODES ".
*DateRule: " KEZ_ROLLRULE_CODES ". *DayCount: " KEZ_DAYCOUNT_CODES ".
fixingMethod: " KEZ_FIXINGMETHOD_CODES "."

%feature("docstring") kez::MCurrencySwapLeg::AccrDays "JSON array text of each period's accrual days (numbers)."
%feature("docstring") kez::MCurrencySwapLeg::AccrEndDates "JSON array text of each period's accrual end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCurrencySwapLeg::AccrRates "JSON array text of each period's accrual rate (decimals)."
%feature("docstring") kez::MCurrencySwapLeg::AccrStartDates "JSON array text of each period's accrual start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCurrencySwapLeg::AccrYearFrac "JSON array text of each period's accrual year fraction."
%feature("docstring") kez::MCurrencySwapLeg::CFs "JSON array text of the cash-flow amounts (currency units; sign: negative paid)."
%feature("docstring") kez::MCurrencySwapLeg::CumPVs "JSON array text of the cumulative present values (currency units)."
%feature("docstring") kez::MCurrencySwapLeg::DiscountFactors "JSON array text of the payment discount factors (fractions)."
%feature("docstring") kez::MCurrencySwapLeg::PVs "JSON array text of each period's present value (currency units)."
%feature("docstring") kez::MCurrencySwapLeg::PaymentDateYearFracs "JSON array text of the years from the leg start to each payment date."
%feature("docstring") kez::MCurrencySwapLeg::PaymentDates "JSON array text of the payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCurrencySwapLeg::Payments "JSON array text of each period's payment amount (currency units)."
%feature("docstring") kez::MCurrencySwapLeg::QuoteDates "JSON array text of the index quote dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCurrencySwapLeg::QuoteRates "JSON array text of the index quote rates (decimals)."
%feature("docstring") kez::MCurrencySwapLeg::QuoteTypes "JSON array text of the index quote types."
%feature("docstring") kez::MCurrencySwapLeg::QuoteValueDates "JSON array text of the index quote value dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCurrencySwapLeg::ResetDates "JSON array text of the reset (fixing) dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCurrencySwapLeg::ResetDays "JSON array text of each reset period's days."
%feature("docstring") kez::MCurrencySwapLeg::ResetEndDates "JSON array text of the reset period end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCurrencySwapLeg::ResetRates "JSON array text of the reset rates (decimals; the fixed rate on a fixed leg)."
%feature("docstring") kez::MCurrencySwapLeg::ResetStartDates "JSON array text of the reset period start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCurrencySwapLeg::ResetYearFrac "JSON array text of each reset period's year fraction."
%feature("docstring") kez::MCurrencySwapLeg::Annuity "Annuity of the leg: sum of notional x year fraction x discount factor (currency units per unit rate; x 0.0001 per basis point)."
%feature("docstring") kez::MCurrencySwapLeg::CumCF "Cumulative cash flow figure of the leg."
%feature("docstring") kez::MCurrencySwapLeg::CumPV "Cumulative present value of the leg (currency units)."
%feature("docstring") kez::MCurrencySwapLeg::MarketValue "Market value of the leg: present value of its periods plus the discounted final principal (currency units)."
%feature("docstring") kez::MCurrencySwapLeg::NPV "Net present value of the leg (currency units, signed by its side)."
%feature("docstring") kez::MCurrencySwapLeg::Duration "Macaulay duration of the leg (years)."
%feature("docstring") kez::MCurrencySwapLeg::Premium "Premium of the leg as a percentage of its notional (percent)."
%feature("docstring") kez::MCurrencySwapLeg::PV01 "PV01 of the leg (currency units per 1% parallel move of its discount curve)."
%feature("docstring") kez::MCurrencySwapLeg::MDuration "0.0: no modified duration is computed for a currency-swap leg."
%feature("docstring") kez::MCurrencySwapLeg::isFloatingLeg "True for a floating leg."
%feature("docstring") kez::MCurrencySwapLeg::isFullLeg "True for a leg built from its dates, False for a description."
%feature("docstring") kez::MCurrencySwapLeg::getHandler "The leg's handle (recorded as CurrencySwapLeg) while this object lives."
%feature("docstring") kez::MCurrencySwapLeg::getInstance "This object itself."

%feature("docstring") kez::MXCurrencySwap
"Cross-currency swap of a base leg and a term leg (MCurrencySwapLeg), converted at an FX rate or
along FX forward points. Figures take inTermCurrency: True in the term currency, False in the base."
%feature("docstring") kez::MXCurrencySwap::MXCurrencySwap
"MXCurrencySwap(referenceDate, startDate, maturityDate, [rollDate,] notional, baseLeg, termLeg,
direction, fxRate, [fxForwardPointsCurve,] initialExchange=False, finalExchange=False,
[maturityFxRate=0.0])

notional: base-currency units; baseLeg, termLeg: MCurrencySwapLeg objects (handles are refused);
direction: the base leg's side, " KEZ_PAYRECEIVE_CODES "; fxRate: term-currency units per base unit;
fxForwardPointsCurve: MFXForwardPointsCurve; the two flags exchange principal at start and maturity
and decide it for both legs: with either True, a leg built with principalExchange False is refused
(ValueError naming principalExchange). maturityFxRate: 0 or fxRate (the final exchange is converted at
fxRate); any other value raises ValueError naming maturityFxRate."
%feature("docstring") kez::MXCurrencySwap::Accrued "Accrued interest of both legs (currency units; term currency when inTermCurrency)."
%feature("docstring") kez::MXCurrencySwap::Annuity "The base leg's annuity in its own currency (currency units per unit rate)."
%feature("docstring") kez::MXCurrencySwap::AnnuityBp "Annuity of the term leg (termLeg True) or the base leg per basis point (currency units)."
%feature("docstring") kez::MXCurrencySwap::PVBP "Value change of the chosen leg (termLeg True: term) for one basis point of its rate (currency units)."
%feature("docstring") kez::MXCurrencySwap::DV01 "The base leg's value change for a 1 % (0.01) rise of its curves, divided by
10,000 (currency units per 0.01 basis point); XCurrencySwapAdapter's DV01 record is 100 times this, per basis point."
%feature("docstring") kez::MXCurrencySwap::DV01Bp "The term leg's annuity per basis point (currency units)."
%feature("docstring") kez::MXCurrencySwap::Duration "Duration of the swap (years)."
%feature("docstring") kez::MXCurrencySwap::MDuration "0.0: no modified duration is computed for a cross-currency swap."
%feature("docstring") kez::MXCurrencySwap::MarketValue "Market value of both legs with principal (term currency when inTermCurrency, else base)."
%feature("docstring") kez::MXCurrencySwap::NPV "Net present value of the swap (term currency when inTermCurrency True, else base currency)."
%feature("docstring") kez::MXCurrencySwap::PV01 "The fixed legs' annuities per basis point, signed by the direction (currency units)."
%feature("docstring") kez::MXCurrencySwap::ParCoupon "Fixed coupon (decimal) of the chosen leg (baseLeg True: base) that prices the swap to 0; zeroOtherLeg sets the other leg's rate to 0 first."
%feature("docstring") kez::MXCurrencySwap::ParSpread "Margin (decimal) of the chosen floating leg that prices the swap to 0."
%feature("docstring") kez::MXCurrencySwap::Premium "NPV per unit of notional (fraction)."
%feature("docstring") kez::MXCurrencySwap::PNL "0.0; the dates are not read."
%feature("docstring") kez::MXCurrencySwap::SumDelta "0.0."
%feature("docstring") kez::MXCurrencySwap::SetPastFixingsBaseLeg "Sets the base leg's past fixings from a JSON object of date to decimal rate; lag business days on calendar (handle); None or \"\" changes nothing."
%feature("docstring") kez::MXCurrencySwap::SetPastFixingsTermLeg "Sets the term leg's past fixings from a JSON object of date to decimal rate; lag business days on calendar (handle); None or \"\" changes nothing."
%feature("docstring") kez::MXCurrencySwap::getHandler "The swap's handle (recorded as XCurrencySwap) while this object lives."
%feature("docstring") kez::MXCurrencySwap::getInstance "This object itself."

%feature("docstring") kez::MXCurrencySwap::BaseLegAccrDays "Base leg: JSON array text of each period's accrual days (numbers)."
%feature("docstring") kez::MXCurrencySwap::BaseLegAccrEndDates "Base leg: JSON array text of each period's accrual end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegAccrRates "Base leg: JSON array text of each period's accrual rate (decimals)."
%feature("docstring") kez::MXCurrencySwap::BaseLegAccrStartDates "Base leg: JSON array text of each period's accrual start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegAccrYearFrac "Base leg: JSON array text of each period's accrual year fraction."
%feature("docstring") kez::MXCurrencySwap::BaseLegCFDates "Base leg: JSON array text of the cash-flow dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegCFTypes "Base leg: JSON array text of the cash-flow type names."
%feature("docstring") kez::MXCurrencySwap::BaseLegCFs "Base leg: JSON array text of the cash-flow amounts (currency units; sign: negative paid). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegCumPVs "Base leg: JSON array text of the cumulative present values (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegDiscountFactors "Base leg: JSON array text of the payment discount factors (fractions)."
%feature("docstring") kez::MXCurrencySwap::BaseLegPVs "Base leg: JSON array text of each period's present value (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegPaymentDateYearFracs "Base leg: JSON array text of the years from the leg start to each payment date."
%feature("docstring") kez::MXCurrencySwap::BaseLegPaymentDates "Base leg: JSON array text of the payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegPayments "Base leg: JSON array text of each period's payment amount (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegResetDates "Base leg: JSON array text of the reset (fixing) dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegResetDays "Base leg: JSON array text of each reset period's days."
%feature("docstring") kez::MXCurrencySwap::BaseLegResetEndDates "Base leg: JSON array text of the reset period end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegResetRates "Base leg: JSON array text of the reset rates (decimals; the fixed rate on a fixed leg)."
%feature("docstring") kez::MXCurrencySwap::BaseLegResetStartDates "Base leg: JSON array text of the reset period start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegResetYearFrac "Base leg: JSON array text of each reset period's year fraction."
%feature("docstring") kez::MXCurrencySwap::BaseLegQuoteDates "Base leg: JSON array text of the index quote dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegQuoteRates "Base leg: JSON array text of the index quote rates (decimals)."
%feature("docstring") kez::MXCurrencySwap::BaseLegQuoteTypes "Base leg: JSON array text of the index quote types."
%feature("docstring") kez::MXCurrencySwap::BaseLegQuoteValueDates "Base leg: JSON array text of the index quote value dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::BaseLegNotionals "Base leg: JSON array text of each period's notional (currency units)."
%feature("docstring") kez::MXCurrencySwap::BaseLegAmortAmounts "Base leg: JSON array text of each period's amortisation amount (currency units)."
%feature("docstring") kez::MXCurrencySwap::BaseLegResidualAmounts "Base leg: JSON array text of the notional left after each period (currency units)."
%feature("docstring") kez::MXCurrencySwap::BaseLegInterestPayments "Base leg: JSON array text of each period's interest payment (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegDiscountAdjustmentFactors "Base leg: JSON array text of the discount adjustment factor of each payment."
%feature("docstring") kez::MXCurrencySwap::BaseLegDiscountFactorsUnadjusted "Base leg: JSON array text of the discount factors before adjustment."
%feature("docstring") kez::MXCurrencySwap::BaseLegFxRates "Base leg: JSON array text of the FX rate applied to each payment. inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegAccrued "Base leg: Accrued interest of the leg at the reference date (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegAnnuity "Base leg: Annuity of the leg: sum of notional x year fraction x discount factor (currency units per unit rate; x 0.0001 per basis point). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegCumCF "Base leg: Cumulative cash flow figure of the leg. inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegCumPV "Base leg: Cumulative present value of the leg (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegDuration "Base leg: Macaulay duration of the leg (years)."
%feature("docstring") kez::MXCurrencySwap::BaseLegMDuration "Base leg: Modified duration of the leg (years): duration / (1 + par rate)."
%feature("docstring") kez::MXCurrencySwap::BaseLegMarketValue "Base leg: Market value of the leg: present value of its periods plus the discounted final principal (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegNPV "Base leg: Net present value of the leg (currency units, signed by its side). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegPV01 "Base leg: PV01 of the leg: change of its present value for a 1% (100 basis points) parallel move of the discount curve, from a +/-1bp central difference (currency units per 1%)."
%feature("docstring") kez::MXCurrencySwap::BaseLegPremium "Base leg: Premium of the leg: sum of its period present values (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::BaseLegIsFloatingLeg "Base leg: True for a floating leg."
%feature("docstring") kez::MXCurrencySwap::BaseLegIsFullLeg "Base leg: True for a leg built from its dates."
%feature("docstring") kez::MXCurrencySwap::TermLegAccrDays "Term leg: JSON array text of each period's accrual days (numbers)."
%feature("docstring") kez::MXCurrencySwap::TermLegAccrEndDates "Term leg: JSON array text of each period's accrual end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegAccrRates "Term leg: JSON array text of each period's accrual rate (decimals)."
%feature("docstring") kez::MXCurrencySwap::TermLegAccrStartDates "Term leg: JSON array text of each period's accrual start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegAccrYearFrac "Term leg: JSON array text of each period's accrual year fraction."
%feature("docstring") kez::MXCurrencySwap::TermLegCFDates "Term leg: JSON array text of the cash-flow dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegCFTypes "Term leg: JSON array text of the cash-flow type names."
%feature("docstring") kez::MXCurrencySwap::TermLegCFs "Term leg: JSON array text of the cash-flow amounts (currency units; sign: negative paid). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegCumPVs "Term leg: JSON array text of the cumulative present values (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegDiscountFactors "Term leg: JSON array text of the payment discount factors (fractions)."
%feature("docstring") kez::MXCurrencySwap::TermLegPVs "Term leg: JSON array text of each period's present value (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegPaymentDateYearFracs "Term leg: JSON array text of the years from the leg start to each payment date."
%feature("docstring") kez::MXCurrencySwap::TermLegPaymentDates "Term leg: JSON array text of the payment dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegPayments "Term leg: JSON array text of each period's payment amount (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegResetDates "Term leg: JSON array text of the reset (fixing) dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegResetDays "Term leg: JSON array text of each reset period's days."
%feature("docstring") kez::MXCurrencySwap::TermLegResetEndDates "Term leg: JSON array text of the reset period end dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegResetRates "Term leg: JSON array text of the reset rates (decimals; the fixed rate on a fixed leg)."
%feature("docstring") kez::MXCurrencySwap::TermLegResetStartDates "Term leg: JSON array text of the reset period start dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegResetYearFrac "Term leg: JSON array text of each reset period's year fraction."
%feature("docstring") kez::MXCurrencySwap::TermLegQuoteDates "Term leg: JSON array text of the index quote dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegQuoteRates "Term leg: JSON array text of the index quote rates (decimals)."
%feature("docstring") kez::MXCurrencySwap::TermLegQuoteTypes "Term leg: JSON array text of the index quote types."
%feature("docstring") kez::MXCurrencySwap::TermLegQuoteValueDates "Term leg: JSON array text of the index quote value dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MXCurrencySwap::TermLegNotionals "Term leg: JSON array text of each period's notional (currency units)."
%feature("docstring") kez::MXCurrencySwap::TermLegAmortAmounts "Term leg: JSON array text of each period's amortisation amount (currency units)."
%feature("docstring") kez::MXCurrencySwap::TermLegResidualAmounts "Term leg: JSON array text of the notional left after each period (currency units)."
%feature("docstring") kez::MXCurrencySwap::TermLegInterestPayments "Term leg: JSON array text of each period's interest payment (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegDiscountAdjustmentFactors "Term leg: JSON array text of the discount adjustment factor of each payment."
%feature("docstring") kez::MXCurrencySwap::TermLegDiscountFactorsUnadjusted "Term leg: JSON array text of the discount factors before adjustment."
%feature("docstring") kez::MXCurrencySwap::TermLegFxRates "Term leg: JSON array text of the FX rate applied to each payment. inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegAccrued "Term leg: Accrued interest of the leg at the reference date (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegAnnuity "Term leg: Annuity of the leg: sum of notional x year fraction x discount factor (currency units per unit rate; x 0.0001 per basis point). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegCumCF "Term leg: Cumulative cash flow figure of the leg. inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegCumPV "Term leg: Cumulative present value of the leg (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegDuration "Term leg: Macaulay duration of the leg (years)."
%feature("docstring") kez::MXCurrencySwap::TermLegMDuration "Term leg: Modified duration of the leg (years): duration / (1 + par rate)."
%feature("docstring") kez::MXCurrencySwap::TermLegMarketValue "Term leg: Market value of the leg: present value of its periods plus the discounted final principal (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegNPV "Term leg: Net present value of the leg (currency units, signed by its side). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegPV01 "Term leg: PV01 of the leg: change of its present value for a 1% (100 basis points) parallel move of the discount curve, from a +/-1bp central difference (currency units per 1%)."
%feature("docstring") kez::MXCurrencySwap::TermLegPremium "Term leg: Premium of the leg: sum of its period present values (currency units). inTermCurrency: True in term-currency units, False in base-currency units."
%feature("docstring") kez::MXCurrencySwap::TermLegIsFloatingLeg "Term leg: True for a floating leg."
%feature("docstring") kez::MXCurrencySwap::TermLegIsFullLeg "Term leg: True for a leg built from its dates."
