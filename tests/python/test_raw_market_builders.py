"""MRawMarketManager's getters of bond-spread and credit curves, FX forward points, FX and option
volatility surfaces, forward curves and local volatility: objects built from a day file against hand
figures, the refusals of bad arguments, the builders' own messages, and dependency cycles."""
import json
import math
import os

import pytest

import kez

DAY = "2025-01-02"


def _flat(curve_id, rate):
    return {"curve_id": curve_id, "referenceDate": DAY, "Tenors": ["1M", "6M", "1Y", "2Y", "5Y", "10Y"],
            "ZeroRates": [rate] * 6, "DayCounter": "Act365Fixed"}


def _yield2(curve_id, bid, ask):
    return {"curve_id": curve_id, "ReferenceDate": DAY, "Tenors": ["1M", "3M", "6M", "1Y", "2Y"],
            "BidZeroRates": [bid] * 5, "AskZeroRates": [ask] * 5}


def _options(count, types=None):
    """Index-form option quotes: calls and puts on strikes 80..120 at two expiries."""
    strikes = [80.0, 90.0, 100.0, 110.0, 120.0]
    rows = {"ExpiryDates": [], "OptionTypes": [], "Strikes": [], "Premiums": []}
    for i in range(count):
        expiry, strike = ("2025-07-02", 0.5) if i < 5 else ("2026-01-02", 1.0), strikes[i % 5]
        rows["ExpiryDates"].append(expiry[0])
        rows["OptionTypes"].append(types[i] if types else "Call")
        rows["Strikes"].append(strike)
        rows["Premiums"].append(max(100.0 - strike, 0.0) + 4.0 * expiry[1] + 1.0)
    return rows


VOL_BID = [[0.050, -0.004, 0.002, -0.008, 0.006], [0.052, -0.005, 0.0025, -0.009, 0.007],
           [0.054, -0.006, 0.003, -0.010, 0.008], [0.056, -0.007, 0.0035, -0.011, 0.009]]
VOL_ASK = [[row[0] + 0.004] + row[1:] for row in VOL_BID]

