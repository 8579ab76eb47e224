/*
 * Prices FX forwards, swaps, cross forward points and cumulative products from plain numbers and
 * returns their figures by position. The curve-based hooks build a points curve and two rate
 * curves from one reference date, each holding a single level, so that a closed formula can
 * reproduce the result. The other hooks hand their numbers straight to the product or function.
 * Apart from one constant day counter, the calls share no state.
 */
#include "FXLinearCrossCheckHooks.hpp"

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/FXForward.hpp"
#include "kez/math/CrossForwardPoints.hpp"
#include "kez/options/DoubleCumulative.hpp"
#include "kez/options/FXForward.hpp"
#include "kez/options/FXSwap.hpp"
#include "kez/options/SingleCumulative.hpp"

namespace kezhooks {

namespace {

// Shared by the products built from dates; it counts 365 days as exactly one year.
const kez::DayCounter kAct365(kez::DayCounter::Act365Fixed);

// Pillars lie at multiples of 365 days and not at calendar anniversaries, so on Act/365 fixed they
// fall on whole years: 5 years is 1825 days, or 5.0, while a calendar step would also count leap
// days. The rate is equal at each pillar, so interpolation does not change it.
kez::YieldCurve fxLinearFlatCurve(const kez::Date& reference, double rate) {
    std::vector<kez::Date> dates;
    for (int years : {1, 2, 5, 10, 30}) dates.push_back(reference + 365 * years);
    return kez::YieldCurve(reference, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// The same points at each tenor from 1M to 10Y, so between those tenors the delivery date does not
// change the points read. The pair is fixed here, and the callers pass the same pair text to their
// products.
kez::FXForwardPointsCurve flatPoints(const kez::Date& reference, double spot, double points) {
    std::vector<kez::Period> tenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y", "5Y", "10Y"}) tenors.emplace_back(t);
    return kez::FXForwardPointsCurve(reference, tenors, std::vector<double>(tenors.size(), points), spot, 2,
                                     kez::Calendar(), "USD/CNY", 10000.0);
}

} // namespace

// timeToExpiry is passed twice, so the two times of the constructor coincide. The scaled flag
// reaches only the price; the forward is returned as the model gives it.
std::vector<double> plainForwardModel(double strike, double spot, double accountingRate, double underlyingRate,
                                      double timeToExpiry, int buySell, double faceValue, bool scaled) {
    const kez::FXForward f(strike, spot, accountingRate, underlyingRate, 0.0, timeToExpiry, timeToExpiry, 2, buySell,
                           faceValue);
    return {f.GetForward(), f.Price(2, scaled)};
}

std::vector<double> quotedForwardFigures(double spot, double points, double strike, const std::string& reference,
                                         const std::string& delivery, int buySell, double faceValue,
                                         double domesticRate, double foreignRate, const std::string& pair) {
    // The Experimental class is a different type from the kez::FXForward used in
    // plainForwardModel; the namespace is what selects it. This form takes both rates as plain
    // numbers and needs no curve.
    const Experimental::FXForward f(spot, points, strike, kez::Date(reference), kez::Date(delivery), buySell,
                                    faceValue, kez::Calendar(), kAct365, domesticRate, foreignRate, pair);
    return {f.Price(true),        f.MarketValue(true), f.DiscMarketValue(true), f.Delta(false, true),
            f.Theta(false, true), f.Rho(false, true),  f.Phi(true, true)};
}

std::vector<double> curveForwardFigures(double spot, double points, double strike, const std::string& reference,
                                        const std::string& delivery, int buySell, double faceValue,
                                        double domesticRate, double foreignRate) {
    // One reference date anchors the points curve, both rate curves and the trade, so their times
    // are all measured from the same day.
    const kez::Date ref(reference);
    const Experimental::FXForward f(flatPoints(ref, spot, points), strike, ref, kez::Date(delivery), buySell, faceValue,
                                    kez::Calendar(), kAct365, fxLinearFlatCurve(ref, domesticRate),
                                    fxLinearFlatCurve(ref, foreignRate), "USD/CNY");
    // The first five values are the inputs the forward read from its curves, returned so that a
    // mismatch in the market value can be traced to one of them.
    return {f.GetSpot(),          f.GetForward(),          f.GetDomesticRate(), f.GetForeignRate(),
            f.GetDiscountFactor(), f.DiscMarketValue(true), f.Rho(false, true)};
}

std::vector<double> curveSwapFigures(double spot, double points, double swapRate, double nearPoints,
                                     double farPoints, const std::string& reference, const std::string& nearDate,
                                     const std::string& farDate, int buySell, double faceValue, double domesticRate,
                                     double foreignRate) {
    const kez::Date ref(reference);
    // The constructor takes the far date before the near date, and the near points early but the
    // far points last. Both dates have the same type, so swapping them would still compile.
    const Experimental::FXSwap s(flatPoints(ref, spot, points), swapRate, nearPoints, ref, kez::Date(farDate),
                                 kez::Date(nearDate), buySell, faceValue, kez::Calendar(), kAct365,
                                 fxLinearFlatCurve(ref, domesticRate), fxLinearFlatCurve(ref, foreignRate), "USD/CNY",
                                 farPoints);
    return {s.MarketValue(true), s.DiscMarketValue(true), s.Rho(false, true), s.Theta(false, true)};
}

std::vector<double> crossForwardPoints(double spotBid1, double spotAsk1, double spotBid2, double spotAsk2,
                                       double pointsBid1, double pointsAsk1, double pointsBid2, double pointsAsk2,
                                       bool invertFirst, bool multiplySecond, int factor1, int factor2,
                                       int resultFactor) {
    std::pair<double, double> result;
    // The result comes back through the first argument, bid in first and ask in second. Each
    // braced pair is likewise {bid, ask}.
    kez::CrossForwardPoints(result, {spotBid1, spotAsk1}, {spotBid2, spotAsk2}, {pointsBid1, pointsAsk1},
                            {pointsBid2, pointsAsk2}, invertFirst, multiplySecond, 0, 0, 0, factor1, factor2,
                            resultFactor);
    return {result.first, result.second};
}

double singleCumulativePrice(double spot, double level, double domesticRate, double foreignRate, double volatility,
                             int days, double amount, int method) {
    // A fixed start date makes the result independent of the day of the run. Only the distance ref
    // + days enters, and it is passed twice, so the two dates coincide.
    const kez::Date ref(15, 1, 2025);
    kez::SingleCumulative p(ref, level, 1, spot, volatility, ref + days, ref + days, domesticRate, foreignRate, ref,
                            1.0, amount, kez::Calendar(), kAct365, method, 0, 0);
    // The method given to the constructor is repeated here, so that product and pricing call agree
    // on it.
    return p.Price(method, false);
}

double doubleCumulativePrice(double spot, double lowerLevel, double upperLevel, double domesticRate,
                             double foreignRate, double volatility, int days, double amountBelow, double amountAbove,
                             int method) {
    // The divisor is a double on purpose: 73 days give 0.2, whereas integer division would give 0
    // for less than a year. This product takes year fractions instead of dates, and the division
    // matches the Act/365 count of the single product.
    const double T = days / 365.0;
    kez::DoubleCumulative p(lowerLevel, upperLevel, T, T, 1, spot, volatility, domesticRate, foreignRate, 1.0,
                            amountBelow, amountAbove, method, 0, 0);
    return p.Price(method, false);
}

} // namespace kezhooks
