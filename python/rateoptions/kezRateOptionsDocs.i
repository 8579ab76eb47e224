// Docstrings of the cap volatility stripping, caps and caplets, the swaption cube and the Black-76
// swaption.

%feature("docstring") kez::MCapVolStripping
"Caplet volatilities stripped from a grid of cap quotes (cap terms by strikes) on a forward and a
discount curve; queried by maturity date and strike. Caps (MCapFloor) take it by handle.

Volatilities in and out are decimals (0.20 for 20%), strikes are rates as decimals (0.03 for 3%);
a strike from 1 up is read as a futures-style price, the rate being (100 - K) / 100."

%feature("docstring") kez::MCapVolStripping::MCapVolStripping
"MCapVolStripping(referenceDate, startLag, fixingLag, capletTenor, strikes, capTerms, marketQuotes,
forwardCurve, discountCurve, calendar, dayCounter, payAtStart, quotationType, volTable,
timeInterpolation, strippingMethod, etoCount)

startLag, fixingLag: period texts (\"2D\") counted in business days of the calendar: reference date to
  the caps' start, and caplet fixing before caplet start.
capletTenor: the caplet period (\"3M\"). Caplet i starts at the start plus i tenors, rolled
  ModifiedFollowing, and ends a tenor later (ModifiedFollowing); the end moves to its month's last
  calendar day only when the start is the last calendar day of its month: a start on a month's last
  business day that is not its last day (Friday 28 February 2020) keeps its day of month, where
  QuantLib's end-of-month advance goes to the last business day.
strikes: JSON array of strikes (decimal rates), each once (a strike given twice raises ValueError);
  capTerms: JSON array of cap terms ('[\"1Y\",\"2Y\"]'), increasing, at least 3 of each.
marketQuotes: JSON array of rows, one per strike, each with one quote per cap term: par-yield
  volatilities as decimals (quotationType 0) or percentage premiums (quotationType 3).
forwardCurve, discountCurve: YieldCurve handles (MYieldCurve/MSwapCurve getHandler()), copied;
calendar: MCalendar handle.
dayCounter: the caplets' accrual basis, " KEZ_DAYCOUNT_CODES "; volatility times
  always run on Act365Fixed.
payAtStart: 1 each caplet pays at its start, 0 at its end.
quotationType: 0 par-yield volatility, 3 percentage premium; other values are refused.
volTable: the stripped table the queries read: 0 yield vol, 1 yield vol forward, 2 yield vol forward
  time, 3 yield variance, 4 price vol, 5 price vol forward, 6 price vol forward time, 7 price variance.
timeInterpolation: interpolation across maturities, " KEZ_INTERPOLATION_CODES ".
strippingMethod: 0 Newton, 1 bootstrap.
etoCount: must be 0 (no exchange-traded part).
Errors met first: ValueError \"MCapVolStripping: forwardCurve is null\" for a None handle; RuntimeError
\"Quotation Type only support Par Yield Volatility or Percentage Premium!\", \"Wrong stripping method\",
\"Market Quote Size (CapTermSize) must > 2\" (a row or column too short), \"Market Quotes size must be
CapTermSize x StrikeSize!\", or an error naming the cap whose quote cannot be repriced from positive
caplet volatilities. Every quoted cap is repriced from the stripped caplet volatilities to within
a relative 1e-10 of its price (on the caplet schedule above) or the strip raises naming it."

%feature("docstring") kez::MCapVolStripping::YieldVolAtTandK "Caplet yield volatility (decimal, 0.20 for 20%) at the maturity date text and strike K (decimal rate; from 1 up a price)."
%feature("docstring") kez::MCapVolStripping::PriceVolAtTandK "Caplet price volatility (decimal) at the maturity date text and strike K (decimal rate; from 1 up a price)."
%feature("docstring") kez::MCapVolStripping::YieldATMVolAtT "At-the-money caplet yield volatility (decimal) at the maturity date text."
%feature("docstring") kez::MCapVolStripping::PriceATMVolAtT "At-the-money caplet price volatility (decimal) at the maturity date text."
%feature("docstring") kez::MCapVolStripping::ATMRate "At-the-money rate (decimal) at the date text."
%feature("docstring") kez::MCapVolStripping::FairSwapRate "Fair rate (decimal) of a swap paying every caplet period from d2 to d3 (date texts; d1 the valuation date)."
%feature("docstring") kez::MCapVolStripping::SpreadAtTAndK "Volatility at (maturity, K) less the at-the-money volatility (decimal)."
%feature("docstring") kez::MCapVolStripping::getHandler "The stripping's handle (recorded as CapVolStripping), which MCapFloor takes."

%feature("docstring") kez::MCapFloor
"Cap or floor priced caplet by caplet on stripped volatilities (MCapVolStripping). Its one curve both
projects the caplets' forwards and discounts each caplet from its payment date: Price() is the PV."
%feature("docstring") kez::MCapFloor::MCapFloor
"MCapFloor(type, tenorBaseDate, startDate, maturityTenor, frequency, strike, paymentType, capletFlag,
discountCurve, capVolStripping, unused, dayCounter, notional, calendar)

type: 1 cap, 0 floor. The end date is tenorBaseDate + maturityTenor (\"5Y\"), Modified Following.
frequency: caplet frequency, " KEZ_FREQUENCY_CODES ".
strike: decimal rate (0.03 for 3%). paymentType: 1 pays each caplet at its start, 0 at its end.
capletFlag: True prices on price volatility. discountCurve: MYieldCurve or YieldCurve handle; the
caplets' forward rates are read off it and each caplet is discounted on it to its payment date.
capVolStripping: MCapVolStripping.getHandler(). unused: pass 0.
dayCounter: " KEZ_DAYCOUNT_CODES ". notional: currency units. calendar: MCalendar or handle.
Other forms: (tenorBaseDate, startDate, maturityTenor, type, ...), (firstDate, startDate, endDate,
type, ...) with an end date, and (handle) taking over a cap from nobody.
Errors: ValueError for a None handle and for a non-finite strike or notional; RuntimeError \"MCapFloor:
capVolStripping type error! Expected CapVolStripping*\" for a handle of another class."
%feature("docstring") kez::MCapFloor::Price "PV of the cap or floor (currency units of the notional): the sum over caplets of
notional x accrual x DF(payment date) x Black(forward, strike, vol, time to the period start)."
%feature("docstring") kez::MCapFloor::SpotDelta "Sum of the caplets' spot deltas: derivatives of the PV in the forward rate (forward delta x the
payment date's discount factor)."
%feature("docstring") kez::MCapFloor::SpotGamma "Sum of the caplets' spot gammas (of the PV, on the payment date's discount factor)."
%feature("docstring") kez::MCapFloor::SpotVega "Sum of the caplets' spot vegas: of the PV, on the payment date's discount factor (per unit
volatility: divide by 100 for one vol point)."
%feature("docstring") kez::MCapFloor::FwdDelta "Sum of the caplets' forward deltas (of the undiscounted value)."
%feature("docstring") kez::MCapFloor::FwdGamma "Sum of the caplets' forward gammas (of the undiscounted value)."
%feature("docstring") kez::MCapFloor::FwdVega "Sum of the caplets' forward vegas (of the undiscounted value, per unit volatility)."
%feature("docstring") kez::MCapFloor::ExpiryDates "JSON array text of the caplets' expiry dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCapFloor::MaturityDates "JSON array text of the caplets' maturity dates (\"YYYY/MM/DD\")."
%feature("docstring") kez::MCapFloor::GetNumCaplets "Number of caplets (int)."
%feature("docstring") kez::MCapFloor::GetCaplet "Handle of a new copy of caplet index (0 .. GetNumCaplets() - 1; IndexError outside), for MCapletFloorlet(handle)."
%feature("docstring") kez::MCapFloor::getHandler "The cap's handle (recorded as CapFloor)."

%feature("docstring") kez::MCapletFloorlet "One caplet or floorlet priced with Black-76; its curve projects the forward and discounts the
payoff from the payment date (Price() is the PV)."
%feature("docstring") kez::MCapletFloorlet::MCapletFloorlet
"MCapletFloorlet(firstDate, yieldCurve, type, strike, volatility, startDate, endDate, payAtStart,
priceVolatility, dayCounter, notional), or MCapletFloorlet(handle) for MCapFloor.GetCaplet(i).

