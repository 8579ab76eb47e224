/*
 * Wraps one BasisSwap for Python: the constructor checks and copies the arguments, builds the
 * swap, and the other methods forward to it. Curves can be replaced and past fixings supplied
 * after construction, and both act directly on the held swap or its legs. Prices come back as
 * numbers, while dates and cashflows come back as JSON text in GlobHandler's slots. The wrapper
 * owns the swap, and a handle given out by getHandler refers to that same object, not to a copy.
 */
#include "swaps/MBasisSwap.hpp"

#include "swaps/MHistoricalRates.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <charconv>
#include <cstring>
#include <stdexcept>
#include <string>

#include "kez/core/Error.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "Arguments.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "swaps/LegViews.hpp"

namespace kez {

namespace {

const char* const kBasisSwapConstructor = "MBasisSwap::MBasisSwap";

// A copy of the curve behind a checked handle, for the swap to own.
YieldCurvePtr resolveCurve(void* handle, const char* name, const char* where) {
    // Null is caught here so that the message can name the argument.
    if (handle == nullptr) throw std::invalid_argument(std::string("MBasisSwap: ") + name + " is null");
    return boost::make_shared<YieldCurve>(legviews::curveOf(handle, where));
}

// One capital Y, M, W or D anywhere makes the text a tenor: "5Y" becomes a Period, while
// "2030-06-15" becomes a Date. Lowercase letters do not count.
bool isTenor(const char* text) { return std::strpbrk(text, "YMWD") != nullptr; }

// The fewest digits that read back as the same double, in fixed notation (amounts are never far
// from 1 in scale, so no exponent is needed to keep them short).
void appendExact(std::string& out, double value) {
    // JSON has no notation for infinity or NaN, so both become null and the array still parses.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    // Fixed notation of the largest doubles takes about 310 characters and of the smallest about
    // 330, so 400 is enough and the conversion cannot run out of room.
    char buffer[400];
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    out.append(buffer, written.ptr);
}

// The date of a row's serial number, cut toward zero; a number no date has is refused before the cut.
Date basisSwapDateOf(double serial) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too.
    // Casting a value outside the int32 range would be undefined behaviour.
    if (!(serial > -2147483648.0 && serial < 2147483648.0))
        throw std::runtime_error("MBasisSwap::Cashflows: no date has the serial number " + std::to_string(serial));
    // For example, 45000.75 gives serial number 45000.
    return Date(static_cast<std::int32_t>(serial));
}

} // namespace

