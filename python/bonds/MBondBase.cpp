/*
 * Answers pricing, risk, amortisation and return questions by checking the arguments and passing
 * them to one shared FixedRateBond. A call first makes sure a bond is held, then resolves its
 * curve and parses its dates, runs the core method, and where needed rescales the result to 100 of
 * face or turns it into text. Curves given as objects or handles end up as a shared pointer held
 * until the calculation is over. A process-wide map, guarded by a mutex, links bond addresses to
 * weak owners: getHandler fills it, sharedFromHandle reads it and the destructor clears it.
 */
#include "bonds/MBondBase.hpp"

#include <boost/weak_ptr.hpp>
#include <limits>
#include <map>
#include <mutex>
#include <stdexcept>
#include <typeinfo>
#include <vector>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/bonds/Ifrs9.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/ParametricCurve.hpp"
#include "kez/time/Period.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "bonds/BondHandles.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"

namespace kez {

namespace {

using bindinghelpers::text2k;

// NaN spreads through later arithmetic instead of passing for a real price or yield. It compares
// unequal even to itself, so callers have to test for it with an isnan check.
constexpr double kNoQuote = std::numeric_limits<double>::quiet_NaN();

// A default-built curve (MYieldCurve() with no arguments) has no reference date and no pillars; the
// bond's date arithmetic would otherwise fail far from the cause, with a date out of range.
const boost::shared_ptr<YieldCurve>& refuseEmpty(const boost::shared_ptr<YieldCurve>& curve,
                                                 const std::string& function, const char* argument) {
    // Both signs must hold before a curve is refused: no pillar dates and no reference date. A
    // null pointer passes through unchanged, so callers that care about null test for it
    // themselves.
    if (curve && curve->m_dates.empty() && curve->m_referenceDate.IsNull())
        throw std::invalid_argument(function + ": " + argument +
                                    " is empty (a curve built without a reference date, dates and rates)");
    return curve;
}

// The curve a checked handle names, held for the call: a YieldCurve handle is shared through its
// keeper; under the parametric flag a ParametricCurve handle gives a copy of its yield-curve part.
boost::shared_ptr<YieldCurve> checkedCurve(void* handle, bool parametric, const std::string& function,
                                           const char* argument) {
    // Null is refused ahead of the registry lookups, so it gets its own std::invalid_argument
    // instead of the type error that a stale or foreign handle raises.
    if (handle == nullptr) throw std::invalid_argument(function + ": " + argument + " is null");
    if (parametric) {
        // With the flag set only a ParametricCurve handle is accepted; a plain YieldCurve handle
        // that would pass without the flag ends in the type error below.
        const ParametricCurve* curve = resolveAs<ParametricCurve>(handle);
        if (curve == nullptr)
            KEZ_FAIL_IN(function, function, ": ", argument, " type error! Expected ParametricCurve*");
        // Copying slices off the parametric part and leaves an independent YieldCurve, so the
        // calculation no longer depends on how long the object behind the handle lives.
        return boost::shared_ptr<YieldCurve>(new YieldCurve(static_cast<const YieldCurve&>(*curve)));
    }
    // The registry is asked about the handle before curveFromHandle uses it, so an address that is
    // not a live YieldCurve is rejected here under the method's own name.
    if (!recordedAs(handle, typeid(YieldCurve)))
        KEZ_FAIL_IN(function, function, ": ", argument, " type error! Expected YieldCurve*");
    return refuseEmpty(curveFromHandle(handle, function.c_str(), false), function, argument);
}

// The curve of a typed yield- or bond-curve object; None and an object without a curve are refused.
template <class Wrapper>
boost::shared_ptr<YieldCurve> heldCurve(Wrapper* wrapper, const char* nullObject, const std::string& function,
                                        const char* argument) {
    // This message comes complete from the caller and carries no method name, unlike the next one,
    // which is built from function and argument.
    if (wrapper == nullptr) throw std::invalid_argument(nullObject);
    const boost::shared_ptr<YieldCurve>& curve = wrapper->keeper();
    // A wrapper can exist without a curve, so the object and what it holds are tested separately.
    if (!curve) throw std::invalid_argument(function + ": " + argument + " is null");
    wrapper->getHandler();
    return refuseEmpty(curve, function, argument);
}

// The bond curve behind a handle of the return-contribution methods.
boost::shared_ptr<YieldCurve> bondCurveFromHandle(void* handle, const std::string& function, const char* argument) {
    // Two tests are needed because bond curves are recorded under the YieldCurve type: the
    // registry proves the handle is a live curve, and the dynamic cast then proves it is a
    // BondCurve. A plain yield curve passes the first, fails the second and gets the same type
    // error as a foreign handle.
    if (recordedAs(handle, typeid(YieldCurve))) {
        boost::shared_ptr<YieldCurve> curve = curveFromHandle(handle, function.c_str(), false);
        if (dynamic_cast<const BondCurve*>(curve.get()) != nullptr) return curve;
    }
    KEZ_FAIL_IN(function, function, ": ", argument, " type error! Expected BondCurve*");
}

// A reference cast throws std::bad_cast on a mismatch, and the pointer is not tested for null.
// Pass only curves that came from bondCurveOf or bondCurveFromHandle, which have already checked
// both.
const BondCurve& bondBaseAsBondCurve(const boost::shared_ptr<YieldCurve>& curve) {
    return dynamic_cast<const BondCurve&>(*curve);
}

// The bond curve of an MBondCurve object of the return-contribution methods.
boost::shared_ptr<YieldCurve> bondCurveOf(MBondCurve* wrapper, const std::string& function, const char* argument) {
    // The object is tested and its curve shared by heldCurve; what is added here is the demand
    // that the curve really is a BondCurve, since the wrapper's pointer type only promises a
    // YieldCurve.
    boost::shared_ptr<YieldCurve> curve = heldCurve(wrapper, "MBondCurve pointer is null", function, argument);
    if (dynamic_cast<const BondCurve*>(curve.get()) == nullptr)
        KEZ_FAIL_IN(function, function, ": ", argument, " type error! Expected BondCurve*");
    return curve;
}

std::vector<Period> keyTenorsOf(const char* text) {
    std::vector<Period> tenors;
    StaticParse::tryParseVecPeriod(tenors, text == nullptr ? "" : text);
    return tenors;
}

// The owners of the bonds handed out, by address: a live handle leads to its bond's owner, so that
// what is built on the handle can share the bond.
std::mutex& ownersMutex() {
    // Allocated once and never deleted, so a wrapper destroyed late in process shutdown can still
    // lock it. The same holds for the map below, and both must stay that way together.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}
// Weak pointers keep the map from prolonging a bond's life: once the last real owner is gone,
// lock() gives an empty pointer even if an entry is still there. Hold ownersMutex for every
// access.
std::map<const FixedRateBond*, boost::weak_ptr<FixedRateBond>>& bondOwners() {
    static auto* map = new std::map<const FixedRateBond*, boost::weak_ptr<FixedRateBond>>();
    return *map;
}

} // namespace

// The registration goes first, so that the handle is refused before the bond may be freed.
MBondBase::~MBondBase() {
    m_registration.reset();
    if (!m_bond) return;
    // The guard is a local of the destructor body while m_bond is a member, so the mutex is
    // released before the bond can be freed; the bond's own destructor never runs under this lock.
    std::lock_guard<std::mutex> guard(ownersMutex());
    const auto entry = bondOwners().find(m_bond.get());
    // Since m_bond is still held at this point, its address cannot have been reused by another
    // bond. The comparison makes sure that the entry removed belongs to this very owner.
    if (entry != bondOwners().end() && entry->second.lock() == m_bond) bondOwners().erase(entry);
}

// Two steps: the registry confirms that the handle is a live FixedRateBond, then the map turns its
// address into a shared owner. The address serves only as a key and is not dereferenced here. A
// missing or expired entry gives an empty pointer instead of an exception, so the caller must test
// the result.
boost::shared_ptr<FixedRateBond> MBondBase::sharedFromHandle(void* handle) {
    const FixedRateBond* bond = resolveAs<FixedRateBond>(handle);
    if (bond == nullptr) return boost::shared_ptr<FixedRateBond>();
    std::lock_guard<std::mutex> guard(ownersMutex());
    const auto entry = bondOwners().find(bond);
    return entry == bondOwners().end() ? boost::shared_ptr<FixedRateBond>() : entry->second.lock();
}

// The gate that the other methods go through before touching the bond. It is const yet returns a
// mutable reference, because constness of the wrapper does not extend to the object a shared
// pointer points at.
FixedRateBond& MBondBase::bond() const {
    if (!m_bond) throw std::invalid_argument(std::string(m_className) + ": object holds no bond");
    return *m_bond;
}

// For a wrapper named "MBond" and the method "Price" this gives "MBond::Price", the prefix of the
// curve errors. The method name is typed by hand at each call, so change it along with a renamed
// method.
std::string MBondBase::where(const char* method) const { return std::string(m_className) + "::" + method; }

// The owner is entered in the map before the handle leaves, so whoever receives the handle can
// already find the bond through sharedFromHandle. Repeated calls overwrite the same entry. This
// method does not throw for an object without a bond; it passes a null pointer on instead.
void* MBondBase::getHandler() {
    if (m_bond) {
        std::lock_guard<std::mutex> guard(ownersMutex());
        bondOwners()[m_bond.get()] = m_bond;
    }
    return handOutTracked<FixedRateBond>(m_registration, m_bond.get());
}

// ---------------------------------------------------------------- CHN conventions

double MBondBase::AccruedDaysCHN() { return bond().AccruedDaysCHN(); }

// The core bond prices in the units of its face; these methods answer per 100 of face whatever the
// face, so that a price read here and given back (a yield from a price) meets the same bond.
double MBondBase::per100() const {
    // With a face of 1000 the factor is 100 / 1000 = 0.1, so a core price of 985 is reported as
    // 98.5; with a face of 100 it is 1 and changes nothing.
    const double F = bond().m_faceValue;
    // Written as a negated comparison so that a NaN face is refused too; F <= 0.0 would let it
    // through, as comparisons with NaN are false.
    if (!(F > 0.0))
        throw std::invalid_argument(std::string(m_className) + ": faceValue must be above 0 for a price per 100, got " +
                                    std::to_string(F));
    return 100.0 / F;
}

// On its maturity day the bond pays its last coupon and its principal: a flow paid on the
// settlement day is no longer the buyer's (as on a coupon date), so no price or yield is quoted:
// NaN. The core keeps the redemption price for its horizon returns.
bool MBondBase::redeemsToday() const { return bond().m_settlement == bond().m_maturity; }

// Scaled like a price, but without the maturity-day test that the price methods below make.
double MBondBase::AccruedInterestCHN() { return bond().AccruedInterestCHN() * per100(); }
// Shorthand for the clean price with periodic set and a lag of zero days; the face check and the
// NaN on the maturity day come from the method it calls.
double MBondBase::PriceCHN(double yield) { return CleanPriceFromYieldCHN(yield, true, 0); }
double MBondBase::ConvexityCHN(double yield) { return bond().ConvexityCHN(yield); }
double MBondBase::CleanPriceFromYieldCHN(double yield, bool periodic, int lagDays) {
    // The factor is taken before the maturity test, so an unusable face raises its error even on
    // the day the bond redeems, instead of being hidden behind NaN.
    const double k = per100();
    if (redeemsToday()) return kNoQuote;
    return bond().CleanPriceFromYieldCHN(yield, periodic, lagDays) * k;
}
// The core's yield solves already read a price per 100 of face.
double MBondBase::YieldFromDirtyPriceCHN(double dirtyPrice, bool periodic) {
    // Called only for its check of the face; the factor is dropped because the price is already
    // per 100. Multiplying by it here would scale the input twice.
    per100();
    if (redeemsToday()) return kNoQuote;
    return bond().YieldFromDirtyPriceCHN(dirtyPrice, periodic);
}
double MBondBase::YieldFromCleanPriceCHN(double cleanPrice, bool periodic) {
    per100();
    if (redeemsToday()) return kNoQuote;
    return bond().YieldFromCleanPriceCHN(cleanPrice, periodic);
}
double MBondBase::DirtyPriceFromYieldCHN(double yield, bool periodic) {
    // Same order as in the clean price: face error first, then NaN on the maturity day, then the
    // scaled core price.
    const double k = per100();
    if (redeemsToday()) return kNoQuote;
    return bond().dirtyPriceFromYieldCHN(yield, periodic, 0, true) * k;
}
// Both durations are passed on as the core gives them, with no factor for the face and no test for
// the maturity day.
double MBondBase::DurationCHN(double yield) { return bond().DurationCHN(yield); }
double MBondBase::MDurationCHN(double yield) { return bond().MDurationCHN(yield); }
// A price change is an amount of money, so it is scaled like the prices. On the maturity day it is
// 0.0 and not NaN: with the redemption due that day, no price is left to move with the yield.
double MBondBase::PVBPCHN(double yield) {
    const double k = per100();
    if (redeemsToday()) return 0.0;
    return bond().PVBPCHN(yield) * k;
}

// ---------------------------------------------------------------- terms and dates

double MBondBase::CouponRate() { return bond().m_coupon; }

const char* MBondBase::CouponType() {
    // The texts mean, in order, principal and interest paid in one sum at the end, issued at a
    // discount, and coupon-paying. The last is the default, so a type other than BULLET or
    // DISCOUNT is reported as coupon-paying.
    switch (bond().CouponType()) {
    case BULLET:
        return text2k("一次性还本付息");
    case DISCOUNT:
        return text2k("贴现");
    default:
        return text2k("付息式");
    }
}

// The reference date reported to Python is the bond's settlement date.
const char* MBondBase::GetRefDate() { return text2k(bond().m_settlement.ToISOString()); }
const char* MBondBase::MaturityDate() { return text2k(bond().m_maturity.ToISOString()); }
const char* MBondBase::PreviousCouponDate() { return text2k(bond().PreviousCouponDate().ToISOString()); }
const char* MBondBase::NextCouponDate() { return text2k(bond().NextCouponDate(1).ToISOString()); }

double MBondBase::ActualPaidInterest(const std::string& startDate, const std::string& endDate) {
    // Fetching the bond before parsing the dates means an empty wrapper reports that it holds no
    // bond, even when the date texts are bad as well. The other methods with dates keep this
    // order.
    FixedRateBond& b = bond();
    const Date start(startDate);
    const Date end(endDate);
    return b.ActualPaidInterest(start, end);
}

double MBondBase::TimeToMaturity() {
    FixedRateBond& b = bond();
    // Years are counted with the bond's own day counter, from settlement and not from today, so
    // the figure depends on the convention the bond was built with.
    return b.m_dayCounter.YearFraction(b.m_settlement, b.m_maturity);
}

const char* MBondBase::PaymentDates() {
    const Schedule payments = bond().PaymentDates();
    return text2k(StaticParse::vecDateToJson(payments.Dates()));
}

const char* MBondBase::Payments() {
    const double k = per100();
    // The amounts are scaled in a local copy, leaving the bond untouched. On a face of 1000 a flow
    // of 25 becomes 25 * 0.1 = 2.5 in the text.
    std::vector<double> amounts = bond().Payments();
    for (double& amount : amounts)
        amount *= k;
    return text2k(StaticParse::vecDoubleToJson(amounts));
}

// ---------------------------------------------------------------- amortised cost

namespace {
// Shared by the five methods below, each of which returns one field of the result. The schedule is
// computed afresh on every call, so reading all five figures for the same dates and price runs it
// five times.
AmortizationResult amortised(const FixedRateBond& bond, const std::string& startDate, const std::string& endDate,
                             double price) {
    const Date start(startDate);
    const Date end(endDate);
    return bond.AmortizedCostSchedule(start, end, price);
}
} // namespace

double MBondBase::AmCost(const std::string& startDate, const std::string& endDate, double price) {
    return amortised(bond(), startDate, endDate, price).amortizedCost;
}
// Returns the schedule's interestIncome, while AmAccuredIncome returns couponAccrual; the two are
// separate fields, so do not swap them.
double MBondBase::AmERInstIncome(const std::string& startDate, const std::string& endDate, double price) {
    return amortised(bond(), startDate, endDate, price).interestIncome;
}
double MBondBase::AmAccuredIncome(const std::string& startDate, const std::string& endDate, double price) {
    return amortised(bond(), startDate, endDate, price).couponAccrual;
}
double MBondBase::AmCashflow(const std::string& startDate, const std::string& endDate, double price) {
    return amortised(bond(), startDate, endDate, price).cashFlow;
}
double MBondBase::AmEIR(const std::string& startDate, const std::string& endDate, double price) {
    return amortised(bond(), startDate, endDate, price).eir;
}

// ---------------------------------------------------------------- pricing and risk on curves

double MBondBase::FairValue(MYieldCurve* curve, bool parametric) {
    // Called only so that a wrapper without a bond is reported before a null curve. The object is
    // then turned into its handle, so both overloads share one set of checks, and the parametric
    // flag demands a ParametricCurve here as well.
    bond();
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    return FairValue(curve->getHandler(), parametric);
}

double MBondBase::FairValue(void* curve, bool parametric) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> held = checkedCurve(curve, parametric, where("FairValue"), "curve");
    // Returned as the core computes it, without the factor that Price applies.
    return b.FairValue(*held);
}

double MBondBase::Price(MYieldCurve* curve, bool parametric) {
    bond();
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    return Price(curve->getHandler(), parametric);
}

double MBondBase::Price(void* curve, bool parametric) {
    FixedRateBond& b = bond();
    // Errors come in a fixed order: the curve first, then the face. NaN is therefore returned only
    // when both were acceptable and the bond redeems on its settlement day.
    const boost::shared_ptr<YieldCurve> held = checkedCurve(curve, parametric, where("Price"), "curve");
    const double k = per100();
    if (redeemsToday()) return kNoQuote;
    return b.Price(*held) * k;
}

// The last parameter is unnamed because it has no effect here: the curve is taken straight from
// the object and not looked up by handle.
double MBondBase::ForwardPrice(double yield, const std::string& forwardDate, MYieldCurve* discountCurve, bool) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> held =
        heldCurve(discountCurve, "MYieldCurve pointer is null", where("ForwardPrice"), "discountCurve");
    const Date forward(forwardDate);
    return b.ForwardPrice(yield, forward, *held);
}

