"""Bond, bond-spread and credit curves, the fixed-rate-bond curve input and the plain bond from Python:
values against hand computations, handles, ownership and the shared-pointer functions."""
import gc
import json
import math

import pytest

import kez
from rates_market import flat_curve

REF = "2025/01/06"
Y1, Y2 = "2026/01/06", "2027/01/06"
MATURITIES = json.dumps([Y1, Y2])
# Two annual bonds: coupons 2.5 % and 3 %, quoted at yields 2.8 % and 3.2 %.
COUPONS, YIELDS = [0.025, 0.03], [0.028, 0.032]


def two_bond_curve(calendar=None):
    return kez.MBondCurve(REF, 0, 0, 6, MATURITIES, "[1,1]", json.dumps(COUPONS), json.dumps(YIELDS), True, "[]",
                          "[]", calendar)


def hand_zero_rates():
    """Zero rates at one and two years (ActActISDA gives exactly 1 and 2 years here) that reprice the two
    bonds from their yields: each price is the annual-coupon price at the yield, and the curve's discount
    factors are solved pillar by pillar."""
    p1 = (1 + COUPONS[0]) / (1 + YIELDS[0])
    c, y = COUPONS[1], YIELDS[1]
    p2 = c / (1 + y) + (1 + c) / (1 + y) ** 2
    df1 = p1 / (1 + COUPONS[0])
    df2 = (p2 - c * df1) / (1 + c)
    return -math.log(df1), -math.log(df2) / 2


TIMES = [1, 2, 3, 5, 10]


def flat_bond_curve(rate):
    """A bond curve of continuous zero rate `rate`, given as discount factors at whole years, interpolated
    linearly. Under ActActISDA one, two and five years from the reference date end on 2026, 2027 and
    2030/01/06 exactly."""
    factors = [math.exp(-rate * t) for t in TIMES]
    return kez.MBondCurve(REF, json.dumps(TIMES), 0, 2, None, 6, "[]", json.dumps(factors), "[]")


# ------------------------------------------------------------------ bond curve


def test_bond_curve_from_two_bond_quotes_reprices_them():
    curve = two_bond_curve()
    z1, z2 = hand_zero_rates()
    assert curve.ParRate(Y1) == pytest.approx(0.028, abs=1e-10)
    assert curve.ZeroRate(Y1) == pytest.approx(0.02761516703297338, abs=1e-10)
    assert curve.ZeroRate(Y2) == pytest.approx(0.03155714956976687, abs=1e-10)
    assert curve.ZeroRate(Y1) == pytest.approx(z1, abs=1e-10)
    assert curve.ZeroRate(Y2) == pytest.approx(z2, abs=1e-10)
    assert curve.DiscountFactor(Y2) == pytest.approx(math.exp(-2 * z2), abs=1e-12)
    assert curve.GetReferenceDate() == "2025/01/06"
    # Simple forward over the second year from the two discount factors.
    fwd = math.exp(2 * z2 - z1) - 1
    assert curve.ForwardRate(Y1, Y2, 6, False, 1) == pytest.approx(fwd, abs=1e-10)


def test_bond_curve_from_a_calibration_set_of_the_builder_matches_the_quote_constructor():
    data = kez.MFixedRateBondCurveData(REF, MATURITIES, "[1,1]", json.dumps(COUPONS), json.dumps(YIELDS), 6, True,
                                       "[]", "[]", None)
    assert data.InstrumentCount() == 2
    assert data.getInstance() is data
    by_object, by_handle = kez.MCalibrationSet(), kez.MCalibrationSet()
    by_object.addData(data)
    by_handle.addData(data.getHandler())
    for cs in (by_object, by_handle):
        cs.addEnd()
        assert cs.InstrumentCount() == 2
    del data
    gc.collect()
    direct = two_bond_curve()
    for curve in (kez.MBondCurve(REF, by_object, 0, 0, 6), kez.MBondCurve(REF, by_handle.getHandler(), 0, 0, 6)):
        for d in (Y1, Y2, "2026/07/06"):
            assert curve.ZeroRate(d) == pytest.approx(direct.ZeroRate(d), abs=1e-12)


