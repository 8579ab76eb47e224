/*
 * Supplies today's date from one process-wide replaceable clock, which setPositionClock writes and
 * positionToday reads on each call.
 */
#include "kez/metrics/framework/PositionClock.hpp"

#include <stdexcept>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace position_clock {
std::function<Date()>& clockOverride() {
    static std::function<Date()> clock;
    return clock;
}
} // namespace position_clock
} // namespace

Date positionToday() {
    const std::function<Date()>& clock = position_clock::clockOverride();
    if (clock) return clock();
    try {
        return Date::Today();
    } catch (const std::exception&) {
        throw;
    } catch (...) {
        // Anything thrown that is not a std::exception, such as a bare text, becomes one here, so
        // callers need a single handler for local clock failures.
        throw std::runtime_error("positionToday: reading the local clock failed");
    }
}

void setPositionClock(std::function<Date()> clock) { position_clock::clockOverride() = std::move(clock); }

} // namespace metrics
} // namespace kez
