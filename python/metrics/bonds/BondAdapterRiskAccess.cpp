#include "metrics/bonds/BondAdapterRiskAccess.hpp"

#include <boost/make_shared.hpp>

#include <stdexcept>

namespace kez {

// The adapter keeps its own calculator built from the settings: the Python object may go.
void bondAdapterAttachVaRCalculator(metrics::BondAdapter& adapter, const MBondVaRCalculator* calculator) {
    adapter.setVaRCalculator(calculator ? boost::make_shared<metrics::BondVaRCalculator>(calculator->getConfig())
                                        : boost::shared_ptr<metrics::BondVaRCalculator>());
}

void bondAdapterAttachPFECalculator(metrics::BondAdapter& adapter, const MBondPFECalculator* calculator) {
    adapter.setPFECalculator(calculator ? boost::make_shared<metrics::BondPFECalculator>(calculator->getConfig())
                                        : boost::shared_ptr<metrics::BondPFECalculator>());
}

} // namespace kez
