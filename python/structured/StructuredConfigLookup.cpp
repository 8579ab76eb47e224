#include "structured/StructuredConfigLookup.hpp"

#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "StaticParse.hpp"
#include "kez/structured/StructuredProductConfigRoots.hpp"

namespace kez {

namespace {

// The file name stays inside whichever root it is joined to only when it holds no separator; "." and
// ".." need no check of their own, since ".yaml" is always appended to them.
bool staysInRoot(const std::string& name) {
    return !name.empty() && name.find_first_of("/\\") == std::string::npos;
}

// A link in the root that points elsewhere is not a definition of that root.
bool regularFileWithin(const std::filesystem::path& candidate, const std::filesystem::path& root) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(candidate, error) || error) return false;
    const std::filesystem::path file = std::filesystem::canonical(candidate, error);
    if (error) return false;
    const std::filesystem::path folder = std::filesystem::canonical(root, error);
    if (error) return false;
    return isPathWithin(file, folder);
}

} // namespace

std::string findProductConfigFile(const char* productName) {
    const std::string name = productName == nullptr ? std::string() : std::string(productName);
    if (!staysInRoot(name)) throw std::invalid_argument("Invalid product name: " + StaticParse::quoted(name));
    std::string fileName = name;
    for (char& c : fileName)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    fileName += ".yaml";
    const std::vector<std::filesystem::path> roots = structuredProductConfigRoots();
    for (const std::filesystem::path& root : roots) {
        const std::filesystem::path candidate = root / fileName;
        if (regularFileWithin(candidate, root)) return candidate.string();
    }
    std::string searched;
    for (std::size_t i = 0; i < roots.size(); ++i)
        searched += (i == 0 ? " " : ", ") + std::to_string(i + 1) + ") " + roots[i].string();
    if (roots.empty()) searched = " no folder (KEZ_PATH unset and every module folder writable by everyone)";
    throw std::runtime_error("Cannot find product config file: " + StaticParse::quoted(fileName) +
                             ". Searched in:" + searched);
}

void ConfigPathRegistry::record(const void* owner, const std::string& path) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths[owner] = path;
}

bool ConfigPathRegistry::find(const void* owner, std::string& path) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = m_paths.find(owner);
    if (it == m_paths.end()) return false;
    path = it->second;
    return true;
}

void ConfigPathRegistry::forget(const void* owner) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths.erase(owner);
}

ConfigPathRegistry& configPathRegistry() {
    // Never destroyed: objects may still be disposed of while the process exits.
    static ConfigPathRegistry* const registry = new ConfigPathRegistry;
    return *registry;
}

std::string cutConfigPath(const std::string& path) { return path.size() >= 2048 ? path.substr(0, 2047) : path; }

} // namespace kez