@pytest.mark.parametrize("coupons, bumps, uses, count", [
    ("[0.025,0.03]", "[]", "[]", 2),      # empty bumps and uses: every bond, unbumped
    ("[0.0,0.03]", "[]", "[]", 1),        # a zero coupon builds no bond and raises nothing
    ("[0.025,0.03]", "[]", "[0,1]", 1),   # the use flags
    ("[0.025,0.03]", "[]", "[1]", 2),     # one flag stands for every bond
])
def test_builder_builds_one_bond_per_used_positive_coupon(coupons, bumps, uses, count):
    data = kez.MFixedRateBondCurveData(REF, MATURITIES, "[1,1]", coupons, json.dumps(YIELDS), 6, True, bumps, uses,
                                       None)
    assert data.InstrumentCount() == count


def test_builder_long_form_takes_bond_types_as_a_list():
    issues = json.dumps([REF, REF, REF])
    ends = json.dumps([Y1, Y2, "2028/01/06"])
    data = kez.MFixedRateBondCurveData(REF, issues, ends, "[3,3,3]", "[100,100,100]", "[1,1,1]",
                                       "[0.025,0.03,0.035]", "[0.028,0.032,0.036]", 6, True, "[]", "[1]", None)
    assert data.InstrumentCount() == 3
    cs = kez.MCalibrationSet()
    cs.addData(data)
    cs.addEnd()
    curve = kez.MBondCurve(REF, cs, 0, 0, 11)
    # The one-year bond: its CHN price 102.5 / 1.028 is the curve's discount factor times 102.5.
    assert curve.DiscountFactor(Y1) == pytest.approx(1 / 1.028, abs=1e-10)
    with pytest.raises(RuntimeError, match="Data size must be equal!"):
        kez.MFixedRateBondCurveData(REF, issues, ends, "[3,3]", "[100,100,100]", "[1,1,1]", "[0.025,0.03,0.035]",
                                    "[0.028,0.032,0.036]", 6, True, "[]", "[1]", None)


def test_pillar_curves_answer_their_pillars(usd):
    curve = flat_bond_curve(0.032)
    assert curve.ZeroRate(Y2) == pytest.approx(0.032, abs=1e-12)
    # Zero rates of the arrays are simple rates: 0.032 over two years is a discount factor 1 / 1.064.
    simple = kez.MBondCurve(REF, "[1,2,5]", 0, 0, None, 1, "[0.032,0.032,0.032]", "[]", "[]")
    assert simple.DiscountFactor(Y2) == pytest.approx(1 / 1.064, abs=1e-12)
    tenors = kez.MBondCurve(REF, 0, 0, usd, 1, '["1Y","2Y","5Y"]', "[0.02,0.03,0.04]", "[]", "[]")
    # Two years from 2025-01-06, unadjusted, are 730 days: exactly 2.0 under Act365Fixed; a simple 3 %.
    assert tenors.DiscountFactor(Y2) == pytest.approx(1 / 1.06, abs=1e-12)


def test_bump_and_clone_give_new_curves_owned_by_nobody():
    curve = flat_bond_curve(0.032)
    bumped = kez.MBondCurve(curve.BumpCurve(0.001))
    assert bumped.ZeroRate(Y2) == pytest.approx(0.033, abs=1e-12)
    cloned = kez.MBondCurve(curve.CloneCurve("2025/07/07"))
    assert cloned.GetReferenceDate() == "2025/07/07"
    assert cloned.ZeroRate("2027/07/07") == pytest.approx(0.032, abs=1e-12)


def test_bond_curve_handles_are_yield_curve_handles():
    curve = two_bond_curve()
    handle = curve.getHandler()
    as_yield = kez.MYieldCurve(handle)
    assert as_yield.ZeroRate(Y2) == pytest.approx(curve.ZeroRate(Y2), abs=1e-15)
    again = kez.MBondCurve(handle)
    del curve, as_yield
    gc.collect()
    assert again.ParRate(Y1) == pytest.approx(0.028, abs=1e-10)
    copy = kez.MBondCurve(again)
    assert copy.getHandler() == again.getHandler()
    plain = flat_curve()
    with pytest.raises(ValueError, match="not a bond curve"):
        kez.MBondCurve(plain.getHandler())


