"""The Python portfolio classes: the portfolio M-classes (constructors, names and keys, addAdapter
overloads and their TypeError, members shared so that dropped adapter objects stay valid), the
hierarchical manager M-class (registration shared, child facades owned by Python, the valuation
roll-up that keeps currencies apart, tree queries) and the list and map classes."""
import gc
import math

import pytest

import kez

REF = "2025-01-15"


def fund(nav, units=1000):
    return kez.MFund("510300", 1, units, 1, REF, nav, 0.0)


def spot(units, price, currency=None):
    adapter = kez.EquitySpotAdapter(kez.MEquitySpot("600000", units, 1, REF, price, price), "S" + str(units))
    if currency is not None:
        adapter.setQuoteCurrency(currency)
    return adapter


def bond_future():
    cal = kez.MCalendar()
    f = kez.MBondFuture(cal, "2025/03/17", "10Y", "2025/06/01", 0.03, 1, 1, 1e6)
    bonds = [kez.MFixedRateBond(cal, "2025/03/17", "2034/11/15", 1, 0.025, 1),
             kez.MFixedRateBond(cal, "2025/03/17", "2035/02/15", 1, 0.031, 1)]
    f.SetDeliverableBonds(",".join(str(int(b.getHandler())) for b in bonds))
    return f


def fixed_bond():
    return kez.MFixedRateBond(kez.MCalendar(), "2025/01/02", "2030/01/02", 1, 0.035, 1)


def records(rs, name):
    return [r for r in rs if r.metric_name == name]


def value(rs, name):
    # The book's PV on the curve is its own record beside the PV, under the DISCOUNTED_PV bucket.
    found = [r for r in records(rs, name) if r.bucket_spec.bucket_value != "DISCOUNTED_PV"]
    assert len(found) == 1, (name, [r.metric_name for r in rs])
    return found[0].value


PORTFOLIOS = [kez.MBondPortfolioAdapter, kez.MEquityPortfolioAdapter, kez.MFXPortfolioAdapter,
              kez.MFundPortfolioAdapter, kez.MFuturePortfolioAdapter, kez.MOptionPortfolioAdapter,
              kez.MRatePortfolioAdapter]


def fund_portfolio(key, *navs):
    p = kez.MFundPortfolioAdapter(key)
    for i, nav in enumerate(navs):
        p.addAdapter(kez.MFundAdapter(fund(nav), key + "#" + str(i)))
    return p


# ---- portfolio M-classes

def test_fund_portfolio_sums_members_and_outlives_the_member_objects():
    p = kez.MFundPortfolioAdapter("P")
    a, b = kez.MFundAdapter(fund(1.25), "F1"), kez.MFundAdapter(fund(0.8), "F2")
    core = kez.FundAdapter(fund(2.0), "F3")
    p.addAdapter(a)
    p.addAdapter(b)
    del a, b
    gc.collect()
    rs = p.calculateValuationMetrics()
    assert value(rs, "PV") == 2050.0  # 1000 x 1.25 + 1000 x 0.80
    assert value(rs, "TRADE_COUNT") == 2
    p.addAdapter(core)  # a core adapter object is shared through its Python object
    del core
    gc.collect()
    rs = p.calculateValuationMetrics()
    assert (value(rs, "PV"), value(rs, "TRADE_COUNT")) == (4050.0, 3)


def fx_curve(rate):
    return kez.MYieldCurve(REF, '["2025-07-15", "2026-01-15", "2027-01-15"]', "[%r, %r, %r]" % (rate, rate, rate),
                           366, 1, 2)


