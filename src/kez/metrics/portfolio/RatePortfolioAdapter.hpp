#pragma once

#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// A portfolio of rate positions (swaps, repos, loans, FRAs, bond forwards and futures, ...).
// Members are never changed. Adds risk by tenor bucket and tenor concentration.
class RatePortfolioAdapter : public PortfolioAdapterBase<RatePortfolioAdapter, RateInstrument> {
public:
    using PortfolioAdapterBase::PortfolioAdapterBase;

    // A null position is ignored.
    void addRateInstrument(const boost::shared_ptr<RateInstrument>& member) { appendMember(member); }
    void addRateInstruments(const std::vector<boost::shared_ptr<RateInstrument>>& members) { appendMembers(members); }
    std::vector<boost::shared_ptr<RateInstrument>> getRateInstruments() const { return members(); }
    std::size_t getInstrumentCount() const { return members().size(); }

    // The portfolio's DV01 and KRD records that carry a tenor bucket, in roll-up order.
    std::vector<MetricResult> calculateRiskMetricsByTenorBucket() const;
    // Concentration records of each tenor-bucketed metric, in metric order.
    std::vector<MetricResult> calculateConcentrationMetrics(const std::string& dimension = "BY_TENOR",
                                                            int topN = 5) const;

private:
    friend class PortfolioAdapterBase<RatePortfolioAdapter, RateInstrument>;
    double notionalWeight(const RateInstrument& member, MemberMetricCache& cache) const;
    double marketWeight(const RateInstrument& member, MemberMetricCache& cache) const;
    std::string classificationOf(const RateInstrument& member, const std::string& dimension) const;
};

} // namespace metrics
} // namespace kez
