"""The Python vanilla swap: convention, tenor and schedule forms on a flat curve, shared holding,
par rate, direction, carry and roll, and the refusals of its handle checks."""
import gc
import json

import pytest

import kez
from conftest import strip_location

REF, START = "2025-01-02", "2025-01-03"
ENDS = ["2026-01-03", "2027-01-03", "2030-01-03", "2035-01-03"]


@pytest.fixture(scope="module")
def market():
    calendar = kez.MCalendar("", "CNY", '["2025/01/01","2025/10/01"]')
    curve = kez.MSwapCurve(REF, 0, 2, 1, 1, 1, calendar, 0, json.dumps([START] * 4), json.dumps(ENDS),
                           "[0.02,0.02,0.02,0.02]", "[4,4,4,4]", "[4,4,4,4]", "", "")
    yield {"calendar": calendar, "curve": curve, "convention": kez.MRateConvention("SHIBOR3M")}
    calendar.Dispose()


def tenor_swap(m, coupon=0.025, direction=1, fixed=-1, floating=-1, fixings=("", "")):
    h = m["curve"].getHandler()
    return kez.MVanillaSwap(REF, START, "5Y", direction, m["convention"].getHandler(), coupon, 1e6, fixed, floating,
                            h, h, h, m["calendar"].getHandler(), False, *fixings)


def test_par_coupon_prices_to_zero_and_direction_flips_the_value(market):
    swap = tenor_swap(market)
    par = swap.MarketParRate()
    assert tenor_swap(market, par).NPV() == pytest.approx(0.0, abs=1e-8 * 1e6)
    assert tenor_swap(market, 0.025, -1).NPV() == pytest.approx(-swap.NPV(), rel=1e-12)
    # Above par the receiver of the fixed leg gains about (coupon - par) x annuity.
    assert swap.NPV() > 0
    assert swap.CalculateSwapRateFromNPV(0.0) == pytest.approx(par, abs=1e-10)


def test_forms_agree(market):
    m = market
    h = m["curve"].getHandler()
    by_tenor = tenor_swap(m)
    end = by_tenor.GetEndDate().replace("/", "-")
    typed = kez.MVanillaSwap(REF, START, "5Y", 1, m["convention"], 0.025, 1e6, m["curve"], m["curve"], m["curve"],
                             m["calendar"])
    dated = kez.MVanillaSwap(REF, START, end, 1, m["convention"].getHandler(), m["calendar"].getHandler(), 0.025,
                             1e6, -1, -1, h, h, h)
    dated_rolled = kez.MVanillaSwap(REF, START, end, START, 1, m["convention"], m["calendar"], 0.025, 1e6,
                                    m["curve"], m["curve"], m["curve"])
    for other in (typed, dated, dated_rolled):
        assert other.NPV() == pytest.approx(by_tenor.NPV(), rel=1e-12)
    assert by_tenor.GetStartDate() == "2025/01/03" and by_tenor.GetReferenceDate() == "2025/01/02"


def test_frequency_overrides_change_the_swap_not_the_convention(market):
    before = market["convention"].floatTenor(), market["convention"].fixedDayCounter()
    plain = tenor_swap(market)
    overridden = tenor_swap(market, fixed=1, floating=2)
    assert overridden.NPV() != pytest.approx(plain.NPV(), rel=1e-9)
    assert tenor_swap(market, fixed=-1, floating=-1).NPV() == plain.NPV()
    assert (market["convention"].floatTenor(), market["convention"].fixedDayCounter()) == before


def test_copies_share_the_swap_and_handles_go_with_it(market):
    swap = tenor_swap(market)
    value = swap.NPV()
    copy = kez.MVanillaSwap(swap)
    adopted = kez.MVanillaSwap(swap.getHandler())
    handle = swap.getHandler()
    del swap
    gc.collect()
    assert copy.NPV() == value and adopted.NPV() == value
    assert copy.getInstance() is copy
    del copy, adopted
    gc.collect()
    with pytest.raises(ValueError, match="Invalid handler in MVanillaSwap::MVanillaSwap \\(swap\\)"):
        kez.MVanillaSwap(handle)
    with pytest.raises(ValueError, match="MVanillaSwap pointer is null"):
        kez.MVanillaSwap(None)
    with pytest.raises(ValueError, match="expected VanillaSwap\\*, registered as class kez::YieldCurve"):
        kez.MVanillaSwap(market["curve"].getHandler())


