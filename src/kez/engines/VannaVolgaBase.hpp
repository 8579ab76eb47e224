#pragma once

namespace kez {

// Smile correction of a Black-Scholes price from three market quotes: at-the-money volatility (the
// pricer's own), 25-delta risk reversal and 25-delta butterfly (decimals). The three pivots (ATM
// call at the forward, 25-delta call, 25-delta put) give the market prices of vega, vanna and
// volga, which value the option's own sensitivities; the pricer weights and bounds the correction.
// Every Vanna-Volga pricer derives from this first and from OptionBase second.
class VannaVolgaBase {
public:
    VannaVolgaBase(double riskReversal, double butterfly) : m_riskReversal(riskReversal), m_butterfly(butterfly) {}
    virtual ~VannaVolgaBase() = default;

    virtual double GetSpot() const = 0;
    virtual double GetStrike() const = 0;
    virtual double GetExpiryTime() const = 0;
    virtual double GetDeliveryTime() const = 0;
    virtual double GetDomesticRate() const = 0;
    virtual double GetForeignRate() const = 0;
    virtual double GetAtmVolatility() const = 0;
    virtual int GetOptionType() const = 0;
    virtual double BoundPrice(double price, double adjusted) const = 0;
    virtual double ComputeRhoSym() { return 0.0; }
    virtual double ComputeRho() { return 1.0; }
    virtual double ComputeLambda() { return 1.0 - ComputeRho(); }

    // price + lambda * (vega W_atm + vanna W_rr + volga W_bf), bounded; the sensitivities are taken
    // at referenceVolatility (<= 0: the at-the-money volatility), and with none given the
    // risk-reversal and butterfly rows come from the market pivots.
    double VannaVolgaPrice(double price, double vega, double vanna, double volga, double referenceVolatility);
    // Two straight lines through (K_25p, s_25p), (F, s_atm), (K_25c, s_25c), continued beyond.
    double SmileVolatility(double strike);

    double RiskReversal() const { return m_riskReversal; }
    double Butterfly() const { return m_butterfly; }

    struct Pivots {
        double kAtm, k25c, k25p, volAtm, vol25c, vol25p;
    };
    // W = (W_atm, W_rr, W_bf) of the pivot system with every row at the reference volatility
    // (marketRows false: the RR and BF rows from the market pivots). Helper of the pricers.
    static void SolvePivotSystem(const Pivots& pivots, double referenceVolatility, bool marketRows, double S,
                                 double rd, double rf, double T, double Td, double omega[3]);

protected:
    VannaVolgaBase(const VannaVolgaBase&) = default;
    VannaVolgaBase& operator=(const VannaVolgaBase&) = default;

    double m_riskReversal;
    double m_butterfly;
};

} // namespace kez
