/*
 * Turns option quotes, or an FX volatility surface, into flat calibration inputs and simulates
 * price paths under the Heston stochastic-variance model. The constructors check that sizes agree
 * before they open the optional trace, so mismatched input fails without leaving a trace file. In
 * the filled m_input, index i stands for the same quote in every per-quote vector, and the type
 * code is 0 or 1 when the quotes come from dated lists or a surface. The path simulator does not
 * read m_input: it works from its arguments and falls back on the parameters stored by
 * SetParameters when it is given none. A trace that cannot be opened leaves the model usable, only
 * without a trace.
 */
#include "kez/vol/HestonModel.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/core/Currency.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <stdexcept>
#include <utility>

namespace kez {

namespace {

const char* const kSizeMismatch = "Input calibration data size not equal!";
const char* const kFxLabel = "Volatility: MarkData calibration(FX)";
const char* const kEquityLabel = "Volatility: MarkData calibration(Equity)";
const char* const kSurfaceLabel = "Volatility: FXVolSurface2(FX)";

// Most prices a simulation may hold per set of paths: beyond it the call would take gigabytes.
constexpr double kMaxSimulatedPrices = 5e7;

// Gives the label text for codes 1 to 4 and a null pointer for any other code. The caller must
// test for null before it builds a string from the result.
const char* assetClassName(std::int32_t code) {
    switch (code) {
    case 1: return "Forex";
    case 2: return "Equity";
    case 3: return "Future";
    case 4: return "Interest";
    default: return nullptr;
    }
}

// One continuously compounded zero rate per expiry, in the order of the expiries, so that the
// result lines up index by index with the quotes. An expiry that occurs twice is simply looked up
// twice.
std::vector<double> zeroRatesTo(const YieldCurve& curve, const std::vector<Date>& expiries) {
    std::vector<double> rates;
    rates.reserve(expiries.size());
    for (const Date& expiry : expiries)
        rates.push_back(curve.ZeroRate(expiry, DayCounter(DayCounter::NONE), true, Continuous));
    return rates;
}

// Standard normal deviates by the polar method over a 32-bit Mersenne Twister, the second deviate
// of each pair kept for the next draw. Written here so that a seed gives the same paths whatever
// the standard library.
class HestonPolarNormal {
public:
    explicit HestonPolarNormal(std::uint32_t seed) : m_generator(seed) {}

    // Each accepted pair (x, y) yields two deviates: y times mult is returned at once and x times
    // mult is kept for the next call. With x = 0.3 and y = -0.4, r2 is 0.25 and mult about 3.330,
    // so this call returns about -1.332 and the next about 0.999 without drawing. Changing which
    // one comes first would change every path for a given seed.
    double next() {
        if (m_saved) {
            m_saved = false;
            return m_savedValue;
        }
        double x, y, r2;
        // Points outside the unit circle are rejected because the method needs a uniform point
        // within it. The exact centre is rejected too, since r2 = 0 would put zero into the
        // logarithm and the division below.
        do {
            x = 2.0 * uniform() - 1.0;
            y = 2.0 * uniform() - 1.0;
            r2 = x * x + y * y;
        } while (r2 > 1.0 || r2 == 0.0);
        const double mult = std::sqrt(-2.0 * std::log(r2) / r2);
        m_savedValue = x * mult;
        m_saved = true;
        return y * mult;
    }

private:
    // A uniform in [0, 1) from two 32-bit draws, the first the low word.
    double uniform() {
        // The two draws stand in separate statements to fix their order. Within one expression the
        // compiler could evaluate them either way round, and a seed would no longer give one
        // definite sequence.
        const double low = static_cast<double>(m_generator());
        const double high = static_cast<double>(m_generator());
        const double u = (low + high * 4294967296.0) * (1.0 / 18446744073709551616.0);
        // The 64-bit sum is rounded to a double, so draws close to the top can round up to exactly
        // 1. The largest double below 1 is returned instead, which keeps the range half open.
        return u < 1.0 ? u : 0.99999999999999989;
    }

