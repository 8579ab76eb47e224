#include "kez/fxvol/FXVolSurface.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/VolatilitySurfaceAdapter.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

namespace {

constexpr const char* kFXVolSurfaceConstructor = "kez::FXVolSurface::FXVolSurface";
constexpr const char* kProcess = "kez::FXVolSurface::processDeltaStrings";
constexpr std::int32_t kNoAtmRow = -2;
const std::string kMidSide = "MID";

// The leading decimal number of a text (optional sign, digits, optional decimal part); 0 when the
// text does not begin with one.
double leadingNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    bool digits = i > digitsFrom;
    if (i < text.size() && text[i] == '.') {
        std::size_t j = i + 1;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        if (j > i + 1) {
            digits = true;
            i = j;
        } else if (digits) {
            i = j;
        }
    }
    if (!digits) return 0.0;
    return std::strtod(text.substr(0, i).c_str(), nullptr);
}

// The quote slots of the risk-reversal/butterfly notation.
enum Slot { ATM, RR25, BF25, RR10, BF10, RR5, BF5, RR2, BF2, SlotCount };

int slotOf(const std::string& text) {
    static const std::pair<const char*, int> table[] = {
        {"ATM", ATM},  {"25RR", RR25}, {"25BF", BF25}, {"10RR", RR10}, {"10BF", BF10}, {"05RR", RR5},
        {"5RR", RR5},  {"05BF", BF5},  {"5BF", BF5},   {"02RR", RR2},  {"2RR", RR2},   {"02BF", BF2},
        {"2BF", BF2}};
    for (const auto& entry : table)
        if (text == entry.first) return entry.second;
    return -1;
}

bool containsText(const std::vector<std::string>& texts, const char* text) {
    for (const std::string& t : texts)
        if (t == text) return true;
    return false;
}

// Whether two texts are equal once trimmed of " \t\r\n" and upper-cased, as
// MUtilsText::checkNoDuplicates compares them (without its copies: a quote table has few texts).
bool sameText(const std::string& a, const std::string& b) {
    const auto range = [](const std::string& t) {
        const std::size_t from = t.find_first_not_of(" \t\r\n");
        if (from == std::string::npos) return std::make_pair(t.size(), t.size());
        return std::make_pair(from, t.find_last_not_of(" \t\r\n") + 1);
    };
    const auto ra = range(a), rb = range(b);
    if (ra.second - ra.first != rb.second - rb.first) return false;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < ra.second - ra.first; ++i)
        if (upper(a[ra.first + i]) != upper(b[rb.first + i])) return false;
    return true;
}

// Raises the plain duplicate text of MUtilsText::checkNoDuplicates when two quote texts coincide.
void checkDuplicates(const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (sameText(texts[i], texts[j])) throw "Error: Duplicate strings exist in the vector.";
}

// The quote texts in call/put notation with their rows (one vector per text over the pillars),
// from either notation. Fewer rows than texts come back when a wing lacks its partner.
void normaliseQuotes(const std::vector<std::string>& texts, const XMatrix& quotes, const char* function,
                     std::vector<std::string>& outTexts, std::vector<std::vector<double>>& outRows) {
    outTexts.clear();
    outRows.clear();
    if (!(containsText(texts, "25BF") && containsText(texts, "25RR"))) {
        for (const std::string& text : texts) outTexts.push_back(FXVolSurface::NormaliseDeltaString(text));
        return;
    }
    std::vector<std::vector<double>> slots(SlotCount);
    std::vector<bool> present(SlotCount, false);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const int slot = slotOf(texts[i]);
        if (slot < 0) KEZ_FAIL_IN(function, "Unknown deltaString!");
        slots[static_cast<std::size_t>(slot)] = quotes.column(i);
        present[static_cast<std::size_t>(slot)] = true;
    }
    if (!present[ATM] || slots[ATM].empty()) KEZ_FAIL_IN(function, "Not found ATM vol!");
    const std::vector<double>& atm = slots[ATM];
    struct Level { int rr, bf; const char* put; const char* call; };
    // Outermost wings first, so that the rows run from the lowest put delta to the highest call delta.
    const Level levels[] = {{RR2, BF2, "2P", "2C"}, {RR5, BF5, "5P", "5C"}, {RR10, BF10, "10P", "10C"},
                            {RR25, BF25, "25P", "25C"}};
    std::vector<std::pair<std::string, std::vector<double>>> puts, calls;
    for (const Level& level : levels) {
        if (!(present[static_cast<std::size_t>(level.rr)] && present[static_cast<std::size_t>(level.bf)])) continue;
        const std::vector<double>& rr = slots[static_cast<std::size_t>(level.rr)];
        const std::vector<double>& bf = slots[static_cast<std::size_t>(level.bf)];
        // (ATM + BF) -/+ 0.5 RR element by element; the rows of one quote table have one length.
        std::vector<double> put(atm.size()), call(atm.size());
        for (std::size_t k = 0; k < atm.size(); ++k) {
            put[k] = (atm[k] + bf[k]) - 0.5 * rr[k];
            call[k] = (atm[k] + bf[k]) + 0.5 * rr[k];
        }
        puts.emplace_back(level.put, std::move(put));
        calls.emplace_back(level.call, std::move(call));
    }
    for (auto& p : puts) {
        outTexts.push_back(p.first);
        outRows.push_back(std::move(p.second));
    }
    outTexts.emplace_back("ATM");
    outRows.push_back(atm);
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        outTexts.push_back(it->first);
        outRows.push_back(std::move(it->second));
    }
}

} // namespace

// ---- construction ----------------------------------------------------------------------------

FXVolSurface::FXVolSurface()
    : m_strikes(0, 0), m_volatilities(0, 0), m_dayCounter(DayCounter::ActActISDA),
      m_foreignRateCurve(boost::make_shared<const YieldCurve>()),
      m_domesticRateCurve(boost::make_shared<const YieldCurve>()),
      m_fxForwardPointsCurve(boost::make_shared<const FXForwardPointsCurve>()) {}

