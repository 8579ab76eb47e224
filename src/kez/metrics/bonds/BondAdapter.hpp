#pragma once

#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/Repriceable.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <boost/shared_ptr.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kez {

class Bond;
class BondSpreadCurve;
class CreditCurve;
class FixedRateBond;
class YieldCurve;

namespace valuation {
class MarketDataConverter;
class MarketDataSnapshot;
} // namespace valuation

namespace metrics {

class BondPFECalculator;
class BondVaRCalculator;
class IPriceDataProvider;

class Figures;

// The start of one horizon's Campisi split: its benchmark (none: no split), its total curve (may be
// null) and why a stand-in gave the total curve (empty when none did).
struct BondCampisiStart {
    boost::shared_ptr<YieldCurve> benchmark;
    boost::shared_ptr<YieldCurve> total;
    std::string why;
};

// The metric adapter of one bond position. It keeps its own copy of the bond and of every curve it
// is given; calculators, snapshots and the converter are shared, the price provider is borrowed.
// Setters only store; every metric method reads the members when it runs and changes none of them
// (the bond included: its yield and spread solves run on a private copy), so several metric
// methods may run at once on one adapter; the exception is the risk and credit metrics, which
// install a default VaR or PFE calculator when none is attached: serialise those, or attach the
// calculators first. Records carry getCurrency() with risk class RATES.
class BondAdapter : public Repriceable<RateInstrument> {
public:
    enum PricingMode { AUTO = 0, MARKET = 1, MODEL = 2 };

    struct MonteCarloConfig {
        bool var_enabled = true;
        bool es_enabled = true;
        bool pfe_enabled = true;
        int simulation_count = 5000;
    };

    using SnapshotMap = std::map<std::string, boost::shared_ptr<valuation::MarketDataSnapshot>>;

    // Throws std::invalid_argument "BondAdapter: bond parameter is null" for a null bond and
    // TypeMismatchException for a curve handed in as the bond.
    explicit BondAdapter(const boost::shared_ptr<Bond>& bond, const std::string& instrumentId = std::string(),
                         const std::string& tradeId = std::string(), ProductType productType = ProductType::CASH_RATES);
    explicit BondAdapter(const boost::shared_ptr<FixedRateBond>& bond, const std::string& instrumentId = std::string(),
                         const std::string& tradeId = std::string(), ProductType productType = ProductType::CASH_RATES);
    ~BondAdapter() override;
    BondAdapter(const BondAdapter&) = delete;
    BondAdapter& operator=(const BondAdapter&) = delete;

    // ---- Instrument
    ProductType getProductType() const override { return product_type_; }
    std::vector<MetricResult> calculateValuationMetrics() const override;
    std::vector<MetricResult> calculateRiskMetrics() const override;
    // The figures of those two lists read the adapter's settings and record makers.
    friend struct BondValuationFigures;
    friend struct BondRiskFigures;
    std::vector<MetricResult> calculateAttributionMetrics() const override;
    std::vector<MetricResult> calculateCarryMetrics() const override;
    std::vector<MetricResult> calculateCreditRiskMetrics() const override;
    // One element with every flow, or none. The flag discounts on the valuation curve.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool discount = false) const override;

    // ---- RateInstrument
    double getNotional() const override;
    // The currency set by setCurrency; else the one the bond's calendar names (its centre that is
    // an ISO currency code, the first of several in code order: "GBP" for a USD and GBP
    // calendar); else CNY.
    std::string getCurrency() const override;
    // The currency of every amount; an empty text goes back to the bond's own.
    void setCurrency(const std::string& currency) { currency_ = currency; }
    std::string getMaturityDate() const override;
    boost::shared_ptr<YieldCurve> getValuationCurve() const override;
    boost::shared_ptr<YieldCurve> getCurveForKeyRateRisk() const override;
    boost::shared_ptr<YieldCurve> getCurveForRateScenarios() const override;
    // The bond's value on a curve the caller keeps; NaN when no price can be made. Reads only: safe
    // from many threads at once, and allocation-free for a fixed-rate bond.
    double calculatePriceWithCurve(YieldCurve* curve) const override;
    // positionSign(): the curve price above is the bond's, long, for its face.
    double curveValueSign() const override { return positionSign(); }
    // A fixed-rate bond's flows (FixedRateBond::PlainDiscountedFlows), as the price above reads them.
    bool discountedFlowsOnCurve(const Date& curveReference, DiscountedFlows& flows) const override;
    std::vector<std::string> getDefaultKrdTenors() const override;

