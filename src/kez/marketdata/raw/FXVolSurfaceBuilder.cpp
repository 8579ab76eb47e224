/*
 * Builds FX volatility surfaces from JSON market data entries, one form with bid and ask grids and
 * one with a single grid. Both builders read the dates, tenors, delta labels and quotes, check the
 * shape of the grid, resolve the curves they need through the index and the shared build context,
 * and only then construct the surface. Missing input ends in an empty pointer, while a quote that
 * is not finite throws. The small parsers in between turn option texts and flags into integer
 * codes and settle on a default for text they do not know.
 */
#include <boost/make_shared.hpp>

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawBuildContext.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/Period.hpp"

namespace kez {

using raw::Json;
using raw::RawCurveKind;

namespace {

using FXVolBuilderRows = std::vector<std::vector<double>>;

// The quotes as the surfaces take them: one matrix row per tenor, one column per delta string.
// A quote that is not finite is refused, so that no surface carries one.
XMatrix fxVolBuilderMatrix(const FXVolBuilderRows& rows, std::size_t deltas) {
    // Reads rows[i][j] with no bounds check, so a row must hold at least `deltas` quotes; both
    // builders call fxVolBuilderFits first. The tenor number in the message counts from zero.
    XMatrix matrix(rows.size(), deltas);
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t j = 0; j < deltas; ++j) {
            if (!std::isfinite(rows[i][j]))
                throw std::invalid_argument("volatility quote of tenor " + std::to_string(i) + " is not finite");
            matrix.at(i, j) = rows[i][j];
        }
    return matrix;
}

// True only for a full rectangle: three tenors with five labels need exactly three rows of five
// quotes. Otherwise a quote could land under the wrong tenor or delta.
bool fxVolBuilderFits(const FXVolBuilderRows& rows, std::size_t tenors, std::size_t deltas) {
    if (rows.size() != tenors) return false;
    for (const auto& row : rows)
        if (row.size() != deltas) return false;
    return true;
}

std::vector<Period> fxVolBuilderPeriods(const std::vector<std::string>& texts) {
    std::vector<Period> periods;
    periods.reserve(texts.size());
    for (const std::string& text : texts) periods.emplace_back(text);
    return periods;
}

// An absent SpotDate takes the reference text, and an explicit empty one takes the reference date
// itself, so both give the same day. Other text must be readable by readEntryDate, because its
// result is dereferenced directly.
Date fxVolBuilderSpotDate(const Json& e, const std::string& referenceText, const Date& reference) {
    const std::string text = e.value("SpotDate", referenceText);
    return text.empty() ? reference : *raw::readEntryDate(text);
}

// A quote label the surface reads: a risk reversal or butterfly ("25RR"), or a delta or ATM text.
bool fxVolBuilderLabelReads(const std::string& label) {
    std::string upper = label;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    try {
        // A NaN as the second value means the text is no risk reversal or butterfly, so it is
        // tried as a delta next. The delta itself is thrown away: what counts is whether the
        // conversion throws, which the handler turns into false.
        if (!std::isnan(FXVolSurface::parseQuoteNotation(upper).second)) return true;
        (void)FXVolSurface::DeltaStringToValue(FXVolSurface::NormaliseDeltaString(upper));
        return true;
    } catch (...) {
        return false;
    }
}

// The surface made by `make`. Its refusal of the quote labels names no label: the first one that
// reads as no quote is named with its place; any other failure passes as it came.
template <class Make>
auto fxVolBuilderNamingLabels(const Json& entry, Make&& make) {
    try {
        return make();
    } catch (const std::exception& error) {
        const auto labels = entry.find("DeltaStrings");
        const std::string what = error.what();
        // The phrases are matched against the exception text, so rewording them where they are
        // thrown would silently turn off the naming of the bad label.
        const bool aboutLabels = what.find("Delta string wrong format") != std::string::npos ||
                                 what.find("Unknown deltaString") != std::string::npos;
        // Goes through the entry's own labels and stops at the first unreadable one. Positions
        // count from one: a bad third label among five is reported as position 3 of 5. Elements
        // that are not strings are passed over.
        if (aboutLabels && labels != entry.end() && labels->is_array())
            for (std::size_t i = 0; i < labels->size(); ++i)
                if ((*labels)[i].is_string() && !fxVolBuilderLabelReads((*labels)[i].get<std::string>()))
                    throw std::invalid_argument("bad field 'DeltaStrings': the quote label at position " +
                                                std::to_string(i + 1) + " of " + std::to_string(labels->size()) +
                                                " is " + (*labels)[i].dump() + ", not a quote label (" + what + ")");
        // Reached for unrelated failures, and also when the labels all read well one by one; the
        // bare throw keeps the original exception type.
        throw;
    }
}

// Ignores case. The loop ends with the shorter text, so the last test must see both ends reached:
// "ccy2" equals "CCY2", but "CCY" does not, because b still has its '2' left.
bool fxVolBuilderIEquals(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i] != '\0'; ++i)
        if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == '\0';
}

} // namespace

