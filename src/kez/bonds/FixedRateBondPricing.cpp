// Prices and yields of the fixed-rate bond under the general and the CHN conventions.
#include "kez/bonds/FixedRateBond.hpp"

#include <array>
#include <cmath>
#include <stdexcept>

#include "kez/bonds/Indexation.hpp"
#include "kez/core/Error.hpp"

namespace kez {

namespace {

constexpr double kYieldTolerance = 1e-9;

const Date& front(const Schedule& s) {
    if (s.Dates().empty()) throw std::out_of_range("invalid vector subscript");
    return s.Dates().front();
}

[[noreturn]] void refuseOnce() { KEZ_FAIL("Frequency Once is not supported by the general bond conventions"); }

} // namespace

// ----------------------------------------------------------------------------------------------
// The root finder

BondNewtonSolver::BondNewtonSolver(const FixedRateBond& bond, Objective objective, double tolerance)
    : m_bond(bond), m_objective(objective), m_tolerance(tolerance) {}

double BondNewtonSolver::Solve(double start, double target) const {
    double x = std::fabs(start) < 1e-10 ? start + 0.1 : start;
    std::array<double, 4> last{};
    for (int i = 0;; ++i) {
        const double g = m_objective(m_bond, x);
        const double up = m_objective(m_bond, 1.1 * x);
        const double down = m_objective(m_bond, 0.9 * x);
        const double delta = (g - target) / ((up - down) / (0.2 * x));
        last[static_cast<std::size_t>(i) % 4] = delta;
        if (i >= 5) {
            // Steps that no longer change mean the objective is as flat as it will get.
            const double mean = (last[0] + last[1] + last[2] + last[3]) / 4.0;
            double variance = 0.0;
            for (double d : last)
                variance += (d - mean) * (d - mean);
            if (std::sqrt(variance / 4.0) < 1e-9) return x;
        }
        x -= delta;
        if (std::fabs(delta) < m_tolerance) return x;
        if (std::fabs(x) < 1e-10) {
            if (i > 0) return x;
            x += 0.1;
        }
        if (i + 1 > 999) throw "Newton: can not calibrate";
    }
}

double FixedRateBond::objectiveCHN(const FixedRateBond& bond, double yield) {
    return bond.m_dirtyPriceForNewton / 100.0 * bond.m_faceValue - bond.dirtyPriceCHN(yield);
}

double FixedRateBond::objectiveGeneral(const FixedRateBond& bond, double yield) {
    return bond.m_dirtyPriceForNewton / 100.0 * bond.m_faceValue - bond.dirtyPriceGeneral(yield, true, 0, true);
}

// ----------------------------------------------------------------------------------------------
// General conventions

double FixedRateBond::timeToPeriodEnd(const Date& start, const Date& end, const Date& valueDate) const {
    if (!icmaFamily()) return m_dayCounter.YearFraction(valueDate, end, end, m_frequency);
    // What is left of the reference period: of the period itself when it is regular, else of the
    // regular period that ends with it.
    const Date from = advanceUnadjusted(start, 1) == end ? start : advanceUnadjusted(end, -1);
    return kez::DayCounter(kez::DayCounter::ActActICMAComplement).YearFraction(from, valueDate, end, m_frequency);
}

double FixedRateBond::accruedGeneral() const {
    if (m_settlement >= m_maturity) return 0.0;
    const Date& start = front(m_calculationStartSchedule);
    const Date& end = front(m_calculationEndSchedule);
    const double daysToNext = m_dayCounter.DayCount(m_settlement, end);
    const double daysInPeriod = m_dayCounter.DayCount(start, end);
    const double c1 = m_interestCashFlows.Empty() ? 0.0 : m_interestCashFlows[0].GetAmount();
    return m_accruedInterestRounder->Round(c1 * ((m_isExInterestDays ? 0.0 : 1.0) - daysToNext / daysInPeriod));
}

double FixedRateBond::AccruedInterest() { return accruedGeneral(); }

double FixedRateBond::accruedForCleanPrice() const {
    if (hasMatured() || m_settlement == m_maturity) return 0.0;
    const Date& start = front(m_calculationStartSchedule);
    const Date& end = front(m_calculationEndSchedule);
    const double d1 = m_dayCounter.DayCount(m_settlement, end);
    const double d2 = m_dayCounter.DayCount(start, end);
    // Per the bond's own face value, like every price it is taken from; an index-linked bond
    // accrues on its indexed capital.
    bool indexed = false;
    for (const auto& rule : m_indexations)
        indexed = indexed || (rule && rule->m_type == 0);
    const double base = indexed ? m_faceValue * IndexedCapitalValue() / 100.0 : m_faceValue;
    const double accrued =
        ((m_isExInterestDays ? 0.0 : 1.0) - d1 / d2) * base * m_coupon / static_cast<double>(m_frequency);
    return m_accruedInterestRounder->Round(accrued);
}

double FixedRateBond::dirtyPriceGeneral(double yield, bool periodic, int lagDays, bool simpleLastPeriod) const {
    if (m_settlement == m_maturity) return 100.0;
    if (m_settlement > m_maturity) return 0.0;
    if (m_frequency == Once) refuseOnce();
    const Date v = lagDays == 0 ? m_settlement : m_calendar->AddBusinessDays(m_settlement, lagDays);
    const double F = m_faceValue;
    const double R = m_redemptionCashFlow.GetAmount();
    if (!periodic) {
        double T = (m_unadjustedMaturity - v) / 365.0;
        const bool leapDay = m_settlement.Month() == 2 && m_settlement.DayOfMonth() == 29;
        if (T >= 1.0 && !leapDay) T = m_dayCounter.YearFraction(v, m_unadjustedMaturity, Date(), NoFrequency);
        return accruedGeneral() + F * (1.0 + m_coupon * T) / (1.0 + yield * T);
    }
    const double f = static_cast<double>(m_frequency);
    const std::vector<Date>& s = m_calculationStartSchedule.Dates();
    const std::vector<Date>& e = m_calculationEndSchedule.Dates();
    const std::size_t n = m_paymentSchedule.Size();
    if (n < 2 || s.size() < n - 1 || e.size() < n - 1 || m_interestCashFlows.Size() < n - 1)
        throw std::out_of_range("invalid vector subscript");
    const Rounder& cashRounder = *m_cashFlowsRounder;
    const Rounder& redemptionRounder = *m_redemptionRounder;
    auto coupon = [&](std::size_t i) { return m_interestCashFlows[i].GetAmount(); };
    const double q = 1.0 / (1.0 + yield / f);
    if (n == 2) {
        const double t = timeToPeriodEnd(s[0], e[0], v);
        const double D = simpleLastPeriod ? 1.0 / (1.0 + yield * t) : std::pow(q, f * t);
        return (m_isExInterestDays ? 0.0 : cashRounder.Round(coupon(0) * D)) + redemptionRounder.Round(R * D);
    }
    if (m_isExInterestDays && n == 3) {
        double D;
        if (simpleLastPeriod) {
            const double t =
                icmaFamily() ? kez::DayCounter(kez::DayCounter::ActActICMAComplement).YearFraction(s[1], v, e[1], m_frequency)
                             : m_dayCounter.YearFraction(v, e[1], e[1], m_frequency);
            D = 1.0 / (1.0 + yield * t);
        } else {
            D = std::pow(q, f * timeToPeriodEnd(s[1], e[1], v));
        }
        return cashRounder.Round(coupon(1) * D) + redemptionRounder.Round(R * D);
    }
    double D = std::pow(q, f * timeToPeriodEnd(s[0], e[0], v));
    double price = m_isExInterestDays ? 0.0 : cashRounder.Round(coupon(0) * D);
    const std::size_t last = n - 2;
    for (std::size_t i = 1; i <= last; ++i) {
        double qi = q;
        if (i == last && advanceUnadjusted(s[last], 1) != e[last]) {
            const double d = m_dayCounter.DayCount(s[last], e[last]);
            const double dRegular = m_dayCounter.DayCount(advanceUnadjusted(e[last], -1), e[last]);
            qi = std::pow(q, d / dRegular);
        }
        D *= qi;
        price += cashRounder.Round(coupon(i) * D);
    }
    return price + redemptionRounder.Round(R * D);
}

double FixedRateBond::dirtyPriceFromYield(double yield, bool periodic, int lagDays, bool simpleLastPeriod) {
    return dirtyPriceGeneral(yield, periodic, lagDays, simpleLastPeriod);
}

double FixedRateBond::cleanPriceFromYield(double yield, bool periodic, int lagDays) {
    if (m_settlement == m_maturity) return 100.0;
    if (m_settlement > m_maturity) return 0.0;
    const double dirty = dirtyPriceFromYield(yield, periodic, lagDays, true);
    return m_cleanPriceRounder->Round(dirty - accruedForCleanPrice());
}

double FixedRateBond::DirtyPrice(double yield) { return dirtyPriceFromYield(yield, true, 0, true); }

double FixedRateBond::CleanPrice(double yield) { return cleanPriceFromYield(yield, true, 0); }

double FixedRateBond::SimpleYield(double price, bool solve) {
    if (m_settlement >= m_maturity) return 0.0;
    if (m_frequency == Once) refuseOnce();
    if (solve) {
        m_dirtyPriceForNewton = price;
        return BondNewtonSolver(*this, &FixedRateBond::objectiveGeneral, kYieldTolerance).Solve(m_coupon, 0.0);
    }
    double T = (m_unadjustedMaturity - m_settlement) / 365.0;
    const bool leapDay = m_settlement.Month() == 2 && m_settlement.DayOfMonth() == 29;
    if (T >= 1.0 && !leapDay) T = m_dayCounter.YearFraction(m_settlement, m_unadjustedMaturity, Date(), NoFrequency);
    return ((m_faceValue - price) / T + 100.0 * m_coupon) / price;
}

double FixedRateBond::Yield(double dirtyPrice) { return SimpleYield(dirtyPrice, true); }

double FixedRateBond::NPV(double yield) {
    if (m_settlement >= m_maturity) return 0.0;
    return dirtyPriceFromYieldCHN(yield, true, 0, true) - m_dirtyPriceForNewton;
}

// ----------------------------------------------------------------------------------------------
// CHN conventions

double FixedRateBond::chnAmountAtMaturity() const {
    const double o =
        m_valueDate.IsNull() ? 1.0 : m_dayCounter.YearFraction(m_valueDate, m_maturity, Date(), NoFrequency);
    // The amount the bond pays: annual compounding over a life beyond a year, simple otherwise,
    // whatever the time left to run.
    return o > 1.0 ? m_faceValue * std::pow(1.0 + m_coupon, o) : m_faceValue * (1.0 + m_coupon * o);
}

double FixedRateBond::dirtyPriceCHN(double y) const {
    if (m_settlement == m_maturity) return 100.0;
    if (m_settlement > m_maturity) return 0.0;
    const double F = m_faceValue;
    const double T = m_dayCounter.YearFraction(m_settlement, m_maturity, Date(), NoFrequency);
    if (m_couponType == DISCOUNT) return T > 1.0 ? F / std::pow(1.0 + y, T) : F / (1.0 + y * T);
    if (m_couponType != BULLET && m_frequency != Once) {
        const Date& u0 = front(m_unadjustedEndSchedule);
        const Date& a0 = front(m_unadjustedStartSchedule);
        const double f = static_cast<double>(m_frequency);
        const double w = static_cast<double>(m_dayCounter.DayCount(m_settlement, u0)) /
                         static_cast<double>(m_dayCounter.DayCount(a0, u0));
        const double C = F * m_coupon / f;
        if (T <= static_cast<double>(1 / static_cast<int>(m_frequency))) return (C + F) / (1.0 + w * y / f);
        const std::size_t N = m_unadjustedEndSchedule.Size() - 1;
        const double q = 1.0 / (1.0 + y / f);
        double D = std::pow(q, w);
        double price = 0.0;
        for (std::size_t i = 0; i < N; ++i, D *= q)
            price += C * D;
        return price + (C + F) * D;
    }
    const double A = chnAmountAtMaturity();
    return T > 1.0 ? A / std::pow(1.0 + y, T) : A / (1.0 + y * T);
}

double FixedRateBond::dirtyPriceFromYieldCHN(double yield, bool, int, bool) { return dirtyPriceCHN(yield); }

double FixedRateBond::AccruedInterestCHN() {
    if (m_settlement >= m_maturity) return 0.0;
    const double F = m_faceValue;
    const Rounder& rounder = *m_accruedInterestRounder;
    if (m_couponType == DISCOUNT || m_couponType == BULLET || m_frequency == Once) {
        const double d = std::round(AccruedDaysCHN());
        const double e = m_dayCounter.YearFraction(m_settlement, m_settlement + static_cast<std::int64_t>(d), Date(),
                                                   NoFrequency);
        double rate = m_coupon;
        if (m_couponType == DISCOUNT) {
            const double T = m_dayCounter.YearFraction(m_settlement, m_maturity, Date(), NoFrequency);
            rate = (100.0 - m_issuePrice) / T / 100.0;
        }
        return rounder.Round(e > 1.0 ? F * std::pow(1.0 + rate, e) - F : F * rate * e);
    }
    const double C = F * m_coupon / static_cast<double>(m_frequency);
    const Date& u0 = front(m_unadjustedEndSchedule);
    const double g = m_dayCounter.DayCount(m_settlement, u0);
    const double h = m_dayCounter.DayCount(m_unadjustedPrevCpnDate, u0);
    if (g == h) return C;
    return rounder.Round((m_isExInterestDays ? -(g / h) : 1.0 - g / h) * C);
}

double FixedRateBond::CleanPriceFromYieldCHN(double yield, bool periodic, int lagDays) {
    if (m_settlement == m_maturity) return 100.0;
    if (m_settlement > m_maturity) return 0.0;
    return m_cleanPriceRounder->Round(dirtyPriceFromYieldCHN(yield, periodic, lagDays, true) - AccruedInterestCHN());
}

double FixedRateBond::YieldFromDirtyPriceCHN(double dirtyPrice, bool) {
    if (m_settlement >= m_maturity) return 0.0;
    m_dirtyPriceForNewton = dirtyPrice;
    return BondNewtonSolver(*this, &FixedRateBond::objectiveCHN, kYieldTolerance).Solve(m_coupon, 0.0);
}

double FixedRateBond::YieldFromCleanPriceCHN(double cleanPrice, bool) {
    if (m_settlement >= m_maturity) return 0.0;
    return YieldFromDirtyPriceCHN(cleanPrice + AccruedInterestCHN(), true);
}

double FixedRateBond::DurationCHN(double y) {
    if (hasMatured()) return 0.0;
    const std::vector<Date>& ends = m_unadjustedEndSchedule.Dates();
    if (ends.empty()) return 0.0;
    const double f = static_cast<double>(m_frequency);
    const double yc = m_frequency == Once ? y : f * std::log(1.0 + y / f);
    const double P = dirtyPriceFromYieldCHN(y, true, 0, true);
    const double F = m_faceValue;
    const double T = m_dayCounter.YearFraction(m_settlement, m_maturity, Date(), NoFrequency);
    const double coupon = m_frequency == Once ? F * m_coupon * T : F * m_coupon / f;
    double sum = 0.0;
    for (std::size_t i = 0; i < ends.size(); ++i) {
        const double tau = m_dayCounter.YearFraction(m_settlement, ends[i], Date(), NoFrequency);
        const double flow = coupon + (i + 1 == ends.size() ? F : 0.0);
        sum += flow * tau * std::exp(-tau * yc);
    }
    return sum / P;
}

double FixedRateBond::MDurationCHN(double y) {
    if (hasMatured()) return 0.0;
    const double divisor = m_frequency == Once ? 1.0 + y : 1.0 + y / static_cast<double>(m_frequency);
    return DurationCHN(y) / divisor;
}

double FixedRateBond::PVBPCHN(double y) {
    if (hasMatured()) return 0.0;
    return (dirtyPriceFromYieldCHN(y - 1e-5, true, 0, true) - dirtyPriceFromYieldCHN(y + 1e-5, true, 0, true)) *
           10.0 * 0.5;
}

double FixedRateBond::PriceCHN(double y) {
    if (hasMatured()) return 0.0;
    // A fraction of the face value on the maturity date too.
    return CleanPriceFromYieldCHN(y, true, 0) / m_faceValue;
}

double FixedRateBond::ConvexityCHN(double y) {
    if (hasMatured()) return 0.0;
    const double p = dirtyPriceFromYieldCHN(y, true, 0, true);
    const double up = dirtyPriceFromYieldCHN(y + 1e-5, true, 0, true);
    const double down = dirtyPriceFromYieldCHN(y - 1e-5, true, 0, true);
    // The second difference over h^2 per unit of price, whatever the face value.
    return (up + down - 2.0 * p) / (p * 1e-10);
}

// ----------------------------------------------------------------------------------------------
// Yield to worst over a call schedule

YieldToWorstResult FixedRateBond::YieldToWorst(double dirtyPrice, const std::vector<Date>& callDates,
                                               const std::vector<double>& callPrices) {
    YieldToWorstResult result;
    if (!(dirtyPrice > 0.0) || !(SettlementDate() < MaturityDate()) || m_couponType != INTEREST) return result;
    std::vector<std::pair<Date, double>> candidates;
    for (std::size_t i = 0; i < callDates.size() && i < callPrices.size(); ++i)
        if (callDates[i] > m_settlement && callDates[i] < m_maturity && callPrices[i] > 0.0)
            candidates.emplace_back(callDates[i], callPrices[i]);
    candidates.emplace_back(m_maturity, 100.0);
    const double m = std::max(static_cast<double>(m_frequency), 1.0);
    for (const auto& [w, K] : candidates) {
        const double tau = m_dayCounter.YearFraction(m_settlement, w, Date(), NoFrequency);
        if (tau <= 0.0) continue;
        FixedRateBond workout(m_settlement, w, m_frequency, m_coupon, INTEREST, m_valueDate, 100.0, m_dayCounter);
        auto P = [&](double y) {
            double p = workout.DirtyPrice(y);
            if (K != 100.0) p += (K - 100.0) * std::pow(1.0 + y / m, -m * tau);
            return p;
        };
        double lo = -0.9, hi = 2.0;
        if (!(P(lo) > dirtyPrice && P(hi) < dirtyPrice)) continue;
        double mid = 0.5 * (lo + hi);
        for (int k = 0; k < 100; ++k) {
            mid = 0.5 * (lo + hi);
            const double pm = P(mid);
            if (std::fabs(pm - dirtyPrice) < 1e-10 || hi - lo < 1e-12) break;
            if (pm > dirtyPrice) lo = mid;
            else hi = mid;
        }
        if (!result.found || mid < result.yield) {
            const double p = P(mid);
            const double modified = p > 0.0 ? -(P(mid + 1e-4) - P(mid - 1e-4)) / (p * 2e-4) : 0.0;
            result.found = true;
            result.yield = mid;
            result.modifiedDuration = modified;
            result.macaulayDuration = modified * (1.0 + mid / m);
            result.yearsToWorkout = tau;
            result.redemptionPrice = K;
            result.workoutDate = w;
            result.workoutIsMaturity = w == m_maturity;
        }
    }
    return result;
}

} // namespace kez
