"""FX options, smiles, barriers and forwards over the whole input range against QuantLib.

Draws: spots 0.005..200, volatilities 0.1 %..300 % and expiries 1 day..30 years (both log-uniform),
rates -3 %..20 %, strikes e^+-3 standard deviations of the forward (vanilla Greeks e^+-4 of it).

Where they coincide:
- Garman-Kohlhagen prices and Greeks: QuantLib's BlackCalculator on the forward S e^((rd - rf) T),
  standard deviation sigma sqrt(T) and discount e^(-rd T). The option reports phi with its own sign
  (the foreign-rate term taken positive), so the peer's dividendRho is compared with -phi.
- Strikes of deltas (spot, forward, plain, premium-adjusted): the targets are the peer's
  BlackDeltaCalculator deltas at drawn strikes; the library's strike must reproduce its target and
  agree with the peer's strikeFromDelta (for premium-adjusted calls the root above the delta's hump,
  the one both quote). The solver's tolerance is absolute on the strike, so it is scaled by the
  peer's strike here: strikes run from 1e-11 to 1e19. Premium-adjusted call strikes beyond the
  peer's own search range (about 1e26) are left out.
- Smile pillars: the delta-quoted smile engine's ATM and wing strikes against atmStrike and
  strikeFromDelta, as in test_fx_smile.py but over the whole range. Refusals are allowed where the
  quotes have no smile: an ATM delta below 25, pillars out of order, or a premium-adjusted wing
  delta beyond the delta's hump (checked: the peer then fails on a wing too).
- Expiry-observed barriers (codes 1..7) and cash-or-nothing digitals: the peer's vanilla and
  cash-or-nothing prices over the surviving terminal spots, as in test_fx_barrier_options.py.
- Continuously observed single barriers with rebates (the closed forms behind monitoring mode 1):
  AnalyticBarrierEngine. Below 0.5 % volatility with the barrier within 1e-6 of the strike the
  peer's reflection terms lose up to 1e-3 relative, below 5 % up to 1e-6 and above that up to 1e-7
  (60-digit evaluations of the same formulas agree with the library to 1e-12): the former draws are
  left out, the others compared to 1e-5 and 1e-6 of the price. Strikes and barriers below 1e-9 are refused by the library.
- Plain forwards from rates: spot x DF_foreign / DF_domestic on flat continuous Act/365F curves.
"""
import math

import QuantLib as ql

import kez_testhooks as hooks
from conftest import cases
from xcheck import Mismatches

REF = ql.Date(15, 1, 2025)
DC = ql.Actual365Fixed()
PEER_DELTA = {(True, False): ql.DeltaVolQuote.Spot, (True, True): ql.DeltaVolQuote.Fwd,
              (False, False): ql.DeltaVolQuote.PaSpot, (False, True): ql.DeltaVolQuote.PaFwd}


def log_uniform(rng, lo, hi):
    return math.exp(rng.uniform(math.log(lo), math.log(hi)))


def market(rng):
    S = log_uniform(rng, 0.005, 200.0)
    vol = log_uniform(rng, 0.001, 3.0)
    days = max(1, int(log_uniform(rng, 1, 30 * 365)))
    rd, rf = rng.uniform(-0.03, 0.2), rng.uniform(-0.03, 0.2)
    return S, vol, days, days / 365.0, rd, rf


def process(S, rd, rf, vol):
    ql.Settings.instance().evaluationDate = REF
    return ql.BlackScholesMertonProcess(
        ql.QuoteHandle(ql.SimpleQuote(S)), ql.YieldTermStructureHandle(ql.FlatForward(REF, rf, DC)),
        ql.YieldTermStructureHandle(ql.FlatForward(REF, rd, DC)),
        ql.BlackVolTermStructureHandle(ql.BlackConstantVol(REF, ql.NullCalendar(), vol, DC)))


