"""The equity portfolio's Brinson attribution against its closed form on seeded books.

No peer library has a portfolio Brinson attribution; each row is checked against the textbook
Brinson-Fachler-free form the library uses, computed here from the inputs:
- M = sum of market values, wp = sector market value / M;
- rp = 1/0.95 - 1 for every sector held (the previous price is assumed 0.95 x spot, which is why the
  records are DEGRADED), R_p = sum over stocks of (mv/M) x 0.01 x (mv/M);
- wb, rb from the benchmark rows (0 for a sector the benchmark lacks), R_b = sum of wb x rb;
- allocation (wp - wb) rb, selection (rp - rb) wb, interaction (rp - rb)(wp - wb), so that each
  sector's three effects sum to wp rp - wb rb; residual = (R_p - R_b) - (sum of the three totals).
Stocks are long with positive spots (the settings under which the closed form and the library's
return rules coincide); some stocks carry no sector and some sectors no benchmark row.
Relative tolerance 1e-12 (absolute 1e-15 near 0).
"""
import math

import kez_testhooks as hooks
from conftest import cases

RP = 1.0 / 0.95 - 1.0


def close(a, b, rel=1e-12, abs_=1e-15):
    return math.isclose(a, b, rel_tol=rel, abs_tol=abs_)


def _book(rng):
    n = rng.randrange(1, 40)
    names = ["S%02d" % i for i in range(rng.randrange(1, 8))]
    mvs = [rng.uniform(1.0, 1e6) for _ in range(n)]
    spots = [rng.uniform(0.5, 500.0) for _ in range(n)]
    sectors = [rng.choice(names + [""]) for _ in range(n)]
    bench = [s for s in names if rng.random() < 0.8] or [names[0]]
    weights = [rng.uniform(0.0, 1.0) for _ in bench]
    returns = [rng.uniform(-0.1, 0.1) for _ in bench]
    return mvs, spots, sectors, bench, weights, returns


def test_brinson_effects_and_totals_closed_form(rng):
    for _ in range(cases(200)):
        mvs, spots, sectors, bench, weights, returns = _book(rng)
        got = list(hooks.brinsonPortfolioAttribution(mvs, spots, sectors, bench, weights, returns))

        total = sum(mvs)
        wb_of, rb_of = dict(zip(bench, weights)), dict(zip(bench, returns))
        r_p = sum((mv / total) * 0.01 * (mv / total) for mv in mvs)
        r_b = sum(w * r for w, r in zip(weights, returns))
        wp_of = {}
        for mv, s in zip(mvs, sectors):
            if s:
                wp_of[s] = wp_of.get(s, 0.0) + mv / total
        expected = [r_p, r_b, r_p - r_b]
        totals = [0.0, 0.0, 0.0]
        for s in sorted(wp_of):
            wp, wb, rb = wp_of[s], wb_of.get(s, 0.0), rb_of.get(s, 0.0)
            effects = [(wp - wb) * rb, (RP - rb) * wb, (RP - rb) * (wp - wb)]
            expected += effects
            totals = [t + e for t, e in zip(totals, effects)]
            assert close(sum(effects), wp * RP - wb * rb, 1e-12, 1e-14)
        expected += [totals[0], totals[1], totals[2], (r_p - r_b) - (totals[1] + totals[0] + totals[2])]

        assert len(got) == len(expected), (mvs, sectors, bench)
        for i, (g, e) in enumerate(zip(got, expected)):
            assert close(g, e, 1e-12, 1e-14), (i, g, e)
        # The identity on the library's own figures: each sector's three effects and the residual.
        for k in range(len(wp_of)):
            s = sorted(wp_of)[k]
            trio = got[3 + 3 * k: 6 + 3 * k]
            assert close(sum(trio), wp_of[s] * RP - wb_of.get(s, 0.0) * rb_of.get(s, 0.0), 1e-11, 1e-14)
        assert close(got[-1], got[2] - (got[-3] + got[-4] + got[-2]), 1e-12, 1e-14)