def test_bond_curve_shared_pointers():
    curve = two_bond_curve()
    ptr = kez.CreateYieldCurveSharedPtrFromMBondCurve(curve)
    assert not ptr.empty()
    back = kez.CreateMBondCurveFromYieldCurveSharedPtr(ptr)
    assert back.thisown
    assert back.ZeroRate(Y2) == curve.ZeroRate(Y2)
    assert kez.CreateMBondCurveFromYieldCurveSharedPtr(kez.CreateYieldCurveSharedPtr(flat_curve())) is None
    assert kez.CreateYieldCurveSharedPtrFromMBondCurve(None).empty()
    assert kez.CreateMBondCurveFromYieldCurveSharedPtr(kez.YieldCurveSharedPtr()) is None
    # The pointer keeps the curve: the wrapper may go first.
    del curve
    gc.collect()
    assert back.ParRate(Y1) == pytest.approx(0.028, abs=1e-10)


# ------------------------------------------------------------------ bond spread curve


def flat_spread():
    return kez.MBondSpreadCurve(flat_curve(0.025, "2025-01-06"), REF, flat_bond_curve(0.032))


def test_spread_of_flat_curves():
    spread = flat_spread()
    assert spread.zeroSpread(Y2) == pytest.approx(70.0, abs=1e-8)
    assert json.loads(spread.zeroSpreads(json.dumps([Y1, "2030/01/06", Y2]))) == pytest.approx([70.0] * 3, abs=1e-8)
    assert spread.zeroSpreads("[]") == "[]"
    assert spread.ZeroRate(Y2) == pytest.approx(0.032, abs=1e-12)
    # By time: the curve's own variable, here (interpolated variable 0) the simple rate.
    assert spread.ZeroRate(2.0) == pytest.approx((math.exp(0.064) - 1) / 2, abs=1e-12)
    assert spread.DiscountFactor(2.0) == pytest.approx(math.exp(-0.064), abs=1e-12)
    assert spread.DiscountFactor(Y2, 1) == pytest.approx(math.exp(-0.064), abs=1e-12)
    assert spread.ParRate(Y2) == pytest.approx(spread.ParRate(2.0), abs=1e-12)


def test_yield_spread_is_the_difference_of_par_rates():
    bond, bench = two_bond_curve(), flat_bond_curve(0.025)
    spread = kez.MBondSpreadCurve(bench.getHandler(), REF, bond.getHandler())
    for d in (Y1, Y2):
        assert spread.yieldSpread(d) == pytest.approx((bond.ParRate(d) - bench.ParRate(d)) * 1e4, abs=1e-9)
    same = kez.MBondSpreadCurve(bond.getHandler(), REF, bond.getHandler())
    assert same.yieldSpread(Y2) == pytest.approx(0.0, abs=1e-12)
    assert json.loads(same.yieldSpreads(json.dumps([Y1, Y2]))) == pytest.approx([0.0, 0.0], abs=1e-12)


def test_spread_curve_bootstrapped_from_a_calibration_set():
    data = kez.MFixedRateBondCurveData(REF, MATURITIES, "[1,1]", json.dumps(COUPONS), json.dumps(YIELDS), 6, True,
                                       "[]", "[]", None)
    cs = kez.MCalibrationSet()
    cs.addData(data)
    cs.addEnd()
    bench = flat_curve(0.025, "2025-01-06")
    spread = kez.MBondSpreadCurve(REF, cs, bench, 0, 0, 6)
    z1, z2 = hand_zero_rates()
    assert spread.zeroSpread(Y2) == pytest.approx((z2 - 0.025) * 1e4, abs=1e-6)
    by_handle = kez.MBondSpreadCurve(REF, cs.getHandler(), bench.getHandler(), 0, 0, 6)
    assert by_handle.zeroSpread(Y1) == pytest.approx((z1 - 0.025) * 1e4, abs=1e-6)


