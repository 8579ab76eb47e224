#pragma once

#include <vector>

namespace kez {

class YieldCurve;

// A Black-Derman-Toy short-rate lattice that values a coupon bond and one option on it.
//
// The lattice is fitted step by step to zero yields and yield volatilities (or to a constant
// short-rate volatility), then the straight bond and the option are rolled back with a uniform
// extra spread on every node rate. Inputs are in percent unless said otherwise; the tree spread
// is a fraction. The fit depends on the inputs only, so it is made once and reused by every
// later valuation at another spread.
//
// Reports go to standard output by printf, flushed after each one. The model rewrites its
// working state on every valuation: one thread at a time.
class BDT {
public:
    // Output switches in this order; a shorter vector leaves the missing ones on.
    enum Output { Silence = 0, Data, YieldCurveReport, LatticeYieldCurve, Diagnostics, Lattice, Results };

    BDT(double couponRate, int couponFrequency, double bondMaturity, int optionType, bool embeddedOptions,
        double redemptionValue, const std::vector<double>& strikes, const std::vector<double>& exerciseTimes,
        const std::vector<double>& yieldTimes, const std::vector<double>& yields,
        const std::vector<double>& volatilities, int parYields, int volatilityMethod, double shortRate,
        double shortRateVolatility, double minimumLocalVolatility, double weightage, double spreadAboveYieldCurve,
        int latticePoints, double treeSpread, const std::vector<bool>& outputs,
        const std::vector<double>& couponTimes = {});
    // Zero yields read from the curve at the lattice times, with a constant short-rate
    // volatility chosen from the first of them.
    BDT(double couponRate, int couponFrequency, double bondMaturity, int optionType, bool embeddedOptions,
        double redemptionValue, const std::vector<double>& strikes, const std::vector<double>& exerciseTimes,
        const YieldCurve& curve, double minimumLocalVolatility, double weightage, double spreadAboveYieldCurve,
        int latticePoints, double treeSpread, const std::vector<bool>& outputs,
        const std::vector<double>& couponTimes = {});

    // Values the bond and the option with the extra node spread (a fraction); fits the lattice
    // first when no fit is held yet.
    void setTreeSpread(double spread);

    double OptionFreePrice() const { return m_optionFreePrice; }
    // The option value in option mode, the bond with its options in embedded mode.
    double OptionPrice() const { return m_optionPrice; }
    // OptionFreePrice() - OptionPrice().
    double Price() const { return m_price; }
    double TreeSpread() const { return m_treeSpread; }
    // Lattice steps in use: the request (at least 2), grown while the fit missed its targets.
    int LatticePoints() const { return m_latticePoints; }
    bool FitNotPerfect() const { return m_fitNotPerfect; }
    // Fitted zero yield and zero-yield volatility of lattice maturity (i + 1) * dt, fractions.
    const std::vector<double>& FittedYields() const { return m_targetYields; }
    const std::vector<double>& FittedVolatilities() const { return m_targetVols; }

private:
    struct Sensitivities {
        int count = 0;
        double delta = 0.0, delta2 = 0.0, gamma = 0.0;
        double duration = 0.0, duration2 = 0.0, theta = 0.0, theta2 = 0.0;
        double value = 0.0, straight = 0.0;
    };

    bool on(Output which) const;
    void checkInputs() const;
    void layExerciseSteps();
    void fit();
    void prepareCurves();
    void fitLattice();
    void layCashFlows();
    void value();
    double exerciseValue(double bond, double strike) const;
    // The model's zero yield and yield volatility of maturity (i + 1) dt with top rate r and node
    // ratio k at step i; NaN when the trial lattice has no meaning. keepStatePrices stores the
    // next step's state prices, which the searches' trial points leave alone. Without needVol the
    // volatility is 0 wherever it would be finite.
    void modelYieldAndVol(int i, double r, double k, double& yield, double& vol, bool keepStatePrices,
                          bool needVol);
    double objective(int i, double r, double k);
    static double nloptObjective(unsigned n, const double* x, double* grad, void* data);

    // Reports.
    void printInputData() const;
    void printYieldCurve() const;
    void printFitSummary() const;
    void printLatticeYieldCurve() const;
    void printLatticeStep(int s, const double* rates, const double* bond, const double* option,
                          const char* marks) const;
    void printValuation() const;

    // Inputs as given.
    double m_couponRate;
    int m_couponFrequency;
    double m_bondMaturity;
    int m_optionType;
    bool m_embeddedOptions;
    double m_redemptionValue;
    std::vector<double> m_strikes;
    std::vector<double> m_exerciseTimes;
    std::vector<double> m_yieldTimes;
    std::vector<double> m_yields;
    std::vector<double> m_volatilities;
    // Coupon times in years on the exercise times' axis; empty: whole coupon periods counted back
    // from maturity.
    std::vector<double> m_couponTimes;
    int m_parYields;
    int m_volatilityMethod;
    double m_shortRate;
    double m_shortRateVolatility;
    double m_minimumLocalVolatility;
    double m_weightage;
    double m_spreadAboveYieldCurve;
    int m_requestedLatticePoints;
    bool m_outputs[7];

    // Working state.
    int m_latticePoints;
    double m_treeSpread = 0.0;
    bool m_fitted = false;
    double m_dt = 0.0, m_sqrtDt = 0.0;
    int m_expiryStep = 0;
    int m_firstExerciseStep = 0;
    double m_currentStrike = 0.0;
    std::vector<int> m_exerciseSteps;
    // Per step: the exercise position (index into the strikes) whose step it is, or -1.
    std::vector<int> m_exerciseAt;
    // Per exercise: whether a coupon on its step is dated after it, and so goes with the bond.
    std::vector<char> m_exerciseCumCoupon;
    // Fractions of the stored inputs, used by the fit and the reports.
    double m_r0 = 0.0, m_sigma0 = 0.0, m_minVol = 0.0, m_spreadAbove = 0.0;
    // Half-year grid after the par-to-zero conversion: zero yields and volatilities.
    std::vector<double> m_halfYearYields, m_halfYearVols;
    // Lattice grid: targets, replaced by the fitted values as the fit goes.
    std::vector<double> m_targetYields, m_targetVols;
    std::vector<double> m_topRates, m_ratios;
    std::vector<double> m_cashFlows;
    // Halves of the state prices of the subtrees under the two nodes of step 1, current and next.
    std::vector<double> m_qUp, m_qDown, m_qUpNext, m_qDownNext;
    double m_rootDiscount = 1.0;
    double m_sumYieldError = 0.0, m_sumVolError = 0.0, m_maxYieldError = 0.0, m_maxVolError = 0.0;
    bool m_fitNotPerfect = false;
    // Rollback rows, two per quantity, and the rows the sensitivities read.
    std::vector<double> m_bond[2], m_option[2], m_rates[2];
    std::vector<char> m_marks[2];
    std::vector<double> m_row1[3], m_row2[3];
    double m_optionStep4Node2 = 0.0;
    Sensitivities m_sens;

    double m_optionFreePrice = 0.0;
    double m_optionPrice = 0.0;
    double m_price = 0.0;
};

} // namespace kez
