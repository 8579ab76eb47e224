#include "kez/fxvol/SmileFit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <limits>
#include <string>

#include <nlopt.h>

#include "kez/rateoptions/SabrCalibration.hpp"

namespace kez {

namespace {

constexpr double kMissingVol = 1e-8;
constexpr double kSmilePenalty = 5.0;
constexpr double kLowerBand = 0.0001;
constexpr double kUpperBand = 0.001;
constexpr double kWeightDecay = 1.0;
constexpr double kWeightFloor = 5.0;
// A fit missing a quote of at most 10% by more than this (more than this tenth of a larger quote)
// is no fit of the smile; one missing by more than half of it is run again.
constexpr double kAllowedError = 0.01;

struct SmileOptimiser {
    nlopt_opt opt;
    explicit SmileOptimiser(unsigned dimension) : opt(nlopt_create(NLOPT_LN_BOBYQA, dimension)) {}
    ~SmileOptimiser() {
        if (opt) nlopt_destroy(opt);
    }
    SmileOptimiser(const SmileOptimiser&) = delete;
    SmileOptimiser& operator=(const SmileOptimiser&) = delete;
};

std::string smileNumber(double x) {
    if (std::isnan(x)) return "nan";
    if (std::isinf(x)) return x > 0 ? "inf" : "-inf";
    char text[32];
    std::snprintf(text, sizeof text, "%.10g", x);
    return text;
}

// The inputs the formulas can take: a positive forward and, for every point that counts, a
// positive strike; no volatility, time or guess entry that is not a finite number.
void checkInputs(const char* fit, const char* noPoints, double T, double F, const std::vector<double>& strikes,
                 const std::vector<double>& vols, const std::vector<double>& guess) {
    const std::string name(fit);
    if (!std::isfinite(T) || T < 0.0) throw name + ": time to expiry " + smileNumber(T) + " is not a number of years";
    if (!std::isfinite(F) || F <= 0.0) throw name + ": forward " + smileNumber(F) + " is not a positive number";
    std::size_t counted = 0;
    for (std::size_t i = 0; i < vols.size(); ++i) {
        if (!std::isfinite(vols[i]))
            throw name + ": volatility " + smileNumber(vols[i]) + " of point " + std::to_string(i) + " is not a number";
        if (vols[i] < kMissingVol) continue;
        ++counted;
        if (!std::isfinite(strikes[i]) || strikes[i] <= 0.0)
            throw name + ": strike " + smileNumber(strikes[i]) + " of point " + std::to_string(i) +
                " is not a positive number";
    }
    // Without a point that counts the objective is 0 everywhere and any parameters would do.
    if (counted == 0) throw noPoints;
    for (std::size_t i = 0; i < guess.size(); ++i)
        if (!std::isfinite(guess[i]))
            throw name + ": initial guess entry " + std::to_string(i) + " is not a number";
}

// One smile fit: the record its objective reads and the optimiser's settings.
class SmileFitter {
public:
    using Model = double (*)(double K, double F, double T, const double* x);

    SmileFitter(nlopt_func objective, Model model, double T, double F, const std::vector<double>& strikes,
                const std::vector<double>& vols, const double* lower, const double* upper, unsigned dimension,
                double tolerance, int evaluations, bool betaFree, double fixedBeta)
        : m_objective(objective), m_model(model), m_strikes(strikes), m_vols(vols),
          m_weights(smileFitWeights(F, strikes)), m_lowerBand(strikes.size(), kLowerBand),
          m_upperBand(strikes.size(), kUpperBand), m_lower(lower), m_upper(upper), m_dimension(dimension),
          m_tolerance(tolerance), m_evaluations(evaluations) {
        m_data.count = static_cast<int>(strikes.size());
        m_data.strikes = m_strikes.data();
        m_data.vols = m_vols.data();
        m_data.forward = F;
        m_data.time = T;
        m_data.fixedBeta = fixedBeta;
        m_data.betaFree = betaFree;
        m_data.weights = m_weights.data();
        m_data.penalty = kSmilePenalty;
        m_data.lowerBand = m_lowerBand.data();
        m_data.upperBand = m_upperBand.data();
    }

    // BOBYQA from x; x is left at the optimum, whose objective is returned.
    double run(std::vector<double>& x) {
        if (x.size() != m_dimension) throw kFailed;
        SmileOptimiser o(m_dimension);
        if (!o.opt) throw kFailed;
        nlopt_set_lower_bounds(o.opt, m_lower);
        nlopt_set_upper_bounds(o.opt, m_upper);
        nlopt_set_min_objective(o.opt, m_objective, &m_data);
        nlopt_set_xtol_rel(o.opt, m_tolerance);
        nlopt_set_ftol_rel(o.opt, m_tolerance);
        nlopt_set_maxeval(o.opt, m_evaluations);
        double best = 0.0;
        const nlopt_result result = nlopt_optimize(o.opt, x.data(), &best);
        if (result < 0) throw kFailed;
        // A positive code with parameters or a smile that are not numbers is no fit.
        for (double p : x)
            if (!std::isfinite(p)) throw kFailed;
        best = m_objective(m_dimension, x.data(), nullptr, &m_data);
        if (!std::isfinite(best)) throw kFailed;
        return best;
    }

