"""A fund priced without a NAV, and a fund whose price gives no finite value.

The simulated figures start from the NAV. A fund valued from a price source, its trade price or its
market price under the NAV method has no NAV to start from: DELTA, VaR, ES and PFE then take one
answer, NaN ERROR_FALLBACK naming the missing NAV (never a loss of 0 marked NORMAL). With a NAV the
figures follow the lognormal closed forms on the price (1D at 95 %, r 2 %, sigma 20 %, T 1/365,
z 1.6449): VaR 1500 (1 - exp((r - s^2/2) T - z s sqrt T)) = 25.61, ES 1500 (1 - e^(rT) N(-z - s sqrt T)
/ 0.05) = 32.03 and PFE 1500 exp((r - s^2/2) T + z s sqrt T) = 1526.05, within the sampling error of
the calculators' paths. A price source answering inf, or a price whose value overflows, gives NaN
ERROR_FALLBACK naming the answer on every record that reads the price."""
import math
import statistics

import pytest

import kez

REF = "2025-03-03"
RISK = ("DELTA", "VAR", "ES", "PFE")


def closed_forms(v0=1500.0, r=0.02, s=0.2, t=1 / 365, c=0.95):
    n = statistics.NormalDist()
    z = n.inv_cdf(c)
    m = (r - s * s / 2) * t
    var = v0 * (1 - math.exp(m - z * s * math.sqrt(t)))
    es = v0 * (1 - math.exp(r * t) * n.cdf(-z - s * math.sqrt(t)) / (1 - c))
    pfe = v0 * math.exp(m + z * s * math.sqrt(t))
    return {"VAR": var, "ES": es, "PFE": pfe}


def records(nav, trade, market, source=None, method=1):
    crv = kez.MYieldCurve(REF, '["2026-03-03", "2030-03-03"]', "[0.02, 0.02]", 366, 1, 2)
    a = kez.FundAdapter(kez.MFund("510300", 1, 1000, 1, REF, nav, trade, market, method))
    a.setTradeDates("", REF)
    a.setVolatility(0.2)
    a.setDiscountCurve(crv)
    a.setMonteCarloMetricsEnabled(True, True, True)
    if source:
        a.setPriceDataProvider(source)
    rs = list(a.calculateValuationMetrics()) + list(a.calculateRiskMetrics()) + list(a.calculateCreditRiskMetrics())
    return {r.metric_name: r for r in rs if r.bucket_spec.bucket_value in ("", "1D:95")}


def test_closed_forms_of_the_issue():
    # The hand figures the records are held to.
    f = closed_forms()
    assert (round(f["VAR"], 2), round(f["ES"], 2), round(f["PFE"], 2)) == (25.61, 32.03, 1526.05)


def test_with_a_nav_the_figures_follow_the_lognormal_model():
    got = records(1.5, 0, 0)
    assert got["PV"].value == 1500.0 and got["DELTA"].value == 1500.0
    for name, reference in closed_forms().items():
        # 10,000 paths: a few tenths of a unit at these sizes.
        assert got[name].value == pytest.approx(reference, rel=0.03), name
        assert got[name].provenance == kez.MetricProvenance_NORMAL


@pytest.mark.parametrize("nav, trade, market, source", [
    (0, 0, 0, lambda c, k, d: 1.5),   # from the price source
    (0, 1.5, 0, None),                # at the trade price
    (0, 0, 1.5, None),                # the market price under the NAV method
    (0, 0, 0, None),                  # no price at all
], ids=["price source", "trade price", "market price", "no price"])
def test_without_a_nav_delta_var_es_and_pfe_are_missing_never_zero(nav, trade, market, source):
    got = records(nav, trade, market, source)
    for name in RISK:
        r = got[name]
        assert math.isnan(r.value), (name, r.value)
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK, name
        assert "nav" in r.provenance_detail.lower(), (name, r.provenance_detail)


@pytest.mark.parametrize("nav, source", [
    (0, lambda c, k, d: float("inf")),
    (1e308, None),
    (0, lambda c, k, d: 1e308),
], ids=["source inf", "nav overflows", "source overflows"])
def test_a_price_without_a_finite_value_is_no_valuation(nav, source):
    got = records(nav, 0, 0, source)
    for name in ("PV", "MARKET_VALUE", "UNREALIZED_PNL"):
        r = got[name]
        assert math.isnan(r.value), (name, r.value)
        assert r.provenance == kez.MetricProvenance_ERROR_FALLBACK, name
        assert "no finite value" in r.provenance_detail and ("inf" in r.provenance_detail or "e+308" in
                                                              r.provenance_detail), r.provenance_detail
