"""The stored forms of the bond and credit curves (their JSON documents, the form toJson writes and
fromJson / fromJsonWithTemplate read) with each number list of the document broken: its first entry
infinite, its last minus infinite (1e999 in the text: JSON has no other spelling of them) or its last
entry dropped. Each read runs in a forked child.

A document whose node lists (times, values, and the credit curve's hazard rates it interpolates)
disagree in length is refused naming the list, never read: before, a credit
curve read on a template whose hazard rates were shortened answered the template's hazard rates
(0.01776 at 2029-05-27 where the document held 0.05 and 0.06), and a bond curve whose m_variables
lost an entry loaded and raised "Interpolation: empty data" at its first query. An infinite entry is
refused by the reader naming the number's text. The unbroken documents read back the saved figures
(hand check: the same discount factors and hazard rates at dates between and beyond the pillars).
(The curves' flat-map and property-tree forms are not implemented for these two classes: their
readers refuse every stored map.)"""
import json

import pytest

import kez
from forked import run_forked

REF = "2025-05-27"
DATES = ("2025-09-01", "2026-05-27", "2027-06-06", "2029-05-27", "2034-01-01")


def yield_curve():
    return kez.MYieldCurve(REF, '["2026-05-27", "2030-05-27"]', "[0.02, 0.025]", 366, 1, 2)


def credit():
    return kez.MCreditCurve(REF, json.dumps({"1Y": 80.0, "3Y": 100.0, "5Y": 120.0}), yield_curve(), 0.4, 3, 2)


def bond():
    return kez.MBondCurve("2025-01-06", 0, 2, 6, '["2026/01/06","2027/01/06","2028/01/06"]', "[1,1,1]",
                          "[0.025,0.03,0.031]", "[0.028,0.032,0.033]", True, "[]", "[]", None)


CURVES = {
    "credit": (credit, lambda text: kez.MCreditCurve.fromJsonWithTemplate(text, credit()),
               lambda c: [c.HazardRate(d) for d in DATES] + [c.NoDefaultProbability(d) for d in DATES]),
    "bond": (bond, kez.MBondCurve.fromJson, lambda c: [c.DiscountFactor(d) for d in DATES]),
}


# The lists that hold one value a node of the curve's interpolation (the credit curve here
# interpolates hazard rates): one of them shortened is refused.
NODE_LISTS = {"credit": ("m_times", "m_variables", "m_hazardRates"), "bond": ("m_times", "m_variables")}


def number_lists(document):
    return sorted(k for k, v in document.items()
                  if isinstance(v, list) and v and all(isinstance(x, (int, float)) for x in v))


def breaks():
    out = []
    for kind, (build, _, _) in CURVES.items():
        for key in number_lists(json.loads(build().toJson())):
            for how in ("inf first", "-inf last", "short"):
                out.append(pytest.param(kind, key, how, id=f"{kind} {key} {how}"))
    return out


def read_broken(kind, key, how):
    build, read, figures = CURVES[kind]
    document = json.loads(build().toJson())
    values = list(document[key])
    if how == "inf first":
        values[0] = "INF"
    elif how == "-inf last":
        values[-1] = "-INF"
    else:
        values = values[:-1]
    document[key] = values
    text = json.dumps(document).replace('"INF"', "1e999").replace('"-INF"', "-1e999")
    return figures(read(text))


@pytest.mark.parametrize("kind, key, how", breaks())
def test_a_broken_number_list_is_refused_naming_it(kind, key, how):
    status, value = run_forked(lambda: read_broken(kind, key, how), limit=30.0)
    if how == "short" and len(json.loads(CURVES[kind][0]().toJson())[key]) < 2:
        pytest.skip("a one-entry list cannot be shortened")
    if how == "short" and key not in NODE_LISTS[kind]:
        # A list that is not one value a node (recovery rates are one an instrument; the survival
        # probabilities of a hazard-rate curve are not what it interpolates) leaves the figures as saved.
        build, _, figures = CURVES[kind]
        assert status == "ok" and value == pytest.approx(figures(build()), rel=1e-14), (status, value)
        return
    assert status == "error", (status, value)
    assert value.startswith("RuntimeError: JSON deserialization failed:"), value
    if how == "short":
        assert f'"{key}"' in value or '"m_times"' in value, value
    else:
        assert "1e999" in value, value


@pytest.mark.parametrize("kind", sorted(CURVES))
def test_an_unbroken_document_reads_back_the_saved_figures(kind):
    build, read, figures = CURVES[kind]
    saved = build()
    assert figures(read(saved.toJson())) == pytest.approx(figures(saved), rel=1e-14)
