// The volatility, strike and quote-label lookups of the one-sided FX volatility surface.
//
// Every lookup works from one (F, rD, rF) for its expiry: F the forward given, else the outright of
// the forward-point curve to the delivery date, else spot x exp(Td (rD - rF)); rD and rF the curves'
// continuous zero rates to the delivery date, the rate the calculated target marks then implied
// from F over the days from spot to delivery. The smile nodes, the at-the-money strike and the
// strike search all use it, so a label's strike is its node of the smile.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <regex>
#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsGrid.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/SmileFit.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/fxvol/VolatilitySurfaceAdapter.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/Bisection.hpp"
#include "kez/math/DeltaStrikeRange.hpp"
#include "kez/math/ModifiedSecant.hpp"
#include "kez/math/NormalDistribution.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {

constexpr double kLookupVolFloor = 1e-6;
const std::string kLookupMid = "MID";

double floored(double vol) { return vol < kLookupVolFloor ? kLookupVolFloor : vol; } // a NaN stays NaN

bool noForward(double forward) { return forward == 0.0 || std::isnan(forward); }

std::uint64_t lookupBits(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

std::string number(double x) {
    char text[40];
    std::snprintf(text, sizeof text, "%.10g", x);
    return text;
}

// The row of the label in the surface's quote texts, or -1.
std::int32_t rowOf(const std::vector<std::string>& texts, const std::string& label) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == label) return static_cast<std::int32_t>(i);
    return -1;
}

std::int32_t tenorColumn(const std::vector<Period>& tenors, const Period& tenor) {
    for (std::size_t i = 0; i < tenors.size(); ++i)
        if (tenors[i].length() == tenor.length() && tenors[i].units() == tenor.units())
            return static_cast<std::int32_t>(i);
    return -1;
}

// Linear in time with the end segments continued. Beyond the ends it is the interpolator's linear
// extrapolation written out (the same expression), so that a date past the pillars builds none.
double linearInTime(const std::vector<double>& times, const std::vector<double>& values, double T) {
    const std::size_t n = times.size();
    if (n >= 2 && values.size() == n && times.front() < times.back()) {
        if (T < times[0]) return (values[1] - values[0]) / (times[1] - times[0]) * (T - times[0]) + values[0];
        if (T > times[n - 1])
            return (values[n - 2] - values[n - 1]) / (times[n - 2] - times[n - 1]) * (T - times[n - 1]) +
                   values[n - 1];
    }
    const Interpolation<double, double, double> line(times, values, INTERP_LINEAR, EXTRAP_LINEAR);
    return line.Interpolate(T);
}

// A smile node's label: "25P", "10C", "ATM".
std::string nodeLabel(double delta, std::int32_t side) {
    if (delta == 0.0) return "ATM";
    char text[40];
    std::snprintf(text, sizeof text, "%g%s", std::fabs(delta) * 100.0, side == 1 ? "P" : "C");
    return text;
}

// Where a node's strike lies among those of its side, from low strikes to high: puts by their
// delta's size, calls by one less the size.
double nodeRank(double delta, std::int32_t side) {
    if (delta == 0.0) return 0.5;
    return side == 1 ? std::fabs(delta) : 1.0 - std::fabs(delta);
}

} // namespace

// ---- the working quantities of one expiry ------------------------------------------------------

FXVolSurface::Working FXVolSurface::working(const Date& expiry, double forward) const {
    Working w;
    w.deltaType = findClosestDeltaType(expiry);
    w.atmType = findClosestATMVolType(expiry);
    // A smile at or before the reference date has no time to spread over: the day after stands in.
    w.expiry = expiry <= m_referenceDate ? Date(m_referenceDate.SerialNumber() + 1) : expiry;
    w.delivery = m_calendar.ValueDate(w.expiry, true, "");
    w.T = m_dayCounter.YearFraction(m_referenceDate, w.expiry);
    w.Td = m_dayCounter.YearFraction(m_spotDate, w.delivery);
    const Date rateDate = w.delivery <= m_referenceDate ? Date(m_referenceDate.SerialNumber() + 1) : w.delivery;
    w.rD = curveRate(*m_domesticRateCurve, rateDate);
    w.rF = curveRate(*m_foreignRateCurve, rateDate);
    // Strike grids need no ATM volatility unless their smile has no points.
    w.atmVol = m_strikeSurface ? std::numeric_limits<double>::quiet_NaN() : GetATMVol(w.expiry);
    w.forwardGiven = !noForward(forward);
    if (w.forwardGiven && !(forward > 0.0 && std::isfinite(forward)))
        KEZ_FAIL_IN("kez::FXVolSurface::GetVolatility", "the forward ", number(forward), " given for ",
                    expiry.ToISOString(), " is not a positive number");
    const bool pointsQuoted = !m_fxForwardPointsCurve->m_variables.empty();
    if (w.forwardGiven) w.F = forward;
    else if (pointsQuoted) w.F = m_fxForwardPointsCurve->FXForwardOutright(w.delivery, kLookupMid);
    else w.F = m_spot * std::exp(w.Td * (w.rD - w.rF));
    if (w.forwardGiven || pointsQuoted) {
        const double scale = pointsScale();
        const double points = (w.F - m_spot) * scale;
        const double days = static_cast<double>(w.delivery - m_spotDate);
        if (m_calculatedTarget == TargetCCY1)
            w.rF = FXForwardPointsCurve::ImpliedBaseRate(m_baseCurrency, m_termCurrency, points, m_spot, w.rD, days,
                                                         days, scale);
        else if (m_calculatedTarget == TargetCCY2)
            w.rD = FXForwardPointsCurve::ImpliedTermRate(m_baseCurrency, m_termCurrency, points, m_spot, w.rF, days,
                                                         days, scale);
    }
    return w;
}

