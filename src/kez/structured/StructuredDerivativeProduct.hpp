#pragma once

#include "kez/structured/ProductTradeData.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"
#include "kez/structured/VAdovazStructure.hpp"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace kez {

class LocalVol;
class YieldCurve;

// A trade field or trade date that the definition cannot use (a schedule that starts at a date the
// trade declares, on or before the trade date): the caller's input, not a failed pricing.
struct TradeFieldError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// A declared trade field, or a trade date a schedule names, that the trade does not give.
struct MissingTradeFieldError : TradeFieldError {
    using TradeFieldError::TradeFieldError;
};

// The dates of one schedule of a package for a trade: the trade's explicit "<name>/dates" list,
// else the rule schedule from the resolved start and end (empty when either does not resolve). A
// rule schedule that starts at a date the trade declares must start after the trade date (the
// start date, the reference date without one); TradeFieldError otherwise.
std::vector<Date> buildScheduleDates(const ScheduleConfig& schedule, const ProductTradeData& trade,
                                     const PackageConfig& configuration);

// A configuration-driven structured product: a definition's package expanded for one trade into
// dated payoff scripts and priced by one scripted structure. The first pricing keeps the price
// and the per-path values of every script variable, from which VaR, CVaR and PFE are read.
// Not safe for concurrent use of one object.
class StructuredDerivativeProduct {
public:
    // From a calibrated LocalVol; a NaN initial price takes the LocalVol's spot.
    StructuredDerivativeProduct(const StructuredDerivativeProductDef& definition, const Date& referenceDate,
                                const Date& startDate, const Date& expiryDate, const Date& endDate, double notional,
                                const LocalVol& localVol, double initialPrice, const Calendar& calendar,
                                const boost::shared_ptr<YieldCurve>& yieldCurve, std::int32_t direction,
                                std::int32_t numSimulations, const std::map<std::string, double>& variables,
                                const std::map<std::string, Date>& dates,
                                const std::map<std::string, std::string>& tradeFields, std::int32_t logLevel,
                                const DayCounter& dayCounter, std::int32_t assetType);
    // Flat volatility (model 1 Black-Scholes, 2 Bachelier); riskFreeRate is used without a curve.
    StructuredDerivativeProduct(const StructuredDerivativeProductDef& definition, const Date& referenceDate,
                                const Date& startDate, const Date& expiryDate, const Date& endDate,
                                double initialPrice, double notional, double volatility, std::int32_t modelType,
                                double underlyingRate, const Calendar& calendar,
                                const boost::shared_ptr<YieldCurve>& yieldCurve, double riskFreeRate,
                                const DayCounter& dayCounter, std::int32_t assetType, std::int32_t direction,
                                std::int32_t numSimulations, const std::map<std::string, double>& variables,
                                const std::map<std::string, Date>& dates,
                                const std::map<std::string, std::string>& tradeFields, std::int32_t logLevel);

    // ---- building ----
    // The event scripts of a package for a trade, ordered by date.
    static std::map<Date, std::string> expandPackage(const PackageConfig& configuration,
                                                     const ProductTradeData& trade);
    boost::shared_ptr<VAdovazStructure> setupStructure(const ProductTradeData& trade);
    // A new structure for the trade's package; the product is not changed.
    boost::shared_ptr<VAdovazStructure> buildStructure(const ProductTradeData& trade) const;
    boost::shared_ptr<VAdovazStructure> MakeStructure(const ProductTradeData& trade) const {
        return buildStructure(trade);
    }
    std::vector<std::string> packageNames() const;

    Date getExpiryDate() const { return m_inputs.expiryDate; }
    double getStrike() const;
    double getUnderlyingPrice() const { return m_inputs.initialPrice; }
    boost::shared_ptr<VAdovazStructure> getVAdovazStructure() const { return m_structure; }
    const ProductTradeData& getTradeData() const { return m_inputs; }
    const std::map<Date, std::string>& getEvents() const { return m_events; }
    double variableValue(const std::string& name) const { return m_inputs.variableValue(name); }

    // ---- results ----
    // The first call prices (amount) and keeps the per-path values; later calls reuse that price.
    // amount false: per unit of a positive notional.
    double Price(bool amount);
    double Premium(bool amount) { return Price(amount); }
    double PV(bool amount);
    double MarketValue(bool amount);
    double PnL(double cost, bool amount) { return PV(amount) - cost; }
    double NPV(bool amount);
    std::map<std::string, double> AllMetrics();
    double AnnualizedPrice();
    std::string GetTraceFileName();
    double ResultByVariable(const std::string& name);
    // JSON texts: ["YYYY/MM/DD", ...] and {"YYYY/MM/DD":"script", ...}.
    std::string EventDates() const;
    std::string Events() const;

