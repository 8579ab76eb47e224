"""The README's risk walkthrough as one script: its python blocks, in order, word for word.

Run from the source root after a build:  PYTHONPATH=build/python python3 examples/risk_walkthrough.py
A test checks that this file holds exactly the README's blocks, runs it and checks its figures.
"""
import json
import os

import kez

usd = kez.MCalendar('["USD"]', "data/Holidays.txt", True)
trade, spot = "2025-02-12", "2025-02-14"
deposits = kez.MDiroCurveData(2, 0, trade, '["1M","3M","6M"]', "[0.0421,0.0419,0.0415]", "", "", usd.getHandler())
swap_ends = ["2027-02-16", "2028-02-14", "2030-02-14", "2032-02-17", "2035-02-14"]
swaps = kez.MVanillaSwapCurveData(1, trade, spot, json.dumps(swap_ends), json.dumps([1] * 5),
                                  "[0.0392,0.0387,0.0384,0.0389,0.0397]", 1, 0, "", "", usd.getHandler(), 2, False, 0)
quotes = kez.MCalibrationSet()
quotes.addData(deposits)
quotes.addData(swaps)
quotes.addEnd()
usd_curve = kez.MSwapCurve(trade, quotes, 1, 2, 1)
swap = kez.MVanillaSwap(trade, spot, "6Y", 1, kez.MRateConvention("SOFR"), 0.0386, 8_000_000,
                        usd_curve, usd_curve, usd_curve, usd)
swap_adapter = kez.CreateVanillaSwapAdapter(swap)
swap_records = list(swap_adapter.calculateValuationMetrics()) + list(swap_adapter.calculateRiskMetrics())
rows = [r.to_dict() for r in swap_records]
for row in rows[:4]:
    print(row["metric_name"], row["bucket"], round(row["value"], 2), row["unit_name"], row["currency"],
          row["provenance_name"])

credit = kez.MCreditCurve(trade, '{"1Y":70,"2Y":85,"3Y":100,"5Y":120}', usd_curve.getHandler(), 0.4, 3, 2,
                          usd.getHandler(), 1, 1)
exposure = kez.SwapPFECalculator()
ee = {h: exposure.calculateSwapEE(swap_adapter, trade, h) for h in ("3M", "6M", "1Y")}
pfe = {h: exposure.calculateSwapPFE(swap_adapter, trade, h, 0.95) for h in ("3M", "6M", "1Y")}
cva = exposure.calculateSwapCVA(swap_adapter, trade, credit, 0.4)
print("EE", ee, "PFE 95%", pfe, "CVA", cva)

ref = "2025-03-14"
flat = kez.MYieldCurve(ref, json.dumps(["%d-03-14" % (2025 + k) for k in range(1, 31)]), json.dumps([0.028] * 30),
                       366, 1, 2)
no_holidays = kez.MCalendar()


def bond_position(maturity, coupon, face, quantity, name):
    bond = kez.MFixedRateBond(no_holidays, ref, maturity, 1, coupon, 1, 0, face, "", "", name, None, None, None, None,
                              None, ref, "", "", False, False, False, False, 0)
    position = kez.BondAdapter(bond, name)
    position.setValuationCurve(flat)
    position.setBondQuantityForMetrics(quantity, 100.0)
    return position


long_5y = bond_position("2030-03-14", 0.030, 5_000_000, 50_000, "CGB-2030")
short_7y = bond_position("2032-03-14", 0.035, 2_000_000, -20_000, "CGB-2032")
settings = kez.PortfolioVaRConfig()
settings.confidence_level = 0.99
settings.num_simulations = 1000
settings.horizons = ["1D", "10D"]
book_var = kez.PortfolioBondVaRCalculator(settings)
book = kez.BondPortfolioAdapter("DESK/RATES", "rates book")
book.addBond(long_5y)
book.addBond(short_7y)
book.setPortfolioVaRCalculator(book_var)
book_pv = [r.value for r in book.calculateValuationMetrics() if r.metric_name == "PV"][0]
book_var_99 = {r.bucket_spec.bucket_value: r.value for r in book.calculateRiskMetrics()
               if r.metric_name == "PORTFOLIO_VAR"}