double MBondBase::ForwardPrice(double yield, const std::string& forwardDate, void* discountCurve, bool parametric) {
    FixedRateBond& b = bond();
    // A null handle is reported before the date is parsed, and a bad date before a handle of the
    // wrong type, since the registry check comes last.
    if (discountCurve == nullptr) throw std::invalid_argument(where("ForwardPrice") + ": discountCurve is null");
    const Date forward(forwardDate);
    const boost::shared_ptr<YieldCurve> held =
        checkedCurve(discountCurve, parametric, where("ForwardPrice"), "discountCurve");
    return b.ForwardPrice(yield, forward, *held);
}

double MBondBase::GSpread(double yield, MYieldCurve* curve, bool parametric) {
    // Same pattern as FairValue: test the bond, test the object, then continue through the handle
    // overload.
    bond();
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    return GSpread(yield, curve->getHandler(), parametric);
}

double MBondBase::GSpread(double yield, void* curve, bool parametric) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> held = checkedCurve(curve, parametric, where("GSpread"), "curve");
    return b.GSpread(yield, *held);
}

double MBondBase::ZSpread(double yield, MYieldCurve* curve, bool parametric) {
    // As in GSpread, the bond is tested ahead of the curve pointer, and the flag travels on to the
    // handle overload.
    bond();
    if (curve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    return ZSpread(yield, curve->getHandler(), parametric);
}

double MBondBase::ZSpread(double yield, void* curve, bool parametric) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> held = checkedCurve(curve, parametric, where("ZSpread"), "curve");
    return b.ZSpread(yield, *held);
}

