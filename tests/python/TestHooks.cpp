/*
 * Wraps library internals in plain types so that tests can drive them: the text parsers and
 * printers, the text slots of GlobHandler, the handle registry, swap curve calibration and objects
 * handed out without an owner. Dates travel as ISO strings and addresses as 64-bit integers, while
 * a parser's in-out argument becomes a by-value start that is returned after the call. Some state
 * outlives a call, namely the last cloned calendar and the library's slots, registry and unowned
 * objects, so cloneCalendar has to run before the lastClone queries.
 */
#include "TestHooks.hpp"

#include <boost/make_shared.hpp>
#include <cjson/cJSON.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>

#include "kez/core/Error.hpp"
#include "kez/core/TypeRegistry.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/rateoptions/Caps.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "StaticParse.hpp"
#include "rateoptions/RateOptionHandles.hpp"
#include "time/CalendarOwners.hpp"

namespace kezhooks {

namespace sp = kez::StaticParse;

// Raises one exception per kind, including a character pointer, a std::string and an int, which do
// not derive from std::exception and so need catch clauses of their own. The kinds cstr, bad_alloc
// and int ignore text. An unlisted kind matches nothing and the function returns normally.
void throwKind(const std::string& kind, const std::string& text) {
    if (kind == "cstr") throw "a fixed text";
    if (kind == "string") throw std::string(text);
    if (kind == "invalid_argument") throw std::invalid_argument(text);
    if (kind == "out_of_range") throw std::out_of_range(text);
    if (kind == "runtime_error") throw std::runtime_error(text);
    if (kind == "logic_error") throw std::logic_error(text);
    if (kind == "bad_alloc") throw std::bad_alloc();
    if (kind == "error") KEZ_FAIL_IN("kezhooks::throwKind", text);
    if (kind == "int") throw 42;
}

// Throws a std::string made of arbitrary bytes, so the text of the exception need not be valid
// UTF-8.
void throwBytes(const std::string& hexBytes) {
    std::string bytes;
    // Two hex digits make one byte, and the condition i + 1 < size drops a lone last digit:
    // "c3a9f" gives the bytes C3 and A9. A pair that does not start with a hex digit makes stoi
    // throw std::invalid_argument instead.
    for (std::size_t i = 0; i + 1 < hexBytes.size(); i += 2) bytes += static_cast<char>(std::stoi(hexBytes.substr(i, 2), nullptr, 16));
    throw bytes;
}

std::vector<int> char2VecCallPutType(const char* text) { return sp::char2VecCallPutType(text); }
std::vector<double> char2VecDouble(const char* text) { return sp::char2VecDouble(text); }

// The parser works on the by-value copy, so the returned vector shows what it does to a vector
// that already has contents.
std::vector<double> parseVecDouble(std::vector<double> start, const char* text) {
    sp::parseVecDouble(start, text);
    return start;
}

std::vector<int> parseVecInt(std::vector<int> start, const char* text) {
    sp::parseVecInt(start, text);
    return start;
}

// The count in the message includes the elements of start: two to begin with and one parsed before
// the failure read "kept 3". Exceptions other than kez::Error pass through unchanged.
std::vector<std::string> parseVecString(std::vector<std::string> start, const char* text) {
    try {
        sp::parseVecString(start, text);
    } catch (const kez::Error& e) {
        // What was appended before the failing element stays; report it with the error.
        throw std::runtime_error(std::string(e.what()) + " | kept " + std::to_string(start.size()));
    }
    return start;
}

std::vector<int> parseVecEnum(const char* text) { return sp::parseVecEnum<int>(text); }
std::vector<double> parseVecDoubleToVector(const char* text) { return kez::parseVecDoubleToVector(text); }

bool validateArray(const char* text, const char* name) {
    cJSON* array = sp::validateAndParseJsonArray(text, name);
    // The parsed tree is released here because only its existence is reported. cJSON_Delete does
    // nothing on a null pointer, so a refused text needs no branch.
    cJSON_Delete(array);
    return array != nullptr;
}

std::pair<bool, std::vector<int>> tryParseVecInt(std::vector<int> start, const char* text) {
    const bool ok = sp::tryParseVecInt(start, text);
    // start goes back even when ok is false, which lets a test see what a failed parse left in the
    // vector.
    return {ok, start};
}

std::pair<bool, std::vector<int>> parseVecBool(std::vector<int> start, const char* text) {
    // Flags cross as ints: a nonzero start value becomes true and returns as 1, so an untouched
    // {0, 7} comes back as {0, 1}.
    std::vector<bool> flags(start.begin(), start.end());
    const bool ok = sp::parseVecBool(flags, text);
    return {ok, std::vector<int>(flags.begin(), flags.end())};
}

std::pair<bool, std::vector<std::vector<double>>> parseMatrixDouble(std::vector<std::vector<double>> start,
                                                                  const char* text) {
    const bool ok = sp::parseMatrixDouble(start, text);
    return {ok, start};
}

std::pair<bool, std::map<std::string, double>> tryParseStringMap(std::map<std::string, double> start,
                                                                 const char* text) {
    const bool ok = sp::tryParseStringMap(start, text);
    return {ok, start};
}

std::pair<bool, std::map<std::string, std::string>> tryParseTextMap(std::map<std::string, std::string> start,
                                                                    const char* text) {
    const bool ok = sp::tryParseTextMap(start, text);
    return {ok, start};
}

std::string replaceBareWords(const std::string& text) { return sp::replaceBareWords(text); }

std::string vecDoubleToJson(const std::vector<double>& values) { return sp::vecDoubleToJson(values); }
std::string vecDoubleToText(const std::vector<double>& values) { return sp::vecDoubleToText(values); }
std::string vecIntToJson(const std::vector<int>& values) { return sp::vecIntToJson(values); }
std::string matrixToJson(const std::vector<std::vector<double>>& matrix) { return sp::matrixToJson(matrix); }
std::string cubeToJson(const std::vector<std::vector<std::vector<double>>>& cube) { return sp::cubeToJson(cube); }
std::string vecStringToJson(const std::vector<std::string>& values) { return sp::vecStringToJson(values); }
// The bytes come in as a std::string, whose length is explicit, so embedded zero bytes reach the
// printer too.
std::string vecCharToJson(const std::string& bytes) {
    return sp::vecCharToJson(std::vector<char>(bytes.begin(), bytes.end()));
}
std::string mapToJson(const std::map<std::string, double>& values) { return sp::mapToJson(values); }
std::string textMapToJson(const std::map<std::string, std::string>& values) { return sp::textMapToJson(values); }

namespace {
std::vector<std::string> iso(const std::vector<kez::Date>& dates) {
    std::vector<std::string> out;
    for (const auto& d : dates) out.push_back(d.ToISOString());
    return out;
}
} // namespace

std::vector<std::string> char2VecDate(const char* text) { return iso(sp::char2VecDate(text)); }

std::vector<std::string> parseVecDate(std::vector<std::string> start, const char* text) {
    std::vector<kez::Date> dates;
    for (const auto& s : start) dates.emplace_back(s);
    try {
        sp::parseVecDate(dates, text);
    } catch (const kez::Error& e) {
        // dates is local and would be lost with the exception, so its size, the start dates
        // included, goes into the message.
        throw std::runtime_error(std::string(e.what()) + " | kept " + std::to_string(dates.size()));
    }
    return iso(dates);
}

int char2Date(const char* text) { return sp::char2Date(text); }

std::pair<bool, std::vector<int>> parseVecSerialDate(std::vector<int> start, const char* text) {
    const bool ok = sp::parseVecSerialDate(start, text);
    return {ok, start};
}

// The list starts empty, so whatever is returned next to a false flag was put there by the failed
// parse itself.
std::pair<bool, std::vector<std::string>> parseVecExcelDate(const char* text) {
    std::vector<kez::Date> dates;
    const bool ok = sp::parseVecExcelDate(dates, text);
    return {ok, iso(dates)};
}

std::pair<bool, std::vector<std::string>> tryParseVecPeriod(const char* text) {
    std::vector<kez::Period> periods;
    const bool ok = sp::tryParseVecPeriod(periods, text);
    return {ok, kez::periodsToStrings(periods)};
}

std::pair<bool, std::vector<std::vector<std::string>>> parseMatrixDate(const char* text) {
    std::vector<std::vector<kez::Date>> rows;
    const bool ok = sp::parseMatrixDate(rows, text);
    std::vector<std::vector<std::string>> out;
    for (const auto& row : rows) out.push_back(iso(row));
    return {ok, out};
}

std::pair<bool, std::map<std::string, double>> tryParseDateMap(const char* text) {
    std::map<kez::Date, double> values;
    const bool ok = sp::tryParseDateMap(values, text);
    std::map<std::string, double> out;
    for (const auto& [d, v] : values) out[d.ToISOString()] = v;
    return {ok, out};
}

std::string vecDateToJson(const std::vector<std::string>& dates) {
    std::vector<kez::Date> values;
    for (const auto& s : dates) values.emplace_back(s);
    return sp::vecDateToJson(values);
}

std::string dateValueMapToJson(const std::map<std::string, double>& values) {
    std::map<kez::Date, double> in;
    // Keys become dates before printing, so two spellings of one day merge into one entry, and the
    // one later in string order wins.
    for (const auto& [k, v] : values) in[kez::Date(k)] = v;
    return sp::dateValueMapToJson(in);
}

std::string dateTextMapToJson(const std::map<std::string, std::string>& values) {
    std::map<kez::Date, std::string> in;
    for (const auto& [k, v] : values) in[kez::Date(k)] = v;
    return sp::dateTextMapToJson(in);
}

namespace {
std::uint64_t address(const char* p) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)); }
} // namespace

