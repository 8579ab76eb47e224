/*
 * Brings quoted points, outrights, two rate curves or two crossed legs to one form, pillar points
 * over Act/365 times, and answers points, outrights and time-option extremes from it. The
 * constructors that take tenors set spot and scale factor, then run through buildFromTenors into
 * setPillars; the cross constructor works out its own dates and joins at setPillars, while the
 * implied one fills the pillars from discount factors. Date queries become a time from
 * m_referenceDate and are interpolated, except that the spot date itself gives zero points. The
 * static parity formulas at the end read no curve state.
 */
#include "kez/curves/FXForwardPointsCurve.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/HolidayTable.hpp"
#include "kez/time/MUtilsDates.hpp"

namespace kez {

namespace {

// These texts are the keys of m_FXSpotRates as well as the side names, so their upper case
// matters: GetSpot looks its argument up exactly as given.
const std::string kBid = "BID";
const std::string kMid = "MID";
const std::string kAsk = "ASK";

// The quote side a text names, read without copying: sides are asked for on every query.
enum class Side { Bid = 0, Mid = 1, Ask = 2, Other = 3 };

// Plain ASCII arithmetic, so the result does not depend on the locale; characters outside a to z
// pass through unchanged.
char upperChar(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Empty text means mid, and case is ignored, so "ask" and "ASK" both give Ask. Anything that is
// not one of the three names gives Other, which each caller handles its own way: FXForwardPoints
// raises, FXForwardOutright tries the spot map.
Side sideOf(const std::string& side) {
    if (side.empty()) return Side::Mid;
    if (side.size() != 3) return Side::Other;
    const char a = upperChar(side[0]), b = upperChar(side[1]), c = upperChar(side[2]);
    if (a == 'M' && b == 'I' && c == 'D') return Side::Mid;
    if (a == 'B' && b == 'I' && c == 'D') return Side::Bid;
    if (a == 'A' && b == 'S' && c == 'K') return Side::Ask;
    return Side::Other;
}

// Other has no text of its own and comes out as "MID", so callers that must tell it apart test for
// it first.
const std::string& sideText(Side side) { return side == Side::Bid ? kBid : side == Side::Ask ? kAsk : kMid; }

std::string upperSide(const std::string& side) {
    std::string out = side;
    for (char& c : out)
        c = upperChar(c);
    return out;
}

// The points (or any values) at the pillar times, in ascending time: the interpolator needs its
// nodes sorted, while the pillars keep the order their tenors were given in.
void sortedByTime(const std::vector<double>& times, const std::vector<double>& values, std::vector<double>& x,
                  std::vector<double>& y) {
    // Sorts indices rather than the values, so one permutation moves times and values together.
    // Times 0.5, 0.25 with values 20, 10 give order 1, 0, hence x = 0.25, 0.5 and y = 10, 20.
    // Values must be at least as long as times, since it is indexed without a check; equal times
    // keep their input order.
    std::vector<std::size_t> order(times.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return times[a] < times[b]; });
    x.resize(order.size());
    y.resize(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        x[i] = times[order[i]];
        y[i] = values[order[i]];
    }
}

// The one place where an interpolator is set up, for mid points as well as for bid and ask, so all
// sides share the same sorting and extrapolation setting.
CurveInterpolation makeInterpolation(const std::vector<double>& times, const std::vector<double>& values,
                                     int method) {
    CurveInterpolation interpolation;
    std::vector<double> x, y;
    sortedByTime(times, values, x, y);
    interpolation.X = std::move(x);
    interpolation.Y = std::move(y);
    interpolation.m_method = static_cast<InterpolationMethod>(method);
    interpolation.m_extrapolation = static_cast<ExtrapolationMethod>(1);
    // The end slopes are worked out from the nodes, so this has to follow the assignment of X and
    // Y, and it is left out when there are fewer than two nodes.
    if (method == 8 && interpolation.X.size() >= 2) interpolation.autoSetBoundaryDerivatives();
    return interpolation;
}

// A currency text through the currency table: listed codes by code, other ISO codes with their
// letters, anything else unset.
Currency currencyFromText(const std::string& text, bool& found) {
    // The found flag is passed back because ResolvePairScaleFactor may only look up a pair factor
    // when both currencies are listed.
    const std::int32_t code = stringToCurrencyCode(text, found);
    if (code == Currency::OTHER) return Currency(text);
    return Currency(static_cast<Currency::Code>(code));
}

// The parity formulas use this as the year length that a day count is divided by.
double basis(const Currency& currency) { return static_cast<double>(currency.BasisListIndex()); }

// Only an exact 0 asks for the pair's factor; a negative value is used as given.
// ResolvePairScaleFactor draws the line differently and replaces anything not above 0.
double factorOf(const Currency& base, const Currency& term, double scaleFactor) {
    return scaleFactor == 0.0 ? forwardPointsFactor(base, term) : scaleFactor;
}

// Keeps a zero day count from becoming a zero divisor where a rate is solved for.
double orOne(double days) { return days == 0.0 ? 1.0 : days; }

// The constructors call this before setSpot and the build, so that mismatched lists are reported
// under the constructor's name rather than by the similar test in buildFromTenors.
void checkLengths(std::size_t tenors, std::size_t points) {
    if (tenors != points) KEZ_FAIL_IN("kez::FXForwardPointsCurve::FXForwardPointsCurve",
                                      "Tenor size must be same with FXForwardPoints size!");
}

// ---- cross-pair rules -------------------------------------------------------------------------

struct CrossSpec {
    // Ends up in m_pair, either as "base/term" or exactly as the caller wrote it.
    std::string pair;
    std::string base;
    std::string term;
    // Says how CrossRate combines the value of leg 1 (first) and leg 2 (second) into units of term
    // per one base. It must change together with base and term: swapping those without inverting
    // this would give the reciprocal rate.
    CrossDirection direction = CrossDivide;
};

// Maps each direction to the one giving the reciprocal value, so applying it twice gives back the
// start. The return after the switch is reached only by a value outside the enumerators.
CrossDirection inverted(CrossDirection d) {
    switch (d) {
    case CrossDivide: return CrossInverseDivide;
    case CrossInverseDivide: return CrossDivide;
    case CrossMultiply: return CrossInverseMultiply;
    case CrossInverseMultiply: return CrossMultiply;
    }
    return CrossInverseDivide;
}

// Only curves built with the pair constructor pass, so a cross curve cannot itself serve as a leg.
// The pair text is needed to find the shared currency, the tenors to make the pillars.
double ValidateCrossLeg(const FXForwardPointsCurve& leg, const std::string& name) {
    if (leg.m_constructionKind != FXForwardPointsKindPair) KEZ_FAIL("Cross leg must use pair constructor: ", name);
    if (leg.m_pair.empty()) KEZ_FAIL("Cross leg missing pair metadata: ", name);
    if (leg.m_tenors.empty()) KEZ_FAIL("Cross leg has no tenors: ", name);
    const double spot = leg.GetSpot(kMid);
    // Written as a negated comparison so that a NaN spot is refused along with zero and negative
    // ones.
    if (!(spot > 0.0)) KEZ_FAIL("Cross leg spot must be positive: ", name);
    return spot;
}

// Finds the shared currency and orders the cross so that the rate needs no reciprocal. EUR/USD
// 1.10 with GBP/USD 1.25 share the term, giving EUR/GBP = 1.10 / 1.25 = 0.88. USD/JPY 150 with
// USD/CNY 7.5 share the base, giving CNY/JPY = 150 / 7.5 = 20, with leg 2's currency as the base.
CrossSpec InferCrossSpec(const std::string& p1, const std::string& p2) {
    const std::string a1 = MUtilsText::baseCurrency(p1), b1 = MUtilsText::quoteCurrency(p1);
    const std::string a2 = MUtilsText::baseCurrency(p2), b2 = MUtilsText::quoteCurrency(p2);
    // Also catches a leg that is the other one inverted, such as EUR/USD with USD/EUR. Without
    // this test such legs would match a later branch and give a pair of one currency against
    // itself.
    const bool samePair = (a1 == a2 && b1 == b2) || (a1 == b2 && b1 == a2);
    CrossSpec spec;
    if (samePair) {
        KEZ_FAIL("Legs must share exactly one currency to cross: ", p1, ", ", p2);
    } else if (a1 == a2) {
        spec = {"", b2, b1, CrossDivide};
    } else if (a1 == b2) {
        // The shared currency is leg 1's base and leg 2's term, so it cancels in a product:
        // USD/JPY 150 with EUR/USD 1.10 gives EUR/JPY 165.
        spec = {"", a2, b1, CrossMultiply};
    } else if (b1 == a2) {
        spec = {"", a1, b2, CrossMultiply};
    } else if (b1 == b2) {
        spec = {"", a1, a2, CrossDivide};
    } else {
        KEZ_FAIL("Legs must share exactly one currency to cross: ", p1, ", ", p2);
    }
    spec.pair = spec.base + "/" + spec.term;
    return spec;
}

// Steps shared by the two ways a caller's pair text adjusts a spec; false when it does not fit.
bool applyPairText(CrossSpec& spec, const std::string& cross) {
    // Without a wanted pair the spec keeps the orientation already found. When false is returned
    // the spec is likewise untouched; malformed text raises instead.
    if (cross.empty()) return true;
    if (!MUtilsText::isCurrencyPair(cross)) KEZ_FAIL("Invalid cross pair: ", cross);
    const std::string x = MUtilsText::baseCurrency(cross), y = MUtilsText::quoteCurrency(cross);
    if (x == spec.base && y == spec.term) {
        spec.pair = cross;
        return true;
    }
    // The caller wants the cross the other way round, so currencies and direction flip together:
    // EUR/GBP as x1 / x2 = 0.88 becomes GBP/EUR as x2 / x1, about 1.136.
    if (x == spec.term && y == spec.base) {
        spec.base = x;
        spec.term = y;
        spec.pair = cross;
        spec.direction = inverted(spec.direction);
        return true;
    }
    return false;
}

// Takes the orientation from the legs first and only then bends it to the caller's pair, which may
// be the inferred one or its inverse but no other.
CrossSpec ResolveCrossSpec(const std::string& p1, const std::string& p2, const std::string& cross) {
    CrossSpec spec = InferCrossSpec(p1, p2);
    if (!applyPairText(spec, cross))
        KEZ_FAIL("Cross pair ", cross, " is incompatible with legs ", p1, " and ", p2);
    return spec;
}

// Here the flags, not the currency names, decide which side of each leg is the pivot, and the base
// always comes from leg 1. With both flags true, USD/CNY 7.5 and USD/JPY 150 give CNY/JPY = x2 /
// x1 = 20, whereas InferCrossSpec would orient the same legs as JPY/CNY.
CrossSpec SpecFromDirectFlags(const std::string& p1, const std::string& p2, bool cur1Direct, bool cur2Direct) {
    const std::string a1 = MUtilsText::baseCurrency(p1), b1 = MUtilsText::quoteCurrency(p1);
    const std::string a2 = MUtilsText::baseCurrency(p2), b2 = MUtilsText::quoteCurrency(p2);
    CrossSpec spec;
    spec.base = cur1Direct ? b1 : a1;
    const std::string pivot1 = cur1Direct ? a1 : b1;
    spec.term = cur2Direct ? b2 : a2;
    const std::string pivot2 = cur2Direct ? a2 : b2;
    if (spec.base == spec.term)
        KEZ_FAIL("Cross direct flags collapse base and term currency: ", p1, ", ", p2);
    // The flags are the caller's claim about the quoting, so it is checked against the pair texts.
    // For EUR/USD and USD/JPY, both flags false would make USD and JPY the pivots, and that
    // raises.
    if (pivot1 != pivot2)
        KEZ_FAIL("Cross legs do not share the pivot currency for the given direct flags: ", p1, ", ", p2);
    // Each case cancels the pivot and leaves term per base. With only leg 1 direct, USD/CNY 7.5
    // and EUR/USD 1.10 give CNY/EUR = 1 / (7.5 x 1.10), about 0.121.
    if (cur1Direct && cur2Direct) spec.direction = CrossInverseDivide;
    else if (cur1Direct) spec.direction = CrossInverseMultiply;
    else if (cur2Direct) spec.direction = CrossMultiply;
    else spec.direction = CrossDivide;
    spec.pair = spec.base + "/" + spec.term;
    return spec;
}

void ApplyCrossPairName(CrossSpec& spec, const std::string& cross) {
    const std::string base = spec.base, term = spec.term;
    if (!applyPairText(spec, cross))
        KEZ_FAIL("Cross pair ", cross, " is incompatible with cross direction ", base, "/", term);
}

// The union of both legs' tenors by text. On a text both legs hold, emplace keeps leg 1's period.
// The result follows text order, not length, so the caller has to sort it by date; tenors with
// different texts stay separate even if they fall on one date.
std::vector<Period> MergeLegTenors(const std::vector<Period>& t1, const std::vector<Period>& t2) {
    std::map<std::string, Period> byText;
    for (const Period& p : t1)
        byText.emplace(p.text(), p);
    for (const Period& p : t2)
        byText.emplace(p.text(), p);
    std::vector<Period> out;
    out.reserve(byText.size());
    for (const auto& entry : byText)
        out.push_back(entry.second);
    return out;
}

// An explicit factor above 0 wins even for listed currencies. Zero, negative and NaN all lead to
// the lookup, which needs both currencies listed and raises otherwise.
double ResolvePairScaleFactor(const std::string& base, const std::string& term, bool baseListed, bool termListed,
                              double explicitFactor) {
    if (explicitFactor > 0.0) return explicitFactor;
    if (baseListed && termListed) return forwardPointsFactor(base, term);
    KEZ_FAIL("Unknown currency pair requires explicit ScaleFactor: ", base, "/", term);
}

} // namespace

// ---- construction -----------------------------------------------------------------------------

FXForwardPointsCurve::FXForwardPointsCurve() = default;

// Both bases are named because the most derived class initialises virtual bases; left out, they
// would be default-constructed and the pillars lost. The two rate curves are held by shared
// pointer, so a copy shares them with its source.
FXForwardPointsCurve::FXForwardPointsCurve(const FXForwardPointsCurve& other)
    : ObjectInterface(other), GenericCurve(other), m_baseCurrency(other.m_baseCurrency),
      m_termCurrency(other.m_termCurrency), m_spotDate(other.m_spotDate), m_FXSpotRates(other.m_FXSpotRates),
      m_tenors(other.m_tenors), m_labels(other.m_labels), m_scaleFactor(other.m_scaleFactor),
      m_constructionKind(other.m_constructionKind), m_pair(other.m_pair), m_isImplied(other.m_isImplied),
      m_termCurve(other.m_termCurve), m_baseCurve(other.m_baseCurve) {}

// The currencies are fixed to USD and CNY, which matters only for the factor looked up when
// scaleFactor is 0. m_pair stays empty and the kind differs from the pair constructor's, so such a
// curve is refused as a cross leg.
FXForwardPointsCurve::FXForwardPointsCurve(const Date& referenceDate, std::vector<Period> tenors,
                                           std::vector<double> points, double spot, int interpolationMethod,
                                           Calendar calendar, double scaleFactor) {
    m_constructionKind = FXForwardPointsKindPoints;
    m_referenceDate = referenceDate;
    m_baseCurrency = Currency(Currency::USD);
    m_termCurrency = Currency(Currency::CNY);
    m_scaleFactor = factorOf(m_baseCurrency, m_termCurrency, scaleFactor);
    checkLengths(tenors.size(), points.size());
    setSpot(spot);
    buildFromTenors(referenceDate, std::move(tenors), std::move(points), interpolationMethod, calendar);
}

// The constructor that makes curves usable as cross legs, since it records both the kind and the
// pair text. A pair with an unlisted currency can still be built, provided scaleFactor is above 0.
FXForwardPointsCurve::FXForwardPointsCurve(const Date& referenceDate, std::vector<Period> tenors,
                                           std::vector<double> points, double spot, int interpolationMethod,
                                           Calendar calendar, const std::string& pair, double scaleFactor) {
    m_constructionKind = FXForwardPointsKindPair;
    m_referenceDate = referenceDate;
    m_pair = pair;
    const std::string baseText = MUtilsText::baseCurrency(pair);
    const std::string termText = MUtilsText::quoteCurrency(pair);
    bool baseFound = false, termFound = false;
    m_baseCurrency = currencyFromText(baseText, baseFound);
    m_termCurrency = currencyFromText(termText, termFound);
    m_scaleFactor = ResolvePairScaleFactor(baseText, termText, baseFound, termFound, scaleFactor);
    checkLengths(tenors.size(), points.size());
    setSpot(spot);
    buildFromTenors(referenceDate, std::move(tenors), std::move(points), interpolationMethod, calendar);
}

FXForwardPointsCurve::FXForwardPointsCurve(const Date& referenceDate, const std::vector<double>& outrights,
                                           const std::vector<Period>& tenors, int interpolationMethod,
                                           Calendar calendar, double spot, double scaleFactor) {
    m_constructionKind = FXForwardPointsKindOutright;
    m_referenceDate = referenceDate;
    // Has to precede the loop below, which multiplies by it. With spot 1.10 and factor 10000, an
    // outright of 1.105 becomes 50 points, and FXForwardOutright later undoes this as 1.10 + 50 /
    // 10000.
    m_scaleFactor = factorOf(m_baseCurrency, m_termCurrency, scaleFactor);
    std::vector<double> points;
    points.reserve(outrights.size());
    for (double outright : outrights)
        points.push_back((outright - spot) * m_scaleFactor);
    checkLengths(tenors.size(), points.size());
    setSpot(spot);
    BuildFXForwardPointsCurve(referenceDate, tenors, points, spot, interpolationMethod, calendar);
}

// Makes no tenors: the pillars are the rate curves' own dates. Points are computed on them for the
// date queries, while ForwardOverSpot goes on reading the two kept curves directly.
FXForwardPointsCurve::FXForwardPointsCurve(const Date& referenceDate, double spot, const YieldCurve& termCurve,
                                           const YieldCurve& baseCurve, Calendar calendar, double scaleFactor) {
    m_constructionKind = FXForwardPointsKindImplied;
    m_referenceDate = referenceDate;
    m_isImplied = true;
    // Used as given: 0 is not replaced by a pair's factor here.
    m_scaleFactor = scaleFactor;
    // Copies through the virtual clone, so that a derived curve keeps its own rates.
    m_termCurve = termCurve.Clone();
    m_baseCurve = baseCurve.Clone();
    setSpot(spot);
    m_calendar.reset(new Calendar(calendar));
    m_spotDate = m_calendar->ValueDate(referenceDate, true);
    m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    const std::vector<Date> merged = MUtilsDates::mergeDates(termCurve.m_dates, baseCurve.m_dates);
    for (const Date& date : merged) {
        // Skips dates on or before the reference date, so that each pillar has a positive time;
        // the minimum count below applies to what is left.
        if (!(referenceDate < date)) continue;
        // Covered interest parity on discount factors: F / S = DF_base / DF_term, each curve read
        // in its own variable and day count.
        const double forwardOverSpot = m_baseCurve->DiscountFactor(date) / m_termCurve->DiscountFactor(date);
        m_dates.push_back(date);
        m_times.push_back(m_dayCounter.YearFraction(referenceDate, date));
        // Points are the forward's distance from spot, scaled. Discount factors of 0.99 (base) and
        // 0.98 (term) give a ratio of about 1.010204, which at spot 1.10 and factor 10000 makes
        // about 112.2 points.
        m_variables.push_back((forwardOverSpot - 1.0) * spot * m_scaleFactor);
    }
    if (m_dates.size() < 4) KEZ_FAIL("yieldCurve dates should be later than reference date!");
    m_interpolation = makeInterpolation(m_times, m_variables, 2);
}

FXForwardPointsCurve::FXForwardPointsCurve(const FXForwardPointsCurve& leg1, const FXForwardPointsCurve& leg2,
                                           Calendar calendar, const Date& referenceDate, const std::string& crossPair,
                                           double scaleFactor, double spot)
    : FXForwardPointsCurve(leg1, leg2, std::move(calendar), referenceDate, crossPair, scaleFactor, spot,
                           CrossOptions()) {}

// Checks the legs, settles pair and direction, then scale factor, calendar and spot, and lastly
// crosses the legs' outrights date by date. Points are not crossed directly, because a ratio or
// product of rates does not carry over to their differences from spot.
FXForwardPointsCurve::FXForwardPointsCurve(const FXForwardPointsCurve& leg1, const FXForwardPointsCurve& leg2,
                                           Calendar calendar, const Date& referenceDate, const std::string& crossPair,
                                           double scaleFactor, double spot, const CrossOptions& options) {
    m_constructionKind = FXForwardPointsKindCross;
    ValidateCrossLeg(leg1, "leg1");
    ValidateCrossLeg(leg2, "leg2");

    // A null date takes leg 1's; the two tests that follow then make both legs and the result
    // share one reference date, on which all their pillar times rest.
    const Date reference = referenceDate.IsNull() ? leg1.m_referenceDate : referenceDate;
    if (reference != leg2.m_referenceDate) KEZ_FAIL("Cross legs must have the same reference date.");
    if (reference != leg1.m_referenceDate) KEZ_FAIL("Explicit reference date must match leg reference dates.");

    CrossSpec spec;
    // Both flags must be set for either to count; with only one set, the direction is inferred
    // from the pair texts as if neither were.
    if (options.IsCur1Direct.first && options.IsCur2Direct.first) {
        spec = SpecFromDirectFlags(leg1.m_pair, leg2.m_pair, options.IsCur1Direct.second, options.IsCur2Direct.second);
        ApplyCrossPairName(spec, crossPair);
    } else {
        spec = ResolveCrossSpec(leg1.m_pair, leg2.m_pair, crossPair);
    }

    bool baseFound = false, termFound = false;
    m_baseCurrency = currencyFromText(spec.base, baseFound);
    m_termCurrency = currencyFromText(spec.term, termFound);
    m_scaleFactor = ResolvePairScaleFactor(spec.base, spec.term, baseFound, termFound, scaleFactor);

    // Applies only when the caller's calendar names no centre; otherwise that calendar is used
    // unchanged for the spot date and every tenor date.
    if (calendar.hasNoCentre()) {
        Calendar pairCalendar;
        const std::string centre = spec.base + spec.term;
        pairCalendar.AddCentre(centre);
        // Holiday data rarely holds a centre per pair; without one the pair's own currencies
        // give the holidays, rather than a calendar of weekends only.
        const std::vector<std::string> codes = Calendar::SplitCentreCodes(centre);
        if (codes.empty() || !HolidayTable::instance().hasCentre(codes.front())) {
            pairCalendar.AddCentre(spec.base);
            pairCalendar.AddCentre(spec.term);
        }
        pairCalendar.RebuildNonUsd();
        calendar = pairCalendar;
    }
    m_calendar.reset(new Calendar(std::move(calendar)));
    m_referenceDate = reference;
    m_spotDate = m_calendar->ValueDate(reference, true);

    const double crossSpot = CrossRate(leg1.GetSpot(kMid), leg2.GetSpot(kMid), spec.direction);
    // True when the option is both set and true, which overrides even a positive spot argument, or
    // when the argument is zero, negative or NaN.
    const bool legsSpot = (options.CrossFXSpot.first && options.CrossFXSpot.second) || !(spot > 0.0);
    setSpot(legsSpot ? crossSpot : spot);

    const std::vector<Period> merged = MergeLegTenors(leg1.m_tenors, leg2.m_tenors);
    std::vector<std::pair<Date, Period>> dated;
    dated.reserve(merged.size());
    for (const Period& tenor : merged)
        dated.emplace_back(m_calendar->ValueDate(reference, tenor, "", true), tenor);
    // The merged tenors arrive in text order; sorting makes m_tenors and m_dates ascend together.
    // Tenors falling on the same date keep their text order.
    std::stable_sort(dated.begin(), dated.end(),
                     [](const std::pair<Date, Period>& a, const std::pair<Date, Period>& b) { return a.first < b.first; });
    std::vector<Period> tenors;
    std::vector<Date> dates;
    std::vector<double> points;
    tenors.reserve(dated.size());
    dates.reserve(dated.size());
    points.reserve(dated.size());
    for (const auto& [date, tenor] : dated) {
        // Both legs are read at the same date, found with the cross calendar, so each leg
        // interpolates between its own pillars if its own calendar or tenors would have put them
        // elsewhere.
        const double o1 = leg1.FXForwardOutright(date, kMid);
        const double o2 = leg2.FXForwardOutright(date, kMid);
        tenors.push_back(tenor);
        dates.push_back(date);
        // Measured from the spot crossed from the legs even when the caller's spot is the one
        // stored, so a given spot shifts the outrights but not the points. Outrights 1.1125 and
        // 1.25 cross to 0.89; against a crossed spot of 0.88 and factor 10000 that is 100 points.
        points.push_back((CrossRate(o1, o2, spec.direction) - crossSpot) * m_scaleFactor);
    }
    // The pillars as the build from tenors makes them, on dates already worked out above.
    setPillars(reference, m_spotDate, m_calendar, std::move(tenors), std::move(dates), std::move(points), 2);
    m_constructionKind = FXForwardPointsKindCross;
    m_pair = spec.pair;
}

FXForwardPointsCurve::~FXForwardPointsCurve() = default;

// All three sides get the same value, so a newly built curve has no bid/ask spread in its spot.
void FXForwardPointsCurve::setSpot(double spot) {
    m_FXSpotRates[kBid] = spot;
    m_FXSpotRates[kMid] = spot;
    m_FXSpotRates[kAsk] = spot;
}

// Leaves the stored spots, scale factor and currencies as they are, so the new points must be in
// the same scale as the old ones.
void FXForwardPointsCurve::BuildFXForwardPointsCurve(const Date& referenceDate, const std::vector<Period>& tenors,
                                                     const std::vector<double>& points, double /*spot*/,
                                                     int interpolationMethod, const Calendar& calendar) {
    buildFromTenors(referenceDate, tenors, points, interpolationMethod, calendar);
}

void FXForwardPointsCurve::buildFromTenors(const Date& referenceDate, std::vector<Period> tenors,
                                           std::vector<double> points, int interpolationMethod,
                                           const Calendar& calendar) {
    // Needed here too because BuildFXForwardPointsCurve is public and reaches this point without
    // the constructors' check.
    if (tenors.size() != points.size()) KEZ_FAIL("Tenor size must be same with FXForwardPoints size!");
    boost::shared_ptr<Calendar> shared(new Calendar(calendar));
    const Date spotDate = shared->ValueDate(referenceDate, true);
    std::vector<Date> dates;
    dates.reserve(tenors.size());
    for (const Period& tenor : tenors)
        dates.push_back(shared->ValueDate(referenceDate, tenor, "", true));
    setPillars(referenceDate, spotDate, shared, std::move(tenors), std::move(dates), std::move(points),
               interpolationMethod);
}

// Times and interpolator are made in locals first, so an exception while making them leaves the
// curve as it was. The interpolator must also be made before points is moved into m_variables. The
// lists are stored in the order given; only the interpolator holds a sorted copy.
void FXForwardPointsCurve::setPillars(const Date& referenceDate, const Date& spotDate,
                                      const boost::shared_ptr<Calendar>& calendar, std::vector<Period> tenors,
                                      std::vector<Date> dates, std::vector<double> points, int interpolationMethod) {
    const DayCounter act365(DayCounter::Act365Fixed);
    std::vector<double> times;
    times.reserve(dates.size());
    for (const Date& date : dates)
        times.push_back(act365.YearFraction(referenceDate, date));
    CurveInterpolation interpolation = makeInterpolation(times, points, interpolationMethod);

    m_referenceDate = referenceDate;
    m_spotDate = spotDate;
    m_calendar = calendar;
    m_dayCounter = act365;
    m_interpolatedVariable = CV_FX_FORWARD_POINTS;
    m_interpolationMethod = interpolationMethod;
    m_tenors = std::move(tenors);
    m_dates = std::move(dates);
    m_times = std::move(times);
    m_variables = std::move(points);
    m_interpolation = std::move(interpolation);
}

const std::type_info& FXForwardPointsCurve::GetTypeInfo() const { return typeid(*this); }

std::string FXForwardPointsCurve::className(bool shortForm) const {
    return shortForm ? "FXForwardPointsCurve" : "class kez::FXForwardPointsCurve";
}

// The new curve has its own pillars and spots but points to the same rate curves, if it holds any.
boost::shared_ptr<FXForwardPointsCurve> FXForwardPointsCurve::Clone() const {
    return boost::shared_ptr<FXForwardPointsCurve>(new FXForwardPointsCurve(*this));
}

// Works on a copy and leaves this curve unchanged. With factor 2, spot 1.10 and 50 points at scale
// 10000 become 2.20 and 100 points: the outright goes from 1.105 to 2.21, exactly double, and
// forward over spot keeps its value.
boost::shared_ptr<FXForwardPointsCurve> FXForwardPointsCurve::Scaled(double factor) const {
    // The negated comparison refuses NaN together with zero and negative factors; the second test
    // refuses infinity.
    if (!(factor > 0.0) || !std::isfinite(factor))
        KEZ_FAIL_IN("kez::FXForwardPointsCurve::Scaled", "the factor ", factor, " is not a positive finite number");
    const auto scale = [factor](std::vector<double>& values) {
        for (double& x : values) x *= factor;
    };
    boost::shared_ptr<FXForwardPointsCurve> copy(new FXForwardPointsCurve(*this));
    for (auto& entry : copy->m_FXSpotRates) entry.second *= factor;
    scale(copy->m_variables);
    scale(copy->m_bids);
    scale(copy->m_offers);
    // The interpolator answers the mid points from its own sorted copy of them, and a clamped
    // spline from its end slopes: all are in points. A new value list renews its stamp, so that no
    // table kept for the old points is read.
    CurveInterpolation& interpolation = copy->m_interpolation;
    std::vector<double> y = interpolation.Y;
    scale(y);
    interpolation.Y = std::move(y);
    for (std::vector<double>& row : interpolation.Z) scale(row);
    scale(interpolation.m_derivatives);
    interpolation.m_leftDer *= factor;
    interpolation.m_rightDer *= factor;
    // An implied curve reads forward over spot from its two rate curves, which the move leaves.
    return copy;
}

// ---- queries ----------------------------------------------------------------------------------

double FXForwardPointsCurve::pointsAt(double t, int sideCode) const {
    // The code is the numeric value of Side, so those enumerator values must stay in step with it.
    const Side s = static_cast<Side>(sideCode);
    // Mid uses the interpolator kept with the curve. Bid and ask build a new one on each call,
    // sorting the pillars again, so they cost noticeably more when queried in a loop.
    if (s == Side::Mid) return m_interpolation.Interpolate(t);
    const std::string& side = sideText(s);
    const std::vector<double>& values = s == Side::Bid ? m_bids : m_offers;
    // Side points share the mid pillars' times by index, so a list of any other length could not
    // be matched to them and raises.
    if (values.empty() || values.size() != m_times.size())
        KEZ_FAIL("No ", side, " forward points on this curve: ", values.size(), " ", side, " points for ",
                 m_times.size(), " pillars");
    // Takes the method from the mid interpolator, so all three sides are interpolated alike.
    const CurveInterpolation sideCurve = makeInterpolation(m_times, values, m_interpolation.m_method);
    return sideCurve.Interpolate(t);
}

double FXForwardPointsCurve::FXForwardPoints(const Date& date, const std::string& side) const {
    const Side s = sideOf(side);
    // Throws a plain character pointer, not an exception object: a handler for std::exception does
    // not catch it. The test comes before the spot-date shortcut, so a bad side raises on every
    // date.
    if (s == Side::Other) throw "BidMidAsk must be Bid, Mid or Ask.";
    // Points are measured from spot, so they are zero here by definition, whatever the
    // interpolator would give. Bid and ask also answer 0 on this date when the curve holds no
    // points for them.
    if (date == m_spotDate) return 0.0;
    return pointsAt(m_dayCounter.YearFraction(m_referenceDate, date), static_cast<int>(s));
}

double FXForwardPointsCurve::FXForwardOutright(const Date& date, const std::string& side) const {
    const Side s = sideOf(side);
    // A name outside the three standard ones is tried in upper case as a key of the spot map,
    // which is a public member and may hold other keys.
    auto it = s == Side::Other ? m_FXSpotRates.find(upperSide(side)) : m_FXSpotRates.find(sideText(s));
    if (it == m_FXSpotRates.end()) it = m_FXSpotRates.find(kMid);
    if (it == m_FXSpotRates.end()) it = m_FXSpotRates.begin();
    // An empty map reads as zero spots on every side; the query leaves the curve as it is.
    const double spot = it == m_FXSpotRates.end() ? 0.0 : it->second;
    if (date == m_spotDate) return spot;
    // Points are asked for under the key whose spot was found, not the side requested, so that
    // spot and points come from one side. If "ASK" is missing from the map, both are mid.
    const std::string& key = it == m_FXSpotRates.end() ? kMid : it->first;
    return spot + FXForwardPoints(date, key) / m_scaleFactor;
}

double FXForwardPointsCurve::GetSpot(const std::string& side) const {
    const auto it = m_FXSpotRates.find(side.empty() ? kMid : side);
    return it == m_FXSpotRates.end() ? 0.0 : it->second;
}

double FXForwardPointsCurve::FXSpot() const {
    // Only an empty map raises; a map that holds other sides but no "MID" gives 0 through GetSpot.
    if (m_FXSpotRates.empty()) KEZ_FAIL("FXSpotRates size zero!");
    return GetSpot(kMid);
}

double FXForwardPointsCurve::ForwardOverSpot(double t) const {
    if (m_isImplied && m_baseCurve && m_termCurve) return m_baseCurve->DiscountFactor(t) / m_termCurve->DiscountFactor(t);
    const double spot = GetSpot(kMid);
    // The outright divided by spot, written out: 50 points at factor 10000 and spot 1.10 give 1 +
    // 50 / 11000, about 1.004545. Spot and factor must not be zero.
    return 1.0 + m_interpolation.Interpolate(t) / (m_scaleFactor * spot);
}

double FXForwardPointsCurve::PillarQuote(const std::string& label, const std::string& side) const {
    const std::string s = side.empty() ? kMid : side;
    double bid = 0.0, mid = 0.0, ask = 0.0;
    const auto found = std::find(m_labels.begin(), m_labels.end(), label);
    if (found != m_labels.end()) {
        const std::ptrdiff_t i = found - m_labels.begin();
        // Labels are matched to the last pillars, not the first: with 10 points and 8 labels, the
        // first label belongs to point 2. More labels than points can give a negative index, which
        // raises.
        const std::ptrdiff_t index =
            static_cast<std::ptrdiff_t>(m_variables.size()) - static_cast<std::ptrdiff_t>(m_labels.size()) + i;
        if (index < 0) throw std::out_of_range("PillarQuote: label has no point");
        const std::size_t k = static_cast<std::size_t>(index);
        // The checked access raises std::out_of_range when the bid or offer list is too short for
        // this pillar, even if only mid was asked for.
        bid = m_bids.at(k);
        mid = m_variables.at(k);
        ask = m_offers.at(k);
    }
    // A 0 counts as no quote. With mid 0, bid 48 and ask 52 the mid answer is 50; bid and ask fall
    // back to mid first and then to each other. An unknown label leaves all three at 0 and so
    // gives 0. Sides are compared exactly, and an unknown one also gives 0.
    if (s == kMid) return mid != 0.0 ? mid : (bid + ask) / 2.0;
    if (s == kBid) return bid != 0.0 ? bid : (mid != 0.0 ? mid : ask);
    if (s == kAsk) return ask != 0.0 ? ask : (mid != 0.0 ? mid : bid);
    return 0.0;
}

namespace {

struct WindowExtreme {
    double points;
    Date date;
};

// Tries each calendar day from start up to but not including end, so a 90-day window costs 90
// interpolations. Equal dates are allowed and give the points at start.
WindowExtreme scanWindow(const FXForwardPointsCurve& curve, const Date& start, const Date& end, bool takeMaximum,
                         const char* operation) {
    const std::int32_t days = end - start;
    if (days < 0) KEZ_FAIL_IN(operation, "End date should be later than start date!");
    WindowExtreme best{curve.FXForwardPoints(start, kMid), start};
    for (std::int32_t k = 1; k < days; ++k) {
        const Date d = start + static_cast<std::int64_t>(k);
        const double p = curve.FXForwardPoints(d, kMid);
        // The strict comparison keeps the earliest date when several days share the extreme.
        if (takeMaximum ? p > best.points : p < best.points) best = {p, d};
    }
    return best;
}

} // namespace

double FXForwardPointsCurve::TOForwardPoint(const Date& start, const Date& end, bool takeMaximum) const {
    return scanWindow(*this, start, end, takeMaximum, "kez::FXForwardPointsCurve::TOForwardPoint").points;
}

double FXForwardPointsCurve::TOForwardOutright(const Date& start, const Date& end, bool takeMaximum) const {
    // Spot and scale factor are the same for every day of the window, so with a positive factor
    // the day with extreme points is also the day with the extreme outright.
    return scanWindow(*this, start, end, takeMaximum, "kez::FXForwardPointsCurve::TOForwardOutright").points /
               m_scaleFactor +
           GetSpot(kMid);
}

Date FXForwardPointsCurve::TimeOptionDate(const Date& start, const Date& end, bool takeMaximum) const {
    return scanWindow(*this, start, end, takeMaximum, "kez::FXForwardPointsCurve::TimeOptionDate").date;
}

// ---- parity formulas --------------------------------------------------------------------------

double FXForwardPointsCurve::ImpliedBaseRate(const Currency& base, const Currency& term, double points, double spot,
                                             double termRate, double baseDays, double termDays, double scaleFactor) {
    // Solves parity, forward / spot = (1 + term rate x days / basis) / (1 + base rate x days /
    // basis), for the base rate. With spot 1, 50 points at factor 10000, term rate 4%, 90 days and
    // basis 360: 1.01 / 1.005 - 1, times 4, is about 1.99%.
    const double f = factorOf(base, term, scaleFactor);
    return ((1.0 + termRate * orOne(termDays) / basis(term)) / ((points / f + spot) / spot) - 1.0) * basis(base) /
           orOne(baseDays);
}

double FXForwardPointsCurve::ImpliedTermRate(const Currency& base, const Currency& term, double points, double spot,
                                             double baseRate, double baseDays, double termDays, double scaleFactor) {
    // The same relation solved for the term rate, so it undoes ImpliedBaseRate: a base rate of
    // about 1.99% in that example gives back 4%.
    const double f = factorOf(base, term, scaleFactor);
    return ((1.0 + baseRate * orOne(baseDays) / basis(base)) * ((points / f + spot) / spot) - 1.0) * basis(term) /
           orOne(termDays);
}

double FXForwardPointsCurve::ImpliedFwdPoints(const Currency& base, const Currency& term, double baseRate,
                                              double termRate, double spot, double baseDays, double termDays,
                                              double scaleFactor) {
    // A zero day count on either side means no carry and ends here, in contrast to the rate
    // formulas, where zero is read as one day.
    if (baseDays == 0.0 || termDays == 0.0) return 0.0;
    const double f = factorOf(base, term, scaleFactor);
    // Rates of 4% (term) and 2% (base) over 90 days on basis 360 give 1.01 / 1.005 - 1, about
    // 0.004975; at spot 1.10 and factor 10000 that is about 54.7 points.
    return ((1.0 + termRate * termDays / basis(term)) / (1.0 + baseRate * baseDays / basis(base)) - 1.0) * spot * f;
}

double FXForwardPointsCurve::ImpliedForward(const Currency& base, const Currency& term, double baseRate,
                                            double termRate, double spot, double baseDays, double termDays,
                                            double scaleFactor) {
    if (baseDays == 0.0 || termDays == 0.0) return spot;
    // Spot plus the implied points over the factor, in which the factor cancels.
    (void)scaleFactor;
    // The rates of the previous example give 1.10 x 1.01 / 1.005, about 1.10547, which is the spot
    // plus those 54.7 points.
    return spot * (1.0 + termRate * termDays / basis(term)) / (1.0 + baseRate * baseDays / basis(base));
}

double FXForwardPointsCurve::Forward2ImpliedBaseRate(const Currency& base, const Currency& term, double forward,
                                                     double spot, double termRate, double baseDays, double termDays,
                                                     double /*scaleFactor*/) {
    // ImpliedBaseRate with the forward given outright, so no points need converting and the scale
    // factor plays no part.
    return ((1.0 + termRate * orOne(termDays) / basis(term)) / (forward / spot) - 1.0) * basis(base) / orOne(baseDays);
}

double FXForwardPointsCurve::Forward2ImpliedTermRate(const Currency& base, const Currency& term, double forward,
                                                     double spot, double baseRate, double baseDays, double termDays,
                                                     double /*scaleFactor*/) {
    return ((forward / spot) * (1.0 + baseRate * orOne(baseDays) / basis(base)) - 1.0) * basis(term) / orOne(termDays);
}

// The codes are the values of CrossDirection, with a from leg 1 and b from leg 2; CrossDivide,
// which is 0, is served by the default branch, as is any unknown code. Zero rates are not checked
// for here; the cross constructor has already required positive leg spots.
double CrossRate(double a, double b, int code) {
    switch (code) {
    case 1: return b / a;
    case 2: return a * b;
    case 3: return 1.0 / (a * b);
    default: return a / b;
    }
}

} // namespace kez
