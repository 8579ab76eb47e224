#pragma once

// The price and FX-spot steps of a historical scenario: the returns of one change record applied
// to a copy of the base day's snapshot before the converter rebuilds the market from it.

#include <string>
#include <vector>

namespace kez {
struct SpotReturn;
}

namespace kez::valuation {

class MarketDataSnapshot;

// Scales equity, fund, future and commodity prices by the returns of their categories.
void shockSpotPrices(MarketDataSnapshot& snapshot, const std::vector<SpotReturn>& returns);
// Scales FX spots by the FX returns, under every written form of the pair that the table holds.
void shockFxSpots(MarketDataSnapshot& snapshot, const std::vector<SpotReturn>& returns);
// Spots of the pairs outside the fixed set, from the forward-point entries' "FXSpotRate".
void deriveFxSpotsFromForwardPoints(MarketDataSnapshot& snapshot);

// The table keys under which a code may be filed: with and without "FC_", with and without its
// exchange suffix; a six-digit code gets the suffix of its one exchange (".SH" for codes starting
// 5, 6 or 9, ".SZ" for 0 to 3).
std::vector<std::string> priceKeyCandidates(const std::string& code);
// "CSI500" for "IC2506" and the other index-future prefixes; empty otherwise.
std::string indexNameOfFuture(const std::string& code);
// The code upper-cased and cut after its last non-digit ("cu2505" gives "CU").
std::string commodityRoot(const std::string& code);
bool isFixedFxPair(const std::string& pair);
void setFxSpot(MarketDataSnapshot& snapshot, const std::string& pair, double spot);

} // namespace kez::valuation
