// The user's guide part of the help of the financing adapters (FRAs, loans and deposits, diros,
// lending, repos, total-return swaps and their money-market base): which core class stands behind
// each M-class, how to reach it, which calculators take it, and the table of records each emits.
// Appended to the class help, as for the rate adapters (kezRateAdapterHelp.i).

%include "metrics/framework/kezAdapterCommon.i"

%pythoncode %{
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
  PV, MARKET_VALUE       | CCY         | s = -1 for repo types 1, 2 and 5, else +1 | s x end cash x DF(end) on the valuation curve from the start date on; before it s x (end cash x DF(end) - start cash x DF(start)); 0 after the end (the same figure as reprice, calculatePriceWithCurve and MRepurchaseProduct.Price on that curve)
  AGGREGATION_WEIGHT, START_NOMINAL | CCY | + | the start nominal
  QUANTITY               | CCY         | + | the start nominal (an amount of the currency)
  END_NOMINAL            | CCY         | + | start nominal plus repo interest
  ACCRUED_INTEREST, REPO_INCOME | CCY  | as s | interest accrued to date; over the whole term
  COLLATERAL_VALUE, HAIRCUT_VALUE | CCY | + | the collateral's value; the haircut amount
  PAR_RATE, MARKET_PRICE | PCT         | + | the repo curve's rate for the term, percent (DEGRADED: the contract rate)
  TRADE_PRICE            | PCT         | + | the contract repo rate, percent
  DELTA                  | CCY_PER_BP  | as s | the repo-rate sensitivity: -s N T per 1bp of repo rate
  DV01                   | CCY_PER_BP  | as PV | (PV(-1bp) - PV(+1bp)) / 2, the valuation curve's zero rates moved 1bp
  DURATION               | YEAR        | as s | s YF(value date, end) / (1 + r YF)
  THEORETICAL_CARRY, FUNDING_COST | CCY | as s | carry of the term; funding cost
  DAILY_PNL, DISCOUNTED_PNL | CCY      | as PV | PV today + cash exchanged after the previous curve's date up to today - PV on the previous curve at its date (a previous curve dated after the valuation curve: NaN, ERROR_FALLBACK)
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
%}
