// The printed reports of the Black-Derman-Toy model. Their layouts are fixed texts that users
// compare by eye and by script, so every format stays as it is; each report is flushed whole.

#include <cmath>
#include <cstdio>

#include "kez/rateoptions/BDT.hpp"

namespace kez {

// The inputs are printed as stored, already in percent, so nothing here is multiplied by 100 as
// the fitted fractions are in the other reports. In option mode the strike comes from
// m_currentStrike and the time from the first exercise, so there must be at least one exercise
// time.
void BDT::printInputData() const {
    const bool method0 = m_volatilityMethod == 0;
    std::printf("%20s I n p u t    D a t a\n", "");
    std::printf("\n%20s A. Bond Particulars\n", "");
    // Whole years and the remaining days of a 365-day year.
    int years = static_cast<int>(std::floor(m_bondMaturity));
    int days = static_cast<int>(std::lround((m_bondMaturity - years) * 365.0));
    // Rounding the fraction can give a full 365 days, which is carried into the years. A maturity
    // of 4.9995 gives 4 years and 364.8 days, rounded to 365, and is printed as 5 years 0 days;
    // 2.5 gives 2 years 183 days.
    if (days >= 365) {
        ++years;
        days -= 365;
    }
    std::printf("%-30s %d years %d days\n", "Bond Maturity", years, days);
    std::printf("%-30s %10.4f%%\n", "Coupon Rate ", m_couponRate);
    std::printf("%-30s %10d\n", "Coupon Frequency ", m_couponFrequency);
    std::printf("%-30s %10.2f\n", "Redemption Value", m_redemptionValue);
    std::printf("\n%20s B. Yield Curve\n", "");
    std::printf("%-30s %10.4f%%\n", "Short Rate", m_shortRate);
    std::printf("%-30s %10.4f%%\n", "Short Rate Volatility", m_shortRateVolatility);
    // The second heading row starts with a space and an empty 40-wide field, which together span
    // the label and the Maturity column, so the (Par Bond) and (Zero) tags stand under Yield and
    // Volatility. Method 0 has no volatility column and leaves its headings blank.
    std::printf("%-30s %10s %10s %10s\n %40s %10s %10s\n", method0 ? "Yield Curve" : "Yield/Volatility Curve",
                "Maturity", "Yield", method0 ? "" : "Volatility", "", m_parYields ? "(Par Bond)" : "(Zero)",
                m_volatilityMethod == 2 ? "(Par Bond)" : method0 ? "" : "(Zero)");
    for (std::size_t p = 0; p < m_yieldTimes.size(); ++p) {
        if (method0) std::printf("%30s %10.2f %9.2f%%\n", "", m_yieldTimes[p], m_yields[p]);
        else std::printf("%30s %10.2f %9.2f%% %9.2f%%\n", "", m_yieldTimes[p], m_yields[p], m_volatilities[p]);
    }
    std::printf("%-30s %10.4f%%\n", "Minimum Local Volatility", m_minimumLocalVolatility);
    std::printf("%-30s %10.4f\n", "Weightage (Yield v. Volatility)", m_weightage);
    std::printf("%-30s %10.4f%%\n", "Spread above Yield Curve", m_spreadAboveYieldCurve);
    if (!m_embeddedOptions) {
        std::printf("\n%20sC. Option Particulars\n", "");
        std::printf("%-30s %10s\n", "Option Type", m_optionType == 0 ? "Put" : "Call");
        std::printf("%-30s %10.4f\n", "Exercise Price", m_currentStrike);
        std::printf("%-30s %10.4f\n", "Expires at Time", m_exerciseTimes[0]);
        std::printf("%-30s %10.4f\n", "Exercise at or after Time", m_exerciseTimes[0]);
    }
    std::printf("\n%20s D. Computation and Outputs\n", "");
    std::printf("%-30s %10d\n", "No of Lattice Points", m_requestedLatticePoints);
    // The step count in use differs from the request when a request below 2 was raised or when the
    // fit added steps; both numbers are then shown.
    if (m_latticePoints != m_requestedLatticePoints)
        std::printf("%-30s %10d\n", "No of Lattice Points Changed to ", m_latticePoints);
    std::printf("Outputs:\n");
    // The labels are indexed by the Output values, so their order must follow the enum. The null
    // entry belongs to Silence and is not reached, because the loop starts at Data.
    static const char* const labels[7] = {nullptr,
                                          "Data. ",
                                          "Yield Curve. ",
                                          "LatticePointWise Yield Curve. ",
                                          "Detailed Yield/Volatility Diagnostics ",
                                          "Lattice. ",
                                          "Results. "};
    for (int i = Data; i <= Results; ++i)
        if (m_outputs[i]) std::printf("%5s%s\n", "", labels[i]);
    if (m_embeddedOptions) {
        std::printf("\n%20s E. Embedded Option Particulars\n", "");
        std::printf("%-30s %10d\n", "No. of call options to issuer", 0);
        std::printf("%-30s %10d\n", "No. of put options to investor", 0);
        std::printf("%-30s %s\n", "Option Adjusted Spread", "Not Required");
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Each row's par yield is rebuilt from the half-year zero curve. Its volatility comes from pricing
// the par bond twice, on a lower and a higher zero curve, and measuring how far the two par yields
// lie apart.
void BDT::printYieldCurve() const {
    const bool method0 = m_volatilityMethod == 0;
    std::printf("%20s Y i  e l d   C u r v e\n\n", "");
    if (method0) std::printf("%10s %10s %10s\n", "Maturity", "ZeroYield", "ParYield");
    else std::printf("%10s %10s %10s %10s %10s\n", "Maturity", "ZeroYield", "ZeroVolat", "ParYield", "ParVolat");
    // One row is printed per half year, rounded up to cover the maturity, and at least one. A bond
    // of 4.3 years gives ceil(8.6) = 9 rows, the last at 4.50, so the half-year vectors must hold
    // that many entries.
    const int rows = std::max(1, static_cast<int>(std::ceil(2.0 * m_bondMaturity)));
    const double root52 = std::sqrt(52.0);
    double sum = 0.0, sumDown = 0.0, sumUp = 0.0;
    for (int n = 1; n <= rows; ++n) {
        const double z = m_halfYearYields[n - 1], sigma = m_halfYearVols[n - 1];
        const double D = std::pow(1.0 + z / 2.0, -n);
        // The running sum must include this row's factor before the par yield is taken, since a
        // par bond pays par/2 at each date up to n and 1 at the end: par/2 * sum + D = 1. On a
        // flat 6% curve, row 2 has D = 0.9426 and sum = 1.9135, which gives 6% again.
        sum += D;
        const double par = 2.0 * (1.0 - D) / sum;
        if (method0) {
            std::printf("%10.2f %9.2f%% %9.2f%%\n", n * 0.5, 100.0 * z, 100.0 * par);
            continue;
        }
        // The two shifted yields keep z as their mean and e as their ratio. With z = 5% and e =
        // 1.04 they are about 4.902% and 5.098%; with zero volatility both equal z.
        const double e = std::exp(2.0 * sigma / root52);
        const double zDown = 2.0 * z / (1.0 + e), zUp = e * zDown;
        const double dDown = std::pow(1.0 + zDown / 2.0, -n), dUp = std::pow(1.0 + zUp / 2.0, -n);
        sumDown += dDown;
        sumUp += dUp;
        const double parDown = 2.0 * (1.0 - dDown) / sumDown, parUp = 2.0 * (1.0 - dUp) / sumUp;
        // This inverts the step that made e: the log of the up/down ratio is 2 * vol / root52, so
        // multiplying by root52 / 2 returns an annual volatility.
        const double parVol = 0.5 * root52 * std::log(parUp / parDown);
        std::printf("%10.2f %9.2f%% %9.2f%% %9.2f%% %9.2f%%\n", n * 0.5, 100.0 * z, 100.0 * sigma, 100.0 * par,
                    100.0 * parVol);
    }
    std::printf("\n");
    std::fflush(stdout);
}

// The error sums are fractions gathered over the lattice steps, so dividing by the step count
// gives the mean. The step count is at least 2, so the division is defined.
void BDT::printFitSummary() const {
    const int n = m_latticePoints;
    std::printf("%sMean Absolute Error: Yield = %.3f%%. Volatility = %.3f%%\nMax  Absolute Error: Yield = %.3f%%. "
                "Volatility = %.3f%%\n\n",
                m_fitNotPerfect ? "Yield/volatility curve could not be perfectly matched\n"
                                : "Yield/volatility curve matched satisfactorily\n",
                100.0 * m_sumYieldError / n, 100.0 * m_sumVolError / n, 100.0 * m_maxYieldError,
                100.0 * m_maxVolError);
    std::fflush(stdout);
}

// This reads the fitted yields and volatilities, which replace the targets during the fit, so it
// must run after the fit.
void BDT::printLatticeYieldCurve() const {
    std::printf("%20s Lattice-point-wise Yield Curve\n\n", "");
    std::printf("%10s %10s %10s %10s %10s\n", "Maturity", "ZeroYield", "FwdRate", "ZeroVolat", "LocalVolat");
    double previous = 1.0;
    for (int i = 0; i < m_latticePoints; ++i) {
        const double y = m_targetYields[i];
        const double D = std::pow(1.0 + y * m_dt, -(i + 1));
        // The forward rate is the simple rate over one step implied by two neighbouring discount
        // factors. With dt = 0.5 and yields of 5% then 6%, the first row gives 5% and the second
        // (1.0609 / 1.025 - 1) / 0.5 = 7.00%. The local volatility undoes a node ratio of exp(2 *
        // vol * sqrt(dt)): a ratio of 1.2214 at dt = 0.25 gives 20%.
        std::printf("%10.2f %9.2f%% %9.2f%% %9.2f%% %9.2f%%\n", (i + 1) * m_dt, 100.0 * y,
                    100.0 * (previous / D - 1.0) / m_dt, 100.0 * m_targetVols[i],
                    100.0 * std::log(m_ratios[i]) / (2.0 * m_sqrtDt));
        previous = D;
    }
    std::printf("\n");
    std::fflush(stdout);
}

// Step s has s + 1 nodes, so each array passed in must hold at least that many entries. Only the
// legend depends on the mode; the third column is whatever the rollback put in the option row.
void BDT::printLatticeStep(int s, const double* rates, const double* bond, const double* option,
                           const char* marks) const {
    std::printf(m_embeddedOptions ? "Step = %d (Time = %.3f). Legend: \n[Rate, Straight, Bond]\n"
                                  : "Step = %d (Time = %.3f). Legend: \n[Rate, Bond, Option]\n",
                s, s * m_dt);
    for (int j = 0; j <= s; ++j) {
        std::printf("[%.2f%%, %.4G, %.4G]%c \n", 100.0 * rates[j], bond[j], option[j], marks[j]);
        // Each node already ends its own line, so this adds a blank line after every fourth node
        // and after the last. At s = 5 the breaks follow nodes 3 and 5.
        if (j % 4 == 3 || j == s) std::printf("\n");
    }
}

// z.count decides which estimates can be shown: one step gives the first delta and duration, two
// give the second pair, gamma and theta, and four give a second theta over a longer span. Rows
// with an empty label continue the quantity above them.
void BDT::printValuation() const {
    const Sensitivities& z = m_sens;
    const bool embedded = m_embeddedOptions;
    const double V = z.value, dt = m_dt, t0 = 0.0;
    std::printf("%10s V a l u a t i o n \n\n", "");
    std::printf("%-30s = %9.4f%%\n", "Option Adjusted Spread", 100.0 * m_spreadAbove);
    if (embedded) {
        std::printf("%-30s = %10.4f\n", "Bond Value with Calls/Puts", V);
        std::printf("%-30s = %10.4f\n", "Value of Straight Bond", z.straight);
    } else {
        std::printf("%-30s = %10.4f\n", "Option Value", V);
    }
    if (z.count >= 1 && !embedded)
        std::printf("%-30s = %10.4f(time %.6G to time %.6G)\n", "Delta", z.delta, t0, t0 + dt);
    if (z.count >= 2 && !embedded)
        std::printf("%-30s = %10.4f(time %.6G to time %.6G)\n", "", z.delta2, t0, t0 + 2.0 * dt);
    if (z.count >= 1)
        std::printf("%-30s = %10.4f(using time %.6G to time %.6G)\n", "Stochastic Duration", z.duration, t0, t0 + dt);
    if (z.count >= 2)
        std::printf("%-30s = %10.4f(using time %.6G to time %.6G)\n", "", z.duration2, t0, t0 + 2.0 * dt);
    if (z.count >= 2) {
        if (!embedded) std::printf("%-30s = %10.4f(time %.6G to time %.6G)\n", "Gamma", z.gamma, t0, t0 + 2.0 * dt);
        std::printf("%-30s = %10.4f(%.2f%%)\n%-30s   (using time %.6G to time %.6G)\n", "Theta", z.theta,
                    100.0 * z.theta / V, "", t0, t0 + 2.0 * dt);
    }
    if (z.count >= 4)
        std::printf("%-30s = %10.4f(%.2f%%)\n%-30s   (using time %.6G to time %.6G)\n", "Theta", z.theta2,
                    100.0 * z.theta2 / V, "", t0, t0 + 4.0 * dt);
    if (z.count < 2) {
        if (embedded) std::printf("%s.  %s%sGamma and Theta not estimated\n", "No embedded options",
                                  "Stochastic Duration, ", "");
        else if (z.count < 1) std::printf("%s.  %s%sGamma and Theta not estimated\n", "Lattice too coarse",
                                          "Stochastic Duration, ", "Delta, ");
        else std::printf("%s.  %s%sGamma and Theta not estimated\n", "Lattice too coarse", "", "");
    }
    std::fflush(stdout);
}

} // namespace kez