MBasisSwap::MBasisSwap(const char* settlementDate, const char* startDate, const char* endDateOrTenor, void* baseConv,
                       void* termConv, void* baseEstimationCurve, void* baseDiscountCurve, void* termEstimationCurve,
                       void* termDiscountCurve, void* calendar, double notional, double baseMargin, double termMargin,
                       int payReceive, void* secondCalendar, const char* basePastFixingDates,
                       const char* basePastFixingRates, const char* termPastFixingDates,
                       const char* termPastFixingRates) {
    // The recorded type must be confirmed before conventionOf casts the handle; its contract
    // assumes this check has been made.
    if (!recordedAs(baseConv, typeid(RateConvention)))
        KEZ_FAIL_IN(kBasisSwapConstructor, "MBasisSwap: baseConv type error! Expected RateConvention*");
    if (!recordedAs(termConv, typeid(RateConvention)))
        KEZ_FAIL_IN(kBasisSwapConstructor, "MBasisSwap: termConv type error! Expected RateConvention*");
    const RateConvention base = legviews::conventionOf(baseConv, "MBasisSwap::MBasisSwap (baseConv)");
    const RateConvention term = legviews::conventionOf(termConv, "MBasisSwap::MBasisSwap (termConv)");
    // Left out, the side used to be 0, which the legs refuse only when they are written out.
    if (payReceive != -1 && payReceive != 1)
        throw std::invalid_argument(
            "MBasisSwap::MBasisSwap: payReceive must be -1 (base leg pays) or 1 (receives), not " +
            std::to_string(payReceive));
    // Each curve role gets its own copy, even when the caller passes one handle for several roles,
    // so replacing one later leaves the others alone.
    const YieldCurvePtr be =
        resolveCurve(baseEstimationCurve, "baseEstimationCurve", "MBasisSwap::MBasisSwap (baseEstimationCurve)");
    const YieldCurvePtr bd =
        resolveCurve(baseDiscountCurve, "baseDiscountCurve", "MBasisSwap::MBasisSwap (baseDiscountCurve)");
    const YieldCurvePtr te =
        resolveCurve(termEstimationCurve, "termEstimationCurve", "MBasisSwap::MBasisSwap (termEstimationCurve)");
    const YieldCurvePtr td =
        resolveCurve(termDiscountCurve, "termDiscountCurve", "MBasisSwap::MBasisSwap (termDiscountCurve)");
    const boost::shared_ptr<Calendar> paymentCalendar =
        boost::make_shared<Calendar>(arguments::calendarOrEmpty(calendar, "MBasisSwap::MBasisSwap (calendar)"));
    // Stays a null pointer when no second calendar is given, and is passed on like that, unlike
    // the payment calendar, which is always an object.
    boost::shared_ptr<Calendar> floatingCalendar;
    if (secondCalendar != nullptr)
        floatingCalendar = boost::make_shared<Calendar>(
            arguments::calendarOf(secondCalendar, "MBasisSwap::MBasisSwap (secondCalendar)"));
    const std::map<Date, double> baseFixings = legviews::pairedFixings(basePastFixingDates, basePastFixingRates,
                                                                       "MBasisSwap::MBasisSwap: basePastFixingDates");
    const std::map<Date, double> termFixings = legviews::pairedFixings(termPastFixingDates, termPastFixingRates,
                                                                       "MBasisSwap::MBasisSwap: termPastFixingDates");
    // The texts are tested for null before a Date is built from them. Handles and fixings are
    // checked earlier, so an error there is reported first.
    const Date settlement(legviews::required(settlementDate, "MBasisSwap::MBasisSwap: settlementDate"));
    const Date start(legviews::required(startDate, "MBasisSwap::MBasisSwap: startDate"));
    const char* end = legviews::required(endDateOrTenor, "MBasisSwap::MBasisSwap: endDateOrTenor");
    // The two branches differ only in the third argument, which selects the BasisSwap constructor;
    // any change to the other arguments belongs in both.
    if (isTenor(end))
        m_instance.reset(new BasisSwap(settlement, start, Period(std::string(end)), base, term, be, bd, te, td,
                                       paymentCalendar, notional, baseMargin, termMargin, payReceive, floatingCalendar,
                                       baseFixings, termFixings));
    else
        m_instance.reset(new BasisSwap(settlement, start, Date(end), base, term, be, bd, te, td, paymentCalendar,
                                       notional, baseMargin, termMargin, payReceive, floatingCalendar, baseFixings,
                                       termFixings));
}

// The body runs before members are destroyed, so the registration is dropped while the swap still
// exists.
MBasisSwap::~MBasisSwap() { m_registration.reset(); }

// The same call as Price, so the two give the same figure for an unchanged swap.
double MBasisSwap::NPV() { return m_instance->PriceOnOwnCurves(); }

double MBasisSwap::Price() { return m_instance->PriceOnOwnCurves(); }

double MBasisSwap::BaseLegPrice() { return m_instance->BaseLegPrice(); }

double MBasisSwap::TermLegPrice() { return m_instance->TermLegPrice(); }

const char* MBasisSwap::BaseLegPaymentDates() { return legviews::column(m_instance->m_baseLeg->m_paymentDates); }

const char* MBasisSwap::TermLegPaymentDates() { return legviews::column(m_instance->m_termLeg->m_paymentDates); }

// Writes an array of rows. Row 0 supplies the column names from the first of each pair; later rows
// supply the values, with column 0 turned into a quoted date. The result has the form
// [["A","B"],["2030-06-15",12.5]], and an empty table gives [].
const char* MBasisSwap::Cashflows() {
    const CashFlowTable table = m_instance->CashFlows();
    std::string out = "[";
    for (std::size_t r = 0; r < table.rows.size(); ++r) {
        if (r > 0) out += ',';
        out += '[';
        const auto& row = table.rows[r];
        for (std::size_t c = 0; c < row.size(); ++c) {
            if (c > 0) out += ',';
            if (r == 0) {
                out += '"' + row[c].first + '"';
            } else if (c == 0) {
                // Dates are stored in the table as doubles like the amounts, so only the column
                // position tells them apart.
                out += '"' + basisSwapDateOf(row[c].second).ToString("-") + '"';
            } else {
                appendExact(out, row[c].second);
            }
        }
        out += ']';
    }
    out += ']';
    return GlobHandler::instance().fillStr2k(out);
}