print("book PV", book_pv, "VaR 99%", book_var_99)

market = kez.MRawMarketManager(os.path.abspath("data/market"))
print("days on file", market.getAvailableDates())
fx_call = kez.MVanillaOption(0, 7.30, 0.05, 0.5, 0.5, 0.018, 0.042, 7.2520, 1, 1_000_000)
fx_position = kez.FXOptionsAdapter(fx_call.getHandler(), "USDCNY", "FXO-1", "DESK/FX")
fx_position.setVarReferenceFxSpot(7.2520)
history_var = kez.MTradeHistoricalVaR(market)
history = history_var.calculateWithDate(fx_position, "2025-03-12")
print(history.num_scenarios, "scenarios: VaR 95%", history.var_95_1d, "VaR 99%", history.var_99_1d,
      "ES 99%", history.es_99_1d, repr(history.error))

usd_flat = kez.MYieldCurve(trade, json.dumps(["%d-02-12" % (2025 + k) for k in range(1, 16)]),
                           json.dumps([0.037] * 15), 366, 1, 2)
acme = kez.MCreditCurve(trade, '{"1Y":90,"2Y":105,"3Y":115,"5Y":135}', usd_flat.getHandler(), 0.4, 3, 2,
                        usd.getHandler(), 0, 1)
protection = kez.MCreditDefaultSwap(25_000_000, trade, "2030-06-20", trade, 0.012, 0.4, usd.getHandler(), 0, 1, "ACME")
cds = kez.CdsAdapter(protection, "ACME-5Y", "CDS-1")
cds.setCreditCurve(acme)
cds.setYieldCurve(usd_flat.getHandler())
cds.setCurrency("USD")
cds_records = {(r.metric_name, r.bucket_spec.bucket_value): r.value
               for r in list(cds.calculateValuationMetrics()) + list(cds.calculateRiskMetrics())
               + list(cds.calculateCreditRiskMetrics())}
print("CDS PV", cds_records["PV", ""], "protection leg", cds_records["PV_PROTECTION", ""],
      "CS01", cds_records["CS01", ""], "jump to default", cds_records["JUMP_TO_DEFAULT", ""])

yesterday = kez.UnifiedMarketScenario()
yesterday.fx_spots = {"USDCNY": 7.2450}
fx_position.setPreviousStateFromScenario(yesterday, "2025-03-11")
explain = {r.metric_name: r.value for r in fx_position.calculateAttributionMetrics()}
print("P&L", explain["DAILY_PNL"], "delta", explain["DELTA_PNL"], "gamma", explain["GAMMA_PNL"],
      "theta", explain["THETA_PNL"], "residual", explain["RESIDUAL_PNL"])

book_own = kez.MBondPortfolioAdapter("DESK/BOOK", "book")
book_own.addAdapter(bond_position("2029-03-14", 0.030, 1_000_000, 10_000, "CGB-2029"))
book_own.addAdapter(bond_position("2031-03-14", 0.032, 1_000_000, 10_000, "CGB-2031"))
sub_book = kez.MBondPortfolioAdapter("DESK/BOOK/SUB", "sub-book")
sub_book.addAdapter(bond_position("2034-03-14", 0.036, 1_000_000, -10_000, "CGB-2034"))
desk = kez.MHierarchicalPortfolioManager("DESK")
desk.addPortfolioAdapter(book_own)
desk.addPortfolioAdapter(sub_book)
roll_up = {}
for key in ("DESK", "DESK/BOOK", "DESK/BOOK/SUB"):
    figures = {r.metric_name: r.value for r in desk.calculateParentValuationMetrics(key)}
    roll_up[key] = (figures["PV"], figures["TRADE_COUNT"])
print(roll_up)
