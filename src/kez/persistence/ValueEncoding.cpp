/*
 * Turns numbers, booleans and containers into texts and back, with the container functions built
 * on the scalar ones. Outermost containers are written without a count, and their readers run
 * until the list is used up; nested ones carry a count so that a reader knows where the next key
 * or row starts. The structured readers walk the list through a FlatReader, whose single cursor
 * moves forward only. Each reader must therefore take texts in exactly the order its writer
 * appended them.
 */
#include "kez/persistence/ValueEncoding.hpp"

#include <boost/lexical_cast.hpp>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdexcept>
#include <type_traits>

namespace kez {

namespace {

// atof follows the global locale; a persisted text always has a decimal point, whatever locale
// the host process has set.
locale_t classicCLocale() {
    // Created once on first use and kept for the life of the process; a null result from a failed
    // creation is kept as well.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// Reads the flattened containers front to back, failing with the position of the bad text.
class FlatReader {
public:
    // Only a reference is kept, so the list must outlive the reader.
    explicit FlatReader(const std::vector<std::string>& list) : m_list(list) {}

    bool done() const { return m_pos >= m_list.size(); }
    // The subtraction cannot wrap: the cursor moves only in text(), which throws at the end of the
    // list before advancing.
    std::size_t remaining() const { return m_list.size() - m_pos; }

    // The returned reference points into the list itself and stays valid while the cursor moves
    // on. The argument only completes the error message.
    const std::string& text(const char* what) {
        if (done())
            throw std::invalid_argument(std::string("flat list ends where ") + what + " was expected at position " +
                                        std::to_string(m_pos));
        return m_list[m_pos++];
    }

    double number() { return TextToNumber(text("a number")); }

    // A count of nested elements, each taking at least `textsPerElement` texts: a count the list
    // cannot hold is refused before anything is allocated for it.
    std::size_t count(std::size_t textsPerElement) {
        // Taken before text() advances, so that the errors below name the position of the count
        // and not that of the text after it.
        const std::size_t at = m_pos;
        const std::string& t = text("an element count");
        std::uint64_t n = 0;
        try {
            n = TextToSize(t);
        } catch (const boost::bad_lexical_cast&) {
            throw std::invalid_argument("flat list holds '" + t + "' where an element count was expected at position " +
                                        std::to_string(at));
        }
        // Dividing the remaining texts, instead of multiplying the count, keeps a huge count from
        // overflowing past the check. With 5 texts left and 2 per element the limit is 5 / 2 = 2,
        // so a count of 3 is refused.
        if (textsPerElement > 0 && n > remaining() / textsPerElement)
            throw std::invalid_argument("flat list count " + t + " at position " + std::to_string(at) +
                                        " exceeds the texts that follow");
        return static_cast<std::size_t>(n);
    }

private:
    const std::vector<std::string>& m_list;
    std::size_t m_pos = 0;
};

// Writes the counted form used inside other containers: the pairs ("a", 1) and ("b", 2.5) become
// "2", "a", "1", "b", "2.5".
void appendNamedList(std::vector<std::string>& out, const NamedNumberList& list) {
    out.push_back(SizeToText(list.size()));
    for (const auto& [name, value] : list) {
        out.push_back(name);
        out.push_back(NumberToText(value));
    }
}

NamedNumberList readNamedList(FlatReader& in) {
    const std::size_t n = in.count(2);
    NamedNumberList list;
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        // The name is read in its own statement because the evaluation order of function arguments
        // is unspecified; reading both inside the call could take the number first.
        std::string name = in.text("a name");
        list.emplace_back(std::move(name), in.number());
    }
    return list;
}

void appendNamedListMap(std::vector<std::string>& out, const NamedNumberListMap& map) {
    out.push_back(SizeToText(map.size()));
    for (const auto& [key, list] : map) {
        out.push_back(key);
        appendNamedList(out, list);
    }
}

NamedNumberListMap readNamedListMap(FlatReader& in) {
    // Even the smallest entry takes two texts, its key and the "0" of an empty list.
    const std::size_t n = in.count(2);
    NamedNumberListMap map;
    for (std::size_t i = 0; i < n; ++i) {
        std::string key = in.text("a key");
        map[key] = readNamedList(in);
    }
    return map;
}

} // namespace

// --- Scalars -------------------------------------------------------------------------------

std::string NumberToText(double value) {
    // A NaN compares false with everything, so its sign has to come from the sign bit and not from
    // a comparison with 0.
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    // The longest output is 24 characters (sign, 17 digits, point and an exponent such as
    // "e-308"), so the conversion cannot run out of room and its error code is not examined.
    char buffer[64];
    // 17 significant digits are enough to restore any finite double exactly, at the price of texts
    // such as "0.10000000000000001" for 0.1. The conversion ignores the locale and writes no
    // terminating zero, hence the string built from the end pointer.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
    return std::string(buffer, result.ptr);
}

namespace {

// The common texts converted without a stream: a plain decimal number (no blanks, no names such
// as "nan"), converted whole by from_chars, which rounds as the stream does. Anything else goes to
// lexical_cast, which stays the authority on what reads.
template <typename T>
bool fromPlainText(const std::string& text, T& value) {
    std::size_t begin = 0;
    const std::size_t end = text.size();
    // from_chars does not accept a leading plus, so one is skipped here. "+5" is converted as "5",
    // while "++5" and "+-5" are left to the fallback.
    const bool plus = begin < end && text[begin] == '+';
    if (plus) ++begin;
    if (begin == end || text[begin] == '+' || (plus && text[begin] == '-')) return false;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        const bool digit = c >= '0' && c <= '9';
        const bool allowed = std::is_floating_point_v<T> ? (digit || c == '.' || c == 'e' || c == 'E' || c == '-' || c == '+')
                                                         : (digit || (c == '-' && i == begin));
        if (!allowed) return false;
    }
    // Success requires that nothing is left over: "1-2" passes the character filter but stops
    // after "1" and gives false. The value may have been written by then, so callers must ignore
    // it on false.
    const auto result = std::from_chars(text.data() + begin, text.data() + end, value);
    return result.ec == std::errc() && result.ptr == text.data() + end;
}

} // namespace