type: 1 caplet, other floorlet; yieldCurve: YieldCurve handle; strike decimal rate; volatility decimal
(0.2 for 20%); dayCounter: " KEZ_DAYCOUNT_CODES "; notional currency units; firstDate takes no part."
%feature("docstring") kez::MCapletFloorlet::Price "PV (currency units): notional x accrual x DF(payment date) x Black on the
curve's forward; a price-volatility caplet paid at the end is its bond option discounted from the
period start, the same value."
%feature("docstring") kez::MCapletFloorlet::SpotDelta "Spot delta: of the PV, forward delta x the payment date's discount factor."
%feature("docstring") kez::MCapletFloorlet::SpotGamma "Spot gamma: of the PV, forward gamma x the payment date's discount factor."
%feature("docstring") kez::MCapletFloorlet::SpotVega "Spot vega: of the PV, on the payment date's discount factor (per unit volatility)."
%feature("docstring") kez::MCapletFloorlet::FwdDelta "Forward delta of the Black kernel (of the undiscounted value)."
%feature("docstring") kez::MCapletFloorlet::FwdGamma "Forward gamma of the Black kernel (of the undiscounted value)."
%feature("docstring") kez::MCapletFloorlet::FwdVega "Forward vega x accrual, of the undiscounted value (per unit volatility)."
%feature("docstring") kez::MCapletFloorlet::ValueDate "Value date as text \"YYYY-MM-DD\" (\"\" for none)."
%feature("docstring") kez::MCapletFloorlet::FixingDate "Fixing date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCapletFloorlet::ExpiryDate "Expiry date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCapletFloorlet::MaturityDate "Maturity date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCapletFloorlet::PaymentDate "Payment date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCapletFloorlet::CalcStartDate "Accrual start date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCapletFloorlet::CalcEndDate "Accrual end date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCapletFloorlet::RateStartDate "Rate period start date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCapletFloorlet::RateEndDate "Rate period end date as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCapletFloorlet::getHandler "The caplet's handle (recorded as CapletFloorlet)."

