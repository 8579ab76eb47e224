"""The vanilla swap adapter against QuantLib's VanillaSwap, and the swap exposure calculator against
an independent Monte Carlo in plain Python over the same draws.

Where NPV and DV01 coincide: the swaps and curves of test_swaps.py (zero curves of continuous rates
linear on ActActISDA time in both libraries, the same calendars, forward generation, Following, simple
forwards fixed on the period start). The adapter's "DV01" sub-metric is (NPV(-1bp) - NPV(+1bp)) / 2
with every curve's continuous zero rates moved by 1bp, as QuantLib's pillars are moved here. The
reference swap of the tests (payer 3 % 5Y annual 30/360 against 6M Act/360 from 2025-01-15, flat 2.5 %
continuous Act/365F, no holidays) is checked on the QuantLib side against its stated figures.

Where the exposure figures coincide: the calculator's scenario i is the bond VaR generator's curve of
index i (seeded i + 1, the generator is checked in test_bond_var_pca.py), taken here through
BondVaRCalculator.generateYieldCurveScenarioPublic. On one such curve in every role a spot-starting swap's
floating leg telescopes to N (1 - DF(end)), so the check values the swap from the curve's discount factors
at the fixed leg's payment dates and its accrual fractions alone, not through the swap's pricing. VaR is
measured from the value on the unshocked curve (the flat base curve here), interpolated at (n - 1) c;
PFE is the nearest rank ceil(n c) - 1 of max(V, 0); EE the mean of max(V, 0).
"""
import datetime
import json
import math

import pytest
import QuantLib as ql

import kez
from conftest import cases
from test_swaps import Curve, build_pair, drawn_swaps
from xcheck import Mismatches, calendars, kd, parse_list, qd

KEY_TENORS = ["3M", "6M", "1Y", "2Y", "5Y", "10Y", "30Y"]


def dv01_record(adapter):
    for r in adapter.calculateRiskMetrics():
        if r.metric_ == kez.Metric_DV01 and r.bucket_spec.bucket_value == "DV01":
            return r.value
    raise AssertionError("no DV01 sub-metric record")


def test_reference_swap_on_the_peer():
    ref = ql.Date(15, 1, 2025)
    ql.Settings.instance().evaluationDate = ref

    def value(rate):
        curve = ql.YieldTermStructureHandle(ql.FlatForward(ref, rate, ql.Actual365Fixed(), ql.Continuous))
        end = ref + ql.Period(5, ql.Years)
        fixed = ql.Schedule(ref, end, ql.Period(1, ql.Years), ql.NullCalendar(), ql.Following, ql.Following,
                            ql.DateGeneration.Forward, False)
        floating = ql.Schedule(ref, end, ql.Period(6, ql.Months), ql.NullCalendar(), ql.Following, ql.Following,
                               ql.DateGeneration.Forward, False)
        index = ql.IborIndex("refswap", ql.Period(6, ql.Months), 0, ql.USDCurrency(), ql.NullCalendar(),
                             ql.Following, False, ql.Actual360(), curve)
        swap = ql.VanillaSwap(ql.VanillaSwap.Payer, 1e6, fixed, 0.03, ql.Thirty360(ql.Thirty360.BondBasis),
                              floating, index, 0.0, ql.Actual360())
        swap.setPricingEngine(ql.DiscountingSwapEngine(curve))
        return swap.NPV()

    assert value(0.025) == pytest.approx(-21681.301486601908, rel=1e-12)
    assert (value(0.0249) - value(0.0251)) / 2 == pytest.approx(-482.5515519771943, rel=1e-9)


def test_adapter_npv_and_dv01(rng):
    m = Mismatches("vanilla swap adapter NPV and DV01")
    for case, kcal, qcal, est, disc, past, mine, peer in drawn_swaps(rng, cases(30)):
        n = case["notional"]
        adapter = kez.VanillaSwapAdapter(mine)
        values = adapter.calculateValuationMetrics()
        m.rel(case, "NPV record", values[0].value, peer.NPV(), 1e-10, n)
        shared = est is disc
        up = est.shifted(1)
        down = est.shifted(-1)
        _, peer_up, _ = build_pair(case, kcal, qcal, up, up if shared else disc.shifted(1), past)
        _, peer_down, _ = build_pair(case, kcal, qcal, down, down if shared else disc.shifted(-1), past)
        m.rel(case, "DV01 record", dv01_record(adapter), (peer_down.NPV() - peer_up.NPV()) / 2, 1e-8, n * 1e-4)
    m.check()


