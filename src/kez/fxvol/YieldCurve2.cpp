/*
 * Answers zero-rate and discount-factor queries for the bid, ask or mid side of one currency's
 * curve, in one of two modes chosen by m_calculated. In the quoted mode it holds three ready
 * curves, the mid one built from averaged rates, and passes queries on to them. In the calculated
 * mode it holds FX forward points and another currency's curve, and works out each rate on request
 * from interest parity. A calculated pair can also be sampled on a fixed tenor grid to give an
 * ordinary curve. The constructor used fixes the mode.
 */
#include "kez/fxvol/YieldCurve2.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <mutex>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/QuoteSide.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {

const char* const kYieldSampleTenorTexts[] = {"ON", "1W", "2W", "3W", "4W", "1M",  "2M",  "3M",  "4M",  "5M",  "6M", "7M",
                                     "8M", "9M", "10M", "11M", "1Y", "18M", "2Y",  "3Y",  "4Y",  "5Y",  "6Y", "7Y",
                                     "8Y", "9Y", "10Y", "12Y", "15Y", "18Y", "20Y", "22Y", "25Y", "30Y"};

// The texts are parsed into periods on the first call and the same vector is shared afterwards;
// initialisation of a local static is thread-safe.
const std::vector<Period>& yieldSampleTenors() {
    static const std::vector<Period> tenors(std::begin(kYieldSampleTenorTexts), std::end(kYieldSampleTenorTexts));
    return tenors;
}

// Rates are paired by position, so 0.02 and 0.03 at one index give 0.025. Unequal sizes throw,
// while two empty vectors give an empty result.
std::vector<double> midRates(const std::vector<double>& bid, const std::vector<double>& ask) {
    if (bid.size() != ask.size()) throw std::runtime_error("Vector sizes are not equal");
    std::vector<double> mid(bid.size());
    for (std::size_t i = 0; i < mid.size(); ++i) mid[i] = (bid[i] + ask[i]) * 0.5;
    return mid;
}

} // namespace

// The calendar is created once, even with concurrent first calls, and is not deleted here, so the
// returned reference stays usable during static destruction as well.
const Calendar& emptyCalendar() {
    static std::once_flag once;
    static const Calendar* calendar = nullptr;
    std::call_once(once, [] { calendar = new Calendar(); });
    return *calendar;
}

YieldCurve2::YieldCurve2() = default;
YieldCurve2::~YieldCurve2() = default;

const Calendar& YieldCurve2::CalendarOrEmpty() const { return m_calendar ? *m_calendar : emptyCalendar(); }

YieldCurve2::YieldCurve2(const Date& referenceDate, const std::vector<Date>& dates, const std::vector<double>& bidRates,
                         const std::vector<double>& askRates, std::int32_t compoundingFrequency,
                         std::int32_t interpolatedVariable, std::int32_t interpolationMethod, const Date& valueDate)
    : m_referenceDate(referenceDate), m_compoundingFrequency(compoundingFrequency),
      m_interpolatedVariable(interpolatedVariable), m_interpolationMethod(interpolationMethod) {
    // No calendar is passed to this constructor, so a null value date is resolved with the empty
    // one.
    m_valueDate = valueDate.IsNull() ? emptyCalendar().ValueDate(referenceDate, true) : valueDate;
    // With dates given, buildPair uses neither the day counter nor the value date, so the -1 has
    // no effect on the curves.
    buildPair(bidRates, askRates, &dates, nullptr, -1, valueDate);
}

