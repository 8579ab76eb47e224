/*
 * Runs the trade historical VaR on a single discounted cash flow and reports it as JSON, and
 * separately turns a JSON snapshot into default probabilities. In the VaR run one position object
 * serves both the library's calculation and a second pass that reprices scenario by scenario. That
 * second pass runs only when the first reports no error, so the scenario fields are absent from a
 * failed result. The snapshot function shares no state with the VaR run.
 */
#include "HistoricalVaRCrossCheckHooks.hpp"

#include <nlohmann/json.hpp>

#include <stdexcept>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/HistoricalVaRMarketInputs.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/framework/IUnifiedRepricing.hpp"
#include "kez/metrics/risk/TradeHistoricalVaR.hpp"
#include "kez/time/Date.hpp"

namespace {

// Only the curve id, payment date and notional drive the value. The identification methods return
// fixed or empty values, and the two setters discard their argument, so the matching getters stay
// empty whatever is set.
class HistVarHookZeroBond : public kez::metrics::IUnifiedRepricing {
public:
    HistVarHookZeroBond(std::string curveId, const kez::Date& payment, double notional)
        : m_curveId(std::move(curveId)), m_payment(payment), m_notional(notional) {}
    // The value is the notional times the scenario curve's discount factor: 100 at a factor of
    // 0.95 gives 95. A missing curve and a null entry both throw, so neither can pass as a zero
    // value.
    double reprice(const kez::metrics::UnifiedMarketScenario& scenario) const override {
        const auto it = scenario.yield_curves.find(m_curveId);
        if (it == scenario.yield_curves.end() || !it->second) throw std::runtime_error("no curve " + m_curveId);
        return m_notional * it->second->DiscountFactor(m_payment);
    }
    // Names the one curve that reprice looks up; the two must stay in step.
    std::vector<std::string> getRequiredMarketDataIDs() const override { return {m_curveId}; }
    kez::metrics::AssetMultiDimensionalInfo getMultiDimensionalInfo() const override { return {}; }
    std::string getAssetID() const override { return "ZERO_BOND"; }
    std::string getPortfolioKey() const override { return "ZERO_BOND"; }
    std::string getClassification(const std::string&) const override { return ""; }
    std::map<std::string, std::string> getAllClassifications() const override { return {}; }
    kez::metrics::ProductType getProductType() const override { return kez::metrics::ProductType{}; }
    void setCounterpartyID(const std::string&) override {}
    std::string getCounterpartyID() const override { return ""; }
    void setNettingSetID(const std::string&) override {}
    std::string getNettingSetID() const override { return ""; }

private:
    std::string m_curveId;
    kez::Date m_payment;
    double m_notional;
};

} // namespace

std::string histVarZeroBondRun(const std::string& root, const std::string& valuationDate, const std::string& curveId,
                               const std::string& paymentDate, double notional, int lookbackDays,
                               const std::string& calendarCode, const std::string& auditDir,
                               const std::string& reportId) {
    // The position stays on this stack frame because its address goes to the calculation and it is
    // repriced again further down.
    const HistVarHookZeroBond position(curveId, kez::Date(paymentDate), notional);
    kez::metrics::TradeHistoricalVaRSettings settings;
    settings.lookback_days = lookbackDays;
    settings.calendar_code = calendarCode;
    settings.audit_output_dir = auditDir;
    settings.audit_report_id = reportId;
    const auto result = kez::metrics::calculateTradeHistoricalVaR(&position, root, valuationDate, settings);
    nlohmann::json out = {{"error", result.error},         {"num_scenarios", result.num_scenarios},
                          {"diagnostic", result.diagnostic}, {"var_95_1d", result.var_95_1d},
                          {"es_95_1d", result.es_95_1d},     {"var_99_1d", result.var_99_1d},
                          {"es_99_1d", result.es_99_1d}};
    // The scenario values at full precision, through the same market inputs.
    if (result.error.empty()) {
        // Root, valuation date, calendar and lookback must equal the settings above, or the losses
        // would belong to other scenarios than the VaR figures.
        kez::HistoricalVaRMarketSettings market;
        market.root = root;
        market.valuation_date = valuationDate;
        market.calendar_code = calendarCode;
        market.lookback_days = lookbackDays;
        const auto inputs = kez::loadHistoricalVaRMarketInputs(market);
        const double base = position.reprice(inputs.base_scenario);
        // Both start as explicit arrays, so a run without deltas yields [] and not null.
        nlohmann::json losses = nlohmann::json::array(), dates = nlohmann::json::array();
        for (std::size_t i = 0; i < inputs.deltas.size(); ++i) {
            // A loss is positive when the scenario value falls below the base: 95 against 94 gives
            // 1. Entry i of the losses belongs to entry i of the dates.
            losses.push_back(base - position.reprice(kez::buildHistoricalVaRScenario(inputs, i)));
            dates.push_back({inputs.deltas[i].current_date, inputs.deltas[i].previous_date});
        }
        out["base_value"] = base;
        out["losses"] = losses;
        out["dates"] = dates;
    }
    return out.dump();
}

std::string histVarConverterDefaultProbabilities(const std::string& snapshotJson, const std::string& creditId,
                                                 const std::vector<std::string>& dates) {
    const nlohmann::json input = nlohmann::json::parse(snapshotJson);
    kez::valuation::MarketDataSnapshot snapshot;
    // The valuation date is mandatory and at() throws without it, whereas either curve group may
    // be absent and then counts as empty.
    snapshot.valuation_date_ = input.at("valuation_date").get<std::string>();
    // The groups are held in named objects because value() returns a copy; begin and end must come
    // from the same one.
    const nlohmann::json curves = input.value("yield_curves", nlohmann::json::object());
    const nlohmann::json credits = input.value("credit_curves", nlohmann::json::object());
    for (auto it = curves.begin(); it != curves.end(); ++it) snapshot.yield_curves_[it.key()] = it.value();
    for (auto it = credits.begin(); it != credits.end(); ++it) snapshot.credit_curves_[it.key()] = it.value();
    kez::valuation::MarketDataConverter converter;
    const auto curve = converter.createCreditCurve(snapshot, creditId);
    nlohmann::json pd = nlohmann::json::array();
    // Without a curve the list stays empty, and "built" and "error" carry the outcome. Otherwise
    // it has one entry per date, in the caller's order.
    if (curve)
        for (const auto& date : dates) pd.push_back(curve->DefaultProbability(kez::Date(date)));
    return nlohmann::json{{"built", static_cast<bool>(curve)}, {"error", converter.lastError()}, {"pd", pd}}.dump();
}