void FXVolSurface::storeCommon(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                               const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                               const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                               const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                               const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted,
                               std::int32_t calculatedTarget, const std::string& pair) {
    m_baseCurrency = fxForwardPointsCurve.m_baseCurrency;
    m_termCurrency = fxForwardPointsCurve.m_termCurrency;
    m_pairPointsFactor = forwardPointsFactor(m_baseCurrency, m_termCurrency);
    m_calculatedTarget = calculatedTarget;
    m_referenceDate = referenceDate;
    m_spot = spot;
    m_tenors = tenors;
    m_deltaStrings = deltaStrings;
    m_volatilities = volatilities;
    m_calendar = calendar;
    m_dayCounter = DayCounter(DayCounter::ActActISDA);
    m_dateAdjusterRule = dateAdjusterRule;
    m_premiumAdjusted = premiumAdjusted;
    m_pair = pair;
    m_smileInterp = smileInterp;
    m_foreignRateCurve = boost::make_shared<const YieldCurve>(foreignRateCurve);
    m_domesticRateCurve = boost::make_shared<const YieldCurve>(domesticRateCurve);
    m_fxForwardPointsCurve = boost::make_shared<const FXForwardPointsCurve>(fxForwardPointsCurve);
    m_adapter.reset();
    m_strikeSurface = false;
    clearSolverState();
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                           const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                           const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t deltaType,
                           std::int32_t smileInterp, const FXForwardPointsCurve& fxForwardPointsCurve,
                           bool premiumAdjusted, bool isATMFwd, const Date& spotDate, std::int32_t calculatedTarget,
                           const std::string& pair, std::int32_t timeInterpolation)
    : m_strikes(0, 0), m_volatilities(0, 0) {
    storeCommon(referenceDate, spot, tenors, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
                calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted, calculatedTarget,
                pair);
    m_spotDate = spotDate.IsNull() ? m_calendar.ValueDate(m_referenceDate, true, "") : spotDate;
    m_deltaTypes.assign(tenors.size(), deltaType);
    m_atmVolTypes.assign(tenors.size(), isATMFwd ? 2 : 1);
    m_engineDeltaType = deltaType;
    m_engineATMFwd = isATMFwd;
    m_engineTimeInterpolation = timeInterpolation;
    m_engineSpotDate = spotDate;

    if (deltaStrings.size() != volatilities.cols() || tenors.size() != volatilities.rows())
        KEZ_FAIL("DeltaStrings/Tenors/Volatilities size not match!");

    if (smileInterp >= 10) {
        // Engine form: the quotes go to the adapter as given; its failures propagate.
        tenorDates();
        m_adapter = makeAdapter(m_volatilities, *m_foreignRateCurve, *m_domesticRateCurve);
        return;
    }

    m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    tenorDates();
    checkDuplicates(deltaStrings);
    if (m_spotDate < m_referenceDate) KEZ_FAIL("Spot Date should be later than Reference Date!");
    std::vector<std::string> texts;
    std::vector<std::vector<double>> rows;
    normaliseQuotes(deltaStrings, volatilities, kFXVolSurfaceConstructor, texts, rows);
    m_deltaStrings = texts;
    if (!rows.empty() && rows.size() == volatilities.cols()) m_volatilities = XMatrix(rows);
    if (!(m_spot > 0.0)) KEZ_FAIL("MktVolSurface: no spot price!");
    for (const std::string& text : m_deltaStrings) {
        const std::pair<std::int32_t, double> value = DeltaStringToValue(text);
        m_phi.push_back(value.first);
        m_deltas.push_back(value.second);
    }
    CheckParameters();
}

void FXVolSurface::tenorDates() {
    m_expiryDates.clear();
    m_deliveryDates.clear();
    m_expiryTimes.clear();
    m_deliveryTimes.clear();
    m_expiryDates.reserve(m_tenors.size());
    m_deliveryDates.reserve(m_tenors.size());
    m_expiryTimes.reserve(m_tenors.size());
    m_deliveryTimes.reserve(m_tenors.size());
    for (const Period& tenor : m_tenors) {
        const std::pair<Date, Date> dates = m_calendar.FXODeliveryExpiryDates(m_referenceDate, tenor, m_spotDate, "");
        m_deliveryDates.push_back(dates.first);
        m_expiryDates.push_back(dates.second);
        m_expiryTimes.push_back(m_dayCounter.YearFraction(m_referenceDate, dates.second));
        m_deliveryTimes.push_back(m_dayCounter.YearFraction(m_spotDate, dates.first));
    }
}

void FXVolSurface::buildPerPillar(const std::vector<std::int32_t>& deltaTypes,
                                  const std::vector<std::int32_t>& atmVolTypes) {
    m_deltaTypes = deltaTypes;
    m_atmVolTypes = atmVolTypes;
    if (m_tenors.size() != atmVolTypes.size() || m_tenors.size() != deltaTypes.size() ||
        m_tenors.size() != m_volatilities.rows() || m_deltaStrings.size() != m_volatilities.cols())
        KEZ_FAIL_IN(kFXVolSurfaceConstructor, "Check input data size!");
    m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    tenorDates();
    processDeltaStrings();
    CheckParameters();
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                           const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                           const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                           const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted,
                           const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair)
    : m_strikes(0, 0), m_volatilities(0, 0) {
    storeCommon(referenceDate, spot, tenors, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
                calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted, calculatedTarget,
                pair);
    m_spotDate = spotDate;
    buildPerPillar(deltaTypes, atmVolTypes);
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                           const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                           double putWingRatio, double callWingRatio, bool premiumAdjusted,
                           const YieldCurve& foreignRateCurve, const YieldCurve& domesticRateCurve,
                           const Calendar& calendar, std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, const Date& spotDate,
                           std::int32_t calculatedTarget, const std::string& pair)
    : FXVolSurface(referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes, atmVolTypes, foreignRateCurve,
                   domesticRateCurve, calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted,
                   spotDate, calculatedTarget, pair) {
    m_putWingRatios.assign(tenors.size(), putWingRatio == 0.0 ? 3.7 : putWingRatio);
    m_callWingRatios.assign(tenors.size(), callWingRatio == 0.0 ? 2.2 : callWingRatio);
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& volatilities,
                           const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                           const std::vector<double>& putWingRatios, const std::vector<double>& callWingRatios,
                           bool premiumAdjusted, const YieldCurve& foreignRateCurve,
                           const YieldCurve& domesticRateCurve, const Calendar& calendar,
                           std::int32_t dateAdjusterRule, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, const Date& spotDate,
                           std::int32_t calculatedTarget, const std::string& pair)
    : FXVolSurface(referenceDate, spot, tenors, deltaStrings, volatilities, deltaTypes, atmVolTypes, foreignRateCurve,
                   domesticRateCurve, calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted,
                   spotDate, calculatedTarget, pair) {
    m_putWingRatios = putWingRatios;
    m_callWingRatios = callWingRatios;
}

