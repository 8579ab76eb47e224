#pragma once

// What a leg built for pricing on given curves keeps between valuations: its dates, year
// fractions, faces and rates that no curve changes, and the times of its dates on the curves it
// was first valued on. A valuation on curves of the same reference dates and day counts (a bumped
// or scenario curve) then reads only the curves' discount factors at those times.

#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace kez {

class FixedLeg;
class FloatingLeg;
class YieldCurve;

namespace leg_plan {

// A run of dates and their times on one curve. A curve of exactly the YieldCurve class answers a
// date by DiscountFactor(t) at t = its day counter's fraction from its reference date, to the bit,
// so a curve with the same reference date and day counter reads the kept times; any other curve
// (a derived class may answer dates its own way) is asked the dates themselves.
class CurveDates {
public:
    CurveDates() = default;
    CurveDates(std::vector<Date> dates, const YieldCurve& curve);

    const std::vector<Date>& dates() const { return m_dates; }
    std::size_t size() const { return m_dates.size(); }
    // The curve's times of the dates, kept or worked out into `buffer`; null when the curve is
    // asked by date.
    const double* times(const YieldCurve& curve, std::vector<double>& buffer) const;
    // factors[i] = curve.DiscountFactor(dates()[i]).
    void discountFactors(const YieldCurve& curve, std::vector<double>& buffer, double* factors) const;
    // For each date of `dates`, its index in this run, or npos.
    std::vector<std::size_t> indicesOf(const std::vector<Date>& dates) const;
    static constexpr std::size_t npos = std::numeric_limits<std::size_t>::max();

private:
    std::vector<Date> m_dates;
    // The stamp of the interpolated pillar values of the curve the times were found on.
    std::uint64_t m_madeOnValues = 0;
    Date m_reference;
    DayCounter m_dayCounter;
    std::vector<double> m_times;
};

// Whether the curve answers dates from its times alone (see CurveDates).
bool answersByTime(const YieldCurve& curve);

} // namespace leg_plan

class FloatingLegPlan;

// A fixed leg built for pricing: the rows after its reference date, their payments and dates.
class FixedLegPlan {
public:
    // `dates` are the rows' dates as the swap discounts them (the initial exchange first). With a
    // floating plan, the rows whose dates its forward chain holds read their factors from the
    // chain's when both legs are valued on one curve (see value below).
    FixedLegPlan(const FixedLeg& leg, const std::vector<Date>& dates, const YieldCurve& curve,
                 const FloatingLegPlan* floating = nullptr);
    // Σ payment × DF over the rows after the leg's reference date, in row order. `chainFactors`,
    // when given, are the floating plan's chain factors on this very curve object (the same
    // numbers the curve gives for those dates).
    double value(const YieldCurve& curve, const double* chainFactors = nullptr) const;
    // The same sum on the rows' factors, given in the order of dates().
    double valueOn(const double* factors) const;
    const leg_plan::CurveDates& dates() const { return m_dates; }

private:
    std::vector<double> m_payments;
    leg_plan::CurveDates m_dates;
    std::vector<std::size_t> m_inChain;
};

// A floating leg built for pricing, projected directly on its estimation curve: the periods'
// forward dates and year fractions, the rates fixed before the curve date, leverages, margins,
// faces and payment rows. Covers the legs whose rates are plain forwards or fixed rates (no daily
// averages, resets within a period, interpolated stubs or compounding of periods); for the others
// covered() is false and the leg prices itself.
class FloatingLegPlan {
public:
    FloatingLegPlan(const FloatingLeg& leg, const YieldCurve& estimation, const YieldCurve& discount);
    // Whether the plan values the leg on these curves: the same reference dates as at building, an
    // estimation curve whose forwards come from its discount factors.
    bool covers(const YieldCurve& estimation, const YieldCurve& discount) const;
    // leg.Price(estimation, discount, DIRECT_PROJECTION, ...) for a leg and curves the plan covers.
    // The chain's factors on the estimation curve go to `chainFactors` when given (chainSize()
    // of them).
    double value(const FloatingLeg& leg, const YieldCurve& estimation, const YieldCurve& discount,
                 std::vector<double>* chainFactors = nullptr) const;
    std::size_t chainSize() const { return m_chain.size(); }
    const leg_plan::CurveDates& chain() const { return m_chain; }

    // The two halves of value, for a caller that finds the factors itself. projectRates: the
    // periods' rates (periodCount() of them) from the chain's factors. presentValue: the leg's
    // value from those rates (periods paid by R, the discount curve's reference date, are left
    // out of them in place) and the payment rows' factors over the settlement date's, one per
    // payments() date.
    void projectRates(const FloatingLeg& leg, const double* chainFactors, double* rates) const;
    double presentValue(const FloatingLeg& leg, const Date& R, double* rates, const double* factors) const;
    std::size_t periodCount() const { return m_periods.size(); }
    const leg_plan::CurveDates& payments() const { return m_payments; }

private:
    struct Rate {
        bool projected;       // a forward between two chain dates, else a fixed rate
        std::size_t from, to; // indices into m_chain
        double tau;           // the forward's year fraction in the leg's day count
        double fixed;         // the fixed rate, before weight and spread
    };
    bool m_covered = false;
    Date m_estimationReference;
    Date m_discountReference;
    std::vector<Rate> m_periods;
    leg_plan::CurveDates m_chain;
    leg_plan::CurveDates m_payments;
    // The chain index of each payment row's date, or npos: on one curve in both roles a payment
    // date the chain holds takes the chain's factor.
    std::vector<std::size_t> m_paymentInChain;
};

} // namespace kez