// The slot's address is returned instead of its text, so a test can compare slots for identity and
// read one later through slotText.
std::uint64_t fillStr2k(const std::string& text) { return address(kez::GlobHandler::instance().fillStr2k(text)); }
std::uint64_t fillStr10k(const std::string& text) { return address(kez::GlobHandler::instance().fillStr10k(text)); }
std::uint64_t nextSlot2k() { return address(kez::GlobHandler::instance().nextSlot2k()); }
std::uint64_t nextSlot10k() { return address(kez::GlobHandler::instance().nextSlot10k()); }

// Copies up to the first zero byte at the given address. Nothing checks the number, so it must be
// the address of a slot that still exists, and the text is whatever was written there last.
std::string slotText(std::uint64_t address) {
    return std::string(reinterpret_cast<const char*>(static_cast<std::uintptr_t>(address)));
}

// Two threads each take count slots of both sizes, and the address sets are then compared. The
// result is false at the first address found in both, and true for a count of 0.
bool threadsShareNoSlot(int count) {
    std::vector<std::uint64_t> seen[2];
    // Both threads hold their slots until the other has taken its own, so that a finished
    // thread's freed rings cannot be handed to the other.
    std::mutex mutex;
    std::condition_variable cv;
    int arrived = 0;
    auto work = [&](int k) {
        for (int i = 0; i < count; ++i) {
            // Needs no lock, since each thread appends to its own seen[k] and the main thread
            // reads them after the joins.
            seen[k].push_back(fillStr2k("x"));
            seen[k].push_back(fillStr10k("y"));
        }
        std::unique_lock<std::mutex> lock(mutex);
        // The first thread to arrive waits, which releases the lock, and the second raises arrived
        // to 2 and wakes it. The predicate keeps a spurious wake-up from ending the wait early.
        if (++arrived == 2) cv.notify_all();
        else cv.wait(lock, [&] { return arrived == 2; });
    };
    std::thread a(work, 0), b(work, 1);
    a.join();
    b.join();
    std::set<std::uint64_t> first(seen[0].begin(), seen[0].end());
    for (auto p : seen[1])
        if (first.count(p)) return false;
    return true;
}

