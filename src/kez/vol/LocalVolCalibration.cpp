/*
 * Turns option quotes into the parameters of three local-volatility models. Two of them first
 * invert each quote to an implied volatility, drop the unusable ones and fit six polynomial
 * coefficients by least squares: Dupire without limits, DupireNLSF inside a box of bounds. Heston
 * hands its quotes and bounds to a HestonModel and keeps both that model and its result. In the
 * two polynomial fits the quote vectors are checked before the trace opens, m_parameters is set
 * before the report prices with it, and the trace is closed on success and on failure.
 */
#include "kez/vol/LocalVolModel.hpp"

#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"

#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>

namespace kez {

namespace {

// Thrown as a plain const char*, so a handler for std::exception does not see it; the catch-all in
// DupireNLSF::Calibration does, closes the trace and passes it on.
constexpr const char* kOptimizerFailed = "(imply spot) The optimizer failed. Please double check the inputs";

// Both ends are excluded, and NaN fails both comparisons, so a quote without an implied volatility
// is dropped here too.
bool usableVolatility(double v) { return v > 0.0 && v < 0.8; }

} // namespace

// Builds the 6x6 normal equations in one pass over the quotes, then appends one forward per grid
// time. The stored vector thus holds 6 coefficients followed by 16 forwards, 22 numbers in all. A
// throw during the fit leaves the earlier m_parameters untouched.
void Dupire::Calibration(std::int32_t logLevel, std::string traceName) {
    CheckQuoteVectors("kez::Dupire::Calibration");
    OpenTraceFile(logLevel, std::move(traceName), "");
    try {
        const std::size_t n = m_input.maturities.size();
        Eigen::Matrix<double, 6, 6> normal = Eigen::Matrix<double, 6, 6>::Zero();
        Eigen::Matrix<double, 6, 1> rhs = Eigen::Matrix<double, 6, 1>::Zero();
        const bool quoted = UsesQuotedForwards();
        for (std::size_t i = 0; i < n; ++i) {
            const double v = QuoteImpliedVolatility(i);
            if (!usableVolatility(v)) continue;
            const double T = m_input.maturities[i];
            const double F = quoted ? m_input.forwards[i]
                                    : m_input.spot * std::exp((m_input.riskFreeRates[i] - m_input.underlyingRates[i]) * T);
            // Log-moneyness: a strike at the forward gives 0, and with F = 100 a strike of 110
            // gives about 0.0953.
            const double x = std::log(m_input.strikes[i] / F);
            Eigen::Matrix<double, 6, 1> row;
            // The column order must match the order in which quadratic() in LocalVolModel.cpp
            // reads its coefficients.
            row << x, T, x * x, T * T, x * T, 1.0;
            normal.noalias() += row * row.transpose();
            rhs.noalias() += v * row;
        }
        Eigen::Matrix<double, 6, 1> beta = Eigen::Matrix<double, 6, 1>::Zero();
        // With no usable quote both sums stay zero, the solve is skipped and the coefficients are
        // all 0; quadratic() then returns its floor everywhere.
        if (normal.any() || rhs.any()) beta = normal.ldlt().solve(rhs);
        if (!beta.allFinite())
            KEZ_FAIL("the Dupire least-squares fit gives no finite coefficients (quote data hold NaN or infinity)");

        std::vector<double> parameters(beta.data(), beta.data() + 6);
        // The grid forwards: quoted ones where the asset class has them, else spot grown at the first carry.
        const std::vector<double>& grid = DupireForwardGrid();
        const QuoteForwardCurve& curve = m_forwardCurve;
        const double r0 = m_input.riskFreeRates.empty() ? 0.0 : m_input.riskFreeRates.front();
        const double q0 = m_input.underlyingRates.empty() ? 0.0 : m_input.underlyingRates.front();
        for (double t : grid) {
            // An exact comparison works because the grid's first entry is the literal 0.0.
            if (t == 0.0)
                parameters.push_back(m_input.spot);
            else if (curve.usable())
                parameters.push_back(curve(t));
            else
                parameters.push_back(m_input.spot * std::exp((r0 - q0) * t));
        }
        // Must come before the report, whose pricing calls LocalVolatility, which refuses fewer
        // than six parameters.
        m_parameters = std::move(parameters);
        WriteCalibrationReport();
    } catch (...) {
        CloseTrace();
        throw;
    }
    CloseTrace();
}

// The quadratic v = b1 K + b2 T + b3 K^2 + b4 T^2 + b5 K T + b6 is linear in its coefficients, so the
// fit is a least-squares problem in a box: convex, with one optimum. At that optimum each
// coefficient is free or held at a bound, and the free ones solve the least-squares problem left
// by the held ones; every way of holding them (3^6) is tried and the best feasible one kept. The
// strike is scaled to order one first, so that K^2 does not swamp the other columns.
void DupireNLSF::FitParameters(const std::vector<std::vector<double>>& records, std::vector<double>& result) const {
    if (records.empty())
        KEZ_FAIL("DupireNLSF: no quote has an implied volatility in (0, 0.8) to fit");
    for (const std::vector<double>& r : records)
        if (r.size() < 3) KEZ_FAIL("DupireNLSF: a fit record needs volatility, strike and maturity");
    const std::vector<double>& lower = m_input.lowerBounds;
    const std::vector<double>& upper = m_input.upperBounds;
    if (lower.size() != 6 || upper.size() != 6 || m_input.initialGuess.size() != 6)
        throw std::logic_error("Parameter range size mismatch for the selected model!");
    for (std::size_t i = 0; i < 6; ++i)
        if (!std::isfinite(lower[i]) || !std::isfinite(upper[i]) || lower[i] > upper[i])
            KEZ_FAIL("DupireNLSF: the bounds of coefficient p", i + 1, " are not a finite range: [", lower[i], ", ",
                     upper[i], "]");
    const std::size_t n = records.size();
    double scale = 0.0;
    for (const std::vector<double>& r : records) scale = std::max(scale, std::abs(r[1]));
    // A NaN strike is passed over by std::max and an infinite one resets the scale to 1; either is
    // then caught by the allFinite test on the design matrix.
    if (!(scale > 0.0) || !std::isfinite(scale)) scale = 1.0;
    // Columns in the order of the coefficients, with the strike over `scale`; coefficient i of the
    // scaled problem is factor[i] times the caller's.
    const double factor[6] = {scale, 1.0, scale * scale, 1.0, scale, 1.0};
    Eigen::MatrixXd design(n, 6);
    Eigen::VectorXd target(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double v = records[k][0], K = records[k][1] / scale, T = records[k][2];
        design.row(static_cast<Eigen::Index>(k)) << K, T, K * K, T * T, K * T, 1.0;
        target(static_cast<Eigen::Index>(k)) = v;
    }
    if (!design.allFinite() || !target.allFinite()) throw kOptimizerFailed;
    double lo[6], hi[6];
    for (std::size_t i = 0; i < 6; ++i) {
        // The factors are positive, so scaling keeps lo <= hi. With strikes up to 200, a bound of
        // 0.001 on the first coefficient becomes 0.2.
        lo[i] = lower[i] * factor[i];
        hi[i] = upper[i] * factor[i];
    }
    double best = std::numeric_limits<double>::infinity();
    Eigen::Matrix<double, 6, 1> bestX = Eigen::Matrix<double, 6, 1>::Zero();
    int holds[6];
    for (int code = 0; code < 729; ++code) {
        Eigen::Matrix<double, 6, 1> x = Eigen::Matrix<double, 6, 1>::Zero();
        std::vector<Eigen::Index> free;
        // The base-3 digits of code say how each coefficient is treated: 0 free, 1 at its lower
        // bound, 2 at its upper. Code 5 is 2 + 1*3, so the first is held high, the second low and
        // the other four are free.
        for (int i = 0, c = code; i < 6; ++i, c /= 3) {
            holds[i] = c % 3;
            if (holds[i] == 0)
                free.push_back(i);
            else
                x(i) = holds[i] == 1 ? lo[i] : hi[i];
        }
        // Free entries of x are still 0 here, so only the held coefficients are subtracted.
        Eigen::VectorXd rest = target - design * x;
        if (!free.empty()) {
            Eigen::MatrixXd columns(n, static_cast<Eigen::Index>(free.size()));
            for (std::size_t j = 0; j < free.size(); ++j)
                columns.col(static_cast<Eigen::Index>(j)) = design.col(free[j]);
            // Column pivoting reveals the rank, so dependent columns still give a solution; quotes
            // of a single maturity, for one, make T, T^2 and the constant proportional.
            const Eigen::VectorXd solved = columns.colPivHouseholderQr().solve(rest);
            bool inside = solved.allFinite();
            for (std::size_t j = 0; inside && j < free.size(); ++j) {
                // Rounding slack for a solution that lands on a bound; the value is clamped
                // afterwards, so x never leaves the box.
                const double room = 1e-12 * std::max(1.0, std::abs(hi[free[j]]) + std::abs(lo[free[j]]));
                const double value = solved(static_cast<Eigen::Index>(j));
                inside = value >= lo[free[j]] - room && value <= hi[free[j]] + room;
                x(free[j]) = std::min(hi[free[j]], std::max(lo[free[j]], value));
            }
            if (!inside) continue;
        }
        const double misfit = (design * x - target).squaredNorm() / static_cast<double>(n);
        // The strict comparison keeps the lowest code among equal misfits and rejects a NaN
        // misfit.
        if (misfit < best) {
            best = misfit;
            bestX = x;
        }
    }
    if (!std::isfinite(best))
        KEZ_FAIL("DupireNLSF: the bounded least-squares fit did not converge (no coefficients inside the bounds "
                 "fit the quotes)");
    // Undoing the scale can round a value just past a bound, hence the second clamp against the
    // caller's own limits.
    result.assign(6, 0.0);
    for (std::size_t i = 0; i < 6; ++i)
        result[i] = std::min(upper[i], std::max(lower[i], bestX(static_cast<Eigen::Index>(i)) / factor[i]));
}

void DupireNLSF::Calibration(std::int32_t logLevel, std::string traceName) {
    const std::string title =
        "Model: Dupire \nAssetClass: " + AssetClassToString(static_cast<AssetClass>(m_input.assetClass));
    CheckQuoteVectors("kez::DupireNLSF::Calibration");
    OpenTraceFile(logLevel, std::move(traceName), title);
    try {
        std::vector<std::vector<double>> records;
        for (std::size_t i = 0; i < m_input.maturities.size(); ++i) {
            const double v = QuoteImpliedVolatility(i);
            // FitParameters reads each record by position: volatility, strike, maturity.
            if (usableVolatility(v)) records.push_back({v, m_input.strikes[i], m_input.maturities[i]});
        }
        std::vector<double> beta(6, 0.0);
        FitParameters(records, beta);
        m_parameters = beta;
        WriteCalibrationReport();
        // The coefficients go to the trace only: a library writes nothing to standard output.
        if (IsTraceOpen()) {
            *m_traceStream << "Calibrated Parameters (beta):\n";
            for (std::size_t i = 0; i < 6; ++i) *m_traceStream << "p" << (i + 1) << " = " << beta[i] << "\n";
            *m_traceStream << std::flush;
        }
    } catch (...) {
        CloseTrace();
        throw;
    }
    CloseTrace();
}

namespace {

// The HestonModel's view of the quotes: futures are read on their forwards, the rest on the spot.
HestonInput hestonInputOf(const LocalVolInput& in) {
    HestonInput input;
    input.spot = in.spot;
    input.maturities = in.maturities;
    input.strikes = in.strikes;
    input.optionTypes = in.optionTypes;
    input.midPrices = in.premiums;
    input.bidPrices = in.bidPremiums;
    input.askPrices = in.askPremiums;
    input.domesticRates = in.riskFreeRates;
    input.foreignRates = in.underlyingRates;
    if (in.assetClass > 2)
        input.underlyings = in.forwards;
    else
        input.underlyings.assign(in.maturities.size(), in.spot);
    input.assetClass = in.assetClass;
    input.lowerBounds = in.lowerBounds;
    input.upperBounds = in.upperBounds;
    input.initialGuess = in.initialGuess;
    return input;
}

} // namespace

void Heston::SetParameters(std::vector<double> parameters) {
    // Lets SimulatePaths work with parameters that were set rather than calibrated. A model
    // already in place is kept.
    if (!m_hestonModel) m_hestonModel = std::make_shared<HestonModel>(hestonInputOf(m_input), 6, "", "");
    LocalVolModel::SetParameters(std::move(parameters));
}

void Heston::Calibration(std::int32_t logLevel, std::string traceName) {
    // Splits the trace name for HestonModel: "out/run_LocalVol.md" gives directory "out/" and stem
    // "run". Without a slash the directory is empty.
    const std::size_t slash = traceName.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : traceName.substr(0, slash + 1);
    std::string stem = slash == std::string::npos ? traceName : traceName.substr(slash + 1);
    const std::size_t cut = stem.find("_LocalVol");
    if (cut != std::string::npos) stem.resize(cut);

    const HestonInput input = hestonInputOf(m_input);
    auto model = std::make_shared<HestonModel>(input, logLevel, stem, directory);
    std::vector<double> parameters = model->HestonCalibration(3);
    // Model and parameters are replaced only once the fit has returned, so a throw leaves the
    // previous pair together.
    m_hestonModel = std::move(model);
    m_parameters = std::move(parameters);
}

} // namespace kez
