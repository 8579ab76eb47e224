#pragma once

#include "kez/script/ScriptPricer.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {

class LocalVol;
struct PricingConfig;

// One scripted payoff ready to be priced: its event scripts by event day, past fixings, the trade's
// dates, notional and direction, the model (1 Black-Scholes, 2 Bachelier, 3 Heston, 4 Dupire) with
// its market inputs, and the Monte Carlo settings. Built from flat inputs or from a calibrated
// LocalVol, which then supplies the model, its parameters and the rates. Prices through the script
// pricer; Greeks by bumped repricing. Not safe for concurrent use of one object.
//
// Results come as amounts (inAmount true: -direction x the script's "OPT") or per unit of notional.
// Dates are held by day number: 1901-01-01 is day 367.
class VAdovazStructure {
public:
    // Flat inputs. numSimulations is rounded to whole thousands (0 gives 1000, at most 1,000,000);
    // a negative count, a Black-Scholes or Bachelier model without a positive volatility or with
    // the risk-free rate 999 (not given), and too few Heston (5) or Dupire (6) parameters raise.
    VAdovazStructure(const Date& referenceDate, double spot, const Date& startDate, const Date& expiryDate,
                     std::map<Date, std::string> events, std::int32_t modelType, double riskFreeRate,
                     double underlyingRate, const Date& premiumDate, double notional, std::int32_t numSimulations,
                     double volatility, std::vector<double> modelParams, std::int32_t logLevel,
                     std::int32_t direction, double discountRate, const DayCounter& dayCounter,
                     std::int32_t assetType, std::map<Date, double> fixings);
    // From a calibrated LocalVol: Heston (3) when its model is Heston, Dupire (4) otherwise; rates at
    // the expiry date; volatility 1.
    VAdovazStructure(const Date& referenceDate, double spot, const Date& startDate, const Date& expiryDate,
                     std::map<Date, std::string> events, LocalVol localVol, const Date& premiumDate,
                     std::int32_t logLevel, double notional, std::int32_t numSimulations, std::int32_t direction,
                     double discountRate, const DayCounter& dayCounter, std::map<Date, double> fixings);
    virtual ~VAdovazStructure();

    VAdovazStructure(const VAdovazStructure&) = default;
    VAdovazStructure& operator=(const VAdovazStructure&) = default;

    // The day number of a date (1901-01-01 is 367) and back.
    static std::int32_t dayNumber(const Date& date);
    static Date dateOfDayNumber(std::int32_t dayNumber);
    // The path-count rounding of construction; a negative count raises.
    static std::int32_t roundedSimulations(std::int32_t numSimulations);

    // ---- settings ----
    // Takes fuzzy, fuzzyEpsilon, skipDomains, compile, seed and the random source (for the price and
    // the Greeks); the Greek seed is seed + 10000 (12345 for seed 0); a log-level name ("off",
    // "error", "info", "debug", "trace", any case) sets the log level, any other leaves it.
    void SetPricingConfig(const PricingConfig& config);
    void SetBarrierLevel(double level) { m_barrierLevel = level; }
    // On: every Greek is the change of the position's value PV(inAmount) = -Price(inAmount), the
    // script's payments to the holder with the direction applied once, and GetBasePrice is that
    // value. Off (the default): the Greeks of the script's own value, the second-order ones and the
    // maps taken on |price| and multiplied by the direction in amounts.
    void SetGreeksFollowValue(bool on) { m_greeksFollowValue = on; }
    bool GreeksFollowValue() const { return m_greeksFollowValue; }

    // ---- pricing ----
    // One run under the given model code. 0 without a run when the reference date is on or after
    // the expiry. Keeps the run's result map and per-path values.
    double Price(std::int32_t modelType, bool inAmount);
    double Price(bool inAmount) { return Price(m_modelType, inAmount); }
    double PV(bool inAmount) { return -Price(m_modelType, inAmount); }
    // |amount / year fraction (start to expiry) / notional|.
    double AnnualizedPrice();
    // Prices, then the result of the name (upper-cased); NaN when the script has no such variable.
    double ResultByVariable(const std::string& name);
    // The variables whose per-path values the last Price run kept, and one variable's values.
    std::vector<std::string> CollectedVariableNames() const;
    std::vector<double> CollectedValues(const std::string& name) const;
    const std::map<std::string, double>& Results() const { return m_results; }

