#include "kez/metrics/portfolio/BondPortfolioAdapter.hpp"

#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/PositionClock.hpp"
#include "kez/metrics/portfolio/PortfolioBondScenarios.hpp"

#include "kez/curves/YieldCurve.hpp"

#include <algorithm>
#include <functional>
#include <limits>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>

namespace kez {
namespace metrics {

namespace {
namespace BondPortfolioAdapterLocal {

MetricResult portfolioRecord(Metric metric, double value, const std::string& description, const std::string& label) {
    return makePortfolioMetricResult(metric, value, description, "currency",
                                     MetricRecordSpec().bucket("PORTFOLIO", label).riskClass("RATES"));
}

// Declared value of every VaR and PFE record here; the callback given to Figures supplies the real
// figure.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The reason a stand-in of the book's figures carries: the text of what its step threw.
std::string failureText(const std::string& text) { return text.empty() ? std::string("unknown error") : text; }

} // namespace BondPortfolioAdapterLocal
} // namespace

using namespace BondPortfolioAdapterLocal;

// A dirty price of 99.5 on a notional of 2,000,000 weighs 99.5 / 100 * 2,000,000 = 1,990,000. The
// result of the lookup is ignored because dirty already starts at 0.0. The sign of the notional is
// kept here.
double BondPortfolioAdapter::marketWeight(const BondAdapter& bond, MemberMetricCache& cache) const {
    double dirty = 0.0;
    firstMetricValue(cache.valuation(bond), {Metric::DIRTY_PRICE}, dirty);
    return dirty / 100.0 * bond.getNotional();
}

void BondPortfolioAdapter::completeRollUp(PortfolioOperation operation, std::vector<MetricResult>& records,
                                          MemberMetricCache& cache) const {
    if (operation != PortfolioOperation::VALUATION) return;
    auto discounted = [](const MetricResult& r) {
        return r.metric_ == Metric::PV && r.bucket_spec.bucket_value == "DISCOUNTED_PV";
    };
    // Without a discounted PV on the book there is no record to qualify, so the method leaves the
    // list as it is.
    const auto book = std::find_if(records.begin(), records.end(), discounted);
    if (book == records.end()) return;
    std::string without;
    std::size_t position = 0;
    for (const boost::shared_ptr<BondAdapter>& member : members()) {
        // Counted before the null check, so the number is the 1-based place in members(): with a
        // null second entry, the third is still reported as "member 3".
        ++position;
        if (!member) continue;
        // A pointer lets the cached list be bound inside the try block and read after it without a
        // copy.
        const std::vector<MetricResult>* list = nullptr;
        try {
            list = &cache.valuation(*member);
        } catch (...) {
            // A member that could not be valued is named by the roll-up already.
            continue;
        }
        if (std::any_of(list->begin(), list->end(), discounted)) continue;
        without += (without.empty() ? "" : ", ") + ("member " + std::to_string(position)) +
                   (member->getInstrumentId().empty() ? std::string() : " (" + member->getInstrumentId() + ")");
    }
    if (!without.empty())
        detail::raiseProvenance(*book, MetricProvenance::DEGRADED,
                                "no discounted PV from " + without + " (valued without a curve): not in this figure");
}

std::vector<MetricResult> BondPortfolioAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> records = aggregatePortfolioMetrics(PortfolioOperation::RISK);
    // The book's own figures are collected apart from the roll-up so that the currency stamp
    // touches these records and not the aggregated ones.
    std::vector<MetricResult> book;
    // VaR needs both functions, while PFE needs just groupPFE: a missing nettingEnabled counts as
    // netting off.
    if (var_source_.horizons && var_source_.valueAtRisk) appendPortfolioVaR(book);
    if (pfe_source_.groupPFE) appendPortfolioPFE(book);
    stampPortfolioCurrency(book, members());
    records.insert(records.end(), book.begin(), book.end());
    return records;
}

void BondPortfolioAdapter::appendPortfolioVaR(std::vector<MetricResult>& records) const {
    Figures figures(records);
    figures.onFailure(failureText);
    struct Setup {
        Date today;
        std::vector<Period> horizons;
    };
    // The date and the horizons are fetched together, so a failure of either one takes the
    // single-record path below.
    FigureInput setup([&] { return Setup{positionToday(), var_source_.horizons()}; });
    if (!setup.ok()) {
        // No horizon is known: the book's VaR is one record, which reads the setup and so stands
        // in with what failed.
        figures.add(portfolioRecord(Metric::PORTFOLIO_VAR, kNaN, "Portfolio VaR", std::string()), [&] {
            (void)setup();
            return kNaN;
        });
        return;
    }
    const Date& today = setup().today;
    // Each horizon is valued in the order given. Horizons that order as equal ("1M", "30D") share
    // one record: the first text, the last figure.
    using HorizonVaR = FigureInput<std::function<double()>>;
    // A list keeps its elements in place as it grows, which the pointers stored in outcomes depend
    // on; a vector could move them.
    std::list<HorizonVaR> valued;
    std::map<Period, HorizonVaR*> outcomes;
    for (const Period& horizon : setup().horizons) {
        HorizonVaR& var = valued.emplace_back(
            std::function<double()>([&, horizon] { return var_source_.valueAtRisk(members(), today, horizon); }));
        (void)var.ok();
        // Assigning to an existing key replaces the pointer but keeps the key first inserted,
        // which is why a repeated horizon shows the first text with the last figure.
        outcomes[horizon] = &var;
    }
    // Records come out in Period order, not in the order the source listed the horizons.
    for (const auto& [horizon, var] : outcomes) {
        const std::string& text = horizon.text();
        figures.add(portfolioRecord(Metric::PORTFOLIO_VAR, kNaN, "Portfolio VaR at " + text, text),
                    [&, var = var] { return (*var)(); });
    }
}

void BondPortfolioAdapter::appendPortfolioPFE(std::vector<MetricResult>& records) const {
    static const char* const kHorizons[] = {"1M", "3M", "6M", "1Y"};
    const BondPositions& bonds = members();
    Figures figures(records);
    figures.onFailure(failureText);
    // One valuation date serves all horizons: the reference date of the first bond's curve, or
    // positionToday() when the book is empty or that bond has no curve.
    FigureInput valuation([&] {
        const boost::shared_ptr<YieldCurve> curve = bonds.empty() ? nullptr : bonds.front()->getValuationCurve();
        return curve ? curve->m_referenceDate : positionToday();
    });
    struct Setup {
        std::map<std::string, BondPositions> groups;
        bool netting = false;
        Date horizonDate;
    };
    for (const char* text : kHorizons) {
        // The date, the switch and the grouping are worked out afresh for each horizon, so a
        // failure at one horizon leaves the others to be tried. A failing valuation date is read
        // in here too and therefore shows up at each horizon.
        FigureInput setup([&] {
            Setup made;
            const Period horizon(text);
            made.horizonDate = valuation().Advance(horizon.length(), horizon.units());
            made.netting = pfe_source_.nettingEnabled && pfe_source_.nettingEnabled();
            if (!made.netting)
                made.groups["DEFAULT"] = bonds;
            else if (pfe_source_.groupByNettingSet)
                made.groups = pfe_source_.groupByNettingSet(bonds);
            else
                throw std::runtime_error("netting is on but no netting sets are available");
            return made;
        });
        if (!setup.ok()) {
            // The netting sets of the horizon are not known: its PFE is one record, which reads
            // the setup and so stands in with what failed.
            figures.add(portfolioRecord(Metric::PORTFOLIO_PFE, kNaN, "Portfolio PFE at " + std::string(text), text),
                        [&] {
                            (void)setup();
                            return kNaN;
                        });
            continue;
        }
        for (const auto& group : setup().groups) {
            // An empty netting set gives no record, but with netting off the DEFAULT group is
            // still priced even for an empty book. Bucket labels join horizon and group, as in
            // "3M|DEFAULT".
            if (setup().netting && group.second.empty()) continue;
            figures.add(
                portfolioRecord(Metric::PORTFOLIO_PFE, kNaN,
                                "Portfolio PFE at " + std::string(text) + " (Netting Set: " + group.first + ")",
                                std::string(text) + "|" + group.first),
                [&] { return pfe_source_.groupPFE(group.second, group.first, valuation(), setup().horizonDate); });
        }
    }
}

} // namespace metrics
} // namespace kez
