#pragma once

#include <memory>

#include "kez/engines/OptionBase.hpp"

namespace kez {

// Cash-or-nothing digital (one unit of domestic currency at delivery) under Black-Scholes with two
// rates. Digital type 1 is a call (pays above K), any other a put. Methods: 0 closed form, 3
// replication by the call spread K - eps / K + eps, 6 closed-form price with greeks by name. The
// greeks follow OptionBase's units (per 1%, per calendar day).
class DigitalOptionBS : public OptionBase {
public:
    // forward 0 stands for S e^((rd - rf) Td).
    DigitalOptionBS(double S, double K, double rd, double rf, double sigma, double T, double Td, double F,
                    int digitalType, int pricingMethod, double eps);

    std::unique_ptr<OptionBase> Clone() const override;
    double Price() override;

    double calculateBSDelta(bool raw) override;
    double calculateBSGamma(bool raw) override;
    double calculateBSVega(bool raw) override;
    double calculateBSTheta(bool raw) override;
    double calculateBSRho(bool raw) override;
    double calculateBSPhi(bool raw) override;
    double calculateBSForwardDelta(bool raw) override;
    double calculateBSVanna(bool raw) override;
    double calculateBSVolga(bool raw) override;

    int DigitalType() const { return m_digitalType; }
    double SpreadHalfWidth() const { return m_eps; }

private:
    enum class Form { Price, Delta, Gamma, Vega, Theta, Rho, Phi };
    // The vanilla call (or put) form at strike k and volatility sigma.
    double vanilla(Form form, bool call, double k, double sigma) const;
    // (X(K - eps) - X(K + eps)) / 2eps for a call, (Y(K + eps) - Y(K - eps)) / 2eps for a put.
    double spread(Form form, double sigma) const;
    bool isCall() const { return m_digitalType == 1; }

    int m_digitalType;
    double m_eps;
};

} // namespace kez
