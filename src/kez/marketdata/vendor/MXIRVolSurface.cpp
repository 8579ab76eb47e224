/*
 * Turns vendor swaption and cap volatility tables into volatilities for any expiry, tenor and
 * strike. Surfaces are registered with AddSurface and then filled with AddGridPoint, which places
 * the vendor's text labels on axes measured in years. A query finds the grid points around the
 * requested expiry and tenor, maps them back to labels to read the quotes, adds a smile spread at
 * each point and interpolates. The methods share the name of the current surface and the cursors
 * of the table readers, so the inner lookups depend on what the outer query has set. The corners
 * vector hands the points used back to the caller and also feeds the smile step.
 */
#include "kez/marketdata/vendor/MXIRVolSurface.hpp"

#include <cmath>
#include <cstdlib>
#include <stdexcept>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/math/InterpolationFunctions.hpp"
#include "kez/persistence/ObjectStore.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

const char* const kMXVolAtm = "kez::MXIRVolSurface::GetATMVolatility";
const char* const kMXVolSmile = "kez::MXIRVolSurface::GetSmileVolatility";

// Weights each end by the distance to the other, so x0 and x1 must differ. With 20 at 1 and 30 at
// 2, x = 1.25 gives 0.25 * 30 + 0.75 * 20 = 22.5.
double mxVolLinear(double x0, double y0, double x1, double y1, double x) {
    return ((x - x0) * y1 + (x1 - x) * y0) / (x1 - x0);
}

double mxVolVariance(double x0, double y0, double x1, double y1, double x) {
    const double a = y0 / 100.0, b = y1 / 100.0;
    return 100.0 * std::sqrt((a * a * (x1 - x) + b * b * (x - x0)) / (x1 - x0));
}

double mxVolBetween(bool variance, double x0, double y0, double x1, double y1, double x) {
    return variance ? mxVolVariance(x0, y0, x1, y1, x) : mxVolLinear(x0, y0, x1, y1, x);
}

// Text that doesn't start with a number, an empty cell included, gives 0; anything after the
// number is ignored.
double mxVolNumber(const std::string& text) { return std::strtod(text.c_str(), nullptr); }

// A label list split at "-", or at "," when "-" gives one part; "ALL" and "" match every label.
bool mxVolLabelMatches(const std::string& cell, const std::string& label) {
    if (cell.empty() || cell == "ALL") return true;
    // The cell is a list and not a range: "1Y-5Y" matches 1Y and 5Y but not 3Y. Commas count only
    // when there is no "-", so "1Y-2Y,5Y" splits into "1Y" and "2Y,5Y".
    std::vector<std::string> parts = splitByAny(cell, "-");
    if (parts.size() == 1) parts = splitByAny(cell, ",");
    for (const auto& p : parts)
        if (p == label) return true;
    return false;
}

// Tests only the shape, ten characters with dashes at positions 4 and 7; whether the rest are
// digits is not checked.
bool mxVolIsDateText(const std::string& text) {
    return text.size() == 10 && text[4] == '-' && text[7] == '-';
}

} // namespace

// Registers a surface's attribute row, which must come before its grid points. Cells 1 to 5 are
// read by the other methods: generator name, instrument type, two curve names and the calendar
// name. A name that is already registered fails instead of being replaced.
void MXIRVolSurface::AddSurface(const std::string& name, const std::vector<std::string>& row) {
    if (name.empty()) KEZ_FAIL("A vendor volatility surface needs a name");
    if (attributes.count(name)) KEZ_FAIL("Vendor volatility surface '", name, "' already exists");
    if (row.size() < 6)
        KEZ_FAIL("Vendor volatility surface '", name, "' attribute row has ", row.size(), " cells; 6 are needed");
    attributes[name] = row;
    // Tenors measured earlier under this name belong to other attributes and have to be measured
    // again.
    m_tenorYears.erase(name);
}

