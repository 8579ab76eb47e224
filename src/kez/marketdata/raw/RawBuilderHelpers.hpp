#pragma once

// Readers of entry members shared by the FX-points, volatility and local-volatility builders.

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/time/Period.hpp"

namespace kez::raw {

// The tenor text to parse: leading letters other than O, T, S are dropped ("P1M" -> "1M",
// "FX3M" -> "3M"); overnight forms ("ON", "T/N", "TOM", ...) and texts starting with a digit stay.
std::string normalizeTenorText(const std::string& text);
// The first key holding a JSON boolean sets the flag (true returned); other types are passed over.
bool readBoolByKeys(const Json& entry, std::initializer_list<const char*> keys, bool& flag);

struct CrossDirections {
    bool leg1Direct = true;
    bool leg2Direct = true;
};
// Leg 1 is direct when the cross's first currency is its second currency, indirect when it is its
// first; leg 2 likewise with the cross's second currency. None when a text is empty or a currency
// is not a leg's.
std::optional<CrossDirections> deriveCrossDirections(const std::string& pair1, const std::string& pair2,
                                                     const std::string& cross);

// "call" 0, "put" 1 in any case; any other text raises std::invalid_argument naming it.
int parseOptionType(std::string_view text);
// "SVI" 1, anything else 2 (cubic spline).
int parseSmileInterpolation(const std::string& text);
// 1 delta-neutral, 2 at-the-money forward, 3 at-the-money spot; texts by their tokens.
int parseAtmVolType(const Json& value, int defaultCode);
// "FXForward" 1, "CCY2" 3, anything else 2; any case.
int parseCalculatedTarget(const std::string& text);
// The value of the first key held with a non-null value; null pointer when none.
const Json* firstPresentValue(const Json& entry, std::initializer_list<const char*> keys);
// Booleans, integers (non-zero true) and the texts TRUE/YES/Y/1, FALSE/NO/N/0; else the default.
bool readFlag(const Json& entry, std::initializer_list<const char*> keys, bool defaultValue);
int readDeltaType(const Json& entry, int defaultCode);
// The numbers of the first of the two keys that holds an array; other elements passed over.
std::vector<double> readWingRatios(const Json& entry, const char* first, const char* second);
// A finite JSON number, or a text holding exactly one finite decimal number (the quality gate's
// reading of a quote); none otherwise.
std::optional<double> readQuoteNumber(const Json& value);
// Why an element of a quote list cannot be read, in the words every reader gives: "the 1Y rate is
// null", "the 3M point is \"abc\", not a number". The noun follows the list (point, spread, rate).
std::string badQuoteText(std::string_view field, const std::string& tenor, const Json& value);
// The same for a tenor that is not a text: "the tenor at position 2 of 4 is null" (counted from 1).
std::string badTenorText(std::size_t position, std::size_t count, const Json& value);

} // namespace kez::raw