def record_of(records, metric, bucket=""):
    for r in records:
        if r.metric_ == metric and r.bucket_spec.bucket_value == bucket:
            return r.value
    raise AssertionError(f"no record {metric} {bucket!r}")


@pytest.mark.parametrize("moved", ["none", "one pillar by 25bp", "every pillar by 1e-8"])
def test_discount_curve_a_copy_of_the_estimation_curve_or_not(moved):
    # Curves that give the same numbers (copies of one curve) are valued and bumped as one; a
    # discount curve on the same pillars that differs in one rate, or in every rate by a hair, is a
    # curve of its own, and the records follow it: NPV and PV as the peer's, the parallel DV01 and
    # convexity as its central differences with both curves moved. Valued as one, the 1e-8 move
    # would leave the NPV about 1e-7 of the notional off the peer's.
    ref = datetime.date(2025, 1, 15)
    ql.Settings.instance().evaluationDate = qd(ref)
    pillars = [ref + datetime.timedelta(days=d) for d in (31, 92, 182, 365, 730, 1826, 3652, 5479)]
    rates = [0.021, 0.023, 0.025, 0.027, 0.029, 0.031, 0.034, 0.036]
    other = list(rates)
    if moved == "one pillar by 25bp":
        other[5] += 0.0025
    elif moved == "every pillar by 1e-8":
        other = [r + 1e-8 for r in rates]
    case = {"ref": ref, "start": ref, "end": datetime.date(2035, 1, 15), "fixed_freq": 1, "float_freq": 4,
            "fixed_dc": 1, "float_dc": 0, "coupon": 0.035, "margin": 0.0, "direction": 1, "notional": 1e7,
            "holidays": []}
    kcal, qcal = calendars(kez, [])
    est, disc = Curve(ref, pillars, rates), Curve(ref, pillars, other)
    mine, peer, _ = build_pair(case, kcal, qcal, est, disc, [])
    adapter = kez.VanillaSwapAdapter(mine)
    values, risk = adapter.calculateValuationMetrics(), adapter.calculateRiskMetrics()
    npv = [build_pair(case, kcal, qcal, est.shifted(bp), disc.shifted(bp), [])[1].NPV() for bp in (1, -1)]
    m = Mismatches("vanilla swap adapter on a discount curve alike or not")
    n = case["notional"]
    m.rel(case, "NPV record", record_of(values, kez.Metric_NPV), peer.NPV(), 1e-10, n)
    m.rel(case, "PV record", record_of(values, kez.Metric_PV), peer.NPV(), 1e-10, n)
    m.rel(case, "DV01 record", record_of(risk, kez.Metric_DV01, "DV01"), (npv[1] - npv[0]) / 2, 1e-8, n * 1e-4)
    m.rel(case, "convexity record", record_of(risk, kez.Metric_CONVEXITY), npv[0] + npv[1] - 2 * peer.NPV(), 1e-6,
          n * 1e-8)
    m.check()
    kcal.Dispose()


STANDARD_TENORS = ["1M", "3M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y", "7Y", "10Y", "12Y", "15Y", "20Y",
                   "25Y", "30Y", "40Y"]


