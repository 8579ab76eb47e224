// The help of the helper records and adapter interfaces of the risk layer: each field with its unit.
// Read after every family's classes (kez.i), as the adapters' guides are.

%pythoncode %{
KRDResult.__doc__ = """KRDResult(): one key-rate figure.
Fields: tenor (str, a tenor text such as '2Y'); krd_value (float, currency per 1bp move of that tenor,
as unit says); currency (str, ISO code, 'USD' by default); unit (str, 'per 1bp' by default)."""

TenorSet.__doc__ = """TenorSet(code, tenors, description=''): a named set of key-rate tenors.
Fields: code (str, the set's name); tenors (tuple of tenor texts, '1Y', '5Y', ...); description (str)."""

PCAConfig.__doc__ = """PCAConfig (not built from Python: take a calculator's getConfig(), or build one of the
configs below): the principal-component model of curve moves behind the VaR, PFE and CVA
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
sqrt(year)); getCurrentRate() (decimal: the continuously compounded rate the option prices at, the one
OptionPreviousState.rate takes); getUnderlyingId(), getRiskClass() (texts); getTimeDelta() (years);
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