// heldCurve is used here and not bondCurveOf, so whatever YieldCurve the object holds is accepted;
// only the return-contribution methods insist on a BondCurve. The final flag is ignored, and the
// durations come back as one JSON text.
const char* MBondBase::KeyRateDuration(MBondCurve* bondCurve, const char* keyTenors, bool mode, bool) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> held =
        heldCurve(bondCurve, "MBondCurve pointer is null", where("KeyRateDuration"), "bondCurve");
    const std::vector<Period> tenors = keyTenorsOf(keyTenors);
    return text2k(StaticParse::vecDoubleToJson(b.KeyRateDuration(*held, tenors, mode)));
}

const char* MBondBase::KeyRateDuration(void* bondCurve, const char* keyTenors, bool mode, bool parametric) {
    FixedRateBond& b = bond();
    // Tested up front so that a null curve is reported before the tenor text is read; checkedCurve
    // would otherwise refuse it only afterwards, with the same message.
    if (bondCurve == nullptr) throw std::invalid_argument(where("KeyRateDuration") + ": bondCurve is null");
    const std::vector<Period> tenors = keyTenorsOf(keyTenors);
    const boost::shared_ptr<YieldCurve> held = checkedCurve(bondCurve, parametric, where("KeyRateDuration"), "bondCurve");
    return text2k(StaticParse::vecDoubleToJson(b.KeyRateDuration(*held, tenors, mode)));
}

