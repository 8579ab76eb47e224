"""The records that the FX option adapter's calculateRiskMetrics, the CDS adapter's
calculateValuationMetrics and the vanilla swap adapter's valuation and risk calls hand to Python are
built straight into the storage of their Python objects, not through the list that the C++ method returns. These cases hold that route to the list
route (the same method reached through the Instrument base class, which returns the C++ list) and
to the ownership rules of every other record list: a tuple of records that Python owns, which
outlive the adapter and the call and read and write as any record does."""
import gc
import json
import math

import pytest

import kez


def fx_adapter():
    # USD/CNY call: K 7.2, vol 5 %, rd 2 %, rf 5 %, one year, spot 7.1, 1e6, closed form.
    option = kez.MVanillaOption(0, 7.2, 0.05, 1.0, 1.0, 0.02, 0.05, 7.1, 1, 1e6, 0, 1)
    adapter = kez.FXOptionsAdapter(option.getHandler(), "USDCNY")
    adapter.setVarReferenceFxSpot(7.0)
    return adapter


def cds_adapter(with_curves=True):
    # 5Y protection buyer on 1e7 at 100 bp, recovery 0.4, flat 3 % curve, credit quotes 80-120 bp.
    cds = kez.MCreditDefaultSwap(1e7, "2024/03/18", "2029/03/20", "2024/03/18", 0.01, 0.4, None)
    adapter = kez.CdsAdapter(cds, "CDS", "T")
    adapter.setNotional(1e7)
    if with_curves:
        ref = "2024-03-18"
        curve = kez.MYieldCurve(ref, json.dumps(["2079-01-01"]), json.dumps([0.03]), 366, 1, 2)
        credit = kez.MCreditCurve(ref, json.dumps({"1Y": 80.0, "3Y": 100.0, "5Y": 120.0}), curve, 0.4, 3, 2)
        adapter.setCreditCurve(credit)
        adapter.setYieldCurve(curve)
    return adapter


def swap_adapter():
    # 10Y receiver of 3.5 % annual Act/365 against 3M quarterly Act/360 on 1e7, flat 3 % curve.
    ref = "2025/01/15"
    curve = kez.MYieldCurve(ref, json.dumps(["2030/01/15", "2045/01/15"]), json.dumps([0.03, 0.03]), 366, 1, 2)
    calendar = kez.MCalendar("", "RECORDS", "[]")
    c, e = calendar.getHandler(), curve.getHandler()
    swap = kez.MVanillaSwap(ref, ref, "2035/01/15", ref, 1, 1e7, 0.035, 0.0, c, e, 1, 0, 1, 1, 0, 1, 4, 0, 0, 4, 0, 0,
                            4, "3M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0, "", "", "", "",
                            "", "", False, False, True, True, True, False, False, True, True, True, 0, 0, False, 366,
                            False, 366, 0)
    adapter = kez.VanillaSwapAdapter(swap)
    adapter._kept = (curve, calendar, swap)
    return adapter


CASES = {
    "FX option risk": (fx_adapter, "calculateRiskMetrics", 16),
    "swap valuation": (swap_adapter, "calculateValuationMetrics", 15),
    "swap risk": (swap_adapter, "calculateRiskMetrics", 8),
    "CDS valuation": (cds_adapter, "calculateValuationMetrics", 13),
    "CDS valuation without curves": (lambda: cds_adapter(with_curves=False), "calculateValuationMetrics", 0),
}


def same(a, b):
    return a == b or (isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b))


@pytest.mark.parametrize("case", sorted(CASES))
def test_records_are_those_of_the_list_method(case):
    make, method, count = CASES[case]
    adapter = make()
    records = getattr(adapter, method)()
    listed = getattr(kez.Instrument, method)(adapter)
    assert type(records) is type(listed) is tuple
    assert len(records) == len(listed) == count
    for got, want in zip(records, listed):
        assert type(got) is kez.MetricResult
        got, want = got.to_dict(), want.to_dict()
        assert got.keys() == want.keys()
        assert all(same(got[k], want[k]) for k in got), [k for k in got if not same(got[k], want[k])]