@pytest.mark.parametrize("own_pillars", [True, False])
def test_key_rate_dv01s_add_up_to_the_parallel_dv01(rng, own_pillars):
    # Every key tenor moves on one grid per curve (the curve's pillar tenors and all key tenors) and
    # takes, at each node, its linear weight's share of the curve's own parallel move there; the
    # weights add up to 1 at every node, so the buckets add up to the parallel DV01 record
    # (QuantLib-checked above) up to the third order in the bump, whether the keys are pillars or
    # not. Drawn here: random pillar sets (simple rates linear in time between them, the variable
    # that is not the continuous one the keys are read in) and random key lists with tenors between
    # pillars, before the first and beyond the last; monthly legs keep keys under 3M in the list.
    # Before, with keys between pillars, a node moved its continuous rate by 1bp while the record's
    # parallel curve moves it by what the interpolated shifted pillars give (up to 0.3 % more on
    # curve B), and the buckets missed the record by up to 0.2 %; earlier still, a key that is no
    # pillar was bumped on a grid of its own and the buckets overlapped (94 % too much on a 7Y swap).
    # Curves from tenors: on curves from dates the standard grid stands for the pillars.
    fixed_pillars = ["3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "15Y", "20Y", "30Y"]
    calendar = kez.MCalendar("", "KRX", "[]")
    m = Mismatches("vanilla swap key-rate DV01 sum")
    kez.VanillaSwapAdapter.setKrdCalculationEnabled(True)
    try:
        for k in range(cases(12)):
            ref = datetime.date(2025, 1, 15) + datetime.timedelta(days=rng.randint(0, 3000))
            if own_pillars:
                tenors, keys_asked = fixed_pillars, None
            else:
                # Pillars from the second standard tenor on, so that a 1M key can lie before them,
                # and up to 20Y at most, so that keys can lie beyond them.
                tenors = sorted(rng.sample(STANDARD_TENORS[1:-3], rng.randint(3, 8)), key=STANDARD_TENORS.index)
                keys_asked = sorted(rng.sample(STANDARD_TENORS, rng.randint(3, 9)), key=STANDARD_TENORS.index)
            level = rng.uniform(-0.005, 0.06)
            # Market-like shapes: a level, a gentle slope and a few bp of noise.
            slope = rng.uniform(-0.002, 0.004)
            rates = [level + slope * i + rng.uniform(-0.001, 0.001) for i in range(len(tenors))]
            curve = kez.MYieldCurve(kd(ref), json.dumps(tenors), json.dumps(rates), 2, calendar, 0, "")
            years = rng.randint(1, 25)
            end = datetime.date(ref.year + years, ref.month, min(ref.day, 28))
            c, e = calendar.getHandler(), curve.getHandler()
            direction = rng.choice([-1, 1])
            coupon = level + rng.uniform(-0.01, 0.01)
            fixed = rng.choice([1, 2, 4]) if own_pillars else rng.choice([1, 2, 4, 12])
            floating = 2 if own_pillars else rng.choice([2, 4, 12])
            swap = kez.MVanillaSwap(kd(ref), kd(ref), kd(end), kd(ref), direction, 1e6, coupon, 0.0, c, e,
                                    fixed, 0, 2, 1 if own_pillars else fixed, 0, 2, floating, 0, 0, floating, 0, 0,
                                    floating, "%dM" % (12 // floating), 0, e, e, c,
                                    True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0, "", "", "", "", "", "",
                                    False, False, True, True, True, False, False, True, True, True, 0, 0, False,
                                    366, False, 366, 0)
            adapter = kez.VanillaSwapAdapter(swap)
            if keys_asked:
                adapter.setKrdTenors(keys_asked)
            keys = [r.value for r in adapter.calculateKRDMetrics()]
            case = {"ref": ref, "end": end, "pillars": tenors, "keys": keys_asked, "rates": rates,
                    "direction": direction, "coupon": coupon, "fixed": fixed, "floating": floating}
            assert keys and all(math.isfinite(x) for x in keys), case
            # Third order in the bump: about (1bp T)^2 / 6 relative, 1e-6 on a 25-year swap.
            m.rel(case, "key-rate DV01 sum", sum(keys), dv01_record(adapter), 1e-5, 1e-6)
    finally:
        kez.VanillaSwapAdapter.setKrdCalculationEnabled(False)
    m.check()


class SimpleCurveSwap:
    """A spot-starting payer of `coupon` on a flat simple Act/360 curve at the seven key pillars."""

    def __init__(self, rate, coupon, years):
        self.ref = datetime.date(2025, 1, 15)
        self.calendar, qcal = calendars(kez, [])
        self.curve = kez.MYieldCurve(kd(self.ref), json.dumps(KEY_TENORS), json.dumps([rate] * 7), 2,
                                     self.calendar, 0, "")
        end = datetime.date(2025 + years, 1, 15)
        holder = type("K", (), {"mine": self.curve, "handle": None})
        case = {"ref": self.ref, "start": self.ref, "end": end, "fixed_freq": 1, "float_freq": 2, "fixed_dc": 0,
                "float_dc": 0, "coupon": coupon, "margin": 0.0, "direction": -1, "notional": 1e6}
        self.swap = self._build(case, qcal, holder)
        self.coupon, self.rate = coupon, rate
        self.pay = parse_list(self.swap.FixedLegPaymentDates())
        self.yf = json.loads(self.swap.FixedLegAccrYearFrac())
        self.end = parse_list(self.swap.FloatingLegPaymentDates())[-1]

    def _build(self, case, qcal, holder):
        c, e = self.calendar.getHandler(), holder.mine.getHandler()
        return kez.MVanillaSwap(kd(case["ref"]), kd(case["start"]), kd(case["end"]), kd(case["start"]), -1, 1e6,
                                case["coupon"], 0.0, c, e, 1, 0, 2, 1, 0, 2, 2, 0, 0, 2, 0, 0, 2, "6M", 0, e, e, c,
                                True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0, "", "", "", "", "", "",
                                False, False, True, True, True, False, False, True, True, True, 0, 0, False, 366,
                                False, 366, 0)

    def values(self, indices, horizon):
        """Swap values on the library's scenario curves of those indices (None: the unshocked one),
        valued here from their discount factors alone."""
        generator = kez.BondVaRCalculator()
        horizon_date = kd(datetime.date.fromisoformat(kez.advanceByTenor(kd(self.ref), horizon)))
        dates = [kd(d) for d in self.pay]
        out = []
        for i in indices:
            if i is None:
                curve = self.curve
            else:
                curve = kez.MYieldCurve(generator.generateYieldCurveScenarioPublic(self.curve.getHandler(), kd(self.ref),
                                                                                   horizon_date, i))
            fixed = sum(self.coupon * yf * curve.DiscountFactor(d) for d, yf in zip(dates, self.yf))
            out.append(1e6 * (1.0 - curve.DiscountFactor(kd(self.end))) - 1e6 * fixed)
        return out


@pytest.mark.parametrize("rate,coupon,years,horizon", [(0.025, 0.01, 5, "1Y"), (0.035, 0.04, 3, "6M")])
def test_exposure_against_numpy(rate, coupon, years, horizon):
    s = SimpleCurveSwap(rate, coupon, years)
    adapter = kez.VanillaSwapAdapter(s.swap)
    calc = kez.SwapPFECalculator()
    n = 10000
    v = s.values(range(n), horizon)
    v0 = s.values([None], horizon)[0]
    assert adapter.calculateValuationMetrics()[0].value == pytest.approx(v0, rel=1e-7)
    e = sorted(max(x, 0.0) for x in v)
    losses = sorted(max(v0 - x, 0.0) for x in v)
    p = (n - 1) * 0.95
    j = int(math.floor(p))
    var = (p - j) * losses[j + 1] + (1 - (p - j)) * losses[j]
    m = Mismatches(f"swap exposure {rate} {coupon} {years}Y {horizon}")
    m.rel(horizon, "EE", calc.calculateSwapEE(adapter, kd(s.ref), horizon), sum(e) / n, 1e-6)
    m.rel(horizon, "PFE", calc.calculateSwapPFE(adapter, kd(s.ref), horizon), e[math.ceil(n * 0.95) - 1], 1e-6)
    m.rel(horizon, "VaR", calc.calculateSwapVaR(adapter, kd(s.ref), horizon), var, 1e-6)
    # The one confidence rule: a level in (0, 1] as given, 1 the largest exposure and loss.
    for c in (0.99, 1.0):
        p = (n - 1) * c
        j = int(math.floor(p))
        var = losses[-1] if j >= n - 1 else (p - j) * losses[j + 1] + (1 - (p - j)) * losses[j]
        m.rel(f"{horizon} c={c}", "PFE", calc.calculateSwapPFE(adapter, kd(s.ref), horizon, c),
              e[math.ceil(n * c - 1e-9) - 1], 1e-6)
        m.rel(f"{horizon} c={c}", "VaR", calc.calculateSwapVaR(adapter, kd(s.ref), horizon, c), var, 1e-6)
    m.check()
