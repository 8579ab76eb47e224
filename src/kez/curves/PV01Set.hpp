#pragma once

#include <boost/shared_ptr.hpp>

#include <vector>

#include "kez/curves/SwapCurve.hpp"

namespace kez {

// For every pillar instrument of a swap curve, the curve rebuilt with that instrument's quote
// bumped up and bumped down, as plain yield curves on the source curve's pillar dates. The
// curves run from the last pillar to the first.
class PV01_Set : public virtual ObjectInterface {
public:
    // One size per instrument after an unused first entry, or the last size for every one.
    PV01_Set(const boost::shared_ptr<SwapCurve>& curve, const std::vector<double>& bumpSizes, bool cumulative);
    ~PV01_Set() override;

    const std::type_info& GetTypeInfo() const override;

    std::vector<boost::shared_ptr<YieldCurve>> m_bumpedUpCurves;
    std::vector<boost::shared_ptr<YieldCurve>> m_bumpedDownCurves;
    std::size_t m_currentPillar = 0;
    int m_pillarCount = 0;
    bool m_cumulativeBumps = false;
};

} // namespace kez
