/*
 * Answers forward points, outrights and spots for the bid, ask and middle of one currency pair,
 * from one of three sources that the constructor fixes in m_impliedSource. Quoted curves pass the
 * question to one of three one-sided curves through sideCurve, implied ones apply interest parity
 * to two yield curves, and cross ones combine the answers of two held legs. FXForwardPoints
 * branches on the source, and for the two derived kinds FXForwardOutright adds its result to the
 * stored spot. GetCurve samples a derived curve into a plain one, while the time-option methods
 * accept the quoted kind alone.
 */
#include "kez/fxvol/FXForwardPointsCurve2.hpp"

#include <cmath>
#include <iterator>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/QuoteSide.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/math/CrossForwardPoints.hpp"

namespace kez {

namespace {

// GetCurve walks this list in order and compares each delivery date with the one before it, so the
// tenors have to stay sorted from short to long.
const char* const kSampleTenorTexts[] = {"ON",  "TN",  "SN",  "1W",  "2W",  "3W",  "4W",  "1M",  "2M",  "3M", "4M",
                                     "5M",  "6M",  "7M",  "8M",  "9M",  "10M", "11M", "1Y",  "15M", "18M", "21M",
                                     "2Y",  "27M", "30M", "33M", "3Y",  "4Y",  "5Y",  "6Y",  "7Y",  "8Y",  "9Y",
                                     "10Y", "12Y", "15Y", "18Y", "20Y", "22Y", "25Y", "30Y"};

const std::vector<Period>& sampleTenors() {
    static const std::vector<Period> tenors(std::begin(kSampleTenorTexts), std::end(kSampleTenorTexts));
    return tenors;
}

} // namespace

// Not inverted means that the leg's term currency is the common one, so the cross is first over
// second. Each side takes the quotes that give the lowest bid and the highest ask: (1.10, 1.12)
// over (0.50, 0.55) gives 1.10 / 0.55 = 2.0 and 1.12 / 0.50 = 2.24.
std::pair<double, double> CrossRateBidAsk(const std::pair<double, double>& first,
                                          const std::pair<double, double>& second, bool firstInverted,
                                          bool secondInverted) {
    const double b1 = first.first, a1 = first.second, b2 = second.first, a2 = second.second;
    if (!firstInverted && !secondInverted) return {b1 / a2, a1 / b2};
    if (!firstInverted) return {b1 * b2, a1 * a2};
    if (!secondInverted) return {1.0 / (a1 * a2), 1.0 / (b1 * b2)};
    return {b2 / a1, a2 / b1};
}

// Leaves the kind at Quoted with null curves, so reads of points or spots fail in sideCurve until
// a real curve is assigned.
FXForwardPointsCurve2::FXForwardPointsCurve2() = default;
FXForwardPointsCurve2::~FXForwardPointsCurve2() = default;

FXForwardPointsCurve2::FXForwardPointsCurve2(const Date& referenceDate, double bidSpot,
                                             const std::vector<double>& bidPoints, double askSpot,
                                             const std::vector<double>& askPoints, const std::vector<Period>& tenors,
                                             std::int32_t interpolationMethod, const Calendar& calendar,
                                             const std::string& pair, double scaleFactor, double quoteUnit)
    : m_pair(pair), m_referenceDate(referenceDate), m_calendar(calendar), m_scaleFactor(scaleFactor),
      m_quoteUnit(quoteUnit) {
    m_baseCurrency = Currency(MUtilsText::baseCurrency(m_pair));
    m_termCurrency = Currency(MUtilsText::quoteCurrency(m_pair));
    // The negated test also catches NaN, which a test for values <= 0 would let through. The
    // currencies must be set by now, as both fallbacks look up their value by them.
    if (!(m_scaleFactor > 0.0)) m_scaleFactor = forwardPointsFactor(m_baseCurrency, m_termCurrency);
    if (!(m_quoteUnit > 0.0)) m_quoteUnit = pairQuoteDecimals(m_baseCurrency, m_termCurrency);
    buildQuoted(bidSpot, bidPoints, askSpot, askPoints, tenors, interpolationMethod, true);
}

FXForwardPointsCurve2::FXForwardPointsCurve2(const Date& referenceDate, double bidSpot,
                                             const std::vector<double>& bidPoints, double askSpot,
                                             const std::vector<double>& askPoints, const std::vector<Period>& tenors,
                                             std::int32_t interpolationMethod, const Calendar& calendar,
                                             double scaleFactor, double quoteUnit)
    : m_pair("USD/CNY"), m_referenceDate(referenceDate), m_calendar(calendar), m_scaleFactor(scaleFactor),
      m_quoteUnit(quoteUnit) {
    m_baseCurrency = Currency(Currency::USD);
    m_termCurrency = Currency(Currency::CNY);
    buildQuoted(bidSpot, bidPoints, askSpot, askPoints, tenors, interpolationMethod, false);
}

void FXForwardPointsCurve2::buildQuoted(double bidSpot, const std::vector<double>& bidPoints, double askSpot,
                                        const std::vector<double>& askPoints, const std::vector<Period>& tenors,
                                        std::int32_t interpolationMethod, bool withPair) {
    m_spotDate = m_calendar.ValueDate(m_referenceDate, true);
    m_impliedSource = Quoted;
    auto make = [&](const std::vector<double>& points, double spot) {
        if (withPair)
            return boost::shared_ptr<const FXForwardPointsCurve>(new FXForwardPointsCurve(
                m_referenceDate, tenors, points, spot, interpolationMethod, m_calendar, m_pair, m_scaleFactor));
        return boost::shared_ptr<const FXForwardPointsCurve>(
            new FXForwardPointsCurve(m_referenceDate, tenors, points, spot, interpolationMethod, m_calendar,
                                     m_scaleFactor));
    };
    m_bidCurve = make(bidPoints, bidSpot);
    // The loop below indexes both vectors by the bid count; a shorter ask vector would be read
    // past its end.
    if (bidPoints.size() != askPoints.size()) throw std::runtime_error("Vector sizes are not equal");
    std::vector<double> mid(bidPoints.size());
    // Tenor by tenor mean of the points: 10 bid and 14 ask give 12.
    for (std::size_t i = 0; i < mid.size(); ++i) mid[i] = (bidPoints[i] + askPoints[i]) * 0.5;
    m_midCurve = make(mid, (bidSpot + askSpot) * 0.5);
    m_askCurve = make(askPoints, askSpot);
    // The slots run bid, mid, ask, and FXSpotRate relies on that order when it picks an index.
    m_quotedSpots[0] = m_bidCurve->GetSpot("BID");
    m_quotedSpots[1] = m_midCurve->GetSpot("MID");
    m_quotedSpots[2] = m_askCurve->GetSpot("ASK");
    // The one-sided curves may have resolved a scale factor of 0 from the pair.
    m_scaleFactor = m_bidCurve->m_scaleFactor;
}

// The scale factor is kept as given and has to be non-zero, because FXForwardOutright divides the
// points by it.
FXForwardPointsCurve2::FXForwardPointsCurve2(const Date& referenceDate, double bidSpot, double askSpot,
                                             const YieldCurve2& baseCurve, const YieldCurve2& termCurve,
                                             const Calendar& calendar, double scaleFactor, double quoteUnit,
                                             const std::string& pair)
    : m_pair(pair), m_referenceDate(referenceDate), m_calendar(calendar), m_scaleFactor(scaleFactor),
      m_quoteUnit(quoteUnit), m_impliedSource(Implied), m_bidFXSpotRate(bidSpot), m_askFXSpotRate(askSpot) {
    m_baseCurrency = Currency(MUtilsText::baseCurrency(m_pair));
    m_termCurrency = Currency(MUtilsText::quoteCurrency(m_pair));
    m_baseYieldCurve2.reset(new YieldCurve2(baseCurve));
    m_termYieldCurve2.reset(new YieldCurve2(termCurve));
}

FXForwardPointsCurve2::FXForwardPointsCurve2(const Date& referenceDate, const FXForwardPointsCurve2& firstLeg,
                                             const FXForwardPointsCurve2& secondLeg, bool firstLegInverted,
                                             bool secondLegInverted, double bidSpot, double askSpot,
                                             bool spotFromLegs, const Calendar& calendar, const Date& spotDate,
                                             double scaleFactor, double quoteUnit, double firstLegScaleFactor,
                                             double secondLegScaleFactor)
    : m_spotDate(spotDate), m_referenceDate(referenceDate), m_calendar(calendar), m_scaleFactor(scaleFactor),
      m_quoteUnit(quoteUnit), m_firstLegScaleFactor(firstLegScaleFactor),
      m_secondLegScaleFactor(secondLegScaleFactor), m_firstLegInverted(firstLegInverted),
      m_secondLegInverted(secondLegInverted), m_impliedSource(Cross) {
    // Copying a leg shares its inner curves and fixes the leg as it is now: a later assignment to
    // the caller's object does not reach the cross.
    m_firstLeg.reset(new FXForwardPointsCurve2(firstLeg));
    m_secondLeg.reset(new FXForwardPointsCurve2(secondLeg));
    // Each leg contributes the currency that is not common to both. EUR/USD as it stands and
    // USD/JPY inverted give base EUR and term JPY, the same reading of the flags as in
    // CrossRateBidAsk.
    m_baseCurrency = firstLegInverted ? firstLeg.m_termCurrency : firstLeg.m_baseCurrency;
    m_termCurrency = secondLegInverted ? secondLeg.m_termCurrency : secondLeg.m_baseCurrency;
    if (spotFromLegs) {
        const auto spots = CrossRateBidAsk(firstLeg.SpotRates(), secondLeg.SpotRates(), firstLegInverted,
                                           secondLegInverted);
        m_bidFXSpotRate = spots.first;
        m_askFXSpotRate = spots.second;
    } else {
        m_bidFXSpotRate = bidSpot;
        m_askFXSpotRate = askSpot;
    }
}

std::string FXForwardPointsCurve2::PairText() const {
    if (!m_pair.empty()) return m_pair;
    return m_baseCurrency.ToString() + "/" + m_termCurrency.ToString();
}

const FXForwardPointsCurve& FXForwardPointsCurve2::sideCurve(QuoteSide side) const {
    // A default curve has no one-sided curves: every reader of them comes through here.
    if (!m_bidCurve || !m_midCurve || !m_askCurve) KEZ_FAIL("the forward-points curve holds no quotes");
    if (side == QuoteSide::Bid) return *m_bidCurve;
    if (side == QuoteSide::Ask) return *m_askCurve;
    return *m_midCurve;
}

const FXForwardPointsCurve& FXForwardPointsCurve2::sideCurve(const std::string& upperSide) const {
    // Compares exact upper-case text: a lower-case bid would fall through to the mid, hence the
    // toUpper in the callers.
    return sideCurve(upperSide == "BID" ? QuoteSide::Bid : upperSide == "ASK" ? QuoteSide::Ask : QuoteSide::Mid);
}

std::pair<double, double> FXForwardPointsCurve2::crossPointsBidAsk(const Date& date) const {
    // Points factors are whole numbers of points per unit of rate.
    auto factor = [](double scale) {
        const double whole = std::trunc(scale);
        // Tested before the cast, since converting a double outside the int32 range is undefined;
        // the negated form also rejects NaN. The fraction is already dropped, so 10000.7 counts as
        // 10000.
        if (!(whole >= -2147483648.0 && whole <= 2147483647.0))
            KEZ_FAIL("points scale factor ", scale, " is out of range");
        return static_cast<std::int32_t>(whole);
    };
    std::pair<double, double> result;
    // The legs answer through their public methods, so a leg may be of any kind, even another
    // cross, and the call then recurses.
    return CrossForwardPoints(result, m_firstLeg->SpotRates(), m_secondLeg->SpotRates(),
                              m_firstLeg->ForwardPointsBidAsk(date), m_secondLeg->ForwardPointsBidAsk(date),
                              m_firstLegInverted, m_secondLegInverted, 0, 0, 0,
                              factor(m_firstLeg->ScaleFactor("MID")), factor(m_secondLeg->ScaleFactor("MID")),
                              factor(m_scaleFactor));
}

double FXForwardPointsCurve2::FXForwardPoints(const Date& date, const std::string& side) const {
    const QuoteSide s = parseQuoteSide(side);
    switch (m_impliedSource) {
    case Quoted: {
        const FXForwardPointsCurve& curve = sideCurve(s);
        return curve.FXForwardPoints(date, "MID");
    }
    case Implied: {
        // Days run from the reference date, not from spot. With 180 days t is 0.5; a term rate of
        // 4%, a base rate of 2%, a spot of 7 and a scale of 10000 give (1.02 / 1.01 - 1) * 70000,
        // about 693 points.
        const double t = static_cast<double>(date - m_referenceDate) / 360.0;
        auto points = [&](const char* termSide, const char* baseSide, double spot) {
            return ((1.0 + t * m_termYieldCurve2->ZeroRate(date, termSide)) /
                        (1.0 + t * m_baseYieldCurve2->ZeroRate(date, baseSide)) -
                    1.0) *
                   spot * m_scaleFactor;
        };
        // Each side's points are measured against that side's spot.
        if (s == QuoteSide::Bid) return points("BID", "ASK", m_bidFXSpotRate);
        // The ask sets the term ask rate against the base bid rate and the bid does the reverse,
        // so for later dates the ask ratio is the larger one as long as each rate's bid is below
        // its ask.
        if (s == QuoteSide::Ask) return points("ASK", "BID", m_askFXSpotRate);
        // The middle is the mean of the two finished sides, not parity worked with middle rates
        // and spot.
        return (points("BID", "ASK", m_bidFXSpotRate) + points("ASK", "BID", m_askFXSpotRate)) * 0.5;
    }
    case Cross: {
        const auto p = crossPointsBidAsk(date);
        if (s == QuoteSide::Bid) return p.first;
        if (s == QuoteSide::Ask) return p.second;
        return (p.first + p.second) * 0.5;
    }
    default:
        KEZ_FAIL("invalid implied source!");
    }
}

double FXForwardPointsCurve2::FXForwardOutright(const Date& date, const std::string& side) const {
    const QuoteSide s = parseQuoteSide(side);
    if (m_impliedSource == Quoted) {
        const FXForwardPointsCurve& curve = sideCurve(s);
        return curve.FXForwardOutright(date, "MID");
    }
    // The side not asked for is skipped and its 0.0 is not read afterwards. Points go back to a
    // rate through the scale: 693 points at 10000 on a spot of 7 give 7.0693.
    const double bid = s == QuoteSide::Ask ? 0.0 : FXForwardPoints(date, "BID") / m_scaleFactor + m_bidFXSpotRate;
    const double ask = s == QuoteSide::Bid ? 0.0 : FXForwardPoints(date, "ASK") / m_scaleFactor + m_askFXSpotRate;
    if (s == QuoteSide::Bid) return bid;
    if (s == QuoteSide::Ask) return ask;
    return (bid + ask) * 0.5;
}

double FXForwardPointsCurve2::FXSpotRate(const std::string& side) const {
    const QuoteSide s = parseQuoteSide(side);
    if (m_impliedSource == Quoted) {
        // The mid pointer test singles out a default curve, whose zero spots must not pass for
        // quotes; it goes on to sideCurve and fails there.
        if (m_midCurve && s != QuoteSide::Other) return m_quotedSpots[s == QuoteSide::Bid ? 0 : s == QuoteSide::Ask ? 2 : 1];
        const std::string upper = toUpper(side);
        return sideCurve(upper).GetSpot(upper);
    }
    if (s == QuoteSide::Bid) return m_bidFXSpotRate;
    if (s == QuoteSide::Ask) return m_askFXSpotRate;
    return (m_bidFXSpotRate + m_askFXSpotRate) * 0.5;
}

double FXForwardPointsCurve2::ScaleFactor(const std::string&) const {
    // The side is ignored: the three one-sided curves are made with the same factor, and the bid
    // curve speaks for them.
    if (m_impliedSource == Quoted && m_bidCurve) return m_bidCurve->m_scaleFactor;
    return m_scaleFactor;
}

std::pair<double, double> FXForwardPointsCurve2::SpotRates() const {
    return {FXSpotRate("BID"), FXSpotRate("ASK")};
}

std::pair<double, double> FXForwardPointsCurve2::ForwardPointsBidAsk(const Date& date) const {
    // A cross works out both sides in one go; asking for them one by one would run the legs twice.
    if (m_impliedSource == Cross) return crossPointsBidAsk(date);
    return {FXForwardPoints(date, "BID"), FXForwardPoints(date, "ASK")};
}

FXForwardPointsCurve FXForwardPointsCurve2::GetCurve(const std::string& side) const {
    // sideCurve with a text expects upper case. The result is a copy, so changing it leaves this
    // curve alone.
    if (m_impliedSource == Quoted) return FXForwardPointsCurve(sideCurve(toUpper(side)));
    std::vector<Period> tenors;
    std::vector<double> points;
    Date previous;
    for (const Period& tenor : sampleTenors()) {
        const Date date = m_calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, Date()).first;
        // Neighbouring tenors can share a delivery date, such as 4W and 1M across a 28-day
        // February; the shorter one stays and the curve gets one node per date.
        if (!tenors.empty() && date == previous) continue;
        previous = date;
        tenors.push_back(tenor);
        points.push_back(FXForwardPoints(date, side));
    }
    return FXForwardPointsCurve(m_referenceDate, tenors, points, FXSpotRate(side), 2, m_calendar, PairText(),
                                m_scaleFactor);
}

