#include "kez/marketdata/vendor/MXTableReader.hpp"

#include <cmath>
#include <cstdlib>
#include <set>
#include <stdexcept>

#include "kez/core/Error.hpp"

namespace kez {

namespace {

[[noreturn]] void mxTableReaderSubscript() { throw std::out_of_range("invalid vector subscript"); }

bool mxTableReaderIsQuoteColumn(const std::string& column) {
    for (const char* word : {"Bid", "Ask", "Rate", "Sprd", "Spread"})
        if (column.find(word) != std::string::npos) return true;
    return false;
}

// A cell the C library reads as NaN or as an infinity ("inf", "1e999") would turn into a quote
// no curve can use, far from where it came in.
bool mxTableReaderIsNotFinite(const std::string& cell) {
    const double v = std::strtod(cell.c_str(), nullptr);
    return !std::isfinite(v);
}

} // namespace

MXTableReader::MXTableReader(const MXTableReader& other)
    : loaded(other.loaded), m_rows(other.m_rows), m_columns(other.m_columns), m_columnList(other.m_columnList),
      m_tables(other.m_tables), m_version(other.m_version) {
    const std::string current = other.CurrentTable();
    m_current = current.empty() ? m_tables.end() : m_tables.find(current);
}

MXTableReader& MXTableReader::operator=(const MXTableReader& other) {
    if (this != &other) {
        MXTableReader copy(other);
        loaded = copy.loaded;
        m_rows = std::move(copy.m_rows);
        m_columns = std::move(copy.m_columns);
        m_columnList = std::move(copy.m_columnList);
        m_tables = std::move(copy.m_tables);
        m_version = copy.m_version;
        const std::string current = other.CurrentTable();
        m_current = current.empty() ? m_tables.end() : m_tables.find(current);
    }
    return *this;
}

void MXTableReader::SetColumns(const std::vector<std::string>& columns) {
    if (!m_rows.empty() && columns != m_columnList)
        KEZ_FAIL("The columns of a vendor table reader cannot change once it holds rows");
    std::map<std::string, int> index;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i].empty()) KEZ_FAIL("Vendor table column ", i + 1, " has no name");
        if (!index.emplace(columns[i], static_cast<int>(i)).second)
            KEZ_FAIL("Vendor table column '", columns[i], "' is given twice");
    }
    m_columns = std::move(index);
    m_columnList = columns;
    ++m_version;
}

void MXTableReader::AddTable(const std::string& table, const std::vector<std::string>& columns) {
    if (table.empty()) KEZ_FAIL("A vendor table needs a name");
    if (m_tables.count(table)) KEZ_FAIL("Vendor table '", table, "' already exists");
    if (!columns.empty() && columns != m_columnList) {
        if (!m_columnList.empty())
            KEZ_FAIL("Vendor table '", table, "' has other columns than the tables already in its reader");
        SetColumns(columns);
    }
    const std::string current = CurrentTable();
    m_tables.emplace(table, std::vector<std::size_t>());
    m_current = current.empty() ? m_tables.end() : m_tables.find(current);
    loaded = true;
    ++m_version;
}

void MXTableReader::checkRow(const std::string& table, std::size_t rowNumber, const Row& row) const {
    if (m_columnList.empty()) KEZ_FAIL("Vendor table '", table, "' row ", rowNumber, ": the reader has no columns");
    if (row.size() != m_columnList.size())
        KEZ_FAIL("Vendor table '", table, "' row ", rowNumber, " has ", row.size(), " cells for ",
                 m_columnList.size(), " columns");
    for (std::size_t i = 0; i < row.size(); ++i)
        if (mxTableReaderIsQuoteColumn(m_columnList[i]) && mxTableReaderIsNotFinite(row[i]))
            KEZ_FAIL("Vendor table '", table, "' row ", rowNumber, " column '", m_columnList[i],
                     "': the quote is not a ", std::isnan(std::strtod(row[i].c_str(), nullptr)) ? "number" : "finite number");
}

