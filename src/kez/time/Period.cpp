/*
 * Builds periods from a length and unit, a text or a payment frequency, turns them into plain
 * numbers of days, weeks or months, and orders them across units. Each constructor here that
 * succeeds leaves length, unit and label set together: a text keeps its own wording in upper case,
 * while the others get a composed label. Conversions and comparisons use the length and unit, not
 * the label. The functions at the end add periods to dates, map lists to and from labels, and
 * choose a coupon period by comparing tenors for equality.
 */
#include "kez/time/Period.hpp"

#include <limits>
#include <stdexcept>
#include <string_view>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/core/LeadingInteger.hpp"


namespace kez {

namespace {

// Written backwards into a buffer and made into a text once: schedules label a period at every
// step, and the label fits the text's own storage.
std::string canonicalText(std::int32_t length, TimeUnit unit) {
    // The longest label, "-2147483648" with its unit letter, takes 12 characters, so 16 are enough
    // without a bounds check.
    char buffer[16];
    char* const end = buffer + sizeof buffer;
    char* p = end;
    switch (unit) {
    case Days: *--p = 'D'; break;
    case Weeks: *--p = 'W'; break;
    case Months: *--p = 'M'; break;
    case Years: *--p = 'Y'; break;
    }
    // Negated as an unsigned number because -2147483648 has no positive counterpart in 32 signed
    // bits; its magnitude 2147483648 fits here.
    std::uint32_t magnitude = length < 0 ? 0u - static_cast<std::uint32_t>(length) : static_cast<std::uint32_t>(length);
    // The body runs once even for zero, so a zero length still gets its digit, as in "0D".
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    // The buffer fills from its end, so the sign that is to stand first is written last.
    if (length < 0) *--p = '-';
    return std::string(p, end);
}

// A range test, which with the letter table below needs Days, Weeks, Months and Years to be
// consecutive values in that order.
bool isUnit(TimeUnit unit) { return unit >= Days && unit <= Years; }

} // namespace

Period::Period(std::int32_t length, TimeUnit unit) : m_length(length), m_unit(unit), m_text() {
    // Most labels are one to three digits and a unit letter, written straight into the text.
    if (length >= 0 && length < 1000 && isUnit(unit)) {
        static constexpr char letters[] = {'D', 'W', 'M', 'Y'};
        if (length >= 100) m_text.push_back(static_cast<char>('0' + length / 100));
        // The remainder drops the hundreds: 105 gives 105 / 10 % 10 = 0, and that inner zero is
        // kept because the test is on the whole length.
        if (length >= 10) m_text.push_back(static_cast<char>('0' + length / 10 % 10));
        m_text.push_back(static_cast<char>('0' + length % 10));
        m_text.push_back(letters[unit - Days]);
        return;
    }
    // Negative lengths, lengths from 1000 up and units outside the four come here; such a unit is
    // not refused, and its label is the number alone.
    m_text = canonicalText(length, unit);
}

Period::Period(const std::string& text) {
    if (text.empty()) KEZ_FAIL("Period string can't be an empty string");
    // Views: each comparison is a length check first.
    struct Fixed {
        std::string_view upper;
        std::string_view lower;
        std::int32_t length;
        TimeUnit unit;
    };
    // These names must be tried before the last letter is read: "SW" and "TODAY" end in letters
    // that would otherwise pass as weeks and years, and "O/N" would be refused.
    static const Fixed fixed[] = {{"O/N", "o/n", 1, Days}, {"ON", "on", 1, Days},   {"T/N", "t/n", 1, Days},
                                  {"TN", "tn", 1, Days},   {"S/N", "s/n", 1, Days}, {"SN", "sn", 1, Days},
                                  {"TOM", "tom", 1, Days}, {"TODAY", "today", 0, Days}, {"S/W", "s/w", 1, Weeks},
                                  {"SW", "sw", 1, Weeks}};
    m_text = toUpper(text);
    for (const auto& f : fixed) {
        if (std::string_view(text) == f.upper || std::string_view(text) == f.lower) {
            m_length = f.length;
            m_unit = f.unit;
            return;
        }
    }
    switch (text.back()) {
    case 'D': case 'd': m_unit = Days; break;
    case 'W': case 'w': m_unit = Weeks; break;
    case 'M': case 'm': m_unit = Months; break;
    case 'Y': case 'y': m_unit = Years; break;
    default: KEZ_FAIL("Last character of a period string must be one of {d, w, m, y}");
    }
    m_length = detail::readLeadingInteger(text);
    // A length is a whole number: "1.5Y" read as its leading "1" would be a year early in silence.
    {
        // Walks over blanks, one sign and the digits to see what stopped the number. In "1.5Y" it
        // stops at the point, index 1, and the text is refused; in "18M" it stops at the unit
        // letter and passes.
        std::size_t i = 0;
        while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        if (i + 1 < text.size() && (text[i] == '.' || text[i] == ','))
            throw std::invalid_argument("the period '" + (text.size() > 32 ? text.substr(0, 32) + "..." : text) +
                                        "' has a fractional length: a period is a whole number of days, weeks, "
                                        "months or years (18M for 1.5Y)");
    }
    // Periods are stepped backwards by their negation: a length without one (a text at or past
    // -2147483648, where the reading saturates) cannot be used.
    if (m_length == std::numeric_limits<std::int32_t>::min())
        KEZ_FAIL("Period length out of range: ", text.size() > 32 ? text.substr(0, 32) + "..." : text);
}

Period::Period(Frequency frequency) {
    switch (frequency) {
    case Annual: m_length = 1; m_unit = Years; break;
    case Semiannual: case EveryFourthMonth: case Quarterly: case Bimonthly: case Monthly:
        // The frequency's numeric value serves as payments a year: a value of 4 gives 12 / 4 = 3,
        // labelled "3M". The division is whole, so the value has to divide 12.
        m_length = 12 / frequency;
        m_unit = Months;
        break;
    case Fourweekly: case Biweekly: case Weekly:
        m_length = 52 / frequency;
        m_unit = Weeks;
        break;
    case Daily: m_length = 1; m_unit = Days; break;
    // No regular payment step exists for these, so they get the same zero days as a default
    // period.
    case Once: case Continuous: case NoFrequency: m_length = 0; m_unit = Days; break;
    // This throws a plain character pointer, as the conversions below do, so a handler for
    // std::exception does not catch it.
    default: throw "unknown frequency";
    }
    m_text = canonicalText(m_length, m_unit);
}

double Period::ToDays() const {
    if (!isUnit(m_unit)) throw "Unknown time unit";
    // Zero is the same in every unit, so zero months or years convert here, before the switch
    // refuses those units.
    if (m_length == 0) return 0.0;
    switch (m_unit) {
    case Days: return m_length;
    case Weeks: return 7.0 * m_length;
    case Months: throw "Cannot convert Months into Days";
    case Years: throw "Cannot convert Years into Days";
    }
    throw "Unknown time unit";
}

double Period::ToWeeks() const {
    if (!isUnit(m_unit)) throw "Unknown time unit";
    if (m_length == 0) return 0.0;
    switch (m_unit) {
    // The floating divisor keeps part weeks: 10 days give about 1.43.
    case Days: return m_length / 7.0;
    case Weeks: return m_length;
    case Months: throw "Cannot convert Months into Weeks";
    case Years: throw "Cannot convert Years into Weeks";
    }
    throw "Unknown time unit";
}

double Period::ToMonths() const {
    if (!isUnit(m_unit)) throw "Unknown time unit";
    if (m_length == 0) return 0.0;
    switch (m_unit) {
    case Months: return m_length;
    case Years: return 12.0 * m_length;
    case Days: throw "Cannot convert Days into Months";
    case Weeks: throw "Cannot convert Weeks into Months";
    }
    throw "Unknown time unit";
}

// Its errors are located in the operator that callers meet, not in this helper.
bool Period::lessAcrossUnits(const Period& q) const {
    const Period& p = *this;
    // Against a zero length the sign alone decides, whatever the units, so these tests come before
    // the unit check. Two zeros are not less than each other, even where differing units make them
    // unequal.
    if (q.m_length == 0) return p.m_length < 0;
    if (p.m_length == 0) return q.m_length > 0;
    if (!isUnit(p.m_unit) || !isUnit(q.m_unit)) KEZ_FAIL_IN("kez::Period::operator <", "undecidable comparison between periods");
    // Widened to 64 bits so that the products below, up to 365 times a length, cannot overflow.
    const long long a = p.m_length, b = q.m_length;
    if (p.m_unit == q.m_unit) return a < b;
    // Each pair of units, p's unit first.
    switch (p.m_unit) {
    case Days:
        switch (q.m_unit) {
        case Weeks: return a < 7 * b;
        // At exactly 30 days to a month neither side is less, yet 30D and 1M are not equal either:
        // an ordered container using this order treats them as one key.
        case Months: return a < 30 * b;
        case Years: return a < 365 * b;
        default: break;
        }
        break;
    case Weeks:
        switch (q.m_unit) {
        case Days: return 7 * a < b;
        // 4W is below 1M since 4 < 4.345, and 5W is not. The reverse case multiplies the month
        // side by the same factor, so both directions agree.
        case Months: return a < 4.345 * b;
        case Years: return a < 52.143 * b;
        default: break;
        }
        break;
    case Months:
        switch (q.m_unit) {
        case Days: return 30 * a < b;
        case Weeks: return 4.345 * a < b;
        case Years: return a < 12 * b;
        default: break;
        }
        break;
    case Years:
        switch (q.m_unit) {
        case Days: return 365 * a < b;
        case Weeks: return 52.143 * a < b;
        case Months: return 12 * a < b;
        default: break;
        }
        break;
    }
    KEZ_FAIL_IN("kez::Period::operator <", "undecidable comparison between periods");
}

// No calendar is passed, so holidays play no part in the result.
Date operator+(const Date& date, const Period& period) { return date.Advance(period.length(), period.units()); }

std::vector<std::string> periodsToStrings(const std::vector<Period>& periods) {
    std::vector<std::string> result;
    result.reserve(periods.size());
    for (const auto& p : periods) result.push_back(p.text());
    return result;
}

std::vector<Period> stringsToPeriods(const std::vector<std::string>& texts) {
    std::vector<Period> result;
    result.reserve(texts.size());
    // One text that cannot be read throws out of the loop, and no partial list is returned.
    for (const auto& t : texts) result.emplace_back(t);
    return result;
}

Period periodForFrequency(Period tenor, Frequency frequency) {
    // Built before any tenor is looked at, so an unknown frequency throws whatever the tenor.
    const Period standard(frequency);
    if (tenor.units() == Years) return standard;
    auto is = [&](const char* a, const char* b = nullptr) {
        // Equality goes by length and unit, so a tenor given as "O/N" matches "1D", while "12M"
        // does not match "1Y".
        return tenor == Period(std::string(a)) || (b != nullptr && tenor == Period(std::string(b)));
    };
    if (is("1D")) return Period(Daily);
    if (is("1W")) return Period(Weekly);
    if (is("2W")) return Period(Biweekly);
    if (is("4W")) return Period(Fourweekly);
    if (is("1M", "7M")) return Period(Monthly);
    // For month tenors under Semiannual and Quarterly, the special results equal what is left
    // after whole coupon periods: 8M leaves 2M after one 6M period or two 3M periods.
    if (is("2M", "8M")) return frequency == Semiannual || frequency == Quarterly ? Period(std::string("2M")) : standard;
    if (is("3M", "9M")) return frequency == Semiannual ? Period(std::string("3M")) : standard;
    if (is("4M", "10M")) {
        if (frequency == Semiannual) return Period(std::string("4M"));
        // 10M leaves one month after three quarters, hence Monthly; under Semiannual it leaves 4M
        // after one half-year.
        if (frequency == Quarterly) return Period(Monthly);
        return standard;
    }
    if (is("5M", "11M")) {
        if (frequency == Semiannual) return Period(std::string("5M"));
        if (frequency == Quarterly) return Period(std::string("2M"));
        return standard;
    }
    // Tenors not listed, such as 6M, 12M or 3W, keep the frequency's own period.
    return standard;
}

} // namespace kez
