/*
 * Bounds-checked row count for the adjustment record: the index is tested before the array is
 * read.
 */
#include "kez/options/AdjustmentTable.hpp"

#include "kez/core/Error.hpp"

namespace kez {

std::size_t AdjustmentTable::RowCount(std::size_t table) const {
    if (table >= kTables) KEZ_FAIL("adjustment table index ", table, " is outside [0, ", kTables, ")");
    return m_tables[table].size();
}

} // namespace kez
