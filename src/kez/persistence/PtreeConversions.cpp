/*
 * Converts scalars, vectors, matrices and maps to property-tree nodes and back. The container
 * writers build a fresh node by appending children, while the readers walk the children in stored
 * order. Numbers and integers are tried with from_chars first and then with a classic-locale
 * stream, and a text that no attempt accepts ends in badData. Vectors, matrix rows and text lists
 * all go through readVector, which places each element by its child's name and pays for gaps out
 * of a PaddingAllowance. Nothing is kept between calls except two constant statics, the table of
 * ready element names and the empty node.
 */
#include "kez/persistence/PtreeConversions.hpp"

#include <boost/property_tree/ptree.hpp>

#include <charconv>
#include <cctype>
#include <climits>
#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>
#include <type_traits>

namespace kez {

using boost::property_tree::ptree;
using boost::property_tree::ptree_bad_data;

namespace {

// The cast is needed because isspace is undefined for negative values, which bytes above 127 have
// where char is signed.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::string trimmed(const std::string& text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

// A formatted extraction of the whole text, blanks around it allowed, in the "C" locale.
template <typename T>
bool extract(const std::string& text, T& value, bool alpha = false) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    if (alpha) in >> std::boolalpha;
    in >> value;
    if (in.fail()) return false;
    in >> std::ws;
    // The test is for the end of the text, not for success, since ws on a stream already at its
    // end may set the fail bit. "12 " passes; "12x" stops at the x and is refused.
    return in.eof();
}

// The common texts read without a stream: a plain decimal number (digits, a point, an exponent,
// signs) converted whole by from_chars, which rounds as the stream does. Anything else, and any
// text from_chars refuses, goes to the stream extraction, which stays the authority on what reads.
template <typename T>
bool extractPlain(const std::string& text, T& value) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(text[begin])) ++begin;
    while (end > begin && isBlank(text[end - 1])) --end;
    // from_chars takes no leading plus, so one is stepped over here: "+5" converts as "5". "++5"
    // and "+-5" must not pass through that shortcut, so they return false and are left to the
    // stream.
    const bool plus = begin < end && text[begin] == '+';
    if (plus) ++begin;
    if (begin == end || text[begin] == '+' || (plus && text[begin] == '-')) return false;
    for (std::size_t i = begin; i < end; ++i) {
        const char c = text[i];
        // Without this filter from_chars would accept spellings such as "inf" and "nan" for a
        // double. Integers allow a minus only in first place, and no point or exponent.
        const bool allowed = std::is_floating_point_v<T>
                                 ? (std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == 'e' || c == 'E' ||
                                    c == '-' || c == '+')
                                 : (std::isdigit(static_cast<unsigned char>(c)) || (c == '-' && i == begin));
        if (!allowed) return false;
    }
    const char* first = text.data() + begin;
    const char* last = text.data() + end;
    const auto result = std::from_chars(first, last, value);
    // Stopping early counts as failure: "1.5e" converts as 1.5 with the pointer left at the e. The
    // value may have been written even when the result is false, so a caller must use it only on
    // true.
    return result.ec == std::errc() && result.ptr == last;
}

[[noreturn]] void badData(const char* type, const std::string& text) {
    throw ptree_bad_data(std::string("conversion of data to type \"") + type + "\" failed", text);
}

// The position a child's name stands for, read as the C library's atol reads it: blanks and a
// sign allowed, digits up to the first other character, none giving 0, clamped to 32 bits.
long long childPosition(const std::string& name) {
    std::size_t i = 0;
    while (i < name.size() && isBlank(name[i])) ++i;
    bool negative = false;
    if (i < name.size() && (name[i] == '+' || name[i] == '-')) negative = name[i++] == '-';
    long long value = 0;
    for (; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
        value = value * 10 + (name[i] - '0');
        // Leaving the loop here keeps the product far from overflowing. "99999999999" stops after
        // ten digits at 9999999999 and is clamped to 2147483647 below. The bound is INT_MAX + 1
        // because that is the magnitude of INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1) break;
    }
    if (negative) value = -value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return value;
}

// How many default elements the reads of one node may still pad with. A node of several
// vectors (the rows of a matrix, the lists of a map) shares one allowance, so that many small
// rows can not each claim the whole of it.
struct PaddingAllowance {
    std::size_t remaining = kMaxVectorGap;
};