// Takes the curve from the object and ignores the final flag; scale goes to the core unchanged.
const char* MBondBase::FrtbGirrDeltas(MBondCurve* bondCurve, double scale, bool) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> held =
        heldCurve(bondCurve, "MBondCurve pointer is null", where("FrtbGirrDeltas"), "bondCurve");
    return text2k(StaticParse::vecDoubleToJson(b.FrtbGirrDeltas(*held, scale)));
}

const char* MBondBase::FrtbGirrDeltas(void* bondCurve, double scale, bool parametric) {
    FixedRateBond& b = bond();
    // No separate null test is needed, as checkedCurve makes it first and nothing else is parsed
    // before it.
    const boost::shared_ptr<YieldCurve> held = checkedCurve(bondCurve, parametric, where("FrtbGirrDeltas"), "bondCurve");
    return text2k(StaticParse::vecDoubleToJson(b.FrtbGirrDeltas(*held, scale)));
}

double MBondBase::FrtbGirrCurvature(MBondCurve* bondCurve, bool mode, double scale, bool) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> held =
        heldCurve(bondCurve, "MBondCurve pointer is null", where("FrtbGirrCurvature"), "bondCurve");
    return b.FrtbGirrCurvature(*held, mode, scale);
}

// Differs from the overload above in how the curve is found: the handle is checked in the registry
// and the parametric flag counts.
double MBondBase::FrtbGirrCurvature(void* bondCurve, bool mode, double scale, bool parametric) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> held =
        checkedCurve(bondCurve, parametric, where("FrtbGirrCurvature"), "bondCurve");
    return b.FrtbGirrCurvature(*held, mode, scale);
}