def test_vanilla_price_and_greeks(rng):
    mm = Mismatches("Garman-Kohlhagen price and Greeks, whole range")
    for _ in range(cases(200)):
        S, vol, _, T, rd, rf = market(rng)
        F = S * math.exp((rd - rf) * T)
        K = F * math.exp(rng.uniform(-4.0, 4.0))
        cp = rng.randrange(2)
        Dd = math.exp(-rd * T)
        bc = ql.BlackCalculator(ql.PlainVanillaPayoff(ql.Option.Call if cp == 0 else ql.Option.Put, K), F,
                                vol * math.sqrt(T), Dd)
        g = hooks.vanillaGreeks(cp, K, vol, T, S, rd, rf)
        case = dict(cp=cp, S=S, K=K, vol=vol, T=T, rd=rd, rf=rf)
        size = max(S * math.exp(-rf * T), K * Dd)
        mm.abs(case, "price", g["price"], bc.value(), 1e-12 * size + 1e-9 * abs(bc.value()))
        mm.abs(case, "delta", g["delta"], bc.delta(S), 1e-10)
        mm.abs(case, "gamma", g["gamma"], bc.gamma(S), 1e-9 * abs(bc.gamma(S)) + 1e-12 / S)
        mm.abs(case, "vega", g["vega"], bc.vega(T), 1e-9 * abs(bc.vega(T)) + 1e-12 * size)
        mm.abs(case, "rho", g["rho"], bc.rho(T), 1e-9 * abs(bc.rho(T)) + 1e-12 * size * T)
        mm.abs(case, "phi", -g["phi"], bc.dividendRho(T), 1e-9 * abs(bc.dividendRho(T)) + 1e-12 * size * T)
        mm.abs(case, "theta", g["theta"], bc.theta(S, T), 1e-8 * abs(bc.theta(S, T)) + 1e-10 * size)
    mm.check()


def test_strike_from_delta(rng):
    mm = Mismatches("vanilla strike from delta, whole range")
    done = 0
    while done < cases(200):
        S, vol, _, T, rd, rf = market(rng)
        F = S * math.exp((rd - rf) * T)
        K = F * math.exp(rng.uniform(-3.0, 3.0) * vol * math.sqrt(T))
        cp, forward, plain = rng.randrange(2), rng.random() < 0.5, rng.random() < 0.6
        peer = ql.BlackDeltaCalculator(ql.Option.Call if cp == 0 else ql.Option.Put, PEER_DELTA[(plain, forward)], S,
                                       math.exp(-rd * T), math.exp(-rf * T), vol * math.sqrt(T))
        target = peer.deltaFromStrike(K)
        # Plain deltas within 1e-6 of their ends (0 and the discount factor of spot deltas) have no
        # strike to speak of.
        reach = math.exp(-rf * T) if plain and not forward else 1.0
        if not 1e-6 < abs(target) / reach < 1.0 - 1e-6:
            continue
        case = dict(cp=cp, S=S, K=K, vol=vol, T=T, rd=rd, rf=rf, forward=forward, plain=plain, target=target)
        try:
            reference = K if plain or cp == 1 else peer.strikeFromDelta(target)
        except RuntimeError:
            # The peer's search range collapses for premium-adjusted call strikes beyond ~1e26.
            continue
        done += 1
        got = hooks.vanillaStrikeFromDelta(cp, vol, T, S, rd, rf, target, forward, plain, 1e-14 * reference)
        mm.abs(case, "delta at the strike", got["delta"], target, 1e-6)
        mm.abs(case, "peer delta at the strike", peer.deltaFromStrike(got["strike"]), target, 1e-6)
        # The search stops within 1e-6 of the delta: where the delta is flat in the strike (deep in
        # the money, spot deltas near their discount factor) that leaves the strike loose by as much.
        slope = abs(peer.deltaFromStrike(reference * 1.001) - peer.deltaFromStrike(reference / 1.001)) / 0.002
        mm.rel(case, "strike", got["strike"], reference, 1e-5 + (2e-6 / slope if slope > 0.0 else math.inf))
    mm.check()


