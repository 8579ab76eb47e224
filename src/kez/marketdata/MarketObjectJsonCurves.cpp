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

void to_json(nlohmann::json& out, const YieldCurve& curve) {
    writeThenHandOver(out, [&](json& j) {
        j = json::object();
        json::object_t& o = j.get_ref<json::object_t&>();
        const std::size_t underscore = curve.m_label.find('_');
        put(o, "currency", underscore == std::string::npos ? std::string() : curve.m_label.substr(0, underscore));
        writeGenericCurve(j, curve);
        put(o, "m_ZeroRateSpread", finite(curve.m_ZeroRateSpread, "m_ZeroRateSpread"));
        put(o, "m_bIsBOD", curve.m_bIsBOD);
        put(o, "m_isCCY2", curve.m_isCCY2);
        put(o, "m_isImpliedCurve", curve.m_isImpliedCurve);
        put(o, "m_isParametricCurve", curve.m_isParametricCurve);
        // The points repeat the date texts just written.
        const json::array_t& dates = o.find("m_dates")->second.get_ref<const json::array_t&>();
        const std::size_t n = std::min(curve.m_dates.size(), curve.m_variables.size());
        json::array_t points;
        points.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            json point(json::value_t::object);
            json::object_t& p = point.get_ref<json::object_t&>();
            put(p, "date", dates[i]);
            put(p, "rate", curve.m_variables[i]);
            put(p, "time", i < curve.m_times.size() ? curve.m_times[i] : 0.0);
            points.push_back(std::move(point));
        }
        put(o, "points", json(std::move(points)));
        put(o, "type", curve.m_isParametricCurve ? "PARAMETRIC" : "SWAP");
    });
}

void from_json(const nlohmann::json& j, YieldCurve& curve) {
    checkDepth(j);
    readGenericCurveMembers(j, curve);
    curve.SetSpreadInterpolation();
    curve.CheckPillars();
    loadInterpolator(curve);
    curve.m_ZeroRateSpread = numberOr(j, "m_ZeroRateSpread", 0.0);
    curve.m_isParametricCurve = booleanOr(j, "m_isParametricCurve", false);
    curve.m_bIsBOD = booleanOr(j, "m_bIsBOD", false);
    curve.m_isImpliedCurve = booleanOr(j, "m_isImpliedCurve", false);
    curve.m_isCCY2 = booleanOr(j, "m_isCCY2", false);
    if (curve.m_selfPtr.get() != &curve) curve.m_selfPtr = boost::shared_ptr<YieldCurve>(&curve, [](YieldCurve*) {});
}

namespace {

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
    return CurveInterpolation(times, values, static_cast<InterpolationMethod>(method),
                              static_cast<ExtrapolationMethod>(1));
}

} // namespace

// The bond curve's own arrays (zero rates, discount factors, par yields at times to maturity)
// answer its values where present; they go under their member names so that the curve read back
// answers as the one written.
void to_json(nlohmann::json& out, const BondCurve& curve) {
    writeThenHandOver(out, [&](json& j) {
        to_json(j, static_cast<const YieldCurve&>(curve));
        j["type"] = "BOND";
        j["m_hasZeroRates"] = curve.m_hasZeroRates;
        j["m_hasDiscountFactors"] = curve.m_hasDiscountFactors;
        j["m_hasParYields"] = curve.m_hasParYields;
        j["m_timeToMaturities"] = numbersArray(curve.m_timeToMaturities, "m_timeToMaturities");
        j["m_zeroRates"] = numbersArray(curve.m_zeroRates, "m_zeroRates");
        j["m_discountFactors"] = numbersArray(curve.m_discountFactors, "m_discountFactors");
        j["m_parYields"] = numbersArray(curve.m_parYields, "m_parYields");
    });
}

void from_json(const nlohmann::json& j, BondCurve& curve) {
    from_json(j, static_cast<YieldCurve&>(curve));
    curve.m_hasZeroRates = curve.m_hasDiscountFactors = curve.m_hasParYields = false;
    readNumbers(j, "m_timeToMaturities", curve.m_timeToMaturities);
    readNumbers(j, "m_zeroRates", curve.m_zeroRates);
    readNumbers(j, "m_discountFactors", curve.m_discountFactors);
    readNumbers(j, "m_parYields", curve.m_parYields);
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
    writeThenHandOver(out, [&](json& j) {
        to_json(j, static_cast<const YieldCurve&>(curve));
        j["type"] = "SWAP";
    });
}

void from_json(const nlohmann::json& j, SwapCurve& curve) {
    resetBootstrap(curve);
    from_json(j, static_cast<YieldCurve&>(curve));
    checkCurveTag(j, "SWAP");
    resetBootstrap(curve);
}

namespace {

boost::shared_ptr<YieldCurve> nestedYieldCurve(const json& value) {
    auto curve = boost::make_shared<YieldCurve>();
    from_json(value, *curve);
    return curve;
}

// A nested curve read as a plain yield curve, held where a bond curve is expected.
boost::shared_ptr<BondCurve> nestedAsBondCurve(const json& value) {
    auto curve = boost::make_shared<BondCurve>();
    from_json(value, static_cast<YieldCurve&>(*curve));
    curve->m_hasZeroRates = curve->m_hasDiscountFactors = curve->m_hasParYields = false;
    return curve;
}

} // namespace