def test_benchmark_is_a_copy_and_the_returned_wrapper_owns_itself():
    spread = flat_spread()
    other = flat_curve(0.02, "2025-01-06")
    spread.setBenchmarkCurve(other)
    assert spread.zeroSpread(Y2) == pytest.approx(120.0, abs=1e-8)
    other.Dispose()                  # the spread curve holds its own copy
    assert spread.zeroSpread(Y2) == pytest.approx(120.0, abs=1e-8)
    spread.setBenchmarkCurve(None)   # nothing
    bench = spread.getBenchmarkCurve()
    assert bench.thisown
    del spread
    gc.collect()
    assert bench.ZeroRate(Y2) == pytest.approx(0.02, abs=1e-12)


def test_region_adjustments_are_stored_only():
    spread = flat_spread()
    assert spread.getRegionAdjustment("EU") == 0.0
    spread.setRegionAdjustment("EU", 5.0)
    spread.setRegionAdjustment("EU", 7.5)
    assert spread.getRegionAdjustment("EU") == 7.5
    assert spread.zeroSpread(Y2) == pytest.approx(70.0, abs=1e-8)


def test_spread_handles_and_shared_pointers():
    spread = flat_spread()
    handle = spread.getHandler()
    again = kez.MBondSpreadCurve(handle)
    copy = kez.MBondSpreadCurve(spread)
    del spread
    gc.collect()
    assert again.zeroSpread(Y2) == pytest.approx(70.0, abs=1e-8)
    assert copy.getHandler() == handle
    with pytest.raises(RuntimeError):
        kez.MBondCurve(handle)       # recorded as BondSpreadCurve, not YieldCurve
    empty = kez.MBondSpreadCurve(kez.BondSpreadCurveSharedPtr())
    assert empty.getHandler() is None
    assert empty.getBenchmarkCurve() is None


def test_sample_bond_spread_curve():
    bench = flat_curve(0.025, "2025-01-06")
    ptr = kez.CreateBondSpreadCurve(REF, bench)
    assert not ptr.empty()
    spread = kez.MBondSpreadCurve(ptr)
    del bench
    gc.collect()
    # The sample bonds yield 2.8 % to 4.2 %; over a flat 2.5 % the spreads are positive and grow.
    s = json.loads(spread.zeroSpreads(json.dumps(["2026/01/06", "2028/01/06", "2030/01/06"])))
    assert 0 < s[0] < s[1] < s[2] < 200
    assert kez.CreateBondSpreadCurve(REF, None).empty()


# ------------------------------------------------------------------ credit curve

FLAT_QUOTES = json.dumps({f"{k}Y": 100.0 for k in range(1, 6)})


@pytest.fixture(scope="module")
def credit():
    return kez.MCreditCurve(REF, FLAT_QUOTES, flat_curve(0.03, "2025-01-06"), 0.4, 3, 2)


def test_flat_quotes_give_the_credit_triangle(credit):
    for t in (0.5, 1.0, 3.0, 5.0):
        assert credit.HazardRate(t) == pytest.approx(0.01 / 0.6, rel=0.02)
    assert credit.NoDefaultProbability(3.0) == pytest.approx(0.95080, abs=3e-3)
    assert json.loads(credit.recoveryRates()) == pytest.approx([0.4] * 5)


def test_probabilities_are_consistent(credit):
    for t in (0.25, 1.0, 4.0):
        assert credit.DefaultProbability(t) + credit.NoDefaultProbability(t) == pytest.approx(1.0, abs=1e-14)
        assert credit.DefaultProbability(t, t) == 0.0
    s1, s3 = credit.NoDefaultProbability(1.0), credit.NoDefaultProbability(3.0)
    assert credit.DefaultProbability(1.0, 3.0) == pytest.approx(s1 - s3, abs=1e-15)
    assert credit.ForwardHazardRate(1.0, 3.0) == pytest.approx(math.log(s1 / s3) / 2.0, abs=1e-14)
    assert credit.HazardRate(0.0) == 0.0
    assert credit.HazardRate(-1.0) == 0.0


