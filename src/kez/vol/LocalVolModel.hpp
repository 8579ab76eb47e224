#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez/vol/HestonModel.hpp"

namespace kez {

// Model kinds of a local-volatility object, as constructed and stored.
enum LocalVolModelType : std::int32_t {
    LOCALVOL_HESTON = 3,
    LOCALVOL_DUPIRE = 4,
    LOCALVOL_DUPIRE_NLSF = 5,
};

// The quotes a local-volatility model is calibrated on: one entry per quote in every per-quote
// vector, in the order of the quotes.
struct LocalVolInput {
    double spot = 0.0;
    std::int32_t assetClass = 0;              // 1 Forex, 2 Equity, 3 Future
    std::vector<double> forwards;             // per quote; empty for Equity
    std::vector<double> maturities;           // years
    std::vector<double> strikes;
    std::vector<std::int32_t> optionTypes;    // 0 call, 1 put
    std::vector<double> premiums;
    std::vector<double> bidPremiums;          // premiums x 0.99
    std::vector<double> askPremiums;          // premiums x 1.01
    std::vector<double> riskFreeRates;        // continuously compounded
    std::vector<double> underlyingRates;      // dividend yield, foreign rate, or 0 for futures
    std::vector<double> impliedVols;
    std::int32_t forwardMode = 1;             // Forex: 1 forwards from the two curves, 2 and 3 quoted forwards
    std::vector<double> initialGuess;
    std::vector<double> lowerBounds;
    std::vector<double> upperBounds;
};

// The 16 times (years) at which a calibrated Dupire model records its forwards: 0, 1, 7 and 14
// days, one month, then 0.25 to 2 by quarters, 3, 5 and 8.
const std::vector<double>& DupireForwardGrid();

// Forward of the quotes by time: linear between the quotes' maturities, flat beyond them, one node
// per distinct maturity in ascending order (the first quote's forward where maturities repeat).
class QuoteForwardCurve {
public:
    QuoteForwardCurve() = default;
    // Unusable (see usable()) when the forwards are missing, of another length than the
    // maturities, or hold NaN.
    QuoteForwardCurve(const std::vector<double>& maturities, const std::vector<double>& forwards);
    bool usable() const { return !m_times.empty(); }
    double operator()(double t) const;

private:
    std::vector<double> m_times;
    std::vector<double> m_forwards;
    std::vector<double> m_slopes;  // per interval, so that an evaluation divides nothing
};

// Base of the local-volatility models. A model copies its input, calibrates once and is then only read.
class LocalVolModel {
public:
    using ParameterRanges = std::map<std::int32_t, std::pair<std::vector<double>, std::vector<double>>>;

    LocalVolModel(LocalVolInput input, std::int32_t logLevel, std::string traceName);
    virtual ~LocalVolModel();
    LocalVolModel(const LocalVolModel&) = delete;
    LocalVolModel& operator=(const LocalVolModel&) = delete;

    // Volatility at a strike and a time; a parameter vector of fewer than six entries means the
    // calibrated ones. Kinds without a volatility function raise.
    virtual double LocalVolatility(double strike, double time, const std::vector<double>& parameters) const;
    // Fits the model to the input; log level 0 writes a trace file named after traceName.
    virtual void Calibration(std::int32_t logLevel, std::string traceName);
    // Price paths and their antithetic twins; kinds that cannot simulate raise.
    virtual HestonPaths SimulatePaths(double spot, double time, double rate, double underlyingRate,
                                      std::int32_t steps, std::int32_t paths) const;
    // Fills the table of parameter bounds by asset class; kinds without a table leave it empty.
    virtual void ParamRanges();
    // A new model of the same kind on the same input whose parameters are the given ones (they
    // stay empty when this model has none); a calibrated Heston shares its HestonModel, which
    // nothing changes after calibration.
    virtual std::shared_ptr<LocalVolModel> CloneWithParameters(const std::vector<double>& parameters) const;
    // Takes the given parameters in place of a calibration (a model rebuilt from its stored form).
    virtual void SetParameters(std::vector<double> parameters);

    // Price of every quote of the input with the model's volatility at its strike and maturity.
    static std::vector<double> QuotePrices(const LocalVolModel& model, const LocalVolInput& input);

    // A fixed pseudo-random subset of floor(n x fraction) quotes, fraction clamped to [0, 0.5].
    LocalVolInput SampleHoldout(double fraction) const;

