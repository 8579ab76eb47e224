/*
 * Sets up spdlog loggers and writes messages through them, with a second route for when the
 * library fails. One process-wide asynchronous logger is built on first use and serves the free
 * functions, which hand any failure in logging to standard error. The Logger facade instead holds
 * its own synchronous logger or one given to it, filters by its own level code, and on a library
 * error rebuilds temporary sinks from its stored console flag and file path. Level codes pass
 * through a range check before they reach the library in either route.
 */
#include "kez/core/Logger.hpp"

#include "kez/core/Error.hpp"

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <stdexcept>
#include <vector>

namespace kez {

namespace {

namespace fs = std::filesystem;

// The two layouts differ by one blank: a warning tagged "db" reads "[warning] [db] text" normally
// and "[warning][db] text" through the fallback.
const char* const kPattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$] %v";
const char* const kFallbackPattern = "[%Y-%m-%d %H:%M:%S.%e] [%^%l%$]%v";

// A code outside trace to critical is treated as info, so the cast never yields a value the
// library has no level for.
spdlog::level::level_enum toLibraryLevel(int code) {
    return (code >= loglevel::trace && code <= loglevel::critical) ? static_cast<spdlog::level::level_enum>(code)
                                                                   : spdlog::level::info;
}

void usePattern(spdlog::logger& logger, const char* pattern) {
    logger.set_formatter(std::make_unique<spdlog::pattern_formatter>(pattern, spdlog::pattern_time_type::local));
}

// By default the logging library prints a failing sink's error and carries on; raising it instead
// lets the facade notice and fall back.
void raiseSinkErrors(spdlog::logger& logger) {
    logger.set_error_handler([](const std::string& message) { throw spdlog::spdlog_ex(message); });
}

void writeToStandardError(const std::string& text) noexcept {
    try {
        std::cerr << text << std::endl;
    } catch (...) {
        // A closed or broken standard error has nowhere left to report to.
    }
}

} // namespace

std::shared_ptr<spdlog::logger> createCombinedLogger() {
    // A second creation must fail before it replaces the thread pool, which the registered logger
    // holds only weakly: registering the existing logger again raises the duplicate-name error.
    if (const auto existing = spdlog::get("combined_logger")) spdlog::register_logger(existing);
    // One worker thread keeps queued messages in order; with the block policy below, a caller
    // waits when the 8192 slots are full instead of losing a message.
    spdlog::init_thread_pool(8192, 1);
    std::vector<spdlog::sink_ptr> noSinks;
    auto logger = std::make_shared<spdlog::async_logger>("combined_logger", noSinks.begin(), noSinks.end(),
                                                         spdlog::thread_pool(), spdlog::async_overflow_policy::block);
    usePattern(*logger, kPattern);
    // An unset variable arrives here as null, which logLevelFromText turns into debug. The direct
    // cast keeps "off" as off, where toLibraryLevel is meant for message levels.
    logger->set_level(static_cast<spdlog::level::level_enum>(logLevelFromText(std::getenv("KEZ_LOGLEVEL"))));
    spdlog::register_logger(logger);
    return logger;
}

// Names match exactly, including case: "warn" and "warning" both give warn, while "WARN", an empty
// text or any other unknown word falls through to off and silences the logger.
int logLevelFromText(const char* value) {
    if (value == nullptr) return loglevel::debug;
    static const struct {
        const char* name;
        int level;
    } names[] = {{"trace", loglevel::trace}, {"debug", loglevel::debug},     {"info", loglevel::info},
                 {"warning", loglevel::warn}, {"error", loglevel::error},    {"critical", loglevel::critical},
                 {"off", loglevel::off},      {"warn", loglevel::warn},      {"err", loglevel::error}};
    for (const auto& entry : names) {
        if (std::strcmp(value, entry.name) == 0) return entry.level;
    }
    return loglevel::off;
}

std::shared_ptr<spdlog::logger> getLogger() {
    // The static is initialised once even under concurrent first calls. If creation throws, it
    // stays unset and the next call tries again.
    static const std::shared_ptr<spdlog::logger> logger = createCombinedLogger();
    return logger;
}

int getLogLevel() { return static_cast<int>(getLogger()->level()); }

bool shouldLog(int level) { return getLogger()->should_log(toLibraryLevel(level)); }

// Finds only loggers in the library's registry, and gives null for others. Those built by
// createFileLogger or by the Logger constructor are not registered here.
std::shared_ptr<spdlog::logger> findRegisteredLogger(const std::string& name) { return spdlog::get(name); }

void logMessage(int level, const std::string& text) noexcept {
    try {
        // getLogger() sits inside the try because creating the logger can throw too, and this
        // function must not.
        getLogger()->log(toLibraryLevel(level), spdlog::string_view_t(text));
    } catch (...) {
        writeToStandardError(text);
    }
}

