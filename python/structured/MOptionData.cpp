/*
 * Builds the core option data from list texts and four curves, and hands it out by handle. The
 * constructor taking curve wrappers only turns them into handles and delegates to the one taking
 * handles, where all parsing and building happens. Dispose ends the handle and then the data, and
 * the destructor runs it too, so the object may be emptied before it is destroyed.
 */
#include "structured/MOptionData.hpp"

#include <boost/shared_ptr.hpp>

#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/structured/OptionData.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "fxvol/MFXCurves2.hpp"

namespace kez {

namespace {

// Tells a missing wrapper from a wrapper without a curve. Without the second check the latter
// would be reported as None by optionDataCurve.
void* optionDataCurveHandle(MYieldCurve* curve, const char* name) {
    if (curve == nullptr) throw std::invalid_argument(std::string("MOptionData: ") + name + " is None");
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument(std::string("MOptionData: ") + name + " holds no curve");
    return handle;
}

// A null handle from the wrapper passes through here and is refused in optionDataCurve2.
void* optionDataCurve2Handle(MYieldCurve2* curve, const char* name) {
    if (curve == nullptr) throw std::invalid_argument(std::string("MOptionData: ") + name + " is None");
    return curve->getHandler();
}

// The text built for the call, such as "MOptionData (riskFreeCurve)", is a temporary that lives
// until the call returns, so its c_str() must not be kept.
boost::shared_ptr<YieldCurve> optionDataCurve(void* handle, const char* name) {
    if (handle == nullptr) throw std::invalid_argument(std::string("MOptionData: ") + name + " is None");
    return curveFromHandle(handle, (std::string("MOptionData (") + name + ")").c_str(), false);
}

boost::shared_ptr<YieldCurve2> optionDataCurve2(void* handle, const char* name) {
    if (handle == nullptr) throw std::invalid_argument(std::string("MOptionData: ") + name + " is None");
    return yieldCurve2FromHandle(handle, (std::string("MOptionData (") + name + ")").c_str());
}

} // namespace

// The handles are fetched before the other constructor starts, so a None curve raises before any
// text is read. C++ leaves the order of these calls open: with two bad curves, either may be
// named.
MOptionData::MOptionData(const char* referenceDate, int setting, double spot, const char* expiryDates,
                         const char* strikes, const char* optionTypes, const char* midPremiums,
                         const char* bidPremiums, const char* askPremiums, MYieldCurve* riskFreeCurve,
                         MYieldCurve* underlyingCurve, MYieldCurve2* riskFreeCurve2, MYieldCurve2* underlyingCurve2,
                         double riskFreeRate, double underlyingRate, int calibrationSetting)
    : MOptionData(referenceDate, setting, spot, expiryDates, strikes, optionTypes, midPremiums, bidPremiums,
                  askPremiums, optionDataCurveHandle(riskFreeCurve, "riskFreeCurve"),
                  optionDataCurveHandle(underlyingCurve, "underlyingCurve"),
                  optionDataCurve2Handle(riskFreeCurve2, "riskFreeCurve2"),
                  optionDataCurve2Handle(underlyingCurve2, "underlyingCurve2"), riskFreeRate, underlyingRate,
                  calibrationSetting) {}

// Curves are resolved before the texts, last parameter first: if both riskFreeCurve and
// underlyingCurve are null, the error names underlyingCurve.
MOptionData::MOptionData(const char* referenceDate, int setting, double spot, const char* expiryDates,
                         const char* strikes, const char* optionTypes, const char* midPremiums,
                         const char* bidPremiums, const char* askPremiums, void* riskFreeCurve,
                         void* underlyingCurve, void* riskFreeCurve2, void* underlyingCurve2, double riskFreeRate,
                         double underlyingRate, int calibrationSetting) {
    const boost::shared_ptr<YieldCurve2> underlying2 = optionDataCurve2(underlyingCurve2, "underlyingCurve2");
    const boost::shared_ptr<YieldCurve2> riskFree2 = optionDataCurve2(riskFreeCurve2, "riskFreeCurve2");
    const boost::shared_ptr<YieldCurve> underlying = optionDataCurve(underlyingCurve, "underlyingCurve");
    const boost::shared_ptr<YieldCurve> riskFree = optionDataCurve(riskFreeCurve, "riskFreeCurve");
    std::vector<double> asks = StaticParse::char2VecDouble(askPremiums);
    std::vector<double> bids = StaticParse::char2VecDouble(bidPremiums);
    std::vector<double> mids = StaticParse::char2VecDouble(midPremiums);
    std::vector<std::int32_t> types;
    for (int type : StaticParse::char2VecCallPutType(optionTypes)) types.push_back(type);
    std::vector<double> strikeList = StaticParse::char2VecDouble(strikes);
    std::vector<Date> expiries = StaticParse::char2VecDate(expiryDates);
    // Must precede the next line, which builds a Date from the pointer.
    if (referenceDate == nullptr) throw std::invalid_argument("MOptionData: referenceDate is None");
    const Date reference(referenceDate);
    // Mids, bids and asks are all lists of doubles, so a changed order would compile and mix up
    // the premiums. The lists are moved from and must not be read afterwards; the shared pointers
    // hold the curves until the constructor returns.
    m_data = std::make_unique<OptionData>(reference, setting, spot, std::move(expiries), std::move(strikeList),
                                          std::move(types), std::move(mids), std::move(bids), std::move(asks),
                                          *riskFree, *underlying, *riskFree2, *underlying2, riskFreeRate,
                                          underlyingRate, calibrationSetting);
}

MOptionData::~MOptionData() { Dispose(); }

// m_data is empty only after Dispose, because a constructor that throws leaves no object to call
// this on.
const char* MOptionData::GetTraceFileName() {
    if (!m_data) KEZ_FAIL_IN("kez::MOptionData::GetTraceFileName", "MOptionData not initialized!");
    return bindinghelpers::text2k(m_data->GetTraceFileName());
}

void* MOptionData::getHandler() { return handOutTracked<OptionData>(m_registration, m_data.get()); }

// The registration goes first so that the handle never names destroyed data. After an explicit
// Dispose the destructor runs this again, so both steps must also work on emptied members.
void MOptionData::Dispose() {
    m_registration.reset();
    m_data.reset();
}

} // namespace kez
