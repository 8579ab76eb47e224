#pragma once

#include <memory>

#include "kez/engines/OptionBase.hpp"
#include "kez/engines/VannaVolgaBase.hpp"

namespace kez {

// Cash-or-nothing digital with the Vanna-Volga smile correction weighted by the probability of
// finishing in the money; the result lies in [0, e^(-rd Td)]. Digital type 1 is a call, any other
// a put. The Black-Scholes figures come from the object's current inputs (so bumped clones move
// them), kept until an input changes. Greeks by name.
class DigitalOptionVV : public VannaVolgaBase, public OptionBase {
public:
    DigitalOptionVV(double S, double K, double rd, double rf, double sigma, double T, double Td, double forward,
                    int digitalType, double riskReversal, double butterfly);

    std::unique_ptr<OptionBase> Clone() const override;
    double Price() override;

    double GetSpot() const override { return m_spot; }
    double GetStrike() const override { return m_strike; }
    double GetExpiryTime() const override { return m_T; }
    double GetDeliveryTime() const override { return m_Td; }
    double GetDomesticRate() const override { return m_rd; }
    double GetForeignRate() const override { return m_rf; }
    double GetAtmVolatility() const override { return m_sigma; }
    int GetOptionType() const override { return m_optionType; }
    double BoundPrice(double price, double adjusted) const override;
    double ComputeRhoSym() override;
    double ComputeRho() override;

private:
    void refreshFigures();

    int m_digitalType;
    double m_bsPrice = 0.0;
    double m_bsVega = 0.0;
    double m_bsVanna = 0.0;
    double m_bsVolga = 0.0;
    // Inputs the figures were computed from: S, K, rd, rf, sigma, T, Td.
    double m_figuresFor[7];
    bool m_figuresValid = false;
};

} // namespace kez
