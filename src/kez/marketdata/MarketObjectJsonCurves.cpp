/*
 * Converts curve objects to JSON values or JSON text, and fills curve objects back from JSON
 * values. A writer is a template over the output, so to_json (through writeTree) and
 * marketObjectJsonTextOf (through writeText) run the same sequence of members. The bond and swap
 * readers run the YieldCurve reader on their base part first, then handle their own state and
 * check the type tag. Spread and credit curves read their nested curves into new objects and keep
 * pointers to them. Readers work in place on the caller's object, so the order of their steps
 * decides what it holds when one of them throws.
 */
#include <stdexcept>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/MarketObjectJsonDetail.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/ForwardCurve2.hpp"

namespace kez {

using namespace market_json;

// ---------------------------------------------------------------- yield, bond and swap curves

namespace market_json_curves {

// The members of a yield curve's form, in byte order of their keys; a form built on it adds its
// own members after these (the outputs put them in order).
template <typename Output>
void writeYieldCurveMembers(Output& out, const YieldCurve& curve, const char* type) {
    // A scenario curve answers from its base curve and a shock, neither of which is written.
    if (curve.m_rateMove)
        KEZ_FAIL("YieldCurve: a scenario curve moved from its base curve is not stored; store the base curve");
    checkGenericCurveNumbers(curve);
    // The currency is the part of the label before its first underscore: "USD_3M" gives "USD". A
    // label with no underscore, or one that begins with it, gives an empty text.
    const std::size_t underscore = curve.m_label.find('_');
    textMember(out, "currency",
               underscore == std::string::npos ? std::string_view() : std::string_view(curve.m_label).substr(0, underscore));
    numberMember(out, "m_ZeroRateSpread", curve.m_ZeroRateSpread);
    booleanMember(out, "m_bIsBOD", curve.m_bIsBOD);
    // The three flags go in through the callback because their keys sort in the middle of the
    // generic part: "m_in..." comes before "m_is...", which comes before "m_l...". Written after
    // the call they would break the byte order.
    writeGenericCurve(out, curve, curve.m_interpolatedVariable, curve.m_interpolationMethod, [&](Output& o) {
        booleanMember(o, "m_isCCY2", curve.m_isCCY2);
        booleanMember(o, "m_isImpliedCurve", curve.m_isImpliedCurve);
        booleanMember(o, "m_isParametricCurve", curve.m_isParametricCurve);
    });
    // A point needs both a date and a value, so the shorter list sets the count: 5 dates with 3
    // variables give 3 points. A missing time does not shorten the list; it is written as 0.
    const std::size_t n = std::min(curve.m_dates.size(), curve.m_variables.size());
    out.key("points");
    out.beginArray();
    for (std::size_t i = 0; i < n; ++i) {
        out.beginObject();
        textMember(out, "date", jsonDateText(curve.m_dates[i]));
        numberMember(out, "rate", curve.m_variables[i]);
        numberMember(out, "time", i < curve.m_times.size() ? curve.m_times[i] : 0.0);
        out.endObject();
    }
    out.endArray();
    textMember(out, "type", type);
}

// A plain yield curve carries the "SWAP" tag, so the SwapCurve reader accepts its document too. A
// "PARAMETRIC" document is refused by both the bond and the swap readers.
const char* yieldCurveTypeTag(const YieldCurve& curve) { return curve.m_isParametricCurve ? "PARAMETRIC" : "SWAP"; }

template <typename Output>
void writeYieldCurve(Output& out, const YieldCurve& curve) {
    out.beginObject();
    writeYieldCurveMembers(out, curve, yieldCurveTypeTag(curve));
    out.endObject();
}

// The bond curve's own arrays (zero rates, discount factors, par yields at times to maturity)
// answer its values where present; they go under their member names so that the curve read back
// answers as the one written.
template <typename Output>
void writeBondCurve(Output& out, const BondCurve& curve) {
    out.beginObject();
    // The tag is fixed, not taken from yieldCurveTypeTag, because the BondCurve reader refuses any
    // other. Whether the curve is parametric still travels in "m_isParametricCurve".
    writeYieldCurveMembers(out, curve, "BOND");
    booleanMember(out, "m_hasZeroRates", curve.m_hasZeroRates);
    booleanMember(out, "m_hasDiscountFactors", curve.m_hasDiscountFactors);
    booleanMember(out, "m_hasParYields", curve.m_hasParYields);
    numbersMember(out, "m_timeToMaturities", curve.m_timeToMaturities);
    numbersMember(out, "m_zeroRates", curve.m_zeroRates);
    numbersMember(out, "m_discountFactors", curve.m_discountFactors);
    numbersMember(out, "m_parYields", curve.m_parYields);
    out.endObject();
}

template <typename Output>
void writeSwapCurve(Output& out, const SwapCurve& curve) {
    // The curves held for swap pricing and the bootstrap flags are not part of the form; the
    // reader leaves both lists empty.
    out.beginObject();
    writeYieldCurveMembers(out, curve, "SWAP");
    out.endObject();
}

template <typename Output>
void writeBondSpreadCurve(Output& out, const BondSpreadCurve& curve) {
    out.beginObject();
    // The bond curve is written in the plain yield curve form: its own zero rate, discount factor
    // and par yield arrays are left out, and its tag is "SWAP" or "PARAMETRIC". It must therefore
    // be read back through nestedAsBondCurve, since the BondCurve reader would refuse that tag.
    if (curve.m_bondCurve) {
        out.key("bond_curve");
        writeYieldCurve(out, *curve.m_bondCurve);
    }
    // The same curve goes out under two keys. The reader takes "benchmark_curve" and turns to
    // "underlying_curve" when the first is absent, so a change to one copy must be made to both.
    if (curve.m_benchmarkCurve) {
        out.key("benchmark_curve");
        writeYieldCurve(out, *curve.m_benchmarkCurve);
        out.key("underlying_curve");
        writeYieldCurve(out, *curve.m_benchmarkCurve);
    }
    out.key("region_adjustments");
    out.beginObject();
    // The entry is bound by reference for a reason: TextOutput holds keys as views until the
    // object ends, and a copied entry would be gone by then.
    for (const auto& entry : curve.m_regionAdjustments) {
        out.key(entry.first);
        out.number(entry.second, "region_adjustments");
    }
    out.endObject();
    textMember(out, "currency", "");
    textMember(out, "type", "BOND_SPREAD");
    out.endObject();
}

template <typename Output>
void writeCreditCurve(Output& out, const CreditCurve& curve) {
    out.beginObject();
    checkGenericCurveNumbers(curve);
    writeGenericCurve(out, curve);
    numbersMember(out, "m_hazardRates", curve.m_hazardRates);
    // The key differs from the member name: survival probabilities are stored as
    // "m_noDefaultProbabilities", and the reader looks for that same key.
    numbersMember(out, "m_noDefaultProbabilities", curve.m_survivalProbabilities);
    numbersMember(out, "m_recoveryRates", curve.m_recoveryRates);
    if (curve.m_yieldCurve) {
        out.key("yield_curve");
        writeYieldCurve(out, *curve.m_yieldCurve);
    }
    textMember(out, "currency", "");
    textMember(out, "type", "CREDIT");
    out.endObject();
}

template <typename Output>
void writeYieldCurve2(Output& out, const YieldCurve2& curve) {
    out.beginObject();
    textMember(out, "ReferenceDate", jsonDateText(curve.m_referenceDate));
    textMember(out, "ValueDate", jsonDateText(curve.m_valueDate));
    integerMember(out, "CompoundingFrequency", curve.m_compoundingFrequency);
    integerMember(out, "InterpolatedVariable", curve.m_interpolatedVariable);
    integerMember(out, "InterpolationMethod", curve.m_interpolationMethod);
    // The tenors come from the bid side, so a curve with just an ask side writes "AskZeroRates"
    // without "Tenors".
    if (curve.m_bidCurve) {
        // The tenor query stores the standard grid on the curve it asks: it asks a copy.
        YieldCurve bid(*curve.m_bidCurve);
        out.key("Tenors");
        out.beginArray();
        for (const Period& tenor : bid.PillarTenors()) out.text(tenor.text());
        out.endArray();
        // These are the bid curve's variables as held, with no conversion, whatever
        // "InterpolatedVariable" says. The ask side is treated alike.
        numbersMember(out, "BidZeroRates", curve.m_bidCurve->m_variables);
    }
    if (curve.m_askCurve) numbersMember(out, "AskZeroRates", curve.m_askCurve->m_variables);
    out.endObject();
}

} // namespace market_json_curves

// The JSON library finds this function by argument-dependent lookup, so it has to stay in the
// namespace of the curve type.
void to_json(nlohmann::json& out, const YieldCurve& curve) {
    writeTree(out, [&](auto& o) { market_json_curves::writeYieldCurve(o, curve); });
}
std::string marketObjectJsonTextOf(const YieldCurve& curve) {
    return writeText([&](auto& o) { market_json_curves::writeYieldCurve(o, curve); });
}

void from_json(const nlohmann::json& j, YieldCurve& curve) {
    checkDepth(j);
    readGenericCurveMembers(j, curve);
    // The order matters: the generic members supply the lists and the interpolation choice, the
    // pillars are checked next, and the interpolator is loaded last from what has passed. Loading
    // any earlier would hand it the lists of the previous contents.
    curve.SetSpreadInterpolation();
    curve.CheckPillars();
    loadInterpolator(curve);
    // An absent member goes back to its fixed default instead of keeping the curve's earlier
    // value, so a curve that is read into twice does not carry a spread or flag over from the
    // first document.
    curve.m_ZeroRateSpread = numberOr(j, "m_ZeroRateSpread", 0.0);
    curve.m_isParametricCurve = booleanOr(j, "m_isParametricCurve", false);
    curve.m_bIsBOD = booleanOr(j, "m_bIsBOD", false);
    curve.m_isImpliedCurve = booleanOr(j, "m_isImpliedCurve", false);
    curve.m_isCCY2 = booleanOr(j, "m_isCCY2", false);
    // The self pointer has a deleter that does nothing, so it does not own the curve; an ordinary
    // one would delete an object that belongs to the caller. A pointer copied from another curve
    // fails the comparison and is replaced. Copies of this pointer do not keep the curve alive.
    if (curve.m_selfPtr.get() != &curve) curve.m_selfPtr = boost::shared_ptr<YieldCurve>(&curve, [](YieldCurve*) {});
}

namespace {

// A document without a tag is accepted. With one, the text must match exactly: "SWAP" read as a
// bond curve raises "Expected BOND curve type, got: SWAP".
void checkCurveTag(const json& j, const char* expected) {
    const json* tag = member(j, "type");
    if (tag == nullptr) return;
    const std::string& text = textOf(*tag, "type");
    if (text != expected) throw std::runtime_error(std::string("Expected ") + expected + " curve type, got: " + text);
}

void resetBootstrap(BootstrappedCurve& curve) {
    for (auto& held : curve.m_yieldCurvesForSwapPricing) held.reset();
    curve.m_yieldCurvesForSwapPricing.clear();
    curve.m_isCurveBootstrapped.clear();
}

CurveInterpolation bondMemberInterpolation(const std::vector<double>& times, const std::vector<double>& values,
                                           int method) {
    // The method follows the curve's own code, while the extrapolation is fixed here and does not
    // depend on the document.
    return CurveInterpolation(times, values, static_cast<InterpolationMethod>(method),
                              static_cast<ExtrapolationMethod>(1));
}

} // namespace

void to_json(nlohmann::json& out, const BondCurve& curve) {
    writeTree(out, [&](auto& o) { market_json_curves::writeBondCurve(o, curve); });
}
std::string marketObjectJsonTextOf(const BondCurve& curve) {
    return writeText([&](auto& o) { market_json_curves::writeBondCurve(o, curve); });
}

void from_json(const nlohmann::json& j, BondCurve& curve) {
    // The cast picks the YieldCurve overload; without it this function would call itself without
    // end. It runs first because the interpolations built below use the method it reads.
    from_json(j, static_cast<YieldCurve&>(curve));
    // The flags go down before the arrays are replaced, so a read that throws part-way does not
    // leave a flag raised over an interpolation built from older figures.
    curve.m_hasZeroRates = curve.m_hasDiscountFactors = curve.m_hasParYields = false;
    readNumbers(j, "m_timeToMaturities", curve.m_timeToMaturities);
    readNumbers(j, "m_zeroRates", curve.m_zeroRates);
    readNumbers(j, "m_discountFactors", curve.m_discountFactors);
    readNumbers(j, "m_parYields", curve.m_parYields);
    // Returns true once the array's interpolation has been built, so a raised flag has one behind
    // it. With 3 maturities and 2 zero rates, a true "m_hasZeroRates" is refused, as is a true
    // flag over an empty array. With the flag false or absent, the numbers stay in the curve but
    // no interpolation is built from them.
    const auto arrayFlag = [&](const char* key, const std::vector<double>& values, CurveInterpolation& target) {
        if (!booleanOr(j, key, false)) return false;
        if (values.size() != curve.m_timeToMaturities.size() || values.empty())
            KEZ_FAIL("\"", key, "\" is set but its values do not match \"m_timeToMaturities\"");
        target = bondMemberInterpolation(curve.m_timeToMaturities, values, curve.m_interpolationMethod);
        return true;
    };
    curve.m_hasZeroRates = arrayFlag("m_hasZeroRates", curve.m_zeroRates, curve.m_zeroRateInterpolation);
    curve.m_hasDiscountFactors =
        arrayFlag("m_hasDiscountFactors", curve.m_discountFactors, curve.m_discountFactorInterpolation);
    curve.m_hasParYields = arrayFlag("m_hasParYields", curve.m_parYields, curve.m_parYieldInterpolation);
    checkCurveTag(j, "BOND");
}

void to_json(nlohmann::json& out, const SwapCurve& curve) {
    writeTree(out, [&](auto& o) { market_json_curves::writeSwapCurve(o, curve); });
}
std::string marketObjectJsonTextOf(const SwapCurve& curve) {
    return writeText([&](auto& o) { market_json_curves::writeSwapCurve(o, curve); });
}

void from_json(const nlohmann::json& j, SwapCurve& curve) {
    // The reset runs on both sides of the base read. The first drops the old held curves even if
    // the read throws; the second leaves the lists empty whatever the calls in between did.
    resetBootstrap(curve);
    from_json(j, static_cast<YieldCurve&>(curve));
    checkCurveTag(j, "SWAP");
    resetBootstrap(curve);
}

namespace {

boost::shared_ptr<YieldCurve> nestedYieldCurve(const json& value) {
    // A new object is filled, so a curve that the parent shared with other holders is not changed
    // under them; the parent's pointer moves to the new one. If the read throws, the parent keeps
    // its present pointer.
    auto curve = boost::make_shared<YieldCurve>();
    from_json(value, *curve);
    return curve;
}

// A nested curve read as a plain yield curve, held where a bond curve is expected.
boost::shared_ptr<BondCurve> nestedAsBondCurve(const json& value) {
    auto curve = boost::make_shared<BondCurve>();
    // Going through the base reader skips the "BOND" tag check. The flags are then lowered, so
    // values come from the yield curve part and not from bond arrays.
    from_json(value, static_cast<YieldCurve&>(*curve));
    curve->m_hasZeroRates = curve->m_hasDiscountFactors = curve->m_hasParYields = false;
    return curve;
}

} // namespace

// ---------------------------------------------------------------- bond spread curve

void to_json(nlohmann::json& out, const BondSpreadCurve& curve) {
    writeTree(out, [&](auto& o) { market_json_curves::writeBondSpreadCurve(o, curve); });
}
std::string marketObjectJsonTextOf(const BondSpreadCurve& curve) {
    return writeText([&](auto& o) { market_json_curves::writeBondSpreadCurve(o, curve); });
}

void from_json(const nlohmann::json& j, BondSpreadCurve& curve) {
    checkDepth(j);
    requireObject(j, "bond spread curve");
    // An absent member leaves the pointer the curve already holds. When "benchmark_curve" is
    // there, "underlying_curve" is not looked at, even if the two differ.
    if (const json* v = member(j, "bond_curve")) curve.m_bondCurve = nestedAsBondCurve(*v);
    if (const json* v = member(j, "benchmark_curve")) curve.m_benchmarkCurve = nestedYieldCurve(*v);
    else if (const json* u = member(j, "underlying_curve")) curve.m_benchmarkCurve = nestedYieldCurve(*u);
    if (const json* v = member(j, "region_adjustments")) {
        // The kind is tested before the loop because the library's iterator gives keys for objects
        // alone; an array would fail there with a message that does not name "region_adjustments".
        if (!v->is_object()) wrongKind("object", *v, "region_adjustments");
        for (auto it = v->begin(); it != v->end(); ++it)
            curve.setRegionAdjustment(it.key(), numberOf(it.value(), "region_adjustments"));
    }
}

// ---------------------------------------------------------------- credit curve

void to_json(nlohmann::json& out, const CreditCurve& curve) {
    writeTree(out, [&](auto& o) { market_json_curves::writeCreditCurve(o, curve); });
}
std::string marketObjectJsonTextOf(const CreditCurve& curve) {
    return writeText([&](auto& o) { market_json_curves::writeCreditCurve(o, curve); });
}

void from_json(const nlohmann::json& j, CreditCurve& curve) {
    checkDepth(j);
    readGenericCurveMembers(j, curve);
    // The spread-curve set-up refuses the credit variables (3 and 4): only that refusal is passed
    // over, the credit set-up below takes its place. Any other failure is a bad document.
    const bool creditVariable = curve.m_interpolatedVariable == 3 || curve.m_interpolatedVariable == 4;
    try {
        chooseSpreadInterpolation(curve);
        loadInterpolator(curve);
    } catch (const char* text) {
        if (!creditVariable || std::string(text) != "Wrong spread interpolation method") throw;
    }
    // A value that is not an object, such as null, is passed over and the curve keeps the yield
    // curve it had.
    if (const json* v = member(j, "yield_curve"); v != nullptr && v->is_object())
        curve.m_yieldCurve = nestedYieldCurve(*v);
    // There are three outcomes: an absent key keeps the list already held, a value that is not an
    // array empties it, and an array replaces it. readNumbers differs, as it empties the list when
    // the key is absent too.
    const auto readList = [&](const char* key, std::vector<double>& list) {
        const json* v = member(j, key);
        if (v == nullptr) return;
        list.clear();
        if (v->is_array()) list = numbersOf(*v, key);
    };
    readList("m_hazardRates", curve.m_hazardRates);
    readList("m_noDefaultProbabilities", curve.m_survivalProbabilities);
    readList("m_recoveryRates", curve.m_recoveryRates);
    // Times are worked out from the dates when the document gave none. A day counter equal to the
    // default-constructed one counts as not chosen, and Act365Fixed stands in for this calculation
    // without being stored on the curve: a date 73 days after the reference gives 73 / 365 = 0.2.
    if (curve.m_times.empty() && !curve.m_dates.empty() && !curve.m_referenceDate.IsNull()) {
        const DayCounter counter = curve.m_dayCounter.convention() == DayCounter().convention()
                                       ? DayCounter(DayCounter::Act365Fixed)
                                       : curve.m_dayCounter;
        for (const Date& date : curve.m_dates) curve.m_times.push_back(counter.YearFraction(curve.m_referenceDate, date));
    }
    if (!curve.m_times.empty()) {
        const bool hazard = curve.m_interpolatedVariable == 3;
        const std::vector<double>& values = hazard ? curve.m_hazardRates : curve.m_survivalProbabilities;
        // The list the interpolation reads must give one value a node: otherwise the curve would
        // answer from the interpolation it held before (a template's figures) under the lists read.
        if (creditVariable)
            checkSameLength(values, hazard ? "m_hazardRates" : "m_noDefaultProbabilities", curve.m_times, "m_times");
        // checkSameLength refuses unequal lists when both are given, so an empty list gets past
        // it. The lengths are compared again here to keep the set-up from running over times that
        // have no values.
        if (creditVariable && values.size() == curve.m_times.size()) MarketObjectJsonAccess::loadCreditInterpolation(curve);
    }
}

void MarketObjectJsonAccess::loadCreditInterpolation(CreditCurve& curve) { curve.SetInterpolationPoints(); }

// ---------------------------------------------------------------- forward curves

template <typename Output>
void MarketObjectJsonAccess::writeForwardCurve(Output& out, const ForwardCurve& curve) {
    // The times must be known to be finite before the loop: a NaN would pass the greater-than test
    // below, and its cast to an integer would be undefined.
    checkFinite(curve.m_variables, "m_variables");
    checkFinite(curve.m_times, "m_times");
    out.beginObject();
    out.key("expiry_dates");
    out.beginArray();
    for (double t : curve.m_times) {
        // The cast drops the part of a day: a time of 0.5 is 182.5 days and becomes the date 182
        // days on. Reading that date back would give about 0.4986, so the exact figures go under
        // "m_times", which the reader prefers. The 1e7 limit keeps the day count within 32 bits.
        const double days = t * 365.0;
        if (std::fabs(days) > 1e7) KEZ_FAIL("time ", t, " under \"m_times\" is beyond the date range");
        out.text(jsonDateText(Date(curve.m_referenceDate.SerialNumber() + static_cast<std::int32_t>(days))));
    }
    out.endArray();
    integerMember(out, "m_interpolationMethod", curve.m_interpolationMethod);
    textMember(out, "m_referenceDate", jsonDateText(curve.m_referenceDate));
    numbersMember(out, "m_times", curve.m_times);
    numbersMember(out, "m_variables", curve.m_variables);
    textMember(out, "type", "COMMODITY");
    textMember(out, "underlying", "");
    out.endObject();
}

void MarketObjectJsonAccess::readForwardCurve(const nlohmann::json& j, ForwardCurve& curve) {
    checkDepth(j);
    requireObject(j, "forward curve");
    curve.m_referenceDate = dateOr(j, "m_referenceDate");
    if (curve.m_referenceDate.IsNull()) {
        if (const json* v = member(j, "ReferenceDate"); v != nullptr && v->is_string())
            curve.m_referenceDate = dateOf(*v, "ReferenceDate");
    }
    // Two spellings of the form are read: the names the writer uses, and "ReferenceDate",
    // "ExpiryDates" and "UnderlyingRates". "m_times" comes first, and either list of expiry dates
    // is used when it gave nothing.
    readNumbers(j, "m_variables", curve.m_variables);
    readNumbers(j, "m_times", curve.m_times);
    curve.m_interpolationMethod = integerOr(j, "m_interpolationMethod", 2);
    const json* rates = member(j, "UnderlyingRates");
    if (rates != nullptr && !rates->is_array()) rates = nullptr;
    const std::int32_t reference = curve.m_referenceDate.SerialNumber();
    if (const json* expiries = member(j, "ExpiryDates");
        expiries != nullptr && expiries->is_array() && curve.m_times.empty() && !curve.m_referenceDate.IsNull()) {
        // Expiries and rates are taken as pairs, so their counts must agree. An expiry 730 days
        // after the reference becomes the time 2.0.
        const std::vector<double> quoted = rates ? numbersOf(*rates, "UnderlyingRates") : std::vector<double>();
        const bool useRates = !quoted.empty() && quoted.size() == expiries->size();
        std::size_t i = 0;
        for (const json& e : *expiries) {
            curve.m_times.push_back((dateOf(e, "ExpiryDates").SerialNumber() - reference) / 365.0);
            if (useRates) curve.m_variables.push_back(quoted[i]);
            ++i;
        }
        // Without matching rates the times are dropped again, which lets "expiry_dates" supply
        // them below. The dates have still been parsed, so a bad one raises an error either way.
        if (!useRates) curve.m_times.clear();
    }
    if (rates != nullptr && curve.m_variables.empty()) curve.m_variables = numbersOf(*rates, "UnderlyingRates");
    if (const json* expiries = member(j, "expiry_dates");
        expiries != nullptr && expiries->is_array() && curve.m_times.empty()) {
        for (const json& e : *expiries)
            curve.m_times.push_back((dateOf(e, "expiry_dates").SerialNumber() - reference) / 365.0);
    }
    // The times count from the reference date, and the writer turns them into expiry dates from it:
    // without one they mean nothing, and the curve could not be written back.
    if (!curve.m_times.empty() && curve.m_referenceDate.IsNull())
        KEZ_FAIL("forward curve: \"m_referenceDate\" (or \"ReferenceDate\") is missing or not a date, and the ",
                 curve.m_times.size(), " times under \"m_times\" count from it");
    // The writer turns each time into an expiry date: a time it could not write is refused here,
    // so that every curve read writes back.
    for (std::size_t i = 0; i < curve.m_times.size(); ++i) {
        const double t = curve.m_times[i];
        const double days = t * 365.0;
        // The sum is done in double so that it cannot overflow, and trunc rounds towards zero as
        // the writer's cast does, so both reach the same day. The limit is written as a negated <=
        // so that a NaN is refused too. A time of 30000 is 10,950,000 days and fails it.
        const double serial = reference + std::trunc(days);
        if (!(std::fabs(days) <= 1e7) ||
            (!curve.m_referenceDate.IsNull() && serial != 0.0 && !(serial >= Date::MinSerial && serial <= Date::MaxSerial)))
            KEZ_FAIL("time ", t, " under \"m_times\" (entry ", i, ") is beyond the date range");
    }
    // The curve answers through its interpolator, over the levels ordered as the constructor
    // orders them (an expiry given twice is a jump the queries must know of).
    curve.m_repeatedExpiries.clear();
    if (curve.m_times.size() == curve.m_variables.size()) {
        curve.arrangePillars();
    } else {
        // Lists of unequal length are kept as read, but the interpolator is replaced by an empty
        // one; otherwise the curve would go on answering from its earlier levels.
        curve.m_interpolator =
            Interpolation<double, double, double>(std::vector<double>(), std::vector<double>(),
                                                  static_cast<InterpolationMethod>(curve.m_interpolationMethod),
                                                  static_cast<ExtrapolationMethod>(2));
    }
}

template <typename Output>
void MarketObjectJsonAccess::writeForwardCurve2(Output& out, const ForwardCurve2& curve) {
    out.beginObject();
    textMember(out, "m_referenceDate", jsonDateText(curve.m_referenceDate));
    out.key("m_expiryDates");
    out.beginArray();
    // These dates are the stored ones. Those inside the two nested curves are worked out again
    // from their times, with part days dropped, so the two sets can differ.
    for (const Date& d : curve.m_expiryDates) out.text(jsonDateText(d));
    out.endArray();
    numbersMember(out, "m_bidUnderlyingRates", curve.m_bidUnderlyingRates);
    numbersMember(out, "m_askUnderlyingRates", curve.m_askUnderlyingRates);
    integerMember(out, "m_interpolationMethod", curve.m_interpolationMethod);
    // Both sides are written as complete ForwardCurve forms, so the ForwardCurve reader can take
    // either by itself. A bad number or time in one of them refuses the whole document.
    out.key("bid_curve");
    writeForwardCurve(out, curve.m_bidCurve);
    out.key("ask_curve");
    writeForwardCurve(out, curve.m_askCurve);
    textMember(out, "type", "COMMODITY");
    textMember(out, "underlying", "");
    out.endObject();
}

// writeForwardCurve is a template defined in this source file, so its use for both outputs has to
// stay here; another source file could not instantiate it from the header's declaration.
void to_json(nlohmann::json& out, const ForwardCurve& curve) {
    writeTree(out, [&](auto& o) { MarketObjectJsonAccess::writeForwardCurve(o, curve); });
}
std::string marketObjectJsonTextOf(const ForwardCurve& curve) {
    return writeText([&](auto& o) { MarketObjectJsonAccess::writeForwardCurve(o, curve); });
}
void from_json(const nlohmann::json& j, ForwardCurve& curve) { MarketObjectJsonAccess::readForwardCurve(j, curve); }
void to_json(nlohmann::json& out, const ForwardCurve2& curve) {
    writeTree(out, [&](auto& o) { MarketObjectJsonAccess::writeForwardCurve2(o, curve); });
}
std::string marketObjectJsonTextOf(const ForwardCurve2& curve) {
    return writeText([&](auto& o) { MarketObjectJsonAccess::writeForwardCurve2(o, curve); });
}

// ---------------------------------------------------------------- bid/ask yield curve

void to_json(nlohmann::json& out, const YieldCurve2& curve) {
    writeTree(out, [&](auto& o) { market_json_curves::writeYieldCurve2(o, curve); });
}
// The text is built in an object local to writeText, so a refusal part-way throws it away and the
// caller gets the full text or an exception.
std::string marketObjectJsonTextOf(const YieldCurve2& curve) {
    return writeText([&](auto& o) { market_json_curves::writeYieldCurve2(o, curve); });
}

} // namespace kez