YieldCurve2::YieldCurve2(const Date& referenceDate, const std::vector<Period>& tenors,
                         const std::vector<double>& bidRates, const std::vector<double>& askRates,
                         std::int32_t compoundingFrequency, std::int32_t interpolatedVariable,
                         std::int32_t interpolationMethod, const boost::shared_ptr<Calendar>& calendar,
                         std::int32_t dayCounter, const Date& valueDate)
    : m_referenceDate(referenceDate), m_calendar(calendar), m_compoundingFrequency(compoundingFrequency),
      m_interpolatedVariable(interpolatedVariable), m_interpolationMethod(interpolationMethod) {
    // m_calendar is already set by the initialiser list, and a null pointer is accepted because
    // CalendarOrEmpty supplies a substitute.
    m_valueDate = valueDate.IsNull() ? CalendarOrEmpty().ValueDate(referenceDate, true) : valueDate;
    // The one-sided curves get the value date as given (null when none was).
    buildPair(bidRates, askRates, nullptr, &tenors, dayCounter, valueDate);
}

// The calendar is copied to the heap, so the caller's object need not outlive this one.
YieldCurve2::YieldCurve2(const Date& referenceDate, const std::vector<Period>& tenors,
                         const std::vector<double>& bidRates, const std::vector<double>& askRates,
                         std::int32_t compoundingFrequency, std::int32_t interpolatedVariable,
                         std::int32_t interpolationMethod, const Calendar& calendar, std::int32_t dayCounter,
                         const Date& valueDate)
    : YieldCurve2(referenceDate, tenors, bidRates, askRates, compoundingFrequency, interpolatedVariable,
                  interpolationMethod, boost::shared_ptr<Calendar>(new Calendar(calendar)), dayCounter, valueDate) {}

// Either dates or tenors must be non-null; tenors is dereferenced whenever dates is null. The
// reference date, calendar and the three convention members have to be set before the call, as all
// three curves are built from them.
void YieldCurve2::buildPair(const std::vector<double>& bidRates, const std::vector<double>& askRates,
                            const std::vector<Date>* dates, const std::vector<Period>* tenors,
                            std::int32_t dayCounter, const Date& curveValueDate) {
    m_calculated = false;
    const Frequency compounding = static_cast<Frequency>(m_compoundingFrequency);
    auto make = [&](const std::vector<double>& rates) -> boost::shared_ptr<const YieldCurve> {
        if (dates != nullptr)
            return boost::shared_ptr<const YieldCurve>(new YieldCurve(m_referenceDate, *dates, rates, compounding,
                                                                      m_interpolatedVariable,
                                                                      m_interpolationMethod));
        return boost::shared_ptr<const YieldCurve>(new YieldCurve(
            m_referenceDate, *tenors, rates, compounding, m_interpolatedVariable, m_interpolationMethod,
            CalendarOrEmpty(), DayCounter(dayCounter), curveValueDate));
    };
    m_bidCurve = make(bidRates);
    // The mid curve interpolates averaged input rates; it is not an average of the two finished
    // curves. Bid and ask inputs of different lengths throw here.
    m_midCurve = make(midRates(bidRates, askRates));
    m_askCurve = make(askRates);
}

YieldCurve2::YieldCurve2(const FXForwardPointsCurve2& points, const YieldCurve2& other,
                         std::int32_t calculatedTarget, const boost::shared_ptr<Calendar>& calendar,
                         const Date& valueDate)
    : m_referenceDate(other.m_referenceDate), m_calendar(calendar), m_calculatedTarget(calculatedTarget) {
    m_valueDate = valueDate.IsNull() ? CalendarOrEmpty().ValueDate(m_referenceDate, true) : valueDate;
    // Only the base or term rate can be implied; the forward itself is an input in this mode.
    if (calculatedTarget == TargetFXForward) KEZ_FAIL("calculatedTarget not support FXForward");
    // Points and curve are copied into objects this pair owns, so the arguments may go away after
    // construction. The bid, mid and ask pointers stay unset, and queries must branch on
    // m_calculated before touching them.
    m_fxForwardPointsCurve2.reset(new FXForwardPointsCurve2(points));
    m_calculated = true;
    m_otherYieldCurve2.reset(new YieldCurve2(other));
    // Accrual starts at the value date of the points' own calendar, whereas m_valueDate comes from
    // the calendar argument, so the two dates can differ.
    m_rateStartDate = points.m_calendar.ValueDate(m_referenceDate, true);
}

