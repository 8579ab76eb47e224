#include "structured/MStructuredDerivativeProductDef.hpp"

#include <algorithm>

#include <stdexcept>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"
#include "BindingHelpers.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "structured/StructuredConfigLookup.hpp"

namespace kez {

namespace {

using bindinghelpers::text2k;

constexpr const char* kProductDefCtor = "kez::MStructuredDerivativeProductDef::MStructuredDerivativeProductDef";

std::vector<std::string> productDefFieldList(const char* text) {
    std::vector<std::string> fields;
    if (text != nullptr && *text != '\0') StaticParse::parseVecString(fields, text);
    return fields;
}

const char* productDefFieldText(const std::vector<std::string>& fields) {
    return text2k(StaticParse::vecStringToJson(fields));
}

} // namespace

MStructuredDerivativeProductDef::MStructuredDerivativeProductDef(const char* productName, const char* configPath) {
    const std::string path = configPath == nullptr ? std::string() : std::string(configPath);
    try {
        m_definition = std::make_unique<StructuredDerivativeProductDef>(productName ? productName : "", path);
        m_configPath = path;
        if (!path.empty()) configPathRegistry().record(this, path);
    } catch (const std::exception& e) {
        KEZ_FAIL_IN(kProductDefCtor, "Failed to create MStructuredDerivativeProductDef: ", e.what());
    }
}

MStructuredDerivativeProductDef::MStructuredDerivativeProductDef(
    const char* productName, int /*unused*/, const char* dateFields, const char* strikeFields,
    const char* barrierFields, const char* yieldFields, const char* amountFields, const char* percentageFields,
    const char* argumentFields, const char* calendarFields, int dayCounter, const char* /*unusedText1*/,
    const char* /*unusedText2*/) {
    try {
        std::vector<std::string> calendars = productDefFieldList(calendarFields);
        if (calendarFields == nullptr || *calendarFields == '\0') calendars = {"Calendar"};
        m_definition = std::make_unique<StructuredDerivativeProductDef>(
            productName ? productName : "", -1, productDefFieldList(dateFields), productDefFieldList(strikeFields),
            productDefFieldList(barrierFields), productDefFieldList(yieldFields), productDefFieldList(amountFields),
            productDefFieldList(percentageFields), productDefFieldList(argumentFields), calendars, dayCounter,
            std::vector<ScheduleConfig>(), std::vector<PayoffEntry>());
    } catch (const std::exception& e) {
        KEZ_FAIL_IN(kProductDefCtor, "Failed to create MStructuredDerivativeProductDef: ", e.what());
    }
}

MStructuredDerivativeProductDef::~MStructuredDerivativeProductDef() { Dispose(); }

const StructuredDerivativeProductDef& MStructuredDerivativeProductDef::held(const char* function) const {
    if (!m_definition) KEZ_FAIL_IN(function, "MStructuredDerivativeProductDef instance is NULL");
    return *m_definition;
}

const char* MStructuredDerivativeProductDef::getDateFields() {
    return productDefFieldText(held("kez::MStructuredDerivativeProductDef::getDateFields").getConfig().m_dateFields);
}
const char* MStructuredDerivativeProductDef::getStrikeFields() {
    return productDefFieldText(
        held("kez::MStructuredDerivativeProductDef::getStrikeFields").getConfig().m_strikeFields);
}
const char* MStructuredDerivativeProductDef::getBarrierFields() {
    return productDefFieldText(
        held("kez::MStructuredDerivativeProductDef::getBarrierFields").getConfig().m_barrierFields);
}
const char* MStructuredDerivativeProductDef::getYieldFields() {
    return productDefFieldText(held("kez::MStructuredDerivativeProductDef::getYieldFields").getConfig().m_yieldFields);
}
const char* MStructuredDerivativeProductDef::getAmountFields() {
    return productDefFieldText(
        held("kez::MStructuredDerivativeProductDef::getAmountFields").getConfig().m_amountFields);
}
const char* MStructuredDerivativeProductDef::getPercentageFields() {
    return productDefFieldText(
        held("kez::MStructuredDerivativeProductDef::getPercentageFields").getConfig().m_percentageFields);
}
const char* MStructuredDerivativeProductDef::getArgumentFields() {
    return productDefFieldText(
        held("kez::MStructuredDerivativeProductDef::getArgumentFields").getConfig().m_argumentFields);
}
const char* MStructuredDerivativeProductDef::getStringFields() {
    return productDefFieldText(
        held("kez::MStructuredDerivativeProductDef::getStringFields").getConfig().m_argumentFields);
}
const char* MStructuredDerivativeProductDef::getCalendarFields() {
    return productDefFieldText(
        held("kez::MStructuredDerivativeProductDef::getCalendarFields").getConfig().m_calendarFields);
}
const char* MStructuredDerivativeProductDef::getFloatFields() {
    const PackageConfig& c = held("kez::MStructuredDerivativeProductDef::getFloatFields").getConfig();
    std::vector<std::string> fields;
    // Every field a trade gives as a number, so that a trade built from this list is complete: the
    // argument fields too, which the scripts compute with (a text argument goes in textVariables).
    for (const auto* list : {&c.m_strikeFields, &c.m_barrierFields, &c.m_koBarrierFields, &c.m_yieldFields,
                             &c.m_amountFields, &c.m_percentageFields, &c.m_argumentFields})
        for (const std::string& field : *list)
            if (std::find(fields.begin(), fields.end(), field) == fields.end()) fields.push_back(field);
    return productDefFieldText(fields);
}

const char* MStructuredDerivativeProductDef::getConfigPath() {
    std::string path;
    if ((!configPathRegistry().find(this, path) || path.empty()) && m_definition) path = m_configPath;
    return text2k(cutConfigPath(path));
}

void* MStructuredDerivativeProductDef::getHandler() {
    return handOutTracked<StructuredDerivativeProductDef>(m_registration, m_definition.get());
}

void MStructuredDerivativeProductDef::Dispose() {
    m_registration.reset();
    m_definition.reset();
    configPathRegistry().forget(this);
    m_configPath.clear();
}

} // namespace kez
