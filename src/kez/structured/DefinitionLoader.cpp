// Loading of structured-product definition files: the file checks, the include expansion and the
// two formats. Everything refused becomes a std::runtime_error naming the file or the product.
#include "kez/structured/StructuredDerivativeProductDef.hpp"

#include "kez/structured/DefinitionIncludes.hpp"
#include "kez/structured/DefinitionText.hpp"
#include "kez/structured/StructuredProductConfigRoots.hpp"
#include "kez/structured/YamlPricingConfig.hpp"

#include <boost/property_tree/ptree.hpp>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace kez {

namespace {
namespace definition_loader {

namespace fs = std::filesystem;
using boost::property_tree::ptree;

// The [[noreturn]] lets loadYaml and loadJson end in a call to it without a return value, and
// keeps the failing cases of the switch in loadConfig from running into each other.
[[noreturn]] void fail(const char* what, const std::string& subject) { throw std::runtime_error(what + subject); }

// Changes only the bytes A to Z and ignores the locale, so UTF-8 text passes through unaltered.
std::string asciiLower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// From the last "." of the whole path to its end; a dot in a folder name gives no known extension.
std::string fileExtension(const std::string& path) {
    // "deal.YAML" gives ".YAML", "deal." gives nothing, and "v1.2/deal" gives ".2/deal", which
    // matches no known extension, so loadConfig looks at the content instead.
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || dot + 1 == path.size()) return std::string();
    return path.substr(dot);
}

// Ties a key of the "structure" section to the PackageConfig vector it fills, through a pointer to
// member.
struct FieldList {
    const char* key;
    std::vector<std::string> PackageConfig::*member;
};

// Both loadJson and readYamlPackage walk this table, so a new row is read from either format at
// once. The name checks are listed apart, in checkLoadedFieldNames, and need their own line for a
// new list.
const FieldList kDefinitionLoaderLists[] = {
    {"dates", &PackageConfig::m_dateFields},           {"strikes", &PackageConfig::m_strikeFields},
    {"barriers", &PackageConfig::m_barrierFields},     {"ko_barriers", &PackageConfig::m_koBarrierFields},
    {"yields", &PackageConfig::m_yieldFields},         {"amounts", &PackageConfig::m_amountFields},
    {"percentages", &PackageConfig::m_percentageFields}, {"arguments", &PackageConfig::m_argumentFields},
    {"calendars", &PackageConfig::m_calendarFields}};

// The knock-out barriers are names of the file's own choosing: they are not checked.
void checkLoadedFieldNames(const PackageConfig& config) {
    // Each call throws at its first bad name, and the second argument is the word the message uses
    // for the kind of field. Both loaders come here after all lists are filled.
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
    // Subscripting a scalar throws in yaml-cpp, so non-maps are answered here. A failed lookup is
    // likewise turned into a plain Undefined node, because the node yaml-cpp returns for it throws
    // when asked for its type; callers can therefore go straight to IsSequence() or IsMap().
    if (!node.IsMap()) return YAML::Node(YAML::NodeType::Undefined);
    const YAML::Node value = node[key];
    return value.IsDefined() ? value : YAML::Node(YAML::NodeType::Undefined);
}

// A list or map where a scalar belongs also yields the fallback, not an error.
std::string text(const YAML::Node& node, const char* key, const std::string& fallback) {
    const YAML::Node value = member(node, key);
    return value.IsDefined() ? value.as<std::string>(fallback) : fallback;
}

// A missing key, or text that yaml-cpp does not read as a boolean, counts as false. "yes" and "on"
// are true here but "1" is not, which differs from jsonFlag.
bool flag(const YAML::Node& node, const char* key) {
    const YAML::Node value = member(node, key);
    return value.IsDefined() && value.as<bool>(false);
}

// Absent keys leave the values already in horizons alone, so the defaults of the struct survive a
// partial section.
void readHorizons(const YAML::Node& node, HorizonConfig& horizons) {
    const YAML::Node enabled = member(node, "enabled");
    if (enabled.IsDefined()) horizons.m_enabled = enabled.as<bool>(false);
    const YAML::Node list = member(node, "default_horizons");
    if (list.IsSequence()) {
        // The file's list replaces the default one instead of adding to it; an empty sequence
        // leaves no horizons.
        horizons.m_defaultHorizons.clear();
        for (const YAML::Node& item : list)
            if (item.IsScalar() && !item.Scalar().empty()) horizons.m_defaultHorizons.push_back(item.Scalar());
    }
}

// Fills config section by section, and every section may be absent. Without "structure" the
// buy/sell field and the basis keep what PackageConfig starts with, since the fallbacks below
// apply only inside that section.
void readYamlPackage(const YAML::Node& package, PackageConfig& config) {
    const YAML::Node structure = member(package, "structure");
    if (structure.IsDefined()) {
        config.m_buySellField = text(structure, "buy_sell_field", "BuySell");
        for (const FieldList& list : kDefinitionLoaderLists) {
            const YAML::Node items = member(structure, list.key);
            if (!items.IsSequence()) continue;
            for (const YAML::Node& item : items) {
                if (!item.IsScalar()) continue;
                // stripComments leaves a "#" inside quotes alone, and yaml-cpp then removes the
                // quotes, so a comment can still be in the value: the item "Fixing1 # first",
                // quoted in the file, becomes Fixing1 here.
                std::string name = stripValueComment(item.Scalar());
                // A name that was nothing but a comment is dropped; kept as an empty string it
                // would make checkFieldNames throw.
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
            // Every member is given a value here, so an entry lacking a key gets the fallback and
            // not a leftover from the entry before it.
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
            // The key is converted without a fallback, so a key that is itself a list or map
            // throws, and loadYaml adds the path to that error.
            config.m_payoff.emplace_back(it->first.as<std::string>(), std::move(script));
        }
    }
}

// Counting spaces is enough, because normalizeYamlText has already replaced the tabs.
std::size_t indentOf(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && line[n] == ' ') ++n;
    return n;
}

// The dash must be followed by a space or end the line: "- name: A" and "-" are items, "-5" and
// "--" are not. The caller makes sure that only spaces stand before the indent column.
bool isItemLine(std::string_view line, std::size_t indent) {
    return line.size() > indent && line[indent] == '-' && (line.size() == indent + 1 || line[indent + 1] == ' ');
}

// The name of a block-map item read off its key lines, when it is a plain word: "" for an item
// without a name key, false when only yaml-cpp can tell (quoted or flow forms, null, two names).
bool plainItemName(const std::vector<std::string_view>& lines, std::size_t first, std::size_t end, std::size_t dash,
                   std::string& name) {
    name.clear();
    std::size_t keyIndent = std::string::npos;
    const std::string_view rest = lines[first].substr(dash + 1);
    // The keys of an item share the column of the first one. For "  - name: A" the dash is at 2
    // and one space follows it, so keyIndent is 2 + 1 + 1 = 4.
    if (rest.find_first_not_of(' ') != std::string_view::npos) keyIndent = dash + 1 + indentOf(rest);
    // With the dash alone on its line, the first non-empty line below it sets the key column.
    for (std::size_t i = first + 1; keyIndent == std::string::npos && i < end; ++i)
        if (!lines[i].empty()) keyIndent = indentOf(lines[i]);
    if (keyIndent == std::string::npos) return true; // a null item has no name
    bool named = false;
    for (std::size_t i = first; i < end; ++i) {
        const std::string_view line = lines[i];
        // Lines at another column belong to nested values, so a "name:" inside a schedule is not
        // taken for the package's name. The first line is exempt from the indent test because its
        // own indent is that of the dash.
        if (line.size() <= keyIndent || (i != first && indentOf(line) != keyIndent)) continue;
        const std::string_view key = line.substr(keyIndent);
        // A key starting with one of these characters may be quoted, flow or otherwise special
        // syntax, which this scan does not interpret.
        if (std::string_view("{[\"'?|>!*&%@`").find(key[0]) != std::string_view::npos) return false;
        // Requires a space or the end of the line after the colon, as YAML does for a plain key:
        // "name:A" is not a name member.
        if (key.compare(0, 5, "name:") != 0 || (key.size() > 5 && key[5] != ' ')) continue;
        if (named) return false;
        named = true;
        std::string_view value = key.substr(5);
        value.remove_prefix(std::min(value.size(), value.find_first_not_of(' ')));
        // Nothing after the colon means null or a value further down, so yaml-cpp has to decide.
        if (value.empty()) return false;
        for (const char c : value)
            if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
                  c == '-'))
                return false;
        name.assign(value);
        // An unquoted null in any letter case is handed to yaml-cpp and not compared as the word
        // "null".
        if (asciiLower(name) == "null") return false;
    }
    return true;
}