double MBondBase::FrtbFxDelta(double yield, double fxRate) {
    FixedRateBond& b = bond();
    return b.dirtyPriceFromYieldCHN(yield, true, 0, true) * b.m_faceValue * fxRate;
}

// ---------------------------------------------------------------- return contribution

double MBondBase::RCConvergence(double yield, const std::string& horizon) {
    FixedRateBond& b = bond();
    const Date date(horizon);
    return b.RCConvergence(yield, date);
}

// The curve is checked before the horizon is parsed, so a wrong curve is reported ahead of a bad
// date.
double MBondBase::RCConvergence(MBondCurve* bondCurve, const std::string& horizon) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> curve = bondCurveOf(bondCurve, where("RCConvergence"), "bondCurve");
    const Date date(horizon);
    return b.RCConvergence(*curve, date);
}

double MBondBase::RCConvergence(void* bondCurve, const std::string& horizon) {
    FixedRateBond& b = bond();
    // bondCurveFromHandle has no null case of its own, so null is refused here with a message that
    // says so.
    if (bondCurve == nullptr) throw std::invalid_argument(where("RCConvergence") + ": bondCurve is null");
    const boost::shared_ptr<YieldCurve> curve = bondCurveFromHandle(bondCurve, where("RCConvergence"), "bondCurve");
    const Date date(horizon);
    return b.RCConvergence(*curve, date);
}

