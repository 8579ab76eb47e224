"""The Python faces of the portfolio bond VaR and PFE calculators: the settings record's fields, bond
lists, netting sets and the errors of bad input. Figures are checked in the C++ suite and the
cross-checks."""
import json
import math

import pytest

import kez

REF = "2025-03-03"


def _flat(rate):
    pillars = json.dumps([f"{2025 + k}-03-03" for k in (1, 2, 5, 10, 30)])
    return kez.MYieldCurve(REF, pillars, json.dumps([rate] * 5), 366, 1, 2)


def _bond(instrument_id, curve=None, quantity=None):
    bond = kez.MFixedRateBond(kez.MCalendar(), REF, "2031-06-15", 1, 0.04, 1)
    adapter = kez.BondAdapter(bond, instrument_id)
    if curve is not None:
        adapter.setValuationCurve(curve)
    if quantity is not None:
        adapter.setBondQuantityForMetrics(quantity)
    return adapter


def _config(**fields):
    config = kez.PortfolioVaRConfig()
    for name, value in fields.items():
        setattr(config, name, value)
    return config


def test_settings_fields_read_write_and_reach_the_calculator():
    config = kez.PortfolioVaRConfig()
    assert (config.num_components, list(config.key_tenors), config.pc_vectors, list(config.pc_volatilities)) == \
        (3, [], [], [])
    assert (config.horizons, config.confidence_level, config.num_simulations, config.rate_model) == \
        (["1D", "10D"], 0.95, 10000, 1)
    fields = dict(num_components=2, key_tenors=[1.0, 5.0, 10.0], pc_vectors=[[0.4, 0.4, 0.4], [-0.3, 0.0, 0.3]],
                  pc_volatilities=[0.01, 0.004], horizons=["1M", "1D"], confidence_level=0.99,
                  num_simulations=300, rate_model=1, blend_factor=0.5)
    given = kez.PortfolioBondVaRCalculator(_config(**fields)).getConfig()
    for name, value in fields.items():
        got = getattr(given, name)
        assert (list(got) if isinstance(value, list) and name != "pc_vectors" else got) == value, name


def test_positions_offset_and_the_curve_names_its_horizons():
    curve = _flat(0.03)
    calc = kez.PortfolioBondVaRCalculator(_config(num_simulations=400))
    long_, twin, short = _bond("A", curve), _bond("A2", curve), _bond("A3", curve, quantity=-10)
    one = calc.calculatePortfolioVaR([long_], REF, "10D")
    assert one > 0
    assert calc.calculatePortfolioVaR([long_, twin], REF, "10D") == 2 * one
    assert calc.calculatePortfolioVaR((long_, short), REF, "10D") == 0
    assert dict(calc.calculatePortfolioVaRCurve([long_], REF)) == pytest.approx(
        {"1D": calc.calculatePortfolioVaR([long_], REF, "1D"), "10D": one}, rel=1e-15)
    assert calc.calculatePortfolioVaR([], REF, "1D") == 0


def test_failures_are_reported_per_horizon():
    calc = kez.PortfolioBondVaRCalculator(_config(num_simulations=100))
    bonds = [_bond("A", _flat(0.03)), _bond("B", _flat(0.02)), _bond("C")]
    with pytest.raises(RuntimeError, match="^Valuation curve not set for bond 2$"):
        calc.calculatePortfolioVaR(bonds, REF, "1D")
    assert len(calc.calculatePortfolioVaRCurve(bonds, REF)) == 0
    rows = calc.calculatePortfolioVaRByHorizon(bonds, REF)
    assert [r[0] for r in rows] == ["1D", "10D"]
    assert all(math.isnan(r[1]) and r[2] == "Valuation curve not set for bond 2" for r in rows)
    records = calc.calculatePortfolioVaRRecords(bonds, REF)
    assert [(r.description, r.provenance_detail) for r in records] == \
        [("Portfolio VaR at 1D", "Valuation curve not set for bond 2"),
         ("Portfolio VaR at 10D", "Valuation curve not set for bond 2")]
    assert all(math.isnan(r.value) and r.provenance == kez.MetricProvenance_ERROR_FALLBACK for r in records)
    pfe = kez.PortfolioBondPFECalculator(_config(num_simulations=50)).calculatePFERecords(bonds[:2], REF, ["1M"])
    assert [(r.bucket_spec.bucket_value, r.provenance) for r in pfe] == [("1M|DEFAULT", kez.MetricProvenance_NORMAL)]
    model0 = kez.PortfolioBondVaRCalculator(_config(rate_model=0, num_simulations=10))
    with pytest.raises(RuntimeError, match="^Rate model 0 is not implemented yet. Only PCA method is currently supported.$"):
        model0.calculatePortfolioVaR(bonds[:1], REF, "1D")


@pytest.mark.parametrize("bonds, error, text", [
    ([None], ValueError, r"bonds\[0\].*None"),
    (["x"], TypeError, r"bonds\[0\].*str"),
    ("abc", TypeError, "list of BondAdapter"),
    (7, TypeError, "list of BondAdapter"),
])
def test_bad_bond_lists_raise(bonds, error, text):
    calc = kez.PortfolioBondVaRCalculator(_config(num_simulations=10))
    with pytest.raises(error, match=text):
        calc.calculatePortfolioVaR(bonds, REF, "1D")


