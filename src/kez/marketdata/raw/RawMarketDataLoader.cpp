#include "kez/marketdata/raw/RawMarketDataLoader.hpp"

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/bonds/BondCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/Period.hpp"

namespace kez {

using raw::Json;

namespace {

// Runs a build under the loader's failure policy: anything thrown is logged under the builder's
// name and gives null.
template <class T, class Build>
boost::shared_ptr<T> rawLoaderGuard(const char* builder, Build&& build) {
    try {
        return build();
    } catch (const std::exception& e) {
        raw::logBuildFailure(builder, &e);
    } catch (...) {
        raw::logBuildFailure(builder, nullptr);
    }
    return boost::shared_ptr<T>();
}

std::vector<Period> rawLoaderPeriods(const std::vector<std::string>& texts) {
    std::vector<Period> periods;
    periods.reserve(texts.size());
    for (const std::string& text : texts) periods.emplace_back(text);
    return periods;
}

} // namespace

RawMarketDataLoader::RawMarketDataLoader(const std::string& dataRoot)
    : m_dataRoot(dataRoot), m_rulesFingerprint(m_qualityRules.fingerprint()) {}

void RawMarketDataLoader::setQualityRules(raw::QualityRules rules) {
    std::string fingerprint = rules.fingerprint();
    m_qualityRules = std::move(rules);
    m_rulesFingerprint = std::move(fingerprint);
}

void RawMarketDataLoader::loadQualityConfig(const std::string& directory) {
    raw::QualityRules fresh;
    if (raw::parseQualityConfig(raw::findQualityConfig(directory), fresh)) setQualityRules(std::move(fresh));
}

std::optional<Json> RawMarketDataLoader::applyQualityCheck(const Json& entry, raw::RawCurveKind kind) const {
    const std::string id = entry.value("curve_id", std::string());
    raw::QualityCheckResult result = m_qualityRules.checkEntry(entry, static_cast<std::int32_t>(kind), id);
    if (!result.accepted()) return std::nullopt;
    return std::move(result.entry);
}

bool RawMarketDataLoader::passQualityGate(const Json& entry, raw::RawCurveKind kind, raw::GatedEntry& gated) const {
    if (m_qualityRules.quickCheckEntry(entry, static_cast<std::int32_t>(kind), gated.quick)) {
        gated.entry = &entry;
        gated.quotes = gated.quick.rewritten ? &gated.quick : nullptr;
        return true;
    }
    gated.copy = applyQualityCheck(entry, kind);
    if (!gated.copy) return false;
    gated.entry = &*gated.copy;
    gated.quotes = nullptr;
    return true;
}

boost::shared_ptr<YieldCurve> RawMarketDataLoader::buildYieldCurve(const Json& entry,
                                                                   const raw::RawMarketDataIndex* index) const {
    return rawLoaderGuard<YieldCurve>("buildYieldCurve", [&]() -> boost::shared_ptr<YieldCurve> {
        const std::optional<Json> checked = applyQualityCheck(entry, raw::RawCurveKind::YieldCurve);
        if (!checked) return {};
        const Json& e = *checked;
        if (raw::isDerivedBidAskEntry(e)) {
            if (index == nullptr) return {};
            const std::string source = *raw::derivedSourceId(e);
            const std::string side = *raw::derivedSide(e);
            const Json* sourceEntry = index->findCurve(source, raw::RawCurveKind::YieldCurve2);
            if (sourceEntry == nullptr) return {};
            const boost::shared_ptr<YieldCurve2> pair = buildYieldCurve2(*sourceEntry);
            if (!pair) return {};
            return boost::make_shared<YieldCurve>(pair->GetCurve(side));
        }
        const std::string referenceText = e.value("referenceDate", e.value("ReferenceDate", std::string()));
        if (referenceText.empty()) return {};
        const Date reference = *raw::readEntryDate(referenceText);
        const auto tenors = e.value("Tenors", std::vector<std::string>());
        const auto rates = e.value("ZeroRates", std::vector<double>());
        if (tenors.empty() || rates.size() != tenors.size()) return {};
        const std::vector<Period> periods = rawLoaderPeriods(tenors);
        const std::string calendarKey = e.value("calendar", std::string("China.IB"));
        const std::string dayCount = e.value("DayCounter", std::string("Act365Fixed"));
        const std::string valueText = e.value("valueDate", referenceText);
        const Date valueDate = valueText.empty() ? reference : *raw::readEntryDate(valueText);
        const Calendar calendar = raw::calendarFromKey(calendarKey);
        const DayCounter dayCounter = raw::parseDayCounter(dayCount);
        int variable = 0;
        const auto it = e.find("InterpolatedVariable");
        if (it != e.end() && it->is_string()) variable = raw::parseInterpolatedVariable(it->get<std::string>());
        const int method = raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
        return boost::make_shared<YieldCurve>(reference, periods, rates, NoFrequency, variable, method, calendar,
                                              dayCounter, valueDate);
    });
}

boost::shared_ptr<YieldCurve2> RawMarketDataLoader::buildYieldCurve2(const Json& entry) const {
    return rawLoaderGuard<YieldCurve2>("buildYieldCurve2", [&]() -> boost::shared_ptr<YieldCurve2> {
        const std::optional<Json> checked = applyQualityCheck(entry, raw::RawCurveKind::YieldCurve2);
        if (!checked) return {};
        const Json& e = *checked;
        const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
        if (referenceText.empty()) return {};
        const Date reference = *raw::readEntryDate(referenceText);
        const auto tenors = e.value("Tenors", std::vector<std::string>());
        const auto bid = e.value("BidZeroRates", std::vector<double>());
        const auto ask = e.value("AskZeroRates", std::vector<double>());
        if (tenors.empty() || bid.size() != tenors.size() || ask.size() != tenors.size()) return {};
        const std::vector<Period> periods = rawLoaderPeriods(tenors);
        const std::string valueText = e.value("ValueDate", e.value("valueDate", referenceText));
        const Date valueDate = valueText.empty() ? reference : *raw::readEntryDate(valueText);
        const DayCounter dayCounter = raw::parseDayCounter(e.value("DayCounter", std::string("Act365Fixed")));
        const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
        const int method = raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
        const int variable = raw::parseInterpolatedVariable(e.value("InterpolatedVariable", std::string("SIMPLERATES")));
        const int compounding = raw::readCompoundingFrequency(e, "CompoundingFrequency", NoFrequency);
        return boost::make_shared<YieldCurve2>(reference, periods, bid, ask, compounding, variable, method, calendar,
                                               static_cast<std::int32_t>(dayCounter.convention()), valueDate);
    });
}

boost::shared_ptr<BondCurve> RawMarketDataLoader::buildBondCurve(const Json& entry) const {
    return rawLoaderGuard<BondCurve>("buildBondCurve", [&]() -> boost::shared_ptr<BondCurve> {
        const Json& e = entry;
        const std::string dateText =
            e.value("SettlementDate", e.value("referenceDate", e.value("ReferenceDate", std::string())));
        if (dateText.empty()) return {};
        const Date reference = *raw::readEntryDate(dateText);
        if (e.value("data_source", std::string("times_and_rates")) != "times_and_rates") return {};
        const auto times = e.value("Times", std::vector<double>());
        const auto zeros = e.value("ZeroRates", std::vector<double>());
        const auto factors = e.value("DiscountFactors", std::vector<double>());
        const auto pars = e.value("ParYields", std::vector<double>());
        if (times.empty()) return {};
        if (zeros.empty() && factors.empty() && pars.empty()) return {};
        if (!zeros.empty() && zeros.size() != times.size()) return {};
        const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
        const DayCounter dayCounter = raw::parseDayCounter(e.value("DayCounter", std::string("Act365Fixed")));
        const int method = raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
        return boost::make_shared<BondCurve>(reference, times, -1, method, calendar, dayCounter, zeros, factors, pars);
    });
}

} // namespace kez
