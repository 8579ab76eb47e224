// The user's guide part of the help of the rate, credit, bond and financing adapters and of the helper
// records: which core class stands behind each M-class, how to reach it, which calculators take it, and
// the table of records each emits (name, unit, sign of a long position, definition). Appended to the
// class help here so that the per-method docstrings of the classes stay where they are.

%pythoncode %{
def _kez_append_help(cls, text):
    cls.__doc__ = (cls.__doc__ or "").rstrip() + "\n\n" + text.strip("\n") + "\n"


_KEZ_RATE_CALC_NONE = """Calculators: none of the VaR, PFE or trade historical VaR engines takes this position (its core
class is not an IUnifiedRepricing); its figures come from its own calculate... methods."""

_KEZ_RECORDS_HEAD = """Records (metric name | unit | sign for a long position | definition); every amount is in
getCurrency(), a record not computed as defined carries provenance PLACEHOLDER, DEGRADED or ERROR_FALLBACK
with the reason in provenance_detail:"""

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
no period fixes), so EE does not fall to 0 at maturity; the scenario curves use simple Act/360 zero rates,
so long negative rates raise; the default PCA loadings (PCAConfig of the calculator) are not orthonormal;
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
  MTM_PNL_DC             | CCY         | as PV | mark-to-market P&L discounted
  RESET_PNL, RPNL, BASIS_PNL, FUNDING_PNL | CCY | - | 0, PLACEHOLDER where no input is modelled
  RATE_LEVEL_EFFECT_PORTFOLIO, CREDIT_SPREAD_EFFECT_PORTFOLIO, CURVE_SHAPE_EFFECT_PORTFOLIO,
  CARRY_EFFECT_PORTFOLIO | CCY         | as PV | the P&L split of the daily attribution
  PRICE_CHANGE_PNL, TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL | CCY | as PV | P&L explain terms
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
IUnifiedRepricing); no calculator takes this class.
""" + _KEZ_RECORDS_HEAD + """
  PV, NPV                | CCY         | + when the received term leg is worth more | term leg less base leg
  PV @BASE, @TERM        | CCY         | base negative, term positive | each leg's value
  AGGREGATION_WEIGHT     | CCY         | + | notional
  QUANTITY               | CCY         | + | notional (an amount of the currency)
  DV01                   | CCY_PER_BP  | as measured | sum over the four curves of (PV(+1bp) - PV(-1bp)) / 2
  DAILY_PNL              | CCY         | as PV | today's value less the value on the previous curve
  DFE                    | CCY         | + | max(PV, 0)
""")

_kez_append_help(MFRAAdapter, """
Core class: FRAAdapter (a MoneyMarketAdapter). Factory: none; build the core object as
FRAAdapter(fra, notional) over a ForwardRateAgreement handle. The core class has what this class lacks:
setEstimationCurve / setDiscountCurve apart, calculatePriceWithCurve.
""" + _KEZ_RATE_CALC_NONE + """
""" + _KEZ_RECORDS_HEAD + """
  PV, NPV                | CCY         | + for the rate payer when the forward is above fraRate | the FRA's value
  AGGREGATION_WEIGHT     | CCY         | + | notional
  QUANTITY               | CCY         | + | notional (an amount of the currency)
  MARKET_PRICE           | PCT         | + | the FRA's forward rate quote, percent
  DV01                   | CCY_PER_BP  | + when the position gains as rates rise | value change for +1bp
  DAILY_PNL              | CCY         | as PV | today's value less the value on the previous curve
  DFE                    | CCY         | + | max(PV, 0)
""")

_kez_append_help(MLoanAndDeposAdapter, """
Core class: LoanAndDeposAdapter (a MoneyMarketAdapter). Factory: none; build the core object as
LoanAndDeposAdapter(loan_and_depos) over the MLoanAndDepos. The core class has what this class lacks:
calculatePriceWithCurve.
""" + _KEZ_RATE_CALC_NONE + """
""" + _KEZ_RECORDS_HEAD + """
  PV, MARKET_VALUE       | CCY         | + for a deposit, - for a loan | the flows on the valuation curve
  AGGREGATION_WEIGHT     | CCY         | + for a deposit | signed notional
  QUANTITY               | CCY         | + for a deposit | signed notional (an amount of the currency)
  MARKET_PRICE           | PCT         | + | the curve's zero rate to maturity, percent
  TRADE_PRICE            | PCT         | + | the trade price of the trade state, percent
  DV01                   | CCY_PER_BP  | - for a deposit | value change for a +1bp parallel rise
  DAILY_PNL              | CCY         | as PV | today's value less the value on the previous curve
  DFE                    | CCY         | + | max(PV, 0)
""")

_kez_append_help(MDiroDiscountAdapter, """
Core class: DiroDiscountAdapter (a MoneyMarketAdapter). Factory: none; build the core object as
DiroDiscountAdapter(valuation_date, start_date, maturity_date, face_value). The core class has what this
class lacks: calculatePriceWithCurve.
""" + _KEZ_RATE_CALC_NONE + """
""" + _KEZ_RECORDS_HEAD + """
  PV, MARKET_VALUE       | CCY         | + | face x DF(valuation date, maturity)
  AGGREGATION_WEIGHT     | CCY         | + | face notional
  QUANTITY               | CCY         | + | face notional (an amount of the currency)
  MARKET_PRICE           | PCT         | + | (1/DF - 1) / T, percent, T Act365Fixed
  COST_BASIS             | CCY         | + | face discounted to the start date
  UNREALIZED_PNL, MTM_PNL | CCY        | as PV | value less COST_BASIS
  DV01                   | CCY_PER_BP  | - | value change for a +1bp parallel rise
  DAILY_PNL              | CCY         | as PV | today's value less the value on the previous curve
  DFE                    | CCY         | + | max(PV, 0)
