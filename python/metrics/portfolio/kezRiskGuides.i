// What help() of the market M...Adapter classes and of the risk calculators adds for a user choosing
// between the two adapter classes of a product: the core class and how to make it, what only the core
// class has, which calculator takes which class, and a table of the records with unit, sign and
// definition. The texts are appended to the generated class docstrings once every class exists.

%pythoncode %{
import textwrap as _kez_textwrap

# metric -> (unit, sign a long position gives, definition); an adapter's own rows override these.
# Signs: '+' positive, '-' negative, '+/-' either (it follows the market), '0' always 0, '>=0' never
# negative, 'NaN' not computed (the record carries ERROR_FALLBACK).
_KEZ_ROWS = {
    "PV": ("currency", "+", "present value of the position, signed by the position (a short is negative)"),
    "NPV": ("currency", "+/-", "net present value: discounted (market price - trade price) x size"),
    "MARKET_VALUE": ("currency", "+", "undiscounted market value, signed by the position"),
    "AGGREGATION_WEIGHT": ("currency", ">=0", "|market value|, the weight of weighted roll-ups"),
    "QUANTITY": ("count (UnitCode_COUNT)", "+", "position size in units, signed (a short is negative)"),
    "MARKET_PRICE": ("currency per unit", "+", "market price per unit"),
    "TRADE_PRICE": ("currency per unit", "+", "trade price per unit"),
    "FAIR_VALUE": ("currency per unit", "+", "model (fair) price"),
    "COST_BASIS": ("currency", "+", "quantity x trade price"),
    "CLEAN_COST_BASIS": ("currency", "+", "cost basis without accrued or fees"),
    "CLEAN_MARKET_VALUE": ("currency", "+", "market value without accrued or fees"),
    "UNREALIZED_PNL": ("currency", "+/-", "market value (or PV) - cost basis"),
    "RPNL": ("currency", "+/-", "realized P&L recorded so far"),
    "MTM_PNL": ("currency", "+/-", "mark-to-market P&L, PV - cost basis"),
    "MTM_PNL_DC": ("currency", "+/-", "mark-to-market P&L on discounted values"),
    "TOTAL_PNL": ("currency", "+/-", "MTM_PNL + RPNL"),
    "DAILY_PNL": ("currency", "+/-", "P&L against the previous day's state (0 and flagged without one)"),
    "WINDOW_PNL": ("currency", "+/-", "P&L over the attribution window"),
    "DISCOUNTED_PNL": ("currency", "+/-", "daily P&L on discounted values"),
    "PRICE_CHANGE_PNL": ("currency", "+/-", "P&L of the price move"),
    "TIME_CARRY_PNL": ("currency", "+/-", "P&L of the passage of time (carry)"),
    "CARRY_PNL": ("currency", "+/-", "carry P&L against the previous state (0 and flagged without one)"),
    "TRANSACTION_COST_PNL": ("currency", "-", "transaction costs, a loss"),
    "RESIDUAL_PNL": ("currency", "+/-", "P&L not explained by the other effects"),
    "START_MARKET_VALUE": ("currency", "+", "market value at the start of the window (needs a previous state)"),
    "START_TRANSACTION_COST": ("currency", ">=0", "transaction cost paid at the start"),
    "THEORETICAL_CARRY": ("currency per day", "+/-", "expected P&L of one day with an unchanged market"),
    "DELTA": ("currency", "+", "cash delta: value change per unit relative move of the underlying x its level"),
    "GAMMA": ("currency", "0", "always 0 (a linear position)"),
    "VEGA": ("currency per vol point", "0", "always 0 (a linear position)"),
    "THETA": ("currency per day", "+/-", "value change over one day"),
    "DV01": ("currency per bp", "+/-", "value change for a 1bp (0.0001) parallel rise of the named curve"),
    "RHO": ("currency per bp", "+/-", "value change for a 1bp rise of one currency's rate"),
    "FORWARD_DELTA": ("currency", "+", "delta to the forward rate, one record per currency"),
    "VAR": ("currency", ">=0", "value at risk per horizon and level, a positive loss amount"),
    "ES": ("currency", ">=0", "expected shortfall per horizon and level, a positive loss amount"),
    "PFE": ("currency", ">=0", "potential future exposure per horizon"),
    "DFE": ("currency", ">=0", "exposure at default today"),
    "TRADE_COUNT": ("count", "+", "number of member positions (portfolio roll-ups)"),
    "BASIS_LEVEL": ("currency per unit", "+/-", "market price - fair value"),
    "PRICE_CHANGE_RATE": ("decimal", "+/-", "price change since the previous close, 0.25 = 25 %"),
    "AVERAGE_COST": ("currency per unit", "+", "average cost of the holding"),
    "CURRENT_NAV": ("currency per unit", "+", "the fund's current net asset value"),
    "DELTA_PNL": ("currency", "+/-", "P&L explained by the spot move"),
    "GAMMA_PNL": ("currency", "+/-", "P&L explained by the second-order spot move"),
    "VEGA_PNL": ("currency", "+/-", "P&L explained by the volatility move"),
    "THETA_PNL": ("currency", "+/-", "P&L explained by time"),
    "RHO_PNL": ("currency", "+/-", "P&L explained by the rate move"),
    "OPTION_RESIDUAL_PNL": ("currency", "+/-", "option P&L not explained by the Greeks"),
    "SPOT_PNL": ("CCY2", "+/-", "P&L of the spot move since setPreviousState"),
    "FWD_PTS_PNL": ("CCY2", "+/-", "P&L of the forward-point move"),
    "RATE_PNL": ("CCY2", "+/-", "P&L of the rate move, one record per currency"),
    "FORWARD_RATE": ("CCY2 per CCY1", "+", "forward rate: market (first record) and contract"),
    "COLLATERAL_VALUE": ("currency", "+", "market value of the lent commodity, quantity x unit price"),
    "REPO_INCOME": ("currency", "+", "present value of the lending fee"),
}
for _kez_effect in ("ALLOCATION_EFFECT", "SELECTION_EFFECT", "INTERACTION_EFFECT"):
    _KEZ_ROWS["EQUITY_" + _kez_effect] = ("currency", "+/-", "Brinson effect; 0 and PLACEHOLDER without benchmark data")
for _kez_factor in ("MARKET", "SIZE", "VALUE", "MOMENTUM", "QUALITY", "VOLATILITY"):
    _KEZ_ROWS["EQUITY_" + _kez_factor + "_FACTOR_PNL"] = ("currency", "+/-",
                                                          "factor P&L; 0 and PLACEHOLDER without factor data")
del _kez_effect, _kez_factor

# The rows every option adapter shares: a bought option (buy/sell code 1) is long.
_KEZ_OPTION_ROWS = {
    "PV": ("currency", "+", "discounted market value, positive for a bought option (the product's own Price() "
           "is signed the other way: MVanillaOption.Price() is negative for a bought option)"),
    "MARKET_VALUE": ("currency", "+", "undiscounted market value, positive for a bought option"),
    "FAIR_VALUE": ("currency", "+", "model value of the position (as PV)"),
    "MARKET_PRICE": ("currency per unit", "+", "option price |PV| / notional, then the underlying's spot"),
    "TRADE_PRICE": ("currency per unit", "+", "trade price; the strike when no trade price was given"),
    "QUANTITY": ("count (UnitCode_COUNT)", "+", "contracts (or units of the underlying), signed by the position"),
    "COST_BASIS": ("currency", "+", "trade premium; the PV when no trade price was given"),
    "THETA": ("currency per day", "-", "value change over one day (decay of a bought option)"),
    "THEORETICAL_CARRY": ("currency per day", "-", "as THETA"),
    "VOLGA": ("currency per vol point per bp of vol (UnitCode_CCY_PER_PCT_BP)", "+",
              "d(vega)/d(vol): N d2V/dvol2 x 0.01 x 0.0001, the change of the per-point vega for 1bp of vol"),
}
for _kez_effect in ("DELTA_PNL", "GAMMA_PNL", "VEGA_PNL", "THETA_PNL", "RHO_PNL", "OPTION_RESIDUAL_PNL"):
    _KEZ_OPTION_ROWS[_kez_effect] = ("currency", "+/-", _KEZ_ROWS[_kez_effect][2] + "; PLACEHOLDER until a "
                                     "previous state is set on the core adapter")
del _kez_effect

_KEZ_FX_LINEAR_ROWS = {
    "PV": ("CCY2", "+/-", "discounted value of (market forward - contract rate) x CCY1 notional; a forward "
           "bought at the market rate is worth 0"),
    "MARKET_VALUE": ("CCY2", "+/-", "as PV"),
    "AGGREGATION_WEIGHT": ("CCY2", ">=0", "|market value|"),
    "QUANTITY": ("CCY1, then CCY2", "+", "the CCY1 notional bought (+) and the CCY2 amount paid (-)"),
    "MARKET_PRICE": ("CCY2 per CCY1", "+", "market forward rate"),
    "TRADE_PRICE": ("CCY2 per CCY1", "+", "contract forward rate"),
    "DELTA": ("CCY1, both records", "+", "delta to the spot: 'Delta CCY1' the premium-adjusted N - PV / S, "
              "'Delta CCY2 (plain delta, CCY1 amount)' the plain delta s x N (leg CCY2), both amounts of CCY1"),
    "FORWARD_DELTA": ("CCY1, both records", "+", "undiscounted delta to the forward rate, the same two forms"),
    "GAMMA": ("CCY1, then CCY2, per unit of spot", "0", "always 0 (a linear product); the FX option's gamma unit"),
    "VEGA": ("CCY2 per vol point (0.01)", "0", "always 0 (a linear product); the FX option's vega unit"),
    "DV01": ("CCY2 per bp", "+/-", "value lost when the discount curve rises 1bp, (V(-1bp) - V(+1bp)) / 2"),
    "RHO": ("CCY2 per bp", "+/-", "value change for a 1bp rise of the CCY1 and of the CCY2 rate"),
    "THETA": ("CCY2 per day", "+/-", "value change over one day"),
    "THEORETICAL_CARRY": ("CCY2", "0", "0 with provenance PLACEHOLDER (no carry model)"),
    "MTM_PNL": ("CCY2", "+/-", "PV - previous PV given to setPreviousState"),
    "DAILY_PNL": ("CCY2", "+/-", "PV - previous PV given to setPreviousState"),
    "TIME_CARRY_PNL": ("CCY2", "+/-", "P&L of one day passing"),
    "RESIDUAL_PNL": ("CCY2", "+/-", "daily P&L not explained by spot, points, rates and time"),
}

_KEZ_PORTFOLIO_NOTE = ("A portfolio record sums its members' records of that metric (prices, fair values and "
                       "rates are not summed: the first member's, marked 'Not Aggregated'); TRADE_COUNT counts them.")


def _kez_adapter_guide(cls, core, make, lacks, takes, rows, overrides=None, note=""):
    """Appends the guide and the record table to cls.__doc__."""
    table = dict(_KEZ_ROWS)
    table.update(overrides or {})
    width = max(len(n) for n in rows)
    lines = ["", "Which class to use"]
    for text in ["Core class: " + core + ". " + make, "Only the core class has: " + lacks + ".",
                 "Calculators: " + takes] + ([note] if note else []):
        lines += _kez_textwrap.wrap(text, 110, initial_indent="  ", subsequent_indent="    ")
    lines += ["", "Records (metric | unit | a long position gives | definition); currency is the record's currency."]
    for name in rows:
        unit, sign, meaning = table[name]
        lines += _kez_textwrap.wrap("%-*s | %s | %s | %s" % (width, name, unit, sign, meaning), 110,
                                    initial_indent="  ", subsequent_indent="  " + " " * (width + 3))
    cls.__doc__ = (cls.__doc__ or "").rstrip() + "\n" + "\n".join(lines) + "\n"


_KEZ_THVAR = ("MTradeHistoricalVaR.calculate(instrument) and calculateWithDate take the core {core} object "
              "(not this class, not a handle: this class raises TypeError '... IUnifiedRepricing const *'). ")
_KEZ_NO_THVAR = "MTradeHistoricalVaR does not take it (the core {core} does not implement IUnifiedRepricing). "
_KEZ_RATES_ONLY = ("BondVaRCalculator, BondPFECalculator, SwapPFECalculator, XCCYPFECalculator and the portfolio "
                   "bond calculators take rate instruments only, not this product. "
                   "UnifiedAttributionCalculator.summarizeToSimpleFramework(records, product_type) takes the "
                   "records of either class.")


def _kez_takes(core, historical=True, portfolio=""):
    text = (_KEZ_THVAR if historical else _KEZ_NO_THVAR).format(core=core)
    if portfolio:
        text += portfolio + ".addAdapter takes this object or the core " + core + " object. "
    return text + _KEZ_RATES_ONLY


_kez_adapter_guide(
    MFXForwardSwapAdapter, "FXForwardSwapAdapter",
    "CreateFXForwardSwapAdapter(product, instrument_id='', trade_id='', portfolio_key='') makes it from the same "
    "MFXForwardOutright or MFXSwap (getHandler() of this class is an unregistered address, not a core object).",
    "reprice, computePvUnderScenario, setFxRate, setCurves, setTradeInfo, setPreviousMarketState, "
    "setAttributionHorizons, setCounterpartyID, setNettingSetID",
    _kez_takes("FXForwardSwapAdapter", portfolio="MFXPortfolioAdapter"),
    ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "QUANTITY", "MARKET_PRICE", "TRADE_PRICE", "FORWARD_RATE",
     "DELTA", "FORWARD_DELTA", "GAMMA", "VEGA", "DV01", "RHO", "THETA", "THEORETICAL_CARRY", "DAILY_PNL",
     "WINDOW_PNL", "SPOT_PNL", "FWD_PTS_PNL", "RATE_PNL", "TIME_CARRY_PNL", "RESIDUAL_PNL", "MTM_PNL",
     "MTM_PNL_DC", "RPNL", "TOTAL_PNL"],
    dict(_KEZ_FX_LINEAR_ROWS,
         RHO=("CCY2 per 1 % (0.01)", "+/-", "the pricing object's rho for a 0.01 rise of the CCY2 discount rate "
              "(record 'Rho CCY1'); 'Rho CCY2' is 0, the forward coming from the points")),
    "A long position buys CCY1 forward. Values in CCY2; each record's currency field names the currency of its "
    "figure: CCY2, or for QUANTITY and GAMMA the currency of the pair it belongs to (its leg); DELTA and "
    "FORWARD_DELTA are CCY1 amounts, the CCY2 leg's the plain delta. The deal rate must be a finite number "
    "above 0: the adapter refuses any other with ValueError naming the deal rate.")