// The placement rule shared by every vector reader.
template <typename T, typename Read>
std::vector<T> readVector(const ptree& node, const char* subscriptError, Read read, PaddingAllowance& allowance) {
    std::vector<T> out;
    for (const auto& child : node) {
        const long long k = childPosition(child.first);
        // The text is read before the position is checked, so a child with both a bad text and a
        // negative name raises the conversion error.
        T value = read(child.second.data());
        if (k < 0) throw std::out_of_range(subscriptError);
        const auto position = static_cast<std::size_t>(k);
        // Children named "0", "3", "1" show the cases: "0" is appended, "3" pads two defaults and
        // makes the length 4, and "1" then replaces one of those defaults. The allowance drops by
        // 2 in all.
        if (position < out.size()) {
            out[position] = std::move(value);
            continue;
        }
        const std::size_t padding = position - out.size();
        // The check comes before resize, so a refused position allocates nothing, and the
        // subtraction after it can not wrap below zero.
        if (padding > allowance.remaining)
            throw std::out_of_range(std::string(subscriptError) + ": position '" + child.first +
                                    "' lies far beyond the " + std::to_string(node.size()) +
                                    " elements of the node");
        allowance.remaining -= padding;
        out.resize(position);
        out.push_back(std::move(value));
    }
    return out;
}

template <typename T, typename Read>
std::vector<T> readVector(const ptree& node, const char* subscriptError, Read read) {
    // A vector read on its own gets the full allowance; callers that read several vectors from one
    // node pass theirs to the other overload.
    PaddingAllowance allowance;
    return readVector<T>(node, subscriptError, read, allowance);
}

// Adds a child even when one of that name exists; setChild is the form that looks first.
void appendChild(ptree& node, const std::string& name, const std::string& text) {
    node.push_back(ptree::value_type(name, ptree()))->second.data() = text;
}

} // namespace

// After the swap `child` holds the empty tree the slot was made with. The returned reference is to
// the node inside `tree`, so it lasts only as long as that child does.
ptree& AppendTree(ptree& tree, const std::string& name, ptree&& child) {
    ptree& slot = tree.push_back(ptree::value_type(name, ptree()))->second;
    slot.swap(child);
    return slot;
}

void AppendElement(ptree& node, std::size_t index, const std::string& text) {
    // Element children are the bulk of a document: their names are made once, and each child is
    // copied from a ready pair instead of a pair built (and copied again) per element.
    static const std::vector<ptree::value_type> ready = [] {
        std::vector<ptree::value_type> names;
        names.reserve(256);
        for (std::size_t i = 0; i < 256; ++i) names.emplace_back(std::to_string(i), ptree());
        return names;
    }();
    // push_back copies the ready pair, so the shared table never changes. Index 255 is the last
    // one served from it; 256 and above build their own name.
    ptree& slot = index < ready.size() ? node.push_back(ready[index])->second
                                       : node.push_back(ptree::value_type(std::to_string(index), ptree()))->second;
    slot.data() = text;
}

namespace {

// Taking the child by value gives AppendTree a tree of its own to empty by swapping.
void appendChild(ptree& node, const std::string& name, ptree child) { AppendTree(node, name, std::move(child)); }

// Replace-or-add one directly named child (no path splitting).
void setChild(ptree& node, const std::string& name, const std::string& text) {
    // find searches the direct children only and returns an associative iterator, whose missing
    // value is not_found(), not end(). Replacing the text leaves the child in its place.
    const auto it = node.find(name);
    if (it != node.not_found())
        it->second.put_value(text);
    else
        appendChild(node, name, text);
}

} // namespace

// --- Scalars ---------------------------------------------------------------------------------

double ReadTreeNumber(const std::string& text) {
    double value = 0;
    if (extractPlain(text, value)) return value;
    // The spelled values are matched by hand because stream extraction does not portably read
    // "nan" or "inf".
    const std::string t = trimmed(text);
    if (t == "nan") return std::numeric_limits<double>::quiet_NaN();
    if (t == "-nan") return -std::numeric_limits<double>::quiet_NaN();
    if (t == "inf" || t == "+inf") return std::numeric_limits<double>::infinity();
    if (t == "-inf") return -std::numeric_limits<double>::infinity();
    // The error carries the text as it stood in the tree, blanks included, not the trimmed copy.
    if (!extract(t, value)) badData("double", text);
    return value;
}

// "1.5" fails because the stream stops at the point, and "3000000000" because it does not fit 32
// bits; neither is cut or clamped.
std::int32_t ReadTreeInteger(const std::string& text) {
    std::int32_t value = 0;
    if (extractPlain(text, value)) return value;
    if (!extract(text, value)) badData("int", text);
    return value;
}

