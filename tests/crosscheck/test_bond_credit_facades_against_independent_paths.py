"""The bond, total-return-swap and credit facades against independent paths, on seeded random rows.

Where they coincide:
- Each facade forwards to a core adapter that the module already exposes (TRSAdapter, BondTRSAdapter,
  BondAdapter, BondFutureAdapter, CdsAdapter, ClnAdapter). Built over the same product, curves and
  identifiers, the facade's lists equal the core class's record by record (metric, value, currency,
  bucket, provenance) and flow by flow: the facade adds no figure of its own.
- The bond forward has no other class: its PV is checked against the bond's own primitives, the
  forward clean price F(y) = ForwardPrice(y, delivery, curve) at the yield y that reprices the bond's
  curve price (DirtyPriceFromYieldCHN(y, periodic) = Price(curve), solved here by bisection), times
  notional / 100, discounted with the curve's DF(delivery). The bond is the CHN coupon bond with the
  same terms (value date = issue date, Act365Fixed). The adapter's bond finds y with its own Newton
  objective, so F agrees to 1e-3 relative; PV = F / 100 x notional x DF(delivery) holds exactly.
- Curves are flat continuous zero rates on yearly pillars.
"""
import json
import math
import random

import pytest

import kez

SEED = 20261218
REF = "2025-01-02"
ACT365_FIXED = 1  # the day-count code of "Act365Fixed"


def flat(rate, reference=REF):
    year = int(reference[:4])
    pillars = json.dumps([f"{year + k}{reference[4:]}" for k in range(1, 17)])
    return kez.MYieldCurve(reference, pillars, json.dumps([rate] * 16), 366, 1, 2)


def credit(curve, spread_bp):
    return kez.MCreditCurve(REF, json.dumps({"1Y": spread_bp, "3Y": spread_bp, "5Y": spread_bp}), curve, 0.4, 3, 2)


def rows(count):
    rng = random.Random(SEED)
    return [dict(rate=rng.uniform(-0.005, 0.06), rate2=rng.uniform(0.0, 0.05), coupon=rng.uniform(0.0, 0.07),
                 price=rng.uniform(80.0, 120.0), spread=rng.uniform(20.0, 400.0), years=rng.randint(2, 9))
            for _ in range(count)]


def same(a, b):
    return a == b or (isinstance(a, float) and isinstance(b, float) and math.isnan(a) and math.isnan(b))


def record(r):
    return (r.metric_, r.value, r.currency, r.bucket_spec.toId(), r.provenance)


def assert_same_records(facade_list, core_list, what):
    facade_list, core_list = [record(r) for r in facade_list], [record(r) for r in core_list]
    assert len(facade_list) == len(core_list), what
    for mine, theirs in zip(facade_list, core_list):
        assert all(same(x, y) for x, y in zip(mine, theirs)), (what, mine, theirs)


def flows(legs):
    return [[(f.payment_date, f.amount, f.currency, f.flow_type, f.discount_factor, f.present_value) for f in leg]
            for leg in legs]


def assert_same_adapter(facade, core, lists, cashflows=True):
    for name in lists:
        assert_same_records(getattr(facade, name)(), getattr(core, name)(), name)
    if cashflows:
        for flag in (False, True):
            mine, theirs = flows(facade.calculateCashflows(flag)), flows(core.calculateCashflows(flag))
            assert len(mine) == len(theirs)
            for a, b in zip(mine, theirs):
                assert len(a) == len(b) and all(all(same(x, y) for x, y in zip(p, q)) for p, q in zip(a, b))
    for getter in ("getInstrumentId", "getTradeId", "getPortfolioKey", "getCurrency", "getMaturityDate",
                   "getNotional", "getProductType"):
        assert getattr(facade, getter)() == getattr(core, getter)(), getter


RATE_LISTS = ("calculateValuationMetrics", "calculateRiskMetrics", "calculateAttributionMetrics",
              "calculateCarryMetrics")


@pytest.mark.parametrize("row", rows(4))
def test_trs_facades_equal_the_core_classes(row):
    swap = kez.MTotalReturnSwap("2025/01/02", f"{2025 + row['years']}/01/02", 1e6, None, 100.0, None, 0.001, 1,
                                "3M", None, 0)
    swap.setCurrentPrice(row["price"])
    discount, funding = flat(row["rate"]), flat(row["rate2"])
    facade, core = kez.MTRSAdapter(swap, "TRS1", "T1", "BOOK"), kez.TRSAdapter(swap, "TRS1", "T1", "BOOK")
    for adapter in (facade, core):
        adapter.setDiscountCurve(discount)
        adapter.setFundingCurve(funding)
    assert_same_adapter(facade, core, RATE_LISTS)

    bond_swap = kez.MBondTRS("240001.IB", 1e8, None, "2025/01/02", f"{2025 + row['years']}/07/02", row["price"],
                             0.5, row["coupon"], 2, "2024/07/02", 1, row["rate2"], 1, None)
    facade, core = kez.MBondTRSAdapter(bond_swap, "B1", "T1"), kez.BondTRSAdapter(bond_swap, "B1", "T1")
    for adapter in (facade, core):
        adapter.setDiscountCurve(discount)
        adapter.setPrevPV(1000.0)
    assert_same_adapter(facade, core, RATE_LISTS)


