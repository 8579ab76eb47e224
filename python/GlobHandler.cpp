#include "GlobHandler.hpp"

#include <cstring>
#include <memory>
#include <stdexcept>

namespace kez {

namespace {

struct Rings {
    int nextSmall = 0;
    int nextLarge = 0;
    char small[GlobHandler::kSlots][GlobHandler::kSmallCapacity];
    char large[GlobHandler::kSlots][GlobHandler::kLargeCapacity];
};

// The rings live on the heap (1.1 MiB is too much for a thread's static TLS block) and go with
// their thread.
Rings& threadRings() {
    thread_local std::unique_ptr<Rings> rings;
    if (!rings) rings.reset(new Rings);
    return *rings;
}

template <std::size_t Capacity>
char* take(int& next, char (&slots)[GlobHandler::kSlots][Capacity]) {
    char* slot = slots[next];
    next = (next + 1) % static_cast<int>(GlobHandler::kSlots);
    slot[0] = '\0';
    return slot;
}

char* fill(char* slot, std::size_t capacity, const std::string& text, const char* operation) {
    const std::size_t need = text.size() + 1;
    if (capacity < need)
        throw std::runtime_error(std::string(operation) + ": buffer overflow, need " + std::to_string(need) +
                                 " bytes, capacity " + std::to_string(capacity));
    std::memcpy(slot, text.c_str(), need);
    return slot;
}

} // namespace

GlobHandler& GlobHandler::instance() {
    static GlobHandler* const handler = new GlobHandler;
    return *handler;
}

char* GlobHandler::nextSlot10k() {
    Rings& r = threadRings();
    return take(r.nextLarge, r.large);
}

char* GlobHandler::nextSlot2k() {
    Rings& r = threadRings();
    return take(r.nextSmall, r.small);
}

char* GlobHandler::fillStr10k(const std::string& text) {
    return fill(nextSlot10k(), kLargeCapacity, text, "GlobHandler::fillStr10k");
}

char* GlobHandler::fillStr2k(const std::string& text) {
    return fill(nextSlot2k(), kSmallCapacity, text, "GlobHandler::fillStr2k");
}

} // namespace kez
