/*
 * Merges flat key maps, looks up member entries by key prefix, unpacks marker values and raises
 * the errors of the member templates. Savers merge a member's own entries into the map holding its
 * marker; loaders test for markers and prefixed entries before making an object.
 */
#include "kez/persistence/FlatMapMembers.hpp"

#include <stdexcept>
#include <utility>

#include "kez/core/Error.hpp"

namespace kez {

void mergeFlatMap(FlatMap& into, const FlatMap& from) {
    for (const auto& entry : from) into.insert(entry);
}

void mergeFlatMap(FlatMap& into, FlatMap&& from) {
    if (into.size() >= from.size()) {
        into.merge(from);
        return;
    }
    // An owner merges the whole map of a member into its own few entries, level by level, so
    // moving the larger map's nodes would make a deep document cost the square of its size: the
    // smaller map's nodes go into the larger one instead, its entries still winning.
    into.swap(from);
    // After the swap, `from` holds the entries that must win. With into {a:1} and from {a:2, b:3},
    // the result is {a:1, b:3} and a:2 stays behind. The post-increment steps off a node before it
    // is extracted, which keeps the loop iterator valid.
    for (auto it = from.begin(); it != from.end();) {
        const auto at = into.lower_bound(it->first);
        if (at != into.end() && at->first == it->first) {
            std::swap(at->second, it->second);
            ++it;
        } else {
            into.insert(at, from.extract(it++));
        }
    }
}

// Keys sharing a prefix are adjacent in the sorted map, so the first key not below the prefix
// decides. For "m_cal", "m_cal:x" and "m_cal_y" count, "m_calendar:x" does not.
bool hasMemberEntries(const FlatMap& map, const std::string& key) {
    for (const char separator : {':', '_'}) {
        const std::string prefix = key + separator;
        const auto it = map.lower_bound(prefix);
        if (it != map.end() && it->first.compare(0, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

namespace detail {

// Lookups cut a handle at its last ':', so "curve:3" would silently resolve to "curve". Texts
// after the second are ignored.
std::pair<std::string, std::string> markerValue(const std::vector<std::string>& value, const std::string& key) {
    if (value.size() < 2) throw std::out_of_range("invalid vector subscript");
    if (value[1].find(':') != std::string::npos)
        KEZ_FAIL_IN("kez::loadObjectFromMap", "The marker of member '", key, "' names the handle '", value[1],
                    "', which can not be a stored handle: a stored handle holds no ':'");
    return {value[0], value[1]};
}

void failUnstoredCycle(const std::string& key) {
    KEZ_FAIL_IN("kez::saveMemberObjectToMap", "Member '", key,
                "' refers back to an object that is being written and that the object store does not hold; "
                "store it to write the reference");
}

void failEmptyInlineMember(const std::string& key) {
    KEZ_FAIL_IN("kez::loadObjectFromMap", "The flat key map holds member '", key,
                "' inline, but the member to read it into is empty");
}

void failNoMemberEntries(const std::string& key) {
    KEZ_FAIL_IN("kez::loadNewObjectFromMap", "The flat key map holds no entry for member '", key, "'");
}

// Must throw: the branch of freshMember that calls it returns no value.
void failCannotCreateMember(const std::string& key) {
    KEZ_FAIL_IN("kez::loadMemberObject", "Member '", key,
                "' is empty and its declared class can not be created; the owner must make it first");
}

void failMemberClass(const std::string& key, const std::string& className, const std::type_info& expected) {
    KEZ_FAIL_IN("kez::loadMemberObject", "Member '", key, "' names ", className, ", which is not a ",
                describeClass(expected));
}

} // namespace detail
} // namespace kez
