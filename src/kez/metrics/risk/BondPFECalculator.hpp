#pragma once

#include "kez/metrics/risk/BondVaRCalculator.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <vector>

namespace kez {

class CreditCurve;

namespace metrics {

// Potential future exposure, expected exposure and CVA of one bond or bond-future position over
// the same principal-component rate scenarios as the bond VaR. The exposure of a scenario is the
// positive part of the position's signed value on it: a short bond, whose value is minus the
// bond's, has none.
class BondPFECalculator {
public:
    using PFEConfig = BondPFEConfig;
    struct CVAConfig {
        std::vector<Period> time_grid; // empty: the configured horizons
    };

    BondPFECalculator();
    // A configured confidence_level outside (0, 1] throws std::invalid_argument naming it.
    explicit BondPFECalculator(const PFEConfig& config);

    // The confidence rule of BondVaRCalculator (checkedConfidence): NaN takes the configured level,
    // (0, 1] is used as given, anything else throws std::invalid_argument naming `confidence`; the
    // curve forms check it before any horizon, so a bad level is never a silently empty curve.
    double calculateBondPFE(const RateInstrument& bond, const Date& valuationDate, const Period& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<Period, double> calculateBondPFECurve(const RateInstrument& bond, const Date& valuationDate,
                                                   double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateBondFuturePFE(const RateInstrument& future, const Date& valuationDate, const Period& horizon,
                                  double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<Period, double> calculateBondFuturePFECurve(
        const RateInstrument& future, const Date& valuationDate,
        double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateBondEE(const RateInstrument& bond, const Date& valuationDate, const Period& horizon) const;
    std::map<Period, double> calculateBondEECurve(const RateInstrument& bond, const Date& valuationDate) const;
    // Sum over the grid (in date order) of marginal default probability, (1 - R), EE and the
    // discount factor. A null credit curve gives 0; R must lie in [0, 1].
    double calculateBondCVA(const RateInstrument& bond, const Date& valuationDate,
                            const boost::shared_ptr<CreditCurve>& creditCurve, double recoveryRate,
                            const CVAConfig& config = CVAConfig()) const;

    PFEConfig getConfig() const { return config_; }
    const BondVaRCalculator& scenarioCalculator() const { return scenarios_; }
    boost::shared_ptr<VaRPFEAuditReporter> getAuditReporter() const { return reporter_; }
    void setAuditReporter(const boost::shared_ptr<VaRPFEAuditReporter>& reporter) {
        reporter_ = reporter;
        scenarios_.setAuditReporter(reporter);
    }

    // The exposure quantile: exposures max(value, 0), linear between order statistics at (m - 1) c;
    // a level outside (0, 1] throws std::invalid_argument naming `confidence`.
    static double exposureQuantile(const std::vector<double>& values, double confidence);
    // The mean of max(value, 0); 0 without values.
    static double expectedExposure(const std::vector<double>& values);
    // One grid point's CVA term: PD (1 - R) EE DF.
    static double cvaTerm(double defaultProbability, double recoveryRate, double ee, double discountFactor);

private:
    std::vector<double> scenarioValues(const RateInstrument& position, const boost::shared_ptr<YieldCurve>& curve,
                                       const Date& valuationDate, const Period& horizon,
                                       const char* preflightMessage) const;
    double resolveConfidence(double confidence) const;

    PFEConfig config_;
    BondVaRCalculator scenarios_;
    boost::shared_ptr<VaRPFEAuditReporter> reporter_;
};

} // namespace metrics
} // namespace kez