void FXForwardPointsCurve2::requireQuoted(const char* function) const {
    // The argument is the public method's name, so the error points to what the caller used and
    // not to this helper.
    if (m_impliedSource != Quoted) KEZ_FAIL_IN(function, "No support for implied curve!");
}

double FXForwardPointsCurve2::TOForwardOutright(const Date& start, const Date& end, bool takeMaximum,
                                                const std::string& side) const {
    // Checked first so that a derived curve is refused for its kind; sideCurve would only report
    // missing quotes.
    requireQuoted("kez::FXForwardPointsCurve2::TOForwardOutright");
    return sideCurve(toUpper(side)).TOForwardOutright(start, end, takeMaximum);
}

double FXForwardPointsCurve2::TOForwardPoint(const Date& start, const Date& end, bool takeMaximum,
                                             const std::string& side) const {
    requireQuoted("kez::FXForwardPointsCurve2::TOForwardPoint");
    return sideCurve(toUpper(side)).TOForwardPoint(start, end, takeMaximum);
}

Date FXForwardPointsCurve2::TimeOptionDate(const Date& start, const Date& end, bool takeMaximum,
                                           const std::string& side) const {
    requireQuoted("kez::FXForwardPointsCurve2::TimeOptionDate");
    // Bid, mid and ask can answer with different dates, as each curve is asked about its own
    // points.
    return sideCurve(toUpper(side)).TimeOptionDate(start, end, takeMaximum);
}

} // namespace kez
