/*
 * Reads a directory of dated JSON market-data files and turns them into risk factor deltas,
 * comparing snapshots that lie horizon places apart in the run of loaded dates. The load lists and
 * filters file names first, then streams the documents in date order: parse, optional forward
 * fill, sliding window, comparison of the window's two ends. The fill state outlives the window,
 * so a curve can be carried on after the document it came from has been dropped. Results, counters
 * and messages are members that a load resets, and anomaly lines written while it runs share one
 * open log file.
 */
#include "kez/marketdata/HistoricalRiskFactorStore.hpp"

#include "kez/core/RegularFile.hpp"
#include "kez/marketdata/HistoryJsonRead.hpp"
#include "kez/marketdata/PriceHistory.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/HolidayTable.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unordered_map>

namespace kez {

namespace {

using nlohmann::json;

constexpr std::size_t kHistoryStoreMessageLimit = 200;
// Deeper documents are refused: copies and comparisons of entries recurse over their nesting.
constexpr std::size_t kHistoryStoreMaxDepth = 256;
// The 16 characters of this prefix are also counted into the 29 of the name length check and into
// the substr(16, 8) in load, so a change of prefix has to touch those numbers too.
const char* const kHistoryStorePrefix = "KEZ_MARKET_DATA_";
// The position in this array is also the index into FillState::lastSeen. Sections of a type not
// listed here pass through the fill untouched.
const char* const kHistoryStoreFillTypes[] = {"YieldCurve",      "SwapCurve",   "BondCurve",  "CreditCurve",
                                              "BondSpreadCurve", "FXForwardPointsCurve", "ForwardCurve",
                                              "VolSurface",      "FXVolSurface", "LocalVol", "HistVol"};

bool historyStoreIsDigit(char c) { return c >= '0' && c <= '9'; }

// Builds the document as the library's own DOM reader does, refusing duplicate keys in one object
// (the library would keep the last silently) and nesting beyond the bound.
class HistoryStoreDocumentReader : public nlohmann::detail::json_sax_dom_parser<json> {
public:
    using Base = nlohmann::detail::json_sax_dom_parser<json>;
    // The parser is a template over the handler type, so the methods below hide those of Base
    // rather than override them, and must forward to Base for the document to be built. The true
    // makes Base throw on a syntax error instead of merely recording it.
    explicit HistoryStoreDocumentReader(json& result) : Base(result, true) {}

