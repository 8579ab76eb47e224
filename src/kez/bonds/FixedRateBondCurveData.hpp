#pragma once

#include <vector>

#include "kez/instruments/CurveData.hpp"

namespace kez {

// Fixed-rate bond quotes for a bond curve: one bond per used entry with a positive coupon, each
// carrying the dirty price the curve is to fit. Quotes are yields (the price follows from the
// yield under the CHN convention) or prices (the bond's yield is solved from the price).
class FixedRateBondCurveData : public CurveData {
public:
    // General bonds: face 100, the record's day counter and a copy of its calendar. Bumps
    // missing at the end count as 0.
    FixedRateBondCurveData(const Date& settlement, const std::vector<Date>& maturities,
                           const std::vector<int>& frequencies, const std::vector<double>& coupons,
                           const std::vector<double>& quotes, const kez::DayCounter& dayCounter, bool quotesAreYields,
                           const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                           const Calendar& calendar);
    // CHN bonds with their issue dates, coupon types and issue prices, always on ActActXTR (the
    // record's own day counter is kept but not handed to them).
    FixedRateBondCurveData(const Date& settlement, const std::vector<Date>& issueDates,
                           const std::vector<Date>& maturities, const std::vector<int>& bondTypes,
                           const std::vector<double>& issuePrices, const std::vector<int>& frequencies,
                           const std::vector<double>& coupons, const std::vector<double>& quotes,
                           const kez::DayCounter& dayCounter, bool quotesAreYields, const std::vector<double>& bumps,
                           const std::vector<bool>& isUsed, const Calendar& calendar);

    std::vector<int> m_frequencies;
    std::vector<double> m_coupons;
    std::vector<double> m_prices;
    std::vector<Date> m_issueDates;
    std::vector<int> m_bondTypes;
    std::vector<double> m_issuePrices;
    bool m_quotesAreYields = true;

private:
    void store(const Date& settlement, const std::vector<Date>& maturities, const std::vector<int>& frequencies,
               const std::vector<double>& coupons, const std::vector<double>& quotes,
               const kez::DayCounter& dayCounter, bool quotesAreYields, const std::vector<double>& bumps,
               const std::vector<bool>& isUsed, const Calendar& calendar, bool padBumpsWithZero);
    void check(const std::vector<std::size_t>& sizes, std::size_t quotes) const;
    // Bumps the new bond and sets the price the curve fits; `quote` is the entry's yield or price.
    void finish(const CalibrationInstrumentPtr& bond, std::size_t entry, double quote);
};

} // namespace kez
