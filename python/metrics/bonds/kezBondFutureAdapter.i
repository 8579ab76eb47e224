// Python class of the bond-future position adapter. The contract, the deliverable bonds and the
// curves go in as the handles of their wrappers (or the wrappers themselves), confirmed in the type
// registry.

%include "metrics/framework/kezAdapterCommon.i"

%{
#include "kez/metrics/bonds/BondFutureAdapter.hpp"
#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "metrics/bonds/BondFutureAdapterAccess.hpp"
#include "BindingHelpers.hpp"
#include "metrics/bonds/CreditAdaptersAccess.hpp"
#include "metrics/risk/MBondRisk.hpp"
%}

%feature("docstring") kez::metrics::BondFutureAdapter
"BondFutureAdapter(bondFuture, instrumentId='', tradeId='', productType=7): the
metric adapter of one bond-futures position over its own copy of the contract (an MBondFuture or its
getHandler() handle; later changes of the Python contract do not reach the adapter). None raises ValueError
'BondFutureAdapter: bondFuture parameter is null'; a handle of another class or no longer live raises
TypeError naming the argument. Without an instrument id the contract code stands in. productType is the
ProductType_ code the adapter reports (7 = ProductType_BOND_FUTURE).
Position: applyFutureContractsQuantity(n) (contracts, n >= 0; 0 is a flat position; negative or NaN raises
ValueError), applyPositionSign(s) (negative short, else long), setTradeAttribute(key, text) for the trade
fields (fut_traded_price, fut_open_price, fut_market_price, fut_tick_value, fut_underlying_code, ...).
Amounts are CNY; prices are per 100 of face; every position figure carries the position sign.
calculateValuationMetrics(), calculateRiskMetrics() (DV01 per 1bp = (P(-1bp) - P(+1bp)) / 2, convexity
(P(+1bp) + P(-1bp) - 2 P) / (P x 1e-8): relative to the position value, a pure number in years squared with
unit code UnitCode_COUNT as the bond adapter's convexity (its unit text says 'currency per 1bp^2'), CTD
switch jump in price points, theta, VaR/ES per confidence level and horizon), calculateCarryMetrics(),
calculateAttributionMetrics(), calculateHoldingPeriodAttribution(start, end), calculateCreditRiskMetrics()
(PFE per level and horizon): lists of MetricResult. calculateCashflows(discount=False): one delivery flow.
calculatePriceWithCurve(curve) -> float: the signed position value against the traded price on the curve,
contracts x face / 100 x (futures price - traded price): the NPV record (= MTM_PNL_MODEL), not PV (the
market value, which holds the traded price too). reprice(scenario) -> float: the same figure under a
UnifiedMarketScenario; a VaR loss, a difference of two repricings, is the same on either.";

%feature("docstring") kez::metrics::BondFutureAdapter::applyFutureContractsQuantity
"applyFutureContractsQuantity(quantity): the contract count (>= 0; 0 is a flat position). Negative or NaN
raises ValueError: the direction is applyPositionSign's.";
%feature("docstring") kez::metrics::BondFutureAdapter::applyPositionSign
"applyPositionSign(sign): a negative number makes the position short, anything else long.";
%feature("docstring") kez::metrics::BondFutureAdapter::setTradeAttribute
"setTradeAttribute(key, text): a trade field of the adapter's contract (fut_traded_price, fut_open_price and
fut_market_price per 100 of face, fut_tick_value in CNY, fut_underlying_code, fut_fee_lookup_code, portfolio).
A fut_market_price text that is not a finite number above 0 ('nan', 'abc', '0') raises ValueError naming
fut_market_price and is not stored; '' clears the quote. Without a quote the valuation marks the position at
the model fair value (or the trade price) and those records are DEGRADED; without a trade price
(fut_traded_price or fut_open_price) TRADE_PRICE, the cost records, NPV and the PnL records are NaN with
ERROR_FALLBACK naming trade_price.";
%feature("docstring") kez::metrics::BondFutureAdapter::readKrdFile
"readKrdFile() -> dict tenor -> key-rate value from kez-valuation-engine/market_data/snapshots/cache/
bond_future_krd.csv under the working directory (rows of the instrument id cut before 'ZJ' and the report date
of setTradeDates); empty when the file or rows are absent.";
%feature("docstring") kez::metrics::BondFutureAdapter::tickPnL
"tickPnL(price, reference) -> float: sign x (price - reference) / 0.005 x tick value x contracts, in CNY; 0
unless both prices are above 0.";
%feature("docstring") kez::metrics::BondFutureAdapter::grossBasis
"grossBasis() -> float: the CTD's clean price, settled at delivery at the valuation curve's par rate to its
maturity, less conversion factor x futures price (the market quote, else the fair value), in price points per
100. The CTD is the deliverable with the lowest such basis against one futures price for every bond (the
quote, else the lowest price over factor), whatever the basket's order.";
%feature("docstring") kez::metrics::BondFutureAdapter::setConfidenceLevels
"setConfidenceLevels(var, es, pfe): the confidence levels (fractions, 0.99 for 99 %) of the VaR, ES and PFE
records. Each level follows the one confidence rule: NaN takes the installed calculator's level (0.95
without one), a level in (0, 1] is kept (1 is the largest loss), and anything else (99, 1.5, 0,
negatives, infinities) raises ValueError naming `confidence` and leaves all three lists unchanged.";
%feature("docstring") kez::metrics::BondFutureAdapter::setMonteCarloSimulationCount
"setMonteCarloSimulationCount(count): the simulation count of engines made on demand (> 0).";

