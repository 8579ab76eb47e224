#pragma once

// The module functions that join the Python-facing product classes (MFund, MFixedRateBond, ...) to
// the metric adapters: GetUnderlying<Product> hands out the core product a wrapper holds, the
// Create<Product>Adapter factories build an adapter over such a product, and
// CastFXOptionsAdapterToOptionInstrument views an FX options adapter as an OptionInstrument.
//
// Ownership. The wrappers hold their products in boost::shared_ptr. GetUnderlying<Product>
// remembers, per product, a weak reference to that owner; a factory given a product with a live
// owner shares it, so that an adapter which keeps its product (FX forward and swap, NDF,
// cross-currency swap) never dangles once the wrapper is dropped or disposed. A product that was
// never handed out is taken without ownership: the caller keeps it alive.
//
// Two layers. kez::metrics holds the library functions over plain product addresses.
// kez::adapterfactories holds what Python calls: there a product pointer is a token (like a
// handle, never an address) that the factories confirm before anything is read through it; a
// token whose product is gone is refused.

#include <boost/shared_ptr.hpp>

#include <string>

#include "kez/metrics/framework/MetricTypes.hpp"

namespace kez {

class BondFuture;
class CallableBond;
class CommodityFuture;
class DigitalOption;
class DoubleDigitalOption;
class EquityFuture;
class EquitySpot;
class FXForwardOutright;
class FXNDF;
class FXSwap;
class FixedRateBond;
class Fund;
class RepurchaseProduct;
class StructuredDerivativeProduct;
class VanillaBarriers;
class VanillaOption;
class VanillaSwap;
class XCurrencySwap;

class MBondFuture;
class MCallableBond;
class MCommodityFuture;
class MDigitalOption;
class MDoubleDigitalOption;
class MEquityFuture;
class MEquitySpot;
class MFXForwardOutright;
class MFXNDF;
class MFXSwap;
class MFixedRateBond;
class MFund;
class MRepurchaseProduct;
class MStructuredDerivativeProduct;
class MVanillaBarriers;
class MVanillaOption;
class MVanillaSwap;
class MXCurrencySwap;

namespace metrics {

class BondAdapter;
class BondFutureAdapter;
class CommodityFutureAdapter;
class CommodityOptionAdapter;
class EquityFutureAdapter;
class EquityOptionAdapter;
class EquitySpotAdapter;
class FXForwardSwapAdapter;
class FXNDFAdapter;
class FXOptionsAdapter;
class FundAdapter;
class OptionInstrument;
class RepoAdapter;
class StructuredDerivativeProductAdapter;
class VanillaSwapAdapter;
class XCurrencySwapAdapter;

// Each factory throws std::invalid_argument "<Product> pointer is null" for a null product; errors
// of the adapter constructor pass through. The FixedRateBond form of CreateBondAdapter and
// CreateRepoAdapter refuse an address that is known to hold an object of another class, or whose
// run-time type cannot be read, with std::runtime_error "Type mismatch in CreateBondAdapter: ..."
// ("... CreateRepoAdapter: ...").
boost::shared_ptr<BondAdapter> CreateBondAdapter(FixedRateBond* bond, const std::string& instrumentId = "",
                                                 const std::string& tradeId = "",
                                                 ProductType productType = ProductType::CASH_RATES);
boost::shared_ptr<BondAdapter> CreateBondAdapter(CallableBond* bond, const std::string& instrumentId = "",
                                                 const std::string& tradeId = "",
                                                 ProductType productType = ProductType::CASH_RATES);
boost::shared_ptr<BondFutureAdapter> CreateBondFutureAdapter(BondFuture* future, const std::string& instrumentId = "",
                                                             const std::string& tradeId = "",
                                                             ProductType productType = ProductType::BOND_FUTURE);
boost::shared_ptr<CommodityFutureAdapter> CreateCommodityFutureAdapter(CommodityFuture* future,
                                                                       const std::string& instrumentId = "",
                                                                       const std::string& tradeId = "",
                                                                       const std::string& portfolioKey = "");
boost::shared_ptr<CommodityOptionAdapter> CreateCommodityOptionAdapter(VanillaOption* option,
                                                                       const std::string& underlyingId,
                                                                       const std::string& instrumentId = "",
                                                                       const std::string& tradeId = "",
                                                                       const std::string& portfolioKey = "");
boost::shared_ptr<EquityFutureAdapter> CreateEquityFutureAdapter(EquityFuture* future,
                                                                 const std::string& instrumentId = "",
                                                                 const std::string& tradeId = "",
                                                                 const std::string& portfolioKey = "");
boost::shared_ptr<EquityOptionAdapter> CreateEquityOptionAdapter(VanillaOption* option,
                                                                 const std::string& underlyingId,
                                                                 const std::string& instrumentId = "",
                                                                 const std::string& tradeId = "",
                                                                 const std::string& portfolioKey = "");
boost::shared_ptr<EquitySpotAdapter> CreateEquitySpotAdapter(EquitySpot* spot, const std::string& instrumentId = "",
                                                             const std::string& tradeId = "",
                                                             const std::string& portfolioKey = "");
boost::shared_ptr<FXForwardSwapAdapter> CreateFXForwardSwapAdapter(FXForwardOutright* forward,
                                                                   const std::string& instrumentId = "",
                                                                   const std::string& tradeId = "",
                                                                   const std::string& portfolioKey = "");
boost::shared_ptr<FXForwardSwapAdapter> CreateFXForwardSwapAdapter(FXSwap* swap, const std::string& instrumentId = "",
                                                                   const std::string& tradeId = "",
                                                                   const std::string& portfolioKey = "");
boost::shared_ptr<FXNDFAdapter> CreateFXNDFAdapter(FXNDF* ndf, const std::string& instrumentId = "",
                                                   const std::string& tradeId = "",
                                                   const std::string& portfolioKey = "");
boost::shared_ptr<FXOptionsAdapter> CreateFXOptionsAdapter(DigitalOption* option, const std::string& instrumentId = "",
                                                           const std::string& tradeId = "",
                                                           const std::string& portfolioKey = "");
boost::shared_ptr<FXOptionsAdapter> CreateFXOptionsAdapter(DoubleDigitalOption* option,
                                                           const std::string& instrumentId = "",
                                                           const std::string& tradeId = "",
                                                           const std::string& portfolioKey = "");
boost::shared_ptr<FXOptionsAdapter> CreateFXOptionsAdapter(VanillaOption* option, const std::string& instrumentId = "",
                                                           const std::string& tradeId = "",
                                                           const std::string& portfolioKey = "");
boost::shared_ptr<FXOptionsAdapter> CreateFXOptionsAdapter(VanillaBarriers* option,
                                                           const std::string& instrumentId = "",
                                                           const std::string& tradeId = "",
                                                           const std::string& portfolioKey = "");
boost::shared_ptr<FundAdapter> CreateFundAdapter(Fund* fund, const std::string& instrumentId = "",
                                                 const std::string& tradeId = "",
                                                 const std::string& portfolioKey = "");
boost::shared_ptr<RepoAdapter> CreateRepoAdapter(RepurchaseProduct* repo, const std::string& instrumentId = "",
                                                 const std::string& tradeId = "");
boost::shared_ptr<StructuredDerivativeProductAdapter>
CreateStructuredDerivativeProductAdapter(StructuredDerivativeProduct* product, int assetClass,
                                         const std::string& underlyingId, const std::string& instrumentId = "",
                                         const std::string& tradeId = "", const std::string& portfolioKey = "");
boost::shared_ptr<VanillaSwapAdapter> CreateVanillaSwapAdapter(VanillaSwap* swap, const std::string& instrumentId = "",
                                                               const std::string& tradeId = "");
boost::shared_ptr<XCurrencySwapAdapter> CreateXCurrencySwapAdapter(XCurrencySwap* swap,
                                                                   const std::string& instrumentId = "",
                                                                   const std::string& tradeId = "",
                                                                   const std::string& portfolioKey = "");

// The same adapter through its OptionInstrument base, sharing ownership; empty for an empty argument.
boost::shared_ptr<OptionInstrument> CastFXOptionsAdapterToOptionInstrument(
    const boost::shared_ptr<FXOptionsAdapter>& adapter);

} // namespace metrics

// The product a wrapper holds, or null for a null wrapper or one that holds nothing (disposed).
// The fixed-rate bond and the vanilla swap are recorded in the TypeRegistry first (as FixedRateBond
// and VanillaSwap, through the wrapper's getHandler); the others record nothing there.
BondFuture* GetUnderlyingBondFuture(MBondFuture* wrapper);
CallableBond* GetUnderlyingCallableBond(MCallableBond* wrapper);
CommodityFuture* GetUnderlyingCommodityFuture(MCommodityFuture* wrapper);
DigitalOption* GetUnderlyingDigitalOption(MDigitalOption* wrapper);
DoubleDigitalOption* GetUnderlyingDoubleDigitalOption(MDoubleDigitalOption* wrapper);
EquityFuture* GetUnderlyingEquityFuture(MEquityFuture* wrapper);
FXForwardOutright* GetUnderlyingFXForwardOutright(MFXForwardOutright* wrapper);
FXNDF* GetUnderlyingFXNDF(MFXNDF* wrapper);
FXSwap* GetUnderlyingFXSwap(MFXSwap* wrapper);
FixedRateBond* GetUnderlyingFixedRateBond(MFixedRateBond* wrapper);
Fund* GetUnderlyingFund(MFund* wrapper);
RepurchaseProduct* GetUnderlyingRepurchaseProduct(MRepurchaseProduct* wrapper);
StructuredDerivativeProduct* GetUnderlyingStructuredDerivativeProduct(MStructuredDerivativeProduct* wrapper);
VanillaBarriers* GetUnderlyingVanillaBarriers(MVanillaBarriers* wrapper);
VanillaOption* GetUnderlyingVanillaOption(MVanillaOption* wrapper);
VanillaSwap* GetUnderlyingVanillaSwap(MVanillaSwap* wrapper);

// What Python calls, under the same names. Product pointers are tokens: GetUnderlying<Product>
// returns one (for the fixed-rate bond and the vanilla swap the wrapper's registry handle), and the
// factories take one back, refusing with std::runtime_error a token that was not handed out or
// whose product is gone. Adapters come back as new objects that Python owns (the fund adapter as
// one more share of a shared adapter, as FundAdapter objects hold theirs).
namespace adapterfactories {

BondFuture* GetUnderlyingBondFuture(MBondFuture* wrapper);
CallableBond* GetUnderlyingCallableBond(MCallableBond* wrapper);
CommodityFuture* GetUnderlyingCommodityFuture(MCommodityFuture* wrapper);
DigitalOption* GetUnderlyingDigitalOption(MDigitalOption* wrapper);
DoubleDigitalOption* GetUnderlyingDoubleDigitalOption(MDoubleDigitalOption* wrapper);
EquityFuture* GetUnderlyingEquityFuture(MEquityFuture* wrapper);
FXForwardOutright* GetUnderlyingFXForwardOutright(MFXForwardOutright* wrapper);
FXNDF* GetUnderlyingFXNDF(MFXNDF* wrapper);
FXSwap* GetUnderlyingFXSwap(MFXSwap* wrapper);
FixedRateBond* GetUnderlyingFixedRateBond(MFixedRateBond* wrapper);
Fund* GetUnderlyingFund(MFund* wrapper);
RepurchaseProduct* GetUnderlyingRepurchaseProduct(MRepurchaseProduct* wrapper);
StructuredDerivativeProduct* GetUnderlyingStructuredDerivativeProduct(MStructuredDerivativeProduct* wrapper);
VanillaBarriers* GetUnderlyingVanillaBarriers(MVanillaBarriers* wrapper);
VanillaOption* GetUnderlyingVanillaOption(MVanillaOption* wrapper);
VanillaSwap* GetUnderlyingVanillaSwap(MVanillaSwap* wrapper);
// The factories below take these wrappers too (through the module's Python layer); the Part of the
// library that names the underlying functions has none for them.
EquitySpot* underlyingEquitySpot(MEquitySpot* wrapper);
XCurrencySwap* underlyingXCurrencySwap(MXCurrencySwap* wrapper);

metrics::BondAdapter* CreateBondAdapter(FixedRateBond* bond, const std::string& instrumentId = "",
                                        const std::string& tradeId = "",
                                        metrics::ProductType productType = metrics::ProductType::CASH_RATES);
metrics::BondAdapter* CreateBondAdapter(CallableBond* bond, const std::string& instrumentId = "",
                                        const std::string& tradeId = "",
                                        metrics::ProductType productType = metrics::ProductType::CASH_RATES);
metrics::BondFutureAdapter* CreateBondFutureAdapter(BondFuture* future, const std::string& instrumentId = "",
                                                    const std::string& tradeId = "",
                                                    metrics::ProductType productType =
                                                        metrics::ProductType::BOND_FUTURE);
metrics::CommodityFutureAdapter* CreateCommodityFutureAdapter(CommodityFuture* future,
                                                              const std::string& instrumentId = "",
                                                              const std::string& tradeId = "",
                                                              const std::string& portfolioKey = "");
metrics::CommodityOptionAdapter* CreateCommodityOptionAdapter(VanillaOption* option, const std::string& underlyingId,
                                                              const std::string& instrumentId = "",
                                                              const std::string& tradeId = "",
                                                              const std::string& portfolioKey = "");
metrics::EquityFutureAdapter* CreateEquityFutureAdapter(EquityFuture* future, const std::string& instrumentId = "",
                                                        const std::string& tradeId = "",
                                                        const std::string& portfolioKey = "");
metrics::EquityOptionAdapter* CreateEquityOptionAdapter(VanillaOption* option, const std::string& underlyingId,
                                                        const std::string& instrumentId = "",
                                                        const std::string& tradeId = "",
                                                        const std::string& portfolioKey = "");
metrics::EquitySpotAdapter* CreateEquitySpotAdapter(EquitySpot* spot, const std::string& instrumentId = "",
                                                    const std::string& tradeId = "",
                                                    const std::string& portfolioKey = "");
metrics::FXForwardSwapAdapter* CreateFXForwardSwapAdapter(FXForwardOutright* forward,
                                                          const std::string& instrumentId = "",
                                                          const std::string& tradeId = "",
                                                          const std::string& portfolioKey = "");
metrics::FXForwardSwapAdapter* CreateFXForwardSwapAdapter(FXSwap* swap, const std::string& instrumentId = "",
                                                          const std::string& tradeId = "",
                                                          const std::string& portfolioKey = "");
metrics::FXNDFAdapter* CreateFXNDFAdapter(FXNDF* ndf, const std::string& instrumentId = "",
                                          const std::string& tradeId = "", const std::string& portfolioKey = "");
metrics::FXOptionsAdapter* CreateFXOptionsAdapter(DigitalOption* option, const std::string& instrumentId = "",
                                                  const std::string& tradeId = "",
                                                  const std::string& portfolioKey = "");
metrics::FXOptionsAdapter* CreateFXOptionsAdapter(DoubleDigitalOption* option, const std::string& instrumentId = "",
                                                  const std::string& tradeId = "",
                                                  const std::string& portfolioKey = "");
metrics::FXOptionsAdapter* CreateFXOptionsAdapter(VanillaOption* option, const std::string& instrumentId = "",
                                                  const std::string& tradeId = "",
                                                  const std::string& portfolioKey = "");
metrics::FXOptionsAdapter* CreateFXOptionsAdapter(VanillaBarriers* option, const std::string& instrumentId = "",
                                                  const std::string& tradeId = "",
                                                  const std::string& portfolioKey = "");
metrics::FundAdapter* CreateFundAdapter(Fund* fund, const std::string& instrumentId = "",
                                        const std::string& tradeId = "", const std::string& portfolioKey = "");
metrics::RepoAdapter* CreateRepoAdapter(RepurchaseProduct* repo, const std::string& instrumentId = "",
                                        const std::string& tradeId = "");
metrics::StructuredDerivativeProductAdapter*
CreateStructuredDerivativeProductAdapter(StructuredDerivativeProduct* product, int assetClass,
                                         const std::string& underlyingId, const std::string& instrumentId = "",
                                         const std::string& tradeId = "", const std::string& portfolioKey = "");
metrics::VanillaSwapAdapter* CreateVanillaSwapAdapter(VanillaSwap* swap, const std::string& instrumentId = "",
                                                      const std::string& tradeId = "");
metrics::XCurrencySwapAdapter* CreateXCurrencySwapAdapter(XCurrencySwap* swap, const std::string& instrumentId = "",
                                                          const std::string& tradeId = "",
                                                          const std::string& portfolioKey = "");

// The adapter itself through its OptionInstrument base (not owned: the Python layer keeps the
// adapter's proxy on the result); null for null.
metrics::OptionInstrument* CastFXOptionsAdapterToOptionInstrument(metrics::FXOptionsAdapter* adapter);

} // namespace adapterfactories
} // namespace kez

namespace kez {

class FXVolSurfaceSharedPtr;
class ForwardCurveSharedPtr;
class VolSurfaceSharedPtr;

// The handle of the object a shared-pointer object holds, as it was recorded by other means (a
// wrapper's getHandler); these functions record nothing. None for a null or empty pointer, and for
// an object that was never recorded (no handle names it; an address is never handed out).
void* GetRawPointerFromFXVolSurfaceSharedPtr(FXVolSurfaceSharedPtr* surface);
void* GetRawPointerFromForwardCurveSharedPtr(ForwardCurveSharedPtr* curve);
void* GetRawPointerFromVolSurfaceSharedPtr(VolSurfaceSharedPtr* surface);

} // namespace kez
