// The two persistence forms of a calendar: its holiday store m_calendarHolder, centre by centre.
//
//   flat key map  "<prefix>:m_calendarHolder" = [code, count, date..., code, count, date..., ...]
//   tree          m_calendarHolder.<code>.<i> = date
//
// Dates are "YYYY-MM-DD" (the null date an empty text). A read builds the new store aside and
// puts it in place only when the whole entry has been read, so a bad document leaves the calendar
// as it was.

#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/time/Calendar.hpp"

KEZ_REGISTER_PERSISTENT_CLASS("kez::Calendar", kez::Calendar)

namespace kez {

namespace {

const char* const kHolderMember = ":m_calendarHolder";
const char* const kNonUsd = "NONUSD";

// Holiday lookups search the lists by bisection, so a list read from a document is put in order
// (documents written by a calendar already are).
std::vector<Date> readHolidayDates(std::vector<std::string>::const_iterator first,
                            std::vector<std::string>::const_iterator last) {
    std::vector<Date> dates;
    dates.reserve(static_cast<std::size_t>(last - first));
    for (auto it = first; it != last; ++it) dates.emplace_back(*it);
    std::sort(dates.begin(), dates.end());
    return dates;
}

// The count of a centre's dates: an optionally signed decimal integer (boost::bad_lexical_cast
// otherwise). A negative count can not come from a calendar and would walk backwards through the
// list.
std::size_t readCount(const std::string& text, const std::string& key, const std::string& code) {
    const std::int32_t count = TextToInteger(text);
    if (count < 0)
        KEZ_FAIL_IN("kez::Calendar::fromMap", "The entry '", key, "' gives centre '", code, "' the negative count ",
                    count);
    return static_cast<std::size_t>(count);
}

} // namespace

FlatMap Calendar::toMap(WrittenObjectList&, std::string prefix) const {
    prefix = effectivePrefix(prefix, "cl");
    std::vector<std::string> texts;
    for (const auto& [code, dates] : m_calendarHolder) {
        texts.push_back(code);
        texts.push_back(SizeToText(dates.size()));
        for (const Date& date : dates) texts.push_back(date.ToString("-"));
    }
    FlatMap map;
    map[prefix + kHolderMember] = std::move(texts);
    return map;
}

void Calendar::fromMap(const FlatMap& map, WrittenObjectList&, std::string prefix) {
    prefix = effectivePrefix(prefix, "cl");
    const std::string key = prefix + kHolderMember;
    const auto entry = map.find(key);
    if (entry == map.end()) return;
    const std::vector<std::string>& texts = entry->second;
    Holder holder = m_calendarHolder.get();
    bool readNonUsd = false;
    std::size_t position = 0;
    while (position < texts.size()) {
        const std::string& code = texts[position];
        if (position + 1 >= texts.size()) throw std::out_of_range("invalid vector subscript");
        const std::size_t count = readCount(texts[position + 1], key, code);
        // Compared with what is left, so that no count makes the walk leave the list.
        if (count > texts.size() - position - 2) throw std::out_of_range("invalid vector subscript");
        const auto first = texts.begin() + static_cast<std::ptrdiff_t>(position + 2);
        holder[code] = readHolidayDates(first, first + static_cast<std::ptrdiff_t>(count));
        if (code == kNonUsd) readNonUsd = true;
        position += count + 2;
    }
    // FX expiry dates read the union member, which must agree with the "NONUSD" entry as it did in
    // the calendar that was written.
    if (readNonUsd) m_nonUsdHolidays = holder.at(kNonUsd);
    m_calendarHolder = std::move(holder);
}

boost::property_tree::ptree Calendar::toPtree(WrittenObjectList&) const {
    std::map<std::string, std::vector<std::string>> texts;
    for (const auto& [code, dates] : m_calendarHolder) texts[code] = datesToStrings(dates);
    boost::property_tree::ptree tree;
    AppendTree(tree, "m_calendarHolder", MapToPtree(texts));
    return tree;
}

void Calendar::fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList&) {
    const auto texts =
        PtreeToMap<std::map<std::string, std::vector<std::string>>>(tree.get_child("m_calendarHolder"));
    Holder holder;
    for (const auto& [code, dates] : texts) holder[code] = readHolidayDates(dates.begin(), dates.end());
    const auto nonUsd = holder.find(kNonUsd);
    std::vector<Date> nonUsdHolidays = nonUsd == holder.end() ? std::vector<Date>() : nonUsd->second;
    m_calendarHolder = std::move(holder);
    m_nonUsdHolidays = std::move(nonUsdHolidays);
}

} // namespace kez
