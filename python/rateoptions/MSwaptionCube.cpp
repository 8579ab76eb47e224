/*
 * Turns the texts, dates and handles passed from Python into the core cube's arguments, builds the
 * cube in one of two constructors and forwards the queries to it. Both constructors settle the
 * handles first, then parse the lists, then build, so a refused argument stops the work before a
 * cube exists. Queries parse their date and tenor texts on each call, and whole grids go back as
 * JSON text held by GlobHandler. The handle's registration and the cube live side by side in the
 * wrapper, and the registration has to end first.
 */
#include "rateoptions/MSwaptionCube.hpp"

#include <stdexcept>
#include <string>
#include <vector>

#include "kez/rateoptions/SwaptionCube.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "Arguments.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "rateoptions/RateOptionHandles.hpp"
#include "time/CalendarOwners.hpp"
#include "time/HandleTypes.hpp"

namespace kez {

namespace {

const char* const kOwner = "MSwaptionCube";

// The six lists both forms read.
struct CubeLists {
    std::vector<std::string> labels;
    // In basis points: 25 stands for 25 / 10000 = 0.0025 added to the at-the-money strike.
    std::vector<double> spreads;
    SwaptionCube::Grid smileVols;
    std::vector<std::string> expiries;
    std::vector<std::string> maturities;
    SwaptionCube::Grid atmVols;
};

// Null or empty text gives a grid with no rows and no error here, so the cube decides whether that
// is acceptable. Text that is present but unreadable raises with the argument's name and the text
// quoted.
SwaptionCube::Grid grid(const char* text, const char* argument) {
    SwaptionCube::Grid out;
    // The lenient matrix reader answers unreadable text with no rows, which the cube would report
    // as a grid of the wrong size.
    if (text != nullptr && text[0] != '\0' && !StaticParse::parseMatrixDouble(out, text))
        throw std::invalid_argument(std::string(kOwner) + ": " + argument +
                                    " is not a JSON array of number arrays: " + StaticParse::quoted(text));
    return out;
}

std::vector<std::string> swaptionCubeTexts(const char* text) {
    std::vector<std::string> out;
    StaticParse::parseVecString(out, text);
    return out;
}

// Reads the lists in parameter order, so if both grids are unreadable the error names smileVols.
// The lists are not compared with each other here; whether their sizes fit together is left to the
// cube.
CubeLists cubeLists(const char* smileLabels, const char* strikeSpreads, const char* smileVols, const char* expiries,
                    const char* maturities, const char* atmVols) {
    CubeLists in;
    in.labels = swaptionCubeTexts(smileLabels);
    in.spreads = arguments::numbers(strikeSpreads);
    in.smileVols = grid(smileVols, "smileVols");
    in.expiries = swaptionCubeTexts(expiries);
    in.maturities = swaptionCubeTexts(maturities);
    in.atmVols = grid(atmVols, "atmVols");
    return in;
}

// The check comes first because it refuses null and any handle not recorded as Calendar, naming
// the argument. The caller gets a value, not a pointer to the object Python holds.
Calendar swaptionCubeCalendarCopy(void* calendar) {
    requireHandle(calendar, typeid(Calendar), kOwner, "calendar", "Calendar*");
    return Calendar(*cloneCalendarFromHandle(calendar, "MSwaptionCube::MSwaptionCube (calendar)"));
}

// `argument` names the parameter in the type error, while `where` names the call for errors from
// curveFromHandle. The shared pointer keeps the curve alive while the constructor dereferences it.
boost::shared_ptr<YieldCurve> swaptionCubeCurveOf(void* curve, const char* argument, const char* where) {
    requireHandle(curve, typeid(YieldCurve), kOwner, argument, "YieldCurve*");
    return curveFromHandle(curve, where, false);
}

// The JSON string is a temporary that ends with this statement, so the returned pointer has to
// come from GlobHandler's storage and not from the string.
const char* cubeText(const SwaptionCube::Cube& cube) {
    return GlobHandler::instance().fillStr10k(StaticParse::cubeToJson(cube));
}

} // namespace

// With several bad arguments the first in this order is reported: calendar, curve, lists, day
// counter, reference date.
MSwaptionCube::MSwaptionCube(const std::string& referenceDate, const char* smileLabels, const char* strikeSpreads,
                             const char* smileVols, const char* expiries, const char* maturities,
                             const char* atmVols, bool useSpread, int strikeInterpolation, int maturityInterpolation,
                             int dayCounter, void* calendar, int fixedFrequency, int indexFrequency,
                             int floatFrequency, void* yieldCurve, int ignoredSetting1, double ignoredSetting2,
                             double ignoredSetting3, int ignoredSetting4, int ignoredSetting5, int ignoredSetting6,
                             double ignoredSetting7, double ignoredSetting8, bool relativeSmile) {
    const Calendar heldCalendar = swaptionCubeCalendarCopy(calendar);
    const boost::shared_ptr<YieldCurve> curve =
        swaptionCubeCurveOf(yieldCurve, "yieldCurve", "MSwaptionCube::MSwaptionCube (yieldCurve)");
    const CubeLists in = cubeLists(smileLabels, strikeSpreads, smileVols, expiries, maturities, atmVols);
    const DayCounter counter(static_cast<std::int32_t>(dayCounter));
    const Date reference(referenceDate);
    // The calendar and curve are locals that end with this constructor, so the cube has to hold
    // copies. If the core constructor throws, m_instance stays empty and the error reaches the
    // caller.
    m_instance.reset(new SwaptionCube(reference, in.labels, in.spreads, in.smileVols, in.expiries, in.maturities,
                                      in.atmVols, useSpread, strikeInterpolation, maturityInterpolation, counter,
                                      heldCalendar, fixedFrequency, indexFrequency, floatFrequency, *curve,
                                      ignoredSetting1, ignoredSetting2, ignoredSetting3, ignoredSetting4,
                                      ignoredSetting5, ignoredSetting6, ignoredSetting7, ignoredSetting8,
                                      relativeSmile));
}

MSwaptionCube::MSwaptionCube(const std::string& referenceDate, const char* smileLabels, const char* strikeSpreads,
                             const char* smileVols, const char* expiries, const char* maturities,
                             const char* atmVols, bool useSpread, int strikeInterpolation, int maturityInterpolation,
                             void* convention, void* calendar, void* yieldCurveA, void* yieldCurveB,
                             void* yieldCurveC, bool relativeSmile) {
    requireHandle(convention, typeid(RateConvention), kOwner, "convention", "RateConvention*");
    // requireHandle has already refused null and other classes with a message naming the argument;
    // checkedCast then supplies the typed pointer, which is copied at once.
    const RateConvention heldConvention(*checkedCast<RateConvention>(
        convention, TypeSource::Registry, NullHandle::Reject, "MSwaptionCube::MSwaptionCube (convention)"));
    const Calendar heldCalendar = swaptionCubeCalendarCopy(calendar);
    const boost::shared_ptr<YieldCurve> a =
        swaptionCubeCurveOf(yieldCurveA, "yieldCurveA", "MSwaptionCube::MSwaptionCube (yieldCurveA)");
    const boost::shared_ptr<YieldCurve> b =
        swaptionCubeCurveOf(yieldCurveB, "yieldCurveB", "MSwaptionCube::MSwaptionCube (yieldCurveB)");
    const boost::shared_ptr<YieldCurve> c =
        swaptionCubeCurveOf(yieldCurveC, "yieldCurveC", "MSwaptionCube::MSwaptionCube (yieldCurveC)");
    const CubeLists in = cubeLists(smileLabels, strikeSpreads, smileVols, expiries, maturities, atmVols);
    const Date reference(referenceDate);
    // The three curves have the same type, so exchanging them would still compile: a discounts the
    // fixed leg, b estimates the floating leg and c discounts it.
    m_instance.reset(new SwaptionCube(reference, in.labels, in.spreads, in.smileVols, in.expiries, in.maturities,
                                      in.atmVols, useSpread, strikeInterpolation, maturityInterpolation,
                                      heldConvention, heldCalendar, *a, *b, *c, relativeSmile));
}

// The handle must go stale while the cube still exists, otherwise a lookup could find a destroyed
// object. The destructor is defined here because unique_ptr needs the complete SwaptionCube to
// delete it.
MSwaptionCube::~MSwaptionCube() { m_registration.reset(); }

// The flag alone decides how maturity is read, never the text itself: "5Y" needs maturityIsTenor
// true, a date needs it false. The argument type, Period or Date, then picks the core overload.
double MSwaptionCube::atmStrike(const std::string& expiry, const std::string& maturity, bool maturityIsTenor) {
    const Date when(expiry);
    if (maturityIsTenor) return m_instance->atmStrike(when, Period(maturity));
    return m_instance->atmStrike(when, Date(maturity));
}

double MSwaptionCube::atmVol(const std::string& expiry, const std::string& maturity, bool maturityIsTenor) {
    const Date when(expiry);
    if (maturityIsTenor) return m_instance->atmVol(when, Period(maturity));
    return m_instance->atmVol(when, Date(maturity));
}

// Takes the strike itself, not a spread: for 25 basis points over an at-the-money strike of 0.03,
// pass 0.0325.
double MSwaptionCube::getVol(double strike, const std::string& expiry, const std::string& maturity,
                             bool maturityIsTenor) {
    const Date when(expiry);
    if (maturityIsTenor) return m_instance->getVol(strike, when, Period(maturity));
    return m_instance->getVol(strike, when, Date(maturity));
}

const char* MSwaptionCube::volCube(const char* expiryTenors, const char* maturityTenors, const char* strikeSpreads) {
    std::vector<Period> expiries, maturities;
    StaticParse::tryParseVecPeriod(expiries, expiryTenors);
    StaticParse::tryParseVecPeriod(maturities, maturityTenors);
    const std::vector<double> spreads = arguments::numbers(strikeSpreads);
    // Every volatility takes at least nine characters of the answer ("0.000000,"): a cube whose text can
    // never fit is refused before its smiles are evaluated, which for long lists would take minutes.
    const double cells = double(expiries.size()) * double(maturities.size()) * double(spreads.size());
    // The product is taken in double so that long lists cannot wrap it round: 10 expiries, 10
    // maturities and 21 spreads make 2100 cells, at least 18900 bytes. This is only a lower bound,
    // so a cube that passes may still prove too long once its text is written.
    if (cells * 9.0 > double(GlobHandler::kMaxTextBytes))
        throw std::runtime_error("GlobHandler::fillStr10k: buffer overflow, need at least " +
                                 std::to_string(static_cast<unsigned long long>(cells * 9.0)) + " bytes, capacity " +
                                 std::to_string(GlobHandler::kMaxTextBytes));
    return cubeText(m_instance->volCube(expiries, maturities, spreads));
}

// Makes no size estimate, as the default grid is known only to the core cube; the text must still
// fit the same storage.
const char* MSwaptionCube::volCube() { return cubeText(m_instance->volCube()); }

// Ownership stays with m_instance, and the handle lasts no longer than this wrapper.
void* MSwaptionCube::getHandler() { return handOutTracked<SwaptionCube>(m_registration, m_instance.get()); }

} // namespace kez
