#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

#include "kez/bonds/BondCurve.hpp"

namespace kez {

// A bond curve read against a benchmark curve: spreads in basis points by date, and otherwise
// the bond curve's rates. The region adjustments are only stored for callers to read back.
// Copies share the curves.
class BondSpreadCurve {
public:
    // Private copies of both curves; the date is not used.
    BondSpreadCurve(const YieldCurve& benchmarkCurve, const Date& date, const BondCurve& bondCurve);
    // The bond curve bootstrapped from a copy of the set.
    BondSpreadCurve(const Date& referenceDate, const CalibrationSet& instruments, const YieldCurve& benchmarkCurve,
                    int interpolatedVariable, int interpolationMethod, const kez::DayCounter& dayCounter,
                    bool useGlobalSolver);

    double DiscountFactor(const Date& date, const kez::DayCounter& dayCounter) const;
    double ZeroRate(const Date& date, const kez::DayCounter& dayCounter, bool compounded, Frequency frequency) const;
    double ParRate(const Date& date) const;
    double ForwardRate(const Date& date1, const Date& date2, const kez::DayCounter& dayCounter, bool compounded,
                       Frequency frequency) const;

    // Par-yield and continuous zero-rate spreads, each curve measuring time from its own date.
    double yieldSpread(const Date& date) const;
    std::vector<double> yieldSpreads(const std::vector<Date>& dates) const;
    double zeroSpread(const Date& date) const;
    std::vector<double> zeroSpreads(const std::vector<Date>& dates) const;

    void setBenchmarkCurve(const YieldCurve& benchmarkCurve);
    void setRegionAdjustment(const std::string& region, double value);
    double getRegionAdjustment(const std::string& region) const;
    // Dates the curves that have no reference date; true when one was changed.
    bool setReferenceDateIfMissing(const Date& date);

    boost::shared_ptr<YieldCurve> m_benchmarkCurve;
    boost::shared_ptr<BondCurve> m_calibratedBondCurve;
    boost::shared_ptr<BondCurve> m_bondCurve;
    std::map<std::string, double> m_regionAdjustments;
};

using BondSpreadCurvePtr = boost::shared_ptr<BondSpreadCurve>;

} // namespace kez
