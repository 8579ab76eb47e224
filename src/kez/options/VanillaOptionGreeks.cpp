// Sensitivities of the vanilla option: closed form for European options, bump and reprice of
// copies for American ones.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/engines/American.hpp"
#include "kez/engines/FdmLogVanillaEngine.hpp"
#include "kez/options/VanillaOption.hpp"

namespace kez {

namespace {

constexpr double kOneDay = 0.0027397260273972603;

// Relative bump of a rate, and a fixed one where the rate is 0 and the relative bump would be too.
double rateBump(double r) { return r == 0.0 ? 1e-4 : std::fabs(r) / 100.0; }

// The Longstaff-Schwartz methods (10 and 12 of an American option) give each path the cash flow
// of its own exercise decision, taken from a regression on the paths. The bumped prices run on the
// same paths (one fixed seed), yet a bump moves the paths near the estimated boundary across it,
// and each path that crosses moves the price by its whole future cash flow against the payoff: a
// jitter that the usual small bumps divide into nonsense (an at-the-money put's delta of -0.87
// against -0.50 on 5120 paths). Their bumps are made to shift the paths' logarithms by 2 %, which
// is large against that jitter while the central differences keep their error of second order.
constexpr double kPathShift = 0.02;

bool regressionExercise(int exerciseStyle, int method) {
    return exerciseStyle == 1 && (method == 10 || method == 12);
}

// A rate bump moves the logarithm of the paths by the bump times the time to expiry; capped at 5 %.
double regressionRateBump(double r, double T) { return std::min(std::max(rateBump(r), kPathShift / T), 0.05); }

// A volatility bump moves them by about the bump times sqrt(T); never more than half the volatility.
double regressionVolBump(double sigma, double T) {
    return std::min(std::max(sigma / 100.0, kPathShift / std::sqrt(T)), 0.5 * sigma);
}

// Space steps of the grids that a vega or rho re-solves (four times the pricing grid's 800), and
// ten times its time steps (365 a year within [100, 1500]): near the exercise boundary these
// figures are the boundary's move, which the pricing grid places to within a step only (the
// reported call's vega 122 on its mesh, 167 on four times the time steps, against QuantLib's 179).
constexpr int kBumpGridNodes = 3200;
int bumpGridTimeSteps(double T) {
    return 10 * static_cast<int>(std::min(1500.0, std::max(100.0, std::ceil(365.0 * T))));
}

// The rate bump of a grid's rho, each side: one basis point, as a desk quotes it.
constexpr double kRhoGridBump = 1e-4;

// Steps of the tree that prices an American option (method 4).
constexpr int kTreeSteps = 100;

// The tree's own gamma: the second difference of its values at the three nodes two steps in, each
// the value of the same lattice rolled back from that node (the tree of n - 2 steps started there
// has the node's spots and time steps). Bumped re-priced trees move their nodes with the spot and
// answer a gamma of 0 or of the jump where a node crosses the strike.
double americanTreeGamma(bool call, double rd, double rf, double K, double T, double sigma, double S) {
    const double dt = T / kTreeSteps;
    const double up = std::exp(sigma * std::sqrt(dt));
    const double rest = T - 2.0 * dt;
    auto value = [&](double x) {
        if (call) return AmericanCall(rd, K, rest, sigma, x, rf, kTreeSteps - 2).PriceAmericanOptionWithBinomialTree();
        return AmericanPut(rd, K, rest, sigma, x, rf, kTreeSteps - 2).PriceAmericanOptionWithBinomialTree();
    };
    const double Su = S * up * up, Sd = S / (up * up);
    const double vu = value(Su), vm = value(S), vd = value(Sd);
    const double g = ((vu - vm) / (Su - S) - (vm - vd) / (S - Sd)) / (0.5 * (Su - Sd));
    // The value of a call or put is convex in the spot: a negative figure is rounding at a node in
    // the exercise region.
    return std::isnan(g) ? g : std::max(g, 0.0);
}

// The tree's own delta: the difference of its values at the two nodes one step in over their spots,
// each the value of the same lattice rolled back from that node. Re-priced trees at spots a
// ten-thousandth apart answer the slope between two node crossings of the strike, off by up to one
// node's weight (an American call three spreads out of the money at 17 % volatility: 0.01616
// against QuantLib's grid 0.01968).
double americanTreeDelta(bool call, double rd, double rf, double K, double T, double sigma, double S) {
    const double dt = T / kTreeSteps;
    const double up = std::exp(sigma * std::sqrt(dt));
    const double rest = T - dt;
    auto value = [&](double x) {
        if (call) return AmericanCall(rd, K, rest, sigma, x, rf, kTreeSteps - 1).PriceAmericanOptionWithBinomialTree();
        return AmericanPut(rd, K, rest, sigma, x, rf, kTreeSteps - 1).PriceAmericanOptionWithBinomialTree();
    };
    const double Su = S * up, Sd = S / up;
    return (value(Su) - value(Sd)) / (Su - Sd);
}

// The delta and gamma of the solved grid at a spot: three-point differences over each node's own
// neighbours (the nodes are even in the log of the spot, not in the spot), taken linearly between
// the two nodes around it. Re-solving at bumped spots moves the mesh with the spot, and its
// interpolation error, divided by the bump, turned an American gamma negative.
struct GridGreeks {
    double delta = kNaN, gamma = kNaN;
};

GridGreeks gridGreeks(const FdmLogVanillaEngine& engine, double S) {
    const std::vector<double>& x = engine.Grid();
    const std::vector<double>& V = engine.Solution();
    GridGreeks out;
    if (x.size() < 4 || x.size() != V.size() || !(S >= x.front() && S <= x.back())) return out;
    std::size_t i = static_cast<std::size_t>(std::upper_bound(x.begin(), x.end(), S) - x.begin());
    i = std::min(std::max(i, std::size_t{2}), x.size() - 2) - 1;
    auto node = [&](std::size_t j, double& d, double& g) {
        const double hm = x[j] - x[j - 1], hp = x[j + 1] - x[j];
        const double w = hm * hp * (hm + hp);
        d = (hm * hm * V[j + 1] - hp * hp * V[j - 1] + (hp * hp - hm * hm) * V[j]) / w;
        g = 2.0 * (hm * V[j + 1] - (hm + hp) * V[j] + hp * V[j - 1]) / w;
    };
    double d0, g0, d1, g1;
    node(i, d0, g0);
    node(i + 1, d1, g1);
    const double w = std::min(std::max((S - x[i]) / (x[i + 1] - x[i]), 0.0), 1.0);
    out.delta = (1.0 - w) * d0 + w * d1;
    // A call or put is convex in the spot; a node in the exercise region holds the payoff itself.
    const double g = (1.0 - w) * g0 + w * g1;
    out.gamma = std::isnan(g) ? g : std::max(g, 0.0);
    return out;
}

// The grid of the option's own layout solved at another volatility: the mesh, laid out from the
// option's volatility, stays the same, so that a difference of two such values is the volatility's
// effect and not the mesh's.
class VolatilityShiftedGrid : public FdmLogVanillaEngine {
public:
    VolatilityShiftedGrid(double K, double rd, double rf, double sigma, double T, int payoffType, double spot,
                          double shiftedSigma)
        : FdmLogVanillaEngine(K, rd, rf, sigma, T, payoffType, 1, spot, kBumpGridNodes, bumpGridTimeSteps(T)) {
        m_sigma = shiftedSigma;
    }
};

// The solved grid of an American option priced on it (method 6, and method 7 where it keeps the
// grid's value), solved now if it was not yet; none where the option has no grid (no time left, a
// spot or strike that is not positive) or method 7 takes the European value instead.
const FdmLogVanillaEngine* americanGrid(VanillaOption& option, int method) {
    if ((method != 6 && method != 7) || option.GetExerciseStyle() == 0) return nullptr;
    if (!option.GetPdeEngine()) option.SetupPDE(true);
    // An option whose price is not a number (a delivery time that is not one) has no Greeks from it:
    // the bumps below answer NaN.
    if (std::isnan(option.Price(6, false))) return nullptr;
    if (method == 7 && option.IsAmericanAsEuropean()) return nullptr;
    return option.GetPdeEngine().get();
}

} // namespace

VanillaOption VanillaOption::timesGivenClone(double K, double S, double F, double sigma, double T, double Tdel,
                                             double rd, double rf, bool withForward) const {
    if (withForward)
        return VanillaOption(m_callPut, K, sigma, T, Tdel, rd, rf, S, F, m_exerciseStyle, m_method, m_buySell,
                             m_faceValue, m_numPaths);
    return VanillaOption(m_callPut, K, sigma, T, Tdel, rd, rf, S, m_exerciseStyle, m_method, m_buySell, m_faceValue,
                         m_numPaths);
}

double VanillaOption::DeltaPrice(const std::string& fieldName, double x, bool scale, int /*method*/,
                                 double y) const {
    // Without a spot (-1) the copies start from the spot the option itself prices from.
    double S = engineSpot(), F = m_forward, sigma = m_vol, T = m_timeToExpiry, Tdel = m_timeToDelivery;
    // Copies price at the kernel's continuous rates, as the option itself does.
    double rd = m_kernelAccRate, rf = m_kernelUndRate;
    // "No forward" (-1) stays no forward under a spot shift.
    const bool hasForward = F > 0.0;
    if (fieldName == "spot") {
        S += x;
        if (hasForward) F += x;
    } else if (fieldName == "forward") {
        if (hasForward) F += x;
    } else if (fieldName == "volatility") {
        sigma += x;
    } else if (fieldName == "rd") {
        rd += x;
    } else if (fieldName == "rf") {
        rf += x;
    } else if (fieldName == "t") {
        T = std::max(T + x, 0.0);
        Tdel = std::max(Tdel + x, 0.0);
    } else if (fieldName == "spot_Volatility") {
        S += x;
        if (hasForward) F += x;
        sigma += y;
    } else {
        KEZ_FAIL_IN("kez::VanillaOption::DeltaPrice", "not supported fieldName!");
    }
    const bool withForward = !(fieldName == "rd" || fieldName == "rf" || m_exerciseStyle != 0) && hasForward;
    return timesGivenClone(m_strike, S, F, sigma, T, Tdel, rd, rf, withForward).Price(scale);
}

double VanillaOption::GammaPrice(const std::string& fieldName, double x, bool scale, int /*method*/,
                                 double y) const {
    // Without a spot (-1) the copies start from the spot the option itself prices from.
    double S = engineSpot(), F = m_forward, sigma = m_vol, T = m_timeToExpiry, Tdel = m_timeToDelivery;
    double rd = m_kernelAccRate, rf = m_kernelUndRate;
    if (fieldName == "spot") {
        S += x;
        if (F > 0.0) F += x;
    } else if (fieldName == "forward") {
        if (F > 0.0) F += x;
    } else if (fieldName == "volatility") {
        sigma += x;
    } else if (fieldName == "rd") {
        rd += x;
    } else if (fieldName == "rf") {
        rf += x;
    } else if (fieldName == "t") {
        T = std::max(T + x, 0.0);
        Tdel = std::max(Tdel + x, 0.0);
    } else if (fieldName == "spot_Volatility") {
        S += x;
        if (F > 0.0) F += x;
        sigma += y;
    } else {
        KEZ_FAIL_IN("kez::VanillaOption::GammaPrice", "not supported fieldName!");
    }
    VanillaOption clone = timesGivenClone(m_strike, S, F, sigma, T, Tdel, rd, rf, false);
    return clone.Delta(true, m_method, scale);
}

bool VanillaOption::exercisedAtOnce() {
    if (m_exerciseStyle == 0) return false;
    if (!m_pdeEngine) SetupPDE(true);
    return IsExercisedAtOnce();
}

double VanillaOption::Delta(bool plain, int method, bool scale) {
    if (m_timeToExpiry == 0.0) return 0.0;
    if (method == 7 && exercisedAtOnce()) {
        // The price shown is the payoff now, S - K or K - S: its delta is one unit of the spot.
        double d = m_callPut == 0 ? 1.0 : -1.0;
        if (!plain) d -= m_pdeAmericanPrice / engineSpot();
        return scale ? d * m_faceValue * m_buySell : d;
    }
    const FdmLogVanillaEngine* grid = americanGrid(*this, method);
    // Method 6 shows its grid's value on the last day too: its delta is that grid's, never the
    // European value's that method 7 falls back to.
    if ((m_americanAsEuropean && !(method == 6 && grid)) || m_exerciseStyle == 0) {
        requireCodes();
        const double d = m_bsVanilla.Delta(plain);
        return scale ? d * m_faceValue * m_buySell : d;
    }
    const double S = engineSpot();
    if (grid) {
        double d = gridGreeks(*grid, S).delta;
        if (!plain) d -= m_pdePrice / S;
        return scale ? d * m_faceValue * m_buySell : d;
    }
    if (method == 4) {
        // The option's own price first: it is NaN where a term is (a delivery time that is not a
        // number), and so is every Greek of it.
        const double price = unitPrice(4);
        if (std::isnan(price)) return price;
        double d =
            americanTreeDelta(m_callPut == 0, m_kernelAccRate, m_kernelUndRate, m_strike, m_timeToExpiry, m_vol, S);
        if (!plain) d -= price / S;
        return scale ? d * m_faceValue * m_buySell : d;
    }
    const double h = regressionExercise(m_exerciseStyle, m_method) ? S * kPathShift : S / 10000.0;
    const double up = std::fabs(DeltaPrice("spot", h, scale, method));
    const double down = std::fabs(DeltaPrice("spot", -h, scale, method));
    double d = (up - down) / (2.0 * h);
    if (!plain) d -= std::fabs(DeltaPrice("spot", 0.0, scale, method)) / S;
    return scale ? d * m_buySell : d;
}

double VanillaOption::ForwardDelta(bool plain, bool scale, int method, bool /*closedFormAllowed*/) {
    if (m_timeToExpiry == 0.0) return 0.0;
    if (m_exerciseStyle != 0)
        return Delta(plain, method, scale) * (spotOrForward() / normalisingForward()) /
               std::exp(-m_kernelAccRate * m_timeToExpiry);
    requireCodes();
    const double d = m_bsVanilla.ForwardDelta(plain);
    return scale ? d * m_buySell * m_faceValue : d;
}

double VanillaOption::GammaWithMethod(int method, bool scale) {
    if (m_timeToExpiry == 0.0) return 0.0;
    // The payoff now moves with the spot alone.
    if (method == 7 && exercisedAtOnce()) return 0.0;
    const double Sstar = spotOrForward();
    if (m_exerciseStyle == 0) {
        requireCodes();
        const double g = m_bsVanilla.Gamma() * Sstar / 100.0;
        return scale ? g * m_faceValue * m_buySell : g;
    }
    if (const FdmLogVanillaEngine* grid = americanGrid(*this, method)) {
        const double g = gridGreeks(*grid, engineSpot()).gamma * Sstar / 100.0;
        return scale ? g * m_faceValue * m_buySell : g;
    }
    if (method == 4) {
        requireCodes();
        const double gamma = americanTreeGamma(m_callPut == 0, m_kernelAccRate, m_kernelUndRate, m_strike,
                                               m_timeToExpiry, m_vol, engineSpot());
        const double g = gamma * Sstar / 100.0;
        return scale ? g * m_faceValue * m_buySell : g;
    }
    // The approximations (Barone-Adesi-Whaley, Ju-Zhong) are smooth in the spot, but their gamma
    // changes within a few hundredths of the spot's daily move near the critical price at a low
    // volatility: a step of a thousandth of the spot straddled it (an at-the-money call at 1 %
    // volatility: 2.565 against 2.383 from steps of a hundred-thousandth).
    const bool approximation = method == 1 || method == 2 || method == 3;
    const double h = regressionExercise(m_exerciseStyle, m_method) ? Sstar * kPathShift
                     : approximation                               ? Sstar / 10000.0
                                                                   : Sstar / 1000.0;
    // The derivative of the option's own delta, as the closed form is for a European option: no carry
    // factor enters (the square of (S / F) / exp(-rd Td), exp(rf Td) from a spot, once divided it).
    const double up = std::fabs(GammaPrice("spot", h, scale, method));
    const double down = std::fabs(GammaPrice("spot", -h, scale, method));
    const double g = std::fabs((up - down) / (2.0 * h) / 100.0) * Sstar;
    return scale ? g * m_buySell : g;
}

double VanillaOption::VegaWithMethod(int method, bool scale) {
    if (m_timeToExpiry == 0.0) return 0.0;
    // The payoff now moves with the spot alone.
    if (method == 7 && exercisedAtOnce()) return 0.0;
    const double F = normalisingForward();
    if (m_exerciseStyle == 0) {
        requireCodes();
        const double v = m_bsVanilla.Vega() / F / 100.0;
        return scale ? v * m_faceValue * m_buySell : v;
    }
    if (americanGrid(*this, method)) {
        // Re-solved on the option's own mesh, at the volatility +- one point (a twentieth of it
        // when lower): a bump of sigma / 100 moved the mesh by as much and left a fifth of the vega.
        const double h = std::min(0.01, m_vol / 20.0);
        const double S = engineSpot();
        auto at = [&](double sigma) {
            VolatilityShiftedGrid grid(m_strike, m_kernelAccRate, m_kernelUndRate, m_vol, m_timeToExpiry,
                                       m_callPut != 0 ? 1 : 0, S, sigma);
            grid.RollBack();
            return grid.ValueAt(S);
        };
        const double v = (at(m_vol + h) - at(m_vol - h)) / (2.0 * h) / F / 100.0;
        return scale ? v * m_faceValue * m_buySell : v;
    }
    const double h = regressionExercise(m_exerciseStyle, m_method) ? regressionVolBump(m_vol, m_timeToExpiry)
                                                                     : m_vol / 100.0;
    // The derivative of the option's own price, as the closed form is for a European option: no carry
    // factor enters ((S / F) / exp(-rd Td), exp(rf Td) from a spot, once multiplied it).
    const double up = std::fabs(DeltaPrice("volatility", h, scale, method));
    const double down = std::fabs(DeltaPrice("volatility", -h, scale, method));
    const double v = (up - down) / (2.0 * h) / F / 100.0;
    return scale ? v * m_buySell : v;
}

double VanillaOption::Gamma(bool timesSpot, bool scale) {
    const double g = GammaWithMethod(m_method, scale);
    return timesSpot ? g * spotOrForward() : g;
}

double VanillaOption::Vega(bool timesForward, bool scale) {
    const double v = VegaWithMethod(m_method, scale);
    return timesForward ? v * normalisingForward() : v;
}

double VanillaOption::Theta(bool timesSpot, bool scale) {
    const double t = Theta(m_method, scale, true);
    return timesSpot ? t * spotOrForward() : t;
}

double VanillaOption::Theta(int method, bool scale, bool closedFormAllowed) {
    if (m_timeToExpiry == 0.0) return 0.0;
    // The payoff now moves with the spot alone.
    if (method == 7 && exercisedAtOnce()) return 0.0;
    const double S = spotOrForward();
    if (m_exerciseStyle == 0 && closedFormAllowed) {
        requireCodes();
        const double t = m_bsVanilla.Theta() / S;
        return scale ? t * m_faceValue * m_buySell : t;
    }
    const double x = m_timeToExpiry < kOneDay ? -0.0027297260273972603 : -kOneDay;
    const double p1 = std::fabs(DeltaPrice("t", x, scale, method));
    const double p0 = std::fabs(DeltaPrice("t", 0.0, scale, method));
    const double t = (p1 - p0) / kOneDay / 365.0 / S;
    return scale ? t * m_buySell : t;
}

double VanillaOption::Rho(bool timesSpot, int method, bool scale, bool closedFormAllowed) {
    if (m_timeToExpiry == 0.0) return 0.0;
    // The payoff now moves with the spot alone.
    if (method == 7 && exercisedAtOnce()) return 0.0;
    const double S = spotOrForward();
    double r;
    if (m_exerciseStyle == 0 && closedFormAllowed) {
        requireCodes();
        r = m_bsVanilla.Rho() / S / 100.0;
        if (scale) r *= m_faceValue;
    } else if (americanGrid(*this, method)) {
        // Re-solved on the option's own mesh: the grid is laid out around the log forward, so the
        // bumped grid starts from the spot that keeps that forward, and is read at the option's spot.
        const double h = kRhoGridBump;
        const double S0 = engineSpot(), T = m_timeToExpiry;
        auto at = [&](double rd) {
            FdmLogVanillaEngine grid(m_strike, rd, m_kernelUndRate, m_vol, T, m_callPut != 0 ? 1 : 0, 1,
                                     S0 * std::exp(-(rd - m_kernelAccRate) * T), kBumpGridNodes, bumpGridTimeSteps(T));
            grid.RollBack();
            return grid.ValueAt(S0);
        };
        r = (at(m_kernelAccRate + h) - at(m_kernelAccRate - h)) / (2.0 * h) / S / 100.0;
        if (scale) r *= m_faceValue;
    } else {
        const double h = regressionExercise(m_exerciseStyle, m_method)
                             ? regressionRateBump(m_kernelAccRate, m_timeToExpiry)
                             : rateBump(m_kernelAccRate);
        const double up = std::fabs(DeltaPrice("rd", h, scale, method));
        const double down = std::fabs(DeltaPrice("rd", -h, scale, method));
        r = (up - down) / (2.0 * h) / S / 100.0;
    }
    if (scale) r *= m_buySell;
    return timesSpot ? r * S : r;
}

double VanillaOption::Phi(bool timesSpot, int method, bool scale, bool closedFormAllowed) {
    if (m_timeToExpiry == 0.0) return 0.0;
    // The payoff now moves with the spot alone.
    if (method == 7 && exercisedAtOnce()) return 0.0;
    const double S = spotOrForward();
    double p;
    if (m_exerciseStyle == 0 && closedFormAllowed) {
        requireCodes();
        p = m_bsVanilla.Phi() / S / 100.0;
        if (scale) p *= m_faceValue;
    } else {
        const double h = regressionExercise(m_exerciseStyle, m_method)
                             ? regressionRateBump(m_kernelUndRate, m_timeToExpiry)
                             : rateBump(m_kernelUndRate);
        const double up = std::fabs(DeltaPrice("rf", h, scale, method));
        const double down = std::fabs(DeltaPrice("rf", -h, scale, method));
        p = (down - up) / (2.0 * h) / S / 100.0;
    }
    if (scale) p *= -static_cast<double>(m_buySell);
    return timesSpot ? p * S : p;
}

double VanillaOption::Vanna(bool perUnit, bool scale, int method, bool closedFormAllowed) {
    if (m_timeToExpiry == 0.0) return 0.0;
    const double S = spotOrForward();
    const bool regression = regressionExercise(m_exerciseStyle, m_method);
    const double hs = regression ? regressionVolBump(m_vol, m_timeToExpiry) : (m_vol <= 1e-5 ? 0.1 * m_vol : 1e-5);
    const double hS = regression ? S * kPathShift : (S <= 1e-5 ? 0.1 * S : 1e-5);
    double v;
    if (m_exerciseStyle == 0 && closedFormAllowed) {
        requireCodes();
        v = m_bsVanilla.Vanna();
    } else {
        auto P = [&](double x, double y) { return std::fabs(DeltaPrice("spot_Volatility", x, false, method, y)); };
        v = (P(hS, hs) - P(hS, -hs) - P(-hS, hs) + P(-hS, -hs)) / (4.0 * hS * hs);
    }
    v /= 100.0;
    if (scale) v *= m_buySell * m_faceValue;
    return perUnit ? v : v / S;
}

double VanillaOption::Volga(bool perUnit, bool scale, int method, bool closedFormAllowed) {
    if (m_timeToExpiry == 0.0) return 0.0;
    const double S = spotOrForward();
    double v;
    if (m_exerciseStyle == 0 && closedFormAllowed) {
        requireCodes();
        v = m_bsVanilla.Volga();
    } else {
        const double h = regressionExercise(m_exerciseStyle, m_method) ? regressionVolBump(m_vol, m_timeToExpiry)
                                                                         : m_vol / 100.0;
        auto P = [&](double x) { return std::fabs(DeltaPrice("volatility", x, false, method)); };
        v = (P(h) - 2.0 * P(0.0) + P(-h)) / (h * h);
    }
    v /= 100.0;
    if (scale) v *= m_buySell * m_faceValue;
    return perUnit ? v : v / S;
}

namespace {
double kernelScaled(double v, double N, int b) { return N >= 0.0 && b >= -2 ? b * (-v * N) : v; }
} // namespace

double VanillaOption::DvegaDspot() { return kernelScaled(m_bsVanilla.DvegaDspot(), m_faceValue, m_buySell); }
double VanillaOption::DvegaDvol() { return kernelScaled(m_bsVanilla.DvegaDvol(), m_faceValue, m_buySell); }
double VanillaOption::VegaDigital() { return kernelScaled(m_bsVanilla.VegaDigital(), m_faceValue, m_buySell); }
double VanillaOption::VegaIDDigital() { return kernelScaled(m_bsVanilla.VegaIDDigital(), m_faceValue, m_buySell); }

double VanillaOption::CashDelta(bool scale) {
    const double c = m_bsVanilla.Delta(true) * spotOrForward();
    return scale ? c * m_faceValue * m_buySell : c;
}

double VanillaOption::CashGamma(bool scale) {
    const double c = m_bsVanilla.Gamma() * std::exp(-m_kernelUndRate * m_timeToExpiry) /
                     std::exp(-m_kernelUndRate * m_timeToDelivery);
    const double S = spotOrForward();
    return scale ? m_buySell * (c * S * m_faceValue) : c * S;
}

double VanillaOption::DeltaImpliedFromStrike(double strike, bool plain) const {
    VanillaOption clone = timesGivenClone(strike, m_spot, m_forward, m_vol, m_timeToExpiry, m_timeToDelivery,
                                          m_kernelAccRate, m_kernelUndRate, true);
    return clone.Delta(plain, clone.m_method, true);
}

} // namespace kez