def test_smile_pillars(rng):
    import datetime
    ref, spot_date = datetime.date(2025, 1, 15), datetime.date(2025, 1, 17)
    atm_types = {1: ql.DeltaVolQuote.AtmDeltaNeutral, 2: ql.DeltaVolQuote.AtmFwd, 3: ql.DeltaVolQuote.AtmSpot}
    mm = Mismatches("smile engine pillars, whole range")
    for _ in range(cases(120)):
        S, atm, days, T, rd, rf = market(rng)
        rr25, fly25 = atm * rng.uniform(-0.3, 0.3), atm * rng.uniform(0.0, 0.1)
        plain, delta_type, atm_type = rng.random() < 0.6, rng.randrange(2), rng.choice([1, 2, 3])
        expiry = (ref + datetime.timedelta(days=days)).isoformat()
        delivery = (spot_date + datetime.timedelta(days=days)).isoformat()
        quote = PEER_DELTA[(plain, delta_type == 1)]
        wings = {1: (0.25, atm + fly25 - rr25 / 2, True), 3: (0.25, atm + fly25 + rr25 / 2, False),
                 0: (0.10, atm + 3.2 * fly25 - 0.9 * rr25, True), 4: (0.10, atm + 3.2 * fly25 + 0.9 * rr25, False)}

        def peer(put, vol):
            return ql.BlackDeltaCalculator(ql.Option.Put if put else ql.Option.Call, quote, S, math.exp(-rd * T),
                                           math.exp(-rf * T), vol * math.sqrt(T))

        case = dict(S=S, days=days, atm=atm, rr25=rr25, fly25=fly25, rd=rd, rf=rf, plain=plain,
                    deltaType=delta_type, atmType=atm_type)
        try:
            mine = hooks.smileEngineFigures(ref.isoformat(), spot_date.isoformat(), S, False, plain, 5, 2, [expiry],
                                            [delivery], [atm], [fly25], [3.2 * fly25], [rr25], [1.8 * rr25], [rd],
                                            [rf], delta_type, atm_type, expiry, [], [])
        except RuntimeError as e:
            text = str(e)
            assert "less than 25" in text or "increasing order" in text or "Newton-Raphson" in text, text
            if "Newton-Raphson" in text:
                unsolved = 0
                for d, vol, put in wings.values():
                    try:
                        peer(put, vol).strikeFromDelta(-d if put else d)
                    except RuntimeError:
                        unsolved += 1
                mm.abs(case, "wings the peer cannot solve either", float(unsolved > 0), 1.0, 0.0)
            continue
        mm.rel(case, "ATM strike", mine["atm strike 0"], peer(True, atm).atmStrike(atm_types[atm_type]), 1e-8)
        for j, (d, vol, put) in wings.items():
            strike = mine[f"strike 0 {j}"]
            mm.abs(case, f"delta at strike {j}", peer(put, vol).deltaFromStrike(strike), -d if put else d, 1e-7)
            try:
                reference = peer(put, vol).strikeFromDelta(-d if put else d)
            except RuntimeError:
                # The peer's range for premium-adjusted puts ends at a bound of its own; the delta
                # at the library's strike is compared above.
                continue
            mm.rel(case, f"strike {j}", strike, reference, 1e-6)
    mm.check()


def test_expiry_observed_barriers_and_digitals(rng):
    from statistics import NormalDist
    N = NormalDist().cdf
    mm = Mismatches("expiry-observed barriers and digitals, whole range")
    for _ in range(cases(250)):
        S, vol, _, T, rd, rf = market(rng)
        sd = vol * math.sqrt(T)
        F, Dd = S * math.exp((rd - rf) * T), math.exp(-rd * T)
        # Levels within e^+-4.5 of the forward: beyond it the peer's price, a difference of far
        # larger vanilla and digital values, keeps too few digits.
        span = min(max(sd, 1e-3), 1.5)
        K = F * math.exp(rng.uniform(-3, 3) * span)
        call, btype = rng.random() < 0.5, rng.randint(1, 7)
        H = F * math.exp(rng.uniform(-3, 3) * span) if rng.random() < 0.7 else K * math.exp(rng.choice([0, 1e-9, -0.01]))
        L, U = sorted(F * math.exp(rng.uniform(-3, 3) * span) for _ in range(2))

        def vanilla(c, k):
            return ql.blackFormula(ql.Option.Call if c else ql.Option.Put, k, F, sd, Dd)

        def digital(c, k):
            d2 = (math.log(F / k) - sd * sd / 2) / sd
            return Dd * N(d2 if c else -d2)

        def region(a, b):
            # Discounted payoff over terminal spots in (a, b); b None for infinity.
            if call:
                lo = max(a, K)
                if b is not None and b <= lo:
                    return 0.0
                top = 0.0 if b is None else vanilla(True, b) + (b - K) * digital(True, b)
                return vanilla(True, lo) + (lo - K) * digital(True, lo) - top
            hi = K if b is None else min(b, K)
            if hi <= a:
                return 0.0
            bottom = 0.0 if a == 0.0 else vanilla(False, a) + (K - a) * digital(False, a)
            return vanilla(False, hi) + (K - hi) * digital(False, hi) - bottom

        full = vanilla(call, K)
        out = {1: full, 2: region(H, None), 3: region(H, None), 4: region(0.0, H), 5: region(0.0, H),
               6: region(L, U), 7: region(L, U)}[btype]
        peer = out if btype in (1, 3, 5, 7) else full - out
        case = dict(call=call, type=btype, S=S, K=K, H=H, L=L, U=U, vol=vol, T=T, rd=rd, rf=rf)
        size = max(S * math.exp(-rf * T), K * Dd)
        # The peer's price is a difference of its vanilla and digital prices at the levels.
        mm.abs(case, "barrier", hooks.barrierClosedForm(call, S, K, rd, rf, vol, T, H, L, U, btype), peer,
               1e-10 * size + 1e-8 * abs(peer))
        mm.abs(case, "digital", hooks.fxDigitalPrice(1 if call else 3, S, K, rd, rf, vol, T, 1), digital(call, K), 1e-11)
    mm.check()