    std::mt19937 m_generator;
    // True while m_savedValue holds a deviate that has not been handed out yet. The value has no
    // meaning when this is false.
    bool m_saved = false;
    double m_savedValue = 0.0;
};

} // namespace

// Empties the vectors only: the spot and the asset class keep their values.
void HestonInput::clear() {
    maturities.clear();
    strikes.clear();
    optionTypes.clear();
    midPrices.clear();
    bidPrices.clear();
    askPrices.clear();
    domesticRates.clear();
    foreignRates.clear();
    underlyings.clear();
    lowerBounds.clear();
    upperBounds.clear();
    initialGuess.clear();
}

// Guards the unchecked indexing in buildFromQuotes, so it has to run first. The rate vectors are
// not tested here because the constructors build them from the same list of expiries.
void HestonModel::checkQuoteSizes(std::size_t n, const std::vector<double>& strikes,
                                  const std::vector<std::int32_t>& optionTypes,
                                  const std::vector<double>& midPremiums, const std::vector<double>& bidPremiums,
                                  const std::vector<double>& askPremiums) {
    if (strikes.size() != n || optionTypes.size() != n || midPremiums.size() != n || bidPremiums.size() != n ||
        askPremiums.size() != n)
        KEZ_FAIL_IN("kez::HestonModel::HestonModel", kSizeMismatch);
}

// Fills m_input from quotes whose sizes have already been checked. Quotes stay in the caller's
// order, neither sorted nor merged when they repeat. The parameter bounds and the initial guess
// are left untouched.
void HestonModel::buildFromQuotes(double spot, const Date& referenceDate, const std::vector<Date>& expiries,
                                  const std::vector<double>& strikes, const std::vector<std::int32_t>& optionTypes,
                                  const std::vector<double>& midPremiums, const std::vector<double>& bidPremiums,
                                  const std::vector<double>& askPremiums, const std::vector<double>& domesticRates,
                                  const std::vector<double>& foreignRates) {
    const std::size_t n = expiries.size();
    m_input.maturities.resize(n);
    m_input.optionTypes.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::int32_t days = expiries[i].SerialNumber() - referenceDate.SerialNumber();
        // Actual days over a fixed 365, whatever the year: 73 days give 0.2. The divisor is a
        // floating-point number, as an integer one would truncate the fraction.
        m_input.maturities[i] = days / 365.0;
        // Any nonzero code becomes 1, so that later code meets only 0 and 1.
        m_input.optionTypes[i] = optionTypes[i] != 0 ? 1 : 0;
    }
    m_input.domesticRates = domesticRates;
    m_input.foreignRates = foreignRates;
    m_assetClass = 2;
    m_input.assetClass = 2;
    m_input.spot = spot;
    m_input.underlyings.assign(n, spot);
    m_input.strikes = strikes;
    m_input.midPrices = midPremiums;
    m_input.bidPrices = bidPremiums;
    m_input.askPrices = askPremiums;
}

// Flat-rate form: the same two rates are repeated for every expiry, so the stored input has the
// same layout as when the rates come from curves.
HestonModel::HestonModel(double spot, const Date& referenceDate, double domesticRate, double foreignRate,
                         const std::vector<Date>& expiries, const std::vector<double>& strikes,
                         const std::vector<std::int32_t>& optionTypes, const std::vector<double>& midPremiums,
                         const std::vector<double>& bidPremiums, const std::vector<double>& askPremiums,
                         std::int32_t traceSwitch, const std::string& reportName, const std::string& reportFolder) {
    const std::size_t n = expiries.size();
    checkQuoteSizes(n, strikes, optionTypes, midPremiums, bidPremiums, askPremiums);
    OpenTrace(traceSwitch, reportName, reportFolder, kFxLabel);
    buildFromQuotes(spot, referenceDate, expiries, strikes, optionTypes, midPremiums, bidPremiums, askPremiums,
                    std::vector<double>(n, domesticRate), std::vector<double>(n, foreignRate));
}

