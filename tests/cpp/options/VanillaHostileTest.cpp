// Hostile inputs of the vanilla option: every method either prices, refuses, or gives NaN for a
// NaN input, and nothing crashes or hangs.
#include <gtest/gtest.h>

#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "kez/options/VanillaOption.hpp"

namespace {

using kez::VanillaOption;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Outcome of a call: thrown, NaN, or a number.
enum class Outcome { Thrown, NotANumber, Number };

template <class F>
Outcome run(F f) {
    try {
        return std::isnan(f()) ? Outcome::NotANumber : Outcome::Number;
    } catch (const std::exception&) {
        return Outcome::Thrown;
    } catch (const char*) {
        return Outcome::Thrown;
    }
}

TEST(VanillaHostile, OneBadInputAtATime) {
    // K, vol, T, Tdel, rd, rf, S.
    const std::vector<double> base{100.0, 0.2, 1.0, 1.0, 0.05, 0.02, 100.0};
    const std::vector<double> bad{kNaN, kInf, -kInf, -1.0, 0.0, 1e-300, 1e300};
    for (std::size_t input = 0; input < base.size(); ++input)
        for (const double value : bad)
            for (int style : {0, 1})
                for (int method : {1, 3, 4, 6, 7}) {
                    std::vector<double> x = base;
                    x[input] = value;
                    const auto build = [&] {
                        return VanillaOption(1, x[0], x[1], x[2], x[3], x[4], x[5], x[6], style, method, 1, 1.0, 100);
                    };
                    const Outcome price = run([&] { return build().Price(method, false); });
                    const Outcome delta = run([&] { return build().Delta(true, false); });
                    if (std::isnan(value)) {
                        EXPECT_NE(price, Outcome::Number) << input << " " << style << " " << method;
                        EXPECT_NE(delta, Outcome::Number) << input << " " << style << " " << method;
                    }
                }
}

} // namespace
