"""FX volatility surface lookups against QuantLib's BlackDeltaCalculator and CubicNaturalSpline.

Where they coincide: a surface of ATM, 25- and 10-delta risk reversals and butterflies over two
pillars, calculated target 1 (the forward from flat forward points, the curves' flat continuous
rates). A label's strike is the node of the smile: the strike whose delta at the node's own
volatility is the label's, found by QuantLib's calculator with the standard deviation sigma sqrt(T)
(T = Act365F expiry time), the forward, and for spot deltas the foreign discount exp(-rf Td) to
delivery; QuantLib's domestic discount is the one that reproduces the forward. Forward and spot
deltas coincide. Premium-adjusted deltas have their own row below. The ATM
strike of a delta-neutral straddle spreads the variance over Td (QuantLib: over T): it is checked
against F exp(+-sigma² Td / 2) by hand. The model-0 smile between its nodes is the natural cubic
spline through them, as QuantLib's CubicNaturalSpline.

Premium-adjusted surfaces (flat quotes over 1M and 10Y pillars, expiries 1 day to 10 years, ATM
volatilities 4 %..60 %): a label's strike is QuantLib's PaFwd strikeFromDelta, or PaSpot with the
domestic discount exp(-rd Td) to delivery (the domestic curve is not re-implied under target 1)
and the foreign one that reproduces the forward; for calls the root above the delta's hump, the one
both quote. The risk reversals and butterflies read back at the labels' strikes are the quotes. A
call delta above the largest premium-adjusted delta (found by hand on a grid) has no strike: the
smile is then refused.

Before the first pillar (1M and 3M pillars with steep, independently drawn quotes, forward deltas
plain or premium-adjusted) the rows are the quotes continued linearly in Act365F time from the
two pillars' expiries, worked out here. Where a continued row is not positive, or a side's wing
node strikes (QuantLib's) do not rise from 10P to 25P or from 25C to 10C, the lookups must refuse,
naming the date; elsewhere the nodes are QuantLib's strikes and the read-back quotes the continued
ones.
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


PEER_PA = {0: ql.DeltaVolQuote.PaSpot, 1: ql.DeltaVolQuote.PaFwd}
QUOTE_LABELS = ["25RR", "25BF", "10RR", "10BF"]


def largest_pa_call_delta(sd):
    """The top of e^x N(-(x + sd²/2) / sd) over x, on a grid refined twice around its best point."""
    from statistics import NormalDist
    N = NormalDist().cdf
    f = lambda x: math.exp(x) * N(-(x + sd * sd / 2) / sd)
    lo, hi = -sd * sd - 10 * sd, 2 * sd
    for _ in range(4):
        xs = [lo + (hi - lo) * i / 400 for i in range(401)]
        best = max(xs, key=f)
        lo, hi = best - (hi - lo) / 200, best + (hi - lo) / 200
    return f(best)


def test_premium_adjusted_nodes_and_read_back(rng):
    m = Mismatches("premium-adjusted FX surface lookups")
    for _ in range(cases(120)):
        ref = datetime.date(2020, 1, 1) + datetime.timedelta(days=rng.randrange(3000))
        spot = math.exp(rng.uniform(math.log(0.5), math.log(150.0)))
        points = spot * rng.uniform(-0.12, 0.05) * 10000.0
        rf, rd = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.08)
        atm = math.exp(rng.uniform(math.log(0.04), math.log(0.6)))
        rr25, bf25 = rng.uniform(-0.2, 0.2) * atm, rng.uniform(0.0, 0.06) * atm
        rr10, bf10 = rr25 * rng.uniform(1.5, 2.0), bf25 * rng.uniform(2.5, 4.0)
        quotes = [atm, rr25, bf25, rr10, bf10]
        delta_type = rng.randrange(2)
        expiry = ref + datetime.timedelta(days=max(7, int(math.exp(rng.uniform(0.0, math.log(3650))))))
        case = dict(ref=ref, spot=spot, points=points, rf=rf, rd=rd, quotes=quotes, delta_type=delta_type,
                    expiry=expiry)
        rows = {"10P": (-0.10, atm + bf10 - rr10 / 2), "25P": (-0.25, atm + bf25 - rr25 / 2),
                "25C": (0.25, atm + bf25 + rr25 / 2), "10C": (0.10, atm + bf10 + rr10 / 2)}
        # T, Td and the forward of the expiry, from a lookup that needs no smile.
        T, Td, F = hooks.fxSurfaceQuoteLookups(ref.isoformat(), spot, points, rf, rd, ["1M", "10Y"], quotes * 2,
                                               delta_type, True, expiry.isoformat(), [])[:3]
        dd = math.exp(-rd * Td) if delta_type == 0 else 1.0
        reachable = all(d < 0 or d * (spot / (dd * F) if delta_type == 0 else 1.0) <
                        largest_pa_call_delta(v * math.sqrt(T)) * (1 - 1e-9) for d, v in rows.values())
        labels = ["10P", "25P", "ATM", "25C", "10C"] + QUOTE_LABELS
        try:
            got = hooks.fxSurfaceQuoteLookups(ref.isoformat(), spot, points, rf, rd, ["1M", "10Y"], quotes * 2,
                                              delta_type, True, expiry.isoformat(), labels)
        except RuntimeError as e:
            m.abs(dict(case, error=str(e)), "refused only where a call delta has no strike", float(reachable), 0.0, 0.0)
            continue
        m.abs(case, "answered only where every call delta has a strike", float(reachable), 1.0, 0.0)
        for label, K in zip(labels, got):
            if label == "ATM":
                m.rel(dict(case, label=label), "ATM strike", K, F * math.exp(-0.5 * atm * atm * Td), 1e-12)
                continue
            if label in rows:
                d, v = rows[label]
                peer = ql.BlackDeltaCalculator(ql.Option.Call if d > 0 else ql.Option.Put, PEER_PA[delta_type], spot,
                                               dd, F * dd / spot, v * math.sqrt(T)).strikeFromDelta(d)
                # The lookup's bisection stops within 1e-8 of the strike.
                m.abs(dict(case, label=label), "strike", K, peer, 2e-8 + 1e-9 * peer)
        # The strikes stop within 1e-8, which on steep short-dated smiles moves the volatility by a few 1e-8.
        for label, value in zip(QUOTE_LABELS, got[5:9]):
            m.abs(dict(case, label=label), "read-back quote", value, quotes[1 + QUOTE_LABELS.index(label)],
                  1e-7)
    m.check()


def test_rows_continued_before_the_first_pillar(rng):
    m = Mismatches("FX surface before its first pillar")
    for _ in range(cases(120)):
        ref = datetime.date(2020, 1, 1) + datetime.timedelta(days=rng.randrange(3000))
        spot = math.exp(rng.uniform(math.log(0.5), math.log(150.0)))
        points = spot * rng.uniform(-0.05, 0.05) * 10000.0
        rf, rd = rng.uniform(-0.01, 0.08), rng.uniform(-0.01, 0.08)
        pillars = []
        for atm in (rng.uniform(0.05, 0.15), rng.uniform(0.05, 0.4)):
            rr25 = rng.uniform(-0.3, 0.3) * atm
            pillars.append([atm, rr25, rng.uniform(0.0, 0.06) * atm, rr25 * rng.uniform(1.5, 2.0),
                            rng.uniform(0.0, 0.15) * atm])
        delta_type, pa = 1, rng.random() < 0.5
        expiry = ref + datetime.timedelta(days=rng.randrange(1, 35))
        quotes = pillars[0] + pillars[1]
        labels = ["10P", "25P", "25C", "10C"] + QUOTE_LABELS
        case = dict(ref=ref, spot=spot, points=points, quotes=quotes, pa=pa, expiry=expiry)
        T, Td, F, t1, t2 = hooks.fxSurfaceQuoteLookups(ref.isoformat(), spot, points, rf, rd, ["1M", "3M"], quotes,
                                                       delta_type, pa, expiry.isoformat(), [])
        if T >= t1:
            continue
        atm, rr25, bf25, rr10, bf10 = [a + (b - a) / (t2 - t1) * (T - t1) for a, b in zip(*pillars)]
        rows = {"10P": (-0.10, atm + bf10 - rr10 / 2), "25P": (-0.25, atm + bf25 - rr25 / 2),
                "25C": (0.25, atm + bf25 + rr25 / 2), "10C": (0.10, atm + bf10 + rr10 / 2)}
        verdict, strikes = "smile", {}
        if min(v for _, v in rows.values()) <= 0.0 or atm <= 0.0:
            verdict = "a row not positive"
        else:
            quote = ql.DeltaVolQuote.PaFwd if pa else ql.DeltaVolQuote.Fwd
            for label, (d, v) in rows.items():
                calc = ql.BlackDeltaCalculator(ql.Option.Call if d > 0 else ql.Option.Put, quote, spot, 1.0, F / spot,
                                               v * math.sqrt(T))
                try:
                    strikes[label] = calc.strikeFromDelta(d)
                except RuntimeError:
                    verdict = "no strike"
            if verdict == "smile":
                gaps = [strikes["25P"] / strikes["10P"] - 1.0, strikes["10C"] / strikes["25C"] - 1.0]
                if min(abs(g) for g in gaps) < 1e-7:
                    continue  # too close to call
                if min(gaps) < 0.0:
                    verdict = "crossing"
        try:
            got = hooks.fxSurfaceQuoteLookups(ref.isoformat(), spot, points, rf, rd, ["1M", "3M"], quotes, delta_type,
                                              pa, expiry.isoformat(), labels)
        except RuntimeError as e:
            named = expiry.isoformat() in str(e)
            m.abs(dict(case, error=str(e), verdict=verdict), "refused only without a smile, naming the date",
                  float(verdict != "smile" and named), 1.0, 0.0)
            continue
        m.abs(dict(case, verdict=verdict), "answered only with a smile", float(verdict == "smile"), 1.0, 0.0)
        if verdict != "smile":
            continue
        for label, K in zip(labels, got):
            if label in strikes:
                m.abs(dict(case, label=label), "strike", K, strikes[label], 2e-8 + 1e-9 * strikes[label])
        for label, value, want in zip(QUOTE_LABELS, got[4:8], [rr25, bf25, rr10, bf10]):
            m.abs(dict(case, label=label), "read-back quote", value, want, 1e-7)
    m.check()
