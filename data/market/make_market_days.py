"""Writes the sample market-data root of examples/risk_walkthrough.py: eight daily files
KEZ_MARKET_DATA_<yyyymmdd>.json (2025-03-03 to 2025-03-12, weekdays) and the price histories
FX_RATES_TO_CNY_HIST.csv and EQUITY_SPOT_PRICES_HIST.csv. README.md beside them describes every entry.

Run from the source root:  python3 data/market/make_market_days.py
The numbers are made up; only their shapes matter. Every day holds the same entries; the USD and CNY
curves, the USD/CNY spot and the equity price move from day to day.
"""
import datetime
import json
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))
DAYS = [datetime.date(2025, 3, 3) + datetime.timedelta(days=k) for k in range(10)]
DAYS = [d for d in DAYS if d.weekday() < 5]
USDCNY = [7.2410, 7.2275, 7.2480, 7.2390, 7.2535, 7.2450, 7.2610, 7.2520]
EQUITY = [1650.0, 1662.5, 1648.0, 1671.0, 1666.5, 1680.0, 1659.5, 1675.0]
TENORS = ["1M", "3M", "6M", "1Y", "2Y", "5Y", "10Y"]


def black_call(spot, strike, t, rate, dividend, vol):
    n = lambda x: 0.5 * math.erfc(-x / math.sqrt(2.0))
    d1 = (math.log(spot / strike) + (rate - dividend + vol * vol / 2) * t) / (vol * math.sqrt(t))
    d2 = d1 - vol * math.sqrt(t)
    return spot * math.exp(-dividend * t) * n(d1) - strike * math.exp(-rate * t) * n(d2)