std::vector<double> FXVolSurface::rowVolsAt(const Date& expiry, double T) const {
    if (!m_expiryDates.empty() && expiry >= m_expiryDates.front() && expiry <= m_expiryDates.back())
        return interpolateVolsInTime(expiry, 1.0, 1.0, 1.0, {});
    std::vector<double> times;
    times.reserve(m_expiryDates.size());
    for (const Date& d : m_expiryDates) times.push_back(m_dayCounter.YearFraction(m_referenceDate, d));
    std::vector<double> vols;
    vols.reserve(m_volatilities.cols());
    for (std::size_t r = 0; r < m_volatilities.cols(); ++r)
        vols.push_back(linearInTime(times, m_volatilities.column(r), T));
    return vols;
}

// ---- quotes of a smile -----------------------------------------------------------------------

std::map<std::string, double> FXVolSurface::smileQuotesFromVols(const std::vector<double>& rowVols) const {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    double p10 = nan, c10 = nan, p25 = nan, c25 = nan, atm = nan;
    bool h10p = false, h10c = false, h25p = false, h25c = false, hatm = false;
    for (std::size_t i = 0; i < m_deltaStrings.size() && i < rowVols.size(); ++i) {
        const std::string& t = m_deltaStrings[i];
        if (t == "10P") p10 = rowVols[i], h10p = true;
        else if (t == "10C") c10 = rowVols[i], h10c = true;
        else if (t == "25P") p25 = rowVols[i], h25p = true;
        else if (t == "25C") c25 = rowVols[i], h25c = true;
        else if (t == "ATM") atm = rowVols[i], hatm = true;
    }
    // A quote whose rows are missing is left out.
    std::map<std::string, double> quotes;
    if (hatm) quotes["ATM"] = atm;
    if (h10p && h10c) quotes["10RR"] = c10 - p10;
    if (h25p && h25c) quotes["25RR"] = c25 - p25;
    if (h10p && h10c && hatm) quotes["10BF"] = (c10 + p10) * 0.5 - atm;
    if (h25p && h25c && hatm) quotes["25BF"] = (c25 + p25) * 0.5 - atm;
    return quotes;
}

std::map<std::string, double> FXVolSurface::smileQuotesAtExpiry(const Date& expiry) const {
    const Date d = expiry <= m_referenceDate ? Date(m_referenceDate.SerialNumber() + 1) : expiry;
    return smileQuotesFromVols(rowVolsAt(d, m_dayCounter.YearFraction(m_referenceDate, d)));
}

std::map<std::string, double> FXVolSurface::SmileParametersAt(const Date& expiry) const {
    if (!m_adapter) return smileQuotesAtExpiry(expiry);
    // The engine keeps the smile: its ATM volatility and the risk reversals and butterflies read
    // back from it at the labels' strikes.
    std::map<std::string, double> quotes{{"ATM", m_adapter->ATMVol(expiry)}};
    for (const char* name : {"25RR", "25BF", "10RR", "10BF"})
        quotes[name] = GetVolatility(std::string(name), expiry, 0.0);
    return quotes;
}