_kez_adapter_guide(
    MFXNDFAdapter, "FXNDFAdapter",
    "CreateFXNDFAdapter(ndf, instrument_id='', trade_id='', portfolio_key='') makes it from the same MFXNDF.",
    "reprice, computePvUnderScenario, setCurves, setTradeInfo, setPreviousMarketState, setAttributionHorizons, "
    "getFxRate, setCounterpartyID, setNettingSetID",
    _kez_takes("FXNDFAdapter", portfolio="MFXPortfolioAdapter"),
    ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "QUANTITY", "TRADE_PRICE", "FORWARD_RATE", "DELTA",
     "FORWARD_DELTA", "GAMMA", "VEGA", "DV01", "RHO", "THETA", "THEORETICAL_CARRY", "DAILY_PNL", "WINDOW_PNL",
     "SPOT_PNL", "FWD_PTS_PNL", "RATE_PNL", "TIME_CARRY_PNL", "RESIDUAL_PNL", "MTM_PNL", "MTM_PNL_DC", "RPNL",
     "TOTAL_PNL"],
    dict(_KEZ_FX_LINEAR_ROWS, TRADE_PRICE=("CCY2 per CCY1", "+", "the contract (strike) rate"),
         PV=("CCY2", "+/-", "discounted settlement amount (market forward - contract rate) x notional")),
    "A long position buys CCY1 forward; settled net in the settlement currency. The figures are amounts of CCY2 "
    "(the term currency) also then, and the currency fields say so, as for MFXForwardSwapAdapter (the deltas "
    "CCY1 amounts; a deal rate not finite and above 0 raises ValueError naming the deal rate).")