    // ---- IUnifiedRepricing
    double reprice(const UnifiedMarketScenario& scenario) const override;
    std::vector<std::string> getRequiredMarketDataIDs() const override;

    // ---- pricing services
    // The bond's dirty price at the par rate, to its maturity, of the snapshot's curve (or the
    // valuation curve); NaN when no price can be made.
    double calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const;
    // The first PV record of the valuation; NaN when there is none or the valuation fails.
    double computeBatchAlignedPv() const;
    // The same, with the reason in FAILURE when it is NaN (the valuation's error or its PV record's
    // detail), for the callers that must say why.
    double computeBatchAlignedPv(std::string& failure) const;

    // ---- risk, key-rate, accounting and credit metrics
    // Key-rate durations (years per 1bp) on getCurveForKeyRateRisk, only while the process-wide
    // switch is on.
    std::vector<MetricResult> calculateKRDMetrics() const override;
    // Twelve IFRS 9 records for a fixed-rate bond with an AccountingClassification; else none.
    std::vector<MetricResult> calculateAccountingMetrics() const override;
    // The calculator hooks. All value at one date: the valuation curve's reference date, else
    // today. Levels follow the confidence rule (checkedConfidence): NaN takes the calculator's
    // configured level, (0, 1] is used as given, anything else throws std::invalid_argument naming
    // `confidence`. Without the calculator they throw std::runtime_error.
    double calculateVaR(const Period& horizon, double confidence = 0.95) const;
    double calculateES(const Period& horizon, double confidence = 0.95) const;
    double calculatePFE(const Period& horizon, double confidence = 0.95) const;
    double calculateEE(const Period& horizon) const;
    std::map<Period, double> calculateEECurve() const;
    std::map<Period, double> calculatePFECurve(double confidence = 0.95) const;
    std::map<Period, double> calculateVaRCurve(double confidence = 0.95) const;
    boost::shared_ptr<BondVaRCalculator> getVaRCalculator() const { return var_calculator_; }
    boost::shared_ptr<BondPFECalculator> getPFECalculator() const { return pfe_calculator_; }
    // ---- P&L attribution (daily, per horizon, per window) and the Campisi decomposition
    // The previous day's market for the Campisi attribution, copied. The curve form sets the
    // valuation and benchmark curves and forgets any spread and credit curve; the spread form sets
    // the benchmark, spread and credit curves and forgets the valuation curve. A negative spread
    // means none was given.
    void setPreviousMarketData(const boost::shared_ptr<YieldCurve>& valuationCurve,
                               const boost::shared_ptr<YieldCurve>& benchmarkCurve, double dirtyPrice = 0.0,
                               double spread = -1.0);
    void setPreviousMarketData(const boost::shared_ptr<YieldCurve>& benchmarkCurve,
                               const boost::shared_ptr<BondSpreadCurve>& spreadCurve,
                               const boost::shared_ptr<CreditCurve>& creditCurve = boost::shared_ptr<CreditCurve>(),
                               double dirtyPrice = 0.0, double spread = -1.0);
    boost::shared_ptr<YieldCurve> getPreviousValuationCurve() const { return previous_valuation_curve_; }
    boost::shared_ptr<YieldCurve> getPreviousBenchmarkCurve() const { return previous_benchmark_curve_; }
    boost::shared_ptr<BondSpreadCurve> getPreviousSpreadCurve() const { return previous_spread_curve_; }
    boost::shared_ptr<CreditCurve> getPreviousCreditCurve() const { return previous_credit_curve_; }
    // One CURVE_PNL record (price per 100 of face) of the move from start to end, or none.
    std::vector<MetricResult> calculateAttributionForHorizon(const std::string& label,
                                                             const boost::shared_ptr<YieldCurve>& startCurve,
                                                             const boost::shared_ptr<YieldCurve>& endCurve) const;
    std::vector<MetricResult> calculateHoldingPeriodAttribution(const std::string& startDate,
                                                                const std::string& endDate) const override;
    // The post-processors of calculateAttributionMetrics, usable on any record list: per window the
    // seven components (currency) that add up to its P&L; the daily totals and the DAILY horizon
    // records taken from the DAILY window; component records of horizons without a window removed.
    void appendWindowedPnlResidual(std::vector<MetricResult>& records) const;
    // The daily P&L on the curves (currency, signed by position): the PV record's valuation today,
    // plus the bond's flows paid after the previous curve's date up to the settlement date, less the
    // bond valued on the previous curve at that curve's date (the flows after it). Throws what
    // fails, and refuses a previous curve dated after the settlement date.
    double dailyPnlOnCurves() const;
    // The unified records of the attribution list: their price change, time/carry and transaction
    // cost as made, and the residual that closes them on DAILY_PNL.
    std::vector<MetricResult> calculateUnifiedAttributionMetrics() const override;
    void syncDailyPnlFromWindowPnl(std::vector<MetricResult>& records) const;
    void syncHorizonPnlFromWindowPnl(std::vector<MetricResult>& records) const;
    void eraseIncompleteWindowSchemeA(std::vector<MetricResult>& records) const;
    // Returns (fractions of the bond's value) against the previous day's market, and against one
    // horizon's benchmark and total curves (the total curve may be null).
    std::vector<MetricResult> calculateCampisiAttribution() const;
    std::vector<MetricResult>
    calculateCampisiAttributionForHorizon(const boost::shared_ptr<YieldCurve>& startBenchmark,
                                          const boost::shared_ptr<YieldCurve>& startTotal,
                                          const std::string& label) const;
    // The figures that calculateAttributionMetrics and calculateCampisiAttribution write.
    friend class BondAttributionFigures;
    friend class BondCampisiFigures;
    // The Campisi split's figures written into a list: with `whole` a step's failure is the call's
    // (and the unified attribution's terms close the split), else each figure that cannot be made
    // stands in with `context`. The horizon's start curves come from `start`, made by the first
    // figure.
    void writeCampisiAttribution(Figures& figures, const char* context, bool whole) const;
    void writeCampisiAttributionForHorizon(Figures& figures, const char* context, bool whole, const std::string& label,
                                           const std::function<BondCampisiStart()>& start) const;

