#pragma once

// How strictly raw curve entries are examined, and the examination itself: findings, repairs in a
// copy of the entry, acceptance.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/marketdata/raw/TenorOrdering.hpp"

namespace kez::raw {

struct SectionRules {
    std::int32_t reorder_tenors = 0; // 0 order by maturity; 1 "error", 2 "ignore": leave the order
    std::int32_t min_pillars_1d = 2;
    bool require_positive_spot = false;
    bool require_bid_ask_symmetric = false;
    std::int32_t placeholder_spot = 0; // 1 "warn": a placeholder spot only warns
};

struct QualityIssue {
    enum Severity : std::int32_t { Warning = 1, Failure = 2 };
    enum Action : std::int32_t { Kept = 1, Rejected = 3 };
    std::string curveId;
    std::string kind;
    std::string field;
    std::string message;
    std::int32_t severity = Warning;
    std::int32_t action = Kept;
};

struct QualityCheckResult {
    std::string curveId;
    std::int32_t kind = 0;
    Json entry;
    std::vector<QualityIssue> issues;

    void addIssue(const std::string& field, const std::string& message, std::int32_t severity, std::int32_t action);
    bool accepted() const;
};

struct QualityReport {
    std::string snapshotPath;
    std::int32_t entriesExamined = 0, entriesAccepted = 0, keptIssues = 0, errorIssues = 0, warningIssues = 0;
    std::vector<QualityIssue> issues;
};

// The members the quick examination reads, in ascending byte order.
enum QualityQuickKey : std::size_t {
    kQuickAskFXSpotRate,
    kQuickAskForwardPoints,
    kQuickAskZeroRates,
    kQuickBidFXSpotRate,
    kQuickBidForwardPoints,
    kQuickBidZeroRates,
    kQuickConstruction,
    kQuickFXSpotRate,
    kQuickForwardPoints,
    kQuickSpotRate,
    kQuickTenors,
    kQuickYields,
    kQuickZeroRates,
    kQuickConstructionLower,
    kQuickCurveId,
    kQuickKeyCount
};
constexpr std::array<std::string_view, kQuickKeyCount> kQualityQuickKeys = {
    "AskFXSpotRate", "AskForwardPoints", "AskZeroRates", "BidFXSpotRate", "BidForwardPoints",
    "BidZeroRates",  "Construction",     "FXSpotRate",   "ForwardPoints", "SpotRate",
    "Tenors",        "Yields",           "ZeroRates",    "construction",  "curve_id"};
// Those members of one entry as a caller found them (null: absent), indexed by QualityQuickKey.
using QualityQuickMembers = std::array<const Json*, kQuickKeyCount>;

// Tenor texts read in place: up to kInline of them in the record itself, more on the heap. The
// slots past size() are left unset; copying or moving keeps the texts, which point elsewhere.
class TenorViews {
public:
    static constexpr std::size_t kInline = 32;

