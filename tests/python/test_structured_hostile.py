"""Hostile arguments to every constructor and method of the structured-product classes (definition
lookup, definitions, products, scripted structures, option data): each argument in turn takes wrong
Python types, None, malformed, oversized (up to a megabyte) and extreme values, and handles of the
wrong kind or of objects that are gone, the others staying valid. Every call must return or raise one
of the exceptions the boundary maps to; none may crash the interpreter or hang, and the objects built
before answer as before afterwards. The calls run in a child interpreter."""
import os
import sys
import tempfile

from hostile_harness import NOT_HANDLES, Caller, gone_handles, run_child, run_in_scratch

EUROPEAN_CALL = """packages:
  - name: EuropeanCall
    structure:
      strikes: [Strike]
      basis: Act365Fixed
    payoff:
      ExpiryDate: "OPT PAYS MAX(SPOT() - Strike, 0)"
"""
CALL = '{"2026/01/15": "OPT PAYS MAX(SPOT() - 100, 0)"}'
MEGABYTE = "7" * (1 << 20)


def child(progress_path):
    os.environ["KEZ_RUNMODE"] = "CPU"
    root = tempfile.mkdtemp()
    folder = os.path.join(root, "config", "structured_products")
    os.makedirs(folder)
    path = os.path.join(folder, "europeancall.yaml")
    with open(path, "w") as out:
        out.write(EUROPEAN_CALL)
    os.environ["KEZ_PATH"] = root
    import kez

    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    from test_vol_classes import HESTON_LISTS, R
    from vol_market import futures_local_vol

    call = Caller(progress_path)
    lv = futures_local_vol()
    curve = kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.05]", 366, 0, 1)
    pair = kez.MYieldCurve2(curve, curve)
    definition = kez.MStructuredDerivativeProductDef("EuropeanCall", path)
    dates = [("text", "2025-01-15"), ("text", "2025-01-15"), ("text", "2026-01-15"), ("text", "2026-01-15")]
    product = kez.MStructuredDerivativeProduct("EuropeanCall", "2025-01-15", "2025-01-15", "2026-01-15",
                                               "2026-01-15", 100.0, 1.0, 0.2, 1, 0.02, None, curve, 0.05, 1, 2, -1,
                                               1000, '{"Strike": 100}')
    structure = kez.MVAdovazStructure("2025-01-15", 100.0, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, 1.0, CALL,
                                      1000, 0.2, "[]", 6, "", -1, 0.05)
    sched = kez.MSchedule('["2025-03-31", "2025-06-30"]')
    option_data = kez.MOptionData(R, 0, 100.0, *HESTON_LISTS, curve, curve, pair, pair, 0.03, 0.01, 0)

    def answers():
        return [product.Price(True), structure.Price(True), definition.getStrikeFields(), product.Events(),
                structure.Events(), option_data.GetTraceFileName()]

    before = answers()
    gone = gone_handles((("definition", lambda: kez.MStructuredDerivativeProductDef("EuropeanCall", path)),
                         ("local vol", futures_local_vol),
                         ("curve", lambda: kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.05]", 366, 0, 1))))
    handles = [None, definition.getHandler(), lv.getHandler(), curve.getHandler(), pair.getHandler(),
               product.getHandler(), option_data.getHandler(), *gone.values(), lv, curve, definition, pair, sched,
               structure, *NOT_HANDLES]
    tail = [("int", -1), ("int", 1000), ("json", '{"Strike": 100}'), ("json", "{}"), ("json", "{}"), ("int", 4)]
    flat_tail = [("double", 0.02), ("handle", None), ("handle", curve), ("double", 0.05), ("int", 1), ("int", 2),
                 ("int", -1), ("int", 1000), ("json", '{"Strike": 100}'), ("json", "{}"), ("json", "{}"),
                 ("int", 4)]
    entries = [
        ("findProductConfigFile", kez.findProductConfigFile, [("text", "EuropeanCall")]),
        ("MStructuredDerivativeProductDef (file)", kez.MStructuredDerivativeProductDef,
         [("text", "EuropeanCall"), ("text", path)]),
        ("MStructuredDerivativeProductDef (lists)", kez.MStructuredDerivativeProductDef,
         [("text", "P"), ("int", -1), ("json", '["D"]'), ("json", '["K"]'), ("json", "[]"), ("json", "[]"),
          ("json", "[]"), ("json", "[]"), ("json", '["A"]'), ("json", "[]"), ("int", 1), ("text", ""),
          ("text", "")]),
        ("MStructuredDerivativeProduct (name, flat)", kez.MStructuredDerivativeProduct,
         [("text", "EuropeanCall"), *dates, ("double", 100.0), ("double", 1.0), ("double", 0.2), ("int", 1),
          *flat_tail]),
        ("MStructuredDerivativeProduct (definition, flat)", kez.MStructuredDerivativeProduct,
         [("handle", definition), *dates, ("double", 100.0), ("double", 1.0), ("double", 0.2), ("int", 1),
          *flat_tail]),
        ("MStructuredDerivativeProduct (name, local vol)", kez.MStructuredDerivativeProduct,
         [("text", "EuropeanCall"), *dates, ("double", 1.0), ("handle", lv), ("double", 0.0), ("handle", None),
          ("handle", curve.getHandler()), *tail, ("int", 1), ("int", 2)]),
        ("MStructuredDerivativeProduct (definition handle, local vol)", kez.MStructuredDerivativeProduct,
         [("handle", definition.getHandler()), *dates, ("double", 1.0), ("handle", lv.getHandler()),
          ("double", 0.0), ("handle", None), ("handle", None), *tail, ("int", 1), ("int", 2)]),
        ("MStructuredDerivativeProduct.VaR", product.VaR, [("text", "10D"), ("double", 0.95)]),
        ("MStructuredDerivativeProduct.VaRCurve", product.VaRCurve, [("double", 0.95)]),
        ("MStructuredDerivativeProduct.PnL", product.PnL, [("double", 1.0), ("bool", True)]),
        ("MStructuredDerivativeProduct.PriceAtBumpedSpot", product.PriceAtBumpedSpot,
         [("double", 0.01), ("bool", True)]),
        ("MStructuredDerivativeProduct.ResultByVariable", product.ResultByVariable, [("text", "OPT")]),
        ("MVAdovazStructure (flat)", kez.MVAdovazStructure,
         [("text", "2025-01-15"), ("double", 100.0), ("text", "2025-01-15"), ("text", "2026-01-15"), ("int", 1),
          ("double", 0.05), ("double", 0.02), ("double", 1.0), ("json", CALL), ("int", 1000), ("double", 0.2),
          ("json", "[]"), ("int", 6), ("text", ""), ("int", -1), ("double", 0.0), ("handle", sched),
          ("handle", None), ("handle", None), ("text", "Act365Fixed"), ("int", 0), ("json", '["2025-01-10"]'),
          ("json", "[0.01]")]),
        ("MVAdovazStructure (local vol)", kez.MVAdovazStructure,
         [("text", "2025-01-15"), ("double", 100.0), ("text", "2025-01-15"), ("text", "2026-01-15"),
          ("handle", lv), ("int", 6), ("double", 1.0), ("json", CALL), ("text", ""), ("int", 1000), ("int", -1),
          ("handle", sched), ("handle", None), ("handle", None), ("double", 0.0), ("text", "Act365Fixed"),
          ("json", "[]"), ("json", "[]")]),
        # buildEvents replaces the events its object shows, so it runs on an object of its own.
        ("MVAdovazStructure.buildEvents", kez.MVAdovazStructure().buildEvents,
         [("text", "2025-01-01"), ("json", '{"schedule1": "X = t()"}'), ("handle", sched), ("handle", None),
          ("handle", None), ("text", "Act365Fixed")]),
        ("MVAdovazStructure.scheduleTimes", kez.MVAdovazStructure.scheduleTimes,
         [("handle", sched), ("text", "2025-01-01"), ("text", "Act365Fixed")]),
        ("MVAdovazStructure.makeEventMap", kez.MVAdovazStructure.makeEventMap,
         [("json", '["2025-01-02"]'), ("json", '["a"]')]),
        ("MVAdovazStructure.DistanceToBarrierSigma", structure.DistanceToBarrierSigma, [("double", 90.0)]),
        ("MVAdovazStructure.SetTraceDirectory", structure.SetTraceDirectory, [("text", "/nonexistent-dir")]),
        ("MOptionData", kez.MOptionData,
         [("text", R), ("int", 0), ("double", 100.0), *[("json", x) for x in HESTON_LISTS], ("handle", curve),
          ("handle", curve), ("handle", pair), ("handle", pair), ("double", 0.03), ("double", 0.01), ("int", 0)]),
    ]
    call.entries(entries, handles)
    # A megabyte wherever a text goes.
    call("findProductConfigFile (1 MB)", kez.findProductConfigFile, [MEGABYTE])
    call("MStructuredDerivativeProductDef (1 MB)", kez.MStructuredDerivativeProductDef, [MEGABYTE, MEGABYTE])
    call("MStructuredDerivativeProduct (1 MB)", kez.MStructuredDerivativeProduct,
         [MEGABYTE, MEGABYTE, MEGABYTE, MEGABYTE, MEGABYTE, 100.0, 1.0, 0.2, 1])
    call("MStructuredDerivativeProduct (1 MB variables)", kez.MStructuredDerivativeProduct,
         ["EuropeanCall", "2025-01-15", "2025-01-15", "2026-01-15", "2026-01-15", 100.0, 1.0, 0.2, 1, 0.0, None,
          None, 0.05, 1, 2, -1, 1000, '{"' + MEGABYTE + '": 1}', '{"a": "' + MEGABYTE + '"}', MEGABYTE])
    call("MVAdovazStructure (1 MB events)", kez.MVAdovazStructure,
         ["2025-01-15", 100.0, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, 1.0, '{"2026/01/15": "' + MEGABYTE + '"}',
          1000, 0.2, "[]", 6])
    call("MVAdovazStructure.ResultByVariable (1 MB)", structure.ResultByVariable, [MEGABYTE])
    for method in ("getDateFields", "getFloatFields", "getConfigPath", "getHandler"):
        call("MStructuredDerivativeProductDef." + method, getattr(definition, method), [])
    for method in ("EventDates", "Events", "AllMetrics", "DistanceToBarrierSigma", "getConfigFilePath",
                   "getExpiryDate", "GetTraceFileName", "getStrike"):
        call("MStructuredDerivativeProduct." + method, getattr(product, method), [])
    for method in ("EventDates", "Events", "GetTraceDirectory", "GetUniqueID", "GetForward", "AnnualizedPrice"):
        call("MVAdovazStructure." + method, getattr(structure, method), [])
    # Disposed objects answer with their refusals.
    for obj, methods in ((kez.MStructuredDerivativeProductDef("P"), ("getDateFields", "getConfigPath")),
                         (kez.MOptionData(R, 0, 100.0, *HESTON_LISTS, curve, curve, pair, pair, 0.03, 0.01, 0),
                          ("GetTraceFileName", "getHandler"))):
        obj.Dispose()
        for method in methods:
            call(type(obj).__name__ + "." + method + " (disposed)", getattr(obj, method), [])
        obj.Dispose()
    after = answers()
    call.report(before, after)


def test_hostile_arguments_leave_the_interpreter_and_the_objects_intact(tmp_path):
    run_child(__file__, tmp_path, 2000)


# The writers of traces the hostile children reach (a local vol, a Heston option-data fit and a scripted
# structure at trace level 0) write under the working directory: run as the children are, their files
# land in the child's scratch folder and none in the checkout the suite runs from.
TRACE_WRITERS = """
import os, sys
os.environ["KEZ_RUNMODE"] = "CPU"
sys.path.insert(0, sys.argv[1])
import kez
from test_vol_classes import HESTON_LISTS, R
from vol_market import futures_local_vol
futures_local_vol(traceLevel=0)
curve = kez.MYieldCurve("2025-01-15", '["2026-01-15"]', "[0.05]", 366, 0, 1)
pair = kez.MYieldCurve2(curve, curve)
kez.MOptionData(R, 0, 100.0, *HESTON_LISTS, curve, curve, pair, pair, 0.03, 0.01, 0)
kez.MVAdovazStructure("2025-01-15", 100.0, "2025-01-15", "2026-01-15", 1, 0.05, 0.02, 1.0,
                      '{"2026-01-15": "OPT PAYS MAX(SPOT() - 100, 0)"}', 200, 0.2, "[]", 0, "", -1, 0.05).Price()
"""


def _files_under(folder):
    return sorted(os.path.join(d, f) for d, _, files in os.walk(folder) for f in files)


def test_trace_writers_of_a_child_stay_in_its_scratch_folder(tmp_path):
    script = tmp_path / "writers.py"
    script.write_text(TRACE_WRITERS)
    checkout = os.path.join(os.getcwd(), "data", "vAdovaz")
    before = _files_under(checkout)
    done = run_in_scratch(str(script), tmp_path, [os.path.dirname(os.path.abspath(__file__))])
    assert done.returncode == 0, done.stderr[-2000:]
    assert _files_under(checkout) == before
    written = _files_under(tmp_path / "cwd" / "data" / "vAdovaz")
    assert any(f.endswith("_LocalVol.md") for f in written) and any(f.endswith("_vadovaz.md") for f in written)


if __name__ == "__main__":
    child(sys.argv[1])
