#pragma once

#include "kez/time/Date.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/TimeUnit.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace kez {

// A tenor: a signed length in one unit, with the label it was given as. A period read from text
// keeps that text in upper case ("12M" stays "12M"); equality ignores the label.
class Period {
public:
    Period() = default;
    Period(std::int32_t length, TimeUnit unit);
    // Tenor texts ending in d, w, m or y, and "O/N", "T/N", "S/N", "TOM", "TODAY", "S/W" and
    // their short forms, all upper or all lower case.
    explicit Period(const std::string& text);
    explicit Period(const char* text) : Period(std::string(text ? text : "")) {}
    // The period of one payment; "unknown frequency" for values without one.
    explicit Period(Frequency frequency);

    std::int32_t length() const { return m_length; }
    TimeUnit units() const { return m_unit; }
    const std::string& text() const { return m_text; }
    const std::string& ToString() const { return m_text; }

    double ToDays() const;
    double ToWeeks() const;
    double ToMonths() const;

    friend bool operator==(const Period& a, const Period& b) {
        return a.m_length == b.m_length && a.m_unit == b.m_unit;
    }
    friend bool operator!=(const Period& a, const Period& b) { return !(a == b); }
    // Orders across units: months and years exactly, days and weeks exactly, otherwise with
    // 30 days or 4.345 weeks a month and 365 days or 52.143 weeks a year.
    bool operator<(const Period& other) const {
        // Lengths of one unit compare as numbers, months with years and days with weeks exactly.
        if (m_unit == other.m_unit && m_unit >= Days && m_unit <= Years) return m_length < other.m_length;
        if ((m_unit == Months || m_unit == Years) && (other.m_unit == Months || other.m_unit == Years))
            return (m_unit == Years ? 12LL : 1LL) * m_length < (other.m_unit == Years ? 12LL : 1LL) * other.m_length;
        return lessAcrossUnits(other);
    }

private:
    bool lessAcrossUnits(const Period& other) const;

    std::int32_t m_length = 0;
    TimeUnit m_unit = Days;
    std::string m_text = "0D";
};

Date operator+(const Date& date, const Period& period);

std::vector<std::string> periodsToStrings(const std::vector<Period>& periods);
std::vector<Period> stringsToPeriods(const std::vector<std::string>& texts);
// The coupon period a swap of the given tenor pays at the given frequency.
Period periodForFrequency(Period tenor, Frequency frequency);

} // namespace kez
