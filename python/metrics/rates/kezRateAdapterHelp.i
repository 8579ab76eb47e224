// The user's guide part of the help of the rate adapters: which core class stands behind each
// M-class, how to reach it, which calculators take it, and the table of records each emits (name,
// unit, sign of a long position, definition). Appended to the class help here so that the
// per-method docstrings of the classes stay where they are (_kez_append_help, kezAdapterCommon.i).

%include "metrics/framework/kezAdapterCommon.i"

%pythoncode %{
_kez_append_help(MVanillaSwapAdapter, """
Core class: VanillaSwapAdapter. Factory: CreateVanillaSwapAdapter(GetUnderlyingVanillaSwap(swap)) (or
CreateVanillaSwapAdapter(swap) with the MVanillaSwap), or VanillaSwapAdapter(swap) directly.
The core class has what this class lacks: the key-rate switch (VanillaSwapAdapter.setKrdCalculationEnabled,
cvar.VanillaSwapAdapter_krd_calculation_enabled_), setTradeCurrency, reprice(scenario) and
calculatePriceWithCurve.
Calculators take the core object, never this class nor a handle:
SwapPFECalculator().calculateSwapVaR / calculateSwapES / calculateSwapPFE / calculateSwapEE /
calculateSwapCVA(core_adapter, ...) take a VanillaSwapAdapter object; MTradeHistoricalVaR.calculate(core_adapter)
takes it as an IUnifiedRepricing; RatePortfolioAdapter.addRateInstrument(core_adapter). This class takes a
SwapPFECalculator through setPFECalculator and fills CVA from it. MRatePortfolioAdapter.addAdapter takes this class.
Model choices: the exposure (EE, PFE, CVA) revalues the unaged swap at each horizon (no payment falls away,
no period fixes), so EE does not fall to 0 at maturity; a scenario curve is the base curve with its simple
Act/360 rate moved by the shock at every date, so a shock that leaves no positive discount factor at a date
the swap reads raises, naming the date; the default PCA loadings (PCAConfig of the calculator) are not orthonormal;
key-rate records on a curve built from dates use the standard tenor grid and then do not add up to DV01.
""" + _KEZ_RECORDS_HEAD + """
  NPV                    | CCY         | + when the swap is in the money | the swap's stored valuation (its NPV())
  PV                     | CCY         | as NPV | the swap repriced on its three curves (fixed discount, float
                                         estimation, float discount) with legs rebuilt on them, as the risk
                                         records and scenarios reprice it; NPV values the legs the swap
                                         built when it was made, so the two may part by a small amount
                                         (about 90 on a 12 million 8-year SOFR swap)
  PV @FIXED_LEG_PV, @FLOATING_LEG_PV | CCY | as the leg | each leg's value (payer: fixed leg negative)
  MARKET_VALUE, UNREALIZED_PNL, MTM_PNL | CCY | as PV | the value; P&L = value less COST_BASIS
  COST_BASIS             | CCY         | as traded | the trade's value (0 without a trade state)
  AGGREGATION_WEIGHT     | CCY         | + | notional
  QUANTITY               | CCY         | + | notional (an amount of the currency)
  SWAP_PRICE             | PCT         | as PV | premium: PV in percent of notional
  PAR_RATE, MARKET_PRICE | PCT         | + | the fixed rate that gives PV 0, in percent (0.0397 on the product is 3.97 here)
  FORWARD_RATE           | PCT         | + | the current floating period's forward rate, percent
  ACCRUED_INTEREST       | CCY         | as the net coupon | accrued net coupon (NaN when not computed)
  DV01 @DV01             | CCY_PER_BP  | + for a receiver, - for a payer | (PV(-1bp) - PV(+1bp)) / 2, every curve
                                         moved in parallel by 1bp: the value change for a -1bp move
  DV01 @PVBP             | CCY_PER_BP  | + for a receiver, - for a payer | the fixed leg's PVBP (FixedLegPVBP):
                                         notional x sum of accrual x discount factor x 1bp, signed as the leg
  DURATION               | YEAR        | as DV01 | the swap's Duration()
  EFFECTIVE_DURATION     | YEAR        | as DV01 | the swap's modified duration MDuration(); MVanillaSwap.DV01()
                                         is that modified duration x notional / 10,000, not the DV01 record
  ANNUITY                | CCY         | + for a receiver, - for a payer | the fixed leg's annuity
                                         (FixedLegAnnuity): notional x sum of accrual x discount factor
  CONVEXITY              | CCY_PER_BP2 | as measured | PV(+1bp) + PV(-1bp) - 2 PV
  RESET_DV01             | CCY_PER_BP  | as DV01 | (PV(-1bp) - PV(+1bp)) / 2 of the first reset's pillar
  ROLL_DOWN              | CCY         | as measured | one day's roll of the current floating period's forward
  KRD @tenor             | CCY_PER_BP  | as DV01 | key-rate DV01 per tenor (only while the key-rate switch is on)
  BUTTERFLY_DV01, CURVE_DV01 | CCY_PER_BP | as KRD | KRD(5Y) - (KRD(2Y) + KRD(10Y)) / 2; KRD(2Y) - KRD(10Y)
  VAR, ES @horizon       | CCY         | + (a loss) | from the SwapPFECalculator set, per horizon
  CURVE_PNL, DAILY_PNL, DISCOUNTED_PNL | CCY | as PV | today's value less the value on the previous curve
                                         (SetPreviousCurve) in every role: fixed discount, float estimation
                                         and float discount; a horizon's the same with its snapshot curve
  MTM_PNL_DC             | CCY         | as PV | mark-to-market P&L discounted
  RESET_PNL, RPNL, BASIS_PNL, FUNDING_PNL | CCY | - | 0, PLACEHOLDER where no input is modelled
  RATE_LEVEL_EFFECT_PORTFOLIO, CREDIT_SPREAD_EFFECT_PORTFOLIO, CURVE_SHAPE_EFFECT_PORTFOLIO,
  CARRY_EFFECT_PORTFOLIO | CCY         | as PV | the split of the day's P&L, a breakdown of the curve and
                                         carry P&L that is never added to them: rate level -MDuration x the
                                         average par-rate change x notional, its rows @tenor -KRD x the
                                         tenor's par-rate move in bp; curve shape @tenor -KRD x (that move
                                         less the average) in bp, its total their sum; carry the day's carry
                                         record, or the par-rate roll x MDuration / 365 x notional where that is 0
  PRICE_CHANGE_PNL, TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL | CCY | as PV | P&L explain terms:
                                         PRICE_CHANGE_PNL is the curve P&L, TIME_CARRY_PNL the day's carry
  CARRY_PNL              | CCY_PER_DAY | as the net coupon | one day's net accrual
  TRADE_COUNT            | COUNT       | + | 1
  DFE, EE, PFE, CVA      | CCY         | + | exposures and CVA from the PFE calculator and credit curve
""")

_kez_append_help(MXCurrencySwapAdapter, """
Core class: XCurrencySwapAdapter. Factory: CreateXCurrencySwapAdapter(xccy_swap) (the MXCurrencySwap), or
XCurrencySwapAdapter(swap) directly. The core class has what this class lacks: reprice(scenario) and
setScheduleCurrencyHints.
Calculators take the core object: XCCYPFECalculator().calculateXCCYVaR / calculateXCCYES / calculateXCCYPFE /
calculateXCCYEE / calculateXCCYCVA(core_adapter, ...) take an XCurrencySwapAdapter object;
MTradeHistoricalVaR.calculate(core_adapter) takes it as an IUnifiedRepricing. This class takes an
XCCYPFECalculator through setPFECalculator.
""" + _KEZ_RECORDS_HEAD + """
  NPV, PV, MARKET_VALUE, MTM_PNL | CCY | + when in the money | the swap's value in the result currency
  AGGREGATION_WEIGHT     | CCY         | + | notional
  QUANTITY               | CCY         | + | notional (an amount of the currency)
  SWAP_PRICE, MARKET_PRICE | PCT | as PV | PV in percent of notional
  ACCRUED_INTEREST       | CCY         | as the net coupon | accrued net coupon
  DV01 @DV01             | CCY_PER_BP  | - when the received base leg is fixed | the base leg's
                                         (PV(+1bp) - PV(-1bp)) / 2 for its curves moved in parallel, in the
                                         result currency; the term leg does not enter
  DV01 @PVBP             | CCY_PER_BP  | + | the term leg's annuity per basis point: the size of the value
                                         change for 1bp more margin or coupon on that leg, in the result currency
  DURATION               | YEAR        | as DV01 | the swap's duration
  EFFECTIVE_DURATION     | YEAR        | - | 0, PLACEHOLDER
  DAILY_PNL, RPNL, CARRY_PNL, BASIS_PNL | CCY (CARRY_PNL CCY_PER_DAY) | - | 0, PLACEHOLDER where no input is modelled
  DFE, EE, PFE, CVA      | CCY         | + | exposures and CVA from the XCCYPFECalculator and credit curve
""")

_kez_append_help(MBasisSwapAdapter, """
Core class: BasisSwapAdapter. Factory: none; build the core object as BasisSwapAdapter(MBasisSwap(...)) from
the same terms. The core class has what this class lacks: reprice(scenario), calculatePriceWithCurve.
Calculators: MTradeHistoricalVaR.calculate(core_adapter) takes the core BasisSwapAdapter object (as an
IUnifiedRepricing); RatePortfolioAdapter.addRateInstrument(core_adapter); no calculator takes this class.
""" + _KEZ_RECORDS_HEAD + """
  PV, NPV                | CCY         | + when the received term leg is worth more | term leg less base leg
  PV @BASE, @TERM        | CCY         | base negative, term positive | each leg's value
  AGGREGATION_WEIGHT     | CCY         | + | notional
  QUANTITY               | CCY         | + | notional (an amount of the currency)
  DV01                   | CCY_PER_BP  | as measured | sum over the four curves of (PV(+1bp) - PV(-1bp)) / 2
  DAILY_PNL              | CCY         | as PV | PV on today's four curves less PV on the previous four
  DFE                    | CCY         | + | max(PV, 0)
""")
%}
