/*
 * Builds a CapVolStripping from text arguments and three handles, then answers volatility and rate
 * queries by turning date text into Date and asking it. The constructor checks the option count
 * and handle types first, parses the lists and the quote grid next, and fetches the calendar and
 * curves last, so cheap input errors surface before the stripping is run. The query methods rely
 * on the constructor having filled m_instance.
 */
#include "rateoptions/MCapVolStripping.hpp"

#include <stdexcept>
#include <vector>

#include "kez/rateoptions/CapVolStripping.hpp"
#include "Arguments.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "rateoptions/RateOptionHandles.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"

namespace kez {

namespace {

const char* const kCapVolStrippingWhere = "MCapVolStripping::MCapVolStripping";

// Null or empty text skips the parser and gives an empty grid, which is left to the stripping to
// judge. Text the parser refuses throws here, with the text quoted in the message.
VolMatrix quoteGrid(const char* text) {
    VolMatrix quotes;
    // The lenient matrix reader answers unreadable text with no rows, which the stripping would
    // report as a grid of the wrong size.
    if (text != nullptr && text[0] != '\0' && !StaticParse::parseMatrixDouble(quotes, text))
        throw std::invalid_argument(
            std::string(kCapVolStrippingWhere) +
            ": marketQuotes is not a JSON array of number arrays: " + StaticParse::quoted(text));
    return quotes;
}

} // namespace

MCapVolStripping::MCapVolStripping(const std::string& referenceDate, const std::string& startLag,
                                   const std::string& fixingLag, const std::string& capletTenor, const char* strikes,
                                   const char* capTerms, const char* marketQuotes, void* forwardCurve,
                                   void* discountCurve, void* calendar, int dayCounter, int payAtStart,
                                   int quotationType, int volTable, int timeInterpolation, int strippingMethod,
                                   unsigned int etoCount) {
    // The exchange-traded part is always empty here: any count would read past its expiry dates.
    if (etoCount > 0)
        throw std::invalid_argument(std::string(kCapVolStrippingWhere) + ": etoCount must be 0, the stripping has no " +
                                    "exchange-traded options (got " + std::to_string(etoCount) + ")");
    // The three handles are confirmed before any text is parsed, so a wrong handle is reported
    // even when the lists are also bad.
    requireHandle(forwardCurve, typeid(YieldCurve), "MCapVolStripping", "forwardCurve", "YieldCurve*");
    requireHandle(discountCurve, typeid(YieldCurve), "MCapVolStripping", "discountCurve", "YieldCurve*");
    requireHandle(calendar, typeid(Calendar), "MCapVolStripping", "calendar", "Calendar*");
    const std::vector<double> strikeList = arguments::numbers(strikes);
    const std::vector<Period> terms = arguments::tenors(capTerms, "capTerms");
    const VolMatrix quotes = quoteGrid(marketQuotes);
    // The calendar and both curves are held by local shared pointers, which keeps them alive while
    // the stripping is built from references to them.
    const boost::shared_ptr<Calendar> heldCalendar =
        cloneCalendarFromHandle(calendar, "MCapVolStripping::MCapVolStripping (calendar)");
    const boost::shared_ptr<YieldCurve> forward =
        curveFromHandle(forwardCurve, "MCapVolStripping::MCapVolStripping (forwardCurve)", false);
    const boost::shared_ptr<YieldCurve> discount =
        curveFromHandle(discountCurve, "MCapVolStripping::MCapVolStripping (discountCurve)", false);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    const Period start(startLag), fixing(fixingLag), tenor(capletTenor);
    const Date reference(referenceDate);
    // etoCount can only be 0 at this point, which matches the default-built, empty ETOVolStripping
    // passed beside it. Change one only together with the other.
    m_instance.reset(new CapVolStripping(reference, start, fixing, tenor, strikeList, terms, quotes, *forward,
                                         *discount, *heldCalendar, counter, payAtStart, quotationType, volTable,
                                         timeInterpolation, strippingMethod, ETOVolStripping(), etoCount));
}

// Ends the registration first, so the handle stops being recorded while the stripping is still
// alive.
MCapVolStripping::~MCapVolStripping() { m_registration.reset(); }

// K goes through unchanged; the reading as rate or price happens in the stripping. By the header's
// rule, 0.05 is a rate, while 95 is a price and means (100 - 95) / 100 = 0.05.
double MCapVolStripping::YieldVolAtTandK(const std::string& maturity, double K) {
    return m_instance->YieldVolAtTandK(Date(maturity), K);
}

double MCapVolStripping::PriceVolAtTandK(const std::string& maturity, double K) {
    return m_instance->PriceVolAtTandK(Date(maturity), K);
}

double MCapVolStripping::YieldATMVolAtT(const std::string& maturity) {
    return m_instance->YieldATMVolAtT(Date(maturity));
}

double MCapVolStripping::PriceATMVolAtT(const std::string& maturity) {
    return m_instance->PriceATMVolAtT(Date(maturity));
}

double MCapVolStripping::ATMRate(const std::string& date) { return m_instance->ATMRate(Date(date)); }

double MCapVolStripping::FairSwapRate(const std::string& d1, const std::string& d2, const std::string& d3) {
    // Named locals fix the conversion order as d1, d2, d3. Written as call arguments, the dates
    // could be built in an unspecified order, and which bad date is met first could vary.
    const Date first(d1), second(d2), third(d3);
    return m_instance->FairSwapRate(first, second, third);
}

double MCapVolStripping::SpreadAtTAndK(const std::string& maturity, double K) {
    return m_instance->SpreadAtTAndK(Date(maturity), K);
}

// Hands out the address held by m_instance; ownership stays here, so the handle ends with this
// object.
void* MCapVolStripping::getHandler() { return handOutTracked<CapVolStripping>(m_registration, m_instance.get()); }

} // namespace kez