@pytest.mark.parametrize("case", ["FX option risk", "CDS valuation", "swap valuation", "swap risk"])
def test_records_belong_to_python_and_outlive_adapter_and_call(case):
    make, method, count = CASES[case]
    adapter = make()
    first = getattr(adapter, method)()
    values = [r.value for r in first]
    kept = list(getattr(adapter, method)())
    del adapter, first
    gc.collect()
    assert [r.value for r in kept] == values
    for i, record in enumerate(kept):
        assert record.thisown
        record.value = float(i)
        record.description = "kept record %d, a text longer than the small-string buffer" % i
        bucket = record.bucket_spec
        bucket.bucket_value = "5Y"
        record.bucket_spec = bucket
    gc.collect()
    assert [r.value for r in kept] == [float(i) for i in range(count)]
    assert [r.description for r in kept] == [
        "kept record %d, a text longer than the small-string buffer" % i for i in range(count)]
    assert {r.bucket_spec.bucket_value for r in kept} == {"5Y"}


# The records' storage is reused from call to call and from thread to thread: a record still held
# must keep every field, whichever thread made it, freed its neighbours or ended.
REUSE_CASES = {
    "FX option risk": (fx_adapter, "calculateRiskMetrics"),
    "swap valuation": (swap_adapter, "calculateValuationMetrics"),
    "swap attribution (C++ list)": (swap_adapter, "calculateAttributionMetrics"),
    "CDS valuation": (cds_adapter, "calculateValuationMetrics"),
}


def dicts(records):
    return [json.dumps(r.to_dict(), sort_keys=True, default=str) for r in records]


@pytest.mark.parametrize("case", sorted(REUSE_CASES))
def test_held_records_survive_reuse_of_storage_in_calls_and_threads(case):
    import threading

    make, method = REUSE_CASES[case]
    adapter = make()
    want = dicts(getattr(adapter, method)())
    assert want
    held = list(getattr(adapter, method)())
    # Every other record freed, then many records made and freed around the rest, by plain
    # construction too.
    del held[::2]
    for _ in range(40):
        getattr(adapter, method)()
        [kez.MetricResult(kez.Metric_DV01, 1.0, "EUR", kez.UnitCode_CCY_PER_BP) for _ in range(20)]
    assert dicts(held) == want[1::2]

    made = {}

    def work(k):
        for _ in range(5):
            getattr(adapter, method)()
        made[k] = getattr(adapter, method)()

    threads = [threading.Thread(target=work, args=(k,)) for k in range(4)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    # Made in threads that have ended, freed here; and made here, freed in a thread.
    assert [dicts(made[k]) for k in range(4)] == [want] * 4
    made.clear()
    mine = [getattr(adapter, method)() for _ in range(3)]
    freer = threading.Thread(target=mine.clear)
    freer.start()
    freer.join()
    assert not mine
    assert dicts(held) == want[1::2]
    assert dicts(getattr(adapter, method)()) == want


def filled_record(k):
    # Every field of a record set away from its default, the texts longer than the small-string buffer.
    r = kez.MetricResult()
    for name in kez._kez_record_fields(kez.MetricResult):
        value = getattr(r, name)
        if isinstance(value, bool):
            continue
        if isinstance(value, str):
            setattr(r, name, "%s of an earlier record %d, well beyond the small-string buffer" % (name, k))
        elif isinstance(value, float):
            setattr(r, name, 7.25 + k)
        elif isinstance(value, int):
            setattr(r, name, 3)
    r.bucket_spec = kez.BucketSpec("BY_TENOR", "TENOR", "earlier bucket label %d, long enough for the heap" % k)
    r.bump_spec = kez.BumpSpec("earlier bump target %d, long enough" % k, "RELATIVE", "PCT", 2.5)
    return r


@pytest.mark.parametrize("case", sorted(REUSE_CASES))
def test_records_in_reused_storage_carry_nothing_of_earlier_records(case):
    import threading

    make, method = REUSE_CASES[case]
    adapter = make()
    # A thread of its own starts with nothing kept: its records are made afresh.
    fresh = {}
    worker = threading.Thread(target=lambda: fresh.setdefault("records", dicts(getattr(adapter, method)())))
    worker.start()
    worker.join()
    for _ in range(3):
        earlier = [filled_record(k) for k in range(80)]
        assert len({r.run_id for r in earlier}) == 80
        del earlier
        assert dicts(getattr(adapter, method)()) == fresh["records"]


# The record object holds its record itself; SWIG's pointer object ('this') is made when asked for.
# Whatever the caller does with 'this', 'thisown', copies, views and attributes of its own, every
# record is freed exactly once and never read after it is freed.
def swap_records():
    return swap_adapter().calculateValuationMetrics()


def test_this_outlives_its_record_object_and_converts_back():
    record = swap_records()[0]
    value, this = record.value, record.this
    assert this.own() is False and record.thisown
    del record
    gc.collect()
    # The pointer object held elsewhere took the record over when its record object went.
    assert this.own() is True
    revived = kez.MetricResult.__new__(kez.MetricResult)
    revived.this = this
    del this
    assert revived.value == value and revived.thisown


@pytest.mark.parametrize("copy_name", ["copy", "deepcopy"])
def test_copies_are_records_of_their_own(copy_name):
    import copy

    record = swap_records()[0]
    value = record.value
    # Before: copy.copy gave a second object on the same record (a change to the copy changed the
    # original) and copy.deepcopy raised.
    twin = getattr(copy, copy_name)(record)
    assert type(twin) is kez.MetricResult and twin.thisown
    assert twin.to_dict() == record.to_dict()
    twin.value = value + 1.0
    twin.description = "the copy's own description, longer than the small-string buffer"
    assert record.value == value and record.description != twin.description


THISOWN_SCRIPT = """
import gc, kez
records = kez.MetricResultVector([kez.MetricResult(kez.Metric_DV01, 2.5, 'USD', kez.UnitCode_CCY)])
element = records[0]
print('a copy:', element.thisown)
try:
    element.thisown = True
except ValueError as e:
    print('refused:', e)
del element
gc.collect()
print(records[0].value)
del records
gc.collect()
print('ended')
"""


def test_an_element_read_from_a_list_cannot_be_freed_twice():
    import subprocess
    import sys

    # Once a view into the list, whose thisown = True freed the element twice (the process aborted when
    # the list went); an element read is now a copy that its Python object owns already.
    done = subprocess.run([sys.executable, "-c", THISOWN_SCRIPT], capture_output=True, text=True, timeout=120)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:3] == ["a copy: True", "2.5", "ended"]