namespace {
// Holds a single clone, created empty on first use. It lives until the next cloneCalendar replaces
// it or the program ends.
boost::shared_ptr<kez::Calendar>& lastClone() {
    static boost::shared_ptr<kez::Calendar> clone;
    return clone;
}
} // namespace

// If the cloning throws, the assignment does not take place and the previous clone stays
// available.
void cloneCalendar(void* handle, const char* caller) { lastClone() = kez::cloneCalendarFromHandle(handle, caller); }

int lastCloneHolidayCount(const std::string& code) {
    if (!lastClone()) throw std::runtime_error("no clone");
    return static_cast<int>(lastClone()->Dates(code).size());
}

std::string lastCloneFXOExpiryDate(const std::string& deliveryDate, const std::string& codes) {
    if (!lastClone()) throw std::runtime_error("no clone");
    return lastClone()->FXOExpiryDate(kez::Date(deliveryDate), codes).ToISOString();
}

// Locks twice and probes after each unlock: at depth 1 and at depth 2 another thread must be
// refused, and at depth 0 it must get in. The last probe expects the mutex to be otherwise idle,
// so a holder elsewhere would turn the result false.
bool jniMutexIsRecursive() {
    std::recursive_mutex& mutex = kez::jniMutex();
    auto otherThreadGetsIt = [&mutex] {
        bool got = false;
        // The probe needs a thread of its own, because try_lock on a recursive mutex succeeds for
        // the thread that already holds it. A successful probe unlocks in that same thread, as the
        // mutex requires.
        std::thread t([&] {
            got = mutex.try_lock();
            if (got) mutex.unlock();
        });
        t.join();
        return got;
    };
    mutex.lock();
    mutex.lock();
    const bool heldTwice = !otherThreadGetsIt();
    mutex.unlock();
    const bool heldOnce = !otherThreadGetsIt();
    mutex.unlock();
    return heldTwice && heldOnce && otherThreadGetsIt();
}