_KEZ_FX_OPTION_ROWS = dict(
    _KEZ_OPTION_ROWS,
    PV=("CCY2", "+", _KEZ_OPTION_ROWS["PV"][2]),
    MARKET_VALUE=("CCY2", "+", "undiscounted market value, positive for a bought option"),
    AGGREGATION_WEIGHT=("CCY2", ">=0", "|market value|"),
    MARKET_PRICE=("CCY2 per CCY1", "+", "option price |PV| / CCY1 notional, then the spot"),
    QUANTITY=("CCY1, then CCY2", "+/-", "CCY1 notional, then minus the notional x spot in CCY2"),
    DELTA=("CCY1, then CCY2", "+", "spot delta dV/dS (CCY1 amount), then its CCY2 cash form dV/dS x S "
           "(positive for a bought call)"),
    GAMMA=("CCY1, then CCY2", "+", "d2V/dS2 (per unit of spot squared), then x S"),
    VEGA=("CCY2 per vol point", "+", "value change for a 0.01 (one vol point) rise of volatility"),
    THETA=("CCY2 per day", "-", "value change over one day"),
    FORWARD_DELTA=("CCY1, both records", "+", "delta to the forward: 'Forward Delta CCY1' the premium-adjusted "
                   "N N(d1) - PV / F, 'Forward Delta CCY2 (plain delta, CCY1 amount)' the plain N N(d1), both "
                   "amounts of CCY1"),
    RHO=("CCY2 per bp", "+/-", "value change for a 1bp rise of the CCY2 (domestic) rate; first record / S"),
    PHI=("CCY2 per bp", "+/-", "value change for a 1bp rise of the CCY1 (foreign) rate; first record / S"),
    VANNA=("CCY2 per bp of vol", "+/-", "d(delta)/d(vol) per 1bp of volatility; second record x S"),
    VOLGA=("CCY2 per vol point per bp of vol (UnitCode_CCY_PER_PCT_BP)", "+", "d(vega)/d(vol); first record / S"),
    DISCOUNTED_PNL=("CCY2", "+/-", "daily P&L on discounted values"),
)
_KEZ_VEGA_NOTE = ("Vega is per volatility point (0.01) in the FX, equity and commodity option adapters and in the "
                  "structured product adapter; MStructuredDerivativeProduct.BasicGreeks gives it per unit "
                  "volatility (1.00).")
_kez_adapter_guide(
    MFXOptionsAdapter, "FXOptionsAdapter",
    "CreateFXOptionsAdapter(option, instrument_id='', trade_id='', portfolio_key='') makes it from the same "
    "MVanillaOption, MDigitalOption, MDoubleDigitalOption or MVanillaBarriers.",
    "reprice, repriceScenario, setPreviousState, setHorizonPreviousState, setTradeVaRConfig, setTradeState, "
    "setTradePremium, setUseVannaVolga, setCurrencyPair, calculateCreditRiskMetrics, "
    "calculateGreeksAttribution, calculateAccountingMetrics, addClassification",
    _kez_takes("FXOptionsAdapter", portfolio="MOptionPortfolioAdapter"),
    ["PV", "MARKET_VALUE", "MARKET_PRICE", "AGGREGATION_WEIGHT", "QUANTITY", "DELTA", "GAMMA", "VEGA", "THETA",
     "FORWARD_DELTA", "RHO", "PHI", "VANNA", "VOLGA", "DAILY_PNL", "DISCOUNTED_PNL", "MTM_PNL", "MTM_PNL_DC",
     "RPNL", "TOTAL_PNL", "DELTA_PNL", "GAMMA_PNL", "VEGA_PNL", "THETA_PNL", "RHO_PNL", "OPTION_RESIDUAL_PNL"],
    _KEZ_FX_OPTION_ROWS, _KEZ_VEGA_NOTE)

