#pragma once

#include "kez/cuda/ScriptDeviceTypes.hpp"

#include <cstdint>

namespace kez {

// Writes one simulator's sample rows into a report's block; all row pointers stay null while off.
struct ReportWriter {
    ReportData* reportData = nullptr;
    std::int32_t row = 0;
    double* pathRow = nullptr;
    double* spotRow = nullptr;
    double* variableRow = nullptr;
    std::int32_t writerLevel = 6;

    // Points the row pointers at row `row` of the block (null past the block's rows).
    void placeRow() {
        pathRow = spotRow = variableRow = nullptr;
        if (writerLevel != 0 || !reportData)
            return;
        const ReportData& d = *reportData;
        if (row < d.pricePathRows) {
            if (d.pricePaths)
                pathRow = d.pricePaths + static_cast<std::int64_t>(row) * d.pricePathLength;
            if (d.eventSpots && row < d.eventSpotRows)
                spotRow = d.eventSpots + static_cast<std::int64_t>(row) * d.eventCount;
        }
        if (row < d.variableRows && d.variableValues)
            variableRow = d.variableValues + static_cast<std::int64_t>(row) * d.variableCount * d.eventCount;
    }
    void nextRow() {
        ++row;
        placeRow();
    }
    // Days the current path row holds (0 when there is none).
    std::int32_t pathRowLength() const { return pathRow ? reportData->pricePathLength : 0; }
};

} // namespace kez
