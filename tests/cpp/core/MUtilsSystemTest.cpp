/*
 * Exercises the kez::MUtils helpers that depend on the system (paths, stamps, build data, folders,
 * environment) and the kez functions that vet file names and replace files. Wall-clock results are
 * bracketed: the test reads the clock before and after the call and accepts what lies between.
 * File tests work in folders under the temp directory whose names carry the process id, so test
 * processes running side by side do not collide. Environment changes are process-wide and last
 * only for the scope of the guard that made them.
 */
#include "kez/time/MUtils.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "support/Expect.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

// The file's names, apart from those of the other files compiled with it in one batch.
namespace {
namespace m_utils_system_test {

namespace {

using kez::MUtils;
namespace fs = std::filesystem;

// Sets an environment variable for the scope of a test and puts the old value back.
class ScopedEnv {
public:
    // A null value means "unset the variable for this scope". The old text is copied before setenv
    // runs, because the pointer from getenv may stop being valid once the environment changes.
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value) ::setenv(name, value, 1);
        else ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old) ::setenv(m_name.c_str(), m_old->c_str(), 1);
        else ::unsetenv(m_name.c_str());
    }

private:
    std::string m_name;
    // Without a value the variable did not exist before, and the destructor unsets it again. A
    // variable that was set but empty is a different state and is restored as such.
    std::optional<std::string> m_old;
};

// Formats the current local time with a strftime pattern. The result must fit in 32 bytes with its
// terminator: the longest pattern used here, "%Y%m%d%H%M%S", needs 14 characters. If it did not
// fit, strftime would return 0 and the string would be empty.
std::string today(const char* format) {
    // The same clock as the stamps: time() may lag system_clock by a few milliseconds on Linux,
    // so near a second boundary a stamp could read one second later than a time() taken after it.
    std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char buffer[32];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, format, &local));
}

struct PathCase {
    std::string path;
    bool valid;
};

class IsValidPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(IsValidPathTest, MatchesEitherPattern) {
    EXPECT_EQ(MUtils::isValidPath(GetParam().path), GetParam().valid) << GetParam().path;
}

// Backslashes are doubled by C++ escaping, so the case written "C:\\a\\\\b" is the text C:\a\\b.
// There the directory part takes a and the first backslash, the second backslash closes that part,
// and b is the final name.
INSTANTIATE_TEST_SUITE_P(
    Paths, IsValidPathTest,
    ::testing::Values(PathCase{"/data/x_1/run-2", true}, PathCase{"/data/", false}, PathCase{"data/x", false},
                      PathCase{"/a b", false}, PathCase{"/", false}, PathCase{"//a", false}, PathCase{"", false},
                      PathCase{"C:\\reports\\out.md", true}, PathCase{"C:\\", false}, PathCase{"C:\\a\\b?.md", false},
                      PathCase{"C:/reports/out.md", false}, PathCase{"c:\\x", true},
                      PathCase{"C:\\a\\\\b", true},     // a directory part may hold backslashes after its first char
                      PathCase{"C:\\\\a\\b", false},    // but may not start with one
                      PathCase{"C:\\a\nb\\c", false},   // '.' stops at a line break
                      PathCase{"C:\\ab\\c\nd", true},   // the final name may hold one
                      PathCase{"C:\\a?b\\c", true},     // only a part's first character is checked
                      PathCase{"C:\\?b\\c", false}, PathCase{"1:\\a", false}));