_kez_adapter_guide(
    MFXPortfolioAdapter, "FXPortfolioAdapter",
    "No factory: build kez.FXPortfolioAdapter(portfolio_key) and add core FXNDFAdapter or FXForwardSwapAdapter "
    "objects with addFXInstrument(adapter).",
    "addFXInstrument, getInstrumentCount, calculateMetricsByClassification",
    "MTradeHistoricalVaR and the VaR calculators take single positions, not a portfolio. addAdapter takes "
    "MFXNDFAdapter, MFXForwardSwapAdapter and their core objects. " + _KEZ_RATES_ONLY,
    ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "QUANTITY", "FORWARD_RATE", "MARKET_PRICE", "TRADE_PRICE",
     "DELTA", "FORWARD_DELTA", "GAMMA", "VEGA", "DV01", "RHO", "THETA", "THEORETICAL_CARRY", "MTM_PNL", "RPNL",
     "MTM_PNL_DC", "TIME_CARRY_PNL", "TOTAL_PNL", "RESIDUAL_PNL", "WINDOW_PNL", "SPOT_PNL", "FWD_PTS_PNL",
     "RATE_PNL", "DAILY_PNL", "TRADE_COUNT"],
    dict(_KEZ_FX_LINEAR_ROWS,
         RHO=("CCY2 per 1 % (forwards, swaps) or per bp (NDFs)", "+/-", "the members' rhos, kept apart by unit code")),
    _KEZ_PORTFOLIO_NOTE + " Records of different currencies are never added: each currency has its own record.")

_kez_adapter_guide(
    MEquitySpotAdapter, "EquitySpotAdapter",
    "CreateEquitySpotAdapter(spot, instrument_id='', trade_id='', portfolio_key='') makes it from the same "
    "MEquitySpot.",
    "reprice, repriceScenario, setTradeVaRConfig, setTradeState, setMarketPrice, setQuoteCurrency, "
    "setMonteCarloMetricsEnabled, setMarketSnapshots, calculateSectorAttribution, calculateFactorAttribution, "
    "calculateAccountingMetrics (calculateVaR, calculateES and calculatePFE of this class always raise)",
    _kez_takes("EquitySpotAdapter", portfolio="MEquityPortfolioAdapter"),
    ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "QUANTITY", "MARKET_PRICE", "TRADE_PRICE", "PRICE_CHANGE_RATE",
     "FAIR_VALUE", "COST_BASIS", "UNREALIZED_PNL", "RPNL", "DELTA", "GAMMA", "DV01", "VAR", "ES", "PFE",
     "THEORETICAL_CARRY", "DAILY_PNL", "MTM_PNL", "PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL",
     "RESIDUAL_PNL", "EQUITY_ALLOCATION_EFFECT", "EQUITY_SELECTION_EFFECT", "EQUITY_INTERACTION_EFFECT",
     "EQUITY_MARKET_FACTOR_PNL", "EQUITY_SIZE_FACTOR_PNL", "EQUITY_VALUE_FACTOR_PNL", "EQUITY_MOMENTUM_FACTOR_PNL",
     "EQUITY_QUALITY_FACTOR_PNL", "EQUITY_VOLATILITY_FACTOR_PNL"],
    {"DELTA": ("currency", "+", "cash delta, quantity x spot"),
     "FAIR_VALUE": ("currency", "+", "market value"),
     "DV01": ("currency per bp", "+/-", "one record for the dividend curve, one for the funding curve"),
     "VAR": ("currency", ">=0", "Monte Carlo VaR per horizon (1D, 10D, ...) at the configured level"),
     "ES": ("currency", ">=0", "Monte Carlo ES per horizon at the configured level"),
     "PFE": ("currency", ">=0", "Monte Carlo PFE per horizon (1M, 3M, ...)"),
     "THEORETICAL_CARRY": ("currency per day", "+/-", "daily dividend yield x market value")})

_KEZ_EQ_OPTION_ROWS = dict(
    _KEZ_OPTION_ROWS,
    DELTA=("currency", "+", "cash delta S dV/dS (positive for a bought call)"),
    GAMMA=("currency", "+", "cash gamma of the spot, as the core adapter reports it"),
    VEGA=("currency per vol point", "+", "value change for a 0.01 (one vol point) rise of volatility"),
    VAR=("currency", "NaN", "NaN with provenance ERROR_FALLBACK: option VaR needs full repricing "
         "(MTradeHistoricalVaR on the core object)"),
    ES=("currency", "NaN", "as VAR"),
    OPTION_RESIDUAL_PNL=("currency", "+/-", _KEZ_OPTION_ROWS["OPTION_RESIDUAL_PNL"][2] + "; the exact change less "
                         "the five terms, so a move of the dividend curve (no term of its own) falls here"),
)
_kez_adapter_guide(
    MEquityOptionAdapter, "EquityOptionAdapter",
    "CreateEquityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key='') makes it "
    "from the same MVanillaOption.",
    "reprice, repriceScenario, setPreviousState, setHorizonPreviousState, setTradeVaRConfig, setTradeState, "
    "setTradePremium, setSpotPrice, setDiscountCurve, setDividendCurve, setVolSurface, setContractMultiplier, "
    "calculateDividendDV01, calculateGreeksAttribution, calculateAccountingMetrics",
    _kez_takes("EquityOptionAdapter", portfolio="MOptionPortfolioAdapter"),
    ["PV", "MARKET_VALUE", "FAIR_VALUE", "MARKET_PRICE", "TRADE_PRICE", "QUANTITY", "COST_BASIS",
     "UNREALIZED_PNL", "MTM_PNL", "DELTA", "GAMMA", "VEGA", "THETA", "VOLGA", "DV01", "VAR", "ES",
     "THEORETICAL_CARRY", "DELTA_PNL", "GAMMA_PNL", "VEGA_PNL", "THETA_PNL", "RHO_PNL", "OPTION_RESIDUAL_PNL",
     "RPNL", "TOTAL_PNL", "START_MARKET_VALUE"],
    _KEZ_EQ_OPTION_ROWS, _KEZ_VEGA_NOTE)

