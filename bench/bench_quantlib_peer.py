"""The peer library's (QuantLib, the Python wheel) times for the operations whose targets are set
against it, run by hand beside the Google Benchmark program that times ours (build/bench/kez_bench):

    python3 bench/bench_quantlib_peer.py [--repeat N] [--filter TEXT]

Each case mirrors the inputs of a benchmark of ours (its bench/bench_<topic>.cpp file named in the
case) as closely as the peer allows. The peer is reached through its own wrapper, so each figure
holds one or a few Python-to-C++ calls; the floor case (a method call that does no work) shows what
one such call costs, to be taken off before comparing cases of a few microseconds. Run on an
otherwise quiet machine, right after the C++ benchmarks, and compare medians.

A few cases of ours are timed here too, from Python (needs the built module on the path,
PYTHONPATH=build/python): each follows the peer's case it is set against and starts with the same
words, so that one --filter selects the pair, e.g. --filter "CDS 5Y buyer"; the ratio is ours over
the peer's median of the one run.
"""
import json
import math
import sys

import QuantLib as ql
from python_timing import run

try:
    import kez
except ImportError:
    kez = None


def _calendar():
    # bench_overnight / bench_onlinked: weekends plus seven US holidays of 2025 and New Year 2026.
    cal = ql.BespokeCalendar("kez-bench")
    cal.addWeekend(ql.Saturday)
    cal.addWeekend(ql.Sunday)
    for d, m, y in [(20, 1, 2025), (17, 2, 2025), (26, 5, 2025), (4, 7, 2025), (1, 9, 2025), (25, 12, 2025),
                    (1, 1, 2026)]:
        cal.addHoliday(ql.Date(d, m, y))
    return cal


OIS_TENORS = ["1W", "2W", "1M", "2M", "3M", "4M", "5M", "6M", "9M", "1Y", "18M", "2Y", "3Y", "4Y", "5Y", "7Y", "10Y",
              "15Y", "20Y", "30Y"]


def setup():
    env = {"ql": ql}
    # --- bench_vanilla BM_BuildTenYearSwap: 10y, fixed semiannual 30/360, float quarterly Act/360 on a
    # 3M index, spot lag 2, ModifiedFollowing, on a continuous zero curve of 12 pillars.
    ref = ql.Date(15, 1, 2025)
    ql.Settings.instance().evaluationDate = ref
    usd = ql.UnitedStates(ql.UnitedStates.Settlement)
    dates, rates = [ref], [0.03]
    for m in (1, 3, 6, 12, 24, 36, 60, 84, 120, 180, 240, 360):
        dates.append(ref + ql.Period(m, ql.Months))
        rates.append(0.03 + 0.01 * m / 360.0)
    zero = ql.ZeroCurve(dates, rates, ql.Actual365Fixed(), usd, ql.Linear(), ql.Continuous)
    handle = ql.YieldTermStructureHandle(zero)
    index = ql.USDLibor(ql.Period(3, ql.Months), handle)
    engine = ql.DiscountingSwapEngine(handle)
    start = usd.advance(ref, 2, ql.Days)
    env.update(ql=ql, usd=usd, index=index, engine=engine, start=start, end=start + ql.Period(10, ql.Years),
               MF=ql.ModifiedFollowing, fwd=ql.DateGeneration.Forward, t360=ql.Thirty360(ql.Thirty360.BondBasis),
               a360=ql.Actual360(), semi=ql.Period(6, ql.Months), quarter=ql.Period(3, ql.Months),
               Payer=ql.VanillaSwap.Payer)
    env["swap_ref"] = ref

    # --- bench_overnight BM_CurveOn20Ois: 20 OIS from 1W to 30Y at 3 % + 5 bp a step, Act/360, no
    # spot lag, flat overnight rates between pillars (the peer's flat forward curve).
    ois_ref = ql.Date(2, 1, 2025)
    cal = _calendar()
    env["ois_ref"] = ois_ref
    env["ois_index"] = ql.OvernightIndex("kez-on", 0, ql.USDCurrency(), cal, ql.Actual360())
    env["ois_quotes"] = [(ql.Period(t), 0.030 + 0.0005 * i) for i, t in enumerate(OIS_TENORS)]
    env["build_ois_curve"] = build_ois_curve

    # --- bench_onlinked BM_OvernightCouponYearOfPastFixings: one compounded coupon from 2025-01-02 to
    # 2026-01-02 on 1e6, every business day fixed in the past, priced on its end date.
    ql.Settings.instance().evaluationDate = ois_ref
    flat = ql.YieldTermStructureHandle(ql.FlatForward(ql.Date(2, 1, 2026), 0.04, ql.Actual365Fixed()))
    on = ql.OvernightIndex("kez-fixed", 0, ql.USDCurrency(), cal, ql.Actual360(), flat)
    d, k = ql.Date(2, 1, 2025), 0
    while d < ql.Date(2, 1, 2026):
        if cal.isBusinessDay(d):
            on.addFixing(d, 0.04 + 0.0001 * (k % 7))
            k += 1
        d = d + 1
    ql.Settings.instance().evaluationDate = ql.Date(2, 1, 2026)
    coupon = ql.OvernightIndexedCoupon(ql.Date(2, 1, 2026), 1e6, ql.Date(2, 1, 2025), ql.Date(2, 1, 2026), on)
    env["coupon"] = coupon
    env["coupon_ref"] = ql.Date(2, 1, 2026)
    # The coupon keeps its rate once computed: setting a pricer again makes it compute afresh.
    env["coupon_pricer"] = ql.CompoundingOvernightIndexedCouponPricer()
    coupon.setPricer(env["coupon_pricer"])

    # --- bench_interp BM_SplineEvaluation/50: a natural cubic spline on 50 nodes, built once.
    xs = [0.25 * (i + 1) for i in range(50)]
    ys = [0.03 + 0.01 * (x / 12.5) - 0.002 * (x / 12.5) ** 2 for x in xs]
    env["spline"] = ql.CubicNaturalSpline(xs, ys)
    env["spline_x"] = 6.3
    env["spline_points"] = [0.25 + 12.25 * i / 999.0 for i in range(1000)]
    env["spline_xs"], env["spline_ys"] = xs, ys
    env["probe"] = ql.Actual360()
    env.update(env=env, build_swap=build_swap, price_swap=price_swap, on_date=on_date)
    # Entry 6: surface 0 on 91 and 182 days (bench_heston HestonCalibrationEightQuotes/6).
    env.update(heston_quotes=[heston_quotes(i) for i in range(6)] + [heston_quotes(0, (91, 182))],
               heston_calibration=heston_calibration)
    env.update(asian_option=asian_option(), asian_mc=asian_mc, credit_curve=credit_curve)
    env.update(equity_premiums=equity_premiums(), equity_surface=equity_surface)
    env.update(receiver=receiver_swap(), receiver_npv=receiver_npv, receiver_bumped=receiver_bumped)
    env.update(cds=cds_buyer(), cds_moved_npv=cds_moved_npv, fx=fx_call(), fx_greeks=fx_greeks)
    env.update(fx_smile_surface=fx_smile_surface)
    env.update(annual_bond=annual_bond(), bond_dirty_price=bond_dirty_price, bond_yield=bond_yield)
    if kez is not None:
        env.update(kez_cds=kez_cds_buyer(), kez_fx=kez_fx_call(), kez_receiver=kez_receiver())
        env["kez_bond"], env["kez_bond_price"] = kez_annual_bond()
    # The coupon cases come first and read the evaluation date the setup leaves: the coupon's end.
    on_date(env["coupon_ref"])
    return env