// Converts both labels to years and stores the level under them. The maps are written only after
// both conversions have worked, so a bad label leaves them unchanged. A second point at the same
// expiry and tenor replaces the first.
void MXIRVolSurface::AddGridPoint(const std::string& name, const std::string& expiryLabel,
                                  const std::string& tenorLabel, double level) {
    if (!attributes.count(name)) KEZ_FAIL("Vendor volatility surface '", name, "' has no attribute row yet");
    if (!std::isfinite(level))
        KEZ_FAIL("Vendor volatility surface '", name, "' grid point ", expiryLabel, "/", tenorLabel, ": the level is not a ",
                 std::isnan(level) ? "number" : "finite number");
    // The conversions work on the current surface, so this one is made current for the moment. The
    // previous one is put back on the normal path and on an exception, and a query's state
    // survives the call.
    const bool had = m_hasAttributes;
    const std::string was = m_attributes;
    m_attributes = name;
    m_hasAttributes = true;
    double e = 0.0, t = 0.0, forward = 0.0;
    try {
        e = ExpiryInYears(expiryLabel);
        t = SwapTenorInYears(e, tenorLabel, forward);
    } catch (...) {
        m_attributes = was;
        m_hasAttributes = had;
        throw;
    }
    m_attributes = was;
    m_hasAttributes = had;
    // The same double e is the key in both maps. Later lookups search by exact equality, so the
    // two keys must come from one calculation.
    expiryMap[name][e] = expiryLabel;
    GridPoint& p = tenorGrid[name][e][t];
    p.label = tenorLabel;
    p.level = level;
}

// Gives the expiry in years of 365 days from the reference date, or 0 when no surface is current.
// An expiry given as a date 73 days ahead is 73 / 365 = 0.2. A label such as "1Y" is added to the
// reference date and rolled to a business day on the surface's calendar first.
double MXIRVolSurface::ExpiryInYears(const std::string& expiry) {
    if (!m_hasAttributes) return 0.0;
    const std::vector<std::string>& row = attributes.at(m_attributes);
    if (row.size() < 6) throw std::out_of_range("invalid vector subscript");
    // The swaption hands its expiry as a date; it is measured from the reference date as it stands.
    if (mxVolIsDateText(expiry)) return (Date(expiry).SerialNumber() - referenceDate.SerialNumber()) / 365.0;
    if (!generatorSet || !generatorSet->calendarSet)
        KEZ_FAIL("Vendor volatility surface '", m_attributes, "' has no generator set to place expiry ", expiry);
    const auto calendar = generatorSet->calendarSet->GetCalendar(row[5]);
    if (referenceDate.IsNull()) KEZ_FAIL("Can't adjust a null date");
    Date d = calendar->Adjust(referenceDate + Period(expiry), ModifiedFollowing);
    // A cap's expiry is the fixing date that belongs to the rolled date, found through the first
    // leg of its generator.
    if (row[2] == "CAP") d = generatorSet->FixingDate(d, row[1], "CAP", 1);
    return (d.SerialNumber() - referenceDate.SerialNumber()) / 365.0;
}

// Measures the length of the underlying from the expiry on, in years, and gives the forward swap
// rate in percent through the reference argument when curves allow it. Without them, forward keeps
// the value the caller passed in.
double MXIRVolSurface::SwapTenorInYears(double expiry, const std::string& tenorText, double& forward) {
    if (!m_hasAttributes) return 0.0;
    auto& memo = m_tenorYears[m_attributes];
    // The forward is remembered with the tenor, so a repeated call also fills in the output
    // argument. The key holds the tenor text as the caller gave it, blank included, and not the
    // default that replaces a blank below.
    const auto known = memo.find({expiry, tenorText});
    if (known != memo.end()) {
        forward = known->second.second;
        return known->second.first;
    }
    const std::vector<std::string>& row = attributes.at(m_attributes);
    if (row.size() < 6) throw std::out_of_range("invalid vector subscript");
    std::string tenor = tenorText;
    const Date start = referenceDate + static_cast<std::int64_t>(std::trunc(365.0 * expiry));
    boost::shared_ptr<Calendar> calendar = boost::make_shared<Calendar>();
    Date end;
    bool byCurves = false;
    if (generatorSet) {
        if (generatorSet->calendarSet) calendar = generatorSet->calendarSet->GetCalendar(row[5]);
        boost::shared_ptr<YieldCurve> a, b;
        try {
            a = GlobalObjectStore->get<YieldCurve>(row[3], catalogue);
            b = GlobalObjectStore->get<YieldCurve>(row[4], catalogue);
        } catch (...) {
            // Curves not stored: the tenor is measured on the calendar alone.
        }
        // The swap can be built only with both curves, a generator name and a curve set. Its end
        // date then follows the generator's own conventions, instead of simply adding the tenor to
        // the start.
        if (a && b && !row[1].empty() && curveSet) {
            if (tenor.empty()) tenor = generatorSet->GetGeneratorValue("Frequency", row[1], row[2]);
            const auto swap = curveSet->BuildGenericVanillaSwap(row[1], start, tenor, true);
            end = swap->EndDate();
            forward = 100.0 * swap->FairValue(b, a, b, a);
            byCurves = true;
        }
    }
    if (!byCurves) {
        if (tenor.empty()) tenor = "3m";
        end = calendar->Adjust(start + Period(tenor), Following);
    }
    // Both dates are counted from the reference date, so the expiry is taken off again: an end 730
    // days out and an expiry of 1.0 leave a tenor of 1.0.
    const double years = (end.SerialNumber() - referenceDate.SerialNumber()) / 365.0 - expiry;
    memo[{expiry, tenorText}] = {years, forward};
    return years;
}

