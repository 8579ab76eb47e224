#pragma once

#include <cstddef>
#include <cstdint>

// Plain records that the script Monte Carlo shares by layout between the host, the device kernels
// and the emulated device.

namespace kez {

// What a script event sees of one simulated path: the spot at the event date and the factor that
// an amount paid at that event is multiplied by (1 for an event fixed in the past). A plain record,
// so that the device interpreter reads the same layout.
struct EventState {
    double spot = 0.0;
    double discount = 0.0;
};

// The sample block of a pricing report: three row-major arrays of {pointer, row length, row count}.
// The GPU reporter keeps a second block with device pointers in the same layout, which is why its
// size is fixed.
struct ReportData {
    double* pricePaths = nullptr;
    std::int32_t pricePathLength = 0;
    std::int32_t pricePathRows = 0;
    double* eventSpots = nullptr;
    std::int32_t eventCount = 0;
    std::int32_t eventSpotRows = 0;
    double* variableValues = nullptr;
    std::int32_t variableCount = 0;
    std::int32_t variableRows = 0;
};
static_assert(sizeof(ReportData) == 48, "ReportData is shared with device code by layout");

// The scalars of one device pricing, copied whole into constant memory before the launch.
struct ScriptDeviceConstants {
    std::int32_t today = 0;          // serial day of the valuation date
    // Black-Scholes only: nonzero walks the calendar day by day, 0 steps from event to event (the
    // CPU model's choice for the same run). Kept in what would otherwise be padding.
    std::int32_t bsDailySteps = 1;
    double spot = 0.0;
    double volatility = 0.0;
    double rate1 = 0.0;
    double rate2 = 0.0;
    std::int32_t recordingOff = 1;   // 0 while the reporter is active
    std::int32_t padding = 0;
    double discountRate = 0.0;
    std::int32_t historyCount = 0;   // known spots: the events on or before the valuation date
    std::int32_t daysPerYear = 365;
};
static_assert(sizeof(ScriptDeviceConstants) == 64, "the device constant block is 64 bytes");
static_assert(offsetof(ScriptDeviceConstants, spot) == 8 && offsetof(ScriptDeviceConstants, volatility) == 16 &&
                  offsetof(ScriptDeviceConstants, rate1) == 24 && offsetof(ScriptDeviceConstants, rate2) == 32 &&
                  offsetof(ScriptDeviceConstants, recordingOff) == 40 &&
                  offsetof(ScriptDeviceConstants, discountRate) == 48 &&
                  offsetof(ScriptDeviceConstants, historyCount) == 56 &&
                  offsetof(ScriptDeviceConstants, daysPerYear) == 60,
              "offsets of the device constant block");

// The seventeen parameters of a script kernel, in their order.
struct ScriptKernelArgs {
    std::uint32_t seed = 12345;
    std::int32_t paths = 0;
    const std::int32_t* eventDates = nullptr;
    std::int32_t eventCount = 0;
    const std::int32_t* code = nullptr;
    const std::int32_t* codeLengths = nullptr;
    std::int32_t streamCount = 0;
    const double* pools = nullptr;
    const std::int32_t* poolCounts = nullptr;
    std::int32_t poolCountRows = 0;
    double* pathValues = nullptr;
    std::int32_t variableCount = 0;
    const double* parameters = nullptr;
    std::int32_t parameterCount = 0;
    const double* history = nullptr;
    std::int32_t historyCount = 0;
    double* sums = nullptr;
};

} // namespace kez
