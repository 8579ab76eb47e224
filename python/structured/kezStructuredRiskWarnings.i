// A structured product's VaR, ES, CVaR and PFE stay NaN (and their curves "{}") when the simulation
// cannot give them; Python then warns with the cause (RuntimeWarning), so that a NaN never comes
// without a reason.
%pythoncode %{
def _kez_structured_risk_warnings():
    import math
    import warnings

    def point(name, pfe):
        original = getattr(MStructuredDerivativeProduct, name)

        def method(self, horizon, confidenceLevel=0.95):
            value = original(self, horizon, confidenceLevel)
            if isinstance(value, float) and math.isnan(value):
                reason = self.RiskUnavailableReason(horizon if isinstance(horizon, str) else "", pfe) \
                    if isinstance(horizon, str) and horizon else "an empty or missing horizon"
                warnings.warn("MStructuredDerivativeProduct.%s(%r, %r) is NaN: %s"
                              % (name, horizon, confidenceLevel, reason or "the simulation gave no figure"),
                              RuntimeWarning, stacklevel=2)
            return value
        method.__doc__ = (original.__doc__ or "") + "\nA NaN comes with a RuntimeWarning naming its cause."
        method.__name__ = name
        setattr(MStructuredDerivativeProduct, name, method)

    def curve(name, pfe):
        original = getattr(MStructuredDerivativeProduct, name)

        def method(self, confidenceLevel=0.95):
            text = original(self, confidenceLevel)
            if text == "{}" or "null" in text:
                warnings.warn("MStructuredDerivativeProduct.%s(%r) is %s: %s"
                              % (name, confidenceLevel, "empty" if text == "{}" else "null at some horizons",
                                 self.RiskUnavailableReason("", pfe) or "the simulation gave no figure"),
                              RuntimeWarning, stacklevel=2)
            return text
        method.__doc__ = (original.__doc__ or "") + "\nAn empty curve comes with a RuntimeWarning naming its cause."
        method.__name__ = name
        setattr(MStructuredDerivativeProduct, name, method)

    for _name in ("VaR", "ES", "CVaR"):
        point(_name, False)
    point("PFE", True)
    for _name in ("VaRCurve", "ESCurve", "CVaRCurve"):
        curve(_name, False)
    curve("PFECurve", True)


_kez_structured_risk_warnings()
del _kez_structured_risk_warnings
%}
