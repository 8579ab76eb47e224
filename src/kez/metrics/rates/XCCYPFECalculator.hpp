#pragma once

#include "kez/metrics/risk/PcaRateScenarios.hpp"
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <boost/shared_ptr.hpp>

#include <limits>
#include <map>
#include <vector>

namespace kez {

class CreditCurve;
class YieldCurve;

namespace metrics {

class XCurrencySwapAdapter;

// VaR, ES, EE, PFE and CVA of one cross-currency swap by Monte Carlo over PCA scenarios of both
// legs' estimation curves (each scenario curve also discounts its leg) and a lognormal FX rate,
// all three from the draws of seed i + 1 for scenario i: the FX draw is the first standard normal
// of that seed. Every figure is in the currency the flag names (the term leg's when true), losses
// included: they are measured from the value with every draw at zero, in the same currency. A
// confidence follows checkedConfidence: NaN (the default) means the configured level, a level in
// (0, 1] is used as given, anything else throws std::invalid_argument naming the confidence.
class XCCYPFECalculator {
public:
    using PFEConfig = XCCYPFEConfig;

    XCCYPFECalculator();
    // Throws std::invalid_argument for a negative simulation count or a negative or NaN FX volatility.
    explicit XCCYPFECalculator(const PFEConfig& config);

    const PFEConfig& getConfig() const { return config_; }

    double calculateXCCYVaR(const XCurrencySwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN(),
                            bool resultInTermCurrency = true) const;
    double calculateXCCYES(const XCurrencySwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                           double confidence = std::numeric_limits<double>::quiet_NaN(),
                           bool resultInTermCurrency = true) const;
    double calculateXCCYPFE(const XCurrencySwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN(),
                            bool resultInTermCurrency = true) const;
    double calculateXCCYEE(const XCurrencySwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                           bool resultInTermCurrency = true) const;
    std::map<Period, double> calculateXCCYVaRCurve(const XCurrencySwapAdapter& swap, const Date& valuationDate,
                                                   double confidence = std::numeric_limits<double>::quiet_NaN(),
                                                   bool resultInTermCurrency = true) const;
    std::map<Period, double> calculateXCCYESCurve(const XCurrencySwapAdapter& swap, const Date& valuationDate,
                                                  double confidence = std::numeric_limits<double>::quiet_NaN(),
                                                  bool resultInTermCurrency = true) const;
    std::map<Period, double> calculateXCCYPFECurve(const XCurrencySwapAdapter& swap, const Date& valuationDate,
                                                   double confidence = std::numeric_limits<double>::quiet_NaN(),
                                                   bool resultInTermCurrency = true) const;
    std::map<Period, double> calculateXCCYEECurve(const XCurrencySwapAdapter& swap, const Date& valuationDate,
                                                  bool resultInTermCurrency = true) const;
    // Over the configured horizons in their order: Σ PD(prev, d) (1 - R) EE(d) DF(d), discounted on the
    // term leg's discount curve (else its estimation curve). 0 without a credit curve.
    double calculateXCCYCVA(const XCurrencySwapAdapter& swap, const Date& valuationDate,
                            const boost::shared_ptr<CreditCurve>& creditCurve, double recoveryRate,
                            bool resultInTermCurrency = true) const;

    // The FX rate of a scenario: spot exp(z σ sqrt(T) + (r_base - r_term - σ²/2) T); spot at T <= 0.
    static double scenarioFx(double spot, double sigma, double T, double rBase, double rTerm, double z);
    // The first standard normal of scenario i's draws.
    static double scenarioNormal(int scenario);

    struct Simulation {
        double base = 0.0; // the value with every draw at zero
        std::vector<double> values;
    };
    Simulation simulate(const XCurrencySwapAdapter& swap, const Date& valuationDate, const Period& horizon,
                        bool resultInTermCurrency) const;

private:
    PFEConfig config_;
    PcaRateScenarios generator_;
};

} // namespace metrics
} // namespace kez