YieldCurve2::YieldCurve2(const YieldCurve& bidCurve, const YieldCurve& askCurve)
    : m_referenceDate(bidCurve.m_referenceDate), m_valueDate(bidCurve.m_valueDate),
      m_compoundingFrequency(Continuous), m_interpolatedVariable(1), m_interpolationMethod(2) {
    if (askCurve.m_referenceDate != bidCurve.m_referenceDate) KEZ_FAIL("Reference Date of two curve are not same!");
    m_bidCurve.reset(new YieldCurve(bidCurve));
    m_askCurve.reset(new YieldCurve(askCurve));
    // Both sides are read as continuous rates, so they can be averaged even when the input curves
    // use different compounding.
    auto pillarRates = [](const YieldCurve& curve) {
        std::vector<double> rates;
        rates.reserve(curve.m_dates.size());
        for (const Date& d : curve.m_dates) rates.push_back(curve.ZeroRate(d, DayCounter(-1), true, Continuous));
        return rates;
    };
    // Averaging goes by position and the result is placed on the ask curve's dates, so both curves
    // need the same pillar dates. A different number of pillars throws in midRates.
    const std::vector<double> mid = midRates(pillarRates(bidCurve), pillarRates(askCurve));
    m_midCurve.reset(new YieldCurve(m_referenceDate, askCurve.m_dates, mid, Continuous, m_interpolatedVariable,
                                    m_interpolationMethod));
}

const YieldCurve& YieldCurve2::sideCurve(const std::string& side) const {
    // Testing the mid pointer is enough, because the code that fills the pair sets all three
    // together.
    if (!m_midCurve) KEZ_FAIL("the curve pair holds no curves");
    switch (parseQuoteSide(side)) {
    case QuoteSide::Bid:
        return *m_bidCurve;
    case QuoteSide::Ask:
        return *m_askCurve;
    // A side parsed as neither bid nor ask gets the mid curve, unlike in calculatedRate, where
    // QuoteSide::Other yields 0.
    default:
        return *m_midCurve;
    }
}

// Implies a simple rate over t from growth in the other currency and the forward-to-spot ratio.
// For the term bid with r = 0.02, t = 1, ask spot 1.10, bid points 110 and scale 10000, F2 is
// 1.111 and the rate is 1.02 * 1.111 / 1.10 - 1 = 0.0302.
double YieldCurve2::calculatedRate(const Date& date, const std::string& side) const {
    const QuoteSide s = parseQuoteSide(side);
    if (s == QuoteSide::Other) return 0.0;
    if (!(m_calculatedTarget == TargetBase || m_calculatedTarget == TargetTerm)) return 0.0;
    // Dates up to and including the start give 0, which also keeps t positive for the divisions
    // below.
    if (m_rateStartDate >= date) return 0.0;
    const double t = static_cast<double>(date - m_rateStartDate) / 360.0;
    const FXForwardPointsCurve2& fx = *m_fxForwardPointsCurve2;
    const double Sb = fx.FXSpotRate("BID"), Sa = fx.FXSpotRate("ASK");
    // Each forward is later set against the spot it was built on, F1 with Sb and F2 with Sa, so
    // the spot spread drops out and only the points move the ratio.
    const double F1 = Sb + fx.FXForwardPoints(date, "ASK") / fx.ScaleFactor("ASK");
    const double F2 = Sa + fx.FXForwardPoints(date, "BID") / fx.ScaleFactor("BID");
    // The base rate divides by the forward where the term rate multiplies, so the bid takes F1
    // with the ask points for the base and F2 with the bid points for the term. The ask lambda
    // swaps them.
    auto bid = [&] {
        const double r = m_otherYieldCurve2->ZeroRate(date, "BID");
        return m_calculatedTarget == TargetTerm ? ((1.0 + r * t) * F2 / Sa - 1.0) / t
                                                : ((1.0 + r * t) * Sb / F1 - 1.0) / t;
    };
    auto ask = [&] {
        const double r = m_otherYieldCurve2->ZeroRate(date, "ASK");
        return m_calculatedTarget == TargetTerm ? ((1.0 + r * t) * F1 / Sb - 1.0) / t
                                                : ((1.0 + r * t) * Sa / F2 - 1.0) / t;
    };
    if (s == QuoteSide::Bid) return bid();
    if (s == QuoteSide::Ask) return ask();
    return (bid() + ask()) * 0.5;
}

