/*
 * Expands include references in product definitions, as "!include" lines in text and as "$include"
 * members in JSON. Both ways pass through openInclude, which checks the reference and reads the
 * file, then expand the content recursively against the included file's own directory before
 * putting it in place of the reference. One IncludeContext is shared by the whole expansion: it
 * holds the root, the chain of open files and the running totals that the limits are tested
 * against. A caller must keep using the same context for nested expansions, or cycles and totals
 * go unnoticed. Failures are thrown as std::runtime_error.
 */
#include "kez/structured/DefinitionIncludes.hpp"

#include "kez/core/RegularFile.hpp"
#include "kez/structured/StructuredProductConfigRoots.hpp"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

namespace kez {

namespace {
namespace definition_includes {

namespace fs = std::filesystem;
using boost::property_tree::ptree;

[[noreturn]] void fail(const char* what, const std::string& path) { throw std::runtime_error(what + path); }

std::string shown(const fs::path& path) { return path.generic_string(); }

bool isLineBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// A reference that names the file system's top or a drive refuses itself: includes only go down
// from the including file, within the root.
bool isAbsoluteReference(const std::string& reference) {
    if (reference.empty()) return false;
    if (reference[0] == '/') return true;
    const char c = reference[0];
    return reference.size() >= 2 && ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) && reference[1] == ':';
}

// Resolves a reference against the including file's directory and reads the file, with every check
// of the root, the chain and the bounds. Returns the canonical path and the content.
std::pair<fs::path, std::string> openInclude(const std::string& written, const fs::path& base, IncludeContext& context) {
    std::string reference = written;
    for (char& c : reference)
        if (c == '\\') c = '/';
    if (isAbsoluteReference(reference)) fail("Include path escapes the configuration root: ", written);
    // Removes "." and ".." by text alone, so "sub/../../x" is judged by where it ends up. This
    // first root test needs no file system access.
    const fs::path joined = (base / reference).lexically_normal();
    if (!isPathWithin(joined, context.root)) fail("Include path escapes the configuration root: ", shown(joined));
    // A path handed to the system as a C string ends at its first null character, so the file
    // opened would not be the path that was checked.
    if (reference.find('\0') != std::string::npos) fail("Include file not found: ", shown(joined));
    std::error_code error;
    // Follows symbolic links and fails when the file does not exist. The result also gives each
    // file one spelling, which the chain lookup below depends on.
    const fs::path canonical = fs::canonical(joined, error);
    if (error) fail("Include file not found: ", shown(joined));
    // A symbolic link inside the root may point anywhere; only where it leads counts.
    if (!isPathWithin(canonical, context.root)) fail("Include path escapes the configuration root: ", shown(joined));
    // Only files still being expanded count. Two siblings may include the same file, but a file
    // that leads back to itself is refused before it is read again.
    if (context.activeIncludes.count(canonical) != 0) fail("Circular include detected: ", shown(canonical));
    // The message carries its number as plain text, so it has to be changed together with
    // maxIncludeDepth.
    if (context.depth >= DefinitionLimits::maxIncludeDepth) fail("Include depth exceeds 16: ", shown(joined));
    // Unlike the depth, this count is not lowered when an include is finished. It bounds the total
    // work of many small includes that never nest deeply.
    if (++context.includeCount > DefinitionLimits::maxIncludeCount)
        fail("Include expansion too large: ", shown(joined));

    std::string content;
    // Reads the canonical path, the one that passed the second root test, while the messages show
    // the path as joined.
    switch (readDefinitionFile(canonical, DefinitionLimits::maxIncludeBytes, content)) {
    case DefinitionFileRead::Ok: break;
    case DefinitionFileRead::NotRegular: fail("Include path is not a regular file: ", shown(joined));
    case DefinitionFileRead::TooLarge: fail("Include expansion too large: ", shown(joined));
    case DefinitionFileRead::OpenFailed: fail("Include file not found: ", shown(joined));
    case DefinitionFileRead::ReadFailed: fail("Failed to open include file: ", shown(joined));
    }
    // Sums the bytes of every file read with this context, so a file included twice counts twice.
    context.bytesRead += content.size();
    if (context.bytesRead > DefinitionLimits::maxExpandedBytes) fail("Include expansion too large: ", shown(joined));
    return {canonical, std::move(content)};
}

// Keeps the chain and the depth exact, also when the expansion below throws.
class ChainEntry {
public:
    ChainEntry(IncludeContext& context, const fs::path& path) : m_context(context), m_path(path) {
        // openInclude has already refused a path that is in the set, so this insertion adds a new
        // entry and the destructor removes exactly that one.
        m_context.activeIncludes.insert(m_path);
        ++m_context.depth;
    }
    ~ChainEntry() {
        m_context.activeIncludes.erase(m_path);
        --m_context.depth;
    }
    ChainEntry(const ChainEntry&) = delete;
    ChainEntry& operator=(const ChainEntry&) = delete;

private:
    IncludeContext& m_context;
    // A copy, so the erase in the destructor does not depend on the caller's path still being
    // unchanged.
    fs::path m_path;
};

// A directive found on one line: where "!include" starts and the path written after it.
struct Directive {
    // npos means that the line has no directive.
    std::size_t at = std::string::npos;
    std::string path;
};

// Looks for the first directive of the line outside quotes and before a comment, with the quote
// rules of the comment removal, so that a commented-out or quoted directive stays text.
Directive findDirective(std::string_view line) {
    static constexpr std::string_view keyword = "!include";
    enum { Outside, Single, Double } state = Outside;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (state == Single) {
            if (c == '\'') {
                // A doubled quote inside single quotes stands for one quote character, so 'it''s'
                // stays a single string.
                if (i + 1 < line.size() && line[i + 1] == '\'') ++i;
                else state = Outside;
            }
            continue;
        }
        if (state == Double) {
            // Skips the escaped character, so \" does not close the string.
            if (c == '\\') ++i;
            else if (c == '"') state = Outside;
            continue;
        }
        if (c == '#') break;
        if (c == '\'') { state = Single; continue; }
        if (c == '"') { state = Double; continue; }
        if (c != '!' || line.compare(i, keyword.size(), keyword) != 0) continue;
        std::size_t p = i + keyword.size();
        while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
        if (p < line.size() && (line[p] == '"' || line[p] == '\'')) ++p;
        std::size_t end = p;
        while (end < line.size() && line[end] != '"' && line[end] != '\'' && !isLineBlank(line[end])) ++end;
        // A keyword without a path is no directive; the scan goes on behind the "!".
        if (end > p) return Directive{i, std::string(line.substr(p, end - p))};
    }
    return Directive{};
}

// A tab counts as two columns, so the block below is laid out in spaces: a line starting with one
// tab has width 2.
std::size_t indentationWidth(std::string_view line) {
    std::size_t width = 0;
    for (const char c : line) {
        if (c == ' ') width += 1;
        else if (c == '\t') width += 2;
        else break;
    }
    return width;
}

void checkExpandedSize(std::size_t size, const fs::path& path) {
    if (size > DefinitionLimits::maxExpandedBytes) fail("Include expansion too large: ", shown(path));
}

// The included text laid under the directive: its first line behind the list or continuation
// prefix, its later lines behind the continuation prefix without their own indentation.
void appendBlock(std::string& out, const std::string& content, std::size_t width, bool listItem, const fs::path& path) {
    // Two columns deeper than the directive, which is the width of "- ". For "  - !include leg"
    // the first line gets "  - " and later ones four spaces, so both start in the same column.
    const std::string continuation(width + 2, ' ');
    bool first = true;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string::npos) end = content.size();
        std::string_view line(content.data() + start, end - start);
        start = end + 1;
        if (first) {
            // Leading empty lines are dropped, so that the list dash lands on a line with text.
            if (line.empty()) continue;
            out.append(width, ' ');
            out += listItem ? "- " : "  ";
            out += line;
            first = false;
        } else {
            out += '\n';
            if (!line.empty()) {
                std::size_t lead = 0;
                while (lead < line.size() && (line[lead] == ' ' || line[lead] == '\t')) ++lead;
                out += continuation;
                out += line.substr(lead);
            }
        }
        // Tested after each line, so the output passes the limit by no more than one line before
        // the expansion stops.
        checkExpandedSize(out.size(), path);
    }
}

