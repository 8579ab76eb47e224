/*
 * Answers forward queries from a bid and an ask curve: the side text is reduced to an enum, and
 * both lookups switch on it with the mid as the fallback. The constructor builds the two curves
 * and also keeps the raw quotes, because the mid curve is not stored but made from them on
 * request.
 */
#include "kez/vol/ForwardCurve2.hpp"

#include "kez/core/Error.hpp"
#include "kez/time/MUtils.hpp"

namespace kez {

namespace detail {

QuoteSide quoteSideOf(const std::string& side) {
    // The length test keeps the three reads below in range; "" or "BIDS" ends here as the mid.
    if (side.size() != 3) return QuoteSide::Mid;
    char upper[3];
    for (int i = 0; i < 3; ++i) {
        const char c = side[static_cast<std::size_t>(i)];
        upper[i] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (upper[0] == 'B' && upper[1] == 'I' && upper[2] == 'D') return QuoteSide::Bid;
    if (upper[0] == 'A' && upper[1] == 'S' && upper[2] == 'K') return QuoteSide::Ask;
    return QuoteSide::Mid;
}

} // namespace detail

ForwardCurve2::ForwardCurve2(const Date& referenceDate, const std::vector<Date>& expiryDates,
                             const std::vector<double>& bidRates, const std::vector<double>& askRates,
                             int interpolationMethod)
    : m_referenceDate(referenceDate), m_interpolationMethod(interpolationMethod) {
    // Must come before the next check, since front() on an empty vector is undefined.
    if (expiryDates.empty()) KEZ_FAIL("no input expiry and underlying rates");
    if (!(referenceDate < expiryDates.front())) KEZ_FAIL("reference date must before expiry dates!");
    if (bidRates.size() != expiryDates.size() || askRates.size() != expiryDates.size())
        KEZ_FAIL("expiry dates size not same with unerlying rates!");
    // Kept in the caller's order, while each ForwardCurve sorts its own copy, so entry i of both
    // sides still belongs to expiry i.
    m_expiryDates = expiryDates;
    m_bidUnderlyingRates = bidRates;
    m_askUnderlyingRates = askRates;
    m_bidCurve = ForwardCurve(referenceDate, expiryDates, bidRates, interpolationMethod);
    m_askCurve = ForwardCurve(referenceDate, expiryDates, askRates, interpolationMethod);
}

double ForwardCurve2::ForwardRate(const Date& date, const std::string& side) const {
    switch (detail::quoteSideOf(side)) {
    case detail::QuoteSide::Bid:
        return m_bidCurve.ForwardRate(date);
    case detail::QuoteSide::Ask:
        return m_askCurve.ForwardRate(date);
    default:
        return (m_bidCurve.ForwardRate(date) + m_askCurve.ForwardRate(date)) / 2.0;
    }
}

ForwardCurve ForwardCurve2::GetCurve(const std::string& side) const {
    switch (detail::quoteSideOf(side)) {
    case detail::QuoteSide::Bid:
        return m_bidCurve;
    case detail::QuoteSide::Ask:
        return m_askCurve;
    default:
        // Each call sorts the points and builds an interpolator again, so hold the result when
        // querying many dates.
        return ForwardCurve(m_referenceDate, m_expiryDates,
                            MUtils::averageVectors(m_bidUnderlyingRates, m_askUnderlyingRates),
                            m_interpolationMethod);
    }
}

} // namespace kez