_KEZ_FUTURE_ROWS = {
    "PV": ("currency", "+", "market price x contracts x multiplier, signed by the position"),
    "MARKET_VALUE": ("currency", "+", "as PV"),
    "FAIR_VALUE": ("currency per unit", "+", "fair futures price (cost of carry, or the forward curve)"),
    "QUANTITY": ("count (UnitCode_COUNT) of contracts", "+", "lots, signed (a short is negative)"),
    "COST_BASIS": ("currency", "+", "trade price x contracts x multiplier, signed"),
    "UNREALIZED_PNL": ("currency", "+/-", "PV - cost basis"),
    "PRICE_CHANGE_PNL": ("currency", "+/-", "(market price - trade price) x contracts x multiplier"),
    "TOTAL_PNL": ("currency", "+/-", "unrealized + realized P&L"),
    "THETA": ("currency per day", "+/-", "value change over one day"),
    "DV01": ("currency per bp", "+/-", "one record per curve (discounting, dividend or convenience yield, "
             "funding)"),
    "VAR": ("currency", ">=0", "parametric VaR per horizon at the configured level"),
    "ES": ("currency", ">=0", "parametric ES per horizon at the configured level"),
    "DAILY_PNL": ("currency", "+/-", "P&L against the previous close; 0 with ERROR_FALLBACK without one"),
}
_kez_adapter_guide(
    MEquityFutureAdapter, "EquityFutureAdapter",
    "CreateEquityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key='') makes it from the same "
    "MEquityFuture.",
    "reprice, repriceScenario, setTradeVaRConfig, setTradeState, setTradeInfo, setForwardCurveHandle, "
    "calculateFairValue, calculateBasis, calculateCreditRiskMetrics, calculateAccountingMetrics "
    "(setForwardCurve and setPortfolioKey of this class change nothing)",
    _kez_takes("EquityFutureAdapter", historical=False, portfolio="MFuturePortfolioAdapter"),
    ["PV", "NPV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "FAIR_VALUE", "TRADE_PRICE", "MARKET_PRICE", "QUANTITY",
     "COST_BASIS", "UNREALIZED_PNL", "PRICE_CHANGE_PNL", "RPNL", "TOTAL_PNL", "BASIS_LEVEL", "DELTA", "GAMMA",
     "VEGA", "DV01", "THETA", "VAR", "ES", "THEORETICAL_CARRY", "DAILY_PNL", "MTM_PNL", "TRANSACTION_COST_PNL",
     "CARRY_PNL", "TIME_CARRY_PNL", "RESIDUAL_PNL", "EQUITY_ALLOCATION_EFFECT", "EQUITY_SELECTION_EFFECT",
     "EQUITY_INTERACTION_EFFECT", "EQUITY_MARKET_FACTOR_PNL", "EQUITY_SIZE_FACTOR_PNL", "EQUITY_VALUE_FACTOR_PNL",
     "EQUITY_MOMENTUM_FACTOR_PNL", "EQUITY_QUALITY_FACTOR_PNL", "EQUITY_VOLATILITY_FACTOR_PNL"],
    dict(_KEZ_FUTURE_ROWS, DELTA=("currency", "+", "cash delta, spot x contracts x multiplier"),
         THEORETICAL_CARRY=("currency per day", "+/-", "the future's daily theta")))

_kez_adapter_guide(
    MEquityPortfolioAdapter, "EquityPortfolioAdapter",
    "No factory: build kez.EquityPortfolioAdapter(portfolio_key) and add core EquitySpotAdapter objects with "
    "addStock(adapter).",
    "addStock, calculateBrinsonAttribution, calculateMetricsByClassification",
    "MTradeHistoricalVaR and the VaR calculators take single positions, not a portfolio. addAdapter takes "
    "MEquitySpotAdapter and core EquitySpotAdapter objects. " + _KEZ_RATES_ONLY,
    ["PV", "RPNL", "MARKET_VALUE", "AGGREGATION_WEIGHT", "QUANTITY", "COST_BASIS", "UNREALIZED_PNL", "FAIR_VALUE",
     "MARKET_PRICE", "TRADE_PRICE", "PRICE_CHANGE_RATE", "DV01", "DELTA", "GAMMA", "THEORETICAL_CARRY", "MTM_PNL",
     "PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL", "RESIDUAL_PNL", "DAILY_PNL",
     "EQUITY_MARKET_FACTOR_PNL", "EQUITY_SIZE_FACTOR_PNL", "EQUITY_VALUE_FACTOR_PNL", "EQUITY_MOMENTUM_FACTOR_PNL",
     "EQUITY_QUALITY_FACTOR_PNL", "EQUITY_VOLATILITY_FACTOR_PNL", "TRADE_COUNT"],
    {"DELTA": ("currency", "+", "cash delta, quantity x spot, summed")}, _KEZ_PORTFOLIO_NOTE)

_kez_adapter_guide(
    MCommodityFutureAdapter, "CommodityFutureAdapter",
    "CreateCommodityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key='') makes it from the "
    "same MCommodityFuture.",
    "reprice, repriceScenario, setTradeVaRConfig, setTradeState, setTradeInfo, setPreviousState, setVolatility, "
    "setConfidenceLevels, setMonteCarloMetricsEnabled, setForwardCurveHandle, calculateFairValue, "
    "calculateBasis, calculateCreditRiskMetrics (setForwardCurve and setPortfolioKey of this class change nothing)",
    _kez_takes("CommodityFutureAdapter", historical=False, portfolio="MFuturePortfolioAdapter"),
    ["PV", "NPV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "FAIR_VALUE", "TRADE_PRICE", "MARKET_PRICE", "BASIS_LEVEL",
     "QUANTITY", "COST_BASIS", "CLEAN_COST_BASIS", "START_TRANSACTION_COST", "CLEAN_MARKET_VALUE", "UNREALIZED_PNL",
     "DELTA", "GAMMA", "VEGA", "DV01", "THETA", "THEORETICAL_CARRY", "DAILY_PNL", "MTM_PNL", "CARRY_PNL",
     "PRICE_CHANGE_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL", "RESIDUAL_PNL", "VAR", "ES"],
    dict(_KEZ_FUTURE_ROWS,
         DELTA=("currency per unit of price", "+", "dV/dP: contracts x multiplier (not a cash delta)"),
         THEORETICAL_CARRY=("currency per day", "+/-", "(convenience yield - financing cost) x value / 365")),
    "VAR and ES appear when Monte Carlo metrics are switched on in the core adapter.")

_kez_adapter_guide(
    MCommodityLendingAdapter, "CommodityLendingAdapter (a C++ class only)",
    "Python has no core object nor factory for it: this class is the only form, and it builds its product "
    "from the constructor's arguments.",
    "nothing reachable from Python (reprice and the scenario interface stay in C++)",
    "no calculator or VaR engine takes it; MTradeHistoricalVaR needs a core object, which Python cannot make "
    "for this product. " + _KEZ_RATES_ONLY,
    ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "COLLATERAL_VALUE", "REPO_INCOME", "MARKET_PRICE", "DELTA", "DV01",
     "DFE"],
    {"PV": ("currency", "+", "present value of the lending position (the commodity's value and the "
            "lending fee)"),
     "MARKET_VALUE": ("currency", "+", "as PV"),
     "AGGREGATION_WEIGHT": ("currency", ">=0", "quantity x unit price"),
     "DELTA": ("currency per unit of price", "+", "quantity: value change per unit rise of the commodity price"),
     "DV01": ("currency per bp", "+/-", "change of the fee's PV for a 1bp fall of the discount curve"),
     "DFE": ("currency", ">=0", "exposure at default, the PV")})

