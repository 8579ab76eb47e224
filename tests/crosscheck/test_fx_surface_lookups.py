"""FX volatility surface lookups against QuantLib's BlackDeltaCalculator and CubicNaturalSpline.

Where they coincide: a surface of ATM, 25- and 10-delta risk reversals and butterflies over two
pillars, calculated target 1 (the forward from flat forward points, the curves' flat continuous
rates). A label's strike is the node of the smile: the strike whose delta at the node's own
volatility is the label's, found by QuantLib's calculator with the standard deviation sigma sqrt(T)
(T = Act365F expiry time), the forward, and for spot deltas the foreign discount exp(-rf Td) to
delivery; QuantLib's domestic discount is the one that reproduces the forward. Forward and spot
deltas coincide. Premium-adjusted deltas are left out: the spot kind discounts with the domestic
curve rate, which need not agree with the forward points, and the library's premium-adjusted
forward-delta strikes (BSVanilla::strikeFromDelta) differ from QuantLib's PaFwd ones by up to a
few hundredths on some calls, which is that kernel's matter, not the lookups'. The ATM
strike of a delta-neutral straddle spreads the variance over Td (QuantLib: over T): it is checked
against F exp(+-sigma² Td / 2) by hand. The model-0 smile between its nodes is the natural cubic
spline through them, as QuantLib's CubicNaturalSpline.
"""
import datetime
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

LABELS = ["10P", "25P", "ATM", "25C", "10C"]
DELTAS = {"10P": -0.10, "25P": -0.25, "25C": 0.25, "10C": 0.10}


def draw(rng):
    ref = datetime.date(2020, 1, 1) + datetime.timedelta(days=rng.randrange(3000))
    spot = math.exp(rng.uniform(math.log(0.5), math.log(150.0)))
    points = spot * rng.uniform(-0.05, 0.05) * 10000.0
    rf, rd = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.08)
    quotes = []
    for _ in range(2):
        atm = rng.uniform(0.04, 0.3)
        rr25 = rng.uniform(-0.2, 0.2) * atm
        bf25 = rng.uniform(0.0, 0.06) * atm
        quotes += [atm, rr25, bf25, rr25 * rng.uniform(1.5, 2.0), bf25 * rng.uniform(2.5, 4.0)]
    kind = rng.choice(["spot", "forward"])
    delta_type = 0 if kind == "spot" else 1
    expiry = ref + datetime.timedelta(days=rng.randrange(95, 360))
    return ref, spot, points, rf, rd, quotes, kind, delta_type, expiry


def test_nodes_and_smile(rng):
    m = Mismatches("FX surface lookups")
    for _ in range(cases(200)):
        ref, spot, points, rf, rd, quotes, kind, delta_type, expiry = draw(rng)
        pa = False
        atm_forward = rng.random() < 0.3
        args = (ref.isoformat(), spot, points, rf, rd, quotes, delta_type, pa, atm_forward, 0, expiry.isoformat())
        out = hooks.fxSurfaceLookups(*args, LABELS, [])
        strikes, (T, Td, F), (atm, rr25, bf25, rr10, bf10) = list(out[:5]), out[5:8], out[8:13]
        # The rows of the smile at the expiry, from its quotes.
        vols = [atm + bf10 - rr10 / 2, atm + bf25 - rr25 / 2, atm, atm + bf25 + rr25 / 2, atm + bf10 + rr10 / 2]
        case = dict(ref=ref, spot=spot, points=points, rf=rf, rd=rd, quotes=quotes, kind=kind, atm_forward=atm_forward,
                    expiry=expiry)
        nodes = []
        for label, K, vol in zip(LABELS, strikes, vols):
            if label == "ATM":
                want = F if atm_forward else F * math.exp((-0.5 if pa else 0.5) * vol * vol * Td)
                m.rel(dict(case, label=label), "ATM strike", K, want, 1e-12)
                nodes.append((want, vol))
                continue
            option = ql.Option.Call if DELTAS[label] > 0 else ql.Option.Put
            fdisc = math.exp(-rf * Td) if kind == "spot" else 1.0
            ddisc = spot * fdisc / F
            qtype = ql.DeltaVolQuote.Spot if kind == "spot" else ql.DeltaVolQuote.Fwd
            peer = ql.BlackDeltaCalculator(option, qtype, spot, ddisc, fdisc, vol * math.sqrt(T)).strikeFromDelta(
                DELTAS[label])
            nodes.append((peer, vol))
            # The bisection stops within 1e-8 of the strike; QuantLib's inverse normal (Acklam's,
            # without refinement) is good to about 1e-9 relative, which shows on large strikes.
            m.abs(dict(case, label=label), "strike", K, peer, 1e-8 + 1e-9 * peer)
        nodes.sort()
        spline = ql.CubicNaturalSpline([k for k, _ in nodes], [v for _, v in nodes])
        inside = [nodes[0][0] + (nodes[-1][0] - nodes[0][0]) * rng.random() for _ in range(4)]
        got = hooks.fxSurfaceLookups(*args, [], inside)[:4]
        for K, v in zip(inside, got):
            m.abs(dict(case, K=K), "smile volatility", v, max(spline(K, True), 1e-6), 1e-11)
    m.check()