    TenorViews() {}
    TenorViews(const TenorViews& other) { assign(other.begin(), other.end()); }
    TenorViews& operator=(const TenorViews& other) {
        if (this != &other) assign(other.begin(), other.end());
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    std::string_view* begin() { return data(); }
    std::string_view* end() { return data() + m_size; }
    const std::string_view* begin() const { return data(); }
    const std::string_view* end() const { return data() + m_size; }
    std::string_view& operator[](std::size_t i) { return data()[i]; }
    const std::string_view& operator[](std::size_t i) const { return data()[i]; }

    void clear() {
        m_size = 0;
        m_heap.clear();
    }
    // Room for n texts; past kInline the texts move to the heap.
    void reserve(std::size_t n) {
        if (n <= capacity()) return;
        std::vector<std::string_view> grown;
        grown.reserve(n);
        grown.assign(begin(), end());
        grown.resize(n);
        m_heap = std::move(grown);
    }
    void push_back(std::string_view text) {
        if (m_size == capacity()) reserve(std::max<std::size_t>(2 * m_size, kInline + 1));
        data()[m_size++] = text;
    }
    template <class It>
    void assign(It first, It last) {
        // Through a copy: the source may be these very texts.
        std::vector<std::string_view> copy(first, last);
        clear();
        reserve(copy.size());
        for (std::string_view text : copy) push_back(text);
    }

private:
    std::size_t capacity() const { return m_heap.empty() ? kInline : m_heap.size(); }
    std::string_view* data() { return m_heap.empty() ? m_inline : m_heap.data(); }
    const std::string_view* data() const { return m_heap.empty() ? m_inline : m_heap.data(); }

    std::size_t m_size = 0;
    std::vector<std::string_view> m_heap; // every slot in use when not empty
    union {
        std::string_view m_inline[kInline];
    };
};

// The quote arrays of an entry as the examination leaves them, read in place (the texts point into
// the entry). When `rewritten` is false the examination leaves the entry's arrays as they stand.
struct CheckedQuotes {
    bool rewritten = false;
    TenorViews tenors;
    // The tenors read as lengths and units, position by position, when `partsRead` (the tenors
    // stand in the entry's order and there are at most TenorViews::kInline of them); unset
    // otherwise.
    bool partsRead = false;
    std::array<TenorParts, TenorViews::kInline> parts;
    std::vector<double> values;       // the one-sided quotes: "ForwardPoints", "ZeroRates"
    std::vector<double> bid, ask;     // the two-sided ones
};

// An entry as the quality gate passes it on to a builder: the entry itself with the quotes the
// gate leaves in place of its arrays, or the gate's repaired copy. Holds pointers into itself and
// into the entry: neither copied nor kept past the entry.
struct GatedEntry {
    const Json* entry = nullptr;     // the members to read
    CheckedQuotes* quotes = nullptr; // the quote arrays as the gate leaves them; null: those of `entry`
    CheckedQuotes quick;
    std::optional<Json> copy;

    GatedEntry() = default;
    GatedEntry(const GatedEntry&) = delete;
    GatedEntry& operator=(const GatedEntry&) = delete;
};

class QualityRules {
public:
    std::string version = "1.0";
    std::int32_t dedupe_tenor = 0; // 1 "keep_first", 2 "error"
    std::int32_t min_pillars_1d = 2;
    double max_rate_abs = 0.5;
    double max_vol_abs = 2.0;
    std::int32_t reorder_tenors = 0;
    std::int32_t string_number = 0; // 1 "error": a quote that is no number rejects the entry
    std::int32_t placeholder_spot = 0;
    double min_price = 1e-12;
    SectionRules defaultSection;
    std::map<std::string, SectionRules> sections;

    const SectionRules& sectionRules(const std::string& name) const;
    // Every rule above written out: equal texts examine every entry alike. A rule added to this
    // record must be added to the text too, or caches keyed on it would mix rule sets.
    std::string fingerprint() const;
    // Examines one entry under its kind code (RawCurveKind); the repairs go to the result's copy.
    QualityCheckResult checkEntry(const Json& entry, std::int32_t kind, const std::string& curveId) const;
    // The examination of checkEntry for the entries it accepts without a finding, told without
    // copying the entry: true with the quotes as checkEntry would leave them in its copy (every
    // other member as it stands). False when the entry needs the full examination: a finding, a
    // quote or tenor that is not plainly a number or a text, a derived entry, a rule that asks for
    // more, or a kind other than the forward points and the zero curves.
    bool quickCheckEntry(const Json& entry, std::int32_t kind, CheckedQuotes& quotes) const;
    // The same with the members it reads already found in the caller's own walk over the entry.
    bool quickCheckEntry(const Json& entry, std::int32_t kind, CheckedQuotes& quotes,
                         const QualityQuickMembers& members) const;
    QualityReport checkSnapshot(const Json& snapshot, const std::string& path) const;
};

// The rules file of a directory: "market_data_quality.yaml" when it exists, else
// "market_data_quality.json" when that exists, else the ".yaml" name.
std::string findQualityConfig(const std::string& directory);
// Reads a rules file into a fresh record (starting from the built-in values) and moves it into
// `rules` only when the whole file was read. False, with "empty config path" or "config not
// found: <path>" in the error, when there is no file; a file that cannot be read as rules (bad
// YAML or JSON, a value of the wrong kind, a number that does not convert, too large) raises
// std::invalid_argument naming the file and the key, and `rules` is unchanged. The ".json"
// extension selects JSON, anything else YAML.
bool parseQualityConfig(const std::string& path, QualityRules& rules, std::string* error = nullptr);

} // namespace kez::raw
