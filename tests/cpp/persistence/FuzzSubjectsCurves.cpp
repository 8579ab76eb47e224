// Fuzz subjects of the time and curve areas, and the generic use of a loaded object.

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/GenericCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/instruments/PriceableObject.hpp"
#include "kez/instruments/ShortEndInstrument.hpp"
#include "kez/persistence/Persistence.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/swaps/VanillaSwapCurveData.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Schedule.hpp"
#include "persistence/FuzzSubjects.hpp"

namespace kez_test {

using namespace kez;

namespace {

// Reference date shared by the sample objects and by the dates queried in useGenerically, so the
// two stay in step when it moves.
const Date kRef(15, 1, 2025);

// Flat because both pillars, 365 and 3653 days after kRef, carry the same rate. Each call returns
// a new curve, so a change to one does not reach another.
boost::shared_ptr<YieldCurve> flatYieldCurve(double rate) {
    return boost::make_shared<YieldCurve>(kRef, std::vector<Date>{kRef + 365, kRef + 3653},
                                          std::vector<double>{rate, rate}, Continuous, 1, 2);
}

// Wrap one call at a time: a raise ends the whole lambda, so a second call in the same lambda
// would be skipped. Only C++ exceptions are swallowed; a crash or an endless loop still shows in
// the test.
template <typename Fn>
void attempt(Fn fn) {
    try {
        fn();
    } catch (...) {
        // Raising is what a loaded object may do; the caller checks that it neither crashes nor hangs.
    }
}

// Builds a new, unstored calendar on each call. 1 May 2025 is also the day useGenerically asks
// about, so the sample calendar is queried on one of its own holidays.
boost::shared_ptr<Calendar> holidays() {
    auto calendar = boost::make_shared<Calendar>();
    calendar->AddHolidays({Date(1, 5, 2025), Date(25, 12, 2025)});
    return calendar;
}

// The 3M index tenor matches the quarterly floating periods, so each fixing spans one payment
// period.
RateConvention annualAgainstQuarterly() {
    RateConvention c;
    c.swapStartLag = 0;
    c.fixedFrequency = Annual;
    c.floatFrequency = Quarterly;
    c.fixedDayCount = DayCounter(DayCounter::Act365Fixed);
    c.floatDayCount = DayCounter(DayCounter::Act365Fixed);
    c.fixingDayCounter = DayCounter(DayCounter::Act365Fixed);
    c.fixingIndexTenor = Period("3M");
    c.fixingMethod = 1;
    c.fixInAdvance = true;
    return c;
}

// Bills, a FRA and three swaps sharing one calendar that the object store holds, so that the
// documents carry member markers by reference and inline.
boost::shared_ptr<CalibrationSet> calibrationSet() {
    // A static local, so the calendar is built and stored once, on the first call, and every set
    // made later shares that same object. The static pointer also keeps it alive whatever the
    // store later holds under the handle.
    static const auto calendar = [] {
        auto c = holidays();
        GlobalObjectStore->StoreObject("calendar", c, "PERSISTENCE_FUZZ");
        return c;
    }();
    const DayCounter act360(DayCounter::Act360);
    auto set = boost::make_shared<CalibrationSet>();
    // Months are taken as 30 days: m = 3 gives a bill ending at kRef + 90 with rate 0.03 + 0.0012
    // = 0.0312.
    for (int m : {1, 3, 6})
        set->add(boost::make_shared<Diro>(act360, kRef, kRef + static_cast<std::int64_t>(30 * m), 0.03 + 0.0004 * m));
    set->add(boost::make_shared<ForwardRateAgreement>(kRef, "6M-9M", 0.0335, act360, calendar, 0u, false,
                                                      ModifiedFollowing, false, false, 1.0));
    // Dates and rates pair up by position: swaps ending two, three and five years after kRef at
    // 3.4%, 3.5% and 3.6%.
    const VanillaSwapCurveData record(kRef, {Date(15, 1, 2027), Date(15, 1, 2028), Date(15, 1, 2030)},
                                      {0.034, 0.035, 0.036}, annualAgainstQuarterly(), {}, {}, Calendar());
    for (const auto& instrument : record.m_instruments) {
        // The loop relies on the record holding only VanillaSwap instruments, each with a floating
        // leg, since both pointers are used directly.
        const auto swap = boost::dynamic_pointer_cast<VanillaSwap>(instrument);
        // Identity matters here, not equal content: the three swaps point at the stored calendar
        // from nine fields, and the writer gives markers to stored objects only. Separate
        // calendars with the same holidays would be written out without any marker.
        swap->m_paymentCalendar = calendar;
        swap->m_floatingCalendar = calendar;
        swap->m_floatingLeg->m_fixingCalendar = calendar;
        set->add(swap);
    }
    return set;
}

// T must be default constructible and derive from ObjectInterface. Each call makes a new object,
// so one load cannot leave state behind for the next.
template <typename T>
boost::shared_ptr<ObjectInterface> blankOf() {
    return boost::make_shared<T>();
}

} // namespace

// The type checks are independent rather than exclusive: an object that passes several casts is
// used in each way, as a SwapCurve also gets the YieldCurve queries. An object that passes none is
// left alone.
void useGenerically(ObjectInterface& object) {
    // Built outside attempt, so a failure here reaches the caller instead of passing for a raise
    // by the loaded object.
    const auto curve = flatYieldCurve(0.03);
    if (auto* priceable = dynamic_cast<PriceableObject*>(&object)) {
        attempt([&] { priceable->Price(curve, curve); });
        attempt([&] { priceable->Price(curve, curve, curve, curve, 1.0); });
        attempt([&] { priceable->CashFlows(curve, curve); });
    }
    if (auto* yield = dynamic_cast<YieldCurve*>(&object)) {
        // For the flat sample these dates fall on the reference date, between the two pillars and
        // far beyond the last one.
        for (const Date& date : {kRef, kRef + 400, Date(31, 12, 2199)}) attempt([&] { yield->DiscountFactor(date); });
        attempt([&] { yield->ZeroRate(kRef + 800, DayCounter(DayCounter::Act365Fixed), true, Continuous); });
    }
    // In the sample, 200 days lies between the 6M pillar (181 days) and the 1Y pillar, so the
    // query falls between two quoted points.
    if (auto* points = dynamic_cast<FXForwardPointsCurve*>(&object))
        attempt([&] { points->FXForwardOutright(kRef + 200, "MID"); });
    if (auto* calendar = dynamic_cast<Calendar*>(&object)) {
        attempt([&] { calendar->IsBusinessDay(Date(1, 5, 2025)); });
        attempt([&] { calendar->AddPeriod(kRef, Period("3M"), true, false); });
    }
    if (auto* schedule = dynamic_cast<Schedule*>(&object)) attempt([&] { (void)schedule->Dates().size(); });
}

// The entries leave out the last two FuzzSubject fields, so map and tree keep their default of
// true and each class here is tested in both forms. The lambdas build nothing until the test calls
// them.
std::vector<FuzzSubject> timeAndCurveSubjects() {
    std::vector<FuzzSubject> subjects;
    subjects.push_back({"kez::Calendar", [] { return boost::shared_ptr<ObjectInterface>(holidays()); },
                        blankOf<Calendar>, useGenerically});
    subjects.push_back({"kez::Schedule",
                        [] {
                            return boost::shared_ptr<ObjectInterface>(boost::make_shared<Schedule>(
                                kRef, Date(15, 1, 2027), Quarterly, *holidays(), ModifiedFollowing, false, false,
                                false, false, true, true, Date(), false));
                        },
                        blankOf<Schedule>, useGenerically});
    // Filled field by field; times and variables match by index, so both lists need the same
    // length.
    subjects.push_back({"kez::GenericCurve",
                        [] {
                            auto curve = boost::make_shared<GenericCurve>();
                            curve->m_times = {0.5, 1.0, 5.0};
                            curve->m_variables = {0.02, 0.025, 0.03};
                            curve->m_label = "generic";
                            return boost::shared_ptr<ObjectInterface>(curve);
                        },
                        blankOf<GenericCurve>, useGenerically});
    subjects.push_back({"kez::YieldCurve", [] { return boost::shared_ptr<ObjectInterface>(flatYieldCurve(0.03)); },
                        blankOf<YieldCurve>, useGenerically});
    subjects.push_back({"kez::SwapCurve",
                        [] {
                            // The curve reaches the stored calendar through its calibration set,
                            // while m_swapCalendar gets a separate unstored one, so one document
                            // mixes marked and unmarked calendars.
                            auto curve = boost::make_shared<SwapCurve>(kRef, calibrationSet(), 0, 2,
                                                                       DayCounter(DayCounter::Act365Fixed), false);
                            curve->m_swapCalendar = holidays();
                            return boost::shared_ptr<ObjectInterface>(curve);
                        },
                        blankOf<SwapCurve>, useGenerically});
    subjects.push_back({"kez::CalibrationSet",
                        [] { return boost::shared_ptr<ObjectInterface>(calibrationSet()); },
                        blankOf<CalibrationSet>, useGenerically});
    // Tenors and points pair up by position, three of each.
    subjects.push_back({"kez::FXForwardPointsCurve",
                        [] {
                            return boost::shared_ptr<ObjectInterface>(boost::make_shared<FXForwardPointsCurve>(
                                kRef, std::vector<Period>{Period("6M"), Period("1Y"), Period("2Y")},
                                std::vector<double>{-150.0, -320.0, -700.0}, 7.0, 2, Calendar(), 0.0));
                        },
                        blankOf<FXForwardPointsCurve>, useGenerically});
    return subjects;
}

} // namespace kez_test