DOCUMENT = {
    "YieldCurve": [_flat("CNY", 0.03), _flat("USD", 0.05)],
    "YieldCurve2": [_yield2("USD2", 0.045, 0.047), _yield2("CNY2", 0.018, 0.020)],
    "BondCurve": [{"curve_id": "BOND", "SettlementDate": DAY, "Times": [0.5, 1, 2], "ZeroRates": [0.03, 0.03, 0.03]}],
    "BondSpreadCurve": [{"curve_id": "BSC", "referenceDate": DAY, "benchmark_curve": "CNY", "spread_adjusted_curve": "BOND"}],
    "CreditCurve": [{"curve_id": "CDS", "referenceDate": DAY, "yield_curve": "CNY", "Tenors": ["1Y", "3Y", "5Y"],
                     "Spreads": [100.0, 100.0, 100.0], "RecoveryRate": 0.4}],
    "FXForwardPointsCurve": [
        {"curve_id": "P", "ReferenceDate": DAY, "Tenors": ["P6M", "FX1Y"], "ForwardPoints": [-200.0, -400.0],
         "FXSpotRate": 7.2, "ScaleFactor": 10000.0, "Pair": "USD/CNY"},
        {"curve_id": "J", "ReferenceDate": DAY, "Tenors": ["6M", "1Y"], "ForwardPoints": [-700.0, -700.0],
         "FXSpotRate": 150.0, "ScaleFactor": 100.0, "Pair": "USD/JPY"},
        {"curve_id": "X", "Leg1": "P", "Leg2": "J", "CrossPair": "CNY/JPY", "ScaleFactor": 100.0, "calendar": "CNY"},
        # A -> B -> A
        {"curve_id": "A", "Leg1": "B", "Leg2": "J", "CrossPair": "CNY/JPY"},
        {"curve_id": "B", "Leg1": "A", "Leg2": "J", "CrossPair": "CNY/JPY"}],
    "FXForwardPointsCurve2": [
        {"curve_id": "USDCNY2", "ReferenceDate": DAY, "Tenors": ["1M", "3M", "6M", "1Y"],
         "BidForwardPoints": [-40.0, -120.0, -240.0, -480.0], "AskForwardPoints": [-30.0, -110.0, -230.0, -470.0],
         "BidFXSpotRate": 7.19, "AskFXSpotRate": 7.21, "Pair": "USD/CNY"},
        {"curve_id": "USDJPY2", "ReferenceDate": DAY, "Tenors": ["6M", "1Y"], "BidForwardPoints": [-710.0, -1410.0],
         "AskForwardPoints": [-690.0, -1390.0], "BidFXSpotRate": 149.9, "AskFXSpotRate": 150.1, "Pair": "USD/JPY"},
        {"curve_id": "CNYJPY2", "Leg1": "USDCNY2", "Leg2": "USDJPY2", "CrossPair": "CNY/JPY"}],
    "FXVolSurface": [{"curve_id": "VOL1", "ReferenceDate": DAY, "Spot": 7.2, "Tenors": ["1M", "3M", "6M", "1Y"],
                      "DeltaStrings": ["ATM", "25RR", "25BF", "10RR", "10BF"], "Volatilities": VOL_BID,
                      "foreign_rate_curve": "USD", "domestic_rate_curve": "CNY", "fx_forward_points_curve": "P"}],
    "FXVolSurface2": [{"curve_id": "VOL2", "ReferenceDate": DAY, "Tenors": ["1M", "3M", "6M", "1Y"],
                       "DeltaStrings": ["ATM", "25RR", "25BF", "10RR", "10BF"], "BidVolatilities": VOL_BID,
                       "AskVolatilities": VOL_ASK, "fx_forward_points_curve2": "USDCNY2",
                       "foreign_rate_curve2": "USD2", "domestic_rate_curve2": "CNY2"}],
    "ForwardCurve": [{"curve_id": "F", "ReferenceDate": DAY, "Tenors": ["6M", "1Y"], "UnderlyingRates": [100.0, 101.0]}],
    "VolSurface": [dict({"curve_id": "V", "ReferenceDate": DAY, "risk_free_rate_curve": "CNY", "Spot": 100.0,
                         "Dividend": 0.01}, **_options(10, ["Call", "PUT", "put", "call"] * 2 + ["Call"] * 2)),
                   dict({"curve_id": "V_SHORT", "ReferenceDate": DAY, "risk_free_rate_curve": "CNY", "Spot": 100.0,
                         "Dividend": 0.01}, **dict(_options(3), Premiums=[5.0, 4.0])),
                   dict({"curve_id": "V_NOREF", "risk_free_rate_curve": "CNY", "Spot": 100.0, "Dividend": 0.01},
                        **_options(3)),
                   dict({"curve_id": "V_NOFORM", "ReferenceDate": DAY}, **_options(3)),
                   dict({"curve_id": "V_NORF", "ReferenceDate": DAY, "risk_free_rate_curve": "NOPE", "Spot": 100.0,
                         "Dividend": 0.01}, **_options(3)),
                   dict({"curve_id": "V_BADTYPE", "ReferenceDate": DAY, "risk_free_rate_curve": "CNY", "Spot": 100.0,
                         "Dividend": 0.01}, **_options(3, ["Call", "Straddle", "Put"]))],
    "LocalVol": [dict({"curve_id": "LV9", "ReferenceDate": DAY, "risk_free_rate_curve": "CNY", "Spot": 100.0,
                       "Dividend": 0.01, "ImpVols": [0.2] * 9}, **_options(9)),
                 dict({"curve_id": "LV_SHORT", "ReferenceDate": DAY, "risk_free_rate_curve": "CNY", "Spot": 100.0,
                       "Dividend": 0.01}, **dict(_options(3), Strikes=[90.0])),
                 dict({"curve_id": "LV_NOREF", "risk_free_rate_curve": "CNY", "Spot": 100.0, "Dividend": 0.01},
                      **_options(3)),
                 dict({"curve_id": "LV_NOFORM", "ReferenceDate": DAY}, **_options(3)),
                 dict({"curve_id": "LV_NORF", "ReferenceDate": DAY, "risk_free_rate_curve": "NOPE", "Spot": 100.0,
                       "Dividend": 0.01}, **_options(3)),
                 dict({"curve_id": "LV_NOFWD", "ReferenceDate": DAY, "forward_curve": "NOPE", "RiskFreeRate": 0.02},
                      **_options(3))],
}


