#pragma once

// Python-facing scripted structure: a payoff script given as one JSON object of statements keyed by
// date texts or by "schedule1" to "schedule3" (expanded over the schedules given), priced by Monte
// Carlo under a flat model (1 Black-Scholes, 2 Bachelier, 3 Heston, 4 Dupire) or a local volatility.
// Prices are amounts at the notional (flag True) or per unit of notional (False).
//
// In the schedule statements " t()" and "*t()" become the time of each schedule date in years from
// the start date (three decimals, accumulated period by period with the day count); statements that
// fall on one date are joined by a blank, explicit dates first.

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kez/time/Date.hpp"

namespace kez {

class DayCounter;
class MDayCounter;
class MLocalVol;
class MSchedule;
class Schedule;
class VAdovazStructure;

class MVAdovazStructure {
public:
    // An empty structure: every priced method raises "not initialized!".
    MVAdovazStructure();
    // Flat model. riskFreeRate 999 means none; modelParams a JSON number array (6 Heston, 5 Dupire).
    MVAdovazStructure(const char* referenceDate, double spot, const char* startDate, const char* expiryDate,
                      int modelType, double riskFreeRate, double underlyingRate, double notional, const char* events,
                      int numSimulations, double volatility, const char* modelParams, int logLevel,
                      const char* premiumDate = "", int buySell = -1, double discountRate = 0.0,
                      MSchedule* schedule1 = nullptr, MSchedule* schedule2 = nullptr, MSchedule* schedule3 = nullptr,
                      const char* dayCounter = "Act365Fixed", int assetType = 0, const char* fixingDates = "",
                      const char* fixingRates = "");
    // A copy of the MLocalVol's local volatility.
    MVAdovazStructure(const char* referenceDate, double spot, const char* startDate, const char* expiryDate,
                      MLocalVol* localVol, int logLevel, double notional, const char* events,
                      const char* premiumDate = "", int numSimulations = 10000, int buySell = -1,
                      MSchedule* schedule1 = nullptr, MSchedule* schedule2 = nullptr, MSchedule* schedule3 = nullptr,
                      double discountRate = 0.0, const char* dayCounter = "Act365Fixed", const char* fixingDates = "",
                      const char* fixingRates = "");
    // The same from a LocalVol handle (MLocalVol.getHandler()).
    MVAdovazStructure(const char* referenceDate, double spot, const char* startDate, const char* expiryDate,
                      void* localVol, int logLevel, double notional, const char* events, const char* premiumDate = "",
                      int numSimulations = 10000, int buySell = -1, MSchedule* schedule1 = nullptr,
                      MSchedule* schedule2 = nullptr, MSchedule* schedule3 = nullptr, double discountRate = 0.0,
                      const char* dayCounter = "Act365Fixed", const char* fixingDates = "",
                      const char* fixingRates = "");
    ~MVAdovazStructure();
    MVAdovazStructure(const MVAdovazStructure&) = delete;
    MVAdovazStructure& operator=(const MVAdovazStructure&) = delete;

    double Price(bool flag = true);
    double PV(bool flag);
    // -Price x exp(discountRate x time to expiry).
    double MarketValue(bool flag = true);
    double AnnualizedPrice();
    double Delta(bool flag = true);
    double Gamma(bool flag = true);
    double Vega(bool flag = true);
    double Theta(bool flag = true);
    double Rho(bool flag = true);
    double Vanna(bool flag = true);
    double Volga(bool flag = true);
    double ForwardDelta(bool flag = true);
    double Charm(bool flag = true);
    double Color(bool flag = true);
    double Speed(bool flag = true);
    double Ultima(bool flag = true);
    const char* AllGreeks(bool flag = true);
    const char* BasicGreeks(bool flag = true);
    // level 0 means the structure's spot.
    double DistanceToBarrierSigma(double level = 0.0);
    double ResultByVariable(const char* variableName);
    double GetForward();
    double GetRate1();
    double GetRate2();
    double GetVolatility();
    void SetTraceDirectory(const char* directory);
    const char* GetTraceDirectory();
    const char* GetTraceFileName();
    const char* GetUniqueID();
    // ["YYYY/MM/DD",...], every event date.
    const char* EventDates();
    // {"YYYY-MM-DD":"statements",...}; more than 20 events show the first nine, ".....", the last ten.
    const char* Events();

    // The expanded event map as {"YYYY-MM-DD":"statements",...}; it also becomes this object's
    // EventDates and Events (the priced structure is not changed).
    const char* buildEvents(const char* startDate, const char* events, MSchedule* schedule1 = nullptr,
                            MSchedule* schedule2 = nullptr, MSchedule* schedule3 = nullptr,
                            const char* dayCounter = "Act365Fixed");
    const char* buildEvents(const char* startDate, const char* events, MSchedule* schedule1, MSchedule* schedule2,
                            MSchedule* schedule3, MDayCounter* dayCounter);
    // The times of the schedule's dates in years from the start date, as a JSON number array.
    static const char* scheduleTimes(MSchedule* schedule, const char* startDate,
                                     const char* dayCounter = "Act365Fixed");
    // Dates (JSON array of date texts) and statements (JSON array of texts) merged by date.
    static const char* makeEventMap(const char* dates, const char* texts);

#ifndef SWIG
    std::map<Date, std::string> buildEvents(const std::string& startDate, const char* events,
                                            const Schedule* schedule1, const Schedule* schedule2,
                                            const Schedule* schedule3, const DayCounter& dayCounter);
    static std::vector<double> scheduleTimes(const Schedule& schedule, const Date& startDate,
                                             const DayCounter& dayCounter);
    static std::map<Date, std::string> makeEventMap(const std::vector<Date>& dates,
                                                    const std::vector<std::string>& texts);
    static std::map<Date, std::string> abbreviateEvents(const std::map<Date, std::string>& events);
    // The structure held (null for an empty wrapper).
    const VAdovazStructure* core() const { return m_structure.get(); }

private:
    VAdovazStructure& held(const char* function) const;

    std::unique_ptr<VAdovazStructure> m_structure;
    bool m_initialized = false;
    std::vector<Date> m_eventDates;
    std::map<Date, std::string> m_events;
#endif
};

} // namespace kez