    // ---- traces ----
    std::string GetUniqueID() const { return m_uniqueId; }
    std::string GetTraceDirectory() const { return m_traceDirectory; }
    // Takes an absolute slash path of word characters and hyphens ("/data/trace-1") or a drive path
    // one level deep ("D:\traces"); any other text is ignored.
    void SetTraceDirectory(const std::string& path);
    static bool isAcceptedTraceDirectory(const std::string& path);
    std::string GetTraceFileName() const;

    // ---- Greeks by bumped repricing ----
    // Reprices with one named input moved ("spot", "volatility", "rate1", "rate2", "discountRate",
    // "time" in days, or two at once: "spot_Volatility"/"spot_volatility", "spot_time"), on a pricer
    // state of its own, with the Greek seed and random source, 365 days a year and the path count of
    // structureRepricingPaths (default 10000).
    double DeltaPrice(const std::string& name, double bump, bool inAmount, double secondBump = 0.0,
                      std::int32_t bumpKind = 0);
    double PriceAtBumped(const std::string& name, double bump, bool inAmount) {
        return DeltaPrice(name, bump, inAmount, 0.0, 0);
    }
    // |unbumped price| (the signed price when the Greeks follow the price) under the Greek settings
    // (path default 5000), cached; a Price run made under exactly those settings fills the cache too.
    double GetBasePrice(bool inAmount);

    double spotBump();
    double volatilityBump();
    double rateBump() const;
    // 0.001 within one standard deviation of the barrier, 0.003 within two, else 0.01.
    static double barrierBumpFactor(double distance);
    // Barrier distance in standard deviations of simulated log returns (a barrier of 0 is the spot).
    double DistanceToBarrierSigma(double barrier);

    double Delta(bool inAmount);
    double Gamma(bool inAmount);
    double Vega(bool inAmount);
    double Volga(bool inAmount);
    double Vanna(bool inAmount);
    double Theta(bool inAmount);
    double Rho(bool inAmount);
    double ForwardDelta(bool inAmount);
    double Charm(bool inAmount);
    double Color(bool inAmount);
    double Speed(bool inAmount);
    double Ultima(bool inAmount);
    double DeltaDiff1Pct(bool inAmount);
    double DeltaDiff1PctCash(bool inAmount);
    double EquityDelta(bool inAmount);
    double EquityDeltaCash(bool inAmount);
    double EquityGamma(bool inAmount);
    double EquityGammaCash();
    double EquityRhoQ(bool inAmount);
    double EquityTheta(bool inAmount);
    double EquityVega(bool inAmount);
    double GammaDiff1Pct(bool inAmount);
    double GammaDiff1PctCash();

    std::map<std::string, double> AllGreeks(bool inAmount);
    std::map<std::string, double> BasicGreeks(bool inAmount);

    // The repriced values behind the Greek maps.
    struct PriceGrid {
        double base = 0, spotUp = 0, spotDown = 0, volUp = 0, volDown = 0, volZero = 0, timeZero = 0, timeUp = 0,
               unused1 = 0, rateUp = 0, rateDown = 0, spotVolUpUp = 0, spotVolUpDown = 0, spotVolDownUp = 0,
               spotVolDownDown = 0, spotUp2 = 0, spotDown2 = 0, spotTimeUp = 0, spotTimeDown = 0, unused2 = 0,
               unused3 = 0, volUp2 = 0, volDown2 = 0;
        bool valid = false;
    };

