/*
 * Turns FX smile quotes into a ready engine. The two constructors that take serial numbers gather
 * their arguments in one Inputs record and pass it to build. The date-object form delegates to the
 * first of them, and the curve form reads its rates off two curves and then assigns itself from a
 * temporary. build checks the record, maps the surface type, settles flags and pillar count, moves
 * the quotes into members, derives values expiry by expiry and finishes with the smile tables.
 * Each of these steps uses what earlier ones set, so their order matters.
 */
#include "kez/fxvol/VolatilitySurface.hpp"

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/VolatilitySurfaceDetail.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// Leaves an engine with no expiries, no pillars and the member defaults from the class. The curve
// form starts from this same state before it assigns itself.
VolatilitySurface::VolatilitySurface() = default;
VolatilitySurface::~VolatilitySurface() = default;

// The operand is the class name, not *this, so a derived class that does not override this method
// reports VolatilitySurface.
const std::type_info& VolatilitySurface::GetTypeInfo() const { return typeid(VolatilitySurface); }

// Takes its lists by value and moves them on, so a caller that passes temporaries pays for no
// copy. Whatever build throws leaves here unchanged, whereas the full form turns some failures
// into a text.
VolatilitySurface::VolatilitySurface(
    std::int32_t referenceDate, std::int32_t spotDate, double spot, bool putMinusCall, bool unadjustedDeltas,
    std::int32_t interestRateType, std::int32_t surfaceType, std::int32_t timeInterpolation,
    std::vector<std::int32_t> expiryDates, std::vector<std::int32_t> deliveryDates, std::vector<double> atmVols,
    std::vector<double> fly25, std::vector<double> fly10, std::vector<double> riskReversal25,
    std::vector<double> riskReversal10, std::vector<double> domesticRates, std::vector<double> foreignRates,
    std::vector<std::int32_t> deltaTypes, std::vector<std::int32_t> atmVolTypes,
    std::vector<std::int32_t> butterflyTypes, std::vector<double> callWingRatios, std::vector<double> putWingRatios,
    std::vector<double> shortDateDays, std::vector<double> shortDateWeights) {
    // Several neighbouring parameters share a type, so a swapped pair would still compile. Filling
    // the record by field name keeps each list tied to its meaning before build reads it.
    Inputs in;
    in.referenceDate = referenceDate;
    in.spotDate = spotDate;
    in.spot = spot;
    in.putMinusCall = putMinusCall;
    in.unadjustedDeltas = unadjustedDeltas;
    in.interestRateType = interestRateType;
    in.surfaceType = surfaceType;
    in.timeInterpolation = timeInterpolation;
    in.expiryDates = std::move(expiryDates);
    in.deliveryDates = std::move(deliveryDates);
    in.atmVols = std::move(atmVols);
    in.fly25 = std::move(fly25);
    in.fly10 = std::move(fly10);
    in.riskReversal25 = std::move(riskReversal25);
    in.riskReversal10 = std::move(riskReversal10);
    in.domesticRates = std::move(domesticRates);
    in.foreignRates = std::move(foreignRates);
    in.deltaTypes = std::move(deltaTypes);
    in.atmVolTypes = std::move(atmVolTypes);
    in.butterflyTypes = std::move(butterflyTypes);
    in.callWingRatios = std::move(callWingRatios);
    in.putWingRatios = std::move(putWingRatios);
    in.shortDateDays = std::move(shortDateDays);
    in.shortDateWeights = std::move(shortDateWeights);
    build(in);
}

