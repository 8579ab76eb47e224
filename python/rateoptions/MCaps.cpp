/*
 * Builds caps, floors and single caplets from Python arguments and exposes their prices, Greeks
 * and dates. The cap constructors that take market inputs all pass through capInputs, which checks
 * the handles and fetches what they stand for; the tenor forms share tenorCap, and the end-date
 * form calls the core constructor directly. A cap's Greeks are sums over its caplets, and its date
 * lists are gathered from the same caplets by index. GetCaplet hands out a separate copy of one
 * caplet, and both classes can also be built by adopting an object that has no owner yet.
 */
#include "rateoptions/MCaps.hpp"

#include <stdexcept>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/rateoptions/Caps.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "rateoptions/RateOptionHandles.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"

namespace kez {

namespace {

using bindinghelpers::dashed;

// Used by the checks in capInputs, so each cap form reports a wrong handle under the same
// constructor name.
const char* const kCapConstructor = "MCapFloor::MCapFloor";

// Carries two untyped handles by name, so that curve and calendar, both void*, are not swapped on
// the way to tenorCap. It owns nothing; the wrapper objects must outlive its use.
struct CapHandles {
    void* curve;
    void* calendar;
};

// The handles of the curve and calendar objects of the object forms.
CapHandles objectHandles(MYieldCurve* curve, MCalendar* calendar) {
    // Both objects are tested before either is called. The handles are then asked for one at a
    // time, so a null answer can be blamed on the right object.
    if (curve == nullptr || calendar == nullptr) throw std::invalid_argument("M type pointer is null");
    void* const curveHandle = curve->getHandler();
    if (curveHandle == nullptr) throw std::invalid_argument("MYieldCurve getHandler() returned null");
    void* const calendarHandle = calendar->getHandler();
    if (calendarHandle == nullptr) throw std::invalid_argument("MCalendar getHandler() returned null");
    return CapHandles{curveHandle, calendarHandle};
}

// What every cap form reads from its handles, confirmed in the order curve, stripping, calendar.
struct CapInputs {
    boost::shared_ptr<YieldCurve> curve;
    // Borrowed, unlike the curve and calendar beside it, which are held by shared pointers. It
    // must not be kept after the cap is built.
    const CapVolStripping* stripping;
    boost::shared_ptr<Calendar> calendar;
    DayCounter dayCounter;
};

// All three type checks run before anything is fetched, so a wrong handle costs no calendar clone
// or curve. The fetching order below differs from the checking order, but by then the types are
// already confirmed.
CapInputs capInputs(void* curve, void* stripping, void* calendar, int dayCounter) {
    requireRecorded(curve, typeid(YieldCurve), kCapConstructor,
                    "MCapFloor: discountCurve type error! Expected YieldCurve*");
    requireRecorded(stripping, typeid(CapVolStripping), kCapConstructor,
                    "MCapFloor: capVolStripping type error! Expected CapVolStripping*");
    requireRecorded(calendar, typeid(Calendar), kCapConstructor,
                    "MCapFloor: calendar type error! Expected Calendar*");
    // The braces start every field empty, so stripping is null, not indeterminate, until it is
    // assigned below.
    CapInputs in{};
    in.calendar = cloneCalendarFromHandle(calendar, "MCapFloor::MCapFloor (calendar)");
    in.dayCounter = DayCounter(static_cast<std::int32_t>(dayCounter));
    // The cap reads the stripping only while it is built, so the stripping is used where it lies.
    in.stripping = checkedCast<CapVolStripping>(stripping, TypeSource::Registry, NullHandle::Reject,
                                                "MCapFloor::MCapFloor (capVolStripping)");
    in.curve = curveFromHandle(curve, "MCapFloor::MCapFloor (discountCurve)", false);
    return in;
}

// Takes its arguments in one fixed order, whatever order the public constructor uses. The returned
// pointer is owned by nobody yet, so callers pass it straight to m_instance.reset.
CapFloor* tenorCap(int type, const std::string& tenorBaseDate, const std::string& startDate,
                   const std::string& maturityTenor, int frequency, double strike, int paymentType, bool capletFlag,
                   void* curve, void* stripping, int unused, int dayCounter, double notional, void* calendar) {
    // Kept as a local until the constructor call returns: the curve and calendar are passed as
    // references into it, and they would be released if it went out of scope earlier.
    const CapInputs in = capInputs(curve, stripping, calendar, dayCounter);
    const Period tenor(maturityTenor);
    const Date anchor(tenorBaseDate), start(startDate);
    return new CapFloor(type, anchor, start, tenor, frequency, strike, paymentType, capletFlag, *in.curve,
                        *in.stripping, unused, in.dayCounter, notional, *in.calendar);
}

// The JSON string is a temporary that dies at the end of this statement, so its text is handed to
// the GlobHandler instance and the pointer from there is returned.
const char* dateColumn(const std::vector<Date>& dates) {
    return GlobHandler::instance().fillStr2k(StaticParse::vecDateToJson(dates));
}

} // namespace

// ---------------------------------------------------------------- MCapFloor

MCapFloor::MCapFloor(int type, const std::string& tenorBaseDate, const std::string& startDate,
                     const std::string& maturityTenor, int frequency, double strike, int paymentType, bool capletFlag,
                     MYieldCurve* discountCurve, void* capVolStripping, int unused, int dayCounter, double notional,
                     MCalendar* calendar) {
    // Exchanges the objects for handles first, after which this form and the handle form run
    // through the same checks in tenorCap.
    const CapHandles h = objectHandles(discountCurve, calendar);
    m_instance.reset(tenorCap(type, tenorBaseDate, startDate, maturityTenor, frequency, strike, paymentType,
                              capletFlag, h.curve, capVolStripping, unused, dayCounter, notional, h.calendar));
}

// The handles go on untested, because capInputs checks them before use.
MCapFloor::MCapFloor(int type, const std::string& tenorBaseDate, const std::string& startDate,
                     const std::string& maturityTenor, int frequency, double strike, int paymentType, bool capletFlag,
                     void* discountCurve, void* capVolStripping, int unused, int dayCounter, double notional,
                     void* calendar) {
    m_instance.reset(tenorCap(type, tenorBaseDate, startDate, maturityTenor, frequency, strike, paymentType,
                              capletFlag, discountCurve, capVolStripping, unused, dayCounter, notional, calendar));
}

// The same cap as the first form with type placed after the dates; the call below puts the
// arguments back in tenorCap's order.
MCapFloor::MCapFloor(const std::string& tenorBaseDate, const std::string& startDate, const std::string& maturityTenor,
                     int type, int frequency, double strike, int paymentType, bool capletFlag,
                     MYieldCurve* discountCurve, void* capVolStripping, int unused, int dayCounter, double notional,
                     MCalendar* calendar) {
    const CapHandles h = objectHandles(discountCurve, calendar);
    m_instance.reset(tenorCap(type, tenorBaseDate, startDate, maturityTenor, frequency, strike, paymentType,
                              capletFlag, h.curve, capVolStripping, unused, dayCounter, notional, h.calendar));
}

// The text and number arguments match those of the form above, so the pointer types alone decide
// how the third text is read: wrapper objects make it a tenor, raw handles make it an end date.
MCapFloor::MCapFloor(const std::string& firstDate, const std::string& startDate, const std::string& endDate, int type,
                     int frequency, double strike, int paymentType, bool capletFlag, void* discountCurve,
                     void* capVolStripping, int unused, int dayCounter, double notional, void* calendar) {
    const CapInputs in = capInputs(discountCurve, capVolStripping, calendar, dayCounter);
    const Date first(firstDate), start(startDate), end(endDate);
    // Passing a Date where tenorCap passes a Period selects the core constructor with a fixed end,
    // so the maturity is given outright and not counted from an anchor date.
    m_instance.reset(new CapFloor(type, first, start, end, frequency, strike, paymentType, capletFlag, *in.curve,
                                  *in.stripping, unused, in.dayCounter, notional, *in.calendar));
}

// Takes over a cap that has no owner, so this object becomes responsible for deleting it. The cap
// is used as it is, with no rebuild from market inputs.
MCapFloor::MCapFloor(void* capFloor) : m_instance(adoptUnownedCap(capFloor, "MCapFloor::MCapFloor (capFloor)")) {}

// The record goes before the cap does, so a lookup cannot find a handle to a cap already
// destroyed.
MCapFloor::~MCapFloor() { m_registration.reset(); }

double MCapFloor::Price() { return m_instance->Price(); }

// Takes a pointer to a CapletFloorlet member function and calls it on each caplet in turn, so one
// loop serves all six Greeks. The template is defined in this source file, so its uses must stay
// here as well.
template <class Greek>
double MCapFloor::sum(Greek greek) {
    // A cap without caplets gives 0. Caplet values of 0.1, 0.2 and 0.3 give 0.6, with no further
    // weighting, so any scaling by notional has to be in the caplet's own figure.
    double total = 0.0;
    const int n = m_instance->NumCaplets();
    for (int i = 0; i < n; ++i) total += (m_instance->Caplet(i).*greek)();
    return total;
}

// Each total is worked out afresh on every call; nothing is cached here.
double MCapFloor::SpotDelta() { return sum(&CapletFloorlet::SpotDelta); }
double MCapFloor::SpotGamma() { return sum(&CapletFloorlet::SpotGamma); }
double MCapFloor::SpotVega() { return sum(&CapletFloorlet::SpotVega); }
double MCapFloor::FwdDelta() { return sum(&CapletFloorlet::FwdDelta); }
double MCapFloor::FwdGamma() { return sum(&CapletFloorlet::FwdGamma); }
double MCapFloor::FwdVega() { return sum(&CapletFloorlet::FwdVega); }

// Entry i belongs to caplet i, the same index GetCaplet takes, so this list lines up with
// MaturityDates row by row.
const char* MCapFloor::ExpiryDates() {
    std::vector<Date> dates;
    const int n = m_instance->NumCaplets();
    dates.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) dates.push_back(m_instance->Caplet(i).ExpiryDate());
    return dateColumn(dates);
}

