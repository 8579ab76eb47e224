// Laying the pillars of an overnight-rate curve and solving them: the Newton-Broyden solver of
// the exactly solved sections and the downhill-simplex fit of the smoothed section.

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/math/LUDecomposition.hpp"
#include "kez/overnight/OvernightRateCurve.hpp"

namespace kez {

namespace {

const char* const kBuild = "kez::OvernightRateCurve::BuildOvernightRateCurve";
const char* const kBuildFailed =
    "The curve build process has failed. Check your choice of Calibration Instruments and Switch Date(s).";
// The smoothed section keeps at most this many pillars.
constexpr int kMaxSectionPillars = 1000;

bool allFinite(const std::vector<double>& v) {
    return std::all_of(v.begin(), v.end(), [](double x) { return std::isfinite(x); });
}

} // namespace

// --- Newton-Broyden solver -------------------------------------------------------------------

std::vector<double> GlobalSolver(SolverObjective& objective, std::vector<double> x, std::vector<double>* residual) {
    // The stored Jacobian is taken only when it is n by n for this call. A binding that last
    // solved a different number of values fails the test, and the matrix is measured again at the
    // first guesses.
    const std::size_t n = x.size();
    const auto& cached = objective.jacobian;
    const bool useCached = cached && cached->size() == n &&
                           std::all_of(cached->begin(), cached->end(), [n](const auto& row) { return row.size() == n; });
    std::vector<std::vector<double>> B;
    std::vector<double> Fx, s(n, 0.0);
    for (int steps = 0;;) {
        if (steps == 0) {
            Fx = objective(x);
            if (useCached) {
                B = *cached;
            } else {
                B.resize(n);
                for (std::vector<double>& row : B)
                    row.assign(n, 0.0);
                for (std::size_t i = 0; i < n; ++i) {
                    std::vector<double> u = x;
                    u[i] += 1e-4;
                    const std::vector<double> Fu = objective(u);
                    // The step is read back from the rounded sum, so the quotient divides by the
                    // distance x[i] really moved and not by the nominal 1e-4. Row j of B belongs
                    // to objective value j, column i to unknown i.
                    const double h = u[i] - x[i];
                    for (std::size_t j = 0; j < n; ++j)
                        B[j][i] = (Fu[j] - Fx[j]) / h;
                }
                // A new matrix is allocated instead of writing through the old pointer, so copies
                // of the binding that share the previous Jacobian keep theirs unchanged. What is
                // stored is the measured matrix; the Broyden updates below go to the local B only.
                objective.jacobian = boost::make_shared<std::vector<std::vector<double>>>(B);
            }
            if (!allFinite(Fx)) KEZ_FAIL("GlobalSolver: the objective is not finite at the first guesses");
        }
        // Solve B d = F(x) on a copy: B itself goes on to the next Broyden update.
        std::vector<std::vector<double>> lu = B;
        // The LU routines take an array of row pointers, and these point into lu, so lu has to
        // outlive both calls.
        std::vector<double*> rows(n);
        for (std::size_t i = 0; i < n; ++i)
            rows[i] = lu[i].data();
        std::vector<int> perm(n);
        LUDecomp(rows.data(), static_cast<int>(n), perm);
        std::vector<double> d(n, 0.0);
        LUSolve(static_cast<int>(n), perm, d, rows.data(), Fx);
        double m = 0.0;
        bool finiteStep = true;
        for (std::size_t i = 0; i < n; ++i) {
            // The move is minus d because d solves B d = F(x). The same move is kept in s with its
            // sign, for the Broyden update.
            x[i] -= d[i];
            s[i] = -d[i];
            if (!std::isfinite(d[i])) finiteStep = false;
            m = std::max(m, std::fabs(d[i]));
        }
        const std::vector<double> Fold = Fx;
        Fx = objective(x);
        // The count goes up after the evaluation and before the convergence test, so a 101st step
        // raises even if it is tiny. The increment also keeps later passes out of the first-pass
        // block that measures the Jacobian.
        if (++steps > 100) throw "GlobalSolver maximum number of iteration reached";
        // A NaN step is "not greater than" any tolerance: refuse it rather than take it as converged.
        if (!finiteStep) KEZ_FAIL("GlobalSolver: the Newton step is not finite");
        if (!allFinite(Fx)) KEZ_FAIL("GlobalSolver: the objective is not finite");
        // The test is on the largest absolute change of any unknown, 1e-9, and Fx already belongs
        // to the moved x. The returned point and the residual therefore match.
        if (m <= 1e-9) {
            if (residual) *residual = Fx;
            return x;
        }
        double ss = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            ss += s[i] * s[i];
        if (ss == 0.0) continue;
        for (std::size_t k = 0; k < n; ++k) {
            double Bs = 0.0;
            for (std::size_t l = 0; l < n; ++l)
                Bs += B[k][l] * s[l];
            // Broyden's rank-one correction changes B just enough that B s equals the change of F
            // seen over the last step. With one unknown, B = 2, s = 0.5 and a change of 1.5, Bs is
            // 1, the factor is (1.5 - 1) / 0.25 = 2, and B becomes 2 + 2 * 0.5 = 3, which gives 3
            // * 0.5 = 1.5.
            const double factor = ((Fx[k] - Fold[k]) - Bs) / ss;
            for (std::size_t l = 0; l < n; ++l)
                B[k][l] += factor * s[l];
        }
    }
}

// --- Smoothed fit ----------------------------------------------------------------------------

double WichmannHill::next() {
    // The products stay far below the 32-bit limit, since the states are smaller than their
    // moduli. From the default seeds the first call gives s1 = 12141, s2 = 27463 and s3 = 10426;
    // the three fractions add to about 1.651 and the result is about 0.651.
    s1 = 171 * s1 % 30269;
    s2 = 172 * s2 % 30307;
    s3 = 170 * s3 % 30323;
    const double sum = (static_cast<double>(s2) / 30307.0 + static_cast<double>(s1) / 30269.0) +
                       static_cast<double>(s3) / 30323.0;
    return sum - std::floor(sum);
}

namespace {

// Sum of squared slope changes of the trial values from the last final pillar before the section.
double roughness(const OvernightRateCurve& curve, const double* x, int n, double weight) {
    // One value has no inner slope to compare with, so it costs nothing. This exit also comes
    // before the range check, which needs a pillar in front of the section.
    if (n <= 1) return 0.0;
    const std::size_t first = static_cast<std::size_t>(curve.m_extraOffset + curve.m_interpolationOffset);
    const std::vector<double>& t = curve.m_times;
    const std::vector<double>& v = curve.m_variables;
    if (first == 0 || first + static_cast<std::size_t>(n) > t.size()) throw "Interpolation: wrong dimension";
    // The first slope runs from the last pillar already solved into the section, so a kink at the
    // join is penalised like one inside. If that pillar is 0.02 and the trial values are 0.03 and
    // 0.03, all one year apart, the slopes are 0.01 and 0 and the result is weight * 0.0001.
    double g = (x[0] - v[first - 1]) / (t[first] - t[first - 1]);
    double R = 0.0;
    for (int j = 0; j + 1 < n; ++j) {
        const std::size_t at = first + static_cast<std::size_t>(j);
        const double h = (x[j + 1] - x[j]) / (t[at + 1] - t[at]);
        R += (h - g) * weight * (h - g);
        g = h;
    }
    return R;
}

} // namespace

// The quantity the simplex minimises is weighted roughness plus squared pricing errors. The
// discount factors cached under the previous trial are dropped first, because the instruments must
// be priced from the values of x.
double SmoothedFitObjective(OvernightRateCurve& curve, const double* x) {
    curve.ClearDiscountFactorCache();
    curve.writeTrial(x, static_cast<std::size_t>(curve.m_n));
    double R = roughness(curve, x, curve.m_n, curve.m_weight);
    for (const CalibrationInstrumentPtr& instrument : curve.m_activeInstruments) {
        // Values are taken in percent of notional, so instruments of different size count alike.
        // An NPV of 50 on a notional of 1,000,000 gives p = 0.005 and adds 0.000025.
        const double p = 100.0 * curve.instrumentNPV(instrument) / instrument->Notional();
        R += p * p;
    }
    return R;
}

// The weight is chosen so that, at the start values, weighted roughness equals the pricing misfit:
// with P = 0.04 and an unweighted roughness S = 0.0002 it is 200, and 200 * 0.0002 is 0.04 again.
// The misfit must be scaled exactly as in SmoothedFitObjective, or the two terms no longer balance
// there.
double DefaultSmoothingWeight(OvernightRateCurve& curve, const double* x) {
    curve.ClearDiscountFactorCache();
    curve.writeTrial(x, static_cast<std::size_t>(curve.m_n));
    const double S = roughness(curve, x, curve.m_n, 1.0);
    double P = 0.0;
    for (const CalibrationInstrumentPtr& instrument : curve.m_activeInstruments) {
        const double p = 100.0 * curve.instrumentNPV(instrument) / instrument->Notional();
        P += p * p;
    }
    // An infinite or NaN misfit must stop here: the final line would otherwise turn it into a
    // weight of 1.0 and the simplex would start on values it cannot compare.
    if (!std::isfinite(P))
        KEZ_FAIL_IN(kBuild, "The smoothed fit cannot start: an instrument of the section does not price to a finite "
                            "value at the first guesses");
    // A single pillar has no slope change to weigh.
    if (curve.m_n <= 1) return 0.0;
    // Start values without any slope change (flat quotes) leave nothing to balance the misfit
    // against; weigh the two terms alike.
    const double weight = P / S;
    // The division by a zero S has already happened by now, giving infinity or NaN, so the result
    // is replaced by 1.0 here. The finiteness test also catches a tiny S that makes the quotient
    // overflow.
    return S == 0.0 || !std::isfinite(weight) ? 1.0 : weight;
}

void SimplexMinimize(OvernightRateCurve& curve, int n, double* x, double& fmin, int& calls, double tolerance,
                     int method, double (*objective)(OvernightRateCurve&, const double*)) {
    // With nothing to fit, x, fmin and calls are left as the caller set them.
    if (n <= 0) return;
    const std::size_t N = static_cast<std::size_t>(n);
    WichmannHill random;
    // The simplex has N + 1 corners, and all of them, the first included, are the start moved at
    // random by up to 10% of the size of each coordinate: 0.02 lands between 0.018 and 0.022. The
    // generator is local with fixed seeds, so equal inputs give the same starting simplex and a
    // repeatable fit.
    std::vector<std::vector<double>> v(N + 1, std::vector<double>(N));
    std::vector<double> f(N + 1);
    for (std::size_t j = 0; j <= N; ++j) {
        for (std::size_t i = 0; i < N; ++i)
            v[j][i] = x[i] + std::fabs(x[i]) * (0.1 * (2.0 * random.next() - 1.0));
        f[j] = objective(curve, v[j].data());
    }
    // The limit has to be saved before calls is reused as the running count, which starts at the n
    // + 1 evaluations just made.
    const int maxCalls = calls;
    calls = n + 1;
    // Selection sort by objective value, moving corners along with their values. The steps below
    // rely on the places it gives: f[0] is the best, f[N - 1] the second worst and f[N] the worst.
    const auto order = [&] {
        for (std::size_t p = 0; p < N; ++p) {
            std::size_t best = p;
            for (std::size_t q = p + 1; q <= N; ++q)
                if (f[q] < f[best]) best = q;
            if (best != p) {
                std::swap(f[p], f[best]);
                std::swap(v[p], v[best]);
            }
        }
    };
    std::vector<double> c(N), r(N), e(N), t(N);
    for (;;) {
        order();
        // The centroid is taken over the N better corners, leaving out the worst one, which is
        // then mirrored through it. With a centroid of 0.03 and a worst corner of 0.02 the
        // mirrored point is 0.04.
        std::fill(c.begin(), c.end(), 0.0);
        for (std::size_t j = 0; j < N; ++j)
            for (std::size_t i = 0; i < N; ++i)
                c[i] += v[j][i];
        for (std::size_t i = 0; i < N; ++i) {
            c[i] *= 1.0 / static_cast<double>(N);
            r[i] = c[i] + (c[i] - v[N][i]);
        }
        const double fr = objective(curve, r.data());
        ++calls;
        if (fr < f[0]) {
            // A new best point suggests that the direction is good, so a point three times as far
            // from the centroid is tried: 0.03 + 3 * (0.04 - 0.03) = 0.06 in the same example. The
            // further point is kept only if it beats the mirrored one.
            for (std::size_t i = 0; i < N; ++i)
                e[i] = c[i] + 3.0 * (r[i] - c[i]);
            const double fe = objective(curve, e.data());
            ++calls;
            if (fe < fr) {
                v[N] = e;
                f[N] = fe;
            } else {
                v[N] = r;
                f[N] = fr;
            }
        } else if (fr <= f[N - 1]) {
            // The mirrored point is no new best but is at least as good as the second worst
            // corner, so it replaces the worst without further evaluations.
            v[N] = r;
            f[N] = fr;
        } else {
            if (method != 0 && method != 1) {
                std::cout << "\n\nIllegal method flag -> Check calling sequence\n" << std::flush;
                return;
            }
            const std::vector<double>& toward = method == 0 ? c : v[0];
            // The contraction starts from the better of the worst corner and its mirror image. It
            // therefore lands inside the old simplex when mirroring did not help, and on the far
            // side of the centroid (method 0) when it did.
            const std::vector<double>& from = fr >= f[N] ? v[N] : r;
            for (std::size_t i = 0; i < N; ++i)
                t[i] = 0.5 * toward[i] + 0.5 * from[i];
            const double ft = objective(curve, t.data());
            ++calls;
            if (ft < f[N]) {
                v[N] = t;
                f[N] = ft;
            } else {
                for (std::size_t k = 1; k <= N; ++k) {
                    for (std::size_t i = 0; i < N; ++i)
                        v[k][i] = 0.5 * v[0][i] + 0.5 * v[k][i];
                    f[k] = objective(curve, v[k].data());
                    ++calls;
                    order();
                }
            }
        }
        const double spread = std::fabs(f[N] - f[0]);
        // The tolerance is squared, and the test is absolute while the values are small and
        // relative once their mean size exceeds 1. A tolerance of 1e-4 stops at a spread of 1e-8
        // for values below 1, and at 1e-6 for values around 100.
        if (spread <= tolerance * tolerance * std::max(1.0, (std::fabs(f[0]) + std::fabs(f[N])) / 2.0)) break;
        // The limit is checked once per pass, so a pass that has begun is finished and calls may
        // end above the limit. That is not an error: the point found is still handed back, with a
        // message.
        if (calls > maxCalls) break;
    }
    for (std::size_t i = 0; i < N; ++i)
        x[i] = v[0][i];
    fmin = f[0];
    if (calls > maxCalls)
        std::cout << "\nExceeded maximum allocation of function calls" << "\nOutput is current best parameter choice \n"
                  << std::flush;
}

// --- Pillars ---------------------------------------------------------------------------------

Date OvernightRateCurve::nextMeetingDate(const Date& date) const {
    // The search needs the dates in ascending order and leaves out the last entry. That entry is
    // the answer whenever no earlier one is on or after the date, without being compared with it.
    // Callers test the result for the null date, which is also what an empty list gives.
    if (m_meetingDates.empty()) return Date();
    const auto end = m_meetingDates.end() - 1;
    const auto it = std::lower_bound(m_meetingDates.begin(), end, date);
    return it == end ? m_meetingDates.back() : *it;
}

Date OvernightRateCurve::effectiveDate(const Date& meeting) const {
    return m_businessDayCalendarPtr->AddBusinessDays(meeting, m_lagToEffectiveDate);
}

double OvernightRateCurve::initialValue(const CalibrationInstrumentPtr& instrument, const Date& date) const {
    // Without a solve the pillars get zeros, and no instrument is asked for its yield or its
    // curve.
    if (m_doNotSolve) return 0.0;
    // The basis swaps quote a margin, not a rate: they start from the other curve's zero rate.
    const std::string name = instrument->className(false);
    const bool termBasis = name == "class kez::OvernightRateLiborBasisSwap";
    if (termBasis || name == "class kez::CrossCurrencyOvernightRateBasisSwap") {
        // The term basis swap starts from estimation curve 2 in any case. The cross-currency one
        // uses curve 2 only when the first bootstrapped flag is set, and curve 1 otherwise.
        const YieldCurvePtr& curve = termBasis || m_isCurveBootstrapped[0] ? m_estimationCurve2 : m_estimationCurve1;
        if (!curve) KEZ_FAIL_IN(kBuild, "No estimation curve to start the basis swap '", instrument->Label(), "' from");
        return curve->ZeroRate(date, kez::DayCounter(kez::DayCounter::NONE), true, Continuous);
    }
    return instrument->yield();
}

bool OvernightRateCurve::fastMethodExact() const {
    // Segment-wise compounding (1 + k delta r)^count equals the day-by-day product only when a
    // k-day step accrues k one-day fractions and no pillar splits a step.
    const auto convention = m_dayCount.convention();
    // Under these two conventions accrual is days over a fixed number, so a three-day weekend step
    // on Act/360 accrues 3/360, exactly three one-day fractions. Other conventions are refused,
    // whatever the dates.
    if (convention != kez::DayCounter::Act360 && convention != kez::DayCounter::Act365Fixed) return false;
    for (const Date& d : m_dates)
        if (!m_businessDayCalendarPtr->IsBusinessDay(d)) return false;
    return true;
}

void OvernightRateCurve::setPoints() {
    // Needed after a change to pillar dates or values: the interpolation is rebuilt from the
    // arrays, and discount factors computed from the old values are thrown away.
    RefreshInterpolation();
    ClearDiscountFactorCache();
}

// Run before a section is solved, so that a bad quote is reported with the instrument's label
// instead of surfacing later as a solver failure. The basis swaps are checked on their quoted
// margin, because initialValue() does not take their yield.
void OvernightRateCurve::checkQuotes(const std::vector<CalibrationInstrumentPtr>& instruments) const {
    for (const CalibrationInstrumentPtr& instrument : instruments) {
        const std::string name = instrument->className(false);
        const bool basis = name == "class kez::OvernightRateLiborBasisSwap" ||
                           name == "class kez::CrossCurrencyOvernightRateBasisSwap";
        const double quote = basis ? instrument->Quote() : instrument->yield();
        if (!std::isfinite(quote))
            KEZ_FAIL_IN(kBuild, "The quote of calibration instrument '", instrument->Label(), "' (",
                        instrument->className(true), ") is not finite: ", quote);
    }
}

namespace {

// A solved section fits when every instrument's value is within this many units of the pillar
// value that moves it most (1e-6 basis points of an overnight rate).
constexpr double kFitTolerance = 1e-8;

using Matrix = std::vector<std::vector<double>>;

// The largest sensitivity of each instrument to any of the values solved.
std::vector<double> jacobianRowScales(const Matrix& jacobian) {
    // Sensitivities that are not finite are skipped. An instrument that responds to no unknown
    // keeps scale 0, and mismatch() then accepts it only if its value is exactly zero.
    std::vector<double> scale(jacobian.size(), 0.0);
    for (std::size_t i = 0; i < jacobian.size(); ++i)
        for (const double v : jacobian[i])
            if (std::isfinite(v)) scale[i] = std::max(scale[i], std::fabs(v));
    return scale;
}

// How far an instrument's value is from zero: in units of its largest sensitivity, and for an
// instrument with a notional also in tenths of a millionth of it (sensitivities measured at far-off
// first guesses can be vast).
struct FitScale {
    std::vector<double> sensitivity;
    std::vector<double> notional;
};

double mismatch(double value, const FitScale& scale, std::size_t i) {
    if (!std::isfinite(value)) return std::numeric_limits<double>::infinity();
    if (value == 0.0) return 0.0;
    const double s = i < scale.sensitivity.size() ? scale.sensitivity[i] : 0.0;
    const double N = i < scale.notional.size() ? scale.notional[i] : 0.0;
    // The stricter of the two measures decides. With sensitivity 1e6 and notional 1e6, a value of
    // 0.005 measures 5e-9 and 5e-10 and passes the 1e-8 tolerance, while 0.05 measures 5e-8 and
    // fails. If the sensitivity were 1e9, the notional would still hold the value to 0.1.
    const double bySensitivity = s > 0.0 ? std::fabs(value) / s : std::numeric_limits<double>::infinity();
    return N > 0.0 ? std::max(bySensitivity, std::fabs(value) / (10.0 * N)) : bySensitivity;
}

// The instrument that misses most, and by how much (in the units of mismatch()).
std::pair<std::size_t, double> worstFit(const std::vector<double>& values, const FitScale& scale) {
    // Starting at -1 lets even a perfect fit replace the initial entry, so the index is a real one
    // whenever there are values. On ties the earliest instrument is kept.
    std::pair<std::size_t, double> worst{0, -1.0};
    for (std::size_t i = 0; i < values.size(); ++i) {
        const double m = mismatch(values[i], scale, i);
        if (m > worst.second || std::isnan(m)) worst = {i, m};
    }
    return worst;
}

// The notionals of the instruments that have one (0 for the others).
std::vector<double> notionals(const std::vector<CalibrationInstrumentPtr>& instruments) {
    std::vector<double> out;
    for (const CalibrationInstrumentPtr& instrument : instruments) {
        double N = 0.0;
        try {
            N = std::fabs(instrument->Notional());
        } catch (...) {
            // Overnight rates and bills have none.
        }
        out.push_back(std::isfinite(N) ? N : 0.0);
    }
    return out;
}

// The objective at x; empty when it cannot be evaluated there or is not finite.
std::vector<double> tryObjective(SolverObjective& objective, const std::vector<double>& x) {
    // Failure is reported as an empty vector, so callers compare the size with n. A trial point
    // where pricing throws can then be rejected like any poor one instead of ending the solve.
    try {
        std::vector<double> F = objective(x);
        return allFinite(F) ? F : std::vector<double>();
    } catch (...) {
        return {};
    }
}

// Forward differences of the objective at x, with steps small against the values solved.
bool differenceJacobian(SolverObjective& objective, const std::vector<double>& x, const std::vector<double>& Fx,
                        Matrix& J) {
    const std::size_t n = x.size();
    J.resize(n);
    for (std::vector<double>& row : J)
        row.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        std::vector<double> u = x;
        // The step is 1e-7 for values up to 1 in size and grows in proportion beyond that, much
        // finer than the 1e-4 used by GlobalSolver. On a false return J is only partly filled and
        // must not be used.
        u[i] += 1e-7 * std::max(1.0, std::fabs(x[i]));
        const double h = u[i] - x[i];
        const std::vector<double> Fu = tryObjective(objective, u);
        if (Fu.size() != n) return false;
        for (std::size_t j = 0; j < n; ++j)
            J[j][i] = (Fu[j] - Fx[j]) / h;
    }
    return true;
}

// The matrix is taken by value because the decomposition works in place through the row pointers.
// A throw from the LU routines and a solution that is not finite both come back as false.
bool solveLinear(Matrix A, const std::vector<double>& b, std::vector<double>& x) {
    const std::size_t n = b.size();
    std::vector<double*> rows(n);
    for (std::size_t i = 0; i < n; ++i)
        rows[i] = A[i].data();
    std::vector<int> perm(n);
    try {
        LUDecomp(rows.data(), static_cast<int>(n), perm);
        x.assign(n, 0.0);
        LUSolve(static_cast<int>(n), perm, x, rows.data(), b);
    } catch (...) {
        return false;
    }
    return allFinite(x);
}

// Newton's method with a fresh Jacobian at every step and a backtracking line search on the
// scaled residual: slower than the Broyden steps but it does not stall where they do. Returns the
// best point met; `values` holds the objective there.
template <typename Admissible>
std::vector<double> dampedNewton(SolverObjective& objective, std::vector<double> x, const FitScale& scale,
                                 std::vector<double>& values, Admissible admissible) {
    const std::size_t n = x.size();
    // Half the sum of squared residuals, with each residual divided by its instrument's
    // sensitivity so that large notionals do not dominate the line search. An instrument without
    // sensitivity enters unscaled.
    const auto merit = [&](const std::vector<double>& F) {
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i) {
            const double w = scale.sensitivity[i];
            const double s = w > 0.0 ? F[i] / w : F[i];
            sum += s * s;
        }
        return 0.5 * sum;
    };
    std::vector<double> F = tryObjective(objective, x);
    // On this exit values is not written, which is why solveExact() fills it with the objective at
    // the guesses before calling.
    if (F.size() != n) return x;
    values = F;
    Matrix J;
    std::vector<double> d;
    for (int step = 0; step < 100; ++step) {
        // Steps go on while they gain: a point within the tolerance is polished to the precision
        // the pricing allows, at the cost of a few more Jacobians on this rare path.
        if (!differenceJacobian(objective, x, F, J) || !solveLinear(J, F, d)) break;
        const double phi = merit(F);
        if (phi == 0.0) break;
        double largest = 0.0;
        for (std::size_t i = 0; i < n; ++i)
            largest = std::max(largest, std::fabs(d[i]) / std::max(1.0, std::fabs(x[i])));
        if (largest <= 1e-15) break;
        bool moved = false;
        // The step is halved from full length down to about 1.2e-10 of it, 34 tries at most.
        // Points outside the allowed range, or that do not price, are skipped, so they shorten the
        // step instead of ending the search.
        for (double lambda = 1.0; lambda > 1e-10; lambda *= 0.5) {
            std::vector<double> trial = x;
            for (std::size_t i = 0; i < n; ++i)
                trial[i] -= lambda * d[i];
            if (!admissible(trial)) continue;
            const std::vector<double> Ft = tryObjective(objective, trial);
            if (Ft.size() != n) continue;
            // A small real decrease is demanded, in proportion to the step: a full step must lower
            // the merit by at least 0.01%. Accepting mere equality could let the iteration wander
            // without gain.
            if (merit(Ft) <= (1.0 - 1e-4 * lambda) * phi) {
                x = std::move(trial);
                F = Ft;
                moved = true;
                break;
            }
        }
        if (!moved) break;
        // Written only after an accepted move, so values always belongs to the x that is returned.
        values = F;
    }
    return x;
}

} // namespace

