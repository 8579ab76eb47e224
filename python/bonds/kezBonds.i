// Bond, bond-spread and credit curves, the fixed-rate-bond curve input, the plain bond and the
// shared-pointer functions of these curves.

%{
#include "MBondCurves.hpp"
#include "MBond.hpp"
%}

%include "kezBondsDocs.i"

%feature("shadow") kez::MFixedRateBondCurveData::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MBondCurve::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MBondSpreadCurve::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MCreditCurve::getInstance %{
def getInstance(self):
    return self
%}
%ignore kez::BondSpreadCurveSharedPtr::BondSpreadCurveSharedPtr(const boost::shared_ptr<BondSpreadCurve>&);
%ignore kez::CreditCurveSharedPtr::CreditCurveSharedPtr(const boost::shared_ptr<CreditCurve>&);
%rename(YieldCurve) kez::MCreditCurve::YieldCurveHandle;

// Survival probabilities are asked for in bulk: the call goes straight to the flat wrapper (see kez.i).
%feature("fastdispatch") kez::MCreditCurve::NoDefaultProbability;
%feature("shadow") kez::MCreditCurve::NoDefaultProbability %{
NoDefaultProbability = _instance_method(_kez.MCreditCurve_NoDefaultProbability)
%}

%newobject kez::MBondSpreadCurve::getBenchmarkCurve;
%newobject kez::CreateMBondCurveFromYieldCurveSharedPtr;

%include "MBondCurves.hpp"
%include "MBond.hpp"
