// The two persistence forms of a schedule: its dates and its two stub flags.
//
//   flat key map  "<prefix>:m_dates" = dates, "<prefix>:m_frontStubCreated" and
//                 "<prefix>:m_backStubCreated" = "Y" or "N"
//   tree          m_frontStubCreated, m_backStubCreated ("true"/"false"), m_dates.<i> = date
//
// Dates are "YYYY-MM-DD" (the null date an empty text). A read takes every value first and
// changes the schedule only when all of them were read, so a bad document leaves it as it was.

#include <boost/property_tree/ptree.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/time/Schedule.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::Schedule", kez::Schedule)

namespace kez {

namespace {

const std::vector<std::string>* findScheduleEntry(const FlatMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Exactly "Y" is true; a flag entry without a text is malformed.
bool readFlag(const std::vector<std::string>& texts) {
    if (texts.empty()) throw std::out_of_range("invalid vector subscript");
    return texts.front() == "Y";
}

// The date parser throws bare texts; a bad date becomes an Error naming where it stood.
std::vector<Date> readDates(const std::vector<std::string>& texts, const std::string& key) {
    std::vector<Date> dates;
    dates.reserve(texts.size());
    for (const auto& text : texts) {
        try {
            dates.emplace_back(text);
        } catch (const std::exception& e) {
            KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a date: ", e.what());
        } catch (const char* message) {
            KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a date: ", message ? message : "");
        } catch (const std::string& message) {
            KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a date: ", message);
        }
    }
    return dates;
}

bool scheduleTreeFlag(const boost::property_tree::ptree& tree, const char* name) {
    try {
        return GetBoolean(tree, name);
    } catch (const boost::property_tree::ptree_bad_data& e) {
        throw boost::property_tree::ptree_bad_data(std::string(e.what()) + " (" + name + ")", std::string());
    }
}

} // namespace

FlatMap Schedule::toMap(WrittenObjectList&, std::string prefix) const {
    prefix = effectivePrefix(prefix, "sh");
    FlatMap map;
    map[prefix + ":m_dates"] = datesToStrings(m_dates);
    map[prefix + ":m_frontStubCreated"] = {BooleanToFlatText(m_frontStubCreated)};
    map[prefix + ":m_backStubCreated"] = {BooleanToFlatText(m_backStubCreated)};
    return map;
}

void Schedule::fromMap(const FlatMap& map, WrittenObjectList&, std::string prefix) {
    prefix = effectivePrefix(prefix, "sh");
    std::vector<Date> dates = m_dates;
    bool frontStub = m_frontStubCreated;
    bool backStub = m_backStubCreated;
    // The dates read are appended: readers call this on an empty schedule.
    if (const auto* texts = findScheduleEntry(map, prefix + ":m_dates")) {
        const std::vector<Date> read = readDates(*texts, prefix + ":m_dates");
        dates.insert(dates.end(), read.begin(), read.end());
    }
    if (const auto* texts = findScheduleEntry(map, prefix + ":m_frontStubCreated")) frontStub = readFlag(*texts);
    if (const auto* texts = findScheduleEntry(map, prefix + ":m_backStubCreated")) backStub = readFlag(*texts);
    m_dates = std::move(dates);
    m_frontStubCreated = frontStub;
    m_backStubCreated = backStub;
}

boost::property_tree::ptree Schedule::toPtree(WrittenObjectList&) const {
    boost::property_tree::ptree tree;
    tree.put("m_frontStubCreated", m_frontStubCreated ? "true" : "false");
    tree.put("m_backStubCreated", m_backStubCreated ? "true" : "false");
    AppendTree(tree, "m_dates", VectorToPtree(datesToStrings(m_dates)));
    return tree;
}

void Schedule::fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList&) {
    const bool frontStub = scheduleTreeFlag(tree, "m_frontStubCreated");
    const bool backStub = scheduleTreeFlag(tree, "m_backStubCreated");
    std::vector<Date> dates = readDates(PtreeToVector<std::string>(tree.get_child("m_dates")), "m_dates");
    m_frontStubCreated = frontStub;
    m_backStubCreated = backStub;
    m_dates = std::move(dates);
}

} // namespace kez