// Repeats the walk of ExpiryDates for the other date. Nothing is sorted or dropped, so equal dates
// stay as separate entries and the length equals GetNumCaplets.
const char* MCapFloor::MaturityDates() {
    std::vector<Date> dates;
    const int n = m_instance->NumCaplets();
    dates.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) dates.push_back(m_instance->Caplet(i).MaturityDate());
    return dateColumn(dates);
}

// The upper bound, itself excluded, for the index given to GetCaplet.
int MCapFloor::GetNumCaplets() { return m_instance->NumCaplets(); }

void* MCapFloor::GetCaplet(int index) {
    // Indexes count from 0: with 4 caplets, 0 to 3 pass, while -1 and 4 throw before the cap is
    // asked.
    if (index < 0 || index >= m_instance->NumCaplets())
        throw std::out_of_range("Index out of bounds for m_capletsFloorlets");
    // A copy is handed out, so the caplet stays usable after this cap is gone and the cap keeps
    // its own. It leaves without an owner, the kind of handle the MCapletFloorlet adopting
    // constructor takes over.
    return handOutUnowned(std::unique_ptr<CapletFloorlet>(new CapletFloorlet(m_instance->Caplet(index))));
}

// Unlike the handle from GetCaplet, this one points at the cap this object still owns, so it ends
// with the object.
void* MCapFloor::getHandler() { return handOutTracked<CapFloor>(m_registration, m_instance.get()); }