def option_quotes(day, spot):
    """Calls on five strikes at two expiries, priced at 22 % (the sample's option quotes)."""
    rows = {"ExpiryDates": [], "OptionTypes": [], "Strikes": [], "Premiums": []}
    for months, t in ((6, 0.5), (12, 1.0)):
        expiry = datetime.date(day.year + (day.month + months - 1) // 12, (day.month + months - 1) % 12 + 1, day.day)
        for k in (0.8, 0.9, 1.0, 1.1, 1.2):
            rows["ExpiryDates"].append(expiry.isoformat())
            rows["OptionTypes"].append("Call")
            rows["Strikes"].append(round(spot * k, 2))
            rows["Premiums"].append(round(black_call(spot, spot * k, t, 0.02, 0.01, 0.22), 4))
    return rows


def document(i, day):
    d = day.isoformat()
    wiggle = 0.0004 * ((i * 5) % 3 - 1)
    cny = [round(0.0150 + 0.0012 * j + wiggle, 5) for j in range(len(TENORS))]
    usd = [round(0.0430 - 0.0006 * j - wiggle, 5) for j in range(len(TENORS))]
    spot = USDCNY[i]
    vols = [[0.050, -0.004, 0.002, -0.008, 0.006], [0.052, -0.005, 0.0025, -0.009, 0.007],
            [0.054, -0.006, 0.003, -0.010, 0.008], [0.056, -0.007, 0.0035, -0.011, 0.009]]
    return {
        "valuation_date": d,
        "YieldCurve": [
            {"curve_id": "CNY_ZERO", "aliases": ["CNY"], "referenceDate": d, "Tenors": TENORS, "ZeroRates": cny,
             "DayCounter": "Act365Fixed"},
            {"curve_id": "USD_ZERO", "aliases": ["USD"], "referenceDate": d, "Tenors": TENORS, "ZeroRates": usd,
             "DayCounter": "Act365Fixed"}],
        "YieldCurve2": [
            {"curve_id": "CNY_BIDASK", "ReferenceDate": d, "Tenors": TENORS[:5],
             "BidZeroRates": [r - 0.0002 for r in cny[:5]], "AskZeroRates": [r + 0.0002 for r in cny[:5]]},
            {"curve_id": "USD_BIDASK", "ReferenceDate": d, "Tenors": TENORS[:5],
             "BidZeroRates": [r - 0.0002 for r in usd[:5]], "AskZeroRates": [r + 0.0002 for r in usd[:5]]}],
        "SwapCurve": [
            {"curve_id": "USD_SWAP", "SettlementDate": d, "DayCounter": "Act365Fixed", "CalibrationSet": {
                "DiroCurveData": {"Tenors": ["1M", "3M", "6M"], "Yields": [round(100 * usd[0], 3), 4.28, 4.22]},
                "VanillaSwapCurveData": {"Tenors": ["2Y", "5Y", "10Y"],
                                         "Yields": [round(100 * usd[4], 3), round(100 * usd[5], 3), 3.95]}}}],
        "BondCurve": [
            {"curve_id": "CNY_GOVT", "SettlementDate": d, "Times": [0.5, 1, 2, 5, 10],
             "ZeroRates": [0.0140, 0.0145, 0.0152, 0.0165, 0.0180]}],
        "BondSpreadCurve": [
            {"curve_id": "CNY_CORP_AA", "referenceDate": d, "benchmark_curve": "CNY_ZERO",
             "spread_adjusted_curve": "CNY_GOVT"}],
        "CreditCurve": [
            {"curve_id": "ACME_CDS", "referenceDate": d, "yield_curve": "USD_ZERO", "Tenors": ["1Y", "3Y", "5Y"],
             "Spreads": [90.0, 115.0, 135.0], "RecoveryRate": 0.4}],
        "FXForwardPointsCurve": [
            {"curve_id": "USDCNY_FWD", "ReferenceDate": d, "Tenors": ["1M", "3M", "6M", "1Y"],
             "ForwardPoints": [-150.0, -440.0, -880.0, -1740.0], "FXSpotRate": spot, "ScaleFactor": 10000.0,
             "Pair": "USD/CNY"},
            {"curve_id": "USDJPY_FWD", "ReferenceDate": d, "Tenors": ["6M", "1Y"], "ForwardPoints": [-700.0, -1400.0],
             "FXSpotRate": 150.0, "ScaleFactor": 100.0, "Pair": "USD/JPY"},
            {"curve_id": "CNYJPY_FWD", "Leg1": "USDCNY_FWD", "Leg2": "USDJPY_FWD", "CrossPair": "CNY/JPY",
             "ScaleFactor": 100.0, "calendar": "CNY"}],
        "FXForwardPointsCurve2": [
            {"curve_id": "USDCNY_FWD2", "ReferenceDate": d, "Tenors": ["1M", "3M", "6M", "1Y"],
             "BidForwardPoints": [-155.0, -445.0, -885.0, -1745.0], "AskForwardPoints": [-145.0, -435.0, -875.0, -1735.0],
             "BidFXSpotRate": round(spot - 0.001, 4), "AskFXSpotRate": round(spot + 0.001, 4), "Pair": "USD/CNY"}],
        "FXVolSurface": [
            {"curve_id": "USDCNY_SMILE", "ReferenceDate": d, "Spot": spot, "Tenors": ["1M", "3M", "6M", "1Y"],
             "DeltaStrings": ["ATM", "25RR", "25BF", "10RR", "10BF"], "Volatilities": vols,
             "foreign_rate_curve": "USD_ZERO", "domestic_rate_curve": "CNY_ZERO",
             "fx_forward_points_curve": "USDCNY_FWD"}],
        "FXVolSurface2": [
            {"curve_id": "USDCNY_SMILE2", "ReferenceDate": d, "Tenors": ["1M", "3M", "6M", "1Y"],
             "DeltaStrings": ["ATM", "25RR", "25BF", "10RR", "10BF"], "BidVolatilities": vols,
             "AskVolatilities": [[row[0] + 0.004] + row[1:] for row in vols],
             "fx_forward_points_curve2": "USDCNY_FWD2", "foreign_rate_curve2": "USD_BIDASK",
             "domestic_rate_curve2": "CNY_BIDASK"}],
        "ForwardCurve": [
            {"curve_id": "CSI300_FWD", "ReferenceDate": d, "Tenors": ["6M", "1Y"],
             "UnderlyingRates": [round(EQUITY[i] * 1.005, 2), round(EQUITY[i] * 1.01, 2)]}],
        "VolSurface": [
            dict({"curve_id": "CSI300_VOL", "ReferenceDate": d, "risk_free_rate_curve": "CNY_ZERO", "Spot": EQUITY[i],
                  "Dividend": 0.01}, **option_quotes(day, EQUITY[i]))],
        "LocalVol": [
            dict({"curve_id": "CSI300_LV", "ReferenceDate": d, "risk_free_rate_curve": "CNY_ZERO", "Spot": EQUITY[i],
                  "Dividend": 0.01, "Model": "Dupire", "ImpVols": [0.22] * 10}, **option_quotes(day, EQUITY[i]))],
        "price_data_index": {
            "EQUITYSPOT": {"hist_file": "EQUITY_SPOT_PRICES_HIST.csv", "current_file": "EQUITY_SPOT_PRICES_HIST.csv",
                           "date_column": "date", "instrument_column": "instrument_code", "price_column": "price"}},
    }


def main():
    for i, day in enumerate(DAYS):
        with open(os.path.join(HERE, "KEZ_MARKET_DATA_%s.json" % day.strftime("%Y%m%d")), "w", encoding="utf-8") as f:
            json.dump(document(i, day), f, indent=1)
            f.write("\n")
    with open(os.path.join(HERE, "FX_RATES_TO_CNY_HIST.csv"), "w", encoding="utf-8") as f:
        f.write("date,instrument_code,price\n")
        f.writelines("%s,USDCNY,%.4f\n" % (d.isoformat(), r) for d, r in zip(DAYS, USDCNY))
    with open(os.path.join(HERE, "EQUITY_SPOT_PRICES_HIST.csv"), "w", encoding="utf-8") as f:
        f.write("date,instrument_code,price\n")
        f.writelines("%s,000300.SH,%.2f\n" % (d.strftime("%Y%m%d"), p) for d, p in zip(DAYS, EQUITY))


if __name__ == "__main__":
    main()
