/*
 * Reads and writes the date texts of the snapshot, spells out alternative codes, and resolves
 * reference data such as index codes, benchmarks, contract units, tax rules and accumulated
 * values. The reference lookups go from the exact key to looser matches and take the first hit,
 * apart from the tax rules, which are scored. They read the snapshot's tables directly and change
 * nothing, so rows the owner adds count at once. The code and date helpers also serve the dated
 * price lookups.
 */
#include "kez/marketdata/ValuationSnapshot.hpp"

#include "kez/core/Logger.hpp"

#include <cstdio>
#include <exception>

namespace kez::valuation {

namespace {

// Plain range tests, independent of the locale and defined for negative char values, unlike the
// <cctype> functions.
bool valuationSnapshotIsDigit(char c) { return c >= '0' && c <= '9'; }
bool valuationSnapshotIsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Changes ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through untouched.
std::string valuationSnapshotUpper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

const std::map<std::string, std::string>& builtInIndexCodes() {
    // A function-local static: built once, also under concurrent first use.
    static const std::map<std::string, std::string> table = {
        {"CSI300", "000300"},
        {"CSI50", "000016"},
        {"CSI500", "000905"},
        {"CSI1000", "000852"},
        {"CBI30Y", "CBI30Y"},
        {"CBI5Y", "CBI5Y"},
        {"CBI10Y", "CBI10Y"},
        {"CBI2Y", "CBI2Y"},
        {"CBI7_10Y_POLICY", "CBI7_10Y_POLICY"},
        {"CCI_GOLD", "CCI_GOLD"},
        {"CCI_SOYBEAN_MEAL", "CCI_SOYBEAN_MEAL"},
    };
    return table;
}

} // namespace

std::optional<Date> parseDateText(const std::string& text) {
    if (text.empty()) return std::nullopt;
    if (text.find('/') != std::string::npos) {
        // The process-wide order of slashed dates is month, day, year.
        int month = 0, day = 0, year = 0;
        // "1/5/2024" is January 5. "2024/01/05" reads as month 2024, fails the range test and goes
        // on to the constructor below. Text after the third number is ignored by sscanf, so
        // "1/5/2024 10:00" is also January 5.
        if (std::sscanf(text.c_str(), "%d/%d/%d", &month, &day, &year) == 3 && year > 1900 && month >= 1 &&
            month <= 12 && day >= 1 && day <= 31) {
            try {
                const Date date(day, month, year);
                if (!date.IsNull()) return date;
            } catch (...) {
                // The date type raises bare texts as well as errors; falls through to the date-text constructor
            }
        }
    }
    // "20240105" is tried as it stands and then as "2024-01-05". An exception from the first
    // attempt must not end the loop, or the expanded form would not be reached.
    for (const std::string& candidate : {text, expandCompactDate(text)}) {
        if (candidate.empty()) continue;
        try {
            const Date date(candidate);
            if (!date.IsNull()) return date;
        } catch (...) {
            // the next candidate
        }
    }
    return std::nullopt;
}

// Checks digits, not the calendar: "20241399" becomes "2024-13-99", and it is left to the date
// type to judge it.
std::string expandCompactDate(const std::string& text) {
    if (text.size() != 8) return text;
    for (char c : text)
        if (!valuationSnapshotIsDigit(c)) return text;
    return text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
}

// The zero padding matters: the result is looked up as a key in trading_dates_, where "2024-1-5"
// would not match "2024-01-05".
std::string formatIsoDate(const Date& date) {
    const Date::YMD ymd = date.YearMonthDay();
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(ymd.year), static_cast<int>(ymd.month),
                  static_cast<int>(ymd.day));
    return buffer;
}

// Without a logger the message is dropped, so lookups work on a snapshot that has none.
void MarketDataSnapshot::warn(const std::string& message) const {
    if (logger_) logger_->warn("MarketDataSnapshot", message);
}

// The owner's alias goes before the built-in table, and an empty alias counts as none. The result
// is not resolved a second time.
std::string MarketDataSnapshot::resolveIndexCode(const std::string& name) const {
    const auto alias = index_code_aliases_.find(name);
    if (alias != index_code_aliases_.end() && !alias->second.empty()) return alias->second;
    const auto& table = builtInIndexCodes();
    const auto builtIn = table.find(name);
    if (builtIn != table.end()) return builtIn->second;
    return name;
}

