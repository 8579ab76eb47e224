/*
 * Checks the two random sources used for script pricing, a XORWOW generator and a Halton sequence,
 * against stored numbers, and checks how a text selects between them. The usual path is
 * initPath(dimension, path), which positions the generator, then generate(), which fills the
 * vector read through numbers(). The sources differ when cloned: XORWOW copies continue from the
 * current position, while Halton copies start again.
 */
#include "kez/script/BasicRanGenCUDA.hpp"
#include "kez/script/QmcRanGen.hpp"

#include <gtest/gtest.h>

#if defined(KEZ_HAVE_CUDA)
#include <cuda_runtime_api.h>
#include <curand_precalc.h>
#endif

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using kez::BasicRanGenCUDA;
using kez::QmcRanGen;

// Reference values of the device library's XORWOW generator, seed 12345 (curand_init(12345, k, 0)
// and curand_normal_double).
TEST(ScriptXorwow, RawOutputsOfSubsequenceZero) {
    // Seed 0 is expected to give the stream of seed 12345, the seed of the reference values.
    BasicRanGenCUDA generator(0);
    generator.init(0);
    const std::uint32_t expected[] = {1283759346u, 1636376615u, 1239293409u, 1726449579u};
    for (std::uint32_t value : expected)
        EXPECT_EQ(generator.next(), value);
}

// The length of normals also serves as the dimension passed to initPath.
struct NormalsCase {
    std::uint64_t subsequence;
    std::vector<double> normals;
};

class ScriptXorwowNormals : public ::testing::TestWithParam<NormalsCase> {};

