"""Market-data readers and objects: FIFOs and devices refused by every file reader, JSON round trips of
the FX points and forward curves, the quote side of the bid/ask FX surface, the reason of a failed
raw build, vendor quotes that are not finite, shocked Dupire local volatilities, a local volatility read
onto another one, and FX and forward inputs that no curve can use."""
import datetime
import json
import math
import os
import subprocess
import sys
import textwrap

import pytest

import kez
from test_raw_market_builders import DAY as BUILDERS_DAY
from test_raw_market_builders import DOCUMENT as BUILDERS_DOCUMENT
from vol_market import R, futures_local_vol

HERE = os.path.dirname(os.path.abspath(__file__))


# ----------------------------------------------------------------------------- FIFOs and devices

def _run_reader(code, cwd):
    """Runs a reader in a child: on a reader that blocks the child is killed, which fails the row
    instead of holding the suite."""
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([HERE] + sys.path)
    script = "import kez, json, sys\n" + textwrap.dedent(code)
    try:
        done = subprocess.run([sys.executable, "-c", script], cwd=cwd, env=env, capture_output=True, text=True,
                              timeout=60)
    except subprocess.TimeoutExpired:
        pytest.fail("the reader blocked on a FIFO")
    assert done.returncode == 0, done.stderr
    return done.stdout.strip()


READERS = [
    ("raw day file", "KEZ_MARKET_DATA_20250303.json",
     "import os\nm = kez.MRawMarketManager(os.getcwd())\n"
     "print(m.getYieldCurve('USD_SWAP', '2025-03-03') is None, m.lastError())"),
    ("snapshot store", "s.json",
     "s = kez.MLiveMarketDataStore()\nprint(s.loadSnapshot('s.json') is False, s.lastError())"),
    ("JSON reader", "s.json",
     "r = kez.MMarketDataJsonReader()\nprint(r.loadFromFile('s.json') is False, r.lastError())"),
]


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="no FIFOs on this system")
@pytest.mark.parametrize("name,fifo,code", READERS, ids=[r[0] for r in READERS])
def test_readers_refuse_a_fifo(tmp_path, name, fifo, code):
    os.mkfifo(tmp_path / fifo)
    out = _run_reader(code, tmp_path)
    assert out.startswith("True"), out
    assert "not a regular file" in out and fifo in out, out


@pytest.mark.skipif(not hasattr(os, "mkfifo"), reason="no FIFOs on this system")
def test_patch_and_price_file_readers_refuse_a_fifo(tmp_path):
    day = {"YieldCurve": [{"curve_id": "CNY_FLAT", "referenceDate": "2025-03-03", "Tenors": ["6M", "1Y"],
                           "ZeroRates": [0.03, 0.03]}],
           "price_data_index": {"EQUITY": {"current_file": "EQ.csv"}}}
    (tmp_path / "KEZ_MARKET_DATA_20250303.json").write_text(json.dumps(day))
    os.mkfifo(tmp_path / "EQ.csv")
    os.mkfifo(tmp_path / "patch.json")
    out = _run_reader(
        """
        import os
        m = kez.MRawMarketManager(os.getcwd())
        price = m.getPrice('X1', 'EQUITY', '2025-03-03')
        print(price != price, m.lastError())
        s = kez.MLiveMarketDataStore()
        assert s.loadSnapshot('KEZ_MARKET_DATA_20250303.json'), s.lastError()
        print(s.applyUpdate('patch.json') is False, s.lastError())
        """, tmp_path)
    price, patch = out.splitlines()
    assert price.startswith("True") and "not a regular file" in price and "EQ.csv" in price, price
    assert patch.startswith("True") and "not a regular file" in patch and "patch.json" in patch, patch


def test_a_device_is_refused_as_the_day_file(tmp_path):
    os.symlink("/dev/zero", tmp_path / "KEZ_MARKET_DATA_20250303.json")
    manager = kez.MRawMarketManager(str(tmp_path))
    assert manager.getYieldCurve("USD_SWAP", "2025-03-03") is None
    assert "not a regular file" in manager.lastError()


# ----------------------------------------------------------------------------- JSON round trips

POINTS = {"m_referenceDate": "2025-02-10", "Tenors": ["2M", "6M", "2Y"], "ForwardPoints": [15.0, 42.0, 160.0],
          "FXSpotRate": 7.25, "pair": "USD/CNH"}