@pytest.fixture(scope="module")
def manager(tmp_path_factory):
    root = tmp_path_factory.mktemp("raw_builders")
    with open(os.path.join(str(root), "KEZ_MARKET_DATA_20250102.json"), "w", encoding="utf-8") as f:
        json.dump(DOCUMENT, f)
    return kez.MRawMarketManager(str(root))


CNY_CAL = kez.MCalendar("CNY")


def _pillar(tenor):
    return CNY_CAL.ValueDate(DAY, tenor, "", True)


def test_quoted_and_crossed_forward_points(manager):
    points = manager.getFXForwardPointsCurve("P", DAY)
    assert isinstance(points, kez.MFXForwardPointsCurve)
    # Outright = spot + points / 10000 at the pillars of the prefixed tenors.
    assert points.FXForwardOutright(_pillar("6M")) == pytest.approx(7.18, abs=1e-12)
    assert points.FXForwardOutright(_pillar("1Y")) == pytest.approx(7.16, abs=1e-12)
    # CNY/JPY from USD/CNY and USD/JPY: spot 150 / 7.2; points (O - J) x 100 with O = (150 - 7) / (7.2 - 0.2)
    # at 6M and (150 - 7) / (7.2 - 0.4) at 1Y.
    cross = manager.getFXForwardPointsCurve("X", DAY)
    assert cross.GetSpot() == pytest.approx(150.0 / 7.2, rel=1e-14)
    for tenor, leg1 in (("6M", 7.18), ("1Y", 7.16)):
        hand = (143.0 / leg1 - 150.0 / 7.2) * 100.0
        assert cross.FXForwardPoints(_pillar(tenor)) == pytest.approx(hand, rel=1e-12), tenor
    two = manager.getFXForwardPointsCurve2("USDCNY2", DAY)
    assert isinstance(two, kez.MFXForwardPointsCurve2)
    assert (two.FXSpotRate("BID"), two.FXSpotRate("ASK")) == (7.19, 7.21)
    crossed = manager.getFXForwardPointsCurve2("CNYJPY2", DAY)
    # Both legs direct: bid = bid2 / ask1, ask = ask2 / bid1.
    assert crossed.FXSpotRate("BID") == pytest.approx(149.9 / 7.21, rel=1e-14)
    assert crossed.FXSpotRate("ASK") == pytest.approx(150.1 / 7.19, rel=1e-14)
    # Without "ScaleFactor" the cross takes its pair's factor, so it has points.
    assert crossed.FXForwardPoints(_pillar("1Y"), "BID") != 0.0


def test_handed_out_points_curve_is_a_live_handle(manager):
    """The wrapper shares the built curve; its handle is recorded as a forward-points curve, as the
    yield-curve wrappers' handles are, so other constructors take it."""
    first, second = manager.getFXForwardPointsCurve("P", DAY), manager.getFXForwardPointsCurve("J", DAY)
    cross = kez.MFXForwardPointsCurve(first.getHandler(), second.getHandler(), CNY_CAL.getHandler(), DAY, "CNY/JPY",
                                      100.0)
    assert cross.GetSpot() == pytest.approx(150.0 / 7.2, rel=1e-14)
    assert kez.MFXForwardPointsCurve(first.getHandler()).FXForwardOutright(_pillar("6M")) == pytest.approx(7.18)


