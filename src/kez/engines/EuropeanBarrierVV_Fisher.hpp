#pragma once

#include <memory>
#include <utility>

#include "kez/engines/OptionBase.hpp"
#include "kez/engines/VannaVolgaBase.hpp"

namespace kez {

// Barrier option by the no-touch-weighted Vanna-Volga scheme: a knock-out is its Black-Scholes
// barrier price at the at-the-money volatility plus its bumped vega, vanna and volga valued at the
// pivots' market prices, scaled by the probability of not touching; a knock-in is a vanilla at the
// wing-reverting smile volatility of its strike minus that knock-out. Barrier codes of
// EuropeanBarrierBS. Greeks by name.
class EuropeanBarrierVV_Fisher : public VannaVolgaBase, public OptionBase {
public:
    EuropeanBarrierVV_Fisher(double S, double K, double rd, double rf, double sigmaAtm, double T, double Td,
                             double lowerBarrier, double upperBarrier, int barrierType, int optionType,
                             double riskReversal, double butterfly, double forward, int deltaConvention,
                             bool premiumAdjusted, int atmConvention);
    EuropeanBarrierVV_Fisher(double S, double K, double rd, double rf, double sigmaAtm, double T, double Td,
                             double barrier, int barrierType, int optionType, double riskReversal, double butterfly,
                             double forward, int deltaConvention, bool premiumAdjusted, int atmConvention);

    std::unique_ptr<OptionBase> Clone() const override;
    double Price() override;
    double priceKO_Fisher();
    double priceKI_Fisher();
    double WingsAtmVolatility(double K, int atmConvention) const;
    std::pair<double, double> PivotStrikes() const;
    // The no-touch probability that weights the correction.
    double SurvivalProbability() const;

    void SetDebug(bool on) { m_debug = on; }
    bool Debug() const { return m_debug; }
    double LastVega() const { return m_lastVega; }
    double LastVanna() const { return m_lastVanna; }
    double LastVolga() const { return m_lastVolga; }

    double GetSpot() const override { return m_spot; }
    double GetStrike() const override { return m_strike; }
    double GetExpiryTime() const override { return m_T; }
    double GetDeliveryTime() const override { return m_Td; }
    double GetDomesticRate() const override { return m_rd; }
    double GetForeignRate() const override { return m_rf; }
    double GetAtmVolatility() const override { return m_sigma; }
    int GetOptionType() const override { return m_optionType; }
    double BoundPrice(double, double adjusted) const override { return adjusted; }
    double ComputeRhoSym() override { return 1.0; }
    double ComputeRho() override { return 1.0; }
    double ComputeLambda() override { return 1.0; }

private:
    double bsBarrier(double spot, double sigma) const;
    double atmStrike(int atmConvention) const;

    double m_barrier;
    double m_lower;
    double m_upper;
    int m_barrierType;
    int m_wingMode = 1;
    double m_wingWidth = 0.5;
    int m_deltaConvention;
    bool m_premiumAdjusted;
    int m_atmConvention;
    double m_tolerance = 1e-8;
    bool m_debug = false;
    double m_lastVega = 0.0;
    double m_lastVanna = 0.0;
    double m_lastVolga = 0.0;
};

} // namespace kez
