#pragma once

#include <filesystem>
#include <vector>

namespace kez {

// The folders that hold structured-product definitions, in search order: "<KEZ_PATH>/config/
// structured_products" when KEZ_PATH is set and not empty, then "config/structured_products" under
// the directory of the loaded library and under each of its four nearest ancestors, nearest first.
// The candidates are listed whether they exist or not, except one whose base folder, or a part of
// it that exists, is writable by everyone (a definition could be planted there). The product-name
// lookup searches them in this order, and the definition loader confines includes to the one that
// holds a definition.
std::vector<std::filesystem::path> structuredProductConfigRoots();

// The folder that a definition's includes may not leave: the first configuration root (above)
// that holds the definition, else the definition's own directory. Both paths are canonical
// (symbolic links resolved); the definition must exist.
std::filesystem::path definitionIncludeRoot(const std::filesystem::path& canonicalDefinition);

// True when the canonical path lies in the canonical folder or is the folder itself, compared by
// whole path components ("/a/bc" is not under "/a/b").
bool isPathWithin(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace kez
