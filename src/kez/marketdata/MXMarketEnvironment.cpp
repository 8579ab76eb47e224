/*
 * Turns a curve name into a stored curve: the first pair under "e.CurveSet" gives the section, and
 * the market table's row for the name in that section gives the object. With no curve set the
 * section is empty, which the table takes as its previous one.
 */
#include "kez/marketdata/MXMarketEnvironment.hpp"

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

MXMarketEnvironment::MXMarketEnvironment() : marketTable(boost::make_shared<MXMarketTable>()) {}

MXMarketEnvironment::MXMarketEnvironment(const boost::shared_ptr<MXMarketTable>& table) : marketTable(table) {}

MXMarketEnvironment::~MXMarketEnvironment() = default;

void MXMarketEnvironment::AddEntries(const std::string& key, const Entries& list) {
    if (key.empty()) KEZ_FAIL("An entry list needs a key");
    // emplace leaves an existing list as it was, so a refused duplicate changes nothing.
    if (!entries.emplace(key, list).second) KEZ_FAIL("The market environment already has entries under '", key, "'");
}

MXMarketEnvironment::Entries MXMarketEnvironment::GetEntries(const std::string& key) {
    Entries result{{"", ""}};
    const auto found = entries.find(key);
    // Recorded even when the key turns out to be absent.
    m_currentEntry = key;
    if (found != entries.end()) result = found->second;
    return result;
}

boost::shared_ptr<YieldCurve> MXMarketEnvironment::GetCurve(const std::string& key) {
    if (key.empty()) KEZ_FAIL("An empty curve key names no curve");
    if (!marketTable) KEZ_FAIL("The market environment has no market table");
    const Entries set = GetEntries("e.CurveSet");
    const std::string section = set.empty() ? std::string() : set.front().first;
    return marketTable->GetStoredObject<YieldCurve>(section, key);
}

} // namespace kez
