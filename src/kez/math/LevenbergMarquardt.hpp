/*
 * Fits model parameters to targets by repeated damped least-squares steps. Each solve builds a
 * Work that holds the point x, its model values f and residuals e = target - f, and a Jacobian J
 * of those residuals, not of the model. A pass solves for a step h, evaluates the model at the
 * trial point, compares the real with the predicted gain, and then accepts or keeps the old point
 * and adjusts the damping mu. The solver object carries settings, counters and status between
 * calls, so one object can run only one solve at a time.
 */
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/core/demangle.hpp>
#include <boost/shared_ptr.hpp>

#include "kez/core/Error.hpp"
#include "kez/core/ObjectInterface.hpp"

namespace kez {

// Tolerances, damping, iteration limit and parameter lower bounds of a Levenberg-Marquardt fit.
struct LevenbergMarquardtSettings : public virtual ObjectInterface {
    ~LevenbergMarquardtSettings() override = default;
    const std::type_info& GetTypeInfo() const override { return typeid(LevenbergMarquardtSettings); }

    // A settings object replaces all the solver's own defaults, these zeros included, so fill in
    // each field; an empty bounds vector makes the solve fail.
    double m_gradientTolerance = 0.0;
    double m_stepTolerance = 0.0;
    double m_initialDamping = 0.0;
    std::int32_t m_maxIterations = 0;
    std::vector<double> m_minimumParameters;
};

// How a fitted model's class is written in the located errors of the solver; a model class may
// specialise it.
template <typename Model>
struct LevenbergMarquardtModelName {
    static std::string value() { return "class " + boost::core::demangle(typeid(Model).name()); }
};

// Bounded Levenberg-Marquardt least squares over a model member function mapping parameters to
// model values; the fit drives the model values to the target values. Two solves:
// lmFiniteDiffSolveAlt recomputes a finite-difference Jacobian after every accepted step;
// lmBroydenSolve keeps it current by rank-one updates with an occasional column refresh. After a
// solve, m_status is 2 (gradient small), 3 (step small) or 4 (iteration limit), and m_iterations,
// m_evaluations, m_squaredResidualNorm and m_modelValues describe it. A status of 4 is an outcome,
// not a failure: the caller checks the residual of what it uses.
template <typename Model, typename T1 = double, typename T2 = double, typename T3 = double>
class LevenbergMarquardt {
public:
    using Function = std::vector<double> (Model::*)(const std::vector<double>&);

    // The model is held by address and must outlive the solver. Without settings the defaults of
    // the public members stay, and they can still be changed before a solve.
    LevenbergMarquardt(std::vector<double> targets, Model& model, Function function,
                       const boost::shared_ptr<LevenbergMarquardtSettings>& settings =
                           boost::shared_ptr<LevenbergMarquardtSettings>())
        : m_targets(std::move(targets)), m_object(&model), m_function(function) {
        if (settings) {
            m_gradientTolerance = settings->m_gradientTolerance;
            m_stepTolerance = settings->m_stepTolerance;
            m_initialDamping = settings->m_initialDamping;
            m_maxIterations = settings->m_maxIterations;
            m_minimumParameters = settings->m_minimumParameters;
        }
    }

    // Costs one evaluation per parameter for the first Jacobian and again after each accepted
    // step, plus one per trial. A rejected step leaves x, J and g alone, so the next pass differs
    // only in its larger damping.
    std::vector<double> lmFiniteDiffSolveAlt(const std::vector<double>& x0) {
        Work w(*this, x0, "lmFiniteDiffSolveAlt");
        finiteDifferenceJacobian(w);
        w.gradient();
        if (w.gradientNorm() < m_gradientTolerance) {
            m_status = 2;
            return finish(w, 0, false);
        }
        double mu = 0.0;
        double nu = 2.0;
        std::int32_t k = 0;
        for (;;) {
            bool stop = false;
            w.dampedStep(mu, m_initialDamping);
            // The test is relative to the size of x, with the tolerance added so that it still
            // works near zero. The pass runs on after it, so the last small step may still be
            // accepted.
            if (w.stepNorm() < m_stepTolerance * (w.parameterNorm() + m_stepTolerance)) {
                m_status = 3;
                stop = true;
            }
            w.trial(*this);
            m_squaredResidualNorm = w.squaredNorm();
            const double rho = w.gain(mu);
            double factor;
            // A rho that is NaN fails this comparison and counts as a rejected step.
            if (rho > 0.0) {
                w.accept();
                // Must follow accept(), because the differences are taken at w.x against w.f.
                finiteDifferenceJacobian(w);
                w.gradient();
                if (w.gradientNorm() < m_gradientTolerance) {
                    m_status = 2;
                    stop = true;
                }
                // A step that gains what was predicted (rho = 1) cuts mu to a third, rho = 0.5
                // leaves it alone, and rho = 0.1 raises it by 1 + 0.512.
                factor = std::max(0.3333333, 1.0 - std::pow(2.0 * rho - 1.0, 3));
            } else {
                // Rejections raise mu ever faster: the first three multiply it by 2, 4 and 8, 64
                // in all.
                factor = nu;
                nu *= 2.0;
            }
            mu *= factor;
            ++k;
            if (k > m_maxIterations) {
                // Replaces a 2 or 3 set in the same pass. With a limit of 100 this happens when k
                // reaches 101.
                m_status = 4;
                stop = true;
            }
            if (stop) break;
        }
        return finish(w, k, false);
    }