def test_an_element_outlives_its_list():
    records = kez.MetricResultVector(list(swap_records()))
    want = [r.to_dict() for r in records]
    views = [records[i] for i in range(len(records))]
    assert all(v.thisown for v in views)  # copies of their own
    del records
    gc.collect()
    for _ in range(20):
        swap_records()
    assert [v.to_dict() for v in views] == want


def test_given_up_records_can_be_taken_back():
    record = swap_records()[0]
    record.thisown = False
    assert not record.thisown
    record.thisown = True
    assert record.thisown and record.value == record.to_dict()["value"]


BAD_THIS = [
    ("an integer", lambda: 5, TypeError, "expected the pointer object of a MetricResult"),
    ("another class's pointer", lambda: kez.BucketSpec().this, TypeError, "expected the pointer object"),
]


@pytest.mark.parametrize("name, make, error, text", BAD_THIS, ids=[c[0] for c in BAD_THIS])
def test_this_takes_only_a_records_pointer_object(name, make, error, text):
    record = swap_records()[0]
    value = record.value
    with pytest.raises(error, match=text):
        record.this = make()
    with pytest.raises(AttributeError, match="cannot be deleted"):
        del record.this
    assert record.value == value


def test_an_uninitialised_record_says_so():
    bare = kez.MetricResult.__new__(kez.MetricResult)
    assert not bare.thisown
    with pytest.raises(TypeError, match="MetricResult"):
        bare.value
    with pytest.raises(AttributeError, match="never initialised"):
        bare.this


def test_records_take_attributes_of_the_callers_own_and_weak_references():
    import weakref

    record = swap_records()[0]
    record.book = "rates desk"
    assert record.book == "rates desk" and record.__dict__ == {"book": "rates desk"}
    del record.book
    with pytest.raises(AttributeError):
        record.book
    # An attribute of the caller's never hides a field.
    record.value = 3.0
    assert record.value == 3.0 and "value" not in record.__dict__
    ref = weakref.ref(record)
    assert ref() is record
    # A record that holds itself through an attribute of the caller's is collected as a cycle.
    record.me = record
    del record
    gc.collect()
    assert ref() is None


def test_records_go_back_into_the_library():
    records = swap_records()
    listed = kez.MetricResultVector(records)
    assert [r.value for r in listed] == [r.value for r in records]
    summary = kez.UnifiedAttributionCalculator.summarizeToSimpleFramework(listed, kez.ProductType_IRS, "T")
    assert isinstance(summary, kez.SimplifiedAttributionResult)


def test_a_subclass_of_the_record_class_works_as_a_record():
    class Tagged(kez.MetricResult):
        pass

    tagged = Tagged(kez.Metric_DV01, 4.0, "EUR", kez.UnitCode_CCY_PER_BP)
    tagged.tag = "mine"
    assert tagged.value == 4.0 and tagged.tag == "mine" and tagged.thisown
    assert kez.MetricResultVector([tagged])[0].value == 4.0
