/*
 * Tests logging in three parts: how a level text becomes a number, the one process-wide logger
 * with its queue and worker thread, and Logger objects that write to a file and fall back to
 * another output when writing fails. The process logger is shared by the tests of this program, so
 * a test that changes its sinks or level has to put them back, and the level taken from the
 * environment is tested in child processes. The file tests each use a directory of their own and
 * provoke write failures with /dev/full.
 */
#include "kez/core/Logger.hpp"
#include "support/Expect.hpp"
#include "support/ProcessLogCapture.hpp"

#include <gtest/gtest.h>

#include <spdlog/async.h>
#include <spdlog/async_logger.h>
#include <spdlog/sinks/base_sink.h>
#include <spdlog/spdlog.h>

#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <numeric>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace logger_test {

namespace {

namespace fs = std::filesystem;
using kez::Logger;
namespace loglevel = kez::loglevel;

struct LevelCase {
    const char* value; // nullptr: unset
    // The codes run from 0 for trace to 6 for off.
    int level;
};

class LogLevelFromTextTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(LogLevelFromTextTest, NamesMatchExactlyAndAnythingElseIsOff) {
    // Unset and unrecognised differ: a null pointer gives 1, which is debug, while an unknown
    // name, even an empty one, gives 6 and so turns logging off.
    EXPECT_EQ(kez::logLevelFromText(GetParam().value), GetParam().level)
        << (GetParam().value ? GetParam().value : "(unset)");
}

// Capitals and stray blanks make a name unknown: "Warning" and "info " give 6, whereas "warn" and
// "err" are accepted short forms.
INSTANTIATE_TEST_SUITE_P(
    Values, LogLevelFromTextTest,
    ::testing::Values(LevelCase{nullptr, 1}, LevelCase{"trace", 0}, LevelCase{"debug", 1}, LevelCase{"info", 2},
                      LevelCase{"warning", 3}, LevelCase{"warn", 3}, LevelCase{"error", 4}, LevelCase{"err", 4},
                      LevelCase{"critical", 5}, LevelCase{"off", 6}, LevelCase{"Warning", 6}, LevelCase{"ERROR", 6},
                      LevelCase{"verbose", 6}, LevelCase{"", 6}, LevelCase{" info", 6}, LevelCase{"info ", 6}));

// The process logger reads KEZ_LOGLEVEL once, when it is created, so each case runs in a fresh process.
class ProcessLoggerLevelTest : public ::testing::TestWithParam<LevelCase> {};

TEST_P(ProcessLoggerLevelTest, IsTakenFromTheEnvironmentAtCreation) {
    // "threadsafe" runs the statement in a freshly started copy of this program, before any logger exists.
    const std::string previousStyle = GTEST_FLAG_GET(death_test_style);
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const LevelCase c = GetParam();
    // The child reports through its exit code: 0 if both readings match, otherwise 10 plus the
    // first level read, so 16 means that 6 came back. _Exit ends the child at once, without
    // running destructors or exit handlers.
    EXPECT_EXIT(
        {
            if (c.value) ::setenv("KEZ_LOGLEVEL", c.value, 1);
            else ::unsetenv("KEZ_LOGLEVEL");
            const int level = kez::getLogLevel();
            ::setenv("KEZ_LOGLEVEL", "trace", 1); // later changes have no effect
            std::_Exit(level == c.level && kez::getLogLevel() == c.level ? 0 : 10 + level);
        },
        ::testing::ExitedWithCode(0), "");
    // The flag belongs to the whole program, so leaving it changed would affect later death tests.
    GTEST_FLAG_SET(death_test_style, previousStyle);
}

INSTANTIATE_TEST_SUITE_P(Values, ProcessLoggerLevelTest,
                         ::testing::Values(LevelCase{nullptr, 1}, LevelCase{"warn", 3}, LevelCase{"err", 4},
                                           LevelCase{"Warning", 6}));

TEST(ProcessLogger, ConcurrentFirstCallsShareOneRegisteredLogger) {
    // Sized before the threads start, so each thread writes an element of its own and no lock is
    // needed.
    std::vector<std::shared_ptr<spdlog::logger>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = kez::getLogger(); });
    }
    for (auto& t : threads) t.join();
    // Eight null pointers would also equal each other, so this is ruled out first.
    ASSERT_NE(seen[0], nullptr);
    for (const auto& logger : seen) EXPECT_EQ(logger, seen[0]);
    EXPECT_EQ(kez::findRegisteredLogger("combined_logger"), seen[0]);
}

