#include "options/MFXForwards.hpp"

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/instruments/FXForward.hpp"
#include "kez/options/AdjustmentTable.hpp"
#include "kez/options/FXForward.hpp"
#include "kez/options/FXForward2.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "fxvol/MFXCurves2.hpp"
#include "options/HeldProduct.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"
#include "time/kezTime.hpp"

KEZ_TYPE_NAME(kez::FXForward, "class kez::FXForward")
KEZ_TYPE_NAME(kez::FXForward2, "class kez::FXForward2")
KEZ_TYPE_NAME(kez::AdjustmentTable, "struct kez::AdjustmentTable")

namespace kez {

namespace {

using bindinghelpers::dashed;
using bindinghelpers::slashed;

using fxvolargs::need;

using fxvolargs::dateArg;

// A copy of the calendar behind a handle recorded as Calendar; None gives an empty calendar when
// allowed, else ValueError.
Calendar fxForwardsCalendarArg(void* handle, const char* cls, const char* function, bool noneAllowed) {
    if (handle == nullptr) {
        if (noneAllowed) return Calendar();
        throw std::invalid_argument(std::string(cls) + ": calendar is None");
    }
    requireRecorded(handle, typeid(Calendar), function, std::string(cls) + ": calendar type error! Expected Calendar*");
    return Calendar(*cloneCalendarFromHandle(handle, function));
}

// A copy of the curve behind a handle recorded as YieldCurve; None gives an empty curve.
YieldCurve curveArg(void* handle, const char* function, const char* name) {
    if (handle == nullptr) return YieldCurve();
    const std::string where = std::string(function) + " (" + name + ")";
    return YieldCurve(*curveFromHandle(handle, where.c_str(), false));
}

std::string pairArg(const char* text, const char* cls) { return need(text, cls, "currencyPair"); }

} // namespace

// --- MFXForward

MFXForward::MFXForward() = default;

MFXForward::MFXForward(double strike, double spot, double accRate, double undRate, double marketForward,
                       double timeToExpiry, double timeToDelivery, int forwardType, int buySell, double faceValue)
    : m_instance(new FXForward(strike, spot, accRate, undRate, marketForward, timeToExpiry, timeToDelivery,
                               forwardType, buySell, faceValue)) {}

MFXForward::MFXForward(double strike, double spot, double accRate, double undRate, double marketForward,
                       const char* referenceDate, const char* expiryDate, const char* settlementDate, void* calendar,
                       int dayCount, int forwardType, int buySell, double faceValue) {
    const Calendar cal = fxForwardsCalendarArg(calendar, "MFXForward", "MFXForward::MFXForward", false);
    const DayCounter counter(dayCount);
    const Date settlement = dateArg(settlementDate, "MFXForward", "settlementDate");
    const Date expiry = dateArg(expiryDate, "MFXForward", "expiryDate");
    const Date reference = dateArg(referenceDate, "MFXForward", "referenceDate");
    m_instance.reset(new FXForward(strike, spot, accRate, undRate, marketForward, reference, expiry, settlement, cal,
                                   counter, forwardType, buySell, faceValue));
}

MFXForward::MFXForward(const char* referenceDate, const char* spotDate, const char* expiryDate,
                       const char* settlementDate, double strike, double spot, double accRate, double undRate,
                       double marketForward, int dayCount, int buySell, double faceValue, int forwardMode,
                       const char* currencyPair) {
    const DayCounter counter(dayCount);
    const Date settlement = dateArg(settlementDate, "MFXForward", "settlementDate");
    const Date expiry = dateArg(expiryDate, "MFXForward", "expiryDate");
    const Date spotDay = dateArg(spotDate, "MFXForward", "spotDate");
    const Date reference = dateArg(referenceDate, "MFXForward", "referenceDate");
    m_instance.reset(new FXForward(reference, spotDay, expiry, settlement, strike, spot, accRate, undRate,
                                   marketForward, counter, buySell, faceValue, forwardMode,
                                   pairArg(currencyPair, "MFXForward")));
}

MFXForward::~MFXForward() = default;

const FXForward& MFXForward::held(const char* method) const {
    return wrappers::held(m_instance, "MFXForward", method, "the object holds no forward");
}

double MFXForward::Price(bool scaled) { return held("Price").Price(scaled); }
// The stored forward type decides; the integer is accepted and not read.
double MFXForward::Price(int, bool scaled) { return held("Price").Price(scaled); }
double MFXForward::PV(bool scaled) { return held("PV").PV(scaled); }
double MFXForward::MarketValue(bool scaled) { return held("MarketValue").MarketValue(scaled); }
double MFXForward::PnL(bool scaled, double premium) { return held("PnL").PnL(scaled, premium); }
double MFXForward::DiscMarketValue(bool scaled) { return held("DiscMarketValue").DiscMarketValue(scaled); }
double MFXForward::DiscPnL(bool scaled, double premium) { return held("DiscPnL").DiscPnL(scaled, premium); }
double MFXForward::Delta(bool inSpot, bool scaled) { return held("Delta").Delta(inSpot, scaled); }
double MFXForward::ForwardDelta(bool inSpot, bool scaled) { return held("ForwardDelta").ForwardDelta(inSpot, scaled); }
double MFXForward::Phi(bool inSpot, bool scaled) { return held("Phi").Phi(inSpot, scaled); }
double MFXForward::Rho(bool inSpot, bool scaled) { return held("Rho").Rho(inSpot, scaled); }
double MFXForward::Gamma(bool, bool) { return held("Gamma"), 0.0; }
double MFXForward::Theta(bool, bool) { return held("Theta"), 0.0; }
double MFXForward::Vega(bool, bool) { return held("Vega"), 0.0; }
double MFXForward::Vanna(bool, bool) { return held("Vanna"), 0.0; }
double MFXForward::Volga(bool, bool) { return held("Volga"), 0.0; }

const char* MFXForward::Payoff(const char* date) { return Payoff(date, "[]"); }

const char* MFXForward::Payoff(const char* date, const char* spots) {
    const FXForward& f = held("Payoff");
    std::vector<double> levels = fxvolargs::numbers(spots, "MFXForward", "spots");
    const Date day = dateArg(date, "MFXForward", "date");
    return GlobHandler::instance().fillStr2k(StaticParse::matrixToJson(f.Payoff(day, std::move(levels))));
}

double MFXForward::GetAccRate() { return held("GetAccRate").GetAccRate(); }
double MFXForward::GetUndRate() { return held("GetUndRate").GetUndRate(); }
double MFXForward::GetSpot() { return held("GetSpot").GetSpot(); }
double MFXForward::GetStrike() { return held("GetStrike").GetStrike(); }
double MFXForward::GetForward() { return held("GetForward").GetForward(); }
double MFXForward::GetFaceValue() { return held("GetFaceValue").GetFaceValue(); }
int MFXForward::GetBuySell() { return held("GetBuySell").GetBuySell(); }
double MFXForward::GetTimeToExpiry() { return held("GetTimeToExpiry").GetTimeToExpiry(); }
double MFXForward::GetTimeToDelivery() { return held("GetTimeToDelivery").GetTimeToDelivery(); }
const char* MFXForward::GetReferenceDate() { return dashed(held("GetReferenceDate").GetReferenceDate()); }
const char* MFXForward::GetExpiryDate() { return dashed(held("GetExpiryDate").GetExpiryDate()); }
const char* MFXForward::GetSettlementDate() { return dashed(held("GetSettlementDate").GetSettlementDate()); }
const char* MFXForward::GetSpotDate() { return dashed(held("GetSpotDate").SpotDate()); }
void* MFXForward::GetCalendar() { return nullptr; }
void* MFXForward::getHandler() { return handOutTracked<FXForward>(m_registration, m_instance.get()); }
void MFXForward::Dispose() {
    m_registration.reset();
    m_instance.reset();
}

// --- MFXForward2

MFXForward2::MFXForward2() = default;

MFXForward2::MFXForward2(double strike, void* fxForwardPointsCurve2, void* discountCurve, const char* deliveryDate,
                         int buySell, double faceValue, int quoteSide) {
    static const char* const kWhere = "MFXForward2::MFXForward2";
    requireRecorded(fxForwardPointsCurve2, typeid(FXForwardPointsCurve2), kWhere,
                    "MFXForward2: fxForwardPointsCurve2 type error! Expected FXForwardPointsCurve2*");
    requireRecorded(discountCurve, typeid(YieldCurve), kWhere, "MFXForward2: discountCurve type error! Expected YieldCurve*");
    const Date delivery = dateArg(deliveryDate, "MFXForward2", "deliveryDate");
    const boost::shared_ptr<YieldCurve> discount =
        curveFromHandle(discountCurve, "MFXForward2::MFXForward2 (discountCurve)", false);
    const boost::shared_ptr<FXForwardPointsCurve2> points =
        points2FromHandle(fxForwardPointsCurve2, "MFXForward2::MFXForward2 (fxForwardPointsCurve2)");
    m_instance.reset(new FXForward2(strike, *points, *discount, delivery, buySell, faceValue, quoteSide));
}

MFXForward2::~MFXForward2() = default;

const FXForward2& MFXForward2::held(const char* method) const {
    return wrappers::held(m_instance, "MFXForward2", method, "the object holds no forward");
}

double MFXForward2::MarketValue(bool scaled) { return held("MarketValue").MarketValue(scaled); }
double MFXForward2::PV(bool scaled) { return held("PV").PV(scaled); }
double MFXForward2::Price(bool scaled) { return held("Price").Price(scaled); }
double MFXForward2::Delta(bool inSpot, bool scaled) { return held("Delta").Delta(inSpot, scaled); }
double MFXForward2::ForwardDelta(bool, bool) { return held("ForwardDelta"), 0.0; }
double MFXForward2::Gamma(bool, bool) { return held("Gamma"), 0.0; }
double MFXForward2::Rho(bool, bool) { return held("Rho"), 0.0; }
double MFXForward2::Theta(bool, bool) { return held("Theta"), 0.0; }
double MFXForward2::Vega(bool, bool) { return held("Vega"), 0.0; }
double MFXForward2::Vanna(bool, bool) { return held("Vanna"), 0.0; }
double MFXForward2::Volga(bool, bool) { return held("Volga"), 0.0; }
double MFXForward2::GetForward(const char* side) { return held("GetForward").Forward(need(side, "MFXForward2", "side")); }
void* MFXForward2::getHandler() { return handOutTracked<FXForward2>(m_registration, m_instance.get()); }
void MFXForward2::Dispose() {
    m_registration.reset();
    m_instance.reset();
}

// --- EMFXForward

EMFXForward::EMFXForward() = default;

EMFXForward::EMFXForward(double spot, double forwardPoints, double strike, const char* referenceDate,
                         const char* deliveryDate, int buySell, double faceValue, void* calendar, int dayCount,
                         double domesticRate, double foreignRate, const char* currencyPair) {
    const Date reference = dateArg(referenceDate, "EMFXForward", "referenceDate");
    const Date delivery = dateArg(deliveryDate, "EMFXForward", "deliveryDate");
    const Calendar cal = fxForwardsCalendarArg(calendar, "EMFXForward", "Experimental::EMFXForward::EMFXForward", true);
    const DayCounter counter(dayCount);
    m_instance.reset(new Experimental::FXForward(spot, forwardPoints, strike, reference, delivery, buySell, faceValue,
                                                 cal, counter, domesticRate, foreignRate,
                                                 pairArg(currencyPair, "EMFXForward")));
}

EMFXForward::EMFXForward(void* fxForwardPointsCurve, double strike, const char* referenceDate,
                         const char* deliveryDate, int buySell, double faceValue, void* calendar, int dayCount,
                         void* domesticCurve, void* foreignCurve, const char* currencyPair) {
    static const char* const kWhere = "Experimental::EMFXForward::EMFXForward";
    if (!recordedAs(fxForwardPointsCurve, typeid(FXForwardPointsCurve)))
        KEZ_FAIL_IN(kWhere, "EMFXForward: fxForwardPointsCurve type error! Expected FXForwardPointsCurve*");
    const boost::shared_ptr<FXForwardPointsCurve> points =
        pointsFromHandle(fxForwardPointsCurve, "EMFXForward::EMFXForward (fxForwardPointsCurve)", false);
    const Date reference = dateArg(referenceDate, "EMFXForward", "referenceDate");
    const Date delivery = dateArg(deliveryDate, "EMFXForward", "deliveryDate");
    const Calendar cal = fxForwardsCalendarArg(calendar, "EMFXForward", kWhere, true);
    const YieldCurve domestic = curveArg(domesticCurve, kWhere, "domesticCurve");
    const YieldCurve foreign = curveArg(foreignCurve, kWhere, "foreignCurve");
    const DayCounter counter(dayCount);
    m_instance.reset(new Experimental::FXForward(*points, strike, reference, delivery, buySell, faceValue, cal, counter,
                                                 domestic, foreign, pairArg(currencyPair, "EMFXForward")));
}

EMFXForward::EMFXForward(const char* referenceDate, const char* deliveryDate, void* fxForwardPointsCurve2,
                         double strike, int buySell, double faceValue, void* calendar, int dayCount,
                         void* domesticCurve, void* foreignCurve, const char* currencyPair) {
    static const char* const kWhere = "Experimental::EMFXForward::EMFXForward";
    if (!recordedAs(fxForwardPointsCurve2, typeid(FXForwardPointsCurve2)))
        KEZ_FAIL_IN(kWhere, "EMFXForward: fxForwardPointsCurve2 type error! Expected FXForwardPointsCurve2*");
    const boost::shared_ptr<FXForwardPointsCurve2> points =
        points2FromHandle(fxForwardPointsCurve2, "EMFXForward::EMFXForward (fxForwardPointsCurve2)");
    const Date reference = dateArg(referenceDate, "EMFXForward", "referenceDate");
    const Date delivery = dateArg(deliveryDate, "EMFXForward", "deliveryDate");
    const Calendar cal = fxForwardsCalendarArg(calendar, "EMFXForward", kWhere, true);
    const YieldCurve domestic = curveArg(domesticCurve, kWhere, "domesticCurve");
    const YieldCurve foreign = curveArg(foreignCurve, kWhere, "foreignCurve");
    const DayCounter counter(dayCount);
    m_instance.reset(new Experimental::FXForward(*points, strike, reference, delivery, buySell, faceValue, cal, counter,
                                                 domestic, foreign, pairArg(currencyPair, "EMFXForward")));
}

namespace {

template <class M>
void* handleOfObject(M* object, const char* nullText) {
    if (object == nullptr) return nullptr;
    void* handle = object->getHandler();
    if (handle == nullptr) throw std::invalid_argument(nullText);
    return handle;
}

} // namespace

EMFXForward::EMFXForward(MFXForwardPointsCurve* fxForwardPointsCurve, double strike, const char* referenceDate,
                         const char* deliveryDate, int buySell, double faceValue, void* calendar, int dayCount,
                         void* domesticCurve, void* foreignCurve, const char* currencyPair)
    : EMFXForward(handleOfObject(fxForwardPointsCurve, "MFXForwardPointsCurve getHandler() returned null"), strike,
                  referenceDate, deliveryDate, buySell, faceValue, calendar, dayCount, domesticCurve, foreignCurve,
                  currencyPair) {}

EMFXForward::EMFXForward(const char* referenceDate, const char* deliveryDate,
                         MFXForwardPointsCurve2* fxForwardPointsCurve2, double strike, int buySell, double faceValue,
                         void* calendar, int dayCount, void* domesticCurve, void* foreignCurve,
                         const char* currencyPair)
    : EMFXForward(referenceDate, deliveryDate,
                  handleOfObject(fxForwardPointsCurve2, "MFXForwardPointsCurve2 getHandler() returned null"), strike,
                  buySell, faceValue, calendar, dayCount, domesticCurve, foreignCurve, currencyPair) {}

EMFXForward::~EMFXForward() = default;

const Experimental::FXForward& EMFXForward::held(const char* method) const {
    return wrappers::held(m_instance, "EMFXForward", method, "the object holds no forward");
}

double EMFXForward::Price(bool scaled) { return held("Price").Price(scaled); }
double EMFXForward::MarketValue(bool scaled) { return held("MarketValue").MarketValue(scaled); }
double EMFXForward::DiscMarketValue(bool scaled) { return held("DiscMarketValue").DiscMarketValue(scaled); }
double EMFXForward::PV(bool scaled) { return held("PV").PV(scaled); }
double EMFXForward::PnL(bool scaled, double premium) { return held("PnL").PnL(scaled, premium); }
double EMFXForward::DiscPnL(bool scaled, double premium) { return held("DiscPnL").DiscPnL(scaled, premium); }
double EMFXForward::Delta(bool a, bool b) { return held("Delta").Delta(a, b); }
double EMFXForward::ForwardDelta(bool a, bool b) { return held("ForwardDelta").ForwardDelta(a, b); }
double EMFXForward::Gamma(bool a, bool b) { return held("Gamma").Gamma(a, b); }
double EMFXForward::Vega(bool a, bool b) { return held("Vega").Vega(a, b); }
double EMFXForward::Theta(bool a, bool b) { return held("Theta").Theta(a, b); }
double EMFXForward::Rho(bool a, bool b) { return held("Rho").Rho(a, b); }
double EMFXForward::Vanna(bool a, bool b) { return held("Vanna").Vanna(a, b); }
double EMFXForward::Volga(bool a, bool b) { return held("Volga").Volga(a, b); }
double EMFXForward::GetSpot() { return held("GetSpot").GetSpot(); }
double EMFXForward::GetStrike() { return held("GetStrike").GetStrike(); }
double EMFXForward::GetForward() { return held("GetForward").GetForward(); }
double EMFXForward::GetDomesticRate() { return held("GetDomesticRate").GetDomesticRate(); }
double EMFXForward::GetForeignRate() { return held("GetForeignRate").GetForeignRate(); }
double EMFXForward::GetFaceValue() { return held("GetFaceValue").GetFaceValue(); }
int EMFXForward::GetBuySell() { return held("GetBuySell").GetBuySell(); }
double EMFXForward::GetTimeToDelivery() { return held("GetTimeToDelivery").GetTimeToDelivery(); }
const char* EMFXForward::GetReferenceDate() { return slashed(held("GetReferenceDate").GetReferenceDate()); }
const char* EMFXForward::GetDeliveryDate() { return slashed(held("GetDeliveryDate").GetDeliveryDate()); }
MCalendar* EMFXForward::GetCalendar() { return new MCalendar(held("GetCalendar").GetCalendar()); }
double EMFXForward::ScaleFactor() {
    return Experimental::FXInstrument::ScaleFactor(held("ScaleFactor").GetCurrencyPair());
}
void EMFXForward::Dispose() { m_instance.reset(); }

// --- MAdjustmentTable

MAdjustmentTable::MAdjustmentTable() : m_instance(new AdjustmentTable()) {}
MAdjustmentTable::~MAdjustmentTable() = default;

int MAdjustmentTable::RowCount(int table) {
    if (table < 0 || table >= static_cast<int>(AdjustmentTable::kTables))
        throw std::out_of_range("MAdjustmentTable::RowCount: table " + std::to_string(table) + " is outside 0 to 5");
    return static_cast<int>(m_instance->RowCount(static_cast<std::size_t>(table)));
}

void* MAdjustmentTable::getHandler() { return handOutTracked<AdjustmentTable>(m_registration, m_instance.get()); }

} // namespace kez
