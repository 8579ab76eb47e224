"""The GPU branch of the script pricer, run on the emulated device, against the one-thread CPU runner.

No peer library has this pricer, so the independent computation is the CPU runner itself: it draws
its normals from its own XORWOW generator in whole-path buffers and steps its models through their
own classes, while the emulated device runs the kernel body one thread at a time with the normals
drawn one by one. Where they coincide: the same seed (each path reads its own subsequence of one
stream), 365 days a year, compiled evaluation, the same fixings. Every variable's value on every
path must agree to 1e-12 relative (NaN where both give NaN).

Scripts: the generator of the evaluator tests (one to three events of assignments, payments and IF
blocks), seeded; all four models; the events placed before and after the valuation date, with
fixings that leave gaps (a past event without a fixing of its own keeps the known spot of the
event before it, or the spot).
"""
import math

import kez_testhooks as hooks
from conftest import cases

VALUATION = 45672  # 2025-01-15
HESTON = [1.5, 0.04, 0.3, -0.6, 0.2]
DUPIRE = [0.01, 0.0, 0.05, 0.0, 0.0, 0.2]


def same(a, b):
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    if math.isinf(a) or math.isinf(b):
        return a == b
    return abs(a - b) <= 1e-12 * max(1.0, abs(a), abs(b))


def table(args, emulated):
    try:
        return hooks.scriptPathTable(*args, emulated)
    except Exception as error:  # the script's own faults (domain refusals) fail both runs alike
        return str(error)


def test_generated_scripts_give_the_cpu_paths_on_the_emulated_device(rng):
    wanted, done, seed = cases(30), 0, 0
    mismatches = []
    while done < wanted and seed < 10 * wanted:
        seed += 1
        texts = list(hooks.scriptGeneratedEvents(seed))
        model = 1 + done % 4
        # Offsets: the first event up to 30 days in the past, the others after it, some ahead.
        first = rng.randint(-30, 20)
        offsets = [first]
        for _ in texts[1:]:
            offsets.append(offsets[-1] + rng.randint(1, 40))
        fixing_days = sorted(rng.sample(range(-35, 1), 3))
        fixings = [100.0 * math.exp(rng.uniform(-0.1, 0.1)) for _ in fixing_days]
        vol = 20.0 if model == 2 else rng.uniform(0.05, 0.5)
        params = HESTON if model == 3 else DUPIRE if model == 4 else []
        args = (VALUATION, offsets, texts, model, 100.0, vol, rng.uniform(-0.02, 0.06), rng.uniform(-0.02, 0.04),
                rng.uniform(0.0, 0.06), params, 200, rng.randrange(1, 2**31 - 1), fixing_days, fixings)
        cpu = table(args, False)
        device = table(args, True)
        if isinstance(cpu, str):
            assert device == cpu, (seed, cpu, device)
            continue
        assert not isinstance(device, str), (seed, device)
        done += 1
        assert list(device.names) == list(cpu.names), seed
        for name, a, b, xs, ys in zip(cpu.names, cpu.averages, device.averages, cpu.values, device.values):
            if not same(a, b):
                mismatches.append((seed, model, name, "average", a, b))
            assert len(xs) == len(ys) == 200
            for i, (x, y) in enumerate(zip(xs, ys)):
                if not same(x, y):
                    mismatches.append((seed, model, name, i, x, y))
                    break
    assert done == wanted, f"only {done} of {wanted} generated scripts priced"
    assert not mismatches, mismatches[:10]
