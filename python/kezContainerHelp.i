// What help() says of the list, map and pair classes the module hands out (and of the few plain helper
// classes SWIG would describe only by their C++ type): what an element is, its unit where it has one,
// and that the object behaves as a Python list, dict or pair. Set once every class exists.

%pythoncode %{
_KEZ_LIST_USE = ("It behaves as a Python list: len(), indexing and slices (negative indices too), iteration, "
                 "'in', append(), insert(index, element), pop(), clear(); an element read from it is a copy "
                 "(change one with x[i] = element); list(x) copies it out, and every argument of this type "
                 "also takes a Python list (or tuple) of the elements.")
_KEZ_DICT_USE = ("It behaves as a Python dict: len(), x[key], x[key] = value, del x[key], 'in', keys(), "
                 "values(), items() and iteration over the keys in sorted order (a change of size during the "
                 "iteration raises RuntimeError); x[key] is a copy (change it with x[key] = value); dict(x) "
                 "copies it out, and every argument of this type also takes a Python dict.")
_KEZ_OBJECT_MAP_USE = ("It behaves as a Python dict keyed by the market-data id (a text): len(), x[id], "
                       "x[id] = object, del x[id], 'in', keys(), values(), items(), iteration over the ids. It "
                       "is a view of the record it came from: a change reaches the record; assign a whole map "
                       "to the record's attribute to replace it.")
_KEZ_PORTFOLIO_LIST = ("a list of {0} objects (shared: each element is the same portfolio the hierarchy "
                       "holds, not a copy).")

_KEZ_CONTAINER_HELP = {
    # lists of plain values
    "DoubleVector": ("a list of floats. A float's unit is the unit of the call that gives or takes the list "
                     "(rates and volatilities are decimals, 0.02 is 2 %, unless that call says otherwise).",
                     _KEZ_LIST_USE),
    "StringVector": ("a list of texts (ids, tenors such as '1Y', dates as 'YYYY-MM-DD', names).", _KEZ_LIST_USE),
    "StringPair": ("a pair of two texts, (first, second): for example a horizon snapshot key and its "
                   "description.",
                   "It behaves as a Python 2-tuple: x[0] and x[1] (also x.first and x.second), len() 2, "
                   "unpacking 'a, b = x' and tuple(x); a list of pairs comes to Python as a list of tuples, "
                   "and every argument of this type also takes a tuple of two texts."),
    "StringPairVector": ("a list of StringPair: pairs of texts such as (snapshot key, description) of "
                         "getHorizonSnapshotKeys and getAttributionHorizons.", _KEZ_LIST_USE),
    "FactorShockVector": ("a list of FactorShock records (a risk factor and the shock applied to it, in the "
                          "unit the FactorShock states).", _KEZ_LIST_USE),
    # lists of risk records
    "MetricResultVector": ("a list of MetricResult records, one risk figure each; every record carries its "
                           "own unit (unit_code, a UnitCode_* code), currency and bucket. "
                           "pandas.DataFrame([r.to_dict() for r in records]) makes a table of it.",
                           _KEZ_LIST_USE),
    "ChildMetricLists": ("a list of lists of MetricResult: one MetricResultVector per child position or "
                         "portfolio, the input of the roll-ups; each record carries its own unit.",
                         _KEZ_LIST_USE),
    "CashFlowVector": ("a list of CashFlow records of one leg (dates, amounts in the record's currency).",
                       _KEZ_LIST_USE),
    "CashFlowLegVector": ("a list of legs, each a CashFlowVector: the cash flows of a product leg by leg.",
                          _KEZ_LIST_USE),
    "CdsScheduleRowVector": ("a list of CdsScheduleRow records: the premium and protection schedule of a CDS, "
                             "one row per period.", _KEZ_LIST_USE),
    "CashflowScheduleRowVector": ("a list of CashflowScheduleRow records: a product's payment schedule, one "
                                  "row per period.", _KEZ_LIST_USE),
    "SimplifiedAttributionResultVector": ("a list of SimplifiedAttributionResult rows (P&L amounts in "
                                          "currency, weights and returns as decimals).", _KEZ_LIST_USE),
    "MaturityBucketVector": ("a list of MaturityBucket records: the option maturity buckets, each a label and "
                             "its bounds in years.", _KEZ_LIST_USE),
    "EquityBenchmarkPositionVector": ("a list of EquityBenchmarkPosition records: the benchmark weights "
                                      "(decimals) and returns of the equity attribution.", _KEZ_LIST_USE),
    # lists of portfolio adapters
    "BondPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("BondPortfolioAdapter"), _KEZ_LIST_USE),
    "EquityPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("EquityPortfolioAdapter"), _KEZ_LIST_USE),
    "OptionPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("OptionPortfolioAdapter"), _KEZ_LIST_USE),
    "FundPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("FundPortfolioAdapter"), _KEZ_LIST_USE),
    "RatePortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("RatePortfolioAdapter"), _KEZ_LIST_USE),
    "FuturePortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("FuturePortfolioAdapter"), _KEZ_LIST_USE),
    "FXPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("FXPortfolioAdapter"), _KEZ_LIST_USE),
    "MBondPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("MBondPortfolioAdapter"), _KEZ_LIST_USE),
    "MEquityPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("MEquityPortfolioAdapter"), _KEZ_LIST_USE),
    "MFXPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("MFXPortfolioAdapter"), _KEZ_LIST_USE),
    "MFundPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("MFundPortfolioAdapter"), _KEZ_LIST_USE),
    "MFuturePortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("MFuturePortfolioAdapter"), _KEZ_LIST_USE),
    "MOptionPortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("MOptionPortfolioAdapter"), _KEZ_LIST_USE),
    "MRatePortfolioAdapterVector": (_KEZ_PORTFOLIO_LIST.format("MRatePortfolioAdapter"), _KEZ_LIST_USE),
    # maps
    "StringDoubleMap": ("a dict of text to float: a name (a Greek, a tenor, a price code, a date) to its "
                        "figure, in the unit the call that gives it states for that name (for example "
                        "BasicGreeks: vega per unit volatility).", _KEZ_DICT_USE),
    "StringDoubleMapMap": ("a dict of text to StringDoubleMap: an outer key to a dict of inner key to figure; "
                           "in MTradeHistoricalVaRResult.var_map and es_map the confidence level ('0.95') to "
                           "horizon ('1D') to a loss amount in currency.", _KEZ_DICT_USE),
    "StringStringMap": ("a dict of text to text (attributes, classifications, contract units by code).",
                        _KEZ_DICT_USE),
    "ScenarioParameterMap": ("a dict of text to DoubleVector: a local-volatility surface id to its shocked "
                             "model parameters, each in the model's own unit.", _KEZ_DICT_USE),
    "ScenarioResultMap": ("a dict of text to ScenarioResult: a scenario id to its result record.", _KEZ_DICT_USE),
    "ProductTypeAttributionMap": ("a dict of ProductType_* code (an int; kez.getProductTypeName(code) names "
                                  "it) to the SimplifiedAttributionResult of that product type (amounts in "
                                  "currency).", _KEZ_DICT_USE),
    "OptionPreviousStateMap": ("a dict of horizon text ('1D', 'WTD', ...) to OptionPreviousState: the option "
                               "market state a P&L explain starts from.", _KEZ_DICT_USE),
    "EquityMarketSnapshotMap": ("a dict of text (a date or snapshot key) to EquityMarketSnapshot: the equity "
                                "prices of that day.", _KEZ_DICT_USE),
    "MetricsByClassificationMap": ("a dict of classification value (a text such as a sector or a book) to the "
                                   "MetricResultVector of the positions it holds; each record carries its own "
                                   "unit.", _KEZ_DICT_USE),
    "MetricsByProductTypeMap": ("a dict of ProductType_* code (an int) to the MetricResultVector of the "
                                "positions of that type; each record carries its own unit.", _KEZ_DICT_USE),
    # object maps of the scenario records
    "YieldCurveMap": ("a map of market-data id to yield curve (YieldCurveSharedPtr).", _KEZ_OBJECT_MAP_USE),
    "FXForwardCurveMap": ("a map of currency-pair id to FX forward-points curve (forward points, in the pair's "
                          "points unit).", _KEZ_OBJECT_MAP_USE),
    "FXVolSurfaceMap": ("a map of currency-pair id to FX volatility surface (volatilities as decimals).",
                        _KEZ_OBJECT_MAP_USE),
    "SpreadCurveMap": ("a map of market-data id to bond spread curve.", _KEZ_OBJECT_MAP_USE),
    "CreditCurveMap": ("a map of issuer or reference-entity id to credit curve.", _KEZ_OBJECT_MAP_USE),
    "ForwardCurveMap": ("a map of underlying id to forward (price) curve.", _KEZ_OBJECT_MAP_USE),
    "VolSurfaceMap": ("a map of underlying or surface id to equity or commodity volatility surface "
                      "(volatilities as decimals).", _KEZ_OBJECT_MAP_USE),
    "LocalVolMap": ("a map of underlying id to local-volatility surface.", _KEZ_OBJECT_MAP_USE),
    # plain helper classes
    "SwigPyIterator": ("SWIG's iterator class; no list or dict class of this module hands one out.",
                       "Use Python iteration (for x in container), indices and keys instead."),
    "MKEZ": ("MKEZ(): the module's version holder; it holds nothing.",
             "MKEZ.KezVersion() gives the build's version text (version, build date and time, source revision)."),
    "_ValuationSnapshotSet": ("the horizon snapshots on their way to CommodityFutureAdapter.setBucketSnapshots: "
                              "snapshot key to ValuationSnapshot, each copied in by add(key, snapshot).",
                              "Internal: pass a Python dict of key to ValuationSnapshot to setBucketSnapshots "
                              "instead."),
}


# What each list and map method does, in Python terms, under its signature in help().
_KEZ_LIST_METHOD_HELP = {
    "append": "Adds x at the end of the list.",
    "push_back": "Adds x at the end of the list, as append(x).",
    "pop": "Removes the last element and returns it; IndexError when the list is empty.",
    "empty": "True when the list holds no element.",
    "size": "The number of elements, as len().",
    "clear": "Removes every element.",
    "swap": "Exchanges the contents with the list v (of the same class).",
    "resize": "Makes the list n long: cuts its end, or adds elements at the end (default ones, or copies of x).",
    "assign": "Replaces the contents with n copies of x.",
    "reserve": "Prepares room for n elements; the contents do not change (no use from Python).",
    "capacity": "The number of elements the list has room for before it grows (no use from Python).",
    "get_allocator": "The C++ allocator of the list; no use from Python.",
    "iterator": "Iterates the elements, as iter(); the walk ends where the list ends now.",
    "erase": "Removes elements by position; del x[i] and del x[a:b] are the Python forms.",
}
_KEZ_MAP_METHOD_HELP = {
    "has_key": "True when the map holds key ('key in x' is the same).",
    "keys": "A list of the keys, in sorted order.",
    "values": "A list of copies of the values, in the order of their keys.",
    "items": "A list of (key, copy of the value) pairs, in key order.",
    "asdict": "A Python dict holding copies of the entries.",
    "erase": "Removes key and its value (the Python form is del x[key]); returns how many entries went, 0 or 1.",
    "count": "1 when the map holds key, else 0.",
    "size": "The number of entries, as len().",
    "empty": "True when the map holds no entry.",
    "clear": "Removes every entry.",
    "swap": "Exchanges the contents with the map v (of the same class).",
    "get_allocator": "The C++ allocator of the map; no use from Python.",
    "find": "C++ lookup with no Python use: x[key] and 'key in x' are the Python forms.",
    "lower_bound": "C++ lookup with no Python use: iterate keys() instead.",
    "upper_bound": "C++ lookup with no Python use: iterate keys() instead.",
}

# The market-object maps hold shared objects: what they hand out is the object itself.
_KEZ_OBJECT_MAP_METHOD_HELP = dict(_KEZ_MAP_METHOD_HELP, **{
    "keys": "A list of the ids, in sorted order.",
    "values": "A list of the objects, in the order of their ids (each the object the map holds, shared).",
    "items": "A list of (id, object) pairs, in id order (each object the one the map holds, shared).",
    "get": "The object filed under id (shared with the map); x[id] is the same and raises KeyError when none is.",
    "has": "True when an object is filed under id.",
    "set": "Files object under id, replacing what was there; the record the map came from sees the change.",
})


def _kez_container_method_help(cls, table):
    # A method whose help is only its signature gets the line of the table for its name.
    import re
    signature = re.compile(r"^\s*\w+\(.*\)(\s*->.*)?$")
    for attr, f in list(vars(cls).items()):
        if attr.startswith("_") or attr in ("this", "thisown") or not callable(f) or attr not in table:
            continue
        doc = f.__doc__ or ""
        if all(signature.match(line) for line in doc.splitlines() if line.strip()):
            try:
                f.__doc__ = (doc.rstrip() + "\n" if doc.strip() else attr + "(...)\n") + table[attr]
            except (AttributeError, TypeError):
                pass


def _kez_container_help():
    import textwrap
    module = globals()
    for name, (holds, use) in _KEZ_CONTAINER_HELP.items():
        cls = module.get(name)
        if cls is None:
            continue
        cls.__doc__ = textwrap.fill("%s: %s" % (name, holds), 110) + "\n" + textwrap.fill(use, 110) + "\n"
    for cls in list(module.values()):
        if not isinstance(cls, type):
            continue
        if all(hasattr(cls, m) for m in ("keys", "items", "values")):
            objects = _KEZ_CONTAINER_HELP.get(cls.__name__, ("", ""))[1] == _KEZ_OBJECT_MAP_USE
            _kez_container_method_help(cls, _KEZ_OBJECT_MAP_METHOD_HELP if objects else _KEZ_MAP_METHOD_HELP)
        elif all(hasattr(cls, m) for m in ("append", "pop", "__len__")):
            _kez_container_method_help(cls, _KEZ_LIST_METHOD_HELP)


_kez_container_help()
del _kez_container_help
%}