std::uint64_t issuedAddress(void* handle) {
    const void* address =
        kez::TypeRegistry::instance().issuedAddress(reinterpret_cast<kez::TypeRegistry::Handle>(handle));
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(address));
}

} // namespace kezhooks

namespace kezhooks {

namespace {

// Works in two steps: the registry check accepts the handle as a YieldCurve and rejects null, then
// dynamic_cast narrows it and yields null for another kind of curve. The reference carries no
// ownership, so the curve must stay alive while the caller uses it.
const kez::SwapCurve& swapCurveBehind(void* handle) {
    const kez::YieldCurve* curve = kez::checkedCast<kez::YieldCurve>(handle, kez::TypeSource::Registry,
                                                                     kez::NullHandle::Reject, "kezhooks (curve)");
    const auto* swap = dynamic_cast<const kez::SwapCurve*>(curve);
    if (swap == nullptr) throw std::invalid_argument("kezhooks: not a swap curve");
    return *swap;
}

} // namespace

std::vector<double> calibrationSwapFairRates(void* curveHandle) {
    // Fetched first because FairValue takes the curve as a shared pointer. It is passed for all
    // four curve arguments, so every calibration swap is valued on the very curve it helped to
    // build.
    const boost::shared_ptr<kez::YieldCurve> keeper = kez::curveFromHandle(curveHandle, "kezhooks (curve)", false);
    const kez::SwapCurve& curve = swapCurveBehind(curveHandle);
    std::vector<double> rates;
    for (const auto& swap : curve.m_instrumentsPortfolio->m_vanillaSwapObjects)
        rates.push_back(swap->FairValue(keeper, keeper, keeper, keeper));
    return rates;
}

int calibrationInstrumentCount(void* curveHandle) {
    return static_cast<int>(swapCurveBehind(curveHandle).m_instrumentsPortfolio->InstrumentCount());
}

// Builds a swap curve directly through the C++ constructors, giving tests a reference for curves
// made by another route. One swap is made per start date, and discount factors come back in the
// order of queryDates.
std::vector<double> cppSwapCurveDiscountFactors(const std::string& referenceDate,
                                                const std::vector<std::string>& startDates,
                                                const std::vector<std::string>& endDates,
                                                const std::vector<double>& rates, int frequency, int fixedDayCounter,
                                                int floatDayCounter, int dayCounter, int interpolatedVariable,
                                                int interpolationMethod, void* calendarHandle,
                                                const std::vector<std::string>& queryDates) {
    const boost::shared_ptr<kez::Calendar> calendar = kez::cloneCalendarFromHandle(calendarHandle, "kezhooks");
    const kez::Date reference(referenceDate);
    // A default-constructed curve that fills the four curve parameters of each swap, since the
    // curve to be calibrated does not exist yet.
    const kez::YieldCurve none;
    kez::CalibrationSet set;
    // startDates sets the count, so endDates and rates need at least as many entries. Both legs
    // share one frequency but have separate day counters.
    for (std::size_t i = 0; i < startDates.size(); ++i)
        set.add(kez::CalibrationInstrumentPtr(new kez::VanillaSwap(
            reference, kez::Date(startDates[i]), kez::Date(endDates[i]), rates[i], *calendar,
            static_cast<kez::Frequency>(frequency), kez::DayCounter(fixedDayCounter), false,
            static_cast<kez::Frequency>(frequency), kez::DayCounter(floatDayCounter), none, none, none, none,
            boost::make_shared<kez::Calendar>(), -99.9, -99.9, 1, static_cast<kez::Frequency>(0), 1000000.0, "", 0,
            0.0, kez::ModifiedFollowing, kez::ModifiedFollowing, false, false, -1, true, 0, 0, kez::Calendar(),
            kez::Calendar(), false, 0, 0, false, false, false, std::vector<double>(), 1.0)));
    const kez::SwapCurve curve(reference, set, interpolatedVariable, interpolationMethod,
                               kez::DayCounter(dayCounter), true, kez::YieldCurvePtr(), kez::YieldCurvePtr(),
                               kez::YieldCurvePtr(), 1);
    std::vector<double> out;
    for (const std::string& date : queryDates) out.push_back(curve.DiscountFactor(kez::Date(date)));
    return out;
}

} // namespace kezhooks