// yaml-cpp reads about 5 MB a second, so a file of many packages is split by its "packages" items
// first and only the chosen item (and any item whose name needs yaml-cpp) is parsed; the rest of the
// file is parsed without the items. Returns false when the text is not of this plain block shape
// (anchors, directives, documents, another "packages" key, a parse failure): the whole text is then
// parsed, which also gives the canonical error.
bool selectPackageByScan(const std::string& text, const std::string& wanted, bool& found, YAML::Node& package) {
    // An anchor set in one place may be used in another, and an item parsed alone would then lose
    // it. The test is deliberately coarse: an "&" inside a script or a quoted string also sends
    // the file to the full parse.
    if (text.find('&') != std::string::npos) return false;
    // These views point into text, which must stay unchanged while they are in use.
    std::vector<std::string_view> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.emplace_back(text.data() + start, end - start);
        start = end + 1;
    }
    std::size_t key = std::string::npos;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string_view line = lines[i];
        if (line.compare(0, 1, "%") == 0 || line.compare(0, 3, "---") == 0 || line.compare(0, 3, "...") == 0) return false;
        // The exact comparison relies on loadYaml having cut comments and trailing blanks. Other
        // spellings, such as a quoted key, are missed here and counted later in the parsed
        // skeleton.
        if (line == "packages:") {
            if (key != std::string::npos) return false;
            key = i;
        }
    }
    if (key == std::string::npos) return false;
    std::size_t first = key + 1;
    while (first < lines.size() && lines[first].empty()) ++first;
    if (first == lines.size()) return false;
    // The first item's dash column is the rule for the whole list.
    const std::size_t dash = indentOf(lines[first]);
    if (!isItemLine(lines[first], dash)) return false;
    std::vector<std::size_t> items;
    std::size_t end = first;
    for (; end < lines.size(); ++end) {
        const std::string_view line = lines[end];
        if (line.empty()) continue;
        const std::size_t indent = indentOf(line);
        // Deeper lines are the content of the current item.
        if (indent > dash) continue;
        if (indent == dash && isItemLine(line, dash)) {
            items.push_back(end);
            continue;
        }
        // A line left of the dashes ends the list only at column 0, where the next top-level key
        // starts; any other indent is a shape this scan does not handle.
        if (indent != 0) return false;
        break;
    }
    // The end of the list is stored as a sentinel, so item n covers the lines from items[n] up to
    // but not including items[n + 1], the last one included.
    items.push_back(end);

    // A copy of the file with the list replaced by "packages: []". Parsing it means a syntax error
    // after or before the list still sends the caller to the full parse, even when the wanted item
    // could be read.
    std::string skeleton;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > key && i < end) continue;
        skeleton.append(lines[i].data(), lines[i].size());
        skeleton += i == key ? " []\n" : "\n";
    }
    try {
        const YAML::Node root = YAML::Load(skeleton);
        if (!root.IsMap()) return false;
        // Exactly one is expected, the key found by the scan. A second spelling of it raises the
        // count, and so does a key that is not a scalar, which is counted as a doubt.
        int packagesKeys = 0;
        for (auto it = root.begin(); it != root.end(); ++it)
            if (!it->first.IsScalar() || it->first.Scalar() == "packages") ++packagesKeys;
        if (packagesKeys != 1) return false;

        found = false;
        std::string name, item;
        for (std::size_t n = 0; n + 1 < items.size(); ++n) {
            const bool plain = plainItemName(lines, items[n], items[n + 1], dash, name);
            // Skipping here is what saves the time. A plain name that matches still goes through
            // yaml-cpp below, which has the last word.
            if (plain && asciiLower(name) != wanted) continue;
            item.clear();
            for (std::size_t i = items[n]; i < items[n + 1]; ++i) {
                item.append(lines[i].data(), lines[i].size());
                item += '\n';
            }
            // Blanking the dash turns the list item into a map of its own without moving a column:
            // "  - name: A" becomes "    name: A", in line with the keys under it.
            item[dash] = ' ';
            const YAML::Node node = YAML::Load(item);
            const YAML::Node nameNode = member(node, "name");
            if (!nameNode.IsDefined() || asciiLower(nameNode.as<std::string>(std::string())) != wanted) continue;
            package = node;
            // The first match wins, so later items of the same name are not looked at.
            found = true;
            return true;
        }
    } catch (const YAML::Exception&) {
        return false;
    }
    // True with found still false is a definite answer: the list was walked to its end without a
    // match, and loadYaml reports the missing product without a full parse.
    return true;
}

