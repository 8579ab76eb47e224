#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/ForwardCurve.hpp"

namespace kez {

class YieldCurve;

// What a surface was built from, so that a shocked copy can be rebuilt. Construction type:
// 0 spot, dividend and optional curve; 1 curve and forward curve; 2 flat rate and forward curve.
struct VolSurfaceConstructionData {
    Date referenceDate;
    std::vector<Date> expiryDates;
    std::vector<int> optionTypes;
    std::vector<double> strikes;
    std::vector<double> premiums;
    std::vector<double> impVols;
    bool usingImpVols = false;
    int miniStrikeSize = 3;
    int smileInterp = 2;
    Calendar calendar;
    int dateAdjusterRule = 0;
    Date spotDate;
    int constructionType = 0;
    double spot = 0.0;
    double dividend = 0.0;
    boost::shared_ptr<YieldCurve> riskFreeRateCurve;
    double riskFreeRate = 0.0;
    boost::shared_ptr<ForwardCurve> forwardCurve;
};

// Parsed moneyness text: the notation ("ATM", "OTM", "D", ... or empty) and its number.
struct StrikeNotation {
    std::string notation;
    double number = -1.0;
};

// Moneyness texts: 'ATM', '10% OTM', 'ITM 5', '25D'. A text that matches no form gives the empty
// notation and -1; a number too large for a double raises std::out_of_range.
StrikeNotation ParseStrikeNotation(const std::string& text);
// The moneyness of a strike against a positive finite level: "ATM" within 1e-5, else the
// distance in percent with three decimals and "OTM" or "ITM".
std::string DeltaStringFromStrike(double strike, int isPut, double reference);
std::string FormatMoneynessPercent(double distance, const std::string& suffix);

namespace detail {
struct VolSmile;
// Smiles of a surface per distinct expiry, each built on first use and then only read; readers
// take no lock once a smile is there. Copies start empty; clear() is for setters, which no
// reader may overlap.
class VolSmileCache {
public:
    VolSmileCache();
    VolSmileCache(const VolSmileCache&);
    VolSmileCache& operator=(const VolSmileCache&);
    ~VolSmileCache();

    void reset(std::size_t expiryCount);
    void clear();

    std::unique_ptr<std::atomic<const VolSmile*>[]> slots;
    std::size_t count = 0;
    std::vector<std::unique_ptr<VolSmile>> owned;
    // Indices (into the distinct expiries) of the smiles with enough points for time interpolation.
    std::atomic<const std::vector<std::size_t>*> nodes{nullptr};
    std::unique_ptr<std::vector<std::size_t>> ownedNodes;
    std::mutex mutex;
};
} // namespace detail

// Implied-volatility surface of an equity or commodity underlying from listed option quotes
// (premiums or implied volatilities per expiry, option type and strike). Smile interpolation:
// 0 linear, 1 SVI, 2 cubic spline, 4 SABR. Time interpolation is linear in volatility over
// calendar days / 365 between expiries whose smile has at least miniStrikeSize points, flat
// outside.
class VolSurface {
public:
    VolSurface();
    // Equity form: spot, continuous dividend yield and a risk-free curve.
    VolSurface(const Date& referenceDate, double spot, std::vector<Date> expiryDates, std::vector<int> optionTypes,
               std::vector<double> strikes, std::vector<double> premiums, const YieldCurve& riskFreeRateCurve,
               double dividend, int smileInterp, const Calendar& calendar, int dateAdjusterRule,
               const Date& spotDate, std::vector<double> impVols, int miniStrikeSize = 3, bool usingImpVols = true);
    // Commodity form: a forward curve and a flat continuous rate.
    VolSurface(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<int> optionTypes,
               std::vector<double> strikes, std::vector<double> premiums, double riskFreeRate,
               const ForwardCurve& forwardCurve, int smileInterp, const Calendar& calendar, int dateAdjusterRule,
               const Date& spotDate, std::vector<double> impVols, int miniStrikeSize = 3, bool usingImpVols = true);
    // Combined form: a forward curve and a risk-free curve.
    VolSurface(const Date& referenceDate, std::vector<Date> expiryDates, std::vector<int> optionTypes,
               std::vector<double> strikes, std::vector<double> premiums, const YieldCurve& riskFreeRateCurve,
               const ForwardCurve& forwardCurve, int smileInterp, const Calendar& calendar, int dateAdjusterRule,
               const Date& spotDate, std::vector<double> impVols, int miniStrikeSize = 3, bool usingImpVols = true);
    VolSurface(const VolSurface& other);
    VolSurface& operator=(const VolSurface& other);
    virtual ~VolSurface();

    virtual boost::shared_ptr<VolSurface> Clone() const;

