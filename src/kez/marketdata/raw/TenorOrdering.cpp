#include "kez/marketdata/raw/TenorOrdering.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <limits>
#include <set>
#include <unordered_map>
#include <string_view>
#include <utility>

#include "kez/time/Period.hpp"

namespace kez::raw {

namespace {

std::string tenorOrderingUpperTrim(const std::string& text) {
    std::string out = trimText(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

constexpr std::pair<std::string_view, std::string_view> kTenorOrderingPairs[] = {{"4W", "1M"},   {"12M", "1Y"}, {"24M", "2Y"},
                                                                    {"36M", "3Y"}, {"30D", "1M"}, {"52W", "1Y"}};

// A text of at most three digits and capitals as the number its characters spell.
constexpr std::uint32_t tenorOrderingLiteralCode(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) value = value << 8 | static_cast<unsigned char>(c);
    return value;
}

// The bits of the equivalent pairs a text code stands in: bit 2p for the first text of pair p,
// 2p + 1 for the second.
constexpr unsigned tenorOrderingPairBitsOfTable(std::uint32_t code) {
    unsigned bits = 0;
    for (std::size_t p = 0; p < std::size(kTenorOrderingPairs); ++p) {
        if (code == tenorOrderingLiteralCode(kTenorOrderingPairs[p].first)) bits |= 1u << (2 * p);
        if (code == tenorOrderingLiteralCode(kTenorOrderingPairs[p].second)) bits |= 1u << (2 * p + 1);
    }
    return bits;
}

// The bits of a code fixed when compiled: the table is not walked while reading tenors.
template <std::uint32_t Code>
constexpr unsigned kTenorOrderingPairBitsOf = tenorOrderingPairBitsOfTable(Code);

// The same as one jump: most tenor texts stand in no pair.
constexpr unsigned tenorOrderingPairBits(std::uint32_t code) {
    constexpr auto c = tenorOrderingLiteralCode;
    switch (code) {
    case c("4W"): return kTenorOrderingPairBitsOf<c("4W")>;
    case c("1M"): return kTenorOrderingPairBitsOf<c("1M")>;
    case c("12M"): return kTenorOrderingPairBitsOf<c("12M")>;
    case c("1Y"): return kTenorOrderingPairBitsOf<c("1Y")>;
    case c("24M"): return kTenorOrderingPairBitsOf<c("24M")>;
    case c("2Y"): return kTenorOrderingPairBitsOf<c("2Y")>;
    case c("36M"): return kTenorOrderingPairBitsOf<c("36M")>;
    case c("3Y"): return kTenorOrderingPairBitsOf<c("3Y")>;
    case c("30D"): return kTenorOrderingPairBitsOf<c("30D")>;
    case c("52W"): return kTenorOrderingPairBitsOf<c("52W")>;
    default: return 0;
    }
}

// Every text of the table has its case above.
constexpr bool tenorOrderingPairBitsComplete() {
    for (const auto& pair : kTenorOrderingPairs)
        for (std::string_view text : {pair.first, pair.second})
            if (tenorOrderingPairBits(tenorOrderingLiteralCode(text)) != tenorOrderingPairBitsOfTable(tenorOrderingLiteralCode(text)) ||
                tenorOrderingPairBits(tenorOrderingLiteralCode(text)) == 0)
                return false;
    return true;
}
static_assert(tenorOrderingPairBitsComplete(), "every equivalent-pair text has its case");

// The reference date of the context; none when empty or unreadable.
std::optional<Date> tenorOrderingReference(const TenorDateContext& context) {
    const std::string& text = context.referenceDate;
    if (text.empty()) return std::nullopt;
    try {
        const bool digits = text.size() == 8 && std::all_of(text.begin(), text.end(), [](char c) {
                                return std::isdigit(static_cast<unsigned char>(c)) != 0;
                            });
        const Date date(digits ? toSlashedDate(text) : text);
        if (date.SerialNumber() == 0) return std::nullopt;
        return date;
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

TenorDateContext readTenorDateContext(const Json& entry) {
    TenorDateContext context;
    if (!entry.is_object()) return context;
    for (const char* key : {"ReferenceDate", "referenceDate"}) {
        const auto it = entry.find(key);
        if (it != entry.end() && it->is_string()) {
            context.referenceDate = trimText(it->get_ref<const std::string&>());
            break;
        }
    }
    const auto calendar = entry.find("calendar");
    if (calendar != entry.end() && calendar->is_string()) context.calendar = trimText(calendar->get_ref<const std::string&>());
    return context;
}

std::optional<std::int32_t> approxTenorDays(const std::string& tenor) { return approxTenorDaysView(tenor); }

namespace {

// Letters and digits are never blanks: only other characters go through the locale's table.
bool tenorOrderingIsSpace(char c) {
    const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return !alnum && std::isspace(static_cast<unsigned char>(c)) != 0;
}

std::string_view tenorOrderingTrimView(std::string_view text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && tenorOrderingIsSpace(text[begin])) ++begin;
    while (end > begin && tenorOrderingIsSpace(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// Digits and capital letters are their own upper case: only other characters go through the
// locale's table.
char tenorOrderingUpper(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

std::optional<std::int32_t> tenorOrderingDaysOfTrimmed(std::string_view text) {
    // The common form first: up to nine digits and a unit letter of either case.
    if (text.size() >= 2 && text.size() <= 10 && text[0] >= '0' && text[0] <= '9') {
        std::int64_t number = 0;
        std::size_t i = 0;
        for (; i + 1 < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) number = number * 10 + (text[i] - '0');
        if (i + 1 == text.size()) {
            std::int64_t days = -1;
            switch (text.back()) {
            case 'D': case 'd': days = number; break;
            case 'W': case 'w': days = 7 * number; break;
            case 'M': case 'm': days = 30 * number; break;
            case 'Y': case 'y': days = 365 * number; break;
            default: break;
            }
            if (days >= 0) {
                if (days > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
                return static_cast<std::int32_t>(days);
            }
        }
    }
    if (text.size() < 2) return std::nullopt;
    const char unit = tenorOrderingUpper(text.back());
    if (text.size() == 2) {
        const char first = tenorOrderingUpper(text[0]);
        if (first == 'O' && unit == 'N') return 1;
        if (first == 'T' && unit == 'N') return 2;
        if (first == 'S' && unit == 'N') return 3;
        if (first == 'S' && unit == 'W') return 7;
    }
    std::int64_t number = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i] >= '0' && text[i] <= '9' ? text[i] : tenorOrderingUpper(text[i]);
        if (c < '0' || c > '9') {
            if (std::isdigit(static_cast<unsigned char>(c)) == 0) return std::nullopt;
        }
        number = number * 10 + (c - '0');
        if (number > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    }
    std::int64_t days = 0;
    switch (unit) {
    case 'D': days = number; break;
    case 'W': days = 7 * number; break;
    case 'M': days = 30 * number; break;
    case 'Y': days = 365 * number; break;
    default: return std::nullopt;
    }
    if (days > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
    return static_cast<std::int32_t>(days);
}

// A text of at most three characters as the number its upper-cased characters spell.
std::uint32_t tenorOrderingCode(std::string_view text) {
    std::uint32_t value = 0;
    for (char c : text) value = value << 8 | static_cast<unsigned char>(tenorOrderingUpper(c));
    return value;
}

} // namespace

std::optional<std::int32_t> approxTenorDaysView(std::string_view tenor) {
    return tenorOrderingDaysOfTrimmed(tenorOrderingTrimView(tenor));
}

bool plainlyInMaturityOrder(const std::vector<std::string_view>& tenors, std::int32_t toleranceDays) {
    return plainlyInMaturityOrder(tenors.data(), tenors.size(), toleranceDays);
}

namespace {

// The day counts of the texts of each equivalent pair, in the common form.
constexpr std::int64_t tenorOrderingCommonDays(std::string_view text) {
    std::int64_t number = 0;
    for (std::size_t i = 0; i + 1 < text.size(); ++i) number = number * 10 + (text[i] - '0');
    switch (text.back()) {
    case 'W': return 7 * number;
    case 'M': return 30 * number;
    case 'Y': return 365 * number;
    default: return number;
    }
}

// The unit of the last character of a common-form tenor (TimeUnit), -1 for other characters, and
// the days of each unit.
constexpr std::array<signed char, 256> kTenorOrderingUnitCodes = [] {
    std::array<signed char, 256> codes{};
    for (signed char& code : codes) code = -1;
    codes['D'] = codes['d'] = Days;
    codes['W'] = codes['w'] = Weeks;
    codes['M'] = codes['m'] = Months;
    codes['Y'] = codes['y'] = Years;
    return codes;
}();
constexpr std::int64_t kTenorOrderingUnitDays[] = {1, 7, 30, 365};

struct TenorOrderingPairDays {
    std::int64_t first = 0, second = 0;
};
constexpr auto kTenorOrderingPairDays = [] {
    std::array<TenorOrderingPairDays, std::size(kTenorOrderingPairs)> days{};
    for (std::size_t p = 0; p < days.size(); ++p) {
        days[p].first = tenorOrderingCommonDays(kTenorOrderingPairs[p].first);
        days[p].second = tenorOrderingCommonDays(kTenorOrderingPairs[p].second);
    }
    return days;
}();

// The day counts of the texts of the pairs further apart than the tolerance, as bits of their
// remainders by 64.
constexpr std::uint64_t tenorOrderingWatchedCounts(std::int32_t toleranceDays) {
    std::uint64_t watched = 0;
    for (const TenorOrderingPairDays& pair : kTenorOrderingPairDays)
        if (pair.first - pair.second > toleranceDays || pair.second - pair.first > toleranceDays)
            watched |= std::uint64_t{1} << (pair.first & 63) | std::uint64_t{1} << (pair.second & 63);
    return watched;
}
constexpr std::uint64_t kTenorOrderingWatchedAtDefault = tenorOrderingWatchedCounts(kDefaultTenorToleranceDays);

} // namespace

bool plainlyInMaturityOrder(const std::string_view* tenors, std::size_t count, std::int32_t toleranceDays,
                            TenorParts* parts) {
    // The texts of the equivalent pairs are two or three characters: each is compared as a code.
    // Both texts of a pair whose day counts are within the tolerance cannot stand in a list whose
    // counts rise by more than it: only the texts of the other pairs are looked for, by their
    // day counts first (a text of a pair has the day count of the pair's text).
    // The watched counts are kept as bits of their remainders by 64: a text whose bit is clear is
    // none of them.
    const std::uint64_t watched = toleranceDays == kDefaultTenorToleranceDays
                                      ? kTenorOrderingWatchedAtDefault
                                      : tenorOrderingWatchedCounts(toleranceDays);
    std::int64_t previous = 0;
    unsigned held = 0; // one bit per text of the equivalent pairs
    for (std::size_t i = 0; i < count; ++i) {
        std::string_view text = tenors[i];
        // The common form, up to nine digits and a unit letter, is read in place: it has no blank
        // to trim.
        std::int64_t days = -1;
        TenorParts read{0, -1};
        const std::size_t size = text.size();
        if (size >= 2 && size <= 10 && text[0] >= '0' && text[0] <= '9') {
            // Two and three characters, the usual sizes, without a loop.
            std::int64_t number = text[0] - '0';
            bool digits = true;
            if (size == 3) {
                const unsigned digit = static_cast<unsigned>(static_cast<unsigned char>(text[1])) - '0';
                digits = digit <= 9;
                number = number * 10 + digit;
            } else if (size > 3) {
                std::size_t j = 1;
                for (; j + 1 < size && text[j] >= '0' && text[j] <= '9'; ++j) number = number * 10 + (text[j] - '0');
                digits = j + 1 == size;
            }
            const int unit = kTenorOrderingUnitCodes[static_cast<unsigned char>(text[size - 1])];
            if (digits && unit >= 0) {
                days = number * kTenorOrderingUnitDays[unit];
                read.unit = text[0] == '0' ? -1 : unit;
                read.length = static_cast<std::int32_t>(number);
            }
            if (days > std::numeric_limits<std::int32_t>::max()) return false;
        }
        if (parts != nullptr) parts[i] = read;
        if (days < 0) {
            text = tenorOrderingTrimView(text);
            const std::optional<std::int32_t> trimmed = tenorOrderingDaysOfTrimmed(text);
            if (!trimmed) return false;
            days = *trimmed;
        }
        if (i > 0 && days - previous <= toleranceDays) return false;
        previous = days;
        if (text.size() > 3 || ((watched >> (days & 63)) & 1u) == 0) continue;
        held |= tenorOrderingPairBits(tenorOrderingCode(text));
    }
    for (std::size_t p = 0; p < std::size(kTenorOrderingPairs); ++p)
        if (((held >> (2 * p)) & 3u) == 3u) return false;
    return true;
}

bool equivalentTenorPair(const std::string& a, const std::string& b) {
    const std::string x = tenorOrderingUpperTrim(a);
    const std::string y = tenorOrderingUpperTrim(b);
    if (x == y) return false;
    for (const auto& pair : kTenorOrderingPairs)
        if ((x == pair.first && y == pair.second) || (x == pair.second && y == pair.first)) return true;
    return false;
}

std::optional<Date> tenorMaturityDate(const std::string& tenor, const TenorDateContext& context) {
    const std::optional<Date> reference = tenorOrderingReference(context);
    const std::string text = tenorOrderingUpperTrim(tenor);
    if (!reference || text.empty()) return std::nullopt;
    const Calendar calendar(calendarCodesFromKey(context.calendar));
    return calendar.ValueDate(*reference, Period(text), "", true);
}

std::vector<std::size_t> maturityOrder(const std::vector<std::string>& tenors, const TenorDateContext& context) {
    const std::size_t n = tenors.size();
    std::vector<std::optional<std::int32_t>> days(n);
    std::vector<std::size_t> dated;
    dated.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        days[i] = approxTenorDays(tenors[i]);
        if (days[i]) dated.push_back(i);
    }
    // Exact maturities decide only between close or equivalent tenors; they are computed (once per
    // tenor) when such a pair exists, and then order every tenor with a day count, so that the
    // order stays one total order.
    bool needDates = false;
    if (dated.size() > 1 && !context.referenceDate.empty()) {
        std::vector<std::int32_t> sorted;
        std::vector<std::string> texts; // a handful of tenors: a search beats a tree of strings
        sorted.reserve(dated.size());
        texts.reserve(dated.size());
        for (std::size_t i : dated) {
            sorted.push_back(*days[i]);
            texts.push_back(tenorOrderingUpperTrim(tenors[i]));
        }
        std::sort(sorted.begin(), sorted.end());
        for (std::size_t i = 1; i < sorted.size() && !needDates; ++i)
            needDates = static_cast<std::int64_t>(sorted[i]) - sorted[i - 1] <= context.toleranceDays;
        const auto held = [&texts](std::string_view text) {
            return std::find_if(texts.begin(), texts.end(), [text](const std::string& t) { return t == text; }) !=
                   texts.end();
        };
        for (const auto& pair : kTenorOrderingPairs)
            if (held(pair.first) && held(pair.second)) needDates = true;
    }
    std::vector<std::int64_t> primary(n, 0);
    const std::optional<Date> reference = needDates ? tenorOrderingReference(context) : std::nullopt;
    if (reference) {
        const Calendar calendar(calendarCodesFromKey(context.calendar));
        for (std::size_t i : dated)
            primary[i] = calendar.ValueDate(*reference, Period(tenorOrderingUpperTrim(tenors[i])), "", true).SerialNumber();
    } else {
        for (std::size_t i : dated) primary[i] = *days[i];
    }
    std::vector<std::size_t> order(n);
    for (std::size_t i = 0; i < n; ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (days[a].has_value() != days[b].has_value()) return days[a].has_value();
        if (!days[a]) return false;
        if (primary[a] != primary[b]) return primary[a] < primary[b];
        return *days[a] < *days[b];
    });
    return order;
}

std::vector<std::size_t> dedupePlan(const std::vector<std::string>& tenors, std::int32_t dedupeCode) {
    if (dedupeCode == 2) return {};
    // A quote has a few dozen tenors at most: each is looked for among the kept ones, which needs
    // no table of copied texts. plan[k] is the position whose text the k-th kept slot now holds.
    std::vector<std::size_t> plan;
    plan.reserve(tenors.size());
    bool merged = false;
    for (std::size_t i = 0; i < tenors.size(); ++i) {
        std::size_t k = 0;
        while (k < plan.size() && tenors[plan[k]] != tenors[i]) ++k;
        if (k == plan.size()) {
            plan.push_back(i);
        } else {
            plan[k] = i;
            merged = true;
        }
    }
    return merged ? plan : std::vector<std::size_t>();
}

bool dedupeTenors(std::vector<std::string>& tenors, std::vector<double>& values, std::int32_t dedupeCode) {
    if (tenors.size() != values.size()) return false;
    const std::vector<std::size_t> plan = dedupePlan(tenors, dedupeCode);
    if (plan.empty()) return false;
    std::vector<std::string> texts;
    for (std::size_t p : plan) texts.push_back(tenors[p]);
    values = pickPositions(values, plan);
    tenors = std::move(texts);
    return true;
}

} // namespace kez::raw
