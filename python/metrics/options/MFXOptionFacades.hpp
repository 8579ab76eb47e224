#pragma once

// Python classes of the FX forward, NDF and FX option adapters (MFXForwardSwapAdapter, MFXNDFAdapter,
// MFXOptionsAdapter) and of the equity, commodity and structured-product option adapters
// (MEquityOptionAdapter, MCommodityOptionAdapter, MStructuredDerivativeProductAdapter), on the frame
// of MAdapterFacade.hpp.
//
// Ownership: the forward and NDF adapters work on the product they are given and write the curves
// they receive into it. Built from a wrapper, the facade's adapter shares the wrapper's product, so
// dropping or disposing of the wrapper leaves it valid; built from a bare product (whose owner is
// unknown here), the adapter works on a copy. Curves handed to those adapters are handed on with
// their owners, because the product keeps them too (and may outlive the facade). The option adapters
// copy the product while they are built, so they need nothing of it afterwards.

#include "metrics/framework/MAdapterFacade.hpp"

#include "kez/metrics/fx/FXForwardSwapAdapter.hpp"
#include "kez/metrics/fx/FXNDFAdapter.hpp"
#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"

namespace kez {

class DigitalOption;
class DoubleDigitalOption;
class FXForwardOutright;
class FXNDF;
class FXSwap;
class StructuredDerivativeProduct;
class VanillaBarriers;
class VanillaOption;
class MDigitalOption;
class MDoubleDigitalOption;
class MFXForwardOutright;
class MFXForwardPointsCurve;
class MFXNDF;
class MFXSwap;
class MStructuredDerivativeProduct;
class MVanillaBarriers;
class MVanillaOption;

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

// An FX vanilla, digital, double-digital or barrier option position (over the adapter's own copy).
class MFXOptionsAdapter : public AdapterFacade<metrics::FXOptionsAdapter> {
public:
    // A null product raises std::invalid_argument "<product class> pointer is null".
    MFXOptionsAdapter(MVanillaOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(VanillaOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(MDigitalOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(DigitalOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(MDoubleDigitalOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(DoubleDigitalOption* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(MVanillaBarriers* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");
    MFXOptionsAdapter(VanillaBarriers* option, const char* instrumentId = "", const char* tradeId = "",
                      const char* portfolioKey = "");

    const char* getExpiryDate();
    // The expiry date, as getExpiryDate.
    const char* getMaturityDate();
    double getStrike();
    double getUnderlyingPrice();
    // Accepted and ignored: the adapter prices on the option's own market data and scenarios.
    void setValuationCurve(MYieldCurve* curve);
    void setVolatilitySurface(void* surface);
};

// An option on an equity or index (over the adapter's own copy of a vanilla option).
class MEquityOptionAdapter : public AdapterFacade<metrics::EquityOptionAdapter> {
public:
    // A null option (None, or a wrapper holding none) raises std::invalid_argument
    // "VanillaOption pointer is null".
    MEquityOptionAdapter(MVanillaOption* option, const char* underlyingId, const char* instrumentId = "",
                         const char* tradeId = "", const char* portfolioKey = "");
    MEquityOptionAdapter(VanillaOption* option, const char* underlyingId, const char* instrumentId = "",
                         const char* tradeId = "", const char* portfolioKey = "");

    const char* getMaturityDate();
};

// An option on a commodity (over the adapter's own copy of a vanilla option).
class MCommodityOptionAdapter : public AdapterFacade<metrics::CommodityOptionAdapter> {
public:
    MCommodityOptionAdapter(MVanillaOption* option, const char* underlyingId, const char* instrumentId = "",
                            const char* tradeId = "", const char* portfolioKey = "");
    MCommodityOptionAdapter(VanillaOption* option, const char* underlyingId, const char* instrumentId = "",
                            const char* tradeId = "", const char* portfolioKey = "");

    const char* getMaturityDate();
    void addClassification(const char* dimension, const char* value);
    const char* getClassification(const char* dimension);
    void setSpotPrice(double spot);
    // The adapter keeps its own copy of the curve.
    KEZ_FACADE_STRICT_CURVE_SETTER(setDiscountCurve, m_core->setDiscountCurve(curve))
    std::vector<metrics::MetricResult> calculateConvenienceYieldDV01();
    // Always empty.
    std::vector<metrics::MetricResult> calculateBasisSensitivity();
};

// A position in a structured product (over the adapter's own copy).
class MStructuredDerivativeProductAdapter : public AdapterFacade<metrics::StructuredDerivativeProductAdapter> {
public:
    // None raises std::invalid_argument "StructuredDerivativeProduct pointer is null"; a wrapper
    // holding no product reaches the core adapter, which refuses it.
    MStructuredDerivativeProductAdapter(MStructuredDerivativeProduct* product, int assetClass, const char* underlyingId,
                                        const char* instrumentId = "", const char* tradeId = "",
                                        const char* portfolioKey = "");
    MStructuredDerivativeProductAdapter(StructuredDerivativeProduct* product, int assetClass, const char* underlyingId,
                                        const char* instrumentId = "", const char* tradeId = "",
                                        const char* portfolioKey = "");

    const char* getMaturityDate();
};

} // namespace kez
