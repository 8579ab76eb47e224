/*
 * Implements four zero-rate models and the two ways they are fitted to market points.
 * SolveParameters checks its input, stores the times and rates on the form, and then searches for
 * parameters; the stored points must come first because SumSquaredError, which the searches
 * minimise, reads them. Nelson-Siegel searches over lambda alone and gets the other three
 * parameters by linear least squares. The other models hand all their parameters to differential
 * evolution through CalibrationHelper, which tries them on a clone, so that the caller's form
 * receives parameters only at the end of a run.
 */
#include "kez/curves/ParametricForm.hpp"

#include <boost/shared_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <memory>
#include <mutex>

#include "kez/core/Error.hpp"
#include "kez/math/DESolver.hpp"
#include "kez/math/GMatrix.hpp"

namespace kez {

namespace {

bool nearZero(double t) { return t == 0.0 || std::fabs(t) <= 1e-10; }

// lambda (1 - exp(-t / lambda)) / t, 1 at t = 0.
double loading(double t, double lambda) { return nearZero(t) ? 1.0 : lambda * (1.0 - std::exp(-t / lambda)) / t; }

// Every differential-evolution fit draws from one process-wide generator; fits are run one at a
// time so that concurrent fits neither race on it nor interleave their draws.
std::mutex& fitMutex() {
    // A function-local static is built on first use, and the language makes that initialisation
    // thread-safe, so the first fits may arrive together.
    static std::mutex mutex;
    return mutex;
}

// Connects a ParametricForm to the optimiser: each trial vector is clamped to the box, set on a
// private clone and scored by the squared error at the fit points.
class CalibrationHelper : public DESolver {
public:
    // The base class is initialised first, so lower.size() is read before lower is moved into its
    // member. The clone takes the form's fit points with it, so they must be stored on the form
    // before a helper is built.
    CalibrationHelper(const ParametricForm& form, std::vector<double> lower, std::vector<double> upper,
                      bool reportsSolution)
        : DESolver(static_cast<int>(lower.size()), 200), m_lowerBounds(std::move(lower)),
          m_upperBounds(std::move(upper)), m_trialForm(form.Clone()), m_reportsSolution(reportsSolution) {}

    // The optimiser does not keep its trials inside the box, and the penalty alone cannot hold them:
    // it scales the error, so a trial outside wins whenever its error is smaller by more than the
    // penalty factor, and a box as narrow as a given short rate's costs next to nothing to leave.
    // A trial is therefore judged by the model at its nearest point of the box, made worse by how
    // far it strayed; that point is what the fit returns, so the fitted parameters keep the box.
    double EnergyFunction(std::vector<double>& trial, bool& atSolution) override {
        // Clamping before SetParameters also keeps a decay time off zero whenever its limits
        // exclude zero; otherwise a stray trial would make SetParameters throw in the middle of a
        // run.
        m_trialForm->SetParameters(Projected(trial));
        const double s = m_trialForm->SumSquaredError();
        double penalty = 0.0;
        for (std::size_t i = 0; i < trial.size(); ++i)
            penalty += std::max(0.0, m_lowerBounds[i] - trial[i]) + std::max(0.0, trial[i] - m_upperBounds[i]);
        // The test uses the plain error, without the penalty. With ten fit points, 5e-6 is a root
        // mean square error of about 0.0007, or 7 basis points.
        if (m_reportsSolution && s < 5e-6) atSolution = true;
        // The penalty multiplies the error: a trial 0.01 outside one limit has a factor of 1 + 100
        // * 0.01 = 2, so it must halve the error to draw level with a trial inside the box.
        return (1.0 + m_penaltyWeight * penalty) * s;
    }

    std::vector<double> Projected(const std::vector<double>& x) const {
        std::vector<double> inside(x);
        for (std::size_t i = 0; i < inside.size(); ++i)
            inside[i] = std::min(std::max(inside[i], m_lowerBounds[i]), m_upperBounds[i]);
        return inside;
    }