void FXVolSurface::buildStrikeForm(const XMatrix& strikes, std::int32_t deltaType, bool isATMFwd, bool fromDates) {
    const std::size_t pillars = fromDates ? m_expiryDates.size() : m_tenors.size();
    m_deltaTypes.assign(pillars, deltaType);
    m_atmVolTypes.assign(pillars, isATMFwd ? 2 : 1);
    if (strikes.rows() != m_volatilities.rows() || strikes.cols() != m_volatilities.cols() ||
        m_deltaStrings.size() != m_volatilities.cols())
        KEZ_FAIL_IN(kFXVolSurfaceConstructor, "Strikes/Volatilities not same size!");
    if (pillars != m_volatilities.rows()) {
        if (fromDates) KEZ_FAIL_IN(kFXVolSurfaceConstructor, "MaturityDates/Volatilities not same size!");
        KEZ_FAIL_IN(kFXVolSurfaceConstructor, "Tenors/Volatilities not same size!");
    }
    if (!(m_spot > 0.0)) KEZ_FAIL_IN(kFXVolSurfaceConstructor, "MktVolSurface: no spot price!");
    m_strikes = strikes;
    m_strikeSurface = true;
    m_dayCounter = DayCounter(DayCounter::Act365Fixed);
    const std::vector<std::string> given = m_deltaStrings;
    m_deltaStrings.clear();
    for (const std::string& text : given) m_deltaStrings.push_back(NormaliseDeltaString(text));
    if (fromDates) {
        // A spot date left null would put every delivery time a century out: take the calendar's.
        if (m_spotDate.IsNull()) m_spotDate = m_calendar.ValueDate(m_referenceDate, true, "");
        for (const Date& expiry : m_expiryDates) {
            const Date delivery = m_calendar.ValueDate(expiry, true, "");
            m_deliveryDates.push_back(delivery);
            m_expiryTimes.push_back(m_dayCounter.YearFraction(m_referenceDate, expiry));
            m_deliveryTimes.push_back(m_dayCounter.YearFraction(m_spotDate, delivery));
        }
    } else {
        tenorDates();
    }
    for (const std::string& text : m_deltaStrings) {
        const std::pair<std::int32_t, double> value = DeltaStringToValue(text);
        m_phi.push_back(value.first);
        m_deltas.push_back(value.second);
    }
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Date>& maturityDates,
                           const std::vector<std::string>& deltaStrings, const XMatrix& strikes,
                           const XMatrix& volatilities, const YieldCurve& foreignRateCurve,
                           const YieldCurve& domesticRateCurve, const Calendar& calendar,
                           std::int32_t dateAdjusterRule, std::int32_t deltaType, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                           const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair)
    : m_strikes(0, 0), m_volatilities(0, 0) {
    storeCommon(referenceDate, spot, {}, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve, calendar,
                dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted, calculatedTarget, pair);
    m_spotDate = spotDate;
    m_expiryDates = maturityDates;
    buildStrikeForm(strikes, deltaType, isATMFwd, true);
}

FXVolSurface::FXVolSurface(const Date& referenceDate, double spot, const std::vector<Period>& tenors,
                           const std::vector<std::string>& deltaStrings, const XMatrix& strikes,
                           const XMatrix& volatilities, const YieldCurve& foreignRateCurve,
                           const YieldCurve& domesticRateCurve, const Calendar& calendar,
                           std::int32_t dateAdjusterRule, std::int32_t deltaType, std::int32_t smileInterp,
                           const FXForwardPointsCurve& fxForwardPointsCurve, bool premiumAdjusted, bool isATMFwd,
                           const Date& spotDate, std::int32_t calculatedTarget, const std::string& pair)
    : m_strikes(0, 0), m_volatilities(0, 0) {
    storeCommon(referenceDate, spot, tenors, deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
                calendar, dateAdjusterRule, smileInterp, fxForwardPointsCurve, premiumAdjusted, calculatedTarget,
                pair);
    m_spotDate = spotDate;
    buildStrikeForm(strikes, deltaType, isATMFwd, false);
}

