#pragma once

#include "kez/metrics/framework/Instrument.hpp"
#include "kez/metrics/portfolio/PortfolioAdapterBase.hpp"

#include <cstddef>
#include <string>
#include <vector>

namespace kez {
namespace metrics {

// A portfolio of FX positions (forwards, swaps, NDFs) held as plain instruments. Members are never
// changed; only FX forward and swap adapters are classified.
class FXPortfolioAdapter : public PortfolioAdapterBase<FXPortfolioAdapter, Instrument> {
public:
    using PortfolioAdapterBase::PortfolioAdapterBase;

    // A null position is ignored.
    void addFXInstrument(const boost::shared_ptr<Instrument>& member) { appendMember(member); }
    void addFXInstruments(const std::vector<boost::shared_ptr<Instrument>>& members) { appendMembers(members); }
    std::vector<boost::shared_ptr<Instrument>> getFXInstruments() const { return members(); }
    std::size_t getInstrumentCount() const { return members().size(); }

private:
    friend class PortfolioAdapterBase<FXPortfolioAdapter, Instrument>;
    double notionalWeight(const Instrument& member, MemberMetricCache& cache) const;
    double marketWeight(const Instrument& member, MemberMetricCache& cache) const;
    std::string classificationOf(const Instrument& member, const std::string& dimension) const;
};

} // namespace metrics
} // namespace kez
