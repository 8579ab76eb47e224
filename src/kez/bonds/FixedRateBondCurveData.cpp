/*
 * Turns parallel lists of bond terms, quotes, bumps and flags into calibration instruments. Both
 * constructors follow one path: store copies the input into the record and evens out bumps and
 * flags, check refuses lists of unequal length, and a loop builds a bond per accepted entry. The
 * loop hands each bond to finish, which bumps it, sets the dirty price it must reproduce and
 * appends it to m_instruments. The order matters, because check and finish read members that store
 * has filled.
 */
#include "kez/bonds/FixedRateBondCurveData.hpp"

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/Error.hpp"

namespace kez {

namespace {
constexpr const char* kBondCurveWhere = "FixedRateBondCurveData::FixedRateBondCurveData";
}

// Runs before any length check, so it may copy lists that do not match; check refuses those
// afterwards. The coupon count is the reference length for bumps and flags.
void FixedRateBondCurveData::store(const Date& settlement, const std::vector<Date>& maturities,
                                   const std::vector<int>& frequencies, const std::vector<double>& coupons,
                                   const std::vector<double>& quotes, const kez::DayCounter& dayCounter,
                                   bool quotesAreYields, const std::vector<double>& bumps,
                                   const std::vector<bool>& isUsed, const Calendar& calendar, bool padBumpsWithZero) {
    m_settlementDate = settlement;
    m_maturityDates = maturities;
    m_frequencies = frequencies;
    m_coupons = coupons;
    m_dayCounter = dayCounter;
    m_quotesAreYields = quotesAreYields;
    m_calendar = calendar;
    // Only the list that was quoted is filled; the other becomes a single 0.0, so it must not be
    // indexed by entry. m_quotesAreYields tells which one holds the data.
    if (quotesAreYields) {
        m_quotes = quotes;
        m_prices.assign(1, 0.0);
    } else {
        m_prices = quotes;
        m_quotes.assign(1, 0.0);
    }
    const std::size_t n = coupons.size();
    m_bumps = bumps;
    // Brings the bumps to one per coupon; a longer list is cut. With four coupons and bumps {0.1,
    // 0.2}, zero padding gives {0.1, 0.2, 0, 0}, while the other mode repeats the last bump and
    // gives {0.1, 0.2, 0.2, 0.2}.
    if (m_bumps.empty())
        m_bumps.assign(n, 0.0);
    else if (m_bumps.size() != n)
        m_bumps.resize(n, padBumpsWithZero ? 0.0 : m_bumps.back());
    // One flag stands for every entry; a list of another length than the coupons is refused, as
    // copies of its last flag could silently drop every bond.
    m_isUsed = isUsed;
    if (m_isUsed.empty())
        m_isUsed.assign(n, true);
    else if (m_isUsed.size() == 1)
        m_isUsed.assign(n, m_isUsed.front());
    else if (m_isUsed.size() != n)
        KEZ_FAIL_IN(kBondCurveWhere, "Data size must be equal!");
}

// The raw quote count is passed in because store leaves a one-element list in either m_quotes or
// m_prices. After store, m_isUsed can be empty only when there are no coupons, so the last test
// refuses an empty record.
void FixedRateBondCurveData::check(const std::vector<std::size_t>& sizes, std::size_t quotes) const {
    const std::size_t n = m_coupons.size();
    if (quotes != n) KEZ_FAIL_IN(kBondCurveWhere, "Data size must be equal!");
    for (std::size_t s : sizes)
        if (s != n) KEZ_FAIL_IN(kBondCurveWhere, "Data size must be equal!");
    if (m_isUsed.empty()) KEZ_FAIL_IN(kBondCurveWhere, "is Uses must be true(1) or false(0)!");
}

void FixedRateBondCurveData::finish(const CalibrationInstrumentPtr& instrument, std::size_t entry, double quote) {
    const FixedRateBondPtr bond = boost::dynamic_pointer_cast<FixedRateBond>(instrument);
    // The bump comes first, so the price or yield worked out below belongs to the bumped bond.
    bond->Bump(m_bumps[entry]);
    if (m_quotesAreYields) {
        // The bump moves the coupon (the bond's quote); the yield moves with it, so that a bumped
        // entry fits a curve that much higher instead of the same curve at another coupon.
        bond->m_dirtyPriceForNewton = bond->dirtyPriceFromYieldCHN(quote + m_bumps[entry], true, 0, true);
    } else {
        // With a price quote the target stays at the quote whatever the bump; the call is made for
        // its effect on the bond, as its result is not used.
        bond->YieldFromDirtyPriceCHN(quote, true);
        bond->m_dirtyPriceForNewton = quote;
    }
    m_instruments.push_back(instrument);
}

FixedRateBondCurveData::FixedRateBondCurveData(const Date& settlement, const std::vector<Date>& maturities,
                                               const std::vector<int>& frequencies,
                                               const std::vector<double>& coupons, const std::vector<double>& quotes,
                                               const kez::DayCounter& dayCounter, bool quotesAreYields,
                                               const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                                               const Calendar& calendar) {
    store(settlement, maturities, frequencies, coupons, quotes, dayCounter, quotesAreYields, bumps, isUsed, calendar,
          true);
    check({maturities.size(), frequencies.size()}, quotes.size());
    for (std::size_t i = 0; i < coupons.size(); ++i) {
        // The negated comparison also skips a NaN coupon. Skipped entries leave no gap: coupons
        // {3, 0, 4}, all used, give two instruments, the second from entry 2, so positions in
        // m_instruments are not entry numbers.
        if (!m_isUsed[i] || !(coupons[i] > 0.0)) continue;
        CalibrationInstrumentPtr bond(new FixedRateBond(boost::make_shared<Calendar>(m_calendar), settlement,
                                                        maturities[i], static_cast<Frequency>(frequencies[i]),
                                                        coupons[i], dayCounter));
        finish(bond, i, quotes[i]);
    }
}

FixedRateBondCurveData::FixedRateBondCurveData(const Date& settlement, const std::vector<Date>& issueDates,
                                               const std::vector<Date>& maturities, const std::vector<int>& bondTypes,
                                               const std::vector<double>& issuePrices,
                                               const std::vector<int>& frequencies,
                                               const std::vector<double>& coupons, const std::vector<double>& quotes,
                                               const kez::DayCounter& dayCounter, bool quotesAreYields,
                                               const std::vector<double>& bumps, const std::vector<bool>& isUsed,
                                               const Calendar& calendar) {
    // The false makes a short bump list repeat its last value, so a single bump applies to each of
    // these bonds.
    store(settlement, maturities, frequencies, coupons, quotes, dayCounter, quotesAreYields, bumps, isUsed, calendar,
          false);
    m_issueDates = issueDates;
    m_bondTypes = bondTypes;
    m_issuePrices = issuePrices;
    check({maturities.size(), frequencies.size(), issueDates.size(), bondTypes.size(), issuePrices.size()},
          quotes.size());
    const kez::DayCounter chnDayCounter(DayCounter::ActActXTR);
    for (std::size_t i = 0; i < coupons.size(); ++i) {
        if (!m_isUsed[i] || !(coupons[i] > 0.0)) continue;
        CalibrationInstrumentPtr bond(new FixedRateBond(settlement, maturities[i],
                                                        static_cast<Frequency>(frequencies[i]), coupons[i],
                                                        static_cast<BondCouponType>(bondTypes[i]), issueDates[i],
                                                        issuePrices[i], chnDayCounter));
        finish(bond, i, quotes[i]);
    }
}

} // namespace kez