FXVolSurface::FXVolSurface(const FXVolSurface& other)
    : SimpleObjectInterface(other), m_adapter(other.m_adapter), m_baseCurrency(other.m_baseCurrency),
      m_termCurrency(other.m_termCurrency), m_calculatedTarget(other.m_calculatedTarget), m_smileCached(false),
      m_expiryDates(other.m_expiryDates), m_deliveryDates(other.m_deliveryDates),
      m_expiryTimes(other.m_expiryTimes), m_deliveryTimes(other.m_deliveryTimes),
      m_deltaStrings(other.m_deltaStrings), m_putWingRatios(other.m_putWingRatios),
      m_callWingRatios(other.m_callWingRatios), m_referenceDate(other.m_referenceDate),
      m_spotDate(other.m_spotDate), m_spot(other.m_spot), m_tenors(other.m_tenors), m_deltas(other.m_deltas),
      m_strikes(other.m_strikes), m_strikeSurface(other.m_strikeSurface), m_volatilities(other.m_volatilities),
      m_calendar(other.m_calendar), m_dayCounter(other.m_dayCounter),
      m_dateAdjusterRule(other.m_dateAdjusterRule), m_phi(other.m_phi), m_deltaTypes(other.m_deltaTypes),
      m_atmVolTypes(other.m_atmVolTypes), m_premiumAdjusted(other.m_premiumAdjusted), m_pair(other.m_pair),
      m_smileInterp(other.m_smileInterp), m_foreignRateCurve(other.m_foreignRateCurve),
      m_domesticRateCurve(other.m_domesticRateCurve), m_fxForwardPointsCurve(other.m_fxForwardPointsCurve),
      m_engineDeltaType(other.m_engineDeltaType), m_engineATMFwd(other.m_engineATMFwd),
      m_engineTimeInterpolation(other.m_engineTimeInterpolation), m_engineSpotDate(other.m_engineSpotDate),
      m_pairPointsFactor(other.m_pairPointsFactor) {}

FXVolSurface& FXVolSurface::operator=(FXVolSurface&& other) noexcept {
    if (this == &other) return *this;
    m_adapter = std::move(other.m_adapter);
    m_baseCurrency = other.m_baseCurrency;
    m_termCurrency = other.m_termCurrency;
    m_calculatedTarget = other.m_calculatedTarget;
    m_smileCached = other.m_smileCached;
    m_smileParams = std::move(other.m_smileParams);
    m_smileInterpolators = std::move(other.m_smileInterpolators);
    m_strikeCache = std::move(other.m_strikeCache);
    m_expiryDates = std::move(other.m_expiryDates);
    m_deliveryDates = std::move(other.m_deliveryDates);
    m_expiryTimes = std::move(other.m_expiryTimes);
    m_deliveryTimes = std::move(other.m_deliveryTimes);
    m_deltaStrings = std::move(other.m_deltaStrings);
    m_putWingRatios = std::move(other.m_putWingRatios);
    m_callWingRatios = std::move(other.m_callWingRatios);
    m_referenceDate = other.m_referenceDate;
    m_spotDate = other.m_spotDate;
    m_spot = other.m_spot;
    m_tenors = std::move(other.m_tenors);
    m_deltas = std::move(other.m_deltas);
    std::swap(m_strikes, other.m_strikes);
    m_strikeSurface = other.m_strikeSurface;
    std::swap(m_volatilities, other.m_volatilities);
    m_calendar = std::move(other.m_calendar);
    m_dayCounter = other.m_dayCounter;
    m_dateAdjusterRule = other.m_dateAdjusterRule;
    m_phi = std::move(other.m_phi);
    m_deltaTypes = std::move(other.m_deltaTypes);
    m_atmVolTypes = std::move(other.m_atmVolTypes);
    m_premiumAdjusted = other.m_premiumAdjusted;
    m_pair = std::move(other.m_pair);
    m_smileInterp = other.m_smileInterp;
    // The source keeps usable curves: these are shared, never emptied.
    m_foreignRateCurve = other.m_foreignRateCurve;
    m_domesticRateCurve = other.m_domesticRateCurve;
    m_fxForwardPointsCurve = other.m_fxForwardPointsCurve;
    m_solverState = other.m_solverState;
    m_engineDeltaType = other.m_engineDeltaType;
    m_engineATMFwd = other.m_engineATMFwd;
    m_engineTimeInterpolation = other.m_engineTimeInterpolation;
    m_engineSpotDate = other.m_engineSpotDate;
    m_lookupCache.clear();
    m_pairPointsFactor = other.m_pairPointsFactor;
    return *this;
}

FXVolSurface::~FXVolSurface() = default;

const std::type_info& FXVolSurface::GetTypeInfo() const { return typeid(*this); }

std::string FXVolSurface::GetTypeName() const { return "FXVolSurface"; }

boost::shared_ptr<FXVolSurface> FXVolSurface::Clone() const { return boost::make_shared<FXVolSurface>(*this); }

// ---- quote texts ---------------------------------------------------------------------------

std::string FXVolSurface::NormaliseDeltaString(const std::string& text) {
    std::string out = MUtilsText::removeChar(text, 'D');
    out = MUtilsText::replaceAll(out, "CALL", "C");
    out = MUtilsText::replaceAll(out, "CAL", "C");
    out = MUtilsText::replaceAll(out, "PUT", "P");
    return MUtilsText::replaceAll(out, "ATMM", "ATM");
}

std::pair<std::int32_t, double> FXVolSurface::DeltaStringToValue(const std::string& text) {
    const std::string s = MUtilsText::removeChar(text, 'D');
    const std::size_t p = s.find('P');
    if (p != std::string::npos && p > 0) {
        const double number = leadingNumber(s.substr(0, p));
        if (-number < 0.0 && std::isfinite(number)) return {1, -number / 100.0};
        KEZ_FAIL("Delta string wrong format!");
    }
    const std::size_t c = s.find('C');
    if (c != std::string::npos && c > 0) {
        const double number = leadingNumber(s.substr(0, c));
        if (number >= 0.0 && std::isfinite(number)) return {0, number / 100.0};
        KEZ_FAIL("Delta string wrong format!");
    }
    const std::size_t m = s.find('M');
    if (m != std::string::npos && m > 0) return {0, 0.0};
    KEZ_FAIL("Delta string wrong format!");
}

void FXVolSurface::CheckParameters() const {
    if (!(m_spot > 0.0)) KEZ_FAIL("MktVolSurface: no spot price!");
    if (m_spotDate < m_referenceDate) KEZ_FAIL("Spot Date should be later than Reference Date!");
    if (m_deltas.size() != m_volatilities.cols()) KEZ_FAIL("delta size not same with vols!");
    if (m_expiryDates.size() != m_volatilities.rows()) KEZ_FAIL("term size not same with vols!");
}

