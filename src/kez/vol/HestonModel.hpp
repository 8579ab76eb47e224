#pragma once

#include <complex>
#include <exception>
#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/MUtilsSystem.hpp"

namespace kez {

class Date;
class FXVolSurface2;
class YieldCurve;
class YieldCurve2;

// The Fourier grid of the Carr-Madan pricer, built once and then only read. A record whose
// shiftedFrequencies is empty counts as not built.
struct CarrMadanSettings {
    double N = 0.0;                 // number of Fourier points, a whole number
    double alpha = 0.0;             // damping exponent of the call price
    double gridSpace = 0.0;         // eta, spacing of the frequency grid
    double logStrikeSpacing = 0.0;  // lambda = 2 pi / (N eta)
    double halfWidth = 0.0;         // b = lambda N / 2 = pi / eta
    std::vector<double> logStrikes;                       // k_j = j lambda - b
    std::vector<double> frequencies;                      // v_j = j eta
    std::vector<std::complex<double>> shiftedFrequencies; // u_j = v_j - (alpha + 1) i
    std::vector<std::complex<double>> denominators;       // alpha^2 + alpha - v_j^2 + i (2 alpha + 1) v_j
    std::vector<std::complex<double>> weightedPhases;     // eta w_j exp(i b v_j)
    std::vector<double> strikes;                          // exp(k_j)

    bool built() const { return !shiftedFrequencies.empty(); }
};

// The per-frequency terms of one parameter vector; logSpot is set per expiry by the caller.
struct HestonCharacteristicTerms {
    double logSpot = 0.0;
    std::vector<std::complex<double>> d;
    std::vector<std::complex<double>> g;
    std::vector<std::complex<double>> betaMinusD;
    double kappaThetaOverSigma2 = 0.0;
    double v0OverSigma2 = 0.0;
};

// The calibration input: one entry per option quote in every per-quote vector.
struct HestonInput {
    double spot = 0.0;
    std::vector<double> maturities;  // years
    std::vector<double> strikes;
    std::vector<std::int32_t> optionTypes;  // 0 call, 1 put
    std::vector<double> midPrices;
    std::vector<double> bidPrices;
    std::vector<double> askPrices;
    std::vector<double> domesticRates;  // continuously compounded
    std::vector<double> foreignRates;   // foreign rate or dividend yield, continuously compounded
    std::vector<double> underlyings;    // spot, or the futures price for asset class 3
    std::int32_t assetClass = 2;        // 1 Forex, 2 Equity, 3 Future, 4 Interest
    std::vector<double> lowerBounds;    // five values, or empty for the defaults
    std::vector<double> upperBounds;
    std::vector<double> initialGuess;   // five values

    // Empties every vector; spot and asset class stay.
    void clear();
};

// Price paths and their antithetic twins, steps + 1 prices each.
struct HestonPaths {
    std::vector<std::vector<double>> paths;
    std::vector<std::vector<double>> antitheticPaths;
};

struct HestonCalibrationResult {
    double outOfBandError = 0.0;  // hold-out RMS distance of model premiums outside the bid-ask band
    double priceError = 0.0;      // hold-out RMS difference of model and mid premiums
    std::vector<double> parameters;
};

// Training data one optimisation hands to the objective callback.
struct HestonObjectiveData {
    std::vector<double> strikes;
    std::vector<double> maturities;
    double firstUnderlying = 0.0;
    std::int32_t assetClass = 2;
    std::vector<double> underlyings;
    std::vector<double> domesticRates;
    std::vector<double> foreignRates;
    std::vector<std::int32_t> optionTypes;
    CarrMadanSettings settings;
    std::vector<double> midPrices;
    std::vector<double> weights;
    ReplacingFile* traceStream = nullptr;
    // Set while NLopt drives the callback: a failure inside it stops the optimiser and is kept here
    // to be raised once NLopt has returned (exceptions must not cross NLopt's C frames).
    void* optimizer = nullptr;
    std::exception_ptr failure;
};

// NLopt callbacks: the weighted squared price error of the training quotes (gradient never
// written) and the Feller condition sigma^2 - 2 kappa theta <= 0.
double HestonObjective(unsigned n, const double* x, double* gradient, void* data);
double FellerConstraint(unsigned n, const double* x, double* gradient, void* data);

// The Heston stochastic-volatility model of one underlying. Parameters are always five values:
// kappa, theta, sigma, rho and the square root of the initial variance.
class HestonModel {
public:
    using Parameters = std::vector<double>;

