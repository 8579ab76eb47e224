/*
 * Turns the wrapper objects passed to a facade into core curves, credit curves and calendars
 * paired with shared owners, and stores the text a facade returns. The strict and lenient curve
 * forms share curveOfFacadeWrapper and differ in how they treat a null wrapper and, for
 * MYieldCurve, a wrapper without a curve.
 */
#include "metrics/framework/MAdapterFacade.hpp"

#include <cstring>
#include <mutex>
#include <stdexcept>

#include "kez/time/Calendar.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "time/CalendarOwners.hpp"
#include "time/kezTime.hpp"

namespace kez {
namespace facade {

const char* ReturnedText::hold(const std::string& text) {
    // Measuring with strlen cuts at an embedded NUL: the three characters 'A', NUL, 'B' give
    // length 1 and a buffer of 2.
    const std::size_t length = std::strlen(text.c_str());
    std::unique_ptr<char[]> buffer(new char[length + 1]);
    std::memcpy(buffer.get(), text.c_str(), length);
    buffer[length] = '\0';
    // The swap comes last, so a failed allocation leaves the earlier text valid. Once it is done,
    // the pointer returned by the previous call dangles.
    m_buffer = std::move(buffer);
    return m_buffer.get();
}

namespace {

template <class Wrapper>
CurveArgument curveOfFacadeWrapper(Wrapper* wrapper, const char* name, bool nullHandleAllowed) {
    CurveArgument argument;
    void* handle = wrapper->getHandler();
    if (handle == nullptr) {
        // Both members stay null here. setLenientCurve then passes a null curve to the core and
        // erases the slot's earlier owner.
        if (nullHandleAllowed) return argument;
        throw std::invalid_argument(std::string(name) +
                                    "::getHandler() returned null pointer. The curve object may have been "
                                    "disposed or destroyed.");
    }
    argument.owner = wrapper->keeper();
    // The address is read from the owner itself, so the two members cannot name different objects.
    argument.curve = argument.owner.get();
    return argument;
}

template <class Wrapper>
CurveArgument strictFacadeCurve(Wrapper* wrapper, const char* name) {
    if (wrapper == nullptr) throw std::invalid_argument(std::string(name) + " pointer is null");
    return curveOfFacadeWrapper(wrapper, name, false);
}

} // namespace

CurveArgument strictCurve(MYieldCurve* curve) { return strictFacadeCurve(curve, "MYieldCurve"); }
CurveArgument strictCurve(MSwapCurve* curve) { return strictFacadeCurve(curve, "MSwapCurve"); }
CurveArgument strictCurve(MBondCurve* curve) { return strictFacadeCurve(curve, "MBondCurve"); }

bool lenientCurve(MYieldCurve* curve, CurveArgument& out) {
    if (curve == nullptr) return false;
    out = curveOfFacadeWrapper(curve, "MYieldCurve", true);
    // True even when the curve is null: the setter must still run to pass that null on, whereas
    // false skips it.
    return true;
}
bool lenientCurve(MSwapCurve* curve, CurveArgument& out) {
    if (curve == nullptr) return false;
    out = curveOfFacadeWrapper(curve, "MSwapCurve", false);
    return true;
}
bool lenientCurve(MBondCurve* curve, CurveArgument& out) {
    if (curve == nullptr) return false;
    out = curveOfFacadeWrapper(curve, "MBondCurve", false);
    return true;
}

boost::shared_ptr<CreditCurve> creditCurveOf(MCreditCurve* curve) {
    if (curve == nullptr) throw std::invalid_argument("MCreditCurve pointer is null");
    return curve->keeper();
}

boost::shared_ptr<Calendar> calendarOf(MCalendar* calendar) {
    if (calendar == nullptr) return boost::shared_ptr<Calendar>(new Calendar());
    // One lock covers both reading the handle and finding its owner, so code taking the same mutex
    // cannot release the calendar in between. The mutex is recursive, so a callee may lock it
    // again on this thread.
    std::lock_guard<std::recursive_mutex> guard(jniMutex());
    void* handle = calendar->getHandler();  // raises "MCalendar::getHandler: m_ruvCal is null"
    boost::shared_ptr<Calendar> owner = lockOwner(handle);
    // A handle whose owner can no longer be found is reported with the same text as a wrapper that
    // holds no calendar.
    if (!owner) throw std::runtime_error("MCalendar::getHandler: m_ruvCal is null");
    return owner;
}

} // namespace facade
} // namespace kez
