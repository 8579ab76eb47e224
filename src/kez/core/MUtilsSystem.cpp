/*
 * Locates the library and the user's cache folder, checks paths and file-name parts, builds date
 * and time texts, and writes files by way of a temporary one. A ReplacingFile goes through open,
 * stream writes and close: open obtains a descriptor from createTemporaryBeside, and close
 * flushes, closes and, unless the file was placed at once, renames it to its final name.
 * writeFileReplacing runs that sequence for content held in memory. Two process-wide atomic
 * counters, one for time stamps and one for temporary names, keep concurrent calls from producing
 * the same text.
 */
#include "kez/core/MUtilsSystem.hpp"

#include "kez/core/Error.hpp"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <ext/stdio_filebuf.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <stdexcept>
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
    // localtime_r fills the caller's own structure, whereas localtime shares one static result
    // between threads.
    localtime_r(&seconds, &local);
    return local;
}

std::string formatLocal(std::time_t seconds, const char* format) {
    const std::tm local = localTimeOf(seconds);
    char buffer[64] = {};
    // strftime returns 0 when the text does not fit the buffer, so an overlong format would give
    // an empty text rather than a cut one.
    const std::size_t n = std::strftime(buffer, sizeof buffer, format, &local);
    return std::string(buffer, n);
}

const char* nonEmptyEnv(const char* name) {
    const char* value = std::getenv(name);
    // Treats a variable set to the empty text as unset. The pointer leads into the environment
    // itself, so callers copy the text before anything changes the variable.
    return (value != nullptr && *value != '\0') ? value : nullptr;
}

// The size test keeps the root: "/" stays "/", while "/a//" becomes "/a".
std::string withoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// Characters a Windows path component must not contain.
bool isForbiddenWindowsChar(char c) {
    // strchr also matches the terminating NUL of its list, so without the second test a NUL would
    // count as forbidden.
    return std::strchr("<>:\"/\\|?*", c) != nullptr && c != '\0';
}

