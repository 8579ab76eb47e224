#pragma once

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <vector>

#include "kez/swaps/FixedLeg.hpp"
#include "kez/time/Calendar.hpp"

namespace kez_test {

inline kez::Date ymd(int y, int m, int d) { return kez::Date(d, m, y); }

// A curve of one continuously compounded zero rate z, times in days / 365, so that
// DF(d) = exp(-z (d - ref) / 365) at every date after the reference date.
inline kez::YieldCurve flatCurve(const kez::Date& ref, double z) {
    const kez::Date pillar(std::min(ref.SerialNumber() + 365, kez::Date::MaxSerial));
    kez::YieldCurve curve(ref, {pillar}, {z}, kez::Continuous, 1, 2);
    curve.m_dayCounter = kez::DayCounter(kez::DayCounter::Act365Fixed);
    return curve;
}

inline kez::YieldCurvePtr flatCurvePtr(const kez::Date& ref, double z) {
    return boost::make_shared<kez::YieldCurve>(flatCurve(ref, z));
}

inline double flatDf(double z, const kez::Date& ref, const kez::Date& d) {
    return d <= ref ? 1.0 : std::exp(-z * (d - ref) / 365.0);
}

inline double act365(const kez::Date& a, const kez::Date& b) { return (b - a) / 365.0; }
inline double act360(const kez::Date& a, const kez::Date& b) { return (b - a) / 360.0; }

// The terms of a fixed leg with plain defaults: receive, 1m notional, 4 % quarterly coupon,
// Act/365F, weekends-only calendar, modified following, no exchange, no amortisation.
struct FixedTerms {
    kez::Date reference = ymd(2025, 1, 15);
    kez::Date start = ymd(2025, 1, 15);
    kez::Date maturity = ymd(2027, 1, 15);
    kez::Date roll;
    int payReceive = 1;
    double notional = 1e6;
    double coupon = 0.04;
    double curveRate = 0.03;
    kez::Frequency frequency = kez::Quarterly;
    int paymentType = 0;
    std::vector<kez::Date> customDates;
    std::vector<double> periodRates;
    std::vector<double> amortization;
    bool endOfMonth = false, longStub = false, forward = true, adjustFirst = true, adjustLast = true;
    int exchange = 3;
    double balloon = 0.0;
    int balloonIsRatio = 0;
    kez::Date firstAmortization;
    int amortizationType = 0;

    kez::FixedLeg build() const {
        const kez::DayCounter dc(kez::DayCounter::Act365Fixed);
        return kez::FixedLeg(reference, start, maturity, roll, payReceive, notional, coupon,
                             flatCurve(reference, curveRate), kez::Calendar(), frequency, kez::ModifiedFollowing, dc,
                             frequency, kez::ModifiedFollowing, dc, paymentType, customDates, periodRates,
                             amortization, endOfMonth, longStub, forward, adjustFirst, adjustLast, exchange, balloon,
                             balloonIsRatio, firstAmortization, amortizationType);
    }
};

} // namespace kez_test

#include <map>

#include "kez/swaps/FloatingLeg.hpp"

namespace kez_test {

// The terms of a floating leg with plain defaults: receive 1m over five years, quarterly payments
// and resets on a weekends-only calendar, Act/360, a 3M index fixed in advance with no lag,
// simple forwards, no margin, no exchange, one flat curve for estimation and discounting.
struct FloatTerms {
    kez::Date reference = ymd(2025, 1, 15);
    kez::Date start = ymd(2025, 1, 15);
    kez::Date maturity = ymd(2030, 1, 15);
    kez::Date roll;
    int payReceive = 1;
    double notional = 1e6;
    double margin = 0.0;
    kez::Frequency paymentFrequency = kez::Quarterly;
    kez::Frequency accrualFrequency = kez::Quarterly;
    kez::Frequency resetFrequency = kez::Quarterly;
    kez::Period indexTenor = kez::Period("3M");
    kez::DateAdjusterRule fixingRule = kez::Following;
    double curveRate = 0.03;
    kez::Calendar fixingCalendar;
    int fixingLag = 0;
    kez::AveragingMethod averaging = kez::AVG_COMPOUNDING;
    std::map<kez::Date, double> known;
    std::vector<kez::Date> paymentDates;
    std::vector<double> resetRates;
    bool endOfMonth = false, longStub = false, forward = true, adjustFirst = true, adjustLast = true;
    int exchange = 3;
    int amortizationType = 0;
    bool indexCompounded = false;
    kez::Frequency indexCompounding = kez::NoFrequency;

    kez::FloatingLeg build() const {
        const kez::DayCounter dc(kez::DayCounter::Act360);
        const kez::YieldCurve curve = flatCurve(reference, curveRate);
        return kez::FloatingLeg(reference, start, maturity, roll, payReceive, notional, margin, paymentFrequency,
                                kez::ModifiedFollowing, dc, kez::Calendar(), accrualFrequency, kez::ModifiedFollowing,
                                dc, resetFrequency, indexTenor, fixingRule, curve, curve, fixingCalendar, true,
                                fixingLag, averaging, known, paymentDates, resetRates, {}, endOfMonth, longStub,
                                forward, adjustFirst, adjustLast, exchange, 0.0, 0, kez::Date(), amortizationType,
                                indexCompounded, indexCompounding, dc);
    }
};

// A floating leg on ready payment dates: no index estimation, fixing on the period starts,
// Act/360, one margin per period, simple forwards unless told otherwise.
inline kez::FloatingLeg scheduleLeg(const std::vector<kez::Date>& dates, const std::vector<double>& margins,
                                    int compounding = 1, int paymentType = 0,
                                    const kez::Calendar& fixingCalendar = kez::Calendar(),
                                    bool indexCompounded = false) {
    const std::vector<double> faces(dates.size(), 1e6);
    return kez::FloatingLeg(kez::Date(), kez::Schedule(dates), 1, faces, kez::DayCounter(kez::DayCounter::Act360),
                            margins, false, boost::make_shared<kez::Calendar>(fixingCalendar),
                            std::vector<kez::Period>(dates.size() - 1, kez::Period("3M")), paymentType, -99.0, -99.0,
                            false, compounding, 0, {}, -1, false, true, 0, 0, nullptr, nullptr, false, false,
                            kez::COMP_NONE, kez::STUB_NONE, kez::STUBRATE_CLOSEST, kez::Following, false,
                            indexCompounded, indexCompounded ? kez::Continuous : kez::NoFrequency,
                            kez::DayCounter(kez::DayCounter::Act360));
}

} // namespace kez_test