namespace kez::raw {

// Wanted member keys are listed in ascending byte order, the order an object keeps its members in.
template <std::size_t N>
constexpr bool keysAscending(const std::array<std::string_view, N>& keys) {
    for (std::size_t i = 1; i < N; ++i)
        if (!(keys[i - 1] < keys[i])) return false;
    return true;
}

// The wanted keys with, for every first byte, the range of keys starting with it: a member name is
// compared only with the keys that share its first byte (usually one).
template <std::size_t N>
class MemberKeys {
public:
    static_assert(N < 256, "key positions are held in one byte");
    constexpr explicit MemberKeys(const std::array<std::string_view, N>& keys) : m_keys(keys), m_from() {
        std::size_t k = 0;
        for (std::size_t byte = 0; byte <= 256; ++byte) {
            while (k < N && (m_keys[k].empty() || static_cast<unsigned char>(m_keys[k][0]) < byte)) ++k;
            m_from[byte] = static_cast<std::uint8_t>(k);
        }
    }
    const std::string_view& operator[](std::size_t key) const { return m_keys[key]; }
    // The keys starting with the byte are those from `first(byte)` up to `first(byte + 1)`.
    std::size_t first(std::size_t byte) const { return m_from[byte]; }

private:
    std::array<std::string_view, N> m_keys;
    std::array<std::uint8_t, 257> m_from;
};

// The wanted members of an entry, found in one walk over its members: each member name is looked
// up among the keys of its first byte. A key the entry lacks gives a null pointer; a value that is
// not an object has no members.
template <std::size_t N>
class EntryMembers {
public:
    EntryMembers(const Json& entry, const MemberKeys<N>& keys) {
        m_found.fill(nullptr);
        if (!entry.is_object()) return;
        for (const auto& member : entry.get_ref<const Json::object_t&>()) {
            const std::string& name = member.first;
            if (name.empty()) continue;
            const auto byte = static_cast<unsigned char>(name[0]);
            for (std::size_t k = keys.first(byte), end = keys.first(byte + 1u); k < end; ++k) {
                const std::string_view key = keys[k];
                if (key.size() == name.size() && sameBytes(key.data() + 1, name.data() + 1, key.size() - 1)) {
                    m_found[k] = &member.second;
                    break;
                }
            }
        }
    }
    const Json* operator[](std::size_t key) const { return m_found[key]; }

private:
    // Equal bytes, compared in words read inside the ranges (overlapping at the end): a wanted
    // name is a few bytes long and usually found, where a call to the library compare would cost
    // more than the comparison.
    static bool sameBytes(const char* a, const char* b, std::size_t n) {
        const auto word = [](const char* p) {
            std::uint64_t w;
            std::memcpy(&w, p, sizeof w);
            return w;
        };
        const auto half = [](const char* p) {
            std::uint32_t w;
            std::memcpy(&w, p, sizeof w);
            return w;
        };
        if (n >= 8) {
            for (std::size_t i = 0; i + 8 < n; i += 8)
                if (word(a + i) != word(b + i)) return false;
            return word(a + n - 8) == word(b + n - 8);
        }
        if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    std::array<const Json*, N> m_found;
};

// Reading a member of a value that is not an object fails as `value()` on it does; a reader of
// found members calls this first so that it fails alike.
inline void requireMembers(const Json& entry) {
    if (!entry.is_object()) (void)entry.value(std::string(), std::string());
}

// What `entry.value(key, fallback)` gives for a member found above, read in place: the member's
// text, or the fallback when it is absent. A member of another type raises the JSON library's own
// type error, as the copying read does.
[[noreturn]] void failMemberText(const Json& value);
[[gnu::always_inline]] inline std::string_view memberText(const Json* value, std::string_view fallback) {
    if (value == nullptr) return fallback;
    if (!value->is_string()) failMemberText(*value);
    return *value->get_ptr<const std::string*>();
}

// `entry.value(key, fallback)` for any other type.
template <class T>
T memberValue(const Json* value, T fallback) {
    return value != nullptr ? value->get<T>() : fallback;
}

// The first of the members holding a JSON boolean sets the flag (true returned); other types are
// passed over (readBoolByKeys on found members).
inline bool readBoolMember(std::initializer_list<const Json*> values, bool& flag) {
    for (const Json* value : values)
        if (value != nullptr && value->is_boolean()) {
            flag = value->get<bool>();
            return true;
        }
    return false;
}

// The trimmed text of the first member that is a text with something besides blanks
// (firstNonEmptyString on found members).
std::optional<std::string> firstNonEmptyMember(std::initializer_list<const Json*> values);

// normalizeTenorText on a view: the part of the text to parse.
std::string_view normalizeTenorView(std::string_view text);
// The period of a tenor text, as Period's text constructor reads it.
Period periodFromTenorText(std::string_view text);
// Appends that period to `periods`, made in place.
void appendPeriodOfTenorText(std::vector<Period>& periods, std::string_view text);

} // namespace kez::raw