PackageConfig loadYaml(const std::string& expanded, const std::string& productId, const std::string& path) {
    try {
        // Normalizing comes first so that indents are counted in spaces. Empty lines are kept
        // because they can be part of a multi-line script, and the trimmed line ends are what
        // selectPackageByScan compares against.
        const std::string yaml = stripComments(normalizeYamlText(expanded), true, true);
        const std::string wanted = asciiLower(productId);
        bool found = false;
        YAML::Node selected;
        if (selectPackageByScan(yaml, wanted, found, selected)) {
            // fail throws a plain std::runtime_error, which the YAML::Exception handler below does
            // not catch, so the message arrives without the path added.
            if (!found) fail("Product ID not found in config: ", productId);
            PackageConfig config;
            // The name is stored as the caller wrote it, not in the letter case of the file.
            config.m_name = productId;
            readYamlPackage(selected, config);
            return config;
        }
        const YAML::Node root = YAML::Load(yaml);
        if (!root.IsMap()) fail("YAML config must be a map: ", path);
        YAML::Node packages(YAML::NodeType::Undefined);
        // Iterating instead of subscripting allows passing over a "packages" key whose value is
        // not a sequence and taking a later one that is.
        for (auto it = root.begin(); it != root.end(); ++it)
            if (it->first.IsScalar() && it->first.Scalar() == "packages" && it->second.IsSequence()) {
                packages = it->second;
                break;
            }
        if (!packages.IsDefined()) fail("YAML config must contain a 'packages' array: ", path);
        for (const YAML::Node& package : packages) {
            const YAML::Node name = member(package, "name");
            // Letter case is ignored, and a package without a name is skipped.
            if (!name.IsDefined() || asciiLower(name.as<std::string>(std::string())) != wanted) continue;
            PackageConfig config;
            config.m_name = productId;
            readYamlPackage(package, config);
            return config;
        }
    } catch (const YAML::Exception& e) {
        // Covers conversion errors raised while the package is read as well as syntax errors, so
        // both name the file.
        throw std::runtime_error(std::string(e.what()) + " in " + path);
    }
    fail("Product ID not found in config: ", productId);
}