void FXVolSurface::processDeltaStrings() {
    m_strikeCache.clear();
    clearSolverState();
    const std::vector<std::string> given = m_deltaStrings;
    m_deltaStrings.clear();
    checkDuplicates(given);
    if (m_spotDate.IsNull()) m_spotDate = m_calendar.ValueDate(m_referenceDate, true, "");
    std::vector<std::string> texts;
    std::vector<std::vector<double>> rows;
    normaliseQuotes(given, m_volatilities, kProcess, texts, rows);
    m_deltaStrings = texts;
    // The stored counts stay those of the quotes given: a wing without its partner leaves fewer
    // rows than texts, which CheckParameters reports.
    if (!rows.empty() && rows.size() == m_volatilities.cols()) m_volatilities = XMatrix(rows);
    m_deltas.clear();
    m_phi.clear();
    for (const std::string& text : m_deltaStrings) {
        const std::pair<std::int32_t, double> value = DeltaStringToValue(text);
        m_phi.push_back(value.first);
        m_deltas.push_back(value.second);
    }
}

void FXVolSurface::processWingRatios() {
    if (!m_putWingRatios.empty() || !m_callWingRatios.empty()) {
        if (m_putWingRatios.size() != m_tenors.size() || m_callWingRatios.size() != m_tenors.size())
            KEZ_FAIL("Put/Call Wing Ratios/tenors size not match!");
        return;
    }
    m_putWingRatios.assign(m_tenors.size(), 3.7);
    m_callWingRatios.assign(m_tenors.size(), 2.2);
}

void FXVolSurface::SetWingRatio(double value, bool isCall) {
    if (isCall) m_callWingRatios.assign(m_tenors.size(), value == 0.0 ? 2.2 : value);
    else m_putWingRatios.assign(m_tenors.size(), value == 0.0 ? 3.7 : value);
}

void FXVolSurface::SetWingRatios(const std::vector<double>& ratios, bool isCall) {
    if (isCall) m_callWingRatios = ratios;
    else m_putWingRatios = ratios;
}

namespace {

// The nearest pillar within maxDistance days (ties to the earlier), or -1.
std::int32_t nearestPillar(const std::vector<Date>& dates, const Date& expiry, std::int64_t maxDistance) {
    std::int64_t best = maxDistance;
    std::int32_t index = -1;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const std::int64_t distance =
            std::llabs(static_cast<std::int64_t>(dates[i].SerialNumber()) - expiry.SerialNumber());
        if (distance < best || (distance == best && index < 0)) {
            best = distance;
            index = static_cast<std::int32_t>(i);
        }
    }
    return index;
}

} // namespace

double FXVolSurface::findClosestWingRatio(const Date& expiry, bool isCall) {
    if (m_putWingRatios.empty() && m_callWingRatios.empty()) processWingRatios();
    const std::vector<double>& ratios = isCall ? m_callWingRatios : m_putWingRatios;
    if (m_expiryDates.empty() || ratios.size() != m_expiryDates.size())
        KEZ_FAIL("Expiry dates and wing ratios must be of the same size and not empty.");
    const std::int32_t i = nearestPillar(m_expiryDates, expiry, std::numeric_limits<std::int64_t>::max());
    return ratios[static_cast<std::size_t>(i)];
}

std::int32_t FXVolSurface::findClosestATMVolType(const Date& expiry) const {
    if (m_expiryDates.empty() || m_atmVolTypes.size() != m_expiryDates.size())
        KEZ_FAIL("Expiry dates and delta types must be of the same size and not empty.");
    const std::int32_t i = nearestPillar(m_expiryDates, expiry, 4000);
    return i < 0 ? 2 : m_atmVolTypes[static_cast<std::size_t>(i)];
}

std::int32_t FXVolSurface::findClosestDeltaType(const Date& expiry) const {
    if (m_expiryDates.empty() || m_deltaTypes.size() != m_expiryDates.size())
        KEZ_FAIL("Expiry dates and delta types must be of the same size and not empty.");
    const std::int32_t i = nearestPillar(m_expiryDates, expiry, 4000);
    return i < 0 ? 1 : m_deltaTypes[static_cast<std::size_t>(i)];
}

std::string FXVolSurface::ExpiryKey(const Date& expiry) { return expiry.Format("YYYY/MM/DD"); }

namespace {

// The smile the lookups keep for an expiry key ("YYYY/MM/DD") without a forward from the caller;
// null for a key that names no date.
std::shared_ptr<const FXSmile> keptSmile(const FXSmileCache& cache, const std::string& key) {
    std::int32_t serial = 0;
    try {
        serial = Date(key).SerialNumber();
    } catch (const char*) {
        return nullptr; // no date, so no smile kept under it
    } catch (const Error&) {
        return nullptr;
    }
    return cache.ownSmile(serial);
}

} // namespace

bool FXVolSurface::HasSmileParams(const std::string& key) const {
    if (m_smileParams.count(key) > 0) return true;
    const auto smile = keptSmile(m_lookupCache, key);
    return smile && !smile->params.empty();
}

bool FXVolSurface::HasSmileInterpolation(const std::string& key) const {
    if (m_smileInterpolators.count(key) > 0) return true;
    const auto smile = keptSmile(m_lookupCache, key);
    return smile && smile->hasInterpolator;
}

double FXVolSurface::CachedStrike(const std::string& deltaString, const Date& expiry) const {
    const auto byText = m_strikeCache.find(deltaString);
    if (byText == m_strikeCache.end()) return -1.0;
    const auto byDate = byText->second.find(expiry);
    return byDate == byText->second.end() ? -1.0 : byDate->second;
}

// ---- smile between pillars -------------------------------------------------------------------