HestonModel::HestonModel(double spot, const Date& referenceDate, const YieldCurve& domesticCurve,
                         const YieldCurve& foreignCurve, const std::vector<Date>& expiries,
                         const std::vector<double>& strikes, const std::vector<std::int32_t>& optionTypes,
                         const std::vector<double>& midPremiums, const std::vector<double>& bidPremiums,
                         const std::vector<double>& askPremiums, std::int32_t traceSwitch,
                         const std::string& reportName, const std::string& reportFolder) {
    // The order matters: sizes are checked, then both curves are read, and only then is the trace
    // opened. A curve that throws for one of the expiries therefore leaves no trace file behind.
    checkQuoteSizes(expiries.size(), strikes, optionTypes, midPremiums, bidPremiums, askPremiums);
    const std::vector<double> domestic = zeroRatesTo(domesticCurve, expiries);
    const std::vector<double> foreign = zeroRatesTo(foreignCurve, expiries);
    OpenTrace(traceSwitch, reportName, reportFolder, kFxLabel);
    buildFromQuotes(spot, referenceDate, expiries, strikes, optionTypes, midPremiums, bidPremiums, askPremiums,
                    domestic, foreign);
}

// Equity form: the dividend yield takes the place of the foreign rate, repeated for each quote. It
// then plays the same part as a foreign rate, lowering the drift of the underlying.
HestonModel::HestonModel(double spot, const Date& referenceDate, const YieldCurve& riskFreeCurve,
                         double dividendYield, const std::vector<Date>& expiries, const std::vector<double>& strikes,
                         const std::vector<std::int32_t>& optionTypes, const std::vector<double>& midPremiums,
                         const std::vector<double>& bidPremiums, const std::vector<double>& askPremiums,
                         std::int32_t traceSwitch, const std::string& reportName, const std::string& reportFolder) {
    const std::size_t n = expiries.size();
    checkQuoteSizes(n, strikes, optionTypes, midPremiums, bidPremiums, askPremiums);
    const std::vector<double> domestic = zeroRatesTo(riskFreeCurve, expiries);
    OpenTrace(traceSwitch, reportName, reportFolder, kEquityLabel);
    buildFromQuotes(spot, referenceDate, expiries, strikes, optionTypes, midPremiums, bidPremiums, askPremiums,
                    domestic, std::vector<double>(n, dividendYield));
}

// Picks the MID curve on each side and delegates, so the size check, the rate lookup and the trace
// all happen in the constructor for plain curves. That body must not be repeated here, or the
// trace would be opened twice.
HestonModel::HestonModel(double spot, const Date& referenceDate, const YieldCurve2& domesticCurve,
                         const YieldCurve2& foreignCurve, const std::vector<Date>& expiries,
                         const std::vector<double>& strikes, const std::vector<std::int32_t>& optionTypes,
                         const std::vector<double>& midPremiums, const std::vector<double>& bidPremiums,
                         const std::vector<double>& askPremiums, std::int32_t traceSwitch,
                         const std::string& reportName, const std::string& reportFolder)
    : HestonModel(spot, referenceDate, domesticCurve.GetCurve("MID"), foreignCurve.GetCurve("MID"), expiries,
                  strikes, optionTypes, midPremiums, bidPremiums, askPremiums, traceSwitch, reportName,
                  reportFolder) {}

HestonModel::HestonModel(double spot, const Date& referenceDate, const YieldCurve2& riskFreeCurve,
                         double dividendYield, const std::vector<Date>& expiries, const std::vector<double>& strikes,
                         const std::vector<std::int32_t>& optionTypes, const std::vector<double>& midPremiums,
                         const std::vector<double>& bidPremiums, const std::vector<double>& askPremiums,
                         std::int32_t traceSwitch, const std::string& reportName, const std::string& reportFolder)
    : HestonModel(spot, referenceDate, riskFreeCurve.GetCurve("MID"), dividendYield, expiries, strikes, optionTypes,
                  midPremiums, bidPremiums, askPremiums, traceSwitch, reportName, reportFolder) {}

