#include "kez/core/MUtilsSystem.hpp"

#include "kez/core/Error.hpp"

#include <dlfcn.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace kez {

namespace {

namespace fs = std::filesystem;

// Counts getTimeStamp calls for the life of the process; constant-initialised, so it is zero before
// any code of the library runs.
std::atomic<std::uint64_t> g_timeStampCounter{0};

// An address inside the library: dladdr maps it to the file the code was loaded from.
void moduleAnchor() {}

std::tm localTimeOf(std::time_t seconds) {
    std::tm local{};
    localtime_r(&seconds, &local);
    return local;
}

std::string formatLocal(std::time_t seconds, const char* format) {
    const std::tm local = localTimeOf(seconds);
    char buffer[64] = {};
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Characters a Windows path component must not contain.
bool isForbiddenWindowsChar(char c) {
    return std::strchr("<>:\"/\\|?*", c) != nullptr && c != '\0';
}

bool isWordOrHyphen(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// ^/[\w-]+(/[\w-]+)*$
bool matchesSlashPath(const std::string& s) {
    if (s.size() < 2 || s[0] != '/') return false;
    bool componentOpen = false;
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '/') {
            if (!componentOpen) return false;
            componentOpen = false;
        } else if (isWordOrHyphen(s[i])) {
            componentOpen = true;
        } else {
            return false;
        }
    }
    return componentOpen;
}

// ^[A-Za-z]:\\(?:(?![<>:"/\\|?*]).+\\)*[^<>:"/\\|?*]+$
// The directory group can always be read as one run that starts with an allowed character, holds
// no line break ('.' excludes '\n' and '\r') and ends with the last backslash; what follows that
// backslash is the final name.
bool matchesDrivePath(const std::string& s) {
    if (s.size() < 4) return false;
    const char d = s[0];
    if (!((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) || s[1] != ':' || s[2] != '\\') return false;
    const std::size_t lastBackslash = s.find_last_of('\\');
    const std::string directories = s.substr(3, lastBackslash + 1 - 3);
    const std::string name = s.substr(lastBackslash + 1);
    if (name.empty()) return false;
    for (char c : name) {
        if (isForbiddenWindowsChar(c)) return false;
    }
    if (directories.empty()) return true;
    if (directories.size() < 2 || isForbiddenWindowsChar(directories[0])) return false;
    return directories.find_first_of("\n\r") == std::string::npos;
}

} // namespace

std::string MUtilsSystem::getModuleDirectory() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&moduleAnchor), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string file = info.dli_fname;
    // A library loaded through a relative or linked path reports that path; the real file is wanted.
    std::error_code ec;
    const fs::path canonical = fs::canonical(file, ec);
    if (!ec) file = canonical.string();
    const std::size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) return file;
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

std::string MUtilsSystem::getCacheDirectory() {
    // XDG asks to ignore a relative XDG_CACHE_HOME.
    if (const char* xdg = nonEmptyEnv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        return withoutTrailingSlashes(xdg);
    }
    if (const char* home = nonEmptyEnv("HOME"); home != nullptr && home[0] == '/') {
        return withoutTrailingSlashes(std::string(home)) + (home[1] == '\0' ? ".cache" : "/.cache");
    }
    KEZ_FAIL_IN("kez::MUtils::getCacheDirectory", "cannot determine the cache directory: neither XDG_CACHE_HOME nor HOME is set to an absolute path");
}

bool MUtilsSystem::fileExists(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        // A link whose target is gone still exists as a link.
        std::error_code linkEc;
        return fs::symlink_status(path, linkEc).type() == fs::file_type::symlink;
    }
    if (ec && !fs::status_known(status)) throw fs::filesystem_error("exists", fs::path(path), ec);
    return fs::status_known(status);
}

bool MUtilsSystem::isValidPath(const std::string& path) {
    // Matched by hand rather than with std::regex, whose backtracking recurses once per character
    // and overflows the stack on long texts.
    return matchesSlashPath(path) || matchesDrivePath(path);
}

std::string MUtilsSystem::directoryOf(const std::string& path) {
    const std::size_t separator = path.find_last_of("/\\");
    return separator == std::string::npos ? std::string() : path.substr(0, separator + 1);
}

std::string MUtilsSystem::getDatedDirectory(const std::string& directory) {
    return directory + formatLocal(std::time(nullptr), "%Y%m%d") + "/";
}

std::string MUtilsSystem::getTimeStamp() {
    const auto now = std::chrono::system_clock::now();
    const auto sinceEpoch = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
    long long seconds = sinceEpoch / 1000;
    long long millis = sinceEpoch % 1000;
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    const std::uint64_t count = g_timeStampCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    char tail[48];
    std::snprintf(tail, sizeof tail, "_%03lld-%llu", millis, static_cast<unsigned long long>(count));
    return formatLocal(static_cast<std::time_t>(seconds), "%Y%m%d%H%M%S") + tail;
}

std::string MUtilsSystem::buildDate() {
    static const std::string date = [] {
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char month[4] = {};
        int day = 0;
        int year = 0;
        std::sscanf(__DATE__, "%3s %d %d", month, &day, &year);
        int monthNumber = 0;
        for (int i = 0; i < 12; ++i) {
            if (std::strcmp(month, months[i]) == 0) monthNumber = i + 1;
        }
        char text[32];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, monthNumber, day);
        return std::string(text);
    }();
    return date;
}

std::string MUtilsSystem::getBuildTime() {
    static const std::string stamp = std::string("1.5.15103") + "_" + buildDate() + "_" + __TIME__ + "_" + "Release";
    return stamp;
}

bool MUtilsSystem::hasParentComponent(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::size_t stop = end == std::string::npos ? path.size() : end;
        if (stop - start == 2 && path.compare(start, 2, "..") == 0) return true;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return false;
}

bool ensureDirectory(const std::string& path) noexcept {
    if (path.empty()) return false;
    try {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (fs::exists(status)) return fs::is_directory(status);
        if (ec && status.type() != fs::file_type::not_found) return false;
        fs::create_directories(path, ec);
        if (ec) return false;
        return fs::is_directory(fs::status(path, ec)) && !ec;
    } catch (...) {
        return false;
    }
}

} // namespace kez