def build_swap(e):
    fixed = ql.Schedule(e["start"], e["end"], e["semi"], e["usd"], e["MF"], e["MF"], e["fwd"], False)
    floating = ql.Schedule(e["start"], e["end"], e["quarter"], e["usd"], e["MF"], e["MF"], e["fwd"], False)
    return ql.VanillaSwap(e["Payer"], 1e6, fixed, 0.035, e["t360"], floating, e["index"], 0.0, e["a360"])


def build_ois_curve(e):
    on_date(e["ois_ref"])
    helpers = [ql.OISRateHelper(0, tenor, ql.QuoteHandle(ql.SimpleQuote(rate)), e["ois_index"])
               for tenor, rate in e["ois_quotes"]]
    curve = ql.PiecewiseFlatForward(e["ois_ref"], helpers, ql.Actual360())
    curve.discount(e["ois_ref"] + 1)  # the peer solves on first use
    return curve


def on_date(date):
    settings = ql.Settings.instance()
    if settings.evaluationDate != date:
        settings.evaluationDate = date


def price_swap(e):
    on_date(e["swap_ref"])
    swap = build_swap(e)
    swap.setPricingEngine(e["engine"])
    return swap.NPV()


HESTON_SURFACES = [(1.5, 0.05, 0.08, -0.4, 0.06), (3.0, 0.04, 0.09, -0.7, 0.05), (0.5, 0.08, 0.05, -0.2, 0.085),
                   (8.0, 0.036, 0.06, -0.9, 0.04), (1.0, 0.06, 0.02, -0.5, 0.07), (12.0, 0.07, 0.095, -0.05, 0.035)]


def heston_quotes(i, days=(182, 365)):
    """bench_heston HestonCalibrationEightQuotes: eight calls (182 and 365 days, or the given two,
    strikes 90-120, S 100, r 3%, q 1%, Act365Fixed) priced at surface i, as Black volatilities for
    the peer's helpers."""
    ref = ql.Date(15, 1, 2025)
    on_date(ref)
    dc = ql.Actual365Fixed()
    rts = ql.YieldTermStructureHandle(ql.FlatForward(ref, 0.03, dc))
    dts = ql.YieldTermStructureHandle(ql.FlatForward(ref, 0.01, dc))
    spot = ql.QuoteHandle(ql.SimpleQuote(100.0))
    k, th, s, rho, s0 = HESTON_SURFACES[i]
    engine = ql.AnalyticHestonEngine(ql.HestonModel(ql.HestonProcess(rts, dts, spot, s0 * s0, k, th, s, rho)),
                                     1e-12, 100000)
    vols = []
    for d in days:
        T = d / 365.0
        for K in (90.0, 100.0, 110.0, 120.0):
            o = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call, K), ql.EuropeanExercise(ref + d))
            o.setPricingEngine(engine)
            F, D = 100.0 * math.exp(0.02 * T), math.exp(-0.03 * T)
            vols.append((d, K, ql.blackFormulaImpliedStdDev(ql.Option.Call, K, F, o.NPV(), D) / math.sqrt(T)))
    return rts, dts, spot, vols


