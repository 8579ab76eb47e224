#include "kez/structured/StructuredProductConfigRoots.hpp"

#include "kez/core/MUtilsSystem.hpp"

#include <sys/stat.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <system_error>

namespace kez {

namespace {

// A folder anyone may write into (the system's temporary folder, say) lets any local user plant
// "config/structured_products" there, or a definition inside it. The base and every part of the
// root below it that exists must be writable by their owner alone.
bool plantableRoot(const std::filesystem::path& base) {
    std::filesystem::path folder = base;
    for (const char* part : {"", "config", "structured_products"}) {
        if (*part != '\0') folder /= part;
        struct stat info {};
        if (::stat(folder.c_str(), &info) != 0) return false;
        if ((info.st_mode & S_IWOTH) != 0) return true;
    }
    return false;
}

} // namespace

std::vector<std::filesystem::path> structuredProductConfigRoots() {
    std::vector<std::filesystem::path> roots;
    const char* const home = std::getenv("KEZ_PATH");
    if (home != nullptr && *home != '\0' && !plantableRoot(home))
        roots.push_back(std::filesystem::path(home) / "config" / "structured_products");
    std::filesystem::path directory = MUtilsSystem::getModuleDirectory();
    for (int level = 0; level < 5 && !directory.empty(); ++level) {
        if (!plantableRoot(directory)) roots.push_back(directory / "config" / "structured_products");
        const std::filesystem::path parent = directory.parent_path();
        if (parent == directory) break;
        directory = parent;
    }
    return roots;
}

bool isPathWithin(const std::filesystem::path& path, const std::filesystem::path& folder) {
    auto p = path.begin();
    for (auto f = folder.begin(); f != folder.end(); ++f, ++p) {
        // A trailing separator shows as one empty last component.
        if (f->empty() && std::next(f) == folder.end()) return true;
        if (p == path.end() || *p != *f) return false;
    }
    return true;
}

std::filesystem::path definitionIncludeRoot(const std::filesystem::path& canonicalDefinition) {
    for (const std::filesystem::path& root : structuredProductConfigRoots()) {
        std::error_code error;
        const std::filesystem::path canonicalRoot = std::filesystem::canonical(root, error);
        if (error || !std::filesystem::is_directory(canonicalRoot, error)) continue;
        if (isPathWithin(canonicalDefinition, canonicalRoot)) return canonicalRoot;
    }
    return canonicalDefinition.parent_path();
}

} // namespace kez
