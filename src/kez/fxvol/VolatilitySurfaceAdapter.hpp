#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kez/math/XMatrix.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class YieldCurve;
class FXForwardPointsCurve;
class VolatilitySurface;

// The smile engine's quote vectors over the tenors, read from quotes in either notation.
struct AdapterQuotes {
    std::vector<double> atm, bf25, rr25, bf10, rr10;
};

// Turns the market quotes of an FX volatility surface (labels in call/put or risk-reversal and
// butterfly notation, one quote column per label over the tenors) into the inputs of the smile
// engine `VolatilitySurface` and builds it. Built complete and never changed afterwards, so that
// surface copies may share it.
class VolatilitySurfaceAdapter {
public:
    VolatilitySurfaceAdapter(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                             const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                             const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                             const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t deltaType,
                             std::int32_t smileInterp, const FXForwardPointsCurve& fxForwardPointsCurve,
                             bool premiumAdjusted, bool isATMFwd, const Date& spotDate,
                             std::int32_t calculatedTarget, std::int32_t timeInterpolation);

    // The quote vectors of the labels (market-quote notation when both "25BF" and "25RR" are
    // present, call/put notation otherwise); raises the adapter's label errors.
    static AdapterQuotes ReadQuotes(const std::vector<std::string>& deltaStrings, const XMatrix& volatilities);
    // The engine's surface type of a smile code of 10 and above.
    static std::int32_t EngineSurfaceType(std::int32_t smileInterp);
    // (side, delta) of a call/put label: +1 call, -1 put and "ATM".
    static std::pair<std::int32_t, double> DeltaStringToValue(const std::string& text);

    // The engine's volatility at a strike for the expiry (calendar times, cubic, the delta type given).
    double GetVolatility(double strike, const Date& expiry, std::int32_t deltaType) const;
    // Rates and forward at a date (moved to its spot date unless it is a delivery date), the time
    // counted in days / 365 from the spot date, where the engine's rate axis starts.
    double DomesticRate(const Date& date, bool isDeliveryDate) const;
    double ForeignRate(const Date& date, bool isDeliveryDate) const;
    double Forward(const Date& date, bool isDeliveryDate) const;
    double ATMVol(const Date& expiry) const;

    const VolatilitySurface& Engine() const { return *m_engine; }
    const Date& SpotDate() const { return m_engineSpotDate; }

private:
    double timeOf(const Date& date, bool isDeliveryDate) const;

    boost::shared_ptr<const VolatilitySurface> m_engine;
    Date m_referenceDate;
    Date m_spotDate;
    double m_spot = 0.0;
    std::vector<std::string> m_deltaStrings;
    XMatrix m_volatilities;
    Calendar m_calendar;
    // The spot date the engine was built with (given or derived).
    Date m_engineSpotDate;
};

} // namespace kez
