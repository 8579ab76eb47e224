#pragma once

#include "kez/metrics/framework/OptionInstrument.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// A portfolio of options (FX, equity, commodity, Asian, structured) held through their common
// interface. Members are never changed. Both weights are the absolute first PV or MARKET_VALUE, so
// a short option weighs like a long one.
class OptionPortfolioAdapter : public PortfolioAdapterBase<OptionPortfolioAdapter, OptionInstrument> {
public:
    using PortfolioAdapterBase::PortfolioAdapterBase;

    // A null option is ignored.
    void addOption(const boost::shared_ptr<OptionInstrument>& option) { appendMember(option); }
    void addOptions(const std::vector<boost::shared_ptr<OptionInstrument>>& options) { appendMembers(options); }
    std::vector<boost::shared_ptr<OptionInstrument>> getOptions() const { return members(); }
    std::size_t getOptionCount() const { return members().size(); }

    // The portfolio's DELTA, GAMMA and VEGA per maturity bucket. A member's unbucketed Greeks take
    // the bucket of its time to expiry; Greeks of a member whose expiry is unknown are left out.
    std::vector<MetricResult> calculateRiskMetricsByMaturityBucket() const;
    // Concentration of each of DELTA, GAMMA and VEGA (in that order) over the maturity buckets.
    std::vector<MetricResult> calculateConcentrationMetrics(const std::string& dimension = "BY_EXPIRY",
                                                            std::int32_t topN = 5) const;

private:
    friend class PortfolioAdapterBase<OptionPortfolioAdapter, OptionInstrument>;
    double notionalWeight(const OptionInstrument& member, MemberMetricCache& cache) const;
    double marketWeight(const OptionInstrument& member, MemberMetricCache& cache) const;
    std::string classificationOf(const OptionInstrument& member, const std::string& dimension) const;
};

} // namespace metrics
} // namespace kez