    std::vector<double> m_lowerBounds;
    std::vector<double> m_upperBounds;
    std::unique_ptr<ParametricForm> m_trialForm;
    double m_penaltyWeight = 100.0;
    bool m_reportsSolution;
};

// Shared input check of the three models fitted by differential evolution. Limits are either both
// empty, which selects the model's defaults, or both given with one entry per parameter; the
// caller's name goes into the error message.
void checkDifferentialFit(const std::vector<double>& times, const std::vector<double>& rates,
                          const std::vector<double>& minimums, const std::vector<double>& maximums, std::size_t count,
                          const char* function) {
    if (times.size() != rates.size() || times.size() < 2)
        KEZ_FAIL_IN(function, "Length of times and rates array must be equal, and at least two.");
    const bool bothEmpty = minimums.empty() && maximums.empty();
    if (!bothEmpty && (minimums.size() != count || maximums.size() != count))
        KEZ_FAIL_IN(function, "Parameter limits, if provided, must both be of length ", count, ".");
    for (std::size_t i = 0; i < minimums.size(); ++i)
        if (!(maximums[i] > minimums[i]))
            KEZ_FAIL_IN(function, "For each set of parameter limits, the minimum must be less than the maximum.");
}

// One differential-evolution run; the parameters of the run are set on the form.
double differentialFit(ParametricForm& form, const std::vector<double>& lower, const std::vector<double>& upper,
                       int generations, bool reportsSolution) {
    CalibrationHelper helper(form, lower, upper, reportsSolution);
    {
        // The lock covers the whole search and is released before the form is written. It does not
        // guard the form itself, so two threads must not fit the same one.
        std::lock_guard<std::mutex> lock(fitMutex());
        helper.Setup(lower, upper, 5, 0.5, 0.9);
        helper.Solve(generations);
    }
    // The raw solution may lie outside the box; its projection is the point at which
    // EnergyFunction measured the error.
    form.SetParameters(helper.Projected(helper.Solution()));
    // This energy contains the penalty, so it can be larger than the form's own SumSquaredError.
    return helper.Energy();
}

void storeFitPoints(ParametricForm& form, const std::vector<double>& times, const std::vector<double>& rates) {
    form.m_fitTimes = times;
    form.m_fitRates = rates;
}

} // namespace

ParametricForm::ParametricForm() = default;
// The fit points are copied with the parameters, so a clone can work out its own error and report
// it.
ParametricForm::ParametricForm(const ParametricForm& other)
    : ObjectInterface(other), m_parameters(other.m_parameters), m_fitTimes(other.m_fitTimes),
      m_fitRates(other.m_fitRates) {}
ParametricForm::~ParametricForm() = default;

// Sum of squared rate differences over the stored fit points, using the derived class's Rate.
// Misses of 0.001 and -0.002 give 1e-6 + 4e-6 = 5e-6. A form with no fit points gives zero, which
// then says nothing about the quality of a fit.
double ParametricForm::SumSquaredError() const {
    if (m_fitTimes.size() != m_fitRates.size()) KEZ_FAIL("Size of rates and times must be equal.");
    double sum = 0.0;
    for (std::size_t i = 0; i < m_fitTimes.size(); ++i) {
        const double d = Rate(m_fitTimes[i]) - m_fitRates[i];
        sum += d * d;
    }
    return sum;
}

ReportTable ParametricForm::Report() const {
    ReportTable table;
    // ParametricCurve::Report looks up this label and the one below by their exact text, so a
    // changed label must be changed there too.
    std::vector<Any>& parameters = table["1-Parameters"];
    for (double p : m_parameters)
        parameters.emplace_back(p);
    table["2-Sum Sq Error"].emplace_back(SumSquaredError());
    return table;
}

// ---- Nelson-Siegel ----

const std::type_info& NelsonSiegel::GetTypeInfo() const { return typeid(*this); }

void NelsonSiegel::SetParameters(const std::vector<double>& parameters) {
    if (parameters.size() != 4)
        KEZ_FAIL("The number of parameters required for Nelson-Siegel must be ", NumberOfParameters);
    // Rate divides by lambda, so values within 1e-10 of zero are refused here, before they are
    // stored.
    if (nearZero(parameters[3])) KEZ_FAIL("Invalid parameter lambda, cannot be zero.");
    m_parameters = parameters;
}

double NelsonSiegel::Rate(double t) const {
    // The at() calls throw std::out_of_range if no parameters have been set yet.
    const double b0 = m_parameters.at(0), b1 = m_parameters.at(1), b2 = m_parameters.at(2), lambda = m_parameters.at(3);
    const double f = loading(t, lambda);
    // At t = 0 both the loading and the exponential are 1, which leaves b0 + b1 as the short end.
    // For a positive lambda and a long t both fade, which leaves b0.
    return b0 + (b1 + b2) * f - b2 * std::exp(-t / lambda);
}

ParametricForm* NelsonSiegel::Clone() const { return new NelsonSiegel(*this); }

// With lambda fixed the rate is linear in b0, b1 and b2, so they come straight from the normal
// equations, the inverse of X'X times X'y. Each row of X holds the factors of the three
// coefficients in Rate and must change together with that formula. Parameters already set on the
// form are not read.
std::vector<double> NelsonSiegel::LeastSquaresParameters(double lambda) const {
    const std::size_t n = m_fitTimes.size();
    GMatrix X(static_cast<unsigned>(n), 3u);
    GMatrix y(static_cast<unsigned>(n), 1u);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = m_fitTimes[i];
        const double f = loading(t, lambda);
        X(i, 0) = 1.0;
        X(i, 1) = f;
        X(i, 2) = f - std::exp(-t / lambda);
        y(i, 0) = m_fitRates[i];
    }
    GMatrix Xt;
    Xt.transpose(X);
    const GMatrix XtX(Xt, X);
    const GMatrix inverse(1.0, XtX);
    const GMatrix Xty(Xt, y);
    const GMatrix beta(inverse, Xty);
    return {beta(0, 0), beta(1, 0), beta(2, 0), lambda};
}

