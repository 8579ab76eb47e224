"""A short tour of the kez Python module: holiday calendars, date rolling, schedules and year fractions.

Run from a build:  PYTHONPATH=build/python python3 examples/demo.py
"""
import json
import math
import os

import kez

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
HOLIDAYS = os.path.join(ROOT, "data", "Holidays.txt")

ROLL_RULES = {"Following": 0, "Preceding": 1, "ModifiedFollowing": 2, "ModifiedPreceding": 3}
QUARTERLY, SEMIANNUAL = 4, 2


def section(title):
    print()
    print(title)
    print("-" * len(title))


def walkthrough():
    """The steps of the README's Python walkthrough: a curve from deposits and swaps, a swap on it, a bond
    price and yield, and a cap on stripped volatilities."""
    section("README walkthrough")
    ACT360, ACT365, ANNUAL, QUARTERLY, MODIFIED_FOLLOWING = 0, 1, 1, 4, 2
    usd = kez.MCalendar('["USD"]', HOLIDAYS, True)
    trade, spot = "2025-01-15", "2025-01-17"
    deposits = kez.MDiroCurveData(2, ACT360, trade, '["1M","3M","6M"]', "[0.0430,0.0432,0.0428]", "", "",
                                  usd.getHandler())
    swap_ends = ["2027-01-19", "2028-01-18", "2030-01-17", "2032-01-20", "2035-01-17"]
    swaps = kez.MVanillaSwapCurveData(1, trade, spot, json.dumps(swap_ends), json.dumps([ANNUAL] * 5),
                                      "[0.0405,0.0398,0.0395,0.0399,0.0408]", ACT365, ACT360, "", "",
                                      usd.getHandler(), MODIFIED_FOLLOWING, False, 0)
    quotes = kez.MCalibrationSet()
    quotes.addData(deposits)
    quotes.addData(swaps)
    quotes.addEnd()
    curve = kez.MSwapCurve(trade, quotes, 1, 2, ACT365)
    print(f"5Y discount factor  {curve.DiscountFactor('2030-01-15'):.6f}, zero rate {curve.ZeroRate('2030-01-15'):.4%}")

    swap = kez.MVanillaSwap(trade, spot, "5Y", 1, kez.MRateConvention("SOFR"), 0.04, 10_000_000,
                            curve, curve, curve, usd)
    print(f"5Y swap receiving 4% on 10m: NPV {swap.NPV():,.2f}, par rate {swap.MarketParRate():.4%}, "
          f"DV01 {swap.DV01():,.2f}")

    bond = kez.MBond("2025-01-17", "2030-01-17", ANNUAL, 0.04, 3, "2025-01-17", 100.0, ACT365)
    price = bond.DirtyPriceFromYieldCHN(0.041, True)
    low, high = 0.0, 0.2
    for _ in range(60):
        mid = (low + high) / 2
        low, high = (mid, high) if bond.DirtyPriceFromYieldCHN(mid, True) > price else (low, mid)
    print(f"5Y 4% bond: price {price:.6f} at 4.1%, yield back {mid:.6%}, duration {bond.DurationCHN(mid):.4f}")

    strikes = [0.03, 0.035, 0.04, 0.045, 0.05]
    terms = ["1Y", "2Y", "3Y", "5Y", "7Y", "10Y"]
    vols = [[round(0.20 + 40 * (k - 0.04) ** 2 - 0.003 * j, 5) for j in range(len(terms))] for k in strikes]
    stripped = kez.MCapVolStripping(trade, "2D", "2D", "3M", json.dumps(strikes), json.dumps(terms),
                                    json.dumps(vols), curve.getHandler(), curve.getHandler(), usd.getHandler(),
                                    ACT360, 0, 0, 0, 2, 0, 0)
    cap = kez.MCapFloor(1, trade, spot, "5Y", QUARTERLY, 0.04, 0, False, curve.getHandler(),
                        stripped.getHandler(), 0, ACT360, 10_000_000, usd.getHandler())
    print(f"2Y caplet vol at 4% {stripped.YieldVolAtTandK('2027-01-15', 0.04):.4%}, 5Y 4% cap on 10m {cap.Price():,.2f}")
    usd.Dispose()