double TextToNumber(const std::string& text) {
    double value = 0.0;
    // Out-of-range numbers also come back as false and reach the cast below, as do the "nan" and
    // "inf" texts that NumberToText prints.
    if (fromPlainText(text, value)) return value;
    return boost::lexical_cast<double>(text);
}

double NumberKey(const std::string& text) {
    const double key = TextToNumber(text);
    // NaN is unordered: as a key it would merge with, or displace, an unrelated entry.
    if (std::isnan(key)) throw std::invalid_argument("'" + text + "' can not be the key of a number-keyed map");
    return key;
}

// Where parsing stopped is discarded, so "1.5abc" gives 1.5 and "abc" gives 0.
double TextToNumberLenient(const std::string& text) {
    const locale_t c = classicCLocale();
    // newlocale fails only when memory runs out; the process locale is then the best there is.
    return c ? strtod_l(text.c_str(), nullptr, c) : std::strtod(text.c_str(), nullptr);
}

std::string IntegerToText(std::int32_t value) { return std::to_string(value); }

std::int32_t TextToInteger(const std::string& text) {
    std::int32_t value = 0;
    if (fromPlainText(text, value)) return value;
    return boost::lexical_cast<std::int32_t>(text);
}

std::string SizeToText(std::uint64_t value) { return std::to_string(value); }

std::uint64_t TextToSize(const std::string& text) {
    // The lexical cast wraps "-1" round to the largest value; a size has no sign.
    if (text.empty() || text[0] < '0' || text[0] > '9') throw boost::bad_lexical_cast();
    return boost::lexical_cast<std::uint64_t>(text);
}

std::string BooleanToFlatText(bool value) { return value ? "Y" : "N"; }

// The emptiness test must come first, since front() on an empty vector is undefined; an empty list
// reads as false.
bool FlatListToBoolean(const std::vector<std::string>& list) { return !list.empty() && list.front() == "Y"; }

// --- Containers ------------------------------------------------------------------------------

std::vector<std::string> VectorToFlatList(const std::vector<double>& values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (double v : values) out.push_back(NumberToText(v));
    return out;
}

std::vector<std::string> VectorToFlatList(const std::vector<std::string>& values) { return values; }

std::vector<std::string> VectorToFlatList(const std::vector<bool>& values) {
    std::vector<std::string> out;
    out.reserve(values.size());
    for (bool v : values) out.push_back(BooleanToFlatText(v));
    return out;
}

// Each row is preceded by its length, so rows may differ in size and empty ones survive: {{1, 2},
// {}} becomes "2", "1", "2", "0".
std::vector<std::string> MatrixToFlatList(const std::vector<std::vector<double>>& rows) {
    std::vector<std::string> out;
    for (const auto& row : rows) {
        out.push_back(SizeToText(row.size()));
        for (double v : row) out.push_back(NumberToText(v));
    }
    return out;
}

std::vector<std::string> MapToFlatList(const std::map<std::string, double>& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) {
        out.push_back(key);
        out.push_back(NumberToText(value));
    }
    return out;
}

std::vector<std::string> MapToFlatList(const std::map<std::string, std::string>& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) {
        out.push_back(key);
        out.push_back(value);
    }
    return out;
}

// Because 17 digits identify a double, distinct finite keys get distinct texts and do not merge
// when read back.
std::vector<std::string> MapToFlatList(const std::map<double, std::string>& map) {
    std::vector<std::string> out;
    for (const auto& [key, value] : map) {
        out.push_back(NumberToText(key));
        out.push_back(value);
    }
    return out;
}

// Unlike appendNamedList this writes no leading count, as the list is the outermost container
// here. Order and repeated names are kept.
std::vector<std::string> MapToFlatList(const NamedNumberList& list) {
    std::vector<std::string> out;
    for (const auto& [name, value] : list) {
        out.push_back(name);
        out.push_back(NumberToText(value));
    }
    return out;
}

std::vector<std::string> MapToFlatList(const NamedNumberListMap& map) {
    std::vector<std::string> out;
    for (const auto& [key, list] : map) {
        out.push_back(key);
        appendNamedList(out, list);
    }
    return out;
}