// Returns the lower tenor, its level, the upper tenor and its level, with zeros for what doesn't
// exist. The expiry must be a key of the grid. With tenors 1, 2 and 5, a request for 3 gives 2 and
// 5, while 0.5 gives 1 alone and 7 gives 5 alone. Callers take an upper tenor of 0 as a sign not
// to interpolate.
std::vector<double> MXIRVolSurface::GetTenorBracket(double expiry, double tenor) {
    std::vector<double> out(4, 0.0);
    if (!m_hasGrid) return out;
    const auto& byExpiry = tenorGrid.at(m_grid);
    const auto e = byExpiry.find(expiry);
    if (e == byExpiry.end() || e->second.empty()) return out;
    const auto& tenors = e->second;
    const auto exact = tenors.find(tenor);
    if (exact != tenors.end()) {
        out[0] = exact->first;
        out[1] = exact->second.level;
        return out;
    }
    if (tenor < tenors.begin()->first) {
        out[0] = tenors.begin()->first;
        out[1] = tenors.begin()->second.level;
        return out;
    }
    // The tenor lies above the first key here, so there is an element before the upper bound for
    // std::prev to reach.
    const auto above = tenors.upper_bound(tenor);
    const auto below = std::prev(above);
    out[0] = below->first;
    out[1] = below->second.level;
    if (above != tenors.end()) {
        out[2] = above->first;
        out[3] = above->second.level;
    }
    return out;
}

// Maps a grid point in years back to the vendor's labels, because the quote tables are searched by
// text. Both numbers must be exact grid keys, as GetATMVolatility and GetTenorBracket supply them.
// Only swap surfaces have a tenor label; for other types it stays empty and the expiry alone is
// enough.
bool MXIRVolSurface::labelsOf(double tenor, double expiry, std::string& expiryLabel, std::string& tenorLabel,
                              bool& isSwap) {
    if (!m_hasExpiries) return false;
    const auto& expiries = expiryMap.at(m_expiries);
    const auto e = expiries.find(expiry);
    if (e == expiries.end()) return false;
    expiryLabel = e->second;
    tenorLabel.clear();
    isSwap = false;
    if (m_hasAttributes) {
        const auto& row = attributes.at(m_attributes);
        if (row.size() < 3) throw std::out_of_range("invalid vector subscript");
        isSwap = row[2] == "SWAP";
    }
    if (!isSwap) return true;
    if (!m_hasGrid) return false;
    const auto& grid = tenorGrid.at(m_grid);
    const auto g = grid.find(expiry);
    if (g == grid.end()) return false;
    const auto t = g->second.find(tenor);
    if (t == g->second.end()) return false;
    tenorLabel = t->second.label;
    return true;
}

// Reads one grid point's quote from the current ATM table and applies the scenario shift. An
// option type other than "call" reads the put columns. A point without labels or without a row
// gives 0.
double MXIRVolSurface::GetAtmQuote(double tenor, double expiry, const std::string& optionType,
                                   const std::string& side) {
    const bool call = optionType == "call";
    const std::vector<std::string> expiries = atmTable.GetColumn("Option Expiry", "");
    const std::vector<std::string> bids = atmTable.GetColumn(call ? "Call Bid" : "Put Bid", "");
    const std::vector<std::string> asks = atmTable.GetColumn(call ? "Call Ask" : "Put Ask", "");
    std::string expiryLabel, tenorLabel;
    bool isSwap = false;
    if (!labelsOf(tenor, expiry, expiryLabel, tenorLabel, isSwap)) return 0.0;
    std::vector<std::string> tenors;
    if (isSwap) tenors = atmTable.GetColumn("Swap Tenor", "");
    std::size_t row = expiries.size();
    for (std::size_t i = 0; i < expiries.size(); ++i) {
        // Tables of other types have no tenor to compare, so the cell is left empty to equal the
        // empty tenor label.
        const std::string cell = isSwap ? (i < tenors.size() ? tenors[i] : std::string()) : std::string();
        if (expiries[i] == expiryLabel && cell == tenorLabel) {
            row = i;
            break;
        }
    }
    if (row == expiries.size() || row >= bids.size() || row >= asks.size()) return 0.0;
    const auto shift = GetQuoteShift(expiryLabel, tenorLabel);
    // An absolute shift replaces the quote whatever the side. The other kinds work on the chosen
    // side: a bid of 20 and an ask of 22 give a mid of 21, which "ADD" 0.5 turns into 21.5 and
    // "MLT" 1.1 into 23.1.
    if (shift.first == "ABS") return shift.second;
    double q = 0.0;
    if (side == "bid" || side == "mid") q = mxVolNumber(bids[row]);
    if (side == "ask" || side == "mid") q += mxVolNumber(asks[row]);
    if (side == "mid") q *= 0.5;
    if (shift.first == "ADD") return q + shift.second;
    if (shift.first == "MLT") return q * shift.second;
    return q;
}