    // ---- Greeks (forwarded to the structure) ----
    // Every Greek is the change of Price(amount) for the move it names, signed as that price is: a
    // note whose Price(True) rises with the spot has a positive Delta, in the maps as alone.
    double Delta(bool amount);
    double Gamma(bool amount);
    double Vega(bool amount);
    double Theta(bool amount);
    double Rho(bool amount);
    double Vanna(bool amount);
    double Volga(bool amount);
    double ForwardDelta(bool amount);
    double Charm(bool amount);
    double Color(bool amount);
    double Speed(bool amount);
    double Ultima(bool amount);
    double DeltaDiff1Pct(bool amount);
    double DeltaDiff1PctCash(bool amount);
    double GammaDiff1Pct(bool amount);
    double GammaDiff1PctCash(bool amount);
    double EquityDelta(bool amount);
    double EquityDeltaCash(bool amount);
    double EquityGamma(bool amount);
    double EquityGammaCash(bool amount);
    double EquityRhoQ(bool amount);
    double EquityTheta(bool amount);
    double EquityVega(bool amount);
    // The structure's maps with "rho" set to EquityRho.
    std::map<std::string, double> AllGreeks(bool amount);
    std::map<std::string, double> BasicGreeks(bool amount);
    // Price change for a one-basis-point parallel move of the discount rates (half the up-down
    // difference), with or without a curve.
    double EquityRho(bool amount);
    double EquityRhoCurve(bool amount) { return EquityRho(amount); }
    // The price with the discount curve (or, without one, the rates) moved one basis point in the
    // direction of the shift's sign.
    double PriceAtParallelDiscountCurve(double shift, bool amount);
    double PriceAtBumpedRate(double bump, bool amount);
    double PriceAtBumpedSpot(double bump, bool amount);
    std::vector<double> DistanceToBarrierSigma();

    // ---- VaR, CVaR and PFE from the simulated horizon variables ----
    void EnsurePriced();
    void collectVariablePaths();
    static Date HorizonDate(const Date& referenceDate, const Period& horizon, const Calendar& calendar) {
        return horizonDate(referenceDate, horizon, calendar);
    }
    // Confidence levels: NaN takes the configured 0.95, a level in (0, 1] is used as given (1 is the
    // largest loss), anything else (99 meant as 99 %, 1.5, 0, negatives) throws std::invalid_argument
    // naming confidenceLevel. A horizon whose VAR_VALUE does not revalue the position (on the priced
    // simulation, its values discounted to today less each path's discounted payments do not
    // average 0 within three standard errors, or it is one value while the payments vary) gives VaR
    // and CVaR NaN on either side, its cause in RiskUnavailableReason.
    static constexpr double kConfiguredConfidence = 0.95;
    static double checkedConfidence(double confidence);
    double VaR(const Period& horizon, double confidence);
    double CVaR(const Period& horizon, double confidence);
    double PFE(const Period& horizon, double confidence);
    std::map<Period, double> VaRCurve(double confidence);
    std::map<Period, double> CVaRCurve(double confidence);
    std::map<Period, double> PFECurve(double confidence);
    // Why the simulation gives no VaR and CVaR (PFE with `pfe`) at the horizon, or at each horizon of
    // the curve forms for an empty text: the pricing failure, a definition without var_config
    // (pfe_config), or a var_config without the horizon's VAR_VALUE_<horizon> event, with a horizon
    // date after the expiry said so. Empty when the figures can be read.
    std::string RiskUnavailableReason(const std::string& horizon, bool pfe);
    // The horizons of VaRCurve and CVaRCurve: those set, else the definition's var_config, else 10D.
    std::vector<Period> VaRHorizons() const { return curveHorizons(false); }
    void SetVaRHorizons(std::vector<Period> horizons) { m_varHorizons = std::move(horizons); }
    void SetPFEHorizons(std::vector<Period> horizons) { m_pfeHorizons = std::move(horizons); }
    const std::map<std::string, std::vector<double>>& VariablePaths() const { return m_variablePaths; }

    // Quantiles of sorted values as the risk measures take them.
    static double interpolatedQuantile(const std::vector<double>& sorted, double confidence);
    static double tailMean(const std::vector<double>& sortedLosses, double confidence);

private:
    Calendar m_calendar;
    std::map<std::string, PackageConfig> m_packages;
    boost::shared_ptr<VAdovazStructure> m_structure;
    ProductTradeData m_inputs;
    std::map<Date, std::string> m_events;
    bool m_useLocalVol = false;
    HorizonConfig m_varConfig, m_pfeConfig;
    std::vector<Period> m_varHorizons, m_pfeHorizons;
    bool m_priced = false;
    bool m_pathsCollected = false;
    double m_price = 0.0;
    std::map<std::string, std::vector<double>> m_variablePaths;
    std::string m_configPath;

    VAdovazStructure& structure();
    boost::shared_ptr<VAdovazStructure> buildScriptedStructure(const ProductTradeData& trade) const;
    ProductTradeData commonInputs(const StructuredDerivativeProductDef& definition, const Date& referenceDate,
                                  const Date& startDate, const Date& expiryDate, const Date& endDate,
                                  double notional, double initialPrice, const Calendar& calendar,
                                  const boost::shared_ptr<YieldCurve>& yieldCurve, std::int32_t direction,
                                  std::int32_t numSimulations, const std::map<std::string, double>& variables,
                                  const std::map<std::string, Date>& dates,
                                  std::map<std::string, std::string> tradeFields, std::int32_t logLevel,
                                  const DayCounter& dayCounter, std::int32_t assetType);
    void finishConstruction(ProductTradeData inputs, const std::map<std::string, double>& variables,
                            const std::map<std::string, std::string>& tradeFields);
    const std::vector<double>& horizonPaths(const char* prefix, const char* measure, const Period& horizon);
    bool beyondExpiry(const Period& horizon) const;
    // The holder's loss at a horizon where the script values the bought position at horizonValue.
    double horizonLoss(double horizonValue) const;
    std::vector<double> sortedLosses(const std::vector<double>& values) const;
    std::vector<Period> curveHorizons(bool pfe) const;
    // Why the horizon's values cannot give a loss (empty when they can): they must revalue the
    // position: discounted to today, less each path's discounted payments, they average 0 within
    // three standard errors of those differences.
    std::string stillHorizonReason(const std::vector<double>& values, const Period& horizon);
};

} // namespace kez
