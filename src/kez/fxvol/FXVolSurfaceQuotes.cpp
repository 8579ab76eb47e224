/*
 * Turns quoted delta texts and their volatilities into the flags, signed deltas and columns the
 * surface works with, and answers nearest-expiry questions about wing ratios and convention codes.
 * processDeltaStrings drives the first part: it refuses duplicates, lets normaliseQuotes rewrite
 * the table, then parses each text, so that m_deltaStrings, m_phi and m_deltas run in parallel. In
 * m_volatilities an expiry is a row and a quote text is a column, and CheckParameters holds the
 * sizes to that. The closing lookups consult the surface's own maps first and m_lookupCache
 * second.
 */
#include "kez/fxvol/FXVolSurface.hpp"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/fxvol/FXVolSurfaceDetail.hpp"

namespace kez {

namespace {

constexpr const char* kProcess = "kez::FXVolSurface::processDeltaStrings";

// The leading decimal number of a text (optional sign, digits, optional decimal part); 0 when the
// text does not begin with one.
double leadingNumber(const std::string& text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t digitsFrom = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
    bool digits = i > digitsFrom;
    if (i < text.size() && text[i] == '.') {
        // A point counts when digits stand on at least one side of it: "12." reads as 12 and ".5"
        // as 0.5, while a lone "." leaves no number and gives 0.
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
    // Only the scanned prefix reaches strtod, which would otherwise also take exponents,
    // hexadecimal and "inf": "1e5" gives 1 here.
    return std::strtod(text.substr(0, i).c_str(), nullptr);
}

// The quote slots of the risk-reversal/butterfly notation.
enum Slot { ATM, RR25, BF25, RR10, BF10, RR5, BF5, RR2, BF2, SlotCount };

// The match is exact and case-sensitive. Single-digit deltas have two spellings for one slot, so
// "05RR" and "5RR" both give RR5; a text outside the table gives -1.
int slotOf(const std::string& text) {
    static const std::pair<const char*, int> table[] = {
        {"ATM", ATM},  {"25RR", RR25}, {"25BF", BF25}, {"10RR", RR10}, {"10BF", BF10}, {"05RR", RR5}, {"5RR", RR5},
        {"05BF", BF5}, {"5BF", BF5},   {"02RR", RR2},  {"2RR", RR2},   {"02BF", BF2},  {"2BF", BF2}};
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
    // Yields the half-open range of the trimmed text. A blank text gives an empty range, so two
    // blank texts compare equal whatever their lengths.
    const auto range = [](const std::string& t) {
        const std::size_t from = t.find_first_not_of(" \t\r\n");
        if (from == std::string::npos) return std::make_pair(t.size(), t.size());
        return std::make_pair(from, t.find_last_not_of(" \t\r\n") + 1);
    };
    const auto ra = range(a), rb = range(b);
    // Equal lengths are established first, because the loop below indexes both texts by the length
    // of the first.
    if (ra.second - ra.first != rb.second - rb.first) return false;
    const auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (std::size_t i = 0; i < ra.second - ra.first; ++i)
        if (upper(a[ra.first + i]) != upper(b[rb.first + i])) return false;
    return true;
}

} // namespace

namespace fxvolsurface_detail {

// Compares each pair once and throws a plain C string, not an Error, so callers that want to catch
// it need a const char* handler. " 25p" and "25P" count as duplicates.
void checkDuplicates(const std::vector<std::string>& texts) {
    for (std::size_t i = 0; i < texts.size(); ++i)
        for (std::size_t j = i + 1; j < texts.size(); ++j)
            if (sameText(texts[i], texts[j])) throw "Error: Duplicate strings exist in the vector.";
}

// Works in one of two ways. With both "25BF" and "25RR" present, the table is taken as risk
// reversals and butterflies and is rebuilt as put and call volatilities in outRows. Otherwise only
// the texts are normalised and outRows stays empty, which tells processDeltaStrings to keep the
// volatilities it has. Column i of quotes must belong to texts[i].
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
        // In this notation one text outside the table refuses the whole set, even a plain "25P",
        // since outright and spread quotes cannot be mixed.
        if (slot < 0) KEZ_FAIL_IN(function, "Unknown deltaString!");
        slots[static_cast<std::size_t>(slot)] = quotes.column(i);
        present[static_cast<std::size_t>(slot)] = true;
    }
    if (!present[ATM] || slots[ATM].empty()) KEZ_FAIL_IN(function, "Not found ATM vol!");
    const std::vector<double>& atm = slots[ATM];
    struct Level {
        int rr, bf;
        const char* put;
        const char* call;
    };
    // Outermost wings first, so that the rows run from the lowest put delta to the highest call delta.
    const Level levels[] = {
        {RR2, BF2, "2P", "2C"}, {RR5, BF5, "5P", "5C"}, {RR10, BF10, "10P", "10C"}, {RR25, BF25, "25P", "25C"}};
    std::vector<std::pair<std::string, std::vector<double>>> puts, calls;
    for (const Level& level : levels) {
        // Two unknown wing volatilities need two quotes, so a level with only its risk reversal or
        // only its butterfly adds no rows.
        if (!(present[static_cast<std::size_t>(level.rr)] && present[static_cast<std::size_t>(level.bf)])) continue;
        const std::vector<double>& rr = slots[static_cast<std::size_t>(level.rr)];
        const std::vector<double>& bf = slots[static_cast<std::size_t>(level.bf)];
        // (ATM + BF) -/+ 0.5 RR element by element; the rows of one quote table have one length.
        std::vector<double> put(atm.size()), call(atm.size());
        // With ATM 10, butterfly 0.3 and risk reversal 1, the put is 10.3 - 0.5 = 9.8 and the call
        // 10.3 + 0.5 = 10.8: their difference is the risk reversal and their mean lies 0.3 above
        // ATM.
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
    // Both lists were filled from the outermost wing inwards, so the calls are walked backwards. A
    // full table comes out as 2P, 5P, 10P, 25P, ATM, 25C, 10C, 5C, 2C.
    for (auto it = calls.rbegin(); it != calls.rend(); ++it) {
        outTexts.push_back(it->first);
        outRows.push_back(std::move(it->second));
    }
}

} // namespace fxvolsurface_detail

// ---- quote texts ---------------------------------------------------------------------------

std::string FXVolSurface::NormaliseDeltaString(const std::string& text) {
    // The order of the replacements matters: "CALL" has to go before "CAL", or "25CALL" would end
    // as "25CL". With the D removed first, "25DCALL" becomes "25C" and "25DPUT" becomes "25P".
    std::string out = MUtilsText::removeChar(text, 'D');
    out = MUtilsText::replaceAll(out, "CALL", "C");
    out = MUtilsText::replaceAll(out, "CAL", "C");
    out = MUtilsText::replaceAll(out, "PUT", "P");
    return MUtilsText::replaceAll(out, "ATMM", "ATM");
}

// Returns the put flag (1 for a put, 0 otherwise) and the signed delta as a fraction: "25P" gives
// {1, -0.25}, "10C" gives {0, 0.10} and "ATM" gives {0, 0.0}. P is looked for before C, and C
// before M; a letter in first position does not count, as a number should precede it.
std::pair<std::int32_t, double> FXVolSurface::DeltaStringToValue(const std::string& text) {
    const std::string s = MUtilsText::removeChar(text, 'D');
    const std::size_t p = s.find('P');
    if (p != std::string::npos && p > 0) {
        const double number = leadingNumber(s.substr(0, p));
        // A put needs a number above zero, so a text without leading digits, which reads as 0, is
        // refused. The finiteness test catches digit runs too long for a double.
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
    // The exact 0.0 returned here is what atmRowIndex later searches for to find the ATM column.
    if (m != std::string::npos && m > 0) return {0, 0.0};
    KEZ_FAIL("Delta string wrong format!");
}

void FXVolSurface::CheckParameters() const {
    // The negated comparison also refuses a spot that is not a number, which a test for spot <= 0
    // would let through.
    if (!(m_spot > 0.0)) KEZ_FAIL("MktVolSurface: no spot price!");
    // Equal dates pass; only a spot date before the reference date is refused.
    if (m_spotDate < m_referenceDate) KEZ_FAIL("Spot Date should be later than Reference Date!");
    if (m_deltas.size() != m_volatilities.cols()) KEZ_FAIL("delta size not same with vols!");
    if (m_expiryDates.size() != m_volatilities.rows()) KEZ_FAIL("term size not same with vols!");
}

void FXVolSurface::processDeltaStrings() {
    // Cached strikes are keyed by delta text and follow from the previous quotes, so they are
    // dropped before the texts change.
    m_strikeCache.clear();
    clearSolverState();
    // The copy is needed because the member is emptied at once; if a step before its reassignment
    // throws, the member stays empty.
    const std::vector<std::string> given = m_deltaStrings;
    m_deltaStrings.clear();
    fxvolsurface_detail::checkDuplicates(given);
    // Only a missing spot date is derived from the calendar; one that was supplied is kept.
    if (m_spotDate.IsNull()) m_spotDate = m_calendar.ValueDate(m_referenceDate, true, "");
    std::vector<std::string> texts;
    std::vector<std::vector<double>> rows;
    fxvolsurface_detail::normaliseQuotes(given, m_volatilities, kProcess, texts, rows);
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

// Defaults apply only when both sides are empty. As soon as one side holds ratios, both must have
// one entry per tenor, so supplying a single side fails when there are tenors.
void FXVolSurface::processWingRatios() {
    if (!m_putWingRatios.empty() || !m_callWingRatios.empty()) {
        if (m_putWingRatios.size() != m_tenors.size() || m_callWingRatios.size() != m_tenors.size())
            KEZ_FAIL("Put/Call Wing Ratios/tenors size not match!");
        return;
    }
    m_putWingRatios.assign(m_tenors.size(), 3.7);
    m_callWingRatios.assign(m_tenors.size(), 2.2);
}

// Spreads one ratio over all tenors of the chosen side. Zero stands for the default, 2.2 for calls
// and 3.7 for puts, the same values processWingRatios uses.
void FXVolSurface::SetWingRatio(double value, bool isCall) {
    if (isCall)
        m_callWingRatios.assign(m_tenors.size(), value == 0.0 ? 2.2 : value);
    else
        m_putWingRatios.assign(m_tenors.size(), value == 0.0 ? 3.7 : value);
}

// Stores the list as given; its length is tested later, against the tenors in processWingRatios
// and against the expiry dates in findClosestWingRatio.
void FXVolSurface::SetWingRatios(const std::vector<double>& ratios, bool isCall) {
    if (isCall)
        m_callWingRatios = ratios;
    else
        m_putWingRatios = ratios;
}

namespace {

// The nearest pillar within maxDistance days (ties to the earlier), or -1.
std::int32_t nearestPillar(const std::vector<Date>& dates, const Date& expiry, std::int64_t maxDistance) {
    std::int64_t best = maxDistance;
    std::int32_t index = -1;
    for (std::size_t i = 0; i < dates.size(); ++i) {
        const std::int64_t distance =
            std::llabs(static_cast<std::int64_t>(dates[i].SerialNumber()) - expiry.SerialNumber());
        // The strict comparison keeps the first of two equally near pillars. The second condition
        // admits a pillar at exactly maxDistance while none is chosen: with 4000, a pillar 4000
        // days off is taken and one 4001 days off is not.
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
    // With no distance limit and at least one date, a pillar is always found, so the index below
    // cannot be -1.
    const std::int32_t i = nearestPillar(m_expiryDates, expiry, std::numeric_limits<std::int64_t>::max());
    return ratios[static_cast<std::size_t>(i)];
}

std::int32_t FXVolSurface::findClosestATMVolType(const Date& expiry) const {
    if (m_expiryDates.empty() || m_atmVolTypes.size() != m_expiryDates.size())
        KEZ_FAIL("Expiry dates and delta types must be of the same size and not empty.");
    const std::int32_t i = nearestPillar(m_expiryDates, expiry, 4000);
    // When no pillar lies within 4000 days, the answer is the fixed code 2 instead of a distant
    // pillar's type.
    return i < 0 ? 2 : m_atmVolTypes[static_cast<std::size_t>(i)];
}

// Same search and limit as findClosestATMVolType, but with 1 as the fallback code.
std::int32_t FXVolSurface::findClosestDeltaType(const Date& expiry) const {
    if (m_expiryDates.empty() || m_deltaTypes.size() != m_expiryDates.size())
        KEZ_FAIL("Expiry dates and delta types must be of the same size and not empty.");
    const std::int32_t i = nearestPillar(m_expiryDates, expiry, 4000);
    return i < 0 ? 1 : m_deltaTypes[static_cast<std::size_t>(i)];
}

// GetParams looks up m_smileParams by this text and keptSmile parses it back into a date, so the
// format has to suit both.
std::string FXVolSurface::ExpiryKey(const Date& expiry) { return expiry.Format("YYYY/MM/DD"); }

namespace {

// The smile the lookups keep for an expiry key ("YYYY/MM/DD") without a forward from the caller;
// null for a key that names no date.
std::shared_ptr<const FXSmile> keptSmile(const FXSmileCache& cache, const std::string& key) {
    std::int32_t serial = 0;
    // A malformed key is an ordinary miss for the Has... queries, so both kinds of exception are
    // turned into a null result and do not reach the caller.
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

// An entry in m_smileParams counts even if its vector is empty, whereas a kept smile counts only
// when it has parameters.
bool FXVolSurface::HasSmileParams(const std::string& key) const {
    if (m_smileParams.count(key) > 0) return true;
    const auto smile = keptSmile(m_lookupCache, key);
    return smile && !smile->params.empty();
}

// A kept smile may exist without an interpolator, so its flag is tested as well as its presence.
bool FXVolSurface::HasSmileInterpolation(const std::string& key) const {
    if (m_smileInterpolators.count(key) > 0) return true;
    const auto smile = keptSmile(m_lookupCache, key);
    return smile && smile->hasInterpolator;
}

// Returns -1.0 when either the text or the date has no entry. The text must be spelled as it was
// when stored, since no normalising happens here.
double FXVolSurface::CachedStrike(const std::string& deltaString, const Date& expiry) const {
    const auto byText = m_strikeCache.find(deltaString);
    if (byText == m_strikeCache.end()) return -1.0;
    const auto byDate = byText->second.find(expiry);
    return byDate == byText->second.end() ? -1.0 : byDate->second;
}

} // namespace kez
