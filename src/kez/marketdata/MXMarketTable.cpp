/*
 * Keeps rows of text cells by section and finds the curves that the cells name in the object
 * store. Columns are set first and rows added after, each checked against the column count.
 * Lookups are stateful: GetValue remembers section and row, so the answer to an empty argument
 * depends on the call before it. The curve getters go through the same lookup and so move that
 * state too.
 */
#include "kez/marketdata/MXMarketTable.hpp"

#include <stdexcept>

#include "kez/bonds/CashFlowStrip.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// Products of lower areas reach the curves a table names through these.
const bool kStripLookupsRegistered = [] {
    CashFlowStrip::MarketTableCurves lookups;
    lookups.yieldCurve = [](MXMarketTable& table, const std::string& key) { return table.GetCurve(key); };
    lookups.fxCurve = [](MXMarketTable& table, const std::string& key) { return table.GetFXForwardPointsCurve(key); };
    // Runs during static initialisation, so the strip code can call back into the table without
    // depending on this class.
    CashFlowStrip::RegisterMarketTableCurves(lookups);
    return true;
}();

} // namespace

void MXMarketTable::SetColumns(const std::vector<std::string>& columns) {
    // Sections without rows do not block a change of columns.
    for (const auto& section : sections)
        if (!section.second.empty()) KEZ_FAIL("The market table's columns cannot change once it holds rows");
    columnNames = columns;
}

void MXMarketTable::AddRow(const std::string& section, const std::string& rowKey,
                           const std::vector<std::string>& cells) {
    if (section.empty() || rowKey.empty()) KEZ_FAIL("A market table row needs a section and a key");
    if (cells.size() != columnNames.size())
        KEZ_FAIL("Market table section '", section, "' row '", rowKey, "' has ", cells.size(), " cells for ",
                 columnNames.size(), " columns");
    // Creates the section on first use, which is why the key and width checks come before it: a
    // refused row leaves no empty section behind.
    auto& rows = sections[section];
    if (!rows.emplace(rowKey, cells).second)
        KEZ_FAIL("Market table section '", section, "' already has a row '", rowKey, "'");
}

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
        // Naming a section forgets the row, even if the section is the same, so an empty row key
        // right after it gives "n/a".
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
    // The members are public, so a row filled without AddRow can be shorter than the column list.
    if (static_cast<std::size_t>(p) >= row->second.size()) throw std::out_of_range("invalid vector subscript");
    return row->second[static_cast<std::size_t>(p)];
}

std::vector<std::pair<std::string, std::string>> MXMarketTable::GetEntries(const std::string& key) const {
    const auto it = entries.find(key);
    if (it == entries.end() || it->second.empty()) return {{key, ""}};
    return it->second;
}

template <typename T>
boost::shared_ptr<T> MXMarketTable::curveFor(const std::string& key) {
    // Any failure of the lookup (no curve set, no handle, no object, another kind) means no curve.
    try {
        // GetEntries gives at least one pair, so front() has something to read. With no curve set
        // registered that pair's name is "e.CurveSet" itself, which is then looked up as a
        // section.
        const std::string curveSet = GetEntries("e.CurveSet").front().first;
        const std::string handle = GetValue("Curve Object", curveSet, key);
        if (handle.empty() || handle == "n/a") return boost::shared_ptr<T>();
        return GlobalObjectStore->get<T>(handle, catalogue);
    } catch (...) {
        return boost::shared_ptr<T>();
    }
}

boost::shared_ptr<YieldCurve> MXMarketTable::GetCurve(const std::string& key) { return curveFor<YieldCurve>(key); }

boost::shared_ptr<FXForwardPointsCurve> MXMarketTable::GetFXForwardPointsCurve(const std::string& key) {
    return curveFor<FXForwardPointsCurve>(key);
}

} // namespace kez