MCapFloor* MCapFloor::getInstance() { return this; }

// ---------------------------------------------------------------- MCapletFloorlet

MCapletFloorlet::MCapletFloorlet(const std::string& firstDate, void* yieldCurve, int type, double strike,
                                 double volatility, const std::string& startDate, const std::string& endDate,
                                 bool payAtStart, bool priceVolatility, int dayCounter, double notional) {
    // The curve is the only handle here, and it is confirmed before the dates are built or the
    // curve is fetched.
    requireRecorded(yieldCurve, typeid(YieldCurve), "MCapletFloorlet::MCapletFloorlet",
                    "MCapletFloorlet: yieldCurve type error! Expected YieldCurve*");
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    const Date end(endDate), start(startDate);
    // The local shared pointer keeps the curve alive for the whole of the caplet's construction,
    // which receives it by reference.
    const boost::shared_ptr<YieldCurve> curve =
        curveFromHandle(yieldCurve, "MCapletFloorlet::MCapletFloorlet (yieldCurve)", false);
    const Date first(firstDate);
    // The volatility is given directly as a number, with priceVolatility passed along to say how
    // it is meant, so no stripping is needed as it is for a cap.
    m_instance.reset(new CapletFloorlet(0, *curve, type, strike, volatility, start, end, payAtStart, priceVolatility,
                                        counter.convention(), notional));
}