// Finds the shift the current scenario holds for the surface whose ATM table is selected. The
// first row that fits surface, expiry and tenor wins, so narrow rows must stand before broad ones
// such as "ALL". An empty type means no shift.
std::pair<std::string, double> MXIRVolSurface::GetQuoteShift(const std::string& expiryLabel,
                                                             const std::string& tenorLabel) {
    std::pair<std::string, double> result("", 0.0);
    const std::string scenario = shiftTable.CurrentTable();
    if (scenario.empty()) return result;
    const std::string surface = atmTable.CurrentTable();
    const std::vector<std::string> names = shiftTable.GetColumn("MX Vol", scenario);
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (names[i] != surface) continue;
        // GetValue counts rows from 1, while the column vector counts from 0.
        const int n = static_cast<int>(i + 1);
        if (!mxVolLabelMatches(shiftTable.GetValue("Expiries", n, scenario), expiryLabel)) continue;
        if (!mxVolLabelMatches(shiftTable.GetValue("Swap Tenors", n, scenario), tenorLabel)) continue;
        result.first = shiftTable.GetValue("Shift Type", n, scenario);
        result.second = mxVolNumber(shiftTable.GetValue("Shift Rate", n, scenario));
        break;
    }
    return result;
}

// Gathers the smile points of one expiry and tenor, sorted by strike spread, and interpolates them
// at k. No points give 0. A side other than bid or ask counts as mid.
double MXIRVolSurface::GetSmileSpread(double tenor, double expiry, double k, int method,
                                      const std::string& optionType, const std::string& side) {
    const bool call = optionType == "call";
    const std::vector<std::string> expiries = smileTable.GetColumn("Option Expiry", "");
    const std::vector<std::string> spreads = smileTable.GetColumn("Strike Spread", "");
    const std::vector<std::string> bids = smileTable.GetColumn(call ? "Call Bid" : "Put Bid", "");
    const std::vector<std::string> asks = smileTable.GetColumn(call ? "Call Ask" : "Put Ask", "");
    std::string expiryLabel, tenorLabel;
    bool isSwap = false;
    if (!labelsOf(tenor, expiry, expiryLabel, tenorLabel, isSwap)) return 0.0;
    std::vector<std::string> tenors;
    if (isSwap) tenors = smileTable.GetColumn("Swap Tenor", "");
    std::vector<double> xs, ys;
    for (std::size_t i = 0; i < expiries.size() && i < spreads.size() && i < bids.size() && i < asks.size(); ++i) {
        const std::string cell = isSwap ? (i < tenors.size() ? tenors[i] : std::string()) : std::string();
        if (expiries[i] != expiryLabel || cell != tenorLabel) continue;
        const double x = mxVolNumber(spreads[i]);
        const double b = mxVolNumber(bids[i]), a = mxVolNumber(asks[i]);
        const double y = side == "bid" ? b : side == "ask" ? a : (b + a) / 2.0;
        // The vendor's rows need not be in strike order, so each point is inserted at its sorted
        // place. The volatility goes in first, because inserting into xs invalidates the iterator
        // that marks the place.
        const auto at = std::upper_bound(xs.begin(), xs.end(), x);
        ys.insert(ys.begin() + (at - xs.begin()), y);
        xs.insert(at, x);
    }
    if (xs.empty()) return 0.0;
    // One point is a flat smile.
    if (xs.size() == 1) return ys.front();
    if (method == 2) return interpolate1d(xs, ys, k, false);
    std::vector<double> y2(xs.size(), 0.0);
    // The first call fills y2 with the spline's coefficients, which the second call needs to
    // evaluate it at k.
    interpolate1d3Spline(xs, ys, 0.0, 0.0, y2, false);
    return interpolate1d3Spline(xs, ys, y2, k);
}

