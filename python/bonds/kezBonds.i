// Bond, bond-spread and credit curves, the fixed-rate-bond curve input, the plain bond and the
// shared-pointer functions of these curves.

%{
#include "MBondCurves.hpp"
#include "MBond.hpp"
%}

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

%newobject kez::MBondSpreadCurve::getBenchmarkCurve;
%newobject kez::CreateMBondCurveFromYieldCurveSharedPtr;

%include "MBondCurves.hpp"
%include "MBond.hpp"