// Members of an included object named "a.b" go to the nested member b of a, created when missing.
void putMember(ptree& node, const std::string& name, const ptree& value, const std::string& path) {
    // For "a.b.c" the loop steps into a, then b, and sets c there, creating a and b where needed.
    // An existing c is replaced as a whole, not merged.
    ptree* target = &node;
    std::size_t start = 0;
    std::size_t levels = 0;
    for (;;) {
        const std::size_t dot = name.find('.', start);
        const std::string key = name.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        // Each dot adds a level, so a single long name could otherwise build a tree deeper than
        // the JSON nesting limit allows.
        if (++levels > DefinitionLimits::maxJsonNesting) fail("Config nesting deeper than 256 levels: ", path);
        const auto found = target->find(key);
        if (dot == std::string::npos) {
            if (found != target->not_found()) target->to_iterator(found)->second = value;
            else target->push_back(ptree::value_type(key, value));
            return;
        }
        target = found != target->not_found() ? &target->to_iterator(found)->second
                                              : &target->push_back(ptree::value_type(key, ptree()))->second;
        start = dot + 1;
    }
}

void expandJson(ptree& node, const fs::path& base, IncludeContext& context, std::size_t level, const std::string& path) {
    if (level > DefinitionLimits::maxJsonNesting) fail("Config nesting deeper than 256 levels: ", path);
    const auto include = node.find("$include");
    if (include != node.not_found()) {
        // Copied, since the member it comes from is erased further down.
        const std::string reference = include->second.data();
        auto [canonical, content] = openInclude(reference, base, context);
        const std::string includedPath = shown(canonical);
        ptree included = parseDefinitionJson(content, includedPath);
        {
            ChainEntry entry(context, canonical);
            // The level restarts at 0 because the included file is a document of its own; its
            // includes resolve against its own directory.
            expandJson(included, canonical.parent_path(), context, 0, includedPath);
        }
        // Erased before the merge so that the directive does not stay in the result. The merge
        // then overwrites members of the same name, so the included file wins over the including
        // object.
        node.erase("$include");
        for (const auto& member : included) putMember(node, member.first, member.second, includedPath);
    }
    // Also walks the members just merged, which measures their nesting again from the place they
    // now have.
    for (auto& child : node) expandJson(child.second, base, context, level + 1, path);
}

} // namespace definition_includes
} // namespace

