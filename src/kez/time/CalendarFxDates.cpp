// A calendar's FX dates: spot and value dates, and the delivery and expiry dates of FX options.

#include "kez/time/Calendar.hpp"

#include "kez/core/Error.hpp"
#include "kez/time/CalendarDetail.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace kez {

using namespace calendar_detail;

namespace {

bool isWeekend(const Date& date) {
    const int w = date.Weekday();
    return w == 1 || w == 7;
}

// What the FX date rules ask of a centre-code text, found in one pass that builds no string: the
// pieces are those forEachCentreCode gives, compared without regard to ASCII case.
struct CentreCodeFacts {
    int count = 0;           // codes named
    bool firstIsUsd = false; // the first code named is "USD"
    bool oneDaySpot = false; // "CAD", "RUB" or "TRY" is named
};

bool pieceIs(const char* piece, std::size_t length, const char* code) {
    for (std::size_t i = 0; i < length; ++i) {
        if (code[i] == '\0') return false;
        const char c = piece[i];
        if (((c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c) != code[i]) return false;
    }
    return code[length] == '\0';
}

CentreCodeFacts centreCodeFacts(const std::string& text) {
    CentreCodeFacts facts;
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t i = 0;
    while (i < size) {
        if (isCentreSeparator(data[i])) {
            ++i;
            continue;
        }
        std::size_t end = i;
        while (end < size && !isCentreSeparator(data[end])) ++end;
        const char* piece = data + i;
        const std::size_t length = end - i;
        if (facts.count == 0) facts.firstIsUsd = pieceIs(piece, length, "USD");
        ++facts.count;
        if (pieceIs(piece, length, "CAD") || pieceIs(piece, length, "RUB") || pieceIs(piece, length, "TRY"))
            facts.oneDaySpot = true;
        i = end;
    }
    return facts;
}

bool isCode(const std::string& key, const char (&code)[4]) {
    return key.size() == 3 && key[0] == code[0] && key[1] == code[1] && key[2] == code[2];
}

// What the FX date rules ask of the centres held, in one pass over them that builds no string.
struct HeldCentreFacts {
    int count = 0;                          // centres held, the pseudo-centres left out
    bool oneDaySpot = false;                // "CAD", "RUB" or "TRY" is held
    const std::vector<Date>* usd = nullptr; // the "USD" list when it is held
};

HeldCentreFacts heldCentreFacts(const std::map<std::string, std::vector<Date>>& holder) {
    HeldCentreFacts facts;
    for (const auto& entry : holder) {
        const std::string& key = entry.first;
        if (isCode(key, "USD"))
            facts.usd = &entry.second;
        else if (isCode(key, "CAD") || isCode(key, "RUB") || isCode(key, "TRY"))
            facts.oneDaySpot = true;
        if (!isPseudoCentre(key)) ++facts.count;
    }
    return facts;
}

} // namespace

// ----------------------------------------------------------------------------------------------
// FX dates

Date Calendar::ValueDate(const Date& date, bool forward, const std::string& codes) const {
    const int s = forward ? 1 : -1;
    // The code text is read once, without splitting it into strings: this runs for every FX date.
    const CentreCodeFacts facts = centreCodeFacts(codes);
    const HeldCentreFacts held = heldCentreFacts(m_calendarHolder.get());
    const bool namesCentres = facts.count > 0;
    const bool twoCentres = held.count == 2;
    int lag = 2 * s;
    // A text naming no centre names every centre held.
    if (twoCentres && (namesCentres ? facts.oneDaySpot : held.oneDaySpot)) lag = s;

    Date d1 = date + s;
    while (isWeekend(d1)) d1 = d1 + s;

    // A one-day spot must be a US business day as well: the dollar leg settles in New York. A
    // calendar without "USD" takes nothing from it.
    if (lag == s) return AddBusinessDays(date, lag, namesCentres ? codes + "/USD" : codes);
    // A calendar without "USD" has no US holidays; it is not given an empty entry for them.
    if (held.usd == nullptr || !std::binary_search(held.usd->begin(), held.usd->end(), d1)) {
        const bool onlyUsd = facts.count == 1 && facts.firstIsUsd;
        if (namesCentres && !onlyUsd && twoCentres) return AddBusinessDays(date, lag, codes + "/USD");
        return AddBusinessDays(date, lag, "");
    }
    // The first day is a US holiday: count the days on the non-US centres only.
    return AddBusinessDays(date, lag, NonUsdCentre);
}

Date Calendar::ValueDate(const Date& date, const Period& tenor, const std::string& codes, bool tenorEnd) const {
    const Date spot = ValueDate(date, true, codes);
    // Compared as a view: each test is a length check first, and the tenor's text is not copied.
    std::string_view t = tenor.text();
    // Slash forms name the same tenors as their short forms.
    if (t == "O/N")
        t = "ON";
    else if (t == "T/N")
        t = "TN";
    else if (t == "S/N")
        t = "SN";
    else if (t == "S/W")
        t = "SW";
    const Period oneDay(1, Days);
    if (t == "ON") return tenorEnd ? AddPeriod(date, tenor, Following, false, false, "") : date;
    if (t == "TODAY") return date;
    if (t == "TOM") return tenorEnd ? AddPeriod(date, tenor, Following, false, false, "") : date;
    if (t == "TN") {
        const Date x = AddPeriod(date, oneDay, Following, false, false, "");
        return tenorEnd ? AddPeriod(x, tenor, Following, false, false, "") : x;
    }
    const char last = t.empty() ? '\0' : t.back();
    if (t == "SN" || t == "SW" || t == "1W" || t == "2W" || t == "3W" || t == "4W" || last == 'D' || last == 'd' ||
        last == 'W' || last == 'w')
        return tenorEnd ? AddPeriod(spot, tenor, Following, false, false, "") : spot;
    return tenorEnd ? AddPeriod(spot, tenor, ModifiedFollowing, true, false, "") : spot;
}

Date Calendar::FXODeliveryDate(const Date& date, const std::string& /*codes*/) const {
    return ValueDate(date, true, "");
}

Date Calendar::FXOExpiryDate(const Date& deliveryDate, const std::string& codes) const {
    if (namesCentre(codes, "CNY")) {
        const Date dayBefore = deliveryDate - 1;
        if (std::binary_search(m_nonUsdHolidays.begin(), m_nonUsdHolidays.end(), dayBefore))
            return AddBusinessDays(deliveryDate, -2, NonUsdCentre);
        return AddBusinessDays(deliveryDate, -2, "CNY");
    }
    const int lag = namesCentre(codes, "CAD") || namesCentre(codes, "RUB") || namesCentre(codes, "TRY") ? -1 : -2;
    return AddBusinessDays(deliveryDate, lag, codes);
}

std::pair<Date, Date> Calendar::FXODeliveryExpiryDates(const Date& referenceDate, const Period& tenor,
                                                       const Date& spotDate, const std::string& /*codes*/) const {
    const Date spot = spotDate.IsNull() ? ValueDate(referenceDate, true, "") : spotDate;
    if (spot < referenceDate) KEZ_FAIL("Spot Date should be later than Reference Date!");
    std::string t = tenor.text();
    if (t == "T/N")
        t = "TN";
    else if (t == "S/N")
        t = "SN";
    else if (t == "S/W")
        t = "SW";
    Date delivery, expiry;
    if (t == "TN") {
        expiry = AddPeriod(referenceDate, Period(2, Days), Following, false, false, "");
        delivery = ValueDate(expiry, true, "");
    } else if (t == "SN") {
        delivery = AddPeriod(spot, Period(1, Days), Following, false, false, "");
        expiry = FXOExpiryDate(delivery, "");
    } else if (tenor.units() == Days && tenor.length() == 1) {
        expiry = AddPeriod(referenceDate, tenor, Following, false, false, "");
        delivery = ValueDate(expiry, true, "");
    } else if (t == "SW" || tenor.units() == Weeks) {
        delivery = AddPeriod(spot, tenor, Following, false, false, "");
        expiry = FXOExpiryDate(delivery, "");
    } else if (tenor.units() == Months || tenor.units() == Years) {
        delivery = AddPeriod(spot, tenor, ModifiedFollowing, true, false, "");
        expiry = FXOExpiryDate(delivery, "");
    } else {
        expiry = referenceDate + static_cast<std::int64_t>(tenor.length());
        while (isWeekend(expiry)) ++expiry;
        // Stepping back off Chinese holidays must not leave the expiry on a weekend either.
        while (IsHolidayOf("CNY", expiry) || isWeekend(expiry)) --expiry;
        delivery = ValueDate(expiry, true, "");
    }
    return {delivery, expiry};
}

Date Calendar::FXODeliveryDateFromTenor(const Date& referenceDate, const Period& tenor, const Date& spotDate,
                                        const std::string& codes) const {
    return FXODeliveryExpiryDates(referenceDate, tenor, spotDate, codes).first;
}

Date Calendar::FXOExpiryDateFromTenor(const Date& referenceDate, const Period& tenor, const Date& spotDate,
                                      const std::string& codes) const {
    return FXODeliveryExpiryDates(referenceDate, tenor, spotDate, codes).second;
}

} // namespace kez
