#pragma once

#include <string>

namespace kez {

// Where the library lives on disk, report folders and stamps. Static members only; reached as MUtils::...
class MUtilsSystem {
public:
    // Directory of the shared library file that holds this code (not the executable), without a
    // trailing separator; the empty text when the platform cannot tell.
    static std::string getModuleDirectory();

    // Per-user cache directory: $XDG_CACHE_HOME when set to an absolute path, else $HOME/.cache.
    // Nothing is created. Throws Error naming both variables when neither gives a usable path.
    static std::string getCacheDirectory();

    // True when a file, directory or link exists at the path. A status query that fails for any
    // reason other than "not found" throws std::filesystem::filesystem_error (operation "exists").
    static bool fileExists(const std::string& path);

    // True for an absolute slash path of [A-Za-z0-9_-] components without a trailing slash, or for a
    // drive path "X:\dir\...\name" whose parts avoid the characters < > : " / \ | ? *.
    static bool isValidPath(const std::string& path);

    // The text up to and including its last '/' or '\', or the empty text.
    static std::string directoryOf(const std::string& path);

    // directory + today's local date "%Y%m%d" + "/"; no separator is inserted before the date.
    static std::string getDatedDirectory(const std::string& directory);

    // Local "%Y%m%d%H%M%S_mmm-N", N a process-wide call counter starting at 1: unique in the process
    // even for calls within one millisecond.
    static std::string getTimeStamp();

    // "1.5.15103_<YYYY-MM-DD>_<HH:MM:SS>_Release" with the date and time of the library's build.
    static std::string getBuildTime();

    // The build date as "YYYY-MM-DD".
    static std::string buildDate();

    // True when a component of the path, split at '/' or '\\', is "..": such a path may leave the
    // folder the caller named.
    static bool hasParentComponent(const std::string& path);
};

// Makes sure a directory exists: false for an empty text or a path naming something other than a
// directory; a missing directory is created with its missing parents. Never throws: a file-system
// failure gives false.
bool ensureDirectory(const std::string& path) noexcept;

} // namespace kez
