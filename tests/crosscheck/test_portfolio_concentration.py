"""Portfolio concentration and the metric roll-up against hand computations on seeded buckets.

No peer library has these figures, so each row recomputes them from their definitions: the
exposure of a bucket is the sum of |value| over the records carrying that bucket value (NaN and
infinite values left out); weights are exposures over their total; HHI = 10000 x sum of squared
weights; the top-N ratio sums the N largest weights; the largest bucket is the first of the
greatest weight in byte order of the bucket values; effective buckets = 10000 / HHI. The parent
roll-up of DV01 records is a plain sum per bucket and currency, and a weighted average of DURATION
records weights each child by |AGGREGATION_WEIGHT|.
"""
import math

import pytest

import kez
from conftest import cases

TENORS = ["1M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "7Y", "10Y", "20Y", "30Y"]


def _record(metric, value, bucket="", currency="CNY", unit=kez.UnitCode_CCY_PER_BP):
    r = kez.MetricResult(metric, value, currency, unit)
    if bucket:
        r.bucket_spec = kez.BucketSpec("BY_TENOR", "TENOR", bucket)
    return r


def _hand_concentration(rows, top_n):
    exposures = {}
    for bucket, value in rows:
        if bucket and math.isfinite(abs(value)):
            exposures[bucket] = exposures.get(bucket, 0.0) + abs(value)
    total = sum(exposures.values())
    weights = {b: x / total for b, x in exposures.items()} if total > 0 else {}
    hhi = sum(w * w for w in weights.values()) * 1e4
    top = sum(sorted(weights.values(), reverse=True)[:top_n]) if top_n > 0 else 0.0
    largest = None
    for b in sorted(weights, key=lambda t: t.encode()):
        if largest is None or weights[b] > weights[largest]:
            largest = b
    return exposures, hhi, top, largest, (1e4 / hhi if hhi > 0 else 0.0)


def test_concentration_matches_hand_hhi_on_seeded_buckets(rng):
    for _ in range(cases(200)):
        n = rng.randint(1, 25)
        rows = []
        for _ in range(n):
            bucket = rng.choice(TENORS + [""])
            value = rng.choice([rng.uniform(-1e6, 1e6), rng.uniform(-1.0, 1.0), 0.0,
                                float("nan"), float("inf")]) if rng.random() < 0.2 else rng.uniform(-5e4, 5e4)
            rows.append((bucket, value))
        top_n = rng.randint(-1, 12)
        records = [_record(kez.Metric_DV01, v, b) for b, v in rows]
        got = kez.computeConcentration(records, "BY_TENOR", top_n)
        exposures, hhi, top, largest, effective = _hand_concentration(rows, top_n)
        assert dict(kez.exposureByBucket(records)) == pytest.approx(exposures, rel=1e-12)
        assert got.hhi == pytest.approx(hhi, rel=1e-12, abs=1e-9)
        assert got.top_n_ratio == pytest.approx(top, rel=1e-12, abs=1e-15)
        assert got.effective_buckets == pytest.approx(effective, rel=1e-12)
        if largest is not None:
            assert got.max_bucket == largest
        out = kez.concentrationMetrics(got, "BOOK")
        assert [r.value for r in out] == [got.hhi, got.top_n_ratio, got.max_bucket_ratio, got.effective_buckets]


def test_parent_roll_up_matches_hand_sums_and_weighted_averages(rng):
    for _ in range(cases(200)):
        children, sums, weighted, weights = [], {}, 0.0, 0.0
        for _ in range(rng.randint(1, 8)):
            child = []
            for _ in range(rng.randint(0, 6)):
                bucket = rng.choice(TENORS[:4])
                value = rng.uniform(-1e4, 1e4)
                child.append(_record(kez.Metric_DV01, value, bucket))
                sums[bucket] = sums.get(bucket, 0.0) + value
            duration, w = rng.uniform(0.1, 30.0), rng.uniform(-1e6, 1e6)
            child.append(_record(kez.Metric_DURATION, duration, unit=kez.UnitCode_YEAR))
            child.append(_record(kez.Metric_AGGREGATION_WEIGHT, w))
            weighted += abs(w) * duration
            weights += abs(w)
            children.append(child)
        out = kez.aggregateParentMetrics(children, "BOOK", "PARENT")
        got = {r.bucket_spec.bucket_value: r.value for r in out if r.metric_ == kez.Metric_DV01}
        assert got == pytest.approx(sums, rel=1e-9, abs=1e-6)
        (duration,) = [r.value for r in out if r.metric_ == kez.Metric_DURATION]
        assert duration == pytest.approx(weighted / weights, rel=1e-12)