IncludeContext::IncludeContext(std::filesystem::path canonicalRoot, const std::filesystem::path& canonicalDefinition)
    : root(std::move(canonicalRoot)), definitionPath(canonicalDefinition.generic_string()) {
    // The definition itself opens the chain, so an include that leads back to it is reported as
    // circular.
    activeIncludes.insert(canonicalDefinition);
}

DefinitionFileRead readDefinitionFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& content) {
    switch (readRegularFile(path.string(), maxBytes, content)) {
    case RegularFileRead::Ok: return DefinitionFileRead::Ok;
    case RegularFileRead::OpenFailed: return DefinitionFileRead::OpenFailed;
    case RegularFileRead::NotRegular: return DefinitionFileRead::NotRegular;
    case RegularFileRead::TooLarge: return DefinitionFileRead::TooLarge;
    case RegularFileRead::ReadFailed: break;
    }
    return DefinitionFileRead::ReadFailed;
}

std::string expandTextIncludes(const std::string& text, const std::filesystem::path& baseDirectory,
                               IncludeContext& context) {
    using namespace definition_includes;
    // Text without the keyword is returned as it is and skips the line scan.
    if (text.find("!include") == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // Remembered so that a last line without a line break does not gain one.
        const bool hasBreak = end != std::string::npos;
        if (!hasBreak) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        start = end + 1;

        const Directive directive = findDirective(line);
        if (directive.at == std::string::npos) {
            out += line;
            if (hasBreak) out += '\n';
            continue;
        }
        // "- !include x" is a list item; text before the directive stays on a line of its own.
        std::size_t before = directive.at;
        while (before > 0 && (line[before - 1] == ' ' || line[before - 1] == '\t')) --before;
        // For "  - !include x" the dash is taken off here and written again by appendBlock,
        // leaving nothing in front. For "legs: !include x" the part "legs:" is kept and gets its
        // own line.
        const bool listItem = before > 0 && line[before - 1] == '-';
        if (listItem) --before;
        while (before > 0 && (line[before - 1] == ' ' || line[before - 1] == '\t')) --before;
        if (before > 0) {
            out += line.substr(0, before);
            out += '\n';
        }

        auto [canonical, content] = openInclude(directive.path, baseDirectory, context);
        std::string expanded;
        {
            // The inner block closes the chain entry as soon as the nested expansion is done, so a
            // later line may include the same file again.
            ChainEntry entry(context, canonical);
            expanded = expandTextIncludes(content, canonical.parent_path(), context);
        }
        // The block is indented only after its own includes are expanded, so nested content is
        // shifted along with it.
        appendBlock(out, expanded, indentationWidth(line), listItem, canonical);
        // appendBlock leaves out the included text's final line break; the directive's own break
        // takes its place.
        if (hasBreak) out += '\n';
        checkExpandedSize(out.size(), canonical);
    }
    return out;
}

void expandJsonIncludes(boost::property_tree::ptree& node, const std::filesystem::path& baseDirectory,
                        IncludeContext& context) {
    definition_includes::expandJson(node, baseDirectory, context, 0, context.definitionPath);
}

boost::property_tree::ptree parseDefinitionJson(const std::string& text, const std::string& path) {
    // Counts the open brackets outside strings before parsing, because read_json descends
    // recursively and very deep input could exhaust the stack.
    std::size_t depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            if (++depth > DefinitionLimits::maxJsonNesting)
                throw std::runtime_error("Config nesting deeper than 256 levels: " + path);
        } else if ((c == '}' || c == ']') && depth > 0) {
            // The test keeps the unsigned depth from wrapping on a surplus closing bracket; such
            // text is left for the parser to reject.
            --depth;
        }
    }
    boost::property_tree::ptree tree;
    std::istringstream in(text);
    try {
        boost::property_tree::read_json(in, tree);
    } catch (const boost::property_tree::json_parser_error& e) {
        throw std::runtime_error("JSON parse error in " + path + " at line " + std::to_string(e.line()) + ": " +
                                 e.message());
    }
    return tree;
}

} // namespace kez