@pytest.mark.parametrize("fields, text", [
    (dict(num_simulations=-5), "num_simulations must not be negative, got -5"),
    (dict(confidence_level=float("nan")), "confidence_level"),
    (dict(confidence_level=-0.1), "confidence_level"),
])
def test_bad_settings_raise_value_error_naming_them(fields, text):
    with pytest.raises(ValueError, match=text):
        kez.PortfolioBondVaRCalculator(_config(**fields))
    with pytest.raises(ValueError, match=text):
        kez.PortfolioBondPFECalculator(_config(**fields))


def test_bad_horizon_and_date_texts_raise():
    with pytest.raises(ValueError, match="PortfolioVaRConfig.horizons"):
        _config(horizons=["1Q"])
    with pytest.raises(ValueError, match="valuation_date"):
        kez.PortfolioBondVaRCalculator(_config(num_simulations=10)).calculatePortfolioVaR([], "nope", "1D")


def test_netting_sets_group_and_net():
    curve = _flat(0.03)
    b1, b2, b3 = _bond("B1", curve), _bond("B2", curve, quantity=-10), _bond("B3", curve)
    pfe = kez.PortfolioBondPFECalculator(_config(num_simulations=200))
    assert not pfe.isNettingEnabled()
    assert pfe.groupByNettingSet([b1, b2, b3]) == {"DEFAULT": [b1, b2, b3]}
    pfe.setNettingSet("A", ["B1"])
    pfe.setNettingSet("B", ["B1", "B2"])
    assert list(pfe.getNettingSetIds()) == ["A", "B"] and list(pfe.getNettingSet("B")) == ["B1", "B2"]
    assert pfe.groupByNettingSet([b1, b2, b3]) == {"B": [b1, b2], "DEFAULT": [b3]}
    alone = pfe.calculateNettingSetPFE([b1], REF, "2026-03-03")
    assert alone > 0
    assert pfe.calculateNettingSetPFE([b1, b2], REF, "2026-03-03") == 0
    assert pfe.calculateGroupPFE([b1, b2], "B", REF, "2026-03-03") == alone  # netting off: gross
    pfe.setNettingEnabled(True)
    assert pfe.calculateGroupPFE([b1, b2], "B", REF, "2026-03-03") == 0


def test_exposure_by_bucket():
    records = kez.MetricResultVector()
    for value, bucket in ((-5.0, "X"), (3.0, "X"), (float("inf"), "X"), (7.0, "")):
        r = kez.MetricResult()
        r.value = value
        r.bucket_spec.bucket_value = bucket
        records.append(r)
    assert dict(kez.exposureByBucket(records)) == {"X": 8.0}


def test_bond_portfolio_adds_the_records_of_the_calculators_it_is_given():
    import datetime
    import gc
    curve = _flat(0.03)
    a, b = _bond("A", curve), _bond("B", curve)
    portfolio = kez.BondPortfolioAdapter("BOOK")
    portfolio.addBond(a)
    portfolio.addBond(b)
    base = [r.metric_name for r in portfolio.calculateRiskMetrics()]
    assert "PORTFOLIO_VAR" not in base and "PORTFOLIO_PFE" not in base
    config = _config(num_simulations=300, horizons=["10D", "1D"])
    var_calc = kez.PortfolioBondVaRCalculator(config)
    pfe_calc = kez.PortfolioBondPFECalculator(config)
    pfe_calc.setNettingEnabled(True)
    pfe_calc.setNettingSet("NS1", ["A"])
    portfolio.setPortfolioVaRCalculator(var_calc)
    portfolio.setPortfolioPFECalculator(pfe_calc)
    today = datetime.date.today().isoformat()
    expected_var = {h: var_calc.calculatePortfolioVaR([a, b], today, h) for h in ("1D", "10D")}
    # PFE from the first bond's curve date to each horizon date; A is in NS1, B in the default set.
    horizon_dates = {"1M": "2025-04-03", "3M": "2025-06-03", "6M": "2025-09-03", "1Y": "2026-03-03"}
    expected_pfe = {}
    for h, date in horizon_dates.items():
        expected_pfe[f"{h}|NS1"] = pfe_calc.calculateGroupPFE([a], "NS1", REF, date)
        expected_pfe[f"{h}|DEFAULT"] = pfe_calc.calculateGroupPFE([b], "DEFAULT", REF, date)
    del var_calc, pfe_calc  # the portfolio shares them
    gc.collect()
    records = list(portfolio.calculateRiskMetrics())
    var_records = [r for r in records if r.metric_ == kez.Metric_PORTFOLIO_VAR]
    pfe_records = [r for r in records if r.metric_ == kez.Metric_PORTFOLIO_PFE]
    assert [r.bucket_spec.bucket_value for r in var_records] == ["1D", "10D"]
    for r in var_records:
        assert r.provenance == kez.MetricProvenance_NORMAL, r.provenance_detail
        assert r.value == expected_var[r.bucket_spec.bucket_value] and r.value > 0
    assert {r.bucket_spec.bucket_value: r.value for r in pfe_records} == expected_pfe
    assert all(r.provenance == kez.MetricProvenance_NORMAL for r in pfe_records)
    portfolio.setPortfolioVaRCalculator(None)
    portfolio.setPortfolioPFECalculator(None)
    assert [r.metric_name for r in portfolio.calculateRiskMetrics()] == base