// The new curve is resolved before the assignment, so a refused handle leaves the old curve in
// place. The swap holds a copy: later changes to the caller's curve need another call.
void MBasisSwap::SetBaseLegEstimationCurve(void* curve) {
    m_instance->m_baseEstimationCurve = resolveCurve(curve, "curve", "MBasisSwap::SetBaseLegEstimationCurve (curve)");
}

void MBasisSwap::SetBaseLegDiscountCurve(void* curve) {
    m_instance->m_baseDiscountCurve = resolveCurve(curve, "curve", "MBasisSwap::SetBaseLegDiscountCurve (curve)");
}

void MBasisSwap::SetTermLegEstimationCurve(void* curve) {
    m_instance->m_termEstimationCurve = resolveCurve(curve, "curve", "MBasisSwap::SetTermLegEstimationCurve (curve)");
}

void MBasisSwap::SetTermLegDiscountCurve(void* curve) {
    m_instance->m_termDiscountCurve = resolveCurve(curve, "curve", "MBasisSwap::SetTermLegDiscountCurve (curve)");
}

// A null or empty text, or an empty JSON object, leaves the leg's fixings as they were; it does
// not clear them.
void MBasisSwap::SetPastFixingsBaseLeg(const char* fixings) {
    const std::map<Date, double> table = legviews::fixingMap(fixings, "MBasisSwap::SetPastFixingsBaseLeg (fixings)");
    if (!table.empty()) m_instance->m_baseLeg->SetPastFixings(table, 0, boost::shared_ptr<Calendar>());
}

void MBasisSwap::SetPastFixingsTermLeg(const char* fixings) {
    const std::map<Date, double> table = legviews::fixingMap(fixings, "MBasisSwap::SetPastFixingsTermLeg (fixings)");
    if (!table.empty()) m_instance->m_termLeg->SetPastFixings(table, 0, boost::shared_ptr<Calendar>());
}

// A null object is ignored, not refused, and an empty table is likewise never passed to the leg.
void MBasisSwap::SetPastFixingsBaseLeg(MHistoricalRates* fixings) {
    if (fixings != nullptr && !fixings->table().empty())
        m_instance->m_baseLeg->SetPastFixings(fixings->table(), 0, boost::shared_ptr<Calendar>());
}

void MBasisSwap::SetPastFixingsTermLeg(MHistoricalRates* fixings) {
    if (fixings != nullptr && !fixings->table().empty())
        m_instance->m_termLeg->SetPastFixings(fixings->table(), 0, boost::shared_ptr<Calendar>());
}

// Takes an untyped handle, which historicalRatesOf resolves to a table pointer; a null result is
// skipped like an empty table.
void MBasisSwap::SetPastFixingsBaseLeg(void* fixings) {
    const auto* table = historicalRatesOf(fixings, "MBasisSwap::SetPastFixingsBaseLeg (fixings)");
    if (table != nullptr && !table->empty()) m_instance->m_baseLeg->SetPastFixings(*table, 0, boost::shared_ptr<Calendar>());
}

void MBasisSwap::SetPastFixingsTermLeg(void* fixings) {
    const auto* table = historicalRatesOf(fixings, "MBasisSwap::SetPastFixingsTermLeg (fixings)");
    if (table != nullptr && !table->empty()) m_instance->m_termLeg->SetPastFixings(*table, 0, boost::shared_ptr<Calendar>());
}

// The pointer handed out is non-owning: the swap is destroyed with this wrapper, so Python must
// keep the wrapper alive while the handle is used.
void* MBasisSwap::getHandler() { return handOutTracked<BasisSwap>(m_registration, m_instance.get()); }

// Returns the wrapper itself, not the BasisSwap that getHandler gives, and transfers no ownership.
MBasisSwap* MBasisSwap::getInstance() { return this; }

} // namespace kez