// Prices every pillar of the surface with Black-Scholes from its bid, ask and mid volatilities,
// turning the surface into the premium quotes that the other constructors are given directly.
// Everything is collected in a local input, which is moved into the model at the very end.
HestonModel::HestonModel(const FXVolSurface2& surface, std::int32_t traceSwitch, const std::string& reportName,
                         const std::string& reportFolder) {
    const double spot = surface.GetSpot("MID");
    std::vector<double> domestic = surface.GetDomesticRates("MID");
    std::vector<double> foreign = surface.GetForeignRates("MID");
    // Volatilities per delta pillar (outer), then expiry; strikes per expiry (outer), then delta pillar.
    const std::vector<std::vector<double>> bidVols = surface.GetVolatilities("BID");
    const std::vector<std::vector<double>> askVols = surface.GetVolatilities("ASK");
    const std::vector<std::vector<double>> midVols = surface.GetVolatilities("MID");
    const std::vector<std::vector<double>> strikes = surface.GetStrikes();
    const std::vector<std::string>& deltas = surface.GetDeltaStrings();
    const std::pair<std::vector<double>, std::vector<double>> times = surface.GetTimes();
    const std::vector<double>& expiryTimes = times.first;
    const std::vector<double>& deliveryTimes = times.second;

    const std::size_t nExpiries = expiryTimes.size();
    const std::size_t nDeltas = deltas.size();
    // A surface whose tables disagree in shape would be read out of bounds.
    bool shapeOk = deliveryTimes.size() == nExpiries && domestic.size() == nExpiries &&
                   foreign.size() == nExpiries && strikes.size() == nExpiries && bidVols.size() == nDeltas &&
                   askVols.size() == nDeltas && midVols.size() == nDeltas;
    // Testing shapeOk in the loop condition stops the scan at the first mismatch. It also means
    // that the rows are indexed only after the outer sizes have been found right.
    for (std::size_t j = 0; shapeOk && j < nExpiries; ++j) shapeOk = strikes[j].size() == nDeltas;
    for (std::size_t k = 0; shapeOk && k < nDeltas; ++k)
        shapeOk = bidVols[k].size() == nExpiries && askVols[k].size() == nExpiries && midVols[k].size() == nExpiries;
    if (!shapeOk || surface.m_deliveryDates.size() != nExpiries)
        KEZ_FAIL_IN("kez::HestonModel::HestonModel", kSizeMismatch);
    // The surface's rates are money-market rates on each currency's day basis from the spot date to
    // delivery (its forward is spot x (1 + rd n / Bd) / (1 + rf n / Bf)); the premiums and the model
    // take continuous ones over the delivery time, so that they see the surface's own forward.
    const boost::shared_ptr<const FXForwardPointsCurve2>& points = surface.GetFXForwardPointsCurve2();
    if (!points) KEZ_FAIL_IN("kez::HestonModel::HestonModel", "the FX volatility surface has no forward-points curve");
    // The term currency supplies the domestic day basis and the base currency the foreign one.
    // Swapping them would distort both rates wherever the two currencies use different bases.
    const int domesticBasis = Currency::DayBasis(points->m_termCurrency);
    const int foreignBasis = Currency::DayBasis(points->m_baseCurrency);
    for (std::size_t j = 0; j < nExpiries; ++j) {
        const int days = surface.m_deliveryDates[j] - surface.GetSpotDate();
        // Without a positive day count and a positive delivery time there is no period to convert
        // over, and the division by time would break down. Such an expiry keeps its rates as the
        // surface gave them.
        if (days <= 0 || !(deliveryTimes[j] > 0.0)) continue;
        // Finds the continuous rate that gives the same growth to delivery as simple interest
        // does. With a rate of 0.05 over 90 days on a basis of 360 and a delivery time of 0.25,
        // growth is 1.0125 and the result is ln(1.0125) / 0.25, about 0.0497.
        const auto continuous = [&](double rate, int basis, const char* which) {
            const double growth = 1.0 + rate * days / basis;
            // Zero or negative growth has no logarithm and is reported as an error. A NaN rate is
            // deliberately let through this test and stays NaN in the result.
            if (!(growth > 0.0) && !std::isnan(growth))
                KEZ_FAIL_IN("kez::HestonModel::HestonModel", "the ", which, " money-market rate ", rate, " over ",
                            days, " days to delivery ", surface.m_deliveryDates[j],
                            " has no continuously compounded equivalent");
            return std::log(growth) / deliveryTimes[j];
        };
        domestic[j] = continuous(domestic[j], domesticBasis, "domestic");
        foreign[j] = continuous(foreign[j], foreignBasis, "foreign");
    }

    HestonInput input;
    const std::size_t n = nExpiries * nDeltas;
    input.maturities.reserve(n);
    input.strikes.reserve(n);
    input.optionTypes.reserve(n);
    input.bidPrices.reserve(n);
    input.askPrices.reserve(n);
    input.midPrices.reserve(n);
    input.domesticRates.reserve(n);
    input.foreignRates.reserve(n);
    // Flattens the surface with the expiry as outer and the delta pillar as inner index, so pillar
    // k of expiry j lands at j * nDeltas + k. With five pillars, the third pillar of the second
    // expiry is entry 1 * 5 + 2 = 7. All the pushes below must stay in step to keep the vectors
    // aligned.
    for (std::size_t j = 0; j < nExpiries; ++j) {
        // Two times are needed: T runs to expiry and is what gets stored as the maturity, while Td
        // runs to delivery. The rates were converted over Td, so they belong with that time and
        // not with T.
        const double T = expiryTimes[j], Td = deliveryTimes[j], rd = domestic[j], rf = foreign[j];
        for (std::size_t k = 0; k < nDeltas; ++k) {
            // A pillar whose label contains a capital C gets code 0, and any other label gets 1,
            // including one that names neither a call nor a put.
            const std::int32_t type = deltas[k].find('C') != std::string::npos ? 0 : 1;
            const double K = strikes[j][k];
            input.maturities.push_back(T);
            input.strikes.push_back(K);
            input.optionTypes.push_back(type);
            // The volatility tables are indexed pillar first and the strikes expiry first, hence
            // [k][j] here against [j][k] above.
            input.bidPrices.push_back(BSVanilla(type, K, bidVols[k][j], T, Td, rd, rf, spot).Price());
            input.askPrices.push_back(BSVanilla(type, K, askVols[k][j], T, Td, rd, rf, spot).Price());
            input.midPrices.push_back(BSVanilla(type, K, midVols[k][j], T, Td, rd, rf, spot).Price());
            input.domesticRates.push_back(rd);
            input.foreignRates.push_back(rf);
        }
    }
    input.spot = spot;
    input.underlyings.assign(n, spot);
    input.assetClass = 2;
    // The trace opens once the quotes are read, so that a surface that cannot be read leaves no trace file.
    OpenTrace(traceSwitch, reportName, reportFolder, kSurfaceLabel);
    m_input = std::move(input);
    m_assetClass = 2;
}

