/*
 * Prices path-dependent payoffs by averaging them over simulated lognormal paths and discounting
 * the mean. Price builds each path in fillPath, which takes one normal per time step, and hands it
 * to the PathPayoff of the derived class; the two classes here pay for each step spent beyond a
 * level. All draws come from one generator seeded at construction, so equal objects give equal
 * first results, while a second Price or an earlier SimulatePath on the same object uses later
 * draws.
 */
#include "kez/engines/MonteCarloBase.hpp"

#include <cmath>
#include <cstdint>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/engines/MonteCarloThreads.hpp"

namespace kez {

MonteCarloBase::MonteCarloBase(double spot, double rd, double rf, double sigma, double T, int timeSteps, int paths)
    : OptionBase(spot, rd, rf, sigma, T, T, 0.0, 1), m_timeSteps(timeSteps), m_paths(paths) {
    m_generator.Seed(5489U);
}

double MonteCarloBase::NextNormal() {
    if (m_hasKept) {
        m_hasKept = false;
        return m_kept;
    }
    double u, v, s;
    do {
        // Each uniform U takes 53 bits from two outputs a, b: all of b above the top 21 bits of a,
        // so 2 U - 1 is that 53-bit integer times 2^-52, less 1 (every step exact).
        const std::uint64_t a = m_generator.NextUInt32();
        // The four words are drawn in separate statements because their order decides the result;
        // inside one expression the compiler could choose it.
        const std::uint64_t b = m_generator.NextUInt32();
        const std::uint64_t c = m_generator.NextUInt32();
        const std::uint64_t d = m_generator.NextUInt32();
        u = static_cast<double>((b << 21) | (a >> 11)) * 0x1p-52 - 1.0;
        v = static_cast<double>((d << 21) | (c >> 11)) * 0x1p-52 - 1.0;
        s = u * u + v * v;
    } while (s >= 1.0 || u == 0.0 || v == 0.0);
    // The loop leaves 0 < s < 1, so the log is negative and the root real. One pass gives two
    // normals: f u now, f v on the next call.
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    m_kept = f * v;
    m_hasKept = true;
    return f * u;
}

std::vector<double> MonteCarloBase::SimulatePath() {
    std::vector<double> path;
    fillPath(path);
    return path;
}

void MonteCarloBase::fillPath(std::vector<double>& path) {
    if (m_timeSteps < 0) KEZ_FAIL("negative number of time steps ", m_timeSteps);
    if (m_timeSteps > mc::kMaxSteps) KEZ_FAIL("too many time steps ", m_timeSteps, " (at most ", mc::kMaxSteps, ")");
    path.resize(static_cast<std::size_t>(m_timeSteps) + 1);
    path[0] = m_spot;
    // With no steps the path is the spot alone; leaving here avoids dividing by zero below.
    if (m_timeSteps == 0) return;
    const double dt = m_T / m_timeSteps;
    const double diffusion = std::sqrt(dt) * m_sigma;
    // The variance term makes the mean growth per step exp((rd - rf) dt). For rd 0.05, rf 0.02,
    // sigma 0.2, T 1 and 4 steps, drift is 0.0025 and diffusion 0.1, so z = 1 multiplies the level
    // by exp(0.1025).
    const double drift = (m_rd - m_rf - m_sigma * m_sigma / 2.0) * dt;
    for (int i = 1; i <= m_timeSteps; ++i) {
        const double z = NextNormal();
        path[i] = path[i - 1] * std::exp(z * diffusion + drift);
    }
}

double MonteCarloBase::Price() {
    mc::CheckPathCount(m_paths);
    // Infinite inputs are no market either: an infinite rate or spot would come out as a clean 0 or
    // a certain payoff. A strike that is not a number would read as never reached.
    if (!std::isfinite(m_spot) || !std::isfinite(m_rd) || !std::isfinite(m_rf) || !std::isfinite(m_sigma) ||
        !std::isfinite(m_T) || std::isnan(m_strike))
        return std::numeric_limits<double>::quiet_NaN();
    double sum = 0.0;
    // One buffer serves all paths: fillPath resizes it to the same length and overwrites every
    // element.
    std::vector<double> path;
    for (int p = 0; p < m_paths; ++p) {
        fillPath(path);
        sum += PathPayoff(path);
    }
    return sum / m_paths * std::exp(-m_rd * m_Td);
}

SingleCumulativeMC::SingleCumulativeMC(double spot, double notional, double level, double amount, int timeSteps,
                                       double rd, double rf, double sigma, double T, int paths)
    : MonteCarloBase(spot, rd, rf, sigma, T, timeSteps, paths), m_notional(notional), m_level(level),
      m_amount(amount) {}

std::unique_ptr<OptionBase> SingleCumulativeMC::Clone() const { return std::make_unique<SingleCumulativeMC>(*this); }

double SingleCumulativeMC::PathPayoff(const std::vector<double>& path) const {
    if (m_level != m_level) return std::numeric_limits<double>::quiet_NaN();
    // Counted without branches: a NaN level anywhere on the path makes the payoff NaN.
    int count = 0;
    bool unreadable = false;
    // Starts at 1, so the initial spot never counts, and a level exactly on m_level does not
    // either. With m_level 1.10 the path 1.20, 1.10, 1.12, 1.15 counts 2.
    for (std::size_t i = 1; i < path.size(); ++i) {
        unreadable |= path[i] != path[i];
        count += path[i] > m_level;
    }
    if (unreadable) return std::numeric_limits<double>::quiet_NaN();
    return m_amount * m_notional * count;
}

DoubleCumulativeMC::DoubleCumulativeMC(double spot, double notional, double lowerLevel, double upperLevel,
                                       double amountBelow, double amountAbove, int timeSteps, double rd, double rf,
                                       double sigma, double T, int paths)
    : MonteCarloBase(spot, rd, rf, sigma, T, timeSteps, paths), m_notional(notional), m_lowerLevel(lowerLevel),
      m_upperLevel(upperLevel), m_amountBelow(amountBelow), m_amountAbove(amountAbove) {}

std::unique_ptr<OptionBase> DoubleCumulativeMC::Clone() const { return std::make_unique<DoubleCumulativeMC>(*this); }

double DoubleCumulativeMC::PathPayoff(const std::vector<double>& path) const {
    if (m_lowerLevel != m_lowerLevel || m_upperLevel != m_upperLevel) return std::numeric_limits<double>::quiet_NaN();
    int above = 0, below = 0;
    bool unreadable = false;
    for (std::size_t i = 1; i < path.size(); ++i) {
        const double s = path[i];
        unreadable |= s != s;
        below += s < m_lowerLevel;
        // Testing the lower level first keeps the counts exclusive even if the levels are crossed:
        // with lower 1.2 and upper 1.0, a point at 1.1 counts as below only. Points on a level or
        // between ordered levels pay nothing.
        above += !(s < m_lowerLevel) && s > m_upperLevel;
    }
    if (unreadable) return std::numeric_limits<double>::quiet_NaN();
    return (above * m_amountAbove + below * m_amountBelow) * m_notional;
}

} // namespace kez