// Golden-section search for the lambda with the smallest least-squares error. It assumes a single
// minimum between the limits; with several it settles on one of them. The limits here concern
// lambda only, so each vector holds one value or none.
void NelsonSiegel::SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                                   const std::vector<double>& minimums, const std::vector<double>& maximums) {
    if (times.size() != rates.size() || times.size() < 3)
        KEZ_FAIL("Length of times and rates array must be equal, and at least three.");
    if (minimums.size() > 1 || maximums.size() > 1) KEZ_FAIL("Parameter minimums and maximums must be size 1 or empty");
    if (minimums.size() == 1 && maximums.size() == 1 && !(maximums[0] > minimums[0]))
        KEZ_FAIL("Parameter minimum must be less than parameter maximum.");
    storeFitPoints(*this, times, rates);
    // Trials run on a copy, so a search that throws leaves this form's parameters as they were,
    // although its fit points are already replaced.
    NelsonSiegel trial(*this);
    const auto g = [&trial](double lambda) {
        trial.SetParameters(trial.LeastSquaresParameters(lambda));
        return trial.SumSquaredError();
    };
    double lo = minimums.empty() ? 0.1 : minimums[0];
    double hi = maximums.empty() ? 6.0 : maximums[0];
    const double phi = (std::sqrt(5.0) + 1.0) / 2.0;
    // Dividing by the golden ratio puts the two inner points symmetrically in the bracket. For the
    // default 0.1 to 6, d is about 3.646, so x1 is about 2.354 and x2 about 3.746.
    double d = (hi - lo) / phi;
    double x1 = hi - d, x2 = lo + d;
    int steps = 0;
    // Each step shrinks the bracket to about 0.618 of its width, and the gap between the points
    // with it. The default bracket starts with a gap of about 1.39 and needs 25 steps; the cap of
    // 200 stops a search that does not close.
    while (std::fabs(x1 - x2) > 1e-5) {
        if (steps == 200) KEZ_FAIL("OLS Solver failed to converge within tolerance.");
        // A larger error at x2 means the minimum lies below x2, so the upper end moves in;
        // otherwise the lower end does.
        if (g(x2) > g(x1))
            hi = x2;
        else
            lo = x1;
        d = (hi - lo) / phi;
        x1 = hi - d;
        x2 = lo + d;
        ++steps;
    }
    if (steps == 200) KEZ_FAIL("OLS Solver failed to converge within tolerance.");
    SetParameters(LeastSquaresParameters((lo + hi) / 2.0));
}