std::vector<double> FXVolSurface::applyQuoteOverrides(std::vector<double> rowVols,
                                                      const std::map<std::string, double>& overrides) const {
    std::map<std::string, double> quotes = smileQuotesFromVols(rowVols);
    for (const auto& o : overrides) quotes[o.first] = o.second;
    const auto quote = [&](const char* name) {
        const auto it = quotes.find(name);
        return it == quotes.end() ? std::numeric_limits<double>::quiet_NaN() : it->second;
    };
    const double atm = quote("ATM"), rr25 = quote("25RR"), bf25 = quote("25BF"), rr10 = quote("10RR"),
                 bf10 = quote("10BF");
    for (std::size_t i = 0; i < m_deltaStrings.size() && i < rowVols.size(); ++i) {
        const std::string& t = m_deltaStrings[i];
        if (t == "10P") rowVols[i] = bf10 + atm - rr10 * 0.5;
        else if (t == "10C") rowVols[i] = bf10 + atm + rr10 * 0.5;
        else if (t == "25P") rowVols[i] = bf25 + atm - rr25 * 0.5;
        else if (t == "25C") rowVols[i] = bf25 + atm + rr25 * 0.5;
        else if (t == "ATM") rowVols[i] = atm;
    }
    return rowVols;
}

double FXVolSurface::wingVolatility(const std::vector<double>& deltas, const std::vector<double>& vols, double ratio,
                                    bool callSide) {
    if (deltas.size() != vols.size()) throw std::invalid_argument("Deltas and vols sizes do not match!");
    if (deltas.empty()) throw std::invalid_argument("Deltas vector is empty!");
    const double d25 = callSide ? 0.25 : -0.25, d10 = callSide ? 0.1 : -0.1;
    bool has25 = false, has10 = false;
    double vol25 = 0.0, vol10 = 0.0;
    for (std::size_t i = 0; i < deltas.size(); ++i) {
        if (deltas[i] == d25) vol25 = vols[i], has25 = true;
        if (deltas[i] == d10) vol10 = vols[i], has10 = true;
    }
    if (!has25 || !has10) throw std::runtime_error("Required delta values (25d or 10d) not found!");
    return vol25 + ratio * (vol10 - vol25);
}

// ---- smiles ------------------------------------------------------------------------------------

bool FXVolSurface::outsidePillars(const Date& expiry) const {
    return !m_expiryDates.empty() && (expiry < m_expiryDates.front() || expiry > m_expiryDates.back());
}

// Rows continued in time can turn a smile inside out: a 10-delta strike inside the 25-delta one
// of its side. Sorted by strike, such nodes make a smile whose deltas
// meet a label's again far out in the wings, at volatilities nobody quoted; it is refused instead.
void FXVolSurface::checkNodeOrder(const Working& w, const std::vector<double>& deltas,
                                  const std::vector<std::int32_t>& sides, const std::vector<double>& strikes) const {
    // Only nodes of one side are compared: across the sides and against the ATM the order turns on
    // sound smiles too, once spot deltas carry a large discount or premium-adjusted ones a large
    // sigma sqrt(T) (a 25-delta put's strike then lies above the delta-neutral one, or a call's).
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < strikes.size(); ++i)
        if (!std::isnan(strikes[i]) && deltas[i] != 0.0) order.push_back(i);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t i, std::size_t j) {
        return nodeRank(deltas[i], sides[i]) < nodeRank(deltas[j], sides[j]);
    });
    for (std::size_t k = 1; k < order.size(); ++k) {
        const std::size_t i = order[k - 1], j = order[k];
        if (sides[i] == sides[j] && nodeRank(deltas[i], sides[i]) < nodeRank(deltas[j], sides[j]) &&
            !(strikes[i] < strikes[j]))
            KEZ_FAIL_IN("kez::FXVolSurface::GetVolatility", "the smile's strikes at ", w.expiry.ToISOString(),
                        " cross", outsidePillars(w.expiry) ? " (rows extrapolated in time)" : "", ": the ",
                        nodeLabel(deltas[i], sides[i]), " strike ", number(strikes[i]), " is not below the ",
                        nodeLabel(deltas[j], sides[j]), " strike ", number(strikes[j]));
    }
}

