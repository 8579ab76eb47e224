/*
 * Assembles a product definition in memory from the caller's lists instead of a file: it copies
 * everything into one package first, then checks the field names there, and a failed check throws
 * out of the constructor, so no half-valid definition exists.
 */
#include "kez/structured/StructuredDerivativeProductDef.hpp"

#include "kez/structured/DefinitionText.hpp"
#include "kez/time/DayCounter.hpp"

#include <stdexcept>

namespace kez {

// The config path stays empty and both horizon configs stay disabled, so VaR curves fall back to
// 10D and PFE curves are empty unless horizons are set on the product.
StructuredDerivativeProductDef::StructuredDerivativeProductDef(
    const std::string& productName, int /*sideCode*/, const std::vector<std::string>& dateFields,
    const std::vector<std::string>& strikeFields, const std::vector<std::string>& barrierFields,
    const std::vector<std::string>& yieldFields, const std::vector<std::string>& amountFields,
    const std::vector<std::string>& percentageFields, const std::vector<std::string>& argumentFields,
    const std::vector<std::string>& calendarFields, std::int32_t dayCounter,
    const std::vector<ScheduleConfig>& schedules, const std::vector<PayoffEntry>& payoff)
    : m_productName(productName) {
    m_config.m_name = productName;
    m_config.m_buySellField = "BuySell";
    m_config.m_dateFields = dateFields;
    m_config.m_strikeFields = strikeFields;
    m_config.m_barrierFields = barrierFields;
    m_config.m_yieldFields = yieldFields;
    m_config.m_amountFields = amountFields;
    m_config.m_percentageFields = percentageFields;
    m_config.m_argumentFields = argumentFields;
    m_config.m_calendarFields = calendarFields;
    // Runs before the try block, so an error thrown here reaches the caller without the product
    // name prefix.
    m_config.m_basis = DayCounter(dayCounter).ToString();
    m_config.m_schedules = schedules;
    m_config.m_payoff = payoff;
    try {
        // The first list that throws ends the checks, so later bad lists go unreported.
        checkFieldNames(m_config.m_dateFields, "date");
        checkFieldNames(m_config.m_strikeFields, "strike");
        checkFieldNames(m_config.m_barrierFields, "barrier");
        checkFieldNames(m_config.m_koBarrierFields, "ko_barrier");
        checkFieldNames(m_config.m_yieldFields, "yield");
        checkFieldNames(m_config.m_amountFields, "amount");
        checkFieldNames(m_config.m_percentageFields, "percentage");
        checkFieldNames(m_config.m_argumentFields, "argument");
        checkFieldNames(m_config.m_calendarFields, "calendar");
    } catch (const std::runtime_error& e) {
        // Rethrows as a plain std::runtime_error, dropping any derived type; other exception kinds
        // pass through unchanged.
        throw std::runtime_error("Field validation failed for product '" + productName + "': " + e.what());
    }
}

} // namespace kez