def test_fx_and_option_member_facades_are_shared_with_their_portfolios():
    calendar = kez.MCalendar()
    ndf = kez.MFXNDFAdapter(kez.MFXNDF(REF, "2026-01-13", "2026-01-15", 7.0, 1e6, True, "USD/CNY", "USD"), "N1")
    ndf.setDiscountCurve(fx_curve(0.02))
    ndf.setForwardPointsCurve(kez.MFXForwardPointsCurve(REF, '["1M", "6M", "1Y", "2Y"]', "[-1800, -1800, -1800, -1800]",
                                                        7.10, 2, calendar.getHandler(), "USD/CNY", 10000.0))
    option = kez.MEquityOptionAdapter(
        kez.MVanillaOption(0, REF, 7.1, "2026-01-15", "2026-01-15", 7.2, 0.02, 0.045, 0.1, REF, 1, 0, 1, 1, 1e6, 10000,
                           0.0, calendar.getHandler()), "U",
        "O1")
    member_pv = {"ndf": value(ndf.calculateValuationMetrics(), "PV"),
                 "option": value(option.calculateValuationMetrics(), "PV")}
    fx, options = kez.MFXPortfolioAdapter("FX"), kez.MOptionPortfolioAdapter("OPT")
    fx.addAdapter(ndf)
    options.addAdapter(option)
    with pytest.raises(TypeError, match="MFXPortfolioAdapter_addAdapter"):
        fx.addAdapter(option)
    del ndf, option
    gc.collect()
    assert value(fx.calculateValuationMetrics(), "PV") == pytest.approx(member_pv["ndf"], rel=1e-12)
    assert value(options.calculateValuationMetrics(), "PV") == pytest.approx(member_pv["option"], rel=1e-12)


@pytest.mark.parametrize("cls", PORTFOLIOS, ids=lambda c: c.__name__)
def test_constructors_texts_and_none_adapter(cls):
    p = cls("K")
    assert (p.getPortfolioKey(), p.getPortfolioName()) == ("K", "")
    q = cls(None, None)
    assert (q.getPortfolioKey(), q.getPortfolioName()) == ("", "")
    r = cls("K2", "Name")
    key, name = r.getPortfolioKey(), r.getPortfolioName()  # one buffer, two successive texts
    assert (key, name) == ("K2", "Name")
    r.setPortfolioName(None)
    assert r.getPortfolioName() == ""
    r.setPortfolioName("N2")
    assert r.getPortfolioName() == "N2"
    p.addAdapter(None)
    assert value(p.calculateValuationMetrics(), "TRADE_COUNT") == 0
    assert p.getHandler() != r.getHandler()


def test_bond_future_goes_to_the_rate_portfolio_only():
    future = kez.MBondFutureAdapter(bond_future())
    rates = kez.MRatePortfolioAdapter("R")
    rates.addAdapter(future)
    with pytest.raises(TypeError, match="Wrong number or type of arguments for overloaded function "
                                        "'MFuturePortfolioAdapter_addAdapter'"):
        kez.MFuturePortfolioAdapter("F").addAdapter(future)
    with pytest.raises(TypeError, match="MRatePortfolioAdapter_addAdapter"):
        rates.addAdapter(kez.MBondAdapter(fixed_bond()))
    with pytest.raises(TypeError, match="MFundPortfolioAdapter_addAdapter"):
        kez.MFundPortfolioAdapter("F").addAdapter("fund")


def test_members_take_the_portfolio_key_only_when_they_have_none():
    p = kez.MFundPortfolioAdapter("P")
    keyless, keyed = kez.MFundAdapter(fund(1.0), "A"), kez.MFundAdapter(fund(1.0), "B", "T", "OWN")
    p.addAdapter(keyless)
    p.addAdapter(keyed)
    assert (keyless.getPortfolioKey(), keyed.getPortfolioKey()) == ("P", "OWN")
    rates = kez.MRatePortfolioAdapter("R")
    future = kez.MBondFutureAdapter(bond_future())
    rates.addAdapter(future)
    assert future.getPortfolioKey() == ""


def test_bond_counts_and_add_adapters():
    p = kez.MBondPortfolioAdapter("B")
    assert p.getBondCount() == 0
    bond = kez.MBondAdapter(fixed_bond())
    p.addAdapter(bond)
    p.addAdapter(bond)
    assert p.getBondCount() == 2
    q = kez.MBondPortfolioAdapter("Q")
    q.addAdapters([None, kez.MBondAdapter(fixed_bond())])
    gc.collect()
    assert q.getBondCount() == 1
    with pytest.raises(TypeError, match=r"adapters\[1\].*str"):
        q.addAdapters([bond, "x"])
    assert q.getBondCount() == 1  # nothing of the refused list was added


# ---- manager M-class

def test_new_manager_is_empty():
    for m in (kez.MHierarchicalPortfolioManager(), kez.MHierarchicalPortfolioManager(None)):
        assert m.getPortfolioKey() == ""
        assert len(m.calculateValuationMetrics()) == 0 and len(m.calculateMetricsByProductType()) == 0
        assert len(m.getChildBondPortfolios("A")) == 0 and len(m.getChildRatePortfolios("A")) == 0
        assert m.isLeafNode("A") and not m.isParentNode("A")
        assert m.getAllFundPortfolios() == {}