    // Without a finite-difference start J is all ones, which saves n evaluations. JtJ is then
    // singular for more than one parameter, and only a positive mu on its diagonal makes the step
    // solvable.
    std::vector<double> lmBroydenSolve(const std::vector<double>& x0, bool finiteDifferenceStart) {
        Work w(*this, x0, "lmBroydenSolve");
        std::size_t column = 0;
        if (finiteDifferenceStart)
            finiteDifferenceJacobian(w);
        else
            std::fill(w.J.begin(), w.J.end(), 1.0);
        w.gradient();
        std::int32_t k = 0;
        if (w.gradientNorm() < m_gradientTolerance) {
            m_status = 2;
            return finish(w, k, true);
        }
        double mu = 0.0;
        double nu = 2.0;
        for (;;) {
            bool stop = false;
            w.dampedStep(mu, m_initialDamping);
            if (w.stepNorm() < m_stepTolerance * (w.parameterNorm() + m_stepTolerance)) {
                m_status = 3;
                stop = true;
            }
            w.trial(*this);
            const double rho = w.gain(mu);
            // Broyden update after every trial step, with one column refreshed in turn when the step
            // leans on it.
            const std::size_t j = column % w.n;
            // The turn moves on whether or not the column is refreshed: three parameters give j =
            // 0, 1, 2, 0.
            column = j + 1;
            double hh = 0.0;
            for (std::size_t i = 0; i < w.n; ++i) hh += w.h[i] * w.h[i];
            // Has to run before accept(), while w.x and w.f still describe the point the step
            // started from.
            if (std::fabs(w.h[j]) > 0.8 * hh) finiteDifferenceColumn(w, j);
            if (hh > 0.0) {
                for (std::size_t r = 0; r < w.m; ++r) {
                    double Jh = 0.0;
                    for (std::size_t c = 0; c < w.n; ++c) Jh += w.J[r * w.n + c] * w.h[c];
                    // Makes J times h equal the change seen in the residual. With one parameter, J
                    // = -3, h = 2 and a residual going from 10 to 5, the coefficient is (-5 + 6) /
                    // 4 = 0.25, and J becomes -2.5.
                    const double coefficient = ((w.eNew[r] - w.e[r]) - Jh) / hh;
                    for (std::size_t c = 0; c < w.n; ++c) w.J[r * w.n + c] += coefficient * w.h[c];
                }
            }
            double factor;
            if (rho > 0.0) {
                factor = std::max(0.3333333, 1.0 - std::pow(2.0 * rho - 1.0, 3));
            } else {
                factor = nu;
                nu *= 2.0;
            }
            // Comes after the update above, which needs the old e beside eNew; accept() swaps
            // them.
            if (w.squaredNorm() - w.squaredNormNew() > 0.0) w.accept();
            // Needed after rejected steps too, since J has changed even where e has not.
            w.gradient();
            if (w.gradientNorm() < m_gradientTolerance) {
                m_status = 2;
                stop = true;
            }
            ++k;
            if (k > m_maxIterations) {
                m_status = 4;
                stop = true;
            }
            mu *= factor;
            if (stop) break;
        }
        return finish(w, k, true);
    }

    std::int32_t m_iterations = 0;
    std::int32_t m_evaluations = 0;
    double m_squaredResidualNorm = 0.0;
    // One value serves every parameter; allocateBounds spreads it over the vector when a solve
    // starts.
    std::vector<double> m_minimumParameters{-1000.0};
    double m_gradientTolerance = 0.00001;
    double m_stepTolerance = 0.000104;
    // Multiplies the largest diagonal element of JtJ to give the first mu.
    double m_initialDamping = 2.5;
    std::int32_t m_maxIterations = 100;
    std::vector<double> m_modelValues;
    std::int32_t m_status = 0;

private:
    // The state of one solve; its buffers are allocated once per solve.
    struct Work {
        std::size_t n = 0, m = 0;
        std::vector<double> x, f, e, xNew, fNew, eNew, J, A, g, h, pivotRows;