void createLogDirectory(const std::string& logFilePath) {
    const fs::path directory = fs::path(logFilePath).parent_path();
    // A bare name such as "run.log" has no parent path, so there is nothing to create;
    // "logs/a/run.log" creates "logs/a".
    if (directory.empty()) return;
    try {
        fs::create_directories(directory);
        // This throw is caught by the std::exception handler below, so the caller sees its text
        // wrapped in the message that names the log file.
        if (!fs::exists(directory)) throw std::runtime_error("Failed to create log directory: " + directory.string());
    } catch (const fs::filesystem_error& e) {
        throw std::runtime_error("Filesystem error creating log directory for: " + logFilePath + " - " + e.what());
    } catch (const std::exception& e) {
        throw std::runtime_error("Error creating log directory for: " + logFilePath + " - " + e.what());
    }
}

std::shared_ptr<spdlog::logger> createFileLogger(const std::string& name, const std::string& logFilePath) {
    createLogDirectory(logFilePath);
    // The false argument opens the file for appending, so earlier content survives.
    auto logger = std::make_shared<spdlog::logger>(
        name, std::make_shared<spdlog::sinks::basic_file_sink_mt>(logFilePath, false));
    usePattern(*logger, kPattern);
    logger->set_level(spdlog::level::trace);
    raiseSinkErrors(*logger);
    return logger;
}

Logger::Logger(int level, bool console, const std::string& logFilePath)
    : m_logFilePath(logFilePath), m_level(level), m_console(console) {
    std::vector<spdlog::sink_ptr> sinks;
    if (console) sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
    if (!logFilePath.empty()) {
        createLogDirectory(logFilePath);
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(logFilePath, false));
    }
    m_logger = std::make_shared<spdlog::logger>("kez_logger", sinks.begin(), sinks.end());
    // The formatter goes to the sinks the logger already holds, so this must follow their
    // creation.
    usePattern(*m_logger, kPattern);
    // The facade filters by its own level code; whatever passes it is written.
    m_logger->set_level(spdlog::level::trace);
    raiseSinkErrors(*m_logger);
}

// With a given logger, the console flag and path are not applied to it; they describe the sinks
// logThroughFallback builds. Its error handler is also left alone, so the fallback runs only if
// that logger lets an spdlog_ex out.
Logger::Logger(std::shared_ptr<spdlog::logger> logger, int level, bool console, const std::string& logFilePath)
    : m_logger(std::move(logger)), m_logFilePath(logFilePath), m_level(level), m_console(console) {
    // Tests the member, since the parameter has been moved from by now.
    KEZ_REQUIRE(m_logger, "no logger given");
}

void Logger::log(int level, const std::string& tag, const std::string& message) const {
    if (level < m_level) return;
    const std::string text = tag.empty() ? message : "[" + tag + "] " + message;
    const spdlog::level::level_enum mapped = toLibraryLevel(level);
    bool libraryFailed = false;
    try {
        // Passing a string view logs the text as it is, so braces in a message are not read as
        // format placeholders.
        m_logger->log(mapped, spdlog::string_view_t(text));
        // Debug messages are flushed at once; a flush that raises spdlog_ex also leads to the
        // fallback.
        if (mapped == spdlog::level::debug) m_logger->flush();
    } catch (const spdlog::spdlog_ex&) {
        libraryFailed = true;
    } catch (...) {
        writeToStandardError(text);
        return;
    }
    // Outside the handlers above: a failing fallback reaches the caller.
    if (libraryFailed) logThroughFallback(mapped, text);
}

void Logger::warn(const std::string& tag, const std::string& message) const { log(loglevel::warn, tag, message); }

// Builds its sinks anew for each failed message and keeps none of them, so the next message tries
// m_logger first again. The level given is already mapped, hence the plain cast below.
void Logger::logThroughFallback(int mappedLevel, const std::string& text) const {
    const spdlog::level::level_enum sinkLevel = toLibraryLevel(m_level);
    std::vector<spdlog::sink_ptr> sinks;
    if (m_console) {
        sinks.push_back(std::make_shared<spdlog::sinks::stdout_color_sink_mt>());
        sinks.back()->set_level(sinkLevel);
    }
    if (!m_logFilePath.empty()) {
        createLogDirectory(m_logFilePath);
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(m_logFilePath, false));
        sinks.back()->set_level(sinkLevel);
    }
    // Reached with neither console nor file configured, for example around a given logger;
    // standard error is then the last outlet.
    if (sinks.empty()) {
        writeToStandardError(text);
        return;
    }
    spdlog::logger fallback("sync_fallback", sinks.begin(), sinks.end());
    usePattern(fallback, kFallbackPattern);
    fallback.set_level(sinkLevel);
    fallback.log(static_cast<spdlog::level::level_enum>(mappedLevel), spdlog::string_view_t(text));
    fallback.flush();
}

} // namespace kez