def test_manager_keeps_currencies_apart():
    cny, usd = kez.MEquityPortfolioAdapter("book/cny"), kez.MEquityPortfolioAdapter("book/usd")
    cny.addAdapter(spot(10, 10.0))           # 10 shares at 10.0: 100 CNY
    usd.addAdapter(spot(5, 10.0, "USD"))     # 5 shares at 10.0: 50 USD
    m = kez.MHierarchicalPortfolioManager("book")
    m.addPortfolioAdapter(cny)
    m.addPortfolioAdapter(usd)
    del cny, usd
    gc.collect()  # the manager shares the portfolios
    rs = m.calculateValuationMetrics()
    assert sorted((r.currency, r.value) for r in records(rs, "PV")) == [("CNY", 100.0), ("USD", 50.0)]
    assert value(rs, "TRADE_COUNT") == 2
    assert [int(r.metric_) for r in rs] == sorted(int(r.metric_) for r in rs)
    kinds = m.calculateMetricsByProductType()
    assert [code for code, _ in kinds] == [2]
    assert sorted((r.currency, r.value) for r in records(kinds[0][1], "PV")) == [("CNY", 100.0), ("USD", 50.0)]


def test_kinds_are_rolled_up_apart_and_together():
    m = kez.MHierarchicalPortfolioManager("M")
    m.addPortfolioAdapter(fund_portfolio("M/f", 1.0))
    eq = kez.MEquityPortfolioAdapter("M/e")
    eq.addAdapter(spot(10, 10.0))
    m.addPortfolioAdapter(eq)
    kinds = dict(m.calculateMetricsByProductType())
    assert sorted(kinds) == [2, 4]
    assert (value(kinds[2], "PV"), value(kinds[4], "PV")) == (100.0, 1000.0)
    assert value(m.calculateValuationMetrics(), "PV") == 1100.0  # both in CNY


def test_child_portfolios_are_new_owned_facades_sharing_the_portfolio():
    m = kez.MHierarchicalPortfolioManager()
    for key in ("A", "A/B", "A/B/C", "AB"):
        m.addPortfolioAdapter(fund_portfolio(key, 1.0))
    gc.collect()
    children = m.getChildFundPortfolios("A")
    assert [c.getPortfolioKey() for c in children] == ["A/B", "A/B/C"]
    assert all(isinstance(c, kez.MFundPortfolioAdapter) and c.thisown for c in children)
    assert len(m.getChildFundPortfolios("")) == 0 and len(m.getChildBondPortfolios("A")) == 0
    assert m.isParentNode("A") and m.isLeafNode("A/B/C")
    assert sorted(m.getAllFundPortfolios()) == ["A", "A/B", "A/B/C", "AB"]
    del m
    gc.collect()
    assert value(children[1].calculateValuationMetrics(), "PV") == 1000.0
    first, second = children[0].getPortfolioKey(), children[1].getPortfolioKey()
    assert (first, second) == ("A/B", "A/B/C")


def test_registration_replaces_by_kind_and_clear_forgets():
    m = kez.MHierarchicalPortfolioManager("M")
    first, second = fund_portfolio("K", 1.0), fund_portfolio("K", 2.0)
    m.addPortfolioAdapter(first)
    m.addPortfolioAdapter(second)
    bond = kez.MBondPortfolioAdapter("K")
    m.addPortfolioAdapter(bond)
    m.addPortfolioAdapter(None)
    assert value(m.calculateValuationMetrics(), "PV") == 2000.0
    assert sorted(m.getAllFundPortfolios()) == ["K"] and sorted(m.getAllBondPortfolios()) == ["K"]
    with pytest.raises(TypeError, match="MHierarchicalPortfolioManager_addPortfolioAdapter"):
        m.addPortfolioAdapter(kez.MFundAdapter(fund(1.0)))
    m.clear()
    assert len(m.calculateValuationMetrics()) == 0
    assert value(first.calculateValuationMetrics(), "PV") == 1000.0


@pytest.mark.parametrize("key, parent", [("A/B/C", "A/B"), ("/A//B/", "A"), ("A", ""), ("", ""), (None, "")])
def test_parent_keys(key, parent):
    m = kez.MHierarchicalPortfolioManager("own")
    got = m.getParentKey(key)
    assert (got, m.getPortfolioKey()) == (parent, "own")


