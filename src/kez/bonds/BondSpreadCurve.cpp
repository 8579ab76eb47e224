#include "kez/bonds/BondSpreadCurve.hpp"

#include <boost/make_shared.hpp>

namespace kez {

BondSpreadCurve::BondSpreadCurve(const YieldCurve& benchmarkCurve, const Date&, const BondCurve& bondCurve)
    : m_benchmarkCurve(benchmarkCurve.Clone()), m_bondCurve(boost::make_shared<BondCurve>(bondCurve)) {}

BondSpreadCurve::BondSpreadCurve(const Date& referenceDate, const CalibrationSet& instruments,
                                 const YieldCurve& benchmarkCurve, int interpolatedVariable, int interpolationMethod,
                                 const kez::DayCounter& dayCounter, bool useGlobalSolver)
    : m_benchmarkCurve(benchmarkCurve.Clone()),
      m_calibratedBondCurve(boost::make_shared<BondCurve>(referenceDate, instruments, interpolatedVariable,
                                                          interpolationMethod, dayCounter, useGlobalSolver)),
      m_bondCurve(m_calibratedBondCurve) {}

double BondSpreadCurve::DiscountFactor(const Date& date, const kez::DayCounter& dayCounter) const {
    return m_bondCurve->DiscountFactor(date, dayCounter);
}

double BondSpreadCurve::ZeroRate(const Date& date, const kez::DayCounter& dayCounter, bool compounded,
                                 Frequency frequency) const {
    return m_bondCurve->ZeroRate(date, dayCounter, compounded, frequency);
}

double BondSpreadCurve::ParRate(const Date& date) const { return m_bondCurve->ParRate(date); }

double BondSpreadCurve::ForwardRate(const Date& date1, const Date& date2, const kez::DayCounter& dayCounter,
                                    bool compounded, Frequency frequency) const {
    return m_bondCurve->ForwardRate(date1, date2, dayCounter, compounded, frequency);
}

double BondSpreadCurve::yieldSpread(const Date& date) const {
    return (m_bondCurve->ParRate(date) - m_benchmarkCurve->ParRate(date)) * 10000.0;
}

std::vector<double> BondSpreadCurve::yieldSpreads(const std::vector<Date>& dates) const {
    std::vector<double> out;
    out.reserve(dates.size());
    for (const Date& d : dates)
        out.push_back(yieldSpread(d));
    return out;
}

double BondSpreadCurve::zeroSpread(const Date& date) const {
    const kez::DayCounter own(DayCounter::NONE);
    return (m_bondCurve->ZeroRate(date, own, true, Continuous) - m_benchmarkCurve->ZeroRate(date, own, true, Continuous)) *
           10000.0;
}

std::vector<double> BondSpreadCurve::zeroSpreads(const std::vector<Date>& dates) const {
    std::vector<double> out;
    out.reserve(dates.size());
    for (const Date& d : dates)
        out.push_back(zeroSpread(d));
    return out;
}

void BondSpreadCurve::setBenchmarkCurve(const YieldCurve& benchmarkCurve) { m_benchmarkCurve = benchmarkCurve.Clone(); }

void BondSpreadCurve::setRegionAdjustment(const std::string& region, double value) {
    m_regionAdjustments[region] = value;
}

double BondSpreadCurve::getRegionAdjustment(const std::string& region) const {
    const auto it = m_regionAdjustments.find(region);
    return it == m_regionAdjustments.end() ? 0.0 : it->second;
}

bool BondSpreadCurve::setReferenceDateIfMissing(const Date& date) {
    if (date.IsNull()) return false;
    bool changed = false;
    const auto date_ = [&](YieldCurve* curve) {
        if (curve && curve->m_referenceDate.IsNull()) {
            curve->m_referenceDate = date;
            curve->m_valueDate = date;
            changed = true;
        }
    };
    date_(m_bondCurve.get());
    date_(m_benchmarkCurve.get());
    return changed;
}

} // namespace kez
