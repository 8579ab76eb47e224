/*
 * Wraps three kinds of swap for Python callers: each constructor replaces null texts with
 * defaults, turns the calendar handle into a calendar of its own and builds the library swap
 * behind a shared pointer. Valuation calls turn curve handles back into shared holders, check
 * their type and select the figure through a small integer code. getHandler records the swap
 * twice, by weak reference in a keeper table and by type in the registry, and sharedFromHandle
 * needs both records to get from a handle back to an owner. The destructors undo the two records
 * in the opposite order of use: registration first, table entry second.
 */
#include "bonds/MSwapProducts.hpp"

#include <boost/weak_ptr.hpp>

#include <charconv>
#include <limits>
#include <map>
#include <mutex>
#include <typeinfo>

#include "kez/bonds/BondTotalReturnSwap.hpp"
#include "kez/bonds/CreditDefaultSwap.hpp"
#include "kez/bonds/TotalReturnSwap.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "KeptObjects.hpp"
#include "curves/MCurves.hpp"
#include "time/CalendarOwners.hpp"

KEZ_TYPE_NAME(kez::BondTotalReturnSwap, "class kez::BondTotalReturnSwap")
KEZ_TYPE_NAME(kez::CreditDefaultSwap, "class kez::CreditDefaultSwap")
KEZ_TYPE_NAME(kez::TotalReturnSwap, "class kez::TotalReturnSwap")

