"""Shifted SABR and the vendor generic swap against QuantLib.

Settings that make the conventions coincide: QuantLib's sabrVolatility is Hagan's lognormal
expansion, the same as ours, evaluated at the shifted strike and forward (K + s, F + s); the normal
flag is checked against bachelierBlackFormulaImpliedVol of the undiscounted Black price at the
shifted forward and strike (the out-of-the-money side: a put when K < F, a call otherwise),
discount 1, to 1e-9 relative. The generic swap's settings are given above its test.
"""
import math
import random

import pytest

ql = pytest.importorskip("QuantLib")
mp = pytest.importorskip("mpmath")
kez = pytest.importorskip("kez")


def _cases(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        F = rng.uniform(-0.01, 0.06)
        s = rng.uniform(0.0, 0.03) + max(0.0, 0.002 - F)
        K = max(F + rng.uniform(-0.02, 0.02), -s + 0.002)
        yield (K, F, rng.uniform(0.1, 20.0), rng.uniform(0.005, 0.08), rng.uniform(-0.9, 0.9),
               rng.uniform(0.05, 1.2), rng.uniform(0.0, 1.0), s)


def test_shifted_lognormal_matches_quantlib():
    worst = 0.0
    for K, F, T, a, r, n, b, s in _cases(1000, 85):
        ours = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, False)
        peer = ql.sabrVolatility(K + s, F + s, T, a, b, n, r)
        worst = max(worst, abs(ours - peer) / peer)
    assert worst < 1e-12


def test_shifted_normal_matches_bachelier_of_the_black_price():
    for K, F, T, a, r, n, b, s in list(_cases(200, 852)):
        T = min(T, 10.0)
        lognormal = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, False)
        if lognormal * math.sqrt(T) > 1.5:
            continue
        # The out-of-the-money side: parity is the same in both models, and its price carries no
        # intrinsic value whose rounding would blur the peer's inversion.
        option = ql.Option.Put if K < F else ql.Option.Call
        price = ql.blackFormula(option, K + s, F + s, lognormal * math.sqrt(T), 1.0)
        if price < 1e-12:
            continue
        peer = ql.bachelierBlackFormulaImpliedVol(option, K + s, F + s, T, price, 1.0)
        ours = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, True)
        assert ql.bachelierBlackFormula(option, K + s, F + s, ours * math.sqrt(T), 1.0) == pytest.approx(price, rel=1e-12)
        assert ours == pytest.approx(peer, rel=1e-9)


def _black_otm(F, K, sigma, T):
    """The undiscounted out-of-the-money Black price with erfc tails: far from the money both terms
    are tiny and nearly equal, and a normal distribution of a few digits (QuantLib's blackFormula
    carries 5e-6 relative at the case below) would move the inverted normal volatility by 1e-7."""
    sd = sigma * math.sqrt(T)
    d1 = (math.log(F / K) + 0.5 * sd * sd) / sd
    d2 = d1 - sd
    if K >= F:
        return F * 0.5 * math.erfc(-d1 / math.sqrt(2.0)) - K * 0.5 * math.erfc(-d2 / math.sqrt(2.0))
    return K * 0.5 * math.erfc(d2 / math.sqrt(2.0)) - F * 0.5 * math.erfc(d1 / math.sqrt(2.0))


def _far_cases(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        F = rng.uniform(0.005, 0.08)
        # Two to six standard deviations away, either side.
        T = rng.uniform(0.5, 10.0)
        a = rng.uniform(0.02, 0.3)
        K = F * math.exp(rng.choice((-1.0, 1.0)) * rng.uniform(2.0, 6.0) * a * math.sqrt(T))
        yield K, F, T, a, rng.uniform(-0.5, 0.5), rng.uniform(0.05, 0.8), 1.0, 0.0


def test_far_from_the_money_normal_vols_stop_on_the_vol():
    # The reported case: 0.005582771509319428... from a 50-digit inversion of the 50-digit Black price
    # (lognormal 0.0608800134616300, price 2.0931129925e-11); QuantLib's bachelier inversion of the
    # erfc price agrees to 2e-15.
    case = (0.125, 0.065, 3.7, 0.058, 0.0, 0.05, 1.0, 0.0)
    lognormal = kez.shiftedSabrVol(*case[:8], False)
    price = _black_otm(0.065, 0.125, lognormal, 3.7)
    peer = ql.bachelierBlackFormulaImpliedVol(ql.Option.Call, 0.125, 0.065, 3.7, price, 1.0)
    assert peer == pytest.approx(0.005582771509319428, rel=1e-12)
    assert kez.shiftedSabrVol(*case[:8], True) == pytest.approx(peer, rel=1e-9)
    checked = 0
    for K, F, T, a, r, n, b, s in _far_cases(300, 1190):
        lognormal = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, False)
        price = _black_otm(F + s, K + s, lognormal, T)
        if not price > 1e-300:
            continue
        option = ql.Option.Call if K >= F else ql.Option.Put
        try:
            peer = ql.bachelierBlackFormulaImpliedVol(option, K + s, F + s, T, price, 1.0)
            ours = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, True)
        except RuntimeError:
            continue
        assert ours == pytest.approx(peer, rel=1e-9), (K, F, T, a, r, n)
        checked += 1
    assert checked > 200