// The lists are copied into the by-value parameters of the constructor it delegates to, which then
// moves from those copies. The caller's vectors stay as they were.
VolatilitySurface::VolatilitySurface(
    const Date& referenceDate, const Date& spotDate, double spot, bool putMinusCall, bool unadjustedDeltas,
    std::int32_t interestRateType, std::int32_t surfaceType, std::int32_t timeInterpolation,
    const std::vector<std::int32_t>& expiryDates, const std::vector<std::int32_t>& deliveryDates,
    const std::vector<double>& atmVols, const std::vector<double>& fly25, const std::vector<double>& fly10,
    const std::vector<double>& riskReversal25, const std::vector<double>& riskReversal10,
    const std::vector<double>& domesticRates, const std::vector<double>& foreignRates,
    const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
    const std::vector<std::int32_t>& butterflyTypes, const std::vector<double>& callWingRatios,
    const std::vector<double>& putWingRatios, const std::vector<double>& shortDateDays,
    const std::vector<double>& shortDateWeights)
    : VolatilitySurface(referenceDate.SerialNumber(), spotDate.SerialNumber(), spot, putMinusCall, unadjustedDeltas,
                        interestRateType, surfaceType, timeInterpolation, expiryDates, deliveryDates, atmVols, fly25,
                        fly10, riskReversal25, riskReversal10, domesticRates, foreignRates, deltaTypes, atmVolTypes,
                        butterflyTypes, callWingRatios, putWingRatios, shortDateDays, shortDateWeights) {}

namespace {
// Keeps order and length, so entry i of the result still belongs to entry i of the other
// per-expiry lists.
std::vector<std::int32_t> serials(const std::vector<Date>& dates) {
    std::vector<std::int32_t> out;
    out.reserve(dates.size());
    for (const Date& d : dates) out.push_back(d.SerialNumber());
    return out;
}

std::vector<double> curveRates(const YieldCurve& curve, const std::vector<Date>& dates) {
    std::vector<double> out;
    out.reserve(dates.size());
    const DayCounter none(-1);
    for (const Date& d : dates) out.push_back(curve.ZeroRate(d, none, true, Continuous));
    return out;
}

// The domestic rates are asked before the foreign ones, as the curves expect.
std::pair<std::vector<double>, std::vector<double>> bothCurveRates(const YieldCurve& domestic,
                                                                   const YieldCurve& foreign,
                                                                   const std::vector<Date>& dates) {
    std::vector<double> d;
    std::vector<double> f;
    d.reserve(dates.size());
    f.reserve(dates.size());
    const DayCounter none(-1);
    // One pass fills both lists, so d[i] and f[i] belong to dates[i]. The two curves are asked in
    // turn for each date, not one whole curve after the other.
    for (const Date& date : dates) {
        d.push_back(domestic.ZeroRate(date, none, true, Continuous));
        f.push_back(foreign.ZeroRate(date, none, true, Continuous));
    }
    // The moves are needed to avoid copies, because named vectors inside a braced return value are
    // not moved by themselves.
    return {std::move(d), std::move(f)};
}
} // namespace

VolatilitySurface::VolatilitySurface(
    const Date& referenceDate, const Date& spotDate, double spot, bool putMinusCall, bool unadjustedDeltas,
    std::int32_t interestRateType, std::int32_t surfaceType, std::int32_t timeInterpolation,
    const std::vector<Date>& expiryDates, const std::vector<Date>& deliveryDates, const std::vector<double>& atmVols,
    const std::vector<double>& fly25, const std::vector<double>& fly10, const std::vector<double>& riskReversal25,
    const std::vector<double>& riskReversal10, const YieldCurve& domesticCurve, const YieldCurve& foreignCurve,
    const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
    const std::vector<std::int32_t>& butterflyTypes, const std::vector<double>& callWingRatios,
    const std::vector<double>& putWingRatios, const std::vector<double>& shortDateDays,
    const std::vector<double>& shortDateWeights) {
    (void)curveRates;
    // The curves are read before any input check, so a failing curve is reported ahead of a bad
    // date or list length. The rates are taken at the expiry dates, not the delivery dates.
    // interestRateType is passed on as given, so callers need the code for continuous zero rates,
    // 2, for these numbers to be read as such.
    auto rates = bothCurveRates(domesticCurve, foreignCurve, expiryDates);
    *this = VolatilitySurface(referenceDate.SerialNumber(), spotDate.SerialNumber(), spot, putMinusCall,
                              unadjustedDeltas, interestRateType, surfaceType, timeInterpolation, serials(expiryDates),
                              serials(deliveryDates), atmVols, fly25, fly10, riskReversal25, riskReversal10,
                              std::move(rates.first), std::move(rates.second), deltaTypes, atmVolTypes, butterflyTypes,
                              callWingRatios, putWingRatios, shortDateDays, shortDateWeights);
}