def test_continuous_single_barriers_with_rebates(rng):
    kinds = {2: ql.Barrier.DownIn, 3: ql.Barrier.DownOut, 4: ql.Barrier.UpIn, 5: ql.Barrier.UpOut}
    mm = Mismatches("continuous single-barrier closed forms, whole range")
    done = 0
    while done < cases(200):
        S, vol, days, T, rd, rf = market(rng)
        sd = vol * math.sqrt(T)
        K = S * math.exp((rd - rf) * T + rng.uniform(-3, 3) * max(sd, 1e-3))
        btype = rng.randint(2, 5)
        gap = rng.choice([1e-6, 1e-4, 1e-3]) if rng.random() < 0.2 else rng.uniform(0.001, 3) * max(sd, 1e-3)
        H = S * math.exp(-gap if btype in (2, 3) else gap)
        # Levels below 1e-10 are refused (d1's zero-spot guard).
        if (vol < 0.005 and abs(math.log(H / K)) < 1e-6) or min(H, K) < 1e-9:
            continue
        done += 1
        R = rng.choice([0.0, rng.uniform(0.0, 0.5) * S])
        call = rng.random() < 0.5
        option = ql.BarrierOption(kinds[btype], H, R, ql.PlainVanillaPayoff(ql.Option.Call if call else ql.Option.Put, K),
                                  ql.EuropeanExercise(REF + days))
        option.setPricingEngine(ql.AnalyticBarrierEngine(process(S, rd, rf, vol)))
        case = dict(type=btype, call=call, S=S, K=K, H=H, R=R, vol=vol, T=T, rd=rd, rf=rf)
        size = max(S * math.exp(-rf * T), K * math.exp(-rd * T), R)
        peer = option.NPV()
        if math.isnan(peer):
            # The peer's rebate at the hit takes the square root of mu^2 + 2 r / sigma^2, negative for
            # negative rates with a small drift; the library continues it (the value stays real).
            continue
        mm.abs(case, "price", hooks.singleBarrier(btype, call, S, K, H, R, rd, rd - rf, vol, T), peer,
               1e-9 * size + (1e-5 if vol < 0.05 else 1e-6) * abs(peer))
    mm.check()


def test_plain_forwards(rng):
    mm = Mismatches("plain FX forwards, whole range")
    for _ in range(cases(150)):
        S, _, _, T, rd, rf = market(rng)
        K = S * math.exp(rng.uniform(-1.0, 1.0))
        bs, face, scaled = rng.choice([1, -1]), rng.choice([1.0, 1e6]), rng.random() < 0.5
        got = hooks.plainForwardModel(K, S, rd, rf, T, bs, face, scaled)
        Dd = ql.FlatForward(REF, rd, DC, ql.Continuous).discount(T)
        F = S * ql.FlatForward(REF, rf, DC, ql.Continuous).discount(T) / Dd
        c = face if scaled else 1.0
        case = dict(S=S, K=K, rd=rd, rf=rf, T=T, bs=bs, face=face, scaled=scaled)
        mm.rel(case, "forward", got[0], F, 1e-13)
        mm.abs(case, "price", got[1], -bs * c * (F - K) * Dd, 1e-12 * c * max(S, K, F))
    mm.check()