std::shared_ptr<const FXSmile> FXVolSurface::buildSmile(const Working& w,
                                                       const std::map<std::string, double>* overrides) const {
    std::vector<double> rowVols = rowVolsAt(w.expiry, w.T);
    if (overrides && !overrides->empty() && overrides->size() < 10) rowVols = applyQuoteOverrides(rowVols, *overrides);

    std::vector<double> strikes, vols, nodeDeltas, nodeStrikes;
    std::vector<std::int32_t> nodeSides;
    if (m_strikeSurface) {
        for (std::size_t r = 0; r < m_strikes.cols(); ++r)
            strikes.push_back(linearInTime(m_expiryTimes, m_strikes.column(r), w.T));
        vols = rowVols;
    } else {
        const double atmVol = w.atmVol;
        std::vector<double> deltas = m_deltas;
        std::vector<std::int32_t> sides = m_phi;
        vols = rowVols;
        if (m_smileInterp == 9) {
            // The wing ratios of the nearest pillar, without filling the members (a query writes nothing).
            double putRatio = 3.7, callRatio = 2.2;
            if (!m_putWingRatios.empty() || !m_callWingRatios.empty()) {
                if (m_putWingRatios.size() != m_tenors.size() || m_callWingRatios.size() != m_tenors.size())
                    KEZ_FAIL("Put/Call Wing Ratios/tenors size not match!");
                if (m_expiryDates.empty() || m_putWingRatios.size() != m_expiryDates.size())
                    KEZ_FAIL("Expiry dates and wing ratios must be of the same size and not empty.");
                std::size_t best = 0;
                std::int64_t distance = std::numeric_limits<std::int64_t>::max();
                for (std::size_t i = 0; i < m_expiryDates.size(); ++i) {
                    const std::int64_t d = std::llabs(static_cast<std::int64_t>(m_expiryDates[i].SerialNumber()) -
                                                      w.expiry.SerialNumber());
                    if (d < distance) distance = d, best = i;
                }
                putRatio = m_putWingRatios[best];
                callRatio = m_callWingRatios[best];
            }
            const double putVol = wingVolatility(m_deltas, rowVols, putRatio, false);
            const double callVol = wingVolatility(m_deltas, rowVols, callRatio, true);
            const auto has = [&](double d) { return std::find(m_deltas.begin(), m_deltas.end(), d) != m_deltas.end(); };
            deltas.clear(), sides.clear(), vols.clear();
            const auto add = [&](double d, double v, std::int32_t side) {
                deltas.push_back(d), vols.push_back(v), sides.push_back(side);
            };
            add(-0.0001, putVol, 1);
            if (!has(-0.01)) add(-0.01, putVol, 1);
            for (std::size_t i = 0; i < m_deltas.size() && i < rowVols.size(); ++i)
                add(m_deltas[i], rowVols[i], m_phi[i]);
            if (!has(0.01)) add(0.01, callVol, 0);
            if (!has(0.0001)) add(0.0001, callVol, 0);
        }
        const std::size_t n = std::min({deltas.size(), vols.size(), sides.size()});
        for (std::size_t i = 0; i < n; ++i) {
            // Rows continued in time past a steep pillar pair can fall to or below zero, where a
            // delta has no strike; a number that is not one leaves the smile unbuilt further down.
            if (vols[i] <= 0.0)
                KEZ_FAIL_IN("kez::FXVolSurface::GetVolatility", "the smile at ", w.expiry.ToISOString(), " has the ",
                            nodeLabel(deltas[i], sides[i]), " volatility ", number(vols[i]),
                            outsidePillars(w.expiry) ? " (rows extrapolated in time)" : "",
                            ": a volatility must be positive");
            strikes.push_back(BSVanilla::strikeFromDelta(deltas[i], w.F, w.rD, w.rF, vols[i], w.T, w.Td, sides[i],
                                                         w.deltaType, m_premiumAdjusted, w.atmType == 2, atmVol,
                                                         m_spot));
        }
        checkNodeOrder(w, deltas, sides, strikes);
        nodeDeltas = deltas, nodeSides = sides, nodeStrikes = strikes;
    }
    auto smile = std::make_shared<FXSmile>();
    smile->working = w;
    smile->forward = w.F;
    smile->nodeDeltas = std::move(nodeDeltas);
    smile->nodeSides = std::move(nodeSides);
    smile->nodeStrikes = std::move(nodeStrikes);
    if (strikes.empty() || strikes.size() != vols.size()) {
        smile->model = FXSmile::kConstant;
        smile->fallback = floored(m_strikeSurface ? GetATMVol(w.expiry) : w.atmVol);
        if (std::isnan(smile->fallback)) return nullptr;
        return smile;
    }
    // A smile with a point that is not a number has no order to sort in: it is never built or kept.
    for (std::size_t i = 0; i < strikes.size(); ++i)
        if (std::isnan(strikes[i]) || std::isnan(vols[i])) return nullptr;
    MUtilsGrid::sortTogether(strikes, vols);
    smile->model = m_smileInterp;
    const auto interpolate = [&](const std::vector<double>& x, const std::vector<double>& y, InterpolationMethod m,
                                 ExtrapolationMethod e) {
        smile->interpolator = Interpolation<double, double, double>(x, y, m, e);
        smile->hasInterpolator = true;
    };
    const auto logMoneyness = [&] {
        std::vector<double> x;
        for (double k : strikes) x.push_back(std::log(k / w.F));
        return x;
    };
    switch (m_smileInterp) {
    case 0:
    case 7: interpolate(strikes, vols, INTERP_CUBIC, EXTRAP_LINEAR); break;
    case 2:
    case 9: interpolate(strikes, vols, INTERP_CUBIC, EXTRAP_CUBIC); break;
    case 5: interpolate(logMoneyness(), vols, INTERP_LOGLINEAR, EXTRAP_LINEAR); break;
    case 6: interpolate(logMoneyness(), vols, INTERP_CUBIC, EXTRAP_LINEAR); break;
    case 1: smile->params = SVIFit(w.T, w.F, strikes, vols, {0.045, 0.1, 0.55, 1e-5, 0.015}); break;
    case 4: smile->params = SABRFit(w.T, w.F, strikes, vols, {0.045, 0.1, 0.55, 1e-5}); break;
    case 8: {
        smile->params = SABRFit(w.T, w.F, strikes, vols, {0.045, 0.1, 0.55, 1e-5});
        const std::vector<double>& p = smile->params;
        std::vector<double> residuals;
        for (std::size_t i = 0; i < strikes.size(); ++i)
            residuals.push_back(SABRFormula(strikes[i], w.F, w.T, p[0], p[1], p[2], p[3]) - vols[i]);
        interpolate(strikes, residuals, INTERP_CUBIC, EXTRAP_CUBIC);
        break;
    }
    case 3: KEZ_FAIL_IN("kez::FXVolSurface::GetVolatility", "No support for VannaVolga!");
    default: KEZ_FAIL_IN("kez::FXVolSurface::GetVolatility", "Wrong type smile interpolation!");
    }
    return smile;
}

