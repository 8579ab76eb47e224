/*
 * Cleans definition text before and after YAML parsing and decides which field names are
 * acceptable. loadYaml first calls normalizeYamlText, which leaves plain spaces and LF line ends,
 * and then stripComments, which goes through the result line by line and cuts comments outside
 * quotes. stripValueComment does the same for a single value once the parser has removed its
 * quotes. checkFieldNames comes last and turns the first name refused by isValidFieldName into an
 * exception. The functions share no state but a constant set of reserved words.
 */
#include "kez/structured/DefinitionText.hpp"

#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <unordered_set>

namespace kez {

namespace {
namespace definition_text {

std::size_t leadingBlanks(std::string_view line) {
    std::size_t n = 0;
    while (n < line.size() && (line[n] == ' ' || line[n] == '\t')) ++n;
    return n;
}

// Copies the line up to a "#" that stands outside quotes.
void cutComment(std::string_view line, std::string& out) {
    // The state starts afresh on each line, so a quote left open does not reach the next one. The
    // line "a: 'x # y' # z" keeps the first "#" and loses the second.
    enum { Outside, Single, Double } state = Outside;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (state == Outside) {
            if (c == '#') return;
            if (c == '\'') state = Single;
            else if (c == '"') state = Double;
            out += c;
        } else if (state == Single) {
            out += c;
            if (c == '\'') {
                // A doubled single quote is YAML's escape for one quote and does not close the
                // string.
                if (i + 1 < line.size() && line[i + 1] == '\'') out += line[++i];
                else state = Outside;
            }
        } else {
            out += c;
            if (c == '\\') {
                // Copying the escaped character along keeps \" from ending the string.
                if (i + 1 < line.size()) out += line[++i];
            } else if (c == '"') {
                state = Outside;
            }
        }
    }
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// The entries must be lower case, because isValidFieldName lowers a name before looking it up.
const std::unordered_set<std::string>& reservedWords() {
    // A function-local static: built once, and safely when two threads ask first at once.
    static const std::unordered_set<std::string> words = {"if",  "else", "then", "endif", "opt",
                                                          "pays", "max", "min",  "spot",  "and",
                                                          "or",  "not",  "true", "false", "null"};
    return words;
}

} // namespace definition_text
} // namespace

std::string stripComments(const std::string& text, bool keepEmptyLines, bool trimLineEnds) {
    std::string out;
    // One byte extra for the line end added to a last line that has none.
    out.reserve(text.size() + 1);
    bool inBlock = false;
    std::size_t blockIndent = 0;
    std::string kept;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;

        const std::size_t lead = definition_text::leadingBlanks(line);
        bool ordinary = true;
        if (inBlock) {
            if (line.empty() || lead > blockIndent) {
                ordinary = false;
                // Dropped entirely even when empty lines are kept, since an empty line left here
                // would become part of the block's text.
                if (lead < line.size() && line[lead] == '#') continue;
            } else {
                inBlock = false;
            }
        }
        kept.clear();
        definition_text::cutComment(line, kept);
        // Must follow the cut, which leaves the blank in front of the "#": "a: 1 # x" is first "a:
        // 1 " and then "a: 1".
        if (trimLineEnds) {
            std::size_t n = kept.size();
            while (n > 0 && (kept[n - 1] == ' ' || kept[n - 1] == '\t' || kept[n - 1] == '\r')) --n;
            kept.resize(n);
        }
        if (!kept.empty()) {
            out += kept;
            out += '\n';
        } else if (keepEmptyLines) {
            out += '\n';
        }
        // Such a line opens a block holding the lines indented deeper than it. Lines inside a
        // block are not ordinary, so a script line starting with ">" does not move blockIndent.
        if (ordinary && lead < line.size() && (line[lead] == '|' || line[lead] == '>')) {
            inBlock = true;
            blockIndent = lead;
        }
    }
    return out;
}

std::string stripValueComment(const std::string& value) {
    if (value.empty()) return value;
    std::size_t end = value.size();
    const std::size_t hash = value.find('#');
    // The first "#" decides: "Strike1 # initial" gives "Strike1", while "'a#b'" is kept whole
    // because a quote is open there.
    if (hash != std::string::npos) {
        char open = 0;
        for (std::size_t i = 0; i < hash; ++i) {
            const char c = value[i];
            if ((c == '\'' || c == '"') && (i == 0 || value[i - 1] != '\\')) {
                if (open == 0) open = c;
                else if (open == c) open = 0;
            }
        }
        if (open == 0) end = hash;
    }
    std::size_t first = 0;
    while (first < end && (value[first] == ' ' || value[first] == '\t')) ++first;
    while (end > first && (value[end - 1] == ' ' || value[end - 1] == '\t')) --end;
    return value.substr(first, end - first);
}

std::string normalizeYamlText(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    // Skips a UTF-8 byte order mark. The casts matter where char is signed, as these bytes would
    // then be negative and equal none of the constants.
    if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
        static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
        i = 3;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') continue;
        if (c == '\t') {
            // YAML forbids tabs as indentation. Each becomes two spaces wherever it stands, with
            // no regard to tab stops.
            out += "  ";
        } else if (static_cast<unsigned char>(c) == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) == 0xA0) {
            // A non-breaking space, two bytes in UTF-8, becomes one ordinary space; the parser
            // would not take it for indentation.
            out += ' ';
            ++i;
        } else {
            out += c;
        }
    }
    return out;
}

// "Strike1" passes; "1Strike", "ko_1" and the empty name fail, and so does "SPOT", because
// reserved words are matched in any letter case.
bool isValidFieldName(const std::string& name) {
    if (name.empty() || !definition_text::isAsciiLetter(name[0])) return false;
    std::string lower;
    lower.reserve(name.size());
    for (const char c : name) {
        if (!definition_text::isAsciiLetter(c) && !definition_text::isAsciiDigit(c)) return false;
        lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return definition_text::reservedWords().count(lower) == 0;
}

// An empty list passes.
void checkFieldNames(const std::vector<std::string>& names, const std::string& kind) {
    for (const std::string& name : names)
        if (!isValidFieldName(name))
            throw std::runtime_error("Invalid " + kind + " field name '" + name +
                                     "': must start with a letter (a-z, A-Z) and can contain letters and "
                                     "numbers, and cannot be a script keyword (if, else, then, endIf, opt, "
                                     "pays, max, min, Spot, etc.)");
}

} // namespace kez