def heston_calibration(e, i):
    """The peer's Levenberg-Marquardt calibration from the guess of ours (kappa 1, theta 0.05, sigma
    0.05, rho -0.5, v0 0.05^2), its default analytic engine and relative price errors."""
    rts, dts, spot, vols = e["heston_quotes"][i]
    # The helpers' expiries count from the evaluation date, which the other cases move.
    on_date(ql.Date(15, 1, 2025))
    model = ql.HestonModel(ql.HestonProcess(rts, dts, spot, 0.0025, 1.0, 0.05, 0.05, -0.5))
    engine = ql.AnalyticHestonEngine(model)
    helpers = []
    for d, K, v in vols:
        h = ql.HestonModelHelper(ql.Period(d, ql.Days), ql.NullCalendar(), 100.0, K, ql.QuoteHandle(ql.SimpleQuote(v)),
                                 rts, dts)
        h.setPricingEngine(engine)
        helpers.append(h)
    model.calibrate(helpers, ql.LevenbergMarquardt(1e-8, 1e-8, 1e-8), ql.EndCriteria(500, 50, 1e-8, 1e-8, 1e-8))
    return model.params()


def asian_option():
    """bench_exotics BM_AsianMonteCarloOneThread: an arithmetic fixed-strike call, strike 100, S 100, vol
    20%, r 5%, q 2%, expiry 365 days, 12 fixings spaced from one month before today to expiry (days
    trunc((i w + 1/12) 365), w = (1 + 1/12) / 11), the first on day 30."""
    ref = ql.Date(15, 1, 2025)
    on_date(ref)
    dc = ql.Actual365Fixed()
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(100.0)), ql.YieldTermStructureHandle(ql.FlatForward(ref, 0.02, dc)),
        ql.YieldTermStructureHandle(ql.FlatForward(ref, 0.05, dc)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(ref, ql.NullCalendar(), 0.2, dc)))
    w = (1.0 + 1.0 / 12.0) / 11.0
    days = [math.trunc((i * w + 1.0 / 12.0) * 365.0) for i in range(12)]
    option = ql.DiscreteAveragingAsianOption(ql.Average.Arithmetic, 0.0, 0, [ref + d for d in days],
                                             ql.PlainVanillaPayoff(ql.Option.Call, 100.0),
                                             ql.EuropeanExercise(ref + 365))
    return option, process, ref


def asian_mc(e):
    option, process, ref = e["asian_option"]
    on_date(ref)
    option.setPricingEngine(ql.MCDiscreteArithmeticAPEngine(process, "pseudorandom", requiredSamples=10000, seed=42))
    return option.NPV()


def credit_curve(e):
    """bench_credit BM_CreditCurveFiveQuotesAndQuery: five CDS quotes 1Y-5Y at 60-120 bp, recovery
    0.4, a flat 3 % continuous discount curve, on SpreadCdsHelpers (quarterly CDS dates, Act360), a
    PiecewiseFlatHazardRate and its first query. Medians on a loaded machine: 381-461 us here; ours
    469-559 us before its legs shared one grid, 246-280 us after. Later: 380-395 us here against
    ours 279-442 us before the solved swap kept its grid across trial hazards, 52-60 us after."""
    ref = ql.Date(17, 1, 2025)
    on_date(ref)
    discount = ql.YieldTermStructureHandle(ql.FlatForward(ref, 0.03, ql.Actual365Fixed(), ql.Continuous))
    helpers = [ql.SpreadCdsHelper(ql.QuoteHandle(ql.SimpleQuote(s)), ql.Period(n, ql.Years), 0, ql.WeekendsOnly(),
                                  ql.Quarterly, ql.Following, ql.DateGeneration.CDS, ql.Actual360(), 0.4, discount)
               for n, s in zip((1, 2, 3, 4, 5), (0.006, 0.0075, 0.009, 0.0105, 0.012))]
    curve = ql.PiecewiseFlatHazardRate(ref, helpers, ql.Actual365Fixed())
    return curve.survivalProbability(ref + ql.Period(3, ql.Years))


def equity_premiums():
    """bench_volsurf BM_EquitySurfaceFromPremiumsAndFirstQuery: five expiries (30, 91, 182, 365, 730 days)
    of 13 strikes 70..130, puts below the spot 100 and calls from it, priced at the bench's smile
    (0.2 + 0.02 t + 0.4 x^2 - 0.1 x, x = ln(K / 100)), r 3 %, q 1 %."""
    quotes = []
    for days in (30, 91, 182, 365, 730):
        T = days / 365.0
        F, D = 100.0 * math.exp(0.02 * T), math.exp(-0.03 * T)
        for i in range(13):
            K = 70.0 + 5.0 * i
            x = math.log(K / 100.0)
            vol = 0.2 + 0.02 * T + 0.4 * x * x - 0.1 * x
            kind = ql.Option.Put if K < 100.0 else ql.Option.Call
            quotes.append((days, T, K, kind, F, D, ql.blackFormula(kind, K, F, vol * math.sqrt(T), D)))
    return quotes


