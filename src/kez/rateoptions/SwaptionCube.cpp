/*
 * Builds a swaption volatility surface from an at-the-money (ATM) grid and smile quotes by strike
 * spread, then answers reads by expiry, tenor and strike. The constructor checks the input, fills
 * gaps and builds one interpolator for the ATM grid and one per spread; later queries only read
 * them. A query turns dates into year fractions and prices a forward swap for the ATM strike. It
 * then reads every spread's grid at that point and shifts the smile so that its zero-spread
 * volatility equals the ATM grid. The strike is finally read from that shifted smile, linearly or
 * through a SABR fit made for the point.
 */
#include "kez/rateoptions/SwaptionCube.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <sstream>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsGrid.hpp"
#include "kez/rateoptions/SabrCalibration.hpp"
#include "kez/swaps/VanillaSwap.hpp"

namespace kez {

namespace {

const char* const kCubeCtor = "kez::SwaptionCube::SwaptionCube";
const char* const kAfterExpiry = "maturity must after expiry!";
// The SABR fit is good once it misses no fitted quote by more than this fraction of the ATM
// volatility, and given back when it misses none by more than the tolerance.
const double kSabrGoodFit = 1e-4;
const double kSabrTolerance = 0.05;

using Interp = Interpolation<double, double, double>;

double yearsOf(const std::string& tenor) { return Period(tenor).ToMonths() / 12.0; }
double yearsOf(const Period& tenor) { return tenor.ToMonths() / 12.0; }

// The first separator of the list that occurs in the label, at its first occurrence.
bool splitCubeLabel(const std::string& label, std::string& expiry, std::string& tenor) {
    // The order matters: spaced forms must be tried before the bare space. "1Y - 5Y" matches " - "
    // and splits into "1Y" and "5Y"; if " " came first, the tenor would become "- 5Y".
    static const char* const separators[] = {" X ", " x ", "x",  " - ", "-",  " / ", "/",  " ",
                                             "X ",  " X",  "x ", " x",  "- ", " -",  "/ ", " /"};
    for (const char* s : separators) {
        const std::size_t at = label.find(s);
        if (at == std::string::npos) continue;
        expiry = label.substr(0, at);
        tenor = label.substr(at + std::char_traits<char>::length(s));
        return true;
    }
    return false;
}

// std::unique drops only adjacent repeats, so the sort has to come first. The argument is taken by
// value, which leaves the caller's vector in its own order.
std::vector<double> sortedUnique(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Where the cube reads, in the words of its messages.
std::string pointText(double t, double u) {
    std::ostringstream os;
    os << "expiry " << t << " years, tenor " << u << " years";
    return os.str();
}

Interp gridInterpolator(const std::vector<double>& x, const std::vector<double>& y, const SwaptionCube::Grid& g,
                        int method) {
    // The axes go in through the constructor and the values through Z, one row per x node and one
    // column per y node. Outside the axes the edge slopes continue, so a read there can come out
    // negative and callers have to check it.
    Interp interp(x, y, static_cast<InterpolationMethod>(method), EXTRAP_LINEAR);
    interp.Z = g;
    return interp;
}

} // namespace

// --- SmileCurve ------------------------------------------------------------------------------------

SmileCurve::SmileCurve(const std::vector<double>& strikes, const std::vector<double>& vols)
    : Interpolation<double, double, double>(strikes, vols, INTERP_LINEAR, EXTRAP_FLAT) {}

// The interpolation base stays default-constructed here, so a reader must look at m_curveType
// before calling Interpolate, as volCube does.
SmileCurve::SmileCurve(std::vector<double> sabrParameters)
    : m_sabrParameters(std::move(sabrParameters)), m_curveType(2) {}

SmileCurve::~SmileCurve() = default;

// --- SwaptionCube ----------------------------------------------------------------------------------

SwaptionCube::SwaptionCube(const Date& referenceDate, const std::vector<std::string>& smileLabels,
                           const std::vector<double>& strikeSpreads, const Grid& smileVols,
                           const std::vector<std::string>& atmExpiries, const std::vector<std::string>& atmTenors,
                           const Grid& atmVols, bool useSpread, int strikeInterpType, int tenorInterpolation,
                           const DayCounter& dayCounter, const Calendar& calendar, int fixedFrequency,
                           int resetFrequency, int floatFrequency, const YieldCurve& curve, int, double, double, int,
                           int, int, double, double, bool relativeSmile)
    : m_referenceDate(referenceDate), m_strikeSpreads(strikeSpreads), m_useSpread(useSpread),
      m_tenorInterpolation(tenorInterpolation), m_strikeInterpType(strikeInterpType), m_dayCounter(dayCounter),
      m_calendar(calendar), m_fixedFrequency(fixedFrequency), m_resetFrequency(resetFrequency),
      m_floatFrequency(floatFrequency), m_curve(boost::make_shared<YieldCurve>(curve)),
      m_relativeSmile(relativeSmile) {
    // Only the first row's length is compared here; the loop further down checks each row. Two
    // empty inputs pass this test and are caught by the next one.
    if (atmExpiries.size() != atmVols.size() || (!atmVols.empty() && atmTenors.size() != atmVols[0].size()))
        KEZ_FAIL_IN(kCubeCtor, "exiry x maturity should be same size with atm vols!");
    if (atmTenors.empty() || atmExpiries.empty()) KEZ_FAIL_IN(kCubeCtor, "ATM size should be great than zero!");
    if (!useSpread) KEZ_FAIL_IN(kCubeCtor, "Support using spread only!");
    // The zero spread is the anchor of the smile: relative quotes are added to its column and
    // every query shifts the smile by its distance from the ATM grid. The comparison is exact, so
    // a spread of 1e-12 does not count as ATM.
    const auto zero = std::find(strikeSpreads.begin(), strikeSpreads.end(), 0.0);
    if (zero == strikeSpreads.end()) KEZ_FAIL_IN(kCubeCtor, "Strike or Spread must contain Zero(ATM)!");
    if (strikeInterpType != LINEAR && strikeInterpType != SABR)
        KEZ_FAIL_IN(kCubeCtor, "Strike interpolation type support LINEAR or SABR only!");
    if (tenorInterpolation != 2) KEZ_FAIL_IN(kCubeCtor, "Maturity or Tenor interpolation support LINEAR only!");

    // Shapes the grid reads assume: every row as long as its axis, two nodes on each ATM axis.
    for (std::size_t i = 0; i < atmVols.size(); ++i)
        if (atmVols[i].size() != atmTenors.size())
            KEZ_FAIL_IN(kCubeCtor, "ATM volatility row ", i, " has ", atmVols[i].size(), " values for ",
                        atmTenors.size(), " ATM tenors");
    if (atmExpiries.size() < 2 || atmTenors.size() < 2)
        KEZ_FAIL_IN(kCubeCtor, "The ATM grid needs at least two expiries and two tenors, not ", atmExpiries.size(),
                    " x ", atmTenors.size());
    if (smileVols.size() != smileLabels.size())
        KEZ_FAIL_IN(kCubeCtor, "Smile volatilities have ", smileVols.size(), " rows for ", smileLabels.size(),
                    " smile labels");
    for (std::size_t r = 0; r < smileVols.size(); ++r)
        if (smileVols[r].size() != strikeSpreads.size())
            KEZ_FAIL_IN(kCubeCtor, "Smile row ", r, " (", smileLabels[r], ") has ", smileVols[r].size(), " values for ",
                        strikeSpreads.size(), " strike spreads");

    for (std::size_t k = 0; k < strikeSpreads.size(); ++k)
        if (!std::isfinite(strikeSpreads[k])) KEZ_FAIL_IN(kCubeCtor, "Strike spread ", k, " is not a finite number");
    // A missing ATM volatility is NaN; any other must be one.
    for (std::size_t i = 0; i < atmVols.size(); ++i)
        for (std::size_t j = 0; j < atmVols[i].size(); ++j) {
            const double v = atmVols[i][j];
            if (std::isinf(v) || v < 0.0)
                KEZ_FAIL_IN(kCubeCtor, "ATM volatility ", v, " at ", atmExpiries[i], " x ", atmTenors[j],
                            " is not a volatility: it must be a finite number at or above zero");
        }

    for (const std::string& e : atmExpiries) m_atmExpiryTimes.push_back(yearsOf(e));
    for (const std::string& u : atmTenors) m_atmTenorTimes.push_back(yearsOf(u));
    // NaN gaps are filled before the interpolator is built, since a NaN node would spread into
    // every read that touches its cell. The negated comparison in the check below catches a NaN
    // left over as well as a negative value.
    m_atmVols = MUtilsGrid::fillGrid(m_atmExpiryTimes, m_atmTenorTimes, atmVols);
    for (std::size_t i = 0; i < m_atmVols.size(); ++i)
        for (std::size_t j = 0; j < m_atmVols[i].size(); ++j)
            if (!(m_atmVols[i][j] >= 0.0))
                KEZ_FAIL_IN(kCubeCtor, "ATM volatility at ", atmExpiries[i], " x ", atmTenors[j],
                            " is missing and no neighbour fills it");
    // The ATM grid has to exist before the smile rows are handled, because each row is checked
    // against the ATM volatility at its own point.
    m_atmGrid = gridInterpolator(m_atmExpiryTimes, m_atmTenorTimes, m_atmVols, m_tenorInterpolation);

    const std::size_t n = strikeSpreads.size();
    // z is the first zero spread, while m_lastZeroSpread ends up as the last one. For spreads
    // {-50, 0, 50} both are 1; they differ only when zero is listed more than once.
    const std::size_t z = static_cast<std::size_t>(zero - strikeSpreads.begin());
    for (std::size_t k = 0; k < n; ++k)
        if (strikeSpreads[k] == 0.0) m_lastZeroSpread = k;

    // Rows keyed by (expiry years, tenor years); the earlier label keeps a repeated pair.
    std::map<std::pair<double, double>, std::vector<double>> rows;
    std::vector<double> expiries, tenors;
    for (std::size_t r = 0; r < smileLabels.size(); ++r) {
        std::string e, u;
        if (!splitCubeLabel(smileLabels[r], e, u))
            KEZ_FAIL_IN(kCubeCtor, "Smile label '", smileLabels[r], "' has no separator between expiry and tenor");
        const double te = yearsOf(e), tu = yearsOf(u);
        std::vector<double> row = smileVols[r];
        // Relative quotes are offsets from the row's own ATM quote: with 20 at zero spread and 1.5
        // at another, the row holds 21.5. The sum reads the untouched smileVols, and column z is
        // left out because it already holds a full volatility. An offset of 0 becomes 20 here and
        // so is not mistaken for a missing quote.
        if (relativeSmile)
            for (std::size_t l = 0; l < n; ++l)
                if (l != z) row[l] = smileVols[r][z] + smileVols[r][l];
        // The row is a smile of volatilities (0 and NaN mark missing quotes); at its point the
        // query moves it onto the ATM volatility, which must leave every quote at or above zero.
        const double atm = m_atmGrid.Interpolate(te, tu);
        for (std::size_t l = 0; l < n; ++l) {
            const double v = row[l];
            // NaN passes this test because both conditions are false for it, which lets a missing
            // quote through to the filling step.
            if (std::isinf(v) || v < 0.0)
                KEZ_FAIL_IN(kCubeCtor, "Smile quote ", relativeSmile ? smileVols[r][l] : v, " of ", smileLabels[r],
                            " at spread ", strikeSpreads[l], "bp gives the volatility ", v,
                            ": a smile volatility must be a finite number at or above zero");
            // This is the shift smileAt will apply at this point. With an ATM volatility of 15, a
            // quote of 4 and an ATM quote of 20, the result is -1 and the row is refused. The test
            // is skipped when either quote is 0, which marks a gap, or when the ATM grid itself
            // extrapolates below zero, which atmVolAtTimes reports at query time.
            const double moved = atm + v - row[z];
            if (v != 0.0 && row[z] != 0.0 && atm >= 0.0 && moved < 0.0)
                KEZ_FAIL_IN(kCubeCtor, "Smile quote ", v, " of ", smileLabels[r], " at spread ", strikeSpreads[l],
                            "bp lies ", row[z] - v, " below its ATM quote ", row[z],
                            ", more than the ATM volatility ", atm, " there: the smile would go below zero");
        }
        // emplace does nothing when the key exists, which is what keeps the earlier label. The
        // repeated times are still pushed below and removed by sortedUnique.
        rows.emplace(std::make_pair(te, tu), std::move(row));
        expiries.push_back(te);
        tenors.push_back(tu);
    }
    m_smileExpiryTimes = sortedUnique(expiries);
    m_smileTenorTimes = sortedUnique(tenors);
    // Labels need not form a full rectangle, but they must span two distinct values on each axis.
    // 1Y x 5Y with 1Y x 10Y gives only one expiry and is refused.
    if (!smileLabels.empty() && (m_smileExpiryTimes.size() < 2 || m_smileTenorTimes.size() < 2))
        KEZ_FAIL_IN(kCubeCtor, "The smile grid needs at least two expiries and two tenors, not ",
                    m_smileExpiryTimes.size(), " x ", m_smileTenorTimes.size());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (std::size_t k = 0; k < n; ++k) {
        // Each spread gets its own expiry-by-tenor grid, starting as all NaN so that pairs without
        // a label count as missing. Labels 1Y x 5Y, 1Y x 10Y, 2Y x 5Y and 5Y x 10Y make a 3 by 2
        // grid with two gaps.
        Grid G(m_smileExpiryTimes.size(), std::vector<double>(m_smileTenorTimes.size(), nan));
        for (std::size_t i = 0; i < m_smileExpiryTimes.size(); ++i)
            for (std::size_t j = 0; j < m_smileTenorTimes.size(); ++j) {
                // Looking up doubles by exact value works because the axis nodes are copies of the
                // very numbers used as keys.
                const auto found = rows.find({m_smileExpiryTimes[i], m_smileTenorTimes[j]});
                if (found != rows.end()) G[i][j] = found->second[k];
            }
        // NaN gaps are filled first and zero quotes later. The order matters because fillgrid
        // looks for cells equal to 0.0 and would take a remaining NaN for a known volatility.
        m_smileVols.push_back(MUtilsGrid::fillGrid(m_smileExpiryTimes, m_smileTenorTimes, G));
        for (std::size_t i = 0; i < m_smileExpiryTimes.size(); ++i)
            for (std::size_t j = 0; j < m_smileTenorTimes.size(); ++j)
                if (std::isnan(m_smileVols[k][i][j]))
                    KEZ_FAIL_IN(kCubeCtor, "Smile volatility at ", pointText(m_smileExpiryTimes[i], m_smileTenorTimes[j]),
                                ", spread ", strikeSpreads[k], "bp is missing and no neighbour fills it");
    }

    // The zero quotes are filled once; a grid that cannot be filled is left unbuilt and every
    // smile query raises the failure.
    try {
        for (std::size_t k = 0; k < n; ++k)
            m_smileGrids.push_back(gridInterpolator(
                m_smileExpiryTimes, m_smileTenorTimes,
                fillgrid(m_smileExpiryTimes, m_smileTenorTimes, m_smileVols[k], 0.0, 1, m_tenorInterpolation),
                m_tenorInterpolation));
    } catch (...) {
        // Grids built before the failure are dropped too, so that smileAt sees a size that differs
        // from the number of spreads. A 2 x 2 smile grid ends up here because fillgrid refuses it:
        // the object is still constructed and its ATM reads work, but its smile reads raise.
        m_smileGrids.clear();
    }
}

// Delegates all checks and grid building to the first constructor, then adds the convention and
// the three curves. Once m_rateConvention is set, swapStart and atmStrikeFrom take their
// convention branch, so the three curve pointers must be set along with it: atmStrikeFrom
// dereferences them without a test.
SwaptionCube::SwaptionCube(const Date& referenceDate, const std::vector<std::string>& smileLabels,
                           const std::vector<double>& strikeSpreads, const Grid& smileVols,
                           const std::vector<std::string>& atmExpiries, const std::vector<std::string>& atmTenors,
                           const Grid& atmVols, bool useSpread, int strikeInterpType, int tenorInterpolation,
                           const RateConvention& rateConvention, const Calendar& calendar,
                           const YieldCurve& fixedDiscountCurve, const YieldCurve& floatEstimationCurve,
                           const YieldCurve& floatDiscountCurve, bool relativeSmile)
    : SwaptionCube(referenceDate, smileLabels, strikeSpreads, smileVols, atmExpiries, atmTenors, atmVols, useSpread,
                   strikeInterpType, tenorInterpolation, rateConvention.fixedDayCount, calendar,
                   rateConvention.fixedFrequency, rateConvention.fixingIndexTenor == Period("7D") ? 52 : 4,
                   rateConvention.floatFrequency, floatEstimationCurve, 0, 0.01, 0.0001, 200, 0, 100, 0.001, 0.03,
                   relativeSmile) {
    // Replaces the default lag of 2 business days. It affects the swap start and also the tenor
    // time that the date-pair overloads of atmVol and getVol measure.
    m_swapStartLag = rateConvention.swapStartLag;
    m_calendar = calendar;
    m_rateConvention = boost::make_shared<RateConvention>(rateConvention);
    m_fixedDiscountCurve = boost::make_shared<YieldCurve>(fixedDiscountCurve);
    m_floatEstimationCurve = boost::make_shared<YieldCurve>(floatEstimationCurve);
    m_floatDiscountCurve = boost::make_shared<YieldCurve>(floatDiscountCurve);
}

// Query times use the day counter while grid nodes use months over twelve, so a date one year out
// need not land exactly on the 1.0 node. On an Actual/365 count, 366 days give about 1.0027.
double SwaptionCube::yearFraction(const Date& from, const Date& to) const {
    return m_dayCounter.YearFraction(from, to);
}

// The swap behind the ATM strike starts after the convention's lag, or at the value date.
Date SwaptionCube::swapStart(const Date& expiry) const {
    return m_rateConvention ? m_calendar.AddBusinessDays(expiry, m_swapStartLag) : m_calendar.ValueDate(expiry, true);
}

double SwaptionCube::atmStrikeFrom(const Date& expiry, const Date& start, const Date& maturity) const {
    // The tenor overload of atmStrike reaches this point with no check of its own, so the test is
    // needed here even though the date-pair overload has already made it.
    if (expiry.SerialNumber() >= maturity.SerialNumber()) KEZ_FAIL_IN("kez::SwaptionCube::atmStrike", kAfterExpiry);
    if (m_rateConvention) {
        VanillaSwap swap(m_referenceDate, start, maturity, start, -1, *m_rateConvention, 0.02, 1.0,
                         *m_fixedDiscountCurve, *m_floatEstimationCurve, *m_floatDiscountCurve, m_calendar,
                         std::map<Date, double>());
        // The ATM strike is the fixed rate at which this swap is worth zero, solved on the
        // convention's three curves.
        return swap.CalculateSwapRateFromNPV(0.0);
    }
    // Without a convention a single curve serves all four curve arguments, both in building the
    // swap and in asking for its fair rate.
    const Calendar& cal = m_calendar;
    VanillaSwap swap(m_referenceDate, start, maturity, 0.02, cal, static_cast<Frequency>(m_fixedFrequency),
                     DayCounter(DayCounter::Act365Fixed), false, static_cast<Frequency>(m_floatFrequency),
                     DayCounter(DayCounter::Act365Fixed), *m_curve, *m_curve, *m_curve, *m_curve,
                     boost::make_shared<Calendar>(cal), -99.9, -99.9, 1, Once, 100.0, "", 2, 0.0, ModifiedFollowing,
                     ModifiedFollowing, false, false, -1, true, 0, 4, cal, cal, false, 0, 0, false, false, false,
                     std::vector<double>(), 1.0);
    return swap.FairValue(m_curve, m_curve, m_curve, m_curve);
}

double SwaptionCube::atmStrike(const Date& expiry, const Date& maturity) const {
    // Checked before swapStart so that a bad date pair fails with this message and no calendar
    // work is done for it.
    if (expiry.SerialNumber() >= maturity.SerialNumber()) KEZ_FAIL_IN("kez::SwaptionCube::atmStrike", kAfterExpiry);
    return atmStrikeFrom(expiry, swapStart(expiry), maturity);
}

// The tenor runs from the swap's start, not from the option's expiry, so the lag does not shorten
// the swap. The same start is handed on, which keeps the maturity and the priced swap consistent.
double SwaptionCube::atmStrike(const Date& expiry, const Period& tenor) const {
    const Date start = swapStart(expiry);
    const Date maturity = m_calendar.AddPeriod(start, tenor, Actual, false, false);
    return atmStrikeFrom(expiry, start, maturity);
}

double SwaptionCube::atmVolAtTimes(double expiryTime, double tenorTime) const {
    const double v = m_atmGrid.Interpolate(expiryTime, tenorTime);
    // The grid continues its edge cells' slopes outside: far enough out that reaches below zero,
    // where it is no volatility.
    if (!(v >= 0.0))
        KEZ_FAIL_IN("kez::SwaptionCube::atmVol", "The ATM grid extrapolates to the volatility ", v, " at ",
                    pointText(expiryTime, tenorTime), ", outside the grid: no volatility there");
    return v;
}

// The tenor is measured in day-counted years from the lagged date to the maturity, so it need not
// be a round number. The Period overload uses months over twelve instead, and the two can differ
// slightly for the same swap.
double SwaptionCube::atmVol(const Date& expiry, const Date& maturity) const {
    if (expiry.SerialNumber() >= maturity.SerialNumber()) KEZ_FAIL_IN("kez::SwaptionCube::atmVol", kAfterExpiry);
    const double t = yearFraction(m_referenceDate, expiry);
    const double u = yearFraction(m_calendar.AddBusinessDays(expiry, m_swapStartLag), maturity);
    return atmVolAtTimes(t, u);
}

double SwaptionCube::atmVol(const Date& expiry, const Period& tenor) const {
    return atmVolAtTimes(yearFraction(m_referenceDate, expiry), yearsOf(tenor));
}

// Produces the smile that the linear and SABR reads both start from. The output vectors are
// resized and overwritten, in the order of the spreads given at construction. F only places the
// strikes; the volatilities depend on t and u alone.
void SwaptionCube::smileAt(double t, double u, double F, std::vector<double>& strikes,
                           std::vector<double>& vols) const {
    if (m_smileGrids.size() != m_strikeSpreads.size()) {
        // Raises the failure that kept the grids from being built.
        for (const Grid& g : m_smileVols) fillgrid(m_smileExpiryTimes, m_smileTenorTimes, g, 0.0, 1, m_tenorInterpolation);
        KEZ_FAIL_IN("kez::SwaptionCube::getVol", "The cube has no smile grid to read");
    }
    const std::size_t n = m_strikeSpreads.size();
    strikes.resize(n);
    vols.resize(n);
    for (std::size_t k = 0; k < n; ++k) {
        // Spreads are in basis points and strikes are fractions: F = 0.03 with a spread of 50
        // gives 0.035.
        strikes[k] = F + m_strikeSpreads[k] / 10000.0;
        vols[k] = m_smileGrids[k].Interpolate(t, u);
    }
    // A parallel shift moves the smile onto the ATM grid. If the zero-spread grid reads 21 where
    // the ATM grid reads 20, d is 1 and a wing of 24 becomes 23. The wing differences stay as
    // quoted, and the zero-spread volatility becomes the ATM one.
    const double d = vols[m_lastZeroSpread] - atmVolAtTimes(t, u);
    for (std::size_t k = 0; k < n; ++k) {
        vols[k] -= d;
        // The constructor checked the shift only at the labelled points. Between and beyond them
        // the result can still fall below zero, so each query tests it again; the negated form
        // also stops NaN.
        if (!(vols[k] >= 0.0))
            KEZ_FAIL_IN("kez::SwaptionCube::getVol", "The smile at ", pointText(t, u), " reaches the volatility ",
                        vols[k], " at spread ", m_strikeSpreads[k], "bp, where its grids extrapolate: no volatility there");
    }
}

// Filters the quotes, runs the calibration from several starting points and keeps the parameters
// with the smallest worst miss. The result is returned only if that miss is within tolerance, so
// callers can use the parameters without judging the fit again.
SwaptionCube::SabrFit SwaptionCube::fitSabr(const std::vector<double>& strikes, const std::vector<double>& vols,
                                             double F, double t, double u) const {
    const char* const where = "kez::SwaptionCube::getVol";
    if (!(F > 0.0) || std::isinf(F))
        KEZ_FAIL_IN(where, "No SABR smile at ", pointText(t, u), ": the forward ", F,
                    " is not above zero, where the lognormal smile has no value");
    SabrFit fit;
    // Fitted as fractions, which the parameter bounds are made for. A strike at or below zero has
    // no lognormal volatility: its quote is left out and named in the report.
    std::vector<double> K, sigma;
    double atm = std::numeric_limits<double>::quiet_NaN(), nearest = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < strikes.size(); ++i) {
        // With F = 0.01 and a spread of -200 the strike is -0.01. Such a quote is listed in the
        // report but does not stop the fit, unlike a request to read the smile at that strike.
        if (!(strikes[i] > 0.0)) {
            fit.skippedStrikes.push_back(strikes[i]);
            continue;
        }
        // The fit works on fractions, so a quote of 20 becomes 0.2. SABR reads therefore need
        // quotes in percent, whereas linear reads work on any scale.
        const double s = vols[i] / 100.0;
        if (!(s >= 1e-6)) continue; // a missing quote, as the fit reads it
        K.push_back(strikes[i]);
        sigma.push_back(s);
        // The quote closest to the forward serves as the ATM level for the starting alpha and for
        // both fit thresholds. The comma operator puts both assignments under the if; splitting
        // them into two statements without braces would overwrite atm on every pass.
        if (std::fabs(strikes[i] - F) < nearest) nearest = std::fabs(strikes[i] - F), atm = s;
    }
    if (K.empty()) KEZ_FAIL_IN(where, "No quote above a zero strike to fit a SABR smile to at ", pointText(t, u));