double FXVolSurface::atmBetweenPillars(std::int32_t referenceSerial, std::int32_t t, std::int32_t t1,
                                       std::int32_t t2, double vol1, double vol2,
                                       double businessDayWeight, double weekendWeight, double holidayWeight,
                                       const std::map<std::int32_t, double>& dayWeights) const {
    double s = 0.0;
    double total = 0.0;
    const std::int64_t span = static_cast<std::int64_t>(t2) - t1;
    if (dayWeights.empty() && businessDayWeight == 1.0 && weekendWeight == 1.0 && holidayWeight == 1.0) {
        // Every day weighs 1: the sums are day counts.
        s = static_cast<double>(static_cast<std::int64_t>(t) - t1);
        total = static_cast<double>(span);
    } else {
        // Day by day: a span no calendar covers would only walk for ages before failing.
        constexpr std::int64_t kLongestSpan = 200 * 366;
        if (span > kLongestSpan)
            KEZ_FAIL_IN("kez::FXVolSurface::InterpolateSmileByTime", "InterpolateSmileByTime: pillars ", span,
                        " days apart, more than ", kLongestSpan, " days");
        for (std::int32_t l = t1 + 1; l <= t2; ++l) {
            double w;
            const auto it = dayWeights.find(l);
            if (it != dayWeights.end()) {
                w = it->second;
            } else {
                const Date day(static_cast<std::int32_t>(static_cast<std::int64_t>(referenceSerial) + l));
                const std::int32_t weekday = day.Weekday();
                if (weekday == 7 || weekday == 1) w = weekendWeight;
                else w = m_calendar.IsBusinessDay(day, "") ? businessDayWeight : holidayWeight;
            }
            total += w;
            if (l <= t) s += w;
        }
    }
    if (total == 0.0)
        KEZ_FAIL_IN("kez::FXVolSurface::InterpolateSmileByTime", "InterpolateSmileByTime: day weights sum to 0");
    if (t <= 0)
        KEZ_FAIL_IN("kez::FXVolSurface::InterpolateSmileByTime",
                    "InterpolateSmileByTime: target day ", t, " is not after the reference date");
    const double variance = (total - s) / total * (static_cast<double>(t1) / t) * vol1 * vol1 +
                            (s / total) * (static_cast<double>(t2) / t) * vol2 * vol2;
    return std::sqrt(variance);
}

std::int32_t FXVolSurface::InterpolateSmileByTime(std::int32_t referenceSerial,
                                                  const std::vector<std::int32_t>& pillarDays,
                                                  const std::vector<std::vector<double>>& vols,
                                                  const std::vector<std::int32_t>& targetDays,
                                                  double businessDayWeight, double weekendWeight,
                                                  double holidayWeight, std::map<std::int32_t, double>& dayWeights,
                                                  std::vector<std::vector<double>>& result,
                                                  std::int32_t atmRow) const {
    struct ClearOnExit {
        std::map<std::int32_t, double>& weights;
        ~ClearOnExit() { weights.clear(); }
    } clear{dayWeights};
    if (pillarDays.empty()) throw "Interpolation: empty data";
    if (targetDays.empty()) {
        result.clear();
        return 0;
    }
    for (std::int32_t t : targetDays)
        if (t < pillarDays.front() || t > pillarDays.back()) return -1;
    if (vols.size() != pillarDays.size()) throw "Interpolation: Data dimensions don't match";
    const std::size_t rows = vols.front().size();
    for (const std::vector<double>& pillar : vols)
        if (pillar.size() != rows) throw "Interpolation: Data dimensions don't match";
    for (std::size_t p = 1; p < pillarDays.size(); ++p)
        if (pillarDays[p] <= pillarDays[p - 1])
            KEZ_FAIL_IN("kez::FXVolSurface::InterpolateSmileByTime",
                        "InterpolateSmileByTime: pillar days must increase");

    std::int32_t atm = atmRow;
    if (atm == -1) atm = rows == 0 ? kNoAtmRow : static_cast<std::int32_t>((rows - 1) / 2);
    if (atm < 0 || static_cast<std::size_t>(atm) >= rows) atm = kNoAtmRow;

    std::vector<std::vector<double>> out(targetDays.size(), std::vector<double>(rows, 0.0));
    std::vector<double> values(pillarDays.size());
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t p = 0; p < pillarDays.size(); ++p) values[p] = vols[p][i];
        const Interpolation<int, double, double> line(pillarDays, values, INTERP_LINEARXY, EXTRAP_LINEAR);
        for (std::size_t k = 0; k < targetDays.size(); ++k) {
            const auto hit = std::lower_bound(pillarDays.begin(), pillarDays.end(), targetDays[k]);
            out[k][i] = *hit == targetDays[k] ? values[static_cast<std::size_t>(hit - pillarDays.begin())]
                                              : line.Interpolate(targetDays[k]);
        }
    }
    if (atm != kNoAtmRow) {
        const std::size_t a = static_cast<std::size_t>(atm);
        for (std::size_t k = 0; k < targetDays.size(); ++k) {
            const std::int32_t t = targetDays[k];
            const auto hit = std::lower_bound(pillarDays.begin(), pillarDays.end(), t);
            const std::size_t p2 = static_cast<std::size_t>(hit - pillarDays.begin());
            if (*hit == t) {
                out[k][a] = vols[p2][a];
                continue;
            }
            out[k][a] = atmBetweenPillars(referenceSerial, t, pillarDays[p2 - 1], pillarDays[p2], vols[p2 - 1][a],
                                          vols[p2][a],
                                                businessDayWeight, weekendWeight, holidayWeight, dayWeights);
        }
    }
    result.swap(out);
    return 0;
}

std::int32_t FXVolSurface::atmRowIndex() const {
    for (std::size_t i = 0; i < m_deltas.size(); ++i)
        if (m_deltas[i] == 0.0) return static_cast<std::int32_t>(i);
    return -1;
}