    // ---- snapshot curves, horizons, classifications
    boost::shared_ptr<YieldCurve> createYieldCurveFromSnapshot(const valuation::MarketDataSnapshot& snapshot) const;
    std::vector<std::pair<std::string, std::string>> getHorizonSnapshotKeys() const;
    boost::shared_ptr<valuation::MarketDataSnapshot>
    resolveHorizonSnapshot(const boost::shared_ptr<valuation::MarketDataSnapshot>& snapshot) const;
    std::string getInvestorType() const;
    std::string getBondTaxCategory() const;
    const valuation::MarketDataSnapshot* selectTaxRuleSnapshot(const boost::shared_ptr<SnapshotMap>& snapshots) const;

    // ---- settings
    void setValuationCurve(const boost::shared_ptr<YieldCurve>& curve);
    void SetBenchmarkCurve(const boost::shared_ptr<YieldCurve>& curve);
    void SetSwapCurve(const boost::shared_ptr<YieldCurve>& curve);
    void SetPreviousCurve(const boost::shared_ptr<YieldCurve>& curve);
    void SetCreditCurve(const boost::shared_ptr<CreditCurve>& curve);
    void SetSpreadCurve(const boost::shared_ptr<BondSpreadCurve>& curve);
    void SetFundingRate(double rate) { funding_rate_ = rate; }
    void SetRecoveryRate(double rate) { recovery_rate_ = rate; }
    void SetReinvestmentRate(double rate) { reinvestment_rate_ = rate; }
    void setMarketPrice(double price) { market_price_ = price; }
    // Any yield, 0 and negative ones included: "not set" is its own state, never a yield value.
    void setMarketYieldFromTrade(double yield) {
        market_yield_from_trade_ = yield;
        market_yield_set_ = true;
    }
    void setOpeningTradePrice(double price) { opening_trade_price_ = price; }
    void setOpeningYield(double yield) { opening_yield_ = yield; }
    void setYieldBumpBps(double bps) { yield_bump_bps_ = bps; }
    void setPricingMode(PricingMode mode) { pricing_mode_ = mode; }
    PricingMode getPricingMode() const { return pricing_mode_; }
    // The quantity (non-zero and finite, else std::invalid_argument naming it); the face per unit
    // only when positive.
    void setBondQuantityForMetrics(double quantity, double faceValuePerUnit = 100.0);
    void setTradeDates(const std::string& tradeDate, const std::string& valuationDate);
    void setExerciseSchedule(const std::vector<Date>& dates, const std::vector<double>& prices);
    void setAttributionHorizons(const std::vector<std::string>& horizons,
                                const std::map<std::string, std::string>& unused = {});
    // Each level by the confidence rule (checkedConfidence): NaN takes the installed calculator's
    // level (0.95 without one), (0, 1] is kept, anything else throws std::invalid_argument naming
    // `confidence` and leaves all three lists as they were.
    void setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                             const std::vector<double>& pfe);
    void setMonteCarloMetricsEnabled(bool var = true, bool es = true, bool pfe = true);
    void setMonteCarloSimulationCount(int count) { monte_carlo_config_.simulation_count = count; }
    const MonteCarloConfig& getMonteCarloConfig() const { return monte_carlo_config_; }
    void setVaRCalculator(const boost::shared_ptr<BondVaRCalculator>& calculator) { var_calculator_ = calculator; }
    void setPFECalculator(const boost::shared_ptr<BondPFECalculator>& calculator) { pfe_calculator_ = calculator; }
    void setBucketSnapshots(const boost::shared_ptr<SnapshotMap>& snapshots) { bucket_snapshots_ = snapshots; }
    void setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                const std::string& valuationCurveKey = std::string());
    std::string getValuationCurveKey() const { return valuation_curve_key_; }
    void setBenchmarkCurveKey(const std::string& key) { benchmark_curve_key_ = key; }
    void setPriceDataProvider(const IPriceDataProvider* provider) { price_data_provider_ = provider; }
    void setPortfolioKey(const std::string& key) { portfolio_key_ = key; }

    // ---- accessors
    boost::shared_ptr<Bond> getBond() const { return bond_; }
    boost::shared_ptr<YieldCurve> getBenchmarkCurve() const { return benchmark_curve_; }
    boost::shared_ptr<BondSpreadCurve> getBondSpreadCurve() const { return bond_spread_curve_; }
    double getPreviousDirtyPrice() const { return previous_dirty_price_; }
    const std::vector<double>& getVaRConfidenceLevels() const { return var_confidence_levels_; }
    const std::vector<double>& getESConfidenceLevels() const { return es_confidence_levels_; }
    const std::vector<double>& getPFEConfidenceLevels() const { return pfe_confidence_levels_; }
    // NaN until a quantity is set.
    double getBondQuantity() const { return bond_quantity_; }
    bool hasBondQuantity() const { return !std::isnan(bond_quantity_); }
    // -1 for a short position (any negative quantity), else +1 (also when none is set): the sign of
    // every amount of the position, its values, risk and carry alike.
    double positionSign() const;
    double getFaceValuePerUnit() const { return face_value_per_unit_; }
    double getRecoveryRate() const { return recovery_rate_; }
    double getPreviousSpread() const { return previous_spread_; }

    // ---- pricing mode and the process-wide switches
    // Upper-cased, not trimmed: MARKET, MARKET_ONLY, MARKETONLY; MODEL, MODEL_ONLY, MODELONLY;
    // anything else AUTO.
    static PricingMode parsePricingMode(const std::string& text);
    static std::string pricingModeToString(int mode);
    static bool isKrdCalculationEnabled() { return krd_calculation_enabled_; }
    static void setKrdCalculationEnabled(bool on) { krd_calculation_enabled_ = on; }
    static bool isConvergenceFormulaYieldGap() { return convergence_formula_yield_gap_; }
    static void setConvergenceFormulaYieldGap(bool on) { convergence_formula_yield_gap_ = on; }

    static bool krd_calculation_enabled_;
    static bool convergence_formula_yield_gap_;

    // ---- computations shared by the metric methods (public for their tests)
    struct ZSpreadResult {
        double value = 0.0;
        bool used_fallback = false;
        std::string label = "Z Spread";
        std::string failure; // what the Z spread (and G spread) solve raised, for the record's detail
    };
    struct ValueChangeSinceOpening {
        double current_value = 0.0;
        double opening_value = 0.0;
        double change = 0.0;
    };
    // What the price search settled on, per 100 of face unless named an amount.
    struct SettledPrice {
        double clean100 = 0.0;
        double dirty100 = 0.0;
        double dirty_amount = 0.0;
        double yield = 0.0;
        // Whether the price settled a yield (0 and negative yields included).
        bool yield_known = false;
        std::string source; // "market yield", "market price", "provider quote", "curve", ...
        bool fallback = false;
    };

    // Rate (not bp). Any bond works on the copy it is given.
    static ZSpreadResult computeZSpreadWithFallback(Bond* bond, double yield, const boost::shared_ptr<YieldCurve>& curve);
    double toPer100(double amount) const;
    double toAmount(double price100) const;
    static double yearsToMaturity(const FixedRateBond& bond);
    // The reference date one month on (30 days when the month step fails); null without a curve.
    static Date rollForwardOneMonth(const YieldCurve* curve);
    // Whole days between the texts (else from the fallback start), at least 1.
    static int holdingDays(const std::string& start, const std::string& end, const Date& fallbackStart);
    static ValueChangeSinceOpening computeValueChangeSinceOpening(FixedRateBond* frb, Bond* bond,
                                                                  const boost::shared_ptr<YieldCurve>& curve,
                                                                  double notional, double openingYield,
                                                                  double openingTradePrice,
                                                                  const std::string& tradeDate);
    // The settled price of the valuation (throws the MARKET error).
    SettledPrice settlePrice(Bond& work) const;
    // The valuation's PV figure (signed by position) without its other records; NaN where the
    // valuation gives none, and what the valuation throws on its way to the figure.
    double currentPresentValue() const;

