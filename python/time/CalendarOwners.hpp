#pragma once

// Calendar handles are the type-registry handles of calendars owned by MCalendar objects. A handle
// alone keeps nothing alive, so the owner registry remembers a weak reference per calendar address:
// a live handle can be turned back into a shared owner, and a stale one is recognised instead of
// being dereferenced. A handle leads to the address it was issued for only until another object is
// registered there, so it never yields a calendar made later at the same address.
//
// Lock order: jniMutex first, then at most one of the owner-registry mutex and the type-registry
// mutex; those two are never held together.

#include <boost/shared_ptr.hpp>

#include <mutex>

namespace kez {

class Calendar;

// The process-wide recursive mutex under which MCalendar works on its calendar and the curve
// wrappers read calendars. Created on first use, never destroyed.
std::recursive_mutex& jniMutex();

// Records a weak reference to `owner` under the address; a null address or empty owner does nothing.
void registerOwner(Calendar* address, const boost::shared_ptr<Calendar>& owner);
// Forgets the entry of the address the handle was issued for; a null, stale or unknown handle does
// nothing.
void unregisterOwner(void* handle);
// A shared owner of the calendar registered under the address the handle was issued for, while one
// still exists, else an empty pointer.
boost::shared_ptr<Calendar> lockOwner(void* handle);
// Forgets the entry of the address itself (what MCalendar does when it lets go of its calendar).
void forgetOwner(const Calendar* address);

// An independent copy of the calendar behind a live handle. `caller` names the constructor and
// argument that received the handle ("MYieldCurve2::MYieldCurve2 (calendar)").
// std::invalid_argument for a null handle, std::runtime_error for a stale or unregistered one.
boost::shared_ptr<Calendar> cloneCalendarFromHandle(void* handle, const char* caller);

} // namespace kez