std::vector<double> FXVolSurface::interpolateVolsInTime(const Date& expiry, double businessDayWeight,
                                                        double weekendWeight, double holidayWeight,
                                                        const std::map<Date, double>& eventWeights) const {
    const std::int32_t ref = m_referenceDate.SerialNumber();
    std::vector<std::int32_t> pillarDays;
    pillarDays.reserve(m_expiryDates.size());
    for (const Date& d : m_expiryDates) pillarDays.push_back(d.SerialNumber() - ref);
    const std::size_t rows = m_volatilities.cols();
    if (pillarDays.size() != m_volatilities.rows()) throw "Interpolation: Data dimensions don't match";
    std::vector<std::vector<double>> vols(pillarDays.size(), std::vector<double>(rows));
    for (std::size_t i = 0; i < rows; ++i) {
        const std::vector<double>& row = m_volatilities.column(i);
        for (std::size_t p = 0; p < pillarDays.size(); ++p) vols[p][i] = row[p];
    }
    std::map<std::int32_t, double> dayWeights;
    for (const auto& event : eventWeights) dayWeights[event.first.SerialNumber() - ref] = event.second;
    const std::int32_t atm = atmRowIndex();
    std::vector<std::vector<double>> result;
    const std::int32_t status =
        InterpolateSmileByTime(ref, pillarDays, vols, {expiry.SerialNumber() - ref}, businessDayWeight, weekendWeight,
                               holidayWeight, dayWeights, result, atm < 0 ? kNoAtmRow : atm);
    if (status != 0 || result.empty())
        KEZ_FAIL("interpolateVolsInTime: ", expiry.ToISOString(), " lies outside the pillar dates");
    return result.front();
}

// ---- rates, forwards and ATM -----------------------------------------------------------------

Date FXVolSurface::workingDate(const Date& date, bool isDeliveryDate) const {
    return isDeliveryDate ? date : m_calendar.ValueDate(date, true, "");
}

Date FXVolSurface::rateDate(const Date& date, bool isDeliveryDate) const {
    const Date d = workingDate(date, isDeliveryDate);
    return d <= m_referenceDate ? Date(m_referenceDate.SerialNumber() + 1) : d;
}

double FXVolSurface::curveRate(const YieldCurve& curve, const Date& date) const {
    return curve.ZeroRate(date, DayCounter(DayCounter::NONE), true, Continuous);
}

double FXVolSurface::pointsScale() const {
    return m_fxForwardPointsCurve->m_variables.empty() ? m_pairPointsFactor : m_fxForwardPointsCurve->m_scaleFactor;
}

double FXVolSurface::GetDomesticRate(const Date& date, bool isDeliveryDate, bool fromCurve) const {
    if (m_adapter) return m_adapter->DomesticRate(date, isDeliveryDate);
    const Date d = rateDate(date, isDeliveryDate);
    if (m_calculatedTarget != TargetCCY2 || fromCurve) return curveRate(*m_domesticRateCurve, d);
    // The points are read at the same working date as the rate, so that a date before the reference
    // date answers wholly for the day after it.
    const double points = GetForwardPoint(d, true, false);
    const double rf = curveRate(*m_foreignRateCurve, d);
    const double n = static_cast<double>(d - m_spotDate);
    return FXForwardPointsCurve::ImpliedTermRate(m_baseCurrency, m_termCurrency, points, m_spot, rf, n, n,
                                                 pointsScale());
}

double FXVolSurface::GetForeignRate(const Date& date, bool isDeliveryDate, bool fromCurve) const {
    if (m_adapter) return m_adapter->ForeignRate(date, isDeliveryDate);
    const Date d = rateDate(date, isDeliveryDate);
    if (m_calculatedTarget != TargetCCY1 || fromCurve) return curveRate(*m_foreignRateCurve, d);
    const double points = GetForwardPoint(d, true, false);
    const double rd = curveRate(*m_domesticRateCurve, d);
    const double n = static_cast<double>(d - m_spotDate);
    return FXForwardPointsCurve::ImpliedBaseRate(m_baseCurrency, m_termCurrency, points, m_spot, rd, n, n,
                                                 pointsScale());
}

double FXVolSurface::GetCurveDomesticRate(const Date& date, bool isDeliveryDate) const {
    if (m_adapter) return m_adapter->DomesticRate(date, isDeliveryDate);
    return curveRate(*m_domesticRateCurve, rateDate(date, isDeliveryDate));
}

double FXVolSurface::GetCurveForeignRate(const Date& date, bool isDeliveryDate) const {
    if (m_adapter) return m_adapter->ForeignRate(date, isDeliveryDate);
    return curveRate(*m_foreignRateCurve, rateDate(date, isDeliveryDate));
}

double FXVolSurface::GetForward(const Date& date, bool isDeliveryDate, bool fromCurve) const {
    if (m_adapter) return m_adapter->Forward(date, isDeliveryDate);
    const Date d = workingDate(date, isDeliveryDate);
    if (m_calculatedTarget != TargetFXForward || fromCurve)
        return m_fxForwardPointsCurve->FXForwardOutright(d, kMidSide);
    const double rf = curveRate(*m_foreignRateCurve, d);
    const double rd = curveRate(*m_domesticRateCurve, d);
    const double n = static_cast<double>(d - m_spotDate);
    return FXForwardPointsCurve::ImpliedForward(m_baseCurrency, m_termCurrency, rf, rd, m_spot, n, n,
                                                m_pairPointsFactor);
}

double FXVolSurface::GetCurveForward(const Date& date, bool isDeliveryDate) const {
    if (m_adapter) return m_adapter->Forward(date, isDeliveryDate);
    return m_fxForwardPointsCurve->FXForwardOutright(workingDate(date, isDeliveryDate), kMidSide);
}

double FXVolSurface::GetForwardPoint(const Date& date, bool isDeliveryDate, bool fromCurve) const {
    if (m_adapter) return 0.0;
    const Date d = workingDate(date, isDeliveryDate);
    if (m_calculatedTarget != TargetFXForward || fromCurve)
        return m_fxForwardPointsCurve->FXForwardPoints(d, kMidSide);
    const double rf = curveRate(*m_foreignRateCurve, d);
    const double rd = curveRate(*m_domesticRateCurve, d);
    const double n = static_cast<double>(d - m_spotDate);
    return FXForwardPointsCurve::ImpliedFwdPoints(m_baseCurrency, m_termCurrency, rf, rd, m_spot, n, n,
                                                  m_pairPointsFactor);
}