// The hand-written matcher agrees with the two patterns run through std::regex, on every text over a
// small alphabet that exercises each branch.
TEST(IsValidPath, AgreesWithTheRegularExpressions) {
    const std::regex slash("^/[\\w-]+(/[\\w-]+)*$");
    // The lookahead tests just the first character of a directory part, and the .+ after it takes
    // anything but a line break, further backslashes included. The final name is checked character
    // by character, but its class does not exclude a line break.
    const std::regex drive("^[A-Za-z]:\\\\(?:(?![<>:\\\"/\\\\|?*]).+\\\\)*[^<>:\\\"/\\\\|?*]+$");
    // Six characters in tails of length 0 to 6 give 1 + 6 + 36 + ... + 46656 = 55987 tails. Each
    // is tried with three beginnings, which makes 167961 texts.
    const std::string alphabet = "a/\\?\n-";
    std::vector<std::string> tails{""};
    for (int length = 1; length <= 6; ++length) {
        std::vector<std::string> next;
        for (const auto& t : tails) {
            // The vector keeps the tails of all lengths so far, so only those of the previous
            // length are extended. Extending the shorter ones again would add duplicates.
            if (static_cast<int>(t.size()) != length - 1) continue;
            for (char c : alphabet) next.push_back(t + c);
        }
        // The new tails are gathered in a second vector first, since growing the first one inside
        // the range-for would invalidate its iterators.
        tails.insert(tails.end(), next.begin(), next.end());
    }
    for (const auto& tail : tails) {
        for (const std::string& text : {"/" + tail, "C:\\" + tail, tail}) {
            const bool expected = std::regex_match(text, slash) || std::regex_match(text, drive);
            ASSERT_EQ(MUtils::isValidPath(text), expected) << '"' << text << '"';
        }
    }
}

// A matcher that recursed once per character would need a million nested calls here. The second
// text is refused because a backslash follows the drive prefix directly, and neither a directory
// part nor the final name may start with one.
TEST(IsValidPath, LongTextsDoNotExhaustTheStack) {
    EXPECT_TRUE(MUtils::isValidPath("/" + std::string(1000000, 'a')));
    EXPECT_FALSE(MUtils::isValidPath("C:\\" + std::string(1000000, '\\')));
}

// Both kinds of separator count, and the last one wins whichever it is: a\b/c is cut after the
// slash, not after the backslash.
TEST(DirectoryOf, KeepsTheLastSeparator) {
    EXPECT_EQ(MUtils::directoryOf("out/reports/run.md"), "out/reports/");
    EXPECT_EQ(MUtils::directoryOf("run.md"), "");
    EXPECT_EQ(MUtils::directoryOf("C:\\a\\b"), "C:\\a\\");
    EXPECT_EQ(MUtils::directoryOf("a\\b/c"), "a\\b/");
}

// The date is glued straight onto the given text, so "data" on 15 January 2024 would give
// data20240115/, while a prefix ending in a slash gives a subfolder. Either date is accepted
// because midnight may pass between the two readings.
TEST(DatedDirectory, AppendsTodayWithoutInsertingASeparator) {
    const std::string before = today("%Y%m%d");
    const std::string withSlash = MUtils::getDatedDirectory("data/vAdovaz/");
    const std::string bare = MUtils::getDatedDirectory("data");
    const std::string after = today("%Y%m%d");
    EXPECT_TRUE(withSlash == "data/vAdovaz/" + before + "/" || withSlash == "data/vAdovaz/" + after + "/") << withSlash;
    EXPECT_TRUE(bare == "data" + before + "/" || bare == "data" + after + "/") << bare;
}

TEST(TimeStamp, HasTheDocumentedFormAndACountingSuffix) {
    const std::regex form("^(\\d{14})_(\\d{3})-(\\d+)$");
    const std::string before = today("%Y%m%d%H%M%S");
    const std::string first = MUtils::getTimeStamp();
    const std::string second = MUtils::getTimeStamp();
    const std::string after = today("%Y%m%d%H%M%S");
    std::smatch a, b;
    ASSERT_TRUE(std::regex_match(first, a, form)) << first;
    ASSERT_TRUE(std::regex_match(second, b, form)) << second;
    // Holds only while no other thread asks for a stamp between the two calls, as the number is
    // counted across threads.
    EXPECT_EQ(std::stoull(b[3]), std::stoull(a[3]) + 1);
    // Local wall-clock seconds: fixed-width digits compare like the times they spell.
    EXPECT_LE(before, a[1].str());
    EXPECT_LE(b[1].str(), after);
    EXPECT_NE(first, second);
}

