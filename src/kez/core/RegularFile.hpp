#pragma once

#include <cstdint>
#include <istream>
#include <streambuf>
#include <string>

namespace kez {

// The outcome of readRegularFile.
enum class RegularFileRead { Ok, OpenFailed, NotRegular, TooLarge, ReadFailed };

// Reads the whole of a regular file into content, at most maxBytes. The file is opened without
// blocking and its type and size are asked of the open descriptor, so a FIFO, a device or a file
// that grows past the bound while it is read never holds the caller: they give NotRegular or
// TooLarge, and content is left as it was. Never throws for a file-system failure.
RegularFileRead readRegularFile(const std::string& path, std::uintmax_t maxBytes, std::string& content);

// The message of a failed readRegularFile: "cannot open <path>", "not a regular file: <path>",
// "file too large: <path>" or "cannot read <path>"; empty for Ok.
std::string regularFileReadMessage(RegularFileRead outcome, const std::string& path);

// A regular file read whole through readRegularFile and handed out as a stream for line readers.
// Until open succeeds the stream is empty and failed.
class RegularFileStream : public std::istream {
public:
    RegularFileStream();
    RegularFileStream(const RegularFileStream&) = delete;
    RegularFileStream& operator=(const RegularFileStream&) = delete;

    RegularFileRead open(const std::string& path, std::uintmax_t maxBytes);

private:
    struct Buffer : std::streambuf {
        void show(std::string& text) { setg(text.data(), text.data(), text.data() + text.size()); }
    };
    std::string m_text;
    Buffer m_buffer;
};

} // namespace kez