""")

_kez_append_help(MDiroRepoAdapter, """
Core class: DiroRepoAdapter (a MoneyMarketAdapter). Factory: none; build the core object as
DiroRepoAdapter(valuation_date, start_date, end_date, cash_amount, repo_rate, diro_maturity_date,
diro_face_value). The core class has what this class lacks: calculatePriceWithCurve.
""" + _KEZ_RATE_CALC_NONE + """
""" + _KEZ_RECORDS_HEAD + """
  PV, MARKET_VALUE       | CCY         | 'ReverseRepo' (the lender) and 'Repo' have opposite signs | the two settlements on the discount curve
  AGGREGATION_WEIGHT     | CCY         | + | cash amount
  REPO_INCOME            | CCY         | + for the lender | simple Act365Fixed interest on the cash
  COLLATERAL_VALUE       | CCY         | + | the diro's value on the diro curve
  MARKET_PRICE           | PCT         | + | the curve's forward rate between the settlements, percent
  TRADE_PRICE            | PCT         | + | the contract repo rate, percent
  DV01                   | CCY_PER_BP  | as the side | value change for a +1bp parallel rise
  DAILY_PNL              | CCY         | as PV | today's value less the value on the previous curve
  DFE                    | CCY         | + | max(PV, 0)
""")

_kez_append_help(MBondLendingAdapter, """
Core class: BondLendingAdapter. Factory: none; build the core object as BondLendingAdapter(fixed_rate_bond,
start_date, end_date, notional, lending_fee_rate, lending_price). The core class has what this class
lacks: calculatePriceWithCurve.
""" + _KEZ_RATE_CALC_NONE + """
""" + _KEZ_RECORDS_HEAD + """
  PV, MARKET_VALUE       | CCY         | + for the lender | bond returned plus the fee, discounted
  AGGREGATION_WEIGHT     | CCY         | + | face notional lent
  QUANTITY               | CCY         | + | face notional lent (an amount of the currency)
  COLLATERAL_VALUE       | CCY         | + | the bond's value on the valuation curve
  REPO_INCOME            | CCY         | + | the fee's present value
  MARKET_PRICE           | PCT         | + | the bond's dirty price per 100
  DV01                   | CCY_PER_BP  | - | value change for a +1bp rise of the valuation curve
  DAILY_PNL              | CCY         | as PV | today's value less the value on the previous curve
  DFE                    | CCY         | + | max(PV, 0)
""")

_kez_append_help(MRepoAdapter, """
Core class: RepoAdapter. Factory: CreateRepoAdapter(GetUnderlyingRepurchaseProduct(repo)) (or the
MRepurchaseProduct itself), or RepoAdapter(repo) directly. The core class has what this class lacks:
reprice(scenario), calculatePriceWithCurve.
Calculators: MTradeHistoricalVaR.calculate(core_adapter) takes the core RepoAdapter object (as an
IUnifiedRepricing); RatePortfolioAdapter.addRateInstrument(core_adapter); MRatePortfolioAdapter.addAdapter
takes this class.
""" + _KEZ_RECORDS_HEAD + """
  PV, MARKET_VALUE       | CCY         | s = -1 for repo types 1, 2 and 5, else +1 | the end nominal discounted
  AGGREGATION_WEIGHT, START_NOMINAL | CCY | + | the start nominal
  QUANTITY               | CCY         | + | the start nominal (an amount of the currency)
  END_NOMINAL            | CCY         | + | start nominal plus repo interest
  ACCRUED_INTEREST, REPO_INCOME | CCY  | as s | interest accrued to date; over the whole term
  COLLATERAL_VALUE, HAIRCUT_VALUE | CCY | + | the collateral's value; the haircut amount
  PAR_RATE, MARKET_PRICE | PCT         | + | the repo curve's rate for the term, percent (DEGRADED: the contract rate)
  TRADE_PRICE            | PCT         | + | the contract repo rate, percent
  DELTA, DV01            | CCY_PER_BP  | as s | -s N T per 1bp of repo rate
  DURATION               | YEAR        | as s | s YF(value date, end) / (1 + r YF)
  THEORETICAL_CARRY, FUNDING_COST | CCY | as s | carry of the term; funding cost
  DAILY_PNL, DISCOUNTED_PNL | CCY      | as PV | today's value less the value on the previous curve
  MTM_PNL, MTM_PNL_DC, RPNL | CCY      | as PV | mark-to-market (discounted), realised P&L
  PRICE_CHANGE_PNL, TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL | CCY | as PV | P&L explain terms
