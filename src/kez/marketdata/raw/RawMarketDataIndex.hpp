#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "kez/marketdata/raw/RawLoaderSupport.hpp"

namespace kez::raw {

// The kinds of raw entry; each kind's text names its section of a raw document.
enum class RawCurveKind : std::int32_t {
    SwapCurve = 0,
    YieldCurve = 1,
    YieldCurve2 = 2,
    BondCurve = 3,
    CreditCurve = 4,
    BondSpreadCurve = 5,
    FXForwardPointsCurve = 6,
    FXForwardPointsCurve2 = 7,
    ForwardCurve = 8,
    VolSurface = 9,
    FXVolSurface = 10,
    FXVolSurface2 = 11,
    LocalVol = 12,
    HistVol = 13
};
constexpr std::size_t kRawCurveKindCount = 14;

struct CurveRef {
    RawCurveKind kind = RawCurveKind::YieldCurve;
    std::string curveId;
};

// The kind's text; "Unknown" for a value outside the table.
std::string curveKindName(RawCurveKind kind);
std::optional<RawCurveKind> kindFromSectionName(const std::string& name);
// Looked up without a kind: YieldCurve2, YieldCurve, SwapCurve, BondCurve, ... HistVol.
const std::array<RawCurveKind, kRawCurveKindCount>& kindResolutionOrder();
// The member is the identifier, or an array holding it as one of its texts.
bool memberHoldsId(const Json& entry, const char* member, const std::string& id);
// Its "curve_id" (which must be a text when present), else "aliases", "alias" or "synonyms" holds
// the identifier; an empty identifier matches nothing.
bool matchesCurveId(const Json& entry, const std::string& id);
// The two entries denote one curve (the patch merge's test).
bool sameCurveEntry(const Json& documentEntry, const Json& other);

// The read-only index of one raw document (a daily file or a snapshot). Construction builds, per
// section, a table from every identifier and alias to the first entry that carries it, so a search
// costs one hash look-up; the table remembers the first entry whose "curve_id" is not a text, and
// a search that a walk in order would have taken past it raises the JSON type error as the walk
// would. Never changed after construction; any number of threads may search it.
class RawMarketDataIndex {
public:
    // The classification file that the document names is read relative to the base directory and
    // only when it lies under it.
    RawMarketDataIndex(const Json& document, const std::string& baseDirectory);
    RawMarketDataIndex(Json&& document, const std::string& baseDirectory);
    // The section tables point into the document.
    RawMarketDataIndex(const RawMarketDataIndex&) = delete;
    RawMarketDataIndex& operator=(const RawMarketDataIndex&) = delete;

    bool hasCurve(const std::string& id, RawCurveKind kind) const;
    // A copy of the first matching entry; null when there is none.
    Json getCurveJson(const std::string& id, RawCurveKind kind) const;
    // The matching entry itself (valid while the index lives); null pointer when there is none.
    const Json* findCurve(const std::string& id, RawCurveKind kind) const;
    std::optional<CurveRef> resolveCurve(const std::string& id) const;
    // The document's "price_data_index" object, or a shared null value.
    const Json& priceDataIndex() const;
    // The document's "valuation_date" read as a date; the null date when absent or unreadable.
    Date valuationDate() const;
    const Json& document() const { return m_json; }
    const std::string& baseDirectory() const { return m_baseDirectory; }
    // Instrument code (and "code|product type") to classification.
    const std::map<std::string, std::string>& classification() const { return m_classification; }
    // Why the section's first entry whose "curve_id" is not a text was passed over ("" when none
    // was): such an entry answers to no identifier, and the others are found as if it were absent.
    std::string passedOverEntry(RawCurveKind kind) const;

private:
    struct Section {
        const Json* entries = nullptr; // the section member: an array, or one object
        std::unordered_map<std::string, std::size_t> firstById;
        std::size_t firstBadId = SIZE_MAX; // first entry whose "curve_id" is not a text
    };
    void build();
    void readClassification();

    Json m_json;
    std::string m_baseDirectory;
    std::map<std::string, std::string> m_classification;
    std::array<Section, kRawCurveKindCount> m_sections;
};

} // namespace kez::raw
