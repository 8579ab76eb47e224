// The module functions that hand out the products of the Python-facing product classes
// (GetUnderlying<Product>), build metric adapters over them (Create<Product>Adapter), view an FX
// options adapter as an OptionInstrument, and hand out the handles of shared-pointer objects.

%{
#include "metrics/portfolio/AdapterFactories.hpp"
#include "kez/metrics/deltaone/CommodityFutureAdapter.hpp"
#include "kez/metrics/deltaone/EquityFutureAdapter.hpp"

// True for a bare handle (a getHandler() result), which the older factory forms take.
static bool kez_adapter_factories_is_handle(PyObject* value) {
    SwigPyObject* object = SWIG_Python_GetSwigThis(value);
    return object != nullptr && object->ty == SWIGTYPE_p_void;
}
%}

// Product pointers are opaque in Python.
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
}

// The equity and commodity future adapters (deltaone/kezFutureAdapters.i, read before this file)
// are built by their constructors as by the factories below.

// ---- underlying products
%define KEZ_UNDERLYING_DOC(FUNCTION, WRAPPER, PRODUCT, EXTRA)
%feature("docstring") kez::adapterfactories::FUNCTION
#FUNCTION "(product) -> " #PRODUCT " pointer or None: the product the " #WRAPPER " holds, as the opaque
pointer the Create...Adapter factories take; None for None and for an object that holds nothing (after
Dispose). The pointer does not own the product; an adapter built from it shares the product with the "
#WRAPPER ", so dropping or disposing the " #WRAPPER " afterwards leaves the adapter intact. A pointer kept
after its product is gone is refused by the factories (RuntimeError)." EXTRA;
%enddef
KEZ_UNDERLYING_DOC(GetUnderlyingBondFuture, MBondFuture, BondFuture, "")
KEZ_UNDERLYING_DOC(GetUnderlyingCallableBond, MCallableBond, CallableBond, "")
KEZ_UNDERLYING_DOC(GetUnderlyingCommodityFuture, MCommodityFuture, CommodityFuture, "")
KEZ_UNDERLYING_DOC(GetUnderlyingDigitalOption, MDigitalOption, DigitalOption, "")
KEZ_UNDERLYING_DOC(GetUnderlyingDoubleDigitalOption, MDoubleDigitalOption, DoubleDigitalOption, "")
KEZ_UNDERLYING_DOC(GetUnderlyingEquityFuture, MEquityFuture, EquityFuture, "")
KEZ_UNDERLYING_DOC(GetUnderlyingFXForwardOutright, MFXForwardOutright, FXForwardOutright, "")
KEZ_UNDERLYING_DOC(GetUnderlyingFXNDF, MFXNDF, FXNDF, "")
KEZ_UNDERLYING_DOC(GetUnderlyingFXSwap, MFXSwap, FXSwap, "")
KEZ_UNDERLYING_DOC(GetUnderlyingFixedRateBond, MFixedRateBond, FixedRateBond, "
The bond is recorded in the type registry as FixedRateBond first: the pointer is the bond's handle
(equal to getHandler()) and is taken wherever a FixedRateBond handle is.")
KEZ_UNDERLYING_DOC(GetUnderlyingFund, MFund, Fund, "")
KEZ_UNDERLYING_DOC(GetUnderlyingRepurchaseProduct, MRepurchaseProduct, RepurchaseProduct, "")
KEZ_UNDERLYING_DOC(GetUnderlyingStructuredDerivativeProduct, MStructuredDerivativeProduct,
                   StructuredDerivativeProduct, "")
KEZ_UNDERLYING_DOC(GetUnderlyingVanillaBarriers, MVanillaBarriers, VanillaBarriers, "")
KEZ_UNDERLYING_DOC(GetUnderlyingVanillaOption, MVanillaOption, VanillaOption, "")
KEZ_UNDERLYING_DOC(GetUnderlyingVanillaSwap, MVanillaSwap, VanillaSwap, "
The swap is recorded in the type registry as VanillaSwap first: the pointer is the swap's handle (equal
to getHandler()) and is taken wherever a VanillaSwap handle is.")
%rename(_underlyingEquitySpot) kez::adapterfactories::underlyingEquitySpot;
%rename(_underlyingXCurrencySwap) kez::adapterfactories::underlyingXCurrencySwap;

// ---- factories
%define KEZ_FACTORY_DOC(FUNCTION, TEXT)
%feature("docstring") kez::adapterfactories::FUNCTION TEXT;
%newobject kez::adapterfactories::FUNCTION;
%enddef
KEZ_FACTORY_DOC(CreateBondAdapter,
"CreateBondAdapter(bond, instrument_id='', trade_id='', product_type=ProductType_CASH_RATES) -> BondAdapter
over a copy of the bond. bond: a FixedRateBond pointer (GetUnderlyingFixedRateBond) or a CallableBond
pointer (GetUnderlyingCallableBond), or the MFixedRateBond / MCallableBond itself. product_type: the
ProductType_* code the adapter reports (ProductType_CASH_RATES 0). None raises ValueError
'FixedRateBond pointer is null'; another class TypeError.")
KEZ_FACTORY_DOC(CreateBondFutureAdapter,
"CreateBondFutureAdapter(bondFuture, instrumentId='', tradeId='', productType=ProductType_BOND_FUTURE) ->
BondFutureAdapter over a copy of the contract: a BondFuture pointer (GetUnderlyingBondFuture), an MBondFuture
or its getHandler() handle. None raises ValueError 'BondFuture pointer is null'.")
KEZ_FACTORY_DOC(CreateCommodityFutureAdapter,
"CreateCommodityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key='') -> CommodityFutureAdapter
over a copy of the future (CommodityFuture pointer or MCommodityFuture). None raises ValueError
'CommodityFuture pointer is null'.")
KEZ_FACTORY_DOC(CreateCommodityOptionAdapter,
"CreateCommodityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key='') ->
CommodityOptionAdapter over a copy of a vanilla option: a VanillaOption pointer (GetUnderlyingVanillaOption),
an MVanillaOption or its handle. underlying_id is required (without it TypeError). None raises ValueError
'VanillaOption pointer is null'.")
KEZ_FACTORY_DOC(CreateEquityFutureAdapter,
"CreateEquityFutureAdapter(future, instrument_id='', trade_id='', portfolio_key='') -> EquityFutureAdapter
over a copy of the future (EquityFuture pointer or MEquityFuture). None raises ValueError
'EquityFuture pointer is null'.")
KEZ_FACTORY_DOC(CreateEquityOptionAdapter,
"CreateEquityOptionAdapter(option, underlying_id, instrument_id='', trade_id='', portfolio_key='') ->
EquityOptionAdapter over a copy of a vanilla option: a VanillaOption pointer, an MVanillaOption or its handle.
underlying_id is required. None raises ValueError 'VanillaOption pointer is null'.")
KEZ_FACTORY_DOC(CreateEquitySpotAdapter,
"CreateEquitySpotAdapter(spot, instrument_id='', trade_id='', portfolio_key='') -> EquitySpotAdapter over a copy
of the position: an EquitySpot pointer, an MEquitySpot or its getHandler() handle. None raises ValueError
'EquitySpot pointer is null'.")
KEZ_FACTORY_DOC(CreateFXForwardSwapAdapter,
"CreateFXForwardSwapAdapter(product, instrument_id='', trade_id='', portfolio_key='') -> FXForwardSwapAdapter
over an FXForwardOutright pointer (GetUnderlyingFXForwardOutright) or an FXSwap pointer (GetUnderlyingFXSwap),
or the MFXForwardOutright / MFXSwap itself. The adapter shares the product with its wrapper (it keeps the
product, not a copy). Values in the term currency (CCY2). None raises ValueError
'FXForwardOutright pointer is null'.")
KEZ_FACTORY_DOC(CreateFXNDFAdapter,
"CreateFXNDFAdapter(ndf, instrument_id='', trade_id='', portfolio_key='') -> FXNDFAdapter over an FXNDF pointer
(GetUnderlyingFXNDF) or an MFXNDF, sharing the product with its wrapper. PV in CCY2. None raises
ValueError 'FXNDF pointer is null'.")
KEZ_FACTORY_DOC(CreateFXOptionsAdapter,
"CreateFXOptionsAdapter(option, instrument_id='', trade_id='', portfolio_key='') -> FXOptionsAdapter over a
copy of a DigitalOption, DoubleDigitalOption, VanillaOption or VanillaBarriers pointer (the matching
GetUnderlying... function) or of the wrapper itself. Values in the pair's second currency. None raises
ValueError 'DigitalOption pointer is null'; another class TypeError.")
KEZ_FACTORY_DOC(CreateFundAdapter,
"CreateFundAdapter(fund, instrument_id='', trade_id='', portfolio_key='') -> FundAdapter over a copy of the
fund: a Fund pointer (GetUnderlyingFund), an MFund or its getHandler() handle. Records in CNY. None raises
ValueError 'Fund pointer is null'.")
KEZ_FACTORY_DOC(CreateRepoAdapter,
"CreateRepoAdapter(repo, instrument_id='', trade_id='') -> RepoAdapter over a copy of the repurchase product
(RepurchaseProduct pointer or MRepurchaseProduct); the portfolio key is ''. None raises ValueError
'RepurchaseProduct pointer is null'.")
KEZ_FACTORY_DOC(CreateStructuredDerivativeProductAdapter,
"CreateStructuredDerivativeProductAdapter(product, asset_class, underlying_id, instrument_id='', trade_id='',
portfolio_key='') -> StructuredDerivativeProductAdapter over a copy of the product
(StructuredDerivativeProduct pointer or MStructuredDerivativeProduct). asset_class: 1 Forex, 2 Equity,
3 Future, 4 Interest. None raises ValueError 'StructuredDerivativeProduct pointer is null'.")
KEZ_FACTORY_DOC(CreateVanillaSwapAdapter,
"CreateVanillaSwapAdapter(swap, instrument_id='', trade_id='') -> VanillaSwapAdapter over a VanillaSwap pointer
(GetUnderlyingVanillaSwap) or an MVanillaSwap; the portfolio key is ''. None raises ValueError
'VanillaSwap pointer is null'.")
KEZ_FACTORY_DOC(CreateXCurrencySwapAdapter,
"CreateXCurrencySwapAdapter(swap, instrument_id='', trade_id='', portfolio_key='') -> XCurrencySwapAdapter
over the swap of an MXCurrencySwap, shared with it. None raises ValueError 'XCurrencySwap pointer is null'.")

%feature("docstring") kez::adapterfactories::CastFXOptionsAdapterToOptionInstrument
"CastFXOptionsAdapterToOptionInstrument(adapter) -> OptionInstrument: the same adapter seen through its
OptionInstrument interface (its metric methods give the adapter's results); it keeps the adapter alive.
None gives None.";

%feature("docstring") kez::GetRawPointerFromFXVolSurfaceSharedPtr
"GetRawPointerFromFXVolSurfaceSharedPtr(surface) -> handle or None: the handle under which the surface of an
FXVolSurfaceSharedPtr was recorded (by its wrapper's getHandler); records nothing. None for None, an empty
pointer, or a surface never recorded.";
%feature("docstring") kez::GetRawPointerFromForwardCurveSharedPtr
"GetRawPointerFromForwardCurveSharedPtr(curve) -> handle or None: as GetRawPointerFromFXVolSurfaceSharedPtr,
for a ForwardCurveSharedPtr.";
%feature("docstring") kez::GetRawPointerFromVolSurfaceSharedPtr
"GetRawPointerFromVolSurfaceSharedPtr(surface) -> handle or None: as GetRawPointerFromFXVolSurfaceSharedPtr,
for a VolSurfaceSharedPtr.";

%rename(_kez_adapter_factories_is_handle) kez_adapter_factories_is_handle;
bool kez_adapter_factories_is_handle(PyObject* value);

// The library forms (plain addresses, shared-pointer results) stay C++'s; Python calls the token forms.
%ignore kez::metrics::CreateBondAdapter;
%ignore kez::metrics::CreateBondFutureAdapter;
%ignore kez::metrics::CreateCommodityFutureAdapter;
%ignore kez::metrics::CreateCommodityOptionAdapter;
%ignore kez::metrics::CreateEquityFutureAdapter;
%ignore kez::metrics::CreateEquityOptionAdapter;
%ignore kez::metrics::CreateEquitySpotAdapter;
%ignore kez::metrics::CreateFXForwardSwapAdapter;
%ignore kez::metrics::CreateFXNDFAdapter;
%ignore kez::metrics::CreateFXOptionsAdapter;
%ignore kez::metrics::CreateFundAdapter;
%ignore kez::metrics::CreateRepoAdapter;
%ignore kez::metrics::CreateStructuredDerivativeProductAdapter;
%ignore kez::metrics::CreateVanillaSwapAdapter;
%ignore kez::metrics::CreateXCurrencySwapAdapter;
%ignore kez::metrics::CastFXOptionsAdapterToOptionInstrument;
%ignore kez::GetUnderlyingBondFuture;
%ignore kez::GetUnderlyingCallableBond;
%ignore kez::GetUnderlyingCommodityFuture;
%ignore kez::GetUnderlyingDigitalOption;
%ignore kez::GetUnderlyingDoubleDigitalOption;
%ignore kez::GetUnderlyingEquityFuture;
%ignore kez::GetUnderlyingFXForwardOutright;
%ignore kez::GetUnderlyingFXNDF;
%ignore kez::GetUnderlyingFXSwap;
%ignore kez::GetUnderlyingFixedRateBond;
%ignore kez::GetUnderlyingFund;
%ignore kez::GetUnderlyingRepurchaseProduct;
%ignore kez::GetUnderlyingStructuredDerivativeProduct;
%ignore kez::GetUnderlyingVanillaBarriers;
%ignore kez::GetUnderlyingVanillaOption;
%ignore kez::GetUnderlyingVanillaSwap;
%include "metrics/portfolio/AdapterFactories.hpp"

// Python layer: each factory also takes the product's wrapper (resolved through its underlying
// function) and, where the factory took one before, the wrapper's getHandler() handle (built as
// before, through the adapter class). Keyword arguments are accepted under the documented names.
%pythoncode %{
_KEZ_REQUIRED = object()


def _kez_adapter_factory(name, params, wrappers, handle_path=None):
    raw = globals()[name]

    def factory(product, *args, **kwargs):
        if kwargs:
            args = list(args)
            for key, default in params[len(args):]:
                if key in kwargs:
                    args.append(kwargs.pop(key))
                elif default is _KEZ_REQUIRED:
                    break
                else:
                    args.append(default)
            if kwargs:
                raise TypeError(name + "() got an unexpected keyword argument " + repr(next(iter(kwargs))))
        for cls, underlying in wrappers:
            if isinstance(product, cls):
                return raw(underlying(product), *args)
        if handle_path is not None and _kez_adapter_factories_is_handle(product):
            return handle_path(product, *args)
        return raw(product, *args)
    factory.__doc__ = raw.__doc__
    factory.__name__ = name
    globals()[name] = factory


_KEZ_IDS = [("instrument_id", ""), ("trade_id", ""), ("portfolio_key", "")]
_kez_adapter_factory("CreateBondAdapter", [("instrument_id", ""), ("trade_id", ""), ("product_type", ProductType_CASH_RATES)],
                     [(MFixedRateBond, GetUnderlyingFixedRateBond), (MCallableBond, GetUnderlyingCallableBond)])
_kez_adapter_factory("CreateBondFutureAdapter", [("instrumentId", ""), ("tradeId", ""), ("productType", ProductType_BOND_FUTURE)],
                     [(MBondFuture, GetUnderlyingBondFuture)], BondFutureAdapter)
_kez_adapter_factory("CreateCommodityFutureAdapter", _KEZ_IDS, [(MCommodityFuture, GetUnderlyingCommodityFuture)])
_kez_adapter_factory("CreateCommodityOptionAdapter", [("underlying_id", _KEZ_REQUIRED)] + _KEZ_IDS,
                     [(MVanillaOption, GetUnderlyingVanillaOption)], _createCommodityOptionAdapterFromHandle)
_kez_adapter_factory("CreateEquityFutureAdapter", _KEZ_IDS, [(MEquityFuture, GetUnderlyingEquityFuture)])
_kez_adapter_factory("CreateEquityOptionAdapter", [("underlying_id", _KEZ_REQUIRED)] + _KEZ_IDS,
                     [(MVanillaOption, GetUnderlyingVanillaOption)], _createEquityOptionAdapterFromHandle)
_kez_adapter_factory("CreateEquitySpotAdapter", _KEZ_IDS, [(MEquitySpot, _underlyingEquitySpot)], EquitySpotAdapter)
_kez_adapter_factory("CreateFXForwardSwapAdapter", _KEZ_IDS,
                     [(MFXForwardOutright, GetUnderlyingFXForwardOutright), (MFXSwap, GetUnderlyingFXSwap)])
_kez_adapter_factory("CreateFXNDFAdapter", _KEZ_IDS, [(MFXNDF, GetUnderlyingFXNDF)])
_kez_adapter_factory("CreateFXOptionsAdapter", _KEZ_IDS,
                     [(MDigitalOption, GetUnderlyingDigitalOption), (MDoubleDigitalOption, GetUnderlyingDoubleDigitalOption),
                      (MVanillaOption, GetUnderlyingVanillaOption), (MVanillaBarriers, GetUnderlyingVanillaBarriers)])
_kez_adapter_factory("CreateFundAdapter", _KEZ_IDS, [(MFund, GetUnderlyingFund)], FundAdapter)
_kez_adapter_factory("CreateRepoAdapter", _KEZ_IDS[:2], [(MRepurchaseProduct, GetUnderlyingRepurchaseProduct)])
_kez_adapter_factory("CreateStructuredDerivativeProductAdapter",
                     [("asset_class", _KEZ_REQUIRED), ("underlying_id", _KEZ_REQUIRED)] + _KEZ_IDS,
                     [(MStructuredDerivativeProduct, GetUnderlyingStructuredDerivativeProduct)])
_kez_adapter_factory("CreateVanillaSwapAdapter", _KEZ_IDS[:2], [(MVanillaSwap, GetUnderlyingVanillaSwap)])
_kez_adapter_factory("CreateXCurrencySwapAdapter", _KEZ_IDS, [(MXCurrencySwap, _underlyingXCurrencySwap)])
del _kez_adapter_factory

_kez_cast_to_option_instrument = CastFXOptionsAdapterToOptionInstrument


def CastFXOptionsAdapterToOptionInstrument(adapter):
    view = _kez_cast_to_option_instrument(adapter)
    if view is not None:
        view._kez_adapter = adapter
    return view


CastFXOptionsAdapterToOptionInstrument.__doc__ = _kez_cast_to_option_instrument.__doc__
%}
