#pragma once

// What the calendar's sources share: the reading of centre-code texts that every query goes
// through, and the business-day sets resolved from a holiday store with their cache. Private to
// the calendar.

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace kez {

namespace calendar_detail {

// The pseudo-centres: the dates added without a centre, and the union of every centre but "USD".
inline constexpr char AddedCentre[] = "Added";
inline constexpr char NonUsdCentre[] = "NONUSD";

// The separators of centre codes, ",/|&-+.%$#" and blank, as one jump rather than a loop over a
// text: every code text of every query goes through here.
inline bool isCentreSeparator(char c) {
    switch (c) {
    case ',':
    case '/':
    case '|':
    case '&':
    case '-':
    case '+':
    case '.':
    case '%':
    case '$':
    case '#':
    case ' ': return true;
    default: return false;
    }
}

// "Added" and "NONUSD", told apart by length before their letters.
inline bool isPseudoCentre(const std::string& code) {
    return (code.size() == 5 && code.compare(AddedCentre) == 0) ||
           (code.size() == 6 && code.compare(NonUsdCentre) == 0);
}

// Calls f(code) for each code of a centre-code text in order: upper-cased (ASCII letters only, as
// the classic locale does), cut at the separators, empty pieces dropped, "ADDED" read as the
// pseudo-centre "Added". One buffer serves every piece, so short codes cost no allocation.
template <typename F>
void forEachCentreCode(const std::string& text, F&& f) {
    std::string code;
    const auto flush = [&] {
        if (code.empty()) return;
        if (code == "ADDED")
            f(std::string(AddedCentre));
        else
            f(code);
        code.clear();
    };
    for (char c : text) {
        if (isCentreSeparator(c))
            flush();
        else
            code += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    flush();
}

inline bool namesAnyCentre(const std::string& text) {
    for (char c : text)
        if (!isCentreSeparator(c)) return true;
    return false;
}

} // namespace calendar_detail

namespace detail {

// One bit per serial day number up to the end of the valid range: the business days of a set of
// centres, or the month ends. The null date and the serials before the range are never in a set,
// so 0 can stand for "none" in the searches below.
struct DaySet {
    static constexpr std::int32_t Words = Date::MaxSerial / 64 + 1;
    std::array<std::uint64_t, Words> bits;

    bool test(std::int32_t serial) const { return (bits[serial >> 6] >> (serial & 63)) & 1u; }

    static std::uint64_t upTo(std::int32_t bit) { return bit == 63 ? ~0ull : (1ull << (bit + 1)) - 1; }

    // The first business day in [from, to], or 0.
    std::int32_t firstIn(std::int32_t from, std::int32_t to) const {
        if (from > to) return 0;
        std::int32_t w = from >> 6;
        const std::int32_t lastWord = to >> 6;
        std::uint64_t word = bits[w] & (~0ull << (from & 63));
        for (;;) {
            if (w == lastWord) word &= upTo(to & 63);
            if (word != 0) return (w << 6) + __builtin_ctzll(word);
            if (w == lastWord) return 0;
            word = bits[++w];
        }
    }

    // The last business day in [from, to], or 0.
    std::int32_t lastIn(std::int32_t from, std::int32_t to) const {
        if (from > to) return 0;
        std::int32_t w = to >> 6;
        const std::int32_t firstWord = from >> 6;
        std::uint64_t word = bits[w] & upTo(to & 63);
        for (;;) {
            if (w == firstWord) word &= ~0ull << (from & 63);
            if (word != 0) return (w << 6) + 63 - __builtin_clzll(word);
            if (w == firstWord) return 0;
            word = bits[--w];
        }
    }

    // The number of business days in [from, to].
    std::int64_t countIn(std::int32_t from, std::int32_t to) const {
        if (from > to) return 0;
        const std::int32_t firstWord = from >> 6;
        const std::int32_t lastWord = to >> 6;
        std::int64_t count = 0;
        for (std::int32_t w = firstWord; w <= lastWord; ++w) {
            std::uint64_t word = bits[w];
            if (w == firstWord) word &= ~0ull << (from & 63);
            if (w == lastWord) word &= upTo(to & 63);
            count += __builtin_popcountll(word);
        }
        return count;
    }

    // The n-th business day after `from` (n >= 1), or 0 when the range ends first.
    std::int32_t nthAfter(std::int32_t from, std::int64_t n) const {
        const std::int32_t position = from + 1;
        if (position > Date::MaxSerial) return 0;
        // The next business day, the commonest step, needs no counting (a call on this target).
        if (n == 1) return firstIn(position, Date::MaxSerial);
        std::int32_t w = position >> 6;
        std::uint64_t word = bits[w] & (~0ull << (position & 63));
        for (;;) {
            const std::int64_t here = __builtin_popcountll(word);
            if (here >= n) {
                for (std::int64_t i = 1; i < n; ++i) word &= word - 1;
                return (w << 6) + __builtin_ctzll(word);
            }
            n -= here;
            if (++w >= Words) return 0;
            word = bits[w];
        }
    }

    // The n-th business day before `from` (n >= 1), or 0 when the range ends first.
    std::int32_t nthBefore(std::int32_t from, std::int64_t n) const {
        const std::int32_t position = from - 1;
        if (position < Date::MinSerial) return 0;
        std::int32_t w = position >> 6;
        std::uint64_t word = bits[w] & upTo(position & 63);
        for (;;) {
            const std::int64_t here = __builtin_popcountll(word);
            if (here >= n) {
                for (std::int64_t i = 1; i < n; ++i) word &= ~(1ull << (63 - __builtin_clzll(word)));
                return (w << 6) + 63 - __builtin_clzll(word);
            }
            n -= here;
            if (w == 0) return 0;
            word = bits[--w];
        }
    }

    // Monday to Friday over the valid range: the start of every set.
    static const DaySet& weekdays() {
        static const DaySet all = [] {
            DaySet days;
            days.bits.fill(0);
            for (std::int32_t serial = Date::MinSerial; serial <= Date::MaxSerial; ++serial) {
                const std::int32_t w = serial % 7; // 0 Saturday, 1 Sunday
                if (w != 0 && w != 1) days.bits[serial >> 6] |= 1ull << (serial & 63);
            }
            return days;
        }();
        return all;
    }
};

// The business days resolved for the code texts the calendars sharing one holiday store were asked
// about. Entries are never changed or removed while the cache lives, so a reader that has found one
// may use it without a lock; the cache goes with its store, which no query outlives.
struct DayCache {
    struct Text {
        std::string text;
        std::shared_ptr<const DaySet> days;
    };
    // Bounds: a text beyond them is resolved afresh at every query (correct, only slower).
    static constexpr std::size_t MaxTexts = 32;
    static constexpr std::size_t MaxSets = 16;

    // texts[i] is written before count is raised past i, and never again.
    std::array<const Text*, MaxTexts> texts{};
    std::atomic<std::size_t> count{0};
    // Distinct sets of centres (keyed by their codes), shared by texts that name the same centres;
    // guarded by the store's cache mutex.
    std::vector<std::pair<std::string, std::shared_ptr<const DaySet>>> sets;

    DayCache() = default;
    DayCache(const DayCache&) = delete;
    DayCache& operator=(const DayCache&) = delete;
    ~DayCache() {
        for (std::size_t i = 0, n = count.load(std::memory_order_relaxed); i < n; ++i) delete texts[i];
    }

    const DaySet* find(const std::string& text) const {
        const std::size_t n = count.load(std::memory_order_acquire);
        const std::size_t size = text.size();
        for (std::size_t i = 0; i < n; ++i) {
            const std::string& held = texts[i]->text;
            // Most texts are a few letters: told apart by length and first letter without a call.
            if (held.size() == size && (size == 0 || (held[0] == text[0] && held.compare(text) == 0)))
                return texts[i]->days.get();
        }
        return nullptr;
    }
};

} // namespace detail

} // namespace kez
