"""Bad input to the bond, bond-spread and credit curves, the fixed-rate-bond curve input, the plain bond
and their shared-pointer functions: each raises the stated exception and the interpreter carries on."""
import gc
import json

import pytest

import kez
from conftest import strip_location
from rates_market import flat_curve

REF = "2025/01/06"
MATS = '["2026/01/06","2027/01/06"]'
KEPT = {"yield": flat_curve(0.03, "2025-01-06"), "calendar": kez.MCalendar("", "USD", "[]")}
KEPT["bond"] = kez.MBondCurve(REF, 0, 0, 6, MATS, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", True, "[]", "[]", None)
KEPT["spread"] = kez.MBondSpreadCurve(KEPT["yield"], REF, KEPT["bond"])
KEPT["credit"] = kez.MCreditCurve(REF, '{"1Y":100,"3Y":100}', KEPT["yield"], 0.4, 3, 2)
KEPT["set"] = kez.MCalibrationSet()
KEPT["empty_bond"] = kez.MBondCurve(kez.YieldCurveSharedPtr())
KEPT["empty_spread"] = kez.MBondSpreadCurve(kez.BondSpreadCurveSharedPtr())
KEPT["empty_credit"] = kez.MCreditCurve(REF, "", None)


def stale(make):
    obj = make()
    handle = obj.getHandler()
    del obj
    gc.collect()
    return handle


def disposed_yield():
    curve = flat_curve(0.03, "2025-01-06")
    curve.Dispose()
    return curve


def bond_quotes(maturities=MATS, frequencies="[1,1]", coupons="[0.025,0.03]", quotes="[0.028,0.032]", day=6,
                uses="[]", reference=REF):
    return kez.MBondCurve(reference, 0, 0, day, maturities, frequencies, coupons, quotes, True, "[]", uses, None)


def pillars(times="[1,2]", zeros="[0.03,0.03]", factors="[]", pars="[]", day=1):
    return kez.MBondCurve(REF, times, 0, 2, None, day, zeros, factors, pars)


def builder_long(types="[3,3]"):
    return kez.MFixedRateBondCurveData(REF, json.dumps([REF, REF]), MATS, types, "[100,100]", "[1,1]",
                                       "[0.025,0.03]", "[0.028,0.032]", 6, True, "[]", "[]", None)


def credit(quotes='{"1Y":100}', curve=None, method=2, day=1):
    return kez.MCreditCurve(REF, quotes, curve or KEPT["yield"], 0.4, 3, method, None, day)


def bond(settlement=REF, maturity="2027/01/06", frequency=1, kind=3, issue=REF, price=100.0, day=1):
    return kez.MBond(settlement, maturity, frequency, 0.03, kind, issue, price, day)


NULL = "m_instance is null"
CASES = [
    # Bond-quote lists and pillar lists.
    ("bond curve: lists of different lengths", lambda: bond_quotes(frequencies="[1]"), RuntimeError,
     "Data size must be equal!"),
    ("bond curve: use flags of another length", lambda: bond_quotes(uses="[1,1,1]"), RuntimeError,
     "Data size must be equal!"),
    ("bond curve: matured bond", lambda: bond_quotes(maturities='["2024/01/06","2027/01/06"]'), RuntimeError,
     "Bond has matured. Settlement: 06/01/2025 >= to maturity: 06/01/2024."),
    ("bond curve: unknown day count", lambda: bond_quotes(day=42), RuntimeError,
     "'42' is an invalid day count convention."),
    ("bond curve: impossible date", lambda: bond_quotes(maturities='["2026/02/30"]'), RuntimeError, ""),
    ("bond curve: bad reference date", lambda: bond_quotes(reference="someday"), RuntimeError, ""),
    ("bond curve: maturities not JSON", lambda: bond_quotes(maturities="2026/01/06"), RuntimeError, "JSON array"),
    ("bond curve: coupons of texts", lambda: bond_quotes(coupons='["a","b"]'), RuntimeError, ""),
    ("bond curve: no pillars", lambda: pillars(times="[]"), RuntimeError,
     "BondCurve ctor: timeToMaturities must not be empty"),
    ("bond curve: all-zero pillars", lambda: pillars(zeros="[0,0]"), ValueError,
     "BondCurve ctor: at least one of zeroRates, discountFactors or parYields must be non-zero"),
    ("bond curve: empty pillar values", lambda: pillars(zeros="[]"), ValueError,
     "BondCurve ctor: at least one of zeroRates, discountFactors or parYields must be non-zero"),
    ("bond curve: unknown pillar day count", lambda: pillars(day=-7), RuntimeError, "invalid day count"),
    ("bond curve: None calendar in the tenor form",
     lambda: kez.MBondCurve(REF, 0, 2, None, 1, '["1Y"]', "[0.03]", "[]", "[]"), ValueError,
     "MCalendar pointer is null"),
    ("bond curve: bad tenor", lambda: kez.MBondCurve(REF, 0, 2, KEPT["calendar"], 1, '["1Q"]', "[0.03]", "[]", "[]"),
     RuntimeError, "Last character of a period string must be one of {d, w, m, y}"),
    # Calibration sets and handles.
    ("bond curve: None calibration set", lambda: kez.MBondCurve(REF, None, 0, 0, 6), ValueError,
     "MCalibrationSet pointer is null"),
    ("bond curve: empty calibration set", lambda: kez.MBondCurve(REF, KEPT["set"], 0, 0, 6), RuntimeError, ""),
    ("bond curve: curve as calibration set", lambda: kez.MBondCurve(REF, KEPT["yield"].getHandler(), 0, 0, 6),
     RuntimeError, "CalibrationSet"),
    ("bond curve: None wrapper", lambda: kez.MBondCurve(None), ValueError, "MBondCurve pointer is null"),
    ("bond curve: stale handle", lambda: kez.MBondCurve(stale(lambda: pillars())), RuntimeError, ""),
    ("bond curve: credit handle", lambda: kez.MBondCurve(KEPT["credit"].getHandler()), RuntimeError, "YieldCurve"),
    ("bond curve: yield curve handle", lambda: kez.MBondCurve(KEPT["yield"].getHandler()), ValueError,
     "not a bond curve"),
    ("bond curve: spread handle", lambda: kez.MBondCurve(KEPT["spread"].getHandler()), RuntimeError, "YieldCurve"),
    # Another wrapper object passes as a bare address, which the registry does not know.
    ("bond curve: wrong wrapper", lambda: kez.MBondCurve(KEPT["credit"]), RuntimeError, "not registered"),
    ("bond curve: query without curve", lambda: KEPT["empty_bond"].ZeroRate(REF), RuntimeError,
     "MBondCurve::ZeroRate: " + NULL),
    ("bond curve: reference date without curve", lambda: KEPT["empty_bond"].GetReferenceDate(), RuntimeError,
     "MBondCurve::GetReferenceDate: " + NULL),
    ("bond curve: None date", lambda: KEPT["bond"].ZeroRate(None), ValueError, ""),
    ("bond curve: number for a date", lambda: KEPT["bond"].ParRate(20260106), TypeError, ""),
    ("bond curve: forward rate needs all five", lambda: KEPT["bond"].ForwardRate(REF, "2026/01/06"), TypeError, ""),
    ("bond curve: bad clone date", lambda: KEPT["bond"].CloneCurve("2025/02/30"), RuntimeError, ""),
    # The curve-input builder.
    ("builder: bond types shorter than frequencies", lambda: builder_long("[3]"), RuntimeError,
     "Data size must be equal!"),
    ("builder: bond types not JSON", lambda: builder_long("3,3"), RuntimeError, "Data size must be equal!"),
    ("builder: unknown bond-type frequency", lambda: kez.MFixedRateBondCurveData(
        REF, json.dumps([REF]), '["2026/01/06"]', "[3]", "[100]", "[0]", "[0.03]", "[0.03]", 6, True, "[]", "[]",
        None), RuntimeError, "Fixed Rate bond payment frequency cannot be Once!"),
    ("builder: lists of different lengths", lambda: kez.MFixedRateBondCurveData(
        REF, MATS, "[1,1]", "[0.03]", "[0.03,0.03]", 6, True, "[]", "[]", None), RuntimeError,
     "Data size must be equal!"),
    ("builder: stale calendar handle", lambda: kez.MFixedRateBondCurveData(
        REF, MATS, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", 6, True, "[]", "[]",
        stale(lambda: kez.MCalendar("", "USD", "[]"))), RuntimeError,
     "Stale or unregistered calendar handler in MFixedRateBondCurveData::MFixedRateBondCurveData (calendar)"),
    ("builder: curve as calendar", lambda: kez.MFixedRateBondCurveData(
        REF, MATS, "[1,1]", "[0.025,0.03]", "[0.028,0.032]", 6, True, "[]", "[]", KEPT["yield"].getHandler()),
     RuntimeError, "Stale or unregistered calendar handler"),
    # Spread curves.
    ("spread: None benchmark", lambda: kez.MBondSpreadCurve(None, REF, KEPT["bond"]), ValueError,
     "MYieldCurve pointer is null"),
    ("spread: None bond curve", lambda: kez.MBondSpreadCurve(KEPT["yield"], REF, None), ValueError,
     "MBondCurve pointer is null"),
    ("spread: disposed benchmark", lambda: kez.MBondSpreadCurve(disposed_yield(), REF, KEPT["bond"]), ValueError,
     "holds no curve"),
    ("spread: bond curve without curve", lambda: kez.MBondSpreadCurve(KEPT["yield"], REF, KEPT["empty_bond"]),
     ValueError, "holds no curve"),
    ("spread: bad date", lambda: kez.MBondSpreadCurve(KEPT["yield"], "2025/13/01", KEPT["bond"]), RuntimeError, ""),
    ("spread: yield curve as bond curve", lambda: kez.MBondSpreadCurve(
        KEPT["yield"].getHandler(), REF, KEPT["yield"].getHandler()), ValueError, "not a bond curve"),
    ("spread: stale benchmark handle", lambda: kez.MBondSpreadCurve(
        stale(lambda: flat_curve()), REF, KEPT["bond"].getHandler()), RuntimeError, ""),
    ("spread: None calibration set", lambda: kez.MBondSpreadCurve(REF, None, KEPT["yield"]), ValueError,
     "MCalibrationSet pointer is null"),
    ("spread: None benchmark with a set", lambda: kez.MBondSpreadCurve(REF, KEPT["set"], None), ValueError,
     "MYieldCurve pointer is null"),
    ("spread: null benchmark handle", lambda: kez.MBondSpreadCurve(REF, KEPT["set"].getHandler(), None),
     ValueError, "MYieldCurve pointer is null"),
    ("spread: None wrapper", lambda: kez.MBondSpreadCurve(None), ValueError, "MBondSpreadCurve pointer is null"),
    ("spread: bond curve handle", lambda: kez.MBondSpreadCurve(KEPT["bond"].getHandler()), RuntimeError,
     "BondSpreadCurve"),
    ("spread: stale handle", lambda: kez.MBondSpreadCurve(
        stale(lambda: kez.MBondSpreadCurve(KEPT["yield"], REF, KEPT["bond"]))), RuntimeError, ""),
    ("spread: query without curve", lambda: KEPT["empty_spread"].zeroSpread(REF), RuntimeError,
     "MBondSpreadCurve::zeroSpread: " + NULL),
    ("spread: region without curve", lambda: KEPT["empty_spread"].getRegionAdjustment("EU"), RuntimeError,
     "MBondSpreadCurve::getRegionAdjustment: " + NULL),
    ("spread: dates not JSON", lambda: KEPT["spread"].zeroSpreads("2026/01/06"), RuntimeError, "JSON array"),
    ("spread: bad date in list", lambda: KEPT["spread"].yieldSpreads('["2026/01/32"]'), RuntimeError, ""),
    ("spread: text for a time", lambda: KEPT["spread"].ParRate(None), (TypeError, ValueError), ""),
    ("spread: par rate at an endless time", lambda: KEPT["spread"].ParRate(1e308), ValueError,
     "MBondSpreadCurve::ParRate: time must be within 300 years"),
    ("spread: par rate at infinity", lambda: KEPT["spread"].ParRate(float("inf")), ValueError, "within 300 years"),
    ("spread: region of a number", lambda: KEPT["spread"].setRegionAdjustment(1, 2.0), TypeError, ""),
    # Credit curves.
    ("credit: quotes not JSON", lambda: credit("not json"), ValueError, "quotes"),
    ("credit: quotes a number", lambda: credit("12"), ValueError, "quotes"),
    ("credit: quotes with NaN", lambda: credit('{"1Y":NaN}'), ValueError, "quotes"),
    ("credit: no quotes", lambda: credit("{}"), RuntimeError, "No valid CFETS spreads provided"),
    ("credit: unknown tenor", lambda: credit('{"ZZ":100}'), ValueError,
     "the quote 'ZZ' is not a tenor the curve reads"),
    ("credit: quote of a text", lambda: credit('{"1Y":"x"}'), ValueError,
     "the quote of tenor '1Y' is not a number"),
    ("credit: quote past solving", lambda: credit('{"1Y":1e308}'), RuntimeError, "can not calibrate"),
    ("credit: None yield curve", lambda: kez.MCreditCurve(REF, '{"1Y":100}', None), ValueError,
     "MYieldCurve pointer is null"),
    ("credit: disposed yield curve", lambda: credit(curve=disposed_yield()), ValueError, "holds no curve"),
    ("credit: stale yield curve handle", lambda: kez.MCreditCurve(REF, '{"1Y":100}', stale(lambda: flat_curve())),
     RuntimeError, ""),
    ("credit: bond curve handle is a yield curve, methods differ", lambda: kez.MCreditCurve(
        REF, '{"1Y":100}', KEPT["spread"].getHandler()), RuntimeError, "YieldCurve"),
    ("credit: other interpolation method", lambda: credit(method=0), RuntimeError,
     "Interpolation methods of credit curve and yield curve must be the same"),
    ("credit: other reference date", lambda: kez.MCreditCurve("2025/02/06", '{"1Y":100}', KEPT["yield"], 0.4, 3, 2),
     RuntimeError, "Reference dates of credit curve and yield curve must be the same"),
    ("credit: unknown day count", lambda: credit(day=42), RuntimeError, "invalid day count"),
    ("credit: bad date", lambda: kez.MCreditCurve("2025/01/32", '{"1Y":100}', KEPT["yield"]), RuntimeError, ""),
    ("credit: None calibration set", lambda: kez.MCreditCurve(REF, None, KEPT["yield"]), ValueError,
     "MCalibrationSet pointer is null"),
    ("credit: None wrapper", lambda: kez.MCreditCurve(None), ValueError, "MCreditCurve pointer is null"),
    ("credit: yield curve handle", lambda: kez.MCreditCurve(KEPT["yield"].getHandler()), RuntimeError,
     "CreditCurve"),
    ("credit: query without curve", lambda: KEPT["empty_credit"].HazardRate(1.0), RuntimeError,
     "MCreditCurve::HazardRate: " + NULL),
    ("credit: discount factor without curve", lambda: KEPT["empty_credit"].DiscountFactor(1.0), RuntimeError,
     "MCreditCurve::DiscountFactor: " + NULL),
    ("credit: yield curve without curve", lambda: KEPT["empty_credit"].YieldCurve(), RuntimeError,
     "MCreditCurve::YieldCurve: " + NULL),
    ("credit: NaN time", lambda: KEPT["credit"].NoDefaultProbability(float("nan")), RuntimeError,
     "Interpolation: the point to interpolate at is not a number"),
    ("credit: bad query date", lambda: KEPT["credit"].NoDefaultProbability("2026/13/01"), RuntimeError, ""),
    ("credit: text for a time", lambda: KEPT["credit"].DefaultProbability(1.0, "x"), TypeError, ""),
    # The plain bond.
    ("bond: matured", lambda: bond(maturity="2024/01/06"), RuntimeError,
     "Bond has matured. Settlement: 06/01/2025 >= to maturity: 06/01/2024."),
    ("bond: maturity on settlement", lambda: bond(maturity=REF), RuntimeError, "Bond has matured."),
    ("bond: unknown day count", lambda: bond(day=42), RuntimeError, "'42' is an invalid day count convention."),
    ("bond: fixed rate paying once", lambda: bond(frequency=0), RuntimeError,
     "Fixed Rate bond payment frequency cannot be Once!"),
    ("bond: discount bond without price", lambda: bond(kind=2, price=0.0), RuntimeError,
     "issue price and value date need for discount bond!"),
    ("bond: bullet bond without issue date", lambda: bond(kind=1, issue=""), RuntimeError,
     "issue price/value date and frequency=once need for bullet bond!"),
    ("bond: bad date", lambda: bond(settlement="2025/02/30"), RuntimeError, ""),
    ("bond: None date", lambda: bond(maturity=None), (TypeError, ValueError), ""),
    ("bond: text for the coupon", lambda: kez.MBond(REF, "2027/01/06", 1, "0.03", 3, REF, 100.0, 1), TypeError, ""),
    ("bond: seven arguments", lambda: kez.MBond(REF, "2027/01/06", 1, 0.03, 3, REF, 100.0), TypeError, ""),
    ("bond: frequency past int", lambda: bond(frequency=2**40), (OverflowError, TypeError), ""),
    # Shared-pointer functions: a failure raises with its text; None gives an empty pointer.
    ("sample spread: bad date", lambda: kez.CreateBondSpreadCurve("someday", KEPT["yield"]), RuntimeError, ""),
    ("sample credit: bad date", lambda: kez.CreateCreditCurve("2025/02/30", KEPT["yield"]), RuntimeError, ""),
    ("sample credit: other interpolation", lambda: kez.CreateCreditCurve(REF, kez.MYieldCurve(
        "2025/01/06", '["2026/01/06","2030/01/06"]', "[0.03,0.03]", 366, 0, 0)), RuntimeError,
     "Interpolation methods of credit curve and yield curve must be the same"),
    ("sample spread: wrong wrapper", lambda: kez.CreateBondSpreadCurve(REF, KEPT["bond"]), TypeError, ""),
    ("assign: wrong pointer type", lambda: KEPT["empty_credit"].assignFromSharedPtr(kez.YieldCurveSharedPtr()),
     TypeError, ""),
]


@pytest.mark.parametrize("call, error, text", [c[1:] for c in CASES], ids=[c[0] for c in CASES])
def test_bad_input_raises(call, error, text):
    with pytest.raises(error) as caught:
        call()
    assert text in strip_location(caught.value)


@pytest.mark.parametrize("make", [
    lambda: kez.CreateBondSpreadCurve(REF, None),
    lambda: kez.CreateCreditCurve(REF, None),
    lambda: kez.CreateBondSpreadCurve(None, KEPT["yield"]),
    lambda: kez.CreateCreditCurve(None, KEPT["yield"]),
    lambda: kez.CreateBondSpreadCurve(REF, disposed_yield()),
    lambda: kez.CreateCreditCurve(REF, disposed_yield()),
], ids=["spread None", "credit None", "spread None date", "credit None date", "spread disposed",
        "credit disposed"])
def test_sample_curves_of_nothing_are_empty(make):
    ptr = make()
    assert ptr.empty() and ptr.use_count() == 0


def test_nan_times_give_nan_and_nan_yields_are_refused():
    import math
    assert math.isnan(KEPT["spread"].ParRate(float("nan")))
    bond = kez.MBond(REF, "2027/01/06", 1, 0.03, 3, REF, 100.0, 1)
    with pytest.raises(RuntimeError, match="the yield of FixedRateBond maturing 2027-01-06 is not a number"):
        bond.DirtyPriceFromYieldCHN(float("nan"), True)
    with pytest.raises(RuntimeError, match="must lie above -1"):
        bond.DirtyPriceFromYieldCHN(-1.0, True)


def test_the_kept_objects_still_answer_after_every_bad_call():
    assert KEPT["bond"].ParRate("2026/01/06") == pytest.approx(0.028, abs=1e-10)
    assert KEPT["spread"].zeroSpread("2027/01/06") == pytest.approx(
        (KEPT["bond"].ZeroRate("2027/01/06") - 0.03) * 1e4, abs=1e-8)
    assert 0.9 < KEPT["credit"].NoDefaultProbability(2.0) < 1.0
