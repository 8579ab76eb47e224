/*
 * Turns plain numbers and date texts into bid/ask curve pairs, forward points curves and a
 * volatility surface, queries them and returns the answers as positional vectors. Each call builds
 * its own objects from its arguments and keeps nothing afterwards. The parity and surface hooks
 * both rest on flatPair for their interest rates, while the discount hook takes its own pillars.
 * Values carry no labels, so the order in which results are listed or pushed is the contract with
 * the caller.
 */
#include "FXBidAskCrossCheckHooks.hpp"

#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/vol/HestonModel.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/TimeUnit.hpp"

namespace kezhooks {

namespace {

// Repeats one bid and one ask rate at five pillars from 1 to 30 years, so linear interpolation
// between pillars returns the same rate. The trailing arguments match those of
// yieldCurve2Discounts, which keeps the rate convention the same in both places.
kez::YieldCurve2 flatPair(const kez::Date& ref, double bid, double ask) {
    std::vector<kez::Date> dates;
    for (int years : {1, 2, 5, 10, 30}) dates.push_back(ref.Advance(years, kez::Years));
    return kez::YieldCurve2(ref, dates, std::vector<double>(dates.size(), bid), std::vector<double>(dates.size(), ask),
                            kez::Continuous, 1, 2, kez::Date());
}

} // namespace

std::vector<double> yieldCurve2Discounts(const std::string& referenceDate, const std::vector<std::string>& pillars,
                                         const std::vector<double>& bidRates, const std::vector<double>& askRates,
                                         const std::string& date) {
    std::vector<kez::Date> dates;
    // Pillars and rates are matched by position: bidRates[i] and askRates[i] belong to pillars[i].
    for (const std::string& p : pillars) dates.emplace_back(p);
    const kez::YieldCurve2 pair(kez::Date(referenceDate), dates, bidRates, askRates, kez::Continuous, 1, 2,
                                kez::Date());
    const kez::Date d(date);
    // The order here is BID, MID, ASK, unlike the BID, ASK, MID order of fxBidAskParity.
    return {pair.DiscountFactor(d, "BID"), pair.DiscountFactor(d, "MID"), pair.DiscountFactor(d, "ASK")};
}

std::vector<double> fxBidAskParity(const std::string& referenceDate, double bidSpot, double askSpot,
                                   double bidPoints, double askPoints, double baseBid, double baseAsk, double termBid,
                                   double termAsk, const std::string& date) {
    const kez::Date ref(referenceDate), d(date);
    const kez::YieldCurve2 base = flatPair(ref, baseBid, baseAsk), term = flatPair(ref, termBid, termAsk);
    std::vector<kez::Period> tenors;
    for (const char* t : {"1M", "1Y", "5Y", "30Y"}) tenors.emplace_back(t);
    // The quoted curve carries the same points at all four tenors, and the later term and base
    // curves are both derived from it.
    const kez::FXForwardPointsCurve2 quoted(ref, bidSpot, std::vector<double>(tenors.size(), bidPoints), askSpot,
                                            std::vector<double>(tenors.size(), askPoints), tenors, 2, kez::Calendar(),
                                            "USD/CNY", 10000, 4);
    // The opposite direction: this curve gets no points, only the two spots and both rate pairs,
    // so the points it reports follow from the rates.
    const kez::FXForwardPointsCurve2 implied(ref, bidSpot, askSpot, base, term, kez::Calendar(), 10000, 4);
    // Each calculated curve takes the quoted points and the known curve of the other currency.
    // Mode 3 goes with a given base pair and yields the term side; mode 2 goes with a given term
    // pair and yields the base side. Mode and curve must change together.
    const kez::YieldCurve2 termImplied(quoted, base, 3, nullptr, kez::Date());
    const kez::YieldCurve2 baseImplied(quoted, term, 2, nullptr, kez::Date());
    // The result has 11 entries: index 0 the spot serial, 1 to 3 the implied points, 4 to 6 the
    // term rates, 7 the term BID discount factor, 8 to 10 the base rates.
    std::vector<double> out{static_cast<double>(quoted.GetSpotDate().SerialNumber())};
    for (const char* side : {"BID", "ASK", "MID"}) out.push_back(implied.FXForwardPoints(d, side));
    for (const char* side : {"BID", "ASK", "MID"}) out.push_back(termImplied.ZeroRate(d, side));
    out.push_back(termImplied.DiscountFactor(d, "BID"));
    for (const char* side : {"BID", "ASK", "MID"}) out.push_back(baseImplied.ZeroRate(d, side));
    return out;
}

std::vector<std::vector<double>> hestonSurfaceQuotes(const std::string& referenceDate, const std::string& pair,
                                                     double bidSpot, double askSpot, double bidPoints,
                                                     double askPoints, double baseBid, double baseAsk,
                                                     double termBid, double termAsk, int target,
                                                     const std::vector<std::string>& tenorTexts, double atm,
                                                     double rr25, double bf25) {
    const kez::Date ref(referenceDate);
    std::vector<kez::Period> pointTenors;
    for (const char* t : {"1M", "1Y", "5Y", "30Y"}) pointTenors.emplace_back(t);
    const kez::FXForwardPointsCurve2 points(ref, bidSpot, std::vector<double>(pointTenors.size(), bidPoints), askSpot,
                                            std::vector<double>(pointTenors.size(), askPoints), pointTenors, 2,
                                            kez::Calendar(), pair, 10000, 4);
    std::vector<kez::Period> tenors;
    for (const std::string& t : tenorTexts) tenors.emplace_back(t);
    const std::size_t n = tenors.size();
    // One row per quote type in the order of the labels given to the surface, one column per
    // tenor. Two tenors give {{atm, atm}, {rr25, rr25}, {bf25, bf25}}.
    const kez::XMatrix bid(std::vector<std::vector<double>>{std::vector<double>(n, atm), std::vector<double>(n, rr25),
                                                            std::vector<double>(n, bf25)});
    // Only the ATM row differs from the bid matrix, so atm is the bid quote and not the middle:
    // 0.100 is quoted as 0.100 bid and 0.102 ask.
    const kez::XMatrix ask(std::vector<std::vector<double>>{std::vector<double>(n, atm + 0.002),
                                                            std::vector<double>(n, rr25), std::vector<double>(n, bf25)});
    const kez::FXVolSurface2 surface(ref, tenors, {"ATM", "25RR", "25BF"}, bid, ask, points,
                                     flatPair(ref, baseBid, baseAsk), flatPair(ref, termBid, termAsk), target, 0,
                                     kez::Calendar(), 0, 0, false, false, kez::Date("1901-01-01"), pair, 2);
    const kez::HestonModel model(surface, 6, "", "data/vAdovaz");
    const kez::HestonInput& in = model.GetInput();
    const std::vector<std::vector<double>> mid = surface.GetVolatilities("MID");
    // Taken from the surface's delta pillars and not from the three quote rows, because the
    // model's flat list runs over pillars.
    const std::size_t pillars = surface.GetDeltaStrings().size();
    std::vector<std::vector<double>> out;
    for (std::size_t i = 0; i < in.maturities.size(); ++i) {
        // Splits the flat index into expiry j and pillar k: with 5 pillars, i = 7 gives j = 1 and
        // k = 2. The volatility matrix is addressed pillar first, hence mid[k][j] below.
        const std::size_t j = i / pillars, k = i % pillars;
        const kez::Date delivery = surface.m_deliveryDates[j];
        // Days run from the spot date and not from the reference date, and the forward and the
        // rate are read at the same delivery date, so a row is consistent in itself.
        out.push_back({in.maturities[i], static_cast<double>(delivery - surface.GetSpotDate()),
                       surface.GetForward(delivery, true, "MID", false),
                       surface.GetDomesticRate(delivery, true, "MID", false), in.strikes[i],
                       static_cast<double>(in.optionTypes[i]), mid[k][j], in.midPrices[i]});
    }
    return out;
}

} // namespace kezhooks
