// Loading of structured-product definition files: the file checks, the include expansion and the
// two formats. Everything refused becomes a std::runtime_error naming the file or the product.
#include "kez/structured/StructuredDerivativeProductDef.hpp"

#include "kez/structured/DefinitionIncludes.hpp"
#include "kez/structured/DefinitionText.hpp"
#include "kez/structured/StructuredProductConfigRoots.hpp"
#include "kez/structured/YamlPricingConfig.hpp"

#include <boost/property_tree/ptree.hpp>
#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace kez {

namespace {
namespace definition_loader {

namespace fs = std::filesystem;
using boost::property_tree::ptree;

[[noreturn]] void fail(const char* what, const std::string& subject) { throw std::runtime_error(what + subject); }

std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// From the last "." of the whole path to its end; a dot in a folder name gives no known extension.
std::string fileExtension(const std::string& path) {
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size()) return std::string();
    return path.substr(dot);
}

struct FieldList {
    const char* key;
    std::vector<std::string> PackageConfig::*member;
};

const FieldList kDefinitionLoaderLists[] = {
    {"dates", &PackageConfig::m_dateFields},           {"strikes", &PackageConfig::m_strikeFields},
    {"barriers", &PackageConfig::m_barrierFields},     {"ko_barriers", &PackageConfig::m_koBarrierFields},
    {"yields", &PackageConfig::m_yieldFields},         {"amounts", &PackageConfig::m_amountFields},
    {"percentages", &PackageConfig::m_percentageFields}, {"arguments", &PackageConfig::m_argumentFields},
    {"calendars", &PackageConfig::m_calendarFields}};

// The knock-out barriers are names of the file's own choosing: they are not checked.
void checkLoadedFieldNames(const PackageConfig& config) {
    checkFieldNames(config.m_dateFields, "date");
    checkFieldNames(config.m_strikeFields, "strike");
    checkFieldNames(config.m_barrierFields, "barrier");
    checkFieldNames(config.m_yieldFields, "yield");
    checkFieldNames(config.m_amountFields, "amount");
    checkFieldNames(config.m_percentageFields, "percentage");
    checkFieldNames(config.m_argumentFields, "argument");
    checkFieldNames(config.m_calendarFields, "calendar");
}

// ---- YAML ----

// A member of a mapping; anything else has no members.
YAML::Node member(const YAML::Node& node, const char* key) {
    if (!node.IsMap()) return YAML::Node(YAML::NodeType::Undefined);
    const YAML::Node value = node[key];
    return value.IsDefined() ? value : YAML::Node(YAML::NodeType::Undefined);
}

std::string text(const YAML::Node& node, const char* key, const std::string& fallback) {
    const YAML::Node value = member(node, key);
    return value.IsDefined() ? value.as<std::string>(fallback) : fallback;
}

bool flag(const YAML::Node& node, const char* key) {
    const YAML::Node value = member(node, key);
    return value.IsDefined() && value.as<bool>(false);
}

void readHorizons(const YAML::Node& node, HorizonConfig& horizons) {
    const YAML::Node enabled = member(node, "enabled");
    if (enabled.IsDefined()) horizons.m_enabled = enabled.as<bool>(false);
    const YAML::Node list = member(node, "default_horizons");
    if (list.IsSequence()) {
        horizons.m_defaultHorizons.clear();
        for (const YAML::Node& item : list)
            if (item.IsScalar() && !item.Scalar().empty()) horizons.m_defaultHorizons.push_back(item.Scalar());
    }
}

void readYamlPackage(const YAML::Node& package, PackageConfig& config) {
    const YAML::Node structure = member(package, "structure");
    if (structure.IsDefined()) {
        config.m_buySellField = text(structure, "buy_sell_field", "BuySell");
        for (const FieldList& list : kDefinitionLoaderLists) {
            const YAML::Node items = member(structure, list.key);
            if (!items.IsSequence()) continue;
            for (const YAML::Node& item : items) {
                if (!item.IsScalar()) continue;
                std::string name = stripValueComment(item.Scalar());
                if (!name.empty()) (config.*list.member).push_back(std::move(name));
            }
        }
        config.m_basis = text(structure, "basis", "Act360");
        const YAML::Node var = member(structure, "var_config");
        if (var.IsDefined()) readHorizons(var, config.m_varConfig);
        const YAML::Node pfe = member(structure, "pfe_config");
        if (pfe.IsDefined()) readHorizons(pfe, config.m_pfeConfig);
        checkLoadedFieldNames(config);
    }
    const YAML::Node pricing = member(package, "pricing_config");
    if (pricing.IsDefined()) config.m_pricingConfig = parsePricingConfig(pricing);
    const YAML::Node schedules = member(package, "schedules");
    if (schedules.IsSequence()) {
        for (const YAML::Node& item : schedules) {
            ScheduleConfig schedule;
            schedule.m_name = text(item, "name", "");
            schedule.m_start = text(item, "start", "");
            schedule.m_end = text(item, "end", "");
            schedule.m_frequency = text(item, "frequency", "Daily");
            schedule.m_calendar = text(item, "calendar", "");
            schedule.m_dateAdjuster = text(item, "date_adjuster", "Actual");
            schedule.m_endToEnd = flag(item, "end_to_end");
            schedule.m_longStub = flag(item, "long_stub");
            schedule.m_endStub = flag(item, "end_stub");
            config.m_schedules.push_back(std::move(schedule));
        }
    }
    const YAML::Node payoff = member(package, "payoff");
    if (payoff.IsMap()) {
        for (auto it = payoff.begin(); it != payoff.end(); ++it) {
            // A script that is a list or a map is yaml-cpp's conversion error.
            std::string script = it->second.IsDefined() ? it->second.as<std::string>() : std::string();
            config.m_payoff.emplace_back(it->first.as<std::string>(), std::move(script));
        }
    }
}

PackageConfig loadYaml(const std::string& expanded, const std::string& productId, const std::string& path) {
    try {
        const YAML::Node root = YAML::Load(stripComments(normalizeYamlText(expanded), true, true));
        if (!root.IsMap()) fail("YAML config must be a map: ", path);
        YAML::Node packages(YAML::NodeType::Undefined);
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it->first.IsScalar() && it->first.Scalar() == "packages" && it->second.IsSequence()) {
                packages = it->second;
                break;
            }
        if (!packages.IsDefined()) fail("YAML config must contain a 'packages' array: ", path);
        const std::string wanted = asciiLower(productId);
        for (const YAML::Node& package : packages) {
            const YAML::Node name = member(package, "name");
            if (!name.IsDefined() || asciiLower(name.as<std::string>(std::string())) != wanted) continue;
            PackageConfig config;
            config.m_name = productId;
            readYamlPackage(package, config);
            return config;
        }
    } catch (const YAML::Exception& e) {
        throw std::runtime_error(std::string(e.what()) + " in " + path);
    }
    fail("Product ID not found in config: ", productId);
}

