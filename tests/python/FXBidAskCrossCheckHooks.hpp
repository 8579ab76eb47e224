#pragma once

// Entry points of kez_testhooks for the cross-checks of the bid/ask FX curves against QuantLib
// (tests/crosscheck/test_fx_bidask.py): texts and numbers in, numbers out.

#include <string>
#include <vector>

namespace kezhooks {

// A bid/ask curve pair from continuous zero rates at pillar dates (linear in the rates): the BID,
// MID and ASK discount factors at the date.
std::vector<double> yieldCurve2Discounts(const std::string& referenceDate, const std::vector<std::string>& pillars,
                                         const std::vector<double>& bidRates, const std::vector<double>& askRates,
                                         const std::string& date);

// A USD/CNY-style pair with flat quoted points, flat continuous base and term curve pairs. Returns
// the spot date's serial; the implied curve's BID, ASK, MID points; the calculated term curve's
// BID, ASK, MID rates and BID discount factor (from the quoted points and the base pair); the
// calculated base curve's BID, ASK, MID rates (from the quoted points and the term pair).
std::vector<double> fxBidAskParity(const std::string& referenceDate, double bidSpot, double askSpot,
                                   double bidPoints, double askPoints, double baseBid, double baseAsk, double termBid,
                                   double termAsk, const std::string& date);

// A bid/ask surface of the pair (flat points, flat continuous curve pairs, ATM, 25RR and 25BF
// quotes, bid and ask 0.2 vol points apart) and the Heston model built from it. Per quote, in the
// model's order (expiry, then delta pillar): expiry time, days from the spot date to delivery, the
// surface's MID forward and domestic rate at that delivery, strike, option type, MID volatility,
// and the model's MID premium.
std::vector<std::vector<double>> hestonSurfaceQuotes(const std::string& referenceDate, const std::string& pair,
                                                     double bidSpot, double askSpot, double bidPoints,
                                                     double askPoints, double baseBid, double baseAsk,
                                                     double termBid, double termAsk, int target,
                                                     const std::vector<std::string>& tenors, double atm, double rr25,
                                                     double bf25);

} // namespace kezhooks
