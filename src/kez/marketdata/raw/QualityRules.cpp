/*
 * Loads market-data quality rules from a YAML or JSON file, finds the rules of a named section and
 * writes a rule set out as one text. parseQualityConfig reads the file, picks a reader by
 * extension and has it fill a fresh record, which replaces the caller's only after the reader
 * returns. Both readers share the converters that turn words into codes, and what they refuse
 * leaves through qualityRulesFail as std::invalid_argument with the path and, where one applies,
 * the dotted key. Each section read starts as a copy of defaultSection, which sectionRules also
 * returns for names not listed.
 */
#include "kez/marketdata/raw/QualityRules.hpp"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <stdexcept>

#include <yaml-cpp/yaml.h>

namespace kez::raw {

namespace {

// An empty directory gives the bare name, so the lookup is relative to the working directory;
// "cfg" and "cfg/" both give "cfg/" plus the name.
std::string qualityRulesJoin(const std::string& directory, const std::string& name) {
    if (directory.empty()) return name;
    if (directory.back() == '/') return directory + name;
    return directory + "/" + name;
}

// The error_code overload reports trouble through `error` instead of throwing, so a path that
// cannot be examined counts as absent.
bool qualityRulesFileExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::path(path), error) && !error;
}

// [[noreturn]] lets a function such as qualityJsonInteger end in this call without a return value.
// An empty key drops the key part, which suits problems of the file as a whole.
[[noreturn]] void qualityRulesFail(const std::string& path, const std::string& key, const std::string& problem) {
    throw std::invalid_argument("market-data quality rules " + path + (key.empty() ? "" : ": key '" + key + "'") +
                                ": " + problem);
}

// A word that is not recognised gives 0 here and in the three converters below, without an error.
// The codes belong to one rule each: "error" is 2 for dedupe_tenor but 1 for reorder_tenors, so
// the converters are not interchangeable.
std::int32_t qualityDedupeCode(const std::string& text) { return text == "keep_first" ? 1 : text == "error" ? 2 : 0; }
std::int32_t qualityReorderCode(const std::string& text) { return text == "error" ? 1 : text == "ignore" ? 2 : 0; }
std::int32_t qualityErrorCode(const std::string& text) { return text == "error" ? 1 : 0; }
std::int32_t qualityWarnCode(const std::string& text) { return text == "warn" ? 1 : 0; }

// The whole text has to be one decimal integer: "2.5" stops at the point and "abc" converts
// nothing, and both are refused.
std::int32_t qualityIntegerText(const std::string& text, const std::string& path, const std::string& key) {
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a range error.
    errno = 0;
    const long long value = std::strtoll(begin, &end, 10);
    if (end == begin || *end != '\0') qualityRulesFail(path, key, "not an integer: \"" + text + "\"");
    // Two limits are tested: ERANGE for what long long cannot hold, then the std::int32_t bounds.
    // 3000000000 passes the first and fails the second, as the largest value accepted is
    // 2147483647.
    if (errno == ERANGE || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max())
        qualityRulesFail(path, key, "integer out of range: \"" + text + "\"");
    return static_cast<std::int32_t>(value);
}

double qualityNumberText(const std::string& text, const std::string& path, const std::string& key) {
    const char* begin = text.c_str();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(begin, &end);
    if (end == begin || *end != '\0') qualityRulesFail(path, key, "not a number: \"" + text + "\"");
    // strtod accepts "inf" and "nan" without setting ERANGE, so isfinite is what refuses them; an
    // overflow such as "1e400" is caught by errno.
    if (errno == ERANGE || !std::isfinite(value)) qualityRulesFail(path, key, "number out of range: \"" + text + "\"");
    return value;
}

// Matching is exact and case-sensitive, and every other text means false without an error.
bool qualityFlagText(const std::string& text) { return text == "true" || text == "yes" || text == "1"; }

// ---- YAML form

std::string qualityYamlScalar(const YAML::Node& value, const std::string& path, const std::string& key) {
    // Lists, mappings and nulls are refused, so a known key written with nothing after the colon
    // raises an error and does not keep its earlier value.
    if (!value.IsScalar()) qualityRulesFail(path, key, "expected a single value");
    return value.Scalar();
}