_KEZ_CM_OPTION_ROWS = dict(
    _KEZ_OPTION_ROWS,
    DELTA=("currency per unit of price", "+", "dV/dP (not a cash delta; positive for a bought call)"),
    GAMMA=("currency per unit of price squared", "+", "d2V/dP2"),
    VEGA=("currency per vol point", "+", "value change for a 0.01 rise of volatility"),
    DV01=("currency per bp", "+/-", "value change for a 1bp rise of the discount curve"),
    MARKET_PRICE=("currency per unit", "+", "the underlying's spot"),
    OPTION_RESIDUAL_PNL=("currency", "+/-", _KEZ_OPTION_ROWS["OPTION_RESIDUAL_PNL"][2] + "; the exact change less "
                         "the five terms, so a move of the convenience-yield curve (no term of its own) falls here"),
)
_kez_adapter_guide(
    MCommodityOptionAdapter, "CommodityOptionAdapter",
    "CreateCommodityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key='') makes "
    "it from the same MVanillaOption.",
    "reprice, repriceScenario, setPreviousState, setHorizonPreviousState, setTradeVaRConfig, setTradeState, "
    "setVolSurface, setConvenienceYieldCurve, calculateCreditRiskMetrics, calculateGreeksAttribution, "
    "calculateAccountingMetrics",
    _kez_takes("CommodityOptionAdapter", portfolio="MOptionPortfolioAdapter"),
    ["PV", "MARKET_VALUE", "MARKET_PRICE", "TRADE_PRICE", "QUANTITY", "DELTA", "GAMMA", "VEGA", "THETA", "DV01",
     "THEORETICAL_CARRY", "MTM_PNL", "DELTA_PNL", "GAMMA_PNL", "VEGA_PNL", "THETA_PNL", "RHO_PNL",
     "OPTION_RESIDUAL_PNL", "RPNL", "TOTAL_PNL"],
    _KEZ_CM_OPTION_ROWS, _KEZ_VEGA_NOTE)

_kez_adapter_guide(
    MFuturePortfolioAdapter, "FuturePortfolioAdapter",
    "No factory: build kez.FuturePortfolioAdapter(portfolio_key) and add core EquityFutureAdapter or "
    "CommodityFutureAdapter objects with addFutureInstrument(adapter).",
    "addFutureInstrument, getInstrumentCount, calculateMetricsByClassification",
    "MTradeHistoricalVaR and the VaR calculators take single positions, not a portfolio. addAdapter takes "
    "MEquityFutureAdapter, MCommodityFutureAdapter and their core objects. " + _KEZ_RATES_ONLY,
    ["PV", "RPNL", "PRICE_CHANGE_PNL", "TOTAL_PNL", "START_TRANSACTION_COST", "MARKET_VALUE", "NPV",
     "AGGREGATION_WEIGHT", "QUANTITY", "COST_BASIS", "CLEAN_COST_BASIS", "CLEAN_MARKET_VALUE", "UNREALIZED_PNL",
     "BASIS_LEVEL", "FAIR_VALUE", "MARKET_PRICE", "TRADE_PRICE", "DV01", "DELTA", "GAMMA", "VEGA", "THETA",
     "THEORETICAL_CARRY", "MTM_PNL", "TIME_CARRY_PNL", "TRANSACTION_COST_PNL", "RESIDUAL_PNL", "DAILY_PNL",
     "CARRY_PNL", "EQUITY_MARKET_FACTOR_PNL", "EQUITY_SIZE_FACTOR_PNL", "EQUITY_VALUE_FACTOR_PNL",
     "EQUITY_MOMENTUM_FACTOR_PNL", "EQUITY_QUALITY_FACTOR_PNL", "EQUITY_VOLATILITY_FACTOR_PNL", "TRADE_COUNT"],
    dict(_KEZ_FUTURE_ROWS, DELTA=("currency", "+", "each member's delta as its adapter defines it (cash for "
                                  "equity futures, per unit of price for commodity futures), kept apart")),
    _KEZ_PORTFOLIO_NOTE)

_kez_adapter_guide(
    MOptionPortfolioAdapter, "OptionPortfolioAdapter",
    "No factory: build kez.OptionPortfolioAdapter(portfolio_key) and add core FXOptionsAdapter, "
    "EquityOptionAdapter or CommodityOptionAdapter objects with addOption(adapter).",
    "addOption, getOptionCount, calculateRiskMetricsByMaturityBucket, calculateMetricsByClassification",
    "MTradeHistoricalVaR and the VaR calculators take single positions, not a portfolio. addAdapter takes "
    "MFXOptionsAdapter, MEquityOptionAdapter, MCommodityOptionAdapter and their core objects. " + _KEZ_RATES_ONLY,
    ["PV", "MTM_PNL", "MARKET_VALUE", "QUANTITY", "COST_BASIS", "UNREALIZED_PNL", "FAIR_VALUE", "MARKET_PRICE",
     "TRADE_PRICE", "DV01", "DELTA", "GAMMA", "VEGA", "THETA", "VOLGA", "THEORETICAL_CARRY", "RPNL", "GAMMA_PNL",
     "RHO_PNL", "OPTION_RESIDUAL_PNL", "TOTAL_PNL", "START_MARKET_VALUE", "DELTA_PNL", "VEGA_PNL", "THETA_PNL",
     "AGGREGATION_WEIGHT", "FORWARD_DELTA", "RHO", "PHI", "VANNA", "DAILY_PNL", "DISCOUNTED_PNL", "MTM_PNL_DC",
     "TRADE_COUNT"],
    dict(_KEZ_OPTION_ROWS,
         **{k: (u, sign, meaning + " (FX option members)") for k, (u, sign, meaning) in _KEZ_FX_OPTION_ROWS.items()
            if k in ("FORWARD_DELTA", "RHO", "PHI", "VANNA", "DISCOUNTED_PNL")},
         DELTA=("currency", "+", "each member's delta as its adapter defines it, kept apart by "
                                  "currency and form"),
         GAMMA=("currency", "+", "each member's gamma as its adapter defines it"),
         VEGA=("currency per vol point", "+", "summed vega per volatility point"),
         DV01=("currency per bp", "+/-", "summed discounting DV01")),
    _KEZ_PORTFOLIO_NOTE)

_KEZ_FUND_ROWS = {
    "PV": ("currency", "+", "quantity x NAV (or market price), signed (a short is negative)"),
    "FAIR_VALUE": ("currency per unit", "+", "the NAV"),
    "MARKET_PRICE": ("currency per unit", "+", "the NAV"),
    "QUANTITY": ("count (UnitCode_COUNT)", "+", "fund units held, signed"),
    "DELTA": ("currency", "+", "cash delta, quantity x NAV"),
    "THEORETICAL_CARRY": ("currency per day", "+/-", "daily dividend - management fee"),
    "TIME_CARRY_PNL": ("currency", "+/-", "carry P&L per horizon; PLACEHOLDER until computed"),
    "VAR": ("currency", ">=0", "VaR per horizon when a discount curve and Monte Carlo metrics are set"),
    "ES": ("currency", ">=0", "as VAR, the expected shortfall"),
}
_kez_adapter_guide(
    MFundAdapter, "FundAdapter",
    "CreateFundAdapter(fund, instrument_id='', trade_id='', portfolio_key='') makes it from the same MFund.",
    "reprice, repriceScenario, setTradeVaRConfig, setTradeState, setConfidenceLevels, setMonteCarloMetricsEnabled, "
    "setVolatility, setPriceDataProvider, setPreviousMarketData, calculateCreditRiskMetrics, "
    "calculateAccountingMetrics",
    _kez_takes("FundAdapter", portfolio="MFundPortfolioAdapter") + " MWMProductAdapter(fund_adapter) takes this "
    "object.",
    ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "FAIR_VALUE", "MARKET_PRICE", "QUANTITY", "COST_BASIS",
     "TRADE_PRICE", "CLEAN_COST_BASIS", "CLEAN_MARKET_VALUE", "UNREALIZED_PNL", "RPNL", "AVERAGE_COST",
     "CURRENT_NAV", "DELTA", "GAMMA", "VAR", "ES", "THEORETICAL_CARRY", "DAILY_PNL", "MTM_PNL", "PRICE_CHANGE_PNL",
     "TIME_CARRY_PNL", "TRANSACTION_COST_PNL", "RESIDUAL_PNL"],
    _KEZ_FUND_ROWS)

