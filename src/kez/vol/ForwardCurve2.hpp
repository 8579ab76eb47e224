#pragma once

#include <string>
#include <vector>

#include "kez/time/Date.hpp"
#include "kez/vol/ForwardCurve.hpp"

namespace kez {

namespace detail {
enum class QuoteSide { Bid, Ask, Mid };
// "BID" and "ASK" in any case; every other text is the mid. Reads the text without copying it.
QuoteSide quoteSideOf(const std::string& side);
} // namespace detail

// Bid and ask forward curves over the same expiries; the mid is the mean of the two.
class ForwardCurve2 {
public:
    ForwardCurve2(const Date& referenceDate, const std::vector<Date>& expiryDates, const std::vector<double>& bidRates,
                  const std::vector<double>& askRates, int interpolationMethod);

    double ForwardRate(const Date& date, const std::string& side) const;
    // The side's curve; the mid curve is built over the mean levels, so that away from linear
    // interpolation it can differ from the mid ForwardRate, which averages interpolated levels.
    ForwardCurve GetCurve(const std::string& side) const;
    std::size_t size() const { return m_expiryDates.size(); }
    Date GetReferenceDate() const { return m_referenceDate; }

    // The JSON forms read and write the private members.
    friend struct MarketObjectJsonAccess;

private:
    ForwardCurve m_bidCurve;
    ForwardCurve m_askCurve;
    Date m_referenceDate;
    std::vector<Date> m_expiryDates;
    std::vector<double> m_bidUnderlyingRates;
    std::vector<double> m_askUnderlyingRates;
    int m_interpolationMethod = 2;
};

} // namespace kez
