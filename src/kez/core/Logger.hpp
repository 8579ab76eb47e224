#pragma once

#include <memory>
#include <string>

namespace spdlog {
class logger;
}

namespace kez {

// Level codes, the numbers of the logging library's levels.
namespace loglevel {
constexpr int trace = 0;
constexpr int debug = 1;
constexpr int info = 2;
constexpr int warn = 3;
constexpr int error = 4;
constexpr int critical = 5;
constexpr int off = 6;
} // namespace loglevel

// The process logger "combined_logger": asynchronous, one worker thread draining a queue of 8192
// messages (callers block while it is full), registered by name, with no sinks. Created on the first
// call, thread-safely; its level is read once from KEZ_LOGLEVEL at that moment.
std::shared_ptr<spdlog::logger> getLogger();

// Builds, configures and registers "combined_logger"; getLogger calls it once. A second call finds
// the name taken and raises the logging library's duplicate-name error.
std::shared_ptr<spdlog::logger> createCombinedLogger();

// The level KEZ_LOGLEVEL selects: nullptr (unset) gives debug; the names "trace", "debug", "info",
// "warning", "error", "critical", "off", "warn" and "err" are matched exactly, with case; any other
// text, the empty one included, gives off.
int logLevelFromText(const char* value);

// The process logger's current level code.
int getLogLevel();

// True when the process logger accepts messages of the level: lets callers skip composing a text.
bool shouldLog(int level);

// The logger registered under the name in the logging library's registry, or null.
std::shared_ptr<spdlog::logger> findRegisteredLogger(const std::string& name);

// Log a finished text through the process logger (braces are not format fields). These never throw:
// should the logger fail, the text goes to the standard error stream.
void logMessage(int level, const std::string& text) noexcept;
inline void logTrace(const std::string& text) noexcept { logMessage(loglevel::trace, text); }
inline void logDebug(const std::string& text) noexcept { logMessage(loglevel::debug, text); }
inline void logInfo(const std::string& text) noexcept { logMessage(loglevel::info, text); }
inline void logWarn(const std::string& text) noexcept { logMessage(loglevel::warn, text); }
inline void logError(const std::string& text) noexcept { logMessage(loglevel::error, text); }
inline void logCritical(const std::string& text) noexcept { logMessage(loglevel::critical, text); }

// Makes sure the directory that is to hold the log file exists, creating missing parents. A path
// without a directory part needs nothing. Failures throw std::runtime_error naming the path.
void createLogDirectory(const std::string& logFilePath);

// A synchronous logger (not registered) that appends to the file, creating its directory, with the
// process logger's pattern. Failures to write or flush are raised to the caller of the log call
// rather than printed, so that a Logger built on it can fall back.
std::shared_ptr<spdlog::logger> createFileLogger(const std::string& name, const std::string& logFilePath);

// A configurable logger with its own minimum level. Should its logger fail, it writes through a
// one-call synchronous logger "sync_fallback" to the console and/or the log file, and with neither
// to the standard error stream.
class Logger {
public:
    // Logs to the colour console (standard output) when `console` is set and appends to
    // `logFilePath` when it is not empty; with neither, messages reach no output. Throws when the
    // file's directory cannot be created or the file cannot be opened for appending.
    explicit Logger(int level = loglevel::info, bool console = true, const std::string& logFilePath = {});
    // Logs through the given logger; the console switch and the path serve only the fallback.
    Logger(std::shared_ptr<spdlog::logger> logger, int level, bool console, const std::string& logFilePath);

    // Logs "[tag] message" (the message alone for an empty tag) when `level` is not below the
    // logger's level. Debug messages are flushed at once.
    void log(int level, const std::string& tag, const std::string& message) const;
    void warn(const std::string& tag, const std::string& message) const;

    int level() const noexcept { return m_level; }
    bool console() const noexcept { return m_console; }
    const std::string& logFilePath() const noexcept { return m_logFilePath; }

private:
    void logThroughFallback(int mappedLevel, const std::string& text) const;

    std::shared_ptr<spdlog::logger> m_logger;
    std::string m_logFilePath;
    int m_level;
    bool m_console;
};

} // namespace kez