    // Quotes with flat domestic and foreign rates (FX).
    HestonModel(double spot, const Date& referenceDate, double domesticRate, double foreignRate,
                const std::vector<Date>& expiries, const std::vector<double>& strikes,
                const std::vector<std::int32_t>& optionTypes, const std::vector<double>& midPremiums,
                const std::vector<double>& bidPremiums, const std::vector<double>& askPremiums,
                std::int32_t traceSwitch, const std::string& reportName, const std::string& reportFolder);
    // Quotes with a domestic and a foreign curve (FX).
    HestonModel(double spot, const Date& referenceDate, const YieldCurve& domesticCurve,
                const YieldCurve& foreignCurve, const std::vector<Date>& expiries,
                const std::vector<double>& strikes, const std::vector<std::int32_t>& optionTypes,
                const std::vector<double>& midPremiums, const std::vector<double>& bidPremiums,
                const std::vector<double>& askPremiums, std::int32_t traceSwitch, const std::string& reportName,
                const std::string& reportFolder);
    // Quotes with a risk-free curve and a flat dividend yield (equity).
    HestonModel(double spot, const Date& referenceDate, const YieldCurve& riskFreeCurve, double dividendYield,
                const std::vector<Date>& expiries, const std::vector<double>& strikes,
                const std::vector<std::int32_t>& optionTypes, const std::vector<double>& midPremiums,
                const std::vector<double>& bidPremiums, const std::vector<double>& askPremiums,
                std::int32_t traceSwitch, const std::string& reportName, const std::string& reportFolder);
    // Quotes with a domestic and a foreign bid/ask curve pair (FX): the mid curves, as with two curves.
    HestonModel(double spot, const Date& referenceDate, const YieldCurve2& domesticCurve,
                const YieldCurve2& foreignCurve, const std::vector<Date>& expiries,
                const std::vector<double>& strikes, const std::vector<std::int32_t>& optionTypes,
                const std::vector<double>& midPremiums, const std::vector<double>& bidPremiums,
                const std::vector<double>& askPremiums, std::int32_t traceSwitch, const std::string& reportName,
                const std::string& reportFolder);
    // Quotes with a risk-free bid/ask curve pair and a flat dividend yield (equity): the mid curve.
    HestonModel(double spot, const Date& referenceDate, const YieldCurve2& riskFreeCurve, double dividendYield,
                const std::vector<Date>& expiries, const std::vector<double>& strikes,
                const std::vector<std::int32_t>& optionTypes, const std::vector<double>& midPremiums,
                const std::vector<double>& bidPremiums, const std::vector<double>& askPremiums,
                std::int32_t traceSwitch, const std::string& reportName, const std::string& reportFolder);
    // A ready input record.
    HestonModel(const HestonInput& input, std::int32_t traceSwitch, const std::string& reportName,
                const std::string& reportFolder);
    // The pillars of a bid/ask FX volatility surface, expiry by expiry, priced by Black-Scholes at the
    // bid, ask and mid volatilities; a delta text with "C" is a call, any other a put.
    HestonModel(const FXVolSurface2& surface, std::int32_t traceSwitch, const std::string& reportName,
                const std::string& reportFolder);
    ~HestonModel();
    HestonModel(const HestonModel&) = delete;
    HestonModel& operator=(const HestonModel&) = delete;