double FXVolSurface::GetCurveForwardPoint(const Date& date, bool isDeliveryDate) const {
    if (m_adapter) return 0.0;
    return m_fxForwardPointsCurve->FXForwardPoints(workingDate(date, isDeliveryDate), kMidSide);
}

double FXVolSurface::GetATMVol(const Date& expiry) const {
    if (m_adapter) return m_adapter->ATMVol(expiry);
    const Date d = expiry <= m_referenceDate ? Date(m_referenceDate.SerialNumber() + 1) : expiry;
    const std::int32_t atm = atmRowIndex();
    if (atm < 0) KEZ_FAIL("Not found atm vol!");
    const std::size_t pillars = m_expiryDates.size();
    if (pillars == 0 || m_volatilities.rows() != pillars) KEZ_FAIL("term size not same with vols!");
    const std::vector<double>& row = m_volatilities.column(static_cast<std::size_t>(atm));
    if (d >= m_expiryDates.front() && d <= m_expiryDates.back()) {
        // The ATM row of interpolateVolsInTime, without building the other rows.
        const std::int32_t ref = m_referenceDate.SerialNumber();
        const std::int32_t t = d.SerialNumber() - ref;
        std::size_t p2 = 0;
        while (p2 < pillars && m_expiryDates[p2] < d) ++p2;
        if (m_expiryDates[p2] == d) return row[p2];
        for (std::size_t p = 1; p < pillars; ++p)
            if (m_expiryDates[p] <= m_expiryDates[p - 1])
                KEZ_FAIL("GetATMVol: expiry dates must increase");
        static const std::map<std::int32_t, double> noWeights;
        return atmBetweenPillars(ref, t, m_expiryDates[p2 - 1].SerialNumber() - ref,
                                 m_expiryDates[p2].SerialNumber() - ref,
                                 row[p2 - 1], row[p2], 1.0, 1.0, 1.0, noWeights);
    }
    // Outside the pillars: linear in time through the end segment.
    const double t = m_dayCounter.YearFraction(m_referenceDate, d);
    if (pillars == 1) return row[0];
    const std::size_t a = d < m_expiryDates.front() ? 0 : pillars - 2;
    const double t0 = m_dayCounter.YearFraction(m_referenceDate, m_expiryDates[a]);
    const double t1 = m_dayCounter.YearFraction(m_referenceDate, m_expiryDates[a + 1]);
    if (t1 == t0) KEZ_FAIL("GetATMVol: expiry dates must increase");
    return row[a] + (row[a + 1] - row[a]) * (t - t0) / (t1 - t0);
}

std::vector<double> FXVolSurface::GetParams(const Date& expiry) const {
    if (m_adapter) return {};
    const auto it = m_smileParams.find(ExpiryKey(expiry));
    if (it != m_smileParams.end()) return it->second;
    // The lookups keep their smiles in their own cache.
    const auto smile = m_lookupCache.ownSmile(expiry.SerialNumber());
    return smile ? smile->params : std::vector<double>();
}

// ---- setters ---------------------------------------------------------------------------------

void FXVolSurface::resetCaches() {
    m_smileCached = false;
    m_smileParams.clear();
    m_smileInterpolators.clear();
    m_strikeCache.clear();
    m_lookupCache.clear();
}

void FXVolSurface::clearSolverState() { m_solverState = StrikeSolverState(); }

void FXVolSurface::SetDomesticRateCurve(const YieldCurve& curve) {
    auto copy = boost::make_shared<const YieldCurve>(curve);
    if (m_adapter) m_adapter = makeAdapter(m_volatilities, *m_foreignRateCurve, *copy);
    m_domesticRateCurve = copy;
    resetCaches();
}

void FXVolSurface::SetForeignRateCurve(const YieldCurve& curve) {
    auto copy = boost::make_shared<const YieldCurve>(curve);
    if (m_adapter) m_adapter = makeAdapter(m_volatilities, *copy, *m_domesticRateCurve);
    m_foreignRateCurve = copy;
    resetCaches();
}

void FXVolSurface::SetFXForwardPointsCurve(const FXForwardPointsCurve& curve) {
    // The engine reads no forward points, so an engine-form surface keeps its engine.
    m_fxForwardPointsCurve = boost::make_shared<const FXForwardPointsCurve>(curve);
    resetCaches();
}

void FXVolSurface::SetVolatilities(const XMatrix& volatilities) {
    // The quote form reads the matrix against its delta strings and pillars: a new shape would
    // pair quotes with the wrong labels.
    if (!m_adapter && (volatilities.cols() != m_volatilities.cols() || volatilities.rows() != m_volatilities.rows()))
        KEZ_FAIL("SetVolatilities: ", volatilities.rows(), " x ", volatilities.cols(),
                 " quotes do not fit a surface of ", m_volatilities.rows(), " pillars x ", m_volatilities.cols(),
                 " delta strings");
    if (m_adapter) m_adapter = makeAdapter(volatilities, *m_foreignRateCurve, *m_domesticRateCurve);
    m_volatilities = volatilities;
    resetCaches();
}

} // namespace kez

namespace kez {

boost::shared_ptr<const VolatilitySurfaceAdapter> FXVolSurface::makeAdapter(const XMatrix& volatilities,
                                                                           const YieldCurve& foreignRateCurve,
                                                                           const YieldCurve& domesticRateCurve) const {
    return boost::make_shared<const VolatilitySurfaceAdapter>(
        m_referenceDate, m_spot, m_tenors, m_deltaStrings, volatilities, foreignRateCurve, domesticRateCurve,
        m_calendar, m_dateAdjusterRule, m_engineDeltaType, m_smileInterp, *m_fxForwardPointsCurve, m_premiumAdjusted,
        m_engineATMFwd, m_engineSpotDate, m_calculatedTarget, m_engineTimeInterpolation);
}

} // namespace kez