def test_figures(market):
    swap = tenor_swap(market)
    assert swap.PNL(REF, REF) == 0.0
    deltas = json.loads(swap.FrtbGirrDeltas())
    assert len(deltas) == 10 and swap.FrtbGirrDeltas() == swap.FrtbGirrDeltas(1.0)
    assert json.loads(swap.FrtbGirrDeltas(2.0)) == pytest.approx([2 * d for d in deltas], rel=1e-12, abs=1e-9)
    assert swap.ValuationDayCF() == 0.0
    # Receiving fixed: the fixed leg's payments are positive, the floating leg's negative, netting
    # to roughly (coupon - forward) x notional x 5 years.
    assert 0 < swap.CF() < 0.01 * 1e6 * 5
    assert swap.Annuity() != 0 and swap.PVBP() != 0 and swap.DV01() != 0


def test_past_fixings(market):
    fixed = tenor_swap(market, fixings=('["2024-12-31", 45658]', "[0.019,0.021]"))
    assert fixed.NPV() == pytest.approx(tenor_swap(market).NPV(), rel=1e-3)
    with pytest.raises(ValueError, match="pastFixingRates holds 1 rates for 2 pastFixingDates"):
        tenor_swap(market, fixings=('["2024-12-31","2025-01-02"]', "[0.019]"))
    with pytest.raises(ValueError, match="pastFixingDates is not a JSON array"):
        tenor_swap(market, fixings=("2024-12-31", "[0.019]"))


def test_carry_and_roll_forms_agree(market):
    swap = tenor_swap(market)
    h = market["curve"].getHandler()
    curve = kez.MYieldCurve(h)
    one = swap.Carry("3M", h)
    assert swap.Carry("3M", curve) == one
    assert swap.Carry("3M", h, h, h, h) == pytest.approx(one, rel=1e-12)
    assert swap.Carry("3M", curve, curve, curve, curve) == pytest.approx(one, rel=1e-12)
    assert swap.Roll(h, "2025-04-02") == swap.Roll(curve, "2025-04-02")
    assert swap.Roll(h, h, h, h, "2025-04-02") == pytest.approx(swap.Roll(h, "2025-04-02"), rel=1e-12)


def test_carry_refusals(market):
    swap = tenor_swap(market)
    h = market["curve"].getHandler()
    cal = market["calendar"].getHandler()
    empty = kez.MYieldCurve(h)
    empty.Dispose()
    cases = [
        (lambda: swap.Carry("3M", None, h, h, h), ValueError, "MVanillaSwap::Carry: one or more curves are null"),
        (lambda: swap.Roll("3M", h, cal, h, h), RuntimeError,
         "MVanillaSwap::Roll: discountingCurveBaseLeg type error! Expected YieldCurve*"),
        (lambda: swap.Carry("3M", cal), RuntimeError, "MVanillaSwap::Carry: yieldCurve type error! Expected YieldCurve*"),
        (lambda: swap.Carry("3M", empty), ValueError, "MYieldCurve getHandler() returned null"),
        (lambda: swap.Carry("", h), RuntimeError, ""),
    ]
    for call, kind, text in cases:
        with pytest.raises(kind) as error:
            call()
        assert strip_location(error.value).startswith(text)


def test_constructor_handle_checks_in_order(market):
    h = market["curve"].getHandler()
    conv = market["convention"].getHandler()
    cal = market["calendar"].getHandler()
    cases = [
        ((REF, START, "5Y", 1, cal, 0.02, 1e6, -1, -1, h, h, h, cal), "rateConvention type error"),
        ((REF, START, "5Y", 1, conv, 0.02, 1e6, -1, -1, h, h, h, h), "calendar type error"),
        ((REF, START, "5Y", 1, conv, 0.02, 1e6, -1, -1, cal, h, h, h), "calendar type error"),
        ((REF, START, "5Y", 1, conv, 0.02, 1e6, -1, -1, cal, h, h, cal), "fixedDiscountCurve type error"),
        ((REF, START, "5Y", 1, conv, 0.02, 1e6, -1, -1, h, conv, h, cal), "floatEstimationCurve type error"),
        ((REF, START, "5Y", 1, conv, 0.02, 1e6, -1, -1, h, h, None, cal), "floatDiscountCurve type error"),
    ]
    for args, text in cases:
        with pytest.raises(RuntimeError) as error:
            kez.MVanillaSwap(*args)
        assert strip_location(error.value).startswith("MVanillaSwap: " + text)
    with pytest.raises(ValueError, match="^M type pointer is null$"):
        kez.MVanillaSwap(REF, START, "5Y", 1, market["convention"], 0.02, 1e6, market["curve"], market["curve"],
                         market["curve"], None)
    with pytest.raises(RuntimeError, match="Notional must great than zero!"):
        kez.MVanillaSwap(REF, START, "5Y", 1, conv, 0.02, 0.0, -1, -1, h, h, h, cal)