    // ---- Fourier pricing ----
    static CarrMadanSettings BuildCarrMadanSettings(int N, double alpha, double gridSpace, bool simpsonIntegrand);
    static HestonCharacteristicTerms PrecomputeCharacteristic(const Parameters& parameters,
                                                             const std::vector<std::complex<double>>& shiftedFrequencies);
    static std::vector<std::complex<double>> CharacteristicFunction(
        const std::vector<std::complex<double>>& shiftedFrequencies, double T, double r, double q,
        const HestonCharacteristicTerms& terms);
    // Prices of one expiry; the spot S is the expiry's spot (for futures, the discounted futures price).
    static std::vector<double> CarrMadanPrices(const std::vector<double>& strikes, double T, double S, double r,
                                               double q, const std::vector<std::int32_t>& optionTypes,
                                               std::int32_t assetClass, const CarrMadanSettings& settings,
                                               const HestonCharacteristicTerms& terms);
    // One price per quote, in quote order; settings are built (4096, 1.5, 0.25, Simpson) when empty.
    static std::vector<double> HestonPrices(const Parameters& parameters, const std::vector<double>& strikes,
                                            const std::vector<double>& maturities,
                                            const std::vector<double>& underlyings, const std::vector<double>& r,
                                            const std::vector<double>& q, std::int32_t assetClass,
                                            const std::vector<std::int32_t>& optionTypes,
                                            CarrMadanSettings& settings);
    // Sum of weight * (price - market premium)^2.
    static double PricingError(const Parameters& parameters, const std::vector<double>& strikes,
                               const std::vector<double>& maturities, const std::vector<double>& underlyings,
                               const std::vector<double>& r, const std::vector<double>& q, std::int32_t assetClass,
                               const std::vector<std::int32_t>& optionTypes, CarrMadanSettings& settings,
                               const std::vector<double>& marketPremiums, const std::vector<double>& weights);
    // Unnormalised forward transform, X_m = sum_j x_j exp(-2 pi i j m / n); n = -1 means the input's length.
    static std::vector<std::complex<double>> ForwardFFT(const std::vector<std::complex<double>>& input, int n = -1);
    // Natural cubic spline through (x, y), evaluated at the points; flat beyond the last node.
    static std::vector<double> NaturalCubicSpline(const std::vector<double>& x, const std::vector<double>& y,
                                                  const std::vector<double>& points);

    // ---- calibration ----
    // Weight mode 2: 1 / |ask - bid|; any other mode but 1: equal weights. Returns the five
    // parameters, the hold-out price error and the hold-out out-of-band error.
    std::vector<double> HestonCalibration(std::int32_t weightMode);
    HestonCalibrationResult CalibrateHestonParameters(const HestonInput& input, std::int32_t weightMode);
    HestonCalibrationResult CalibrateHestonParametersCrossValidation(HestonInput input, CarrMadanSettings settings,
                                                                    std::vector<double> guess,
                                                                    std::vector<double> weights);
    std::vector<double> OptimizeHestonParameters(std::vector<double> start, const std::vector<double>& strikes,
                                                 const std::vector<double>& maturities,
                                                 const std::vector<double>& underlyings,
                                                 const std::vector<double>& domesticRates,
                                                 const std::vector<double>& foreignRates,
                                                 const std::vector<std::int32_t>& optionTypes,
                                                 const CarrMadanSettings& settings,
                                                 const std::vector<double>& midPrices,
                                                 const std::vector<double>& weights);
    // Hold-out positions of n quotes: the first floor(n / 4) of a fixed shuffle of 0..n-1.
    static std::vector<std::size_t> HoldOutIndices(std::size_t n);
    // Default parameter bounds (kappa, theta, sigma, rho, sqrt v0).
    static const std::vector<double>& DefaultLowerBounds();
    static const std::vector<double>& DefaultUpperBounds();