_kez_adapter_guide(
    MFundPortfolioAdapter, "FundPortfolioAdapter",
    "No factory: build kez.FundPortfolioAdapter(portfolio_key) and add core FundAdapter objects with "
    "addFund(adapter).",
    "addFund, getFundCount, calculateMetricsByClassification",
    "MTradeHistoricalVaR and the VaR calculators take single positions, not a portfolio. addAdapter takes "
    "MFundAdapter and core FundAdapter objects. " + _KEZ_RATES_ONLY,
    ["PV", "RPNL", "MARKET_VALUE", "AGGREGATION_WEIGHT", "QUANTITY", "COST_BASIS", "CLEAN_COST_BASIS",
     "CLEAN_MARKET_VALUE", "UNREALIZED_PNL", "FAIR_VALUE", "MARKET_PRICE", "TRADE_PRICE", "AVERAGE_COST",
     "CURRENT_NAV", "DELTA", "GAMMA", "THEORETICAL_CARRY", "MTM_PNL", "PRICE_CHANGE_PNL", "TIME_CARRY_PNL",
     "TRANSACTION_COST_PNL", "RESIDUAL_PNL", "DAILY_PNL", "TRADE_COUNT"],
    _KEZ_FUND_ROWS, _KEZ_PORTFOLIO_NOTE)

_kez_adapter_guide(
    MStructuredDerivativeProductAdapter, "StructuredDerivativeProductAdapter",
    "CreateStructuredDerivativeProductAdapter(product, asset_class, underlying_id, instrument_id='', "
    "trade_id='', portfolio_key='') makes it from the same MStructuredDerivativeProduct.",
    "setNotional (this class leaves QUANTITY at 0 with ERROR_FALLBACK), setPreviousState, "
    "setHorizonPreviousState, setTradeVaRConfig, setTradeState, setBondStyleCostBasisFromTrade, "
    "calculateCreditRiskMetrics, calculateGreeksAttribution, calculateAccountingMetrics (neither class has "
    "reprice)",
    _kez_takes("StructuredDerivativeProductAdapter", historical=False),
    ["PV", "MARKET_VALUE", "MARKET_PRICE", "QUANTITY", "COST_BASIS", "MTM_PNL", "DELTA", "GAMMA", "VEGA", "THETA",
     "RHO", "VANNA", "VOLGA", "CHARM", "SPEED", "COLOR", "ULTIMA", "DELTA_PNL", "GAMMA_PNL", "VEGA_PNL",
     "THETA_PNL", "RHO_PNL", "OPTION_RESIDUAL_PNL", "VAR", "ES"],
    dict(_KEZ_OPTION_ROWS,
         VAR=("currency", "+", "the product's simulated VaR per trade-VaR level and horizon (bucket "
              "'<horizon>:<percent>'); NaN with ERROR_FALLBACK and the cause when the definition gives none"),
         ES=("currency", "+", "the product's simulated expected shortfall, bucketed and flagged as VAR"),
         PV=("currency", "+", "the product's price, signed by its direction (a sold product is negative)"),
         MARKET_VALUE=("currency", "+", "undiscounted value, signed by the direction"),
         MARKET_PRICE=("currency per unit", "+", "the underlying's spot"),
         QUANTITY=("currency", "+", "the notional; 0 with ERROR_FALLBACK: set by the core class's setNotional only"),
         COST_BASIS=("currency", "0", "0 (a structured product is entered at zero cost)"),
         MTM_PNL=("currency", "+", "PV - COST_BASIS, so the PV"),
         DELTA=("currency", "+", "cash delta, for a 1 % relative spot move"),
         GAMMA=("currency", "+/-", "cash gamma, for a 1 % relative spot move"),
         VEGA=("currency per vol point", "+", "value change per 0.01 of volatility: the product's BasicGreeks "
               "vega (per unit volatility) x 0.01"),
         THETA=("currency per day", "-", "value change over one day"),
         RHO=("currency per bp", "+/-", "value change for a 1bp rise of the discount curve"),
         VANNA=("currency", "+/-", "d(delta)/d(vol) of the product's Greek map"),
         VOLGA=("currency per vol point", "+/-", "d(vega)/d(vol) of the product's Greek map"),
         CHARM=("currency", "+/-", "d(delta)/d(time) of the product's Greek map"),
         SPEED=("currency", "+/-", "d(gamma)/d(spot) of the product's Greek map"),
         COLOR=("currency", "+/-", "d(gamma)/d(time) of the product's Greek map"),
         ULTIMA=("currency per vol point", "+/-", "d(volga)/d(vol) of the product's Greek map")),
    _KEZ_VEGA_NOTE)

_kez_adapter_guide(
    MWMProductAdapter, "WMProductAdapter",
    "No factory: build kez.WMProductAdapter(fund_adapter) over a core FundAdapter (from CreateFundAdapter).",
    "getFundAdapter, setTradeVaRConfig, setTradeState, calculateAccountingMetrics, "
    "calculateHoldingPeriodAttribution (neither class has reprice)",
    _kez_takes("WMProductAdapter", historical=False) + " Its fund's core FundAdapter can go to MTradeHistoricalVaR.",
    ["PV", "MARKET_VALUE", "AGGREGATION_WEIGHT", "FAIR_VALUE", "MARKET_PRICE", "QUANTITY", "COST_BASIS",
     "TRADE_PRICE", "CLEAN_COST_BASIS", "CLEAN_MARKET_VALUE", "UNREALIZED_PNL", "RPNL", "AVERAGE_COST",
     "CURRENT_NAV", "DELTA", "GAMMA", "THEORETICAL_CARRY", "DAILY_PNL", "MTM_PNL", "PRICE_CHANGE_PNL",
     "TIME_CARRY_PNL", "TRANSACTION_COST_PNL", "RESIDUAL_PNL", "PFE"],
    _KEZ_FUND_ROWS, "Every record is the fund adapter's.")

del _kez_adapter_guide, _kez_takes


# ---- the calculators: which adapter class, which defaults, which model choices

_KEZ_PCA_DEFAULTS = (
    "PCA defaults (empty settings are completed to them): 3 components over key tenors 0.25, 0.5, 1, 2, 5, 10 "
    "and 30 years; loadings level (0.4 at every tenor), slope (-0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.6) and "
    "curvature (0.2, 0.1, -0.1, -0.3, -0.2, 0.1, 0.3). These default loadings are not orthonormal (the level "
    "vector has length 1.06, level and slope are not orthogonal), so a component's volatility is not the "
    "volatility of the rate move it makes. PCA volatilities 0.015, 0.008 and 0.005 per component (rate units "
    "per sqrt(year)), scaled by sqrt(horizon days / 365). Rate model 1 (PCA), the only model simulated.")
