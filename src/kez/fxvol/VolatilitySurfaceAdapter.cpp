/*
 * Turns labelled FX volatility quotes, tenors and two yield curves into the parallel vectors the
 * smile engine takes, then answers queries by forwarding them to that engine. The constructor
 * checks shapes and labels, works out the expiry, delivery and spot dates, lets ReadQuotes reduce
 * either notation to ATM, butterfly and risk-reversal vectors, and builds the engine last. Rate
 * and forward queries first pass through timeOf, which measures from m_engineSpotDate, the same
 * date the engine was given.
 */
#include "kez/fxvol/VolatilitySurfaceAdapter.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {

constexpr const char* kAdapterConstructor = "kez::VolatilitySurfaceAdapter::VolatilitySurfaceAdapter";

bool hasLabel(const std::vector<std::string>& labels, const char* label) {
    for (const std::string& l : labels)
        if (l == label) return true;
    return false;
}

// Reads an optional sign, digits and an optional fraction from the front of the text and ignores
// the rest: "25" gives 25, ".5" gives 0.5, and text without a leading number gives 0. Only that
// prefix reaches strtod, so exponents, hex forms and "inf" are not interpreted.
double adapterLeadingNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t from = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    bool digits = i > from;
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        if (j > i + 1 || digits) {
            digits = digits || j > i + 1;
            i = j;
        }
    }
    return digits ? std::strtod(text.substr(0, i).c_str(), nullptr) : 0.0;
}

} // namespace

AdapterQuotes VolatilitySurfaceAdapter::ReadQuotes(const std::vector<std::string>& deltaStrings,
                                                   const XMatrix& volatilities) {
    if (deltaStrings.size() != volatilities.cols())
        KEZ_FAIL_IN(kAdapterConstructor, "DeltaStrings/Tenors/Volatilities size not match!");
    AdapterQuotes q;
    // Labels are compared exactly as given here. If only one of the two is present, the call/put
    // branch below is taken.
    if (hasLabel(deltaStrings, "25BF") && hasLabel(deltaStrings, "25RR")) {
        for (std::size_t i = 0; i < deltaStrings.size(); ++i) {
            const std::string& label = deltaStrings[i];
            // Column i belongs to label i. The 5 and 2 delta labels are accepted but their quotes
            // are dropped, while an unknown label is an error.
            const std::vector<double>& row = volatilities.column(i);
            if (label == "ATM") q.atm = row;
            else if (label == "25BF") q.bf25 = row;
            else if (label == "25RR") q.rr25 = row;
            else if (label == "10BF") q.bf10 = row;
            else if (label == "10RR") q.rr10 = row;
            else if (label == "05RR" || label == "5RR" || label == "05BF" || label == "5BF" || label == "02RR" ||
                     label == "2RR" || label == "02BF" || label == "2BF")
                continue;
            else KEZ_FAIL_IN(kAdapterConstructor, "Unknown deltaString!");
        }
        // An empty vector marks a missing quote, so a column without rows counts as missing too.
        if (q.atm.empty()) KEZ_FAIL_IN(kAdapterConstructor, "Not found ATM vol!");
        if (q.bf25.empty() || q.rr25.empty()) KEZ_FAIL_IN(kAdapterConstructor, "25BF/25RR is a must!");
        return q;
    }
    std::vector<double> c25, p25, c10, p10;
    for (std::size_t i = 0; i < deltaStrings.size(); ++i) {
        // This notation is matched after normalising, and a label that fits none of the five is
        // skipped without an error.
        const std::string label = FXVolSurface::NormaliseDeltaString(deltaStrings[i]);
        const std::vector<double>& row = volatilities.column(i);
        if (label == "ATM") q.atm = row;
        else if (label == "25C") c25 = row;
        else if (label == "25P") p25 = row;
        else if (label == "10C") c10 = row;
        else if (label == "10P") p10 = row;
    }
    if (q.atm.empty()) KEZ_FAIL_IN(kAdapterConstructor, "Not found ATM vol!");
    if (c25.empty() || p25.empty()) KEZ_FAIL_IN(kAdapterConstructor, "25C/25P is a must!");
    // Per tenor: ATM 10, 25C 10.5 and 25P 11.5 give a butterfly of 11 - 10 = 1 and a risk reversal
    // of 10.5 - 11.5 = -1.
    q.bf25 = (c25 + p25) / 2.0 - q.atm;
    q.rr25 = c25 - p25;
    // The 10 delta wing is optional but needs both sides; with one side alone both vectors stay
    // empty.
    if (!c10.empty() && !p10.empty()) {
        q.bf10 = (c10 + p10) / 2.0 - q.atm;
        q.rr10 = c10 - p10;
    }
    return q;
}

std::int32_t VolatilitySurfaceAdapter::EngineSurfaceType(std::int32_t smileInterp) {
    // The code's name, "Q_" dropped, read as the engine's surface type; codes without a name fail.
    const std::string name = FXVolatilitySurfaceTypeToString(static_cast<FXVolatilitySurfaceType>(smileInterp));
    // The thrown object is a std::string, which a handler for std::exception does not catch.
    if (name.compare(0, 2, "Q_") != 0) throw std::string("FXVolatilitySurfaceType is an invalid enumeration: ") + name;
    return static_cast<std::int32_t>(stringToFXSmileMethod(name.substr(2)));
}

