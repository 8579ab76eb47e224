#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/swaps/RateConvention.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {

// One smile of the cube: an interpolated smile (type 1, strikes as nodes and volatilities as
// values) or a SABR smile (type 2, the interpolation empty). The SABR parameters (F, T, α, ρ, ν,
// β) describe volatilities as fractions (0.2 is 20 %): the cube fits them to its quotes divided
// by 100 and scales what they give back to the quote scale.
class SmileCurve : public Interpolation<double, double, double> {
public:
    SmileCurve() = default;
    SmileCurve(const std::vector<double>& strikes, const std::vector<double>& vols);
    explicit SmileCurve(std::vector<double> sabrParameters);
    SmileCurve(const SmileCurve&) = default;
    SmileCurve& operator=(const SmileCurve&) = default;
    ~SmileCurve() override;

    std::vector<double> m_sabrParameters;
    std::int32_t m_curveType = 1;
    // The SABR fit's report: the largest miss at a fitted quote (on the quote scale), and the
    // quoted strikes at or below zero that it left out (the lognormal smile has no value there),
    // with a note naming them; empty when none was.
    double m_fitError = 0.0;
    std::vector<double> m_skippedStrikes;
    std::string m_note;
};

// Volatilities of European swaptions by option expiry, swap tenor and strike: an at-the-money
// grid, and smiles by strike spread from the at-the-money strike (the par rate of the forward
// swap), moved in parallel onto the at-the-money grid and read linearly or through a SABR fit.
// Volatilities are on the scale of the quotes (percent when quoted in percent). Every input is
// copied at construction and nothing changes afterwards, so one cube serves any number of
// threads.
class SwaptionCube {
public:
    enum StrikeInterpType : std::int32_t { LINEAR = 0, SABR = 1 };
    using Grid = std::vector<std::vector<double>>;
    using Cube = std::vector<std::vector<std::vector<double>>>;

    // Smile labels are "<expiry><separator><tenor>" ("1Y X 5Y", "1Yx5Y", "1Y-5Y", "1Y/5Y", "1Y 5Y",
    // ...), one row of smileVols per label and one value per spread (basis points); a missing
    // quote is NaN. The eight calibration settings take no part: the strike fit has fixed ones.
    SwaptionCube(const Date& referenceDate, const std::vector<std::string>& smileLabels,
                 const std::vector<double>& strikeSpreads, const Grid& smileVols,
                 const std::vector<std::string>& atmExpiries, const std::vector<std::string>& atmTenors,
                 const Grid& atmVols, bool useSpread, int strikeInterpType, int tenorInterpolation,
                 const DayCounter& dayCounter, const Calendar& calendar, int fixedFrequency, int resetFrequency,
                 int floatFrequency, const YieldCurve& curve, int calibrationMethod = 0, double initialAlpha = 0.01,
                 double tolerance = 0.0001, int maxIterations = 200, int fixBeta = 0, int penalty = 100,
                 double alphaLower = 0.001, double alphaUpper = 0.03, bool relativeSmile = false);
    // The at-the-money swaps follow the convention and price on the three curves.
    SwaptionCube(const Date& referenceDate, const std::vector<std::string>& smileLabels,
                 const std::vector<double>& strikeSpreads, const Grid& smileVols,
                 const std::vector<std::string>& atmExpiries, const std::vector<std::string>& atmTenors,
                 const Grid& atmVols, bool useSpread, int strikeInterpType, int tenorInterpolation,
                 const RateConvention& rateConvention, const Calendar& calendar, const YieldCurve& fixedDiscountCurve,
                 const YieldCurve& floatEstimationCurve, const YieldCurve& floatDiscountCurve,
                 bool relativeSmile = false);

    double atmStrike(const Date& expiry, const Date& maturity) const;
    double atmStrike(const Date& expiry, const Period& tenor) const;
    double atmVol(const Date& expiry, const Date& maturity) const;
    double atmVol(const Date& expiry, const Period& tenor) const;
    double getVol(double strike, const Date& expiry, const Date& maturity) const;
    double getVol(double strike, const Date& expiry, const Period& tenor) const;
    SmileCurve getSmileCurve(const Date& expiry, const Period& tenor) const;
    Cube volCube(const std::vector<Period>& expiries, const std::vector<Period>& tenors,
                 const std::vector<double>& spreads) const;
    // Eleven expiries 1M to 8Y ("2Y" twice), ten tenors 1M to 12Y, spreads -200 to 200 by 25.
    Cube volCube() const;