namespace raw {

// Case matters here: the exact text "SVI" gives 1, and other text, "CUBICSPLINE" included, gives
// 2.
int parseSmileInterpolation(const std::string& text) { return text == "SVI" ? 1 : 2; }

// Case is ignored, and 2 is the answer for "CCY1" as well as for empty or unknown text.
int parseCalculatedTarget(const std::string& text) {
    if (fxVolBuilderIEquals(text, "FXForward")) return 1;
    if (fxVolBuilderIEquals(text, "CCY2")) return 3;
    return 2;
}

// Takes a name or a code from 1 to 3. The order of the name tests matters: a token holding both
// DELTA and FORWARD gives 1, since DELTA is looked for first. The number 4, a fractional number or
// an unknown name gives defaultCode.
int parseAtmVolType(const Json& value, int defaultCode) {
    if (value.is_string()) {
        const std::string token = normaliseToken(value.get<std::string>());
        if (token.find("DELTA") != std::string::npos || token == "DNS") return 1;
        if (token.find("FORWARD") != std::string::npos || token == "ATMF") return 2;
        if (token.find("SPOT") != std::string::npos || token == "ATMS") return 3;
        return defaultCode;
    }
    if (value.is_number_integer()) {
        const std::int64_t v = value.get<std::int64_t>();
        return v >= 1 && v <= 3 ? static_cast<int>(v) : defaultCode;
    }
    return defaultCode;
}

// Keys are tried in the order given, and a key holding null counts as absent, so a later spelling
// can still supply the value. The pointer refers into entry and is valid only while entry lives
// unchanged.
const Json* firstPresentValue(const Json& entry, std::initializer_list<const char*> keys) {
    if (!entry.is_object()) return nullptr;
    for (const char* key : keys) {
        const auto it = entry.find(key);
        if (it != entry.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

// Judges just the first key that holds a value: if that is "maybe" or 1.5, the default is returned
// and later keys are not tried. Integers other than zero count as true, so 2 switches the flag on.
bool readFlag(const Json& entry, std::initializer_list<const char*> keys, bool defaultValue) {
    const Json* value = firstPresentValue(entry, keys);
    if (value == nullptr) return defaultValue;
    if (value->is_boolean()) return value->get<bool>();
    if (value->is_number_integer()) return value->get<std::int64_t>() != 0;
    if (value->is_string()) {
        const std::string token = normaliseToken(value->get<std::string>());
        if (token == "TRUE" || token == "YES" || token == "Y" || token == "1") return true;
        if (token == "FALSE" || token == "NO" || token == "N" || token == "0") return false;
    }
    return defaultValue;
}

int readDeltaType(const Json& entry, int defaultCode) {
    const Json* value = firstPresentValue(entry, {"deltaType", "DeltaType", "m_deltaType"});
    return value == nullptr ? defaultCode : parseDeltaType(*value, defaultCode);
}

// The second name is used when the first is missing or is no array. Elements that are not numbers
// are dropped, which shortens the list: [0.5, null, 0.4] yields two ratios, and a builder with
// three tenors then sees a size mismatch.
std::vector<double> readWingRatios(const Json& entry, const char* first, const char* second) {
    std::vector<double> ratios;
    if (!entry.is_object()) return ratios;
    auto it = entry.find(first);
    if (it == entry.end() || !it->is_array()) it = entry.find(second);
    if (it == entry.end() || !it->is_array()) return ratios;
    for (const Json& v : *it)
        if (v.is_number()) ratios.push_back(v.get<double>());
    return ratios;
}

} // namespace raw

// Needs forward points, foreign rates and domestic rates besides the quotes. Curves are resolved
// only after the grid has passed and the index has an entry for each of the three, so an
// incomplete entry costs no curve building.
boost::shared_ptr<FXVolSurface2> RawMarketDataLoader::buildFXVolSurface2(const Json& entry,
                                                                         const raw::RawMarketDataIndex* index,
                                                                         raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<FXVolSurface2>;
    return raw::withBuildContext<
        FXVolSurface2>(context, RawCurveKind::FXVolSurface2, entry, [&](raw::BuildContext& ctx) {
        return raw::guardedBuild<FXVolSurface2>("buildFXVolSurface2", [&]() -> Ptr {
            // Has to run before the fields are read, since the typed reads and the dereferenced
            // dates below work on an entry that got through it.
            raw::refuseBadEntryElements(RawCurveKind::FXVolSurface2, entry);
            const Json& e = entry;
            const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
            if (referenceText.empty() || index == nullptr) return {};
            const Date reference = *raw::readEntryDate(referenceText);
            const auto tenors = e.value("Tenors", std::vector<std::string>());
            const auto deltas = e.value("DeltaStrings", std::vector<std::string>());
            // Keeps the grid aligned: an element that is no array becomes an empty row, which
            // fxVolBuilderFits then rejects, and an unreadable quote becomes 0.0 so that the
            // quotes after it stay in their columns.
            const auto readRows = [&e](const char* key) {
                FXVolBuilderRows rows;
                const auto it = e.find(key);
                if (it == e.end() || !it->is_array()) return rows;
                for (const Json& row : *it) {
                    rows.emplace_back();
                    if (!row.is_array()) continue;
                    for (const Json& v : row) rows.back().push_back(raw::readQuoteNumber(v).value_or(0.0));
                }
                return rows;
            };
            const FXVolBuilderRows bid = readRows("BidVolatilities");
            const FXVolBuilderRows ask = readRows("AskVolatilities");
            if (tenors.empty() || deltas.empty() || !fxVolBuilderFits(bid, tenors.size(), deltas.size()) ||
                !fxVolBuilderFits(ask, tenors.size(), deltas.size()))
                return {};
            const std::vector<Period> periods = fxVolBuilderPeriods(tenors);
            const XMatrix bidMatrix = fxVolBuilderMatrix(bid, deltas.size());
            const XMatrix askMatrix = fxVolBuilderMatrix(ask, deltas.size());
            const std::string pointsId =
                e.value("fx_forward_points_curve2", e.value("FXForwardPointsCurve2", std::string()));
            const std::string foreignId = e.value("foreign_rate_curve2", e.value("ForeignRateCurve2", std::string()));
            const std::string domesticId =
                e.value("domestic_rate_curve2", e.value("DomesticRateCurve2", std::string()));
            if (pointsId.empty() || foreignId.empty() || domesticId.empty()) return {};
            // The raw entries of the two rate curves are kept because buildYieldCurve2 works from
            // an entry; the points curve is looked up just to confirm that it exists, as its
            // resolver takes the id.
            const Json* foreignEntry = index->findCurve(foreignId, RawCurveKind::YieldCurve2);
            const Json* domesticEntry = index->findCurve(domesticId, RawCurveKind::YieldCurve2);
            if (index->findCurve(pointsId, RawCurveKind::FXForwardPointsCurve2) == nullptr || foreignEntry == nullptr ||
                domesticEntry == nullptr)
                return {};
            const boost::shared_ptr<FXForwardPointsCurve2> points =
                resolveFXForwardPointsCurve2(pointsId, index, nullptr, &ctx);
            // Both rate curves go through the shared context under their id, with the build handed
            // over as a callback.
            const auto curve2 = [&](const std::string& id, const Json& curveEntry) {
                return ctx.resolve<YieldCurve2>("YieldCurve2", RawCurveKind::YieldCurve2, id,
                                                [&] { return buildYieldCurve2(curveEntry); });
            };
            const boost::shared_ptr<YieldCurve2> foreign = curve2(foreignId, *foreignEntry);
            const boost::shared_ptr<YieldCurve2> domestic = curve2(domesticId, *domesticEntry);
            if (!points || !foreign || !domestic) return {};
            std::vector<std::int32_t> deltaTypes, atmTypes;
            if (const auto it = e.find("DeltaTypes"); it != e.end() && it->is_array())
                for (const Json& v : *it) deltaTypes.push_back(parseDeltaType(v, 1));
            // An absent or empty list becomes one code per tenor, 1 for the delta type and, below,
            // 2 for the ATM type; four tenors give {1, 1, 1, 1} and {2, 2, 2, 2}.
            if (deltaTypes.empty()) deltaTypes.assign(tenors.size(), 1);
            if (const auto it = e.find("ATMVolTypes"); it != e.end() && it->is_array())
                for (const Json& v : *it) atmTypes.push_back(raw::parseAtmVolType(v, 2));
            if (atmTypes.empty()) atmTypes.assign(tenors.size(), 2);
            const Date spotDate = fxVolBuilderSpotDate(e, referenceText, reference);
            const int target = raw::parseCalculatedTarget(e.value("CalculatedTarget", std::string("CCY1")));
            const int smile = raw::parseSmileInterpolation(e.value("SmileInterpolation", std::string("CUBICSPLINE")));
            const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
            const std::string rollText = e.value("DateAdjusterRule", std::string("ModifiedFollowing"));
            // The text must match exactly; an unknown rule ends as ModifiedFollowing, the same as
            // an absent one.
            const int roll = rollText == "Following"   ? Following
                             : rollText == "Preceding" ? Preceding
                             : rollText == "Actual"    ? Actual
                                                       : ModifiedFollowing;
            const bool premiumAdjusted = raw::readFlag(e, {"premiumAdjusted", "PremiumAdjusted", "m_premiumAdjusted"}, true);
            const std::string pair = e.value("Pair", e.value("pair", std::string("USD/CNY")));
            const std::vector<double> puts = raw::readWingRatios(e, "PutWingRatios", "putWingRatios");
            std::vector<double> calls = raw::readWingRatios(e, "CallWingRatios", "callWingRatios");
            // Lists are used when there is one put ratio per tenor. Call ratios of another length
            // are then replaced as a whole: with four tenors and three call ratios, all four
            // become 0.5. Otherwise each wing takes a single ratio from the scalar fields, 0.0 if
            // there is none.
            if (!puts.empty() && puts.size() == tenors.size()) {
                if (calls.size() != tenors.size()) calls.assign(tenors.size(), 0.5);
                return fxVolBuilderNamingLabels(entry, [&] {
                    return boost::make_shared<FXVolSurface2>(
                        reference, periods, deltas, bidMatrix, askMatrix, *points, *foreign, *domestic, target, smile,
                        deltaTypes, atmTypes, puts, calls, calendar, roll, premiumAdjusted, spotDate, pair);
                });
            }
            const auto scalar = [&e](const char* first, const char* second) {
                for (const char* key : {first, second}) {
                    const auto it = e.find(key);
                    if (it != e.end() && it->is_number()) return it->get<double>();
                }
                return 0.0;
            };
            return fxVolBuilderNamingLabels(entry, [&] {
                return boost::make_shared<FXVolSurface2>(
                    reference, periods, deltas, bidMatrix, askMatrix, *points, *foreign, *domestic, target, smile,
                    deltaTypes, atmTypes, scalar("PutWingRatio", "putWingRatio"),
                    scalar("CallWingRatio", "callWingRatio"), calendar, roll, premiumAdjusted, spotDate, pair);
            });
        });
    });
}

// Needs a positive spot and both rate curves, while the forward points curve is optional.
boost::shared_ptr<FXVolSurface> RawMarketDataLoader::buildFXVolSurface(const Json& entry,
                                                                       const raw::RawMarketDataIndex* index,
                                                                       raw::BuildContext* context) const {
    using Ptr = boost::shared_ptr<FXVolSurface>;
    return raw::withBuildContext<FXVolSurface>(context, RawCurveKind::FXVolSurface, entry, [&](raw::BuildContext& ctx) {
        return raw::guardedBuild<FXVolSurface>("buildFXVolSurface", [&]() -> Ptr {
            raw::refuseBadEntryElements(RawCurveKind::FXVolSurface, entry);
            // The checked entry replaces the original for the field reads that follow; an empty
            // result stops the build.
            const std::optional<Json> checked = applyQualityCheck(entry, RawCurveKind::FXVolSurface);
            if (!checked) return {};
            const Json& e = *checked;
            const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
            if (referenceText.empty() || index == nullptr) return {};
            const Date reference = *raw::readEntryDate(referenceText);
            double spot = 0.0;
            if (const auto it = e.find("Spot"); it != e.end()) {
                if (const std::optional<double> quote = raw::readQuoteNumber(*it)) {
                    spot = *quote;
                } else if (const auto fx = e.find("FXSpotRate"); fx != e.end()) {
                    spot = raw::readQuoteNumber(*fx).value_or(0.0);
                }
            }
            // The negated comparison refuses NaN along with zero and negative spots. Zero is also
            // what is left when no quote was read.
            if (!(spot > 0.0)) return {};
            const auto tenors = e.value("Tenors", std::vector<std::string>());
            const auto deltas = e.value("DeltaStrings", std::vector<std::string>());
            FXVolBuilderRows rows;
            if (const auto it = e.find("Volatilities"); it != e.end() && it->is_array())
                for (const Json& row : *it) {
                    // An unreadable quote is left out, not replaced, so its row comes up short:
                    // five labels with one bad quote give four values, and the fit check below
                    // returns an empty pointer.
                    rows.emplace_back();
                    if (!row.is_array()) continue;
                    for (const Json& v : row)
                        if (const std::optional<double> quote = raw::readQuoteNumber(v)) rows.back().push_back(*quote);
                }
            if (tenors.empty() || deltas.empty() || rows.empty() || !fxVolBuilderFits(rows, tenors.size(), deltas.size()))
                return {};
            const std::vector<Period> periods = fxVolBuilderPeriods(tenors);
            const XMatrix matrix = fxVolBuilderMatrix(rows, deltas.size());
            const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
            const int roll = e.value("DateAdjusterRule", std::string()) == "Following" ? Following : ModifiedFollowing;
            const std::string foreignId = e.value("foreign_rate_curve", std::string());
            const std::string domesticId = e.value("domestic_rate_curve", std::string());
            if (foreignId.empty() || domesticId.empty()) return {};
            const boost::shared_ptr<YieldCurve> foreign = resolveYieldCurveDependency(index, foreignId, &ctx);
            const boost::shared_ptr<YieldCurve> domestic =
                foreign ? resolveYieldCurveDependency(index, domesticId, &ctx) : boost::shared_ptr<YieldCurve>();
            if (!foreign || !domestic) return {};
            boost::shared_ptr<FXForwardPointsCurve> points;
            const std::string pointsId = e.value("fx_forward_points_curve", std::string());
            // Asking the index first means that an id with no entry leaves points empty without
            // calling the resolver.
            if (!pointsId.empty() && index->findCurve(pointsId, RawCurveKind::FXForwardPointsCurve) != nullptr)
                points = resolveFXForwardPointsCurve(pointsId, index, nullptr, &ctx);
            // Passed in place of the points curve when none was resolved, so a missing or unknown
            // id does not stop the build.
            const FXForwardPointsCurve none;
            const Date spotDate = fxVolBuilderSpotDate(e, referenceText, reference);
            const int smile = raw::parseSmileInterpolation(e.value("SmileInterpolation", std::string("CUBICSPLINE")));
            const int deltaType = raw::readDeltaType(e, 1);
            const bool premiumAdjusted = raw::readFlag(e, {"premiumAdjusted", "PremiumAdjusted", "m_premiumAdjusted"}, true);
            const bool atmForward = raw::readFlag(e, {"isATMFwd", "IsATMFwd", "is_atm_fwd"}, false);
            const std::string pair = e.value("Pair", std::string("USD/CNY"));
            const int target = raw::parseCalculatedTarget(e.value("CalculatedTarget", std::string("CCY1")));
            // The lambda runs before this statement ends, so its captures by reference stay valid,
            // and both rate curves were tested above before being dereferenced here.
            return fxVolBuilderNamingLabels(entry, [&] {
                return boost::make_shared<FXVolSurface>(reference, spot, periods, deltas, matrix, *foreign, *domestic,
                                                        calendar, roll, deltaType, smile, points ? *points : none,
                                                        premiumAdjusted, atmForward, spotDate, target, pair, 3);
            });
        });
    });
}

} // namespace kez
