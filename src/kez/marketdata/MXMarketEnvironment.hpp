#pragma once

#include <boost/make_shared.hpp>
#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/marketdata/MXMarketTable.hpp"
#include "kez/marketdata/vendor/MXTableReader.hpp"
#include "kez/marketdata/vendor/MXYldCurves.hpp"

namespace kez {

// What the host hands to products priced without explicit curves: named entry lists (the current
// curve set under "e.CurveSet") and the market table whose rows name the curves.
class MXMarketEnvironment : public MarketCurveSet {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;

    MXMarketEnvironment();
    explicit MXMarketEnvironment(const boost::shared_ptr<MXMarketTable>& table);
    ~MXMarketEnvironment() override;

    // The list under the key; one pair of two empty texts when the key is absent.
    Entries GetEntries(const std::string& key) override;
    // The curve the key names in the current curve set's section of the market table. An empty
    // key is refused: the table would answer the row of its previous lookup, another curve.
    boost::shared_ptr<YieldCurve> GetCurve(const std::string& key) override;

    // Host-side filling: a new entry list under the key; Error for an empty or duplicate key.
    void AddEntries(const std::string& key, const Entries& list);

    std::map<std::string, Entries> entries;
    boost::shared_ptr<MXMarketTable> marketTable;
    // The vendor curve tables and the "<ccy>-<ccy>" FX-pair tables of cross-currency pricing.
    boost::shared_ptr<MXYldCurves> curveBuilder;
    boost::shared_ptr<MXTableReader> fxPairs;

private:
    std::string m_currentEntry;
};

} // namespace kez