double MBondBase::RCMarketMove(double yield0, double yield1, const std::string& horizon) {
    FixedRateBond& b = bond();
    const Date date(horizon);
    return b.RCMarketMove(yield0, yield1, date);
}

double MBondBase::RCMarketMove(MBondCurve* bondCurve, MBondCurve* movedBondCurve, const std::string& horizon) {
    FixedRateBond& b = bond();
    // Both pointers are tested before either is resolved, so a null second curve is reported even
    // when the first one has the wrong type.
    if (bondCurve == nullptr || movedBondCurve == nullptr) throw std::invalid_argument("MBondCurve pointer is null");
    const boost::shared_ptr<YieldCurve> curve = bondCurveOf(bondCurve, where("RCMarketMove"), "bondCurve");
    const boost::shared_ptr<YieldCurve> moved = bondCurveOf(movedBondCurve, where("RCMarketMove"), "movedBondCurve");
    const Date date(horizon);
    return b.RCMarketMove(*curve, *moved, date);
}

double MBondBase::RCMarketMove(void* bondCurve, void* movedBondCurve, const std::string& horizon) {
    FixedRateBond& b = bond();
    // One message covers both handles and does not say which was null; type errors further down do
    // name the argument.
    if (bondCurve == nullptr || movedBondCurve == nullptr)
        throw std::invalid_argument(where("RCMarketMove") + ": bondCurve or movedBondCurve is null");
    const boost::shared_ptr<YieldCurve> curve = bondCurveFromHandle(bondCurve, where("RCMarketMove"), "bondCurve");
    const boost::shared_ptr<YieldCurve> moved =
        bondCurveFromHandle(movedBondCurve, where("RCMarketMove"), "movedBondCurve");
    const Date date(horizon);
    return b.RCMarketMove(*curve, *moved, date);
}