def test_schedule_forms(market):
    cal = market["calendar"].getHandler()
    h = market["curve"].getHandler()
    short = kez.MVanillaSwap(REF, START, "2030-01-03", 0.025, cal, 4, 1, False, 4, 1)
    long = kez.MVanillaSwap(REF, START, "2030-01-03", 0.025, cal, 4, 1, False, 4, 1, h, h, h, h, cal, -99.9, -99.9,
                            1, 0, 1000000.0, "", 0, 0.0, 2, 2, False, False, -1, True, 0, 0, False, 0, 0)
    assert short.GetEndDate() == long.GetEndDate() == "2030/01/03"
    # The fixed leg is paid (direction -1): its 2.5% outweighs the floating leg's 2% forwards.
    assert long.CF() < 0
    for position, name in ((4, "paymentCalendar"), (14, "floatingCalendar"), (10, "fixedLegEstimationdCurve")):
        args = [REF, START, "2030-01-03", 0.025, cal, 4, 1, False, 4, 1, h, h, h, h, cal, -99.9, -99.9, 1, 0,
                1000000.0, "", 0, 0.0, 2, 2, False, False, -1, True, 0, 0, False, 0, 0]
        args[position] = None
        with pytest.raises(ValueError, match=f"MVanillaSwap::MVanillaSwap: {name} is null"):
            kez.MVanillaSwap(*args)
    with pytest.raises(RuntimeError, match="MVanillaSwap: paymentCalendar type error! Expected Calendar\\*"):
        kez.MVanillaSwap(REF, START, "2030-01-03", 0.025, h, 4, 1, False, 4, 1)


def test_leg_columns_by_hand(market):
    swap = tenor_swap(market, fixed=1, floating=2)
    # Annual fixed and semiannual floating payments over five years.
    assert len(json.loads(swap.FixedLegPaymentDates())) == 5
    assert len(json.loads(swap.FloatingLegPaymentDates())) == 10
    days = json.loads(swap.FixedLegAccrDays())
    discount = json.loads(swap.FixedLegDiscountFactors())
    act365 = kez.MDayCounter(1)
    starts, ends = json.loads(swap.FixedLegAccrStartDates()), json.loads(swap.FixedLegAccrEndDates())
    expected = [0.025 * act365.YearFraction(a, b) * 1e6 * df for a, b, df in zip(starts, ends, discount)]
    assert json.loads(swap.FixedLegPVs()) == pytest.approx(expected, rel=1e-12)
    assert days == [kez.MDateFuntion().Date2Long(b) - kez.MDateFuntion().Date2Long(a) for a, b in zip(starts, ends)]
    assert [curve_df(market, d) for d in json.loads(swap.FixedLegPaymentDates())] == pytest.approx(discount,
                                                                                                   rel=1e-12)
    # Numbers in fixed notation with seventeen decimals; an empty column is "[]".
    assert swap.FixedLegAccrRates().startswith("[0.02500000000000000,")
    assert swap.FixedLegResetDates() == "[]"


def curve_df(market, date):
    return market["curve"].DiscountFactor(date)


def test_leg_figures_add_up_to_the_swap(market):
    swap = tenor_swap(market)
    assert swap.FixedLegNPV() == swap.FixedLegCumPV()
    assert swap.FixedLegNPV() + swap.FloatingLegNPV() == pytest.approx(swap.NPV(), rel=1e-12)
    assert swap.FixedLegMarketValue() + swap.FloatingLegMarketValue() == pytest.approx(swap.MarketValue(), rel=1e-12)
    assert swap.FixedLegPremium() + swap.FloatingLegPremium() == pytest.approx(swap.Premium(), rel=1e-12)
    assert swap.FixedLegPV01() + swap.FloatingLegPV01() == pytest.approx(swap.PV01(), rel=1e-12)
    assert swap.FixedLegCumCF() == pytest.approx(sum(json.loads(swap.FixedLegPayments())), rel=1e-12)
    assert swap.CF() == pytest.approx(swap.FixedLegCumCF() + swap.FloatingLegCumCF(), rel=1e-12)
    assert swap.FixedLegCumCF() > 0 > swap.FloatingLegCumCF()
    assert swap.FloatingLegFixInAdvance() in (True, False)
    assert len(json.loads(swap.FloatingLegQuoteTypes())) == len(json.loads(swap.FloatingLegQuoteDates()))


def full_form(market, coupon=0.02, direction=1, payment=None, fixing=None, **kw):
    h = market["curve"].getHandler()
    cal = market["calendar"].getHandler()
    args = [REF, START, "2030-01-03", START, direction, 1e6, coupon, 0.0, cal if payment is None else payment, h,
            4, 2, 1, 4, 2, 1, 4, 2, 1, 4, 2, 1, 4, "3M", 0, h, h, cal if fixing is None else fixing, True, 1, 1]
    return kez.MVanillaSwap(*args, **kw)