    // The largest distance between the fitted smile and a quoted volatility, and its point.
    double largestError(const std::vector<double>& x, std::size_t& at) const {
        double worst = 0.0;
        at = 0;
        for (std::size_t i = 0; i < m_vols.size(); ++i) {
            if (!(m_vols[i] >= kMissingVol)) continue;
            const double e = std::fabs(m_model(m_strikes[i], m_data.forward, m_data.time, x.data()) - m_vols[i]);
            if (!(e <= worst)) {
                worst = e;
                at = i;
            }
        }
        return worst;
    }

    // The quoted volatility whose strike is nearest the forward.
    double atTheMoneyVol() const {
        double vol = 0.0, distance = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < m_vols.size(); ++i) {
            if (!(m_vols[i] >= kMissingVol)) continue;
            const double d = std::fabs(std::log(m_strikes[i] / m_data.forward));
            if (d < distance) {
                distance = d;
                vol = m_vols[i];
            }
        }
        return vol;
    }

    static constexpr const char* kFailed = "The optimizer failed. Please double check the inputs";

private:
    nlopt_func m_objective;
    Model m_model;
    const std::vector<double>& m_strikes;
    const std::vector<double>& m_vols;
    std::vector<double> m_weights, m_lowerBand, m_upperBand;
    const double* m_lower;
    const double* m_upper;
    unsigned m_dimension;
    double m_tolerance;
    int m_evaluations;
    SmileFitData m_data;
};

// Runs the fit from the caller's guess. A start far from the smile's level (the usual SABR guess
// has alpha 0.045 whatever the forward) can end in a local minimum tens of volatility points away
// from the quotes while the optimiser reports success: such a fit is run again from the retry guess,
// which puts the model's at-the-money level on the quotes, and the better of the two is kept. A fit
// that still misses a quote by more than the allowance is refused.
std::vector<double> fitSmile(SmileFitter& fitter, const char* name, double T, double F, std::vector<double> x,
                             std::vector<double> (*retryGuess)(const std::vector<double>& guess, double atmVol,
                                                               double F, const double* lower, const double* upper),
                             const std::vector<double>& strikes, const std::vector<double>& vols,
                             const double* lower, const double* upper) {
    const std::vector<double> guess = x;
    double best = fitter.run(x);
    std::size_t at = 0;
    double error = fitter.largestError(x, at);
    const auto allowed = [&] { return kAllowedError * std::max(1.0, vols[at] / 0.1); };
    // Then once more from the better point, with a fresh trust region.
    for (int retry = 0; retry < 2 && !(error <= 0.5 * allowed()); ++retry) {
        std::vector<double> y = retry == 0 ? retryGuess(guess, fitter.atTheMoneyVol(), F, lower, upper) : x;
        const double other = fitter.run(y);
        if (other < best) {
            best = other;
            x = y;
            error = fitter.largestError(x, at);
        }
    }
    if (!(error <= allowed()))
        throw std::string(name) + ": no smile within " + smileNumber(kAllowedError) + " of the quotes: the fit misses " +
            smileNumber(vols[at]) + " at strike " + smileNumber(strikes[at]) + " by " + smileNumber(error);
    x.push_back(T);
    x.push_back(F);
    return x;
}

double sabrModel(double K, double F, double T, const double* x) { return SABRFormula(K, F, T, x[0], x[1], x[2], x[3]); }

double sviModel(double K, double F, double T, const double* x) {
    return SVIFormula(K, F, T, x[0], x[1], x[2], x[3], x[4]);
}

double clamp(double x, double lo, double hi) { return std::min(std::max(x, lo), hi); }

std::vector<double> sabrRetryGuess(const std::vector<double>& g, double atmVol, double F, const double* lower,
                                   const double* upper) {
    std::vector<double> x(4);
    x[3] = clamp(g[3], lower[3], upper[3]);
    x[0] = clamp(atmVol * std::pow(F, 1.0 - x[3]), lower[0], upper[0]);
    x[1] = clamp(g[1], lower[1], upper[1]);
    x[2] = clamp(g[2], lower[2], upper[2]);
    return x;
}

std::vector<double> sviRetryGuess(const std::vector<double>& g, double atmVol, double, const double* lower,
                                  const double* upper) {
    std::vector<double> x(5);
    for (std::size_t i = 1; i < 5; ++i) x[i] = clamp(g[i], lower[i], upper[i]);
    x[0] = clamp(atmVol - x[1] * x[4], lower[0], upper[0]);
    return x;
}

} // namespace

