/*
 * Loads a bounded regular file into memory and can present the result as an input stream. Opening,
 * checking and reading all use one descriptor, so the file checked is the file read even if the
 * path is replaced meanwhile. RegularFileStream keeps the text itself, and its buffer only points
 * into it.
 */
#include "kez/core/RegularFile.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace kez {

RegularFileRead readRegularFile(const std::string& path, std::uintmax_t maxBytes, std::string& content) {
    // Without O_NONBLOCK a FIFO would hold the open until a writer came.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return RegularFileRead::OpenFailed;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return RegularFileRead::ReadFailed;
    if (!S_ISREG(info.st_mode)) return RegularFileRead::NotRegular;
    if (info.st_size < 0 || static_cast<std::uintmax_t>(info.st_size) > maxBytes) return RegularFileRead::TooLarge;
    std::string text;
    text.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before it transferred data, so asking again loses
            // nothing.
            if (errno == EINTR) continue;
            return RegularFileRead::ReadFailed;
        }
        if (n == 0) break;
        // A file that grows while it is read stops at the bound all the same.
        if (text.size() + static_cast<std::uintmax_t>(n) > maxBytes) return RegularFileRead::TooLarge;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    content = std::move(text);
    return RegularFileRead::Ok;
}

std::string regularFileReadMessage(RegularFileRead outcome, const std::string& path) {
    switch (outcome) {
    case RegularFileRead::Ok: return std::string();
    case RegularFileRead::OpenFailed: return "cannot open " + path;
    case RegularFileRead::NotRegular: return "not a regular file: " + path;
    case RegularFileRead::TooLarge: return "file too large: " + path;
    case RegularFileRead::ReadFailed: break;
    }
    return "cannot read " + path;
}

RegularFileStream::RegularFileStream() : std::istream(nullptr) {
    // The base is constructed before m_buffer, so the buffer can only be attached here. rdbuf also
    // clears the stream state, which is why failbit is set after it.
    rdbuf(&m_buffer);
    setstate(std::ios::failbit);
}

RegularFileRead RegularFileStream::open(const std::string& path, std::uintmax_t maxBytes) {
    const RegularFileRead outcome = readRegularFile(path, maxBytes, m_text);
    if (outcome != RegularFileRead::Ok) {
        setstate(std::ios::failbit);
        return outcome;
    }
    // A successful read may have moved m_text to new storage, so the buffer's pointers must be set
    // again before clear makes the stream readable.
    m_buffer.show(m_text);
    clear();
    return outcome;
}

} // namespace kez
