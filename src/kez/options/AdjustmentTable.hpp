#pragma once

#include <array>
#include <cstddef>
#include <vector>

namespace kez {

// A plain record behind the Python adjustment table: two axes of numbers and six tables of rows,
// all empty at construction. The library neither fills nor reads it.
struct AdjustmentTable {
    static constexpr std::size_t kTables = 6;

    std::vector<double> m_firstAxis;
    std::vector<double> m_secondAxis;
    std::array<std::vector<std::vector<double>>, kTables> m_tables;

    // The number of rows of table i; an index outside [0, 6) raises an Error.
    std::size_t RowCount(std::size_t table) const;
};

} // namespace kez
