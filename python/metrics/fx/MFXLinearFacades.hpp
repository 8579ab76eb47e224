#pragma once

// Python classes of the FX forward and NDF adapters (MFXForwardSwapAdapter, MFXNDFAdapter), on the
// frame of MAdapterFacade.hpp.
//
// Ownership: the forward and NDF adapters work on the product they are given and write the curves
// they receive into it. Built from a wrapper, the facade's adapter shares the wrapper's product, so
// dropping or disposing of the wrapper leaves it valid; built from a bare product (whose owner is
// unknown here), the adapter works on a copy. Curves handed to those adapters are handed on with
// their owners, because the product keeps them too (and may outlive the facade).

#include "metrics/framework/MAdapterFacade.hpp"

#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"
#include "kez/metrics/fx/FXNDFAdapter.hpp"

namespace kez {

class FXForwardOutright;
class FXNDF;
class FXSwap;
class MFXForwardOutright;
class MFXForwardPointsCurve;
class MFXNDF;
class MFXSwap;

// An FX outright forward or FX swap position.
class MFXForwardSwapAdapter : public AdapterFacade<metrics::FXForwardSwapAdapter> {
public:
    // A null product (None, or a wrapper holding none) raises std::invalid_argument
    // "FXForwardOutright pointer is null" / "FXSwap pointer is null".
    MFXForwardSwapAdapter(MFXForwardOutright* forward, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    MFXForwardSwapAdapter(FXForwardOutright* forward, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    MFXForwardSwapAdapter(MFXSwap* swap, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");
    MFXForwardSwapAdapter(FXSwap* swap, const char* instrumentId = "", const char* tradeId = "",
                          const char* portfolioKey = "");

    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(MSwapCurve* curve);
    void setDiscountCurve(MBondCurve* curve);
    // None raises "MFXForwardPointsCurve pointer is null"; a wrapper holding no curve clears the
    // adapter's forward-points curve.
    void setForwardPointsCurve(MFXForwardPointsCurve* curve);
    void setPreviousState(double previousSpot, double previousPv);
    // Always the empty text.
    const char* getMaturityDate();
    // Accepted and ignored: the identifiers are fixed when the facade is built.
    void setPortfolioKey(const char* key);
};

// A non-deliverable forward position.
class MFXNDFAdapter : public AdapterFacade<metrics::FXNDFAdapter> {
public:
    // A null product raises std::invalid_argument "FXNDF pointer is null".
    MFXNDFAdapter(MFXNDF* ndf, const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "");
    MFXNDFAdapter(FXNDF* ndf, const char* instrumentId = "", const char* tradeId = "", const char* portfolioKey = "");

    void setDiscountCurve(MYieldCurve* curve);
    void setDiscountCurve(MSwapCurve* curve);
    void setDiscountCurve(MBondCurve* curve);
    void setForwardPointsCurve(MFXForwardPointsCurve* curve);
    void setPreviousState(double previousSpot, double previousPv);
    void setFxRate(double rate);
    const char* getMaturityDate();
    void setPortfolioKey(const char* key);
};

} // namespace kez
