#pragma once

#include <memory>
#include <string>

namespace kez {

// Base of the option pricing engines: the market inputs of one option, the two operations every
// engine supplies (Clone and Price), and every greek by bump and reprice on clones, so that an engine
// that can only price itself still answers all of them. An engine that knows closed-form greeks
// overrides the calculateBS* operations; the method code decides whether the public greeks use them
// (codes 0 closed form and 3 call-spread replication) or take them by name (every other code:
// 1 Monte Carlo, 2 finite differences, ...).
//
// Greeks with raw = true are plain sensitivities; with raw = false they are per unit of spot (Vega:
// per unit of forward) and Delta is the premium-adjusted delta. Gamma, Vega, Rho, Phi, Vanna and
// Volga are per 1% of the bumped input; Theta is the change over one calendar day.
//
// A greek never changes the engine: every bump is applied to a fresh clone, destroyed before the
// greek returns. An engine and its clones are used by one thread at a time.
class OptionBase {
public:
    enum class Greek { Delta, Gamma, Vega, Theta, Rho, Phi, ForwardDelta, Vanna, Volga };

    // Td is stored as max(Td, 0).
    OptionBase(double spot, double rd, double rf, double sigma, double T, double Td, double forward, int method);
    virtual ~OptionBase();

    virtual std::unique_ptr<OptionBase> Clone() const = 0;
    // Present value per unit (the derived engine defines the unit).
    virtual double Price() = 0;

    virtual double calculateBSDelta(bool raw);
    virtual double calculateBSGamma(bool raw);
    virtual double calculateBSVega(bool raw);
    virtual double calculateBSTheta(bool raw);
    virtual double calculateBSRho(bool raw);
    virtual double calculateBSPhi(bool raw);
    virtual double calculateBSForwardDelta(bool raw);
    virtual double calculateBSVanna(bool raw);
    virtual double calculateBSVolga(bool raw);

    virtual double Delta(bool raw);
    virtual double Gamma(bool raw);
    virtual double Vega(bool raw);
    virtual double Theta(bool raw);
    virtual double Rho(bool raw);
    virtual double Phi(bool raw);
    virtual double ForwardDelta(bool raw);
    virtual double Vanna(bool raw);
    virtual double Volga(bool raw);

    // The greek of that exact (case-sensitive) name: "Delta", "Gamma", "Vega", "Theta", "Rho", "Phi",
    // "ForwardDelta", "Vanna" or "Volga"; any other name throws std::runtime_error "Unknown Greek: <name>".
    double NumericalGreek(const std::string& name, bool raw) const;
    double NumericalGreek(Greek greek, bool raw) const;

    double Spot() const { return m_spot; }
    double Strike() const { return m_strike; }
    double DomesticRate() const { return m_rd; }
    double ForeignRate() const { return m_rf; }
    double Volatility() const { return m_sigma; }
    double TimeToExpiry() const { return m_T; }
    double TimeToDelivery() const { return m_Td; }
    double Forward() const { return m_forward; }
    int MethodCode() const { return m_method; }
    int OptionType() const { return m_optionType; }

protected:
    OptionBase(const OptionBase&) = default;
    OptionBase& operator=(const OptionBase&) = default;

    // Whether the public greeks use the engine's own greek operations.
    bool usesOwnGreeks() const { return m_method == 0 || m_method == 3; }

    double m_spot;
    double m_strike = 0.0;
    double m_rd;
    double m_rf;
    double m_sigma;
    double m_T;
    double m_Td;
    double m_forward;
    int m_method;
    int m_optionType = 0;
};

} // namespace kez