// Takes a ready-made input as it stands: unlike the other constructors, it converts neither the
// maturities nor the type codes. The copy is made before the checks, but a failed check abandons
// the construction, so no model with uneven vectors results.
HestonModel::HestonModel(const HestonInput& input, std::int32_t traceSwitch, const std::string& reportName,
                         const std::string& reportFolder)
    : m_input(input) {
    const std::size_t n = input.maturities.size();
    if (input.strikes.size() != n || input.optionTypes.size() != n || input.midPrices.size() != n ||
        input.bidPrices.size() != n || input.askPrices.size() != n || input.domesticRates.size() != n ||
        input.foreignRates.size() != n || input.underlyings.size() != n)
        KEZ_FAIL(kSizeMismatch);
    // An empty vector means that no bounds were given. Otherwise there must be one bound for each
    // of the five model parameters.
    const auto boundsOk = [](const std::vector<double>& b) { return b.empty() || b.size() == 5; };
    if (!boundsOk(input.lowerBounds) || !boundsOk(input.upperBounds))
        KEZ_FAIL("Heston parameter bounds must be empty or hold five values (lower ", input.lowerBounds.size(),
                 ", upper ", input.upperBounds.size(), ")");
    const char* name = assetClassName(input.assetClass);
    if (name == nullptr) KEZ_FAIL("unknow asset class!");
    OpenTrace(traceSwitch, reportName, reportFolder, std::string("Model: Heston\nAssetClass: ") + name);
}