// Eight threads take 2000 stamps each, and the 16000 numbers must be distinct and without a gap.
TEST(TimeStamp, EveryCallFromManyThreadsGetsItsOwnNumber) {
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    std::vector<std::vector<std::string>> stamps(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        // The thread number is captured by value, since the loop goes on changing it. No lock is
        // needed: each worker appends only to its own inner vector, and the outer one has its full
        // size before the first thread starts.
        workers.emplace_back([&stamps, t] {
            for (int i = 0; i < perThread; ++i) stamps[t].push_back(MUtils::getTimeStamp());
        });
    }
    // Joining makes the workers' writes visible to this thread, so the stamps may be read only
    // after it.
    for (auto& w : workers) w.join();
    std::set<unsigned long long> counters;
    for (const auto& list : stamps) {
        for (const auto& s : list) counters.insert(std::stoull(s.substr(s.rfind('-') + 1)));
    }
    // The set drops repeats, so any number handed out twice makes it smaller than 16000. Stopping
    // here on failure also keeps the next line from dereferencing the ends of an empty set.
    ASSERT_EQ(counters.size(), static_cast<std::size_t>(threads * perThread));
    // Distinct numbers whose span equals their count leave no hole: 16000 numbers from n to n +
    // 15999.
    EXPECT_EQ(*counters.rbegin() - *counters.begin() + 1, static_cast<unsigned long long>(threads * perThread));
}

TEST(BuildTime, IsStableAndCarriesTheBuildDate) {
    const std::string stamp = MUtils::getBuildTime();
    EXPECT_EQ(MUtils::getBuildTime(), stamp);
    EXPECT_TRUE(std::regex_match(MUtils::buildDate(), std::regex("^20\\d\\d-(0[1-9]|1[0-2])-[0-3]\\d$")))
        << MUtils::buildDate();
    // The time starts at offset 21: ten characters of prefix with its underscore, ten of date and
    // one more underscore. It is cut from the stamp itself, so this line proves the layout around
    // it and the next one proves that the cut really is a time.
    EXPECT_EQ(stamp, "1.5.15103_" + MUtils::buildDate() + "_" + stamp.substr(21, 8) + "_Release");
    EXPECT_TRUE(std::regex_match(stamp.substr(21, 8), std::regex("^\\d\\d:\\d\\d:\\d\\d$"))) << stamp;
}

// The folder is that of the shared library, not of the running program, hence the last check
// against /proc/self/exe. The emptiness check must come first, because back() has no meaning on an
// empty string.
TEST(ModuleDirectory, IsTheFolderOfTheLibraryFile) {
    const std::string dir = MUtils::getModuleDirectory();
    ASSERT_FALSE(dir.empty());
    EXPECT_NE(dir.back(), '/');
    // The library is built into the python folder of the build tree, beside the module.
    EXPECT_EQ(fs::path(dir).filename(), "python") << dir;
    EXPECT_TRUE(fs::exists(fs::path(dir) / "libkez.so")) << dir;
    EXPECT_NE(fs::canonical("/proc/self/exe").parent_path().string(), dir);
}