// ---- JSON ----

std::string jsonText(const ptree& node, const char* key, const std::string& fallback) {
    // The fallback is for an absent key only. A key that holds an object or array has empty data
    // in a property tree and gives an empty string.
    const auto child = node.get_child_optional(ptree::path_type(key, '.'));
    return child ? child->data() : fallback;
}

// A property tree keeps values as text, so true and "true" look alike here. The comparison is
// exact: "True" and "yes" are false.
bool jsonFlag(const ptree& node, const char* key) {
    const auto child = node.get_child_optional(ptree::path_type(key, '.'));
    return child && (child->data() == "true" || child->data() == "1");
}

PackageConfig loadJson(const std::string& expanded, const std::string& productId, const std::string& path,
                       const fs::path& directory, IncludeContext& context) {
    // The "$include" members can be resolved only in a parsed tree, so parsing comes first. The
    // context is the one already used for the text includes, which lets one set of limits span
    // both passes.
    ptree tree = parseDefinitionJson(expanded, path);
    expandJsonIncludes(tree, directory, context);
    const auto packages = tree.get_child_optional("packages");
    if (packages) {
        for (const auto& entry : *packages) {
            const ptree& package = entry.second;
            // The comparison is exact, letter case included, whereas loadYaml ignores case.
            if (jsonText(package, "name", "") != productId) continue;
            PackageConfig config;
            config.m_name = productId;
            const auto found = package.get_child_optional("structure");
            // An empty tree stands in for a missing section, so the fallbacks for the buy/sell
            // field and the basis apply then too.
            const ptree structure = found ? *found : ptree();
            config.m_buySellField = jsonText(structure, "buy_sell_field", "BuySell");
            // Names are taken as they stand, with no comment stripping and no skipping of empty
            // ones; an empty name in a checked list makes checkLoadedFieldNames throw.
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
            // A property tree keeps its members in file order, and m_payoff takes over that order.
            if (const auto payoff = package.get_child_optional("payoff"))
                for (const auto& item : *payoff) config.m_payoff.emplace_back(item.first, item.second.data());
            return config;
        }
    }
    // Also reached when the file has no "packages" member at all.
    fail("Product ID not found in config: ", productId);
}

} // namespace definition_loader
} // namespace