def test_points_curve_without_calendar_keeps_none_through_two_writes():
    first = json.loads(kez.MFXForwardPointsCurve.fromJson(json.dumps(POINTS)).toJson())
    second = json.loads(kez.MFXForwardPointsCurve.fromJson(json.dumps(first)).toJson())
    # The reader takes "" for centre CNY: a calendar without centres is written as no key at all.
    assert first.get("calendar", "") == ""
    assert second.get("calendar", "") == ""
    assert second == first


@pytest.mark.parametrize("tenors,points", [(["2Y", "2M", "6M"], [160.0, 15.0, 42.0]),
                                           (["6M", "2Y", "2M"], [42.0, 160.0, 15.0]),
                                           (["2M", "6M", "2Y"], [15.0, 42.0, 160.0])])
def test_forward_points_are_written_with_their_own_tenor(tenors, points):
    document = dict(POINTS, Tenors=tenors, ForwardPoints=points)
    written = json.loads(kez.MFXForwardPointsCurve.fromJson(json.dumps(document)).toJson())
    pairs = {row["tenor"]: row["forward_points"] for row in written["forward_points"]}
    assert pairs == {"2M": 15.0, "6M": 42.0, "2Y": 160.0}


@pytest.mark.parametrize("pair", ["GBP/JPY", "USD/CNH", "EUR/USD"])
def test_pair_of_a_curve_read_from_json(pair):
    curve = kez.MFXForwardPointsCurve.fromJson(json.dumps(dict(POINTS, pair=pair)))
    assert curve.GetPair() == pair
    assert json.loads(curve.toJson())["pair"] == pair


@pytest.mark.parametrize("times,entry", [([0.75, 1e9], 1), ([-1e9, 0.5], 0), ([0.5, 200.0], 1)])
def test_forward_curve_reader_refuses_times_its_writer_cannot_write(times, entry):
    text = json.dumps({"m_referenceDate": "2025-02-10", "m_times": times, "m_variables": [3.0, 4.0]})
    with pytest.raises(Exception, match=rf'under "m_times" \(entry {entry}\) is beyond the date range'):
        kez.MForwardCurve.fromJson(text)


# Times count from the reference date, and the writer turns them into expiry dates from it: a document
# without one is refused by the reader, naming the key, rather than read into a curve the writer
# refuses. With the date, the expiries are the date plus the whole days of time x 365 (182, 730, 1095).
@pytest.mark.parametrize("reference, expiries", [
    (None, None),
    ("2025-10-09", ["2026-04-09", "2027-10-09", "2028-10-08"]),
])
def test_forward_curve_times_need_their_reference_date(reference, expiries):
    document = {"m_times": [0.5, 2.0, 3.0], "m_variables": [1840.0, 1875.5, 1902.0], "m_interpolationMethod": 1}
    if reference is None:
        with pytest.raises(RuntimeError, match='"m_referenceDate".* is missing'):
            kez.MForwardCurve.fromJson(json.dumps(document))
        return
    back = json.loads(kez.MForwardCurve.fromJson(json.dumps(dict(document, m_referenceDate=reference))).toJson())
    assert back["expiry_dates"] == expiries and back["m_times"] == [0.5, 2.0, 3.0]


def test_forward_curve_in_range_reads_and_writes():
    text = json.dumps({"m_referenceDate": "2025-02-10", "m_times": [0.75, 30.0], "m_variables": [3.0, 4.0]})
    back = json.loads(kez.MForwardCurve.fromJson(text).toJson())
    assert back["m_times"] == [0.75, 30.0]


@pytest.mark.parametrize("text,centre", [("TARGET", "(TAR|GET)"), ("USD,XYZ", "XYZ"), ("NYC", "NYC")])
def test_unknown_calendar_centre_is_refused_naming_it(text, centre):
    # A six-letter text is cut into two codes: the first unknown one is named, with the text.
    with pytest.raises(Exception, match=rf'unknown calendar centre "{centre}" in "{text}"'):
        kez.MFXForwardPointsCurve.fromJson(json.dumps(dict(POINTS, calendar=text)))


def test_known_calendar_centres_are_read():
    curve = kez.MFXForwardPointsCurve.fromJson(json.dumps(dict(POINTS, calendar="USD,CNY")))
    assert json.loads(curve.toJson())["calendar"] in ("USD,CNY", "CNY,USD")


# ----------------------------------------------------------------------------- quote side, lastError