@pytest.mark.parametrize("row", rows(3))
def test_bond_facade_equals_the_core_class(row):
    bond = kez.MFixedRateBond(kez.MCalendar(), "2025/01/02", f"{2025 + row['years']}/01/02", 1, row["coupon"], 1)
    facade = kez.MBondAdapter(bond, "B1", "T1", kez.ProductType_FRN)
    core = kez.BondAdapter(bond, "B1", "T1", kez.ProductType_FRN)
    valuation, benchmark, previous = flat(row["rate"]), flat(row["rate2"]), flat(row["rate"] + 0.001)
    for adapter in (facade, core):
        adapter.setValuationCurve(valuation)
        adapter.SetBenchmarkCurve(benchmark)
        adapter.SetPreviousCurve(previous)
        adapter.setMarketPrice(row["price"])
        adapter.SetFundingRate(row["rate2"])
    assert_same_adapter(facade, core, ("calculateValuationMetrics", "calculateAttributionMetrics",
                                       "calculateCarryMetrics", "calculateKRDMetrics"))


@pytest.mark.parametrize("row", rows(2))
def test_bond_future_facade_equals_the_core_class(row):
    cal = kez.MCalendar()
    future = kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01", 0.03, 1, 1, 1e6)
    bonds = [kez.MFixedRateBond(cal, "2025/03/17", "2034/11/15", 1, row["coupon"], 1),
             kez.MFixedRateBond(cal, "2025/03/17", "2035/02/15", 1, 0.031, 1)]
    future.SetDeliverableBonds(",".join(str(int(b.getHandler())) for b in bonds))
    curve = flat(row["rate"], "2025-03-17")
    facade = kez.MBondFutureAdapter(future, "T2506", "TR1", kez.ProductType_BOND_FUTURE)
    core = kez.BondFutureAdapter(future, "T2506", "TR1", kez.ProductType_BOND_FUTURE)
    facade.setValuationCurve(curve)
    core.setValuationCurve(curve)
    assert_same_adapter(facade, core, ("calculateValuationMetrics", "calculateCarryMetrics"))


@pytest.mark.parametrize("row", rows(4))
def test_credit_facades_equal_the_core_classes(row):
    swap = kez.MCreditDefaultSwap(1e7, "2025/01/02", f"{2025 + row['years']}/12/20", "2025/01/02",
                                  row["spread"] * 1e-4, 0.4, None)
    yc = flat(max(row["rate"], 0.001))
    cc, prev = credit(yc, row["spread"]), credit(yc, row["spread"] + 5.0)
    facade, core = kez.MCdsAdapter(swap, "C1", "T1", "BOOK"), kez.CdsAdapter(swap, "C1", "T1", "BOOK")
    for adapter in (facade, core):
        adapter.setYieldCurve(yc)
        adapter.setPrevYieldCurve(yc)
        adapter.setCreditCurve(cc)
        adapter.setPrevCreditCurve(prev)
        adapter.setNotional(-1e7 if row["years"] % 2 else 1e7)
    assert_same_adapter(facade, core, RATE_LISTS + ("calculateCreditRiskMetrics",))
    mine, theirs = facade.calculateCdsSchedule(), core.calculateCdsSchedule()
    assert [(r.pay_date, r.acc_end, r.df) for r in mine] == [(r.pay_date, r.acc_end, r.df) for r in theirs]

    bond = kez.MFixedRateBond(kez.MCalendar(), "2025/01/02", f"{2025 + row['years']}/01/02", 1, row["coupon"], 1)
    facade, core = kez.MClnAdapter(bond, swap, "N1"), kez.ClnAdapter(bond, swap, "N1")
    for adapter in (facade, core):
        adapter.setYieldCurve(yc)
        adapter.setCreditCurve(cc)
        adapter.setNotional(1e6)
    assert_same_adapter(facade, core, RATE_LISTS + ("calculateCreditRiskMetrics",))


def bisect(f, lo, hi):
    flo = f(lo)
    for _ in range(200):
        mid = 0.5 * (lo + hi)
        fm = f(mid)
        if (fm > 0) == (flo > 0):
            lo, flo = mid, fm
        else:
            hi = mid
    return 0.5 * (lo + hi)


@pytest.mark.parametrize("row", rows(4))
def test_bond_forward_pv_from_the_bond_primitives(row):
    maturity = f"{2025 + row['years']}/01/02"
    adapter = kez.MBondForwardAdapter("2025/01/02", maturity, row["coupon"], 1, 0.0, "2025/09/02", 5e6)
    curve = flat(row["rate"])
    adapter.setDiscountCurve(curve)
    records = {r.metric_: r.value for r in adapter.calculateValuationMetrics()}
    # The same bond, built by the bond class: CHN coupon bond (kind 3), value date the issue date, face
    # 100 (issue price 0 stands for 100), Act365Fixed.
    bond = kez.MFixedRateBond("2025/01/02", maturity, 1, row["coupon"], 3, "2025/01/02", 100.0, ACT365_FIXED)
    price = bond.Price(curve)
    y = bisect(lambda v: bond.DirtyPriceFromYieldCHN(v, True) - price, -0.5, 1.0)
    forward_price = bond.ForwardPrice(y, "2025/09/02", curve)
    expected = forward_price / 100.0 * 5e6 * curve.DiscountFactor("2025/09/02")
    # The adapter's bond solves its yield with its own Newton objective, whose day-count details
    # differ slightly from the CHN dirty-price inverse used here: the forward prices agree to 1e-3.
    assert records[kez.Metric_MARKET_PRICE] == pytest.approx(forward_price, rel=1e-3)
    assert records[kez.Metric_PV] == pytest.approx(expected, rel=1e-3)
    # The PV is the forward price on the notional, discounted from the delivery date, exactly.
    df = curve.DiscountFactor("2025/09/02")
    assert records[kez.Metric_PV] == pytest.approx(records[kez.Metric_MARKET_PRICE] / 100.0 * 5e6 * df, rel=1e-12)
    flow = adapter.calculateCashflows()[0][0]
    assert (flow.payment_date, flow.currency, flow.discount_factor) == ("2025-09-02", "CNY", df)
    assert flow.present_value == pytest.approx(records[kez.Metric_PV], rel=1e-12)
