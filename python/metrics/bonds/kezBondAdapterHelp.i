// The user's guide part of the help of the bond, bond forward, bond future, CDS and credit-linked
// note adapters: which core class stands behind each M-class, how to reach it, which calculators
// take it, and the table of records each emits. Appended to the class help, as for the rate adapters
// (kezRateAdapterHelp.i).

%include "metrics/framework/kezAdapterCommon.i"

%pythoncode %{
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
Settled on its maturity day, a bond has paid its last coupon and principal that day (a flow paid on the
settlement day is not counted, as on a coupon date): PV, MARKET_VALUE and PV @DISCOUNTED_PV are 0, DV01 and
DELTA 0, and no price, yield, spread, duration, convexity or P&L-since-trade record is given; it has no flows.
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
  DURATION               | YEAR        | + long | Macaulay duration at the curve's par rate
  EFFECTIVE_DURATION, OASD | YEAR      | + long | a callable's: by bumping its tree; any other bond's: the modified
                                         duration at the curve's par rate (not a curve bump); OASD at the OAS
  CONVEXITY              | COUNT       | + | (P(-1bp) + P(+1bp) - 2P) / (P x 1bp^2), years squared, the same for every face:
                         a fixed-rate bond's CHN closed form; a callable's from its tree's curve moves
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
  DAILY_PNL, DISCOUNTED_PNL | CCY      | as the gain | PV today (the PV record's valuation) + the bond's flows
                         paid after the previous curve's date up to the settlement date - the bond valued on
                         the previous curve (SetPreviousCurve) at that date; a previous curve dated after the
                         settlement: NaN, ERROR_FALLBACK; DISCOUNTED_PNL is it discounted to the curve's date
  PRICE_CHANGE_PNL, TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL (unified) | CCY | as the gain | summing to
                         DAILY_PNL, the residual taking the gap (NaN, flagged, without a daily P&L)
  WINDOW_PNL, HORIZON_PNL, CURVE_PNL, CONVEXITY_EFFECT @DAILY, @horizon | CCY | as the gain | a window's P&L and
                         its yield split (curve, coupon, convergence, roll-down, convexity; the residual the gap);
                         the DAILY window's P&L is DAILY_PNL
  COUPON_INCOME, CONVERGENCE_YIELD @DAILY, @horizon | CCY (in the carry list: CCY_PER_DAY) | as the gain | a window's
                         coupon and convergence parts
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
  DV01                   | CCY_PER_BP  | + for the buyer | (PV(-1bp) - PV(+1bp)) / 2
""")

_kez_append_help(MBondFutureAdapter, """
Core class: BondFutureAdapter. Factory: CreateBondFutureAdapter(GetUnderlyingBondFuture(future)) (or the
MBondFuture), or BondFutureAdapter(future) directly. The core class has what this class lacks:
applyFutureContractsQuantity, applyPositionSign, setTradeAttribute, SetPreviousFuturesPrice,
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
  BOND_FUTURE_CTD_SWITCH_RISK | CCY  | + long, - short | the value jump of a change of cheapest-to-deliver (points x face / 100 x contracts)
  THETA                  | CCY_PER_DAY | - | 0, PLACEHOLDER
  VAR, ES @horizon:level | CCY         | + (a loss) | per confidence level and horizon
  DAILY_PNL, DAILY_PNL_MODEL, CURVE_PNL | CCY | as the gain | against the previous price / curve (PLACEHOLDER without)
  DISCOUNTED_PNL, DISCOUNTED_PNL_MODEL, MTM_PNL, MTM_PNL_MODEL, MTM_PNL_DC, MTM_PNL_MODEL_DC | CCY | as the gain | P&L forms
  (DISCOUNTED_PNL is DAILY_PNL discounted to delivery: futures settle daily, so it is not the margined cash P&L)
  BASIS_PNL              | CCY         | as the gain | the CTD basis move in money: its price points x the
                                         position's money per point, on the scale of DAILY_PNL and CURVE_PNL;
                                         yesterday's basis is the previous CTD's (SetPreviousCTD), else today's
                                         CTD's, on the previous curve; NaN ERROR_FALLBACK when it cannot be read
  TIME_CARRY_PNL, TRANSACTION_COST_PNL, RESIDUAL_PNL | CCY | as the gain | P&L explain terms
  RATE_LEVEL_EFFECT_PORTFOLIO, CREDIT_SPREAD_EFFECT_PORTFOLIO, CURVE_SHAPE_EFFECT_PORTFOLIO,
  CARRY_EFFECT_PORTFOLIO | CCY         | as the gain | the daily attribution split
  THEORETICAL_CARRY, COUPON_INCOME, TIME_DECAY | CCY_PER_DAY | + long | one day's carry of the position, money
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
  PV, MARKET_VALUE, DIRTY_MTM | CCY | + for the protection buyer when spreads widened | protection less premium leg
                                         (dirty: the premium leg holds the whole current coupon)
  CLEAN_MTM              | CCY         | as PV | PV - ACCRUED_INTEREST (the buyer's is PV + the accrued)
  PV_PROTECTION, PV_PREMIUM | CCY      | + | the two legs' values
  RPV01                  | CCY         | + | risky annuity (premium leg per unit running spread) per unit notional
  ACCRUED_INTEREST       | CCY         | - for the buyer, + for the seller | accrued premium, held by the premium
                                         receiver (earlier releases gave the buyer + and the seller -)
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
  ACCRUED_INTEREST       | CCY         | + when the swap sells protection | the swap's accrued premium, the
                                         CdsAdapter's sign
  COST_BASIS, UNREALIZED_PNL, MTM_PNL | CCY | as PV | trade value; value less it
  CS01                   | CCY_PER_BP  | as measured | value change for 1bp of the swap's spread
  DV01                   | CCY_PER_BP  | as measured | value change for 1bp of the curves
  DEFAULT_PROBABILITY    | PROB        | + | to maturity on the credit curve, decimal
  EXPECTED_LOSS          | CCY         | + | expected loss of the note
  ATTRIBUTION_CARRY, ATTRIBUTION_RATES, ATTRIBUTION_CREDIT, ATTRIBUTION_TOTAL, ATTRIBUTION_RESIDUAL | CCY
                         | as the gain | P&L between the previous and current curves
""")
%}