def test_credit_and_bond_spread_curves(manager):
    credit = manager.getCreditCurve("CDS", DAY)
    assert isinstance(credit, kez.MCreditCurve)
    # Hazard about s / (1 - R) = 0.01 / 0.6: survival e^(-5/60) = 0.920 at 5Y.
    assert credit.NoDefaultProbability(5.0) == pytest.approx(math.exp(-5.0 / 60.0), abs=2e-3)
    spread = manager.getBondSpreadCurve("BSC", DAY)
    assert isinstance(spread, kez.MBondSpreadCurve)
    # The spread-adjusted bond curve discounts: zero rates 3 % compounded annually.
    assert spread.DiscountFactor(1.0) == pytest.approx(1.03 ** -1, abs=1e-12)


def test_fx_vol_surfaces(manager):
    one = manager.getFXVolSurface("VOL1", DAY)
    assert isinstance(one, kez.MFXVolSurface)
    assert 0.0 < one.GetVolatility(7.2, "2025-05-02") < 1.0
    surface = manager.getFXVolSurface2("VOL2", DAY)
    assert isinstance(surface, kez.MFXVolSurface2)
    for expiry in ("2025-02-10", "2025-05-02", "2025-11-20"):
        for strike in (6.9, 7.1, 7.3):
            bid = surface.GetVolatility(strike, expiry, "BID")
            ask = surface.GetVolatility(strike, expiry, "ASK")
            assert surface.GetVolatility(strike, expiry, "MID") == pytest.approx((bid + ask) / 2, abs=1e-12)
    with pytest.raises(Exception, match="BidMidAsk error!"):
        surface.GetVolatility("25RR", "2025-05-02", "XYZ")
    # Kept by the manager: a second call wraps the same surface.
    assert manager.getFXVolSurface2("VOL2", DAY).getHandler() == surface.getHandler()


def test_forward_curve_option_surface_and_local_vol(manager):
    forward = manager.getForwardCurve("F", DAY)
    assert isinstance(forward, kez.MForwardCurve)
    # Tenor dates are the reference date plus the tenor, not moved to a business day.
    assert forward.ForwardRate("2025-07-02") == pytest.approx(100.0, abs=1e-12)
    assert forward.ForwardRate("2026-01-02") == pytest.approx(101.0, abs=1e-12)
    surface = manager.getVolSurface("V", DAY)
    assert isinstance(surface, kez.MVolSurface), manager.lastError()
    assert math.isfinite(surface.GetVolatility(100.0, "2025-10-02"))
    # Nine options are one short of a calibration.
    assert manager.getLocalVol("LV9", DAY) is None
    assert manager.lastError().startswith("LocalVol: not enough option data (<10)!"), manager.lastError()


# The builders' messages, byte for byte.
MESSAGES = [
    ("getVolSurface", "V_SHORT", 'VolSurface: ExpiryDates/OptionTypes/Strikes/Premiums 缺失或长度不一致'),
    ("getVolSurface", "V_NOREF", 'VolSurface: ReferenceDate/referenceDate 为空'),
    ("getVolSurface", "V_NOFORM", 'VolSurface: JSON 无法匹配任一构造签名。股指: risk_free_rate_curve + (Spot|SpotPx) + Dividend，且不要 forward_curve；双曲线: risk_free_rate_curve + forward_curve，且不要 RiskFreeRate 字段；期货: forward_curve + RiskFreeRate。'),
    ("getVolSurface", "V_NORF", "VolSurface(股指): 无法解析 risk_free_rate_curve='" + "NOPE'"),
    ("getLocalVol", "LV_SHORT", 'LocalVol: ExpiryDates/OptionTypes/Strikes/Premiums 缺失或长度不一致'),
    ("getLocalVol", "LV_NOREF", 'LocalVol: ReferenceDate/referenceDate 为空'),
    ("getLocalVol", "LV_NOFORM", 'LocalVol: JSON 无法匹配任一构造签名。外汇: domestic_rate_curve + foreign_rate_curve + fx_forward_points_curve；股指: risk_free_rate_curve + (Spot|SpotPx) + Dividend，且不要 forward_curve；收益率+远期: risk_free_rate_curve + forward_curve，且不要 RiskFreeRate；期货: forward_curve + RiskFreeRate。'),
    ("getLocalVol", "LV_NORF", "LocalVol(股指): 无法解析 risk_free_rate_curve='" + "NOPE'"),
    ("getLocalVol", "LV_NOFWD", "LocalVol(固定利率+远期): forward_curve 无索引条目 '" + "NOPE'"),
]


