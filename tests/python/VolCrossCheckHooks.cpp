/*
 * Builds forward curves and volatility surfaces from ISO dates and day offsets, then returns the
 * values read from them as plain vectors. Offsets become dates by adding them to the reference
 * date, and surfaces take their discounting from a flat rate. Each call builds its own objects, so
 * no state is shared.
 */
#include "VolCrossCheckHooks.hpp"

#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kezhooks {

namespace {

// Keeps the order and any duplicates of the offsets, so the dates stay aligned with lists indexed
// the same way; no offsets give no dates.
std::vector<kez::Date> datesFrom(const kez::Date& reference, const std::vector<int>& offsets) {
    std::vector<kez::Date> dates;
    for (int offset : offsets) dates.push_back(reference + offset);
    return dates;
}

// Equal rates at all three pillars keep the curve flat between day 30 and day 36500.
kez::YieldCurve volFlatCurve(const kez::Date& reference, double rate) {
    return kez::YieldCurve(reference, {reference + 30, reference + 3650, reference + 36500}, {rate, rate, rate},
                           kez::Continuous, 1, 2);
}

} // namespace

std::vector<double> forwardCurveLevels(const std::string& referenceDate, const std::vector<int>& expiryOffsets,
                                       const std::vector<double>& levels, int method,
                                       const std::vector<int>& queryOffsets) {
    const kez::Date reference(referenceDate);
    const kez::ForwardCurve curve(reference, datesFrom(reference, expiryOffsets), levels, method);
    std::vector<double> out;
    for (int offset : queryOffsets) out.push_back(curve.ForwardRate(reference + offset));
    return out;
}

std::vector<double> impliedVolSurface(const std::string& referenceDate, const std::vector<int>& expiryOffsets,
                                      const std::vector<double>& strikes, const std::vector<double>& vols,
                                      int smileInterp, int miniStrikeSize, const std::vector<int>& queryOffsets,
                                      const std::vector<double>& queryStrikes) {
    const kez::Date reference(referenceDate);
    // This surface is fed volatilities: the premium list is empty, vols is filled and the last
    // flag is true. premiumSmile does the reverse on all three.
    const kez::VolSurface surface(reference, 100.0, datesFrom(reference, expiryOffsets),
                                  std::vector<int>(expiryOffsets.size(), 0), strikes, {}, volFlatCurve(reference, 0.0),
                                  0.0, smileInterp, kez::Calendar(), 0, reference, vols, miniStrikeSize, true);
    std::vector<double> out;
    // Queries are read in pairs and stop at the shorter list: three offsets with two strikes give
    // two volatilities.
    for (std::size_t i = 0; i < queryOffsets.size() && i < queryStrikes.size(); ++i)
        out.push_back(surface.GetVolatility(queryStrikes[i], reference + queryOffsets[i]));
    return out;
}

std::vector<double> premiumSmile(const std::string& referenceDate, double spot, double forward, double dividend,
                                 double rate, int expiryOffset, const std::vector<int>& optionTypes,
                                 const std::vector<double>& strikes, const std::vector<double>& premiums) {
    const kez::Date reference(referenceDate);
    const kez::Date expiry = reference + expiryOffset;
    // Quotes are parallel lists, so the single expiry is repeated once per strike: three strikes
    // give three equal dates.
    const std::vector<kez::Date> expiries(strikes.size(), expiry);
    // The sign of spot picks the form. The equity branch ignores forward; a zero or negative spot
    // falls through to the branch that ignores dividend.
    if (spot > 0.0) {
        const kez::VolSurface surface(reference, spot, expiries, optionTypes, strikes, premiums,
                                      volFlatCurve(reference, rate), dividend, 0, kez::Calendar(), 0, reference, {}, 1,
                                      false);
        return surface.GetSmile(expiry).second;
    }
    // Two pillars at the same level, on days 1 and 36500, make the forward flat for expiries
    // between them.
    const kez::ForwardCurve curve(reference, {reference + 1, reference + 36500}, {forward, forward}, 2);
    // This constructor takes the rate as a plain number and the forward curve in place of spot and
    // dividend.
    const kez::VolSurface surface(reference, expiries, optionTypes, strikes, premiums, rate, curve, 0,
                                  kez::Calendar(), 0, reference, {}, 1, false);
    return surface.GetSmile(expiry).second;
}

} // namespace kezhooks