// Adopts an ownerless caplet, such as the copy GetCaplet hands out, and deletes it when this
// object ends.
MCapletFloorlet::MCapletFloorlet(void* capletFloorlet)
    : m_instance(adoptUnownedCaplet(capletFloorlet, "MCapletFloorlet::MCapletFloorlet (capletFloorlet)")) {}

// Same order as for the cap: the registration is ended while the caplet still exists.
MCapletFloorlet::~MCapletFloorlet() { m_registration.reset(); }

// These answer for this one caplet; the MCapFloor methods of the same Greek names add up the same
// member functions over a whole cap.
double MCapletFloorlet::Price() { return m_instance->Price(); }
double MCapletFloorlet::SpotDelta() { return m_instance->SpotDelta(); }
double MCapletFloorlet::SpotGamma() { return m_instance->SpotGamma(); }
double MCapletFloorlet::SpotVega() { return m_instance->SpotVega(); }
double MCapletFloorlet::FwdDelta() { return m_instance->FwdDelta(); }
double MCapletFloorlet::FwdGamma() { return m_instance->FwdGamma(); }
double MCapletFloorlet::FwdVega() { return m_instance->FwdVega(); }

// Each date passes through the shared dashed helper, which gives Python text in place of a Date,
// so the date methods all use one format.
const char* MCapletFloorlet::ValueDate() { return dashed(m_instance->ValueDate()); }
const char* MCapletFloorlet::FixingDate() { return dashed(m_instance->CalcStartDate()); }
const char* MCapletFloorlet::ExpiryDate() { return dashed(m_instance->ExpiryDate()); }
const char* MCapletFloorlet::MaturityDate() { return dashed(m_instance->MaturityDate()); }
const char* MCapletFloorlet::PaymentDate() { return dashed(m_instance->PaymentDate()); }
const char* MCapletFloorlet::CalcStartDate() { return dashed(m_instance->CalcStartDate()); }
const char* MCapletFloorlet::CalcEndDate() { return dashed(m_instance->CalcEndDate()); }
const char* MCapletFloorlet::RateStartDate() { return dashed(m_instance->RateStartDate()); }
const char* MCapletFloorlet::RateEndDate() { return dashed(m_instance->RateEndDate()); }

// Records the caplet through m_registration and keeps ownership, so the handle must not be freed
// or adopted by another wrapper.
void* MCapletFloorlet::getHandler() { return handOutTracked<CapletFloorlet>(m_registration, m_instance.get()); }

} // namespace kez
