#pragma once

#include "kez/structured/PricingConfig.hpp"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace kez {

// One entry of a package's "schedules": how the schedule builder generates its dates.
struct ScheduleConfig {
    std::string m_name;
    std::string m_start;        // a date text or "@" and a trade date's name
    std::string m_end;
    std::string m_frequency;
    std::string m_calendar;
    std::string m_dateAdjuster; // roll rule
    bool m_endToEnd = false;
    bool m_longStub = false;
    bool m_endStub = false;
};

// VaR or PFE horizons of a package ("1D", "10D", ...).
struct HorizonConfig {
    bool m_enabled = false;
    std::vector<std::string> m_defaultHorizons;
};

// A payoff script and where it runs: a trade date's name, a schedule's name or an observation key.
using PayoffEntry = std::pair<std::string, std::string>;

// One package of a definition file: the product's trade fields by kind, its schedules, payoff
// scripts, horizons and pricing settings. A plain value; the loader fills in the file's defaults.
struct PackageConfig {
    std::string m_name;
    std::string m_buySellField;
    std::vector<std::string> m_dateFields;
    std::vector<std::string> m_strikeFields;
    std::vector<std::string> m_barrierFields;
    std::vector<std::string> m_koBarrierFields;
    std::vector<std::string> m_yieldFields;
    std::vector<std::string> m_amountFields;
    std::vector<std::string> m_percentageFields;
    std::vector<std::string> m_argumentFields;
    std::vector<std::string> m_calendarFields;
    std::string m_basis;
    std::vector<ScheduleConfig> m_schedules;
    std::vector<PayoffEntry> m_payoff;
    HorizonConfig m_varConfig;
    HorizonConfig m_pfeConfig;
    PricingConfig m_pricingConfig;
};

using ProductConfig = PackageConfig;
using ScheduleDef = ScheduleConfig;

// The definition of one structured product, built from explicit field lists or loaded from a
// YAML or JSON definition file (packages selected by name; includes, comments, field names and
// pricing settings as described at loadConfig). Nothing is cached: every load reads the file.
class StructuredDerivativeProductDef {
public:
    // Loads the package productName of the file. Throws std::runtime_error naming the path or the
    // product on any failure; no partly loaded definition is made.
    StructuredDerivativeProductDef(const std::string& productName, const std::string& configPath);

    // From lists: the side code is not kept, the basis is the name of the day-count code's
    // convention (its own error for an unknown code), the knock-out barrier list stays empty.
    // Every list is checked by the field-name rule: "Field validation failed for product '...'".
    StructuredDerivativeProductDef(const std::string& productName, int sideCode,
                                   const std::vector<std::string>& dateFields,
                                   const std::vector<std::string>& strikeFields,
                                   const std::vector<std::string>& barrierFields,
                                   const std::vector<std::string>& yieldFields,
                                   const std::vector<std::string>& amountFields,
                                   const std::vector<std::string>& percentageFields,
                                   const std::vector<std::string>& argumentFields,
                                   const std::vector<std::string>& calendarFields, std::int32_t dayCounter,
                                   const std::vector<ScheduleConfig>& schedules,
                                   const std::vector<PayoffEntry>& payoff);

    // Fills the configuration from the package productId of the file at path (replacing what was
    // there only when the load succeeds). The format comes from the extension (".yaml", ".yml",
    // ".json", any case), else from the first non-blank character ("{" is JSON). Includes may not
    // leave the definition's configuration root (definitionIncludeRoot).
    void loadConfig(const std::string& productId, const std::string& path);

    std::string getName() const { return m_productName; }
    const PackageConfig& getConfig() const { return m_config; }
    const std::string& getConfigPath() const { return m_configPath; }

private:
    std::string m_productName;
    PackageConfig m_config;
    std::string m_configPath;
};

} // namespace kez
