/*
 * Builds local-volatility objects for several asset classes from serial dates and plain vectors,
 * then returns what they imply, fit or simulate as one flat list of numbers. Each function
 * converts its dates, builds a flat curve, constructs the object and reads results from it, so the
 * position in the list is the only key to a value. The two bump functions also rebuild the object
 * and place the parameter sets one after another. Quote vectors are passed on without a length
 * check here, while paired query vectors are compared where they occur.
 */
#include "LocalVolObjectCrossCheckHooks.hpp"

#include <cstdint>
#include <stdexcept>

#include "kez/core/Enumerations.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"

namespace kezhooks {

namespace {

// Pillars lie at 1, 2, 5, 10 and 30 years of 365 days, counted from the reference date. All carry
// the same rate, so the curve has no slope between them.
kez::YieldCurve localVolObjectFlatCurve(const kez::Date& reference, double rate) {
    std::vector<kez::Date> dates;
    for (int days : {365, 730, 1825, 3650, 10950}) dates.push_back(reference + days);
    return kez::YieldCurve(reference, dates, std::vector<double>(dates.size(), rate), kez::Continuous, 1, 2);
}

// Keeps the order and any duplicates, so entry i still belongs to entry i of the other quote
// vectors.
std::vector<kez::Date> toDates(const std::vector<int>& serials) {
    std::vector<kez::Date> dates;
    for (int s : serials) dates.emplace_back(s);
    return dates;
}

} // namespace

std::vector<double> localVolImpliedCurves(int referenceSerial, double spot, double rate,
                                          const std::vector<int>& expirySerials, const std::vector<int>& optionTypes,
                                          const std::vector<double>& strikes, const std::vector<double>& premiums,
                                          const std::vector<double>& impliedVols, const std::vector<int>& querySerials) {
    const kez::Date R(referenceSerial);
    // Whether volatilities were given is derived from the vector itself, so an empty one turns
    // their use off.
    const kez::LocalVol lv(R, spot, toDates(expirySerials),
                           std::vector<std::int32_t>(optionTypes.begin(), optionTypes.end()), strikes, premiums,
                           localVolObjectFlatCurve(R, rate), 0.0, 4, 6, "", kez::Calendar(), 0, R + 2, impliedVols, 3,
                           !impliedVols.empty(), true, {});
    const kez::ForwardCurve forward = lv.GetImpliedForwardCurve();
    const kez::YieldCurve dividend = lv.GetImpliedDividendCurve();
    std::vector<double> out;
    // Each query adds two values: query i has its forward at index 2i and its discount factor at
    // 2i + 1.
    for (int s : querySerials) {
        out.push_back(forward.ForwardRate(kez::Date(s)));
        out.push_back(dividend.DiscountFactor(kez::Date(s)));
    }
    return out;
}

std::vector<double> localVolFuture(int referenceSerial, double rate, const std::vector<int>& forwardSerials,
                                   const std::vector<double>& forwards, const std::vector<int>& expirySerials,
                                   const std::vector<int>& optionTypes, const std::vector<double>& strikes,
                                   const std::vector<double>& premiums, const std::vector<double>& queryStrikes,
                                   const std::vector<int>& querySerials) {
    // Tested before the object is built, because the loop at the end indexes both vectors
    // together.
    if (queryStrikes.size() != querySerials.size())
        throw std::invalid_argument("localVolFuture: query strikes and dates differ in length");
    const kez::Date R(referenceSerial);
    // The forward curve has its own dates, which need not coincide with the option expiries.
    const kez::LocalVol lv(R, toDates(expirySerials), std::vector<std::int32_t>(optionTypes.begin(), optionTypes.end()),
                           strikes, premiums, localVolObjectFlatCurve(R, rate),
                           kez::ForwardCurve(R, toDates(forwardSerials), forwards, 2), 4, 6, "", kez::Calendar(), 0,
                           R + 2, {}, 3, false, {});
    // Parameters first, then one volatility per query.
    std::vector<double> out = lv.Parameters();
    for (std::size_t i = 0; i < queryStrikes.size(); ++i)
        out.push_back(lv.GetVolatility(queryStrikes[i], kez::Date(querySerials[i])));
    return out;
}

std::vector<double> localVolHestonMoments(int referenceSerial, double spot, double rate, double dividend,
                                          const std::vector<double>& horizons, int steps, int paths, unsigned seed) {
    const kez::Date R(referenceSerial);
    std::vector<kez::Date> expiries;
    std::vector<std::int32_t> types;
    std::vector<double> strikes, vols;
    // Three expiries times five strikes give 15 quotes, pushed in step so that the four vectors
    // stay aligned. Strikes below the spot get type 1 and the others type 0: with a spot of 100,
    // 80 and 90 are type 1, while 100, 110 and 120 are type 0.
    for (int days : {91, 182, 364})
        for (double m : {0.8, 0.9, 1.0, 1.1, 1.2}) {
            expiries.push_back(R + days);
            types.push_back(m < 1.0 ? 1 : 0);
            strikes.push_back(m * spot);
            vols.push_back(0.2);
        }
    // The two vectors differ by at most 0.001 in any entry, which leaves the fit almost no room.
    // The values agree with the 20% quotes: 0.04 is 0.2 squared, and the fifth entry is the
    // volatility itself. Changing the quoted level means moving these too.
    const kez::LocalVol::Guesses bounds{{1.0, 0.04, 0.001, -0.1, 0.2}, {1.001, 0.0401, 0.0011, -0.099, 0.2001}};
    // The premium vector is empty, so the quotes enter through the volatilities alone.
    const kez::LocalVol lv(R, spot, expiries, types, strikes, {}, localVolObjectFlatCurve(R, rate), dividend, 3, 6, "",
                           kez::Calendar(), 0, R + 2, vols, 3, true, false, bounds);
    std::vector<double> out;
    for (double T : horizons) {
        // Every horizon is simulated afresh from the spot with the same seed, not continued from
        // the previous one.
        const kez::HestonPaths p = lv.SimulatePaths(spot, T, rate, dividend, steps, paths, seed);
        double s = 0.0, s2 = 0.0;
        std::size_t n = 0;
        // Both path sets are pooled, and only the last point of each path counts. There must be at
        // least one path, since the sums are divided by n.
        for (const auto* set : {&p.paths, &p.antitheticPaths})
            for (const auto& path : *set) {
                s += path.back();
                s2 += path.back() * path.back();
                ++n;
            }
        const double mean = s / static_cast<double>(n);
        out.push_back(mean);
        // Mean square minus squared mean, divided by n and not n - 1. Terminal values 90 and 110
        // give 10100 - 10000 = 100.
        out.push_back(s2 / static_cast<double>(n) - mean * mean);
    }
    // Comes after the two values per horizon, so it is the last entry; at() throws if there are
    // fewer than five parameters.
    out.push_back(lv.Parameters().at(4));
    return out;
}

std::vector<double> localVolForexBumps(int referenceSerial, double spot, double domesticRate, double foreignRate,
                                       double points, int target, const std::vector<int>& expirySerials,
                                       const std::vector<int>& optionTypes, const std::vector<double>& strikes,
                                       const std::vector<double>& premiums, const std::vector<double>& impliedVols,
                                       double shift) {
    const kez::Date R(referenceSerial);
    std::vector<kez::Period> tenors;
    for (const char* t : {"1M", "3M", "6M", "1Y", "2Y", "5Y"}) tenors.emplace_back(t);
    // The same points at every tenor make the curve flat across them.
    const kez::FXForwardPointsCurve curve(R, tenors, std::vector<double>(tenors.size(), points), spot, 2,
                                          kez::Calendar(), "USD/CNY", 10000.0);
    const kez::LocalVol lv(R, spot, toDates(expirySerials),
                           std::vector<std::int32_t>(optionTypes.begin(), optionTypes.end()), strikes, premiums, false,
                           localVolObjectFlatCurve(R, domesticRate), localVolObjectFlatCurve(R, foreignRate), curve,
                           target, 4, 6, "", kez::Calendar(), 0, kez::Date(), impliedVols, 3, false, {});
    std::vector<double> out;
    // The zero-shift rebuild separates two effects: the first two sets differ by what rebuilding
    // alone changes, the last two by the shift. Both rebuilds start from lv, not from each other.
    for (const kez::LocalVol& v : {lv, lv.CreateBumped(0.0, 2), lv.CreateBumped(shift, 2)}) {
        const std::vector<double> p = v.Parameters();
        // The copy below takes exactly six values, and a shorter vector would be read past its
        // end. The result therefore has 18 entries, with the sets starting at 0, 6 and 12.
        if (p.size() < 6) throw std::runtime_error("localVolForexBumps: fewer than six parameters");
        out.insert(out.end(), p.begin(), p.begin() + 6);
    }
    return out;
}

std::vector<double> localVolEquityFutureBumps(int referenceSerial, int assetClass, double spot, double rate,
                                              double dividend, int spotDateSerial,
                                              const std::vector<int>& expirySerials,
                                              const std::vector<int>& optionTypes, const std::vector<double>& strikes,
                                              const std::vector<double>& premiums,
                                              const std::vector<double>& impliedVols, double shift) {
    const kez::Date R(referenceSerial), spotDate(spotDateSerial);
    const std::vector<std::int32_t> types(optionTypes.begin(), optionTypes.end());
    // Any class other than equity takes the future branch, where the dividend is not used and the
    // spot serves as the level of both forward points, one day and 3650 days out.
    const kez::LocalVol lv =
        assetClass == kez::ASSET_EQUITY
            ? kez::LocalVol(R, spot, toDates(expirySerials), types, strikes, premiums,
                            localVolObjectFlatCurve(R, rate), dividend, 4, 6, "", kez::Calendar(), 0, spotDate,
                            impliedVols, 3, false, false, {})
            : kez::LocalVol(R, toDates(expirySerials), types, strikes, premiums, localVolObjectFlatCurve(R, rate),
                            kez::ForwardCurve(R, {R + 1, R + 3650}, {spot, spot}, 2), 4, 6, "", kez::Calendar(), 0,
                            spotDate, impliedVols, 3, false, {});
    std::vector<double> out;
    // Same layout as in localVolForexBumps: original, zero-shift rebuild, shifted rebuild, six
    // values each.
    for (const kez::LocalVol& v : {lv, lv.CreateBumped(0.0, 2), lv.CreateBumped(shift, 2)}) {
        const std::vector<double> p = v.Parameters();
        if (p.size() < 6) throw std::runtime_error("localVolEquityFutureBumps: fewer than six parameters");
        out.insert(out.end(), p.begin(), p.begin() + 6);
    }
    return out;
}

} // namespace kezhooks