        Work(LevenbergMarquardt& lm, const std::vector<double>& x0, const char* method) : n(x0.size()), x(x0) {
            // The counters are reset before the model is first called; the 1 stands for the
            // evaluation just below. Status stays 0 until a stopping test is met.
            lm.m_evaluations = 1;
            lm.m_iterations = 0;
            lm.m_status = 0;
            f = lm.evaluate(x);
            m = f.size();
            if (n == 0) KEZ_FAIL_IN(lm.where(method), "LevenbergMarquardt: no parameters to fit");
            if (m != lm.m_targets.size())
                KEZ_FAIL_IN(lm.where(method), "LevenbergMarquardt: the model gives ", m, " values for ",
                            lm.m_targets.size(), " targets");
            e.resize(m);
            for (std::size_t j = 0; j < m; ++j) e[j] = lm.m_targets[j] - f[j];
            lm.allocateBounds(n, method);
            J.assign(m * n, 0.0);
            A.assign(n * n, 0.0);
            g.assign(n, 0.0);
            h.assign(n, 0.0);
            xNew.assign(n, 0.0);
            eNew.assign(m, 0.0);
        }

        void gradient() {
            for (std::size_t c = 0; c < n; ++c) {
                double s = 0.0;
                // J transposed times e, the gradient of half the squared residual norm.
                for (std::size_t r = 0; r < m; ++r) s += J[r * n + c] * e[r];
                g[c] = s;
            }
        }
        double gradientNorm() const { return infinityNorm(g); }
        double stepNorm() const { return infinityNorm(h); }
        double parameterNorm() const { return infinityNorm(x); }
        static double infinityNorm(const std::vector<double>& v) {
            double big = 0.0;
            for (double a : v) {
                // std::max would drop the NaN and could report a norm of 0, which would pass as
                // convergence. Returned as it is, it fails the tolerance tests.
                if (std::isnan(a)) return a;
                big = std::max(big, std::fabs(a));
            }
            return big;
        }
        double squaredNorm() const {
            double s = 0.0;
            for (double a : e) s += a * a;
            return s;
        }
        double squaredNormNew() const {
            double s = 0.0;
            for (double a : eNew) s += a * a;
            return s;
        }

        // h = -(JtJ + mu I)^-1 g, mu first set from the largest diagonal element.
        void dampedStep(double& mu, double tau) {
            // A is rebuilt on each call, since solve() overwrites it with its elimination and mu
            // must be added to a fresh diagonal.
            for (std::size_t a = 0; a < n; ++a)
                for (std::size_t b = 0; b < n; ++b) {
                    double s = 0.0;
                    for (std::size_t r = 0; r < m; ++r) s += J[r * n + a] * J[r * n + b];
                    A[a * n + b] = s;
                }
            // Zero marks the first pass. With a largest diagonal element of 4 and tau = 2.5, mu
            // starts at 10.
            if (mu == 0.0) {
                double big = A[0];
                for (std::size_t a = 1; a < n; ++a) big = std::max(big, A[a * n + a]);
                mu = tau * big;
            }
            for (std::size_t a = 0; a < n; ++a) A[a * n + a] += mu;
            solve();
        }

        // Gaussian elimination with partial pivoting on A h = -g.
        void solve() {
            for (std::size_t a = 0; a < n; ++a) h[a] = -g[a];
            for (std::size_t col = 0; col < n; ++col) {
                std::size_t pivot = col;
                for (std::size_t r = col + 1; r < n; ++r)
                    if (std::fabs(A[r * n + col]) > std::fabs(A[pivot * n + col])) pivot = r;
                // Reached, for example, when J is all zeros: mu is then zero as well and the whole
                // matrix vanishes.
                if (A[pivot * n + col] == 0.0) throw std::string("You got a singular matrix! det = 0");
                if (pivot != col) {
                    for (std::size_t c = 0; c < n; ++c) std::swap(A[pivot * n + c], A[col * n + c]);
                    std::swap(h[pivot], h[col]);
                }
                for (std::size_t r = col + 1; r < n; ++r) {
                    const double factor = A[r * n + col] / A[col * n + col];
                    for (std::size_t c = col; c < n; ++c) A[r * n + c] -= factor * A[col * n + c];
                    h[r] -= factor * h[col];
                }
            }
            // The index is unsigned, so it is tested before being lowered; the loop visits n - 1
            // down to 0 and ends without using a wrapped value.
            for (std::size_t r = n; r-- > 0;) {
                double s = h[r];
                for (std::size_t c = r + 1; c < n; ++c) s -= A[r * n + c] * h[c];
                h[r] = s / A[r * n + r];
            }
        }