def test_core_portfolios_register_and_share_their_members():
    core = kez.FundPortfolioAdapter("C", "core")
    core.addFund(kez.FundAdapter(fund(1.5), "F"))
    gc.collect()
    m = kez.MHierarchicalPortfolioManager()
    m.addPortfolioAdapter(core)
    del core
    gc.collect()
    (child,) = m.getAllFundPortfolios().values()
    assert (child.getPortfolioName(), value(child.calculateValuationMetrics(), "PV")) == ("core", 1500.0)


# ---- list and map classes

def test_facade_lists_behave_as_python_lists():
    p, q = fund_portfolio("P", 1.0), fund_portfolio("Q", 2.0)
    v = kez.MFundPortfolioAdapterVector()
    v.append(p)
    v.append(None)
    v.push_back(q)
    assert len(v) == 3 and v[1] is None and bool(v)
    assert [x.getPortfolioKey() for x in v[0:3:2]] == ["P", "Q"]
    del p, q
    gc.collect()
    assert value(v[2].calculateValuationMetrics(), "PV") == 2000.0  # an element shares its portfolio
    del v[1]
    assert [x.getPortfolioKey() for x in v] == ["P", "Q"]
    assert list(kez.MFundPortfolioAdapterVector(2)) == [None, None]  # empty elements read as None
    assert [x for x in kez.MFundPortfolioAdapterVector(1).iterator()] == [None]
    twice = kez.MFundPortfolioAdapterVector(2, v[0])
    assert [x.getPortfolioKey() for x in twice] == ["P", "P"]
    twice.insert(0, v[1])
    assert twice.front().getPortfolioKey() == "Q" and twice.pop().getPortfolioKey() == "P"
    twice.clear()
    assert twice.empty() and twice.size() == 0
    with pytest.raises(TypeError):
        v.append(kez.MBondPortfolioAdapter("B"))


def test_core_lists_and_maps():
    core = kez.HierarchicalPortfolioManager()
    b = kez.BondPortfolioAdapter("X/b")
    core.addPortfolioAdapter(b)
    children = core.getChildBondPortfolios("X")
    assert [c.getPortfolioKey() for c in children] == ["X/b"]
    v = kez.BondPortfolioAdapterVector([b])
    v.append(None)
    assert len(v) == 2 and v[1] is None and list(v)[1] is None
    eq = kez.EquityPortfolioAdapter("E")
    stock = spot(10, 10.0)
    stock.addClassification("sector", "banks")
    eq.addStock(stock)
    by_sector = eq.calculateMetricsByClassification("sector")
    assert isinstance(by_sector, kez.MetricsByClassificationMap) and list(by_sector.keys()) == ["banks"]
    group = kez.PortfolioGroup("G")
    group.addPortfolioAdapter(eq)
    by_type = group.calculateMetricsByProductType()
    assert list(by_type.keys()) == [kez.ProductType_EQUITY_SPOT]
    assert len(kez.MetricsByProductTypeMap()) == 0
    assert value(by_type[kez.ProductType_EQUITY_SPOT], "PV") == 100.0


# ---- the portfolio VaR settings, filled from Python field by field

def _var_bond(instrument_id, rate):
    pillars = "[" + ",".join('"%d-03-03"' % (2025 + k) for k in (1, 2, 5, 10, 30)) + "]"
    curve = kez.MYieldCurve("2025-03-03", pillars, "[" + ",".join([str(rate)] * 5) + "]", 366, 1, 2)
    adapter = kez.BondAdapter(kez.MFixedRateBond(kez.MCalendar(), "2025-03-03", "2031-06-15", 1, 0.04, 1),
                              instrument_id)
    adapter.setValuationCurve(curve)
    return adapter


