"""The script Monte Carlo's XORWOW generator against the device random-number library's own host
generator (curandCreateGeneratorHost, XORWOW, default ordering; no GPU needed).

Where they coincide: the host generator's normal-double stream lays out the first pair of
subsequence p (curand_init(seed, p, 0), then curand_normal2_double) as its elements 2p and 2p + 1
for p below 4096, which is what BasicRanGenCUDA positioned at path p draws first. Seeds are drawn
at random (seed 0 of the library stands for 12345); each seed costs the host generator about a
second to set up, so the row takes five seeds and 50 subsequences each. Builds without the CUDA
toolkit skip it.
"""
import pytest

import kez_testhooks as hooks

PAIRS = 4096


def test_xorwow_first_pairs_match_the_host_generator(rng):
    if not hooks.scriptHostCurandAvailable():
        pytest.skip("this build has no CUDA toolkit, so no host XORWOW generator to compare with")
    for _ in range(5):
        seed = rng.randrange(1, 2**31)
        stream = hooks.scriptCurandNormalDoubles(seed, 2 * PAIRS)
        subsequences = [rng.randrange(PAIRS) for _ in range(50)]
        ours = hooks.scriptXorwowFirstPairs(seed, subsequences)
        for i, p in enumerate(subsequences):
            for j in range(2):
                assert ours[2 * i + j] == pytest.approx(stream[2 * p + j], abs=1e-13), (seed, p, j)