double MBondBase::RCPaidInterest(const std::string& horizon) {
    FixedRateBond& b = bond();
    const Date date(horizon);
    return b.RCPaidInterest(date);
}

double MBondBase::RCReinvestReturn(const std::string& horizon, double rate) {
    FixedRateBond& b = bond();
    const Date date(horizon);
    // The core takes its arguments in the same order as this method, date first and rate second.
    return b.RCReinvestReturn(date, rate);
}

double MBondBase::RCRiddingReturn(MBondCurve* bondCurve, MBondCurve* movedBondCurve, const std::string& horizon) {
    FixedRateBond& b = bond();
    if (bondCurve == nullptr || movedBondCurve == nullptr) throw std::invalid_argument("MBondCurve pointer is null");
    const boost::shared_ptr<YieldCurve> curve = bondCurveOf(bondCurve, where("RCRiddingReturn"), "bondCurve");
    const boost::shared_ptr<YieldCurve> moved =
        bondCurveOf(movedBondCurve, where("RCRiddingReturn"), "movedBondCurve");
    const Date date(horizon);
    // The core wants the moved curve as a BondCurve, while the first goes in as held. The cast
    // cannot fail, because bondCurveOf has already proved the type.
    return b.RCRiddingReturn(*curve, bondBaseAsBondCurve(moved), date);
}

double MBondBase::RCRiddingReturn(void* bondCurve, void* movedBondCurve, const std::string& horizon) {
    FixedRateBond& b = bond();
    if (bondCurve == nullptr || movedBondCurve == nullptr)
        throw std::invalid_argument(where("RCRiddingReturn") + ": bondCurve or movedBondCurve is null");
    const boost::shared_ptr<YieldCurve> curve = bondCurveFromHandle(bondCurve, where("RCRiddingReturn"), "bondCurve");
    const boost::shared_ptr<YieldCurve> moved =
        bondCurveFromHandle(movedBondCurve, where("RCRiddingReturn"), "movedBondCurve");
    const Date date(horizon);
    // The handle route ends in the same core call; bondCurveFromHandle has made the type test that
    // the cast relies on.
    return b.RCRiddingReturn(*curve, bondBaseAsBondCurve(moved), date);
}

double MBondBase::RCRolldown(double yield0, double yield1, const std::string& horizon) {
    FixedRateBond& b = bond();
    const Date date(horizon);
    return b.RCRolldown(yield0, yield1, date);
}

double MBondBase::RCRolldown(MBondCurve* bondCurve, const std::string& horizon) {
    FixedRateBond& b = bond();
    const boost::shared_ptr<YieldCurve> curve = bondCurveOf(bondCurve, where("RCRolldown"), "bondCurve");
    const Date date(horizon);
    // Unlike RCConvergence, which passes its curve on as held, this core call takes a BondCurve;
    // the check two lines up makes the cast valid.
    return b.RCRolldown(bondBaseAsBondCurve(curve), date);
}

double MBondBase::RCRolldown(void* bondCurve, const std::string& horizon) {
    FixedRateBond& b = bond();
    if (bondCurve == nullptr) throw std::invalid_argument(where("RCRolldown") + ": bondCurve is null");
    // The local shared pointer must outlive the core call, since the BondCurve reference made from
    // it below owns nothing.
    const boost::shared_ptr<YieldCurve> curve = bondCurveFromHandle(bondCurve, where("RCRolldown"), "bondCurve");
    const Date date(horizon);
    return b.RCRolldown(bondBaseAsBondCurve(curve), date);
}

} // namespace kez