// Products, curves and engines come in by handle or wrapper (the %extend members below).
%ignore kez::metrics::BondFutureAdapter::BondFutureAdapter(const boost::shared_ptr<ObjectInterface>& bondFuture,
                                                           const std::string& instrumentId = "",
                                                           const std::string& tradeId = "",
                                                           ProductType productType = ProductType::BOND_FUTURE);
%ignore kez::metrics::BondFutureAdapter::MonteCarloConfig;
%ignore kez::metrics::BondFutureAdapter::getMonteCarloConfig;
%ignore kez::metrics::BondFutureAdapter::setValuationCurve;
%ignore kez::metrics::BondFutureAdapter::SetPreviousCurve;
%ignore kez::metrics::BondFutureAdapter::SetPreviousCTD;
%ignore kez::metrics::BondFutureAdapter::SetDeliverableBonds;
%ignore kez::metrics::BondFutureAdapter::calculatePriceWithCurve;
%ignore kez::metrics::BondFutureAdapter::calculatePVWithSnapshot;
%ignore kez::metrics::BondFutureAdapter::getValuationCurve;
%ignore kez::metrics::BondFutureAdapter::getCTD;
%ignore kez::metrics::BondFutureAdapter::contract;
%ignore kez::metrics::BondFutureAdapter::setBucketSnapshots;
%ignore kez::metrics::BondFutureAdapter::setMarketDataConverter;
%ignore kez::metrics::BondFutureAdapter::setVaRCalculator;
%ignore kez::metrics::BondFutureAdapter::setPFECalculator;
%ignore kez::metrics::BondFutureAdapter::getAttributionHorizons;
%ignore kez::metrics::BondFutureAdapter::parseCompactDate;
%ignore kez::metrics::BondFutureAdapter::fairValueWithCurve;
%ignore kez::metrics::BondFutureAdapter::reprice;

%include "kez/metrics/bonds/BondFutureAdapter.hpp"

%extend kez::metrics::BondFutureAdapter {
    BondFutureAdapter(void* bondFuture, const std::string& instrumentId = "", const std::string& tradeId = "",
                      int productType = 7) {
        return kez::metricsNewBondFutureAdapter(bondFuture, instrumentId, tradeId, productType);
    }
    void setValuationCurveHandle(void* curve) {
        $self->setValuationCurve(kez::metricsYieldCurveArgument(curve, "BondFutureAdapter.setValuationCurve (curve)"));
    }
    void SetPreviousCurveHandle(void* curve) {
        $self->SetPreviousCurve(kez::metricsYieldCurveArgument(curve, "BondFutureAdapter.SetPreviousCurve (curve)"));
    }
    void SetPreviousCTDHandle(void* bond) {
        $self->SetPreviousCTD(kez::metricsFixedRateBondArgument(bond, "BondFutureAdapter.SetPreviousCTD (bond)"));
    }
    // A Python list of bond handles.
    void SetDeliverableBondsHandles(PyObject* bonds) {
        if (!PyList_Check(bonds)) throw std::invalid_argument("BondFutureAdapter.SetDeliverableBonds: bonds must be a list");
        std::vector<void*> handles;
        for (Py_ssize_t i = 0; i < PyList_Size(bonds); ++i) {
            void* handle = nullptr;
            if (!SWIG_IsOK(SWIG_ConvertPtr(PyList_GetItem(bonds, i), &handle, 0, 0)) || handle == nullptr)
                throw kez::bindinghelpers::HandleTypeError(__FILE__, __LINE__, "BondFutureAdapter.SetDeliverableBonds (bonds)",
                                                           "BondFutureAdapter.SetDeliverableBonds (bonds): item " +
                                                               std::to_string(i) + " is not a bond handle");
            handles.push_back(handle);
        }
        $self->SetDeliverableBonds(
            kez::metricsFixedRateBondArguments(handles, "BondFutureAdapter.SetDeliverableBonds (bonds)"));
    }
    double priceWithCurveHandle(void* curve) const {
        return $self->calculatePriceWithCurve(const_cast<kez::YieldCurve*>(
            kez::metricsYieldCurveArgument(curve, "BondFutureAdapter.calculatePriceWithCurve (curve)")));
    }
    // The CTD's place in the deliverable basket, -1 for none.
    int ctdIndex() const {
        const boost::shared_ptr<kez::FixedRateBond> ctd = $self->getCTD();
        const std::vector<kez::FixedRateBondPtr> basket = $self->contract().GetDeliverableBonds();
        for (std::size_t i = 0; i < basket.size(); ++i)
            if (ctd && basket[i] == ctd) return static_cast<int>(i);
        return -1;
    }
    kez::YieldCurveSharedPtr valuationCurveShared() const { return kez::YieldCurveSharedPtr($self->getValuationCurve()); }
    void setVaRCalculatorSettings(const kez::MBondVaRCalculator& calculator) {
        $self->setVaRCalculator(boost::make_shared<kez::metrics::BondVaRCalculator>(calculator.getConfig()));
    }
    void setPFECalculatorSettings(const kez::MBondPFECalculator& calculator) {
        $self->setPFECalculator(boost::make_shared<kez::metrics::BondPFECalculator>(calculator.getConfig()));
    }
    bool monteCarloVaREnabled() const { return $self->getMonteCarloConfig().var_enabled; }
    bool monteCarloESEnabled() const { return $self->getMonteCarloConfig().es_enabled; }
    bool monteCarloPFEEnabled() const { return $self->getMonteCarloConfig().pfe_enabled; }
    int monteCarloSimulationCount() const { return $self->getMonteCarloConfig().simulation_count; }
    double repriceScenario(const kez::metrics::UnifiedMarketScenario& scenario) const {
        return $self->reprice(scenario);
    }
%pythoncode %{
    def reprice(self, scenario):
        """reprice(scenario) -> float: the signed position value against the traded price (CNY) under the
        UnifiedMarketScenario, the NPV record (= MTM_PNL_MODEL) on the base market, not PV (the market value):
        a scenario futures price under the contract's codes (plain, then FC_) as tick P&L against the traded
        price, else the value on the scenario swap curve, else on the valuation curve. Raises naming the contract when the
        traded price or the contract count is missing, and when no curve exists."""
        return self.repriceScenario(scenario)

    def getMonteCarloConfig(self):
        """getMonteCarloConfig() -> dict with var_enabled, es_enabled, pfe_enabled and simulation_count."""
        return {"var_enabled": self.monteCarloVaREnabled(), "es_enabled": self.monteCarloESEnabled(),
                "pfe_enabled": self.monteCarloPFEEnabled(), "simulation_count": self.monteCarloSimulationCount()}

    def setVaRCalculator(self, calculator):
        """setVaRCalculator(calculator): the VaR/ES engine takes the settings of the BondVaRCalculator."""
        self.setVaRCalculatorSettings(calculator)

    def setPFECalculator(self, calculator):
        """setPFECalculator(calculator): the PFE engine takes the settings of the BondPFECalculator."""
        self.setPFECalculatorSettings(calculator)
%}
}