// Names that match no branch are passed over in silence, and a rule the file leaves out keeps the
// value already in `rules`. A new rule needs its own branch here.
void qualityReadYamlDefaults(const YAML::Node& node, QualityRules& rules, const std::string& path) {
    for (const auto& item : node) {
        if (!item.first.IsScalar()) qualityRulesFail(path, "defaults", "a key that is not a text");
        const std::string name = item.first.Scalar();
        const std::string key = "defaults." + name;
        if (name == "dedupe_tenor") rules.dedupe_tenor = qualityDedupeCode(qualityYamlScalar(item.second, path, key));
        else if (name == "min_pillars_1d") rules.min_pillars_1d = qualityIntegerText(qualityYamlScalar(item.second, path, key), path, key);
        else if (name == "max_rate_abs") rules.max_rate_abs = qualityNumberText(qualityYamlScalar(item.second, path, key), path, key);
        else if (name == "max_vol_abs") rules.max_vol_abs = qualityNumberText(qualityYamlScalar(item.second, path, key), path, key);
        else if (name == "reorder_tenors") rules.reorder_tenors = qualityReorderCode(qualityYamlScalar(item.second, path, key));
        else if (name == "string_number") rules.string_number = qualityErrorCode(qualityYamlScalar(item.second, path, key));
        else if (name == "placeholder_spot") rules.placeholder_spot = qualityWarnCode(qualityYamlScalar(item.second, path, key));
        else if (name == "min_price") rules.min_price = qualityNumberText(qualityYamlScalar(item.second, path, key), path, key);
    }
}

// Fills a record the caller has already set to its starting values, so only the rules named in the
// section change. The prefix, such as "sections.X", leads the key in error messages.
void qualityReadYamlSection(const YAML::Node& node, SectionRules& section, const std::string& path,
                            const std::string& prefix) {
    for (const auto& item : node) {
        if (!item.first.IsScalar()) qualityRulesFail(path, prefix, "a key that is not a text");
        const std::string name = item.first.Scalar();
        const std::string key = prefix + "." + name;
        if (name == "reorder_tenors") section.reorder_tenors = qualityReorderCode(qualityYamlScalar(item.second, path, key));
        else if (name == "min_pillars_1d") section.min_pillars_1d = qualityIntegerText(qualityYamlScalar(item.second, path, key), path, key);
        else if (name == "require_positive_spot") section.require_positive_spot = qualityFlagText(qualityYamlScalar(item.second, path, key));
        else if (name == "require_bid_ask_symmetric") section.require_bid_ask_symmetric = qualityFlagText(qualityYamlScalar(item.second, path, key));
        else if (name == "placeholder_spot") section.placeholder_spot = qualityWarnCode(qualityYamlScalar(item.second, path, key));
    }
}

void qualityReadYaml(const std::string& text, QualityRules& rules, const std::string& path) {
    YAML::Node document;
    try {
        // The parser's own exception is caught and raised again as std::invalid_argument, so
        // callers meet one exception type that names the file.
        document = YAML::Load(text);
    } catch (const std::exception& e) {
        qualityRulesFail(path, "", std::string("not readable as YAML: ") + e.what());
    }
    // An empty file loads as a null node, not a map, and so leaves the built-in rules in force.
    if (!document.IsMap()) return;
    for (const auto& item : document) {
        if (!item.first.IsScalar()) continue;
        if (item.first.Scalar() == "defaults" && item.second.IsMap()) {
            qualityReadYamlDefaults(item.second, rules, path);
        } else if (item.first.Scalar() == "sections" && item.second.IsMap()) {
            for (const auto& section : item.second) {
                if (!section.first.IsScalar()) qualityRulesFail(path, "sections", "a section name that is not a text");
                const std::string name = section.first.Scalar();
                // A rule the section does not name keeps the value from defaultSection: a section
                // with only "reorder_tenors: error" gets code 1 there and still has min_pillars_1d
                // at 2.
                SectionRules record = rules.defaultSection;
                if (section.second.IsMap()) qualityReadYamlSection(section.second, record, path, "sections." + name);
                else if (!section.second.IsNull()) qualityRulesFail(path, "sections." + name, "expected a mapping of rules");
                rules.sections[name] = record;
            }
        }
    }
}

// ---- JSON form

std::string qualityJsonText(const Json& value, const std::string& path, const std::string& key) {
    // Nothing is converted: a number or boolean where a word is expected raises an error naming
    // the type found.
    if (!value.is_string()) qualityRulesFail(path, key, std::string("expected a text, found ") + value.type_name());
    return value.get<std::string>();
}