std::vector<double> OvernightRateCurve::solveExact(const std::vector<double>& guesses) {
    checkQuotes(m_activeInstruments);
    const std::size_t n = guesses.size();
    const auto sizedJacobian = [&] {
        const auto& J = m_objective.jacobian;
        return J && J->size() == n &&
               std::all_of(J->begin(), J->end(), [n](const std::vector<double>& row) { return row.size() == n; });
    };
    // Overnight rates so negative that a week's compounding factor is not positive would give
    // negative discount factors: no such value is a fit.
    const double lowestRate = -1.0 / (7.0 * m_oneDayFraction);
    const auto admissible = [&](const std::vector<double>& v) {
        // The checks follow the unknown being solved: overnight rates (10) must lie above the
        // bound and discount factors (2) must be positive. Continuous rates need no bound, as
        // their exponential is positive.
        if (m_interpolatedVariable == 10)
            return std::all_of(v.begin(), v.end(), [lowestRate](double r) { return r > lowestRate; });
        if (m_interpolatedVariable == 2) return std::all_of(v.begin(), v.end(), [](double d) { return d > 0.0; });
        return true;
    };
    std::vector<double> x, values;
    std::string cause;
    try {
        // GlobalSolver stops on a small step alone, so its point is accepted only if it is
        // admissible and reprices the instruments. A miss here falls through to the damped solve
        // without raising.
        x = GlobalSolver(m_objective, guesses, &values);
        if (sizedJacobian() && admissible(x) &&
            worstFit(values, FitScale{jacobianRowScales(*m_objective.jacobian), notionals(m_activeInstruments)}).second <=
                kFitTolerance)
            return x;
    } catch (...) {
        // The failure text is kept for the message below, used if the instruments cannot be priced
        // at the guesses either.
        cause = persistence_reading::currentFailureText();
    }

    // The plain steps failed or stalled: start again from the guesses with damped steps.
    std::vector<double> F = tryObjective(m_objective, guesses);
    Matrix J;
    if (F.size() != n || !differenceJacobian(m_objective, guesses, F, J)) {
        if (cause.empty()) cause = "the instruments do not price at the first guesses";
        KEZ_FAIL_IN(kBuild, kBuildFailed, " (", cause, ")");
    }
    // The scales are measured afresh at the guesses, so the final judgement does not depend on a
    // Jacobian left over from the first attempt.
    const FitScale scale{jacobianRowScales(J), notionals(m_activeInstruments)};
    values = F;
    x = dampedNewton(m_objective, guesses, scale, values, admissible);
    const auto [worst, miss] = worstFit(values, scale);
    // The caller writes the solution over the last trial point.
    if (miss <= kFitTolerance && admissible(x)) return x;
    // The position of a value in the objective is used as the position of its instrument, so the
    // objective must return its values in the order of m_activeInstruments.
    const CalibrationInstrumentPtr& instrument = m_activeInstruments[worst];
    KEZ_FAIL_IN(kBuild, kBuildFailed, " No pillar values reprice calibration instrument '", instrument->Label(), "' (",
                instrument->className(true), ").");
}