""")

_kez_append_help(MTRSAdapter, """
Core class: TRSAdapter. Factory: none; build the core object as TRSAdapter(total_return_swap) over the
MTotalReturnSwap (shared). The core class has what this class lacks: reprice(scenario), captureBasePV,
setUnderlyingInfo, setTradePrice, setContractFixedRate, calculatePriceWithCurve.
Calculators: MTradeHistoricalVaR.calculate(core_adapter) takes the core TRSAdapter object (as an
IUnifiedRepricing); RatePortfolioAdapter.addRateInstrument(core_adapter); MRatePortfolioAdapter.addAdapter
takes this class.
""" + _KEZ_RECORDS_HEAD + """
  NPV, PV, MARKET_VALUE, FAIR_VALUE | CCY | + when the underlying rose (total-return receiver) | the swap's value
  IMPLIED_PRICE          | CCY         | as PV | PV per unit notional
  AGGREGATION_WEIGHT     | CCY         | + | notional
  QUANTITY               | CCY         | + | notional (an amount of the currency)
  MARKET_PRICE           | CCY         | + | the underlying's price
  TRADE_PRICE            | CCY         | + | the trade price
  COST_BASIS             | CCY         | - | 0
  UNREALIZED_PNL, MTM_PNL, TOTAL_PNL | CCY | as PV | value less COST_BASIS
  FUNDING_RATE_TRADE, FUNDING_RATE_MARKET | PCT | + | the contract and the market funding rate, percent
  DV01                   | CCY_PER_BP  | + when the position gains as rates fall | value change for -1bp of the discount curve
  DELTA                  | CCY         | + | value change per unit of underlying price
  START_MARKET_VALUE     | CCY         | as PV | the previous PV (setPrevPV)
  DAILY_PNL              | CCY         | as PV | PV less setPrevPV's value
  PRICE_CHANGE_PNL       | CCY         | - | 0, PLACEHOLDER
  CARRY_PNL, THEORETICAL_CARRY | CCY   | - for the funding payer | funding still to be paid per remaining day
""")

_kez_append_help(MBondTRSAdapter, """
Core class: BondTRSAdapter. Factory: none; build the core object as BondTRSAdapter(bond_trs) over the
MBondTRS (shared). The core class has what this class lacks: reprice(scenario), captureBasePV,
calculatePriceWithCurve.
Calculators: MTradeHistoricalVaR.calculate(core_adapter) takes the core BondTRSAdapter object (as an
IUnifiedRepricing); no calculator takes this class.
""" + _KEZ_RECORDS_HEAD + """
  NPV, PV, MARKET_VALUE  | CCY         | + when the bond's price rose (total-return receiver) | the swap's value
  IMPLIED_PRICE          | CCY         | as PV | PV per 100 of face
  AGGREGATION_WEIGHT     | CCY         | + | face notional
  QUANTITY               | CCY         | + | face notional (an amount of the currency)
  MARKET_PRICE, TRADE_PRICE | CCY      | + | the full price and the trade price, per 100 of face
  COST_BASIS             | CCY         | - | 0
  MTM_PNL                | CCY         | as PV | value less COST_BASIS
  FUNDING_RATE_TRADE, FUNDING_RATE_MARKET | PCT | + | the contract and the market funding rate, percent
  DV01                   | CCY_PER_BP  | as measured | value change for 1bp of the discount curve
  DELTA                  | CCY         | + | value change per point of clean price
  DAILY_PNL              | CCY         | as PV | PV less setPrevPV's value (once setPrevPV was called)
  CARRY_PNL              | CCY         | + when the coupon beats the funding | one day of coupon less funding (365-day year)