// ---------------------------------------------------------------- bond spread curve

void to_json(nlohmann::json& out, const BondSpreadCurve& curve) {
    writeThenHandOver(out, [&](json& j) {
        j = json::object();
        if (curve.m_bondCurve) j["bond_curve"] = json(static_cast<const YieldCurve&>(*curve.m_bondCurve));
        if (curve.m_benchmarkCurve) {
            j["benchmark_curve"] = json(*curve.m_benchmarkCurve);
            j["underlying_curve"] = j["benchmark_curve"];
        }
        json adjustments = json::object();
        for (const auto& entry : curve.m_regionAdjustments)
            adjustments[entry.first] = finite(entry.second, "region_adjustments");
        j["region_adjustments"] = std::move(adjustments);
        j["currency"] = "";
        j["type"] = "BOND_SPREAD";
    });
}

void from_json(const nlohmann::json& j, BondSpreadCurve& curve) {
    checkDepth(j);
    requireObject(j, "bond spread curve");
    if (const json* v = member(j, "bond_curve")) curve.m_bondCurve = nestedAsBondCurve(*v);
    if (const json* v = member(j, "benchmark_curve")) curve.m_benchmarkCurve = nestedYieldCurve(*v);
    else if (const json* u = member(j, "underlying_curve")) curve.m_benchmarkCurve = nestedYieldCurve(*u);
    if (const json* v = member(j, "region_adjustments")) {
        if (!v->is_object()) wrongKind("object", *v, "region_adjustments");
        for (auto it = v->begin(); it != v->end(); ++it)
            curve.setRegionAdjustment(it.key(), numberOf(it.value(), "region_adjustments"));
    }
}

// ---------------------------------------------------------------- credit curve

void to_json(nlohmann::json& out, const CreditCurve& curve) {
    writeThenHandOver(out, [&](json& j) {
        j = json::object();
        writeGenericCurve(j, curve);
        j["m_hazardRates"] = numbersArray(curve.m_hazardRates, "m_hazardRates");
        j["m_noDefaultProbabilities"] = numbersArray(curve.m_survivalProbabilities, "m_noDefaultProbabilities");
        j["m_recoveryRates"] = numbersArray(curve.m_recoveryRates, "m_recoveryRates");
        if (curve.m_yieldCurve) j["yield_curve"] = json(*curve.m_yieldCurve);
        j["currency"] = "";
        j["type"] = "CREDIT";
    });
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
    if (const json* v = member(j, "yield_curve"); v != nullptr && v->is_object())
        curve.m_yieldCurve = nestedYieldCurve(*v);
    const auto readList = [&](const char* key, std::vector<double>& list) {
        const json* v = member(j, key);
        if (v == nullptr) return;
        list.clear();
        if (v->is_array()) list = numbersOf(*v, key);
    };
    readList("m_hazardRates", curve.m_hazardRates);
    readList("m_noDefaultProbabilities", curve.m_survivalProbabilities);
    readList("m_recoveryRates", curve.m_recoveryRates);
    if (curve.m_times.empty() && !curve.m_dates.empty() && !curve.m_referenceDate.IsNull()) {
        const DayCounter counter = curve.m_dayCounter.convention() == DayCounter().convention()
                                       ? DayCounter(DayCounter::Act365Fixed)
                                       : curve.m_dayCounter;
        for (const Date& date : curve.m_dates) curve.m_times.push_back(counter.YearFraction(curve.m_referenceDate, date));
    }
    if (!curve.m_times.empty()) {
        const std::vector<double>& values =
            curve.m_interpolatedVariable == 3 ? curve.m_hazardRates : curve.m_survivalProbabilities;
        if (creditVariable && values.size() == curve.m_times.size()) MarketObjectJsonAccess::loadCreditInterpolation(curve);
    }
}

void MarketObjectJsonAccess::loadCreditInterpolation(CreditCurve& curve) { curve.SetInterpolationPoints(); }

// ---------------------------------------------------------------- forward curves

void MarketObjectJsonAccess::writeForwardCurve(nlohmann::json& j, const ForwardCurve& curve) {
    j = json::object();
    j["m_referenceDate"] = dateText(curve.m_referenceDate);
    j["m_variables"] = numbersArray(curve.m_variables, "m_variables");
    j["m_times"] = numbersArray(curve.m_times, "m_times");
    j["m_interpolationMethod"] = curve.m_interpolationMethod;
    json expiries = json::array();
    for (double t : curve.m_times) {
        const double days = finite(t, "m_times") * 365.0;
        if (std::fabs(days) > 1e7) KEZ_FAIL("time ", t, " under \"m_times\" is beyond the date range");
        expiries.push_back(dateText(Date(curve.m_referenceDate.SerialNumber() + static_cast<std::int32_t>(days))));
    }
    j["expiry_dates"] = std::move(expiries);
    j["type"] = "COMMODITY";
    j["underlying"] = "";
}

