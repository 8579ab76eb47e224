/*
 * Checks raw market data entries (yield, swap, credit, FX forward point and volatility curves) and
 * repairs their quote arrays by ordering tenors by maturity and merging duplicates. checkEntry is
 * the full path: it makes a copy of the entry, lets a QualityChecker rewrite that copy in place,
 * and gathers issues whose severity and action decide accepted(). quickCheckEntry is the short
 * path for FX forward points and yield curves: it builds plain vectors in CheckedQuotes without
 * copying the entry, and returns false whenever the full path has to decide. checkSnapshot runs
 * the full path over a whole snapshot and keeps only the issues and counts. Both paths read the
 * same rules, so a change to ordering, merging or the pillar minimum in one has to be matched in
 * the other.
 */
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "kez/marketdata/raw/QualityRules.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawMarketDataIndex.hpp"
#include "kez/marketdata/raw/TenorOrdering.hpp"

namespace kez::raw {

namespace {

using Issue = QualityIssue;

// A quote: a finite JSON number, or a text holding exactly one finite number.
std::optional<double> qualityCheckQuote(const Json& value) {
    if (value.is_number()) {
        const double v = value.get<double>();
        if (!std::isfinite(v)) return std::nullopt;
        return v;
    }
    if (!value.is_string()) return std::nullopt;
    const std::string text = trimText(value.get_ref<const std::string&>());
    // A blank text and a "{...}" placeholder both count as no quote. A lone "{" is not a
    // placeholder, since its last character is not "}"; strtod refuses it below.
    if (text.empty() || (text.front() == '{' && text.back() == '}')) return std::nullopt;
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not reset it on success, so a value left by an
    // earlier call would make a good quote look out of range.
    errno = 0;
    const double v = std::strtod(begin, &end);
    // The whole text has to be consumed: "1.5%" stops at the percent sign and is refused, "abc"
    // reads nothing and leaves end at begin, and "1e999" overflows with ERANGE.
    if (end == begin || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    // strtod also reads hexadecimal and "inf"/"nan" spellings; a quote is a decimal number.
    if (text.find_first_of("xXnNiI") != std::string::npos) return std::nullopt;
    return v;
}

std::optional<std::string> qualityCheckTenorText(const Json& value) {
    if (value.is_string()) {
        std::string text = trimText(value.get_ref<const std::string&>());
        if (text.empty()) return std::nullopt;
        return text;
    }
    if (value.is_number()) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%f", value.get<double>());
        return std::string(buffer);
    }
    return std::nullopt;
}

// Expects text that is already trimmed, because a trailing space would hide the closing brace.
bool qualityCheckPlaceholder(const std::string& text) {
    return !text.empty() && text.front() == '{' && text.back() == '}';
}

// A cleaned tenor/value pair and, for every element kept, its position in the entry's arrays.
struct QualityCheckPair {
    std::vector<std::string> tenors;
    std::vector<double> values;
    // qualityCheckApply moves this along with the other two vectors, so after any reorder or merge
    // it still names original positions. Callers use it to carry along an array that is not in the
    // pair, such as ask points or convexities.
    std::vector<std::size_t> source;
};

// All or nothing: the first unreadable tenor or quote records one issue and returns false, and
// `out` may then hold the elements read before it, so callers must not use it. On success nothing
// has been dropped and `source` is simply 0, 1, 2 and so on.
bool qualityCheckClean(const Json& tenors, const Json& values, std::int32_t stringNumber, QualityCheckResult& result,
                       const std::string& field, QualityCheckPair& out) {
    out = QualityCheckPair();
    if (!tenors.is_array() || !values.is_array()) {
        result.addIssue(field, "Tenors/values must be arrays", Issue::Failure, Issue::Rejected);
        return false;
    }
    if (tenors.size() != values.size()) {
        result.addIssue(field, "Tenors and values length mismatch", Issue::Failure, Issue::Rejected);
        return false;
    }
    // Empty arrays return false without an issue. The caller leaves the entry as it stands, and
    // the pillar count later passes zero tenors too.
    if (tenors.empty()) return false;
    out.tenors.reserve(tenors.size());
    out.values.reserve(tenors.size());
    out.source.reserve(tenors.size());
    // A quote the feed left out or garbled refuses the entry: dropping the pillar would give a
    // curve interpolated across the gap that no caller was told about.
    for (std::size_t i = 0; i < tenors.size(); ++i) {
        const std::optional<std::string> tenor = qualityCheckTenorText(tenors[i]);
        if (!tenor) {
            result.addIssue("Tenors", badTenorText(i, tenors.size(), tenors[i]), Issue::Failure, Issue::Rejected);
            return false;
        }
        const std::optional<double> quote = qualityCheckQuote(values[i]);
        if (!quote) {
            // The string_number setting changes only the wording here: with 1, a quote that is not
            // null gets the short message, while null gets the longer one either way. The entry is
            // rejected in both cases, and a text holding a valid number is accepted whatever the
            // setting.
            result.addIssue(field,
                            stringNumber == 1 && !values[i].is_null() ? "invalid numeric at tenor " + *tenor
                                                                      : badQuoteText(field, *tenor, values[i]),
                            Issue::Failure, Issue::Rejected);
            return false;
        }
        out.tenors.push_back(*tenor);
        out.values.push_back(*quote);
        out.source.push_back(i);
    }
    return true;
}

// Applies source positions to a cleaned pair; returns whether anything moved.
bool qualityCheckApply(QualityCheckPair& pair, const std::vector<std::size_t>& order) {
    // `order` lists positions in the pair as it is now, not in the original arrays. A shorter list
    // drops elements and so counts as moved: for three tenors {0,1,2} changes nothing, {1,0,2}
    // swaps the first two, and {0,2} drops the middle one.
    bool moved = order.size() != pair.tenors.size();
    for (std::size_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != i;
    if (!moved) return false;
    pair.tenors = pickPositions(pair.tenors, order);
    pair.values = pickPositions(pair.values, order);
    pair.source = pickPositions(pair.source, order);
    return true;
}

Json qualityCheckTexts(const std::vector<std::string>& texts) {
    // Starting from an explicit array keeps an empty list as [] instead of null, and get_ref below
    // needs the value to be an array already.
    Json out = Json::array();
    out.get_ref<Json::array_t&>().reserve(texts.size());
    for (const std::string& t : texts) out.push_back(t);
    return out;
}

Json qualityCheckNumbers(const std::vector<double>& values) {
    Json out = Json::array();
    out.get_ref<Json::array_t&>().reserve(values.size());
    for (double v : values) out.push_back(v);
    return out;
}

// The quote arrays of forward points that the check rewrites whole.
bool qualityCheckFxArray(const std::string& key) {
    return key == "Tenors" || key == "ForwardPoints" || key == "BidForwardPoints" || key == "AskForwardPoints";
}

// Works on one entry for the length of one checkEntry call. m_entry refers to result.entry, so
// each repair lands directly in the result, and the objects passed in must outlive the checker.
// result.entry has to be filled before construction, because the tenor date context is read from
// it there.
class QualityChecker {
public:
    QualityChecker(const QualityRules& rules, QualityCheckResult& result, const Json& source)
        : m_rules(rules), m_result(result), m_entry(result.entry), m_source(source),
          m_section(rules.sectionRules(curveKindName(static_cast<RawCurveKind>(result.kind)))),
          m_context(readTenorDateContext(result.entry)) {}

    void rateArrays() {
        const auto kind = static_cast<RawCurveKind>(m_result.kind);
        if (kind == RawCurveKind::YieldCurve2) {
            yieldCurve2();
            return;
        }
        // A swap curve with a CalibrationSet object is repaired block by block, each with its own
        // tenors. The top-level arrays are then left alone, and blocks lacking Tenors or Yields
        // are passed over.
        if (kind == RawCurveKind::SwapCurve && m_entry.contains("CalibrationSet") && m_entry["CalibrationSet"].is_object()) {
            for (auto& block : m_entry["CalibrationSet"].items()) {
                Json& b = block.value();
                if (b.is_object() && b.contains("Tenors") && b.contains("Yields")) calibrationBlock(b);
            }
            return;
        }
        for (const char* values : {"ZeroRates", "Yields", "ForwardPoints", "Spreads"})
            repairPair(m_entry, values, nullptr);
    }

    void fxForwardPoints() {
        // Spot problems are recorded but do not stop the work on the quote arrays, so one run can
        // report both.
        for (const char* spot : {"FXSpotRate", "SpotRate", "BidFXSpotRate", "AskFXSpotRate"}) spotValue(spot);
        // The quote arrays are read from the entry itself: the checked copy gets them only as
        // rewritten here, or as they stand when they are not (see checkEntry).
        const Json& source = m_source;
        // When both sides are present they take precedence, and a "ForwardPoints" array in the
        // same entry is neither read nor changed; checkEntry copies it over as it stands.
        if (source.contains("Tenors") && source.contains("BidForwardPoints") && source.contains("AskForwardPoints")) {
            bidAskForwardPoints();
            return;
        }
        if (!(source.contains("Tenors") && source.contains("ForwardPoints"))) return;
        QualityCheckPair pair;
        if (!qualityCheckClean(source.at("Tenors"), source.at("ForwardPoints"), m_rules.string_number, m_result,
                               "ForwardPoints", pair))
            return;
        // Has to come before orderAndMerge, so that both the maturity order and the duplicate
        // search see the normalised texts.
        vendorTenorsToPeriods(pair.tenors);
        orderAndMerge(pair);
        m_entry["Tenors"] = qualityCheckTexts(pair.tenors);
        m_entry["ForwardPoints"] = qualityCheckNumbers(pair.values);
    }

    void volSurface() {
        if (!m_entry.contains("Tenors") || !m_entry["Tenors"].is_array()) return;
        std::vector<std::string> texts;
        // Unreadable tenors are left out without an issue of their own, but they do affect the row
        // count test below. With four tenors of which one is null, `texts` holds three, so a
        // matrix with four rows is rejected.
        for (const Json& t : m_entry["Tenors"])
            if (const std::optional<std::string> text = qualityCheckTenorText(t)) texts.push_back(*text);
        // With fewer than two readable tenors neither the order nor the row counts are examined.
        if (texts.size() < 2) return;
        const char* const matrices[] = {"Volatilities", "BidVolatilities", "AskVolatilities"};
        // Zero is the code that turns reordering on; any other value keeps the given order. The
        // same test is used for the other curve kinds.
        if (m_section.reorder_tenors == 0) {
            const std::vector<std::size_t> order = maturityOrder(texts, m_context);
            bool moved = false;
            for (std::size_t i = 0; i < order.size() && !moved; ++i) moved = order[i] != i;
            if (moved) {
                m_result.addIssue("Tenors", "vol surface tenors reordered", Issue::Warning, Issue::Kept);
                m_entry["Tenors"] = qualityCheckTexts(pickPositions(texts, order));
                for (const char* name : matrices) {
                    // The positions in `order` only fit a matrix with one row per tenor. One of
                    // another size keeps its rows here and is rejected by the count test after
                    // this block.
                    if (!m_entry.contains(name) || !m_entry[name].is_array() || m_entry[name].size() != texts.size())
                        continue;
                    Json rows = Json::array();
                    // Each element of `order` is an old position: with {2,0,1} the first new row
                    // is the old third one, matching what pickPositions did to the tenors.
                    for (std::size_t p : order) rows.push_back(m_entry[name][p]);
                    m_entry[name] = std::move(rows);
                }
            }
        }
        for (const char* name : matrices)
            if (m_entry.contains(name) && m_entry[name].is_array() && m_entry[name].size() != texts.size())
                m_result.addIssue(name, "vol matrix row count != tenor count", Issue::Failure, Issue::Rejected);
    }

    // Has to run after the repairs, since it counts the tenors left after merging: five tenors of
    // which two are merged into one count as four, and fail a minimum of five. Only the entry's
    // own "Tenors" are counted, not those inside calibration blocks.
    void pillarsAndBidAsk() {
        const auto tenors = m_entry.find("Tenors");
        const std::size_t n = tenors != m_entry.end() && tenors->is_array() ? tenors->size() : 0;
        // The stricter of the two settings wins: a section minimum of 3 with a general minimum of
        // 5 asks for 5 pillars.
        const std::int64_t minimum = std::max(m_section.min_pillars_1d, m_rules.min_pillars_1d);
        if (n > 0 && static_cast<std::int64_t>(n) < minimum)
            m_result.addIssue("Tenors", "insufficient pillars: " + std::to_string(n), Issue::Failure, Issue::Rejected);
        if (static_cast<RawCurveKind>(m_result.kind) != RawCurveKind::YieldCurve2 || !m_section.require_bid_ask_symmetric)
            return;
        const auto bid = m_entry.find("BidZeroRates");
        const auto ask = m_entry.find("AskZeroRates");
        if (bid == m_entry.end() || ask == m_entry.end() || !bid->is_array() || !ask->is_array()) return;
        // Compares only positions that both sides have and skips a pair in which either quote
        // cannot be read. Equal bid and ask pass, and the first crossed position ends the search,
        // so at most one such issue is recorded.
        for (std::size_t i = 0; i < std::min(bid->size(), ask->size()); ++i) {
            const std::optional<double> b = qualityCheckQuote((*bid)[i]);
            const std::optional<double> a = qualityCheckQuote((*ask)[i]);
            if (b && a && *b > *a) {
                m_result.addIssue("BidZeroRates", "bid > ask at index " + std::to_string(i), Issue::Failure,
                                  Issue::Rejected);
                return;
            }
        }
    }

private:
    // Forward-point tenors may carry a vendor prefix ("P6M", "FX1Y") that the maturity order cannot
    // read: such a tenor would stay where it stands and the builder would drop it as out of order.
    static void vendorTenorsToPeriods(std::vector<std::string>& tenors) {
        for (std::string& tenor : tenors) tenor = normalizeTenorText(tenor);
    }

    // Orders by maturity (when the section asks for it) and merges duplicates; true when either
    // changed the pair.
    std::pair<bool, bool> orderAndMerge(QualityCheckPair& pair) {
        bool reordered = false;
        if (m_section.reorder_tenors == 0 && pair.tenors.size() > 1)
            reordered = qualityCheckApply(pair, maturityOrder(pair.tenors, m_context));
        // Computed after the reorder, so its positions refer to the ordered pair. An empty plan
        // means there is nothing to merge, and it must not reach qualityCheckApply, which would
        // take it as an order to drop every element.
        const std::vector<std::size_t> plan = dedupePlan(pair.tenors, m_rules.dedupe_tenor);
        const bool merged = !plan.empty() && qualityCheckApply(pair, plan);
        return {reordered, merged};
    }

    // Repairs "Tenors" against one value array; `order` receives the maturity order applied.
    void repairPair(Json& entry, const std::string& valueKey, std::vector<std::size_t>* order) {
        // `order` is filled only when the maturity order moved something. It covers the tenors
        // before merging, so its length is the original tenor count.
        if (!entry.contains("Tenors") || !entry.contains(valueKey)) return;
        QualityCheckPair pair;
        if (!qualityCheckClean(entry["Tenors"], entry[valueKey], m_rules.string_number, m_result, valueKey, pair)) return;
        if (m_section.reorder_tenors == 0 && pair.tenors.size() > 1) {
            const std::vector<std::size_t> maturity = maturityOrder(pair.tenors, m_context);
            if (qualityCheckApply(pair, maturity)) {
                m_result.addIssue(valueKey, "tenors reordered by maturity", Issue::Warning, Issue::Kept);
                if (order != nullptr) *order = maturity;
            }
        }
        const std::vector<std::size_t> plan = dedupePlan(pair.tenors, m_rules.dedupe_tenor);
        if (!plan.empty() && qualityCheckApply(pair, plan))
            m_result.addIssue(valueKey, "duplicate tenors deduplicated", Issue::Warning, Issue::Kept);
        // Written back even when nothing moved, because cleaning also settles the types: a quote
        // given as "1.25" becomes the number 1.25 and a numeric tenor becomes text. If cleaning
        // failed, the entry was left untouched above.
        entry["Tenors"] = qualityCheckTexts(pair.tenors);
        entry[valueKey] = qualityCheckNumbers(pair.values);
    }

    // Repairs the bid side first, applies the same order to the ask side, then checks both against
    // the repaired tenors. A merge made on the bid side is not repeated on the ask side: if three
    // tenors merge to two, three ask rates fail the length test and the entry is rejected.
    void yieldCurve2() {
        std::vector<std::size_t> order;
        repairPair(m_entry, "BidZeroRates", &order);
        // repairPair has already moved the tenors, so the ask rates must follow before they are
        // read against them. The size test compares with the tenor count before merging, which is
        // what the positions refer to.
        if (!order.empty() && m_entry.contains("AskZeroRates") && m_entry["AskZeroRates"].is_array() &&
            m_entry["AskZeroRates"].size() == order.size()) {
            Json ask = Json::array();
            for (std::size_t p : order) ask.push_back(m_entry["AskZeroRates"][p]);
            m_entry["AskZeroRates"] = std::move(ask);
        }
        // An entry without an ask side ends here, with its bid side already repaired.
        if (!(m_entry.contains("Tenors") && m_entry.contains("AskZeroRates"))) return;
        // Stands in for a missing bid side: null is not an array, so cleaning records a failure
        // instead of the curve passing with asks only. It is a named object because bidValues
        // refers to it.
        const Json none;
        const Json& bidValues = m_entry.contains("BidZeroRates") ? m_entry["BidZeroRates"] : none;
        QualityCheckPair bid, ask;
        // Both sides are cleaned before either outcome is tested, so problems on the ask side are
        // reported even when the bid side fails.
        const bool bidOk =
            qualityCheckClean(m_entry["Tenors"], bidValues, m_rules.string_number, m_result, "BidZeroRates", bid);
        const bool askOk = qualityCheckClean(m_entry["Tenors"], m_entry["AskZeroRates"], m_rules.string_number, m_result,
                                             "AskZeroRates", ask);
        if (!bidOk || !askOk || ask.tenors.size() != bid.tenors.size()) return;
        if (m_section.reorder_tenors == 0 && bid.tenors.size() > 1) {
            const std::vector<std::size_t> maturity = maturityOrder(bid.tenors, m_context);
            qualityCheckApply(bid, maturity);
            ask.values = pickPositions(ask.values, maturity);
        }
        m_entry["Tenors"] = qualityCheckTexts(bid.tenors);
        m_entry["BidZeroRates"] = qualityCheckNumbers(bid.values);
        m_entry["AskZeroRates"] = qualityCheckNumbers(ask.values);
    }

    // Both sides follow one order and merge, so that a tenor keeps its bid and ask points; sides
    // that keep different tenors are left for the builder to refuse.
    void bidAskForwardPoints() {
        QualityCheckPair bid, ask;
        const Json& source = m_source;
        if (!qualityCheckClean(source.at("Tenors"), source.at("BidForwardPoints"), m_rules.string_number, m_result,
                               "BidForwardPoints", bid) ||
            !qualityCheckClean(source.at("Tenors"), source.at("AskForwardPoints"), m_rules.string_number, m_result,
                               "AskForwardPoints", ask) ||
            bid.source != ask.source)
            return;
        // Holds ask values by original position, so they can be picked with bid.source after the
        // bid side has been ordered and merged. With tenors 3M, 1M and asks 7, 5, ordering gives
        // bid.source {1,0} and the asks come out as 5, 7.
        std::vector<double> askByPosition(source.at("Tenors").size(), 0.0);
        for (std::size_t i = 0; i < ask.source.size(); ++i) askByPosition[ask.source[i]] = ask.values[i];
        vendorTenorsToPeriods(bid.tenors);
        orderAndMerge(bid);
        std::vector<double> askValues;
        askValues.reserve(bid.source.size());
        for (std::size_t p : bid.source) askValues.push_back(askByPosition[p]);
        m_entry["Tenors"] = qualityCheckTexts(bid.tenors);
        m_entry["BidForwardPoints"] = qualityCheckNumbers(bid.values);
        m_entry["AskForwardPoints"] = qualityCheckNumbers(askValues);
    }

    // A calibration block: the per-future "convexities" follow the drops, the order and the merge
    // made for its tenors, so that each stays with its future.
    void calibrationBlock(Json& block) {
        QualityCheckPair pair;
        // Taken before "Tenors" is rewritten, because a merge shortens it. Convexities are picked
        // by original position, so they are moved only if there was one per original tenor; a list
        // of another length stays as it is.
        const std::size_t original = block["Tenors"].is_array() ? block["Tenors"].size() : 0;
        if (!qualityCheckClean(block["Tenors"], block["Yields"], m_rules.string_number, m_result, "Yields", pair)) return;
        orderAndMerge(pair);
        block["Tenors"] = qualityCheckTexts(pair.tenors);
        block["Yields"] = qualityCheckNumbers(pair.values);
        const auto convexities = block.find("convexities");
        if (convexities != block.end() && convexities->is_array() && convexities->size() == original) {
            Json picked = Json::array();
            for (std::size_t p : pair.source) picked.push_back((*convexities)[p]);
            *convexities = std::move(picked);
        }
    }

    // A missing spot is no issue. A placeholder is a warning or a failure depending on
    // placeholder_spot, but where a positive spot is required the warning alone does not save the
    // entry: "{spot}" cannot be read as a number, so the second test rejects it as well. Without
    // that requirement, other unreadable texts pass with no issue.
    void spotValue(const char* name) {
        const auto it = m_entry.find(name);
        if (it == m_entry.end()) return;
        if (it->is_string()) {
            const std::string text = trimText(it->get_ref<const std::string&>());
            if (qualityCheckPlaceholder(text)) {
                if (m_section.placeholder_spot == 1)
                    m_result.addIssue(name, "placeholder spot value: " + text, Issue::Warning, Issue::Kept);
                else
                    m_result.addIssue(name, "placeholder spot value: " + text, Issue::Failure, Issue::Rejected);
            }
        }
        if (m_section.require_positive_spot) {
            const std::optional<double> spot = qualityCheckQuote(*it);
            if (!spot || *spot <= 0.0) m_result.addIssue(name, "non-positive spot", Issue::Failure, Issue::Rejected);
        }
    }

    const QualityRules& m_rules;
    QualityCheckResult& m_result;
    Json& m_entry;
    const Json& m_source; // the entry as given
    const SectionRules& m_section;
    // Read once at construction, before any repair changes the entry, and used for each maturity
    // order the checker computes.
    TenorDateContext m_context;
};

// A new quick key has to be inserted at its sorted place, or the build stops here.
static_assert(keysAscending(kQualityQuickKeys), "keys in the order of an object's members");
constexpr MemberKeys<kQuickKeyCount> kQualityQuickMembers(kQualityQuickKeys);

// The trimmed texts of a non-empty array of texts none of which is blank; false for anything else.
// Vendor tenors ("P1M", "FX3M") are normalised as read.
bool qualityQuickTenors(const Json* tenors, TenorViews& out, bool vendorTenors) {
    // Appends to `out` without clearing it, so the caller hands over an empty list. A numeric
    // tenor returns false here although the full examination accepts it: false only means that
    // this path does not handle the entry.
    if (tenors == nullptr || !tenors->is_array() || tenors->empty()) return false;
    const Json::array_t& items = tenors->get_ref<const Json::array_t&>();
    out.reserve(items.size());
    for (const Json& item : items) {
        if (!item.is_string()) return false;
        const std::string& text = item.get_ref<const std::string&>();
        // Printable ASCII other than the space is never a blank: only other characters go through
        // the locale's table.
        const auto blank = [](char c) {
            const unsigned byte = static_cast<unsigned char>(c);
            // The unsigned subtraction tests both ends of the range at once. Bytes 0x21 to 0x7E
            // give 0 to 0x5D and are not blank; a space (0x20) wraps round to the largest unsigned
            // value and a 0x7F gives 0x5E, so both go on to isspace.
            return byte - 0x21u > 0x7Eu - 0x21u && std::isspace(static_cast<int>(byte)) != 0;
        };
        std::size_t begin = 0, end = text.size();
        while (begin < end && blank(text[begin])) ++begin;
        while (end > begin && blank(text[end - 1])) --end;
        if (begin == end) return false;
        // The view points into the entry's own string and nothing is copied, so the entry must
        // stay alive and unchanged for as long as the quotes are used.
        std::string_view tenor(text.data() + begin, end - begin);
        if (vendorTenors && (tenor[0] < '0' || tenor[0] > '9')) tenor = normalizeTenorView(tenor); // a digit first stays
        out.push_back(tenor);
    }
    return true;
}

// The finite numbers of an array of `count` of them; false for anything else.
bool qualityQuickNumbers(const Json* values, std::size_t count, std::vector<double>& out) {
    if (values == nullptr || !values->is_array() || values->size() != count) return false;
    out.reserve(count);
    for (const Json& value : values->get_ref<const Json::array_t&>()) {
        if (!value.is_number()) return false;
        // Floating-point numbers are read in place, while integers need the conversion made by
        // get.
        const double v = value.is_number_float() ? value.get_ref<const Json::number_float_t&>() : value.get<double>();
        if (!std::isfinite(v)) return false;
        out.push_back(v);
    }
    return true;
}

// The maturity order and the merge of duplicates, as the full examination makes them: the source
// position of every quote kept (empty when all stay where they are) and whether any was merged.
std::vector<std::size_t> qualityQuickOrder(CheckedQuotes& quotes, const Json& entry, std::int32_t dedupeCode,
                                           bool& merged) {
    TenorViews& tenors = quotes.tenors;
    merged = false;
    // The parts buffer has a fixed size. When there are more tenors than it can hold, the order is
    // tested without it and partsRead stays false.
    TenorParts* const parts = tenors.size() <= quotes.parts.size() ? quotes.parts.data() : nullptr;
    // The usual case: returning here skips both the maturity order and the search for duplicates,
    // and spares copying the tenors into strings. Only this exit sets partsRead, since below the
    // tenors may move away from the parts read for them.
    if (plainlyInMaturityOrder(tenors.begin(), tenors.size(), kDefaultTenorToleranceDays, parts)) {
        quotes.partsRead = parts != nullptr;
        return {};
    }
    const std::vector<std::string> texts(tenors.begin(), tenors.end());
    std::vector<std::size_t> order = maturityOrder(texts, readTenorDateContext(entry));
    const std::vector<std::size_t> plan = dedupePlan(pickPositions(texts, order), dedupeCode);
    if (!plan.empty()) {
        merged = true;
        // The plan counts positions in the ordered list, so it is applied to `order` to get back
        // to original positions: order {2,0,1} with plan {0,2} gives {2,1}.
        order = pickPositions(order, plan);
    }
    const std::vector<std::string_view> picked = pickPositions(std::vector<std::string_view>(tenors.begin(), tenors.end()), order);
    tenors.assign(picked.begin(), picked.end());
    return order;
}

} // namespace

std::optional<double> readQuoteNumber(const Json& value) { return qualityCheckQuote(value); }

std::string badQuoteText(std::string_view field, const std::string& tenor, const Json& value) {
    // The first match wins and anything else is a rate: "BidForwardPoints" gives "point" and
    // "BidZeroRates" gives "rate". A null at 3M in the former reads "the 3M point is null".
    const char* noun = field.find("Points") != std::string_view::npos   ? "point"
                       : field.find("Spread") != std::string_view::npos ? "spread"
                       : field.find("Vol") != std::string_view::npos    ? "volatility"
                                                                        : "rate";
    const std::string what = value.is_null() ? std::string("null") : value.dump() + ", not a number";
    return "the " + tenor + " " + noun + " is " + what;
}

std::string badTenorText(std::size_t position, std::size_t count, const Json& value) {
    // A tenor given as text is refused only when it is blank, so a string here can be described as
    // empty without looking at it. Positions are reported from 1: index 1 of 5 reads "position 2
    // of 5".
    const std::string what = value.is_null()     ? std::string("null")
                             : value.is_string() ? std::string("an empty text")
                                                 : value.dump() + ", not a tenor text";
    return "the tenor at position " + std::to_string(position + 1) + " of " + std::to_string(count) + " is " + what;
}

// Stamps each issue with curveId and kind, so both must be set on the result before any check
// runs.
void QualityCheckResult::addIssue(const std::string& field, const std::string& message, std::int32_t severity,
                                  std::int32_t action) {
    issues.push_back(QualityIssue{curveId, curveKindName(static_cast<RawCurveKind>(kind)), field, message, severity,
                                  action});
}

// Either a Failure severity or a Rejected action is enough to refuse the entry. Warnings that are
// Kept do not count against it, and a result with no issues is accepted.
bool QualityCheckResult::accepted() const {
    for (const QualityIssue& issue : issues)
        if (issue.severity == QualityIssue::Failure || issue.action == QualityIssue::Rejected) return false;
    return true;
}

QualityCheckResult QualityRules::checkEntry(const Json& entry, std::int32_t kind, const std::string& curveId) const {
    QualityCheckResult result;
    result.curveId = curveId;
    result.kind = kind;
    const bool fxPoints = (static_cast<RawCurveKind>(kind) == RawCurveKind::FXForwardPointsCurve ||
                           static_cast<RawCurveKind>(kind) == RawCurveKind::FXForwardPointsCurve2) &&
                          entry.is_object() && !isDerivedBidAskEntry(entry);
    if (!fxPoints) {
        result.entry = entry;
        // A derived bid/ask entry is returned as an unchanged copy with no issues, so neither its
        // quotes nor its pillar count is examined.
        if (isDerivedBidAskEntry(entry)) return result;
    } else {
        // The quote arrays are usually rewritten whole: copying them first would be wasted. Every
        // other member is copied; an array the check leaves alone is copied after it.
        result.entry = Json::object();
        // The source members come in ascending key order, so each one belongs at the end and the
        // hint saves a search for its place.
        Json::object_t& members = result.entry.get_ref<Json::object_t&>();
        for (const auto& member : entry.get_ref<const Json::object_t&>())
            if (!qualityCheckFxArray(member.first)) members.emplace_hint(members.end(), member);
    }
    QualityChecker checker(*this, result, entry);
    switch (static_cast<RawCurveKind>(kind)) {
    case RawCurveKind::SwapCurve:
    case RawCurveKind::YieldCurve:
    case RawCurveKind::YieldCurve2:
    case RawCurveKind::BondCurve:
    case RawCurveKind::CreditCurve:
    case RawCurveKind::ForwardCurve:
    case RawCurveKind::HistVol: checker.rateArrays(); break;
    case RawCurveKind::FXForwardPointsCurve:
    case RawCurveKind::FXForwardPointsCurve2:
        checker.fxForwardPoints();
        if (fxPoints) {
            // Must happen before pillarsAndBidAsk: if cleaning failed, the copy has no "Tenors"
            // yet and its pillars would count as zero, which passes. insert does not replace an
            // existing key, so rewritten arrays win over the originals.
            Json::object_t& members = result.entry.get_ref<Json::object_t&>();
            for (const auto& member : entry.get_ref<const Json::object_t&>())
                if (qualityCheckFxArray(member.first)) members.insert(member); // kept when rewritten
        }
        break;
    case RawCurveKind::VolSurface:
    case RawCurveKind::FXVolSurface:
    case RawCurveKind::FXVolSurface2: checker.volSurface(); break;
    // Kinds not listed, such as BondSpreadCurve and LocalVol, get no repair, only the pillar count
    // below.
    default: break;
    }
    checker.pillarsAndBidAsk();
    return result;
}

bool QualityRules::quickCheckEntry(const Json& entry, std::int32_t kind, CheckedQuotes& quotes) const {
    const auto k = static_cast<RawCurveKind>(kind);
    // Starts as all null pointers. For other kinds or an entry that is not an object they stay
    // null, and the overload called below returns false before reading them.
    QualityQuickMembers members{};
    if (entry.is_object() && (k == RawCurveKind::FXForwardPointsCurve || k == RawCurveKind::FXForwardPointsCurve2 ||
                              k == RawCurveKind::YieldCurve || k == RawCurveKind::YieldCurve2)) {
        const EntryMembers<kQuickKeyCount> found(entry, kQualityQuickMembers);
        for (std::size_t key = 0; key < kQuickKeyCount; ++key) members[key] = found[key];
    }
    return quickCheckEntry(entry, kind, quotes, members);
}

// True means the entry is acceptable; false means undecided, not refused, and the caller should
// then run checkEntry. After false the contents of `quotes` must not be used, as they may be half
// read. `m` must point at members of this same entry. No issues are reported, so a reorder that
// checkEntry would note as a warning goes unmentioned here.
bool QualityRules::quickCheckEntry(const Json& entry, std::int32_t kind, CheckedQuotes& quotes,
                                   const QualityQuickMembers& m) const {
    // The readers below only append, so a CheckedQuotes object reused from another entry has to be
    // emptied first.
    quotes.rewritten = false;
    quotes.partsRead = false;
    quotes.tenors.clear();
    quotes.values.clear();
    quotes.bid.clear();
    quotes.ask.clear();
    const auto k = static_cast<RawCurveKind>(kind);
    const bool fx = k == RawCurveKind::FXForwardPointsCurve || k == RawCurveKind::FXForwardPointsCurve2;
    if (!entry.is_object() || !(fx || k == RawCurveKind::YieldCurve || k == RawCurveKind::YieldCurve2)) return false;
    if (m[kQuickCurveId] != nullptr && !m[kQuickCurveId]->is_string()) return false;
    // Looks for the construction keys first, so the fuller test is made only for entries that have
    // one of them.
    if ((m[kQuickConstruction] != nullptr || m[kQuickConstructionLower] != nullptr) && isDerivedBidAskEntry(entry))
        return false;
    const SectionRules& section = sections.empty() ? defaultSection : sectionRules(curveKindName(k));
    if (section.reorder_tenors != 0) return false;
    const std::int64_t minimum = std::max(section.min_pillars_1d, min_pillars_1d);
    // The same rule as in pillarsAndBidAsk, applied to the count after merging: zero tenors pass,
    // otherwise the stricter minimum holds.
    const auto enoughPillars = [minimum](std::size_t n) { return n == 0 || static_cast<std::int64_t>(n) >= minimum; };
    const Json* tenors = m[kQuickTenors];
    const std::size_t given = tenors != nullptr && tenors->is_array() ? tenors->size() : 0;
    // Reads both sides (or the one) against the tenors, orders and merges them; false when the
    // full examination must decide.
    const auto readQuotes = [&](const Json* first, std::vector<double>& firstOut, const Json* second,
                                std::vector<double>* secondOut, bool vendorTenors, bool mergeAllowed) {
        // The tenors are read first because their count is the length demanded of each value
        // array.
        if (!qualityQuickTenors(tenors, quotes.tenors, vendorTenors) ||
            !qualityQuickNumbers(first, quotes.tenors.size(), firstOut))
            return false;
        if (secondOut != nullptr && !qualityQuickNumbers(second, quotes.tenors.size(), *secondOut)) return false;
        bool merged = false;
        const std::vector<std::size_t> order = qualityQuickOrder(quotes, entry, dedupe_tenor, merged);
        // At this point the tenors have been shortened but the values have not, so the two no
        // longer match and the quotes are given up.
        if (merged && !mergeAllowed) return false;
        // An empty order means every quote stays where it is. Otherwise both sides are picked by
        // the same positions, which keeps each bid with its ask.
        if (!order.empty()) {
            firstOut = pickPositions(firstOut, order);
            if (secondOut != nullptr) *secondOut = pickPositions(*secondOut, order);
        }
        // Set even when nothing moved: it says that `quotes` now holds the tenors and values, not
        // that they differ from the entry.
        quotes.rewritten = true;
        return enoughPillars(quotes.tenors.size());
    };
    if (fx) {
        // Only cases in which spotValue could raise an issue are handed over: a text may be a
        // placeholder, and a required positive spot has to be tested. A numeric spot without that
        // requirement passes.
        for (QualityQuickKey spot : {kQuickFXSpotRate, kQuickSpotRate, kQuickBidFXSpotRate, kQuickAskFXSpotRate})
            if (m[spot] != nullptr && (m[spot]->is_string() || section.require_positive_spot)) return false;
        if (tenors != nullptr && m[kQuickBidForwardPoints] != nullptr && m[kQuickAskForwardPoints] != nullptr)
            return readQuotes(m[kQuickBidForwardPoints], quotes.bid, m[kQuickAskForwardPoints], &quotes.ask, true, true);
        if (tenors != nullptr && m[kQuickForwardPoints] != nullptr)
            return readQuotes(m[kQuickForwardPoints], quotes.values, nullptr, nullptr, true, true);
        // With no tenor and point arrays to pair up, only the pillar count is left to test, and
        // `rewritten` stays false.
        return enoughPillars(given);
    }
    if (k == RawCurveKind::YieldCurve) {
        if (m[kQuickYields] != nullptr || m[kQuickForwardPoints] != nullptr) return false;
        if (tenors != nullptr && m[kQuickZeroRates] != nullptr)
            return readQuotes(m[kQuickZeroRates], quotes.values, nullptr, nullptr, false, true);
        return enoughPillars(given);
    }
    // Two-sided zero curves: both sides follow the order of the bid side; a merge would leave the
    // ask side longer, which the full examination refuses.
    if (section.require_bid_ask_symmetric || tenors == nullptr || m[kQuickBidZeroRates] == nullptr ||
        m[kQuickAskZeroRates] == nullptr)
        return false;
    // Tenors are taken without vendor normalisation, as in the full path for this kind. Crossed
    // bids and asks are not looked for here, which is why a section that requires that test has
    // already been sent to the full examination.
    return readQuotes(m[kQuickBidZeroRates], quotes.bid, m[kQuickAskZeroRates], &quotes.ask, false, false);
}

QualityReport QualityRules::checkSnapshot(const Json& snapshot, const std::string& path) const {
    // The order of this list is the order in which issues appear in the report, whatever the order
    // of the sections in the snapshot.
    static const RawCurveKind kinds[] = {
        RawCurveKind::YieldCurve,    RawCurveKind::YieldCurve2,          RawCurveKind::SwapCurve,
        RawCurveKind::BondCurve,     RawCurveKind::CreditCurve,          RawCurveKind::BondSpreadCurve,
        RawCurveKind::FXForwardPointsCurve, RawCurveKind::FXForwardPointsCurve2, RawCurveKind::ForwardCurve,
        RawCurveKind::VolSurface,    RawCurveKind::FXVolSurface,         RawCurveKind::FXVolSurface2,
        RawCurveKind::LocalVol,      RawCurveKind::HistVol};
    QualityReport report;
    report.snapshotPath = path;
    if (!snapshot.is_object()) return report;
    for (RawCurveKind kind : kinds) {
        const auto section = snapshot.find(curveKindName(kind));
        if (section == snapshot.end() || !section->is_array()) continue;
        for (const Json& element : *section) {
            if (!element.is_object()) continue;
            const std::string id = element.value("curve_id", std::string());
            // An element without a curve_id, or with an empty one, is skipped and does not count
            // as examined, so the difference between examined and accepted entries is the number
            // refused.
            if (id.empty()) continue;
            ++report.entriesExamined;
            // The repaired copy in the result is dropped at the end of each turn; the snapshot
            // itself is not changed.
            const QualityCheckResult result = checkEntry(element, static_cast<std::int32_t>(kind), id);
            for (const QualityIssue& issue : result.issues) {
                // Severity and action are counted separately, so one issue that is both a Warning
                // and Kept, such as a tenor reorder, adds to both counters.
                if (issue.severity == QualityIssue::Warning) ++report.warningIssues;
                if (issue.severity == QualityIssue::Failure) ++report.errorIssues;
                if (issue.action == QualityIssue::Kept) ++report.keptIssues;
                report.issues.push_back(issue);
            }
            if (result.accepted()) ++report.entriesAccepted;
        }
    }
    return report;
}

} // namespace kez::raw
