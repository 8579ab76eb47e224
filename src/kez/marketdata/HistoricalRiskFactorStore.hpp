#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace kez {

struct AnomalyThresholds {
    double max_yield_delta = 0.05;
    // Compared with spread changes in basis points after multiplying by 10000.
    double max_spread_delta = 0.2;
    double max_fxvol_delta = 0.3;
    double max_spot_ratio = 5.0;
    double min_spot_ratio = 0.01;
};

// A text that many delta records repeat (a tenor, a curve id, a section name), held once and
// shared: years of daily deltas name the same few hundred labels, and a copy of each per record
// would be most of their memory. Reads as a const std::string&.
class HistoryText {
public:
    HistoryText() = default;
    HistoryText(const std::string& text) : m_text(std::make_shared<const std::string>(text)) {}
    HistoryText(std::string&& text) : m_text(std::make_shared<const std::string>(std::move(text))) {}
    HistoryText(const char* text) : m_text(std::make_shared<const std::string>(text)) {}

    const std::string& str() const { return m_text ? *m_text : none(); }
    operator const std::string&() const { return str(); }
    bool empty() const noexcept { return !m_text || m_text->empty(); }
    std::size_t size() const noexcept { return m_text ? m_text->size() : 0; }
    const char* c_str() const noexcept { return str().c_str(); }

    friend bool operator==(const HistoryText& a, const HistoryText& b) { return a.str() == b.str(); }
    friend bool operator!=(const HistoryText& a, const HistoryText& b) { return a.str() != b.str(); }
    friend bool operator<(const HistoryText& a, const HistoryText& b) { return a.str() < b.str(); }
    friend bool operator==(const HistoryText& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const std::string& a, const HistoryText& b) { return a == b.str(); }
    friend bool operator!=(const HistoryText& a, const std::string& b) { return a.str() != b; }
    friend bool operator!=(const std::string& a, const HistoryText& b) { return a != b.str(); }
    friend bool operator==(const HistoryText& a, const char* b) { return a.str() == b; }
    friend bool operator==(const char* a, const HistoryText& b) { return b.str() == a; }
    friend bool operator!=(const HistoryText& a, const char* b) { return a.str() != b; }
    friend bool operator!=(const char* a, const HistoryText& b) { return b.str() != a; }
    friend std::string operator+(const std::string& a, const HistoryText& b) { return a + b.str(); }
    friend std::string operator+(const HistoryText& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const char* a, const HistoryText& b) { return a + b.str(); }
    friend std::string operator+(const HistoryText& a, const char* b) { return a.str() + b; }
    friend std::ostream& operator<<(std::ostream& out, const HistoryText& text) { return out << text.str(); }

private:
    static const std::string& none() {
        static const std::string text;
        return text;
    }
    std::shared_ptr<const std::string> m_text;
};

inline void to_json(nlohmann::json& out, const HistoryText& text) { out = text.str(); }

struct DeltaPoint {
    HistoryText label;
    double change = 0.0;
};

struct VolDeltaPoint {
    HistoryText tenor;
    HistoryText delta_label;
    double change = 0.0;
};

// The label-by-label changes of one curve between two dates: differences for rate and credit
// curves and FX volatilities, ratios (current over previous) for forward curves.
struct CurveDelta {
    HistoryText curve_id;
    HistoryText type;
    std::vector<DeltaPoint> points;
    std::vector<VolDeltaPoint> vol_points;
    bool valid = true;
    double coverage = 1.0;
};

struct SpotReturn {
    std::string id;
    std::string category;
    double ratio = 0.0;
    bool valid = false;
};

struct RiskFactorDelta {
    std::string current_date;
    std::string previous_date;
    std::vector<CurveDelta> rate_curves;
    std::vector<CurveDelta> credit_curves;
    std::vector<CurveDelta> fx_vol_surfaces;
    std::vector<CurveDelta> forward_curves;
    std::vector<SpotReturn> spot_returns;
    std::vector<SpotReturn> fx_spot_returns;
    std::int32_t valid_curves = 0;
    std::int32_t rejected_curves = 0;
    std::int32_t spot_anomaly_count = 0;
    // Prices a date of the pair lacked, taken from the instrument's last earlier price within the
    // store's max_stale_days ("<id> on <date> from <date>"), as the curves are forward-filled.
    std::vector<std::string> filled_prices;
    // Instruments priced on one date of the pair and on neither that date nor the stale window of
    // the other: their move is unknown, so a scenario that reads them cannot be priced (ratio NaN).
    std::vector<SpotReturn> missing_prices;
};

// Turns a directory of per-date market-data files "KEZ_MARKET_DATA_<yyyymmdd>.json" into the
// changes between dates a horizon apart for historical simulation: drops non-business days, fills
// curves missing on a date from their last earlier occurrence, rejects curves whose labels match
// too poorly and logs changes beyond the thresholds as anomalies (JSON lines and counters).
//
// A plain class: set the public settings, fill price_history (readPriceHistoryFile), call load,
// read the results. One store belongs to one thread.
class HistoricalRiskFactorStore {
public:
    using PriceHistory = std::map<std::string, std::map<std::string, std::map<std::string, double>>>;
    using DatedSnapshot = std::pair<std::string, nlohmann::json>;

