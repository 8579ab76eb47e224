/*
 * Gives Python two bond risk calculators, one for VaR and expected shortfall and one for exposure
 * and CVA, whose methods accept texts and untyped handles. Each class owns its library calculator
 * by value, so an object is complete once constructed and the const methods leave that member
 * unchanged. Single-horizon methods return a number, while the curve methods return a map with one
 * text key per horizon. The conversion helpers declared first are shared by both classes and
 * hidden from the wrapper generator.
 */
#pragma once
// The Python faces of the bond VaR/ES and PFE/EE/CVA calculators: dates and horizons as texts,
// curves as registered handles, horizon maps keyed by their tenor texts.
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"

#include <limits>
#include <map>
#include <string>
#include <vector>

namespace kez {

#ifndef SWIG
// Date and tenor texts of the risk calculators' Python faces; a text that is none raises
// std::invalid_argument naming the argument.
Date mBondRiskDate(const std::string& text, const char* argument);
// Meant for lengths of time such as 6M; calendar dates go through mBondRiskDate. Both take the
// argument's name only for the error message.
Period mBondRiskPeriod(const std::string& text, const char* argument);
// A horizon profile keyed by the horizons' texts.
std::map<std::string, double> mBondRiskTexts(const std::map<Period, double>& map);
#endif

// Bonds and bond futures are served by one object and one configuration, with separate methods for
// each although both arrive as RateInstrument.
class MBondVaRCalculator {
public:
    // Has to be declared, because the constructor below suppresses the implicit default one.
    MBondVaRCalculator();
    // Being explicit, it keeps a configuration from turning silently into a calculator where a
    // function expects the latter.
    explicit MBondVaRCalculator(const metrics::BondVaRConfig& config);

    // NaN stands for a confidence that was not given. Any ordinary number as default would be
    // indistinguishable from a caller asking for that very level.
    double calculateBondVaR(const metrics::RateInstrument& bond, const std::string& valuationDate,
                            const std::string& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateBondES(const metrics::RateInstrument& bond, const std::string& valuationDate,
                           const std::string& horizon,
                           double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    // There is no confidence parameter on the VaR and ES curves, so a different level cannot be
    // asked for per call, as it can with calculateBondVaR.
    std::map<std::string, double> calculateBondVaRCurve(const metrics::RateInstrument& bond,
                                                        const std::string& valuationDate) const;
    std::map<std::string, double> calculateBondESCurve(const metrics::RateInstrument& bond,
                                                       const std::string& valuationDate) const;
    std::map<std::string, double> calculateBondVaRCurveOptimized(const metrics::RateInstrument& bond,
                                                                 const std::string& valuationDate) const;
    std::map<std::string, double> calculateBondESCurveOptimized(const metrics::RateInstrument& bond,
                                                                const std::string& valuationDate) const;
    double calculateBondFutureVaR(const metrics::RateInstrument& future, const std::string& valuationDate,
                                  const std::string& horizon,
                                  double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateBondFutureES(const metrics::RateInstrument& future, const std::string& valuationDate,
                                 const std::string& horizon,
                                 double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculateBondFutureVaRCurve(const metrics::RateInstrument& future,
                                                              const std::string& valuationDate) const;
    std::map<std::string, double> calculateBondFutureESCurve(const metrics::RateInstrument& future,
                                                             const std::string& valuationDate) const;
    // The curve is an untyped handle and must be a YieldCurve; unlike the credit curve of
    // calculateBondCVA, it may not be None.
    double calculateBondValuePublic(const metrics::RateInstrument& bond, void* curve,
                                    const std::string& date) const;
    double calculateBondFutureValuePublic(const metrics::RateInstrument& future, void* curve,
                                          const std::string& date) const;
    // A handle of the new scenario curve (a YieldCurve).
    void* generateYieldCurveScenarioPublic(void* curve, const std::string& valuationDate,
                                           const std::string& horizonDate, int simulationIndex) const;
    // A copy, so editing it has no effect on this object; a changed configuration takes a new
    // calculator built from it.
    metrics::BondVaRConfig getConfig() const { return m_calc.getConfig(); }

private:
    // Held by value, so copying this object copies the calculator too, and the const methods above
    // can call only const methods of it.
    metrics::BondVaRCalculator m_calc;
};

// Its curve methods for PFE take a confidence, in contrast to those of MBondVaRCalculator.
class MBondPFECalculator {
public:
    MBondPFECalculator();
    explicit MBondPFECalculator(const metrics::BondPFEConfig& config);

    double calculateBondPFE(const metrics::RateInstrument& bond, const std::string& valuationDate,
                            const std::string& horizon,
                            double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculateBondPFECurve(
        const metrics::RateInstrument& bond, const std::string& valuationDate,
        double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    double calculateBondFuturePFE(const metrics::RateInstrument& future, const std::string& valuationDate,
                                  const std::string& horizon,
                                  double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    std::map<std::string, double> calculateBondFuturePFECurve(
        const metrics::RateInstrument& future, const std::string& valuationDate,
        double confidence = std::numeric_limits<double>::quiet_NaN()) const;
    // An expected exposure is an average over outcomes, so there is no quantile level to choose.
    double calculateBondEE(const metrics::RateInstrument& bond, const std::string& valuationDate,
                           const std::string& horizon) const;
    std::map<std::string, double> calculateBondEECurve(const metrics::RateInstrument& bond,
                                                       const std::string& valuationDate) const;
    // creditCurve: a CreditCurve handle or None (CVA 0); timeGrid: tenor texts, empty for the horizons.
    double calculateBondCVA(const metrics::RateInstrument& bond, const std::string& valuationDate, void* creditCurve,
                            double recoveryRate,
                            const std::vector<std::string>& timeGrid = std::vector<std::string>()) const;
    metrics::BondPFEConfig getConfig() const { return m_calc.getConfig(); }

private:
    // Each object has a calculator of its own, and a configuration given to one does not affect
    // another.
    metrics::BondPFECalculator m_calc;
};

} // namespace kez