// Interpolates first across tenors at the expiry on either side of E, then between the two
// expiries. Adds four numbers to corners for each point used: tenor, expiry, quote and grid level.
// The points go in by lower expiry first and lower tenor first, the order in which
// GetSmileVolatility reads them back.
double MXIRVolSurface::GetATMVolatility(const std::string& name, double T, double E, std::vector<double>& corners,
                                        const std::string& optionType, const std::string& side, bool variance,
                                        const std::string& shiftScenario) {
    // labelsOf, GetTenorBracket and GetQuoteShift read the state set from here on, so it must be
    // complete before the first quote is looked up.
    if (!atmTable.SelectTable(name)) KEZ_FAIL_IN(kMXVolAtm, "Error: vol surface not found in current collecton");
    m_hasExpiries = expiryMap.count(name) != 0;
    m_expiries = name;
    m_hasGrid = tenorGrid.count(name) != 0;
    m_grid = name;
    if (!shiftScenario.empty())
        shiftTable.SelectTable(toUpper(shiftScenario));
    else
        shiftTable.FindTables("\x01 no table"); // leaves no table current
    // An upper of 0 means there is no second expiry. With expiries 1 and 2, E = 1.25 gives 1 and
    // 2, E = 3 gives 2 alone and E = 0.5 gives 1 alone.
    double lower = 0.0, upper = 0.0;
    if (m_hasExpiries) {
        const auto& keys = expiryMap.at(name);
        if (!keys.empty()) {
            if (keys.count(E)) {
                lower = E;
            } else if (E < keys.begin()->first) {
                // Flat below the first expiry, as above the last.
                lower = keys.begin()->first;
            } else {
                const auto above = keys.upper_bound(E);
                lower = std::prev(above)->first;
                if (above != keys.end()) upper = above->first;
            }
        }
    }
    const std::vector<double> b0 = GetTenorBracket(lower, T);
    const double a0 = GetAtmQuote(b0[0], lower, optionType, side);
    corners.insert(corners.end(), {b0[0], lower, a0, b0[1]});
    double v = a0;
    if (b0[2] != 0.0 && b0[2] != b0[0]) {
        const double a1 = GetAtmQuote(b0[2], lower, optionType, side);
        corners.insert(corners.end(), {b0[2], lower, a1, b0[3]});
        v = mxVolBetween(variance, b0[0], a0, b0[2], a1, T);
    }
    if (upper != 0.0 && upper != lower) {
        const std::vector<double> b1 = GetTenorBracket(upper, T);
        const double a2 = GetAtmQuote(b1[0], upper, optionType, side);
        corners.insert(corners.end(), {b1[0], upper, a2, b1[1]});
        double w = a2;
        if (b1[2] != 0.0 && b1[2] != b1[0]) {
            const double a3 = GetAtmQuote(b1[2], upper, optionType, side);
            corners.insert(corners.end(), {b1[2], upper, a3, b1[3]});
            w = mxVolBetween(variance, b1[0], a2, b1[2], a3, T);
        }
        // With 21 at expiry 1 and 25 at expiry 2, E = 1.25 gives 21 * 0.75 + 25 * 0.25 = 22 on the
        // straight line.
        v = mxVolBetween(variance, lower, v, upper, w, E);
    }
    return v;
}

double MXIRVolSurface::GetSmileVolatility(const std::string& name, const std::string& tenor,
                                          const std::string& expiry, std::vector<double>& corners, double strike,
                                          bool spreadFlag, const std::string& method, const std::string& optionType,
                                          const std::string& side, bool variance, bool unused, bool zeroResult,
                                          const std::string& shiftScenario) {
    // The surface has to be current before the labels are converted, as both conversions return 0
    // without one. It also tells labelsOf later whether this is a swap surface.
    m_hasAttributes = attributes.count(name) != 0;
    m_attributes = name;
    if (!m_hasAttributes) KEZ_FAIL_IN(kMXVolSmile, "Error: vol surface not found in current collecton");
    const double E = ExpiryInYears(expiry);
    double scratch = 0.0;
    const double T = SwapTenorInYears(E, tenor, scratch);
    return GetSmileVolatility(name, T, E, corners, strike, spreadFlag, method, optionType, side, variance, unused,
                              zeroResult, shiftScenario);
}

