"""Sweeps that no call ends the process: every form of the bid/ask forward-points curve (the default one
too) through every query on every side, and every class that builds without arguments through every
public method. Each form and each class runs in a forked child with a time limit, many calls per
child; a call must answer or raise one of the exceptions the boundary maps to.

For the quoted and implied forms the sides are checked by hand sums: the mid outright is the mean of
the bid and ask outrights, and a quoted side's outright is its spot plus its points over the scale
factor (points -1810 bid, -1790 ask at every pillar, so every date between pillars has them too)."""
import datetime
import json
import math
import random

import pytest

import kez
from forked import run_forked

REF = "2025-01-15"
TENORS = json.dumps(["1M", "3M", "6M", "1Y", "2Y"])
PILLARS = json.dumps([f"{2025 + k}-01-15" for k in (1, 2, 5, 10)])
ALLOWED = (TypeError, ValueError, RuntimeError, IndexError, KeyError, OverflowError, AttributeError)
SIDES = ["BID", "MID", "ASK", "", "bid", "Ask", "X"]
QUERIES = ["FXForwardOutright", "FXForwardPoints", "FXSpotRate", "ScaleFactor", "GetCurve", "TOForwardOutright",
           "TOForwardPoint", "TimeOptionDate", "toJson", "GetReferenceDate", "SpotDate", "getHandler"]
NO_QUOTES = "the forward-points curve holds no quotes"


def _dates(seed, count=6):
    """Seeded dates from a month to two years after the reference date, between pillars and on them."""
    rng = random.Random(seed)
    start = datetime.date(2025, 1, 15)
    return [str(start + datetime.timedelta(days=d)) for d in sorted(rng.sample(range(20, 730), count))]


def _forms():
    calendar = kez.MCalendar()
    handle = calendar.getHandler()
    bid, ask = json.dumps([-1810.0] * 5), json.dumps([-1790.0] * 5)

    def pair(b, a):
        return kez.MYieldCurve2(2, REF, PILLARS, json.dumps([b] * 4), json.dumps([a] * 4), 366, 1, "")

    keep = [calendar]
    quoted = kez.MFXForwardPointsCurve2(REF, 7.095, bid, 7.105, ask, TENORS, 2, handle)
    with_pair = kez.MFXForwardPointsCurve2(REF, 7.095, bid, 7.105, ask, TENORS, 2, handle, "USD/CNY", 10000.0, 4.0)
    base, term = pair(0.044, 0.046), pair(0.0195, 0.0205)
    keep += [base, term]
    implied = kez.MFXForwardPointsCurve2(REF, 7.095, 7.105, base.getHandler(), term.getHandler(), handle,
                                         10000.0, 1.0)
    cross = kez.MFXForwardPointsCurve2(REF, quoted.getHandler(), with_pair.getHandler(), False, True, 0.0, 0.0,
                                       True, handle, "2025-01-17")
    keep += [quoted, with_pair]
    return {"default": kez.MFXForwardPointsCurve2(), "quoted": quoted, "quoted with pair": with_pair,
            "implied": implied, "cross": cross}, keep


def _arguments(query, date, end, side):
    if query in ("FXForwardOutright", "FXForwardPoints"):
        return (date, side)
    if query in ("FXSpotRate", "ScaleFactor", "GetCurve"):
        return (side,)
    if query in ("TOForwardOutright", "TOForwardPoint", "TimeOptionDate"):
        return (date, end, False, side)
    return ()


def _sweep_form(name, seed):
    forms, _keep = _forms()
    curve = forms[name]
    dates = _dates(seed)
    answers, findings = {}, []
    for query in QUERIES:
        for side in SIDES:
            for date, end in zip(dates, dates[1:]):
                key = f"{query}({date}, {side!r})"
                try:
                    value = getattr(curve, query)(*_arguments(query, date, end, side))
                    answers[key] = value if isinstance(value, (int, float, str)) else "object"
                except ALLOWED as error:
                    answers[key] = "raised " + type(error).__name__ + ": " + str(error)[:120]
                except BaseException as error:  # noqa: B902 - anything else is the finding
                    findings.append(f"{key}: {type(error).__name__}: {error}")
    return {"answers": answers, "findings": findings, "dates": dates}


