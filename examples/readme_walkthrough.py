"""The README's Python walkthrough as one script: its python blocks, in order, word for word.

Run from the source root after a build:  PYTHONPATH=build/python python3 examples/readme_walkthrough.py
A test checks that this file holds exactly the README's blocks and runs it.
"""
import json
import math

import kez

ACT360, ACT365, ANNUAL, QUARTERLY, MODIFIED_FOLLOWING = 0, 1, 1, 4, 2
usd = kez.MCalendar('["USD"]', "data/Holidays.txt", True)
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
print("5Y discount factor", curve.DiscountFactor("2030-01-15"), "zero rate", curve.ZeroRate("2030-01-15"))

swap = kez.MVanillaSwap(trade, spot, "5Y", 1, kez.MRateConvention("SOFR"), 0.04, 10_000_000,
                        curve, curve, curve, usd)
print("NPV", swap.NPV(), "par rate", swap.MarketParRate())
print("DV01", swap.DV01(), "PV01 per 1%", swap.PV01(), "per basis point", swap.PV01() / 100)

bond = kez.MBond("2025-01-17", "2030-01-17", ANNUAL, 0.04, 3, "2025-01-17", 100.0, ACT365)
clean = bond.CleanPriceFromYieldCHN(0.041, True, 0)
bond_yield = bond.YieldFromCleanPriceCHN(clean, True)
print("clean price", clean, "yield", bond_yield, "duration", bond.DurationCHN(bond_yield))
print("dirty price on the curve", bond.Price(curve.getHandler()),
      "Z-spread", bond.ZSpread(bond_yield, curve.getHandler()))

strikes = [0.03, 0.035, 0.04, 0.045, 0.05]
terms = ["1Y", "2Y", "3Y", "5Y", "7Y", "10Y"]
vols = [[round(0.20 + 40 * (k - 0.04) ** 2 - 0.003 * j, 5) for j in range(len(terms))] for k in strikes]
stripped = kez.MCapVolStripping(trade, "2D", "2D", "3M", json.dumps(strikes), json.dumps(terms),
                                json.dumps(vols), curve.getHandler(), curve.getHandler(), usd.getHandler(),
                                ACT360, 0, 0, 0, 2, 0, 0)
cap = kez.MCapFloor(1, trade, spot, "5Y", QUARTERLY, 0.04, 0, False, curve.getHandler(),
                    stripped.getHandler(), 0, ACT360, 10_000_000, usd.getHandler())
print("2Y caplet vol at 4%", stripped.YieldVolAtTandK("2027-01-15", 0.04), "cap price", cap.Price())

fx_calendar = kez.MCalendar()
pillars = json.dumps(["2025-04-15", "2025-07-15", "2026-01-15", "2027-01-15"])
eur_rates = kez.MYieldCurve(trade, pillars, json.dumps([0.028] * 4), 366, 1, 2)
usd_rates = kez.MYieldCurve(trade, pillars, json.dumps([0.043] * 4), 366, 1, 2)
eurusd = 1.03
tenors = ["1M", "3M", "6M", "1Y"]
points = [round(eurusd * (math.exp(0.015 * t) - 1) * 10000, 2) for t in (1 / 12, 0.25, 0.5, 1.0)]
forward_points = kez.MFXForwardPointsCurve(trade, json.dumps(tenors), json.dumps(points), eurusd, 2,
                                           fx_calendar.getHandler(), "EUR/USD", 10000.0)
fx_quotes = ";".join(["0.080,-0.004,0.0020,-0.007,0.0060", "0.082,-0.005,0.0022,-0.009,0.0070",
                      "0.084,-0.006,0.0024,-0.011,0.0080", "0.086,-0.007,0.0026,-0.013,0.0090"])
fx_surface = kez.MFXVolSurface(trade, eurusd, json.dumps(tenors), '["ATM","25RR","25BF","10RR","10BF"]',
                               fx_quotes, eur_rates, usd_rates, fx_calendar, 0, 0, 0, forward_points,
                               False, False, "", 1, "EUR/USD", 2)
print("3M ATM vol", fx_surface.GetATMVol("2025-04-15"), "25-delta call strike", fx_surface.GetStrike("25C", "3M"))
nan = float("nan")
fx_call = kez.MVanillaOption(0, trade, "2025-04-15", "2025-04-17", "25D", fx_surface, trade, 1,
                             nan, nan, nan, nan, nan, 0.0, fx_calendar, ACT365, 0, 1, 1_000_000)
print("strike", fx_call.GetStrike(), "vol", fx_call.GetVol(), "price", fx_call.Price())
print("delta", fx_call.Delta(True, True), "gamma", fx_call.Gamma(), "vega", fx_call.Vega(),
      "vega in USD", fx_call.Vega(True))

eq_calendar = kez.MCalendar()
eq_rates = kez.MYieldCurve(trade, json.dumps(["2026-01-15", "2027-01-15", "2030-01-15"]), "[0.05,0.05,0.05]",
                           366, 1, 2)
year_out = "2026-01-15"
call_prices = "[16.6358,9.9854,5.1886]"  # Black-Scholes at 25%, 22% and 20% volatility
equity = kez.MVolSurface(trade, 100.0, json.dumps([year_out] * 3), "[0,0,0]", "[90,100,110]", call_prices,
                         eq_rates, 0.02, 2, eq_calendar, 0, "", "[]")
vol95 = equity.GetVolatility(95.0, year_out)
american = {method: kez.MVanillaOption(1, trade, 100.0, year_out, year_out, 95.0, 0.05, 0.02, vol95, trade,
                                       ACT365, 1, method, 1, 100.0, 10000, 0.0, eq_calendar.getHandler())
            for method in (1, 3, 4, 7)}
print("vol at 95", vol95, "American put per share", {m: o.Price(False) for m, o in american.items()})
print("PDE: price of the 100 shares", american[7].Price(), "delta in shares", american[7].Delta(True, True))