def main():
    walkthrough()
    # A calendar of the New York and London centres, read from the sample holiday file.
    calendar = kez.MCalendar('["USD","GBP"]', HOLIDAYS, True)
    section("Calendar")
    print(f"centres             {calendar.GetCalendarCodes()}")
    print(f"USD holidays        {calendar.GetHolidayCount('USD')}")
    print(f"GBP holidays        {calendar.GetHolidayCount('GBP')}")
    for day in ("2025-07-04", "2025-08-25", "2025-12-26"):
        open_in = [c for c in ("USD", "GBP") if calendar.IsBusinessDay(day, c)]
        print(f"{day}          open in {', '.join(open_in) or 'neither'}")

    section("Rolling 2025-07-04 (Independence Day, a Friday) in New York")
    for name, rule in ROLL_RULES.items():
        print(f"{name:<20}{calendar.Adjust('2025-07-04', rule, 'USD')}")
    print(f"{'07-03 +1 bus. day':<20}{calendar.AddBusinessDays('2025-07-03', 1, 'USD')}")
    print(f"{'06-04 +1M unadj.':<20}{calendar.AddPeriod('2025-06-04', '1M', 'USD')}")
    print(f"{'06-04 +1M follow.':<20}{calendar.AddPeriod('2025-06-04', '1M', 0, False, False, 'USD')}")
    print(f"{'12-23 FX spot T+2':<20}{calendar.ValueDate('2025-12-23', True, 'USD,GBP')}")

    section("Quarterly schedule 2025-01-15 to 2026-01-15, modified following on USD+GBP")
    schedule = kez.MSchedule("2025-01-15", "2026-01-15", QUARTERLY, calendar, ROLL_RULES["ModifiedFollowing"],
                             False, False, False, False, True, True, "", False)
    dates = json.loads(schedule.dates())
    times = json.loads(schedule.asTimes("2025-01-15"))
    counters = {name: kez.MDayCounter(name) for name in ("Act360", "Act365Fixed", "Thirty360", "ActActISDA")}
    fractions = {name: json.loads(dc.YearFraction(schedule)) for name, dc in counters.items()}
    print(f"{'date':<12}{'t (years)':>10}" + "".join(f"{name:>13}" for name in counters))
    for i, (date, t) in enumerate(zip(dates, times)):
        row = "".join(f"{fractions[name][i - 1]:>13.6f}" if i else f"{'':>13}" for name in counters)
        print(f"{date:<12}{t:>10.4f}{row}")
    totals = "".join(f"{sum(fractions[name]):>13.6f}" for name in counters)
    print(f"{'total':<22}{totals}")

    section("Year fractions and back")
    act365 = counters["Act365Fixed"]
    print(f"2025-01-15 -> 2025-07-15 under Act365Fixed: {act365.YearFraction('2025-01-15', '2025-07-15'):.6f}")
    print(f"2025-01-15 + 0.5y under Act365Fixed:        {act365.YearFractionToDate('2025-01-15', 0.5)}")

    section("Date helpers")
    functions = kez.MDateFuntion()
    print(f"serial of 2025-01-15  {functions.Date2Long('2025-01-15')}")
    print(f"15/01/2025 as text    {functions.Date2Str('15/01/2025')}")
    print(f"2025-01-15 + 30 days  {functions.Add('2025-01-15', 30)}")

    section("Bad input is reported, not fatal")
    for label, call in [
        ("malformed JSON dates", lambda: kez.MSchedule('["2025/01/15",')),
        ("unknown roll rule", lambda: calendar.Adjust("2025-07-04", 42)),
        ("impossible date", lambda: calendar.IsBusinessDay("2025-02-30", "USD")),
    ]:
        try:
            call()
        except (RuntimeError, ValueError) as error:
            print(f"{label:<22}{type(error).__name__}: {str(error)[:70]}")

    calendar.Dispose()

    # A US dollar swap curve built from deposits and par swap quotes, then asked for discount factors,
    # par swap rates and the carry and roll-down of par swaps.
    section("Swap curve from deposits and par swaps")
    usd = kez.MCalendar('["USD"]', HOLIDAYS, True)
    trade, spot = "2025-01-15", "2025-01-17"
    act360, act365, annual = 0, 1, 1
    deposits = kez.MDiroCurveData(2, act360, trade, '["1M","3M","6M"]', "[0.0430,0.0432,0.0428]", "", "",
                                  usd.getHandler())
    swap_ends = ["2027-01-19", "2028-01-18", "2030-01-17", "2032-01-20", "2035-01-17"]
    swap_quotes = [0.0405, 0.0398, 0.0395, 0.0399, 0.0408]
    swaps = kez.MVanillaSwapCurveData(1, trade, spot, json.dumps(swap_ends), json.dumps([annual] * len(swap_ends)),
                                      json.dumps(swap_quotes), act365, act360, "", "", usd.getHandler(),
                                      ROLL_RULES["ModifiedFollowing"], False, 0)
    quotes = kez.MCalibrationSet()
    quotes.addData(deposits)
    quotes.addData(swaps)
    quotes.addEnd()
    print(f"instruments         {quotes.InstrumentCount()} (3 deposits, {len(swap_ends)} swaps)")
    curve = kez.MSwapCurve(trade, quotes, 1, 2, act365)
    print(f"reference date      {curve.GetRefDate()}")
    print(f"{'date':<12}{'discount':>10}{'zero (cc)':>11}")
    for date in ("2025-07-15", "2026-01-15", "2027-01-15", "2030-01-15", "2035-01-15"):
        print(f"{date:<12}{curve.DiscountFactor(date):>10.6f}{curve.ZeroRate(date):>11.4%}")
    # The quotes of these swaps compound continuously over each annual period (coupon exp(q t) - 1);
    # the curve's par swap rate is the simple annual rate, so each swap reprices at exp(q) - 1.
    print(f"{'swap':<18}{'quote':>9}{'exp(q)-1':>10}{'par rate':>10}")
    for end, quote in zip(swap_ends, swap_quotes):
        par = curve.ParSwapRate(annual, spot, end, act365)
        print(f"{spot[:4]}-01-17 -> {end[:4]}  {quote:>8.4%}{math.expm1(quote):>10.4%}{par:>10.4%}")
    print(f"{'tenor':<12}{'par':>10}{'carry 1Y':>11}{'roll 1Y':>11}")
    for tenor in ("2Y", "5Y", "10Y"):
        par = curve.ParSwapRate(spot, tenor)
        carry = curve.Carry(act365, annual, "1Y", tenor)
        roll = curve.Roll(act365, annual, "1Y", tenor)
        print(f"{tenor:<12}{par:>10.4%}{carry * 1e4:>9.2f}bp{roll * 1e4:>9.2f}bp")
    usd.Dispose()

    # A five-year swap on the SHIBOR 3M convention priced on a swap curve, and FX forward outrights
    # from forward points.
    section("Vanilla swap on its swap curve")
    cny = kez.MCalendar('["USD"]', HOLIDAYS, True)
    spots = json.dumps(["2025-01-03"] * 4)
    cny_curve = kez.MSwapCurve("2025-01-02", 0, 2, 1, 1, 1, cny, 0, spots,
                               '["2026-01-05","2027-01-04","2030-01-03","2035-01-03"]',
                               "[0.0180,0.0185,0.0195,0.0210]", "[4,4,4,4]", "[4,4,4,4]", "", "")
    shibor = kez.MRateConvention("SHIBOR3M")
    swap = kez.MVanillaSwap("2025-01-02", "2025-01-03", "5Y", 1, shibor, 0.0200, 10_000_000, cny_curve, cny_curve,
                            cny_curve, cny)
    print(f"receive 2.00% fixed on 10m, {swap.GetStartDate()} to {swap.GetEndDate()}")
    print(f"NPV                 {swap.NPV():,.2f}")
    print(f"par rate            {swap.MarketParRate():.4%}")
    print(f"DV01                {swap.DV01():,.2f}")
    print(f"{'fixed payment':<14}{'amount':>14}{'discount':>11}")
    rows = list(zip(json.loads(swap.FixedLegPaymentDates()), json.loads(swap.FixedLegPayments()),
                    json.loads(swap.FixedLegDiscountFactors())))
    for date, amount, df in rows[:4] + rows[-1:]:
        print(f"{date:<14}{amount:>14,.2f}{df:>11.6f}")

    section("FX forward outrights from forward points")
    points = kez.MFXForwardPointsCurve("2025-01-02", '["1M","3M","6M","1Y"]', "[-90,-260,-520,-1010]", 7.30, 2,
                                       cny.getHandler(), "USD/CNY")
    print(f"USD/CNY spot {points.GetSpot():.4f} on {points.GetSpotDate()}")
    for date in ("2025-02-06", "2025-04-07", "2025-07-07", "2026-01-06"):
        print(f"{date:<14}points {points.FXForwardPoints(date):>9.2f}   outright {points.FXForwardOutright(date):.4f}")
    implied = kez.MFXForwardPointsCurve.ImpliedForward("USD/CNY", 0.045, 0.018, 7.30, "2025-01-06", "2026-01-06")
    print(f"1Y outright implied by 4.5% USD and 1.8% CNY: {implied:.4f}")
    cny.Dispose()

    # Caplet volatilities stripped from a cap quote grid and a cap priced on them; then a swaption
    # cube and a Black-76 swaption on a forward-starting swap.
    section("Stripped cap and swaption")
    usd = kez.MCalendar("", "USD", "[]")
    pillars = json.dumps([f"{year}-01-15" for year in range(2026, 2041)])
    flat = kez.MYieldCurve("2025-01-15", pillars, json.dumps([0.03] * 15), 366, 1, 2)
    strikes = [0.02, 0.025, 0.03, 0.035, 0.04]
    terms = ["1Y", "2Y", "3Y", "5Y", "7Y", "10Y"]
    grid = [[round(0.20 + 40 * (k - 0.03) ** 2 - 0.003 * j, 5) for j in range(len(terms))] for k in strikes]
    stripped = kez.MCapVolStripping("2025-01-15", "2D", "2D", "3M", json.dumps(strikes), json.dumps(terms),
                                    json.dumps(grid), flat.getHandler(), flat.getHandler(), usd.getHandler(), 1, 0, 0,
                                    0, 2, 0, 0)
    print(f"{'caplet expiry':<15}" + "".join(f"{k:>8.2%}" for k in strikes))
    for date in ("2026-01-15", "2028-01-15", "2030-01-15", "2034-07-15"):
        print(f"{date:<15}" + "".join(f"{stripped.YieldVolAtTandK(date, k):>8.2%}" for k in strikes))
    cap = kez.MCapFloor(1, "2025-01-17", "2025-01-17", "5Y", 4, 0.03, 0, False, flat, stripped.getHandler(), 0, 1,
                        10_000_000, usd)
    floor = kez.MCapFloor(0, "2025-01-17", "2025-01-17", "5Y", 4, 0.03, 0, False, flat, stripped.getHandler(), 0,
                          1, 10_000_000, usd)
    print(f"5Y quarterly 3% cap on 10m: {cap.GetNumCaplets()} caplets, price {cap.Price():,.2f}; "
          f"floor {floor.Price():,.2f}")
    print(f"{'caplet':<8}{'start':<12}{'end':<12}{'price':>12}{'fwd delta':>11}")
    for index in (0, 1, cap.GetNumCaplets() - 1):
        piece = kez.MCapletFloorlet(cap.GetCaplet(index))
        print(f"{index:<8}{piece.CalcStartDate():<12}{piece.CalcEndDate():<12}{piece.Price():>12,.2f}"
              f"{piece.FwdDelta():>11.4f}")

    labels = [f"{e} X {m}" for e in ("1Y", "2Y", "5Y") for m in ("2Y", "5Y", "10Y")]
    cube = kez.MSwaptionCube("2025-01-15", json.dumps(labels), "[-100,-50,0,50,100]",
                             json.dumps([[22, 21, 20, 20.5, 21.5]] * 9), '["1Y","2Y","5Y"]', '["2Y","5Y","10Y"]',
                             "[[18,18,17],[19,18,17],[18,17,16]]", True, 0, 2, 1, usd.getHandler(), 1, 4, 4,
                             flat.getHandler())
    forward = cube.atmStrike("2026-01-15", "5Y", True)
    print(f"1Y x 5Y forward swap rate {forward:.4%}; vols (%) at spreads -100..100bp: " +
          " ".join(f"{cube.getVol(forward + s / 1e4, '2026-01-15', '5Y', True):.2f}" for s in (-100, -50, 0, 50, 100)))
    cnh = kez.MCalendar("", "CNY", '["2025/01/01","2025/10/01"]')
    swap_curve = kez.MSwapCurve("2025-01-02", 0, 2, 1, 1, 1, cnh, 0, json.dumps(["2025-01-03"] * 4),
                                '["2026-01-03","2027-01-03","2030-01-03","2035-01-03"]', "[0.02,0.022,0.025,0.03]",
                                "[4,4,4,4]", "[4,4,4,4]", "", "")
    forward_swap = kez.MVanillaSwap("2025-01-02", "2026-01-05", "5Y", -1, shibor.getHandler(), 0.028, 10_000_000, -1,
                                    -1, swap_curve.getHandler(), swap_curve.getHandler(), swap_curve.getHandler(),
                                    cnh.getHandler(), False)
    payer, receiver = (kez.MBlack76Swaption(forward_swap, "2026-01-02", 0.25, "2025-01-03", 0, side, float("nan"),
                                            0, 10_000_000, swap_curve, swap_curve) for side in (-1, 1))
    print(f"1Y x 5Y at 2.80%, 25% vol, per unit of notional: payer {payer.Price():.6f}, receiver "
          f"{receiver.Price():.6f}; par rate {forward_swap.MarketParRate():.4%}")
    print(f"payer on 10m: NPV {payer.NPV():,.2f}, vega {payer.Vega():,.2f}, delta {payer.Delta():,.2f}")
    cnh.Dispose()
    usd.Dispose()

    # A USD fixed against CNY SHIBOR 3M cross-currency swap, built from two leg descriptions and the
    # USD/CNY forward points, valued in both currencies; and a SHIBOR basis swap at a 5bp margin.
    section("Cross-currency and basis swaps")
    calendar = kez.MCalendar('["USD"]', HOLIDAYS, True)
    zeros = lambda rate: kez.MYieldCurve("2025-01-02", '["1Y","3Y","5Y","10Y"]', json.dumps([rate] * 4), 2,
                                         calendar, 1, "")
    usd_curve, cny_curve = zeros(0.042), zeros(0.019)
    usd_fixed = kez.MCurrencySwapLeg(0.0400, "SOFR", usd_curve.getHandler(), calendar.getHandler(), 4)
    cny_float = kez.MCurrencySwapLeg("SHIBOR3M", cny_curve.getHandler(), cny_curve.getHandler(),
                                     calendar.getHandler())
    fx_points = kez.MFXForwardPointsCurve("2025-01-02", '["1M","1Y","3Y","5Y"]', "[-90,-1010,-2900,-4700]", 7.30,
                                          2, calendar.getHandler(), "USD/CNY")
    xccy = kez.MXCurrencySwap("2025-01-02", "2025-01-06", "2028-01-06", 10_000_000, usd_fixed, cny_float, 1,
                              7.30, fx_points, True, True)
    print("receive 4.00% USD on 10m against SHIBOR 3M on CNY 73m, principal exchanged, 3 years")
    print(f"NPV in CNY          {xccy.NPV(True):,.2f}")
    print(f"NPV in USD          {xccy.NPV(False):,.2f}")
    print(f"USD par coupon      {xccy.ParCoupon(True):.4%}")
    shibor_conv = kez.MRateConvention("SHIBOR3M")
    c = cny_curve.getHandler()
    conv = shibor_conv.getHandler()
    basis_swap = kez.MBasisSwap("2025-01-02", "2025-01-03", "5Y", conv, conv, c, c, c, c, calendar.getHandler(),
                                10_000_000, 0.0005)
    print(f"5Y SHIBOR basis swap paying 5bp on 10m: NPV {basis_swap.NPV():,.2f}")
    calendar.Dispose()

    # A bond curve bootstrapped from bond yields and read as a spread over a flat government curve; a
    # credit curve from CDS quotes; and a plain two-year bond priced from its yield.
    section("Bond spread and credit curves")
    govt = kez.MYieldCurve("2025/01/06", json.dumps([f"{2025 + k}/01/06" for k in (1, 2, 3, 5, 10)]),
                           json.dumps([0.025] * 5), 366, 1, 2)
    bond_maturities = [f"{2025 + k}/01/06" for k in (1, 2, 3, 5)]
    bond_curve = kez.MBondCurve("2025/01/06", 0, 2, 6, json.dumps(bond_maturities), "[1,1,1,1]",
                                "[0.025,0.03,0.035,0.04]", "[0.028,0.032,0.036,0.042]", True, "[]", "[]", None)
    spread = kez.MBondSpreadCurve(govt, "2025/01/06", bond_curve)
    zero_spreads = json.loads(spread.zeroSpreads(json.dumps(bond_maturities)))
    print("bond curve over a flat 2.5% curve: " + ", ".join(
        f"{d} zero {bond_curve.ZeroRate(d):.4%} spread {s:.1f}bp" for d, s in zip(bond_maturities, zero_spreads)))
    credit = kez.MCreditCurve("2025/01/06", '{"1Y":86.88,"2Y":99.62,"3Y":108.35,"5Y":125.0}', govt, 0.4, 3, 2)
    print("credit curve, 40% recovery: " + ", ".join(
        f"{t}Y survival {credit.NoDefaultProbability(float(t)):.4f} hazard {credit.HazardRate(float(t)):.4%}"
        for t in (1, 3, 5)))
    two_year = kez.MBond("2025/01/06", "2027/01/06", 1, 0.03, 3, "2025/01/06", 100.0, 1)
    print(f"2Y 3% annual bond at a 3.2% yield: dirty price {two_year.DirtyPriceFromYieldCHN(0.032, True):.6f}, "
          f"duration {two_year.DurationCHN(0.032):.4f}, next coupon {two_year.NextCouponDate()}")

    # A semiannual fixed-rate bond priced from its yield and on the bond curve, and an amortising bond
    # repaying a quarter, a quarter and a half of its face, its coupon reset to 4.5% after a year.
    section("Fixed-rate and amortising bonds")
    bond = kez.MFixedRateBond(kez.MCalendar(), "2025/03/17", "2030/01/15", 2, 0.035, 1)
    clean = bond.CleanPriceFromYieldCHN(0.031, True, 0)
    print(f"4.8Y 3.5% semiannual bond at 3.1%: dirty {bond.DirtyPriceFromYieldCHN(0.031, True):.6f}, clean {clean:.6f}, "
          f"accrued {bond.AccruedInterestCHN():.6f}, modified duration {bond.MDurationCHN(0.031):.4f}, "
          f"PVBP {bond.PVBPCHN(0.031):.6f}, yield back {bond.YieldFromCleanPriceCHN(clean, True):.6%}")
    print(f"  on the bond curve: price {bond.Price(bond_curve.getHandler()):.6f}, "
          f"Z-spread at 3.1% {bond.ZSpread(0.031, govt) * 1e4:.1f}bp over the flat curve")
    amortising = kez.MAmortizingBond("2025/01/15", "2028/01/15", "2025/01/15", 1, 0.04, 1, 100.0,
                                     "2026/01/15:0.25;2027/01/15:0.25;2028/01/15:0.5", "2026/01/15:0.045")
    print(f"3Y amortising bond {amortising.PrincipalSchedule()}: principal {amortising.PrincipalPayments()}, "
          f"interest {json.loads(amortising.InterestPayments())}, dirty price at 4.2% "
          f"{amortising.DirtyPriceFromYieldCHN(0.042, True):.6f}")
    # The semiannual bond as a position: valued from its market yield, with its spreads over the flat
    # curve and a day's carry (the bond's face is 100, so amounts are per 100).
    position = kez.BondAdapter(bond, "CIB-250001-IB", "T1")
    position.setMarketYieldFromTrade(0.031)
    position.SetBenchmarkCurve(govt)
    figures = {r.metric_name: r.value for r in position.calculateValuationMetrics() if r.bucket_spec.isTotal()}
    carry = {r.metric_name: r.value for r in position.calculateCarryMetrics()}
    print(f"  as a position: dirty {figures['DIRTY_PRICE']:.6f}, yield {figures['YIELD']:.2f}%, PV "
          f"{figures['PV']:.6f}, Z spread {figures['Z_SPREAD']:.1f}bp, coupon income {carry['COUPON_INCOME']:.6f} per day")

    # Funding: a 30-day repo on the two-year bond and a two-year total-return swap on a bond.
    section("Repo and bond total-return swap")
    repo_calendar = kez.MCalendar()
    repo = kez.MRepurchaseProduct("2025/01/16", "2025/01/06", "2025/02/05", 0.018, 0.03, 1, 1e7, 0, 0.0, two_year,
                                  101.25, 1, repo_calendar, 0)
    print(f"repo at 1.8% on 10m face at 101.25: start {repo.StartNominal():,.2f}, end {repo.EndNominal():,.2f}, "
          f"interest {repo.Interest():,.2f}, accrued at {repo.ValueDate()} {repo.Accrual():,.2f}")
    bond_trs = kez.MBondTRS("B1", 1e7, None, "2025/01/15", "2027/01/15", 0.995, 0.012, 0.025, 2, None, 1, 0.02, 1,
                            None)
    trs_curve = kez.MYieldCurve("2025/01/15", json.dumps([f"{2025 + k}/01/15" for k in (1, 2, 3, 5)]),
                                json.dumps([0.02] * 4), 366, 1, 2)
    print(f"bond TRS on 10m at 99.5 + 1.2 accrued: premium {bond_trs.getInitialPremium():,.2f}, "
          f"value {bond_trs.Price(trs_curve):,.2f}, par funding rate {bond_trs.MarketParRate(trs_curve):.4%}, "
          f"coupons {bond_trs.getCouponCashflowsJson()}")

    # FX volatility: a USD/CNY surface from quote texts, its 25-delta strikes and a few volatilities.
    section("FX volatility surface")
    fx_calendar = kez.MCalendar()
    pillars = json.dumps([f"{2025 + k}-01-15" for k in (1, 2, 5, 10)])
    usd = kez.MYieldCurve("2025-01-15", pillars, json.dumps([0.045] * 4), 366, 1, 2)
    cny = kez.MYieldCurve("2025-01-15", pillars, json.dumps([0.02] * 4), 366, 1, 2)
    points = kez.MFXForwardPointsCurve("2025-01-15", '["1M","3M","6M","1Y","2Y"]', json.dumps([-1800.0] * 5), 7.10,
                                       2, fx_calendar.getHandler(), "USD/CNY", 10000.0)
    surface = kez.MFXVolSurface("2025-01-15", 7.10, '["3M","1Y"]', '["ATM","25RR","25BF","10RR","10BF"]',
                                "0.095,0.015,0.004,0.028,0.014;0.10,0.02,0.005,0.035,0.018", usd, cny, fx_calendar,
                                0, 0, 0, points, False, False, "", 1, "USD/CNY", 2)
    for tenor, expiry in (("3M", "2025-04-15"), ("1Y", "2026-01-15")):
        put, call = surface.GetStrike("25P", tenor), surface.GetStrike("25C", tenor)
        print(f"{tenor}: 25-delta put strike {put:.4f} at {surface.GetVolatility(put, expiry):.4%}, "
              f"25-delta call strike {call:.4f} at {surface.GetVolatility(call, expiry):.4%}")
    print(f"1Y forward {surface.GetForward('2026-01-15'):.6f}, ATM strike {surface.GetStrike('ATM', '2026-01-15'):.4f}, "
          f"volatility at 7.00 {surface.GetVolatility(7.0, '2026-01-15'):.4%}")


    # FX forwards and a target-redemption forward.
    section("FX forwards and a target-redemption forward")
    plain = kez.MFXForward(1.10, 1.00, 0.03, 0.01, 0.0, 0.5, 0.5, 2)
    print(f"6M forward from rates: forward {plain.GetForward():.10f}, price {plain.Price():.10f}, PV {plain.PV():.10f}")
    points_forward = kez.EMFXForward(7.10, 250, 7.0, "2025-01-15", "2025-07-15", 1, 1e6, None, 1, 0.02, 0.04,
                                     "USD/CNY")
    print(f"USD/CNY 6M bought at 7.00 with spot 7.10 + 250 points: market value {points_forward.MarketValue():,.2f}, "
          f"PV {points_forward.PV():,.6f}")
    tarf = kez.MTargetRedemptionForward(100, 98, 5, 2, -1, "[0.1,0.2,0.3]", "[0.1,0.2,0.3]", "[0,0,0]", "[0,0,0]",
                                        "[0,0,0]", 0, 1.0, 0)
    print(f"TARF sold at 98 on a still 100, target 5, three fixings: price {tarf.Price():.6f}")

    # Options from Python: a vanilla call on explicit numbers and on the FX surface, a barrier and a digital.
    section("Vanilla, barrier and digital options")
    call = kez.MVanillaOption(0, 100, 0.2, 1, 1, 0.05, 0.02, 100, 1, 1e6)
    print(f"1Y call, strike 100, spot 100, 20% vol, rd 5%, rf 2%, bought on 1m: price {call.Price():,.2f}, "
          f"unit {call.Price(1, False):.6f}, delta {call.Delta(True, False):.6f}, forward {call.GetForward():.6f}")
    fx_call = kez.MVanillaOption(0, "2025-01-15", "2026-01-15", "2026-01-19", 7.0, surface, "", 1, float("nan"),
                                 float("nan"), float("nan"), float("nan"), float("nan"), 0.0, fx_calendar)
    print(f"USD/CNY 1Y call at 7.00 on the surface: vol {fx_call.GetVol():.4%}, unit price {fx_call.Price(False):.6f}")
    barrier = kez.MVanillaBarriers(0, 3, "2025-01-02", 100, 1, "2026-01-02", "2026-01-02", 90, 95, 0.05, 0.02, 0.2,
                                   1e6, 0.0, 1, 0, 0.0, 0.0, 0.0, 0.5826, True, fx_calendar.getHandler(), 1,
                                   "2025-01-02", 10000)
    print(f"down-and-out call, strike 90, barrier 95, on 1m: price {barrier.Price():,.2f}, "
          f"delta {barrier.Delta(True, False):.6f}")
    digital = kez.MDigitalOption("2025-01-02", 1, 1, 100, 100, 0.2, "2026-01-02", "2026-01-02", 0.05, 0.02,
                                 "2025-01-02", 1e6, fx_calendar.getHandler(), 1, 1, 0, 0, 0)
    print(f"cash-or-nothing call paying 1m above 100: price {digital.Price():,.2f}; one unit in closed form "
          f"{kez.MDigitals.dCashOrNothingCall(100, 100, 1, 0.05, 0.02, 0.2, 1, 1):.6f}")


if __name__ == "__main__":
    main()