    // m_objects counts the open objects and m_frames holds one frame per open level. A frame stays
    // allocated after its object closes and serves the next object at that level, which is why
    // both containers are cleared here.
    bool start_object(std::size_t n) {
        enter();
        if (m_frames.size() <= m_objects) m_frames.emplace_back();
        Frame& frame = m_frames[m_objects++];
        frame.small.clear();
        frame.large.clear();
        return Base::start_object(n);
    }
    // Up to 16 names are searched in a plain vector; the 17th distinct name seeds the set with the
    // first 16 and later names go straight to the set. The check is per object, so
    // {"a":{"x":1},"b":{"x":2}} passes while {"x":1,"x":2} throws. It has to come before
    // Base::key, which would reuse the existing member and let the second value overwrite the
    // first.
    bool key(std::string& name) {
        Frame& frame = m_frames[m_objects - 1];
        bool duplicate = false;
        if (frame.large.empty() && frame.small.size() < 16) {
            duplicate = std::find(frame.small.begin(), frame.small.end(), name) != frame.small.end();
            if (!duplicate) frame.small.push_back(name);
        } else {
            if (frame.large.empty()) frame.large.insert(frame.small.begin(), frame.small.end());
            duplicate = !frame.large.insert(name).second;
        }
        if (duplicate) throw std::runtime_error("duplicate object key \"" + name + "\"");
        return Base::key(name);
    }
    bool end_object() {
        --m_objects;
        --m_depth;
        return Base::end_object();
    }
    bool start_array(std::size_t n) {
        enter();
        return Base::start_array(n);
    }
    bool end_array() {
        --m_depth;
        return Base::end_array();
    }

private:
    struct Frame {
        std::vector<std::string> small;
        std::unordered_set<std::string> large;
    };
    // Objects and arrays count alike: level 256 is accepted, level 257 throws before Base adds the
    // node. A throw abandons the whole parse, so the counters need no unwinding.
    void enter() {
        if (++m_depth > kHistoryStoreMaxDepth)
            throw std::runtime_error("nesting deeper than " + std::to_string(kHistoryStoreMaxDepth) + " levels");
    }
    std::vector<Frame> m_frames;
    std::size_t m_objects = 0;
    std::size_t m_depth = 0;
};

json historyStoreReadDocument(const std::filesystem::path& path) {
    std::string text;
    const RegularFileRead outcome = readRegularFile(path.string(), valuation::kPriceHistoryMaxFileBytes, text);
    // The size in this text is a literal and does not follow a change of
    // kPriceHistoryMaxFileBytes.
    if (outcome == RegularFileRead::TooLarge) throw std::runtime_error("file larger than 512 MiB: " + path.string());
    if (outcome == RegularFileRead::NotRegular) throw std::runtime_error(regularFileReadMessage(outcome, path.string()));
    if (outcome != RegularFileRead::Ok) throw std::runtime_error("Cannot open file: " + path.string());
    json document;
    HistoryStoreDocumentReader reader(document);
    // Text after the first value is ignored: some writers append a trailer.
    json::sax_parse(text.begin(), text.end(), &reader, json::input_format_t::json, false, false);
    // The fill looks sections up by name, so a top-level array or number is refused here, with a
    // text such as "document is not a JSON object but array".
    if (!document.is_object())
        throw std::runtime_error(std::string("document is not a JSON object but ") + document.type_name());
    return document;
}

// "2024-01-05" -> serial; the texts reaching here were checked when listed.
std::int32_t historyStoreSerial(const std::string& iso) { return Date(iso).SerialNumber(); }

// Checks the shape first, then leaves it to Date whether the day exists. "2024-1-05" fails on its
// length; a text of the right shape is refused if Date throws or yields a null date.
bool historyStoreReadsAsIso(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!historyStoreIsDigit(text[i])) return false;
    try {
        return !Date(text).IsNull();
    } catch (...) {
        return false;
    }
}

// The date a listed file name gives, or empty.
std::string historyStoreListedDate(const std::string& name) {
    const std::size_t prefix = std::char_traits<char>::length(kHistoryStorePrefix);
    // 29 is 16 for the prefix, 8 for the digits and 5 for ".json". Longer names pass too: whatever
    // stands between the digits and the suffix is ignored, so KEZ_MARKET_DATA_20240105_b.json also
    // lists 2024-01-05.
    if (name.size() < 29 || name.compare(0, prefix, kHistoryStorePrefix) != 0) return {};
    std::string suffix = name.substr(name.size() - 5);
    for (char& c : suffix)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (suffix != ".json") return {};
    const std::string digits = name.substr(prefix, 8);
    const std::string date = digits.substr(0, 4) + "-" + digits.substr(4, 2) + "-" + digits.substr(6, 2);
    return historyStoreReadsAsIso(date) ? date : std::string();
}

} // namespace

// Carried from date to date by the caller of fillOne, so one state belongs to one run over
// ascending dates.
struct HistoricalRiskFactorStore::FillState {
    // Per section type, curve id -> (date last seen, the entry as then).
    std::map<std::string, std::pair<std::string, json>> lastSeen[std::size(kHistoryStoreFillTypes)];
};

// With neither currencies nor curve_ids set everything passes. Otherwise one accepted name is
// enough, be it the curve_id or one of the alias members, which may hold a string or an array of
// strings.
bool HistoricalRiskFactorStore::matchesCurveFilter(const json& entry) const {
    if (currencies.empty() && curve_ids.empty()) return true;
    const auto accepted = [this](const json& value) {
        if (!value.is_string()) return false;
        const std::string& text = value.get_ref<const std::string&>();
        if (text.empty()) return false;
        if (curve_ids.count(text) > 0) return true;
        if (text.size() < 3) return false;
        // The currency test takes the first three characters and wants ASCII capitals: "CNY_X" is
        // looked up as "CNY", while "cny_X" can pass only through an exact match in curve_ids.
        for (std::size_t i = 0; i < 3; ++i)
            if (text[i] < 'A' || text[i] > 'Z') return false;
        return currencies.count(text.substr(0, 3)) > 0;
    };
    if (!entry.is_object()) return false;
    const auto id = entry.find("curve_id");
    if (id != entry.end() && accepted(*id)) return true;
    for (const char* member : {"aliases", "alias", "synonyms"}) {
        const auto names = entry.find(member);
        if (names == entry.end()) continue;
        if (names->is_string()) {
            if (accepted(*names)) return true;
        } else if (names->is_array()) {
            for (const json& name : *names)
                if (accepted(name)) return true;
        }
    }
    return false;
}

