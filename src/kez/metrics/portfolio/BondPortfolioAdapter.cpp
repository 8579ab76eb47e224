#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"

#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/metrics/portfolio/PortfolioBondScenarios.hpp"

#include "kez/curves/YieldCurve.hpp"

#include <limits>
#include <stdexcept>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace BondPortfolioAdapterLocal {

MetricResult portfolioRecord(Metric metric, double value, const std::string& description, const std::string& label) {
    return makePortfolioMetricResult(metric, value, description, "currency",
                                     MetricRecordSpec().bucket("PORTFOLIO", label).riskClass("RATES"));
}

MetricResult failedRecord(Metric metric, const std::string& description, const std::string& label,
                          const std::string& error) {
    MetricResult record = portfolioRecord(metric, std::numeric_limits<double>::quiet_NaN(), description, label);
    setProvenance(record, MetricProvenance::ERROR_FALLBACK, error);
    return record;
}

// The text of what the step threw; empty when it ran through.
template <class Step>
std::string failureOf(Step&& step) {
    try {
        step();
        return std::string();
    } catch (...) {
        const std::string text = currentExceptionText();
        return text.empty() ? std::string("unknown error") : text;
    }
}

} // namespace BondPortfolioAdapterLocal
} // namespace

using namespace BondPortfolioAdapterLocal;

double BondPortfolioAdapter::marketWeight(const BondAdapter& bond, MemberMetricCache& cache) const {
    double dirty = 0.0;
    firstMetricValue(cache.valuation(bond), {Metric::DIRTY_PRICE}, dirty);
    return dirty / 100.0 * bond.getNotional();
}

std::vector<MetricResult> BondPortfolioAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> records = aggregatePortfolioMetrics(PortfolioOperation::RISK);
    std::vector<MetricResult> book;
    if (var_source_.horizons && var_source_.valueAtRisk) appendPortfolioVaR(book);
    if (pfe_source_.groupPFE) appendPortfolioPFE(book);
    stampPortfolioCurrency(book, members());
    records.insert(records.end(), book.begin(), book.end());
    return records;
}

void BondPortfolioAdapter::appendPortfolioVaR(std::vector<MetricResult>& records) const {
    Date today;
    std::vector<Period> horizons;
    const std::string setupError = failureOf([&] {
        today = positionToday();
        horizons = var_source_.horizons();
    });
    if (!setupError.empty()) {
        records.push_back(failedRecord(Metric::PORTFOLIO_VAR, "Portfolio VaR", std::string(), setupError));
        return;
    }
    // Horizons that order as equal ("1M", "30D") share one entry: the first text, the last figure.
    std::map<Period, std::pair<double, std::string>> outcomes;
    for (const Period& horizon : horizons) {
        double value = 0.0;
        const std::string error = failureOf([&] { value = var_source_.valueAtRisk(members(), today, horizon); });
        outcomes[horizon] = std::make_pair(value, error);
    }
    for (const auto& entry : outcomes) {
        const std::string& text = entry.first.text();
        const std::string description = "Portfolio VaR at " + text;
        records.push_back(entry.second.second.empty()
                              ? portfolioRecord(Metric::PORTFOLIO_VAR, entry.second.first, description, text)
                              : failedRecord(Metric::PORTFOLIO_VAR, description, text, entry.second.second));
    }
}

void BondPortfolioAdapter::appendPortfolioPFE(std::vector<MetricResult>& records) const {
    static const char* const kHorizons[] = {"1M", "3M", "6M", "1Y"};
    const BondPositions& bonds = members();
    Date valuation;
    const std::string dateError = failureOf([&] {
        const boost::shared_ptr<YieldCurve> curve = bonds.empty() ? nullptr : bonds.front()->getValuationCurve();
        valuation = curve ? curve->m_referenceDate : positionToday();
    });
    for (const char* text : kHorizons) {
        std::map<std::string, BondPositions> groups;
        bool netting = false;
        Date horizonDate;
        const std::string setupError = !dateError.empty() ? dateError : failureOf([&] {
            const Period horizon(text);
            horizonDate = valuation.Advance(horizon.length(), horizon.units());
            netting = pfe_source_.nettingEnabled && pfe_source_.nettingEnabled();
            if (!netting)
                groups["DEFAULT"] = bonds;
            else if (pfe_source_.groupByNettingSet)
                groups = pfe_source_.groupByNettingSet(bonds);
            else
                throw std::runtime_error("netting is on but no netting sets are available");
        });
        if (!setupError.empty()) {
            records.push_back(failedRecord(Metric::PORTFOLIO_PFE, "Portfolio PFE at " + std::string(text), text,
                                           setupError));
            continue;
        }
        for (const auto& group : groups) {
            if (netting && group.second.empty()) continue;
            const std::string label = std::string(text) + "|" + group.first;
            const std::string description =
                "Portfolio PFE at " + std::string(text) + " (Netting Set: " + group.first + ")";
            double pfe = 0.0;
            const std::string error =
                failureOf([&] { pfe = pfe_source_.groupPFE(group.second, group.first, valuation, horizonDate); });
            records.push_back(error.empty() ? portfolioRecord(Metric::PORTFOLIO_PFE, pfe, description, label)
                                            : failedRecord(Metric::PORTFOLIO_PFE, description, label, error));
        }
    }
}

} // namespace metrics
} // namespace kez