// Accepts booleans as 1 or 0, and fractions cut toward zero, so 2.9 gives 2 and -2.9 gives -2.
// Texts, nulls, arrays and objects reach the last line and raise.
std::int32_t qualityJsonInteger(const Json& value, const std::string& path, const std::string& key) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_number_integer()) {
        // An unsigned value above INT64_MAX would turn negative when read as signed:
        // 18446744073709551615 would become -1 and pass the range test. Capping it at the int64
        // maximum makes that test refuse it.
        const std::int64_t v = value.is_number_unsigned() && value.get<std::uint64_t>() > INT64_MAX
                                   ? std::numeric_limits<std::int64_t>::max()
                                   : value.get<std::int64_t>();
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
            qualityRulesFail(path, key, "integer out of range");
        return static_cast<std::int32_t>(v);
    }
    if (value.is_number_float()) {
        const double v = std::trunc(value.get<double>());
        // The test is written as a negation so that a NaN, for which both comparisons are false,
        // is refused too. It has to precede the cast, since converting an out-of-range double to
        // an integer is undefined.
        if (!(v >= std::numeric_limits<std::int32_t>::min() && v <= std::numeric_limits<std::int32_t>::max()))
            qualityRulesFail(path, key, "integer out of range");
        return static_cast<std::int32_t>(v);
    }
    qualityRulesFail(path, key, std::string("expected a number, found ") + value.type_name());
}

double qualityJsonNumber(const Json& value, const std::string& path, const std::string& key) {
    // Integers count as numbers here, so 2 is read as 2.0.
    if (!value.is_number()) qualityRulesFail(path, key, std::string("expected a number, found ") + value.type_name());
    return value.get<double>();
}

bool qualityJsonFlag(const Json& value, const std::string& path, const std::string& key) {
    // Stricter than the YAML form, which reads "yes" and "1" as true: here 1 and "true" in quotes
    // are both refused.
    if (!value.is_boolean()) qualityRulesFail(path, key, std::string("expected true or false, found ") + value.type_name());
    return value.get<bool>();
}

// Asks for each known rule by name instead of walking the members, so unknown names go unnoticed
// and the order of reading is that of the code, not of the file.
void qualityReadJson(const std::string& text, QualityRules& rules, const std::string& path) {
    Json document;
    try {
        document = parseStrictJson(text);
    } catch (const std::exception& e) {
        qualityRulesFail(path, "", std::string("not readable as JSON: ") + e.what());
    }
    if (!document.is_object()) return;
    const auto defaults = document.find("defaults");
    if (defaults != document.end() && defaults->is_object()) {
        // Through a const reference operator[] cannot insert and must not be given a missing key,
        // so each read below depends on the contains() test before it.
        const Json& d = *defaults;
        if (d.contains("dedupe_tenor")) rules.dedupe_tenor = qualityDedupeCode(qualityJsonText(d["dedupe_tenor"], path, "defaults.dedupe_tenor"));
        if (d.contains("reorder_tenors")) rules.reorder_tenors = qualityReorderCode(qualityJsonText(d["reorder_tenors"], path, "defaults.reorder_tenors"));
        if (d.contains("string_number")) rules.string_number = qualityErrorCode(qualityJsonText(d["string_number"], path, "defaults.string_number"));
        if (d.contains("placeholder_spot")) rules.placeholder_spot = qualityWarnCode(qualityJsonText(d["placeholder_spot"], path, "defaults.placeholder_spot"));
        if (d.contains("min_pillars_1d")) rules.min_pillars_1d = qualityJsonInteger(d["min_pillars_1d"], path, "defaults.min_pillars_1d");
        if (d.contains("max_rate_abs")) rules.max_rate_abs = qualityJsonNumber(d["max_rate_abs"], path, "defaults.max_rate_abs");
        if (d.contains("max_vol_abs")) rules.max_vol_abs = qualityJsonNumber(d["max_vol_abs"], path, "defaults.max_vol_abs");
    }
    const auto sections = document.find("sections");
    if (sections == document.end() || !sections->is_object()) return;
    for (auto it = sections->begin(); it != sections->end(); ++it) { // members in ascending byte order
        // A new copy for every section, so that no rule carries over from the section before.
        SectionRules record = rules.defaultSection;
        const std::string prefix = "sections." + it.key();
        const Json& s = it.value();
        if (s.is_object()) {
            if (s.contains("reorder_tenors")) record.reorder_tenors = qualityReorderCode(qualityJsonText(s["reorder_tenors"], path, prefix + ".reorder_tenors"));
            if (s.contains("min_pillars_1d")) record.min_pillars_1d = qualityJsonInteger(s["min_pillars_1d"], path, prefix + ".min_pillars_1d");
            if (s.contains("require_positive_spot")) record.require_positive_spot = qualityJsonFlag(s["require_positive_spot"], path, prefix + ".require_positive_spot");
            if (s.contains("require_bid_ask_symmetric")) record.require_bid_ask_symmetric = qualityJsonFlag(s["require_bid_ask_symmetric"], path, prefix + ".require_bid_ask_symmetric");
            if (s.contains("placeholder_spot")) record.placeholder_spot = qualityWarnCode(qualityJsonText(s["placeholder_spot"], path, prefix + ".placeholder_spot"));
        }
        // An empty object is stored as well; its section then has the values of defaultSection.
        rules.sections[it.key()] = record;
    }
}

} // namespace

