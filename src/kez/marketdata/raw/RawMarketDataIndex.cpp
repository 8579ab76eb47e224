/*
 * Finds curve entries in a raw market-data document by kind and by id or alias. Construction walks
 * the sections once: an array section gets a map from each usable name to an entry position, while
 * an object section is kept as a single entry and matched on demand. findCurve answers from these,
 * and hasCurve, getCurveJson and resolveCurve build on it. The walk ends with an optional CSV file
 * of instrument classifications, whose absence or refusal leaves the curve lookups working.
 */
#include "kez/marketdata/raw/RawMarketDataIndex.hpp"
#include "kez/core/RegularFile.hpp"

#include <fstream>
#include <vector>

namespace kez::raw {

namespace {

// Indexed by the value of RawCurveKind, so the order must follow the enum. build also looks up the
// document's sections by these names.
const char* const kRawIndexKindNames[kRawCurveKindCount] = {
    "SwapCurve",       "YieldCurve",           "YieldCurve2",           "BondCurve",    "CreditCurve",
    "BondSpreadCurve", "FXForwardPointsCurve", "FXForwardPointsCurve2", "ForwardCurve", "VolSurface",
    "FXVolSurface",    "FXVolSurface2",        "LocalVol",              "HistVol"};

const char* const kRawIndexIdMembers[] = {"aliases", "alias", "synonyms"};

// Splits a classification line at commas; each field loses trailing carriage returns and blanks.
std::vector<std::string> rawIndexCsvFields(const std::string& line) {
    std::vector<std::string> fields;
    std::size_t start = 0;
    // The <= lets an empty line give one empty field. "a,,b" gives "a", "" and "b", so the columns
    // keep their positions.
    while (start <= line.size()) {
        const std::size_t comma = line.find(',', start);
        std::string field = line.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        while (!field.empty() && (field.back() == '\r' || field.back() == ' ')) field.pop_back();
        fields.push_back(std::move(field));
        if (comma == std::string::npos) break;
        start = comma + 1;
        if (start == line.size()) break; // a line ending in a comma has no empty last field
    }
    return fields;
}

} // namespace

std::string curveKindName(RawCurveKind kind) {
    const auto value = static_cast<std::int32_t>(kind);
    if (value < 0 || value >= static_cast<std::int32_t>(kRawCurveKindCount)) return "Unknown";
    return kRawIndexKindNames[value];
}

std::optional<RawCurveKind> kindFromSectionName(const std::string& name) {
    for (std::size_t i = 0; i < kRawCurveKindCount; ++i)
        if (name == kRawIndexKindNames[i]) return static_cast<RawCurveKind>(i);
    return std::nullopt;
}

// resolveCurve takes the first kind that knows an id, so this order decides when several sections
// hold it: YieldCurve2 wins over YieldCurve, for instance. A kind left out would never be
// resolved.
const std::array<RawCurveKind, kRawCurveKindCount>& kindResolutionOrder() {
    using K = RawCurveKind;
    static const std::array<RawCurveKind, kRawCurveKindCount> order = {
        K::YieldCurve2,          K::YieldCurve,           K::SwapCurve,    K::BondCurve,     K::CreditCurve,
        K::BondSpreadCurve,      K::FXForwardPointsCurve2, K::FXForwardPointsCurve, K::ForwardCurve,
        K::FXVolSurface2,        K::FXVolSurface,         K::VolSurface,   K::LocalVol,      K::HistVol};
    return order;
}

bool memberHoldsId(const Json& entry, const char* member, const std::string& id) {
    if (!entry.is_object()) return false;
    const auto it = entry.find(member);
    if (it == entry.end()) return false;
    if (it->is_string()) return it->get_ref<const std::string&>() == id;
    if (it->is_array())
        for (const Json& element : *it)
            if (element.is_string() && element.get_ref<const std::string&>() == id) return true;
    return false;
}

bool matchesCurveId(const Json& entry, const std::string& id) {
    // An empty id must stop here: an entry without curve_id reads as the empty text on the next
    // line and would match it.
    if (!entry.is_object() || id.empty()) return false;
    // A curve_id that is present but not a text raises the JSON library's type error here, before
    // the aliases are tried.
    if (entry.value("curve_id", std::string()) == id) return true;
    for (const char* member : kRawIndexIdMembers)
        if (memberHoldsId(entry, member, id)) return true;
    return false;
}

// Tries both directions, since either side may know the other by an alias: "A" with alias "B"
// equals an entry "B", whichever of them is the document's. An alias that both share is not
// enough; one side's curve_id must be among the other's names.
bool sameCurveEntry(const Json& documentEntry, const Json& other) {
    if (!other.is_object()) return false;
    const auto it = other.find("curve_id");
    if (it == other.end() || !it->is_string()) return false;
    if (matchesCurveId(documentEntry, it->get_ref<const std::string&>())) return true;
    const std::string mine = documentEntry.is_object() ? documentEntry.value("curve_id", std::string()) : std::string();
    return !mine.empty() && matchesCurveId(other, mine);
}

RawMarketDataIndex::RawMarketDataIndex(const Json& document, const std::string& baseDirectory)
    : m_json(document), m_baseDirectory(baseDirectory) {
    // Runs once m_json is filled, because the sections keep pointers into it; changing the
    // document later would invalidate them.
    build();
}

RawMarketDataIndex::RawMarketDataIndex(Json&& document, const std::string& baseDirectory)
    : m_json(std::move(document)), m_baseDirectory(baseDirectory) {
    build();
}

void RawMarketDataIndex::build() {
    if (!m_json.is_object()) return;
    for (std::size_t k = 0; k < kRawCurveKindCount; ++k) {
        const auto it = m_json.find(kRawIndexKindNames[k]);
        if (it == m_json.end() || !(it->is_array() || it->is_object())) continue;
        Section& section = m_sections[k];
        // An object section is itself the one entry and gets no map; findCurve matches it
        // directly.
        section.entries = &*it;
        if (!it->is_array()) continue;
        for (std::size_t i = 0; i < it->size(); ++i) {
            const Json& entry = (*it)[i];
            if (!entry.is_object()) continue;
            const auto id = entry.find("curve_id");
            if (id != entry.end()) {
                if (!id->is_string()) {
                    // A walk raises here before it reads the aliases.
                    if (section.firstBadId == SIZE_MAX) section.firstBadId = i;
                    continue;
                }
                // Names go in by section order and emplace does not replace a held key, so an
                // alias of entry 0 wins over the same curve_id in entry 3. An empty curve_id is
                // left out, but the entry's aliases still count.
                if (!id->get_ref<const std::string&>().empty())
                    section.firstById.emplace(id->get_ref<const std::string&>(), i);
            }
            for (const char* member : kRawIndexIdMembers) {
                const auto names = entry.find(member);
                if (names == entry.end()) continue;
                if (names->is_string()) {
                    section.firstById.emplace(names->get_ref<const std::string&>(), i);
                } else if (names->is_array()) {
                    for (const Json& name : *names)
                        if (name.is_string()) section.firstById.emplace(name.get_ref<const std::string&>(), i);
                }
            }
        }
    }
    readClassification();
}

const Json* RawMarketDataIndex::findCurve(const std::string& id, RawCurveKind kind) const {
    // The unsigned cast turns a negative kind into a huge value, so the single comparison below
    // covers both ends of the range.
    const auto k = static_cast<std::size_t>(kind);
    if (id.empty() || k >= kRawCurveKindCount) return nullptr;
    const Section& section = m_sections[k];
    if (section.entries == nullptr) return nullptr;
    if (section.entries->is_object()) return matchesCurveId(*section.entries, id) ? section.entries : nullptr;
    const auto found = section.firstById.find(id);
    const std::size_t position = found == section.firstById.end() ? SIZE_MAX : found->second;
    return position == SIZE_MAX ? nullptr : &(*section.entries)[position];
}

std::string RawMarketDataIndex::passedOverEntry(RawCurveKind kind) const {
    const auto k = static_cast<std::size_t>(kind);
    if (k >= kRawCurveKindCount) return {};
    const Section& section = m_sections[k];
    if (section.entries == nullptr || !section.entries->is_array() || section.firstBadId == SIZE_MAX) return {};
    // at() finds the member because firstBadId is set only for an entry that has a curve_id. Just
    // the first such entry of the section is reported.
    const Json& id = (*section.entries)[section.firstBadId].at("curve_id");
    return curveKindName(kind) + " entry " + std::to_string(section.firstBadId) +
           " has a curve_id that is not a text (" + id.dump() + ", a JSON " + id.type_name() + ") and was passed over";
}

bool RawMarketDataIndex::hasCurve(const std::string& id, RawCurveKind kind) const {
    return findCurve(id, kind) != nullptr;
}

Json RawMarketDataIndex::getCurveJson(const std::string& id, RawCurveKind kind) const {
    const Json* entry = findCurve(id, kind);
    return entry != nullptr ? *entry : Json();
}

std::optional<CurveRef> RawMarketDataIndex::resolveCurve(const std::string& id) const {
    if (id.empty()) return std::nullopt;
    for (RawCurveKind kind : kindResolutionOrder()) {
        const Json* entry = findCurve(id, kind);
        if (entry == nullptr || !entry->is_object()) continue;
        // Gives the entry's own curve_id, so an alias is translated to the main id; an entry known
        // only by aliases keeps the id asked for.
        return CurveRef{kind, entry->value("curve_id", id)};
    }
    return std::nullopt;
}

const Json& RawMarketDataIndex::priceDataIndex() const {
    // Static, so the reference returned for a missing or non-object member stays valid after the
    // call.
    static const Json nullValue;
    if (!m_json.is_object()) return nullValue;
    const auto it = m_json.find("price_data_index");
    return it != m_json.end() && it->is_object() ? *it : nullValue;
}

Date RawMarketDataIndex::valuationDate() const {
    if (!m_json.is_object()) return Date();
    const auto it = m_json.find("valuation_date");
    if (it == m_json.end() || !it->is_string()) return Date();
    // A text the date parser refuses gives the same default Date as a missing one, so a bad date
    // does not raise here.
    try {
        const std::optional<Date> date = readEntryDate(trimText(it->get_ref<const std::string&>()));
        return date ? *date : Date();
    } catch (...) {
        return Date();
    }
}

void RawMarketDataIndex::readClassification() {
    const auto holder = m_json.find("instrument_classification_index");
    if (holder == m_json.end() || !holder->is_object()) return;
    const auto file = holder->find("file");
    if (file == holder->end() || !file->is_string()) return;
    const std::string& name = file->get_ref<const std::string&>();
    // Without a base directory there is no root to hold the file against, so nothing is read.
    if (name.empty() || m_baseDirectory.empty()) return;
    const std::string path = joinRelativePath(m_baseDirectory, name);
    const std::optional<std::string> inside = pathInsideRoot(m_baseDirectory, path);
    if (!inside) {
        logMessage(kRawLogWarn, "RawMarketDataIndex", "classification file outside the market-data root: " + path);
        return;
    }
    RegularFileStream in;
    const RegularFileRead outcome = in.open(*inside, kMaxRawFileBytes);
    if (outcome == RegularFileRead::NotRegular || outcome == RegularFileRead::TooLarge)
        logMessage(kRawLogWarn, "RawMarketDataIndex", "classification " + regularFileReadMessage(outcome, path));
    std::string line;
    // A file that cannot be opened ends here without a warning; only the two refusals above are
    // logged.
    if (outcome != RegularFileRead::Ok || !std::getline(in, line)) return;
    // Removes a UTF-8 byte order mark, which would otherwise stick to the first column name and
    // keep it from matching.
    if (line.size() > 2 && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    const std::vector<std::string> header = rawIndexCsvFields(line);
    std::size_t code = SIZE_MAX, product = SIZE_MAX, klass = SIZE_MAX;
    for (std::size_t i = 0; i < header.size(); ++i) {
        if (header[i] == "instrument_code") code = i;
        if (header[i] == "product_type") product = i;
        if (header[i] == "classification") klass = i;
    }
    if (code == SIZE_MAX || klass == SIZE_MAX) return;
    while (std::getline(in, line)) {
        const std::vector<std::string> row = rawIndexCsvFields(line);
        if (code >= row.size() || klass >= row.size() || row[code].empty() || row[klass].empty()) continue;
        // One test covers both a header without product_type, where product is still SIZE_MAX, and
        // a row too short to reach it.
        const std::string type = product < row.size() ? row[product] : std::string();
        // The row "ABC,Bond,Gov" is entered under "ABC|Bond" and under "ABC". A later
        // "ABC,Future,Other" adds "ABC|Future", but emplace does not replace what "ABC" already
        // holds, so the order of rows matters for the bare code.
        if (!type.empty()) m_classification.emplace(row[code] + "|" + type, row[klass]);
        m_classification.emplace(row[code], row[klass]);
    }
}

} // namespace kez::raw
