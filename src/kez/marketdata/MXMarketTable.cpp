#include "kez/marketdata/MXMarketTable.hpp"

#include <stdexcept>

namespace kez {

int MXMarketTable::ColumnIndex(const std::string& column) const {
    for (std::size_t i = 0; i < columnNames.size(); ++i)
        if (columnNames[i] == column) return static_cast<int>(i);
    return -1;
}

std::string MXMarketTable::GetValue(const std::string& column, const std::string& section,
                                    const std::string& rowKey) {
    if (!section.empty()) {
        m_hasSection = sections.count(section) != 0;
        m_section = section;
        m_hasRow = false;
    }
    if (!m_hasSection) return "n/a";
    const auto& rows = sections.at(m_section);
    if (!rowKey.empty()) {
        m_hasRow = rows.count(rowKey) != 0;
        m_row = rowKey;
    }
    if (!m_hasRow) return "n/a";
    const auto row = rows.find(m_row);
    if (row == rows.end()) return "n/a";
    const int p = ColumnIndex(column);
    if (p < 0 || static_cast<std::size_t>(p) >= columnNames.size()) return "n/a";
    if (static_cast<std::size_t>(p) >= row->second.size()) throw std::out_of_range("invalid vector subscript");
    return row->second[static_cast<std::size_t>(p)];
}

} // namespace kez