bool ReadTreeBoolean(const std::string& text) {
    if (text == "true" || text == "1") return true;
    if (text == "false" || text == "0") return false;
    bool value = false;
    // The first try reads digits, so " 1 " passes, and the second reads the words, so " true "
    // does. "2" fails both and raises the error.
    if (extract(text, value) || extract(text, value, true)) return value;
    badData("bool", text);
}

// The first character must be a digit, so "+5" is refused as well as "-1". A value beyond 64 bits
// fails in the stream and ends in the same error.
std::uint64_t ReadTreeSize(const std::string& text) {
    const std::string t = trimmed(text);
    std::uint64_t value = 0;
    // Extraction into an unsigned type would take "-1" as the largest value.
    if (t.empty() || !std::isdigit(static_cast<unsigned char>(t[0])) || !extract(t, value))
        badData("unsigned long", text);
    return value;
}

// put splits the path at each "." and creates the missing nodes on the way, unlike the container
// writers, which name children directly.
void PutNumber(ptree& tree, const std::string& path, double value) { tree.put(path, NumberToText(value)); }

// The raw text is taken with data() instead of get<double>, so that ReadTreeNumber alone decides
// what reads, the non-finite spellings included.
double GetNumber(const ptree& tree, const std::string& path) { return ReadTreeNumber(tree.get_child(path).data()); }

std::int32_t GetInteger(const ptree& tree, const std::string& path) {
    return ReadTreeInteger(tree.get_child(path).data());
}

bool GetBoolean(const ptree& tree, const std::string& path) { return ReadTreeBoolean(tree.get_child(path).data()); }

std::uint64_t GetSize(const ptree& tree, const std::string& path) { return ReadTreeSize(tree.get_child(path).data()); }

const ptree& ChildOrEmpty(const ptree& tree, const std::string& path) {
    // Static, so that the reference returned for a missing child stays valid after the call. A
    // child that is found is returned by reference into `tree` and lives no longer than it does
    // there.
    static const ptree empty;
    const auto child = tree.get_child_optional(path);
    return child ? *child : empty;
}

// --- Vectors ---------------------------------------------------------------------------------

ptree VectorToPtree(const std::vector<double>& values) {
    ptree node;
    for (std::size_t i = 0; i < values.size(); ++i) AppendElement(node, i, NumberToText(values[i]));
    return node;
}

ptree VectorToPtree(const std::vector<std::string>& values) {
    ptree node;
    // The index counts skipped elements too: {"a", "", "c"} writes the children "0" and "2", and
    // readVector fills position 1 with an empty text again.
    for (std::size_t i = 0; i < values.size(); ++i)
        if (!values[i].empty()) AppendElement(node, i, values[i]);
    return node;
}

ptree VectorToPtree(const std::vector<bool>& values) {
    ptree node;
    for (std::size_t i = 0; i < values.size(); ++i) AppendElement(node, i, values[i] ? "1" : "0");
    return node;
}

ptree VectorToPtree(const std::vector<std::uint64_t>& values) {
    ptree node;
    for (std::size_t i = 0; i < values.size(); ++i) AppendElement(node, i, SizeToText(values[i]));
    return node;
}

template <>
std::vector<double> PtreeToVector<double>(const ptree& node) {
    return readVector<double>(node, "invalid vector subscript", ReadTreeNumber);
}

template <>
std::vector<std::string> PtreeToVector<std::string>(const ptree& node) {
    // Texts are taken unchanged; blanks around them are kept, unlike with numbers.
    return readVector<std::string>(node, "invalid vector subscript", [](const std::string& t) { return t; });
}

template <>
std::vector<bool> PtreeToVector<bool>(const ptree& node) {
    // vector<bool> elements are proxies; collect plain flags and convert once.
    const auto flags = readVector<char>(node, "invalid vector<bool> subscript",
                                        [](const std::string& t) { return static_cast<char>(ReadTreeBoolean(t)); });
    return std::vector<bool>(flags.begin(), flags.end());
}

template <>
std::vector<std::uint64_t> PtreeToVector<std::uint64_t>(const ptree& node) {
    return readVector<std::uint64_t>(node, "invalid vector subscript", ReadTreeSize);
}

// --- Matrices --------------------------------------------------------------------------------

ptree MatrixToPtree(const std::vector<std::vector<double>>& rows) {
    // An empty row still gets its child, so {{1}, {}, {2}} reads back as three rows.
    ptree node;
    // Rows are children with the empty name (unlike vector elements); readers take them in order.
    for (const auto& row : rows) appendChild(node, "", VectorToPtree(row));
    return node;
}

