#include "kez/fxvol/FlySolver.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "kez/core/Error.hpp"
#include "kez/fxvol/VolatilitySurface.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/math/ClosedForm.hpp"
#include "kez/math/InterpolationFunctions.hpp"
#include "kez/math/LevenbergMarquardt.hpp"
#include "kez/math/NormalDistribution.hpp"

namespace kez {

void checkParameters(std::int32_t referenceDate, std::int32_t spotDate) {
    if (referenceDate <= 0) throw "checkParameters: reference date must be a valid date";
    if (spotDate <= 0) throw "checkParameters: spot date must be a valid date";
    if (spotDate < referenceDate) throw "checkParameters: spot date is prior to the reference date";
}

namespace {
// Runs the date checks before any member is built from the arguments.
std::int32_t checkedReferenceDate(std::int32_t referenceDate, std::int32_t spotDate) {
    checkParameters(referenceDate, spotDate);
    return referenceDate;
}
} // namespace

FlySolver::FlySolver(std::int32_t referenceDate, std::int32_t spotDate, double spot, bool negativeRiskReversalSign,
                     bool plainDelta, std::int32_t rateType, std::int32_t smileMethod, std::int32_t expiryDate,
                     std::int32_t deliveryDate, double atmVol, double riskReversal25, double riskReversal10,
                     double domesticRate, double foreignRate, std::int32_t deltaType, std::int32_t atmVolType,
                     std::vector<std::int32_t> dayCounts)
    : m_referenceDate(checkedReferenceDate(referenceDate, spotDate)), m_spotDate(spotDate), m_spot(spot),
      m_negativeRiskReversalSign(negativeRiskReversalSign), m_plainDelta(plainDelta), m_extrapolateTo5Delta(true),
      m_extrapolateTo2Delta(true), m_deltaType(deltaType), m_smileMethod(smileMethod), m_expiryInterpolation(2),
      m_expiryDates{expiryDate}, m_deliveryDates{deliveryDate}, m_atmVols{atmVol}, m_riskReversal25{riskReversal25},
      m_riskReversal10{riskReversal10}, m_domesticRates{domesticRate}, m_foreignRates{foreignRate},
      m_deltaTypes{deltaType}, m_atmVolTypes{atmVolType}, m_butterflySpreadTypes{2}, m_dayCounts(std::move(dayCounts)) {
    initializeRates(rateType);
}

void FlySolver::initializeRates(std::int32_t rateType) {
    const std::int32_t expiry = m_expiryDates.at(0);
    const std::int32_t delivery = m_deliveryDates.at(0);
    double& domestic = m_domesticRates.at(0);
    double& foreign = m_foreignRates.at(0);

    // Day differences are taken in 64 bits: the expiry and delivery serials are not checked, and a
    // wrapped difference would pass for a long positive time.
    const std::int64_t expiryDays = static_cast<std::int64_t>(expiry) - m_referenceDate;
    const std::int64_t deliveryDays = static_cast<std::int64_t>(delivery) - m_spotDate;
    const double expiryTime = static_cast<double>(expiryDays) / 365.0;
    const double deliveryTime = static_cast<double>(deliveryDays) / 365.0;
    double newDomestic = domestic;
    double newForeign = foreign;
    if (rateType == 1) {
        if (m_dayCounts.empty()) throw "flySolver: day count convention is required for DEPOSIT RateType";
        // Any span below a day is taken as a millionth of a day, so a span beyond the int range on the
        // negative side converts alike.
        const int days = deliveryDays < std::numeric_limits<int>::min()
                             ? std::numeric_limits<int>::min()
                             : static_cast<int>(deliveryDays);
        newDomestic = toContinuousRate(domestic, days, m_dayCounts.at(0), 1);
        newForeign = toContinuousRate(foreign, days, m_dayCounts.at(1), 1);
    } else if (rateType == 3) {
        // A rate from a discount factor needs a positive time and a positive factor; otherwise the
        // quotient is an infinity or not a number that would flow into every trial surface.
        if (!(deliveryTime > 0.0))
            throw "flySolver: delivery date must be after the spot date for discount-factor RateType";
        if (!(domestic > 0.0) || !(foreign > 0.0))
            throw "flySolver: discount factors must be positive";
        newDomestic = -std::log(domestic) / deliveryTime;
        newForeign = -std::log(foreign) / deliveryTime;
    }

    // Everything is computed before anything is stored, so a refusal leaves the record as it was.
    m_expiryTime = expiryTime;
    m_deliveryTime = deliveryTime;
    domestic = newDomestic;
    foreign = newForeign;
    m_rateDifferential = domestic - foreign;
    m_forward = m_spot * std::exp(m_rateDifferential * m_deliveryTime);
    m_marketFliesSet = false;
    m_rateType = 2;
}

} // namespace kez