void MarketObjectJsonAccess::readForwardCurve(const nlohmann::json& j, ForwardCurve& curve) {
    checkDepth(j);
    requireObject(j, "forward curve");
    curve.m_referenceDate = dateOr(j, "m_referenceDate");
    if (curve.m_referenceDate.IsNull()) {
        if (const json* v = member(j, "ReferenceDate"); v != nullptr && v->is_string())
            curve.m_referenceDate = dateOf(*v, "ReferenceDate");
    }
    readNumbers(j, "m_variables", curve.m_variables);
    readNumbers(j, "m_times", curve.m_times);
    curve.m_interpolationMethod = integerOr(j, "m_interpolationMethod", 2);
    const json* rates = member(j, "UnderlyingRates");
    if (rates != nullptr && !rates->is_array()) rates = nullptr;
    const std::int32_t reference = curve.m_referenceDate.SerialNumber();
    if (const json* expiries = member(j, "ExpiryDates");
        expiries != nullptr && expiries->is_array() && curve.m_times.empty() && !curve.m_referenceDate.IsNull()) {
        const std::vector<double> quoted = rates ? numbersOf(*rates, "UnderlyingRates") : std::vector<double>();
        const bool useRates = !quoted.empty() && quoted.size() == expiries->size();
        std::size_t i = 0;
        for (const json& e : *expiries) {
            curve.m_times.push_back((dateOf(e, "ExpiryDates").SerialNumber() - reference) / 365.0);
            if (useRates) curve.m_variables.push_back(quoted[i]);
            ++i;
        }
        if (!useRates) curve.m_times.clear();
    }
    if (rates != nullptr && curve.m_variables.empty()) curve.m_variables = numbersOf(*rates, "UnderlyingRates");
    if (const json* expiries = member(j, "expiry_dates");
        expiries != nullptr && expiries->is_array() && curve.m_times.empty()) {
        for (const json& e : *expiries)
            curve.m_times.push_back((dateOf(e, "expiry_dates").SerialNumber() - reference) / 365.0);
    }
    // The curve answers through its interpolator, over the levels ordered as the constructor
    // orders them (an expiry given twice is a jump the queries must know of).
    curve.m_repeatedExpiries.clear();
    if (curve.m_times.size() == curve.m_variables.size()) {
        curve.arrangePillars();
    } else {
        curve.m_interpolator =
            Interpolation<double, double, double>(std::vector<double>(), std::vector<double>(),
                                                  static_cast<InterpolationMethod>(curve.m_interpolationMethod),
                                                  static_cast<ExtrapolationMethod>(2));
    }
}

void MarketObjectJsonAccess::writeForwardCurve2(nlohmann::json& j, const ForwardCurve2& curve) {
    j = json::object();
    j["m_referenceDate"] = dateText(curve.m_referenceDate);
    j["m_expiryDates"] = datesArray(curve.m_expiryDates);
    j["m_bidUnderlyingRates"] = numbersArray(curve.m_bidUnderlyingRates, "m_bidUnderlyingRates");
    j["m_askUnderlyingRates"] = numbersArray(curve.m_askUnderlyingRates, "m_askUnderlyingRates");
    j["m_interpolationMethod"] = curve.m_interpolationMethod;
    writeForwardCurve(j["bid_curve"], curve.m_bidCurve);
    writeForwardCurve(j["ask_curve"], curve.m_askCurve);
    j["type"] = "COMMODITY";
    j["underlying"] = "";
}

void to_json(nlohmann::json& out, const ForwardCurve& curve) {
    writeThenHandOver(out, [&](json& j) { MarketObjectJsonAccess::writeForwardCurve(j, curve); });
}
void from_json(const nlohmann::json& j, ForwardCurve& curve) { MarketObjectJsonAccess::readForwardCurve(j, curve); }
void to_json(nlohmann::json& out, const ForwardCurve2& curve) {
    writeThenHandOver(out, [&](json& j) { MarketObjectJsonAccess::writeForwardCurve2(j, curve); });
}

// ---------------------------------------------------------------- bid/ask yield curve

void to_json(nlohmann::json& out, const YieldCurve2& curve) {
    writeThenHandOver(out, [&](json& j) {
        j = json::object();
        j["ReferenceDate"] = dateText(curve.m_referenceDate);
        j["ValueDate"] = dateText(curve.m_valueDate);
        j["CompoundingFrequency"] = curve.m_compoundingFrequency;
        j["InterpolatedVariable"] = curve.m_interpolatedVariable;
        j["InterpolationMethod"] = curve.m_interpolationMethod;
        if (curve.m_bidCurve) {
            // The tenor query stores the standard grid on the curve it asks: it asks a copy.
            YieldCurve bid(*curve.m_bidCurve);
            json tenors = json::array();
            for (const Period& tenor : bid.PillarTenors()) tenors.push_back(tenor.text());
            j["Tenors"] = std::move(tenors);
            j["BidZeroRates"] = numbersArray(curve.m_bidCurve->m_variables, "BidZeroRates");
        }
        if (curve.m_askCurve) j["AskZeroRates"] = numbersArray(curve.m_askCurve->m_variables, "AskZeroRates");
    });
}

} // namespace kez