void MXTableReader::AddRow(const std::string& table, const Row& row) { AddRows(table, {row}); }

void MXTableReader::AddRows(const std::string& table, const std::vector<Row>& rows) {
    if (table.empty()) KEZ_FAIL("A vendor table needs a name");
    const auto found = m_tables.find(table);
    const std::size_t first = found == m_tables.end() ? 1 : found->second.size() + 1;
    for (std::size_t i = 0; i < rows.size(); ++i) checkRow(table, first + i, rows[i]);
    if (found == m_tables.end()) AddTable(table);
    std::vector<std::size_t>& positions = m_tables.find(table)->second;
    m_rows.reserve(m_rows.size() + rows.size());
    positions.reserve(positions.size() + rows.size());
    for (const Row& row : rows) {
        positions.push_back(m_rows.size());
        m_rows.push_back(row);
    }
    loaded = true;
    ++m_version;
}

bool MXTableReader::selectNamed(const std::string& table) {
    if (!table.empty()) m_current = m_tables.find(table);
    return m_current != m_tables.end();
}

bool MXTableReader::SelectTable(const std::string& table) {
    if (table.empty()) return false;
    return selectNamed(table);
}

int MXTableReader::ColumnIndex(const std::string& column) const {
    const auto it = m_columns.find(column);
    return it == m_columns.end() ? -1 : it->second;
}

std::string MXTableReader::GetValue(const std::string& column, int row, const std::string& table) {
    if (!selectNamed(table)) return "";
    const std::vector<std::size_t>& positions = m_current->second;
    const int p = ColumnIndex(column);
    if (p < 0) return "";
    if (positions.empty()) mxTableReaderSubscript();
    std::size_t n = row <= 0 ? 1 : static_cast<std::size_t>(row);
    if (n > positions.size()) n = positions.size();
    const std::size_t at = positions[n - 1];
    if (at >= m_rows.size()) mxTableReaderSubscript();
    const Row& cells = m_rows[at];
    return static_cast<std::size_t>(p) < cells.size() ? cells[static_cast<std::size_t>(p)] : std::string();
}

std::vector<std::string> MXTableReader::GetColumn(const std::string& column, const std::string& table) {
    std::vector<std::string> result;
    if (!selectNamed(table)) return result;
    const int p = ColumnIndex(column);
    if (p < 0) return result;
    if (m_rows.empty()) mxTableReaderSubscript();
    const std::size_t q = static_cast<std::size_t>(p);
    if (q >= m_rows.front().size()) return result;
    result.reserve(m_current->second.size());
    for (const std::size_t at : m_current->second) {
        if (at >= m_rows.size() || q >= m_rows[at].size()) mxTableReaderSubscript();
        result.push_back(m_rows[at][q]);
    }
    return result;
}

std::vector<MXTableReader::Row> MXTableReader::GetRows(const std::string& table) {
    std::vector<Row> result;
    if (!selectNamed(table)) return result;
    result.reserve(m_current->second.size());
    for (const std::size_t at : m_current->second) {
        if (at >= m_rows.size()) mxTableReaderSubscript();
        result.push_back(m_rows[at]);
    }
    return result;
}

std::string MXTableReader::CurrentTable() const { return m_current == m_tables.end() ? std::string() : m_current->first; }

std::vector<std::string> MXTableReader::FindTables(const std::string& pattern) {
    std::string edited = pattern;
    const std::size_t percent = edited.find('%');
    const bool containment = percent != std::string::npos;
    if (containment) edited.erase(percent, 1);
    std::vector<std::string> result;
    for (const auto& entry : m_tables) {
        const std::string& name = entry.first;
        if (edited.empty()) {
            result.push_back(name);
            continue;
        }
        const std::size_t at = name.find(edited);
        if (at == std::string::npos) continue;
        if (containment || at + edited.size() == name.size()) result.push_back(name);
    }
    m_current = m_tables.end();
    return result;
}

} // namespace kez