namespace kez {

void FlySolver::UseTrialSurface(const boost::shared_ptr<VolatilitySurface>& surface) {
    if (!surface) KEZ_FAIL("FlySolver: the trial smile is missing");
    if (surface->expiryDates().size() != 1 || surface->expiryDates().front() != m_expiryDates.at(0) ||
        surface->deliveryDates().front() != m_deliveryDates.at(0))
        KEZ_FAIL("FlySolver: the trial smile must hold the solver's one expiry ", m_expiryDates.at(0));
    m_trialSurface = surface;
    m_trialGiven = true;
    m_trialFlies.clear();
}

void FlySolver::UseTrialSurface(const boost::shared_ptr<VolatilitySurface>& surface, double fly25, double fly10) {
    UseTrialSurface(surface);
    m_trialFlies = {fly25, fly10};
}

void FlySolver::SetMarketFlySpreads(double fly25, double fly10) {
    m_marketFly25 = fly25;
    m_marketFly10 = fly10;
    m_marketStrangleVol25 = m_atmVols.at(0) + fly25;
    m_marketStrangleVol10 = m_atmVols.at(0) + fly10;
    m_marketFliesSet = true;
    m_stranglesReady = false;
}

namespace {
// Strike of a signed delta in the solver's convention: forward deltas are turned into spot ones
// first. Plain deltas invert in closed form, which agrees with the Newton search to its tolerance.
double strangleStrike(const FlySolver& s, bool call, double delta, double vol) {
    const double rf = s.m_foreignRates.at(0);
    const double rd = s.m_domesticRates.at(0);
    if (s.m_deltaType == 1) delta *= std::exp(-rf * s.m_deliveryTime);
    const double T = s.m_expiryTime;
    const double t = s.m_deliveryTime;
    if (s.m_plainDelta) {
        const double forwardDelta = std::fabs(delta) * std::exp(rf * t);
        const double sd = vol * std::sqrt(T);
        if (forwardDelta > 0.0 && forwardDelta < 1.0 && sd > 0.0) {
            double x = inverseNormalCdf(forwardDelta);
            for (int i = 0; i < 2 && std::isfinite(x); ++i) {
                const double e = normalCdf(x) - forwardDelta;
                const double u = e * 2.5066282746310002 * std::exp(x * x / 2.0);
                x -= u / (1.0 + x * u / 2.0);
            }
            const double K = s.m_forward * std::exp(sd * sd / 2.0 - (call ? 1.0 : -1.0) * sd * x);
            if (std::isfinite(K) && K > 0.0) return K;
        }
    }
    return BSVanilla::StrikeImpliedFromDelta(call ? 0 : 1, delta, vol, T, t, rf, rd, s.m_spot, s.m_forward,
                                             s.m_forward, s.m_plainDelta, false);
}
// Generalized Black-Scholes values of a call and a put (the arithmetic of BlackScholesCall and
// BlackScholesPut, with the discounting and the forward worked out once per fit).
struct StranglePricer {
    StranglePricer(double S, double r, double b, double T, double T2)
        : forwardFactor(S * std::exp((b - r) * T2)), discount(std::exp(-r * T2)), forward(S * std::exp(b * T2)),
          sqrtT(std::sqrt(T)), expired(T < 1e-10), spot(S) {}
    double option(double K, double sigma, double phi) const {
        if (expired) return std::max(phi * (spot - K), 0.0);
        const double vol = sigma > 1e-10 || std::isnan(sigma) ? sigma : 1e-10;
        const double sd = vol * sqrtT;
        const double d1 = std::log(forward / K) / sd + sd / 2.0;
        return phi * (forwardFactor * normalCdf(phi * d1) - K * discount * normalCdf(phi * (d1 - sd)));
    }
    double strangle(double callStrike, double callVol, double putStrike, double putVol) const {
        return option(callStrike, callVol, 1.0) + option(putStrike, putVol, -1.0);
    }
    double forwardFactor, discount, forward, sqrtT;
    bool expired;
    double spot;
};

} // namespace

void FlySolver::marketStrangles() {
    const double rd = m_domesticRates.at(0);
    const double T = m_expiryTime;
    const double t = m_deliveryTime;
    m_callStrike25 = strangleStrike(*this, true, 0.25, m_marketStrangleVol25);
    m_putStrike25 = strangleStrike(*this, false, -0.25, m_marketStrangleVol25);
    m_callStrike10 = strangleStrike(*this, true, 0.10, m_marketStrangleVol10);
    m_putStrike10 = strangleStrike(*this, false, -0.10, m_marketStrangleVol10);
    const double b = m_rateDifferential;
    const StranglePricer pricer(m_spot, rd, b, T, t);
    m_marketPremium25 = pricer.strangle(m_callStrike25, m_marketStrangleVol25, m_putStrike25, m_marketStrangleVol25);
    m_marketPremium10 = pricer.strangle(m_callStrike10, m_marketStrangleVol10, m_putStrike10, m_marketStrangleVol10);
    m_marketVega25 = GeneralizedBlackScholesVega(m_spot, m_callStrike25, rd, b, m_marketStrangleVol25, T, t) +
                     GeneralizedBlackScholesVega(m_spot, m_putStrike25, rd, b, m_marketStrangleVol25, T, t);
    m_marketVega10 = GeneralizedBlackScholesVega(m_spot, m_callStrike10, rd, b, m_marketStrangleVol10, T, t) +
                     GeneralizedBlackScholesVega(m_spot, m_putStrike10, rd, b, m_marketStrangleVol10, T, t);
    m_stranglesReady = true;
}

std::vector<double> FlySolver::SolveTheoreticalFlySpreads(const std::vector<double>& parameters) {
    if (!m_marketFliesSet) throw "SolveTheoreticalFlySpreads: Market Fly Spreads are not set";
    m_smileFly25.assign(1, parameters.at(0));
    m_smileFly10.assign(1, parameters.at(1));
    // The trial engine is set up again in place while no one else holds it; the first trial, or
    // one whose engine was handed out, builds a new one.
    if (m_trialGiven && m_trialSurface.use_count() != 1)
        m_trialSurface = boost::shared_ptr<VolatilitySurface>(new VolatilitySurface(*m_trialSurface));
    const bool laidOut = m_trialSurface && m_trialSurface.use_count() == 1 && m_trialFlies.size() == 2 &&
                         m_trialFlies[0] == parameters[0] && m_trialFlies[1] == parameters[1];
    if (!laidOut) {
        m_trialFlies.clear(); // a set-up that throws leaves the surface in no known state
        if (m_trialSurface && m_trialSurface.use_count() == 1)
            m_trialSurface->SetSmileFlies(m_smileFly25, m_smileFly10);
        else
            m_trialSurface = boost::shared_ptr<VolatilitySurface>(new VolatilitySurface(
                m_referenceDate, m_spotDate, m_spot, m_negativeRiskReversalSign, m_plainDelta, m_extrapolateTo5Delta,
                m_extrapolateTo2Delta, m_rateType, m_smileMethod, m_expiryInterpolation, m_expiryDates, m_deliveryDates,
                m_atmVols, m_smileFly25, m_smileFly10, m_riskReversal25, m_riskReversal10, m_domesticRates,
                m_foreignRates, m_deltaTypes, m_atmVolTypes, m_butterflySpreadTypes, m_fly5, m_fly2, m_riskReversal5,
                m_riskReversal2, m_dayCounts));
        m_trialFlies = {parameters[0], parameters[1]};
    }
    if (!m_stranglesReady) marketStrangles();
    const VolatilitySurface& smile = *m_trialSurface;
    const std::int32_t expiry = m_expiryDates.at(0);
    const std::int32_t delivery = m_deliveryDates.at(0);
    const StranglePricer pricer(m_spot, m_domesticRates.at(0), m_rateDifferential, m_expiryTime, m_deliveryTime);
    const auto smilePremium = [&](double callStrike, double putStrike) {
        return pricer.strangle(callStrike, smile.VolatilityFromStrike(expiry, delivery, callStrike, 2), putStrike,
                               smile.VolatilityFromStrike(expiry, delivery, putStrike, 2));
    };
    return {m_marketPremium25 - smilePremium(m_callStrike25, m_putStrike25),
            m_marketPremium10 - smilePremium(m_callStrike10, m_putStrike10)};
}

boost::shared_ptr<LevenbergMarquardtSettings> FlySolver::DefaultSettings() {
    boost::shared_ptr<LevenbergMarquardtSettings> settings(new LevenbergMarquardtSettings());
    settings->m_gradientTolerance = 0.00001;
    settings->m_stepTolerance = 0.00001;
    settings->m_initialDamping = 2.0;
    settings->m_maxIterations = 100;
    settings->m_minimumParameters = {-1000.0};
    return settings;
}

std::vector<double> FlySolver::Solve(const boost::shared_ptr<LevenbergMarquardtSettings>& settings) {
    const auto start = [](double fly) { return std::fabs(fly) < 3e-12 ? 3e-12 : fly; };
    const std::vector<double> guess{start(m_marketFly25), start(m_marketFly10)};
    LevenbergMarquardt<FlySolver, double, double, double> lm({0.0, 0.0}, *this, &FlySolver::SolveTheoreticalFlySpreads,
                                                             settings ? settings : DefaultSettings());
    const auto result = [this, &lm](const std::vector<double>& x, double attempt) {
        m_solutionResiduals = lm.m_modelValues;
        return std::vector<double>{x.at(0), x.at(1), attempt, static_cast<double>(lm.m_status),
                                   static_cast<double>(lm.m_iterations), lm.m_squaredResidualNorm};
    };
    std::vector<double> x = lm.lmFiniteDiffSolveAlt(guess);
    if (lm.m_status == 2) return result(x, 1.0);
    x = lm.lmBroydenSolve(guess, true);
    if (lm.m_status == 2) return result(x, 2.0);
    x = lm.lmBroydenSolve(guess, false);
    return result(x, 3.0);
}

std::vector<double> FlySolver::SolveAndCheck() {
    std::vector<double> solution = Solve();
    std::vector<double> x{solution.at(0), solution.at(1)};
    if (!std::isfinite(x[0]) || !std::isfinite(x[1]))
        KEZ_FAIL("FlySolver: the fly fit ended without a finite point (25-delta ", x[0], ", 10-delta ", x[1], ")");
    // Mismatches in volatility terms: premium residuals over the strangles' vegas, so that one
    // tolerance serves short and long expiries alike.
    const auto errors = [this](const std::vector<double>& r) {
        return std::vector<double>{r.at(0) / m_marketVega25, r.at(1) / m_marketVega10};
    };
    const auto size = [](const std::vector<double>& e) { return std::max(std::fabs(e[0]), std::fabs(e[1])); };
    // The fit records the residuals at the point it returns.
    std::vector<double> e = errors(m_solutionResiduals.size() == 2 ? m_solutionResiduals
                                                                    : SolveTheoreticalFlySpreads(x));
    // The fit stops on a gradient or step test whose scale follows the premiums, which on small
    // premiums can leave it at its start; a few damped Newton steps on the two equations finish it
    // there. A fit within the tolerance is kept as it is.
    const double target = size(e) <= kStrangleTolerance ? kStrangleTolerance : kStrangleTolerance / 1000.0;
    // Where the fit stopped short of a root the two equations are often nearly dependent, and a full
    // Newton step runs off to flies whose wing pillars have negative volatilities: steps are capped
    // and only trials whose 25- and 10-delta pillars stay positive are priced.
    const double atm = m_atmVols.at(0);
    const double maxStep = 0.25 * atm;
    const auto pillarsPositive = [this, atm](const std::vector<double>& flies) {
        return atm + flies[0] - std::fabs(m_riskReversal25.at(0)) / 2.0 > 0.0 &&
               atm + flies[1] - std::fabs(m_riskReversal10.at(0)) / 2.0 > 0.0;
    };
    for (int iteration = 0; iteration < 20 && !(size(e) <= target); ++iteration) {
        constexpr double bump = 1e-6;
        double J[2][2];
        for (int j = 0; j < 2; ++j) {
            std::vector<double> shifted = x;
            shifted[j] += bump;
            const std::vector<double> es = errors(SolveTheoreticalFlySpreads(shifted));
            J[0][j] = (es[0] - e[0]) / bump;
            J[1][j] = (es[1] - e[1]) / bump;
        }
        const double det = J[0][0] * J[1][1] - J[0][1] * J[1][0];
        if (!(std::fabs(det) > 0.0) || !std::isfinite(det)) break;
        const double dx0 = -(J[1][1] * e[0] - J[0][1] * e[1]) / det;
        const double dx1 = -(-J[1][0] * e[0] + J[0][0] * e[1]) / det;
        const double longest = std::max(std::fabs(dx0), std::fabs(dx1));
        if (!std::isfinite(longest)) break;
        const double cap = longest > maxStep ? maxStep / longest : 1.0;
        bool improved = false;
        for (double lambda = cap; lambda > 1e-3 * cap; lambda *= 0.5) {
            const std::vector<double> trial{x[0] + lambda * dx0, x[1] + lambda * dx1};
            if (!pillarsPositive(trial)) continue;
            const std::vector<double> et = errors(SolveTheoreticalFlySpreads(trial));
            if (size(et) < size(e)) {
                x = trial;
                e = et;
                improved = true;
                break;
            }
        }
        if (!improved) break;
    }
    const bool tenWorse = std::fabs(e[1]) > std::fabs(e[0]) || std::isnan(e[1]);
    if (!(size(e) <= kStrangleTolerance))
        KEZ_FAIL("FlySolver: the smile flies of expiry ", m_expiryDates.at(0), " do not reprice the ",
                 tenWorse ? "10" : "25", "-delta market strangle (market fly ", tenWorse ? m_marketFly10 : m_marketFly25,
                 "); volatility errors ", e[0], " (25-delta) and ", e[1], " (10-delta)");
    // A smile that falls to zero at a strangle strike prices that option at its intrinsic value: the
    // equations can then be met by a smile that is no smile (the other option carries the whole
    // premium), which the surface would not even read back alike on a longer grid. Such a fit is no fit.
    SolveTheoreticalFlySpreads(x);
    const std::int32_t expiry = m_expiryDates.at(0);
    const std::int32_t delivery = m_deliveryDates.at(0);
    const struct {
        double strike;
        const char* name;
        double fly;
    } legs[] = {{m_putStrike25, "25-delta put", m_marketFly25}, {m_callStrike25, "25-delta call", m_marketFly25},
                {m_putStrike10, "10-delta put", m_marketFly10}, {m_callStrike10, "10-delta call", m_marketFly10}};
    for (const auto& leg : legs) {
        const double vol = m_trialSurface->VolatilityFromStrike(expiry, delivery, leg.strike, 2);
        if (!(vol > 0.0))
            KEZ_FAIL("FlySolver: the smile flies of expiry ", expiry, " do not reprice the ",
                     leg.name[0] == '1' ? "10" : "25", "-delta market strangle (market fly ", leg.fly,
                     ") on a positive smile: its volatility at the ", leg.name, " strike ", leg.strike, " is ", vol);
    }
    solution[0] = x[0];
    solution[1] = x[1];
    return solution;
}

} // namespace kez