    // At the money σ ≈ α / F^(1-β): the start takes α from the ATM quote, and the restarts try
    // skews and vols-of-vol across their range should the first one stop short.
    const double beta = 0.5, alpha0 = std::min(std::max(atm * std::sqrt(F), 2e-5), 5.0);
    // Each pair is (rho, nu), in the order in which the calibration call takes them.
    static const double starts[][2] = {{0.0, 0.3}, {-0.5, 0.8}, {0.5, 0.8}, {0.0, 1.5}, {-0.9, 0.3}, {0.9, 0.3},
                                       {-0.3, 4.0}, {0.3, 4.0}};
    const int n = static_cast<int>(K.size());
    // Infinity stands for no usable fit yet: the first finite miss replaces it, and if no start
    // gives one, the tolerance test after the loop fails.
    double best = std::numeric_limits<double>::infinity();
    std::string failure;
    for (const auto& start : starts) {
        double alpha = 0.0, rho = 0.0, nu = 0.0, b = beta;
        try {
            IROVolSurface::CalibrationSABR(alpha, rho, nu, b, n, K, sigma, F, t, 1e-5, 1e-14, 1000,
                                           {alpha0, start[0], start[1], beta}, {0.0, 0.0}, 1.0, {}, {});
        } catch (const std::string& text) {
            // A failed start is not fatal, as a later one may converge. Only a thrown std::string
            // is treated this way; any other exception leaves the function. The last text is kept
            // for the final message.
            failure = text;
            continue;
        }
        double worst = 0.0;
        for (int i = 0; i < n; ++i) {
            // The miss is measured with the fixed beta, the value later reads use, and not with b,
            // which was handed to the calibration.
            const double miss = std::fabs(sabrLognormalVol(K[i], F, t, alpha, rho, nu, beta) - sigma[i]);
            // std::max(worst, NaN) would return worst and hide the bad point, so NaN is turned
            // into infinity. Once set, infinity survives the remaining points and rules this start
            // out.
            worst = std::isnan(miss) ? std::numeric_limits<double>::infinity() : std::max(worst, miss);
        }
        // Two starts that end at the same miss have found the smile's best fit: more add nothing.
        const bool again = std::isfinite(best) && std::fabs(worst - best) <= 1e-3 * best;
        // The repeat test above has to be made before best is updated. Made afterwards, an
        // improving start would be compared with itself and the loop would end at once.
        if (worst < best) {
            best = worst;
            fit.alpha = alpha, fit.rho = rho, fit.nu = nu;
        }
        // With an ATM volatility of 0.2, a worst miss of 0.00002, or 0.002 on the quote scale,
        // ends the search early.
        if (best <= kSabrGoodFit * atm || again) break;
    }
    // With the same 0.2, the largest miss accepted is 0.01, which is one point on a quote of 20.
    // The negated comparison also covers the case where every start failed and best is still
    // infinite.
    if (!(best <= kSabrTolerance * atm))
        KEZ_FAIL_IN(where, "The SABR fit at ", pointText(t, u), " cannot give back its quotes: it misses one by ",
                    100.0 * best, " (on the quote scale)", failure.empty() ? "" : "; ", failure);
    fit.worstError = 100.0 * best;
    if (!fit.skippedStrikes.empty()) {
        std::ostringstream os;
        os << "SABR fit at " << pointText(t, u) << ": " << fit.skippedStrikes.size()
           << " quoted strike(s) at or below zero left out (";
        for (std::size_t i = 0; i < fit.skippedStrikes.size(); ++i) os << (i ? ", " : "") << fit.skippedStrikes[i];
        os << "), where the lognormal smile has no value";
        fit.note = os.str();
    }
    return fit;
}

// Reads one volatility from fitted parameters and returns it on the quote scale. Of the fit it
// uses only alpha, rho and nu, which is why volCube can pass a SabrFit with nothing else filled
// in.
double SwaptionCube::sabrVolAt(double strike, double F, double t, double u, const SabrFit& fit) const {
    if (!(strike > 0.0) || std::isinf(strike))
        KEZ_FAIL_IN("kez::SwaptionCube::getVol", "The strike ", strike, " at ", pointText(t, u),
                    " is not above zero: the lognormal SABR smile has no volatility there");
    const double v = 100.0 * sabrLognormalVol(strike, F, t, fit.alpha, fit.rho, fit.nu, 0.5);
    if (!(v >= 0.0) || std::isinf(v))
        KEZ_FAIL_IN("kez::SwaptionCube::getVol", "The SABR smile at ", pointText(t, u), " has no volatility at the strike ",
                    strike);
    return v;
}

// The other getVol overloads end here once they have times and a forward. In SABR mode each call
// runs a new fit, so many strikes at one point cost many fits; volCube avoids that by fitting once
// per expiry and tenor.
double SwaptionCube::getVol(double strike, double expiryTime, double tenorTime, double forward) const {
    if (std::isnan(strike)) KEZ_FAIL_IN("kez::SwaptionCube::getVol", "The strike is not a number");
    std::vector<double> K, v;
    smileAt(expiryTime, tenorTime, forward, K, v);
    switch (m_strikeInterpType) {
    // Beyond the outermost quoted strikes the volatility stays flat at the last quote, unlike the
    // expiry and tenor axes, which extrapolate along their slopes.
    case LINEAR: return Interp(K, v, INTERP_LINEAR, EXTRAP_FLAT).Interpolate(strike);
    case SABR: return sabrVolAt(strike, forward, expiryTime, tenorTime, fitSabr(K, v, forward, expiryTime, tenorTime));
    default: KEZ_FAIL_IN("kez::SwaptionCube::getVol", "Unsupport StrikeInterpType!");
    }
}

double SwaptionCube::getVol(double strike, const Date& expiry, const Date& maturity) const {
    if (expiry.SerialNumber() >= maturity.SerialNumber()) KEZ_FAIL_IN("kez::SwaptionCube::getVol", kAfterExpiry);
    const double t = yearFraction(m_referenceDate, expiry);
    const double u = yearFraction(m_calendar.AddBusinessDays(expiry, m_swapStartLag), maturity);
    // The forward comes from the same expiry and maturity as the times, so the strikes in smileAt
    // are centred on the swap being asked about.
    return getVol(strike, t, u, atmStrike(expiry, maturity));
}

double SwaptionCube::getVol(double strike, const Date& expiry, const Period& tenor) const {
    if (std::isnan(strike)) KEZ_FAIL_IN("kez::SwaptionCube::getVol", "The strike is not a number");
    const double t = yearFraction(m_referenceDate, expiry);
    const double u = yearsOf(tenor);
    const double F = atmStrike(expiry, tenor);
    // A strike that rounds to the same basis point as the forward takes the ATM volatility
    // directly. 0.03001 and 0.03004 both round to 300 and match; 0.03004 and 0.03006 round to 300
    // and 301 and go through the smile. This path reads no smile grid, so it works even when those
    // could not be built.
    if (std::round(strike * 10000.0) == std::round(F * 10000.0)) return atmVolAtTimes(t, u);
    return getVol(strike, t, u, F);
}

SmileCurve SwaptionCube::smileCurveAt(double t, double u, double F) const {
    std::vector<double> K, v;
    smileAt(t, u, F, K, v);
    switch (m_strikeInterpType) {
    case LINEAR: return SmileCurve(K, v);
    case SABR: {
        const SabrFit fit = fitSabr(K, v, F, t, u);
        // The order F, t, alpha, rho, nu, beta is a contract with volCube, which reads these
        // entries by index.
        SmileCurve smile(std::vector<double>{F, t, fit.alpha, fit.rho, fit.nu, 0.5});
        smile.m_fitError = fit.worstError;
        smile.m_skippedStrikes = fit.skippedStrikes;
        smile.m_note = fit.note;
        return smile;
    }
    default: KEZ_FAIL_IN("kez::SwaptionCube::getSmileCurve", "Unsupport StrikeInterpType!");
    }
}

SmileCurve SwaptionCube::getSmileCurve(const Date& expiry, const Period& tenor) const {
    return smileCurveAt(yearFraction(m_referenceDate, expiry), yearsOf(tenor), atmStrike(expiry, tenor));
}

SwaptionCube::Cube SwaptionCube::volCube(const std::vector<Period>& expiries, const std::vector<Period>& tenors,
                                         const std::vector<double>& spreads) const {
    // An empty axis is refused rather than answered with an empty cube. The result is indexed by
    // expiry, then tenor, then spread, in the order given, and repeated entries are computed
    // again.
    if (expiries.empty() || tenors.empty() || spreads.empty())
        KEZ_FAIL_IN("kez::SwaptionCube::volCube", "x,y,z size is null!");
    for (std::size_t k = 0; k < spreads.size(); ++k)
        if (!std::isfinite(spreads[k])) KEZ_FAIL_IN("kez::SwaptionCube::volCube", "Spread ", k, " is not a finite number");
    Cube cube;
    cube.reserve(expiries.size());
    for (const Period& E : expiries) {
        // Expiries are rolled from the reference date through the calendar, so t reflects the
        // actual date rather than the nominal period.
        const Date D = m_calendar.AddPeriod(m_referenceDate, E, Actual, false, false);
        const double t = yearFraction(m_referenceDate, D);
        std::vector<std::vector<double>> byTenor;
        byTenor.reserve(tenors.size());
        for (const Period& P : tenors) {
            // One swap gives the forward for both the strikes and the smile.
            const double F = atmStrike(D, P);
            // The smile is built once per expiry and tenor and then read at every spread. In SABR
            // mode this means one fit per pair instead of one per value.
            const SmileCurve S = smileCurveAt(t, yearsOf(P), F);
            std::vector<double> values;
            values.reserve(spreads.size());
            for (double s : spreads) {
                const double K = F + s / 10000.0;
                if (S.m_curveType == 1) {
                    values.push_back(S.Interpolate(K));
                } else if (S.m_curveType == 2) {
                    const std::vector<double>& p = S.m_sabrParameters;
                    SabrFit fit;
                    fit.alpha = p[2], fit.rho = p[3], fit.nu = p[4];
                    // Raises when K is at or below zero, and that ends the whole cube. With F =
                    // 0.01, a spread of -200 gives K = -0.01, so SABR cubes need every spread to
                    // stay above minus the forward.
                    values.push_back(sabrVolAt(K, p[0], p[1], yearsOf(P), fit));
                } else {
                    KEZ_FAIL_IN("kez::SwaptionCube::volCube", "Unknow volCurve type! support Interpolation & SABR only!");
                }
            }
            byTenor.push_back(std::move(values));
        }
        cube.push_back(std::move(byTenor));
    }
    return cube;
}

SwaptionCube::Cube SwaptionCube::volCube() const {
    std::vector<Period> expiries, tenors;
    for (const char* e : {"1M", "2M", "3M", "6M", "9M", "1Y", "15M", "2Y", "2Y", "3Y", "8Y"}) expiries.emplace_back(e);
    for (const char* u : {"1M", "2M", "3M", "6M", "1Y", "2Y", "3Y", "5Y", "9Y", "12Y"}) tenors.emplace_back(u);
    std::vector<double> spreads;
    // Gives 17 spreads, so the default cube holds 11 x 10 x 17 = 1870 values. In SABR mode the
    // -200 spread requires every forward to be above 0.02.
    for (int s = -200; s <= 200; s += 25) spreads.push_back(s);
    return volCube(expiries, tenors, spreads);
}

// --- Gap filling -------------------------------------------------------------------------------------

int SwaptionCube::countSparseCells(const Grid& rows, int threshold, double value) {
    int total = 0;
    for (const std::vector<double>& row : rows) {
        const auto present = std::count_if(row.begin(), row.end(), [value](double c) { return c != value; });
        // A sparse row adds its full length, not its number of gaps. With value 0 and threshold 3,
        // the row {20, 0, 0, 21} has two present cells and adds 4, while a row with three or more
        // present cells adds nothing.
        if (present < threshold) total += static_cast<int>(row.size());
    }
    return total;
}

SwaptionCube::Grid SwaptionCube::transpose(const Grid& matrix) {
    Grid out;
    if (matrix.empty()) return out;
    // The first row's length decides the number of output rows. In a ragged matrix, longer rows
    // are cut to that length and shorter ones leave zeros behind.
    out.assign(matrix[0].size(), std::vector<double>(matrix.size()));
    for (std::size_t i = 0; i < matrix.size(); ++i)
        for (std::size_t j = 0; j < matrix[i].size() && j < out.size(); ++j) out[j][i] = matrix[i][j];
    return out;
}

SwaptionCube::Grid SwaptionCube::fillgrid(const std::vector<double>& x, const std::vector<double>& y, const Grid& grid,
                                          double missing, int firstPassExtrapolation, int method) {
    // Refused only when both axes have two nodes or fewer; a 3 x 2 grid goes through.
    if (x.size() <= 2 && y.size() <= 2)
        KEZ_FAIL_IN("kez::SwaptionCube::fillgrid", "x or y dimension size must be greater than 2!");
    if (grid.size() != x.size())
        KEZ_FAIL_IN("kez::SwaptionCube::fillgrid", "The grid has ", grid.size(), " rows for ", x.size(), " nodes");
    for (const std::vector<double>& row : grid)
        if (row.size() != y.size())
            KEZ_FAIL_IN("kez::SwaptionCube::fillgrid", "A grid row has ", row.size(), " cells for ", y.size(),
                        " nodes");
    // Work happens on a copy, so the caller's grid keeps its gaps and the constructor's
    // m_smileVols still holds the zeros that smileAt fills again to raise the failure. Cells are
    // compared with `missing` exactly, so the marker must be an ordinary number: NaN never equals
    // itself and would fill nothing.
    Grid G = grid;
    const auto m = static_cast<InterpolationMethod>(method);
    // Along each row; a row without a known cell stays as it is unless `always` builds the line anyway.
    const auto fillRows = [&](int extrapolation, bool always) {
        for (std::size_t i = 0; i < x.size(); ++i) {
            // Known cells are gathered before any cell of the row is written, so filled values
            // never become nodes of their own line. They do serve as nodes for the pass in the
            // other direction.
            std::vector<double> ys, vs;
            for (std::size_t j = 0; j < y.size(); ++j)
                if (G[i][j] != missing) ys.push_back(y[j]), vs.push_back(G[i][j]);
            // In the rows-first order a wholly missing row has nothing to interpolate from, so it
            // is left for the column pass, which can draw on the rows filled by then.
            if (ys.empty() && !always) continue;
            const Interp line(ys, vs, m, static_cast<ExtrapolationMethod>(extrapolation));
            for (std::size_t j = 0; j < y.size(); ++j)
                if (G[i][j] == missing) G[i][j] = line.Interpolate(y[j]);
        }
    };
    const auto fillColumns = [&] {
        for (std::size_t j = 0; j < y.size(); ++j) {
            std::vector<double> xs, vs;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (G[i][j] != missing) xs.push_back(x[i]), vs.push_back(G[i][j]);
            const Interp line(xs, vs, m, EXTRAP_LINEAR);
            for (std::size_t i = 0; i < x.size(); ++i)
                if (G[i][j] == missing) G[i][j] = line.Interpolate(x[i]);
        }
    };
    const int byColumn = countSparseCells(transpose(grid), 3, 0.0);
    const int byRow = countSparseCells(grid, 3, 0.0);
    // The pass starts along the direction with fewer cells in sparse lines, and a tie goes to
    // rows. For rows {20, 0, 0}, {21, 22, 23}, {24, 25, 26}, two columns have only two known
    // cells, giving 6, and one row has fewer than three, giving 3, so rows are filled first.
    if (byColumn >= byRow) {
        fillRows(firstPassExtrapolation, false);
        fillColumns();
    } else {
        fillColumns();
        // As the last pass this one may skip nothing, so `always` is set; a row left out here
        // would keep its missing marker in the result.
        fillRows(EXTRAP_LINEAR, true);
    }
    return G;
}

} // namespace kez