    // Opens the trace file (level 0 only) under the directory the name gives: data/vAdovaz/<date>/
    // when it has no separator. A directory that cannot be made, or a name with a ".." component,
    // leaves the trace closed. A link found under the file's name is replaced, not followed.
    void OpenTraceFile(std::int32_t logLevel, std::string traceName, const std::string& title);
    bool IsTraceOpen() const;
    // Prices the quotes and a 15% hold-out and appends the Markdown report to the open trace.
    void WriteCalibrationReport();
    void WriteMarkdownReport(const std::vector<double>& midPremium, const std::vector<double>& bid,
                             const std::vector<double>& ask, const std::vector<double>& inSamplePrices,
                             const std::vector<double>& midPremiumTesting, const std::vector<double>& bidTesting,
                             const std::vector<double>& askTesting, const std::vector<double>& outOfSamplePrices);

    const LocalVolInput& GetInput() const { return m_input; }
    const std::vector<double>& GetParameters() const { return m_parameters; }
    std::int32_t GetModelType() const { return m_modelType; }
    std::int32_t GetLogLevel() const { return m_logLevel; }
    const std::string& GetTracePath() const { return m_tracePath; }
    const ParameterRanges& GetParamRanges() const { return m_paramRanges; }

protected:
    // Bounds from the input, or from the table when the input has none; the guess is their midpoints.
    void SetParameterBounds(std::size_t count);
    void CloseTrace();
    // Implied volatility of quote i by the routine its asset class and forward mode call for; NaN
    // when no volatility reproduces its premium.
    double QuoteImpliedVolatility(std::size_t i) const;
    double QuoteImpliedVolatilityOrFail(std::size_t i) const;
    // Raises unless every per-quote vector the calibration reads has one entry per quote.
    void CheckQuoteVectors(const char* where) const;
    bool UsesQuotedForwards() const;

    LocalVolInput m_input;
    std::int32_t m_logLevel = 6;
    std::string m_tracePath;
    std::unique_ptr<ReplacingFile> m_traceStream;
    std::int32_t m_modelType = 0;
    ParameterRanges m_paramRanges;
    std::vector<double> m_parameters;
};

// Implied volatility quadratic in log-moneyness ln(K/F) and time, fitted by linear least squares.
class Dupire : public LocalVolModel {
public:
    Dupire(LocalVolInput input, std::int32_t logLevel, std::string traceName);
    double LocalVolatility(double strike, double time, const std::vector<double>& parameters) const override;
    void Calibration(std::int32_t logLevel, std::string traceName) override;
    void ParamRanges() override {}
    std::shared_ptr<LocalVolModel> CloneWithParameters(const std::vector<double>& parameters) const override;

    // Forward at a time as the volatility reads it.
    double Forward(double time) const;

private:
    QuoteForwardCurve m_forwardCurve;
    double m_carry = 0.0;  // first risk-free rate less the first underlying rate
};

// Implied volatility quadratic in the absolute strike and time, fitted by COBYLA within bounds.
class DupireNLSF : public LocalVolModel {
public:
    DupireNLSF(LocalVolInput input, std::int32_t logLevel, std::string traceName);
    double LocalVolatility(double strike, double time, const std::vector<double>& parameters) const override;
    void Calibration(std::int32_t logLevel, std::string traceName) override;
    void ParamRanges() override;
    std::shared_ptr<LocalVolModel> CloneWithParameters(const std::vector<double>& parameters) const override;

    // Records (implied volatility, strike, maturity); result receives the six coefficients.
    void FitParameters(const std::vector<std::vector<double>>& records, std::vector<double>& result) const;
};

// Heston stochastic volatility through a HestonModel; it simulates paths and has no volatility function.
class Heston : public LocalVolModel {
public:
    Heston(LocalVolInput input, std::int32_t logLevel, std::string traceName);
    ~Heston() override;
    void Calibration(std::int32_t logLevel, std::string traceName) override;
    HestonPaths SimulatePaths(double spot, double time, double rate, double underlyingRate, std::int32_t steps,
                              std::int32_t paths) const override;
    // The same with a given seed, for repeatable runs.
    HestonPaths SimulatePaths(double spot, double time, double rate, double underlyingRate, std::int32_t steps,
                              std::int32_t paths, std::uint32_t seed) const;
    void ParamRanges() override;
    std::shared_ptr<LocalVolModel> CloneWithParameters(const std::vector<double>& parameters) const override;
    // Also gives the model the HestonModel its paths are simulated with, built on the input uncalibrated.
    void SetParameters(std::vector<double> parameters) override;

    const std::shared_ptr<HestonModel>& GetHestonModel() const { return m_hestonModel; }

private:
    std::shared_ptr<HestonModel> m_hestonModel;
};

} // namespace kez
