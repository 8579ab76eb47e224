// Bond, bond-spread and credit curves, the fixed-rate-bond curve input, the shared-pointer functions
// of these curves, the fixed-rate, plain and amortising bonds, the ABS tranche and the rounder.

%{
#include "bonds/MBondCurves.hpp"
#include "bonds/MBond.hpp"
#include "bonds/MFixedRateBond.hpp"
#include "bonds/MABSTranche.hpp"
#include "bonds/MRounder.hpp"
#include "bonds/MFunding.hpp"
#include "bonds/MBondDerivatives.hpp"
#include "bonds/MSwapProducts.hpp"
%}

%newobject kez::MBondCurve::fromJson;
%newobject kez::MBondSpreadCurve::fromJsonTemplate;
%newobject kez::MBondSpreadCurve::fromJsonWithTemplate;
%newobject kez::MCreditCurve::fromJsonTemplate;
%newobject kez::MCreditCurve::fromJsonWithTemplate;
%include "bonds/kezBondsDocs.i"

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

%include "bonds/MBondCurves.hpp"

// Date arguments of the bonds: None is no date text (TypeError), where other text arguments of the
// module take None as a null reference (ValueError).
%typemap(in, fragment="kez_text") const std::string& KEZ_DATE_TEXT (std::string temp) {
    if ($input == Py_None) {
        SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum: a date text is required, not None");
    }
    {
        const char* text = 0;
        Py_ssize_t size = 0;
        if (!SWIG_IsOK(kez_text($input, &text, &size))) {
            SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type '$1_type'");
        }
        temp.assign(text, static_cast<std::size_t>(size));
    }
    $1 = &temp;
}
%apply const std::string& KEZ_DATE_TEXT {
    const std::string& settlementDate, const std::string& maturityDate, const std::string& issueDate,
    const std::string& startDate, const std::string& endDate, const std::string& forwardDate,
    const std::string& horizon, const std::string& date, const std::string& prevCpnDate,
    const std::string& lastCpnDate, const std::string& firstCouponDate, const std::string& nextCallDate,
    const std::string& valueDate, const std::string& valuationDate, const std::string& contractMonth
};

%include "bonds/MBondBase.hpp"
%include "bonds/MBond.hpp"
%include "bonds/MFixedRateBond.hpp"
%include "bonds/MABSTranche.hpp"
%include "bonds/MRounder.hpp"

// The loan's curve arguments: a curve object of any of the curve classes, a YieldCurve handle, or None.
%typemap(in) kez::LoanCurveArgument {
    $1 = kez::LoanCurveArgument();
    if ($input != Py_None) {
        void* object = 0;
        if (SWIG_IsOK(SWIG_ConvertPtr($input, &object, $descriptor(kez::MYieldCurve *), 0))) {
            $1.kind = kez::LoanCurveArgument::YieldCurveObject;
        } else if (SWIG_IsOK(SWIG_ConvertPtr($input, &object, $descriptor(kez::MSwapCurve *), 0))) {
            $1.kind = kez::LoanCurveArgument::SwapCurveObject;
        } else if (SWIG_IsOK(SWIG_ConvertPtr($input, &object, $descriptor(kez::MBondCurve *), 0))) {
            $1.kind = kez::LoanCurveArgument::BondCurveObject;
        } else if (SWIG_IsOK(SWIG_ConvertPtr($input, &object, $descriptor(kez::MParametricCurve *), 0))) {
            $1.kind = kez::LoanCurveArgument::ParametricCurveObject;
        } else if (SWIG_IsOK(SWIG_ConvertPtr($input, &object, 0, 0))) {
            $1.kind = kez::LoanCurveArgument::Handle;
        } else {
            SWIG_exception_fail(SWIG_TypeError, "in method '$symname', argument $argnum of type 'kez::YieldCurve *'");
        }
        $1.object = object;
    }
}
%typemap(typecheck, precedence=SWIG_TYPECHECK_POINTER) kez::LoanCurveArgument {
    $1 = ($input == Py_None || SWIG_Python_GetSwigThis($input) != 0) ? 1 : 0;
}
%ignore kez::LoanCurveArgument;
%feature("shadow") kez::MRepurchaseProduct::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MLoanAndDepos::getInstance %{
def getInstance(self):
    return self
%}
%include "bonds/MFunding.hpp"
%feature("shadow") kez::MBondFuture::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MCallableBond::getInstance %{
def getInstance(self):
    return self
%}
%include "bonds/MBondDerivatives.hpp"
%feature("shadow") kez::MBondTRS::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MTotalReturnSwap::getInstance %{
def getInstance(self):
    return self
%}
%feature("shadow") kez::MCreditDefaultSwap::getInstance %{
def getInstance(self):
    return self
%}
%include "bonds/MSwapProducts.hpp"

%pythoncode %{
MBondBase.__init__.__doc__ = "MBondBase is not built from Python: build an MFixedRateBond, MAmortizingBond or MBond."
%}

%clear const std::string& settlementDate, const std::string& maturityDate, const std::string& issueDate,
    const std::string& startDate, const std::string& endDate, const std::string& forwardDate,
    const std::string& horizon, const std::string& date, const std::string& prevCpnDate,
    const std::string& lastCpnDate, const std::string& firstCouponDate, const std::string& nextCallDate,
    const std::string& valueDate, const std::string& valuationDate, const std::string& contractMonth;