// ---- JSON ----

std::string jsonText(const ptree& node, const char* key, const std::string& fallback) {
    const auto child = node.get_child_optional(ptree::path_type(key, '.'));
    return child ? child->data() : fallback;
}

bool jsonFlag(const ptree& node, const char* key) {
    const auto child = node.get_child_optional(ptree::path_type(key, '.'));
    return child && (child->data() == "true" || child->data() == "1");
}

PackageConfig loadJson(const std::string& expanded, const std::string& productId, const std::string& path,
                       const fs::path& directory, IncludeContext& context) {
    ptree tree = parseDefinitionJson(expanded, path);
    expandJsonIncludes(tree, directory, context);
    const auto packages = tree.get_child_optional("packages");
    if (packages) {
        for (const auto& entry : *packages) {
            const ptree& package = entry.second;
            if (jsonText(package, "name", "") != productId) continue;
            PackageConfig config;
            config.m_name = productId;
            const auto found = package.get_child_optional("structure");
            const ptree structure = found ? *found : ptree();
            config.m_buySellField = jsonText(structure, "buy_sell_field", "BuySell");
            for (const FieldList& list : kDefinitionLoaderLists)
                if (const auto items = structure.get_child_optional(list.key))
                    for (const auto& item : *items) (config.*list.member).push_back(item.second.data());
            config.m_basis = jsonText(structure, "basis", "Act360");
            checkLoadedFieldNames(config);
            if (const auto pricing = package.get_child_optional("pricing_config"))
                config.m_pricingConfig = readPricingConfig(*pricing);
            if (const auto schedules = package.get_child_optional("schedules")) {
                for (const auto& item : *schedules) {
                    const ptree& node = item.second;
                    ScheduleConfig schedule;
                    schedule.m_name = jsonText(node, "name", "");
                    schedule.m_start = jsonText(node, "start", "");
                    schedule.m_end = jsonText(node, "end", "");
                    schedule.m_frequency = jsonText(node, "frequency", "Daily");
                    schedule.m_calendar = jsonText(node, "calendar", "");
                    schedule.m_dateAdjuster = jsonText(node, "date_adjuster", "Actual");
                    schedule.m_endToEnd = jsonFlag(node, "end_to_end");
                    schedule.m_longStub = jsonFlag(node, "long_stub");
                    schedule.m_endStub = jsonFlag(node, "end_stub");
                    config.m_schedules.push_back(std::move(schedule));
                }
            }
            if (const auto payoff = package.get_child_optional("payoff"))
                for (const auto& item : *payoff) config.m_payoff.emplace_back(item.first, item.second.data());
            return config;
        }
    }
    fail("Product ID not found in config: ", productId);
}

} // namespace definition_loader
} // namespace

