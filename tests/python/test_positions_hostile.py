"""Hostile arguments to the constructors and methods of the Python positions (equity and commodity
futures, equity holdings, funds): each argument in turn takes wrong Python types, None, malformed,
oversized and extreme values and handles of the wrong kind or of objects that are gone, the others
staying valid. Every call must return or raise one of the exceptions the boundary maps to; none may
crash the interpreter or hang, and the objects built before answer as before afterwards. The calls run
in a child interpreter."""
import sys

from hostile_harness import NOT_HANDLES, Caller, gone_handles, run_child


def child(progress_path):
    import kez
    from rates_market import flat_curve

    R, D, S = "2025-01-15", "2025-07-15", "2025-07-17"
    call = Caller(progress_path)
    calendar = kez.MCalendar()
    curve = flat_curve(0.03)
    future = kez.MEquityFuture("000300", "IF2507", 10, 300, 1, R, D, S, 100.0, 100.5, 101.0, 2, calendar, 1)
    commodity = kez.MCommodityFuture("CU", "CU2507", 4, 5, -1, R, D, S, 70000.0, 69000.0, 0.0, 2, calendar, 1)
    spot = kez.MEquitySpot("600000", 10, 1, R, 5.0, 4.0, calendar, 1)
    fund = kez.MFund("510300", 1, 10, 1, R, 2.0, 1.9, 2.1, 1, calendar, 1)

    def answers():
        return [future.Price(), future.FairValue(), commodity.Price(), spot.Price(), fund.Price()]

    before = answers()
    gone = gone_handles((("curve", lambda: flat_curve(0.01)), ("calendar", kez.MCalendar),
                         ("future", lambda: kez.MEquityFuture("X", "Y", 1, 1, 1, R, D, S, 1.0, 1.0, 1.0)),
                         ("fund", lambda: kez.MFund("F", 1, 1, 1, R, 1.0))))
    handles = [None, calendar.getHandler(), curve.getHandler(), future.getHandler(), commodity.getHandler(),
               spot.getHandler(), fund.getHandler(), *gone.values(), curve, calendar, future, *NOT_HANDLES]
    future_args = [("text", "000300"), ("text", "IF2507"), ("double", 10.0), ("double", 300.0), ("int", 1),
                   ("text", R), ("text", D), ("text", S), ("double", 100.0), ("double", 100.5), ("double", 101.0),
                   ("int", 2), ("handle", calendar), ("int", 1)]
    entries = [
        ("MEquityFuture", kez.MEquityFuture, future_args),
        ("MCommodityFuture", kez.MCommodityFuture, future_args),
        ("MEquitySpot", kez.MEquitySpot, [("text", "600000"), ("double", 10.0), ("int", 1), ("text", R),
                                          ("double", 5.0), ("double", 4.0), ("handle", calendar), ("int", 1)]),
        ("MFund", kez.MFund, [("text", "510300"), ("int", 1), ("double", 10.0), ("int", 1), ("text", R),
                              ("double", 2.0), ("double", 1.9), ("double", 2.1), ("int", 1), ("handle", calendar),
                              ("int", 1)]),
    ]
    # The setters of a fresh position of each kind, then every reader of it.
    fresh = {"MEquityFuture": lambda: kez.MEquityFuture("000300", "IF2507", 10, 300, 1, R, D, S, 100.0, 100.5,
                                                        101.0, 3),
             "MCommodityFuture": lambda: kez.MCommodityFuture("CU", "CU2507", 4, 5, 1, R, D, S, 70000.0, 69000.0,
                                                              0.0, 3),
             "MEquitySpot": lambda: kez.MEquitySpot("600000", 10, 1, R, 5.0),
             "MFund": lambda: kez.MFund("510300", 2, 10, -1, R, 2.0, 1.9, 2.1, 2)}
    made = []
    for name, make in fresh.items():
        obj = make()
        made.append(obj)
        for method in dir(obj):
            if method.startswith("set"):
                kind = "handle" if "Curve" in method else "double"
                entries.append((f"{name}.{method}", getattr(obj, method), [(kind, curve if kind == "handle" else 0.01)]))
    call.entries(entries, handles)
    for obj in made:
        for method in dir(obj):
            if method[:1].isupper() or method.startswith(("get", "is")):
                if method in ("Dispose",):
                    continue
                call(f"{type(obj).__name__}.{method}", getattr(obj, method), [])
    after = answers()
    call.report(before, after)


def test_hostile_arguments_leave_the_interpreter_and_the_objects_intact(tmp_path):
    run_child(__file__, tmp_path, 1000)


if __name__ == "__main__":
    child(sys.argv[1])