def test_var_settings_filled_field_by_field_reach_the_calculation():
    config = kez.PortfolioVaRConfig()
    config.num_components = 2
    config.key_tenors = [1.0, 5.0, 10.0]
    config.pc_vectors = [[0.5, 0.5, 0.5], [-0.4, 0.0, 0.4]]
    config.pc_volatilities = [0.01, 0.004]
    config.horizons = ["10D"]
    config.confidence_level = 0.99
    config.num_simulations = 500
    bonds = [_var_bond("A", 0.03), _var_bond("B", 0.025)]
    calc = kez.PortfolioBondVaRCalculator(config)
    var = calc.calculatePortfolioVaR(bonds, "2025-03-03", "10D")
    # The same settings as the calculator keeps them (a C++ copy) give the same figure.
    again = kez.PortfolioBondVaRCalculator(calc.getConfig()).calculatePortfolioVaR(bonds, "2025-03-03", "10D")
    assert var > 0 and again == var
    assert dict(calc.calculatePortfolioVaRCurve(bonds, "2025-03-03")) == {"10D": var}
    # Every field matters: a larger level volatility or a higher level moves the figure.
    config.pc_volatilities = [0.02, 0.004]
    assert kez.PortfolioBondVaRCalculator(config).calculatePortfolioVaR(bonds, "2025-03-03", "10D") > var
    config.pc_volatilities = [0.01, 0.004]
    config.confidence_level = 0.95
    assert kez.PortfolioBondVaRCalculator(config).calculatePortfolioVaR(bonds, "2025-03-03", "10D") < var


# ---- the parent roll-up of a key holding a portfolio

def _issue_hierarchy():
    import json
    ref = "2025-03-14"
    curve = kez.MYieldCurve(ref, json.dumps(["%d-03-14" % (2025 + k) for k in range(1, 31)]),
                            json.dumps([0.028] * 30), 366, 1, 2)
    cal = kez.MCalendar()
    bonds = {}
    for mat, cpn in (("2029-03-14", 0.03), ("2031-03-14", 0.032), ("2034-03-14", 0.036)):
        b = kez.BondAdapter(kez.MFixedRateBond(cal, ref, mat, 1, cpn, 1), "B" + mat)
        b.setValuationCurve(curve)
        bonds[mat] = b
    own = kez.MBondPortfolioAdapter("DESK/BOOK", "book")
    own.addAdapter(bonds["2029-03-14"])
    own.addAdapter(bonds["2031-03-14"])
    sub = kez.MBondPortfolioAdapter("DESK/BOOK/SUB", "sub")
    sub.addAdapter(bonds["2034-03-14"])
    h = kez.MHierarchicalPortfolioManager("DESK")
    h.addPortfolioAdapter(own)
    h.addPortfolioAdapter(sub)
    h._keep = (curve, own, sub)
    return h, bonds


@pytest.mark.parametrize("key, members", [
    ("DESK", ["2029-03-14", "2031-03-14", "2034-03-14"]),
    ("DESK/BOOK", ["2029-03-14", "2031-03-14", "2034-03-14"]),   # the book's own trades with its sub-book's
    ("DESK/BOOK/SUB", ["2034-03-14"]),                            # a leaf: its own figures
])
def test_parent_roll_up_counts_the_keys_own_portfolio_once(key, members):
    h, bonds = _issue_hierarchy()
    # Reference: the exact sum (math.fsum) of the member bonds' own PV records (202.5612 + 105.965 under DESK/BOOK).
    expected = math.fsum([value(b.calculateValuationMetrics(), "PV") for m, b in bonds.items() if m in members])
    rs = h.calculateParentValuationMetrics(key)
    assert value(rs, "PV") == pytest.approx(expected, rel=1e-12)
    assert value(rs, "TRADE_COUNT") == len(members)
    if key == "DESK/BOOK":
        assert value(rs, "PV") == pytest.approx(308.5262, abs=5e-5)
    # The child getters still list the portfolios strictly below the key.
    assert len(h.getChildBondPortfolios(key)) == {"DESK": 2, "DESK/BOOK": 1, "DESK/BOOK/SUB": 0}[key]


def test_parent_roll_up_of_a_key_with_nothing_filed_raises_and_the_whole_tree_counts_each_once():
    h, bonds = _issue_hierarchy()
    for call in (h.calculateParentValuationMetrics, h.calculateParentRiskMetrics, h.calculateParentCarryMetrics):
        with pytest.raises(ValueError, match="'NOWHERE'"):
            call("NOWHERE")
    whole = h.calculateValuationMetrics()
    assert value(whole, "PV") == pytest.approx(math.fsum([value(b.calculateValuationMetrics(), "PV")
                                                       for b in bonds.values()]), rel=1e-12)
    assert value(whole, "TRADE_COUNT") == 3
