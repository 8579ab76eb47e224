"""A cap priced on price volatilities reads the stripping's price volatilities: its caplets run Black
on the forward bond price, where the yield volatility used to be fed in and priced the README's
5Y cap at 21.7 million on a 10 million notional."""
import pytest
import QuantLib as ql

import kez
from rates_market import REF, black, calendar, days, flat_curve, stripping

SPOT, STRIKE, NOTIONAL, QUARTERLY, ACT365 = "2025-01-17", 0.03, 1e6, 4, 1
ACT_ACT = ql.ActualActual(ql.ActualActual.ISDA)


@pytest.fixture(scope="module")
def market():
    c, cal = flat_curve(), calendar()
    yield {"curve": c, "calendar": cal, "stripping": stripping(c, cal)}
    cal.Dispose()


def cap(m, price_volatility):
    return kez.MCapFloor(1, REF, SPOT, "2Y", QUARTERLY, STRIKE, 0, price_volatility, m["curve"].getHandler(),
                         m["stripping"].getHandler(), 0, ACT365, NOTIONAL, m["calendar"].getHandler())


def iso(text):
    return text.replace("/", "-")


def ql_date(text):
    y, mth, d = map(int, iso(text).split("-"))
    return ql.Date(d, mth, y)


def test_price_volatility_caplets_are_black_puts_on_the_bond_price_at_price_volatility(market):
    """Each caplet, paid in arrears: DF(start) x N / PK x Black put on PF at strike PK (the bond option
    pays at the period start what the rate payoff pays at the end), volatility the
    stripping's price volatility at the caplet's start; F the simple ActActISDA forward of the
    curve, PF = 1 / (1 + tau F), PK = 1 / (1 + tau K), tau Act/365F, T = days / 365."""
    c, s, capfloor = market["curve"], market["stripping"], cap(market, True)
    expected = 0.0
    for i in range(capfloor.GetNumCaplets()):
        caplet = kez.MCapletFloorlet(capfloor.GetCaplet(i))
        start, end = iso(caplet.CalcStartDate()), iso(caplet.CalcEndDate())
        forward = (c.DiscountFactor(start) / c.DiscountFactor(end) - 1.0) / ACT_ACT.yearFraction(
            ql_date(start), ql_date(end))
        tau = days(start, end) / 365.0
        pf, pk = 1.0 / (1.0 + tau * forward), 1.0 / (1.0 + tau * STRIKE)
        sigma = s.PriceVolAtTandK(start, STRIKE)
        expected += c.DiscountFactor(start) * NOTIONAL / pk * black(pf, pk, sigma, days(REF, start) / 365.0, sign=-1)
    assert capfloor.Price() == pytest.approx(expected, rel=1e-10)


def test_price_and_yield_volatility_caps_agree_up_to_the_model(market):
    # Lognormal bond prices and lognormal rates differ by little at the money; the yield volatility
    # fed to the bond-price kernel made the price-volatility cap some hundred times dearer.
    assert cap(market, True).Price() == pytest.approx(cap(market, False).Price(), rel=0.05)
