#pragma once
// Links planted under the names a writer will give its next file when it names it by a fresh time
// stamp (MUtilsSystem::getTimeStamp: "%Y%m%d%H%M%S_mmm-N"), for tests that a trace never writes
// through a link found under its own name.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <string>

#include "kez/core/MUtilsSystem.hpp"

namespace kezsupport {

// Plants in `folder` a link to `target` under "<stamp><suffix>" for every stamp the next few calls
// can take in the coming three seconds; returns how many links it planted. Single-threaded callers
// only: the stamp's counter is read from a call made here.
inline int plantStampLinks(const std::filesystem::path& folder, const std::string& suffix,
                           const std::filesystem::path& target) {
    const std::string probe = kez::MUtilsSystem::getTimeStamp();
    const unsigned long long next = std::stoull(probe.substr(probe.rfind('-') + 1)) + 1;
    const long long start = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::system_clock::now().time_since_epoch())
                                .count() -
                            1;
    int planted = 0;
    for (long long ms = start; ms < start + 3000; ++ms) {
        const std::time_t seconds = static_cast<std::time_t>(ms / 1000);
        std::tm local{};
        localtime_r(&seconds, &local);
        char head[32] = {};
        std::strftime(head, sizeof head, "%Y%m%d%H%M%S", &local);
        for (unsigned long long n = next; n < next + 3; ++n) {
            char tail[48];
            std::snprintf(tail, sizeof tail, "_%03lld-%llu", ms % 1000, n);
            std::filesystem::create_symlink(target, folder / (std::string(head) + tail + suffix));
            ++planted;
        }
    }
    return planted;
}

// Entries of `folder` that are not links.
inline int entriesOtherThanLinks(const std::filesystem::path& folder) {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (!e.is_symlink()) ++n;
    return n;
}

} // namespace kezsupport