""")

_kez_append_help(MBondAdapter, """
Core class: BondAdapter. Factory: CreateBondAdapter(GetUnderlyingFixedRateBond(bond)) (or the MFixedRateBond /
MCallableBond itself), or BondAdapter(bond) directly. The core class has what this class lacks: the key-rate
switch (BondAdapter.setKrdCalculationEnabled, cvar.BondAdapter_krd_calculation_enabled_), pricing modes,
setBondQuantityForMetrics (a negative quantity is a short), reprice(scenario), calculatePriceWithCurve.
Calculators take the core object, never this class nor a handle: BondVaRCalculator().calculateBondVaR /
calculateBondES(core_adapter, ...), BondPFECalculator().calculateBondPFE / calculateBondEE(core_adapter, ...),
PortfolioBondVaRCalculator().calculatePortfolioVaR([core_adapter, ...], ...) and
MTradeHistoricalVaR.calculate(core_adapter) take BondAdapter objects; BondPortfolioAdapter.addBond(core_adapter).
MBondPortfolioAdapter.addAdapter takes this class.
Model choices: DURATION is taken at the curve's par rate for the bond's life, not at the bond's own
yield; JUMP_TO_DEFAULT is a one-day expected loss; VaR/ES/PFE come from PCA curve scenarios whose default
loadings are not orthonormal; key-rate records on a curve built from dates use the standard tenor grid
(O/N ... 30Y) and then do not add up to DV01.
""" + _KEZ_RECORDS_HEAD + """
  DIRTY_PRICE, CLEAN_PRICE, MARKET_PRICE, TRADE_PRICE, FAIR_VALUE | CCY | + | prices per 100 of face
  YIELD, COUPON_RATE     | PCT         | + | yield to maturity, coupon
  REFERENCE_YIELD, YIELD_SPREAD_TO_BENCHMARK | CCY (the code the records carry; the values are decimals,
                         0.02 is 2 %) | + | benchmark curve par rate at maturity; the yield less it
  ACCRUED_INTEREST       | CCY         | + long, - short | accrued coupon for the face held
  PV, MARKET_VALUE, CLEAN_MARKET_VALUE, START_MARKET_VALUE | CCY | + long, - short | value for the face held
  COST_BASIS, CLEAN_COST_BASIS | CCY   | + long | the trade's value
  MTM_PNL, MTM_PNL_DC, PRICE_CHANGE_PNL, TOTAL_PNL, RPNL | CCY | as the gain | value less cost basis; realised
  AGGREGATION_WEIGHT     | CCY         | + long | face
  QUANTITY               | COUNT       | + long | position quantity in lots
  REMAINING_TENOR        | YEAR        | + | years to maturity
  NEXT_COUPON_DATE       | DATE        | + | the date as the number YYYYMMDD
  Z_SPREAD, PAR_SPREAD, I_SPREAD, OAS, ASWAP_SPREAD | BP | + | spreads
  DV01                   | CCY_PER_BP  | + long | (PV(-1bp) - PV(+1bp)) / 2: value change for a -1bp parallel move
  DELTA                  | CCY_PER_BP  | - long | value change for a +1bp parallel move
  DURATION               | YEAR        | + long | modified duration at the curve's par rate
  EFFECTIVE_DURATION, OASD | YEAR      | + long | by bumping the curve (no option: the modified duration); at the OAS
  CONVEXITY              | COUNT       | + | the bond's convexity (years squared, the same for every face)
  CS01                   | CCY_PER_BP  | - long | value change for +1bp of spread (NaN, PLACEHOLDER, without a spread curve)
  DURATION_DIFF, DV01_DIFF | YEAR, CCY_PER_BP | as measured | against the benchmark bond
  ROLL_DOWN              | CCY         | as measured | value change of rolling down the curve
  KRD @tenor             | YEAR_PER_BP (the code the records carry; the values are key-rate durations in
                         years) | + long | (P(-1bp) - P(+1bp)) / (2 x 1bp x P) with one tenor's rate moved
                         (only while the key-rate switch is on)
  VAR, ES @horizon:level | CCY         | + (a loss) | from the VaR calculator, per horizon and confidence level
  EE, PFE, DFE @horizon  | CCY         | + long, 0 short | exposure from the PFE calculator
  DEFAULT_PROBABILITY    | PROB        | + | to maturity on the credit curve, decimal
  EXPECTED_LOSS, JUMP_TO_DEFAULT, CVA | CCY | + long | expected loss; JTD a one-day expected loss; CVA
  INTEREST_INCOME, CAPITAL_GAIN_PNL, PREMIUM_DISCOUNT_AMORTIZATION | CCY | + long | attribution terms
  TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL | CCY | as the gain | P&L explain terms
  COUPON_INCOME, TIME_DECAY, THEORETICAL_CARRY, CONVERGENCE_YIELD | CCY_PER_DAY | + long | one day's carry terms
  COUPON_VAT, COUPON_INCOME_TAX, CAPITAL_GAINS_VAT, CAPITAL_GAINS_INCOME_TAX, AFTER_TAX_TOTAL_RETURN | CCY_PER_DAY
                         | - | 0, PLACEHOLDER without a tax set-up
""")

_kez_append_help(MBondForwardAdapter, """
Core class: BondForwardAdapter, not exposed to Python: this class is the only way to the forward's
figures, and no factory or calculator takes it.
""" + _KEZ_RECORDS_HEAD + """
  PV                     | CCY         | + for the forward buyer | MARKET_PRICE x notional / 100, discounted from forwardDate
  MARKET_PRICE           | CCY         | + | the forward clean price per 100 of face
  AGGREGATION_WEIGHT     | CCY         | + | notional
  QUANTITY               | CCY         | + | notional (an amount of the currency)
  DV01                   | CCY_PER_BP  | - for the buyer | (PV(+1bp) - PV(-1bp)) / 2
""")

_kez_append_help(MBondFutureAdapter, """
Core class: BondFutureAdapter. Factory: CreateBondFutureAdapter(GetUnderlyingBondFuture(future)) (or the
MBondFuture), or BondFutureAdapter(future) directly. The core class has what this class lacks:
applyFutureContractsQuantity, applyPositionSign, setTradeAttribute, setPreviousFuturesPrice,
calculateHoldingPeriodAttribution, reprice(scenario), calculatePriceWithCurve.
Calculators take the core object: BondVaRCalculator().calculateBondFutureVaR / calculateBondFutureES and
BondPFECalculator().calculateBondFuturePFE(core_adapter, ...) take a BondFutureAdapter object;
MTradeHistoricalVaR.calculate(core_adapter); RatePortfolioAdapter.addRateInstrument(core_adapter).
MRatePortfolioAdapter.addAdapter takes this class.
""" + _KEZ_RECORDS_HEAD + """
  PV, NPV, MARKET_VALUE, CLEAN_MARKET_VALUE | CCY | + long, - short | the position value
  FAIR_VALUE, MARKET_PRICE | CCY      | + | the futures price per 100 of face
  TRADE_PRICE            | CCY         | + | the traded price per 100 (NaN, ERROR_FALLBACK, when not set)
  BASIS_LEVEL            | CCY         | as measured | the basis, price points
  QUANTITY               | COUNT       | + long | contracts
  COST_BASIS, CLEAN_COST_BASIS, START_TRANSACTION_COST, START_MARKET_VALUE | CCY | + long | trade-state amounts
  UNREALIZED_PNL, PRICE_CHANGE_PNL, TOTAL_PNL, RPNL | CCY | as the gain | value less cost basis; realised
  DV01                   | CCY_PER_BP  | + long | (P(-1bp) - P(+1bp)) / 2: value change for a -1bp parallel move
  CONVEXITY              | COUNT       | + long | (P(+1bp) + P(-1bp) - 2 P) / (P x 1e-8): a pure number (years squared)
  BOND_FUTURE_CTD_SWITCH_RISK | CCY  | as measured | the jump of a change of cheapest-to-deliver, price points
  THETA                  | CCY_PER_DAY | - | 0, PLACEHOLDER
  VAR, ES @horizon:level | CCY         | + (a loss) | per confidence level and horizon
  DAILY_PNL, DAILY_PNL_MODEL, CURVE_PNL | CCY | as the gain | against the previous price / curve (PLACEHOLDER without)
  DISCOUNTED_PNL, DISCOUNTED_PNL_MODEL, MTM_PNL, MTM_PNL_MODEL, MTM_PNL_DC, MTM_PNL_MODEL_DC | CCY | as the gain | P&L forms
  TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL | CCY | as the gain | P&L explain terms
  RATE_LEVEL_EFFECT_PORTFOLIO, CREDIT_SPREAD_EFFECT_PORTFOLIO, CURVE_SHAPE_EFFECT_PORTFOLIO,
  CARRY_EFFECT_PORTFOLIO | CCY         | as the gain | the daily attribution split
  THEORETICAL_CARRY, COUPON_INCOME, TIME_DECAY | CCY_PER_DAY | + long | one day's carry terms
  PFE @horizon:level     | CCY         | + | from calculateCreditRiskMetrics