private:
    // ---- scenario repricing
    enum class QuoteKind { Yield, DirtyPer100, CleanPer100 };
    // The position's value from a market quote; false when the quote is no positive number or the
    // bond cannot convert it (neither fixed-rate nor callable, or the conversion fails).
    bool valueFromMarketQuote(double quote, QuoteKind kind, double& value) const;
    // The bond's value on a scenario curve; an error naming the curve id when it is no number.
    double priceOnScenarioCurve(const boost::shared_ptr<YieldCurve>& curve, const std::string& id) const;

    void initialise(const std::string& instrumentId, const std::string& tradeId, ProductType productType);
    bool priceFromYieldStep(Bond& work, double yield, SettledPrice& out) const;
    bool priceAndYieldFromCurve(Bond& work, const boost::shared_ptr<YieldCurve>& curve, SettledPrice& out) const;
    void priceFromClean(Bond& work, double clean100, SettledPrice& out, bool deriveYield) const;
    // The unsigned amount the PV figure takes from a settled price.
    double settledValue(Bond& work, const SettledPrice& price) const;
    void requireFiniteValuationInputs() const;
    // A valuation curve dated after the bond's maturity values a bond that no longer exists: the
    // lists refuse it (std::invalid_argument naming both dates).
    void requireCurveBeforeMaturity() const;
    std::string underlyingCode() const;
    std::string valuationDateText() const;
    boost::shared_ptr<YieldCurve> spreadBondCurve() const;
    MetricResult rateRecord(Metric metric, double value, const std::string& description, const std::string& unit) const;
    MetricResult plainRecord(Metric metric, double value, const std::string& description, const std::string& unit) const;
    bool hasMatured() const;
    Date hookValuationDate() const;
    void appendMonteCarloRiskRecords(std::vector<MetricResult>& out, const Date& valuationDate) const;
    void appendCreditExposureRecords(std::vector<MetricResult>& out) const;
    void installDefaultPFECalculator() const;
    // A private copy of the bond for routines that keep solver state in it (a callable bond's
    // underlying bond copied too); throws when the copy fails.
    std::unique_ptr<Bond> workingCopy() const;
    // A simulated figure at one horizon: "<word> at <h> (<k>%)" in bucket "<h>:<k>", factor
    // <factorStem><ccy>:<c to 2 decimals>, run <runStem><h>_<c to 2 decimals>; a negative level
    // leaves the level out of every text (the EE form).
    MetricResult horizonLevelRecord(Metric metric, const std::string& word, const std::string& riskClass,
                                    const std::string& factorStem, const std::string& runStem,
                                    const Period& horizon, double level, double value) const;

    // The converter's curve of the snapshot entry `key` (the smallest identifier when the key is
    // empty or absent); empty without a converter or a yield-curve entry. May throw.
    boost::shared_ptr<YieldCurve> snapshotYieldCurve(const valuation::MarketDataSnapshot& snapshot,
                                                     const std::string& key) const;
    // The bond curve of the converter's spread curve spreadKey over underlyingKey; may throw.
    boost::shared_ptr<YieldCurve> snapshotSpreadBondCurve(const valuation::MarketDataSnapshot& snapshot,
                                                          const std::string& spreadKey,
                                                          const std::string& underlyingKey) const;

    boost::shared_ptr<Bond> bond_;
    std::string currency_;
    std::string bond_currency_;
    boost::shared_ptr<YieldCurve> valuation_curve_;
    boost::shared_ptr<YieldCurve> benchmark_curve_;
    boost::shared_ptr<YieldCurve> swap_curve_;
    boost::shared_ptr<BondSpreadCurve> bond_spread_curve_;
    boost::shared_ptr<CreditCurve> credit_curve_;
    boost::shared_ptr<YieldCurve> previous_curve_;
    std::vector<Date> exercise_dates_;
    std::vector<double> exercise_prices_;
    boost::shared_ptr<YieldCurve> previous_valuation_curve_;
    boost::shared_ptr<YieldCurve> previous_benchmark_curve_;
    boost::shared_ptr<BondSpreadCurve> previous_spread_curve_;
    boost::shared_ptr<CreditCurve> previous_credit_curve_;
    double previous_dirty_price_ = 0.0;
    double previous_spread_ = -1.0;
    double reinvestment_rate_ = 0.0;
    double funding_rate_ = 0.0;
    double recovery_rate_ = 0.4;
    ProductType product_type_ = ProductType::CASH_RATES;
    // The risk and credit metrics install a calculator from the defaults when none is attached.
    mutable boost::shared_ptr<BondVaRCalculator> var_calculator_;
    mutable boost::shared_ptr<BondPFECalculator> pfe_calculator_;
    MonteCarloConfig monte_carlo_config_;
    std::vector<double> var_confidence_levels_{0.9, 0.95, 0.99};
    std::vector<double> es_confidence_levels_{0.9, 0.95, 0.99};
    std::vector<double> pfe_confidence_levels_{0.9, 0.95, 0.99};
    boost::shared_ptr<SnapshotMap> bucket_snapshots_;
    boost::shared_ptr<valuation::MarketDataConverter> market_data_converter_;
    std::string valuation_curve_key_;
    std::string benchmark_curve_key_;
    const IPriceDataProvider* price_data_provider_ = nullptr;
    double opening_yield_ = 0.0;
    double opening_trade_price_ = 0.0;
    double market_price_ = 0.0;
    double market_yield_from_trade_ = 0.0;
    bool market_yield_set_ = false;
    double yield_bump_bps_ = 0.0;
    PricingMode pricing_mode_ = AUTO;
    // NaN: not set (every signed quantity is a position, -1 one unit short).
    double bond_quantity_ = std::numeric_limits<double>::quiet_NaN();
    double face_value_per_unit_ = 100.0;
    std::string trade_date_;
    std::string valuation_date_;
    std::vector<std::string> attribution_horizons_;
    bool attribution_horizons_set_ = false;
};

// A new bond with the terms of the given one settled on `settlement` (an amortising bond keeps its
// kind and takes `face`); empty for a null bond. The bond given is not changed.
boost::shared_ptr<FixedRateBond> reanchorBondAtDate(const FixedRateBond* bond, const Date& settlement, double face);
boost::shared_ptr<FixedRateBond> reanchorBondAtDate(const boost::shared_ptr<FixedRateBond>& bond,
                                                    const Date& settlement, double face);
// The fixed-rate bond's value on a curve, or its CHN dirty price at the curve's par rate to maturity
// when the discounted value is zero; NaN when neither can be made. Reads the bond only.
double fixedRateCurvePrice(FixedRateBond* bond, const YieldCurve& curve);
// A callable bond's tree is shared by every copy of the bond and rewritten by its measures: every
// adapter routine that reads a tree holds this lock.
std::mutex& bondAdapterTreeMutex();

} // namespace metrics
} // namespace kez