    // Working operations, on expiry and tenor times in years.
    double atmVolAtTimes(double expiryTime, double tenorTime) const;
    double getVol(double strike, double expiryTime, double tenorTime, double forward) const;
    // Fills the cells equal to `missing` along rows and columns (Interpolation codes for the
    // method and the first pass's extrapolation).
    static Grid fillgrid(const std::vector<double>& x, const std::vector<double>& y, const Grid& grid,
                         double missing, int firstPassExtrapolation, int method = 2);
    static int countSparseCells(const Grid& rows, int threshold, double value);
    static Grid transpose(const Grid& matrix);

    const std::vector<double>& StrikeSpreads() const { return m_strikeSpreads; }
    const std::vector<double>& AtmExpiryTimes() const { return m_atmExpiryTimes; }
    const std::vector<double>& AtmTenorTimes() const { return m_atmTenorTimes; }
    const Grid& AtmVols() const { return m_atmVols; }
    const std::vector<double>& SmileExpiryTimes() const { return m_smileExpiryTimes; }
    const std::vector<double>& SmileTenorTimes() const { return m_smileTenorTimes; }
    const std::vector<Grid>& SmileVols() const { return m_smileVols; }
    int StrikeInterpolation() const { return m_strikeInterpType; }

private:
    Date m_referenceDate;
    std::vector<double> m_strikeSpreads;
    bool m_useSpread = true;
    std::vector<double> m_atmExpiryTimes;
    std::vector<double> m_atmTenorTimes;
    Grid m_atmVols;
    std::vector<double> m_smileExpiryTimes;
    std::vector<double> m_smileTenorTimes;
    std::vector<Grid> m_smileVols;
    std::int32_t m_tenorInterpolation = 2;
    std::int32_t m_strikeInterpType = LINEAR;
    DayCounter m_dayCounter;
    Calendar m_calendar;
    std::int32_t m_fixedFrequency = 0;
    std::int32_t m_resetFrequency = 0;
    std::int32_t m_floatFrequency = 0;
    boost::shared_ptr<YieldCurve> m_curve;
    boost::shared_ptr<YieldCurve> m_fixedDiscountCurve;
    boost::shared_ptr<YieldCurve> m_floatEstimationCurve;
    boost::shared_ptr<YieldCurve> m_floatDiscountCurve;
    std::int32_t m_swapStartLag = 2;
    boost::shared_ptr<RateConvention> m_rateConvention;
    bool m_relativeSmile = false;

    // Grids built once: the at-the-money grid, and each spread's smile grid with its zero quotes
    // filled (empty when that filling fails, so that every query raises its failure).
    Interpolation<double, double, double> m_atmGrid;
    std::vector<Interpolation<double, double, double>> m_smileGrids;
    std::size_t m_lastZeroSpread = 0;

    Date swapStart(const Date& expiry) const;
    double atmStrikeFrom(const Date& expiry, const Date& start, const Date& maturity) const;
    double yearFraction(const Date& from, const Date& to) const;
    // The smile's strikes and volatilities at (t, u) for forward F.
    void smileAt(double t, double u, double F, std::vector<double>& strikes, std::vector<double>& vols) const;
    SmileCurve smileCurveAt(double t, double u, double F) const;
    struct SabrFit {
        double alpha = 0.0, rho = 0.0, nu = 0.0;
        double worstError = 0.0; // on the quote scale
        std::vector<double> skippedStrikes;
        std::string note;
    };
    // Fits β = 0.5 SABR to the smile at (t, u) and checks that it gives back every quote it fitted;
    // raises naming the point when it cannot.
    SabrFit fitSabr(const std::vector<double>& strikes, const std::vector<double>& vols, double F, double t,
                    double u) const;
    double sabrVolAt(double strike, double F, double t, double u, const SabrFit& fit) const;
};

} // namespace kez