HestonModel::~HestonModel() = default;

// False when tracing was switched off as well as when opening the trace was refused or failed.
// Construction does not report those cases, so this is how a caller can tell.
bool HestonModel::IsTraceOpen() const { return m_traceStream != nullptr && m_traceStream->is_open(); }

// The path built here looks like a file name, but OpenTraceFile uses it as a folder and puts a
// time-stamped file inside. For folder "out" and name "run" the trace goes into
// "out/run_LocalVol.md/". When tracing is off, m_tracePath keeps the path built here.
void HestonModel::OpenTrace(std::int32_t traceSwitch, const std::string& name, const std::string& folder,
                            const std::string& label) {
    // The name becomes a folder below the caller's: it must not lead out of it, trace or not.
    checkFileNamePart(name, "HestonModel: reportName");
    m_tracePath = folder + "/" + name + "_LocalVol.md";
    OpenTraceFile(traceSwitch, m_tracePath, label);
}

void HestonModel::OpenTraceFile(std::int32_t traceSwitch, const std::string& path, const std::string& label) {
    // Zero switches the trace on and any other value switches it off, the reverse of the usual
    // flag.
    if (traceSwitch != 0) return;
    try {
        // A ".." component could lead the trace out of the folder the caller named.
        if (MUtilsSystem::hasParentComponent(path)) return;
        // A working copy is needed because path can refer to m_tracePath itself, which is
        // overwritten further down.
        std::string folder = path;
        // A path without any separator names no folder, so its text is dropped and a dated default
        // directory is used. Otherwise a closing separator is added where there is none, since the
        // file name is appended directly.
        if (folder.empty() || folder.find_first_of("/\\") == std::string::npos) {
            folder = MUtilsSystem::getDatedDirectory("data/vAdovaz/");
        } else if (folder.back() != '/' && folder.back() != '\\') {
            folder += "/";
        }
        // The folder the name gives lies in the caller's folder: a link planted under that name would
        // take the trace elsewhere.
        std::error_code ec;
        // The closing separator is cut off because a path that ends in one can resolve to the
        // link's target instead of the link itself. A folder that does not exist yet is not a link
        // and passes on to be created; the error code overload reports it without throwing.
        if (std::filesystem::is_symlink(std::filesystem::symlink_status(folder.substr(0, folder.size() - 1), ec)))
            return;
        if (!ensureDirectory(folder)) return;
        const std::string file = folder + MUtilsSystem::getTimeStamp() + "_LocalVol" + ".md";
        // Put in place at once, so that the trace can be read while it grows; a link planted under the
        // name is replaced, not followed.
        auto stream = std::make_unique<ReplacingFile>();
        // The stream is still local here, so a failed open leaves m_traceStream empty and
        // m_tracePath unchanged.
        if (!stream->open(file, ReplacingFile::Placement::AtOnce)) return;
        m_traceStream = std::move(stream);
        m_tracePath = file;
        *m_traceStream << "\n" << std::flush;
        *m_traceStream << label << "\n" << std::flush;
    } catch (...) {
        // A trace is a convenience: a model whose trace cannot be written is built without one.
        m_traceStream.reset();
    }
}