double FXVolSurface::evaluateSmile(const FXSmile& smile, double strike) {
    const std::vector<double>& p = smile.params;
    switch (smile.model) {
    case FXSmile::kConstant: return smile.fallback;
    case 0:
    case 2:
    case 7:
    case 9: return floored(smile.interpolator.Interpolate(strike));
    case 5:
    case 6: return floored(smile.interpolator.Interpolate(std::log(strike / smile.forward)));
    case 1:
        if (p.size() < 7) throw std::runtime_error("Invalid params size in SVI interpolation.");
        return floored(SVIFormula(strike, p[6], p[5], p[0], p[1], p[2], p[3], p[4]));
    case 4:
        if (p.size() < 6) throw std::runtime_error("Invalid params size in SABR interpolation.");
        return floored(SABRFormula(strike, p[5], p[4], p[0], p[1], p[2], p[3]));
    case 8:
        if (p.size() < 6) throw std::runtime_error("Invalid params size in SABR interpolation.");
        return floored(SABRFormula(strike, p[5], p[4], p[0], p[1], p[2], p[3]) -
                       smile.interpolator.Interpolate(strike));
    default: KEZ_FAIL_IN("kez::FXVolSurface::GetVolatility", "Wrong type smile interpolation!");
    }
}

namespace {

// The key of a smile: the expiry as the lookups use it and the forward the caller gave.
FXSmileCache::Key smileKey(const Date& expiry, const Date& referenceDate, double forward) {
    const std::int32_t serial = expiry <= referenceDate ? referenceDate.SerialNumber() + 1 : expiry.SerialNumber();
    return FXSmileCache::Key(serial, noForward(forward) ? 0 : lookupBits(forward));
}

} // namespace

std::shared_ptr<const FXSmile> FXVolSurface::smileFor(const Date& expiry, double forward) const {
    // Model 7 smiles are built anew by every call.
    const bool keep = m_smileInterp != 7;
    const FXSmileCache::Key key = smileKey(expiry, m_referenceDate, forward);
    if (keep)
        if (auto smile = m_lookupCache.find(key)) return smile;
    std::shared_ptr<const FXSmile> smile = buildSmile(working(expiry, forward), nullptr);
    if (smile && keep) smile = m_lookupCache.insert(key, smile, noForward(forward));
    return smile;
}

double FXVolSurface::GetVolatility(double strike, const Date& expiry, double forward) const {
    static const std::map<std::string, double> none;
    return GetVolatility(strike, expiry, forward, none);
}

double FXVolSurface::GetVolatility(double strike, const Date& expiry, double forward,
                                   const std::map<std::string, double>& overrides) const {
    if (m_adapter) return m_adapter->GetVolatility(strike, expiry, findClosestDeltaType(expiry));
    if (std::isnan(strike)) return strike;
    // Overrides change the smile for this call only; ten or more are ignored.
    std::shared_ptr<const FXSmile> smile = overrides.empty() || overrides.size() >= 10
                                               ? smileFor(expiry, forward)
                                               : buildSmile(working(expiry, forward), &overrides);
    return smile ? evaluateSmile(*smile, strike) : std::numeric_limits<double>::quiet_NaN();
}

