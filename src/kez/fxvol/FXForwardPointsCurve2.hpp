#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kez/core/Currency.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class FXForwardPointsCurve;
class YieldCurve2;
enum class QuoteSide : std::int8_t;

// (bid, ask) of the cross of two bid/ask quotes, each leg optionally inverted.
std::pair<double, double> CrossRateBidAsk(const std::pair<double, double>& first,
                                          const std::pair<double, double>& second, bool firstInverted,
                                          bool secondInverted);

// The forward points of one pair on both sides of the market. Kinds, fixed at construction:
// quoted (bid, ask and mid one-sided curves), implied from two YieldCurve2 by covered interest
// parity, and cross of two other FXForwardPointsCurve2. Side texts are upper-cased; "BID" and
// "ASK" name the sides and anything else the mid (see FXSpotRate). Immutable; copies share the
// held curves.
class FXForwardPointsCurve2 {
public:
    enum Kind : std::int32_t { Quoted = 0, Implied = 1, Cross = 2 };

    FXForwardPointsCurve2();
    // Quoted, pair given: a scale factor or quote unit not above 0 takes the pair's.
    FXForwardPointsCurve2(const Date& referenceDate, double bidSpot, const std::vector<double>& bidPoints,
                          double askSpot, const std::vector<double>& askPoints, const std::vector<Period>& tenors,
                          std::int32_t interpolationMethod, const Calendar& calendar, const std::string& pair,
                          double scaleFactor, double quoteUnit);
    // Quoted USD/CNY; scale factor and quote unit stored as given.
    FXForwardPointsCurve2(const Date& referenceDate, double bidSpot, const std::vector<double>& bidPoints,
                          double askSpot, const std::vector<double>& askPoints, const std::vector<Period>& tenors,
                          std::int32_t interpolationMethod, const Calendar& calendar, double scaleFactor,
                          double quoteUnit);
    // Implied from the base and term currencies' rates (simple Act/360 parity); the pair sets
    // the currencies.
    FXForwardPointsCurve2(const Date& referenceDate, double bidSpot, double askSpot, const YieldCurve2& baseCurve,
                          const YieldCurve2& termCurve, const Calendar& calendar, double scaleFactor,
                          double quoteUnit, const std::string& pair = "USD/CNY");
    // Cross of two legs.
    FXForwardPointsCurve2(const Date& referenceDate, const FXForwardPointsCurve2& firstLeg,
                          const FXForwardPointsCurve2& secondLeg, bool firstLegInverted, bool secondLegInverted,
                          double bidSpot, double askSpot, bool spotFromLegs, const Calendar& calendar,
                          const Date& spotDate, double scaleFactor, double quoteUnit, double firstLegScaleFactor,
                          double secondLegScaleFactor);
    FXForwardPointsCurve2(const FXForwardPointsCurve2&) = default;
    FXForwardPointsCurve2& operator=(const FXForwardPointsCurve2&) = default;
    ~FXForwardPointsCurve2();

    double FXForwardPoints(const Date& date, const std::string& side) const;
    double FXForwardOutright(const Date& date, const std::string& side) const;
    // Quoted kind: "" is the mid spot and a text other than BID/MID/ASK gives 0; the derived kinds
    // answer the mean spot for anything but BID/ASK.
    double FXSpotRate(const std::string& side) const;
    double ScaleFactor(const std::string& side) const;
    FXForwardPointsCurve GetCurve(const std::string& side) const;
    double TOForwardOutright(const Date& start, const Date& end, bool takeMaximum, const std::string& side) const;
    double TOForwardPoint(const Date& start, const Date& end, bool takeMaximum, const std::string& side) const;
    Date TimeOptionDate(const Date& start, const Date& end, bool takeMaximum, const std::string& side) const;
    std::pair<double, double> SpotRates() const;
    std::pair<double, double> ForwardPointsBidAsk(const Date& date) const;

    const Date& GetReferenceDate() const { return m_referenceDate; }
    const Date& GetSpotDate() const { return m_spotDate; }
    Calendar GetCalendar() const { return m_calendar; }
    // "BASE/TERM" of the currencies (the cross kind has no pair text of its own).
    std::string PairText() const;

    Currency m_baseCurrency;
    Currency m_termCurrency;
    std::string m_pair;
    boost::shared_ptr<const FXForwardPointsCurve> m_bidCurve;
    boost::shared_ptr<const FXForwardPointsCurve> m_askCurve;
    boost::shared_ptr<const FXForwardPointsCurve> m_midCurve;
    Date m_spotDate;
    Date m_referenceDate;
    Calendar m_calendar;
    double m_scaleFactor = 0.0;
    double m_quoteUnit = 0.0;
    double m_firstLegScaleFactor = 0.0;
    double m_secondLegScaleFactor = 0.0;
    boost::shared_ptr<const FXForwardPointsCurve2> m_firstLeg;
    boost::shared_ptr<const FXForwardPointsCurve2> m_secondLeg;
    bool m_firstLegInverted = false;
    bool m_secondLegInverted = false;
    std::int32_t m_impliedSource = Quoted;
    boost::shared_ptr<const YieldCurve2> m_baseYieldCurve2;
    boost::shared_ptr<const YieldCurve2> m_termYieldCurve2;
    double m_bidFXSpotRate = 0.0;
    double m_askFXSpotRate = 0.0;

private:
    // Quoted kind: the bid, mid and ask spots of the one-sided curves, read once.
    double m_quotedSpots[3] = {0.0, 0.0, 0.0};

    void buildQuoted(double bidSpot, const std::vector<double>& bidPoints, double askSpot,
                     const std::vector<double>& askPoints, const std::vector<Period>& tenors,
                     std::int32_t interpolationMethod, bool withPair);
    const FXForwardPointsCurve& sideCurve(QuoteSide side) const;
    const FXForwardPointsCurve& sideCurve(const std::string& upperSide) const;
    std::pair<double, double> crossPointsBidAsk(const Date& date) const;
    void requireQuoted(const char* function) const;
};

} // namespace kez
