#include "vol/MHestonModel.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/vol/HestonModel.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "fxvol/FXVolHandles.hpp"
#include "fxvol/MFXCurves2.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "fxvol/MFXVolSurface2.hpp"
#include "vol/VolArguments.hpp"

namespace kez {

namespace {

using fxvolargs::dateOf;
using fxvolargs::need;

constexpr const char* kHestonModelCls = "MHestonModel";

// The six quote lists in their Python order: expiries, strikes, types, mid, bid, ask.
struct Lists {
    std::vector<Date> expiries;
    std::vector<double> strikes;
    std::vector<std::int32_t> types;
    std::vector<double> mid;
    std::vector<double> bid;
    std::vector<double> ask;
};

Lists listsOf(const char* expiryDates, const char* list1, const char* callPut, const char* list2, const char* list3,
              const char* list4) {
    Lists l;
    l.expiries = volargs::dates(expiryDates, kHestonModelCls, "expiryDates");
    l.strikes = volargs::numbers(list1, kHestonModelCls, "list1");
    for (int type : volargs::callPut(callPut, kHestonModelCls, "callPut")) l.types.push_back(type);
    l.mid = volargs::numbers(list2, kHestonModelCls, "list2");
    l.bid = volargs::numbers(list3, kHestonModelCls, "list3");
    l.ask = volargs::numbers(list4, kHestonModelCls, "list4");
    return l;
}

struct Report {
    std::string name;
    std::string directory;
};

Report reportOf(const char* reportName, const char* reportDirectory) {
    return Report{need(reportName, kHestonModelCls, "reportName"),
                  need(reportDirectory, kHestonModelCls, "reportDirectory")};
}

// A live bid/ask curve behind the handle: the checked cast's texts for null and mistyped handles,
// then the keeper (a stale handle is refused there).
boost::shared_ptr<YieldCurve2> curve2Of(void* handle, const char* label) {
    checkedCast<YieldCurve2>(handle, TypeSource::Registry, NullHandle::Reject, label, "YieldCurve2");
    return yieldCurve2FromHandle(handle, label);
}

// A bid/ask curve with the one-sided curve of the wrapper on both sides.
YieldCurve2 bothSides(MYieldCurve* curve, const char* role) {
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument(std::string("MYieldCurve") + role + " getHandler() returned null");
    const boost::shared_ptr<YieldCurve> held = curveFromHandle(handle, "MHestonModel::MHestonModel (MYieldCurve)", false);
    return YieldCurve2(*held, *held);
}

void* curve2Handle(MYieldCurve2* curve, const char* role) {
    void* handle = curve->getHandler();
    if (handle == nullptr) throw std::invalid_argument(std::string("MYieldCurve2") + role + " getHandler() returned null");
    return handle;
}

} // namespace

MHestonModel::MHestonModel(double spot, const char* referenceDate, double domesticRate, double foreignRate,
                           const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                           const char* list3, const char* list4, int reportMode, const char* reportName,
                           const char* reportDirectory) {
    const Report r = reportOf(reportName, reportDirectory);
    const Date reference = dateOf(referenceDate, kHestonModelCls, "referenceDate");
    const Lists l = listsOf(expiryDates, list1, callPut, list2, list3, list4);
    m_model = keepHestonModel(new HestonModel(spot, reference, domesticRate, foreignRate, l.expiries, l.strikes,
                                              l.types, l.mid, l.bid, l.ask, reportMode, r.name, r.directory));
}

MHestonModel::MHestonModel(double spot, const char* referenceDate, void* domesticRateCurve, void* foreignRateCurve,
                           const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                           const char* list3, const char* list4, int reportMode, const char* reportName,
                           const char* reportDirectory) {
    const boost::shared_ptr<YieldCurve2> domestic =
        curve2Of(domesticRateCurve, "MHestonModel::MHestonModel (domesticRateCurve)");
    const boost::shared_ptr<YieldCurve2> foreign =
        curve2Of(foreignRateCurve, "MHestonModel::MHestonModel (foreignRateCurve)");
    const Report r = reportOf(reportName, reportDirectory);
    const Date reference = dateOf(referenceDate, kHestonModelCls, "referenceDate");
    const Lists l = listsOf(expiryDates, list1, callPut, list2, list3, list4);
    m_model = keepHestonModel(new HestonModel(spot, reference, *domestic, *foreign, l.expiries, l.strikes, l.types,
                                              l.mid, l.bid, l.ask, reportMode, r.name, r.directory));
}

MHestonModel::MHestonModel(double spot, const char* referenceDate, MYieldCurve2* domesticRateCurve,
                           MYieldCurve2* foreignRateCurve, const char* expiryDates, const char* list1,
                           const char* callPut, const char* list2, const char* list3, const char* list4,
                           int reportMode, const char* reportName, const char* reportDirectory) {
    if (domesticRateCurve == nullptr || foreignRateCurve == nullptr)
        throw std::invalid_argument("MYieldCurve2 pointer is null");
    void* domestic = curve2Handle(domesticRateCurve, " (domestic)");
    void* foreign = curve2Handle(foreignRateCurve, " (foreign)");
    MHestonModel built(spot, referenceDate, domestic, foreign, expiryDates, list1, callPut, list2, list3, list4,
                       reportMode, reportName, reportDirectory);
    m_model = built.m_model;
}

MHestonModel::MHestonModel(double spot, const char* referenceDate, MYieldCurve* domesticRateCurve,
                           MYieldCurve* foreignRateCurve, const char* expiryDates, const char* list1,
                           const char* callPut, const char* list2, const char* list3, const char* list4,
                           int reportMode, const char* reportName, const char* reportDirectory) {
    if (domesticRateCurve == nullptr || foreignRateCurve == nullptr)
        throw std::invalid_argument("MYieldCurve pointer is null");
    const YieldCurve2 domestic = bothSides(domesticRateCurve, " (domestic)");
    const YieldCurve2 foreign = bothSides(foreignRateCurve, " (foreign)");
    const Report r = reportOf(reportName, reportDirectory);
    const Date reference = dateOf(referenceDate, kHestonModelCls, "referenceDate");
    const Lists l = listsOf(expiryDates, list1, callPut, list2, list3, list4);
    m_model = keepHestonModel(new HestonModel(spot, reference, domestic, foreign, l.expiries, l.strikes, l.types,
                                              l.mid, l.bid, l.ask, reportMode, r.name, r.directory));
}

MHestonModel::MHestonModel(double spot, const char* referenceDate, void* riskFreeRateCurve, double rate2,
                           const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                           const char* list3, const char* list4, int reportMode, const char* reportName,
                           const char* reportDirectory) {
    const boost::shared_ptr<YieldCurve2> curve =
        curve2Of(riskFreeRateCurve, "MHestonModel::MHestonModel (riskFreeRateCurve)");
    const Report r = reportOf(reportName, reportDirectory);
    const Date reference = dateOf(referenceDate, kHestonModelCls, "referenceDate");
    const Lists l = listsOf(expiryDates, list1, callPut, list2, list3, list4);
    m_model = keepHestonModel(new HestonModel(spot, reference, *curve, rate2, l.expiries, l.strikes, l.types, l.mid,
                                              l.bid, l.ask, reportMode, r.name, r.directory));
}

MHestonModel::MHestonModel(double spot, const char* referenceDate, MYieldCurve2* riskFreeRateCurve, double rate2,
                           const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                           const char* list3, const char* list4, int reportMode, const char* reportName,
                           const char* reportDirectory) {
    if (riskFreeRateCurve == nullptr) throw std::invalid_argument("MYieldCurve2 pointer is null");
    void* curve = curve2Handle(riskFreeRateCurve, "");
    MHestonModel built(spot, referenceDate, curve, rate2, expiryDates, list1, callPut, list2, list3, list4,
                       reportMode, reportName, reportDirectory);
    m_model = built.m_model;
}

MHestonModel::MHestonModel(double spot, const char* referenceDate, MYieldCurve* riskFreeRateCurve, double rate2,
                           const char* expiryDates, const char* list1, const char* callPut, const char* list2,
                           const char* list3, const char* list4, int reportMode, const char* reportName,
                           const char* reportDirectory) {
    if (riskFreeRateCurve == nullptr) throw std::invalid_argument("MYieldCurve pointer is null");
    const YieldCurve2 curve = bothSides(riskFreeRateCurve, "");
    const Report r = reportOf(reportName, reportDirectory);
    const Date reference = dateOf(referenceDate, kHestonModelCls, "referenceDate");
    const Lists l = listsOf(expiryDates, list1, callPut, list2, list3, list4);
    m_model = keepHestonModel(new HestonModel(spot, reference, curve, rate2, l.expiries, l.strikes, l.types, l.mid,
                                              l.bid, l.ask, reportMode, r.name, r.directory));
}

MHestonModel::MHestonModel(void* mktVol2, int reportMode, const char* reportName, const char* reportDirectory) {
    checkedCast<FXVolSurface2>(mktVol2, TypeSource::Registry, NullHandle::Reject,
                               "MHestonModel::MHestonModel (mktVol2)", "FXVolSurface2");
    const boost::shared_ptr<FXVolSurface2> surface =
        fxVolSurface2FromHandle(mktVol2, "MHestonModel::MHestonModel (mktVol2)");
    const Report r = reportOf(reportName, reportDirectory);
    m_model = keepHestonModel(new HestonModel(*surface, reportMode, r.name, r.directory));
}

MHestonModel::MHestonModel(MFXVolSurface2* mktVol2, int reportMode, const char* reportName,
                           const char* reportDirectory) {
    if (mktVol2 == nullptr) throw std::invalid_argument("MMktVolSurface pointer is null");
    void* handle = mktVol2->getHandler();
    if (handle == nullptr) throw std::invalid_argument("MMktVolSurface getHandler() returned null");
    MHestonModel built(handle, reportMode, reportName, reportDirectory);
    m_model = built.m_model;
}

MHestonModel::MHestonModel(MMktVolSurface* mktVol, int, const char*, const char*) {
    if (mktVol == nullptr) throw std::invalid_argument("MMktVolSurface pointer is null");
    throw std::invalid_argument(
        "MHestonModel: MMktVolSurface is a one-sided surface; give an MFXVolSurface2 or MMktVolSurface2");
}

const char* MHestonModel::HestonCalibration(const char* text) {
    const std::vector<double> guess = volargs::numbers(text, kHestonModelCls, "text");
    if (!m_model) throw std::invalid_argument("MHestonModel.HestonCalibration: the wrapper holds no model");
    if (guess.size() == 5) m_guess = guess;
    HestonInput input = m_model->GetInput();
    if (!m_guess.empty()) input.initialGuess = m_guess;
    const HestonCalibrationResult result = m_model->CalibrateHestonParameters(input, 3);
    m_model->SetParameters(result.parameters);
    std::vector<double> out = result.parameters;
    out.push_back(result.priceError);
    out.push_back(result.outOfBandError);
    return GlobHandler::instance().fillStr2k(StaticParse::vecDoubleToJson(out));
}

void MHestonModel::Dispose() { m_model.reset(); }

void* MHestonModel::getHandler() { return handOutHestonModel(m_model); }

MHestonModel* MHestonModel::getInstance() { return this; }

} // namespace kez
