#pragma once

// The Python-facing cap volatility stripping: caplet volatilities stripped from a cap-term by
// strike grid of quotes on two yield curves, queried by maturity date (text) and strike. A strike
// from 1 up is a futures-style price, read as the rate (100 - K) / 100. Its handle is recorded as
// CapVolStripping while the object lives.

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class CapVolStripping;

class MCapVolStripping {
public:
    // The curves (YieldCurve) and the calendar are given by handle and copied; dayCounter is the
    // caplets' accrual basis (volatility times run on Act365Fixed); quotationType 0 par-yield
    // volatilities, 3 percentage premiums; volTable 0 to 7 picks the stripped table the queries
    // read; strippingMethod 0 Newton, 1 bootstrap. The stripping has no exchange-traded part, so
    // etoCount must be 0. Cap terms go in increasing order; strikes and quotes are positive
    // numbers. Every quoted cap reprices from its positive caplet volatilities to 1e-10 of its
    // price, or the constructor raises naming the cap that cannot.
    MCapVolStripping(const std::string& referenceDate, const std::string& startLag, const std::string& fixingLag,
                     const std::string& capletTenor, const char* strikes, const char* capTerms,
                     const char* marketQuotes, void* forwardCurve, void* discountCurve, void* calendar,
                     int dayCounter, int payAtStart, int quotationType, int volTable, int timeInterpolation,
                     int strippingMethod, unsigned int etoCount);
    ~MCapVolStripping();

    MCapVolStripping(const MCapVolStripping&) = delete;
    MCapVolStripping& operator=(const MCapVolStripping&) = delete;

    double YieldVolAtTandK(const std::string& maturity, double K);
    double PriceVolAtTandK(const std::string& maturity, double K);
    double YieldATMVolAtT(const std::string& maturity);
    double PriceATMVolAtT(const std::string& maturity);
    // The at-the-money rate at the date.
    double ATMRate(const std::string& date);
    // The fair rate of a swap paying every caplet period from d2 to d3.
    double FairSwapRate(const std::string& d1, const std::string& d2, const std::string& d3);
    // The volatility at the strike less the at-the-money volatility.
    double SpreadAtTAndK(const std::string& maturity, double K);

    // The stripping's handle, recorded as CapVolStripping.
    void* getHandler();

#ifndef SWIG
    const CapVolStripping& stripping() const { return *m_instance; }
#endif

private:
    std::unique_ptr<CapVolStripping> m_instance;
    // Declared after the stripping, so that the entry goes before the stripping does.
    TypeRegistry::Registration m_registration;
};

} // namespace kez