%feature("docstring") kez::MSwaptionCube
"Swaption volatility cube: at-the-money volatilities by expiry and maturity plus smiles by strike
spread. Volatilities are in percent (20 for 20%); strike spreads in basis points."
%feature("docstring") kez::MSwaptionCube::MSwaptionCube
"MSwaptionCube(referenceDate, smileLabels, strikeSpreads, smileVols, expiries, maturities, atmVols,
useSpread, strikeInterpolation, maturityInterpolation, dayCounter, calendar, fixedFrequency,
indexFrequency, floatFrequency, yieldCurve, ..., relativeSmile=False)

smileLabels: JSON array of \"1Y X 5Y\" labels; strikeSpreads: JSON array in basis points;
smileVols: JSON array of rows (percent); expiries, maturities: JSON arrays of tenors; atmVols: JSON
array of expiry rows (percent). strikeInterpolation: 0 linear, 1 SABR; maturityInterpolation: 2
linear. dayCounter: " KEZ_DAYCOUNT_CODES ". Frequencies: " KEZ_FREQUENCY_CODES ".
calendar, yieldCurve: handles. relativeSmile: smile entries are differences from the zero-spread one.
The eight settings in \"...\", ignoredSetting1 to ignoredSetting8 (ints: ignoredSetting1, ignoredSetting4, ignoredSetting5,
ignoredSetting6; the others floats), are accepted and not read.
A missing volatility is NaN (or 0 in a smile); negative or infinite volatilities are refused.
Convention form: (..., strikeInterpolation, maturityInterpolation, convention, calendar, curveA,
curveB, curveC, relativeSmile=False), all handles."
%feature("docstring") kez::MSwaptionCube::atmStrike "At-the-money (forward swap) rate, decimal, for an expiry date and a maturity (date, or tenor from the expiry when maturityIsTenor)."
%feature("docstring") kez::MSwaptionCube::atmVol "At-the-money volatility (percent) for an expiry date and a maturity."
%feature("docstring") kez::MSwaptionCube::getVol "Volatility (percent) at an absolute strike (decimal rate), expiry and maturity. Raises, naming
the point, where the grids extrapolate below zero, where a SABR smile has no value (a strike or forward at
or below zero) and where the SABR fit cannot give back the smile's quotes."
%feature("docstring") kez::MSwaptionCube::volCube "Volatilities (percent) at atmStrike + spread / 10000 per expiry tenor, maturity tenor and spread (bp), as a JSON array text of expiry rows of maturity rows; no arguments: the cube's own grid."
%feature("docstring") kez::MSwaptionCube::getHandler "The cube's handle (recorded as SwaptionCube)."

