#include "vol/MForwardCurves.hpp"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/ForwardCurve2.hpp"
#include "StaticParse.hpp"
#include "fxvol/FXVolArguments.hpp"
#include "time/CalendarOwners.hpp"
#include "vol/VolArguments.hpp"

namespace kez {

namespace {

using fxvolargs::dateOf;
using fxvolargs::need;

constexpr const char* kFc = "MForwardCurve";
constexpr const char* kFc2 = "MForwardCurve2";

std::vector<Date> forwardCurvesDateList(const char* text, const char* cls, const char* name) {
    return volargs::dates(text, cls, name);
}

std::vector<double> numberList(const char* text, const char* cls, const char* name) {
    return volargs::numbers(text, cls, name);
}

} // namespace

// ---------------------------------------------------------------- MForwardCurve

MForwardCurve::MForwardCurve() : m_curve(keepForwardCurve(new ForwardCurve())) {}

MForwardCurve::MForwardCurve(void* curve) {
    if (curve != nullptr) m_curve = forwardCurveFromHandle(curve, "MForwardCurve::MForwardCurve (curve)");
}

MForwardCurve::MForwardCurve(const ForwardCurveSharedPtr& curve) : m_curve(curve.get()) {}

MForwardCurve::MForwardCurve(const char* referenceDate, const char* expiryDates, const char* forwards,
                             int interpolation) {
    const std::vector<double> levels = numberList(forwards, kFc, "forwards");
    const std::vector<Date> expiries = forwardCurvesDateList(expiryDates, kFc, "expiryDates");
    const Date reference = dateOf(referenceDate, kFc, "referenceDate");
    m_curve = keepForwardCurve(new ForwardCurve(reference, expiries, levels, interpolation));
}

const ForwardCurve& MForwardCurve::held(const char* method) const {
    if (!m_curve) throw std::invalid_argument(std::string("MForwardCurve.") + method + ": the wrapper holds no curve");
    return *m_curve;
}

double MForwardCurve::ForwardRate(const char* date) {
    const ForwardCurve& curve = held("ForwardRate");
    return curve.ForwardRate(dateOf(need(date, kFc, "date"), kFc, "date"));
}

double MForwardCurve::size() { return static_cast<double>(held("size").size()); }

void* MForwardCurve::getHandler() { return handOutForwardCurve(m_curve); }

void MForwardCurve::assignFromSharedPtr(const ForwardCurveSharedPtr& curve) { m_curve = curve.get(); }

ForwardCurveSharedPtr CreateForwardCurveSharedPtr(MForwardCurve* curve) {
    return curve == nullptr ? ForwardCurveSharedPtr() : ForwardCurveSharedPtr(curve->keeper());
}

// ---------------------------------------------------------------- MForwardCurve2

MForwardCurve2::MForwardCurve2() = default;

MForwardCurve2::MForwardCurve2(const char* referenceDate, const char* expiryDates, const char* bidForwards,
                               const char* askForwards, int interpolation) {
    std::lock_guard<std::recursive_mutex> guard(jniMutex());
    const Date reference = dateOf(referenceDate, kFc2, "referenceDate");
    const std::vector<Date> expiries = forwardCurvesDateList(expiryDates, kFc2, "expiryDates");
    const std::vector<double> bid = numberList(bidForwards, kFc2, "bidForwards");
    const std::vector<double> ask = numberList(askForwards, kFc2, "askForwards");
    m_curve = keepForwardCurve2(new ForwardCurve2(reference, expiries, bid, ask, interpolation));
}

const ForwardCurve2& MForwardCurve2::held(const char* method) const {
    if (!m_curve) throw std::invalid_argument(std::string("MForwardCurve2.") + method + ": the wrapper holds no curve");
    return *m_curve;
}

double MForwardCurve2::ForwardRate(const char* date, const char* side) {
    const ForwardCurve2& curve = held("ForwardRate");
    const Date day = dateOf(need(date, kFc2, "date"), kFc2, "date");
    return curve.ForwardRate(day, need(side, kFc2, "side"));
}

void* MForwardCurve2::GetCurve(const char* side) {
    const ForwardCurve2& curve = held("GetCurve");
    return handOutKeptForwardCurve(new ForwardCurve(curve.GetCurve(need(side, kFc2, "side"))));
}

double MForwardCurve2::size() { return static_cast<double>(held("size").size()); }

void* MForwardCurve2::getHandler() {
    if (!m_curve) throw std::runtime_error("MForwardCurve2::getHandler: m_instance is null");
    return handOutForwardCurve2(m_curve);
}

} // namespace kez

// ---------------------------------------------------------------- JSON text

#include "MarketObjectJsonMethods.hpp"

namespace kez {

std::string MForwardCurve::toJson() { return python_json::write(m_curve.get()); }

MForwardCurve* MForwardCurve::fromJson(const std::string& text) {
    return new MForwardCurve(ForwardCurveSharedPtr(python_json::read<ForwardCurve>(text)));
}

std::string MForwardCurve2::toJson() {
    getHandler(); // an empty wrapper raises getHandler's own error
    return python_json::write(m_curve.get());
}

} // namespace kez
