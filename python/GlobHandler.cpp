#include "GlobHandler.hpp"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace kez {

namespace {

template <std::size_t Capacity>
struct Ring {
    int next = 0;
    char slots[GlobHandler::kSlots][Capacity];
    // Storage of a text longer than its slot, owned by that slot until the ring reaches it again.
    std::unique_ptr<char[]> spill[GlobHandler::kSlots];

    // Takes the next slot; the text it held before (whichever storage) is no longer valid.
    std::size_t take() {
        const std::size_t i = static_cast<std::size_t>(next);
        next = (next + 1) % static_cast<int>(GlobHandler::kSlots);
        slots[i][0] = '\0';
        // Released at once, so that a thread holds at most its last 16 long texts.
        spill[i].reset();
        return i;
    }

    char* fill(const std::string& text, const char* operation) {
        const std::size_t i = take();
        const std::size_t need = text.size() + 1;
        char* target = slots[i];
        if (need > Capacity) {
            if (need > GlobHandler::kMaxTextBytes)
                throw std::runtime_error(std::string(operation) + ": buffer overflow, need " + std::to_string(need) +
                                         " bytes, capacity " + std::to_string(GlobHandler::kMaxTextBytes));
            spill[i].reset(new char[need]);
            target = spill[i].get();
        }
        std::memcpy(target, text.c_str(), need);
        return target;
    }
};

struct Rings {
    Ring<GlobHandler::kSmallCapacity> small;
    Ring<GlobHandler::kLargeCapacity> large;
};

// The rings live on the heap (1.1 MiB is too much for a thread's static TLS block) and go with
// their thread.
Rings& threadRings() {
    thread_local std::unique_ptr<Rings> rings;
    if (!rings) rings.reset(new Rings);
    return *rings;
}

} // namespace

GlobHandler& GlobHandler::instance() {
    static GlobHandler* const handler = new GlobHandler;
    return *handler;
}

char* GlobHandler::nextSlot10k() {
    auto& ring = threadRings().large;
    return ring.slots[ring.take()];
}

char* GlobHandler::nextSlot2k() {
    auto& ring = threadRings().small;
    return ring.slots[ring.take()];
}

char* GlobHandler::fillStr10k(const std::string& text) {
    return threadRings().large.fill(text, "GlobHandler::fillStr10k");
}

char* GlobHandler::fillStr2k(const std::string& text) {
    return threadRings().small.fill(text, "GlobHandler::fillStr2k");
}

} // namespace kez