// ---- strikes -------------------------------------------------------------------------------------

// The delta of a strike under one smile (BSVanilla::DeltaForStrike with its constant factors
// worked out once); the state of one search.
struct FXVolSurface::StrikeSearch {
    StrikeSearch(const FXSmile& s, double spot, bool premiumAdjusted, std::int32_t phi)
        : smile(&s), F(s.working.F), sqrtT(std::sqrt(s.working.T)), w(phi == 0 ? 1.0 : -1.0),
          premiumAdjusted(premiumAdjusted), spotDelta(s.working.deltaType == 0) {
        const FXSmileWorking& x = s.working;
        // Plain spot deltas carry the foreign discount, premium-adjusted ones the domestic one over the spot.
        factor = premiumAdjusted ? (spotDelta ? std::exp(-x.rD * x.Td) * w / spot : w / F)
                                 : (spotDelta ? std::exp(-x.rF * x.Td) * w : w);
        discount = premiumAdjusted ? (spotDelta ? std::exp(-x.rD * x.Td) : 1.0) : 1.0;
        this->spot = spot;
    }
    const FXSmile* smile;
    double F, sqrtT, w;
    bool premiumAdjusted, spotDelta;
    double factor = 0.0, discount = 1.0, spot = 0.0;
    double value(double K) const {
        const double vol = evaluateSmile(*smile, K);
        const double s = vol * sqrtT;
        const double d1 = (std::log(F / K) + s * s / 2.0) / s;
        if (!premiumAdjusted) return spotDelta ? factor * normalCdf(w * d1) : w * normalCdf(w * d1);
        const double d2 = d1 - s;
        return spotDelta ? discount * w * (K / spot) * normalCdf(w * d2) : w * (K / F) * normalCdf(w * d2);
    }
};

double FXVolSurface::atmStrike(const Working& w, double M) const {
    if (w.atmType == 2) return w.F;
    if (w.deltaType != 0 && w.deltaType != 1)
        KEZ_FAIL_IN("kez::FXVolSurface::GetStrike", "unknown pa/deltatype/atmtype!");
    return w.F * std::exp((m_premiumAdjusted ? -0.5 : 0.5) * w.atmVol * w.atmVol * M);
}

double FXVolSurface::solveStrike(const std::string& label, double delta, std::int32_t phi, const FXSmile& smile,
                                 double M, bool secantFallback) const {
    const Working& w = smile.working;
    const double Katm = atmStrike(w, M);
    const double s = phi == 1 ? -1.0 : 1.0;
    const double width = std::sqrt(M) * s * 4.0 * w.atmVol;
    double a = (1.0 + width) * Katm, b = (1.0 - width) * Katm;
    // Four standard deviations below the ATM strike reach below zero once sigma sqrt(M) passes 1/4
    // (long expiries, high volatilities), where no delta exists and the bisection could never start:
    // that end moves to Katm exp(-4 sigma sqrt(M)), which still lies below every delta strike there.
    if (!(a > 0.0)) a = Katm * std::exp(-std::fabs(width));
    if (!(b > 0.0)) b = Katm * std::exp(-std::fabs(width));
    const StrikeSearch search(smile, m_spot, m_premiumAdjusted, phi);
    // A strike whose delta misses the label's by more than this is no answer.
    constexpr double kDeltaTolerance = 1e-6;
    // A label that is a node of the smile has the node's strike, where an interpolating smile holds
    // the node's volatility; a smile whose deltas meet the label's elsewhere too (between nodes, or
    // past a premium-adjusted call's hump) could otherwise answer with another root.
    for (std::size_t i = 0; i < smile.nodeStrikes.size(); ++i)
        if (smile.nodeDeltas[i] == delta && smile.nodeSides[i] == phi &&
            std::fabs(search.value(smile.nodeStrikes[i]) - delta) <= kDeltaTolerance)
            return smile.nodeStrikes[i];
    // The delta falls with the strike for puts and plain calls; a premium-adjusted call's rises to a
    // hump first, and over long expiries or high volatilities both its roots can lie beyond the
    // range around the ATM strike, or only the one below the hump inside it. The label's strike is
    // where the delta passes the label's from above, above the hump: the range is widened to such a
    // crossing (when it holds none), so that neither solver starts on the rising branch.
    double lower = std::min(a, b), upper = std::max(a, b);
    widenDeltaStrikeRange(lower, upper, [&](double K) { return search.value(K) - delta; });
    a = lower, b = upper;
    const bool humped = m_premiumAdjusted && phi == 0;
    double K;
    try {
        Bisection<const StrikeSearch> bisection(&search, &StrikeSearch::value);
        bisection.m_lowerBound = a;
        bisection.m_upperBound = b;
        bisection.m_domainSet = true;
        bisection.m_accuracy = 1e-8;
        bisection.m_maxIterations = 100;
        bisection.m_evaluationLimit = 10000;
        bisection.m_valueAccuracy = kDeltaTolerance;
        K = bisection.Solve(delta);
    } catch (...) {
        if (!secantFallback) throw;
        ModifiedSecant<const StrikeSearch> secant(&search, &StrikeSearch::value);
        secant.m_lowerBound = 0.5 * (a + b);
        secant.m_domainSet = true;
        secant.m_accuracy = 1e-8;
        secant.m_maxIterations = 100;
        secant.m_evaluationLimit = 10000;
        secant.m_relativeStep = 0.01;
        secant.m_valueAccuracy = kDeltaTolerance;
        K = secant.Solve(delta);
    }
    const double miss = search.value(K) - delta;
    if (!(std::fabs(miss) <= kDeltaTolerance) || !(K > 0.0))
        KEZ_FAIL_IN("kez::FXVolSurface::GetStrike", "GetStrike: no strike of ", label, " at ", w.expiry.ToISOString(),
                    ": the delta at ", number(K), " misses ", number(delta), " by ", number(miss));
    if (humped && search.value(K * (1.0 + 1e-6)) > search.value(K * (1.0 - 1e-6)))
        KEZ_FAIL_IN("kez::FXVolSurface::GetStrike", "GetStrike: no strike of ", label, " at ", w.expiry.ToISOString(),
                    " above the top of the premium-adjusted call delta; the one below it, ", number(K),
                    ", is not the quoted strike");
    return K;
}