void OvernightRateCurve::build() {
    const int variable = m_interpolatedVariable;
    // The reference date is the first pillar. For continuous rates and discount factors its value
    // is pushed here and is not an unknown, hence the offset of one. For overnight rates the value
    // is the first unknown and is added with the first instrument.
    m_dates.push_back(m_referenceDate);
    m_times.push_back(0.0);
    if (variable == 1) {
        m_variables.push_back(0.0);
        ++m_interpolationOffset;
    } else if (variable == 2) {
        m_variables.push_back(1.0);
        ++m_interpolationOffset;
    } else if (variable != 10) {
        KEZ_FAIL_IN(kBuild, "Interpolated variable must be overnight rates, continuous rates or discount factors.");
    }
    const int method = m_breakPointSelectionMethod;
    if (method < 1 || method > 6)
        KEZ_FAIL_IN(kBuild, "Break point selection method must be an integer between 1 and 6 (inclusive).");

    // Dropped instruments are only marked, so the indexes held by the loops and by sectionStart
    // stay valid until the kept list is made at the end.
    struct Entry {
        Date maturity;
        CalibrationInstrumentPtr instrument;
        bool removed = false;
    };
    std::vector<Entry> entries;
    for (const auto& [maturity, instrument] : m_pillarInstruments)
        entries.push_back(Entry{maturity, instrument, false});
    const std::size_t count = entries.size();

    std::vector<double> guessesA, guessesB, section;
    // Equal to count while no smoothed section exists, so all instruments then fall before it.
    // sectionCount counts the instruments of the section, whereas m_n counts its pillars; under
    // method 5 the two can differ.
    std::size_t sectionStart = count;
    int sectionCount = 0;
    bool inSectionA = true;
    bool noSectionC = true;
    m_n = 0;

    // Dates, times and values must grow together, as the interpolation pairs them by index.
    // Pillars of the smoothed section pass no guess list, because their start values go to section
    // instead.
    const auto append = [&](const Date& date, double value, std::vector<double>* guesses) {
        m_dates.push_back(date);
        m_times.push_back(timeOf(date));
        m_variables.push_back(value);
        if (guesses) guesses->push_back(value);
    };
    const auto previousMaturity = [&](std::size_t i) {
        // The test comes before the decrement, so for i = 0 the body never runs and the unsigned
        // index does not wrap into the array. The reference date is then returned.
        for (std::size_t j = i; j-- > 0;)
            if (!entries[j].removed) return entries[j].maturity;
        return m_referenceDate;
    };
    const auto maturityPillar = [&](std::size_t i, std::vector<double>* guesses) {
        // The pillar stands where the previous kept instrument ends, the start of the stretch that
        // only this instrument covers. With maturities at one and three months, the three-month
        // instrument gets its pillar at one month.
        append(previousMaturity(i), initialValue(entries[i].instrument, previousMaturity(i)), guesses);
    };
    const auto firstOnReference = [&] {
        const double v = initialValue(entries[0].instrument, m_referenceDate);
        m_variables.push_back(v);
        guessesA.push_back(v);
    };
    // The next meeting after the last pillar (retried from the next day when it is that pillar).
    const auto meetingAfterLast = [&] {
        const Date last = m_dates.back();
        Date meeting = nextMeetingDate(last);
        if (meeting == last) meeting = nextMeetingDate(last + 1);
        return meeting;
    };
    const auto meetingAfter = [&](const Date& date) {
        Date meeting = nextMeetingDate(date);
        if (meeting == date) meeting = nextMeetingDate(date + 1);
        return meeting;
    };
    // Drops instruments that end before the following meeting takes effect, keeping the last one.
    const auto lookAhead = [&](std::size_t& i, const Date& following, const Date& limit) {
        if (following.IsNull()) return;
        const Date effective = effectiveDate(following);
        if (!limit.IsNull() && !(effective < limit)) return;
        if (limit.IsNull()) return;
        // Suppose the following meeting takes effect on 20 June and the instruments end on 1, 10
        // and 30 June. The first is dropped, because the second also ends before the 20th; the
        // second stays, because the third does not. The index is moved by reference, so the caller
        // goes on with the survivor.
        while (i + 1 < count && entries[i + 1].instrument->EndDate() < effective) {
            entries[i].removed = true;
            ++i;
        }
    };
    const auto sectionPillar = [&](const Date& date, double value) {
        if (m_n >= kMaxSectionPillars)
            KEZ_FAIL_IN(kBuild, "The smoothed section of the overnight-rate curve would need more than ",
                        kMaxSectionPillars, " pillars; choose a later switch date or an earlier switch-back date");
        append(date, value, nullptr);
        section.push_back(value);
        ++m_n;
    };

    // This must come before any pillar is laid, because firstOnReference() reads entries[0].
    if (count == 0) KEZ_FAIL_IN(kBuild, "Invalid calibration set for OvernightRateCurve");

    if (method == 2) {
        Date P = m_referenceDate;
        for (std::size_t i = 0; i < count; ++i) {
            const double g = initialValue(entries[i].instrument, P);
            // An overnight rate applies from its pillar onwards, so it is placed at the start of
            // the instrument's stretch, with the first on the reference date. The other two
            // variables describe the time up to a date and are placed at the maturity itself.
            if (variable == 10) {
                if (i == 0) {
                    m_variables.push_back(g);
                    guessesA.push_back(g);
                } else {
                    append(P, g, &guessesA);
                }
            } else if (variable == 1) {
                append(entries[i].maturity, g, &guessesA);
            } else {
                const double t = timeOf(entries[i].maturity);
                // The quote is turned into a simple-interest discount factor as a first guess: 4%
                // over half a year gives 1 / 1.02, about 0.9804.
                append(entries[i].maturity, 1.0 / (1.0 + g * t), &guessesA);
            }
            P = entries[i].maturity;
        }
    } else if (method == 1 || method == 3 || method == 4) {
        firstOnReference();
        for (std::size_t i = 1; i < count; ++i) {
            const Date last = m_dates.back();
            // Without a lag the last pillar may itself be a meeting date, and searching from it
            // would find the same meeting again. With a positive lag, a meeting on that day takes
            // effect later and still counts.
            const Date from = m_lagToEffectiveDate < 1 ? last + 1 : last;
            const Date meeting = nextMeetingDate(from);
            const Date effective = meeting.IsNull() ? Date() : effectiveDate(meeting);
            if (meeting.IsNull() || effective >= m_switchDate) {
                maturityPillar(i, &guessesA);
            } else if (effective < entries[i].instrument->EndDate()) {
                if (method == 3) {
                    const Date from2 = m_lagToEffectiveDate < 1 ? effective + 1 : effective;
                    // This may move i to a later instrument, so it has to run before the pillar is
                    // appended; the guess below is then the survivor's.
                    lookAhead(i, nextMeetingDate(from2), m_switchDate);
                }
                append(effective, initialValue(entries[i].instrument, effective), &guessesA);
            } else if (method == 4) {
                maturityPillar(i, &guessesA);
            } else {
                // The instrument ends by the time the next meeting takes effect, so it would add
                // an equation without a new pillar. Methods 1 and 3 drop it, while method 4 gives
                // it a pillar at the previous maturity.
                entries[i].removed = true;
            }
        }
    } else if (method == 5) {
        firstOnReference();
        for (std::size_t i = 1; i < count; ++i) {
            const Date meeting = meetingAfterLast();
            if (meeting.IsNull()) {
                noSectionC = false;
                // Guesses go to the first exact section until a smoothed one has begun, and to the
                // last exact section afterwards.
                maturityPillar(i, inSectionA ? &guessesA : &guessesB);
                continue;
            }
            const Date effective = effectiveDate(meeting);
            if (effective < m_switchDate) {
                if (effective < entries[i].instrument->EndDate()) {
                    lookAhead(i, meetingAfter(effective), m_switchDate);
                    append(effective, initialValue(entries[i].instrument, effective), &guessesA);
                } else {
                    entries[i].removed = true;
                }
            } else if (!m_switchBackDate.IsNull() && effective >= m_switchBackDate) {
                noSectionC = false;
                maturityPillar(i, inSectionA ? &guessesA : &guessesB);
            } else {
                ++sectionCount;
                if (inSectionA) {
                    sectionStart = i;
                    inSectionA = false;
                }
                const double value = initialValue(entries[i].instrument, previousMaturity(i));
                Date C = effective;
                const Date T = entries[i].maturity;
                // One pillar is laid at each effective date before the maturity, all starting from
                // the same value. With dates of 5 February, 5 March and 5 April and a maturity of
                // 20 March, the first two become pillars. An instrument that gets none still
                // belongs to the section and is priced in the fit.
                while (C < T) {
                    sectionPillar(C, value);
                    const Date next = meetingAfter(C);
                    C = next.IsNull() ? T : effectiveDate(next);
                }
            }
        }
    } else {
        // Method 6 lays at most one pillar per instrument, always at a meeting's effective date
        // until the meetings end or the switch-back date is reached. The switch date only decides
        // whether that pillar is solved exactly or smoothed.
        firstOnReference();
        for (std::size_t i = 1; i < count; ++i) {
            const Date meeting = meetingAfterLast();
            if (meeting.IsNull() || (!m_switchBackDate.IsNull() && effectiveDate(meeting) >= m_switchBackDate)) {
                noSectionC = false;
                maturityPillar(i, inSectionA ? &guessesA : &guessesB);
                continue;
            }
            const Date effective = effectiveDate(meeting);
            if (effective < entries[i].instrument->EndDate()) {
                lookAhead(i, meetingAfter(effective), m_switchBackDate);
                const double value = initialValue(entries[i].instrument, effective);
                if (effective < m_switchDate) {
                    append(effective, value, &guessesA);
                } else {
                    sectionPillar(effective, value);
                    ++sectionCount;
                    if (inSectionA) {
                        // Taken after lookAhead() may have moved i, so it names the instrument
                        // that really opens the section.
                        sectionStart = i;
                        inSectionA = false;
                    }
                }
            } else {
                entries[i].removed = true;
            }
        }
    }

    // The instruments that got pillars, in maturity order; the others leave the curve for good.
    std::vector<CalibrationInstrumentPtr> kept;
    std::size_t keptBeforeSection = 0;
    InstrumentsByDate pillars;
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].removed) continue;
        // sectionStart counts dropped instruments too, so the boundary is counted again in terms
        // of the kept list, which is what the sections are cut from.
        if (i < sectionStart) ++keptBeforeSection;
        kept.push_back(entries[i].instrument);
        pillars.emplace(entries[i].maturity, entries[i].instrument);
    }
    SetPillarInstruments(pillars);
    // The fast method can only be switched off here, and the check must wait until the last pillar
    // date is in m_dates.
    m_useFastMethodForDFs = m_useFastMethodForDFs && fastMethodExact();

    setPoints();
    if (m_doNotSolve) return;

    const auto writeSolved = [&](const std::vector<double>& x) {
        const std::size_t first = static_cast<std::size_t>(m_extraOffset + m_interpolationOffset);
        // For continuous rates the value just before the first solved one is set equal to it. In
        // the first solve that is the reference date's value, which build() had pushed as 0.0.
        if (variable == 1 && !x.empty() && first > 0) m_variables[first - 1] = x[0];
        for (std::size_t i = 0; i < x.size(); ++i)
            m_variables[first + i] = x[i];
        setPoints();
    };

    m_extraOffset = 0;
    // Without a smoothed section the whole curve is one square system, with one guess for each
    // kept instrument.
    if (method <= 4 || inSectionA) {
        m_activeInstruments = kept;
        writeSolved(solveExact(guessesA));
        m_activeInstruments.clear();
        return;
    }

    // Section A, exactly.
    m_activeInstruments.assign(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(keptBeforeSection));
    writeSolved(solveExact(guessesA));
    // From here on, solved and trial values are written after those of the first section, which
    // stay fixed.
    m_extraOffset = static_cast<int>(guessesA.size());

    // Section B, smoothed.
    const std::size_t sectionEnd =
        noSectionC ? kept.size() : std::min(kept.size(), keptBeforeSection + static_cast<std::size_t>(sectionCount));
    // Without a last exact section the smoothed one takes all remaining instruments; otherwise it
    // takes as many as sectionCount.
    m_activeInstruments.assign(kept.begin() + static_cast<std::ptrdiff_t>(keptBeforeSection),
                               kept.begin() + static_cast<std::ptrdiff_t>(sectionEnd));
    // The exact sections have their quotes checked inside solveExact(), which this section does
    // not go through.
    checkQuotes(m_activeInstruments);
    if (m_useDefaultWeight) m_weight = DefaultSmoothingWeight(*this, section.data());
    double fmin = 0.0;
    int calls = 10000;
    SimplexMinimize(*this, m_n, section.data(), fmin, calls, m_tolerance, 0, &SmoothedFitObjective);
    // The curve still holds the last trial the simplex priced, which need not be the point it
    // returned, so the returned values are written back and the caches dropped.
    for (int i = 0; i < m_n; ++i)
        m_variables[static_cast<std::size_t>(m_extraOffset + m_interpolationOffset + i)] = section[static_cast<std::size_t>(i)];
    setPoints();

    // Section C, exactly.
    if (!noSectionC) {
        // The offset now passes the smoothed pillars too, so the last exact solve leaves them in
        // place and writes behind them.
        m_extraOffset += m_n;
        m_activeInstruments.assign(kept.begin() + static_cast<std::ptrdiff_t>(sectionEnd), kept.end());
        writeSolved(solveExact(guessesB));
    }
    m_activeInstruments.clear();
}

} // namespace kez