// Counts appear at both inner levels: key "m" holding key "k" with the single pair ("a", 1) gives
// "m", "1", "k", "1", "a", "1".
std::vector<std::string> MapToFlatList(const NamedNumberListMapMap& map) {
    std::vector<std::string> out;
    for (const auto& [key, inner] : map) {
        out.push_back(key);
        appendNamedListMap(out, inner);
    }
    return out;
}

std::vector<std::string> MapToFlatList(const std::map<std::string, std::vector<std::string>>& map) {
    std::vector<std::string> out;
    for (const auto& [key, texts] : map) {
        out.push_back(key);
        out.push_back(SizeToText(texts.size()));
        // Elements are copied as they are, even if they look like a key or a count; only the count
        // before them marks where they end.
        out.insert(out.end(), texts.begin(), texts.end());
    }
    return out;
}

template <>
std::vector<double> FlatListToVector<double>(const std::vector<std::string>& list) {
    std::vector<double> out;
    out.reserve(list.size());
    // No FlatReader is involved, so a bad element raises the cast's error without a position.
    for (const auto& t : list) out.push_back(TextToNumber(t));
    return out;
}

template <>
std::vector<std::string> FlatListToVector<std::string>(const std::vector<std::string>& list) {
    return list;
}

template <>
std::vector<bool> FlatListToVector<bool>(const std::vector<std::string>& list) {
    std::vector<bool> out;
    out.reserve(list.size());
    for (const auto& t : list) out.push_back(t == "Y");
    return out;
}

std::vector<std::vector<double>> FlatListToMatrix(const std::vector<std::string>& list) {
    FlatReader in(list);
    std::vector<std::vector<double>> rows;
    // Each pass consumes at least the row's count, so the loop ends even when the rows are empty.
    while (!in.done()) {
        const std::size_t n = in.count(1);
        std::vector<double> row;
        row.reserve(n);
        for (std::size_t i = 0; i < n; ++i) row.push_back(in.number());
        rows.push_back(std::move(row));
    }
    return rows;
}

template <>
std::map<std::string, double> FlatListToMap<std::map<std::string, double>>(const std::vector<std::string>& list) {
    FlatReader in(list);
    std::map<std::string, double> map;
    while (!in.done()) {
        // The key needs its own statement: since C++17 the right side of an assignment is
        // evaluated first, so reading the key inside the brackets would take the number before it.
        // For "a", "1", "b" the second pass fails at position 3, where a number is missing.
        std::string key = in.text("a key");
        map[key] = in.number();
    }
    return map;
}

template <>
std::map<std::string, std::string> FlatListToMap<std::map<std::string, std::string>>(
    const std::vector<std::string>& list) {
    FlatReader in(list);
    std::map<std::string, std::string> map;
    while (!in.done()) {
        std::string key = in.text("a key");
        map[key] = in.text("a value");
    }
    return map;
}

template <>
std::map<double, std::string> FlatListToMap<std::map<double, std::string>>(const std::vector<std::string>& list) {
    FlatReader in(list);
    std::map<double, std::string> map;
    while (!in.done()) {
        // Keys are compared as numbers, so "1" and "1.0" are the same key and the later value
        // replaces the earlier one.
        const double key = NumberKey(in.text("a number key"));
        map[key] = in.text("a value");
    }
    return map;
}

template <>
NamedNumberList FlatListToMap<NamedNumberList>(const std::vector<std::string>& list) {
    FlatReader in(list);
    NamedNumberList out;
    while (!in.done()) {
        std::string name = in.text("a name");
        // Appending keeps repeated names as separate entries, where the map readers let the last
        // one win.
        out.emplace_back(std::move(name), in.number());
    }
    return out;
}

template <>
NamedNumberListMap FlatListToMap<NamedNumberListMap>(const std::vector<std::string>& list) {
    FlatReader in(list);
    NamedNumberListMap map;
    while (!in.done()) {
        std::string key = in.text("a key");
        // readNamedList stops after its own count and leaves the cursor on the next key.
        map[key] = readNamedList(in);
    }
    return map;
}

template <>
NamedNumberListMapMap FlatListToMap<NamedNumberListMapMap>(const std::vector<std::string>& list) {
    FlatReader in(list);
    NamedNumberListMapMap map;
    while (!in.done()) {
        std::string key = in.text("a key");
        map[key] = readNamedListMap(in);
    }
    return map;
}

template <>
std::map<std::string, std::vector<std::string>> FlatListToMap<std::map<std::string, std::vector<std::string>>>(
    const std::vector<std::string>& list) {
    FlatReader in(list);
    std::map<std::string, std::vector<std::string>> map;
    while (!in.done()) {
        std::string key = in.text("a key");
        // A count of 0 is valid and yields a key with an empty vector.
        const std::size_t n = in.count(1);
        std::vector<std::string> texts;
        texts.reserve(n);
        for (std::size_t i = 0; i < n; ++i) texts.push_back(in.text("an element"));
        map[key] = std::move(texts);
    }
    return map;
}

} // namespace kez