VolatilitySurface::VolatilitySurface(
    std::int32_t referenceDate, std::int32_t spotDate, double spot, bool putMinusCall, bool unadjustedDeltas,
    bool extrapolateTo5Delta, bool extrapolateTo1Delta, std::int32_t interestRateType, std::int32_t surfaceType,
    std::int32_t timeInterpolation, std::vector<std::int32_t> expiryDates, std::vector<std::int32_t> deliveryDates,
    std::vector<double> atmVols, std::vector<double> fly25, std::vector<double> fly10,
    std::vector<double> riskReversal25, std::vector<double> riskReversal10, std::vector<double> domesticRates,
    std::vector<double> foreignRates, std::vector<std::int32_t> deltaTypes, std::vector<std::int32_t> atmVolTypes,
    std::vector<std::int32_t> butterflyTypes, std::vector<double> fly5, std::vector<double> fly2,
    std::vector<double> riskReversal5, std::vector<double> riskReversal2, std::vector<std::int32_t> dayCounts) {
    Inputs in;
    // This flag makes build honour the extrapolation flags, the 5- and 2-delta quotes and the day
    // counts. Wing ratios and short-date lists have no parameter in this form.
    in.fullForm = true;
    in.referenceDate = referenceDate;
    in.spotDate = spotDate;
    in.spot = spot;
    in.putMinusCall = putMinusCall;
    in.unadjustedDeltas = unadjustedDeltas;
    in.extrapolateTo5Delta = extrapolateTo5Delta;
    in.extrapolateTo1Delta = extrapolateTo1Delta;
    in.interestRateType = interestRateType;
    in.surfaceType = surfaceType;
    in.timeInterpolation = timeInterpolation;
    in.expiryDates = std::move(expiryDates);
    in.deliveryDates = std::move(deliveryDates);
    in.atmVols = std::move(atmVols);
    in.fly25 = std::move(fly25);
    in.fly10 = std::move(fly10);
    in.riskReversal25 = std::move(riskReversal25);
    in.riskReversal10 = std::move(riskReversal10);
    in.domesticRates = std::move(domesticRates);
    in.foreignRates = std::move(foreignRates);
    in.deltaTypes = std::move(deltaTypes);
    in.atmVolTypes = std::move(atmVolTypes);
    in.butterflyTypes = std::move(butterflyTypes);
    in.fly5 = std::move(fly5);
    in.fly2 = std::move(fly2);
    in.riskReversal5 = std::move(riskReversal5);
    in.riskReversal2 = std::move(riskReversal2);
    in.dayCounts = std::move(dayCounts);
    // The handler for plain texts must come first, or the catch-all would replace the specific
    // message. A std::bad_alloc, for instance, reaches the caller as the general text below.
    try {
        build(in);
    } catch (const char*) {
        throw;
    } catch (...) {
        throw "VolatilitySurface: error in constructor 2";
    }
}

