#pragma once

#include <map>
#include <string>
#include <vector>

namespace kez {

// One set of named tables exported by the outside trading system, whose rows share one list of
// columns. The host fills it (AddTable, AddRow); the library only reads it. Lookups remember the
// table they selected: an empty table name means the current one, so a caller that selected a
// table by name reads further cells of it with "".
class MXTableReader {
public:
    using Row = std::vector<std::string>;

    MXTableReader() = default;
    // Copies keep their own current table (the remembered position names the copy's map).
    MXTableReader(const MXTableReader& other);
    MXTableReader& operator=(const MXTableReader& other);

    // The reader holds data; set by the fill operations.
    bool loaded = false;

    // --- filling (host side) -------------------------------------------------------------------
    // Declares the reader's columns; refused (Error) once rows are held, or for a duplicate or
    // empty column name. Nothing is changed by a refused call.
    void SetColumns(const std::vector<std::string>& columns);
    // A new empty table; Error for an empty or duplicate name. With columns given they must equal
    // the reader's (or set them when it has none yet).
    void AddTable(const std::string& table, const std::vector<std::string>& columns = {});
    // Appends a row to the table (created when absent). The row must have one cell per column:
    // Error naming the table and the row number otherwise.
    void AddRow(const std::string& table, const Row& row);
    // Many rows at once, all checked before any is added.
    void AddRows(const std::string& table, const std::vector<Row>& rows);

    // --- lookups ---------------------------------------------------------------------------------
    bool SelectTable(const std::string& table);
    int ColumnIndex(const std::string& column) const;
    std::string GetValue(const std::string& column, int row, const std::string& table);
    std::vector<std::string> GetColumn(const std::string& column, const std::string& table);
    std::vector<Row> GetRows(const std::string& table);
    std::string CurrentTable() const;
    std::vector<std::string> FindTables(const std::string& pattern);

    bool HasTable(const std::string& table) const { return m_tables.count(table) != 0; }
    std::size_t TableCount() const { return m_tables.size(); }
    std::size_t RowCount() const { return m_rows.size(); }
    // Bumped by every fill operation; caches built from the tables compare it.
    unsigned long long Version() const { return m_version; }
    const std::vector<std::string>& Columns() const { return m_columnList; }

private:
    using TableMap = std::map<std::string, std::vector<std::size_t>>;
    // Selects a non-empty name (none current when absent); false when no table is current.
    bool selectNamed(const std::string& table);
    void checkRow(const std::string& table, std::size_t rowNumber, const Row& row) const;

    std::vector<Row> m_rows;
    std::map<std::string, int> m_columns;
    std::vector<std::string> m_columnList;
    TableMap m_tables;
    TableMap::const_iterator m_current = m_tables.end();
    unsigned long long m_version = 0;
};

} // namespace kez