""")

_kez_append_help(MCdsAdapter, """
Core class: CdsAdapter. Factory: none; build the core object as CdsAdapter(credit_default_swap) over the
MCreditDefaultSwap. The core class has what this class lacks: setCalendar, reprice(scenario),
calculatePriceWithCurve.
Calculators: MTradeHistoricalVaR.calculate(core_adapter) takes the core CdsAdapter object (as an
IUnifiedRepricing); no calculator takes this class.
Note: unlike the bond adapter's one-day expected loss, the swap's JUMP_TO_DEFAULT is the buyer's gain on a
default now, (1 - R) x notional - PV.
""" + _KEZ_RECORDS_HEAD + """
  PV, MARKET_VALUE, DIRTY_MTM, CLEAN_MTM | CCY | + for the protection buyer when spreads widened | protection less premium leg
  PV_PROTECTION, PV_PREMIUM | CCY      | + | the two legs' values
  RPV01                  | CCY         | + | risky annuity (premium leg per unit running spread) per unit notional
  ACCRUED_INTEREST       | CCY         | - for the buyer | accrued premium
  AGGREGATION_WEIGHT     | CCY         | + buyer, - seller | signed notional
  QUANTITY               | CCY         | + buyer, - seller | signed notional (an amount of the currency)
  COST_BASIS, UNREALIZED_PNL, MTM_PNL | CCY | as PV | trade value; value less it
  CS01                   | CCY_PER_BP  | - for the buyer, + for the seller | -1bp x notional x RPV01 (the premium
                                         leg's change for +1bp of running spread)
  DV01                   | CCY_PER_BP  | as measured | PV with every discount factor times (1 - 1bp x t), the
                                         discount curve 1bp up, less PV
  DV01 @0.5Y ... @10Y    | CCY_PER_BP  | as DV01 | key-rate DV01s of the discount curve
  DEFAULT_PROBABILITY    | PROB        | + | to maturity on the credit curve, decimal
  JUMP_TO_DEFAULT        | CCY         | + for the buyer | (1 - R) x notional - PV
  EXPECTED_LOSS          | CCY         | + | P (1 - R) x notional
  ATTRIBUTION_CARRY, ATTRIBUTION_RATES, ATTRIBUTION_CREDIT, ATTRIBUTION_TOTAL, ATTRIBUTION_RESIDUAL | CCY
                         | as the gain | P&L between the previous and current curves
""")

_kez_append_help(MClnAdapter, """
Core class: ClnAdapter. Factory: none; build the core object as ClnAdapter(fixed_rate_bond,
credit_default_swap). The core class has what this class lacks: setSwapCurve, setIssuerCurve,
calculatePriceWithCurve.
""" + _KEZ_RATE_CALC_NONE + """
""" + _KEZ_RECORDS_HEAD + """
  PV, NPV, MARKET_VALUE  | CCY         | + long | the bond position plus the swap's price
  AGGREGATION_WEIGHT     | CCY         | + long | notional
  QUANTITY               | CCY         | + long | notional (an amount of the currency)
  ACCRUED_INTEREST       | CCY         | + long | accrued coupon and premium
  COST_BASIS, UNREALIZED_PNL, MTM_PNL | CCY | as PV | trade value; value less it
  CS01                   | CCY_PER_BP  | as measured | value change for 1bp of the swap's spread
  DV01                   | CCY_PER_BP  | as measured | value change for 1bp of the curves
  DEFAULT_PROBABILITY    | PROB        | + | to maturity on the credit curve, decimal
  EXPECTED_LOSS          | CCY         | + | expected loss of the note
  ATTRIBUTION_CARRY, ATTRIBUTION_RATES, ATTRIBUTION_CREDIT, ATTRIBUTION_TOTAL, ATTRIBUTION_RESIDUAL | CCY
                         | as the gain | P&L between the previous and current curves
""")

_kez_append_help(MoneyMarketAdapter, """
The core base class of LoanAndDepositAdapter's kin: LoanAndDeposAdapter, FRAAdapter, DiroDiscountAdapter and
DiroRepoAdapter (the cores of MLoanAndDeposAdapter, MFRAAdapter, MDiroDiscountAdapter, MDiroRepoAdapter).
There is no factory and no object of this class itself; build one of the four core classes.
""" + _KEZ_RATE_CALC_NONE + """
""" + _KEZ_RECORDS_HEAD + """
  PV, NPV, MARKET_VALUE  | CCY         | + for the lender / deposit holder | the position's value
  AGGREGATION_WEIGHT     | CCY         | + | notional
  QUANTITY               | CCY         | + | notional (an amount of the currency)
  MARKET_PRICE, TRADE_PRICE | PCT     | + | market rate or price and trade rate, percent
  COST_BASIS, UNREALIZED_PNL, MTM_PNL | CCY | as PV | trade value; value less it
  REPO_INCOME, COLLATERAL_VALUE | CCY | + | interest of a diro repo; its collateral's value
  DV01                   | CCY_PER_BP  | + when the position gains as rates rise | value change for a +1bp parallel rise
  DAILY_PNL              | CCY         | as PV | today's value less the value on the previous curve
  DFE                    | CCY         | + | max(PV, 0)
""")

_KEZ_PORTFOLIO_RECORDS = """Records: the members' records (see the help of each member class for name, unit, sign and
definition) summed under bucket schema 'PORTFOLIO' where metric, bucket, currency and unit agree; a short
member's signed figures carry its sign, so a long and an equal short net to 0; then TRADE_COUNT | COUNT |
+ | the number of positions."""

_kez_append_help(MBondPortfolioAdapter, """
Core class: BondPortfolioAdapter. Factory: none; BondPortfolioAdapter(key) with addBond(core_adapter).
The core class has what this class lacks: setPortfolioVaRCalculator, setPortfolioPFECalculator and
calculateMetricsByClassification.
Calculators: PortfolioBondVaRCalculator().calculatePortfolioVaR([BondAdapter, ...], ...) takes the core
BondAdapter objects of the members; BondPortfolioAdapter.setPortfolioVaRCalculator takes a
PortfolioBondVaRCalculator.
""" + _KEZ_PORTFOLIO_RECORDS + """ Names the members give: PV, MARKET_VALUE, CLEAN_MARKET_VALUE,
START_MARKET_VALUE, DIRTY_PRICE, CLEAN_PRICE, MARKET_PRICE, TRADE_PRICE, FAIR_VALUE, YIELD, COUPON_RATE,
REFERENCE_YIELD, ACCRUED_INTEREST, COST_BASIS, CLEAN_COST_BASIS, MTM_PNL, MTM_PNL_DC, PRICE_CHANGE_PNL,
TOTAL_PNL, RPNL, AGGREGATION_WEIGHT, QUANTITY, REMAINING_TENOR, NEXT_COUPON_DATE, Z_SPREAD, PAR_SPREAD,
I_SPREAD, OAS, ASWAP_SPREAD, YIELD_SPREAD_TO_BENCHMARK, DV01, DELTA, DURATION, EFFECTIVE_DURATION, OASD,
CONVEXITY, CS01, DURATION_DIFF, DV01_DIFF, ROLL_DOWN, KRD, VAR, ES, INTEREST_INCOME, CAPITAL_GAIN_PNL,
PREMIUM_DISCOUNT_AMORTIZATION, TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL, COUPON_INCOME, TIME_DECAY,
THEORETICAL_CARRY, CONVERGENCE_YIELD, COUPON_VAT, COUPON_INCOME_TAX, CAPITAL_GAINS_VAT,
CAPITAL_GAINS_INCOME_TAX, AFTER_TAX_TOTAL_RETURN (units and definitions as in help(MBondAdapter)); summed
prices, yields and spreads are sums of the members' figures, not a portfolio price.
""")

_kez_append_help(MRatePortfolioAdapter, """
Core class: RatePortfolioAdapter. Factory: none; RatePortfolioAdapter(key) with
addRateInstrument(core_adapter). The core class has what this class lacks: calculateMetricsByClassification.
Calculators: none takes a portfolio; the members' core objects go to their own calculators (see
help(MVanillaSwapAdapter), help(MRepoAdapter), help(MTRSAdapter), help(MBondFutureAdapter)).
""" + _KEZ_PORTFOLIO_RECORDS + """ Names the members give (units and definitions as in the
members' tables): of swaps NPV, PV, MARKET_VALUE, AGGREGATION_WEIGHT, QUANTITY, SWAP_PRICE, PAR_RATE,
MARKET_PRICE, FORWARD_RATE, ACCRUED_INTEREST, COST_BASIS, UNREALIZED_PNL, MTM_PNL, MTM_PNL_DC, DV01,
DURATION, EFFECTIVE_DURATION, ANNUITY, CONVEXITY, RESET_DV01, ROLL_DOWN, KRD, BUTTERFLY_DV01, CURVE_DV01,
CURVE_PNL, DAILY_PNL, DISCOUNTED_PNL, RESET_PNL, RPNL, BASIS_PNL, FUNDING_PNL, CARRY_PNL,
RATE_LEVEL_EFFECT_PORTFOLIO, CREDIT_SPREAD_EFFECT_PORTFOLIO, CURVE_SHAPE_EFFECT_PORTFOLIO,
CARRY_EFFECT_PORTFOLIO, PRICE_CHANGE_PNL, TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL; of repos
START_NOMINAL, END_NOMINAL, REPO_INCOME, COLLATERAL_VALUE, HAIRCUT_VALUE, TRADE_PRICE, DELTA,
THEORETICAL_CARRY, FUNDING_COST; of TRS and bond futures the names of help(MTRSAdapter) and
help(MBondFutureAdapter). A summed rate or price (PAR_RATE, MARKET_PRICE, SWAP_PRICE) is a sum of the
members' figures, not a portfolio rate.
""")
%}

// ---- the helper records: each field with its unit
%pythoncode %{
KRDResult.__doc__ = """KRDResult(): one key-rate figure.
Fields: tenor (str, a tenor text such as '2Y'); krd_value (float, currency per 1bp move of that tenor,
as unit says); currency (str, ISO code, 'USD' by default); unit (str, 'per 1bp' by default)."""

TenorSet.__doc__ = """TenorSet(code, tenors, description=''): a named set of key-rate tenors.
Fields: code (str, the set's name); tenors (tuple of tenor texts, '1Y', '5Y', ...); description (str)."""

PCAConfig.__doc__ = """PCAConfig(): the principal-component model of curve moves behind the VaR, PFE and CVA
calculators (SwapPFEConfig, XCCYPFEConfig and the bond configs derive from it). It is opaque from Python
(from a calculator's getConfig(), its fields not readable); the settings it holds: num_components (int, 3 by default); pc_volatilities (tuple of float, one per component, in rate
units per sqrt(year): 0.015, 0.008, 0.005 when left empty); pc_vectors (tuple of tuples of float, one row
per component, one loading per key tenor, dimensionless; the default rows are not orthonormal, so the
components are neither unit-length nor independent); key_tenors (tuple of float, years)."""

TradeVaRConfig.__doc__ = """TradeVaRConfig(): a trade's own VaR settings (Instrument.setTradeVaRConfig).
Fields: method (str, 'Parametric' by default); confidence_level (float, decimal, 0.99); confidence_levels
(tuple of float, decimals; when empty confidence_level alone applies); horizon (str, a tenor text, '1D');
lookback_days (int, days, 250); mc_paths (int, 10000); mc_seed (int, 42); historical_vol_lookback (float,
years, 0 = not set); initialized (bool, set by Instrument.setTradeVaRConfig)."""

TradeState.__doc__ = """TradeState(): a trade's booking state (Instrument.setTradeState), behind COST_BASIS,
TRADE_PRICE, RPNL and the P&L records.
Fields: initialized (bool, set by Instrument.setTradeState); has_trade_price (bool); trade_price (float, the
product's price unit: per 100 of face for bonds, percent for rates); has_trade_pv (bool); trade_pv (float,
currency); trade_notional (float, currency); realized_pnl (float, currency); realized_pnl_discounted (float,
currency); trade_date (str, 'YYYY-MM-DD'); coupon_rate (float, decimal); issue_date (str, 'YYYY-MM-DD')."""

AssetMultiDimensionalInfo.__doc__ = """AssetMultiDimensionalInfo(): the dimensions a position is grouped by
(IUnifiedRepricing.getMultiDimensionalInfo()).
Fields: portfolio_key (str); counterparty_id (str); netting_set_id (str); is_netting_enabled (bool);
classifications (StringStringMap, dimension name to text)."""

CdsScheduleRow.__doc__ = """CdsScheduleRow(): one premium period of a CDS (CdsAdapter.calculateCdsSchedule()).
Fields: pay_date, acc_start, acc_end (str, 'YYYY-MM-DD'); acc_days (int, days); alpha_full (float, year
fraction of the full period); alpha_rem (float, year fraction still to run); days_to_pay (float, days);
t_years (float, years to payment); df (float, discount factor); Q (float, survival probability to the
period end, decimal); Q_prev (float, survival to the period start); dQ (float, default probability within
the period, decimal); prem_factor, prot_factor (float, per unit notional); fee_amount (float, currency)."""

CashflowScheduleRow.__doc__ = """CashflowScheduleRow(): one row of a cash-flow schedule report
(Instrument.calculateCashflowSchedule()).
Fields (texts): snapshot_id, scenario_id ('BASE'), scenario_grain ('LEAF'), scenario_group_id, portfolio_key,
trade_id, instrument_id, product_type, underlying, valuation_date ('YYYY-MM-DD'), record_level ('TRADE'), leg,
leg_currency, report_ccy, report_ccy_basis ('BASE' or 'TERM': which of the product's currencies is the report
currency), payment_date, accr_start_date, accr_end_date ('YYYY-MM-DD').
Fields (numbers): period (int, the period's number); accr_day (int, days, valid when has_accr_day);
accr_year_frac (float, year fraction, valid when has_accr_year_frac); accr_rate (float, decimal, valid when
has_accr_rate); notional (float, report currency); int_payment (float, report currency, valid when
has_int_payment); payment (float, report currency); payment_diff (float, report currency, valid when
has_payment_diff); discount_factor (float); pv, cum_pv (float, report currency); fx_to_report (float, report
currency per unit of leg currency); notional_leg_ccy, payment_leg_ccy, pv_leg_ccy (float, leg currency);
int_payment_leg_ccy (float, leg currency, valid when has_int_payment_leg_ccy)."""

CampisiMarketDataSnapshot.__doc__ = """CampisiMarketDataSnapshot(): the market of one day for the Campisi
return split (MBondPortfolioAdapter.calculateCampisiAttribution).
Fields: snapshot_date (str, 'YYYY-MM-DD'); benchmark_curve (a yield curve, shared); key_rate_yields
(StringDoubleMap, tenor text to yield, decimal); credit_spreads (StringDoubleMap, bond or issuer key to
spread, decimal)."""

EquityMarketSnapshot.__doc__ = """EquityMarketSnapshot(): the market of one day for the equity return split.
Fields: snapshot_date (str, 'YYYY-MM-DD'); market_return (float, decimal return); sector_returns,
style_factor_returns, benchmark_sector_returns (StringDoubleMap, name to decimal return);
benchmark_sector_weights (StringDoubleMap, sector to weight, decimal)."""

OptionMarketSnapshot.__doc__ = """OptionMarketSnapshot(): the market of one day for the option P&L explain.
Fields: snapshot_date (str, 'YYYY-MM-DD'); underlying_prices (StringDoubleMap, underlying id to price, in the
price's currency per unit); implied_volatilities (StringDoubleMap, underlying id to volatility, decimal
per sqrt(year)); risk_free_rate (float, decimal, continuous)."""

Instrument.__doc__ = """Instrument: the interface of every position adapter (not built from Python; each adapter
class is one). Methods: getProductType() (ProductType_* code); calculateValuationMetrics(),
calculateRiskMetrics(), calculateAttributionMetrics(), calculateUnifiedAttributionMetrics(),
calculateHoldingPeriodAttribution(start, end), calculateCarryMetrics(), calculateCreditRiskMetrics(),
calculateAccountingMetrics() -> tuple of MetricResult (units in each record's unit code); calculateCashflows(),
calculateCdsSchedule() (tuple of CdsScheduleRow), calculateCashflowSchedule() (tuple of CashflowScheduleRow);
getInstrumentId(), getTradeId(), getPortfolioKey() (texts); getTradeState(), setTradeState(state),
hasTradeState(), resetTradeState(), accumulateRealizedPnL(amount in currency) over a TradeState;
getTradeVaRConfig(), setTradeVaRConfig(config), hasTradeVaRConfig() over a TradeVaRConfig; makeMetricResult(...)
builds a record stamped with the adapter's identifiers."""

RateInstrument.__doc__ = """RateInstrument: the interface of the rate adapters (an Instrument). Methods: getNotional()
(currency); getCurrency() (ISO code); getMaturityDate() ('YYYY-MM-DD'); curveValueSign() (+1, or -1 for
a short position whose curve price is that of the product held long; the risk calculators' simulated losses
and exposures follow it); getDefaultKrdTenors(), getKrdTenors()
(tenor texts; on a curve built from dates the standard grid stands in); setKrdTenors(tenors);
calculateKRDMetrics() -> tuple of MetricResult (currency per 1bp per tenor); calculateKeyRateDurationMetrics(bump=0.0001)
(bump a decimal rate: 0.0001 is 1bp); makeRateMetricResult(...) builds a record stamped with the adapter's
identifiers and currency."""

OptionInstrument.__doc__ = """OptionInstrument: the interface of the option adapters (an Instrument). Methods:
getStrike() (price units); getExpiryDate() ('YYYY-MM-DD'); getTimeToExpiry() (years); getUnderlyingPrice(),
getCurrentSpot() (price units); getCurrentGreeks() (an OptionGreeks); getCurrentVolatility() (decimal per
sqrt(year)); getCurrentRate() (decimal); getUnderlyingId(), getRiskClass() (texts); getTimeDelta() (years);
calculateAttributionMetrics(), calculateGreeksAttribution() -> tuple of MetricResult (currency);
setPreviousState(state), getPreviousState(), hasPreviousState(), setHorizonPreviousState(horizon, state),
getHorizonPreviousStates() over OptionPreviousState."""

FutureInstrument.__doc__ = """FutureInstrument: the interface of the future and spot adapters (an Instrument).
Methods: getUnderlying(), getContractSpec() (texts); getNotional() (currency); getDirection() (+1 long, -1 short);
getDeliveryDate(), getSettlementDate() ('YYYY-MM-DD'); getSpotPrice(), getTradePrice(), getMarketPrice(),
calculateFairValue(), calculateBasis() (price units); setSpotPrice(price), setMarketPrice(price),
setPreviousState(...), setTradeInfo(...); getTimeToDelivery(), getTimeToSettlement() (years);
getConvenienceYield(), getCarryCost() (decimal rates)."""

IUnifiedRepricing.__doc__ = """IUnifiedRepricing: the interface of the adapters that reprice under a scenario; the
VaR engines and MTradeHistoricalVaR.calculate take a core adapter object of this kind (never an M...Adapter).
Methods: reprice(scenario) -> float (the position's value in getRepricingCurrency() under a
UnifiedMarketScenario); getRequiredMarketDataIDs() (the curve, price and surface keys it reads);
getMultiDimensionalInfo() (an AssetMultiDimensionalInfo); getAssetID(), getPortfolioKey(),
getClassification(dimension), getAllClassifications() (texts); getProductType() (ProductType_* code);
setCounterpartyID(id), getCounterpartyID(), setNettingSetID(id), getNettingSetID() (texts);
getRepricingCurrency() (ISO code)."""
%}