// Works type by type: collect the day's entries, remember them as last seen, then add a copy of
// each remembered curve that is missing today and not too stale. The snapshot is changed in place;
// texts go to fillMessages while it holds fewer than messageRoom, but the counters go on beyond
// that.
void HistoricalRiskFactorStore::fillOne(FillState& state, const std::string& date, json& snapshot,
                                        std::vector<std::string>& fillMessages, std::size_t messageRoom) {
    bool filledToday = false;
    const std::int32_t today = historyStoreSerial(date);
    for (std::size_t t = 0; t < std::size(kHistoryStoreFillTypes); ++t) {
        const std::string type = kHistoryStoreFillTypes[t];
        if (!curve_types.empty() && curve_types.count(type) == 0) continue;
        json* section = nullptr;
        if (snapshot.is_object()) {
            const auto found = snapshot.find(type);
            if (found != snapshot.end() && (found->is_array() || found->is_object())) section = &*found;
        }
        // The curve filter applies to these two types alone; entries of the other types are kept
        // whatever their currency.
        const bool filtered = (type == "YieldCurve" || type == "SwapCurve") && !(currencies.empty() && curve_ids.empty());
        // The day's entries, by position in the section (a single object is an entry of its own).
        std::vector<const json*> kept;
        if (section != nullptr) {
            if (section->is_array()) {
                for (const json& entry : *section)
                    if (!filtered || matchesCurveFilter(entry)) kept.push_back(&entry);
            } else if (!filtered || matchesCurveFilter(*section)) {
                kept.push_back(section);
            }
        }
        auto& lastSeen = state.lastSeen[t];
        std::unordered_set<std::string> seenToday;
        for (const json* entry : kept) {
            if (!entry->is_object()) continue;
            const auto id = entry->find("curve_id");
            // An entry without a string curve_id stays in the snapshot, but has no key under which
            // it could be carried forward.
            if (id == entry->end() || !id->is_string()) continue;
            const std::string& name = id->get_ref<const std::string&>();
            seenToday.insert(name);
            auto& slot = lastSeen[name];
            slot.first = date;
            // A copy is needed because the day's document leaves the window later. If an id occurs
            // twice in one day, both entries are kept and the later one is remembered.
            slot.second = *entry;
        }
        // Fills are gathered apart because kept points into the section, and appending to it now
        // could move its elements. Walking the map gives them in curve id order.
        std::vector<json> fills;
        for (auto& [name, seen] : lastSeen) {
            if (seenToday.count(name) > 0) continue;
            const std::int32_t gap = today - historyStoreSerial(seen.first);
            // With max_stale_days at 3, a curve last dated Friday is filled on Monday (gap 3) but
            // not on Tuesday (gap 4). A negative limit means no limit, and a gap below 1 means the
            // dates do not ascend.
            if (gap < 1 || (max_stale_days >= 0 && max_stale_days < gap)) continue;
            fills.push_back(seen.second);
            ++curves_filled;
            filledToday = true;
            if (fillMessages.size() < messageRoom)
                fillMessages.push_back("Forward-filled missing " + type + "/" + name + " for " + date + " from " +
                                       seen.first + " (stale_days=" + std::to_string(gap) + ")");
            // The next gap counts from the date just filled, so max_stale_days bounds the step
            // from one date to the next and not the total age of the entry: filled on the 8th, it
            // has a gap of 1 on the 9th.
            seen.first = date;
        }
        if (kept.empty() && fills.empty()) continue;
        // When the filter dropped nothing, the fills can be appended without copying the day's
        // entries. A missing section, a single object or a filtered array is rebuilt as a new
        // array instead: of three curves with two passing the filter and one fill, three entries
        // result.
        const bool wholeArray = section != nullptr && section->is_array() && kept.size() == section->size();
        if (wholeArray) {
            for (json& fill : fills) section->push_back(std::move(fill));
            continue;
        }
        json entries = json::array();
        for (const json* entry : kept) entries.push_back(*entry);
        for (json& fill : fills) entries.push_back(std::move(fill));
        // The assignment destroys the old section that kept points into, so the entries must have
        // been copied by now.
        snapshot[type] = std::move(entries);
    }
    if (filledToday) ++dates_filled;
}

// Expects ascending ISO dates, since gaps are measured forward. Texts go straight into messages,
// so those already there use up part of the limit, and the fill counters are added to, not reset.
void HistoricalRiskFactorStore::forwardFill(std::vector<DatedSnapshot>& snapshots) {
    FillState state;
    for (auto& [date, snapshot] : snapshots) fillOne(state, date, snapshot, messages, kHistoryStoreMessageLimit);
}

