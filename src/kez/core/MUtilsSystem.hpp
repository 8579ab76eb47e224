#pragma once

#include <memory>
#include <ostream>
#include <streambuf>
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

// True when a caller's text can go into a file name without leading out of the folder: no '/', no
// '\\', no "..", no control character (NUL included) and no drive prefix ("C:").
bool isPlainFileNamePart(const std::string& text) noexcept;

// Throws std::invalid_argument "<argument> must be a plain file-name part (no '/', '\\', '..', control
// characters or absolute path), got <text>" unless isPlainFileNamePart(text).
void checkFileNamePart(const std::string& text, const std::string& argument);

// Writes a whole file: into a fresh temporary file beside `path` (created exclusively, so never through
// a link), then renamed over `path`. A link planted under the final name is replaced, not followed,
// and no reader sees half a file. Throws std::runtime_error naming the file.
void writeFileReplacing(const std::string& path, const std::string& content);

// The same for a file written piece by piece: the pieces go to the temporary file, and close() renames
// it over the final name (the destructor closes an open file). Writing while not open fails the stream.
class ReplacingFile : public std::ostream {
public:
    ReplacingFile();
    ~ReplacingFile() override;
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // When the file takes its final name: OnClose at close(), so that no reader sees half a file;
    // AtOnce right after the still-empty temporary file is made (a planted link is replaced all the
    // same), for a trace that is read while it grows.
    enum class Placement { OnClose, AtOnce };

    // False (with nothing created) when the temporary file cannot be made in the folder of `path`, or
    // with AtOnce cannot be put in place.
    bool open(const std::string& path, Placement placement = Placement::OnClose);
    bool is_open() const { return descriptor_ >= 0; }
    // Flushes and renames; false when the content could not be written or put in place (the temporary
    // file is then removed).
    bool close();
    const std::string& path() const { return path_; }

private:
    void releaseBuffer();
    std::unique_ptr<std::streambuf> buffer_;
    std::string path_;
    std::string temporary_;
    int descriptor_ = -1;
    bool placed_ = false;
};

} // namespace kez
