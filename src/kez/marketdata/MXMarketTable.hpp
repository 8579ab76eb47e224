#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/persistence/ObjectStore.hpp"

namespace kez {

class FXForwardPointsCurve;
class YieldCurve;

// The vendor table that names the market objects used in pricing: sections, rows keyed by text,
// one cell per column name. The host fills it; lookups remember the section and row they found,
// and an empty section or row key means the one of the previous lookup.
class MXMarketTable {
public:
    std::vector<std::string> columnNames;
    std::map<std::string, std::map<std::string, std::vector<std::string>>> sections;
    // The object-store catalogue holding the objects whose handles the cells name.
    std::string catalogue;
    // Named entries registered under a key, such as the curve sets under "e.CurveSet".
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> entries;

    // Host-side filling. Sections are created on first use; a row must have one cell per column
    // and a key not yet in its section: an Error names the section and the row otherwise, and
    // nothing is added. Columns are set once, before any row.
    void SetColumns(const std::vector<std::string>& columns);
    void AddRow(const std::string& section, const std::string& rowKey, const std::vector<std::string>& cells);

    // The (name, value) pairs registered under the key; one pair (key, "") when there are none.
    std::vector<std::pair<std::string, std::string>> GetEntries(const std::string& key) const;

    // First position of the name among the columns; -1 when absent.
    int ColumnIndex(const std::string& column) const;
    // "n/a" for an absent column, section or row; std::out_of_range "invalid vector subscript"
    // for a row with fewer cells than the column's position.
    std::string GetValue(const std::string& column, const std::string& section, const std::string& rowKey);

    // The object the row's "Curve Object" cell names, from the table's catalogue of the process
    // object store (whose errors pass through).
    template <typename T>
    boost::shared_ptr<T> GetStoredObject(const std::string& section, const std::string& key) {
        return GlobalObjectStore->get<T>(GetValue("Curve Object", section, key), catalogue);
    }

    // The curve the first curve set names for the key ("Curve Object" handle in the catalogue);
    // null when any step of the lookup fails.
    boost::shared_ptr<YieldCurve> GetCurve(const std::string& key);
    boost::shared_ptr<FXForwardPointsCurve> GetFXForwardPointsCurve(const std::string& key);

private:
    template <typename T>
    boost::shared_ptr<T> curveFor(const std::string& key);

    bool m_hasSection = false;
    std::string m_section;
    bool m_hasRow = false;
    std::string m_row;
};

} // namespace kez