@pytest.mark.parametrize("getter, curve_id, message", MESSAGES)
def test_builder_messages(manager, capfd, getter, curve_id, message):
    assert getattr(manager, getter)(curve_id, DAY) is None
    # The builder's own words, then the entry they concern.
    kind = "VolSurface" if getter == "getVolSurface" else "LocalVol"
    entry = f" (the {kind} entry '{curve_id}' in the day file of {DAY})"
    assert manager.lastError().encode("utf-8") == (message + entry).encode("utf-8")
    capfd.readouterr()


def test_unknown_option_type_is_refused_naming_it(manager, capfd):
    assert manager.getVolSurface("V_BADTYPE", DAY) is None
    assert "Straddle" in manager.lastError()
    assert "Straddle" in capfd.readouterr().err


def test_dependency_cycle_gives_none_and_one_error_line(manager, capfd):
    capfd.readouterr()
    assert manager.getFXForwardPointsCurve("A", DAY) is None
    errors = [line for line in capfd.readouterr().err.splitlines() if line.startswith("[ERROR]")]
    assert len(errors) == 1, errors
    assert "dependency cycle: FXForwardPointsCurve:A -> FXForwardPointsCurve:B -> FXForwardPointsCurve:A" in errors[0]


GETTERS = [("getBondSpreadCurve", "BSC"), ("getCreditCurve", "CDS"), ("getFXForwardPointsCurve", "P"),
           ("getFXForwardPointsCurve2", "USDCNY2"), ("getFXVolSurface", "VOL1"), ("getFXVolSurface2", "VOL2"),
           ("getForwardCurve", "F"), ("getVolSurface", "V"), ("getLocalVol", "LV9")]

# (curve id, date, what happens): None, an exception type with a text it must hold, or "missing file".
HOSTILE = [
    (None, DAY, None),
    ("{id}", None, None),
    ("NO_SUCH_ID", DAY, None),
    ("", DAY, None),
    (12, DAY, (TypeError, None)),
    ("{id}", 20250102, (TypeError, None)),
    ("{id}", ["2025-01-02"], (TypeError, None)),
    ("{id}", "2025-13-01", (ValueError, "date")),
    ("{id}", "garbage", (ValueError, "date")),
    ("{id}", "", (ValueError, "date")),
    ("{id}", "2025-01-03", "missing file"),
]


@pytest.mark.parametrize("getter, good_id", GETTERS)
@pytest.mark.parametrize("curve_id, date, outcome", HOSTILE)
def test_hostile_arguments(manager, capfd, getter, good_id, curve_id, date, outcome):
    if curve_id == "{id}":
        curve_id = good_id
    call = getattr(manager, getter)
    if isinstance(outcome, tuple):
        with pytest.raises(outcome[0], match=outcome[1]):
            call(curve_id, date)
    elif outcome == "missing file":
        assert call(curve_id, date) is None
        assert manager.lastError().startswith("cannot open "), manager.lastError()
    else:
        assert call(curve_id, date) is None
    capfd.readouterr()