namespace kezhooks {

// Makes a cap or floor on fixed terms from a live curve and a stripping, and gives it to
// handOutUnowned. The curve pointer is held to the end of the function, which covers the
// constructor's use of *curve.
void* unownedCapFloor(void* curveHandle, void* strippingHandle) {
    const boost::shared_ptr<kez::YieldCurve> curve = kez::curveFromHandle(curveHandle, "kezhooks", false);
    const kez::CapVolStripping* stripping = kez::checkedCast<kez::CapVolStripping>(
        strippingHandle, kez::TypeSource::Registry, kez::NullHandle::Reject, "kezhooks");
    // The unique_ptr passes ownership along, and the raw pointer that comes back must not be
    // deleted by the caller. releaseUnownedObjects is the counterpart.
    return kez::handOutUnowned(std::unique_ptr<kez::CapFloor>(
        new kez::CapFloor(1, kez::Date("2025-04-15"), kez::Date("2025-04-15"), kez::Date("2026-04-15"), 4, 0.03, 0,
                          false, *curve, *stripping, 0, kez::DayCounter(kez::DayCounter::Act365Fixed), 1e6,
                          kez::Calendar())));
}

void* unownedCaplet() { return kez::handOutUnowned(std::unique_ptr<kez::CapletFloorlet>(new kez::CapletFloorlet())); }

// Read before and after a call, the difference tells a test how many unowned objects that call
// left behind.
int unownedObjectCount() { return static_cast<int>(kez::unownedCount()); }

void releaseUnownedObjects() { kez::releaseUnowned(); }

} // namespace kezhooks
