#pragma once

// Where a structured product's definition file is found from its name, and which definition file
// each Python-facing structured-product object was built from.

#include <map>
#include <mutex>
#include <string>

namespace kez {

// The definition file of a product: "<name with A-Z lowered>.yaml" in the first configuration root
// (structuredProductConfigRoots: KEZ_PATH's, then the module directory's and its four nearest
// ancestors') that holds it as a regular file. A name that could reach outside the roots (empty, or
// holding a path separator) raises std::invalid_argument "Invalid product name: <name>"; nothing
// found raises std::runtime_error "Cannot find product config file: <file>. Searched in: 1) <folder>,
// 2) <folder>, ..." listing the folders searched (roots in folders anyone may write are skipped).
std::string findProductConfigFile(const char* productName);

#ifndef SWIG
// The process-wide record of object address -> definition path. Every operation holds the one mutex
// for its whole duration and never while a definition loads.
class ConfigPathRegistry {
public:
    void record(const void* owner, const std::string& path);
    // The path recorded for the owner; false when there is none.
    bool find(const void* owner, std::string& path) const;
    void forget(const void* owner);

private:
    mutable std::mutex m_mutex;
    std::map<const void*, std::string> m_paths;
};

ConfigPathRegistry& configPathRegistry();

// The path text that getConfigPath and getConfigFilePath hand back: at most 2047 characters.
std::string cutConfigPath(const std::string& path);
#endif

} // namespace kez