// ---- Nelson-Siegel-Svensson ----

const std::type_info& NelsonSiegelSvensson::GetTypeInfo() const { return typeid(*this); }

void NelsonSiegelSvensson::SetParameters(const std::vector<double>& parameters) {
    if (parameters.size() != 6)
        KEZ_FAIL("The number of parameters provided for Nelson-Siegel-Svensson must be ", NumberOfParameters);
    // Both decay times are divisors in Rate.
    if (nearZero(parameters[4]) || nearZero(parameters[5]))
        KEZ_FAIL("Invalid parameter for lambda1 or lambda2, cannot be zero.");
    m_parameters = parameters;
}

double NelsonSiegelSvensson::Rate(double t) const {
    const std::vector<double>& p = m_parameters;
    // The at() calls for entries 4 and 5 come first and throw on an unset form, so the unchecked
    // indexing below is reached only with six parameters.
    const double f1 = loading(t, p.at(4));
    const double f2 = loading(t, p.at(5));
    return p[0] + (p[1] + p[2]) * f1 - p[2] * std::exp(-t / p[4]) + p[3] * (f2 - std::exp(-t / p[5]));
}

ParametricForm* NelsonSiegelSvensson::Clone() const { return new NelsonSiegelSvensson(*this); }

void NelsonSiegelSvensson::SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                                           const std::vector<double>& minimums, const std::vector<double>& maximums) {
    checkDifferentialFit(times, rates, minimums, maximums, 6, "NelsonSiegelSvensson::SolveParameters");
    storeFitPoints(*this, times, rates);
    // The default ranges of the two decay times, 0.1 to 2.5 and 2.6 to 5.5, do not overlap, so the
    // two curvature terms cannot trade places.
    const std::vector<double> lower = minimums.empty() ? std::vector<double>{0, -0.15, -0.3, -0.3, 0.1, 2.6} : minimums;
    const std::vector<double> upper = maximums.empty() ? std::vector<double>{0.15, 0.3, 0.3, 0.3, 2.5, 5.5} : maximums;
    // Makes up to five separate runs and stops at the first whose energy is below 5e-6. Each run
    // overwrites the form's parameters, so after a fifth miss that last result stands and no error
    // is raised.
    for (int attempt = 0; attempt < 5; ++attempt) {
        const double energy = differentialFit(*this, lower, upper, 100, true);
        if (attempt > 0) {
            std::cout << energy << std::endl;
            for (double r : m_fitRates)
                std::cout << r << ",";
        }
        if (energy < 5e-6) break;
    }
}

// ---- Cox-Ingersoll-Ross ----

const std::type_info& CoxIngersollRoss::GetTypeInfo() const { return typeid(*this); }

// Only the count is checked; the ranges come from the limits given to SolveParameters.
void CoxIngersollRoss::SetParameters(const std::vector<double>& parameters) {
    if (parameters.size() != 5)
        KEZ_FAIL("The number of parameters provided for Cox-Ingersoll-Ross must be ", NumberOfParameters);
    m_parameters = parameters;
}

