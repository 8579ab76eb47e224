// Classes that Python cannot build raise TypeError naming the class and what to build instead, as
// calling an abstract class does, where the generated constructor raised AttributeError.
%pythoncode %{
def _kez_refuse_construction(classes):
    built_instead = {
        "Calendar": "build an MCalendar (its getHandler() is the calendar's handle)",
        "Instrument": "it is the interface of every position adapter; build an adapter such as "
                      "BondAdapter or CreateVanillaSwapAdapter(...)",
        "RateInstrument": "it is the interface of the rate adapters; build one such as BondAdapter",
        "OptionInstrument": "it is the interface of the option adapters; build one such as EquityOptionAdapter",
        "FutureInstrument": "it is the interface of the future and spot adapters; build one such as "
                            "EquityFutureAdapter",
        "IUnifiedRepricing": "it is the interface of the adapters that reprice; build an adapter",
        "ITRSUnderlying": "build an MTRSUnderlyingWrapper",
        "MBondBase": "build a bond class such as MFixedRateBond",
        "MoneyMarketAdapter": "it is the common part of the money-market adapters; build one such as "
                              "MFRAAdapter",
        "PCAConfig": "take a calculator's getConfig(), or build BondVaRConfig, BondPFEConfig, "
                     "SwapPFEConfig, XCCYPFEConfig or PortfolioVaRConfig",
        "SwigPyIterator": "no list or dict class of this module hands one out",
    }
    def refusal(name, hint):
        def __init__(self, *args, **kwargs):
            raise TypeError("%s cannot be built from Python: %s" % (name, hint))
        __init__.__doc__ = "Raises TypeError: %s cannot be built from Python (%s)." % (name, hint)
        return __init__
    for cls in list(classes.values()):
        init = cls.__dict__.get("__init__") if isinstance(cls, type) else None
        code = getattr(init, "__code__", None)
        if code is None or not any(isinstance(c, str) and c.startswith("No constructor defined")
                                   for c in code.co_consts):
            continue
        hint = built_instead.get(cls.__name__, "objects of it are made by the library")
        cls.__init__ = refusal(cls.__name__, hint)

_kez_refuse_construction(globals())
del _kez_refuse_construction
%}
