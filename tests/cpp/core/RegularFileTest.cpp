/*
 * Checks that a file gives the same outcome whether it is read whole into a string or opened as a
 * stream, both with a limit of 64 bytes. Each test builds its inputs in a temporary folder that is
 * removed when the test ends. An accepted file must come back byte for byte, and a refused one
 * must leave the caller's string as it was.
 */
#include "kez/core/RegularFile.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using kez::RegularFileRead;

// The process id keeps test processes that run at once apart; tests in one process use the same
// path in turn. Removal takes an error_code so that a failed clean-up does not throw out of the
// destructor.
struct Folder {
    fs::path path = fs::temp_directory_path() / ("kez_regular_" + std::to_string(::getpid()));
    Folder() { fs::create_directories(path); }
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
};

TEST(RegularFile, ReadsARegularFileWhole) {
    Folder folder;
    const fs::path file = folder.path / "a.csv";
    std::ofstream(file, std::ios::binary) << "a,b\r\n1,2\n";
    std::string text = "old";
    EXPECT_EQ(kez::readRegularFile(file.string(), 64, text), RegularFileRead::Ok);
    EXPECT_EQ(text, "a,b\r\n1,2\n");
    kez::RegularFileStream in;
    EXPECT_FALSE(in.good());
    ASSERT_EQ(in.open(file.string(), 64), RegularFileRead::Ok);
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    // Bytes arrive untranslated: the carriage return stays, and getline drops just the newline.
    EXPECT_EQ(line, "a,b\r");
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_EQ(line, "1,2");
    // The final newline ends the second line and starts no third.
    EXPECT_FALSE(std::getline(in, line));
}

// Each of these would block the caller or fill its memory when opened as a plain stream.
TEST(RegularFile, RefusesWhatIsNoRegularFileOrTooLarge) {
    Folder folder;
    const fs::path fifo = folder.path / "fifo", device = folder.path / "zero", big = folder.path / "big",
                   missing = folder.path / "missing";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", device);
    // One byte over the limit of 64.
    std::ofstream(big) << std::string(65, 'x');
    struct Case {
        fs::path path;
        RegularFileRead outcome;
        const char* message;
    };
    for (const Case& c : {Case{fifo, RegularFileRead::NotRegular, "not a regular file: "},
                          Case{device, RegularFileRead::NotRegular, "not a regular file: "},
                          Case{folder.path, RegularFileRead::NotRegular, "not a regular file: "},
                          Case{big, RegularFileRead::TooLarge, "file too large: "},
                          Case{missing, RegularFileRead::OpenFailed, "cannot open "}}) {
        std::string text = "kept";
        EXPECT_EQ(kez::readRegularFile(c.path.string(), 64, text), c.outcome) << c.path;
        EXPECT_EQ(text, "kept") << c.path;
        EXPECT_EQ(kez::regularFileReadMessage(c.outcome, c.path.string()), c.message + c.path.string());
        kez::RegularFileStream in;
        EXPECT_EQ(in.open(c.path.string(), 64), c.outcome);
        std::string line;
        EXPECT_FALSE(std::getline(in, line)) << c.path;
    }
}

} // namespace
