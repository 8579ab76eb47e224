#pragma once

// Python classes of the FX option adapter (MFXOptionsAdapter) and of the equity, commodity and
// structured-product option adapters (MEquityOptionAdapter, MCommodityOptionAdapter,
// MStructuredDerivativeProductAdapter), on the frame of MAdapterFacade.hpp.
//
// Ownership: the option adapters copy the product while they are built, so they need nothing of it
// afterwards.

#include "metrics/framework/MAdapterFacade.hpp"

#include "kez/metrics/options/CommodityOptionAdapter.hpp"
#include "kez/metrics/options/EquityOptionAdapter.hpp"
#include "kez/metrics/options/FXOptionsAdapter.hpp"
#include "kez/metrics/options/StructuredDerivativeProductAdapter.hpp"

namespace kez {

class DigitalOption;
class DoubleDigitalOption;
class StructuredDerivativeProduct;
class VanillaBarriers;
class VanillaOption;
class MDigitalOption;
class MDoubleDigitalOption;
class MStructuredDerivativeProduct;
class MVanillaBarriers;
class MVanillaOption;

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