TEST_P(ScriptXorwowNormals, MatchTheDeviceGenerator) {
    const NormalsCase& c = GetParam();
    // Both seeds must give the same numbers, which fixes the rule that 0 stands for the default
    // seed 12345.
    for (std::int32_t seed : {0, 12345}) {
        BasicRanGenCUDA generator(seed);
        generator.initPath(c.normals.size(), c.subsequence);
        generator.generate();
        ASSERT_EQ(generator.numbers().size(), c.normals.size());
        for (std::size_t i = 0; i < c.normals.size(); ++i)
            EXPECT_NEAR(generator.numbers()[i], c.normals[i], 1e-13) << "entry " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Subsequences, ScriptXorwowNormals,
    ::testing::Values(NormalsCase{0, {0.8025845701728713, -1.1339208070155502, -1.5661889738332455, -0.4300560192513438}},
                      NormalsCase{1, {-0.5930215699245927, 1.0841139037155816}},
                      NormalsCase{5, {0.21330360353603767, 1.469912007483915}},
                      NormalsCase{1000, {-0.41476185689593553, 0.6196605887100946}}));

TEST(ScriptXorwow, OddDimensionCarriesTheSecondNumber) {
    BasicRanGenCUDA generator(0);
    // Normals are made in pairs, so three per vector leave one over. The fourth number of
    // subsequence 0, -0.43006, must open the second vector instead of being lost.
    generator.init(3);
    generator.generate();
    EXPECT_NEAR(generator.numbers()[2], -1.5661889738332455, 1e-13);
    generator.generate();
    EXPECT_NEAR(generator.numbers()[0], -0.4300560192513438, 1e-13);
    // The copy continues the stream where the original stands.
    std::unique_ptr<kez::RandomGen> copy = generator.clone();
    generator.generate();
    copy->generate();
    EXPECT_EQ(copy->numbers(), generator.numbers());
}

TEST(ScriptXorwow, UnpositionedDrawStartsAtSubsequenceZero) {
    BasicRanGenCUDA generator(0);
    generator.generate(); // dimension 0: nothing drawn, but positioned
    EXPECT_TRUE(generator.numbers().empty());
    EXPECT_EQ(generator.next(), 1283759346u);
    // Drawing raw output with no positioning call at all must also start at subsequence 0.
    BasicRanGenCUDA fresh(0);
    EXPECT_EQ(fresh.next(), 1283759346u);
}

// Moving from path k to k + 1 takes one skip step; the numbers are those of the full positioning.
TEST(ScriptXorwow, NextPathMatchesTheFullPositioning) {
    BasicRanGenCUDA stepping(99);
    // The steps 15 to 16, 255 to 256 and 4095 to 4096 change many binary digits of the path number
    // at once. The list then names 16, 256 and 4096 again, so the generator is also asked for the
    // path it has just produced.
    for (std::uint64_t path : {0u, 1u, 2u, 3u, 4u, 15u, 16u, 17u, 255u, 256u, 4095u, 4096u}) {
        stepping.initPath(2, path);
        if (path == 15u || path == 255u || path == 4095u) {
            // the run continues into the next path by the one-step move
            stepping.generate();
            stepping.initPath(2, path + 1);
            // Changes the loop's own copy, so that the full positioning below is done for the path
            // just stepped to.
            ++path;
        }
        stepping.generate();
        BasicRanGenCUDA full(99);
        full.initPath(2, path);
        full.generate();
        // Exact equality is right here: both ways must reach the same integer state, so the
        // normals agree to the last bit.
        EXPECT_EQ(stepping.numbers(), full.numbers()) << "path " << path;
    }
}

TEST(ScriptXorwow, SkipAheadIsRefused) {
    BasicRanGenCUDA xorwow(1);
    QmcRanGen halton(1);
    // Called through the base class, as a user of either generator would, and both must give the
    // same message.
    for (kez::RandomGen* generator : {static_cast<kez::RandomGen*>(&xorwow), static_cast<kez::RandomGen*>(&halton)}) {
        try {
            generator->skipAhead(10);
            ADD_FAILURE() << "skipAhead did not throw";
        } catch (const kez::randomgen_error& e) {
            EXPECT_STREQ(e.what(), "Concrete random generator cannot be used for parallel simulations");
        }
    }
}

#if defined(KEZ_HAVE_CUDA)
// The matrices built from the transition equal the toolkit's host copy of its skip table.
TEST(ScriptXorwow, SkipMatricesEqualTheToolkitTable) {
    for (std::size_t k = 0; k < 32; ++k) {
        const std::uint32_t* ours = kez::xorwowSkipMatrix(k);
        // The state that is skipped has 5 words of 32 bits, so a matrix holds 160 * 160 bits,
        // which is 800 words.
        for (std::size_t w = 0; w < 800; ++w)
            ASSERT_EQ(ours[w], precalc_xorwow_matrix_host[k][w]) << "matrix " << k << " word " << w;
    }
}
#endif

TEST(ScriptHalton, PointsOfTheFirstTwoPaths) {
    QmcRanGen generator(0);
    const std::vector<std::vector<double>> expected = {
        {-0.3596402079459632, 0.20109551515922397, -0.27861017895402174},
        {1.078336108331923, 1.359597840111944, 0.2282447162904364}};
    for (std::size_t path = 0; path < expected.size(); ++path) {
        generator.initPath(3, path);
        generator.generate();
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(generator.numbers()[i], expected[path][i], 1e-12) << "path " << path << " entry " << i;
    }
    // A copy restarts at point seed + 1, which path 0 uses.
    std::unique_ptr<kez::RandomGen> copy = generator.clone();
    // No initPath is needed: the copy keeps the dimension of 3. It gives the first path's point
    // although the original has already moved past the second.
    copy->generate();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(copy->numbers()[i], expected[0][i], 1e-12);
}

TEST(ScriptHalton, FirstPrimes) {
    EXPECT_EQ(kez::firstPrimes(10), (std::vector<std::uint32_t>{2, 3, 5, 7, 11, 13, 17, 19, 23, 29}));
    EXPECT_TRUE(kez::firstPrimes(0).empty());
}

TEST(ScriptRandomSource, TextSelectsTheGenerator) {
    // These four spellings select the Halton source. Any other text tried below, including the
    // empty one and "QMC " with a trailing space, falls back to XORWOW without an error.
    for (const char* text : {"QMC", "qmc", "Sobol", "SOBOL"})
        EXPECT_NE(dynamic_cast<QmcRanGen*>(kez::makeRandomGen(text, 0).get()), nullptr) << text;
    for (const char* text : {"Pseudo", "", "sobol2", "QMC "})
        EXPECT_NE(dynamic_cast<BasicRanGenCUDA*>(kez::makeRandomGen(text, 0).get()), nullptr) << text;
}

} // namespace
