// The last step of the metric adapters' classes, read once every family's classes exist (kez.i
// includes it after the portfolio classes): the identity bases leave the module, and the helpers
// that the families' interface files shared go with them.

// The adapters built on the identity base keep the classes, bases, methods and help they had before
// it: its methods are copied into each class under the class's own name and parameter name, and the
// base leaves the module.
%pythoncode %{
_kez_repriceable_identity(TrsSwapAdapterTotalReturnSwap, (RepriceableRateInstrument,), (
    (TRSAdapter, "dimension", (), _kez_trs_base_docs["TRSAdapter"]),
))
_kez_repriceable_identity(TrsSwapAdapterBondTotalReturnSwap, (RepriceableRateInstrument,), (
    (BondTRSAdapter, "dimension", (), _kez_trs_base_docs["BondTRSAdapter"]),
))
del TrsSwapAdapterTotalReturnSwap, TrsSwapAdapterBondTotalReturnSwap, _kez_trs_base_docs
_kez_repriceable_identity(RepriceableRateInstrument, (RateInstrument, IUnifiedRepricing), (
    (BasisSwapAdapter, "key", ("addClassification",), _kez_adapter_identity_docs),
    (BondFutureAdapter, "dimension", (), {}),
    (BondTRSAdapter, "dimension", (), _kez_adapter_identity_docs),
    (CdsAdapter, "key", (), {}),
    (RepoAdapter, "name", (), {}),
    (TRSAdapter, "dimension", (), _kez_adapter_identity_docs),
    (VanillaSwapAdapter, "name", (), {}),
))
_kez_repriceable_identity(RepriceableInstrument, (Instrument, IUnifiedRepricing), (
    (XCurrencySwapAdapter, "name", (), {}),
))
_kez_repriceable_identity(RepriceableOptionInstrument, (OptionInstrument, IUnifiedRepricing), (
    (FXOptionsAdapter, "dimension", (), {}),
))
_kez_repriceable_identity(AdapterIdsRateInstrument, (RateInstrument,), (
    (BondLendingAdapter, "dimension", (), _kez_adapter_identity_docs),
    (ClnAdapter, "dimension", (), {}),
    (MoneyMarketAdapter, "dimension", (), _kez_money_market_identity_docs),
))


def _kez_money_market_answers(adapters):
    # The money-market base answers these for its adapters; Python shows each answer on the adapter as
    # its own, as it did when every adapter gave it, and the base keeps the help it had.
    import types
    _names = set()
    for _cls, _own in adapters:
        for _name in _own:
            _value = vars(MoneyMarketAdapter)[_name]
            _copy = types.FunctionType(_value.__code__, _value.__globals__, _name, _value.__defaults__,
                                       _value.__closure__)
            _copy.__doc__ = (_value.__doc__ or "").replace("MoneyMarketAdapter self", _cls.__name__ + " self")
            _copy.__qualname__ = _cls.__name__ + "." + _name
            setattr(_cls, _name, _copy)
            _names.add(_name)
    for _name in _names:
        delattr(MoneyMarketAdapter, _name)


_kez_money_market_answers((
    (LoanAndDeposAdapter, ("calculateAttributionMetrics", "calculateCarryMetrics", "calculateCreditRiskMetrics")),
    (FRAAdapter, ("calculateAttributionMetrics", "calculateCarryMetrics", "calculateCreditRiskMetrics")),
    (DiroDiscountAdapter, ("calculateRiskMetrics", "calculateAttributionMetrics", "calculateCarryMetrics",
                           "calculateCreditRiskMetrics")),
    (DiroRepoAdapter, ("calculateRiskMetrics", "calculateAttributionMetrics", "calculateCarryMetrics",
                       "calculateCreditRiskMetrics")),
))
del _kez_money_market_answers
del _kez_repriceable_identity, _kez_adapter_identity_docs, _kez_money_market_identity_docs
del _kez_adapter_setup, _KEZ_IDS
del RepriceableRateInstrument, RepriceableInstrument, RepriceableOptionInstrument, AdapterIdentityOptionInstrument
del AdapterIdsRateInstrument
%}