@pytest.fixture(scope="module")
def builders(tmp_path_factory):
    root = tmp_path_factory.mktemp("mends_builders")
    document = dict(BUILDERS_DOCUMENT)
    # Curves with a tenor no period reads: their builders log an ERROR line and give nothing.
    document["YieldCurve"] = list(document["YieldCurve"]) + [
        {"curve_id": "BROKEN", "referenceDate": BUILDERS_DAY, "Tenors": ["1Q", "2Y"], "ZeroRates": [0.03, 0.03],
         "DayCounter": "Act365Fixed"}]
    document["SwapCurve"] = [
        {"curve_id": "BROKEN_SW", "SettlementDate": BUILDERS_DAY, "DayCounter": "Act365Fixed",
         "CalibrationSet": {"DiroCurveData": {"Tenors": ["3Q", "6M"], "Yields": [1.8, 1.9]},
                            "VanillaSwapCurveData": {"Tenors": ["2Y", "1Y"], "Yields": [2.5, 2.0]}}}]
    name = "KEZ_MARKET_DATA_" + BUILDERS_DAY.replace("-", "") + ".json"
    (root / name).write_text(json.dumps(document))
    return kez.MRawMarketManager(str(root))


@pytest.mark.parametrize("side", ["XYZ", "", "B", "BIDS", "ASK "])
def test_strike_form_refuses_an_unknown_side(builders, side):
    surface = builders.getFXVolSurface2("VOL2", BUILDERS_DAY)
    with pytest.raises(Exception, match="BidMidAsk error!"):
        surface.GetVolatility(7.1, "2025-05-02", side)
    assert surface.GetVolatility(7.1, "2025-05-02", "ask") == surface.GetVolatility(7.1, "2025-05-02", "ASK")


@pytest.mark.parametrize("getter,curve_id,builder,tenor", [
    ("getYieldCurve", "BROKEN", "buildYieldCurve", "'Tenors': the tenor at position 1 of 2 is \"1Q\""),
    ("getSwapCurve", "BROKEN_SW", "buildSwapCurve", "'Tenors' of the block 'DiroCurveData': the tenor at position 1 of 2 is \"3Q\"")])
def test_failed_build_leaves_its_reason(builders, getter, curve_id, builder, tenor):
    assert getattr(builders, getter)(curve_id, BUILDERS_DAY) is None
    # The field, the tenor's place and text lead, then the period reader's own reason.
    assert builders.lastError().startswith(f"RawMarketDataLoader::{builder}: bad field {tenor}, not a tenor "
                                           "(Last character of a period string"), builders.lastError()
    # A success clears it.
    assert builders.getYieldCurve("CNY", BUILDERS_DAY) is not None
    assert builders.lastError() == ""


# ----------------------------------------------------------------------------- shocked Dupire local vol

def _localvol_scenario(sid, *shocks):
    sc = kez.Scenario()
    sc.scenario_id = sid
    sc.localvol_id = "L"
    for kind, value, unit in shocks:
        s = kez.FactorShock()
        s.factor_type, s.shock_value, s.shock_unit = kind, value, unit
        sc.localvol_shocks.append(s)
    return sc


def test_shocked_dupire_local_vol_answers_moved_by_the_level():
    base = futures_local_vol()
    assert base.GetModelType() == 4
    registry = kez.MarketDataRegistry()
    registry.registerLocalVol("L", base)
    result = registry.applyScenario(_localvol_scenario("UP", ("VOL_LEVEL", 0.01, "ABSOLUTE")))
    assert result.is_valid, result.error_message
    shocked = kez.MLocalVol(registry.getLocalVol("L", "UP"))
    for date in ("2025-04-07", "2025-07-07", "2026-01-05"):
        for strike in (70.0, 80.0, 90.0):
            # The level is the constant term of the local-volatility polynomial.
            assert shocked.GetVolatility(strike, date) == pytest.approx(base.GetVolatility(strike, date) + 0.01,
                                                                        abs=1e-12)
    assert json.loads(shocked.Parameters())[6:] == json.loads(base.Parameters())[6:]


# ----------------------------------------------------------------------------- manager methods

def test_manager_hands_out_its_handle_instance_and_hist_vols(tmp_path):
    manager = kez.MRawMarketManager(str(tmp_path))
    assert manager.getInstance() is manager
    assert manager.getHandler() is not None and manager.getHandler() == manager.getHandler()
    assert manager.getHistVolFromPriceData("EQUITY", "X1") is None
    assert manager.lastError() == "MRawMarketManager: no available valuation date"
    assert manager.getHistVolFromPriceData("EQUITY", None, "2025-03-03") is None
    assert manager.lastError() == "MRawMarketManager: product_type or instrument_code is empty"
    assert manager.getHistVol("HV", "2025-03-03") is None