def test_full_form(market):
    swap = full_form(market)
    par = swap.MarketParRate()
    assert full_form(market, par).NPV() == pytest.approx(0.0, abs=1e-8 * 1e6)
    assert full_form(market, 0.02, -1).NPV() == pytest.approx(-swap.NPV(), rel=1e-12)
    assert len(json.loads(swap.FixedLegPaymentDates())) == 20
    # Leaving out the defaulted arguments is passing their defaults.
    h = market["curve"].getHandler()
    cal = market["calendar"].getHandler()
    explicit = kez.MVanillaSwap(REF, START, "2030-01-03", START, 1, 1e6, 0.02, 0.0, cal, h, 4, 2, 1, 4, 2, 1, 4, 2,
                                1, 4, 2, 1, 4, "3M", 0, h, h, cal, True, 1, 1, "", "", 3, 0.9, 0, "", 0, 3, 0.0, 0,
                                "", 0, "", "", "", "", "", "", True, False, True, True, True, True, False, True, True,
                                True, 0, 0, True, 366, True, 366, 0)
    assert explicit.NPV() == swap.NPV()
    assert explicit.FixedLegPayments() == swap.FixedLegPayments()
    with pytest.raises(RuntimeError, match="MVanillaSwap: paymentCalendar type error! Expected Calendar\\*"):
        full_form(market, payment=h)
    with pytest.raises(RuntimeError, match="MVanillaSwap: fixingCalendar type error! Expected Calendar\\*"):
        full_form(market, fixing=h)


# SHIBOR3M as the convention table defines it: start lag 1; ModifiedFollowing everywhere; quarterly
# legs; Act365Fixed fixed leg, Act360 floating leg and fixing; no compounding (frequency 4);
# simple-average fixings in advance, one day back, quarterly, ModifiedFollowing; no payment lags.
def shibor3m_full_form(market, coupon, end):
    h = market["curve"].getHandler()
    cal = market["calendar"].getHandler()
    return kez.MVanillaSwap(REF, START, end, START, 1, 1e6, coupon, 0.0, cal, h, 4, 2, 1, 4, 2, 1, 4, 2, 0, 4, 2,
                            0, 4, "3M", 2, h, h, cal, True, 1, 2, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0, "",
                            "", "", "", "", "", True, False, True, True, True, True, False, True, True, True, 0, 0,
                            False, 4, False, 4, 0)


COLUMNS = ["AccrDays", "AccrStartDates", "AccrEndDates", "AccrYearFrac", "AccrRates", "PaymentDates", "Payments",
           "DiscountFactors", "PVs", "CumPVs", "ResetDates", "ResetRates"]


def test_full_form_with_the_convention_values_is_the_convention_swap(market):
    h = market["curve"].getHandler()
    by_convention = kez.MVanillaSwap(REF, START, "2030-01-03", START, 1, market["convention"].getHandler(),
                                     market["calendar"].getHandler(), 0.025, 1e6, -1, -1, h, h, h)
    full = shibor3m_full_form(market, 0.025, "2030-01-03")
    assert full.NPV() == pytest.approx(by_convention.NPV(), rel=1e-12)
    for leg in ("FixedLeg", "FloatingLeg"):
        for column in COLUMNS:
            assert getattr(full, leg + column)() == getattr(by_convention, leg + column)(), leg + column


def test_notional_columns_and_reset_rates(market):
    swap = tenor_swap(market, fixed=1, floating=2)
    # The leg's face values run from the start through each period end; the residuals are per period.
    assert json.loads(swap.FixedLegNotionals()) == [1e6] * 6
    assert json.loads(swap.FloatingLegResidualAmounts()) == [1e6] * 10
    assert json.loads(swap.FixedLegAmortAmounts()) == [0.0] * 5
    assert json.loads(swap.FixedLegInterestPayments()) == pytest.approx(json.loads(swap.FixedLegPayments()))
    dates = '["2025-01-03","2025-02-03",45719]'
    # Simple average (method 2) of the three fixings.
    assert swap.FloatingLegCalResetRate(START, dates, "[0.02,0.03,0.04]", 2) == pytest.approx(0.03, abs=1e-15)
    with pytest.raises(ValueError, match="fixingDates is not a JSON array"):
        swap.FloatingLegCalResetRate(START, "2025-01-03", "[0.02]", 2)
    with pytest.raises(RuntimeError, match="must be a JSON array"):
        swap.FloatingLegCalResetRate(START, dates, "0.02", 2)