@pytest.mark.parametrize("form", ["default", "quoted", "quoted with pair", "implied", "cross"])
def test_every_points_curve_form_answers_every_query_and_side(form):
    status, result = run_forked(lambda: _sweep_form(form, seed=sum(map(ord, form))), limit=120.0)
    assert status == "ok", f"{form}: the child ended with {status} {result}"
    assert result["findings"] == []
    answers = result["answers"]
    if form == "default":
        # Every query that reads quotes is refused with the one message; only the stored figures answer.
        for key, value in answers.items():
            query = key.split("(")[0]
            if query in ("FXForwardOutright", "FXForwardPoints", "FXSpotRate", "GetCurve", "TOForwardOutright",
                         "TOForwardPoint", "TimeOptionDate"):
                assert str(value).startswith("raised RuntimeError") and NO_QUOTES in value, (key, value)
        return
    for date in result["dates"][:-1]:
        bid, mid, ask = (answers[f"FXForwardOutright({date}, {s!r})"] for s in ("BID", "MID", "ASK"))
        assert all(isinstance(v, float) and math.isfinite(v) for v in (bid, mid, ask)), (date, bid, mid, ask)
        assert mid == pytest.approx(0.5 * (bid + ask), rel=1e-12), date
        if form.startswith("quoted"):
            assert bid == pytest.approx(7.095 - 1810.0 / 10000.0, abs=1e-9), date
            assert ask == pytest.approx(7.105 - 1790.0 / 10000.0, abs=1e-9), date
        # Side texts in another letter case read as the same side.
        assert answers[f"FXForwardOutright({date}, 'bid')"] == bid
        assert answers[f"FXForwardOutright({date}, 'Ask')"] == ask


# ---- every class that builds without arguments, every public method ----------------------------------

# Argument lists tried on each method: most methods refuse all but one of them with TypeError at the
# boundary; the one that fits reaches the object.
CANDIDATES = [(), ("2026-07-20",), (0,), (1.0,), (True,), ("",), ("2026-07-20", "MID"), ("2026-07-20", "2026-08-20"),
              (0, 0), (1.0, 1.0), ("[]",), ("2026-07-20", "2026-08-20", False, "MID"), (None,)]
# Methods that would write outside the child's folder or wait on something outside the call.
SKIP = {"SetTraceDirectory", "setLogDirectory", "wait", "join", "serve", "run_forever"}


def _classes():
    out = []
    for name in sorted(dir(kez)):
        cls = getattr(kez, name)
        if isinstance(cls, type) and not name.startswith("_") and cls.__module__ in ("kez", "_kez"):
            out.append(name)
    return out


# Default market objects handed to each method as its one argument: a curve or calendar left unset in
# a batch run reaches other objects' methods too.
DEFAULT_ARGUMENTS = ("MYieldCurve", "MForwardCurve", "MCalendar", "MFXForwardPointsCurve2", "MFXVolSurface",
                     "UnifiedMarketScenario")


def _default_arguments():
    out = []
    for name in DEFAULT_ARGUMENTS:
        try:
            out.append((getattr(kez, name)(),))
        except ALLOWED:
            pass
    return out


def _sweep_class(name):
    import os
    import tempfile

    os.chdir(tempfile.mkdtemp())
    cls = getattr(kez, name)
    candidates = CANDIDATES + _default_arguments()
    try:
        obj = cls()
    except ALLOWED:
        return {"built": False, "calls": 0, "findings": []}
    calls, findings = 0, []
    for method in sorted(m for m in dir(obj) if not m.startswith("_") and m not in SKIP):
        try:
            target = getattr(obj, method)
        except ALLOWED:
            continue
        if not callable(target):
            continue
        for args in candidates:
            calls += 1
            try:
                target(*args)
            except ALLOWED:
                pass
            except BaseException as error:  # noqa: B902 - anything else is the finding
                findings.append(f"{name}.{method}{args!r}: {type(error).__name__}: {str(error)[:200]}")
    return {"built": True, "calls": calls, "findings": findings}


@pytest.mark.parametrize("name", _classes())
def test_every_default_object_answers_or_raises_on_every_method(name):
    status, result = run_forked(lambda: _sweep_class(name), limit=60.0)
    assert status == "ok", f"kez.{name}(): a method call ended the child with {status} {result}"
    assert result["findings"] == []