// Flies and risk reversals alternate here (fly25, riskReversal25, fly10, riskReversal10), while
// the constructors take both flies first. All are vectors of double, so a call in the
// constructors' order would compile and check the wrong lists. The order of the tests decides
// which message a caller with several errors sees.
void VolatilitySurface::checkParameters(std::int32_t referenceDate, std::int32_t spotDate, double spot,
                                        const std::vector<double>& domesticRates,
                                        const std::vector<double>& foreignRates,
                                        const std::vector<std::int32_t>& expiryDates,
                                        const std::vector<std::int32_t>& deliveryDates,
                                        const std::vector<double>& atmVols, const std::vector<double>& fly25,
                                        const std::vector<double>& riskReversal25, const std::vector<double>& fly10,
                                        const std::vector<double>& riskReversal10, const std::vector<double>& fly5,
                                        const std::vector<double>& riskReversal5, const std::vector<double>& fly2,
                                        const std::vector<double>& riskReversal2, bool extrapolateTo5Delta) {
    if (referenceDate < 1) throw "checkParameters: reference date must be a valid date";
    if (spotDate < 1) throw "checkParameters: spot date must be a valid date";
    // Equal dates pass, so spot may fall on the reference date.
    if (spotDate < referenceDate) throw "checkParameters: spot date is prior to the reference date";
    // Written so that a NaN spot is refused as well.
    if (!(spot >= 0.0)) throw "checkParameters: spot must be positive";
    // Presence is tested list by list before any length, so a missing list gets its own message
    // instead of the general one about sizes.
    if (domesticRates.empty()) throw "checkParameters: must enter a domestic rate for each expiry date";
    if (foreignRates.empty()) throw "checkParameters: must enter a foreign rate for each expiry date";
    if (expiryDates.empty()) throw "checkParameters: must enter an expiry date for each break point";
    if (deliveryDates.empty()) throw "checkParameters: must enter a delivery date for each break point";
    if (atmVols.empty()) throw "checkParameters: must enter atm vols for each expiry date";
    if (fly25.empty()) throw "checkParameters: must input 25 delta flys for each expiry date";
    if (riskReversal25.empty()) throw "checkParameters: must input 25 delta RR for each expiry date";
    if (fly10.empty()) throw "checkParameters: must input 10 delta flys for each expiry date";
    if (riskReversal10.empty()) throw "checkParameters: must input 10 delta RR for each expiry date";
    // The 5-delta wings come from quotes or from extrapolation, never both. The quote form passes
    // true here and meets the rule because it leaves both 5-delta lists unset. The 2-delta quotes
    // have no such clash with the flag.
    if (extrapolateTo5Delta && (!fly5.empty() || !riskReversal5.empty()))
        throw "checkParameters: can't extrap to 5 delta and enter 5 delta flys";
    // Comparing the two empty() results catches one list given without the other: both empty or
    // both filled passes.
    if (fly5.empty() != riskReversal5.empty()) throw "checkParameters: must input 5 delta RR and flys or nothing";
    if (fly2.empty() != riskReversal2.empty())
        throw "checkParameters: must input either no 2 delta RR and flys, or both";
    // The domestic rates set the expected length. With three of them, each required list needs
    // three entries, and an optional 5- or 2-delta list needs either none or three.
    const std::size_t n = domesticRates.size();
    if (foreignRates.size() != n || expiryDates.size() != n || deliveryDates.size() != n || atmVols.size() != n ||
        fly25.size() != n || riskReversal25.size() != n || fly10.size() != n || riskReversal10.size() != n ||
        (!fly5.empty() && fly5.size() != n) || (!riskReversal5.empty() && riskReversal5.size() != n) ||
        (!fly2.empty() && fly2.size() != n) || (!riskReversal2.empty() && riskReversal2.size() != n))
        throw volsurface_detail::kSameSize;
}

