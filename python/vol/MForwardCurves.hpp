#pragma once

// Python-facing forward (underlying-price) curves of equities and commodities: the one-sided
// ForwardCurve and its bid/ask form ForwardCurve2. Dates go in as texts, lists as JSON-array texts.
// Handles (getHandler) are recorded as ForwardCurve and ForwardCurve2 and go with their curves;
// handles taken are confirmed in the type registry first.

#include <boost/shared_ptr.hpp>

#include "vol/VolHandles.hpp"

namespace kez {

// The shared-pointer object of a forward curve (CreateForwardCurveSharedPtr); it may be empty.
class ForwardCurveSharedPtr {
public:
    ForwardCurveSharedPtr() = default;
#ifndef SWIG
    explicit ForwardCurveSharedPtr(const boost::shared_ptr<ForwardCurve>& curve) : m_curve(curve) {}
    const boost::shared_ptr<ForwardCurve>& get() const { return m_curve; }
#endif
    // True when the pointer holds no curve.
    bool empty() const { return !m_curve; }
    // The number of holders of the curve (0 when empty).
    long use_count() const { return m_curve.use_count(); }

private:
    boost::shared_ptr<ForwardCurve> m_curve;
};

class MForwardCurve {
public:
    // An empty curve of its own.
    MForwardCurve();
    // Shares the curve behind a live handle recorded as ForwardCurve; None gives no curve.
    explicit MForwardCurve(void* curve);
    // Shares the pointer's curve; an empty pointer gives no curve.
    explicit MForwardCurve(const ForwardCurveSharedPtr& curve);
    // Forwards at expiry dates, interpolated by date (interpolation: the curve's code).
    MForwardCurve(const char* referenceDate, const char* expiryDates, const char* forwards, int interpolation);
    MForwardCurve(const MForwardCurve&) = delete;
    MForwardCurve& operator=(const MForwardCurve&) = delete;

    double ForwardRate(const char* date);
    double size();
    // The curve as JSON text (two blanks per level).
    std::string toJson();
    // A new curve read from JSON text; a bad text raises "JSON deserialization failed: ...".
    static MForwardCurve* fromJson(const std::string& text);
    // The curve's handle, recorded as ForwardCurve; None without a curve.
    void* getHandler();
    // Shares the pointer's curve from now on (an empty pointer: no curve).
    void assignFromSharedPtr(const ForwardCurveSharedPtr& curve);

#ifndef SWIG
    const boost::shared_ptr<ForwardCurve>& keeper() const { return m_curve; }

private:
    const ForwardCurve& held(const char* method) const;
    boost::shared_ptr<ForwardCurve> m_curve;
#endif
};

// The wrapper's curve, shared (an empty pointer for None or a wrapper that holds nothing).
ForwardCurveSharedPtr CreateForwardCurveSharedPtr(MForwardCurve* curve);

class MForwardCurve2 {
public:
    // Holds nothing.
    MForwardCurve2();
    // Bid and ask forwards on the same expiry dates.
    MForwardCurve2(const char* referenceDate, const char* expiryDates, const char* bidForwards,
                   const char* askForwards, int interpolation);
    MForwardCurve2(const MForwardCurve2&) = delete;
    MForwardCurve2& operator=(const MForwardCurve2&) = delete;

    // "BID", "ASK", else the mean of the two.
    double ForwardRate(const char* date, const char* side);
    // Handle of a new one-sided curve of the side (recorded as ForwardCurve, kept by the module).
    void* GetCurve(const char* side);
    double size();
    // The curve as JSON text (two blanks per level); an empty wrapper raises getHandler's error.
    std::string toJson();
    // The curve's handle, recorded as ForwardCurve2; RuntimeError when the wrapper holds nothing.
    void* getHandler();

#ifndef SWIG
    const boost::shared_ptr<ForwardCurve2>& keeper() const { return m_curve; }

private:
    const ForwardCurve2& held(const char* method) const;
    boost::shared_ptr<ForwardCurve2> m_curve;
#endif
};

} // namespace kez