    // ---- simulation ----
    // Paths of the price with antithetic twins; an empty parameter vector means the calibrated ones.
    HestonPaths HestStockPathSimulator(double spot, double horizon, double domesticRate, double foreignRate,
                                       std::int32_t steps, std::int32_t paths, Parameters parameters) const;
    // The same with a given seed, for repeatable runs.
    HestonPaths HestStockPathSimulator(double spot, double horizon, double domesticRate, double foreignRate,
                                       std::int32_t steps, std::int32_t paths, Parameters parameters, std::uint32_t seed) const;

    // ---- report ----
    // Appends the Markdown calibration report to the open trace; does nothing when no trace is open.
    void WriteCalibrationReport(const std::vector<double>& midPremium, const std::vector<double>& bid,
                                const std::vector<double>& ask, const std::vector<double>& inSamplePrices,
                                const std::vector<double>& midPremiumTesting, const std::vector<double>& bidTesting,
                                const std::vector<double>& askTesting,
                                const std::vector<double>& outOfSamplePrices);

    // ---- trace ----
    // Throws std::invalid_argument for a name that is not a plain file-name part (checkFileNamePart),
    // whatever the switch. The trace is a fresh time-stamped file in the folder "<folder>/<name>_LocalVol.md/",
    // which a link found under that folder's name leaves closed.
    void OpenTrace(std::int32_t traceSwitch, const std::string& name, const std::string& folder,
                   const std::string& label);
    void OpenTraceFile(std::int32_t traceSwitch, const std::string& path, const std::string& label);
    bool IsTraceOpen() const;

    // ---- accessors ----
    const HestonInput& GetInput() const { return m_input; }
    const Parameters& GetParameters() const { return m_parameters; }
    // Sets parameters obtained elsewhere (five finite values, checked like the simulator's).
    void SetParameters(const Parameters& parameters);
    std::int32_t GetAssetClass() const { return m_assetClass; }
    const std::string& GetTracePath() const { return m_tracePath; }
    const CarrMadanSettings& GetFFTSettings() const { return m_fftSettings; }

private:
    // The global stage's result, kept for the passes of one calibration: it depends on the
    // training quotes and the bounds alone, not on where a pass starts.
    struct GlobalSearch {
        bool done = false;
        std::vector<double> x;
        double value = 0.0;
        std::vector<std::pair<double, std::vector<double>>> visited;  // every point it priced
    };
    std::vector<double> optimise(std::vector<double> start, const std::vector<double>& strikes,
                                 const std::vector<double>& maturities, const std::vector<double>& underlyings,
                                 const std::vector<double>& domesticRates, const std::vector<double>& foreignRates,
                                 const std::vector<std::int32_t>& optionTypes, const CarrMadanSettings& settings,
                                 const std::vector<double>& midPrices, const std::vector<double>& weights,
                                 GlobalSearch& global);
    void buildFromQuotes(double spot, const Date& referenceDate, const std::vector<Date>& expiries,
                         const std::vector<double>& strikes, const std::vector<std::int32_t>& optionTypes,
                         const std::vector<double>& midPremiums, const std::vector<double>& bidPremiums,
                         const std::vector<double>& askPremiums, const std::vector<double>& domesticRates,
                         const std::vector<double>& foreignRates);
    static void checkQuoteSizes(std::size_t n, const std::vector<double>& strikes,
                                const std::vector<std::int32_t>& optionTypes, const std::vector<double>& midPremiums,
                                const std::vector<double>& bidPremiums, const std::vector<double>& askPremiums);

    std::int32_t m_assetClass = 2;
    CarrMadanSettings m_fftSettings;
    HestonCharacteristicTerms m_characteristicCache;
    HestonInput m_input;
    Parameters m_parameters;
    std::unique_ptr<ReplacingFile> m_traceStream;
    std::string m_tracePath;
};

} // namespace kez