double SABRFormula(double K, double F, double T, double alpha, double rho, double nu, double beta) {
    return sabrLognormalVol(K, F, T, alpha, rho, nu, beta);
}

double SVIFormula(double K, double F, double /*T*/, double a, double b, double rho, double m, double sigma) {
    // Outside 0 < K, F < inf the log-moneyness is infinite or not a number: no volatility.
    if (!(K > 0.0 && F > 0.0 && K < std::numeric_limits<double>::infinity() &&
          F < std::numeric_limits<double>::infinity()))
        return std::numeric_limits<double>::quiet_NaN();
    const double k = std::log(K / F) - m;
    return a + b * (rho * k + std::sqrt(k * k + sigma * sigma));
}

std::vector<double> smileFitWeights(double F, const std::vector<double>& strikes) {
    const std::size_t n = strikes.size();
    std::vector<double> w(n, 1.0);
    if (F > 1e-4) {
        const double floor = std::max(1.0, kWeightFloor);
        for (std::size_t i = 0; i < n; ++i) w[i] = std::exp(-std::fabs(strikes[i] - F) * kWeightDecay / F) + floor;
    }
    double sum = 0.0;
    for (double x : w) sum += x;
    if (n > 0 && sum > 0.0)
        for (double& x : w) x *= static_cast<double>(n) / sum;
    return w;
}

namespace {

template <class Model>
double smileObjective(const SmileFitData& d, Model model) {
    double s = 0.0;
    for (int i = 0; i < d.count; ++i) {
        const double v = d.vols[i];
        if (!(v >= kMissingVol)) continue;
        const double m = model(d.strikes[i]);
        const double factor = (m < d.lowerBand[i] || m > d.upperBand[i]) ? d.penalty : 1.0;
        const double e = m - v;
        s += factor * d.weights[i] * e * e;
    }
    return s;
}

} // namespace

double SABRFitObjective(unsigned /*n*/, const double* x, double* /*gradient*/, void* data) {
    const SmileFitData& d = *static_cast<const SmileFitData*>(data);
    const double beta = d.betaFree ? x[3] : d.fixedBeta;
    return smileObjective(d, [&](double K) { return SABRFormula(K, d.forward, d.time, x[0], x[1], x[2], beta); });
}

double SVIFitObjective(unsigned /*n*/, const double* x, double* /*gradient*/, void* data) {
    const SmileFitData& d = *static_cast<const SmileFitData*>(data);
    return smileObjective(d, [&](double K) { return SVIFormula(K, d.forward, d.time, x[0], x[1], x[2], x[3], x[4]); });
}

std::vector<double> SABRFit(double T, double F, std::vector<double> strikes, std::vector<double> vols,
                            std::vector<double> initialGuess) {
    if (strikes.size() != vols.size()) throw "strikes not same size with vols!";
    const char* const noPoints = "SABRFit: no smile points";
    if (strikes.empty()) throw noPoints;
    if (initialGuess.size() != 4) throw "Wrong InitialGuess, SABR need 4 params!";
    checkInputs("SABRFit", noPoints, T, F, strikes, vols, initialGuess);
    const double lower[4] = {0.0, -1.0, 0.0, 0.0};
    const double upper[4] = {199.0, 1.0, 199.0, 1.0};
    const double beta = initialGuess[3];
    SmileFitter fitter(SABRFitObjective, sabrModel, T, F, strikes, vols, lower, upper, 4, 1e-6, 400, true, beta);
    return fitSmile(fitter, "SABRFit", T, F, std::move(initialGuess), sabrRetryGuess, strikes, vols, lower, upper);
}

std::vector<double> SVIFit(double T, double F, std::vector<double> strikes, std::vector<double> vols,
                           std::vector<double> initialGuess) {
    if (strikes.size() != vols.size()) throw "strikes not same size with vols!";
    if (initialGuess.size() != 5) throw "Wrong InitialGuess, SVI need 5 params!";
    const char* const noPoints = "SVIFit: no smile points";
    if (strikes.empty()) throw noPoints;
    checkInputs("SVIFit", noPoints, T, F, strikes, vols, initialGuess);
    const double vmax = *std::max_element(vols.begin(), vols.end());
    const double lower[5] = {-1.0, 0.0, -1.0, 0.0, 1e-5};
    const double upper[5] = {vmax, 10.0, 1.0, 0.01, 0.1};
    // The usual guess starts a at 0.045, above the box whenever every volatility is below that.
    for (std::size_t i = 0; i < 5; ++i) initialGuess[i] = std::min(std::max(initialGuess[i], lower[i]), upper[i]);
    SmileFitter fitter(SVIFitObjective, sviModel, T, F, strikes, vols, lower, upper, 5, 1e-5, 200, false, 1.0);
    return fitSmile(fitter, "SVIFit", T, F, std::move(initialGuess), sviRetryGuess, strikes, vols, lower, upper);
}

} // namespace kez
