#pragma once

#include "kez/metrics/framework/FutureInstrument.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// A portfolio of futures-like positions (equity and commodity futures and other future
// instruments). Members are never changed; classification comes from commodity and equity futures.
class FuturePortfolioAdapter : public PortfolioAdapterBase<FuturePortfolioAdapter, FutureInstrument> {
public:
    using PortfolioAdapterBase::PortfolioAdapterBase;

    // A null position is ignored.
    void addFutureInstrument(const boost::shared_ptr<FutureInstrument>& member) { appendMember(member); }
    void addFutureInstruments(const std::vector<boost::shared_ptr<FutureInstrument>>& members) {
        appendMembers(members);
    }
    std::vector<boost::shared_ptr<FutureInstrument>> getFutureInstruments() const { return members(); }
    std::size_t getInstrumentCount() const { return members().size(); }

private:
    friend class PortfolioAdapterBase<FuturePortfolioAdapter, FutureInstrument>;
    double marketWeight(const FutureInstrument& member, MemberMetricCache& cache) const;
    std::string classificationOf(const FutureInstrument& member, const std::string& dimension) const;
};

} // namespace metrics
} // namespace kez