// Looks for P, then C, then M, each only after the first character so that something can precede
// it. "25P" gives {-1, -0.25}, "25C" gives {1, 0.25}, and "ATM" falls through to the M test and
// gives {-1, 0}.
std::pair<std::int32_t, double> VolatilitySurfaceAdapter::DeltaStringToValue(const std::string& text) {
    const std::string s = FXVolSurface::NormaliseDeltaString(text);
    const std::size_t p = s.find('P');
    if (p != std::string::npos && p > 0) {
        const double number = adapterLeadingNumber(s.substr(0, p));
        if (-number < 0.0 && std::isfinite(number)) return {-1, -number / 100.0};
        KEZ_FAIL("Delta string wrong format!");
    }
    const std::size_t c = s.find('C');
    if (c != std::string::npos && c > 0) {
        const double number = adapterLeadingNumber(s.substr(0, c));
        if (number >= 0.0 && std::isfinite(number)) return {1, number / 100.0};
        KEZ_FAIL("Delta string wrong format!");
    }
    const std::size_t m = s.find('M');
    if (m != std::string::npos && m > 0) return {-1, 0.0};
    KEZ_FAIL("Delta string wrong format!");
}

VolatilitySurfaceAdapter::VolatilitySurfaceAdapter(
    const Date& referenceDate, double spot, const std::vector<Period>& tenors,
    const std::vector<std::string>& deltaStrings, const XMatrix& volatilities, const YieldCurve& foreignRateCurve,
    const YieldCurve& domesticRateCurve, const Calendar& calendar, std::int32_t /*dateAdjusterRule*/,
    std::int32_t deltaType, std::int32_t smileInterp, const FXForwardPointsCurve& /*fxForwardPointsCurve*/,
    bool /*premiumAdjusted*/, bool isATMFwd, const Date& spotDate, std::int32_t /*calculatedTarget*/,
    std::int32_t timeInterpolation)
    : m_referenceDate(referenceDate), m_spotDate(spotDate), m_spot(spot), m_deltaStrings(deltaStrings),
      m_volatilities(volatilities), m_calendar(calendar) {
    const std::int32_t surfaceType = EngineSurfaceType(smileInterp);
    if (tenors.size() != volatilities.rows())
        KEZ_FAIL("DeltaStrings/Tenors/Volatilities size not match!");
    std::vector<std::int32_t> expiries, deliveries;
    for (const Period& tenor : tenors) {
        // The pair holds the delivery date first and the expiry date second.
        const std::pair<Date, Date> dates = m_calendar.FXODeliveryExpiryDates(referenceDate, tenor, Date(), "");
        expiries.push_back(dates.second.SerialNumber());
        deliveries.push_back(dates.first.SerialNumber());
    }
    {
        // ReadQuotes would let the last column of a repeated label win. The check gets a copy, so
        // the caller's labels stay lined up with their columns.
        std::vector<std::string> labels(deltaStrings);
        MUtilsText::checkNoDuplicates(labels);
    }
    // A null spot date is derived from the calendar. m_spotDate keeps the argument as given, so
    // later time calculations must use m_engineSpotDate.
    m_engineSpotDate = spotDate.IsNull() ? m_calendar.ValueDate(referenceDate, true, "") : spotDate;
    if (m_engineSpotDate < referenceDate) KEZ_FAIL("Spot Date should be later than Reference Date!");
    const AdapterQuotes q = ReadQuotes(deltaStrings, volatilities);
    std::vector<double> domestic, foreign;
    for (std::int32_t expiry : expiries) {
        domestic.push_back(domesticRateCurve.ZeroRate(Date(expiry), DayCounter(DayCounter::NONE), true, Continuous));
        foreign.push_back(foreignRateCurve.ZeroRate(Date(expiry), DayCounter(DayCounter::NONE), true, Continuous));
    }
    const std::size_t n = tenors.size();
    // Every per-tenor vector follows the order of tenors. One delta type and one ATM type are
    // repeated for all of them: delta type 0 stays 0 and any other code becomes 1.
    m_engine = boost::make_shared<const VolatilitySurface>(
        referenceDate.SerialNumber(), m_engineSpotDate.SerialNumber(), spot, false, true, 2, surfaceType,
        timeInterpolation, expiries, deliveries, q.atm, q.bf25, q.bf10, q.rr25, q.rr10, domestic, foreign,
        std::vector<std::int32_t>(n, deltaType == 0 ? 0 : 1), std::vector<std::int32_t>(n, isATMFwd ? 2 : 1),
        std::vector<std::int32_t>(n, 1), std::vector<double>(), std::vector<double>(), std::vector<double>(),
        std::vector<double>());
}

double VolatilitySurfaceAdapter::GetVolatility(double strike, const Date& expiry, std::int32_t deltaType) const {
    return m_engine->GetVolatility(strike, expiry.SerialNumber(), 2, 0, 1, 2, deltaType);
}

double VolatilitySurfaceAdapter::timeOf(const Date& date, bool isDeliveryDate) const {
    // An expiry is moved to its value date first, because the engine's rate times belong to
    // deliveries.
    const Date d = isDeliveryDate ? date : m_calendar.ValueDate(date, true, "");
    // The engine's rates and forwards run from its spot date: the forward at the spot date is the spot.
    return static_cast<double>(d - m_engineSpotDate) / 365.0;
}

double VolatilitySurfaceAdapter::DomesticRate(const Date& date, bool isDeliveryDate) const {
    return m_engine->DomesticRate(timeOf(date, isDeliveryDate));
}

double VolatilitySurfaceAdapter::ForeignRate(const Date& date, bool isDeliveryDate) const {
    return m_engine->ForeignRate(timeOf(date, isDeliveryDate));
}

// A date that falls before the engine's spot date makes the time negative, and GetForward throws
// on that.
double VolatilitySurfaceAdapter::Forward(const Date& date, bool isDeliveryDate) const {
    return m_engine->GetForward(timeOf(date, isDeliveryDate));
}

double VolatilitySurfaceAdapter::ATMVol(const Date& expiry) const {
    return m_engine->ATMVolAtDate(expiry.SerialNumber());
}


} // namespace kez