    // ---- read access ----
    double GetSpot() const { return m_spot; }
    double GetRiskFreeRate() const { return m_riskFreeRate; }
    double GetUnderlyingRate() const { return m_underlyingRate; }
    double GetVolatility() const { return m_volatility; }
    double GetDiscountRate() const { return m_discountRate; }
    double GetTimeToExpiry() const { return m_timeToExpiry; }
    std::int32_t GetModelType() const { return m_modelType; }
    std::int32_t GetAssetType() const { return m_assetType; }
    std::int32_t GetNumSimulations() const { return m_numSimulations; }
    std::int32_t GetReferenceDay() const { return m_referenceDay; }
    std::int32_t GetLogLevel() const { return m_logLevel; }
    std::int32_t GetSeed() const { return m_seed; }
    std::int32_t GetGreekSeed() const { return m_greekSeed; }
    double GetBarrierLevel() const { return m_barrierLevel; }
    const std::vector<double>& GetModelParams() const { return m_modelParams; }
    const std::map<std::int32_t, std::string>& GetEvents() const { return m_events; }
    const std::map<std::int32_t, double>& GetFixings() const { return m_fixings; }
    // The days per year of a Price run: Act252 252, Act365Fixed 365, Act360 360, any other
    // convention 365 for equity and commodity, 360 otherwise.
    std::int32_t DaysPerYear() const;

private:
    boost::shared_ptr<LocalVol> m_localVol;
    ScriptPricer m_pricer;
    std::int32_t m_direction = 1;
    double m_spot = 0.0;
    Date m_referenceDate, m_startDate, m_premiumDate, m_expiryDate;
    double m_riskFreeRate = 999.0;
    double m_underlyingRate = 0.0;
    double m_discountRate = 0.0;
    double m_volatility = 0.0;
    std::map<std::int32_t, std::string> m_events;
    std::map<std::int32_t, double> m_fixings;
    std::int32_t m_modelType = 1;
    std::int32_t m_logLevel = 6;
    double m_notional = 1.0;
    std::int32_t m_numSimulations = 1000;
    double m_timeToExpiry = 0.0;
    std::vector<double> m_modelParams;
    DayCounter m_dayCounter;
    std::int32_t m_assetType = 2;
    std::map<std::string, double> m_results;
    std::string m_uniqueId;
    std::string m_traceDirectory;
    std::int32_t m_referenceDay = 0;
    std::int32_t m_seed = 0;
    bool m_fuzzy = true;
    double m_fuzzyEpsilon = 0.0001;
    bool m_skipDomains = false;
    bool m_compile = true;
    std::int32_t m_greekSeed = 12345;
    bool m_barrierAwareBumps = true;
    std::int32_t m_greekRepetitions = 10;
    bool m_greeksFollowValue = false;
    std::string m_greekRandomSource = "Pseudo";
    double m_barrierLevel = 0.0;
    double m_cachedBasePrice = 0.0;  // NaN from construction on
    bool m_cacheValid = false;
    bool m_cachedInAmount = true;
    std::int32_t m_cachedNumSimulations = 0;
    std::string m_randomSource = "Pseudo";

    // What a cached base price was made with: a price serves GetBasePrice only when every setting
    // that moves the figure is the one the Greeks use.
    struct BasePriceKey {
        std::int32_t modelType = 0;
        std::int32_t seed = 0;            // 0 reads as the generators' 12345
        std::int32_t daysPerYear = 0;
        bool quasiRandom = false;
        bool fuzzy = true, skipDomains = false, compile = true;
        bool traced = false; // log level 0: Black-Scholes then steps daily
        double fuzzyEpsilon = 0.0;
        friend bool operator==(const BasePriceKey& a, const BasePriceKey& b) {
            return a.modelType == b.modelType && a.seed == b.seed && a.daysPerYear == b.daysPerYear &&
                   a.quasiRandom == b.quasiRandom && a.fuzzy == b.fuzzy && a.skipDomains == b.skipDomains &&
                   a.compile == b.compile && a.traced == b.traced && a.fuzzyEpsilon == b.fuzzyEpsilon;
        }
    };
    BasePriceKey greekKey() const;
    BasePriceKey m_cachedKey;

    void initCommon(const Date& referenceDate, double spot, const Date& startDate, const Date& expiryDate,
                    const std::map<Date, std::string>& events, const Date& premiumDate, std::int32_t logLevel,
                    double notional, std::int32_t numSimulations, std::int32_t direction, double discountRate,
                    const DayCounter& dayCounter, const std::map<Date, double>& fixings);
    std::map<Date, std::string> eventsByDate() const;
    std::map<Date, double> fixingsByDate() const;
    // One repricing under the Greek settings; returns OPT or throws with the caller's message.
    double greekRun(double spot, double volatility, double rate1, double rate2, double discountRate,
                    std::int32_t today, std::vector<double> params, std::int32_t paths, const std::string& traceName,
                    const char* missingMessage, const char* function);
    std::vector<double> bumpedParams(double y, std::int32_t bumpKind) const;
    double barrierFactor();
    double scaled(double value, bool inAmount) const {
        return m_greeksFollowValue || !inAmount ? value : value * m_direction;
    }
    // A repriced Price as the Greeks read it: the value -Price, or |Price| in the older reading.
    double level(double price) const { return m_greeksFollowValue ? -price : std::abs(price); }
    // The first-order Greeks are changes of -Price in both readings.
    double slopeSign() const { return -1.0; }
    void fillGrid(PriceGrid& grid, bool inAmount, bool basic, double hS, double hV, double hR);
};

// The path count of a Greek repricing. KEZ_SDP_NUMSIMULATION set: its leading integer (as a C
// integer parse reads it) when that is at least 1, else the default. Unset: the structure's count
// when that is at least 1, else the default.
std::int32_t structureRepricingPaths(std::int32_t structurePaths, std::int32_t defaultPaths);

} // namespace kez
