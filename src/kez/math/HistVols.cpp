/*
 * Turns a price series into a volatility curve: prices become returns, runs of W consecutive
 * returns become variances under the chosen model, and their annualised square roots become the
 * curve's values. setAll stores the curve for m_sampleNum, while volCurve changes no member and
 * can serve another window length. A failed check throws before m_volCurve is assigned, so the
 * earlier curve survives.
 */
#include "kez/math/HistVols.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "kez/core/Error.hpp"

namespace kez {

HistVols::~HistVols() = default;

void HistVols::setAll() { m_volCurve = volCurve(m_sampleNum); }

Interpolation<double, double, double> HistVols::volCurve(int W) const {
    const std::size_t n = m_quotes.size();
    if (m_times.size() != n || n <= 1) KEZ_FAIL_IN("kez::HistVols::setAll", "times/quotes size mismatch or too small");
    std::vector<double> r(n - 1);
    for (std::size_t j = 0; j + 1 < n; ++j) {
        const double q0 = m_quotes[j], q1 = m_quotes[j + 1];
        // The negated comparison also refuses a NaN price. From 100 to 110 the log return is about
        // 0.0953 and the simple return 0.1.
        if (!(q0 > 0.0) || !(q1 > 0.0)) throw std::runtime_error("Price<=0");
        r[j] = m_returnType == 1 ? std::log(q1 / q0) : (q1 - q0) / q0;
    }
    if (W < 2) KEZ_FAIL_IN("kez::HistVols::setAll", "sampleNum must be >= 2");
    if (r.size() < static_cast<std::size_t>(W)) KEZ_FAIL_IN("kez::HistVols::setAll", "not enough return samples");
    const double lambda = m_lambda;
    const bool lambdaInRange = lambda >= 0.0 && lambda < 1.0;
    if (m_model < 0 || m_model > 3) KEZ_FAIL_IN("kez::HistVols::setAll", "unknown HistVols model");
    if (m_model != 0 && !lambdaInRange) KEZ_FAIL_IN("kez::HistVols::setAll", "lambda must be in [0,1)");

    // Ten prices give 9 returns, and W = 4 then gives 9 - 4 + 1 = 6 overlapping windows.
    const std::size_t windows = r.size() - W + 1;
    std::vector<double> x(windows), v(windows);
    std::vector<double> weights;
    double denominator = 1.0;
    if (m_model == 2) {
        weights.resize(W);
        double sum = 0.0;
        for (int k = 0; k < W; ++k) sum += weights[k] = 1.0 - std::pow(lambda, 3.0 * (W - k));
        if (!(sum > 0.0)) KEZ_FAIL_IN("kez::HistVols::setAll", "invalid weights normalization");
        for (double& w : weights) w /= sum;
    } else if (m_model == 3) {
        // The weights (1 - lambda) * lambda^k over W terms sum to 1 - lambda^W, so this divisor
        // normalises them. With lambda = 0.5 and W = 2: (0.5 + 0.25) / 0.75 = 1.
        denominator = 1.0 - std::pow(lambda, W);
        if (!(denominator > 0.0)) KEZ_FAIL_IN("kez::HistVols::setAll", "invalid lambda/ n causing zero denom");
    }

    double s1 = 0.0, s2 = 0.0, state = 0.0;
    if (m_model == 0 || m_model == 1) {
        for (int k = 0; k < W; ++k) {
            s1 += r[k];
            s2 += r[k] * r[k];
        }
        state = std::max(0.0, s2 / W);
    }
    for (std::size_t i = 0; i < windows; ++i) {
        double variance = 0.0;
        switch (m_model) {
        case 0:
            if (i > 0) {
                // The sums roll: the oldest return leaves, the newest enters.
                s1 += r[i + W - 1] - r[i - 1];
                s2 += r[i + W - 1] * r[i + W - 1] - r[i - 1] * r[i - 1];
            }
            // The sample variance from running sums: returns 0.01 and 0.03 give s1 = 0.04 and s2 =
            // 0.001, hence (0.001 - 2 * 0.0004) / 1 = 0.0002.
            variance = (s2 - W * (s1 / W) * (s1 / W)) / (W - 1);
            break;
        case 1:
            // The state carries over from one window to the next.
            for (int k = 0; k < W; ++k) state = std::max(0.0, (1.0 - lambda) * r[i + k] * r[i + k] + lambda * state);
            variance = state;
            break;
        case 2: {
            double mean = 0.0;
            for (int k = 0; k < W; ++k) mean += weights[k] * r[i + k];
            for (int k = 0; k < W; ++k) variance += weights[k] * (r[i + k] - mean) * (r[i + k] - mean);
            break;
        }
        default: {
            double power = 1.0;
            for (int k = 0; k < W; ++k, power *= lambda) {
                const double newest = r[i + W - 1 - k];
                variance += (1.0 - lambda) * power * newest * newest / denominator;
            }
            break;
        }
        }
        x[i] = m_times[W - 1 + i];
        // Rounding in the rolling sums can push a near-zero variance slightly below zero, and the
        // clamp keeps the square root from becoming NaN.
        v[i] = std::sqrt(std::max(variance, 0.0) * m_annualFactor);
    }
    Interpolation<double, double, double> curve(x, v, static_cast<InterpolationMethod>(m_interpolationMethod),
                                                EXTRAP_FLAT);
    // Method 8 uses end slopes, which the constructor does not derive from the nodes.
    if (m_interpolationMethod == 8) curve.autoSetBoundaryDerivatives();
    return curve;
}

} // namespace kez