StructuredDerivativeProductDef::StructuredDerivativeProductDef(const std::string& productName,
                                                               const std::string& configPath)
    : m_productName(productName), m_configPath(configPath) {
    // A failed load throws out of the constructor, so no object exists without a loaded
    // configuration.
    loadConfig(productName, configPath);
}

// Everything is built in locals and m_config is assigned near the end, so a load that throws
// leaves the previous configuration in place.
void StructuredDerivativeProductDef::loadConfig(const std::string& productId, const std::string& path) {
    using namespace definition_loader;
    // The type is asked before anything is opened: opening a FIFO for reading would wait for a writer.
    std::error_code error;
    const fs::file_status status = path.empty() ? fs::file_status() : fs::status(path, error);
    if (path.empty() || error || !fs::exists(status)) fail("Config file does not exist: ", path);
    if (!fs::is_regular_file(status)) fail("Config path is not a file: ", path);
    // With links resolved, relative includes are looked up beside the real file and not beside a
    // link to it.
    const fs::path canonical = fs::canonical(path, error);
    if (error) fail("Config file does not exist: ", path);

    std::string text;
    // The file can change between the status call and the opening, so the reader reports its own
    // findings again. Every case but Ok throws.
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
    // The definition's own bytes count towards the total read in this load.
    context.bytesRead = text.size();
    // Done before the format is chosen, so directives work in both formats and the look at the
    // first character sees the expanded text.
    text = expandTextIncludes(text, directory, context);

    // Taken from the path as given, not the canonical one: a link named deal.json is read as JSON
    // whatever its target is called.
    const std::string extension = asciiLower(fileExtension(path));
    bool json = extension == ".json";
    // For an unknown extension the first non-blank character decides: "{" means JSON, anything
    // else, or nothing at all, means YAML.
    if (extension != ".yaml" && extension != ".yml" && !json) {
        const std::size_t first = text.find_first_not_of(" \t\r\n");
        json = first != std::string::npos && text[first] == '{';
    }
    PackageConfig config = json ? loadJson(text, productId, path, directory, context) : loadYaml(text, productId, path);
    m_config = std::move(config);
    // The constructor has already set the path, so this fills it only for an object that has none.
    if (m_configPath.empty() && !path.empty()) m_configPath = path;
}

} // namespace kez