    std::string root_dir;
    double min_tenor_coverage = 0.5;
    AnomalyThresholds thresholds;
    std::string anomaly_log_path;
    bool forward_fill = true;
    // Largest gap in calendar days one fill bridges; negative means no limit.
    std::int32_t max_stale_days = 5;
    bool filter_by_calendar = true;
    std::string calendar_code = "CNY";
    std::unordered_set<std::string> curve_types;
    std::unordered_set<std::string> currencies;
    std::unordered_set<std::string> curve_ids;

    std::vector<RiskFactorDelta> deltas;
    std::int32_t expected_returns = 0;
    std::int32_t pairs_processed = 0;
    std::int32_t curves_compared = 0;
    std::int32_t curves_rejected = 0;
    std::int32_t spot_anomalies = 0;
    std::int32_t curves_filled = 0;
    std::int32_t dates_filled = 0;
    std::vector<std::string> messages;

    // category -> date "YYYY-MM-DD" -> instrument id -> price.
    PriceHistory price_history;
    // What the price-history reader noticed (duplicate rows, non-finite prices), kept across loads;
    // each load appends them to `messages`.
    std::vector<std::string> price_history_messages;
    std::int32_t non_finite_prices = 0;
    std::int32_t duplicate_price_rows = 0;

    // Loads the files of [start_date, end_date] (texts "YYYY-MM-DD", both included) and compares
    // each loaded date with the one `horizon` loaded dates earlier. True when at least one delta was
    // made. Holds only the documents a pair still needs. Raises std::invalid_argument for a horizon
    // below 1 (nothing changed) and the file-system error when the directory cannot be listed.
    bool load(const std::string& start_date, const std::string& end_date, std::int32_t horizon);

    // Fills the snapshots (in date order) in place, as load does before comparing.
    void forwardFill(std::vector<DatedSnapshot>& snapshots);

    // The rate-curve filter of `currencies` and `curve_ids` over the id and the alias members.
    bool matchesCurveFilter(const nlohmann::json& entry) const;

    // The curve and FX spot changes of two parsed per-date documents; raises the JSON library's
    // type error on malformed entries.
    RiskFactorDelta compareSnapshots(const nlohmann::json& current, const nlohmann::json& previous,
                                     const std::string& current_date, const std::string& previous_date);
    // Adds the price-history ratios of the record's two dates; a date without an instrument's price
    // takes its last earlier one within max_stale_days (when forward_fill is on).
    void addPriceHistoryReturns(RiskFactorDelta& delta);

    CurveDelta compareRateCurve(const nlohmann::json& current, const nlohmann::json& previous);
    CurveDelta compareCreditCurve(const nlohmann::json& current, const nlohmann::json& previous);
    CurveDelta compareFxVolSurface(const nlohmann::json& current, const nlohmann::json& previous);
    CurveDelta compareForwardCurve(const nlohmann::json& current, const nlohmann::json& previous);
    // False when the entry gives no usable pair or spots.
    bool compareFxSpot(const nlohmann::json& current, const nlohmann::json& previous, SpotReturn& result) const;

    // (current index, previous index) of each current label that has an equal previous label (the
    // first one); `coverage` is the share of current labels that have one (0 without labels).
    static std::vector<std::pair<std::size_t, std::size_t>> matchLabels(const std::vector<std::string>& current,
                                                                        const std::vector<std::string>& previous,
                                                                        double& coverage);
    // "usd/cny" -> "USDCNY".
    static std::string normalizePairCode(const std::string& pair);

    // Appends {"date":..,"curve_id":..,"reason":..,"value":..} and a line feed to
    // anomaly_log_path (nothing when it is empty or cannot be opened, and nothing through a link or
    // into anything but a regular file found under that name). The value is written with
    // six significant digits; a non-finite value is written as null, which JSON can carry.
    void writeAnomaly(const std::string& date, const std::string& curve_id, const std::string& reason, double value);

private:
    struct FillState;
    // category -> instrument id -> the first date it is priced; made at a load's first pair.
    std::map<std::string, std::map<std::string, std::string>> m_firstPriced;
    void compareSection(const nlohmann::json& current, const nlohmann::json& previous, const char* type,
                        bool filtered, std::vector<CurveDelta>& out, RiskFactorDelta& delta);
    void fillOne(FillState& state, const std::string& date, nlohmann::json& snapshot,
                 std::vector<std::string>& fillMessages, std::size_t messageRoom);

    // The anomaly log stays open for the whole of a load (opened at its first line); outside a
    // load each line opens it. Copies of the store start without an open log.
    struct AnomalySink {
        std::FILE* file = nullptr;
        bool inLoad = false;
        bool openTried = false;
        AnomalySink() = default;
        AnomalySink(const AnomalySink&) {}
        AnomalySink& operator=(const AnomalySink&) { return *this; }
        ~AnomalySink() { close(); }
        void close() {
            if (file != nullptr) std::fclose(file);
            file = nullptr;
            openTried = false;
        }
    };
    AnomalySink m_anomalySink;

    // One shared copy of each label and id the deltas of this store carry.
    HistoryText sharedText(const std::string& text);
    std::unordered_map<std::string, HistoryText> m_sharedTexts;
};

} // namespace kez