double YieldCurve2::ZeroRate(const Date& date, const std::string& side) const {
    // The two modes return different kinds of rate: simple Act/360 from m_rateStartDate here,
    // continuously compounded below. Callers that discount should use DiscountFactor, which
    // handles both.
    if (m_calculated) return calculatedRate(date, side);
    return sideCurve(side).ZeroRate(date, DayCounter(-1), true, Continuous);
}

double YieldCurve2::DiscountFactor(const Date& date, const std::string& side) const {
    if (!m_calculated) return sideCurve(side).DiscountFactor(date);
    // The rate is simple Act/360 from the spot date, so it discounts over that same span.
    if (m_rateStartDate >= date) return 1.0;
    const double t = static_cast<double>(date - m_rateStartDate) / 360.0;
    // A rate of 0.04 over 180 days gives t = 0.5 and a factor of 1 / 1.02, about 0.9804. Where
    // calculatedRate returns 0 for an unsupported side, the factor is 1.
    return 1.0 / (1.0 + calculatedRate(date, side) * t);
}

YieldCurve YieldCurve2::GetCurve(const std::string& side) const {
    if (!m_calculated) return YieldCurve(sideCurve(side));
    const Calendar& calendar = CalendarOrEmpty();
    // Week and month tenors of the grid can land on one date: from a spot date in February of a
    // common year, 4W and 1M both fall 28 days on, and holidays can even put a month tenor before
    // a week tenor. The curve places each tenor where its own tenor dates do, so the grid is
    // ordered by those dates and a date reached twice is one pillar; its two samples are one rate,
    // as they read the same delivery date, and a pair that did not agree would be refused.
    struct Sample {
        // The tenor is what the final curve receives; the pillar date serves only to order samples
        // and find duplicates.
        Period tenor;
        Date pillar;
        double rate;
    };
    std::vector<Sample> samples;
    for (const Period& tenor : yieldSampleTenors())
        samples.push_back({tenor, calendar.ValueDate(m_referenceDate, tenor, "", true),
                           ZeroRate(calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, Date()).first, side)});
    // Stability decides which tenor survives a shared date: 4W precedes 1M in the grid, so 4W is
    // kept and 1M dropped.
    std::stable_sort(samples.begin(), samples.end(),
                     [](const Sample& a, const Sample& b) { return a.pillar < b.pillar; });
    std::vector<Period> tenors;
    std::vector<double> rates;
    const Sample* kept = nullptr;
    for (const Sample& sample : samples) {
        // Sorting has put equal dates next to each other, so comparing with the last kept sample
        // finds every duplicate.
        if (kept != nullptr && kept->pillar == sample.pillar) {
            // NaN rates on both sides are one NaN pillar; the curve itself deals with it.
            const bool agree = sample.rate == kept->rate || (std::isnan(sample.rate) && std::isnan(kept->rate));
            if (!agree)
                KEZ_FAIL("the implied curve's tenors ", kept->tenor.text(), " and ", sample.tenor.text(),
                         " fall on one pillar date ", sample.pillar.ToISOString(), " with different rates ",
                         kept->rate, " and ", sample.rate);
            continue;
        }
        tenors.push_back(sample.tenor);
        rates.push_back(sample.rate);
        // The pointer stays valid because samples is not modified after the sort.
        kept = &sample;
    }
    // Act360 matches the 360-day divisor used for the sampled rates, and the calendar is the one
    // that ordered the pillars, so the curve sees the tenors in date order.
    return YieldCurve(m_referenceDate, tenors, rates, NoFrequency, 0, 2, calendar, DayCounter(DayCounter::Act360),
                      Date());
}

} // namespace kez