// An absolute XDG_CACHE_HOME wins and loses its trailing slash. A relative one is ignored in
// favour of HOME plus /.cache, and a HOME of / does not yield a double slash. With neither usable,
// a kez::Error is raised whose what() names the function.
TEST(CacheDirectory, ComesFromXdgCacheHomeThenHome) {
    {
        ScopedEnv xdg("XDG_CACHE_HOME", "/var/tmp/xdg-cache/");
        EXPECT_EQ(MUtils::getCacheDirectory(), "/var/tmp/xdg-cache");
    }
    {
        ScopedEnv xdg("XDG_CACHE_HOME", "relative/cache");
        ScopedEnv home("HOME", "/home/someone");
        EXPECT_EQ(MUtils::getCacheDirectory(), "/home/someone/.cache");
    }
    {
        ScopedEnv xdg("XDG_CACHE_HOME", nullptr);
        ScopedEnv home("HOME", "/");
        EXPECT_EQ(MUtils::getCacheDirectory(), "/.cache");
    }
    {
        ScopedEnv xdg("XDG_CACHE_HOME", "");
        ScopedEnv home("HOME", nullptr);
        const kez::Error e = kez_test::errorOf([] { MUtils::getCacheDirectory(); });
        EXPECT_NE(e.message().find("XDG_CACHE_HOME"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("HOME"), std::string::npos) << e.message();
        EXPECT_NE(std::string(e.what()).find("kez::MUtils::getCacheDirectory"), std::string::npos) << e.what();
    }
}

class FileExistsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("kez-fileexists-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        // The temporary stream is destroyed at the end of the statement, which closes the file
        // before a test looks at it.
        std::ofstream(m_dir / "file.txt") << "x";
        // The target "gone" is never created, so the link exists while what it points to does not.
        fs::create_symlink(m_dir / "gone", m_dir / "dangling");
    }
    // remove_all deletes symbolic links themselves and does not follow them, so the dangling and
    // looping links do no harm here.
    void TearDown() override { fs::remove_all(m_dir); }
    fs::path m_dir;
};

// A dangling link counts as existing, so the last path component is looked at without following
// it. A path that runs through a regular file, file.txt/below, is reported as missing rather than
// raised as an error.
TEST_F(FileExistsTest, AnyKindCountsAndMissingDoesNot) {
    EXPECT_TRUE(MUtils::fileExists(m_dir.string()));
    EXPECT_TRUE(MUtils::fileExists((m_dir / "file.txt").string()));
    EXPECT_TRUE(MUtils::fileExists((m_dir / "dangling").string()));
    EXPECT_FALSE(MUtils::fileExists((m_dir / "missing").string()));
    EXPECT_FALSE(MUtils::fileExists((m_dir / "file.txt" / "below").string()));
    EXPECT_FALSE(MUtils::fileExists(""));
}

TEST_F(FileExistsTest, OtherStatusFailuresRaise) {
    // A loop of links cannot be resolved: that is neither "exists" nor "not found".
    fs::create_symlink(m_dir / "loop", m_dir / "loop");
    // The extra component x is what forces the loop to be resolved, since a link at the end of the
    // path is not followed.
    const std::string what =
        kez_test::thrownAs<fs::filesystem_error>([&] { MUtils::fileExists((m_dir / "loop" / "x").string()); });
    EXPECT_NE(what.find("exists"), std::string::npos) << what;
}

// ---- file names from callers, and files written beside their final name

class FileNamePartTest : public ::testing::TestWithParam<std::pair<std::string, bool>> {};

// The predicate and the throwing check must agree on each text. The exception text has to begin
// with the caller's own label, here "W.m: name".
TEST_P(FileNamePartTest, LeavesTheFolderOrNot) {
    const auto& [text, plain] = GetParam();
    EXPECT_EQ(kez::isPlainFileNamePart(text), plain) << text;
    if (plain) {
        EXPECT_NO_THROW(kez::checkFileNamePart(text, "W.m: name"));
    } else {
        try {
            kez::checkFileNamePart(text, "W.m: name");
            ADD_FAILURE() << "taken: " << text;
        } catch (const std::invalid_argument& e) {
            // Searching backwards from position 0 can only match at the start, so this is a
            // starts-with test.
            EXPECT_EQ(std::string(e.what()).rfind("W.m: name must be a plain file-name part", 0), 0u) << e.what();
        }
    }
}

// Refused are separators of both kinds, a colon, control characters and two dots in a row, even
// inside a name as in x..y. Single dots, spaces, hyphens and underscores pass. The text with the
// NUL needs its explicit length of 4, or the string would end at the NUL and become the acceptable
// "n".
INSTANTIATE_TEST_SUITE_P(
    Names, FileNamePartTest,
    ::testing::Values(std::make_pair(std::string("R7"), true), std::make_pair(std::string(""), true),
                      std::make_pair(std::string("a.b-c_d 1"), true), std::make_pair(std::string("../esc"), false),
                      std::make_pair(std::string("sub/../../up"), false), std::make_pair(std::string("/abs"), false),
                      std::make_pair(std::string("a\\b"), false), std::make_pair(std::string("x..y"), false),
                      std::make_pair(std::string("new\nline"), false), std::make_pair(std::string("n\0ul", 4), false),
                      std::make_pair(std::string("del\x7f"), false), std::make_pair(std::string("C:x"), false)));