// A second creation is refused by the registry before it can replace the thread pool that the
// registered logger holds only weakly; had the pool gone, logging would report an error on stderr.
TEST(ProcessLogger, SecondCreationFailsAndLeavesTheLoggerWorking) {
    // Makes sure that the first creation has happened, also when this test runs alone.
    const auto logger = kez::getLogger();
    EXPECT_ANY_THROW(kez::createCombinedLogger());
    EXPECT_EQ(kez::findRegisteredLogger("combined_logger"), logger);
    ::testing::internal::CaptureStderr();
    kez::logCritical("still queued after a refused second creation");
    const std::string errors = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(errors, "");
}

// Records, on the process logger's worker thread, the numbers of the "thread <t> message <i>"
// texts it is given, per thread.
class RecordingSink : public spdlog::sinks::base_sink<std::mutex> {
public:
    // One list per writing thread, so the valid thread numbers are 0 to threads - 1.
    explicit RecordingSink(int threads) : seen(threads) {}
    std::vector<std::vector<int>> seen;
    std::vector<std::string> others;

protected:
    // base_sink holds its mutex around this call, so the lists need no lock of their own here.
    void sink_it_(const spdlog::details::log_msg& msg) override {
        // The payload is a view without a promised terminating zero, which sscanf needs.
        const std::string text(msg.payload.data(), msg.payload.size());
        int t = -1;
        int i = -1;
        char rest = 0;
        // The extra %c catches anything after the number: "thread 1 message 5" fills two values,
        // "thread 1 message 5x" three, and the latter goes to others.
        if (std::sscanf(text.c_str(), "thread %d message %d%c", &t, &i, &rest) == 2 && t >= 0 &&
            t < static_cast<int>(seen.size())) {
            seen[t].push_back(i);
        } else {
            others.push_back(text);
        }
    }
    void flush_() override {}
};

using kez::testsupport::LoggingWorkerHold;

TEST(ProcessLogger, EveryMessageFromManyThreadsArrivesOnceInItsThreadsOrder) {
    // 40000 messages through a queue of 8192 places: the callers block in turn while it is full.
    constexpr int kThreads = 4;
    constexpr int kMessages = 10000;
    const auto logger = kez::getLogger();
    const auto recorder = std::make_shared<RecordingSink>(kThreads);
    const auto previousLevel = logger->level();
    {
        // spdlog's worker walks the sinks without a lock, so they are changed only while it is
        // held. The hold must end with this block: with the worker still held, the queue would
        // fill up and the sending threads would block.
        LoggingWorkerHold hold;
        logger->sinks().push_back(recorder);
        logger->set_level(spdlog::level::trace); // every level code then passes
    }
    ::testing::internal::CaptureStderr();
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            // i % 7 runs through the level codes 0 to 6, so message 13 goes out with code 6.
            for (int i = 0; i < kMessages; ++i)
                kez::logMessage(i % 7, "thread " + std::to_string(t) + " message " + std::to_string(i));
        });
    }
    for (auto& th : threads) th.join();
    const std::string errors = ::testing::internal::GetCapturedStderr();
    std::vector<std::vector<int>> seen;
    std::vector<std::string> others;
    {
        LoggingWorkerHold hold; // the worker has handled every message sent above
        auto& sinks = logger->sinks();
        // Without this the recorder would stay attached to the shared logger and collect the
        // messages of later tests.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), recorder), sinks.end());
        logger->set_level(previousLevel);
        // Copied while the worker is held, so that nothing is added during the copy.
        seen = recorder->seen;
        others = recorder->others;
    }
    EXPECT_EQ(errors, "") << "no message may fall back to the standard error stream";
    // Comparing with 0 to 9999 in order shows a lost, a doubled and a misplaced message alike.
    std::vector<int> expected(kMessages);
    std::iota(expected.begin(), expected.end(), 0);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << "thread " << t;
    // The operands after << are evaluated only on failure, so front() is not called on an empty
    // list.
    EXPECT_TRUE(others.empty()) << others.size() << " messages from elsewhere, first: " << others.front();
}

// A file that is missing gives an empty list and no error; the callers notice it by checking the
// number of lines.
std::vector<std::string> readLines(const fs::path& file) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Pattern for the start of a line: date and time with milliseconds in brackets, then one blank.
const std::string kStamp = "\\[\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}\\] ";

class LoggerFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test's name keep programs and tests that run at the same time
        // apart.
        m_dir = fs::temp_directory_path() / ("kez-logger-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Removes leftovers but does not create the directory, so a test can see whether the
        // logger does.
        fs::remove_all(m_dir);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // A logger of the logging library whose flush always fails, so that debug messages fail.
    static std::shared_ptr<spdlog::logger> failingLogger() { return kez::createFileLogger("failing", "/dev/full"); }
    // On Linux this device can be opened, but writing to it fails as on a full disk. Tests that
    // need it are skipped where it does not exist.
    static bool haveDevFull() { return fs::exists("/dev/full"); }

    fs::path m_dir;
};

TEST_F(LoggerFileTest, WritesTaggedMessagesAtOrAboveItsLevel) {
    const fs::path file = m_dir / "sub" / "run.log";
    {
        // The block destroys the logger before the file is read.
        Logger logger(loglevel::warn, false, file.string());
        EXPECT_TRUE(fs::is_directory(m_dir / "sub"));
        logger.log(loglevel::info, "Tag", "below the level");
        // The braces must arrive as written, which shows that the message is not used as a format
        // string.
        logger.warn("MarketDataSnapshot", "fee {} missing");
        logger.log(loglevel::error, "", "no tag");
        // Code 9 passes the warn threshold of 3, although the line is then marked info, a level
        // that is dropped above.
        logger.log(9, "X", "unknown codes log as info");
    }
    const auto lines = readLines(file);
    // Stops the test on a wrong count, because the lines are indexed next.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(kStamp + "\\[warning\\] \\[MarketDataSnapshot\\] fee \\{\\} missing")))
        << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kStamp + "\\[error\\] no tag"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(kStamp + "\\[info\\] \\[X\\] unknown codes log as info"))) << lines[2];
}

TEST_F(LoggerFileTest, FailureWithoutConsoleOrFileGoesToStandardError) {
    if (!haveDevFull()) GTEST_SKIP() << "needs /dev/full";
    Logger logger(failingLogger(), loglevel::debug, false, "");
    ::testing::internal::CaptureStderr();
    EXPECT_NO_THROW(logger.log(loglevel::debug, "T", "lost {} message"));
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Tag and message alone reach the error stream, without time or level.
    EXPECT_EQ(err, "[T] lost {} message\n");
}

TEST_F(LoggerFileTest, FailureFallsBackToTheLogFileAndAppends) {
    if (!haveDevFull()) GTEST_SKIP() << "needs /dev/full";
    const fs::path file = m_dir / "a" / "b" / "fallback.log";
    Logger logger(failingLogger(), loglevel::trace, false, file.string());
    logger.log(loglevel::debug, "T", "first");
    // The second failure must add to the file and not replace it; with an empty tag no brackets
    // appear for it.
    logger.log(loglevel::debug, "", "second");
    const auto lines = readLines(file);
    ASSERT_EQ(lines.size(), 2u);
    // The fallback's pattern has no blank between the level and the message.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(kStamp + "\\[debug\\]\\[T\\] first"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(kStamp + "\\[debug\\]second"))) << lines[1];
}

TEST_F(LoggerFileTest, FallbackThatCannotCreateItsDirectoryRaises) {
    if (!haveDevFull()) GTEST_SKIP() << "needs /dev/full";
    // SetUp leaves this directory absent, and the next line writes into it.
    fs::create_directories(m_dir);
    // A regular file stands where the log path needs a directory, so plain/logs cannot be created.
    std::ofstream(m_dir / "plain") << "x";
    const std::string path = (m_dir / "plain" / "logs" / "x.log").string();
    Logger logger(failingLogger(), loglevel::debug, false, path);
    const std::string what = kez_test::thrownAs<std::runtime_error>([&] { logger.log(loglevel::debug, "T", "m"); });
    // Only the start is compared, because the wording after the dash depends on the system.
    EXPECT_EQ(what.rfind("Filesystem error creating log directory for: " + path + " - ", 0), 0u) << what;
}

TEST_F(LoggerFileTest, LogDirectoryIsCreatedOnlyWhenThePathHasOne) {
    const fs::path before = fs::current_path();
    // A bare file name has no directory part, so nothing may be created and nothing raised.
    EXPECT_NO_THROW(kez::createLogDirectory("bare-name-" + std::to_string(::getpid()) + ".log"));
    EXPECT_FALSE(fs::exists("bare-name-" + std::to_string(::getpid()) + ".log"));
    EXPECT_EQ(fs::current_path(), before);
    // Creates both missing levels, x and y, but not the log file itself.
    kez::createLogDirectory((m_dir / "x" / "y" / "z.log").string());
    EXPECT_TRUE(fs::is_directory(m_dir / "x" / "y"));
    EXPECT_FALSE(fs::exists(m_dir / "x" / "y" / "z.log"));
}

} // namespace

}  // namespace logger_test
}  // namespace
