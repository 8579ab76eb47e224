#pragma once

// Python-facing historical volatilities: of a dated price history (MHistVols) and of forward swap
// rates read off a history of yield curves (MIROHistVols).

#include <boost/shared_ptr.hpp>

#include <memory>

namespace kez {

class HistVols;
class IROHistVols;

class MHistVols {
public:
    MHistVols();
    // Dates and prices as JSON arrays of one length.
    MHistVols(const char* name, const char* referenceDate, const char* dates, const char* prices, int sampleNum,
              int model, int returnType, double annualFactor, double lambda, int interpolation, int dayCount);
    // Shares the estimator behind a handle of another MHistVols (getHandler).
    explicit MHistVols(void* handle);
#ifndef SWIG
    // Holds a copy of the estimator (the market-data stores hand theirs out so).
    explicit MHistVols(const boost::shared_ptr<HistVols>& vols);
    void assignFromSharedPtr(const boost::shared_ptr<HistVols>& vols);
#endif
    ~MHistVols();
    MHistVols(const MHistVols&) = delete;
    MHistVols& operator=(const MHistVols&) = delete;

    double GetVol(const char* date, int window = 0);
    const char* GetVols(const char* dates);
    const char* GetVolMap();
    const char* GetName();
    const char* toString();
    // The estimator's handle, recorded as HistVols while any wrapper holds the estimator.
    void* getHandler();
    void Dispose();

private:
    const HistVols& held(const char* method) const;
    boost::shared_ptr<HistVols> m_instance;
};

class MIROHistVols {
public:
    MIROHistVols();
    // curves: JSON array of yield-curve handles (MYieldCurve.getHandler(), as integers), one per
    // history date, each copied.
    MIROHistVols(const char* name, const char* referenceDate, const char* startTenor, const char* swapTenor,
                 const char* curves, int frequency, int sampleDays, int model, int returnType, double annualFactor,
                 double lambda, int setting, int dayCount, void* calendar);
    // One curve per history date, built from the pillar dates and the matching row of rateMatrix.
    MIROHistVols(const char* name, const char* referenceDate, const char* startTenor, const char* swapTenor,
                 int frequency, int sampleDays, int model, int returnType, double annualFactor, double lambda,
                 int setting, int dayCount, void* calendar, const char* historyDates, int compounding,
                 int interpolatedVariable, int interpolationMethod, const char* pillarDates, const char* rateMatrix);
    ~MIROHistVols();
    MIROHistVols(const MIROHistVols&) = delete;
    MIROHistVols& operator=(const MIROHistVols&) = delete;

    double GetVol(const char* date);
    const char* GetVols(const char* dates);
    void* getHandler();
    void Dispose();

private:
    const IROHistVols& held(const char* method) const;
    boost::shared_ptr<IROHistVols> m_instance;
};

} // namespace kez