// Builds the discount factor as A * exp(-B * r0) and turns it into a continuously compounded rate
// by -log(P) / t. Here lambda shifts kappa in g and D but does not enter the exponent 2 * kappa *
// theta / sigma^2, so the two parameters are not interchangeable.
double CoxIngersollRoss::Rate(double t) const {
    const double r0 = m_parameters.at(0), kappa = m_parameters.at(1), lambda = m_parameters.at(2),
                 theta = m_parameters.at(3), sigma = m_parameters.at(4);
    const double g = std::sqrt((kappa + lambda) * (kappa + lambda) + 2.0 * sigma * sigma);
    const double E = std::exp(g * t) - 1.0;
    const double D = (g + kappa + lambda) * E + 2.0 * g;
    const double A =
        std::pow(2.0 * g * std::exp((g + kappa + lambda) * t / 2.0) / D, 2.0 * kappa * theta / (sigma * sigma));
    const double B = 2.0 * E / D;
    return -std::log(A * std::exp(-B * r0)) / t;
}

ParametricForm* CoxIngersollRoss::Clone() const { return new CoxIngersollRoss(*this); }

void CoxIngersollRoss::SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                                       const std::vector<double>& minimums, const std::vector<double>& maximums) {
    checkDifferentialFit(times, rates, minimums, maximums, 5, "CoxIngersollRoss::SolveParameters");
    storeFitPoints(*this, times, rates);
    const std::vector<double> lower = minimums.empty() ? std::vector<double>{0.001, -0.15, -0.3, -0.3, 0} : minimums;
    const std::vector<double> upper = maximums.empty() ? std::vector<double>{0.15, 0.3, 0.3, 0.3, 0.5} : maximums;
    // One run of 160 generations without the early stop signal. The energy is not looked at, so
    // the result is accepted however large its error.
    differentialFit(*this, lower, upper, 160, false);
}

// ---- Vasicek ----

const std::type_info& Vasicek::GetTypeInfo() const { return typeid(*this); }

void Vasicek::SetParameters(const std::vector<double>& parameters) {
    if (parameters.size() != 4) KEZ_FAIL("The number of parameters provided for Vasicek must be ", NumberOfParameters);
    m_parameters = parameters;
}

double Vasicek::Rate(double t) const {
    const double r0 = m_parameters.at(0), kappa = m_parameters.at(1), theta = m_parameters.at(2),
                 sigma = m_parameters.at(3);
    double B, lnA;
    // The general formulas divide by kappa, so zero takes their limit, in which theta plays no
    // part. With r0 = 0.03, sigma = 0.01 and t = 10, lnA is 0.016667 and the rate is (0.3 -
    // 0.016667) / 10 = 0.028333.
    if (kappa == 0.0) {
        B = t;
        lnA = sigma * sigma * t * t * t / 6.0;
    } else {
        B = (1.0 - std::exp(-kappa * t)) / kappa;
        lnA = (B - t) * (kappa * kappa * theta - sigma * sigma / 2.0) / (kappa * kappa) -
              sigma * sigma * B * B / (4.0 * kappa);
    }
    // The discount factor is exp(lnA - B * r0). Working with lnA directly avoids taking an
    // exponential only to undo it with a logarithm.
    return -(lnA - B * r0) / t;
}

ParametricForm* Vasicek::Clone() const { return new Vasicek(*this); }

void Vasicek::SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                              const std::vector<double>& minimums, const std::vector<double>& maximums) {
    checkDifferentialFit(times, rates, minimums, maximums, 4, "Vasicek::SolveParameters");
    storeFitPoints(*this, times, rates);
    // Defaults in the order of Rate: r0, kappa, theta, sigma. The kappa range spans zero, so the
    // search may try negative mean reversion.
    const std::vector<double> lower = minimums.empty() ? std::vector<double>{0.001, -0.15, -0.3, 0} : minimums;
    const std::vector<double> upper = maximums.empty() ? std::vector<double>{0.15, 0.3, 0.3, 0.5} : maximums;
    differentialFit(*this, lower, upper, 160, false);
}

} // namespace kez