    Date GetReferenceDate() const { return m_referenceDate; }
    Date GetSpotDate() const { return m_spotDate; }
    double GetSpot() const { return m_spot; }
    double GetDividend() const { return m_dividend; }
    double SetSpot(double spot);
    bool HasRiskFreeRateCurve() const { return m_hasRiskFreeRateCurve; }
    bool HasForwardCurve() const { return m_forwardCurve.size() > 0; }
    // True when a new spot can change a volatility: the smiles are implied from premiums or fitted
    // in moneyness on a forward that follows the spot. Otherwise a spot shift needs no copy.
    bool SmileMovesWithSpot() const;
    boost::shared_ptr<YieldCurve> GetRiskFreeRateCurve() const;
    boost::shared_ptr<ForwardCurve> GetForwardCurve() const;
    void SetRiskFreeRateCurve(const YieldCurve& curve);
    const Calendar& GetCalendar() const { return m_calendar; }
    int GetForwardType() const { return m_forwardType; }

    // Forward at the date (its value date unless isValueDate). A forward curve that fails or
    // gives no positive level falls back to a positive spot, else raises an Error naming the date.
    double GetForward(const Date& date, bool isValueDate) const;
    double GetRiskFreeRate(const Date& date, bool isValueDate) const;
    std::vector<double> ForwardRates() const;
    std::vector<Date> ExpiryDates() const;
    std::vector<double> ExpiryTimes() const;
    std::vector<double> Strikes() const;
    VolSurfaceConstructionData GetConstructionData() const;

    // The smile of an expiry: strikes ascending, one volatility each; empty for a date that is
    // not an expiry.
    std::pair<std::vector<double>, std::vector<double>> GetSmile(const Date& expiry) const;
    // The volatility on an expiry's smile, or -1 when the date is no expiry or its smile has fewer
    // than miniStrikeSize points.
    double SkewVolatility(double strike, const Date& expiry) const;
    // Distinct expiries with at least max(minimum, 1) distinct strikes, ascending.
    std::vector<Date> findExpiryDates(int minimum) const;
    double GetVolatility(double strike, const Date& date, double unused = 0.0) const;
    // One row per date, one column per strike; empty lists mean the expiries and the strikes.
    std::vector<std::vector<double>> Volatilities(const std::vector<Date>& dates,
                                                  const std::vector<double>& strikes) const;

    // Strike of a moneyness text (-1 for notations it does not price).
    double StrikeFromString(const std::string& text, int isPut, const Date& date, double reference = 0.0) const;

protected:
    Date m_referenceDate;
    std::vector<Date> m_expiryDates;
    std::vector<int> m_optionTypes;
    std::vector<double> m_strikes;
    std::vector<double> m_premiums;
    std::vector<double> m_impVols;
    bool m_usingImpVols = true;
    double m_parallelVolMultiplier = 1.0;
    int m_miniStrikeSize = 3;
    // Shared, never changed: a setter installs a new copy.
    boost::shared_ptr<const YieldCurve> m_riskFreeRateCurve;
    bool m_hasRiskFreeRateCurve = false;
    double m_riskFreeRate = 0.0;
    Calendar m_calendar;
    int m_dateAdjusterRule = 0;
    int m_smileInterp = 2;
    ForwardCurve m_forwardCurve;
    Date m_spotDate;
    double m_dividend = 0.0;
    double m_spot = -1.0;
    int m_forwardType = 2;
    std::vector<Date> m_deliveryDates;
    DayCounter m_dayCounter;

    // The JSON forms read and write the private members.
    friend struct MarketObjectJsonAccess;

private:
    // The bid/ask surface floors what GetVolatility refuses (a smile continued below zero).
    friend class VolSurface2;
    // GetVolatility's value before its sign check.
    double volatilityBeforeCheck(double strike, const Date& date) const;
    void finishConstruction(const std::vector<double>& impVols, bool usingImpVols, bool combined);
    void indexExpiries();
    double rateAt(const Date& date) const;
    double forwardAt(const Date& date, double rate) const;
    const detail::VolSmile* smileAt(std::size_t index) const;
    std::unique_ptr<detail::VolSmile> buildSmile(std::size_t index) const;
    const std::vector<std::size_t>& usableNodes() const;
    double smileValue(const detail::VolSmile& smile, double strike) const;
    // Index of the date among the distinct expiries, or -1.
    long expiryIndex(const Date& date) const;

    // Distinct expiries ascending, their day offsets, and the quotes of each in quote order.
    std::vector<Date> m_distinctExpiries;
    std::vector<std::int32_t> m_expiryDays;
    std::vector<std::vector<std::size_t>> m_quotesOfExpiry;
    mutable detail::VolSmileCache m_cache;
};

} // namespace kez
