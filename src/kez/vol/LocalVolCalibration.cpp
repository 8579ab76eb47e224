#include "kez/vol/LocalVolModel.hpp"

#include "kez/core/Enumerations.hpp"
#include "kez/core/Error.hpp"

#include <Eigen/Dense>
#include <nlopt.h>

#include <cmath>
#include <fstream>
#include <iostream>

namespace kez {

namespace {

constexpr const char* kOptimizerFailed = "(imply spot) The optimizer failed. Please double check the inputs";

struct FitData {
    const std::vector<std::vector<double>>* records = nullptr;
};

// Mean squared error of the quadratic in (K, T) over the records; the gradient is never used.
double meanSquaredError(unsigned n, const double* p, double* gradient, void* data) {
    if (gradient != nullptr)
        for (unsigned i = 0; i < n; ++i) gradient[i] = 0.0;
    const auto& records = *static_cast<FitData*>(data)->records;
    double sum = 0.0;
    for (const std::vector<double>& r : records) {
        const double v = r[0], K = r[1], T = r[2];
        const double e = p[0] * K + p[1] * T + p[2] * K * K + p[3] * T * T + p[4] * K * T + p[5] - v;
        sum += e * e;
    }
    return sum / static_cast<double>(records.size());
}

class Optimizer {
public:
    Optimizer(nlopt_algorithm algorithm, unsigned n) : m_opt(nlopt_create(algorithm, n)) {}
    ~Optimizer() {
        if (m_opt != nullptr) nlopt_destroy(m_opt);
    }
    Optimizer(const Optimizer&) = delete;
    Optimizer& operator=(const Optimizer&) = delete;
    nlopt_opt get() const { return m_opt; }

private:
    nlopt_opt m_opt;
};

bool usableVolatility(double v) { return v > 0.0 && v < 0.8; }

} // namespace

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
            const double x = std::log(m_input.strikes[i] / F);
            Eigen::Matrix<double, 6, 1> row;
            row << x, T, x * x, T * T, x * T, 1.0;
            normal.noalias() += row * row.transpose();
            rhs.noalias() += v * row;
        }
        Eigen::Matrix<double, 6, 1> beta = Eigen::Matrix<double, 6, 1>::Zero();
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
            if (t == 0.0)
                parameters.push_back(m_input.spot);
            else if (curve.usable())
                parameters.push_back(curve(t));
            else
                parameters.push_back(m_input.spot * std::exp((r0 - q0) * t));
        }
        m_parameters = std::move(parameters);
        WriteCalibrationReport();
    } catch (...) {
        CloseTrace();
        throw;
    }
    CloseTrace();
}

void DupireNLSF::FitParameters(const std::vector<std::vector<double>>& records, std::vector<double>& result) const {
    if (records.empty())
        KEZ_FAIL("DupireNLSF: no quote has an implied volatility in (0, 0.8) to fit");
    for (const std::vector<double>& r : records)
        if (r.size() < 3) KEZ_FAIL("DupireNLSF: a fit record needs volatility, strike and maturity");
    const std::vector<double>& lower = m_input.lowerBounds;
    const std::vector<double>& upper = m_input.upperBounds;
    if (lower.size() != 6 || upper.size() != 6 || m_input.initialGuess.size() != 6)
        throw std::logic_error("Parameter range size mismatch for the selected model!");

    Optimizer opt(NLOPT_LN_COBYLA, 6);
    if (opt.get() == nullptr) throw kOptimizerFailed;
    FitData data{&records};
    std::vector<double> x = m_input.initialGuess;
    double value = 0.0;
    nlopt_result code = nlopt_set_lower_bounds(opt.get(), lower.data());
    if (code > 0) code = nlopt_set_upper_bounds(opt.get(), upper.data());
    if (code > 0) code = nlopt_set_min_objective(opt.get(), meanSquaredError, &data);
    if (code > 0) code = nlopt_set_xtol_rel(opt.get(), 1e-6);
    if (code > 0) code = nlopt_optimize(opt.get(), x.data(), &value);
    if (code < 0) throw kOptimizerFailed;
    // A NaN objective (NaN quotes or bounds) would otherwise come back as a fit.
    if (!std::isfinite(value)) throw kOptimizerFailed;
    for (std::size_t i = 0; i < 6; ++i)
        if (!std::isfinite(x[i]) || x[i] < lower[i] || x[i] > upper[i]) throw kOptimizerFailed;
    result = x;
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
            if (usableVolatility(v)) records.push_back({v, m_input.strikes[i], m_input.maturities[i]});
        }
        std::vector<double> beta(6, 0.0);
        FitParameters(records, beta);
        std::cout << "Calibrated Parameters (beta):\n";
        for (std::size_t i = 0; i < 6; ++i) std::cout << "p" << (i + 1) << " = " << beta[i] << "\n";
        m_parameters = beta;
        WriteCalibrationReport();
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
    if (!m_hestonModel) m_hestonModel = std::make_shared<HestonModel>(hestonInputOf(m_input), 6, "", "");
    LocalVolModel::SetParameters(std::move(parameters));
}

void Heston::Calibration(std::int32_t logLevel, std::string traceName) {
    const std::size_t slash = traceName.find_last_of('/');
    const std::string directory = slash == std::string::npos ? std::string() : traceName.substr(0, slash + 1);
    std::string stem = slash == std::string::npos ? traceName : traceName.substr(slash + 1);
    const std::size_t cut = stem.find("_LocalVol");
    if (cut != std::string::npos) stem.resize(cut);

    const HestonInput input = hestonInputOf(m_input);
    auto model = std::make_shared<HestonModel>(input, logLevel, stem, directory);
    std::vector<double> parameters = model->HestonCalibration(3);
    m_hestonModel = std::move(model);
    m_parameters = std::move(parameters);
}

} // namespace kez
