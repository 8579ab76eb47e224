/*
 * Fits a yield curve by finding node values at which the curve's ObjectiveFunction is zero, either
 * one pillar after another or for all pillars together. SetPillarInstruments has to come first,
 * with one first guess per pillar in place, because both ways walk m_pillarList and m_firstGuesses
 * by the same index. LocalBootstrap is the entry: it checks the quotes and hands over to
 * GlobalBootstrap when m_useGlobalSolver is set. Both fill the parallel vectors m_dates, m_times
 * and m_variables and then refresh the interpolation. The solvers at the end, Brent and
 * NewtonGlobal, call back into the curve for every trial. When the global solve fails twice, the
 * pillars are solved one by one to find the one to name in the error.
 */
#include "kez/curves/BootstrappedCurve.hpp"

#include <boost/pointer_cast.hpp>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <sstream>

#include "kez/core/Error.hpp"
#include "kez/curves/CurveSolvers.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/math/GMatrix.hpp"

namespace kez {

// The environment is read on the first call and the answer is cached for the process, so setting
// the variable later has no effect. Threads that race on the first call compute the same answer,
// so the double store does no harm. Only the exact text "1" switches the trace on.
bool swapCurveDebugEnabled() {
    // 0 not read yet, 1 off, 2 on.
    static std::atomic<int> state{0};
    int s = state.load(std::memory_order_acquire);
    if (s == 0) {
        const char* value = std::getenv("KEZ_SWAPCURVE_DEBUG");
        s = (value && std::string(value) == "1") ? 2 : 1;
        state.store(s, std::memory_order_release);
    }
    return s == 2;
}

BootstrappedCurve::BootstrappedCurve() : m_instrumentsPortfolio(new CalibrationSet()) {}

// Interpolation method 7 forces the global solver even when the caller did not ask for it.
// GlobalBootstrap is also the place where the short rate for that method is handed to the
// interpolation.
BootstrappedCurve::BootstrappedCurve(const CalibrationSetPtr& instruments, const Date&, bool useGlobalSolver, int,
                                     int interpolationMethod, int pillarEndDate)
    : m_useGlobalSolver(useGlobalSolver || interpolationMethod == 7), m_instrumentsPortfolio(instruments),
      m_isCurveBootstrapped(4, false), m_pillarEndDate(pillarEndDate) {}

// The members are listed by hand, so a new member must be added here or the copy starts with its
// default. The loop positions m_currentInstrument and m_currentFirstGuess are not carried over;
// LocalBootstrap resets both before it uses them.
BootstrappedCurve::BootstrappedCurve(const BootstrappedCurve& other)
    : ObjectInterface(other), GenericCurve(other), m_useGlobalSolver(other.m_useGlobalSolver),
      m_instrumentsPortfolio(other.m_instrumentsPortfolio), m_firstGuesses(other.m_firstGuesses), m_dZdR(other.m_dZdR),
      m_pillarInstruments(other.m_pillarInstruments), m_yieldCurvesForSwapPricing(other.m_yieldCurvesForSwapPricing),
      m_isCurveBootstrapped(other.m_isCurveBootstrapped), m_pillarEndDate(other.m_pillarEndDate),
      haveFirstShortRateAlready(other.haveFirstShortRateAlready), m_shortRate(other.m_shortRate),
      m_interpolationOffset(other.m_interpolationOffset), m_pillarList(other.m_pillarList) {}

// Slots 1 to 3 are released here, in this order; slot 0 is left to the destruction of the vector,
// which comes after this body.
BootstrappedCurve::~BootstrappedCurve() {
    for (std::size_t k = 1; k < 4 && k < m_yieldCurvesForSwapPricing.size(); ++k)
        m_yieldCurvesForSwapPricing[k].reset();
}

// m_pillarList is a flat copy that the bootstraps can index by position, in the iteration order of
// the given container. Both members must change together, since the solvers read only the list.
void BootstrappedCurve::SetPillarInstruments(const InstrumentsByDate& instruments) {
    m_pillarInstruments = instruments;
    m_pillarList.assign(instruments.begin(), instruments.end());
}

// Turns a solved rate x into the value a node keeps. For variables -1, 0 and 1 that is x itself;
// for 2 it is a discount factor, so x = 0.03 at t = 2 gives exp(-0.06), about 0.9418. At t = 0 the
// factor is 1 whatever x is. The throw in the default case is a character array, which a handler
// for std::exception does not catch.
double BootstrappedCurve::storedValue(double x, double t) const {
    switch (m_interpolatedVariable) {
    case -1:
    case 0:
    case 1: return x;
    case 2: return std::exp(-x * t);
    default: throw "Wrong interpolated variable";
    }
}

void BootstrappedCurve::refuseQuotesThatAreNoNumbers() const {
    for (const auto& pillar : m_pillarList) {
        double quote;
        try {
            quote = pillar.second->yield();
        } catch (...) {
            // An instrument without a rate of its own is checked by its pricing.
            continue;
        }
        // Rejects NaN and both infinities before any solver starts, where they would surface only
        // as a failed search. Zero and negative quotes pass.
        if (!std::isfinite(quote))
            KEZ_FAIL("The quote of ", pillar.second->className(true), " '", pillar.second->Label(), "' maturing on ",
                     pillar.first.ToISOString(), " is not a finite number (", quote, "): the curve cannot be fitted");
    }
}

namespace {

// The lead of an error on a pillar the solver could not solve: which instrument, quote and pillar.
std::string unsolvedPillar(const std::pair<Date, CalibrationInstrumentPtr>& pillar) {
    // A null instrument gives the words "a pillar" instead of a description. The text ends in a
    // colon and a space because callers append the reason directly.
    const CalibrationInstrumentPtr& instrument = pillar.second;
    return "The bootstrap cannot solve " +
           (instrument ? describeCalibrationInstrument(instrument, instrument->Label()) : std::string("a pillar")) +
           " (pillar " + pillar.first.ToISOString() + "): ";
}

} // namespace

void BootstrappedCurve::LocalBootstrap() {
    refuseQuotesThatAreNoNumbers();
    if (m_useGlobalSolver) {
        GlobalBootstrap();
        return;
    }
    // A curve of discount factors needs a node of 1 at time zero to interpolate from before the
    // first pillar. The nodes are added to what the vectors already hold, which is why
    // unsolvedOneByOne clears them before it calls this method.
    if (m_interpolatedVariable == 2) {
        m_dates.insert(m_dates.begin(), m_referenceDate);
        m_times.insert(m_times.begin(), 0.0);
        m_variables.insert(m_variables.begin(), 1.0);
    }
    m_currentInstrument = 0;
    m_currentFirstGuess = 0;
    const Newton<BootstrappedCurve> newton(*this, &BootstrappedCurve::ObjectiveFunction, 1e-10);
    for (; m_currentInstrument < m_pillarList.size(); ++m_currentInstrument, ++m_currentFirstGuess) {
        const Date& pillarDate = m_pillarList[m_currentInstrument].first;
        m_dates.push_back(pillarDate);
        m_times.push_back(m_dayCounter.YearFraction(m_referenceDate, pillarDate));
        // The value is a placeholder until the pillar is solved. It keeps the three node vectors
        // at equal length before the interpolation is refreshed.
        switch (m_interpolatedVariable) {
        case -1:
        case 0:
        case 1: m_variables.push_back(0.0); break;
        case 2: m_variables.push_back(-1.0); break;
        default: throw "Wrong interpolated variable";
        }
        // Taken from the size and not from m_currentInstrument, because the node at time zero
        // shifts the index for variable 2: pillar 0 then sits at index 1, otherwise at index 0.
        m_solvedIndex = m_times.size() - 1;
        RefreshInterpolation();
        if (m_currentFirstGuess >= m_firstGuesses.size()) KEZ_FAIL("Invalid first guesses");
        const double guess = m_firstGuesses[m_currentFirstGuess];
        double x;
        try {
            x = newton.solve(guess);
        } catch (const Error& newtonError) {
            // Newton found no root, so a bracket is built for Brent. The Newton error is kept for
            // the message, as anything thrown in here, including Brent's strings, ends in the same
            // report.
            try {
                double g = guess;
                // The bracket needs a positive guess of ordinary size. A guess of 0.03 is kept and
                // gives the bracket 0.003 to 0.3; a guess of -0.002 is replaced by 0.01 and gives
                // 0.001 to 0.1.
                if (!(g > 0.0 && g <= 0.1)) g = 0.01;
                double lower = std::max(0.1 * g, 1e-4);
                double upper = std::min(10.0 * g, 1.0);
                double fLo = ObjectiveFunction(lower);
                double fHi = ObjectiveFunction(upper);
                // Up to 20 times, one end is moved while both residuals have the same sign. With
                // both positive, the upper end doubles, up to 10, if it is nearer to zero or the
                // lower end has reached its floor of 1e-4; otherwise the lower end is halved. Only
                // the moved end is priced again.
                for (int i = 0; i < 20 && fLo * fHi > 0.0; ++i) {
                    if (fLo > 0.0 && fHi > 0.0) {
                        if (lower <= 0.0001000001 || std::fabs(fHi) <= std::fabs(fLo)) {
                            upper = std::min(2.0 * upper, 10.0);
                            fHi = ObjectiveFunction(upper);
                        } else {
                            lower = std::max(0.5 * lower, 1e-4);
                            fLo = ObjectiveFunction(lower);
                        }
                    } else {
                        if (std::fabs(fHi) <= std::fabs(fLo)) {
                            upper = 0.5 * upper;
                            fHi = ObjectiveFunction(upper);
                        } else {
                            lower = std::max(0.5 * lower, 1e-4);
                            fLo = ObjectiveFunction(lower);
                        }
                    }
                }
                // The test is negated so that a NaN residual fails too: it ends the loop above,
                // since a comparison with NaN is false, and must not reach Brent as a bracket.
                if (!(fLo * fHi <= 0.0)) throw std::string("no bracket");
                // The lowest double as bound switches off Brent's final check on the size of the
                // residual.
                x = Brent::solve(*this, g, lower, upper, "Brent solver failed after Newton solver failed",
                                 std::numeric_limits<double>::lowest());
            } catch (...) {
                KEZ_FAIL_IN("BootstrappedCurve::LocalBootstrap", unsolvedPillar(m_pillarList[m_currentInstrument]),
                            "no value of the curve at the pillar reprices its quote (", newtonError.what(),
                            "; no bracketed root for Brent). Check the quote");
            }
        } catch (const std::exception& e) {
            KEZ_FAIL_IN("BootstrappedCurve::LocalBootstrap", unsolvedPillar(m_pillarList[m_currentInstrument]),
                        e.what());
        } catch (...) {
            KEZ_FAIL_IN("BootstrappedCurve::LocalBootstrap", unsolvedPillar(m_pillarList[m_currentInstrument]),
                        "the solver stopped on an unknown error");
        }
        // The root is written to its node and the interpolation refreshed before the next pillar
        // is added, because later pillars build on the nodes already solved.
        m_variables[m_solvedIndex] = storedValue(x, m_times[m_solvedIndex]);
        RefreshInterpolation();
    }
}

namespace {

// Writes the count and, if there are any values, the first and last. The full list appears only
// for 16 or 18 values. The empty check is needed because front and back are undefined on an empty
// vector.
void writeGuessTrace(std::ostream& out, const char* lead, const std::vector<double>& v, const char* first,
                     const char* last, const char* full) {
    out << lead << v.size();
    if (!v.empty()) out << first << v.front() << last << v.back();
    if (v.size() == 16 || v.size() == 18) {
        out << full;
        for (std::size_t i = 0; i < v.size(); ++i)
            out << (i ? "," : "") << v[i];
    }
}

bool isCorrupt(const std::vector<double>& z) {
    return std::any_of(z.begin(), z.end(), [](double v) { return !std::isfinite(v); });
}

} // namespace

// Returns the reason why the first unsolvable pillar fails, or an empty string if each pillar can
// be solved alone. It reruns the bootstrap on this same curve, so the nodes, the solver flag and
// the solved index are saved first and put back on both success and failure.
std::string BootstrappedCurve::unsolvedOneByOne() {
    const std::vector<Date> dates = m_dates;
    const std::vector<double> times = m_times, variables = m_variables;
    const bool global = m_useGlobalSolver;
    const std::size_t solved = m_solvedIndex;
    m_dates.clear();
    m_times.clear();
    m_variables.clear();
    // With the flag still set, LocalBootstrap would go back to GlobalBootstrap, which called this
    // method, and the two would recurse.
    m_useGlobalSolver = false;
    std::string reason;
    try {
        BootstrappedCurve::LocalBootstrap();
    } catch (const Error& e) {
        reason = e.message();
    } catch (const std::exception& e) {
        reason = e.what();
    } catch (...) {
        reason = "a pillar cannot be solved one by one";
    }
    m_useGlobalSolver = global;
    m_dates = dates;
    m_times = times;
    m_variables = variables;
    m_solvedIndex = solved;
    return reason;
}

void BootstrappedCurve::GlobalBootstrap() {
    refuseQuotesThatAreNoNumbers();
    const std::size_t n = m_pillarList.size();
    if (n == 0) KEZ_FAIL("The global bootstrap needs at least one pillar instrument");
    // The guesses are the starting vector of the solver, so their number fixes the number of
    // unknowns and must match the pillars exactly.
    if (m_firstGuesses.size() != n) KEZ_FAIL("Invalid first guesses");
    // There is one node more than there are pillars: node 0 is the reference date and pillar i
    // belongs to node i + 1.
    m_dates.resize(n + 1);
    m_times.resize(n + 1);
    m_dates[0] = m_referenceDate;
    m_times[0] = 0.0;
    // Times are summed from one node to the next, whereas LocalBootstrap measures each from the
    // reference date. Under a day counter whose fractions do not add up, the two can differ
    // slightly.
    for (m_currentInstrument = 0; m_currentInstrument < n; ++m_currentInstrument) {
        const std::size_t i = m_currentInstrument;
        m_dates[i + 1] = m_pillarList[i].first;
        m_times[i + 1] = m_times[i] + m_dayCounter.YearFraction(m_dates[i], m_dates[i + 1]);
    }
    // Method 7 needs a short rate before the first trial. One that is already known takes
    // precedence; otherwise the yield of the first pillar stands in.
    if (m_interpolationMethod == 7)
        m_interpolation.m_shortRate = haveFirstShortRateAlready ? m_shortRate : m_pillarList.front().second->yield();
    std::vector<double> z(n, 0.0);
    m_variables.resize(n + 1);
    const bool debug = swapCurveDebugEnabled();
    if (debug) {
        std::ostringstream line;
        line << "[KEZEFFRDBG] GlobalBootstrap IN refDate=" << m_referenceDate << " nInstr=" << n;
        writeGuessTrace(line, " firstGuesses n=", m_firstGuesses, " g0=", " gN=", " gfull=");
        std::cerr << line.str() << std::endl;
    }
    // Second attempt with looser settings: twice the iterations, a tolerance of 1e-7 and bumps of
    // 1% of each rate. The solver takes its guesses by value, so this starts again from
    // m_firstGuesses and not from where the first attempt stopped. What it throws leaves
    // GlobalBootstrap, since handlers of the same try block do not catch each other's exceptions.
    const auto relaxed = [&](const std::string& original) {
        try {
            return NewtonGlobal::solve(*this, m_firstGuesses, 200, 1e-7, 0.01, true);
        } catch (...) {
            // The solver's own text names no instrument: the pillar that has no root, solved one
            // by one, leads the message, as the one-by-one bootstrap gives it.
            const std::string unsolved = unsolvedOneByOne();
            if (!unsolved.empty())
                KEZ_FAIL_IN("BootstrappedCurve::GlobalBootstrap", unsolved,
                            "; the global solver failed as well, even with relaxed parameters: ", original);
            KEZ_FAIL_IN("BootstrappedCurve::GlobalBootstrap",
                        "NewtonGlobal solver failed even with relaxed parameters. Original error: ", original,
                        ". Check your inputs and initial guesses.");
        }
    };
    try {
        // The first attempt uses a fixed bump of 1e-4 and a tolerance of 1e-9. Strings, character
        // arrays and Error lead to the relaxed attempt; other exceptions end the bootstrap at
        // once.
        z = NewtonGlobal::solve(*this, m_firstGuesses, 100, 1e-9, 1e-4, false);
    } catch (const std::string& text) {
        z = relaxed(text);
    } catch (const char* text) {
        // The matrix routines throw their texts as character arrays too.
        z = relaxed(text);
    } catch (const Error& error) {
        z = relaxed(error.what());
    } catch (const std::exception& e) {
        KEZ_FAIL_IN("BootstrappedCurve::GlobalBootstrap", "NewtonGlobal solver failed: ", e.what());
    } catch (...) {
        KEZ_FAIL_IN("BootstrappedCurve::GlobalBootstrap", "NewtonGlobal solver didn't converge, check your inputs.");
    }
    if (debug) {
        std::ostringstream line;
        line << "[KEZEFFRDBG] GlobalBootstrap OUT refDate=" << m_referenceDate << " solved n=" << z.size();
        if (!z.empty()) line << " z0=" << z.front() << " zN=" << z.back();
        if (z.size() == 16 || z.size() == 18) {
            line << " full=";
            for (std::size_t i = 0; i < z.size(); ++i)
                line << (i ? "," : "") << z[i];
        }
        std::cerr << line.str() << std::endl;
    }
    // The value "0" returns before the check for corrupt rates and also before the nodes are
    // written below. The curve then stays as the solver's last call of ObjectiveFunction left it.
    const char* mitigate = std::getenv("KEZ_BOOTSTRAP_MITIGATE");
    if (mitigate && std::string(mitigate) == "0") {
        if (debug) std::cerr << "[KEZEFFRDBG] GlobalBootstrap mitigations OFF (KEZ_BOOTSTRAP_MITIGATE=0)" << std::endl;
        return;
    }
    // Negative zero rates are sound market data; only values that are no numbers are corrupt.
    if (isCorrupt(z)) {
        if (debug) std::cerr << "[KEZEFFRDBG] GlobalBootstrap RETRY bad z0=" << z.front() << std::endl;
        try {
            z = NewtonGlobal::solve(*this, m_firstGuesses, 100, 1e-9, 1e-4, false);
        } catch (...) {
            KEZ_FAIL_IN("BootstrappedCurve::GlobalBootstrap",
                        "NewtonGlobal solver retry failed after detecting corrupt zeros.");
        }
        if (isCorrupt(z))
            KEZ_FAIL_IN("BootstrappedCurve::GlobalBootstrap",
                        "NewtonGlobal solver produced non-finite/negative zero rates after retry.");
    }
    // Moves n rates into n + 1 nodes, with the first rate used twice. For three pillars the nodes
    // take z0, z0, z1, z2. With discount factors node 0 becomes 1, because its time is zero.
    for (std::size_t i = 0; i <= n; ++i)
        m_variables[i] = storedValue(z[i == 0 ? 0 : i - 1], m_times[i]);
    RefreshInterpolation();
}

// NewtonGlobal does not use this; it builds its Jacobian from bumped calls to
// ObjectiveFunctionShifted.
std::vector<std::vector<double>> BootstrappedCurve::ObjectiveFunctionDerivative(const std::vector<double>&) {
    return {};
}

double BootstrappedCurve::ObjectiveFunctionDerivative(double) { return 0.0; }

// The index tells which unknown was bumped. It is ignored here and all residuals are computed
// again, so each solver iteration costs one full evaluation per unknown on top of the base one.
std::vector<double> BootstrappedCurve::ObjectiveFunctionShifted(const std::vector<double>& x, std::size_t) {
    return ObjectiveFunction(x);
}

BootstrappedCurvePtr BootstrappedCurve::cloneRebootstrapCurve() {
    KEZ_FAIL("Curve bumping is not implemented for this curve class");
}

BootstrappedCurvePtr BootstrappedCurve::cloneCurve() {
    KEZ_FAIL("Curve bumping is not implemented for this curve class");
}

CurveMap BootstrappedCurve::RebuildCurvesForBumpedDependentCurves(const CurveMap&, const CurveMap&, const CurveMap&,
                                                                  const CurveMap&, const CurveMap&) {
    throw "Not Impplemented for this kind of curve";
}

// Slots already bootstrapped and empty slots are left out, so a position in the result is not a
// slot number: with slots 0 and 2 filled and 0 bootstrapped, the curve of slot 2 comes first. A
// curve that is not a BootstrappedCurve appears as a null pointer, because the cast yields null
// and the result is still added.
std::vector<BootstrappedCurvePtr> BootstrappedCurve::GetSwapPricingYieldCurves() {
    std::vector<BootstrappedCurvePtr> out;
    for (std::size_t k = 0; k < 4; ++k) {
        if (k < m_isCurveBootstrapped.size() && m_isCurveBootstrapped[k]) continue;
        if (k >= m_yieldCurvesForSwapPricing.size() || !m_yieldCurvesForSwapPricing[k]) continue;
        out.push_back(boost::dynamic_pointer_cast<BootstrappedCurve>(m_yieldCurvesForSwapPricing[k]));
    }
    return out;
}

boost::shared_ptr<GenericCurve> BootstrappedCurve::UnderlyingCurve() {
    KEZ_FAIL("This curve doesn't have an underlying curve");
}

void BootstrappedCurve::Recalibrate(bool) { KEZ_FAIL("Not Implemented for this type of curve"); }

CurveMap BootstrappedCurve::RebuildCurveForBumpedDependentMDO(const CurveMap&, const CurveMap&, const CurveMap&,
                                                              const CurveMap&) {
    KEZ_FAIL("Unimplemented");
}

void BootstrappedCurve::AddBootstrapReport(ReportTable& table, bool withQuotes) const {
    if (withQuotes) {
        try {
            // The leading zero makes the column one entry longer than the pillar list, with the
            // first pillar's quote in the second row.
            std::vector<Any> quotes{Any(0.0)};
            for (const auto& pillar : m_pillarList)
                quotes.emplace_back(pillar.second->Quote());
            table["2 - Quotes"] = std::move(quotes);
            table["7 - Global solver"] = {Any(std::string(m_useGlobalSolver ? "TRUE" : "FALSE"))};
        } catch (...) {
            // One instrument that cannot give its quote removes both entries, so the report then
            // lacks the solver flag as well. The pillar end date is still written.
            table.erase("2 - Quotes");
            table.erase("7 - Global solver");
        }
    } else {
        table["7 - Global solver"] = {Any(std::string(m_useGlobalSolver ? "TRUE" : "FALSE"))};
    }
    table["5 - Pillar end date"] = {Any(m_pillarEndDate)};
}

// ---- solvers ----

double Brent::solve(BootstrappedCurve& curve, double guess, double lower, double upper, const std::string& message,
                    double bound) {
    // Brent's method: b is the best point so far, a the previous one and c the end across the
    // root. Failures are thrown as std::string and not as Error.
    const auto f = [&curve](double x) { return curve.ObjectiveFunction(x); };
    const double fLo = f(lower);
    const double fHi = f(upper);
    if ((fLo > 0.0 && fHi > 0.0) || (fLo < 0.0 && fHi < 0.0)) throw message + " (must be bracketed)";
    // An end that is a root is the answer; the search below would lose it from its bracket.
    if (fLo == 0.0) return lower;
    if (fHi == 0.0) return upper;
    double b = guess;
    double fb = f(guess);
    // c must be the end whose residual has the opposite sign to that of the guess, so that b and c
    // enclose the root from the start.
    double c = fb * fLo < 0.0 ? lower : upper;
    double fc = fb * fLo < 0.0 ? fLo : fHi;
    double a = c;
    double fa = fc;
    double d = b - c;
    double e = d;
    // Three evaluations are already made, at both ends and at the guess, so the limit of 100
    // counts them too.
    int count = 3;
    for (;;) {
        // After a step, b and c can lie on the same side of the root. It is then between a and b,
        // so a takes the place of c and the step history starts again.
        if ((fb > 0.0 && fc > 0.0) || (fb < 0.0 && fc < 0.0)) {
            c = a;
            fc = fa;
            d = e = b - a;
        }
        // Keeps the smaller residual at b, since b is the point that is improved and returned.
        if (std::fabs(fc) < std::fabs(fb)) {
            a = b;
            b = c;
            c = a;
            fa = fb;
            fb = fc;
            fc = fa;
        }
        // The tolerance has a relative and an absolute part, so it does not vanish near zero: at b
        // = 0.03 it is 6e-12 + 5e-11 = 5.6e-11. The search stops when half the bracket is within
        // it or the residual is at most 1e-10.
        const double tol1 = 2e-10 * std::fabs(b) + 5e-11;
        const double m = 0.5 * (c - b);
        if (std::fabs(m) <= tol1 || std::fabs(fb) <= 1e-10) break;
        if (std::fabs(e) >= tol1 && std::fabs(fa) > std::fabs(fb)) {
            const double s = fb / fa;
            double p, q;
            // When a and c coincide there are only two distinct points, which allow a secant step;
            // three points allow inverse quadratic interpolation.
            if (std::fabs(a - c) <= 1e-10) {
                p = 2.0 * m * s;
                q = 1.0 - s;
            } else {
                q = fa / fc;
                const double r = fb / fc;
                p = s * (2.0 * m * q * (q - r) - (b - a) * (r - 1.0));
                q = (q - 1.0) * (r - 1.0) * (s - 1.0);
            }
            // The sign is moved into q so that p is not negative, as the next test assumes.
            if (p > 0.0) q = -q;
            p = std::fabs(p);
            // The interpolated step p / q is taken only if it stays within about three quarters of
            // the way to c and is shorter than half the step before last. Otherwise the bracket is
            // bisected, which guarantees progress.
            if (2.0 * p < std::min(3.0 * m * q - std::fabs(tol1 * q), std::fabs(e * q))) {
                e = d;
                d = p / q;
            } else {
                d = m;
                e = m;
            }
        } else {
            d = m;
            e = m;
        }
        a = b;
        fa = fb;
        // Moves by at least tol1 towards c, so that a tiny step cannot stall the search.
        b += std::fabs(d) > tol1 ? d : (m >= 0.0 ? tol1 : -tol1);
        fb = f(b);
        if (++count > 100) throw message;
    }
    // The swap above can make b a point priced earlier than the last trial. Evaluating it again
    // makes the root the last rate the curve was asked for.
    const double fRoot = f(b);
    if (bound != std::numeric_limits<double>::lowest() && std::fabs(fRoot) > bound) throw message + " (within bounds)";
    return b;
}

// Solves for all unknowns with a damped Newton iteration and a finite-difference Jacobian. x is a
// copy, so the caller's guesses stay unchanged and can be used for another attempt.
std::vector<double> NewtonGlobal::solve(BootstrappedCurve& curve, std::vector<double> x, unsigned maxIterations,
                                        double tolerance, double stepSize, bool relativeStep) {
    const std::size_t n = x.size();
    if (n == 0) KEZ_FAIL_IN("NewtonGlobal::solve", "NewtonGlobal: nothing to solve for");
    GMatrix J(static_cast<unsigned>(n), static_cast<unsigned>(n));
    // The first iteration always runs, whatever the tolerance.
    double previousStep = std::numeric_limits<double>::infinity();
    unsigned iterations = 0;
    const bool trace = swapCurveDebugEnabled() && (n == 16 || n == 18);
    std::vector<double> dz(n);
    while (previousStep > tolerance) {
        const std::vector<double> F = curve.ObjectiveFunction(x);
        if (F.size() != n) KEZ_FAIL_IN("NewtonGlobal::solve", "NewtonGlobal: residual count differs from unknowns");
        for (std::size_t i = 0; i < n; ++i) {
            // A relative bump of 0.01 on a rate of 0.03 is 0.0003. For rates within 1e-6 of zero
            // it would vanish and the division below would break down, so the step is used as it
            // is. A negative rate gives a negative bump, and dividing by the same h keeps the
            // slope right.
            const double h = (relativeStep && std::fabs(x[i]) > 1e-6) ? x[i] * stepSize : stepSize;
            const double saved = x[i];
            x[i] += h;
            const std::vector<double> shifted = curve.ObjectiveFunctionShifted(x, i);
            // Restores the saved value instead of subtracting h, which could leave a rounding
            // error in x.
            x[i] = saved;
            for (std::size_t j = 0; j < n; ++j)
                J(j, i) = (shifted[j] - F[j]) / h;
        }
        // Built as the inverse of J; its product with the residuals is the full Newton step.
        const GMatrix inverse(1.0, J);
        double maxdz = 0.0;
        for (std::size_t j = 0; j < n; ++j) {
            double sum = 0.0;
            for (std::size_t k = 0; k < n; ++k)
                sum += inverse(j, k) * F[k];
            dz[j] = sum;
            if (!std::isfinite(sum))
                KEZ_FAIL_IN("NewtonGlobal::solve", "NewtonGlobal: non-finite Newton step (singular Jacobian)");
            maxdz = std::max(maxdz, std::fabs(sum));
        }
        // Damping keeps each rate's move below 1: a largest step of 4 gives alpha 0.2 and moves of
        // at most 0.8. Near the solution alpha approaches 1, as with 0.001, which gives about
        // 0.999, so fast convergence is kept.
        const double alpha = 1.0 / (1.0 + maxdz);
        if (trace) {
            std::cerr << "[KEZEFFRDBG] solve n=" << n << " iter=" << iterations << " X0=" << x[0]
                      << " X1=" << (n < 2 ? 0.0 : x[1]) << " XN=" << x[n - 1] << " NPV0=" << F[0]
                      << " NPVN=" << F[n - 1] << " dz0=" << dz[0] << " dzN=" << dz[n - 1] << " maxdz=" << maxdz
                      << " alpha=" << alpha << "\n";
        }
        for (std::size_t j = 0; j < n; ++j)
            x[j] -= alpha * dz[j];
        // The undamped step is compared with the tolerance, so damping cannot pass for
        // convergence.
        previousStep = maxdz;
        if (++iterations > maxIterations) KEZ_FAIL_IN("NewtonGlobal::solve", "Newton: can not calibrate");
    }
    // The last evaluations in the loop were made at bumped rates. This one brings whatever the
    // curve keeps from an evaluation in line with the returned solution.
    curve.ObjectiveFunction(x);
    return x;
}

} // namespace kez
