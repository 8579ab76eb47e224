"""The set-up the option sweeps share: QuantLib's Black-Scholes-Merton process on flat continuous
rates and a flat volatility (Act/365 Fixed from the evaluation date), and the library's digital option
in its dated form with the terms those sweeps vary."""
import datetime

import QuantLib as ql

import kez


def ql_date(d):
    return ql.Date(d.day, d.month, d.year)


def flat_process(today, spot, rd, rf, vol):
    """(QuantLib today, process): the evaluation date set to today (a datetime.date), the domestic rate
    rd discounting, the foreign rate rf as the dividend yield."""
    when = ql_date(today)
    ql.Settings.instance().evaluationDate = when
    dc = ql.Actual365Fixed()
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(spot)), ql.YieldTermStructureHandle(ql.FlatForward(when, rf, dc)),
        ql.YieldTermStructureHandle(ql.FlatForward(when, rd, dc)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(when, ql.NullCalendar(), vol, dc)))
    return when, process


def kez_digital(reference, code, spot, strike, vol, expiry, rd, rf, *, buy_sell=1, delivery=None, notional=1e6,
                premium_date="", method=1, barrier=0.0, calendar=None):
    """MDigitalOption(reference, digitalType code, buySell, spot, strike, vol, expiry, delivery, rd, rf,
    premiumDate, notional, calendar, 1, method, barrier, 0, 0); dates are datetime.date, the delivery the
    expiry unless given."""
    text = lambda d: d.isoformat() if isinstance(d, datetime.date) else d
    calendar = calendar or kez.MCalendar()
    return kez.MDigitalOption(text(reference), code, buy_sell, spot, strike, vol, text(expiry),
                              text(delivery or expiry), rd, rf, text(premium_date), notional, calendar.getHandler(),
                              1, method, barrier, 0.0, 0.0)