// Expects exactly five values in the order kappa, theta, sigma, rho and the initial volatility.
// Everything is checked before the assignment, so a rejected call leaves the earlier parameters in
// force.
void HestonModel::SetParameters(const Parameters& parameters) {
    if (parameters.size() != 5) KEZ_FAIL("Heston Parameter size should be 5!");
    const double kappa = parameters[0], theta = parameters[1], sigma = parameters[2], rho = parameters[3];
    const double s = parameters[4];
    // The comparisons are negated so that NaN, for which every comparison is false, is rejected
    // too. Infinity would pass the lower limits and needs its own test, except for rho, which is
    // already bounded on both sides.
    if (!(kappa >= 0.0) || !(theta >= 0.0) || !(sigma >= 0.0) || !(std::fabs(rho) <= 1.0) || !(s >= 0.0) ||
        !std::isfinite(kappa) || !std::isfinite(theta) || !std::isfinite(sigma) || !std::isfinite(s))
        throw std::invalid_argument("One or more of the Heston Parameters are incorrectly defined.");
    m_parameters = parameters;
}

// Draws a fresh seed from the system, so repeated calls normally give different paths. Use the
// overload with a seed when a run has to be reproducible.
HestonPaths HestonModel::HestStockPathSimulator(double spot, double horizon, double domesticRate, double foreignRate,
                                                std::int32_t steps, std::int32_t paths, Parameters parameters) const {
    return HestStockPathSimulator(spot, horizon, domesticRate, foreignRate, steps, paths, std::move(parameters),
                                  std::random_device{}());
}