// Takes tenor and expiry in years and leaves the current attribute row as it stands; the overload
// with text labels sets it first. Starts from the ATM corners, adds a smile spread to each and
// interpolates the sums.
double MXIRVolSurface::GetSmileVolatility(const std::string& name, double T, double E, std::vector<double>& corners,
                                          double strike, bool spreadFlag, const std::string& method,
                                          const std::string& optionType, const std::string& side, bool variance,
                                          bool, bool zeroResult, const std::string& shiftScenario) {
    if (!smileTable.SelectTable(name)) KEZ_FAIL_IN(kMXVolSmile, "Error: vol smile surface not found in current collecton");
    // The caller's vector may already hold values, so the corners of this call are counted from
    // here.
    const std::size_t first = corners.size();
    GetATMVolatility(name, T, E, corners, optionType, side, variance, shiftScenario);
    smileTable.SelectTable(name);
    const int code = static_cast<int>(stringToInterpolationMethod(method.empty() ? std::string("CUBIC") : method));
    const std::size_t count = (corners.size() - first) / 4;
    if ((corners.size() - first) % 4 != 0) throw std::out_of_range("invalid vector subscript");
    double t[4] = {0, 0, 0, 0}, e[4] = {0, 0, 0, 0}, a[4] = {0, 0, 0, 0}, s[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < count && i < 4; ++i) {
        t[i] = corners[first + 4 * i];
        e[i] = corners[first + 4 * i + 1];
        a[i] = corners[first + 4 * i + 2];
    }
    // Returns after the ATM step, so the corners are filled in but keep four values each, without
    // spreads.
    if (zeroResult) return 0.0;
    // Insert each corner's smile spread after its four values.
    for (std::size_t i = 0; i < count && i < 4; ++i) {
        // The corners before this one have already grown to five values, hence the step of 5 where
        // the loop above steps by 4.
        const std::size_t at = first + 5 * i;
        const double level = corners[at + 3];
        // The smile is quoted by distance from the grid level. An absolute strike of 3.5 at a
        // level of 3.0 is looked up at 0.5, while a strike that is already a spread is used
        // unchanged.
        const double k = spreadFlag ? strike : strike - level;
        s[i] = GetSmileSpread(t[i], e[i], k, code, optionType, side);
        corners.insert(corners.begin() + static_cast<std::ptrdiff_t>(at + 4), s[i]);
    }
    // A zero second quote stands for a single corner, which needs no interpolation.
    if (a[1] == 0.0) return a[0] + s[0];
    // Two corners of the same expiry are joined along the tenor, two of different expiries along
    // the expiry. The second case arises when each expiry has just one usable tenor.
    auto pair = [&](int i, int j) {
        return e[j] == e[i] ? mxVolBetween(variance, t[i], a[i] + s[i], t[j], a[j] + s[j], T)
                            : mxVolBetween(variance, e[i], a[i] + s[i], e[j], a[j] + s[j], E);
    };
    const double u = pair(0, 1);
    // With four corners, the last two form the upper expiry's pair. A third corner without a
    // fourth stands for the upper expiry by itself.
    const double w = a[3] != 0.0 ? pair(2, 3) : (a[2] != 0.0 ? a[2] + s[2] : 0.0);
    if (w == 0.0) return u;
    return mxVolBetween(variance, e[0], u, e[2], w, E);
}

double MXIRVolSurface::GetSmileVolatility(const std::string& surfaceName, const std::string& swapTenor,
                                          const std::string& optionExpiry, std::vector<double>& output, double strike,
                                          int relative, const std::string& interpolation,
                                          const std::string& optionType, const std::string& quoteSide, int flag1,
                                          int flag2, int flag3, const std::string& text) const {
    // The swaption's view is const, the vendor queries move cursors: surfaces are never defined
    // const objects, so the cursors may be moved here as in any other query.
    MXIRVolSurface& self = const_cast<MXIRVolSurface&>(*this);
    // The caller works in decimals and the tables in percent: a strike of 0.03 goes in as 3 and a
    // volatility of 20 comes back as 0.2. The numbers in output are not rescaled. Comparing the
    // flags with 0 turns them into bools, which makes the call match the non-const overload and
    // not this one.
    return 0.01 * self.GetSmileVolatility(surfaceName, swapTenor, optionExpiry, output, 100.0 * strike,
                                          relative != 0, interpolation, optionType, quoteSide, flag1 != 0, flag2 != 0,
                                          flag3 != 0, text);
}

} // namespace kez