%pythoncode %{
def _kez_bond_future_adapter_setup(cls):
    _init = cls.__init__

    def __init__(self, *args, **kwargs):
        args = list(args)
        if args:
            args[0] = _kez_credit_handle(args[0], "BondFutureAdapter", "bondFuture")
        _init(self, *args, **kwargs)
        self._kez_basket = []
    __init__.__doc__ = cls.__doc__
    cls.__init__ = __init__

    for _setter in ("setValuationCurve", "SetPreviousCurve", "SetPreviousCTD"):
        def _set(self, value, _setter=_setter):
            getattr(self, _setter + "Handle")(_kez_credit_handle(value, "BondFutureAdapter." + _setter, "argument"))
        _set.__name__ = _setter
        _set.__doc__ = (_setter + "(value): the object (or handle) is copied into the adapter; None clears it.")
        setattr(cls, _setter, _set)

    def SetDeliverableBonds(self, bonds):
        """SetDeliverableBonds(bonds): copies of the FixedRateBond objects (or handles) replace the deliverable
        basket; None entries are skipped."""
        bonds = [b for b in bonds if b is not None]
        self.SetDeliverableBondsHandles([_kez_credit_handle(b, "BondFutureAdapter.SetDeliverableBonds", "bonds")
                                         for b in bonds])
        self._kez_basket = bonds
    cls.SetDeliverableBonds = SetDeliverableBonds

    def getCTD(self):
        """getCTD() -> the deliverable bond object given to SetDeliverableBonds that is cheapest to deliver on the
        valuation curve, or None."""
        i = self.ctdIndex()
        basket = getattr(self, "_kez_basket", [])
        return basket[i] if 0 <= i < len(basket) else None
    cls.getCTD = getCTD

    def calculatePriceWithCurve(self, curve):
        """calculatePriceWithCurve(curve) -> float: the signed position value (CNY) against the traded price on
        the curve (object or handle); 0 for None."""
        return self.priceWithCurveHandle(_kez_credit_handle(curve, "BondFutureAdapter.calculatePriceWithCurve",
                                                            "curve"))
    cls.calculatePriceWithCurve = calculatePriceWithCurve

    def getValuationCurve(self):
        """getValuationCurve() -> YieldCurveSharedPtr of the adapter's copy of its valuation curve."""
        return self.valuationCurveShared()
    cls.getValuationCurve = getValuationCurve


_kez_bond_future_adapter_setup(BondFutureAdapter)
del _kez_bond_future_adapter_setup

%}