def test_dates_are_days_over_365(credit):
    one = "2026/01/06"   # 365 days after the reference date
    assert credit.NoDefaultProbability(one) == credit.NoDefaultProbability(1.0)
    assert credit.DefaultProbability(one) == credit.DefaultProbability(1.0)
    assert credit.HazardRate(one) == credit.HazardRate(1.0)
    assert credit.DefaultProbability(REF, one) == pytest.approx(1.0 - credit.NoDefaultProbability(1.0), abs=1e-15)
    three = "2028/01/06"  # 1095 days
    assert credit.ForwardHazardRate(one, three) == pytest.approx(credit.ForwardHazardRate(1.0, 3.0), abs=1e-15)


def test_credit_curve_discounts_on_its_own_copy_of_the_yield_curve(credit):
    assert credit.DiscountFactor(2.0) == pytest.approx(math.exp(-0.06), abs=1e-12)
    assert credit.DiscountFactor("2027/01/06") == pytest.approx(math.exp(-0.06), abs=1e-12)
    assert credit.ZeroRate(2.0) == pytest.approx(0.03, abs=1e-12)
    assert credit.ZeroRate("2027/01/06") == pytest.approx(0.03, abs=1e-12)
    own = kez.MYieldCurve(credit.YieldCurve())
    assert own.ZeroRate("2027/01/06") == pytest.approx(0.03, abs=1e-12)


def test_credit_curve_from_a_calibration_set_is_refused_without_credit_swaps():
    data = kez.MFixedRateBondCurveData(REF, MATURITIES, "[1,1]", json.dumps(COUPONS), json.dumps(YIELDS), 6, True,
                                       "[]", "[]", None)
    cs = kez.MCalibrationSet()
    cs.addData(data)
    cs.addEnd()
    with pytest.raises(RuntimeError, match="The calibration set is not valid for a credit curve"):
        kez.MCreditCurve(REF, cs, flat_curve(0.03, "2025-01-06"), 3, 2)


def test_credit_handles_and_empty_wrapper(credit):
    handle = credit.getHandler()
    assert kez.MCreditCurve(handle).NoDefaultProbability(2.0) == credit.NoDefaultProbability(2.0)
    assert kez.MCreditCurve(credit).getHandler() == handle
    for quotes in ("", "   "):
        empty = kez.MCreditCurve(REF, quotes, None)
        assert empty.getHandler() is None
        with pytest.raises(RuntimeError, match="MCreditCurve::NoDefaultProbability: m_instance is null"):
            empty.NoDefaultProbability(1.0)
    empty.assignFromSharedPtr(kez.CreateCreditCurve(REF, flat_curve(0.03, "2025-01-06")))
    assert 0.9 < empty.NoDefaultProbability(1.0) < 1.0


def test_sample_credit_curve_keeps_its_discount_curve_alive():
    curve = flat_curve(0.03, "2025-01-06")
    ptr = kez.CreateCreditCurve(REF, curve)
    wrapper = kez.MCreditCurve(ptr)
    del curve, ptr
    gc.collect()
    assert wrapper.DiscountFactor(2.0) == pytest.approx(math.exp(-0.06), abs=1e-12)
    # Quotes 62 to 108 bp at 40 % recovery: average hazard rates about s / (1 - R).
    assert wrapper.HazardRate(3.0) == pytest.approx(0.010835 / 0.6, rel=0.1)
    assert kez.MYieldCurve(wrapper.YieldCurve()).ZeroRate("2027/01/06") == pytest.approx(0.03, abs=1e-12)
    assert kez.CreateCreditCurve(REF, None).empty()


# ------------------------------------------------------------------ plain bond


