#pragma once

#include <cstddef>
#include <filesystem>
#include <set>
#include <string>

#include <boost/property_tree/ptree_fwd.hpp>

namespace kez {

// Bounds of one definition load: no included file above 1 MiB, no more than 16 MiB read or
// produced, no include chain deeper than 16 files, no more than 4096 files included, and no JSON
// nesting beyond 256 levels (the property-tree reader recurses once per level).
struct DefinitionLimits {
    static constexpr std::size_t maxIncludeBytes = std::size_t(1) << 20;
    static constexpr std::size_t maxExpandedBytes = std::size_t(16) << 20;
    static constexpr std::size_t maxIncludeDepth = 16;
    static constexpr std::size_t maxIncludeCount = 4096;
    static constexpr std::size_t maxJsonNesting = 256;
};

// The state of one load's include expansion. Every included file must resolve, symbolic links
// followed, to a regular file inside the root; the chain holds the canonical paths whose expansion
// is under way (the definition itself included, so that a file including it is a cycle at once).
struct IncludeContext {
    IncludeContext(std::filesystem::path canonicalRoot, const std::filesystem::path& canonicalDefinition);

    std::filesystem::path root;
    std::string definitionPath; // named by the nesting error of the definition's own tree
    std::set<std::filesystem::path> activeIncludes;
    std::size_t depth = 0;
    std::size_t includeCount = 0;
    std::size_t bytesRead = 0;
};

// Expands every "!include <path>" directive (the path bare or quoted) that stands outside quotes
// and comments: the included text, itself expanded, replaces the directive's line, indented under
// it ("- " in front of its first line when the directive is a list item). Relative paths resolve
// against baseDirectory, the canonical directory of the file holding the directive.
std::string expandTextIncludes(const std::string& text, const std::filesystem::path& baseDirectory,
                               IncludeContext& context);

// Resolves every "$include" member of the tree: the members of the included JSON object replace or
// join the members of the object that names it, and the "$include" members disappear.
void expandJsonIncludes(boost::property_tree::ptree& node, const std::filesystem::path& baseDirectory,
                        IncludeContext& context);

// Parses JSON text into a property tree after checking its nesting; a syntax error becomes a
// std::runtime_error naming the path and the line.
boost::property_tree::ptree parseDefinitionJson(const std::string& text, const std::string& path);

// Reads a whole regular file without blocking on a FIFO or device: Ok, or why not.
enum class DefinitionFileRead { Ok, OpenFailed, NotRegular, TooLarge, ReadFailed };
DefinitionFileRead readDefinitionFile(const std::filesystem::path& path, std::size_t maxBytes, std::string& content);

} // namespace kez