TEST(ReplacingFile, ReplacesAPlantedLinkInsteadOfWritingThroughIt) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kez_replacing_" + std::to_string(::getpid()));
    // A failed ASSERT returns before the cleanup at the end, so a folder may be left from an
    // earlier run that had the same process id.
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    {
        // The inner scope closes the stream, so "keep" is on disk before the file is read back.
        std::ofstream outside(dir / "outside.txt");
        outside << "keep";
    }
    fs::create_symlink(dir / "outside.txt", dir / "in" / "report.md");
    // Had the write followed the link, outside.txt would now hold "new" and report.md would still
    // be a link.
    kez::writeFileReplacing((dir / "in" / "report.md").string(), "new");
    std::ifstream outside(dir / "outside.txt");
    std::string kept;
    outside >> kept;
    EXPECT_EQ(kept, "keep");
    EXPECT_FALSE(fs::is_symlink(dir / "in" / "report.md"));
    std::ifstream written(dir / "in" / "report.md");
    std::string text;
    written >> text;
    EXPECT_EQ(text, "new");
    // Piece by piece, and nothing left beside the file.
    kez::ReplacingFile file;
    ASSERT_TRUE(file.open((dir / "in" / "two.md").string()));
    file << "a" << 1;
    EXPECT_TRUE(file.close());
    // The two entries are report.md and two.md; a leftover temporary file would make three.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "in"), fs::directory_iterator()), 2);
    // A folder that does not exist: nothing opens, and the stream refuses writes.
    kez::ReplacingFile none;
    EXPECT_FALSE(none.open((dir / "missing" / "x.md").string()));
    none << "x";
    EXPECT_FALSE(static_cast<bool>(none));
    EXPECT_THROW(kez::writeFileReplacing((dir / "missing" / "x.md").string(), "x"), std::runtime_error);
    fs::remove_all(dir);
}

// Put in place at open, for a trace read while it grows: the planted link is gone before the first
// byte, what is flushed can be read under the final name, and nothing is left beside it.
TEST(ReplacingFile, AtOncePlacementReplacesTheLinkBeforeAnyWrite) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("kez_replacing_at_once_" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "in");
    std::ofstream(dir / "outside.txt") << "keep";
    fs::create_symlink(dir / "outside.txt", dir / "in" / "trace.md");
    // Opens the file afresh each time, so it sees what has reached the file and not what still
    // sits in the writer's buffer.
    const auto read = [](const fs::path& p) {
        std::ifstream in(p);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    {
        kez::ReplacingFile file;
        ASSERT_TRUE(file.open((dir / "in" / "trace.md").string(), kez::ReplacingFile::Placement::AtOnce));
        EXPECT_FALSE(fs::is_symlink(dir / "in" / "trace.md"));
        EXPECT_EQ(read(dir / "in" / "trace.md"), "");
        // Without the flush the line could stay in the stream's buffer and the reader would find
        // nothing yet. The second line is not flushed and is checked only after close().
        file << "line 1\n" << std::flush;
        EXPECT_EQ(read(dir / "in" / "trace.md"), "line 1\n");
        file << "line 2\n";
        EXPECT_TRUE(file.close());
    }
    EXPECT_EQ(read(dir / "in" / "trace.md"), "line 1\nline 2\n");
    EXPECT_EQ(read(dir / "outside.txt"), "keep");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "in"), fs::directory_iterator()), 1);
    // A folder that does not exist: nothing opens.
    kez::ReplacingFile none;
    EXPECT_FALSE(none.open((dir / "missing" / "x.md").string(), kez::ReplacingFile::Placement::AtOnce));
    fs::remove_all(dir);
}

} // namespace

}  // namespace m_utils_system_test
}  // namespace
