#pragma once

#include <vector>

// Entry points of kez_testhooks for the cross-check of the script Monte Carlo's XORWOW generator
// against the device library's host generator (tests/crosscheck/test_script_generators.py).

namespace kezhooks {

// The first two normals of each subsequence of the script generator with `seed` (0 for 12345).
std::vector<double> scriptXorwowFirstPairs(int seed, const std::vector<int>& subsequences);
// Whether this build links the device random-number library.
bool scriptHostCurandAvailable();
// The first `count` (even) numbers of the library's host XORWOW generator's normal-double stream
// for `seed`; a build without the library, or a failing call, throws.
std::vector<double> scriptCurandNormalDoubles(unsigned long long seed, int count);

} // namespace kezhooks
