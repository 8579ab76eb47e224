#include "kez/fxvol/SmileFit.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>

#include <nlopt.h>

#include "kez/rateoptions/SabrCalibration.hpp"

namespace kez {

namespace {

constexpr double kMissingVol = 1e-8;
constexpr double kPenalty = 5.0;
constexpr double kLowerBand = 0.0001;
constexpr double kUpperBand = 0.001;
constexpr double kWeightDecay = 1.0;
constexpr double kWeightFloor = 5.0;

struct Optimiser {
    nlopt_opt opt;
    explicit Optimiser(unsigned dimension) : opt(nlopt_create(NLOPT_LN_BOBYQA, dimension)) {}
    ~Optimiser() {
        if (opt) nlopt_destroy(opt);
    }
    Optimiser(const Optimiser&) = delete;
    Optimiser& operator=(const Optimiser&) = delete;
};

std::string number(double x) {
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
    if (!std::isfinite(T) || T < 0.0) throw name + ": time to expiry " + number(T) + " is not a number of years";
    if (!std::isfinite(F) || F <= 0.0) throw name + ": forward " + number(F) + " is not a positive number";
    std::size_t counted = 0;
    for (std::size_t i = 0; i < vols.size(); ++i) {
        if (!std::isfinite(vols[i]))
            throw name + ": volatility " + number(vols[i]) + " of point " + std::to_string(i) + " is not a number";
        if (vols[i] < kMissingVol) continue;
        ++counted;
        if (!std::isfinite(strikes[i]) || strikes[i] <= 0.0)
            throw name + ": strike " + number(strikes[i]) + " of point " + std::to_string(i) +
                " is not a positive number";
    }
    // Without a point that counts the objective is 0 everywhere and any parameters would do.
    if (counted == 0) throw noPoints;
    for (std::size_t i = 0; i < guess.size(); ++i)
        if (!std::isfinite(guess[i]))
            throw name + ": initial guess entry " + std::to_string(i) + " is not a number";
}

std::vector<double> fit(nlopt_func objective, double T, double F, const std::vector<double>& strikes,
                        const std::vector<double>& vols, std::vector<double> x, const double* lower,
                        const double* upper, double tolerance, int evaluations, bool betaFree, double fixedBeta) {
    const std::size_t n = strikes.size();
    const std::vector<double> weights = smileFitWeights(F, strikes);
    const std::vector<double> lowerBand(n, kLowerBand), upperBand(n, kUpperBand);
    SmileFitData data;
    data.count = static_cast<int>(n);
    data.strikes = strikes.data();
    data.vols = vols.data();
    data.forward = F;
    data.time = T;
    data.fixedBeta = fixedBeta;
    data.betaFree = betaFree;
    data.weights = weights.data();
    data.penalty = kPenalty;
    data.lowerBand = lowerBand.data();
    data.upperBand = upperBand.data();

    const unsigned dimension = static_cast<unsigned>(x.size());
    Optimiser o(dimension);
    const char* const failed = "The optimizer failed. Please double check the inputs";
    if (!o.opt) throw failed;
    nlopt_set_lower_bounds(o.opt, lower);
    nlopt_set_upper_bounds(o.opt, upper);
    nlopt_set_min_objective(o.opt, objective, &data);
    nlopt_set_xtol_rel(o.opt, tolerance);
    nlopt_set_ftol_rel(o.opt, tolerance);
    nlopt_set_maxeval(o.opt, evaluations);
    double best = 0.0;
    const nlopt_result result = nlopt_optimize(o.opt, x.data(), &best);
    if (result < 0) throw failed;
    // A positive code with parameters or a smile that are not numbers is no fit.
    if (!std::isfinite(best)) throw failed;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (!std::isfinite(x[i])) throw failed;
    if (!std::isfinite(objective(dimension, x.data(), nullptr, &data))) throw failed;
    x.push_back(T);
    x.push_back(F);
    return x;
}

} // namespace

double SABRFormula(double K, double F, double T, double alpha, double rho, double nu, double beta) {
    return sabrLognormalVol(K, F, T, alpha, rho, nu, beta);
}

double SVIFormula(double K, double F, double /*T*/, double a, double b, double rho, double m, double sigma) {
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
    return fit(SABRFitObjective, T, F, strikes, vols, std::move(initialGuess), lower, upper, 1e-6, 400,
               true, beta);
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
    return fit(SVIFitObjective, T, F, strikes, vols, std::move(initialGuess), lower, upper, 1e-5, 200,
               false, 1.0);
}

} // namespace kez