// Meant for a freshly constructed object: the short-date members are appended to, not cleared
// first. The record is used up on the way, since step 8 moves most of its lists into members.
void VolatilitySurface::build(Inputs& in) {
    // 1. Input checks; the quote form checks as if 5-delta wings were extrapolated.
    checkParameters(in.referenceDate, in.spotDate, in.spot, in.domesticRates, in.foreignRates, in.expiryDates,
                    in.deliveryDates, in.atmVols, in.fly25, in.riskReversal25, in.fly10, in.riskReversal10, in.fly5,
                    in.riskReversal5, in.fly2, in.riskReversal2, in.fullForm ? in.extrapolateTo5Delta : true);
    // Taken now because expiryDates is moved away in step 8, while the count is still needed for
    // the reservations and the expiry loop after it.
    const std::size_t n = in.expiryDates.size();
    // The per-expiry conventions are read by index: a short list would be read past its end.
    if (in.deltaTypes.size() != n || in.atmVolTypes.size() != n || in.butterflyTypes.size() != n)
        throw volsurface_detail::kSameSize;
    // An empty ratio list is allowed and means none were given; one that is present needs an entry
    // per expiry.
    if (!in.fullForm && ((!in.callWingRatios.empty() && in.callWingRatios.size() != n) ||
                         (!in.putWingRatios.empty() && in.putWingRatios.size() != n)))
        throw volsurface_detail::kSameSize;
    if (in.surfaceType < 0 || in.surfaceType > 10) throw "VolatilitySurface: surface type must be 0 to 10";

    // 2. Dates, type mapping.
    m_referenceDate = in.referenceDate;
    m_spotDate = in.spotDate;
    m_timeInterpolation = in.timeInterpolation;
    std::int32_t type = in.surfaceType;
    // The inverted and extended-wing flags must be read before the code is rewritten, because the
    // base code no longer tells the forms apart. Type 7 sets m_inverted and becomes 5; type 8 sets
    // m_extendedWings and also becomes 5.
    m_inverted = type == 6 || type == 7;
    if (type == 7) type = 5;
    if (type == 6) type = 0;
    m_implicitSplineEnds = type == 4 || type == 10;
    m_extendedWings = type == 8 || type == 9;
    if (type == 8) type = 5;
    if (type == 9) type = 0;
    // From here on the type is one of 0 to 5 or 10. surfaceType() returns this mapped code, so an
    // engine built as 6 or 9 reports 0, and only inverted() and extendedWings() show the
    // difference.
    m_surfaceType = type;
    // With types 1, 3 and 10 every pillar of the per-pillar interpolation would be zero.
    if (m_timeInterpolation == 5 && !(type == 0 || type == 2 || type == 4 || type == 5))
        throw "VolatilitySurface: time interpolation 5 needs surface type 0, 2, 4 or 5";

    // 3. Extrapolation flags, spot.
    m_extrapolateTo5Delta = in.fullForm ? in.extrapolateTo5Delta : true;
    // The quote form has no such arguments and turns both extrapolations on. Its pillar count in
    // step 5 does not depend on them.
    m_extrapolateTo1Delta = in.fullForm ? in.extrapolateTo1Delta : true;
    m_spot = in.spot;
    m_expiryCount = static_cast<std::int32_t>(n);

    // 4. Day counts.
    m_domesticDayCount = -1;
    m_foreignDayCount = -1;
    // Both counts stay at -1 when the list is empty or the quote form is used. A list that is
    // given needs exactly two entries, domestic first.
    if (in.fullForm && !in.dayCounts.empty()) {
        if (in.dayCounts.size() != 2)
            throw "VolatilitySurface: if specified both foreign and domestic day counts are required";
        if (in.dayCounts[0] != 360 && in.dayCounts[0] != 365)
            throw "VolatilitySurface: domestic day count must be 360 or 365";
        if (in.dayCounts[1] != 360 && in.dayCounts[1] != 365)
            throw "VolatilitySurface: foreign day count must be 360 or 365";
        m_domesticDayCount = in.dayCounts[0];
        m_foreignDayCount = in.dayCounts[1];
    }

    // 5. Pillar count.
    const bool ruvType = type == 1 || type == 3;
    if (!in.fullForm) {
        m_pillarCount = type == 10 ? 9 : 5;
    } else {
        // Starts from five pillars and grows in pairs, one for the put side and one for the call
        // side. Type 1 with both extrapolations and no wing quotes goes 5, 7, 9; with 5- and
        // 2-delta quotes and the 1-delta extrapolation it goes 5, 7, 9, 11.
        m_pillarCount = 5;
        // Sets 7 instead of adding 2 because quoted and extrapolated 5-delta wings are two sources
        // for the same pair of pillars.
        if ((!in.fly5.empty() && !in.riskReversal5.empty()) || (m_extrapolateTo5Delta && ruvType)) m_pillarCount = 7;
        if (!in.fly2.empty() && !in.riskReversal2.empty()) m_pillarCount += 2;
        if (m_extrapolateTo1Delta && ruvType) m_pillarCount += 2;
        // With neither 5- nor 2-delta quotes this gives 5 + 4 = 9, the same count the quote form
        // uses for type 10.
        if (type == 10) m_pillarCount += 4;
    }

    // 6. Delta convention.
    m_unadjustedDeltas = in.unadjustedDeltas;
    m_forwardDeltaAxis = true;

    // 7. Short-date weights.
    if (!in.fullForm && type == 10) {
        // The two lists are read in step by one index below. For other surface types they are
        // ignored, whatever their lengths.
        if (in.shortDateDays.size() != in.shortDateWeights.size())
            throw "VolatilitySurface: Short Date Weights and Days are not the same length";
        double sum = 0.0;
        for (std::size_t i = 0; i < in.shortDateDays.size(); ++i) {
            if (!std::isfinite(in.shortDateDays[i]) || !std::isfinite(in.shortDateWeights[i]))
                throw "VolatilitySurface: short-date days and weights must be numbers";
            // Days must rise strictly, so a repeated day is refused too and the times derived from
            // them are strictly increasing.
            if (i > 0 && !(in.shortDateDays[i] > in.shortDateDays[i - 1]))
                throw "VolatilitySurface: short-date days must be in increasing order";
            // The days are date serials, turned into years from the reference date, and the
            // weights become a running sum in years. With reference 45000, days 45001 and 45003
            // and weights 1 and 0.5, the times are 0.00274 and 0.00822 and the sums 0.00274 and
            // 0.00411.
            m_shortDateTimes.push_back((in.shortDateDays[i] - m_referenceDate) / 365.0);
            sum += in.shortDateWeights[i] / 365.0;
            m_shortDateCumulativeWeights.push_back(sum);
        }
    }

    // 8. Per expiry. The quoted vectors become the members as they are; the derived ones grow.
    m_expiryDates = std::move(in.expiryDates);
    m_deliveryDates = std::move(in.deliveryDates);
    m_domesticRates = std::move(in.domesticRates);
    m_foreignRates = std::move(in.foreignRates);
    m_atmVols = std::move(in.atmVols);
    m_fly25 = std::move(in.fly25);
    m_fly10 = std::move(in.fly10);
    m_riskReversal25 = std::move(in.riskReversal25);
    m_riskReversal10 = std::move(in.riskReversal10);
    m_deltaTypes = std::move(in.deltaTypes);
    m_atmVolTypes = std::move(in.atmVolTypes);
    // Both flags must be recorded before the moves just below, which take the contents of the wing
    // lists, so a later empty() test on the record could not tell whether quotes were given.
    in.quoted5 = in.fullForm && !in.fly5.empty() && !in.riskReversal5.empty();
    in.quoted2 = in.fullForm && !in.fly2.empty() && !in.riskReversal2.empty();
    if (in.fullForm) {
        if (in.quoted5) {
            m_fly5 = std::move(in.fly5);
            m_riskReversal5 = std::move(in.riskReversal5);
        }
        if (in.quoted2) {
            m_fly2 = std::move(in.fly2);
            m_riskReversal2 = std::move(in.riskReversal2);
        }
    } else {
        m_callWingRatios = std::move(in.callWingRatios);
        m_putWingRatios = std::move(in.putWingRatios);
    }
    // Reserves capacity only and leaves every size at zero, so the values can be appended without
    // reallocation.
    const auto reserveAll = [n](auto&... v) { (v.reserve(n), ...); };
    reserveAll(m_expiryDays, m_expiryTimes, m_expiryWeekdays, m_expiryBusinessTimes, m_deliveryDays, m_deliveryTimes,
               m_deliveryWeekdays, m_deliveryBusinessTimes, m_domesticDiscountFactors, m_foreignDiscountFactors,
               m_forwards, m_riskReversalSigns, m_atmStrikes, m_atmDeltas);
    // The record still goes along because some inputs, such as the butterfly types and the
    // interest-rate type, were not moved into members above.
    for (std::size_t k = 0; k < n; ++k) addExpiry(in, k);

    // 9 to 12. Wing strikes, pillar tables, extended wings, inversion.
    wingStrikes();
    pillarTables();
    // A surface type sets at most one of these two flags (8 and 9 extend, 6 and 7 invert), so at
    // most one of the two steps runs. Both come after the pillar tables are set up.
    if (m_extendedWings) addExtendedWings();
    if (m_inverted) invert();
}

} // namespace kez
