#pragma once

#include <memory>

#include "kez/engines/OptionBase.hpp"
#include "kez/engines/VannaVolgaBase.hpp"

namespace kez {

// Barrier option with smile: method 4 hands it to EuropeanBarrierVV_Fisher; any other method (the
// classic scheme, 5) prices it under Black-Scholes at the smile volatility of its strike and adds
// the full Vanna-Volga correction to knock-outs (knock-ins keep the smile-volatility price).
// Barrier codes of EuropeanBarrierBS. Greeks by name.
class EuropeanBarrierVV : public VannaVolgaBase, public OptionBase {
public:
    EuropeanBarrierVV(double S, double K, double rd, double rf, double sigmaAtm, double T, double Td,
                      double lowerBarrier, double upperBarrier, int barrierType, int optionType, double riskReversal,
                      double butterfly, double forward, int pricingMethod, int deltaConvention, bool premiumAdjusted,
                      int atmConvention);
    EuropeanBarrierVV(double S, double K, double rd, double rf, double sigmaAtm, double T, double Td, double barrier,
                      int barrierType, int optionType, double riskReversal, double butterfly, double forward,
                      int pricingMethod, int deltaConvention, bool premiumAdjusted, int atmConvention);

    std::unique_ptr<OptionBase> Clone() const override;
    double Price() override;

    // No-touch probability of the single barrier under the drift driftRate - carryRate.
    double SingleBarrierProb(double driftRate, double carryRate) const;
    // No-touch probability of the double barrier by simulation (a fresh random seed per call).
    double DoubleBarrierProbMC(double driftRate, double carryRate, int paths, int steps) const;

    double GetSpot() const override { return m_spot; }
    double GetStrike() const override { return m_strike; }
    double GetExpiryTime() const override { return m_T; }
    double GetDeliveryTime() const override { return m_Td; }
    double GetDomesticRate() const override { return m_rd; }
    double GetForeignRate() const override { return m_rf; }
    double GetAtmVolatility() const override { return m_sigma; }
    int GetOptionType() const override { return m_optionType; }
    double BoundPrice(double, double adjusted) const override { return adjusted > 0.0 ? adjusted : (adjusted == adjusted ? 0.0 : adjusted); }
    double ComputeRhoSym() override;
    double ComputeRho() override;
    double ComputeLambda() override { return 1.0; }

private:
    double m_barrier;
    double m_lower;
    double m_upper;
    int m_barrierType;
    int m_deltaConvention;
    bool m_premiumAdjusted;
    int m_atmConvention;
};

} // namespace kez
