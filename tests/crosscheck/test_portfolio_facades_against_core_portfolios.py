"""The portfolio M-classes against the core portfolio classes built from the same members: every
metric list record by record (metric, value, currency, bucket, provenance). The independent path is
the core portfolio (BondPortfolioAdapter, FundPortfolioAdapter, ...) filled with the core adapters of
the same products, and for the manager M-class the core manager's parent roll-up of a key above
every registered portfolio (the same built-in rules over the same lists), and the members' own
figures summed by hand.

No QuantLib settings are involved: both sides are this library's own roll-up."""
import gc

import pytest

import kez

REF = "2025-01-15"


def fund(nav, units=1000):
    return kez.MFund("510300", 1, units, 1, REF, nav, 0.0)


def spot(units, price):
    return kez.MEquitySpot("600000", units, 1, REF, price, price * 0.9)


def fixed_bond(coupon):
    return kez.MFixedRateBond(kez.MCalendar(), "2025/01/02", "2030/01/02", 1, coupon, 1)


def row(r):
    return (int(r.metric_), r.value, r.currency, r.bucket_spec.bucket_schema, r.bucket_spec.bucket_value,
            int(r.provenance))


def rows(rs):
    return [row(r) for r in rs]


# kind: (portfolio M-class, core portfolio, core add, member M-class and core adapter from a product and
# an id, the products)
CASES = {
    "fund": (kez.MFundPortfolioAdapter, kez.FundPortfolioAdapter, "addFund",
             lambda p, i: kez.MFundAdapter(p, i, "T"), lambda p, i: kez.FundAdapter(p, i, "T"),
             [lambda nav=nav: fund(nav) for nav in (1.25, 0.8, 3.1)]),
    "equity": (kez.MEquityPortfolioAdapter, kez.EquityPortfolioAdapter, "addStock",
               lambda p, i: kez.MEquitySpotAdapter(p, i, "T"), lambda p, i: kez.EquitySpotAdapter(p, i, "T"),
               [lambda n=n: spot(n, 12.5) for n in (100, 300)]),
    "bond": (kez.MBondPortfolioAdapter, kez.BondPortfolioAdapter, "addBond",
             lambda p, i: kez.MBondAdapter(p, i, "T", 0), lambda p, i: kez.BondAdapter(p, i, "T", 0),
             [lambda c=c: fixed_bond(c) for c in (0.02, 0.035)]),
}


@pytest.mark.parametrize("kind", sorted(CASES))
def test_portfolio_facade_lists_equal_the_core_portfolio(kind):
    facade_cls, core_cls, add, member_facade, member_core, products = CASES[kind]
    facade, core = facade_cls("P", "N"), core_cls("P", "N")
    for i, product in enumerate(products):
        facade.addAdapter(member_facade(product(), "I" + str(i)))
        getattr(core, add)(member_core(product(), "I" + str(i)))
    gc.collect()
    for method in ("calculateValuationMetrics", "calculateAttributionMetrics", "calculateCarryMetrics"):
        assert rows(getattr(facade, method)()) == rows(getattr(core, method)()), method


def test_manager_roll_up_equals_the_core_parent_roll_up_and_the_hand_sum():
    navs = {"firm/a": (1.25, 0.8), "firm/b": (2.0,), "firm/b/c": (0.5, 0.5, 0.25)}
    facade = kez.MHierarchicalPortfolioManager("firm")
    core = kez.HierarchicalPortfolioManager()
    for key, values in navs.items():
        p, c = kez.MFundPortfolioAdapter(key), kez.FundPortfolioAdapter(key)
        for i, nav in enumerate(values):
            p.addAdapter(kez.MFundAdapter(fund(nav), key + str(i)))
            c.addFund(kez.FundAdapter(fund(nav), key + str(i)))
        facade.addPortfolioAdapter(p)
        core.addPortfolioAdapter(c)
    gc.collect()
    mine = facade.calculateValuationMetrics()
    parent = sorted(core.calculateParentValuationMetrics("firm"), key=lambda r: int(r.metric_))
    assert sorted(rows(mine)) == sorted(rows(parent))
    pv = [r.value for r in mine if r.metric_name == "PV"]
    assert pv == [pytest.approx(1000 * sum(sum(v) for v in navs.values()), rel=1e-15)]
    assert [r.value for r in mine if r.metric_name == "TRADE_COUNT"] == [6]
    ((code, by_kind),) = facade.calculateMetricsByProductType()
    assert code == 4 and rows(by_kind) == rows(mine)
