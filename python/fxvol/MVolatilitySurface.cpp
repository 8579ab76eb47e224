/*
 * Builds a VolatilitySurface engine from date strings, JSON arrays and plain numbers, then answers
 * queries by forwarding to it. The two constructors parse the same dates and quotes and differ in
 * the rates: one takes number arrays, the other copies two yield curves found by handle. The
 * engine sits in m_instance, and the query methods reach it through held(), which throws once
 * Dispose has dropped it. The handle given out by getHandler is tracked in m_registration and must
 * be withdrawn before the engine is destroyed.
 */
#include "fxvol/MVolatilitySurface.hpp"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/FXVolHandles.hpp"

namespace kez {

namespace {

using namespace fxvolargs;

constexpr const char* kVolatilitySurfaceCls = "MVolatilitySurface";

// Parses a JSON array of dates into serial numbers, the form the number-rate constructor passes
// on. A failed parse becomes an exception that names the argument, so a bad expiryDates is told
// apart from a bad deliveryDates.
std::vector<int> serials(const char* text, const char* name) {
    std::vector<int> out;
    if (!StaticParse::parseVecSerialDate(out, need(text, kVolatilitySurfaceCls, name)))
        throw std::invalid_argument(std::string("MVolatilitySurface: ") + name + " is no JSON array of dates");
    return out;
}

std::vector<Date> volatilitySurfaceDateList(const char* text, const char* name) {
    std::vector<Date> out;
    StaticParse::parseVecDate(out, need(text, kVolatilitySurfaceCls, name));
    return out;
}

// The quotes in Python order, each parsed once.
struct VolatilitySurfaceQuotes {
    // The members follow the Python argument order, butterfly then risk reversal for each delta.
    // The engine takes both butterflies first and then both risk reversals, so the constructors
    // reorder them when passing them on.
    std::vector<double> atm, fly25, rr25, fly10, rr10;
};

VolatilitySurfaceQuotes volatilitySurfaceQuotesOf(const char* atmVols, const char* butterfly25,
                                                  const char* riskReversal25, const char* butterfly10,
                                                  const char* riskReversal10) {
    VolatilitySurfaceQuotes q;
    q.atm = numbers(atmVols, kVolatilitySurfaceCls, "atmVols");
    q.fly25 = numbers(butterfly25, kVolatilitySurfaceCls, "butterfly25");
    q.rr25 = numbers(riskReversal25, kVolatilitySurfaceCls, "riskReversal25");
    q.fly10 = numbers(butterfly10, kVolatilitySurfaceCls, "butterfly10");
    q.rr10 = numbers(riskReversal10, kVolatilitySurfaceCls, "riskReversal10");
    return q;
}

} // namespace

MVolatilitySurface::MVolatilitySurface(const char* referenceDate, const char* spotDate, double spot,
                                       int riskReversalSign, bool premiumAdjusted, int interestRateType,
                                       int smileModel, int timeInterpolation, const char* expiryDates,
                                       const char* deliveryDates, const char* atmVols, const char* butterfly25,
                                       const char* riskReversal25, const char* butterfly10,
                                       const char* riskReversal10, const char* domesticRates,
                                       const char* foreignRates) {
    const std::int32_t reference = dateOf(referenceDate, kVolatilitySurfaceCls, "referenceDate").SerialNumber();
    const std::int32_t spotDay = dateOf(spotDate, kVolatilitySurfaceCls, "spotDate").SerialNumber();
    std::vector<int> expiries = serials(expiryDates, "expiryDates");
    std::vector<int> deliveries = serials(deliveryDates, "deliveryDates");
    VolatilitySurfaceQuotes q =
        volatilitySurfaceQuotesOf(atmVols, butterfly25, riskReversal25, butterfly10, riskReversal10);
    std::vector<double> domestic = numbers(domesticRates, kVolatilitySurfaceCls, "domesticRates");
    std::vector<double> foreign = numbers(foreignRates, kVolatilitySurfaceCls, "foreignRates");
    // The count must be read before the engine call below, because q.atm is moved from there and
    // argument evaluation has no fixed order. The ATM quotes alone set it.
    const std::size_t n = q.atm.size();
    // A riskReversalSign of 0 is passed as true and any other value, such as 1 or -1, as false.
    // The three integer vectors get one entry per ATM quote: with three quotes they are 0,0,0 then
    // 1,1,1 then 1,1,1.
    m_instance.reset(new VolatilitySurface(
        reference, spotDay, spot, riskReversalSign == 0, premiumAdjusted, interestRateType, smileModel,
        timeInterpolation, std::vector<std::int32_t>(expiries.begin(), expiries.end()),
        std::vector<std::int32_t>(deliveries.begin(), deliveries.end()), std::move(q.atm), std::move(q.fly25),
        std::move(q.fly10), std::move(q.rr25), std::move(q.rr10), std::move(domestic), std::move(foreign),
        std::vector<std::int32_t>(n, 0), std::vector<std::int32_t>(n, 1), std::vector<std::int32_t>(n, 1), {}, {}, {},
        {}));
}

MVolatilitySurface::MVolatilitySurface(const char* referenceDate, const char* spotDate, double spot,
                                       int riskReversalSign, bool premiumAdjusted, int interestRateType,
                                       int smileModel, int timeInterpolation, const char* expiryDates,
                                       const char* deliveryDates, const char* atmVols, const char* butterfly25,
                                       const char* riskReversal25, const char* butterfly10,
                                       const char* riskReversal10, void* domesticRateCurve, void* foreignRateCurve) {
    // This path keeps Date objects where the other constructor converts to serial numbers, since
    // it calls a different engine constructor.
    const Date reference = dateOf(referenceDate, kVolatilitySurfaceCls, "referenceDate");
    const Date spotDay = dateOf(spotDate, kVolatilitySurfaceCls, "spotDate");
    const std::vector<Date> expiries = volatilitySurfaceDateList(expiryDates, "expiryDates");
    const std::vector<Date> deliveries = volatilitySurfaceDateList(deliveryDates, "deliveryDates");
    const VolatilitySurfaceQuotes q =
        volatilitySurfaceQuotesOf(atmVols, butterfly25, riskReversal25, butterfly10, riskReversal10);
    // Held for the call, so that neither curve can go while the engine copies it.
    const boost::shared_ptr<YieldCurve> foreign =
        curveFromHandle(foreignRateCurve, "MVolatilitySurface::MVolatilitySurface (foreignRateCurve)", false);
    // Resolved after the foreign curve, though the engine takes the domestic one first. An
    // exception over the foreign handle therefore comes before the domestic handle is looked at.
    const boost::shared_ptr<YieldCurve> domestic =
        curveFromHandle(domesticRateCurve, "MVolatilitySurface::MVolatilitySurface (domesticRateCurve)", false);
    const std::size_t n = q.atm.size();
    const std::vector<std::int32_t> zeros(n, 0), ones(n, 1);
    const std::vector<double> none;
    // The curves go in as fresh copies, so the shared pointers above can be released when this
    // constructor ends. The quotes are const here and are passed without moving. The four trailing
    // vectors stay empty, as in the other constructor.
    m_instance.reset(new VolatilitySurface(reference, spotDay, spot, riskReversalSign == 0, premiumAdjusted,
                                           interestRateType, smileModel, timeInterpolation, expiries, deliveries,
                                           q.atm, q.fly25, q.fly10, q.rr25, q.rr10, YieldCurve(*domestic),
                                           YieldCurve(*foreign), zeros, ones, ones, none, none, none, none));
}

MVolatilitySurface::~MVolatilitySurface() { Dispose(); }

// Common entry check for the queries: after Dispose they raise an exception instead of
// dereferencing a null pointer.
const VolatilitySurface& MVolatilitySurface::held() const {
    if (!m_instance) throw std::runtime_error("MVolatilitySurface: null instance");
    return *m_instance;
}

double MVolatilitySurface::GetATMVol(const char* expiryDate) {
    // Checked before the date is parsed, so a disposed surface reports itself as such even when
    // the date is bad too.
    const VolatilitySurface& s = held();
    return s.ATMVolAtDate(dateOf(expiryDate, kVolatilitySurfaceCls, "expiryDate").SerialNumber());
}

double MVolatilitySurface::GetVolatility(double strike, const char* expiryDate, int quoteType) {
    const VolatilitySurface& s = held();
    // The last four engine arguments are fixed here; Python can vary only the strike, the expiry
    // and quoteType, which defaults to 2.
    return s.GetVolatility(strike, dateOf(expiryDate, kVolatilitySurfaceCls, "expiryDate").SerialNumber(), quoteType, 1,
                           1, 2, 0);
}

double MVolatilitySurface::InterpolateRate(const char* date, bool foreign, bool discountFactor) {
    const VolatilitySurface& s = held();
    return s.InterpolateRate(dateOf(date, kVolatilitySurfaceCls, "date").SerialNumber(), foreign, discountFactor);
}

const char* MVolatilitySurface::ViewVolatilities() {
    // The returned pointer comes from the shared GlobHandler instance, so this class neither owns
    // nor frees it.
    return GlobHandler::instance().fillStr2k(StaticParse::matrixToJson(held().ViewVolatilities()));
}

void* MVolatilitySurface::getHandler() {
    // Bypasses held() on purpose of its contract: after Dispose the pointer passed is null and no
    // exception is raised here for it.
    return handOutTracked<VolatilitySurface>(m_registration, m_instance.get());
}

void MVolatilitySurface::Dispose() {
    // The registration goes first, so the handle is withdrawn while the engine still exists. Both
    // resets do nothing on empty members, which lets the destructor call this again after an
    // explicit Dispose.
    m_registration.reset();
    m_instance.reset();
}

} // namespace kez