_KEZ_SIMPLE_RATES = (
    "A scenario curve is the base curve moved at every date: the base curve's own simple Act/360 rate b(t) "
    "plus the shock s(t) (linear in time between the key tenors, flat outside them), discounting by "
    "1 / (1 + (b + s) d / 360), so a zero shock gives back the base curve. Only the dates a trade reads are "
    "checked: where b + s falls to -360 / d or below at one of them there is no discount factor, and the "
    "figure raises an error naming the scenario and the date instead of giving a number.")


def _kez_calculator_guide(cls, text):
    cls.__doc__ = (cls.__doc__ or "").rstrip() + "\n\n" + "\n".join(_kez_textwrap.wrap(text, 110)) + "\n"


_kez_calculator_guide(BondVaRCalculator, (
    "Takes: a core BondAdapter or BondFutureAdapter object (a RateInstrument; not MBondAdapter, not a handle). "
    "Defaults (BondVaRConfig): horizons 1D, 10D, 1M, 3M; 10000 simulations; confidence 0.95; rate model 1 "
    "(PCA). " + _KEZ_PCA_DEFAULTS + " " + _KEZ_SIMPLE_RATES + " The bond adapter's duration records are taken "
    "at the curve's par rate."))
_kez_calculator_guide(BondPFECalculator, (
    "Takes: a core BondAdapter or BondFutureAdapter object (a RateInstrument; not MBondAdapter, not a handle); "
    "calculateBondCVA takes a CreditCurve handle. Defaults (BondPFEConfig): horizons 1M, 3M, 6M, 1Y; 10000 "
    "simulations; confidence 0.95; rate model 1 (PCA). " + _KEZ_PCA_DEFAULTS + " " + _KEZ_SIMPLE_RATES +
    " The bond adapter's JUMP_TO_DEFAULT record is a one-day expected loss: (dirty price - recovery x face) x "
    "the default probability over the next day, not the loss given an immediate default."))
_kez_calculator_guide(PortfolioBondVaRCalculator, (
    "Takes: a list of core BondAdapter objects (not MBondAdapter, not handles). Defaults (PortfolioVaRConfig): "
    "horizons 1D, 10D; 10000 simulations; confidence 0.95; rate model 1 (PCA). " + _KEZ_PCA_DEFAULTS + " " +
    _KEZ_SIMPLE_RATES))
_kez_calculator_guide(PortfolioBondPFECalculator, (
    "Takes: a list of core BondAdapter objects (not MBondAdapter, not handles). Defaults (PortfolioVaRConfig): "
    "10000 simulations; confidence 0.95; rate model 1 (PCA); the horizons are given to each call. " +
    _KEZ_PCA_DEFAULTS + " " + _KEZ_SIMPLE_RATES))
_kez_calculator_guide(SwapPFECalculator, (
    "Takes: a core VanillaSwapAdapter object (from CreateVanillaSwapAdapter; an MVanillaSwapAdapter raises "
    "TypeError '... VanillaSwapAdapter const &', a handle too); calculateSwapCVA takes a CreditCurve handle. "
    "Defaults (SwapPFEConfig): horizons 1M, 3M, 6M, 1Y, so the EE and PFE curves stop at 1Y whatever the swap's "
    "maturity; CVA time grid: the adapter's own, else those horizons; 10000 simulations; confidence 0.95; rate "
    "model 1 (PCA). " + _KEZ_PCA_DEFAULTS + " The swap is revalued unaged at every horizon, so EE does not fall "
    "to 0 at maturity. " + _KEZ_SIMPLE_RATES))
_kez_calculator_guide(XCCYPFECalculator, (
    "Takes: a core XCurrencySwapAdapter object (from CreateXCurrencySwapAdapter; not MXCurrencySwapAdapter, not a "
    "handle); calculateXCCYCVA takes a CreditCurve handle. Defaults (XCCYPFEConfig): horizons 1M, 3M, 6M, 1Y "
    "(the EE and PFE curves stop at 1Y); 10000 simulations; confidence 0.95; rate model 1 (PCA); FX volatility "
    "0.10 a year, lognormal. " + _KEZ_PCA_DEFAULTS + " The swap is revalued unaged at every horizon. " +
    _KEZ_SIMPLE_RATES))
_kez_calculator_guide(UnifiedAttributionCalculator, (
    "Takes: no adapter. summarizeToSimpleFramework takes the MetricResult records of any adapter (an M...Adapter "
    "or its core class alike, e.g. calculateAttributionMetrics()) and a ProductType_* code; the aggregations take "
    "SimplifiedAttributionResult rows. No defaults and no simulation: it sums the records as they are."))
_kez_calculator_guide(MTradeHistoricalVaR, (
    "Takes: calculate(instrument) and calculateWithDate(instrument, date) take a core adapter object that "
    "implements IUnifiedRepricing: FXOptionsAdapter, FXForwardSwapAdapter, FXNDFAdapter, EquitySpotAdapter, "
    "EquityOptionAdapter, CommodityOptionAdapter, FundAdapter, BondAdapter, BondFutureAdapter, VanillaSwapAdapter, "
    "XCurrencySwapAdapter, CdsAdapter, RepoAdapter, TRSAdapter, BondTRSAdapter, BasisSwapAdapter (from the "
    "Create<Product>Adapter factories where one exists, else from their constructors). An M...Adapter object or its getIUnifiedRepricingHandler() handle raises "
    "TypeError '... IUnifiedRepricing const *'. Defaults: lookback 250, delta horizon 1 day, confidence levels "
    "0.95 and 0.99, horizons ['1D']; every horizon gets the figures of the delta horizon (see above)."))
_kez_calculator_guide(TradeVaRConfig, (
    "The VaR settings a core adapter carries (setTradeVaRConfig on the core class; the M...Adapter classes do "
    "not have it): method (text), horizon (tenor text), confidence_level and confidence_levels (decimals, "
    "0.99 = 99 %), lookback_days, historical_vol_lookback, mc_paths and mc_seed (Monte Carlo paths and seed)."))
_kez_calculator_guide(BondVaRConfig, (
    "Defaults a BondVaRCalculator() runs with: horizons 1D, 10D, 1M, 3M; 10000 simulations; confidence 0.95; "
    "rate model 1 (PCA). " + _KEZ_PCA_DEFAULTS))
_kez_calculator_guide(PortfolioVaRConfig, _KEZ_PCA_DEFAULTS)
_kez_calculator_guide(VaRPFEAuditReporter, (
    "Takes: a core BondAdapter object (not MBondAdapter, not a handle) with a BondVaRCalculator and a "
    "BondPFECalculator, whose defaults and model choices the report shows."))

del _kez_calculator_guide, _kez_textwrap
%}