namespace kez {

namespace {

// A copy of the calendar behind a handle, or a calendar without centres for None.
boost::shared_ptr<Calendar> swapProductsCalendarOrDefault(void* handle, const char* function) {
    // None is a legal argument and gives an empty calendar; a non-null handle has to be recorded
    // as Calendar, and this is tested before the handle is used for cloning.
    if (handle == nullptr) return boost::shared_ptr<Calendar>(new Calendar());
    if (!recordedAs(handle, typeid(Calendar)))
        KEZ_FAIL_IN(function, function, ": calendar type error! Expected Calendar*");
    return cloneCalendarFromHandle(handle, function);
}

// Building a std::string from a null pointer is undefined, so null is caught here. An empty text
// is not null and passes through unchanged: null with the fallback "CNY" gives "CNY", while ""
// stays "".
std::string orDefault(const char* text, const char* fallback) { return text == nullptr ? fallback : text; }

// The owners of the swaps whose handles are out are remembered by address in the module's keeper
// table, so that a handle turns back into a holder of its swap (the metric adapters share the swap
// instead of pointing at it).
template <class Swap>
void* swapProductsHandOut(TypeRegistry::Registration& registration, const boost::shared_ptr<Swap>& swap) {
    // The inner block ends the lock before the registry is called, so the table's mutex is not
    // held across handOutTracked. Calling again for the same swap just overwrites its entry with
    // an equal one.
    if (swap) {
        kept::Keepers<Swap>& table = kept::Keepers<Swap>::instance();
        std::lock_guard<std::mutex> guard(table.mutex);
        // The table stores a weak reference, so an entry here does not prolong the life of the
        // swap.
        table.keepers[swap.get()] = swap;
    }
    return handOutTracked<Swap>(registration, swap.get());
}

// Called by the wrapper as it goes, after its registration.
template <class Swap>
void swapProductsForget(const boost::shared_ptr<Swap>& swap) {
    // The caller still holds the swap while its entry is erased, so the address can not yet belong
    // to a newer swap whose entry would be lost. If no handle was ever asked for, the erase finds
    // nothing and does nothing.
    if (!swap) return;
    kept::Keepers<Swap>& table = kept::Keepers<Swap>::instance();
    std::lock_guard<std::mutex> guard(table.mutex);
    table.keepers.erase(swap.get());
}

// Goes from handle to address through the registry, then from address to owner through the keeper
// table. An unresolved handle, an address without an entry and a swap that has already gone all
// end in an empty pointer, so callers test the result instead of catching an error.
template <class Swap>
boost::shared_ptr<Swap> swapProductsShared(void* handle) {
    const Swap* swap = resolveAs<Swap>(handle);
    if (swap == nullptr) return boost::shared_ptr<Swap>();
    kept::Keepers<Swap>& table = kept::Keepers<Swap>::instance();
    std::lock_guard<std::mutex> guard(table.mutex);
    const auto entry = table.keepers.find(swap);
    // lock() takes a share in one step, so the swap can not be freed between the look-up and the
    // return.
    return entry == table.keepers.end() ? boost::shared_ptr<Swap>() : entry->second.lock();
}

} // namespace

// ---------------------------------------------------------------- MBondTRS

MBondTRS::MBondTRS(const char* bondCode, double notional, const char* currency, const char* startDate,
                   const char* maturityDate, double initialCleanPrice, double initialAccruedInterest,
                   double couponRate, int couponFrequency, const char* couponStartDate, int dayCounter,
                   double fundingRate, int direction, void* calendar) {
    const Date start(orDefault(startDate, "2024/01/01"));
    const Date maturity(orDefault(maturityDate, "2025/01/01"));
    // The coupon start falls back to the swap's start text first and to the fixed date after that:
    // with startDate 2024/03/15 and a null couponStartDate, both dates are 2024/03/15.
    const Date couponStart(couponStartDate != nullptr ? std::string(couponStartDate)
                                                      : orDefault(startDate, "2024/01/01"));
    // Frequencies 1, 4 and 12 are kept and every other number becomes 2, so 0, 3 and 6 all give 2.
    const int frequency = couponFrequency == 1 || couponFrequency == 4 || couponFrequency == 12 ? couponFrequency : 2;
    const boost::shared_ptr<Calendar> held = swapProductsCalendarOrDefault(calendar, "MBondTRS::MBondTRS");
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    // A direction of 0 is turned into 1; other values, negative ones included, reach the swap as
    // given.
    m_swap.reset(new BondTotalReturnSwap(orDefault(bondCode, ""), notional, orDefault(currency, "CNY"), start,
                                         maturity, initialCleanPrice, initialAccruedInterest, couponRate, frequency,
                                         couponStart, counter, fundingRate, direction == 0 ? 1 : direction, held));
}

// The registration goes first, so that the handle is refused before the swap may be freed.
MBondTRS::~MBondTRS() {
    m_registration.reset();
    swapProductsForget(m_swap);
}

// what: 0 price, 1 par rate, 2 implied price.
double MBondTRS::onCurve(void* curve, const char* method, int what) {
    // A null curve or a missing swap is answered with 0.0 before the type check, so None raises no
    // error, whereas a non-null handle of another type does.
    if (curve == nullptr || !m_swap) return 0.0;
    const std::string function = std::string("MBondTRS::") + method;
    if (!recordedAs(curve, typeid(YieldCurve)))
        KEZ_FAIL_IN(function, function, ": discountCurve type error! Expected YieldCurve*");
    // The local shared pointer keeps the curve alive until the valuation returns, even if its
    // Python wrapper lets go of it meanwhile. Null is refused here, though the test above has
    // already dealt with it.
    const boost::shared_ptr<YieldCurve> held = curveFromHandle(curve, function.c_str(), false);
    switch (what) {
    case 1:
        return m_swap->MarketParRate(held);
    case 2:
        return m_swap->getImpliedPrice(held);
    default:
        return m_swap->Price(held);
    }
}

// Takes the same route as the handle form, since getHandler records the curve first. A wrapper
// whose curve was disposed yields a null handle and so also gives 0.0.
double MBondTRS::Price(MYieldCurve* discountCurve) {
    return discountCurve == nullptr ? 0.0 : onCurve(discountCurve->getHandler(), "Price", 0);
}
double MBondTRS::Price(void* discountCurve) { return onCurve(discountCurve, "Price", 0); }
double MBondTRS::MarketParRate(MYieldCurve* discountCurve) {
    return discountCurve == nullptr ? 0.0 : onCurve(discountCurve->getHandler(), "MarketParRate", 1);
}
double MBondTRS::MarketParRate(void* discountCurve) { return onCurve(discountCurve, "MarketParRate", 1); }
double MBondTRS::getImpliedPrice(MYieldCurve* discountCurve) {
    return discountCurve == nullptr ? 0.0 : onCurve(discountCurve->getHandler(), "getImpliedPrice", 2);
}
double MBondTRS::getImpliedPrice(void* discountCurve) { return onCurve(discountCurve, "getImpliedPrice", 2); }

double MBondTRS::getCurrentFullPrice() { return m_swap ? m_swap->CurrentFullPrice() : 0.0; }
double MBondTRS::getInitialFullPrice() { return m_swap ? m_swap->InitialFullPrice() : 0.0; }
// The initial full price times the notional with no further scaling: a price of 1.5 on a notional
// of 200 gives 300.
double MBondTRS::getInitialPremium() { return m_swap ? m_swap->InitialFullPrice() * m_swap->m_notional : 0.0; }

namespace {

// "YYYY-MM-DD" for the years 0 to 9999 that dates hold.
char* swapProductsWriteDate(char* out, const Date& date) {
    // Writes ten characters without a terminating zero and returns the position after the last
    // one, so the caller must supply the room and use the returned end as the length.
    const auto ymd = date.YearMonthDay();
    const int parts[3] = {static_cast<int>(ymd.year), static_cast<int>(ymd.month), static_cast<int>(ymd.day)};
    const int widths[3] = {4, 2, 2};
    for (int p = 0; p < 3; ++p) {
        if (p > 0) *out++ = '-';
        int value = parts[p];
        // Digits are filled from the right so that short values get leading zeros: month 3 writes
        // '3' at index 1, then '0' at index 0. A value wider than its field would lose its leading
        // digits, which is why the year range matters.
        for (int w = widths[p] - 1; w >= 0; --w) {
            out[w] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        out += widths[p];
    }
    return out;
}

} // namespace

// Builds a JSON array with one object per coupon flow, in the order the swap returns them, such as
// [{"date":"2024-07-01","amount":1.5}]. Without a swap the result is an empty array.
const char* MBondTRS::getCouponCashflowsJson() {
    std::string out = "[";
    if (m_swap) {
        char buffer[96];
        for (const auto& flow : m_swap->CouponCashflows()) {
            // The text starts as a single bracket, so a length above 1 means an object has already
            // been written and a comma is due.
            if (out.size() > 1) out += ',';
            out += "{\"date\":\"";
            char* end = swapProductsWriteDate(buffer, flow.first);
            out.append(buffer, end);
            out += "\",\"amount\":";
            // What a default output stream (printf %g) writes.
            end = std::to_chars(buffer, buffer + sizeof buffer, flow.second, std::chars_format::general, 6).ptr;
            // Six significant digits are kept, so 1234567.89 is written as 1.23457e+06. Such text
            // is far shorter than the buffer, hence the conversion's error code is not read.
            out.append(buffer, end);
            out += '}';
        }
    }
    out += ']';
    // The local string dies on return, so its own character pointer could not be given out.
    return GlobHandler::instance().fillStr2k(out);
}

// The change is made on the shared swap, so holders obtained through getBondTrsSharedPtr or
// sharedFromHandle see the new price too.
void MBondTRS::setCurrentCleanPrice(double price) {
    if (m_swap) m_swap->setCurrentCleanPrice(price);
}

// A null date leaves the valuation date as it was; no default is put in its place.
void MBondTRS::setValuationDate(const char* date) {
    if (!m_swap || date == nullptr) return;
    m_swap->setValuationDate(Date(std::string(date)));
}

// Besides returning the handle, this makes the table entry that sharedFromHandle depends on.
void* MBondTRS::getHandler() { return swapProductsHandOut(m_registration, m_swap); }
boost::shared_ptr<BondTotalReturnSwap> MBondTRS::sharedFromHandle(void* handle) {
    return swapProductsShared<BondTotalReturnSwap>(handle);
}
MBondTRS* MBondTRS::getInstance() { return this; }

// ---------------------------------------------------------------- MTotalReturnSwap

MTotalReturnSwap::MTotalReturnSwap(const char* startDate, const char* endDate, double notional, const char* currency,
                                   double initialPrice, const char* fundingIndex, double spread, int direction,
                                   const char* fundingPeriod, void* calendar, int dayCounter) {
    const Date start(orDefault(startDate, "2024/01/01"));
    const Date end(orDefault(endDate, "2025/01/01"));
    const boost::shared_ptr<Calendar> held =
        swapProductsCalendarOrDefault(calendar, "MTotalReturnSwap::MTotalReturnSwap");
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    // Unlike the bond swap above, the direction is passed on untouched, 0 included. A null funding
    // index becomes FR007 and a null funding period 1M.
    m_swap.reset(new TotalReturnSwap(start, end, notional, orDefault(currency, "CNY"), initialPrice,
                                     orDefault(fundingIndex, "FR007"), spread, direction,
                                     orDefault(fundingPeriod, "1M"), held, counter));
}

// The registration goes first, so that the handle is refused before the swap may be freed.
MTotalReturnSwap::~MTotalReturnSwap() {
    m_registration.reset();
    swapProductsForget(m_swap);
}

// what: 0 price, 1 par rate (the funding curve may be None), 2 implied price.
double MTotalReturnSwap::onCurves(void* discountCurve, void* fundingCurve, const char* method, int what) {
    const std::string function = std::string("MTotalReturnSwap::") + method;
    boost::shared_ptr<YieldCurve> curves[2];
    void* const handles[2] = {discountCurve, fundingCurve};
    const char* const names[2] = {"discountCurve", "fundingCurve"};
    // Both handles are checked and held before the swap or the missing curves are looked at, so a
    // wrong type in either position fails even when the other curve is None.
    for (int i = 0; i < 2; ++i) {
        if (handles[i] == nullptr) continue;
        if (!recordedAs(handles[i], typeid(YieldCurve)))
            KEZ_FAIL_IN(function, function, ": ", names[i], " type error! Expected YieldCurve*");
        curves[i] = curveFromHandle(handles[i], function.c_str(), false);
    }
    // The funding curve may be absent for the par rate alone. With a discount curve and no funding
    // curve, Price gives 0.0, while MarketParRate goes on and hands the swap an empty pointer.
    if (!m_swap || !curves[0] || (what != 1 && !curves[1])) return 0.0;
    switch (what) {
    case 1:
        return m_swap->MarketParRate(curves[0], curves[1]);
    case 2:
        return m_swap->getImpliedPrice(curves[0], curves[1]);
    default:
        return m_swap->Price(curves[0], curves[1]);
    }
}

namespace {
// Maps a null wrapper to a null handle, so that onCurves treats it like None instead of the call
// going through a null pointer.
void* swapProductsHandleOf(MYieldCurve* curve) { return curve == nullptr ? nullptr : curve->getHandler(); }
} // namespace

double MTotalReturnSwap::Price(MYieldCurve* discountCurve, MYieldCurve* fundingCurve) {
    return onCurves(swapProductsHandleOf(discountCurve), swapProductsHandleOf(fundingCurve), "Price", 0);
}
double MTotalReturnSwap::Price(void* discountCurve, void* fundingCurve) {
    return onCurves(discountCurve, fundingCurve, "Price", 0);
}
double MTotalReturnSwap::MarketParRate(MYieldCurve* discountCurve, MYieldCurve* fundingCurve) {
    return onCurves(swapProductsHandleOf(discountCurve), swapProductsHandleOf(fundingCurve), "MarketParRate", 1);
}
double MTotalReturnSwap::MarketParRate(void* discountCurve, void* fundingCurve) {
    return onCurves(discountCurve, fundingCurve, "MarketParRate", 1);
}
double MTotalReturnSwap::getImpliedPrice(MYieldCurve* discountCurve, MYieldCurve* fundingCurve) {
    return onCurves(swapProductsHandleOf(discountCurve), swapProductsHandleOf(fundingCurve), "getImpliedPrice", 2);
}
double MTotalReturnSwap::getImpliedPrice(void* discountCurve, void* fundingCurve) {
    return onCurves(discountCurve, fundingCurve, "getImpliedPrice", 2);
}
void MTotalReturnSwap::setCurrentPrice(double price) {
    if (m_swap) m_swap->setCurrentPrice(price);
}
void MTotalReturnSwap::setFundingLegType(int type, double rate) {
    if (m_swap) m_swap->setFundingLegType(type, rate);
}
void MTotalReturnSwap::setCurrentPeriodFixing(double rate) {
    if (m_swap) m_swap->setCurrentPeriodFixing(rate);
}
double MTotalReturnSwap::CurrentPeriodFixing() {
    // Without a swap the answer is NaN, not the 0.0 of the valuation methods, because 0 could be a
    // real fixing. NaN differs even from itself, so callers have to test it with isnan.
    return m_swap ? m_swap->CurrentPeriodFixing() : std::numeric_limits<double>::quiet_NaN();
}
void* MTotalReturnSwap::getHandler() { return swapProductsHandOut(m_registration, m_swap); }
boost::shared_ptr<TotalReturnSwap> MTotalReturnSwap::sharedFromHandle(void* handle) {
    return swapProductsShared<TotalReturnSwap>(handle);
}
MTotalReturnSwap* MTotalReturnSwap::getInstance() { return this; }

// ---------------------------------------------------------------- MCreditDefaultSwap

MCreditDefaultSwap::MCreditDefaultSwap(double notional, const char* tradeDate, const char* maturityDate,
                                       const char* valuationDate, double spread, double recoveryRate, void* calendar,
                                       int dayCounter, int convention, const char* name) {
    const Date trade(orDefault(tradeDate, "2024/06/01"));
    const Date maturity(orDefault(maturityDate, "2027/12/20"));
    const Date valuation(orDefault(valuationDate, "2025/01/17"));
    const boost::shared_ptr<Calendar> held =
        swapProductsCalendarOrDefault(calendar, "MCreditDefaultSwap::MCreditDefaultSwap");
    // A negative day counter selects 1, the same value the declaration has as its default; 0 and
    // above are passed on.
    const DayCounter counter(static_cast<std::int32_t>(dayCounter < 0 ? 1 : dayCounter));
    // The convention is reduced to 0 or 1 before it reaches the swap: 0 stays 0, while 5 and -3
    // both become 1.
    m_swap.reset(new CreditDefaultSwap(notional, trade, maturity, valuation, spread, recoveryRate, held, counter,
                                       convention != 0 ? 1 : 0, orDefault(name, "")));
}

// The registration goes first, so that the handle is refused before the swap may be freed.
MCreditDefaultSwap::~MCreditDefaultSwap() {
    m_registration.reset();
    swapProductsForget(m_swap);
}

// Records the swap in the keeper table and the registry, so that code taking a credit default swap
// by handle can get a shared owner through sharedFromHandle.
void* MCreditDefaultSwap::getHandler() { return swapProductsHandOut(m_registration, m_swap); }
boost::shared_ptr<CreditDefaultSwap> MCreditDefaultSwap::sharedFromHandle(void* handle) {
    return swapProductsShared<CreditDefaultSwap>(handle);
}
MCreditDefaultSwap* MCreditDefaultSwap::getInstance() { return this; }

} // namespace kez
