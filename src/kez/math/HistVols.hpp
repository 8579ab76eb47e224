#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kez/math/Interpolation.hpp"

namespace kez {

class Date;
class DayCounter;

// Historical volatilities from dated prices: returns over rolling windows of a fixed number of
// returns, one estimator per model, each window stamped with the time of its last observation
// and interpolated over time.
//
// Models: 0 rolling sample deviation, 1 carried exponential recursion, 2 weighted window,
// 3 normalised exponential weights (1 to 3 take a decay factor in [0, 1)). Return type 1 takes
// log returns, any other simple returns. Variances are scaled by the annual factor.
//
// The dates and the day count live in the time area, above this one: the members that read them
// are defined there (time/HistVolsDates.cpp), the estimators here.
class HistVols {
public:
    HistVols(const std::string& name, const Date& referenceDate, const std::vector<Date>& dates,
             const std::vector<double>& quotes, int sampleNum, int model, int returnType, double annualFactor,
             double lambda, int interpolationMethod, const DayCounter& dayCounter);
    virtual ~HistVols();

    // The volatility at the date's time, floored at 1e-5.
    double GetVol(const Date& date) const;
    // The same for windows of the given number of returns (cut to the available returns, at
    // least 2); the object is left as it was.
    double GetVol(const Date& date, int window) const;
    // The curve at each date's time, without the floor.
    std::vector<double> GetVols(const std::vector<Date>& dates) const;
    // The curve at up to 20 of the observation dates, first and last included.
    std::map<Date, double> GetVolMap() const;
    // Rebuilds the volatility curve from the members.
    void setAll();

    const std::string& GetName() const { return m_name; }
    int SampleNum() const { return m_sampleNum; }
    const std::vector<double>& Times() const { return m_times; }
    const std::vector<double>& Quotes() const { return m_quotes; }
    const std::vector<Date>& Dates() const;

private:
    struct DateAxis;

    // The volatility curve of windows of w returns.
    Interpolation<double, double, double> volCurve(int window) const;
    double timeOf(const Date& date) const;

    int m_interpolationMethod;
    Interpolation<double, double, double> m_volCurve;
    // Reference date, observation dates and day count; never changed after construction.
    std::shared_ptr<const DateAxis> m_axis;
    std::vector<double> m_times;
    std::vector<double> m_quotes;
    int m_model;
    int m_returnType;
    double m_annualFactor;
    int m_sampleNum;
    std::string m_name;
    double m_lambda;
};

} // namespace kez