StructuredDerivativeProductDef::StructuredDerivativeProductDef(const std::string& productName,
                                                               const std::string& configPath)
    : m_productName(productName), m_configPath(configPath) {
    loadConfig(productName, configPath);
}

void StructuredDerivativeProductDef::loadConfig(const std::string& productId, const std::string& path) {
    using namespace definition_loader;
    // The type is asked before anything is opened: opening a FIFO for reading would wait for a writer.
    std::error_code error;
    const fs::file_status status = path.empty() ? fs::file_status() : fs::status(path, error);
    if (path.empty() || error || !fs::exists(status)) fail("Config file does not exist: ", path);
    if (!fs::is_regular_file(status)) fail("Config path is not a file: ", path);
    const fs::path canonical = fs::canonical(path, error);
    if (error) fail("Config file does not exist: ", path);

    std::string text;
    switch (readDefinitionFile(canonical, DefinitionLimits::maxExpandedBytes, text)) {
    case DefinitionFileRead::Ok: break;
    case DefinitionFileRead::OpenFailed: fail("Config file does not exist: ", path);
    case DefinitionFileRead::NotRegular: fail("Config path is not a file: ", path);
    case DefinitionFileRead::TooLarge: fail("Config file is too large: ", path);
    case DefinitionFileRead::ReadFailed: fail("Failed to open config file: ", path);
    }
    if (text.empty()) fail("Config file is empty: ", path);

    const fs::path directory = canonical.parent_path();
    IncludeContext context(definitionIncludeRoot(canonical), canonical);
    context.bytesRead = text.size();
    text = expandTextIncludes(text, directory, context);

    const std::string extension = asciiLower(fileExtension(path));
    bool json = extension == ".json";
    if (extension != ".yaml" && extension != ".yml" && !json) {
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        json = first != std::string::npos && text[first] == '{';
    }
    PackageConfig config = json ? loadJson(text, productId, path, directory, context) : loadYaml(text, productId, path);
    m_config = std::move(config);
    if (m_configPath.empty() && !path.empty()) m_configPath = path;
}

} // namespace kez
