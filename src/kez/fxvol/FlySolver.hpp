#pragma once

#include <cstdint>
#include <vector>

#include <boost/shared_ptr.hpp>

namespace kez {

class VolatilitySurface;
struct LevenbergMarquardtSettings;

// Refuses a reference or spot date that is not a valid serial, or a spot date before the
// reference date; throws plain texts.
void checkParameters(std::int32_t referenceDate, std::int32_t spotDate);

// One-expiry working copy of the inputs of the delta-quoted smile engine, used to fit its smile
// flies to quoted market strangles. The members from m_referenceDate to m_dayCounts, except
// m_deltaType, are in this order the arguments of the trial surfaces the fit builds.
class FlySolver {
public:
    // rateType tells how the two rates are quoted: 1 deposit rates on the day-count bases
    // (domestic first), 3 discount factors to delivery, anything else continuous rates.
    FlySolver(std::int32_t referenceDate, std::int32_t spotDate, double spot, bool negativeRiskReversalSign,
              bool plainDelta, std::int32_t rateType, std::int32_t smileMethod, std::int32_t expiryDate,
              std::int32_t deliveryDate, double atmVol, double riskReversal25, double riskReversal10,
              double domesticRate, double foreignRate, std::int32_t deltaType, std::int32_t atmVolType,
              std::vector<std::int32_t> dayCounts);

    // Turns the held rates into continuous rates and derives the times, the rate differential and
    // the forward from them.
    void initializeRates(std::int32_t rateType);

    // The smile the flies are meant for, when it is not the generic one the record describes (the
    // owner's own form, wings and spline ends); the fit sets its trial flies on it, or on a copy
    // while someone else holds it.
    void UseTrialSurface(const boost::shared_ptr<VolatilitySurface>& surface);
    // The same for a surface laid out with the smile flies (fly25, fly10): a trial at exactly those
    // flies reads it as it stands instead of laying it out again.
    void UseTrialSurface(const boost::shared_ptr<VolatilitySurface>& surface, double fly25, double fly10);
    // The quoted market strangle butterflies; the strangle volatilities are ATM plus each.
    void SetMarketFlySpreads(double fly25, double fly10);
    // The fit's objective: for trial smile flies (25, 10), the market strangle premiums minus the
    // premiums of the same strikes on the trial smile, 25-delta first.
    std::vector<double> SolveTheoreticalFlySpreads(const std::vector<double>& parameters);
    // Fits the smile flies: (fly 25, fly 10, attempt 1 to 3, solver status, iterations, squared
    // residual norm). The last attempt's result comes back whatever its status.
    std::vector<double> Solve(const boost::shared_ptr<LevenbergMarquardtSettings>& settings =
                                  boost::shared_ptr<LevenbergMarquardtSettings>());
    // Solve, finished by damped Newton steps where the fit stopped short of repricing both market
    // strangles to kStrangleTolerance in volatility; a fit that still does not is an error naming
    // the expiry.
    std::vector<double> SolveAndCheck();
    static boost::shared_ptr<LevenbergMarquardtSettings> DefaultSettings();
    // Largest strangle mismatch, in volatility, that SolveAndCheck accepts.
    static constexpr double kStrangleTolerance = 1e-6;

    std::int32_t m_referenceDate = 0;
    std::int32_t m_spotDate = 0;
    double m_spot = 0.0;
    bool m_negativeRiskReversalSign = false;
    bool m_plainDelta = false;
    bool m_extrapolateTo5Delta = true;
    bool m_extrapolateTo2Delta = true;
    std::int32_t m_deltaType = 0;
    std::int32_t m_rateType = 2;
    std::int32_t m_smileMethod = 0;
    std::int32_t m_expiryInterpolation = 2;
    std::vector<std::int32_t> m_expiryDates;
    std::vector<std::int32_t> m_deliveryDates;
    std::vector<double> m_atmVols;
    std::vector<double> m_smileFly25;
    std::vector<double> m_smileFly10;
    std::vector<double> m_riskReversal25;
    std::vector<double> m_riskReversal10;
    std::vector<double> m_domesticRates;
    std::vector<double> m_foreignRates;
    std::vector<std::int32_t> m_deltaTypes;
    std::vector<std::int32_t> m_atmVolTypes;
    std::vector<std::int32_t> m_butterflySpreadTypes;
    std::vector<double> m_fly5;
    std::vector<double> m_fly2;
    std::vector<double> m_riskReversal5;
    std::vector<double> m_riskReversal2;
    std::vector<std::int32_t> m_dayCounts;
    boost::shared_ptr<VolatilitySurface> m_trialSurface;
    double m_marketStrangleVol10 = 0.0;
    double m_marketStrangleVol25 = 0.0;
    double m_marketFly10 = 0.0;
    double m_marketFly25 = 0.0;
    bool m_marketFliesSet = false;
    double m_forward = 0.0;
    double m_rateDifferential = 0.0;
    double m_expiryTime = 0.0;
    double m_deliveryTime = 0.0;

private:
    // The market strangle strikes and premiums, fixed once the market flies are known.
    void marketStrangles();
    bool m_stranglesReady = false;
    bool m_trialGiven = false;
    double m_callStrike25 = 0.0, m_putStrike25 = 0.0, m_callStrike10 = 0.0, m_putStrike10 = 0.0;
    double m_marketPremium25 = 0.0, m_marketPremium10 = 0.0;
    double m_marketVega25 = 0.0, m_marketVega10 = 0.0;
    // The objective's values at the point Solve returned.
    std::vector<double> m_solutionResiduals;
    // The smile flies (25, 10) the trial surface is laid out with; empty when not known. A trial at
    // the same flies (the fit's first point, or its final check at the point it last priced) then
    // gives the same smile without setting it up again.
    std::vector<double> m_trialFlies;
};

} // namespace kez