# ----------------------------------------------------------------------------- local vol read onto a template

# Dupire coefficients beta . (x, T, x^2, T^2, x T, 1), x = ln(K / F), unlike the template's.
OTHER_BETA = [-0.2, 0.01, 0.5, 0.002, -0.02, 0.3]


def _moved_local_vol_text(template, level, beta):
    """The template's text with its own forward level and coefficients: another local vol."""
    document = json.loads(template.toJson())
    document["forward_curve"]["m_variables"] = [level] * len(document["forward_curve"]["m_variables"])
    document["m_parameters"] = beta + [level] * (len(document["m_parameters"]) - 6)
    return json.dumps(document)


@pytest.mark.parametrize("level,beta", [(50.0, OTHER_BETA), (120.0, [0.1, 0.0, 0.2, 0.0, 0.0, 0.25])])
def test_local_vol_read_onto_a_template_answers_its_own_text(level, beta):
    template = futures_local_vol()  # forward 80, fitted to the suite's coefficients
    text = _moved_local_vol_text(template, level, beta)
    read = kez.MLocalVol.fromJsonWithTemplate(text, template)
    assert json.loads(read.toJson()) == json.loads(text)
    for days in (30, 200, 400):
        date = (datetime.date(2025, 1, 6) + datetime.timedelta(days=days)).isoformat()
        t = days / 365.0  # a futures local vol reads its times Act/365
        assert read.GetForward(date, True) == pytest.approx(level, rel=1e-12)
        for strike in (40.0, 60.0, 100.0):
            x = math.log(strike / level)
            expected = beta[0] * x + beta[1] * t + beta[2] * x * x + beta[3] * t * t + beta[4] * x * t + beta[5]
            assert read.GetVolatility(strike, date) == pytest.approx(expected, rel=1e-12), (days, strike)
    # The template is untouched.
    assert template.GetVolatility(60.0, "2025-07-25") != read.GetVolatility(60.0, "2025-07-25")


@pytest.mark.parametrize("key,value,field", [("m_parameters", [0.1, 0.2], "m_parameters"),
                                             ("model_type", 7, "model_type"),
                                             ("m_strikes", [80.0], "m_strikes")])
def test_local_vol_text_that_no_model_can_answer_from_is_refused(key, value, field):
    template = futures_local_vol()
    document = json.loads(template.toJson())
    document[key] = value
    with pytest.raises(RuntimeError, match=field):
        kez.MLocalVol.fromJsonWithTemplate(json.dumps(document), template)


# ----------------------------------------------------------------------------- unusable FX and forward inputs

@pytest.mark.parametrize("getter,entries,field", [
    ("getFXForwardPointsCurve", {"FXForwardPointsCurve": [
        {"curve_id": "TINY", "ReferenceDate": BUILDERS_DAY, "Tenors": ["6M", "1Y"], "ForwardPoints": [-200.0, -400.0],
         "FXSpotRate": 7.2, "ScaleFactor": 1e-320, "Pair": "USD/CNY"}]}, '"ScaleFactor"'),
    ("getFXForwardPointsCurve", {"FXForwardPointsCurve": [
        {"curve_id": "TINY", "ReferenceDate": BUILDERS_DAY, "Tenors": ["6M", "1Y"], "ForwardPoints": [-2e300, -4e300],
         "FXSpotRate": 7.2, "ScaleFactor": 1e-10, "Pair": "USD/CNY"}]}, '"ScaleFactor"'),
    ("getForwardCurve", {"ForwardCurve": [
        {"curve_id": "TINY", "ReferenceDate": BUILDERS_DAY, "Tenors": ["6M", "1Y"],
         "UnderlyingRates": [3.0, 1e308]}]}, '"UnderlyingRates" entry 1'),
])
def test_unusable_fx_and_forward_inputs_are_refused_naming_the_field(tmp_path, getter, entries, field):
    document = dict(BUILDERS_DOCUMENT)
    for section, added in entries.items():
        document[section] = list(document[section]) + added
    (tmp_path / ("KEZ_MARKET_DATA_" + BUILDERS_DAY.replace("-", "") + ".json")).write_text(json.dumps(document))
    manager = kez.MRawMarketManager(str(tmp_path))
    assert getattr(manager, getter)("TINY", BUILDERS_DAY) is None
    assert field in manager.lastError(), manager.lastError()
    # Usable factors and levels of the same shape still build.
    assert getattr(manager, getter)({"getFXForwardPointsCurve": "P", "getForwardCurve": "F"}[getter],
                                    BUILDERS_DAY) is not None