        void trial(LevenbergMarquardt& lm) {
            // Each parameter is raised to its lower bound here, so the model sees the bounded
            // trial point.
            for (std::size_t i = 0; i < n; ++i) xNew[i] = std::max(lm.m_minimumParameters[i], x[i] + h[i]);
            fNew = lm.evaluate(xNew);
            ++lm.m_evaluations;
            if (fNew.size() != m) throw std::string("LevenbergMarquardt: the model changed its number of values");
            for (std::size_t j = 0; j < m; ++j) eNew[j] = lm.m_targets[j] - fNew[j];
        }

        // The gain ratio of the step against its linear prediction.
        double gain(double mu) const {
            double predicted = 0.0;
            // Equals the fall in squared norm if the residual were linear. With J = -2, e = 3 and
            // mu = 2, g = -6 and h = 1, giving 1 * (2 + 6) = 8, which is 9 less the squared new
            // residual of 1.
            for (std::size_t i = 0; i < n; ++i) predicted += h[i] * (mu * h[i] - g[i]);
            return (squaredNorm() - squaredNormNew()) / predicted;
        }

        // Point, values and residuals move together. The old ones land in the trial buffers, so
        // any comparison of the two norms must be made first.
        void accept() {
            x.swap(xNew);
            f.swap(fNew);
            e.swap(eNew);
        }
    };

    // Does not count itself; callers update m_evaluations.
    std::vector<double> evaluate(const std::vector<double>& x) { return (m_object->*m_function)(x); }

    // T1, T2 and T3 are used only to spell the class name in this error text.
    std::string where(const char* method) const {
        return "kez::LevenbergMarquardt<" + LevenbergMarquardtModelName<Model>::value() + "," + typeName<T1>() + "," +
               typeName<T2>() + "," + typeName<T3>() + ">::" + method;
    }
    template <typename T>
    static std::string typeName() {
        return boost::core::demangle(typeid(T).name());
    }

    // Widens the bounds to one per parameter and keeps the result in the object, so a later solve
    // starts from the widened vector.
    void allocateBounds(std::size_t n, const char* method) {
        const std::size_t q = m_minimumParameters.size();
        if (q == 0) KEZ_FAIL_IN(where(method), "LevenbergMarquardt: no minimum parameter value");
        if (q > n)
            KEZ_FAIL_IN(where(method), "The number of minimum parameter values provided exceeds the number of parameters?");
        // Tested before the short forms, so two bounds for two parameters are taken as given.
        if (q == n) return;
        if (q == 1) {
            m_minimumParameters.assign(n, m_minimumParameters[0]);
        } else if (q == 2) {
            // Both values are copied out because assign overwrites them. {0, -1} with four
            // parameters becomes {0, -1, -1, -1}.
            const double first = m_minimumParameters[0];
            const double rest = m_minimumParameters[1];
            m_minimumParameters.assign(n, rest);
            m_minimumParameters[0] = first;
        } else {
            KEZ_FAIL_IN(where(method), "2 < minimum parameters < number of parameters, unclear how to allocate?");
        }
    }

    // Forward differences with a 5 percent relative step, one model evaluation per column.
    void finiteDifferenceColumn(Work& w, std::size_t i) {
        const double xi = w.x[i];
        w.x[i] *= 1.05;
        const std::vector<double> shifted = evaluate(w.x);
        ++m_evaluations;
        // Restored exactly rather than divided back, so that the point keeps the model values
        // recorded for it.
        w.x[i] = xi;
        if (shifted.size() != w.m) throw std::string("LevenbergMarquardt: the model changed its number of values");
        // The minus sign turns the model's slope into the residual's. For a model value x * x at x
        // = 2 this is (4.41 - 4) / -0.1 = -4.1.
        for (std::size_t r = 0; r < w.m; ++r) w.J[r * w.n + i] = (shifted[r] - w.f[r]) / (-0.05 * xi);
    }
    void finiteDifferenceJacobian(Work& w) {
        for (std::size_t i = 0; i < w.n; ++i) finiteDifferenceColumn(w, i);
    }

    std::vector<double> finish(Work& w, std::int32_t k, bool recordNorm) {
        // k is 0 when lmFiniteDiffSolveAlt returns before its loop, which otherwise sets the norm.
        if (recordNorm || k == 0) m_squaredResidualNorm = w.squaredNorm();
        m_iterations = k;
        m_modelValues = w.f;
        return w.x;
    }

    std::vector<double> m_targets;
    Model* m_object;
    Function m_function;
};

} // namespace kez