// Engine form: the engine's strike of a delta; "ATM" is the at-the-money strike of the nearest
// pillar's convention at the engine's forward and ATM volatility (not the forward whatever the
// convention).
double FXVolSurface::engineStrike(const std::string& label, const Date& expiry, const Date& delivery,
                                  double forward) const {
    const auto value = VolatilitySurfaceAdapter::DeltaStringToValue(label);
    const double F = noForward(forward) ? m_adapter->Forward(delivery, true) : forward;
    if (value.second != 0.0) {
        const double K = m_adapter->Engine().solveStrikeFromDelta(value.first, expiry.SerialNumber(),
                                                                  delivery.SerialNumber(), std::fabs(value.second), 365,
                                                                  2, true, forward);
        // The engine's answer must have the label's forward delta at the volatility the engine's solver
        // reads there: the same delivery and weekday pillar times (the plain volatility lookup takes
        // calendar pillar times and the engine's own delivery rule, which between pillars differ by a
        // little and would refuse a sound strike).
        const std::int32_t type = value.first > 0 ? 0 : 1;
        const double T = static_cast<double>(expiry - m_referenceDate) / 365.0;
        const double vol = m_adapter->Engine().EvaluateVolatility(value.first > 0 ? 1 : 0, 2, expiry.SerialNumber(),
                                                                  delivery.SerialNumber(), K, 365, 2, true);
        const double delta = BSVanilla::DeltaForStrike(type, K, vol, T, T, 0.0, 0.0, m_spot, F, 1, m_premiumAdjusted);
        if (!(K > 0.0) || !(std::fabs(std::fabs(delta) - std::fabs(value.second)) <= 1e-7))
            KEZ_FAIL("GetStrike: the smile engine's strike ", number(K), " of ", label, " at ", expiry.ToISOString(),
                     " has the forward delta ", number(delta), ", not ", number(value.second));
        return K;
    }
    const double vol = m_adapter->ATMVol(expiry);
    const double T = static_cast<double>(expiry - m_referenceDate) / 365.0;
    switch (findClosestATMVolType(expiry)) {
    case 2: return F;
    case 3: return m_spot;
    default: return F * std::exp((m_premiumAdjusted ? -0.5 : 0.5) * vol * vol * T);
    }
}

double FXVolSurface::GetStrike(const std::string& label, const Date& expiry, double forward) const {
    if (m_adapter) return engineStrike(label, expiry, m_calendar.ValueDate(expiry, true, ""), forward);
    const Date moved = expiry <= m_referenceDate ? Date(m_referenceDate.SerialNumber() + 1) : expiry;
    const std::string text = NormaliseDeltaString(label);
    const double cached = CachedStrike(text, moved);
    if (cached != -1.0) return cached;
    const std::int32_t row = rowOf(m_deltaStrings, text);
    if (m_strikeSurface) {
        if (row < 0) KEZ_FAIL("DeltaString not suport in GetStrike!");
        return linearInTime(m_expiryTimes, m_strikes.column(static_cast<std::size_t>(row)),
                            m_dayCounter.YearFraction(m_referenceDate, moved));
    }
    const auto value = DeltaStringToValue(text);
    const std::shared_ptr<const FXSmile> smile = smileFor(moved, forward);
    if (!smile) return std::numeric_limits<double>::quiet_NaN();
    const Working& w = smile->working;
    const double M = w.Td == 0.0 ? 1.0 / 365.0 : w.Td;
    if (value.second == 0.0) return atmStrike(w, M);
    return solveStrike(text, value.second, value.first, *smile, M, true);
}

