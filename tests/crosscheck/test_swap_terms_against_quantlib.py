"""Swap terms swept on seeded random trades: convention margins in basis points (-50 to 250 bp),
zero-coupon and coupon fixed legs under every compounding flag, and the full form's defaults
against the convention route.

Where they coincide: one flat continuously compounded curve (366) for every role; the references
are QuantLib's InterestRate compounding factors (Continuous, Compounded annual, Simple) for the
fixed legs, the curve's own discount factors for the floating legs (QuantLib's
OvernightIndexedCoupon and IborCoupon pay the curve's growth DF(s)/DF(e) - 1 over a period), and
the margin moves the value by m x N x the floating annuity sum(tau DF(pay))."""
import datetime
import json

import pytest
import QuantLib as ql

import kez
from conftest import cases

R, S = "2026-03-11", "2026-03-13"
CAL = kez.MCalendar()
CONVENTIONS = ["SOFR", "ESTR", "SONIA", "SHIBOR3M", "FR007", "HIBOR", "TONA", "SOFR-ZC", "SONIA-ZC"]
ZC = {"SONIA-ZC": "continuous", "ESTR-ZC": "continuous", "TONA-ZC": "continuous", "SARON-ZC": "continuous",
      "FDR001": "continuous", "SOFR-ZC": "simple", "SHIBORON": "simple"}


def J(o, f):
    return json.loads(getattr(o, f)())


def curve(z):
    y = kez.MYieldCurve(R, json.dumps(["2026-04-11", "2066-03-11"]), json.dumps([z, z]), 366, 1, 2)
    return y, (lambda d: y.DiscountFactor(d.replace("/", "-")))


def end_date(rng):
    d = datetime.date(2026, 3, 13) + datetime.timedelta(days=rng.randrange(400, 365 * 12))
    return d.isoformat()


def make(cv, y, end, side, K, N):
    h = y.getHandler()
    return kez.MVanillaSwap(R, S, end, side, cv.getHandler(), CAL.getHandler(), K, N, -1, -1, h, h, h)


def test_margin_sweep(rng):
    for _ in range(cases(12)):
        name, bp = rng.choice(CONVENTIONS), rng.uniform(-50.0, 250.0)
        z, K, N, side = rng.uniform(-0.005, 0.06), rng.uniform(-0.01, 0.07), rng.choice([1e6, 2.5e7]), rng.choice([1, -1])
        y, DF = curve(z)
        end = end_date(rng)
        plain = make(kez.MRateConvention(name), y, end, side, K, N)
        cv = kez.MRateConvention(name)
        cv.setMarginBps(bp)
        moved = make(cv, y, end, side, K, N)
        A = sum(t * DF(d) for t, d in zip(J(plain, "FloatingLegAccrYearFrac"), J(plain, "FloatingLegPaymentDates")))
        # side 1 receives fixed and pays the floating leg with its margin.
        assert moved.NPV() - plain.NPV() == pytest.approx(-side * bp / 1e4 * N * A, abs=1e-6 * N), (name, bp, end)
        assert cv.margin() == bp


@pytest.mark.parametrize("name", sorted(ZC))
def test_zero_coupon_sweep(rng, name):
    for _ in range(cases(4)):
        z, K, N = rng.uniform(-0.005, 0.07), rng.uniform(-0.005, 0.08), 1e6
        y, DF = curve(z)
        end = end_date(rng)
        cv = kez.MRateConvention(name)
        setting = rng.choice(["stored", "annual", "semiannual", "simple", "continuous"])
        kind = {"stored": ZC[name], "annual": "annual", "semiannual": "semiannual", "simple": "simple",
                "continuous": "continuous"}[setting]
        if setting in ("annual", "semiannual", "continuous"):
            cv.setFixedCompounding(True)
            cv.setFixedCompoundingFrequency({"annual": 1, "semiannual": 2, "continuous": 366}[setting])
        elif setting == "simple":
            cv.setFixedCompounding(False)
        sw = make(cv, y, end, 1, K, N)
        s, e = J(sw, "FloatingLegAccrStartDates")[0], J(sw, "FloatingLegAccrEndDates")[0]
        t = J(sw, "FixedLegAccrYearFrac")[0]
        comp = {"continuous": (ql.Continuous, ql.Annual), "annual": (ql.Compounded, ql.Annual),
                "semiannual": (ql.Compounded, ql.Semiannual), "simple": (ql.Simple, ql.Annual)}[kind]
        factor = ql.InterestRate(K, ql.Actual365Fixed(), *comp).compoundFactor(t)
        assert J(sw, "FixedLegCFs")[0] == pytest.approx(N * (factor - 1.0), abs=1e-6), (name, setting, end)
        assert -J(sw, "FloatingLegCFs")[0] == pytest.approx(N * (DF(s) / DF(e) - 1.0), abs=1e-6), (name, end)
        r = sw.MarketParRate()
        par = ql.InterestRate(r, ql.Actual365Fixed(), *comp).compoundFactor(t) - 1.0
        assert par * DF(J(sw, "FixedLegPaymentDates")[0]) == pytest.approx(
            (DF(s) / DF(e) - 1.0) * DF(J(sw, "FloatingLegPaymentDates")[0]), abs=1e-9)


def test_coupon_legs_ignore_fixed_compounding(rng):
    for _ in range(cases(8)):
        name = rng.choice(["SOFR", "ESTR", "SONIA", "SHIBOR3M"])
        y, _ = curve(rng.uniform(0.0, 0.06))
        cv = kez.MRateConvention(name)
        cv.setFixedCompounding(rng.choice([True, False]))
        cv.setFixedCompoundingFrequency(rng.choice([1, 2, 4, 366]))
        sw = make(cv, y, end_date(rng), 1, 0.04, 1e6)
        for cf, t in zip(J(sw, "FixedLegCFs"), J(sw, "FixedLegAccrYearFrac")):
            assert cf == pytest.approx(1e6 * 0.04 * t, abs=1e-6)


def test_full_form_defaults_against_the_convention_route(rng):
    # SHIBOR3M's terms in the full form: quarterly Act365Fixed legs rolled ModifiedFollowing, the 3M
    # index fixed in advance one day back, compounding flags left at their defaults.
    for _ in range(cases(6)):
        z = rng.uniform(-0.005, 0.06)
        y, DF = curve(z)
        h = y.getHandler()
        end, K = end_date(rng), rng.uniform(0.0, 0.06)
        full = kez.MVanillaSwap(R, S, end, S, 1, 1e8, K, 0.0, CAL.getHandler(), h, 4, 2, 1, 4, 2, 1, 4, 2, 0, 4, 2,
                                0, 4, "3M", 2, h, h, CAL.getHandler(), True, 2, 1)
        for a, b, t, r in zip(J(full, "FloatingLegResetStartDates"), J(full, "FloatingLegResetEndDates"),
                              J(full, "FloatingLegResetYearFrac"), J(full, "FloatingLegResetRates")):
            assert r == pytest.approx((DF(a) / DF(b) - 1.0) / t, abs=1e-12)
        conv = make(kez.MRateConvention("SHIBOR3M"), y, end, 1, K, 1e8)
        assert full.NPV() == pytest.approx(conv.NPV(), abs=1e-8 * 1e8), end