def test_done_when_figures():
    assert kez.shiftedSabrVol(0.01, 0.015, 2, 0.02, -0.3, 0.4, 0.5, 0.02, False) == pytest.approx(0.1266253, abs=1e-7)
    assert kez.shiftedSabrVol(0.01, 0.015, 2, 0.02, -0.3, 0.4, 0.5, 0.02, True) == pytest.approx(0.0041017, abs=1e-7)


# The generic swap of a vendor swap generator against QuantLib's VanillaSwap on the same terms: both
# legs generated forward from the start to start + tenor without the end-of-month rule, every date
# Modified Following on a calendar of weekends only (the generator names no calendar), the floating
# rate the simple forward over each accrual period (QuantLib's par-coupon Ibor index, no fixing
# days), one flat continuous zero rate on Act365F from the reference date for discounting and
# estimation. Fair rates to 1e-10.
_VENDOR_DAY_COUNTS = {"Act360": ql.Actual360(), "ACTUAL365": ql.Actual365Fixed(), "Act365": ql.Actual365Fixed()}
_VENDOR_PERIODS = {"1M": 1, "3M": 3, "6M": 6, "1Y": 12}


def _generic_swap_cases(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        ref = ql.Date(1, 1, 2000) + rng.randrange(0, 40 * 365)
        start = ref + rng.choice([0, 2, rng.randrange(0, 5 * 365)])
        fixed_freq = rng.choice(["3M", "6M", "1Y"])
        float_freq = rng.choice(["1M", "3M", "6M"])
        tenor = rng.choice(["1Y", "2Y", "5Y", "7Y", "10Y", "18M", "30Y"])
        yield (ref, start, tenor, fixed_freq, float_freq, rng.choice(list(_VENDOR_DAY_COUNTS)),
               rng.choice(list(_VENDOR_DAY_COUNTS)), rng.uniform(-0.01, 0.08))


def test_generic_swap_fair_rate_matches_quantlib():
    hooks = pytest.importorskip("kez_testhooks")
    calendar = ql.WeekendsOnly()
    iso = lambda d: f"{d.year():04d}-{d.month():02d}-{d.dayOfMonth():02d}"
    for ref, start, tenor, fixed_freq, float_freq, fixed_dc, float_dc, rate in _generic_swap_cases(60, 853):
        ql.Settings.instance().evaluationDate = ref
        curve = ql.YieldTermStructureHandle(ql.FlatForward(ref, rate, ql.Actual365Fixed(), ql.Continuous))
        months = int(tenor[:-1]) * (12 if tenor.endswith("Y") else 1)
        end = start + ql.Period(months, ql.Months)
        index = ql.IborIndex("XCHECK", ql.Period(_VENDOR_PERIODS[float_freq], ql.Months), 0, ql.USDCurrency(),
                             calendar, ql.ModifiedFollowing, False, _VENDOR_DAY_COUNTS[float_dc], curve)
        schedule = lambda freq: ql.Schedule(start, end, ql.Period(_VENDOR_PERIODS[freq], ql.Months), calendar,
                                            ql.ModifiedFollowing, ql.ModifiedFollowing, ql.DateGeneration.Forward,
                                            False)
        peer = ql.VanillaSwap(ql.VanillaSwap.Payer, 1e6, schedule(fixed_freq), 0.0, _VENDOR_DAY_COUNTS[fixed_dc],
                              schedule(float_freq), index, 0.0, _VENDOR_DAY_COUNTS[float_dc])
        peer.setPricingEngine(ql.DiscountingSwapEngine(curve))
        ours = hooks.vendorGenericSwapFairRate(iso(ref), iso(start), tenor, fixed_freq, float_freq, fixed_dc,
                                               float_dc, rate)
        case = (iso(ref), iso(start), tenor, fixed_freq, float_freq, fixed_dc, float_dc, rate)
        assert ours[0] == pytest.approx(peer.fairRate(), rel=1e-10, abs=1e-12), case


# The far wing against a 40-digit mpmath inversion: the out-of-the-money Black price at the shifted
# forward and strike, then the Bachelier volatility of that price by bisection in ln(volatility).
# Both out-of-the-money prices are written with their own sign (no parity), so that prices far below
# 1e-40, down to exponents of -2000, keep their digits; a forward of 1 and the strike's moneyness
# e^u over |u| <= 3.2, expiries 0.04 to 30 years and betas 0 to 1 cover the range users meet.
def _mp_black_otm(F, K, T, v):
    sd = v * mp.sqrt(T)
    d1 = (mp.log(F / K) + sd * sd / 2) / sd
    if K < F:
        return K * mp.ncdf(sd - d1) - F * mp.ncdf(-d1)
    return F * mp.ncdf(d1) - K * mp.ncdf(d1 - sd)


def _mp_bachelier_otm(F, K, T, v):
    sd = v * mp.sqrt(T)
    z = abs(F - K) / sd
    return sd * mp.npdf(z) - abs(F - K) * mp.ncdf(-z)


def _mp_normal_vol(F, K, T, lognormal):
    with mp.workdps(40):
        F, K, T = mp.mpf(F), mp.mpf(K), mp.mpf(T)
        price = _mp_black_otm(F, K, T, mp.mpf(lognormal))
        lo, hi = mp.log(mp.mpf("1e-14")), mp.log(mp.mpf(10))
        for _ in range(110):
            mid = (lo + hi) / 2
            if _mp_bachelier_otm(F, K, T, mp.exp(mid)) > price:
                hi = mid
            else:
                lo = mid
        return float(mp.exp((lo + hi) / 2)), price


def _wing_cases(n, seed):
    rng = random.Random(seed)
    for _ in range(n):
        F = rng.uniform(-0.01, 0.08)
        s = rng.uniform(0.0, 0.03) + max(0.0, 0.002 - F)
        K = (F + s) * math.exp(rng.uniform(-3.2, 3.2)) - s
        T = math.exp(rng.uniform(math.log(0.04), math.log(30.0)))
        beta = rng.uniform(0.0, 1.0)
        alpha = rng.uniform(0.05, 0.6) * (F + s) ** (1.0 - beta)
        yield K, F, T, alpha, rng.uniform(-0.9, 0.9), rng.uniform(0.05, 1.0), beta, s


@pytest.mark.parametrize("case", [
    # A put 2.8 log-strikes below the forward (Black price 6.7e-168) and a call 2.7 above it (price
    # 5.7e-2021, which no double holds): the second raised "Could not solve using bisection method!".
    (-0.00709, 0.02363, 0.06666, 0.15869, 0.88324, 0.74328, 0.97553, 0.00902),
    (1.02117, 0.06082, 0.10245, 0.03311, -0.64019, 0.09595, 0.13853, 0.00693),
])
def test_far_wing_normal_vol_matches_mpmath(case):
    K, F, T, a, r, n, b, s = case
    lognormal = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, False)
    peer, _ = _mp_normal_vol(F + s, K + s, T, lognormal)
    assert kez.shiftedSabrVol(K, F, T, a, r, n, b, s, True) == pytest.approx(peer, rel=1e-9)


def test_seeded_normal_vols_match_mpmath_across_the_wings():
    mp.mp.dps = 40
    worst, wing, checked = 0.0, 0, 0
    for K, F, T, a, r, n, b, s in _wing_cases(150, 17133):
        lognormal = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, False)
        if not (lognormal > 0.0 and math.isfinite(lognormal)):
            continue
        peer, price = _mp_normal_vol(F + s, K + s, T, lognormal)
        ours = kez.shiftedSabrVol(K, F, T, a, r, n, b, s, True)
        worst = max(worst, abs(ours / peer - 1.0))
        assert ours == pytest.approx(peer, rel=1e-9), (K, F, T, a, r, n, b, s, mp.nstr(price, 3))
        wing += price < mp.mpf("1e-37")
        checked += 1
    assert checked > 120 and wing > 10, (checked, wing)