%feature("docstring") kez::MBlack76Swaption "European swaption on a vanilla swap, priced with Black-76."
%feature("docstring") kez::MBlack76Swaption::MBlack76Swaption
"MBlack76Swaption(underlyingSwap, expiryDate, volatility, settlementDate, unused, payReceive, strike,
pricingSwitch, notional, estimationCurve, discountingCurve)

underlyingSwap: MVanillaSwap or its handle; volatility decimal (0.25 for 25%); payReceive: -1 payer,
1 receiver (the option bought or sold); strike decimal (NaN: the swap's fixed rate); notional currency
units, positive for the holder of the option, negative for its writer; curves MSwapCurve or
handles (a curve without pillars takes the swap's). The settlement date must come before the expiry,
and the expiry not after the start of the swap it delivers (ValueError naming expiryDate).
Short form: (underlyingSwap, expiryDate, volatility, volatilityGiven, payReceive, settlementDate,
pricingSwitch): at the swap's fixed rate on notional 1."
%feature("docstring") kez::MBlack76Swaption::Price "Black-76 value per unit of notional: fixed-leg annuity x Black(F, K, sigma, T) (fraction of notional)."
%feature("docstring") kez::MBlack76Swaption::NPV "Value of the position to its holder: notional x Price (currency units). payReceive picks the option (-1 payer, 1 receiver); a bought option (notional > 0) is worth its positive premium, a sold one (notional < 0) -1 x that. Every Greek below is the holder's in the same way (a bought option's vega is positive, a sold one's negative)."
%feature("docstring") kez::MBlack76Swaption::PV01 "Sum of the bucketed value changes for a one-basis-point bump of the swap curve (currency units per basis point)."
%feature("docstring") kez::MBlack76Swaption::DV01 "Value change for a one-basis-point fall of the estimation curve, central difference (currency units per basis point)."
%feature("docstring") kez::MBlack76Swaption::Delta "Value change per unit parallel move of the estimation curve (currency units per 1.00; x 0.0001 per basis point)."
%feature("docstring") kez::MBlack76Swaption::Gamma "Second derivative of the value to a parallel move of the estimation curve (per unit squared)."
%feature("docstring") kez::MBlack76Swaption::Vega "Value change for one volatility point (0.01) (currency units)."
%feature("docstring") kez::MBlack76Swaption::Vanna "Refused: needs a volatility surface and a curve set (raises RuntimeError)."
%feature("docstring") kez::MBlack76Swaption::Vomma "Change of vega for one volatility point (currency units)."
%feature("docstring") kez::MBlack76Swaption::Theta "Value change over one day (currency units per day)."
%feature("docstring") kez::MBlack76Swaption::getHandler "The swaption's handle (recorded as Black76Swaption)."
%feature("docstring") kez::MBlack76Swaption::buildShort "Internal step of the short constructor forms; not for direct use."

%feature("docstring") kez::MBDTData
"Input record of a Black-Derman-Toy tree: dated yields and volatilities, passed to MBDTTree as its
handle (getHandler())."
%feature("docstring") kez::MBDTData::MBDTData
"MBDTData(dates, rates, volatilities, yieldKind, volatilityKind)

dates: JSON array of dates; rates: JSON array of yields (decimals); volatilities: JSON array of yield
volatilities (decimals), all three of one length (else RuntimeError \"date, rate, and date size should
be equal!\"). yieldKind: 0 zero-coupon yields, any other par-bond yields. volatilityKind: 0 a constant
short-rate volatility, 2 par-bond volatilities, any other zero-coupon volatilities."
%feature("docstring") kez::MBDTData::getHandler "The record's handle (recorded as BDTData while this object lives)."
%feature("docstring") kez::MBDTTree
"Black-Derman-Toy lattice for a bond with an embedded option, valued when it is built. Prices are in
the units of the redemption value; rates, volatilities and spreads decimals. The tree copies the
record or curve it is given."
%feature("docstring") kez::MBDTTree::MBDTTree
"MBDTTree(couponRate, couponFrequency, valuationDate, maturityDate, optionType, embeddedOption,
  redemptionValue, exercisePrices, exerciseDates, bdtData, shortRate, shortRateVolatility,
  minimumLocalVolatility, weight, optionAdjustedSpread, latticePoints, dayCounter)
MBDTTree(couponRate, couponFrequency, valuationDate, maturityDate, optionType, embeddedOption,
  redemptionValue, exercisePrices, exerciseDates, yieldCurve, minimumLocalVolatility, weight,
  optionAdjustedSpread, latticePoints, dayCounter, setting1, setting2, setting3, setting4, setting5)

couponFrequency: " KEZ_FREQUENCY_CODES ". optionType: 0 put (the bondholder's), 1 call (the issuer's).
embeddedOption: False values the option on the bond; True rolls the bond back without exercising
any option, so that OptionPrice() is the whole bond and Price() is 0. exercisePrices and exerciseDates:
JSON arrays of one length. bdtData: an MBDTData handle (else RuntimeError \"MBDTTree: bdtData type
error! Expected BDTData*\"); yieldCurve: a YieldCurve handle. weight: of the yield fit against the
volatility fit. latticePoints: at most 200. dayCounter: " KEZ_DAYCOUNT_CODES ". The five settings are
kept and not read."
%feature("docstring") kez::MBDTTree::Price "The bond with its option: OptionFreePrice() - OptionPrice() (a callable bond below, a puttable bond above the straight bond); 0 with embeddedOption."
%feature("docstring") kez::MBDTTree::OptionPrice "The option's value, signed as it enters Price(): a call counts positive, a put (owned by the bondholder) negative, so that the put is worth -OptionPrice(); with embeddedOption the whole bond."
%feature("docstring") kez::MBDTTree::OptionFreePrice "The straight bond's value."
%feature("docstring") kez::MBDTTree::OptionAdjustSpread "The tree spread (decimal) at which the straight value is the price, searched to the tolerance in at most maxIterations steps; -1 when no spread in [-0.9, 0.9] gives it."
%feature("docstring") kez::MBDTTree::BinaryTreeDiscountSpread "The tree spread (decimal) at which the value net of the option is the price, searched to the tolerance in at most maxIterations steps; -1 as OptionAdjustSpread."
%feature("docstring") kez::MBDTTree::Duration "Spread duration (years) at the price, the spread bumped by bump (decimal); the spread is searched as OptionAdjustSpread does (tolerance, at most maxIterations steps)."
%feature("docstring") kez::MBDTTree::Convexity "Spread convexity at the price, the spread bumped by bump (decimal); the spread is searched as OptionAdjustSpread does (tolerance, at most maxIterations steps)."
%feature("docstring") kez::MBDTTree::PVBP "Value change per basis point of spread at the price (units of the redemption value); the spread is searched as OptionAdjustSpread does (tolerance, at most maxIterations steps)."
%feature("docstring") kez::MBDTTree::DV01 "PVBP scaled by notional / 100 (currency); tolerance and maxIterations as for PVBP."
%feature("docstring") kez::MBDTTree::getHandler "The tree's handle (recorded as BDTTree while this object lives)."