namespace {

// The log is appended to, so it cannot be written beside its name and renamed: a link planted under
// the name is refused instead (O_NOFOLLOW), and a FIFO there fails at once rather than blocking.
std::FILE* openAnomalyLog(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat status {};
    // A descriptor that opened but is not a regular file, such as a device, is turned away here.
    // On success the FILE owns the descriptor and fclose releases both; otherwise it is closed by
    // hand.
    std::FILE* file = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? ::fdopen(fd, "ab") : nullptr;
    if (file == nullptr) ::close(fd);
    return file;
}

} // namespace

// Appends one JSON object per line. A log that cannot be opened drops the line without an error,
// so logging does not stop a load.
void HistoricalRiskFactorStore::writeAnomaly(const std::string& date, const std::string& curve_id,
                                             const std::string& reason, double value) {
    if (anomaly_log_path.empty()) return;
    const auto text = [](const std::string& s) {
        // Codes from CSV files need not be UTF-8; the line must still parse.
        return json(s).dump(-1, ' ', false, json::error_handler_t::replace);
    };
    std::string line = "{\"date\":" + text(date) + ",\"curve_id\":" + text(curve_id) + ",\"reason\":" + text(reason) +
                       ",\"value\":";
    // JSON has no NaN or infinity, hence null for those. %g keeps six significant digits:
    // 0.0123456789 is written as 0.0123457.
    if (std::isfinite(value)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%g", value);
        line += buffer;
    } else {
        line += "null";
    }
    line += "}\n";
    if (m_anomalySink.inLoad) {
        // openTried keeps a failed open from being repeated for every further anomaly of the load.
        if (m_anomalySink.file == nullptr && !m_anomalySink.openTried) {
            m_anomalySink.openTried = true;
            m_anomalySink.file = openAnomalyLog(anomaly_log_path);
        }
        if (m_anomalySink.file != nullptr) std::fwrite(line.data(), 1, line.size(), m_anomalySink.file);
        return;
    }
    if (std::FILE* file = openAnomalyLog(anomaly_log_path)) {
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

bool HistoricalRiskFactorStore::load(const std::string& start_date, const std::string& end_date, std::int32_t horizon) {
    namespace fs = std::filesystem;
    if (horizon < 1) throw std::invalid_argument("horizon must be at least 1");
    const fs::path root(root_dir);
    if (!fs::exists(root) || !fs::is_directory(root)) return false;

    // date -> the file name that listed it; of several names for one date the canonical one, else
    // the first in name order (one date must not pair with itself).
    std::map<std::string, std::string> listed;
    std::map<std::string, int> extraNames;
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (!entry.is_regular_file()) continue;
        const std::string name = entry.path().filename().string();
        const std::string date = historyStoreListedDate(name);
        // ISO texts sort as their dates do, so plain string comparison gives the range, with both
        // ends included.
        if (date.empty() || date < start_date || date > end_date) continue;
        const std::string canonical = std::string(kHistoryStorePrefix) + name.substr(16, 8) + ".json";
        auto [slot, inserted] = listed.emplace(date, name);
        if (inserted) continue;
        ++extraNames[date];
        // Makes the choice independent of the directory's order: KEZ_MARKET_DATA_20240105.json
        // wins whenever it turns up, and without it the smallest name does. A suffix in capitals
        // is listed but is not canonical.
        if (name == canonical || (slot->second != canonical && name < slot->second)) slot->second = name;
    }

    // Earlier results are dropped only from here on, so a call refused for its horizon or for a
    // missing directory leaves them as they were.
    deltas.clear();
    m_sharedTexts.clear();
    m_firstPriced.clear();
    expected_returns = pairs_processed = curves_compared = curves_rejected = spot_anomalies = 0;
    curves_filled = dates_filled = 0;
    messages.clear();
    const auto note = [this](std::string text) {
        if (messages.size() < kHistoryStoreMessageLimit) messages.push_back(std::move(text));
    };

    std::vector<std::pair<std::string, std::string>> dates(listed.begin(), listed.end());
    if (filter_by_calendar) {
        const std::string code = calendar_code.empty() ? std::string("CNY") : calendar_code;
        // The holiday file is read into the process tables first: a calendar built from tables
        // nobody has loaded yet would know weekends only.
        std::vector<std::string> notes;
        Calendar calendar;
        try {
            calendar = Calendar(code);
            for (const std::string& centre : Calendar::SplitCentreCodes(code))
                if (!HolidayTable::instance().hasCentre(centre))
                    notes.push_back("Calendar centre " + centre +
                                    " not found in the holiday file: only weekends are removed");
        } catch (const std::exception& error) {
            calendar = Calendar();
            calendar.Reset();
            calendar.AddCentre(code);
            notes.push_back("Holiday file unavailable for calendar " + code + " (" + error.what() +
                            "): only weekends are removed");
        }
        const std::size_t before = dates.size();
        // Runs before any file is read, so removed dates cost no parsing, and the horizon counts
        // places among the dates that remain.
        dates.erase(std::remove_if(dates.begin(), dates.end(),
                                   [&](const auto& d) { return !calendar.IsBusinessDay(Date(d.first)); }),
                    dates.end());
        if (dates.size() < before)
            note("Filtered non-business days by calendar " + code + ": removed=" + std::to_string(before - dates.size()));
        for (std::string& text : notes) note(std::move(text));
    }
    for (const auto& [date, count] : extraNames)
        if (listed.count(date) > 0)
            note("Several market-data files for " + date + ": read " + listed[date] + ", ignored " +
                 std::to_string(count));

    // Failure texts are never held back by the message limit; fill texts come after the load
    // failures of every date, whatever the order in which the streaming met them.
    std::vector<std::string> loadFailures, fillMessages, pairFailures;
    // Every return below goes through this, since the collected texts reach messages only here. If
    // notes and load failures already make 150 messages, the first 50 fill texts still fit.
    const auto finish = [&](bool result) {
        for (std::string& text : loadFailures) messages.push_back(std::move(text));
        const std::size_t room =
            messages.size() < kHistoryStoreMessageLimit ? kHistoryStoreMessageLimit - messages.size() : 0;
        for (std::size_t i = 0; i < fillMessages.size() && i < room; ++i) messages.push_back(std::move(fillMessages[i]));
        for (std::string& text : pairFailures) messages.push_back(std::move(text));
        for (const std::string& text : price_history_messages) messages.push_back(text);
        return result;
    };
    if (dates.size() < 2) return finish(false);
    // An upper bound taken from the listed dates: 250 dates with horizon 10 give 240. Files that
    // fail to load or pairs that throw make the real count smaller.
    expected_returns = std::max<std::int32_t>(0, static_cast<std::int32_t>(dates.size()) - horizon);
    // Growing by doubling would hold the old and the new array at once at the end of a long load.
    deltas.reserve(static_cast<std::size_t>(expected_returns));

    // Turns on the shared log file for the length of the load. The destructor closes it on an
    // exception as well, after which writeAnomaly opens the file for each line again.
    struct SinkGuard {
        AnomalySink& sink;
        explicit SinkGuard(AnomalySink& s) : sink(s) { sink.inLoad = true; }
        ~SinkGuard() {
            sink.close();
            sink.inLoad = false;
        }
    } sinkGuard(m_anomalySink);

    FillState state;
    std::deque<DatedSnapshot> window;
    std::size_t loaded = 0;
    const std::size_t span = static_cast<std::size_t>(horizon) + 1;
    for (const auto& [date, name] : dates) {
        json document;
        try {
            document = historyStoreReadDocument(root / name);
        } catch (const std::exception& error) {
            loadFailures.push_back("Failed to load historical snapshot " + date + ": " + error.what());
            // An unreadable date does not enter the window, so its neighbours close up: with
            // horizon 1 and the second of three dates failing, the third is compared with the
            // first.
            continue;
        }
        ++loaded;
        // Filling has to come before the document moves into the window, so that both sides of a
        // comparison have been filled.
        if (forward_fill) fillOne(state, date, document, fillMessages, kHistoryStoreMessageLimit);
        window.emplace_back(date, std::move(document));
        // With horizon 2 the span is 3: dates 1 to 3 give the pair (1, 3), then date 4 pushes out
        // date 1 and gives (2, 4). Memory thus depends on the horizon, not on the number of dates.
        if (window.size() > span) window.pop_front();
        if (window.size() < span) continue;
        const DatedSnapshot& current = window.back();
        const DatedSnapshot& previous = window.front();
        // A throw costs this one pair. The counters are raised after both calls that build the
        // delta, so a failed pair leaves them unchanged.
        try {
            RiskFactorDelta delta = compareSnapshots(current.second, previous.second, current.first, previous.first);
            addPriceHistoryReturns(delta);
            ++pairs_processed;
            curves_compared += delta.valid_curves + delta.rejected_curves;
            curves_rejected += delta.rejected_curves;
            spot_anomalies += delta.spot_anomaly_count;
            deltas.push_back(std::move(delta));
        } catch (const std::exception& error) {
            pairFailures.push_back("Failed to process pair (" + previous.first + ", " + current.first +
                                   "): " + error.what());
        }
    }
    if (loaded < 2) return finish(false);
    return finish(!deltas.empty());
}

} // namespace kez
