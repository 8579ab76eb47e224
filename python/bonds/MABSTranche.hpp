#pragma once

// The Python-facing tranche of an asset-backed security over a fixed-rate bond. The tranche co-owns
// its bond, so it outlives the bond's Python object. Curves come as an MYieldCurve or MBondCurve
// object or as a YieldCurve handle; None gives 0.0, a handle of anything else raises
// "MABSTranche::<method>: curve type error! Expected YieldCurve*".

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class ABSTranche;
class MBondCurve;
class MFixedRateBond;
class MYieldCurve;

class MABSTranche {
public:
    MABSTranche(MFixedRateBond* underlyingBond, int trancheType, int trancheCode, const std::string& settlementDate,
                double faceValue, const char* currency = "CNY");
    ~MABSTranche();
    MABSTranche(const MABSTranche&) = delete;
    MABSTranche& operator=(const MABSTranche&) = delete;

    double AccruedInterest();
    double CleanPrice(double yield);
    double DirtyPrice(double yield);
    double Duration(MYieldCurve* curve);
    double Duration(MBondCurve* curve);
    double Duration(void* curve);
    double Price(MYieldCurve* curve, bool flag = false);
    double Price(MBondCurve* curve, bool flag = false);
    double Price(void* curve, bool flag = false);
    double ZSpread(double yield, MYieldCurve* curve);
    double ZSpread(double yield, MBondCurve* curve);
    double ZSpread(double yield, void* curve);
    double FaceValue();
    double CouponRate();
    const char* CouponType();
    const char* Currency();
    const char* GetRefDate();
    const char* MaturityDate();
    void setDefaultRateDistribution(double first, double second);
    void setRecoveryRateDistribution(double first, double second);
    void setLiquidityDiscount(double discount);
    void setMonteCarloSimulationCount(int count);

    // The tranche's handle, recorded as ABSTranche while this object lives.
    void* getHandler();

private:
    std::unique_ptr<ABSTranche> m_tranche;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