// Builds each path together with an antithetic twin that uses the same normals with opposite
// signs. Row p of both results belongs to one pair and holds steps + 1 prices, beginning with the
// spot. For a given seed and number of steps, asking for more paths leaves the earlier ones
// unchanged.
HestonPaths HestonModel::HestStockPathSimulator(double spot, double horizon, double domesticRate, double foreignRate,
                                                std::int32_t steps, std::int32_t paths, Parameters parameters,
                                                std::uint32_t seed) const {
    // An empty argument means the stored parameters. Here a longer vector is accepted and the
    // values after the fifth are ignored, whereas SetParameters insists on exactly five.
    if (parameters.empty()) parameters = m_parameters;
    if (parameters.size() < 5) KEZ_FAIL("Heston Parameter size should be 5!");
    const double kappa = parameters[0], theta = parameters[1], sigma = parameters[2], rho = parameters[3];
    const double s = parameters[4];
    // NaN fails these tests too: a NaN parameter would give NaN paths without saying why.
    if (!(kappa >= 0.0) || !(theta >= 0.0) || !(sigma >= 0.0) || !(std::fabs(rho) <= 1.0) || !(s >= 0.0))
        throw std::invalid_argument("One or more of the Heston Parameters are incorrectly defined.");
    if (!(horizon >= 0.0)) throw std::invalid_argument("HestStockPathSimulator: the horizon must not be negative");
    if (steps < 0 || paths < 0)
        throw std::invalid_argument("HestStockPathSimulator: the numbers of steps and paths must not be negative");
    // The product is formed in double because it could overflow 32-bit integers. 100000 paths of
    // 499 steps make exactly 5e7 prices and are accepted, while 500 steps make 5.01e7 and are
    // refused. The limit must be tested before the vectors below are allocated, and it applies to
    // each of the two sets separately.
    if (static_cast<double>(paths) * (static_cast<double>(steps) + 1.0) > kMaxSimulatedPrices)
        throw std::invalid_argument("HestStockPathSimulator: paths x (steps + 1) must not exceed 5e7");

    HestonPaths result;
    result.paths.assign(static_cast<std::size_t>(paths), std::vector<double>(static_cast<std::size_t>(steps) + 1));
    result.antitheticPaths.assign(static_cast<std::size_t>(paths),
                                  std::vector<double>(static_cast<std::size_t>(steps) + 1));
    if (paths == 0) return result;

    HestonPolarNormal normal(seed);
    // With zero steps there is nothing to divide by, and each path consists of the spot alone.
    const double dt = steps > 0 ? horizon / steps : 0.0;
    const double sqrtDt = std::sqrt(dt);
    const double carry = domesticRate - foreignRate;
    // Weight of the independent normal, chosen so that w below has unit variance and correlation
    // rho with z1. For rho = 0.6 it is 0.8, and 0.64 + 0.36 = 1.
    const double rhoBar = std::sqrt(std::max(0.0, 1.0 - rho * rho));
    const double milstein = sigma * sigma * dt / 4.0;
    // The fifth parameter is a volatility, while the recursion runs on variance: 0.2 starts it at
    // 0.04.
    const double v0 = s * s;
    // Draws run path by path and step by step (Z1, then Z2), so each path is built as it is drawn.
    for (std::size_t p = 0; p < static_cast<std::size_t>(paths); ++p) {
        std::vector<double>& path = result.paths[p];
        std::vector<double>& twin = result.antitheticPaths[p];
        path[0] = spot;
        twin[0] = spot;
        // All four running values restart for each path, but the generator does not, so the paths
        // use successive parts of one random sequence.
        double V = v0, Va = v0, S = spot, Sa = spot;
        for (std::size_t k = 0; k < static_cast<std::size_t>(steps); ++k) {
            // Each step takes exactly two deviates, so z1 and z2 always come from the same polar
            // pair. An extra draw anywhere in the loop would shift every later value for a given
            // seed.
            const double z1 = normal.next();
            const double z2 = normal.next();
            // z1 drives the price and w the variance, which is how rho links the two.
            const double w = rhoBar * z2 + rho * z1;
            // V and Va may go below zero and are carried on unfloored; only the copies used in the
            // drifts and square roots are floored. At V = -0.001 the price moves by the carry
            // alone for that step, and the variance gets no random term but the correction.
            const double Vp = std::max(V, 0.0), Vap = std::max(Va, 0.0);
            const double sqrtV = std::sqrt(Vp), sqrtVa = std::sqrt(Vap);
            // Milstein step of the variance: the correction sigma^2 dt / 4 (W^2 - 1) has mean zero; the
            // drifts use the floored variance (full truncation).
            const double correction = milstein * (w * w - 1.0);
            // With kappa 2, theta 0.04, sigma 0.3, dt 0.01 and w = 1, a variance of 0.04 has no
            // drift and no correction. It moves by 0.3 * 0.2 * 0.1 = 0.006, to 0.046 here and to
            // 0.034 in the twin.
            const double nextV = V + kappa * (theta - Vp) * dt + sigma * sqrtV * w * sqrtDt + correction;
            const double nextVa = Va + kappa * (theta - Vap) * dt - sigma * sqrtVa * w * sqrtDt + correction;
            // The step is taken in the logarithm, so a positive spot cannot turn negative. Half
            // the variance is subtracted so that the expected growth over the step equals the
            // carry. Both price updates use the variance from the start of the step, not nextV or
            // nextVa.
            S *= std::exp((carry - Vp / 2.0) * dt + sqrtV * z1 * sqrtDt);
            Sa *= std::exp((carry - Vap / 2.0) * dt - sqrtVa * z1 * sqrtDt);
            V = nextV;
            Va = nextVa;
            path[k + 1] = S;
            twin[k + 1] = Sa;
        }
    }
    return result;
}

} // namespace kez