def equity_surface(e):
    ref = ql.Date(15, 1, 2025)
    on_date(ref)
    quotes = e["equity_premiums"]
    vols = ql.Matrix(13, 5)
    for n, (days, T, K, kind, F, D, premium) in enumerate(quotes):
        vols[n % 13][n // 13] = ql.blackFormulaImpliedStdDev(kind, K, F, premium, D) / math.sqrt(T)
    surface = ql.BlackVarianceSurface(ref, ql.NullCalendar(), [ref + d for d in (30, 91, 182, 365, 730)],
                                      [70.0 + 5.0 * i for i in range(13)], vols, ql.Actual365Fixed())
    return surface.blackVol(120 / 365.0, 97.0)


def receiver_swap():
    """bench_riskadapter_records BM_SwapAdapterTenYear*: a 10Y receiver of 3.5 % annual Act/365 against
    a 3M index quarterly Act/360 on 1e7 from the evaluation date, no holidays, on a flat 3 % continuous
    curve whose rate is a quote (the bump moves it)."""
    ref = ql.Date(15, 1, 2025)
    on_date(ref)
    quote = ql.SimpleQuote(0.03)
    handle = ql.YieldTermStructureHandle(ql.FlatForward(ref, ql.QuoteHandle(quote), ql.Actual365Fixed(),
                                                        ql.Continuous))
    cal = ql.NullCalendar()
    index = ql.IborIndex("kez-3m", ql.Period(3, ql.Months), 0, ql.USDCurrency(), cal, ql.Following, False,
                         ql.Actual360(), handle)
    end = ref + ql.Period(10, ql.Years)
    fixed = ql.Schedule(ref, end, ql.Period(1, ql.Years), cal, ql.Following, ql.Following,
                        ql.DateGeneration.Forward, False)
    floating = ql.Schedule(ref, end, ql.Period(3, ql.Months), cal, ql.Following, ql.Following,
                           ql.DateGeneration.Forward, False)
    swap = ql.VanillaSwap(ql.VanillaSwap.Receiver, 1e7, fixed, 0.035, ql.Actual365Fixed(), floating, index, 0.0,
                          ql.Actual360())
    swap.setPricingEngine(ql.DiscountingSwapEngine(handle))
    return swap, quote, ref


def cds_buyer():
    """bench_cds_adapter: a 5Y protection buyer on 1e7 at 100 bp, recovery 0.4, quarterly CDS dates,
    Act/360, on a flat hazard rate that is a quote and a flat 3 % continuous discount curve."""
    ref = ql.Date(18, 3, 2024)
    on_date(ref)
    hazard = ql.SimpleQuote(0.02)
    survival = ql.DefaultProbabilityTermStructureHandle(
        ql.FlatHazardRate(ref, ql.QuoteHandle(hazard), ql.Actual365Fixed()))
    discount = ql.YieldTermStructureHandle(ql.FlatForward(ref, 0.03, ql.Actual365Fixed(), ql.Continuous))
    schedule = ql.Schedule(ref, ql.Date(20, 3, 2029), ql.Period(3, ql.Months), ql.WeekendsOnly(), ql.Following,
                           ql.Unadjusted, ql.DateGeneration.CDS, False)
    cds = ql.CreditDefaultSwap(ql.Protection.Buyer, 1e7, 0.01, schedule, ql.Following, ql.Actual360())
    cds.setPricingEngine(ql.MidPointCdsEngine(survival, 0.4, discount))
    return cds, hazard, ref, [0]


def cds_moved_npv(e):
    """The engine re-run after the hazard quote moved (by turns up and back, so every call prices).
    Ours beside it: CdsAdapter.calculateValuationMetrics() from Python (13 records) on the
    bench_cds_adapter swap, timed in the same process by turns (thread CPU, medians of 31-41 rounds,
    a loaded machine): 24.8 us against 23.6 us here (1.05x) before its records were built in place
    and handed to Python without the per-object class reset; after, 8.3-14.7 us against 12.8-24.9 us
    (0.59-0.69x). Each period's survival at its start taken from the period before (alternate runs):
    14.9 us against 24.4 us (0.61x) before, 15.0-15.1 us against 27.0-27.5 us (0.55-0.56x) after; ours
    is unchanged within the noise from Python, where the record objects are most of the time.
    Each record built once, in its Python object's storage, rather than in a list and moved out of it
    (with the row's year fraction to its payment found once): the case of ours below, 7.57 us against
    11.50 us (0.66x) before, 6.06-6.60 us against 11.64-11.86 us (0.52-0.56x) after; by turns in one
    process, 7.9-14.0 us against 12.3-26.0 us (0.57-0.64x) before, 6.3-11.2 us against 11.9-22.4 us
    (0.51-0.53x) after. The rows' figures read in one pass without making the rows (the pay dates'
    discount factors in one call, the quarter dates made directly; same records), the builds by
    turns (bench_peer_rounds.py, two sessions of three runs of 21 rounds, load 2.9-4.1): 6.17-6.92 us
    against 11.69-13.78 us (0.50-0.53x) before, 4.64-8.64 us against 11.55-23.27 us (0.37-0.40x)
    after."""
    cds, hazard, ref, turn = e["cds"]
    on_date(ref)
    turn[0] ^= 1
    hazard.setValue(0.02 + 1e-6 * turn[0])
    return cds.NPV()


def fx_call():
    """bench_fxoptionsadapter: a USD/CNY call, K 7.2, spot 7.1 (a quote), vol 5 %, rd 2 %, rf 5 %, one
    year, 1e6, Garman-Kohlhagen in closed form."""
    ref = ql.Date(15, 1, 2025)
    on_date(ref)
    dc = ql.Actual365Fixed()
    spot = ql.SimpleQuote(7.1)
    # Garman-Kohlhagen: the foreign rate in the dividend yield's place.
    process = ql.BlackScholesMertonProcess(
        ql.QuoteHandle(spot), ql.YieldTermStructureHandle(ql.FlatForward(ref, 0.05, dc)),
        ql.YieldTermStructureHandle(ql.FlatForward(ref, 0.02, dc)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(ref, ql.NullCalendar(), 0.05, dc)))
    option = ql.VanillaOption(ql.PlainVanillaPayoff(ql.Option.Call, 7.2), ql.EuropeanExercise(ref + 365))
    option.setPricingEngine(ql.AnalyticEuropeanEngine(process))
    return option, spot, ref, [0]


def fx_greeks(e):
    """A spot move, the NPV and five Greeks (delta, gamma, vega, rho, theta). Ours beside it:
    FXOptionsAdapter.calculateRiskMetrics() from Python (16 records), timed in the same process by
    turns (thread CPU, medians of 21-41 rounds, a loaded machine): 19.0 us against 20.9 us here
    (0.91x) before; after the record objects are made without resetting their class's attribute
    cache and records move only their non-empty texts, 12.8-15.5 us against 17.6-21.3 us
    (0.69-0.73x). Of ours, the C++ call is about 2.5 us; the rest is one Python object per record
    (made and released) and the record's move into it. Each record copied from its laid-out form
    straight into its Python object's storage (no list to move out of) and SWIG's 'this' name
    interned: the case of ours below, 7.96 us against 10.79 us (0.74x) before, 5.49-5.54 us against
    10.34-10.44 us (0.53x) after; by turns in one process, 8.3-17.3 us against 11.2-28.5 us
    (0.61-0.74x) before, 5.4-10.6 us against 10.8-19.7 us (0.50-0.54x) after. Of ours now, about a
    third is the records' copies (their longer texts allocate), a quarter making the Python objects
    and a third releasing them. The pair's currencies found once on construction and each record
    made from its metric, value, currency and unit and then given the layout's texts rather than
    copied whole (same records), the builds by turns (three runs of 21 rounds, load 3.0-3.2):
    5.79-5.86 us against 11.23-11.42 us (0.51-0.52x) before, 5.27-7.20 us against 10.95-15.42 us
    (0.47-0.48x) after. What remains is the records themselves: making and releasing each record's
    Python object is about three fifths of the call, building the sixteen records a quarter."""
    option, spot, ref, turn = e["fx"]
    on_date(ref)
    turn[0] ^= 1
    spot.setValue(7.1 + 1e-6 * turn[0])
    return option.NPV(), option.delta(), option.gamma(), option.vega(), option.rho(), option.theta()


def annual_bond():
    """A ten-year annual 4 % bond from 2025-01-02, no holidays, unadjusted, Act/Act (ISMA) on its
    own schedule, priced and solved compounded annually on its settlement date (the evaluation
    date, no settlement lag): the CHN price of ours on the same bond, to 4e-15."""
    ref = ql.Date(2, 1, 2025)
    schedule = ql.Schedule(ref, ql.Date(2, 1, 2035), ql.Period(ql.Annual), ql.NullCalendar(), ql.Unadjusted,
                           ql.Unadjusted, ql.DateGeneration.Backward, False)
    bond = ql.FixedRateBond(0, 100.0, schedule, [0.04], ql.ActualActual(ql.ActualActual.ISMA, schedule))
    dc = ql.ActualActual(ql.ActualActual.ISMA, schedule)
    price = bond.dirtyPrice(0.035, dc, ql.Compounded, ql.Annual)
    return bond, dc, ref, price


def bond_dirty_price(e):
    bond, dc, ref, _ = e["annual_bond"]
    on_date(ref)
    return bond.dirtyPrice(0.035, dc, ql.Compounded, ql.Annual)


def bond_yield(e):
    bond, dc, ref, price = e["annual_bond"]
    on_date(ref)
    return bond.bondYield(ql.BondPrice(price, ql.BondPrice.Dirty), dc, ql.Compounded, ql.Annual)


def kez_annual_bond():
    """Ours beside annual_bond: the same bond as a CHN bond of the short form (annual, coupon type 1
    interest, no holidays), its price and yield those of the peer's case. Before the first
    period's terms were kept on the bond: 0.121x the peer's price and 0.118x its yield; after:
    0.074x and 0.048x (thread CPU, medians of five interleaved rounds)."""
    bond = kez.MFixedRateBond(kez.MCalendar(), "2025-01-02", "2035-01-02", 1, 0.04, 1)
    price = bond.DirtyPriceFromYieldCHN(0.035, True)
    assert abs(bond.YieldFromDirtyPriceCHN(price, True) - 0.035) < 1e-12
    return bond, price


def kez_cds_buyer():
    """Ours beside cds_buyer: the bench_cds_adapter swap, 5Y buyer on 1e7 at 100 bp, recovery 0.4,
    on a flat 3 % curve and a credit curve of three quotes (80, 100, 120 bp)."""
    ref = "2024-03-18"
    curve = kez.MYieldCurve(ref, json.dumps(["2079-01-01"]), json.dumps([0.03]), 366, 1, 2)
    credit = kez.MCreditCurve(ref, json.dumps({"1Y": 80.0, "3Y": 100.0, "5Y": 120.0}), curve, 0.4, 3, 2)
    cds = kez.MCreditDefaultSwap(1e7, "2024/03/18", "2029/03/20", "2024/03/18", 0.01, 0.4, None)
    adapter = kez.CdsAdapter(cds, "CDS", "T")
    adapter.setCreditCurve(credit)
    adapter.setYieldCurve(curve)
    adapter.setNotional(1e7)
    assert len(adapter.calculateValuationMetrics()) == 13
    return adapter


def kez_receiver():
    """Ours beside receiver_swap: the bench_riskadapter_records swap (10Y receiver of 3.5 % annual
    Act/365 against 3M quarterly Act/360 on 1e7 from 2025-01-15, no holidays) on continuous zero
    rates of 3 % at 12 pillars to 30 years, linear, its NPV that of the C++ case to the bit. The
    curve's time is the library's default ActActISDA where the peer's is Act/365F: the NPVs differ
    by 0.4 %, the work is the same. By turns with the peer's rows (bench_peer_rounds.py, thread CPU,
    medians of 31 rounds, load 17-26), before and after the swap's alike curves were valued and
    bumped as one and the records laid out in place (same records): valuation 1.30-1.32x one NPV
    -> 0.60-0.62x, risk 0.95-1.07x the two bumped NPVs -> 0.55-0.71x, both 0.88-0.95x the three
    NPVs -> 0.48-0.59x. Then the reset-rate DV01's pillar curves made one curve without a copy of
    the given one (same records; two runs, load 9-17): risk 0.57-0.61x -> 0.52-0.58x, both
    0.50-0.53x -> 0.48-0.51x. Then each leg's PVBP on one set of factors and the swap's leg tables
    read in place (same records; the two builds by turns, three runs each of 21 rounds, load 8.2-8.3):
    valuation 0.58-0.64x -> 0.48-0.60x, risk 0.54-0.56x -> 0.46-0.51x, both 0.49-0.50x ->
    0.43-0.46x. Then the bumped curves read at the leg plans' kept times (same records; by turns,
    three runs each of 21 rounds, load 14.5): valuation 0.47-0.66x -> 0.46-0.58x (median 0.49x
    both), risk 0.46-0.53x -> 0.43-0.49x (median 0.49x -> 0.45x), both 0.43-0.47x -> 0.38-0.42x
    (median 0.46x -> 0.38x). Then the storage of the records Python owns kept per thread for the
    next call's records, the swap's record descriptions copied with their known lengths and the
    floating leg plan's scratch put on the stack (same records; the two builds in alternate
    processes, twelve runs each of 21 rounds, load 7.4-9.7): valuation median 0.624x -> 0.573x one
    NPV (6.26 -> 5.78 us), risk 0.487x -> 0.465x the two bumped NPVs (19.2 -> 18.1 us), both
    0.438x -> 0.410x the three NPVs (25.4 -> 23.5 us); in runs of a quieter hour (load 5.3-6.7)
    valuation 0.566x -> 0.521x, risk 0.454x -> 0.436x, both 0.408x -> 0.390x. What remains of the
    valuation call is mostly its fifteen records: some 100 ns each to build and free in C++ (thirty
    texts) and some 130 ns each for their Python objects (the proxy, its 'this' and their release),
    beside one valuation of the kept copy for the PV record. Then the record class made on a base
    that holds the record itself, with SWIG's pointer object made only when asked for (same records;
    thread CPU, 21 rounds): valuation 0.54x one NPV (5.80 us, load 3.0) -> 0.41-0.42x (4.61-5.00 us,
    load 1.3-2.9), risk 0.37x -> 0.35x the two bumped NPVs, both 0.35x -> 0.30x the three NPVs."""
    ref = "2025/01/15"
    pillars = [(1, 2, 2025), (1, 4, 2025), (1, 7, 2025), (1, 1, 2026), (1, 1, 2027), (1, 1, 2028), (1, 1, 2030),
               (1, 1, 2032), (1, 1, 2035), (1, 1, 2040), (1, 1, 2045), (1, 1, 2055)]
    curve = kez.MYieldCurve(ref, json.dumps([f"{y}/{m:02d}/15" for _, m, y in pillars]), json.dumps([0.03] * 12),
                            366, 1, 2)
    calendar = kez.MCalendar("", "KEZBENCH", "[]")
    c, e = calendar.getHandler(), curve.getHandler()
    swap = kez.MVanillaSwap(ref, ref, "2035/01/15", ref, 1, 1e7, 0.035, 0.0, c, e, 1, 0, 1, 1, 0, 1, 4, 0, 0, 4, 0, 0,
                            4, "3M", 0, e, e, c, True, 0, 1, "", "", 3, 0.0, 0, "", 0, 3, 0.0, 0, "", 0, "", "", "", "",
                            "", "", False, False, True, True, True, False, False, True, True, True, 0, 0, False, 366,
                            False, 366, 0)
    adapter = kez.VanillaSwapAdapter(swap)
    adapter._kept = (curve, calendar)
    assert len(adapter.calculateValuationMetrics()) == 15 and len(adapter.calculateRiskMetrics()) == 8
    return adapter


def kez_fx_call():
    """Ours beside fx_call: the same USD/CNY call (K 7.2, spot 7.1, vol 5 %, rd 2 %, rf 5 %, one
    year, 1e6) in closed form."""
    option = kez.MVanillaOption(0, 7.2, 0.05, 1.0, 1.0, 0.02, 0.05, 7.1, 1, 1e6, 0, 1)
    adapter = kez.FXOptionsAdapter(option.getHandler(), "USDCNY")
    adapter.setVarReferenceFxSpot(7.0)
    assert len(adapter.calculateRiskMetrics()) == 16
    return adapter


def receiver_npv(e):
    """One fresh NPV: nothing is kept from the last call."""
    swap, quote, ref = e["receiver"]
    on_date(ref)
    swap.recalculate()
    return swap.NPV()


def receiver_bumped(e):
    """The central one-basis-point difference: two NPVs on the moved quote, then back."""
    swap, quote, ref = e["receiver"]
    on_date(ref)
    quote.setValue(0.0301)
    up = swap.NPV()
    quote.setValue(0.0299)
    down = swap.NPV()
    quote.setValue(0.03)
    return (down - up) / 2


# bench_fxsmile BM_BuildTwoExpiriesMarketStranglesAndLookup: spot 7.10 on 2025-01-15, spot date two
# days later; expiries of 91 and 365 days delivering 91 and 365 days after the spot date; spot
# deltas, delta-neutral ATM, market strangles; rates continuous on Act/365 to delivery.
FX_SMILE_QUOTES = [  # days, atm, rr25, bf25, rr10, bf10, rd, rf
    (91, 0.095, 0.015, 0.004, 0.028, 0.014, 0.018, 0.040),
    (365, 0.100, 0.018, 0.005, 0.032, 0.017, 0.020, 0.042)]


def fx_smile_surface(e):
    """Per expiry: the delta-neutral ATM strike, the market strangle strikes and price, then the
    smile-strangle offsets of both wings by Newton steps on the two strangle prices (each trial lays
    out the five-strike smile from the spot deltas and a natural cubic spline in strike through it);
    then one lookup at 7.0 on day 200, linear in total variance between the two smiles. The same
    work as the fly fit and the first query of ours. Ours also lays out the 5- and 1-delta wings it
    extrapolates, so its 10-delta pillars differ from these by about 1e-5; the 25-delta pillars agree
    to 2e-7 and the lookup (0.0984541 here) to 1.1e-7. Medians on a loaded machine: 685 us here
    (this function), ours 70-75 us (0.11x)."""
    S, ref_to_spot = 7.10, 2
    put, call, spot_delta = ql.Option.Put, ql.Option.Call, ql.DeltaVolQuote.Spot
    smiles = []
    for days, atm, rr25, bf25, rr10, bf10, rd, rf in FX_SMILE_QUOTES:
        T, t = days / 365.0, days / 365.0
        dd, df = math.exp(-rd * t), math.exp(-rf * t)
        F = S * df / dd
        sq = math.sqrt(T)
        k_atm = ql.BlackDeltaCalculator(call, spot_delta, S, dd, df, atm * sq).atmStrike(
            ql.DeltaVolQuote.AtmDeltaNeutral)

        def strike(kind, delta, vol):
            return ql.BlackDeltaCalculator(kind, spot_delta, S, dd, df, vol * sq).strikeFromDelta(delta)

        def premium(kind, k, vol):
            return ql.blackFormula(kind, k, F, vol * sq, dd)


        # Market strangles: both strikes at the one volatility atm + bf.
        market = []
        for d, bf in ((0.25, bf25), (0.10, bf10)):
            v = atm + bf
            kp, kc = strike(put, -d, v), strike(call, d, v)
            market.append((kp, kc, premium(put, kp, v) + premium(call, kc, v)))
        def residuals(o):
            vols = [atm + o[1] - rr10 / 2, atm + o[0] - rr25 / 2, atm, atm + o[0] + rr25 / 2, atm + o[1] + rr10 / 2]
            ks = [strike(put, -0.10, vols[0]), strike(put, -0.25, vols[1]), k_atm,
                  strike(call, 0.25, vols[3]), strike(call, 0.10, vols[4])]
            smile = ql.CubicNaturalSpline(ks, vols)
            r = [premium(put, kp, smile(kp, True)) + premium(call, kc, smile(kc, True)) - price
                 for kp, kc, price in market]
            return r, ks, smile

        # Newton on both offsets: a forward-difference Jacobian once, Broyden updates after it.
        o = [bf25, bf10]
        r, ks, smile = residuals(o)
        h = 1e-5
        ra, _, _ = residuals([o[0] + h, o[1]])
        rb, _, _ = residuals([o[0], o[1] + h])
        J = [[(ra[0] - r[0]) / h, (rb[0] - r[0]) / h], [(ra[1] - r[1]) / h, (rb[1] - r[1]) / h]]
        for _ in range(20):
            if max(abs(r[0]), abs(r[1])) < 1e-12:
                break
            det = J[0][0] * J[1][1] - J[0][1] * J[1][0]
            step = [-(J[1][1] * r[0] - J[0][1] * r[1]) / det, -(J[0][0] * r[1] - J[1][0] * r[0]) / det]
            o = [o[0] + step[0], o[1] + step[1]]
            r_new, ks, smile = residuals(o)
            dr = [r_new[0] - r[0], r_new[1] - r[1]]
            ss = step[0] * step[0] + step[1] * step[1]
            for i in range(2):
                u = (dr[i] - J[i][0] * step[0] - J[i][1] * step[1]) / ss
                J[i][0] += u * step[0]
                J[i][1] += u * step[1]
            r = r_new
        else:
            raise RuntimeError("market strangles not repriced")
        smiles.append((T, ks, smile))
    # The lookup: total variance at the strike on each smile, linear in time between them.
    (T1, k1, s1), (T2, k2, s2) = smiles
    Tq, K = 200 / 365.0, 7.0
    w1, w2 = s1(K, True) ** 2 * T1, s2(K, True) ** 2 * T2
    return math.sqrt((w1 + (w2 - w1) * (Tq - T1) / (T2 - T1)) / Tq)


CASES = [
    # The setup leaves the evaluation date at the coupon's end, which the coupon cases need; the
    # later cases set their own (a check that costs some microseconds, nothing beside theirs).
    ("floor: method without work (Actual360.name())", "probe.name()"),
    ("Compounded coupon, year of past fixings: setPricer + amount() [bench_onlinked]",
     "coupon.setPricer(coupon_pricer); coupon.amount()"),
    ("Compounded coupon: amount() kept from the last call", "coupon.amount()"),
    ("Compounded coupon: setPricer alone, amount not asked", "coupon.setPricer(coupon_pricer)"),
    ("Natural cubic spline, 50 nodes: one lookup [bench_interp]", "spline(spline_x, True)"),
    ("Natural cubic spline, 50 nodes: 1000 lookups in one Python loop",
     "[spline(p, True) for p in spline_points]"),
    ("Natural cubic spline, 50 nodes: build", "ql.CubicNaturalSpline(spline_xs, spline_ys)"),
    ("10Y swap: two schedules + VanillaSwap (lazy) [bench_vanilla]", "build_swap(env)"),
    ("10Y swap: schedules + VanillaSwap + NPV", "price_swap(env)"),
    ("OIS curve from 20 OIS helpers [bench_overnight]", "build_ois_curve(env)"),
    ("Arithmetic Asian MC, 12 fixings, 10000 paths [bench_exotics]", "asian_mc(env)"),
    ("Credit curve from 5 CDS quotes + first query [bench_credit]", "credit_curve(env)"),
    ("Equity surface from 65 premiums + first query [bench_volsurf]", "equity_surface(env)"),
    ("10Y receiver: NPV [bench_riskadapter_records]", "receiver_npv(env)"),
    ("10Y receiver: +/-1bp, two NPVs", "receiver_bumped(env)"),
    ("10Y receiver: NPV + +/-1bp (three NPVs)", "receiver_npv(env); receiver_bumped(env)"),
    ("10Y receiver: ours, VanillaSwapAdapter.calculateValuationMetrics(), 15 records",
     "kez_receiver.calculateValuationMetrics()"),
    ("10Y receiver: ours, VanillaSwapAdapter.calculateRiskMetrics(), 8 records", "kez_receiver.calculateRiskMetrics()"),
    ("10Y receiver: ours, both calls", "kez_receiver.calculateValuationMetrics(); kez_receiver.calculateRiskMetrics()"),
    ("CDS 5Y buyer: hazard quote move + MidPointCdsEngine NPV [bench_cds_adapter]", "cds_moved_npv(env)"),
    ("CDS 5Y buyer: ours, CdsAdapter.calculateValuationMetrics(), 13 records", "kez_cds.calculateValuationMetrics()"),
    ("FX call: spot move + NPV + five Greeks [bench_fxoptionsadapter]", "fx_greeks(env)"),
    ("FX call: ours, FXOptionsAdapter.calculateRiskMetrics(), 16 records", "kez_fx.calculateRiskMetrics()"),
    ("Annual 10Y bond: dirty price from yield, Compounded Annual [bench_bonds]", "bond_dirty_price(env)"),
    ("Annual 10Y bond: ours, DirtyPriceFromYieldCHN", "kez_bond.DirtyPriceFromYieldCHN(0.035, True)"),
    ("Annual 10Y bond yield: bondYield from the dirty price", "bond_yield(env)"),
    ("Annual 10Y bond yield: ours, YieldFromDirtyPriceCHN", "kez_bond.YieldFromDirtyPriceCHN(kez_bond_price, True)"),
    ("FX smile surface: two expiries, market-strangle fit + one lookup [bench_fxsmile]", "fx_smile_surface(env)"),
] + [(f"Heston LM calibration, eight calls, surface {i} [bench_heston]", f"heston_calibration(env, {i})")
     for i in range(6)] + [
    ("Heston LM calibration, eight calls of 91 and 182 days, surface 0 [bench_heston /6]", "heston_calibration(env, 6)")]


if kez is None:
    print("kez is not importable (PYTHONPATH=build/python): the cases of ours are left out", file=sys.stderr)
    CASES = [case for case in CASES if ": ours, " not in case[0]]


if __name__ == "__main__":
    sys.exit(run(CASES, setup, 66))
