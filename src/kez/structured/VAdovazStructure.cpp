/*
 * Prices a scripted structure and derives its Greeks by repricing it with shifted inputs. The
 * constructors store the market data and turn event and fixing dates into integer day numbers;
 * Price runs the member pricer on them, keeps its results and applies the sign of the direction.
 * DeltaPrice maps a named bump to changed copies of the inputs and passes them to greekRun, which
 * uses a fresh pricer on the Greek seed, and the Greeks combine those values into finite
 * differences. GetBasePrice supplies the unbumped value from a cache that Price also fills when
 * its settings match the Greek settings. SetPricingConfig replaces the seeds and run settings, so
 * it has to precede the pricing it is meant to affect.
 */
#include "kez/structured/VAdovazStructure.hpp"

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/math/BarrierSigmaDistance.hpp"
#include "kez/structured/PricingConfig.hpp"
#include "kez/structured/ScriptRunMode.hpp"
#include "kez/vol/LocalVol.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <random>
#include <stdexcept>

namespace kez {

namespace {

// These names go to the error macro. greekRun takes one as an argument, so that a failed repricing
// is reported under its caller.
constexpr const char* kVAdovazCtor = "kez::VAdovazStructure::VAdovazStructure";
constexpr const char* kVAdovazDeltaPrice = "kez::VAdovazStructure::DeltaPrice";
constexpr const char* kVAdovazBasePrice = "kez::VAdovazStructure::GetBasePrice";
// One day as a fraction of a 365-day year, compared with a time to expiry in the structure's own
// day count. With one day left an Act/360 count gives 1/360 = 0.00278, above this 0.00274, so the
// day still counts as whole.
constexpr double kVAdovazOneDay = 1.0 / 365.0;

// strftime returns 0 when the text does not fit the buffer, and the result is then an empty
// string; a longer format needs a larger buffer. localtime_r fills the local struct, not the
// static one that localtime shares between threads.
std::string vadovazLocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// Wall-clock time, used to tell the trace names of successive runs apart. It follows adjustments
// of the system clock, so it is no measure of elapsed time.
long long vadovazMicroseconds() {
    return std::chrono::duration_cast<std::chrono::microseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Fixed notation for trace names: 0.0001 gives "0.000100", and a bump below half a millionth shows
// as zero. snprintf cuts a text longer than the buffer instead of overrunning it.
std::string vadovazSixDecimals(double x) {
    char text[64];
    std::snprintf(text, sizeof text, "%.6f", x);
    return text;
}

// Case does not matter, and any other text, the empty one included, counts as not quasi-random.
// The cache key stores this flag and not the text, so "qmc" and "Sobol" compare equal there.
bool vadovazQuasiRandom(const std::string& source) {
    std::string upper = toUpper(source);
    return upper == "QMC" || upper == "SOBOL";
}

// Standard normals from the Mersenne twister by the polar method, written here so that the draws
// do not depend on the standard library's distribution.
class VAdovazPolarNormal {
public:
    explicit VAdovazPolarNormal(std::uint32_t seed) : m_engine(seed) {}
    // Each accepted point gives two independent normals: one is returned and the other kept for
    // the next call. For example u = 0.6, v = 0.5 give s = 0.61 and f = 1.273, so this call
    // returns 0.764 and the next one 0.637.
    double operator()() {
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
        double u, v, s;
        // Points outside the unit circle are drawn again, since the logarithm would be positive
        // and the root undefined; s = 0 would take the logarithm of zero and divide by it. About
        // 79% of the points pass.
        do {
            u = 2.0 * uniform() - 1.0;
            v = 2.0 * uniform() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        m_spare = v * f;
        m_hasSpare = true;
        return u * f;
    }

private:
    // [0, 1) from 53 random bits.
    double uniform() {
        // The first draw gives the upper 27 bits and the second the lower 26, joined by the factor
        // 2^26 and divided by 2^53. The largest numerator is 2^53 - 1, so the result stays below
        // 1. The two initialisers run in order; as operands of one expression the draws could be
        // swapped by the compiler.
        const std::uint64_t hi = m_engine() >> 5, lo = m_engine() >> 6;
        return (static_cast<double>(hi) * 67108864.0 + static_cast<double>(lo)) / 9007199254740992.0;
    }
    std::mt19937 m_engine;
    double m_spare = 0.0;
    bool m_hasSpare = false;
};

} // namespace

// ---------------------------------------------------------------- construction

std::int32_t VAdovazStructure::dayNumber(const Date& date) {
    // Anchored so that 1 January 1901 is day 367, whatever origin the Date class gives its serial
    // numbers; 2 January 1901 is 368. The static is computed once, on the first call.
    static const std::int32_t firstSerial = Date(1, 1, 1901).SerialNumber();
    return date.SerialNumber() - firstSerial + 367;
}

// Exact inverse of dayNumber. Events and fixings are stored through the one and handed to the
// pricer through the other, so the constant 367 must be the same in both.
Date VAdovazStructure::dateOfDayNumber(std::int32_t dayNumber) {
    static const std::int32_t firstSerial = Date(1, 1, 1901).SerialNumber();
    return Date(dayNumber - 367 + firstSerial);
}

// Brings the path count to a whole thousand from 1,000 to 1,000,000. The sum is taken in 64 bits,
// because adding 500 to a count near the 32-bit limit would overflow.
std::int32_t VAdovazStructure::roundedSimulations(std::int32_t n) {
    // A negative count would reach the pricer as a huge unsigned one.
    if (n < 0)
        KEZ_FAIL_IN(kVAdovazCtor, "Number of simulations must be positive");
    // Halves away from zero: 1500 gives 2000, 2500 gives 3000.
    std::int64_t m = (static_cast<std::int64_t>(n) + 500) / 1000 * 1000;
    // Counts from 0 to 499 round down to zero, which would leave nothing to average, so they
    // become 1000.
    if (m == 0)
        m = 1000;
    // The cap also ensures that the narrowing below keeps the value: 1,200,000 becomes 1,000,000.
    if (m > 1000000)
        m = 1000000;
    return static_cast<std::int32_t>(m);
}

// Sets what both constructors share. The model type, its parameters, the rates, the volatility and
// the asset type are left to the caller, which must set them before any pricing.
void VAdovazStructure::initCommon(const Date& referenceDate, double spot, const Date& startDate,
                                  const Date& expiryDate, const std::map<Date, std::string>& events,
                                  const Date& premiumDate, std::int32_t logLevel, double notional,
                                  std::int32_t numSimulations, std::int32_t direction, double discountRate,
                                  const DayCounter& dayCounter, const std::map<Date, double>& fixings) {
    // NaN instead of zero, so that a base price used before one has been stored would show in the
    // result and not pass for a real value.
    m_cachedBasePrice = std::numeric_limits<double>::quiet_NaN();
    // Every Greek is the signed change of the value by repricing, as the product class gives: the
    // older reading of |Price| turned the Greeks of a structure of negative value the wrong way.
    m_greeksFollowValue = true;
    m_direction = direction;
    m_spot = spot;
    m_referenceDate = referenceDate;
    m_startDate = startDate;
    m_premiumDate = premiumDate;
    m_expiryDate = expiryDate;
    m_logLevel = logLevel;
    m_notional = notional;
    m_discountRate = discountRate;
    m_dayCounter = dayCounter;
    m_referenceDay = dayNumber(referenceDate);
    // Needs m_dayCounter from the lines above. This is the life left from the reference date, on
    // which the Greeks decide whether they return zero; AnnualizedPrice measures from the start
    // date instead.
    m_timeToExpiry = m_dayCounter.YearFraction(referenceDate, expiryDate);
    // Local time to the second. The traces of Price and DeltaPrice add microseconds to it, because
    // many runs of one structure can fall within a second.
    m_uniqueId = vadovazLocalTime("%Y%m%d%H%M%S");
    m_traceDirectory = "data/vAdovaz/" + vadovazLocalTime("%Y%m%d");
    // The integer keys stay fixed while a time bump moves only the valuation day. emplace would
    // keep the first of two equal keys, but dayNumber is a plain shift, so dates with different
    // serial numbers keep separate entries.
    for (const auto& [date, text] : events)
        m_events.emplace(dayNumber(date), text);
    for (const auto& [date, value] : fixings)
        m_fixings.emplace(dayNumber(date), value);
    m_numSimulations = roundedSimulations(numSimulations);
}

// Takes the market as plain numbers and leaves m_localVol null. bumpedParams then scales the raw
// parameters itself, and DistanceToBarrierSigma fails for models 3 and 4.
VAdovazStructure::VAdovazStructure(const Date& referenceDate, double spot, const Date& startDate,
                                   const Date& expiryDate, std::map<Date, std::string> events,
                                   std::int32_t modelType, double riskFreeRate, double underlyingRate,
                                   const Date& premiumDate, double notional, std::int32_t numSimulations,
                                   double volatility, std::vector<double> modelParams, std::int32_t logLevel,
                                   std::int32_t direction, double discountRate, const DayCounter& dayCounter,
                                   std::int32_t assetType, std::map<Date, double> fixings) {
    // Written as a negation so that a NaN volatility fails too. The rate is refused only when it
    // is exactly 999.0; models 3 and 4 skip this check.
    if ((modelType == 1 || modelType == 2) && (!(volatility > 0.0) || riskFreeRate == 999.0))
        KEZ_FAIL_IN(kVAdovazCtor, "Valid Volatility and RiskfreeRate required for BlackSchole/Bachelier!");
    // A lower bound, despite the wording of the message: a longer vector passes, and bumpedParams
    // scales its first six entries.
    if (modelType == 4 && modelParams.size() < 6)
        KEZ_FAIL_IN(kVAdovazCtor, "Dupire Parameter size should be 6!");
    // Five are needed because bumpedParams changes the entry at index 4.
    if (modelType == 3 && modelParams.size() < 5)
        KEZ_FAIL_IN(kVAdovazCtor, "Heston Parameter size should be 5!");
    initCommon(referenceDate, spot, startDate, expiryDate, events, premiumDate, logLevel, notional, numSimulations,
               direction, discountRate, dayCounter, fixings);
    m_modelParams = std::move(modelParams);
    m_modelType = modelType;
    m_riskFreeRate = riskFreeRate;
    m_underlyingRate = underlyingRate;
    m_volatility = volatility;
    m_assetType = assetType;
}

VAdovazStructure::VAdovazStructure(const Date& referenceDate, double spot, const Date& startDate,
                                   const Date& expiryDate, std::map<Date, std::string> events, LocalVol localVol,
                                   const Date& premiumDate, std::int32_t logLevel, double notional,
                                   std::int32_t numSimulations, std::int32_t direction, double discountRate,
                                   const DayCounter& dayCounter, std::map<Date, double> fixings) {
    initCommon(referenceDate, spot, startDate, expiryDate, events, premiumDate, logLevel, notional, numSimulations,
               direction, discountRate, dayCounter, fixings);
    m_localVol = boost::make_shared<LocalVol>(std::move(localVol));
    // From here on the values are read through m_localVol, because the argument has been moved
    // from.
    m_assetType = m_localVol->GetAssetClass();
    m_modelParams = m_localVol->Parameters();
    // Every type other than 3 is treated as model 4, so this constructor cannot yield model 1 or
    // 2.
    m_modelType = m_localVol->GetModelType() == 3 ? 3 : 4;
    // Both rates are read once, at the expiry date, and serve as flat rates in every later pricing
    // and in the bumps.
    m_riskFreeRate = m_localVol->GetRiskFreeRate(expiryDate, false);
    m_underlyingRate = m_localVol->GetUnderlyingRate(expiryDate, false);
    // Volatility bumps of models 3 and 4 go through the parameters, so this value is never shifted
    // for them; it is still passed to the pricer.
    m_volatility = 1.0;
}

VAdovazStructure::~VAdovazStructure() = default;

// Leaves the cached base price in place: GetBasePrice compares the stored key with the current
// settings and reprices when they differ.
void VAdovazStructure::SetPricingConfig(const PricingConfig& config) {
    m_fuzzy = config.m_fuzzy;
    m_fuzzyEpsilon = config.m_fuzzyEpsilon;
    m_skipDomains = config.m_skipDomains;
    m_compile = config.m_compile;
    m_seed = static_cast<std::int32_t>(config.m_seed);
    m_randomSource = config.m_randomSource;
    m_greekRandomSource = config.m_randomSource;
    // Seed 7 gives 7 for Price and 10007 for the Greeks, so their keys differ and Price does not
    // fill the base-price cache. Seed 0 gives 12345 here, and the keys read a zero seed as 12345
    // too, so in that case the two can share a price.
    m_greekSeed = config.m_seed != 0 ? static_cast<std::int32_t>(config.m_seed + 10000u) : 12345;
    // An empty or unknown level keeps the one already set. Lower numbers log more, and 0 marks a
    // run as traced in the key that Price builds.
    if (!config.m_logLevel.empty()) {
        std::string level = config.m_logLevel;
        // The cast to unsigned char is needed because tolower is undefined for negative values
        // other than EOF, which a plain char can hold for non-ASCII text.
        for (char& c : level)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (level == "off")
            m_logLevel = 6;
        else if (level == "error")
            m_logLevel = 4;
        else if (level == "info")
            m_logLevel = 2;
        else if (level == "debug")
            m_logLevel = 1;
        else if (level == "trace")
            m_logLevel = 0;
    }
}

// ---------------------------------------------------------------- pricing

std::int32_t VAdovazStructure::DaysPerYear() const {
    // Day basis for Price alone; the Greek runs use 365 whatever the convention. With a basis of
    // 252 or 360 the keys therefore differ, and GetBasePrice runs its own simulation.
    switch (m_dayCounter.convention()) {
    case DayCounter::Act252:
        return 252;
    case DayCounter::Act365Fixed:
        return 365;
    case DayCounter::Act360:
        return 360;
    default:
        // For the other conventions the asset type decides: 2 and 3 give 365, the rest 360.
        return m_assetType == 2 || m_assetType == 3 ? 365 : 360;
    }
}

// Rebuilds the date-keyed map the pricer takes, afresh for each run. The day numbers come out in
// ascending order, so the hint at the end makes each insertion cheap; a wrong hint would cost
// time, not correctness.
std::map<Date, std::string> VAdovazStructure::eventsByDate() const {
    std::map<Date, std::string> events;
    for (const auto& [day, text] : m_events)
        events.emplace_hint(events.end(), dateOfDayNumber(day), text);
    return events;
}

// Built like eventsByDate. The fixings keep their own dates when a time bump moves the valuation
// day.
std::map<Date, double> VAdovazStructure::fixingsByDate() const {
    std::map<Date, double> fixings;
    for (const auto& [day, value] : m_fixings)
        fixings.emplace_hint(fixings.end(), dateOfDayNumber(day), value);
    return fixings;
}

// The settings under which greekRun works, in the form that Price and GetBasePrice compare. A new
// setting that changes the simulated value has to be added to the key here and in Price, or a base
// price from other settings would be reused.
VAdovazStructure::BasePriceKey VAdovazStructure::greekKey() const {
    BasePriceKey key;
    key.modelType = m_modelType;
    // Price makes the same substitution in its key, so a seed of 0 and one of 12345 count as
    // equal.
    key.seed = m_greekSeed == 0 ? 12345 : m_greekSeed;
    // Must agree with the day basis that greekRun passes to the pricer.
    key.daysPerYear = 365;
    key.quasiRandom = vadovazQuasiRandom(m_greekRandomSource);
    key.fuzzy = m_fuzzy;
    key.skipDomains = m_skipDomains;
    key.compile = m_compile;
    key.traced = false; // the repricings run untraced
    key.fuzzyEpsilon = m_fuzzyEpsilon;
    return key;
}

// Runs the full simulation on each call; the cache filled at the end serves GetBasePrice and is
// not consulted here. The model is an argument, so a caller can price under another one than
// m_modelType.
double VAdovazStructure::Price(std::int32_t modelType, bool inAmount) {
    const std::int32_t runMode = getScriptRunMode();
    // On the expiry date itself the value is already zero. The pricer is not run, so this call
    // puts nothing into m_results.
    if (m_referenceDate.SerialNumber() >= m_expiryDate.SerialNumber())
        return 0.0;
    const std::int32_t daysPerYear = DaysPerYear();
    const std::string traceName = m_uniqueId + "_price_" + std::to_string(vadovazMicroseconds());
    m_results = m_pricer.Price(dateOfDayNumber(m_referenceDay), m_spot, m_volatility, m_riskFreeRate,
                               m_underlyingRate, modelType, eventsByDate(),
                               static_cast<std::uint32_t>(m_numSimulations), m_seed, m_fuzzy, m_fuzzyEpsilon,
                               m_skipDomains, m_compile, runMode, m_logLevel, m_modelParams, traceName,
                               m_traceDirectory, m_discountRate, fixingsByDate(), daysPerYear, m_randomSource,
                               true);
    // Looked up with find, because operator[] would insert a zero and a script without this result
    // would pass as worth nothing.
    const auto opt = m_results.find("OPT");
    if (opt == m_results.end())
        KEZ_FAIL_IN("kez::VAdovazStructure::Price", "not find result!");
    // The direction flips the sign of the script's value: direction 1, a result of 50 and a
    // notional of 1000 give an amount of -50, or -0.05 per unit of notional.
    const double amount = -m_direction * opt->second;
    const double result = inAmount ? amount : amount / m_notional;

    // The base price of the Greeks must come from the Greeks' own settings: a price on another
    // seed, day basis, random source or time grid (a traced run steps Black-Scholes daily, the
    // repricings step from event to event) differs from their repricings by simulation noise,
    // which Theta takes whole and the second differences divide by the squared bump.
    BasePriceKey key;
    // The argument and not m_modelType, so a price asked for under another model is not taken as
    // the base of the Greeks.
    key.modelType = modelType;
    key.seed = m_seed == 0 ? 12345 : m_seed;
    key.daysPerYear = daysPerYear;
    key.quasiRandom = vadovazQuasiRandom(m_randomSource);
    key.fuzzy = m_fuzzy;
    key.skipDomains = m_skipDomains;
    key.compile = m_compile;
    // At log level 0 this is true while greekKey has false, so a traced price does not enter the
    // cache.
    key.traced = m_logLevel == 0;
    key.fuzzyEpsilon = m_fuzzyEpsilon;
    if (key == greekKey()) {
        // Stored with its sign and before level() is applied, as GetBasePrice also stores it. The
        // unit and the path count are kept beside it, because they are not part of the key.
        m_cachedBasePrice = result;
        m_cacheValid = true;
        m_cachedInAmount = inAmount;
        m_cachedNumSimulations = m_numSimulations;
        m_cachedKey = key;
    }
    return result;
}

// Divides the amount by the whole life from start to expiry and by the notional. An amount of -50
// over half a year on a notional of 1000 gives 0.1; the absolute value drops the sign of the
// direction.
double VAdovazStructure::AnnualizedPrice() {
    const double fraction = m_dayCounter.YearFraction(m_startDate, m_expiryDate);
    return std::abs(Price(m_modelType, true) / fraction / m_notional);
}

// Every call runs Price again, so reading several variables costs as many simulations. The name is
// matched in upper case, and one that is not found gives NaN instead of an exception.
double VAdovazStructure::ResultByVariable(const std::string& name) {
    Price(m_modelType, true);
    const auto found = m_results.find(toUpper(name));
    return found == m_results.end() ? std::numeric_limits<double>::quiet_NaN() : found->second;
}

// Reads the member pricer, which Price runs. The Greek repricings use pricers of their own and so
// leave these names and values as they were.
std::vector<std::string> VAdovazStructure::CollectedVariableNames() const {
    std::vector<std::string> names;
    for (const auto& entry : m_pricer.pathValues())
        names.push_back(entry.first);
    return names;
}

// Unlike ResultByVariable this does not price first, so Price has to be called before it. An
// unknown name gives an empty vector, and a known one a copy.
std::vector<double> VAdovazStructure::CollectedValues(const std::string& name) const {
    const auto found = m_pricer.pathValues().find(toUpper(name));
    return found == m_pricer.pathValues().end() ? std::vector<double>{} : found->second;
}

// ---------------------------------------------------------------- traces

bool VAdovazStructure::isAcceptedTraceDirectory(const std::string& path) {
    // The ranges are spelled out because isalnum depends on the locale and could let other
    // characters through.
    const auto word = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    };
    // "/data/trace-1" passes. "/data//x" fails on the empty component, and "/data/../x" on the
    // dot, which is not among the accepted characters.
    if (!path.empty() && path[0] == '/') {
        // "/" then components of word characters and hyphens, each non-empty.
        std::size_t length = 0;
        for (std::size_t i = 1; i < path.size(); ++i) {
            if (path[i] == '/') {
                if (length == 0)
                    return false;
                length = 0;
            } else if (word(path[i])) {
                ++length;
            } else {
                return false;
            }
        }
        // Refuses "/" alone and a path that ends in a separator, since both leave the last
        // component empty.
        return length > 0;
    }
    // A drive letter, ":\" and one level of characters that no drive path allows in a name (nor a
    // line break, which the pattern's "." does not take).
    if (path.size() < 4 || !std::isalpha(static_cast<unsigned char>(path[0])) ||
        static_cast<unsigned char>(path[0]) > 127 || path[1] != ':' || path[2] != '\\')
        return false;
    // "D:\traces" passes, while a second backslash, as in "D:\a\b", is refused. The length check
    // above ensures at least one character after the drive prefix.
    for (std::size_t i = 3; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '<' || c == '>' || c == ':' || c == '"' || c == '/' || c == '\\' || c == '|' || c == '?' ||
            c == '*' || c == '\n' || c == '\r')
            return false;
    }
    return true;
}

// Applies to folders given by a caller; the default set at construction is a relative path and
// does not go through this check. On failure the earlier folder stays in force.
void VAdovazStructure::SetTraceDirectory(const std::string& path) {
    // A folder refused in silence would send the trace under the working directory instead.
    if (!isAcceptedTraceDirectory(path))
        throw std::invalid_argument("SetTraceDirectory: the trace folder \"" + path +
                                    "\" is not taken: give an absolute path whose names hold only ASCII letters, "
                                    "digits, '_' and '-' (\"/data/trace-1\" or \"D:\\\\traces\"); the "
                                    "trace folder stays \"" +
                                    m_traceDirectory + "\"");
    m_traceDirectory = path;
}

// Only builds the name: it neither creates the file nor checks that one exists.
std::string VAdovazStructure::GetTraceFileName() const {
    if (m_traceDirectory.empty() || m_uniqueId.empty())
        return std::string();
    return m_traceDirectory + "/" + m_uniqueId + "_vadovaz.md";
}

// ---------------------------------------------------------------- repricing

std::int32_t structureRepricingPaths(std::int32_t structurePaths, std::int32_t defaultPaths) {
    // The environment variable overrides the structure's own count and is not rounded to
    // thousands. Text without a leading number, or a value below 1, gives the default and not the
    // structure's count. Parsing stops at the first character that is not a digit, so "5000x" is
    // read as 5000.
    if (const char* text = std::getenv("KEZ_SDP_NUMSIMULATION")) {
        errno = 0;
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (end == text || value < 1)
            return defaultPaths;
        // strtol returns the largest long on overflow, so a number too long to represent ends at
        // the 32-bit limit as well.
        return value > INT32_MAX ? INT32_MAX : static_cast<std::int32_t>(value);
    }
    return structurePaths >= 1 ? structurePaths : defaultPaths;
}

// Each run has its own pricer, so m_results and the collected path values still belong to the last
// Price. All runs draw on the same Greek seed, so that much of the simulation noise cancels when
// two of them are subtracted.
double VAdovazStructure::greekRun(double spot, double volatility, double rate1, double rate2, double discountRate,
                                  std::int32_t today, std::vector<double> params, std::int32_t paths,
                                  const std::string& traceName, const char* missingMessage, const char* function) {
    ScriptPricer pricer;
    // The seed, the day basis of 365 and the random source have to match greekKey. Level 6 is the
    // one SetPricingConfig assigns to "off".
    const std::map<std::string, double> results =
        pricer.Price(dateOfDayNumber(today), spot, volatility, rate1, rate2, m_modelType, eventsByDate(),
                     static_cast<std::uint32_t>(paths), m_greekSeed, m_fuzzy, m_fuzzyEpsilon, m_skipDomains,
                     m_compile, getScriptRunMode(), 6, std::move(params), traceName, std::string(), discountRate,
                     fixingsByDate(), 365, m_greekRandomSource, false);
    const auto opt = results.find("OPT");
    if (opt == results.end())
        KEZ_FAIL_IN(function, missingMessage);
    return opt->second;
}

// The shift is relative: y = 0.01 multiplies a parameter by 1.01, so 0.04 becomes 0.0404. With a
// LocalVol object the work is left to its CreateBumped, and only there does bumpKind have an
// effect.
std::vector<double> VAdovazStructure::bumpedParams(double y, std::int32_t bumpKind) const {
    if (m_localVol)
        return m_localVol->CreateBumped(y, bumpKind).Parameters();
    std::vector<double> params = m_modelParams;
    if (m_modelType == 4) {
        // The smaller of six and the actual size keeps the loop within a short vector; entries
        // beyond the sixth are not scaled.
        for (std::size_t i = 0; i < std::min<std::size_t>(6, params.size()); ++i)
            params[i] *= 1.0 + y;
    } else if (m_modelType == 3 && params.size() >= 5) {
        params[1] *= 1.0 + y;
        params[4] *= 1.0 + y;
    }
    return params;
}

// Reprices with one or two inputs shifted, working on copies, so the members need no restoring
// even when a run fails. x is the bump of the named input and a the second one in the cross bumps.
// The result carries the sign of the direction; the callers apply level() or slopeSign()
// themselves.
double VAdovazStructure::DeltaPrice(const std::string& name, double x, bool inAmount, double a,
                                    std::int32_t bumpKind) {
    double S = m_spot, sigma = m_volatility, r1 = m_riskFreeRate, r2 = m_underlyingRate, rd = m_discountRate;
    std::int32_t today = m_referenceDay;
    std::vector<double> params = m_modelParams;
    const bool parameterModel = m_modelType == 3 || m_modelType == 4;
    // The valuation day moved by whole days (the sum truncated, as an integer += double does).
    const auto moveToday = [&today](double days, const char* message) {
        const double moved = static_cast<double>(today) + days;
        // Negated so that a NaN shift fails as well.
        if (!(moved >= 1.0))
            KEZ_FAIL_IN(kVAdovazDeltaPrice, message);
        // The limit is applied before the cast, because converting a double outside the integer
        // range is undefined.
        today = moved > static_cast<double>(Date::MaxSerial + 1) ? Date::MaxSerial + 1
                                                                  : static_cast<std::int32_t>(moved);
    };
    bool twoInputs = false;
    if (name == "spot") {
        S += x;
    } else if (name == "volatility") {
        // For models 3 and 4 the shift is relative and acts on the parameters; for the others it
        // is added to the volatility, so 0.01 turns 0.20 into 0.21.
        if (parameterModel)
            params = bumpedParams(x, bumpKind);
        else
            sigma += x;
    } else if (name == "rate1") {
        // Moves the risk-free and the discount rate together, whereas "discountRate" moves the
        // discounting alone.
        r1 += x;
        rd += x;
    } else if (name == "rate2") {
        r2 += x;
    } else if (name == "discountRate") {
        rd += x;
    } else if (name == "time") {
        // x counts days here, not years, so 1.0 reprices as of the next day while events and
        // expiry stay put.
        moveToday(x, "Invalid date: today + delta_days < 1 in time calculation");
    } else if (name == "spot_Volatility" || name == "spot_volatility") {
        twoInputs = true;
        S += x;
        if (parameterModel)
            params = bumpedParams(a, bumpKind);
        else
            sigma += a;
    } else if (name == "spot_time") {
        // In this cross bump a is the number of days and x the shift of the spot.
        moveToday(a, "Invalid date: today + delta_days < 1 in spot_time calculation");
        S += x;
    } else {
        // A misspelt name fails here; otherwise it would return the unbumped price and give a
        // Greek of zero.
        KEZ_FAIL_IN(kVAdovazDeltaPrice, "not supported fieldName: ", name);
    }
    std::string traceName = m_uniqueId + "_" + std::to_string(vadovazMicroseconds()) + "_" + name + "_" +
                            vadovazSixDecimals(x);
    if (twoInputs && parameterModel)
        traceName += "_" + vadovazSixDecimals(a);
    // The constructor leaves the structure's count at 1000 or more, so the default of 10000
    // applies when the environment variable is set but unusable.
    const std::int32_t paths = structureRepricingPaths(m_numSimulations, 10000);
    const double opt = greekRun(S, sigma, r1, r2, rd, today, std::move(params), paths, traceName,
                                "greeks not find result when pricing!", kVAdovazDeltaPrice);
    const double amount = -m_direction * opt;
    return inAmount ? amount : amount / m_notional;
}

// Returns the unbumped value from the same kind of run as the bumped ones, which the second
// differences and Theta rely on.
double VAdovazStructure::GetBasePrice(bool inAmount) {
    const std::int32_t n = structureRepricingPaths(m_numSimulations, 5000);
    const BasePriceKey key = greekKey();
    // One slot holds either an amount or a value per unit of notional, so alternating between the
    // two reprices each time. The path count must match too: a price cached on 10,000 paths is not
    // used when the environment asks for 2,000.
    if (m_cacheValid && m_cachedInAmount == inAmount && m_cachedNumSimulations == n && m_cachedKey == key)
        return level(m_cachedBasePrice);
    const double opt = greekRun(m_spot, m_volatility, m_riskFreeRate, m_underlyingRate, m_discountRate,
                                m_referenceDay, m_modelParams, n, std::string(),
                                "GetBasePrice: not find result when pricing!", kVAdovazBasePrice);
    double value = -m_direction * opt;
    if (!inAmount)
        value /= m_notional;
    // The plain signed value is stored and level() applied on return, on both ways out. Storing
    // the converted value would apply it twice on the next hit.
    m_cachedBasePrice = value;
    m_cacheValid = true;
    m_cachedInAmount = inAmount;
    m_cachedNumSimulations = n;
    m_cachedKey = key;
    return level(value);
}

// ---------------------------------------------------------------- bump sizes

double VAdovazStructure::barrierBumpFactor(double d) {
    // The nearer the barrier, the smaller the step, so that the bumped prices are less likely to
    // lie across it. A distance of 0.5 gives 0.001, exactly 1 gives 0.003 and exactly 2 gives
    // 0.01.
    if (d < 1.0)
        return 0.001;
    if (d < 2.0)
        return 0.003;
    return 0.01;
}

double VAdovazStructure::barrierFactor() {
    if (!(m_barrierLevel > 0.0) || !(m_timeToExpiry > 0.0))
        return 0.01;
    // A barrier below the spot lies at a negative distance; it is as near as one above at the same
    // absolute distance.
    const double d = std::abs(DistanceToBarrierSigma(m_barrierLevel));
    // Tested here because barrierBumpFactor would answer 0.01 for NaN, every comparison with NaN
    // being false, and so hide the failure.
    if (std::isnan(d))
        return std::numeric_limits<double>::quiet_NaN();
    // DistanceToBarrierSigma also returns zero when it has no paths to judge by, so zero takes the
    // widest factor and not the narrowest.
    return d > 0.0 ? barrierBumpFactor(d) : 0.01;
}

// Absolute step in the spot: at a spot of 100, asset types 1 and 4 give 0.01, type 3 gives 1
// whatever the spot, and the others give 1%, which is 1.
double VAdovazStructure::spotBump() {
    double h;
    if (m_assetType == 1 || m_assetType == 4)
        h = m_spot * 0.0001;
    else if (m_assetType == 3)
        h = 1.0;
    else
        h = m_spot / 100.0;
    // The barrier can only shrink the step. At a spot of 5000 the 1% step is 50, and a barrier at
    // half a sigma caps it at 0.001 * 5000 = 5.
    if (m_barrierAwareBumps && m_barrierLevel > 0.0) {
        const double capped = barrierFactor() * m_spot;
        // std::min(h, NaN) returns h, so NaN is passed on explicitly to reach the Greek.
        h = std::isnan(capped) ? capped : std::min(h, capped);
    }
    return h;
}

double VAdovazStructure::volatilityBump() {
    // For models 3 and 4 this is a relative change of the parameters, for asset type 2 under the
    // other models an absolute change of the volatility. Returning here also skips the barrier
    // cap.
    if (m_modelType == 3 || m_modelType == 4 || m_assetType == 2)
        return 0.01;
    double h = m_volatility / 100.0;
    if (m_barrierAwareBumps && m_barrierLevel > 0.0) {
        const double capped = barrierFactor() * m_volatility;
        h = std::isnan(capped) ? capped : std::min(h, capped);
    }
    return h;
}

// One percent of the rate: 5% gives 0.0005. The absolute value keeps the step positive for a
// negative rate, and the floor keeps Rho from dividing by zero.
double VAdovazStructure::rateBump() const {
    return std::abs(m_discountRate) < 1e-9 ? 0.0001 : 0.01 * std::abs(m_discountRate);
}

// Simulates the spot at expiry and hands the sample to barrierSigmaDistance. A barrier of zero
// stands for the spot itself.
double VAdovazStructure::DistanceToBarrierSigma(double barrier) {
    const double S = m_spot, T = m_timeToExpiry;
    if (barrier == 0.0)
        barrier = S;
    if (!(T > 0.0))
        return 0.0;
    constexpr int steps = 100, paths = 1000;
    std::vector<double> terminal;
    if (m_modelType == 1 || m_modelType == 2) {
        const double dt = T / steps, sqrtDt = std::sqrt(dt), sigma = m_volatility;
        const double mu = m_riskFreeRate - m_underlyingRate;
        // Seeded from the Greek seed: the bump sizes, and so the Greeks, repeat from call to call.
        VAdovazPolarNormal normal(static_cast<std::uint32_t>(m_greekSeed));
        terminal.reserve(paths);
        // One generator serves all the paths. Created inside the loop with the same seed, it would
        // make every path identical.
        for (int p = 0; p < paths; ++p) {
            double s = S;
            for (int k = 0; k < steps; ++k) {
                const double z = normal();
                // Model 1 steps multiplicatively and keeps a positive spot positive; the
                // half-variance term leaves the expected growth at mu. Model 2 steps additively,
                // so s may fall below zero.
                if (m_modelType == 1)
                    s *= std::exp((mu - 0.5 * sigma * sigma) * dt + sigma * sqrtDt * z);
                else
                    s += mu * dt + sigma * sqrtDt * z;
            }
            terminal.push_back(s);
        }
    } else if (m_modelType == 3 || m_modelType == 4) {
        // Only the constructor that takes a LocalVol sets this pointer. With barrier-aware bumps
        // and a positive barrier, the other constructor's models 3 and 4 end here.
        if (!m_localVol)
            KEZ_FAIL("LocalVol pointer is null for Heston/Dupire model!");
        const HestonPaths simulated = m_localVol->SimulatePaths(S, T, m_riskFreeRate, m_underlyingRate, steps, paths,
                                                                static_cast<std::uint32_t>(m_greekSeed));
        // Empty paths are skipped, since back() on an empty vector is undefined.
        for (const auto& path : simulated.paths)
            if (!path.empty())
                terminal.push_back(path.back());
        if (terminal.empty())
            return 0.0;
    } else {
        KEZ_FAIL("Unsupported model type for DistanceToBarrierSigma!");
    }
    return barrierSigmaDistance(terminal, S, barrier, true);
}

// ---------------------------------------------------------------- single Greeks

double VAdovazStructure::Delta(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double h = spotBump();
    return slopeSign() * (DeltaPrice("spot", h, inAmount) - DeltaPrice("spot", -h, inAmount)) / (2.0 * h);
}

// Delta times the discount factor to expiry: at a rate of 5% and one year left the factor is
// 0.951.
double VAdovazStructure::ForwardDelta(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    return Delta(inAmount) * std::exp(-m_discountRate * m_timeToExpiry);
}

// Second difference around the base: 10.7, 10 and 9.5 with a step of 2 give (10.7 - 20 + 9.5) / 4
// = 0.05. Division by the squared step magnifies any noise in the base, which is why it comes from
// GetBasePrice and not from Price.
double VAdovazStructure::Gamma(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double h = spotBump();
    const double up = level(DeltaPrice("spot", h, inAmount));
    const double down = level(DeltaPrice("spot", -h, inAmount));
    const double base = GetBasePrice(inAmount);
    return scaled((up - 2.0 * base + down) / (h * h), inAmount);
}

// Expressed per 1.00 of volatility, not per point. For models 3 and 4 it is per unit of relative
// change in the parameters.
double VAdovazStructure::Vega(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double h = volatilityBump();
    const double up = level(DeltaPrice("volatility", h, inAmount));
    const double down = level(DeltaPrice("volatility", -h, inAmount));
    return scaled((up - down) / (2.0 * h), inAmount);
}

double VAdovazStructure::Volga(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double h = volatilityBump();
    const double up = level(DeltaPrice("volatility", h, inAmount));
    const double down = level(DeltaPrice("volatility", -h, inAmount));
    const double base = GetBasePrice(inAmount);
    return scaled((up - 2.0 * base + down) / (h * h), inAmount);
}

double VAdovazStructure::Vanna(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double hS = spotBump(), hV = volatilityBump();
    // Prices the four corners of a spot and volatility square. The terms that depend on one input
    // alone cancel, so no base price is needed.
    const auto P = [&](double x, double a) { return level(DeltaPrice("spot_Volatility", x, inAmount, a)); };
    return scaled((P(hS, hV) - P(hS, -hV) - P(-hS, hV) + P(-hS, -hV)) / (4.0 * hS * hV), inAmount);
}

double VAdovazStructure::Theta(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double base = GetBasePrice(inAmount);
    // With less than a day left the next day would lie past expiry, so the result is zero and no
    // bumped price is made.
    if (m_timeToExpiry < kVAdovazOneDay)
        return 0.0;
    // The change in value over one day, not a yearly rate.
    return scaled(level(DeltaPrice("time", 1.0, inAmount)) - base, inAmount);
}

// Shifts the discount rate alone; the growth of the underlying stays as it is.
double VAdovazStructure::Rho(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double h = rateBump();
    const double up = level(DeltaPrice("discountRate", h, inAmount));
    const double down = level(DeltaPrice("discountRate", -h, inAmount));
    return scaled((up - down) / (2.0 * h), inAmount);
}

// Tomorrow's central spot difference minus today's, with the same spot step for both, so it is the
// change of delta over one day.
double VAdovazStructure::Charm(bool inAmount) {
    if (!(m_timeToExpiry >= kVAdovazOneDay))
        return 0.0;
    const double h = spotBump();
    const double timeUp = level(DeltaPrice("spot_time", h, inAmount, 1.0));
    const double timeDown = level(DeltaPrice("spot_time", -h, inAmount, 1.0));
    const double up = level(DeltaPrice("spot", h, inAmount));
    const double down = level(DeltaPrice("spot", -h, inAmount));
    return scaled(((timeUp - timeDown) - (up - down)) / (2.0 * h), inAmount);
}

// Tomorrow's second spot difference minus today's. Each needs its own centre: timeMid is the
// unbumped spot one day on, and base the one today.
double VAdovazStructure::Color(bool inAmount) {
    if (!(m_timeToExpiry >= kVAdovazOneDay))
        return 0.0;
    const double h = spotBump();
    const double timeUp = level(DeltaPrice("spot_time", h, inAmount, 1.0));
    const double timeMid = level(DeltaPrice("time", 1.0, inAmount));
    const double timeDown = level(DeltaPrice("spot_time", -h, inAmount, 1.0));
    const double up = level(DeltaPrice("spot", h, inAmount));
    const double down = level(DeltaPrice("spot", -h, inAmount));
    const double base = GetBasePrice(inAmount);
    return scaled(((timeUp - 2.0 * timeMid + timeDown) - (up - 2.0 * base + down)) / (h * h), inAmount);
}

double VAdovazStructure::Speed(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double h = spotBump();
    const auto P = [&](double x) { return level(DeltaPrice("spot", x, inAmount)); };
    const double up2 = P(2.0 * h), up = P(h), down = P(-h), down2 = P(-2.0 * h);
    const double base = GetBasePrice(inAmount);
    // The gamma around +h minus the gamma around -h, over their distance 2h. The base cancels,
    // leaving up2 - 2 up + 2 down - down2; for a value of x cubed around zero with h = 1 that is
    // 12, and 12 / 2 = 6, the exact third derivative.
    return scaled(((up2 - 2.0 * up + base) - (base - 2.0 * down + down2)) / (h * h) / (2.0 * h), inAmount);
}

// The third difference of Speed, taken along the volatility.
double VAdovazStructure::Ultima(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double h = volatilityBump();
    const auto P = [&](double x) { return level(DeltaPrice("volatility", x, inAmount)); };
    const double up2 = P(2.0 * h), up = P(h), down = P(-h), down2 = P(-2.0 * h);
    const double base = GetBasePrice(inAmount);
    return scaled(((up2 - 2.0 * up + base) - (base - 2.0 * down + down2)) / (h * h) / (2.0 * h), inAmount);
}

double VAdovazStructure::DeltaDiff1PctCash(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double c = 0.01 * m_spot;
    return slopeSign() * (DeltaPrice("spot", c, inAmount) - DeltaPrice("spot", 0.0, inAmount)) / c * m_spot;
}

double VAdovazStructure::DeltaDiff1Pct(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    return DeltaDiff1PctCash(inAmount) / m_spot;
}

// The two-sided counterpart of DeltaDiff1PctCash. The step is 1% of the spot whatever the asset
// type or barrier, so it can differ from Delta times the spot.
double VAdovazStructure::EquityDeltaCash(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double c = m_spot / 100.0;
    return slopeSign() * (DeltaPrice("spot", c, inAmount) - DeltaPrice("spot", -c, inAmount)) / (2.0 * c) * m_spot;
}

double VAdovazStructure::EquityDelta(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    return EquityDeltaCash(inAmount) / m_spot;
}

// Like Gamma, but with a fixed 1% step and a centre repriced through a zero bump, so the cached
// base price plays no part.
double VAdovazStructure::EquityGamma(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double c = m_spot / 100.0;
    const auto P = [&](double x) { return level(DeltaPrice("spot", x, inAmount)); };
    return scaled((P(c) - 2.0 * P(0.0) + P(-c)) / (c * c), inAmount);
}

double VAdovazStructure::GammaDiff1Pct(bool inAmount) { return EquityGamma(inAmount); }

// Multiplied by the spot once, not by its square, and always taken from the amount.
double VAdovazStructure::EquityGammaCash() { return EquityGamma(true) * m_spot; }

double VAdovazStructure::GammaDiff1PctCash() { return GammaDiff1Pct(true) * m_spot; }

double VAdovazStructure::EquityRhoQ(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    const double up = level(DeltaPrice("rate2", 0.01, inAmount));
    const double down = level(DeltaPrice("rate2", -0.01, inAmount));
    // Half the two-sided change, which is the move for one percentage point. It is not divided by
    // 0.01: 10.2 and 9.8 give 0.2 and not 20.
    return scaled((up - down) * 0.5, inAmount);
}

double VAdovazStructure::EquityTheta(bool inAmount) {
    if (!(m_timeToExpiry >= kVAdovazOneDay))
        return 0.0;
    // The zero spot bump reprices today's value afresh, where Theta may take it from the cache.
    return scaled(level(DeltaPrice("time", 1.0, inAmount)) - level(DeltaPrice("spot", 0.0, inAmount)), inAmount);
}

double VAdovazStructure::EquityVega(bool inAmount) {
    if (!(m_timeToExpiry > 0.0))
        return 0.0;
    // One-sided change for a shift of 0.01, left undivided. The bump kind 2 reaches only a
    // LocalVol; elsewhere it has no effect.
    return scaled(level(DeltaPrice("volatility", 0.01, inAmount, 0.0, 2)) - level(DeltaPrice("spot", 0.0, inAmount)),
                  inAmount);
}

// ---------------------------------------------------------------- Greek maps

void VAdovazStructure::fillGrid(PriceGrid& g, bool inAmount, bool basic, double hS, double hV, double hR) {
    // Collects the prices once so that the map Greeks can share them. With a day or more left the
    // basic grid needs eight bumped repricings and the full one nineteen, besides the base.
    const auto P = [&](const char* name, double x, double a = 0.0) { return level(DeltaPrice(name, x, inAmount, a)); };
    const bool oneDay = m_timeToExpiry >= kVAdovazOneDay;
    g.base = GetBasePrice(inAmount);
    g.spotUp = P("spot", hS);
    g.spotDown = P("spot", -hS);
    g.volUp = P("volatility", hV);
    g.volDown = P("volatility", -hV);
    if (!basic)
        g.volZero = P("volatility", 0.0);
    g.timeZero = P("time", 0.0);
    // The zero stands for a price that was not made. Readers must apply the same one-day test
    // before using it, or theta would come out as minus the whole base.
    g.timeUp = oneDay ? P("time", 1.0) : 0.0;
    g.rateUp = P("discountRate", hR);
    g.rateDown = P("discountRate", -hR);
    if (!basic) {
        g.spotVolUpUp = P("spot_Volatility", hS, hV);
        g.spotVolUpDown = P("spot_Volatility", hS, -hV);
        g.spotVolDownUp = P("spot_Volatility", -hS, hV);
        g.spotVolDownDown = P("spot_Volatility", -hS, -hV);
        g.spotUp2 = P("spot", 2.0 * hS);
        g.spotDown2 = P("spot", -2.0 * hS);
        g.spotTimeUp = oneDay ? P("spot_time", hS, 1.0) : 0.0;
        g.spotTimeDown = oneDay ? P("spot_time", -hS, 1.0) : 0.0;
        g.volUp2 = P("volatility", 2.0 * hV);
        g.volDown2 = P("volatility", -2.0 * hV);
    }
    // Set last, so the grid counts as filled only after every price has been taken.
    g.valid = true;
}

// At or past expiry the map is empty, whereas the single Greeks return zero, so a caller has to
// check that an entry exists.
std::map<std::string, double> VAdovazStructure::AllGreeks(bool inAmount) {
    std::map<std::string, double> greeks;
    if (!(m_timeToExpiry > 0.0))
        return greeks;
    const double hS = spotBump(), hV = volatilityBump(), hR = rateBump();
    PriceGrid g;
    fillGrid(g, inAmount, false, hS, hV, hR);
    if (!g.valid)
        return greeks;
    const double T = m_timeToExpiry;
    // The time-bumped prices exist from a day to expiry on; with the Greeks that follow the price
    // they carry its sign, so their sign says nothing about whether they were made.
    const bool withTime = T >= kVAdovazOneDay;
    // Per unit of spot, the figure Delta() gives: the maps and the single Greek name one thing.
    const double delta = (g.spotUp - g.spotDown) / (2.0 * hS);
    // Kept unscaled, because color subtracts it below before scaling.
    const double gamma = (g.spotUp - 2.0 * g.base + g.spotDown) / (hS * hS);
    greeks["delta"] = scaled(delta, inAmount);
    greeks["gamma"] = scaled(gamma, inAmount);
    greeks["vega"] = scaled((g.volUp - g.volDown) / (2.0 * hV), inAmount);
    greeks["theta"] = scaled(withTime ? g.timeUp - g.base : 0.0, inAmount);
    greeks["rho"] = scaled((g.rateUp - g.rateDown) / (2.0 * hR), inAmount);
    greeks["vanna"] = scaled(
        (g.spotVolUpUp - g.spotVolUpDown - g.spotVolDownUp + g.spotVolDownDown) / (4.0 * hS * hV), inAmount);
    greeks["volga"] = scaled((g.volUp - 2.0 * g.volZero + g.volDown) / (hV * hV), inAmount);
    // Has to follow the delta entry: operator[] would otherwise insert a zero. The scaling is
    // already in that entry and is not applied again.
    greeks["forwardDelta"] = greeks["delta"] * std::exp(-m_discountRate * T);
    greeks["charm"] = scaled(
        withTime ? (g.spotTimeUp - g.spotTimeDown) / (2.0 * hS) - (g.spotUp - g.spotDown) / (2.0 * hS) : 0.0,
        inAmount);
    greeks["speed"] = scaled(((g.spotUp2 - 2.0 * g.spotUp + g.base) / (hS * hS) -
                              (g.base - 2.0 * g.spotDown + g.spotDown2) / (hS * hS)) /
                                 (2.0 * hS),
                             inAmount);
    // timeUp is the centre of tomorrow's second difference, the part timeMid plays in Color.
    greeks["color"] = scaled(
        withTime ? (g.spotTimeUp - 2.0 * g.timeUp + g.spotTimeDown) / (hS * hS) - gamma : 0.0, inAmount);
    greeks["ultima"] = scaled(((g.volUp2 - 2.0 * g.volUp + g.volZero) / (hV * hV) -
                               (g.volZero - 2.0 * g.volDown + g.volDown2) / (hV * hV)) /
                                  (2.0 * hV),
                              inAmount);
    return greeks;
}

// Five of the entries of AllGreeks by the same formulas, without the cross and double bumps. A
// change to one of these formulas belongs in both maps.
std::map<std::string, double> VAdovazStructure::BasicGreeks(bool inAmount) {
    std::map<std::string, double> greeks;
    if (!(m_timeToExpiry > 0.0))
        return greeks;
    const double hS = spotBump(), hV = volatilityBump(), hR = rateBump();
    // Every repetition would reprice the same inputs on the same Greek seed, so their average is
    // any one of them: one grid stands for all m_greekRepetitions.
    PriceGrid g;
    fillGrid(g, inAmount, true, hS, hV, hR);
    if (!g.valid)
        return greeks;
    const bool withTime = m_timeToExpiry >= kVAdovazOneDay;
    greeks["delta"] = scaled((g.spotUp - g.spotDown) / (2.0 * hS), inAmount);
    greeks["gamma"] = scaled((g.spotUp - 2.0 * g.base + g.spotDown) / (hS * hS), inAmount);
    greeks["vega"] = scaled((g.volUp - g.volDown) / (2.0 * hV), inAmount);
    greeks["theta"] = scaled(withTime ? g.timeUp - g.base : 0.0, inAmount);
    greeks["rho"] = scaled((g.rateUp - g.rateDown) / (2.0 * hR), inAmount);
    return greeks;
}

} // namespace kez