def test_plain_bond_from_eight_terms():
    bond = kez.MBond(REF, "2027/01/06", 1, 0.03, 3, REF, 100.0, 1)
    y = 0.032
    price = 3 / (1 + y) + 103 / (1 + y) ** 2
    assert bond.DirtyPriceFromYieldCHN(y, True) == pytest.approx(99.61841235502675, abs=1e-10)
    assert bond.DirtyPriceFromYieldCHN(y, True) == pytest.approx(price, abs=1e-10)
    macaulay = (1 * 3 / (1 + y) + 2 * 103 / (1 + y) ** 2) / price
    assert bond.DurationCHN(y) == pytest.approx(macaulay, abs=1e-10)
    assert bond.MDurationCHN(y) == pytest.approx(macaulay / (1 + y), abs=1e-10)
    assert bond.PVBPCHN(y) == pytest.approx(macaulay / (1 + y) * price / 1e4, abs=1e-9)
    assert bond.TimeToMaturity() == 2.0
    assert bond.NextCouponDate() == "2026-01-06"
    assert json.loads(bond.PaymentDates()) == [Y1, Y2]
    assert json.loads(bond.Payments()) == pytest.approx([3.0, 103.0])
    handle = bond.getHandler()
    assert handle is not None and bond.getHandler() == handle


# ------------------------------------------------------------------ signatures

SIGNATURES = [
    (kez.MBondCurve.ZeroRate, "ZeroRate(MBondCurve self, std::string const & date, int dayCounter=-1) -> double"),
    (kez.MBondCurve.ForwardRate, "ForwardRate(MBondCurve self, std::string const & startDate, "
                                 "std::string const & endDate, int dayCounter, bool compounded, int frequency)"),
    (kez.MBondCurve.GetReferenceDate, "GetReferenceDate(MBondCurve self) -> char const *"),
    (kez.MBondSpreadCurve.__init__, "int interpolatedVariable=0, int interpolationMethod=0, int dayCounter=1, "
                                    "bool useGlobalSolver=False, int unused=0"),
    (kez.MBondSpreadCurve.ZeroRate, "std::string const & date, int dayCounter=-1, bool compounded=True, "
                                    "int frequency=366"),
    (kez.MCreditCurve.__init__, "double recoveryRate=0.4, int interpolatedVariable=3, int interpolationMethod=0, "
                                "MCalendar calendar=None, int dayCounter=1, int cdsConvention=1"),
    (kez.MCreditCurve.ZeroRate, "ZeroRate(MCreditCurve self, std::string const & date, int dayCounter=-1)"),
    (kez.MCreditCurve.NoDefaultProbability, "NoDefaultProbability(MCreditCurve self, double time) -> double"),
    (kez.MBond.__init__, "std::string const & settlementDate, std::string const & maturityDate, int frequency, "
                         "double couponRate, int bondType, std::string const & issueDate, double issuePrice, "
                         "int dayCounter"),
    (kez.MFixedRateBondCurveData.__init__, "char const * bondTypes"),
    (kez.MCalibrationSet.addData, "addData(MCalibrationSet self, MFixedRateBondCurveData data)"),
    (kez.CreateCreditCurve, "CreateCreditCurve(char const * referenceDate, MYieldCurve discountCurve)"),
]


@pytest.mark.parametrize("method, text", SIGNATURES, ids=[f"{i}" for i in range(len(SIGNATURES))])
def test_help_shows_the_signature(method, text):
    assert text in method.__doc__


def test_defaults_give_what_the_default_values_give():
    curve = flat_curve(0.03, "2025-01-06")
    quotes = json.dumps({"1Y": 80.0, "3Y": 100.0})
    short = kez.MCreditCurve(REF, quotes, flat_curve(0.03, "2025-01-06"), 0.4, 3, 2)
    full = kez.MCreditCurve(REF, quotes, curve, 0.4, 3, 2, None, 1, 1)
    assert short.NoDefaultProbability(2.0) == full.NoDefaultProbability(2.0)
    spread = kez.MBondSpreadCurve(curve, REF, flat_bond_curve(0.032))
    assert spread.ZeroRate(Y2) == spread.ZeroRate(Y2, -1, True, 366)