// The reference points into this record, so it must not be used after the record is destroyed or
// the section is erased. The empty() test only spares the search; the result would be the same
// without it.
const SectionRules& QualityRules::sectionRules(const std::string& name) const {
    if (sections.empty()) return defaultSection;
    const auto it = sections.find(name);
    return it != sections.end() ? it->second : defaultSection;
}

std::string QualityRules::fingerprint() const {
    // Numbers in full precision and texts with their lengths, so no two rule sets write alike.
    std::string text;
    // 17 significant digits are enough to tell any two different finite doubles apart. The longest
    // such text has 24 characters, so with the semicolon and the terminator it fits the 40-byte
    // buffer.
    const auto number = [&text](double x) {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.17g;", x);
        text += buffer;
    };
    // The length in front keeps a name that itself holds ':' or ';' from running into its
    // neighbours: "ab" is written as "2:ab;".
    const auto word = [&text](const std::string& w) { text += std::to_string(w.size()) + ":" + w + ";"; };
    const auto section = [&](const SectionRules& r) {
        // Flags and 32-bit integers convert to double exactly, so one writer serves them all. An
        // untouched SectionRules gives "0;2;0;0;0;".
        for (double x : {double(r.reorder_tenors), double(r.min_pillars_1d), double(r.require_positive_spot),
                         double(r.require_bid_ask_symmetric), double(r.placeholder_spot)})
            number(x);
    };
    word(version);
    // Values carry no names, so their position is what identifies them; moving one changes the
    // text of an unchanged rule set.
    for (double x : {double(dedupe_tenor), double(min_pillars_1d), max_rate_abs, max_vol_abs, double(reorder_tenors),
                     double(string_number), double(placeholder_spot), min_price})
        number(x);
    section(defaultSection);
    // The map iterates in name order, so the order in which sections were added does not affect
    // the text.
    for (const auto& [name, rules] : sections) {
        word(name);
        section(rules);
    }
    return text;
}

std::string findQualityConfig(const std::string& directory) {
    const std::string yaml = qualityRulesJoin(directory, "market_data_quality.yaml");
    if (qualityRulesFileExists(yaml)) return yaml;
    const std::string json = qualityRulesJoin(directory, "market_data_quality.json");
    if (qualityRulesFileExists(json)) return json;
    // With neither file present the YAML name is still returned, which gives parseQualityConfig a
    // path to name in its "config not found" message.
    return yaml;
}

// `error` may be null and is written only on the two paths that return false; success does not
// clear it, and other failures are thrown.
bool parseQualityConfig(const std::string& path, QualityRules& rules, std::string* error) {
    if (path.empty()) {
        if (error != nullptr) *error = "empty config path";
        return false;
    }
    if (!qualityRulesFileExists(path)) {
        if (error != nullptr) *error = "config not found: " + path;
        return false;
    }
    std::string text;
    try {
        if (!readWholeFile(path, kMaxRulesFileBytes, text)) qualityRulesFail(path, "", "cannot open");
    } catch (const std::invalid_argument&) {
        throw;
    } catch (const std::exception& e) {
        qualityRulesFail(path, "", e.what());
    }
    // Starting from a fresh record also means that rules the file omits go back to their built-in
    // values instead of keeping what the caller had.
    QualityRules fresh;
    const std::size_t slash = path.find_last_of("/\\");
    const std::size_t dot = path.find_last_of('.');
    // npos is ruled out first because substr throws for a position past the end. The comparison is
    // exact, so "rules.JSON" and "rules.json.bak" are both read as YAML.
    const bool json = dot != std::string::npos && (slash == std::string::npos || dot > slash) && path.substr(dot) == ".json";
    if (json) qualityReadJson(text, fresh, path);
    else qualityReadYaml(text, fresh, path);
    rules = std::move(fresh);
    return true;
}

} // namespace kez::raw