bool isWordOrHyphen(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// ^/[\w-]+(/[\w-]+)*$
bool matchesSlashPath(const std::string& s) {
    if (s.size() < 2 || s[0] != '/') return false;
    // True while the current component has at least one character. It rejects "/a//b" at the
    // second of the two slashes, and "/a/" at the end, where the last component is still empty.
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
    // The shortest accepted form has four characters, such as "C:\x"; the check also makes the
    // fixed indices below valid.
    if (s.size() < 4) return false;
    const char d = s[0];
    if (!((d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z')) || s[1] != ':' || s[2] != '\\') return false;
    const std::size_t lastBackslash = s.find_last_of('\\');
    // s[2] is a backslash, so lastBackslash is at least 2 and the length cannot go below 0.
    // "C:\a\b.txt" splits into directories "a\" and name "b.txt"; "C:\x" leaves directories empty.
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
    // dladdr returns 0 when it can match the address to no loaded object.
    if (dladdr(reinterpret_cast<void*>(&moduleAnchor), &info) == 0 || info.dli_fname == nullptr) return {};
    std::string file = info.dli_fname;
    // A library loaded through a relative or linked path reports that path; the real file is wanted.
    std::error_code ec;
    // The error-code form does not throw when the path cannot be resolved; the path the loader
    // reported is then kept.
    const fs::path canonical = fs::canonical(file, ec);
    if (!ec) file = canonical.string();
    const std::size_t slash = file.find_last_of('/');
    if (slash == std::string::npos) return file;
    // A file directly under the root: cutting at position 0 would leave an empty text.
    if (slash == 0) return "/";
    return file.substr(0, slash);
}

std::string MUtilsSystem::getCacheDirectory() {
    // XDG asks to ignore a relative XDG_CACHE_HOME.
    if (const char* xdg = nonEmptyEnv("XDG_CACHE_HOME"); xdg != nullptr && xdg[0] == '/') {
        return withoutTrailingSlashes(xdg);
    }
    if (const char* home = nonEmptyEnv("HOME"); home != nullptr && home[0] == '/') {
        // A HOME of "/" already ends in the separator, so only ".cache" is added and the result is
        // "/.cache"; "/data/" gives "/data/.cache".
        return withoutTrailingSlashes(std::string(home)) + (home[1] == '\0' ? ".cache" : "/.cache");
    }
    KEZ_FAIL_IN("kez::MUtils::getCacheDirectory", "cannot determine the cache directory: neither XDG_CACHE_HOME nor HOME is set to an absolute path");
}

bool MUtilsSystem::fileExists(const std::string& path) {
    std::error_code ec;
    // status follows links, so a dangling link reads as not found and needs the second query,
    // which looks at the link itself.
    const fs::file_status status = fs::status(path, ec);
    if (status.type() == fs::file_type::not_found) {
        // A link whose target is gone still exists as a link.
        std::error_code linkEc;
        return fs::symlink_status(path, linkEc).type() == fs::file_type::symlink;
    }
    // Runs after the not-found case, which may set the error code too. A query that failed
    // outright has a type status_known refuses, and is raised rather than reported as absence.
    if (ec && !fs::status_known(status)) throw fs::filesystem_error("exists", fs::path(path), ec);
    return fs::status_known(status);
}

bool MUtilsSystem::isValidPath(const std::string& path) {
    // Matched by hand rather than with std::regex, whose backtracking recurses once per character
    // and overflows the stack on long texts.
    return matchesSlashPath(path) || matchesDrivePath(path);
}

std::string MUtilsSystem::directoryOf(const std::string& path) {
    // The separator stays in the result, so a file name can be appended directly: "a/b.txt" gives
    // "a/", and "b.txt" gives the empty text.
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
    // Division truncates toward zero, so a clock before the epoch gives a negative remainder. At
    // -1 ms, seconds 0 and millis -1 become -1 and 999, the same instant with millis in 0..999.
    if (millis < 0) {
        millis += 1000;
        seconds -= 1;
    }
    // fetch_add returns the old value, hence the + 1. Relaxed order is enough, since the count has
    // to be distinct but orders no other data.
    const std::uint64_t count = g_timeStampCounter.fetch_add(1, std::memory_order_relaxed) + 1;
    char tail[48];
    std::snprintf(tail, sizeof tail, "_%03lld-%llu", millis, static_cast<unsigned long long>(count));
    return formatLocal(static_cast<std::time_t>(seconds), "%Y%m%d%H%M%S") + tail;
}

std::string MUtilsSystem::buildDate() {
    // Computed once, on the first call; initialisation of a local static is thread-safe.
    static const std::string date = [] {
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        char month[4] = {};
        int day = 0;
        int year = 0;
        // __DATE__ reads "Mmm dd yyyy" with a space in front of a one-digit day; %d skips that
        // space. It is fixed when this source file is compiled, so rebuilding other sources alone
        // leaves it unchanged.
        std::sscanf(__DATE__, "%3s %d %d", month, &day, &year);
        int monthNumber = 0;
        for (int i = 0; i < 12; ++i) {
            // The table counts from 0: "Mar" stands at index 2 and gives month 3.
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

// Compares whole components, so "a/../b" is caught while "a..b" and "..." are not.
bool MUtilsSystem::hasParentComponent(const std::string& path) {
    std::size_t start = 0;
    while (start <= path.size()) {
        const std::size_t end = path.find_first_of("/\\", start);
        const std::size_t stop = end == std::string::npos ? path.size() : end;
        if (stop - start == 2 && path.compare(start, 2, "..") == 0) return true;
        if (end == std::string::npos) break;
        // After a trailing separator start equals the path's size; the loop then looks at one
        // empty component and leaves through the break.
        start = end + 1;
    }
    return false;
}

bool ensureDirectory(const std::string& path) noexcept {
    if (path.empty()) return false;
    // Building path objects can allocate and throw, and an exception leaving a noexcept function
    // would end the process.
    try {
        std::error_code ec;
        const fs::file_status status = fs::status(path, ec);
        if (fs::exists(status)) return fs::is_directory(status);
        if (ec && status.type() != fs::file_type::not_found) return false;
        fs::create_directories(path, ec);
        if (ec) return false;
        // Asked anew instead of relying on the return value of create_directories, which is also
        // false when the directory already exists, for instance because another process made it in
        // the meantime.
        return fs::is_directory(fs::status(path, ec)) && !ec;
    } catch (...) {
        return false;
    }
}

bool isPlainFileNamePart(const std::string& text) noexcept {
    // ".." is refused anywhere in the text, so "a..b" fails here although hasParentComponent would
    // accept it. The empty text passes all the tests.
    if (text.find_first_of("/\\") != std::string::npos || text.find("..") != std::string::npos) return false;
    // Read as unsigned so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and
    // fall below 0x20.
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return false;
    const bool drive = text.size() >= 2 && text[1] == ':' &&
                       ((text[0] >= 'A' && text[0] <= 'Z') || (text[0] >= 'a' && text[0] <= 'z'));
    return !drive;
}

void checkFileNamePart(const std::string& text, const std::string& argument) {
    if (isPlainFileNamePart(text)) return;
    std::string shown;
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) {
            char escaped[8];
            // Control characters are shown as hex, a line feed as \x0a, so the error text stays on
            // one line and an embedded NUL does not cut it short.
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            shown += escaped;
        } else {
            shown += static_cast<char>(c);
        }
    }
    throw std::invalid_argument(argument + " must be a plain file-name part (no '/', '\\', '..', control characters "
                                "or absolute path), got '" + shown + "'");
}

namespace {

std::atomic<std::uint64_t> g_replacingFileCounter{0};

// Creates a temporary file beside `path` that did not exist before (O_EXCL: a planted link or file is
// never opened), honouring the process's umask. Returns the descriptor, or -1 with `temporary` empty.
int createTemporaryBeside(const std::string& path, std::string& temporary) {
    // The temporary file shares the folder of the final one because rename cannot move a file
    // between file systems.
    const std::size_t slash = path.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::uint64_t n = g_replacingFileCounter.fetch_add(1, std::memory_order_relaxed);
        // For "out/a.txt", process 7 and counter 0 the name is "out/.a.txt.7.0.tmp". The process
        // number separates processes, the counter separates calls within one.
        temporary = folder + "." + name + "." + std::to_string(static_cast<long long>(::getpid())) + "." +
                    std::to_string(static_cast<unsigned long long>(n)) + ".tmp";
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        // Only a taken name is worth another try with the next counter value; other errors, such
        // as a missing folder, would repeat.
        if (errno != EEXIST) break;
    }
    temporary.clear();
    return -1;
}

} // namespace

void writeFileReplacing(const std::string& path, const std::string& content) {
    ReplacingFile file;
    if (!file.open(path)) throw std::runtime_error("cannot create a file beside '" + path + "' for writing");
    file.write(content.data(), static_cast<std::streamsize>(content.size()));
    // The stream is not checked after the write, because close() reports an earlier write failure
    // as well as a failed flush or rename.
    if (!file.close()) throw std::runtime_error("failed writing '" + path + "'");
}

// Starts in the failed state, so output before a successful open() is refused; clear() in open()
// lifts it.
ReplacingFile::ReplacingFile() : std::ostream(nullptr) { setstate(std::ios::badbit); }

// The outcome is lost here, so a caller who must know whether the file was put in place calls
// close() first.
ReplacingFile::~ReplacingFile() { close(); }

bool ReplacingFile::open(const std::string& path, Placement placement) {
    // Finishes a file still open from an earlier call, which puts that file in place before the
    // members are reused.
    close();
    const int fd = createTemporaryBeside(path, temporary_);
    if (fd < 0) return false;
    if (placement == Placement::AtOnce) {
        // Renaming does not disturb the open descriptor: later writes reach the same file under
        // its final name.
        if (std::rename(temporary_.c_str(), path.c_str()) != 0) {
            ::close(fd);
            ::unlink(temporary_.c_str());
            temporary_.clear();
            return false;
        }
        // The temporary name no longer exists, so nothing is left for close() to rename or remove.
        temporary_.clear();
    }
    placed_ = placement == Placement::AtOnce;
    descriptor_ = fd;
    path_ = path;
    // From here the buffer owns the descriptor; descriptor_ then serves as the mark that a file is
    // open.
    buffer_ = std::make_unique<__gnu_cxx::stdio_filebuf<char>>(fd, std::ios::out | std::ios::binary);
    rdbuf(buffer_.get());
    clear();
    return true;
}

void ReplacingFile::releaseBuffer() {
    // Detached before it is destroyed, so the stream does not point at a dead buffer.
    rdbuf(nullptr);
    buffer_.reset();
    descriptor_ = -1;
    setstate(std::ios::badbit);
}

bool ReplacingFile::close() {
    if (descriptor_ < 0) return false;
    flush();
    // Taken before releaseBuffer(), which sets badbit and would make each close look failed.
    // fail() also remembers errors from earlier writes, unless the caller cleared them.
    bool written = !fail();
    auto* file = static_cast<__gnu_cxx::stdio_filebuf<char>*>(buffer_.get());
    // The buffer owns the descriptor: closing it closes the file.
    if (file->close() == nullptr) written = false;
    releaseBuffer();
    // With AtOnce the file already has its final name, so there is no rename, and after a failure
    // the partial file stays there.
    if (placed_) {
        placed_ = false;
        return written;
    }
    // Renames only fully written content; otherwise the temporary file is removed and a file
    // already at the final name is left as it was.
    if (written && std::rename(temporary_.c_str(), path_.c_str()) == 0) {
        temporary_.clear();
        return true;
    }
    ::unlink(temporary_.c_str());
    temporary_.clear();
    return false;
}

} // namespace kez