double FXVolSurface::GetStrike(const std::string& label, const Period& tenor) const {
    if (m_adapter) {
        const auto dates = m_calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, Date(), "");
        return engineStrike(label, dates.second, dates.first, 0.0);
    }
    const std::string text = NormaliseDeltaString(label);
    const std::int32_t row = rowOf(m_deltaStrings, text);
    const std::int32_t col = tenorColumn(m_tenors, tenor);
    if (m_strikeSurface) {
        if (row < 0) KEZ_FAIL("DeltaString not suport in GetStrike!");
        if (col >= 0) return m_strikes.column(static_cast<std::size_t>(row))[static_cast<std::size_t>(col)];
        const Date expiry = m_calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, Date(), "").second;
        return linearInTime(m_expiryTimes, m_strikes.column(static_cast<std::size_t>(row)),
                            m_dayCounter.YearFraction(m_referenceDate, expiry));
    }
    const auto value = DeltaStringToValue(text);
    const Date expiry = m_calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, m_spotDate, "").second;
    if (row >= 0 && col >= 0) {
        const Working w = working(expiry, 0.0);
        const double vol = m_volatilities.column(static_cast<std::size_t>(row))[static_cast<std::size_t>(col)];
        return BSVanilla::strikeFromDelta(value.second, w.F, w.rD, w.rF, vol, w.T, w.Td, value.first, w.deltaType,
                                          m_premiumAdjusted, w.atmType == 2, w.atmVol, m_spot);
    }
    const std::shared_ptr<const FXSmile> smile = smileFor(expiry, 0.0);
    if (!smile) return std::numeric_limits<double>::quiet_NaN();
    if (value.second == 0.0) return atmStrike(smile->working, smile->working.Td);
    return solveStrike(text, value.second, value.first, *smile, smile->working.Td, false);
}

// ---- quote labels ----------------------------------------------------------------------------------

std::pair<std::string, double> FXVolSurface::parseQuoteNotation(const std::string& label) {
    static const std::regex pattern(R"(([-+]?\d*\.?\d+)\s*(RR|BF)|(RR|BF)\s*([-+]?\d*\.?\d+))",
                                    std::regex::ECMAScript);
    std::smatch match;
    if (!std::regex_search(label, match, pattern)) return {"", std::numeric_limits<double>::quiet_NaN()};
    const bool numberFirst = match[1].matched;
    const std::string digits = numberFirst ? match[1].str() : match[4].str();
    const std::string type = numberFirst ? match[2].str() : match[3].str();
    try {
        return {type, std::stod(digits)};
    } catch (const std::out_of_range&) {
        // Too large or too small for a double; the pattern admits nothing else that stod refuses.
        throw std::out_of_range("stod argument out of range");
    }
}

double FXVolSurface::GetVolatility(const std::string& label, const Date& expiry, double forward) const {
    static const std::map<std::string, double> none;
    return GetVolatility(label, expiry, forward, none);
}

double FXVolSurface::GetVolatility(const std::string& label, const Date& expiry, double forward,
                                   const std::map<std::string, double>& overrides) const {
    const std::string text = toUpper(label);
    if (text.size() >= 2 && (text.find("RR") != std::string::npos || text.find("BF") != std::string::npos)) {
        const auto quote = parseQuoteNotation(text);
        if (std::isnan(quote.second)) KEZ_FAIL("not valid RR/BF/SS delta!");
        char number[64];
        std::snprintf(number, sizeof number, "%.2f", quote.second);
        const double strikeCall = GetStrike(std::string(number) + "C", expiry, forward);
        const double strikePut = GetStrike(std::string(number) + "P", expiry, forward);
        const double volCall = GetVolatility(strikeCall, expiry, forward, overrides);
        const double volPut = GetVolatility(strikePut, expiry, forward, overrides);
        if (quote.first == "RR") return volCall - volPut;
        return (volCall + volPut) * 0.5 - GetATMVol(expiry);
    }
    const double strike = GetStrike(text, expiry, forward);
    return GetVolatility(strike, expiry, forward, overrides);
}

} // namespace kez