// An empty entry falls through to the next source. The code stands for itself only when
// self_benchmark_ is set; otherwise the answer is an empty string.
std::string MarketDataSnapshot::getBenchmarkIndex(const std::string& code) const {
    const auto record = benchmark_records_.find(code);
    if (record != benchmark_records_.end() && !record->second.benchmark_index.empty())
        return record->second.benchmark_index;
    const auto byCode = benchmark_by_code_.find(code);
    if (byCode != benchmark_by_code_.end() && !byCode->second.empty()) return byCode->second;
    if (self_benchmark_ && !code.empty()) return code;
    return {};
}

std::string MarketDataSnapshot::getContractUnit(const std::string& code) const {
    const auto exact = contract_units_.find(code);
    if (exact != contract_units_.end()) return exact->second;
    const std::string upper = valuationSnapshotUpper(code);
    // Keys that differ only in case are equal here; the first in map order wins.
    for (const auto& [key, unit] : contract_units_)
        if (valuationSnapshotUpper(key) == upper) return unit;
    // The product code is the first run of letters ("IF" of "IF2406").
    std::size_t begin = 0;
    while (begin < code.size() && !valuationSnapshotIsLetter(code[begin])) ++begin;
    std::size_t end = begin;
    while (end < code.size() && valuationSnapshotIsLetter(code[end])) ++end;
    // "IF2406" is looked up again as "IF". The length test ends the recursion: a code made up of
    // letters alone has no shorter form to try.
    if (end > begin && end - begin < code.size()) return getContractUnit(code.substr(begin, end - begin));
    return {};
}

const TaxRule* MarketDataSnapshot::findTaxRule(const std::string& instrument_type, const std::string& holder_type,
                                               const std::string& category) const {
    const std::string wanted = category.empty() ? std::string("GENERAL") : category;
    if (tax_rules_.empty()) return nullptr;
    const TaxRule* best = nullptr;
    int bestScore = -1;
    for (const TaxRule& rule : tax_rules_) {
        const bool anyType = rule.instrument_type == "*";
        const bool anyHolder = rule.holder_type == "ALL";
        if (!anyType && rule.instrument_type != instrument_type) continue;
        if (!anyHolder && rule.holder_type != holder_type) continue;
        if (rule.category != wanted && rule.category != "GENERAL") continue;
        // The type outweighs the holder, and both outweigh the category. A rule for the exact type
        // with holder "ALL" and category "GENERAL" scores 1001 + 1 = 1002 and beats type "*" with
        // the exact holder and category, 100 + 10 = 110.
        int score = anyType ? (anyHolder ? 1 : 100) : (anyHolder ? 1001 : 1100);
        score += rule.category == wanted ? 10 : 1;
        // The strict comparison keeps the earlier of two equal rules, so their order in tax_rules_
        // matters. The returned pointer refers into that vector and is invalid once it
        // reallocates.
        if (score > bestScore) {
            bestScore = score;
            best = &rule;
        }
    }
    return best;
}

// An empty optional tells a missing code from a stored value of 0.
std::optional<double> MarketDataSnapshot::getAccumulatedNav(const std::string& code) const {
    const auto exact = accumulated_navs_.find(code);
    if (exact != accumulated_navs_.end()) return exact->second;
    const std::string upper = valuationSnapshotUpper(code);
    for (const auto& [key, nav] : accumulated_navs_)
        if (valuationSnapshotUpper(key) == upper) return nav;
    return std::nullopt;
}

std::vector<std::string> priceCodeVariants(const std::string& code) {
    std::vector<std::string> variants{code};
    for (const char* suffix : {"IB", "SH", "SZ", "BJ"}) {
        const std::size_t n = 2;
        // The comparison is case-sensitive and needs text before the suffix: "600000.sh" and a
        // bare "SH" yield just themselves.
        if (code.size() <= n || code.compare(code.size() - n, n, suffix) != 0) continue;
        if (code.size() > n + 1 && code[code.size() - n - 1] == '.')
            variants.push_back(code.substr(0, code.size() - n - 1) + suffix);
        else
            variants.push_back(code.substr(0, code.size() - n) + "." + suffix);
        break;
    }
    return variants;
}

// The order is the priority, since callers stop at the first hit: "600000" gives the code, its
// alias if any, "600000SZ" and then "600000SH". An alias is followed one step, and the suffixes
// are added to the code, not to the alias.
std::vector<std::string> MarketDataSnapshot::codeCandidates(const std::string& code) const {
    std::vector<std::string> candidates{code};
    const auto alias = code_aliases_.find(code);
    if (alias != code_aliases_.end() && alias->second != code) candidates.push_back(alias->second);
    bool sixDigits = code.size() == 6;
    for (char c : code) sixDigits = sixDigits && valuationSnapshotIsDigit(c);
    if (sixDigits) {
        candidates.push_back(code + "SZ");
        candidates.push_back(code + "SH");
    }
    return candidates;
}

} // namespace kez::valuation
