// The user's guide part of the help of the bond and rate portfolio adapters: how their records sum
// their members'. Appended to the class help, as for the rate adapters (kezRateAdapterHelp.i).

%include "metrics/framework/kezAdapterCommon.i"

%pythoncode %{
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
THEORETICAL_CARRY, CONVERGENCE_YIELD, DAILY_PNL, DISCOUNTED_PNL, HORIZON_PNL, WINDOW_PNL, CURVE_PNL,
CONVEXITY_EFFECT, COUPON_VAT, COUPON_INCOME_TAX, CAPITAL_GAINS_VAT,
CAPITAL_GAINS_INCOME_TAX, AFTER_TAX_TOTAL_RETURN (units and definitions as in help(MBondAdapter)). YIELD,
the spreads, DURATION, EFFECTIVE_DURATION, KRD and CONVEXITY (years^2) are averages weighted by each
member's |PV| (dirty price times position, long or short); the book's AGGREGATION_WEIGHT record is the
sum of those weights (currency), so a desk (MHierarchicalPortfolioManager) averages books by the same
figures. A CS01 that no member has (all NaN placeholders) is NaN, flagged. Prices carried from one member
are that member's, not a portfolio price.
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
