#pragma once

#include <cstddef>
#include <string>

namespace kez {

// Storage for C texts returned to Python. Each thread has two rings of 16 slots (64 KiB and 8 KiB);
// a returned text stays valid until its ring comes round to the same slot again in that thread,
// which is long enough for the binding to copy it into a Python string. A text that fits its slot
// costs no allocation and no lock. A longer one (the holidays of a busy centre, the dates of a long
// schedule) gets storage of its own behind the slot, kept until the ring reaches that slot again;
// only a text beyond kMaxTextBytes, which no calendar or schedule comes near, is refused.
class GlobHandler {
public:
    static constexpr std::size_t kSlots = 16;
    static constexpr std::size_t kLargeCapacity = 65536;
    static constexpr std::size_t kSmallCapacity = 8192;
    // The longest text (terminating zero included) that either ring hands out.
    static constexpr std::size_t kMaxTextBytes = std::size_t(4) << 20;

    static GlobHandler& instance();

    // A copy of the text in the next slot of the 64 KiB ring; std::runtime_error when it needs more
    // than kMaxTextBytes.
    char* fillStr10k(const std::string& text);
    // The same on the 8 KiB ring.
    char* fillStr2k(const std::string& text);

    // The next slot, holding the empty text; callers write at most the ring's slot capacity into it.
    char* nextSlot10k();
    char* nextSlot2k();

private:
    GlobHandler() = default;
};

} // namespace kez