std::vector<std::vector<double>> PtreeToMatrix(const ptree& node) {
    // Rows are taken in stored order whatever their names: documents written with unnamed rows
    // read as well as those with indexed ones.
    std::vector<std::vector<double>> rows;
    rows.reserve(node.size());
    // Shared by the rows: if two rows each hold a single child named "40000", the first leaves
    // 25536 of the 65536 and the second is refused.
    PaddingAllowance allowance;
    for (const auto& child : node)
        rows.push_back(readVector<double>(child.second, "invalid vector subscript", ReadTreeNumber, allowance));
    return rows;
}

// --- Maps ------------------------------------------------------------------------------------

ptree MapToPtree(const std::map<std::string, double>& map) {
    ptree node;
    // Map keys are distinct, so appending without a search can not produce two children of one
    // name.
    for (const auto& [key, value] : map) appendChild(node, key, NumberToText(value));
    return node;
}

ptree MapToPtree(const std::map<std::string, std::string>& map) {
    ptree node;
    for (const auto& [key, value] : map) appendChild(node, key, value);
    return node;
}

ptree MapToPtree(const std::map<double, std::string>& map) {
    ptree node;
    // Children follow the numeric order of the keys, 2 before 10, not the order of their texts.
    for (const auto& [key, value] : map) appendChild(node, NumberToText(key), value);
    return node;
}

ptree MapToPtree(const NamedNumberList& list) {
    ptree node;
    // A list may repeat a name, hence setChild: a=1, b=2, a=3 gives the child a holding 3, then b
    // holding 2.
    for (const auto& [name, value] : list) setChild(node, name, NumberToText(value));
    return node;
}

ptree MapToPtree(const NamedNumberListMap& map) {
    ptree node;
    for (const auto& [key, list] : map) appendChild(node, key, MapToPtree(list));
    return node;
}

ptree MapToPtree(const NamedNumberListMapMap& map) {
    ptree node;
    for (const auto& [key, inner] : map) appendChild(node, key, MapToPtree(inner));
    return node;
}

ptree MapToPtree(const std::map<std::string, std::vector<std::string>>& map) {
    ptree node;
    // A key with an empty list still gets a node, so the key survives a save and load.
    for (const auto& [key, texts] : map) appendChild(node, key, VectorToPtree(texts));
    return node;
}

template <>
std::map<std::string, double> PtreeToMap<std::map<std::string, double>>(const ptree& node) {
    std::map<std::string, double> map;
    for (const auto& child : node) map[child.first] = ReadTreeNumber(child.second.data());
    return map;
}

template <>
std::map<std::string, std::string> PtreeToMap<std::map<std::string, std::string>>(const ptree& node) {
    std::map<std::string, std::string> map;
    for (const auto& child : node) map[child.first] = child.second.data();
    return map;
}

template <>
std::map<double, std::string> PtreeToMap<std::map<double, std::string>>(const ptree& node) {
    std::map<double, std::string> map;
    // Children whose names give the same number share one entry, and the last one's text stays.
    for (const auto& child : node) map[NumberKey(child.first)] = child.second.data();
    return map;
}

template <>
NamedNumberList PtreeToMap<NamedNumberList>(const ptree& node) {
    NamedNumberList list;
    list.reserve(node.size());
    // Each child becomes an entry of its own in stored order; nothing here merges repeated names,
    // as the keyed maps do.
    for (const auto& child : node) list.emplace_back(child.first, ReadTreeNumber(child.second.data()));
    return list;
}

template <>
NamedNumberListMap PtreeToMap<NamedNumberListMap>(const ptree& node) {
    NamedNumberListMap map;
    // A repeated key replaces the whole earlier list; the two are not merged.
    for (const auto& child : node) map[child.first] = PtreeToMap<NamedNumberList>(child.second);
    return map;
}

template <>
NamedNumberListMapMap PtreeToMap<NamedNumberListMapMap>(const ptree& node) {
    NamedNumberListMapMap map;
    // Here too a later child of the same name replaces the complete inner map, with all its lists.
    for (const auto& child : node) map[child.first] = PtreeToMap<NamedNumberListMap>(child.second);
    return map;
}

template <>
std::map<std::string, std::vector<std::string>> PtreeToMap<std::map<std::string, std::vector<std::string>>>(
    const ptree& node) {
    std::map<std::string, std::vector<std::string>> map;
    // One allowance serves the lists of all keys, so the gaps in one list reduce what the later
    // ones may pad.
    PaddingAllowance allowance;
    for (const auto& child : node)
        map[child.first] = readVector<std::string>(
            child.second, "invalid vector subscript", [](const std::string& t) { return t; }, allowance);
    return map;
}

} // namespace kez
