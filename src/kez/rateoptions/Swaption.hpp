#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/PriceableObject.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/Date.hpp"

namespace kez {

class PV01_Set;
class SwaptionCube;

// Where a swaption reads its smile volatility: a named rate-volatility surface at a swap tenor
// ("5Y"), an option expiry ("YYYY-MM-DD") and a strike, given as a spread from the forward when
// `relative` is set. Volatilities are numbers (0.2 is 20 %). An unknown surface name raises
// "Error: vol surface not found in current collecton"; a tenor or expiry the surface cannot place
// raises "Error: swap tenor and/or option expiry not valid".
class SwaptionVolSurface {
public:
    virtual ~SwaptionVolSurface();
    virtual double GetSmileVolatility(const std::string& surfaceName, const std::string& swapTenor,
                                      const std::string& optionExpiry, std::vector<double>& output, double strike,
                                      int relative, const std::string& interpolation, const std::string& optionType,
                                      const std::string& quoteSide, int flag1, int flag2, int flag3,
                                      const std::string& text) const = 0;
};

// A swaption cube seen as a surface under one name: a relative strike is a spread from the cube's
// own at-the-money strike, and the cube's quotes are multiplied by `scale` (0.01 for quotes in
// percent).
class SwaptionCubeVolSurface : public SwaptionVolSurface {
public:
    SwaptionCubeVolSurface(const std::string& name, boost::shared_ptr<const SwaptionCube> cube, double scale = 0.01);
    double GetSmileVolatility(const std::string& surfaceName, const std::string& swapTenor,
                              const std::string& optionExpiry, std::vector<double>& output, double strike,
                              int relative, const std::string& interpolation, const std::string& optionType,
                              const std::string& quoteSide, int flag1, int flag2, int flag3,
                              const std::string& text) const override;

private:
    std::string m_name;
    boost::shared_ptr<const SwaptionCube> m_cube;
    double m_scale;
};

// A European option to enter a fixed-against-floating swap, valued by Black-76 on the forward swap
// rate times the fixed leg's annuity, both read from the curves it is given: (fixed estimation,
// fixed discount, floating estimation, floating discount), the fixed discount curve giving the
// annuity. The indicator s is -1 for the payer (a call on the swap rate) and 1 for the receiver;
// NPV and every sensitivity are the holder's, N times the option's price differences (a bought
// option has N > 0, a sold one N < 0), and need s to be -1 or 1.
// One swaption serves one thread at a time: the volatility operations shift its volatility
// during the call.
class Black76Swaption : public PriceableObject {
public:
    using Surface = boost::shared_ptr<const SwaptionVolSurface>;

    Black76Swaption();
    // A NaN strike takes the swap's fixed rate; an empty curve (no pillars) takes the swap's own.
    Black76Swaption(const VanillaSwap& swap, const Date& expiryDate, double volatility, const Date& settlementDate,
                    int unused, int payReceive, double strike, int curveOption, double notional,
                    const SwapCurve& estimationCurve, const SwapCurve& discountingCurve);
    // On the swap's own curves (a swap that keeps none leaves only the operations that take curves).
    Black76Swaption(const VanillaSwap& swap, const Date& expiryDate, double volatility, bool hasVolatility,
                    int payReceive, const Date& settlementDate, int curveOption);
    Black76Swaption(const Black76Swaption& other);
    ~Black76Swaption() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;

    // Black price per unit notional on four curves; the fifth argument of the interface form is not read.
    double Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4);
    double Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double unused) override;
    using PriceableObject::Price;
    // The same at the surface's smile volatility for the strike's spread from the forward.
    double Price(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, const Surface& surface,
                 const std::string& surfaceName, const std::string& interpolation);
    // Price changes for one volatility point (0.01).
    double Vega(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4);
    double Vega(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, const Surface& surface,
                const std::string& surfaceName, const std::string& interpolation);
    double Vomma(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, int points);
    double Vomma(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, const Surface& surface,
                 const std::string& surfaceName, const std::string& interpolation, int points);
    // Per calibration instrument of the set's curve, in the curve's order.
    std::vector<double> PV01(const PV01_Set& set);
    std::vector<double> PV01(const PV01_Set& set, const Surface& surface, const std::string& surfaceName,
                             const std::string& interpolation);
    std::vector<double> Vanna(const PV01_Set& set, const Surface& surface, const std::string& surfaceName,
                              const std::string& interpolation, int points);
    std::vector<double> dVegadS(const Curve& curve, const PV01_Set& set, const Surface& surface,
                                const std::string& surfaceName, const std::string& interpolation, int direction);
    using PriceableObject::PV01;
    using PriceableObject::Vega;
    using PriceableObject::Vomma;
    using PriceableObject::Vanna;
    using PriceableObject::dVegadS;

    // On the kept curves, times the notional.
    double Price();
    double NPV();
    double DV01();
    double Delta();
    double Gamma();
    double PV01();
    double ThetaPerDay();
    double Theta();
    double Vega();
    double Vomma();
    // Refused: the swaption has no volatility-and-rate cross figure of its own.
    double Vanna();

    // The swap's par rate and the fixed leg's annuity (Σ τ DF) on given curves, every period paid
    // at its date after the swap's payment lag.
    double ForwardRate(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4);
    double Annuity(const Curve& discountCurve) const;
    // The curve moved to the next day: pillars after it, discount factors relative to it.
    static YieldCurvePtr RollCurveOneDay(const YieldCurve& curve);

    double Strike() const { return m_strike; }
    double Volatility() const { return m_volatility; }
    double SurfaceVolatility() const { return m_surfaceVolatility; }
    bool UsesSurfaceVolatility() const { return m_useSurfaceVolatility; }
    int PayReceive() const { return m_payReceive; }
    const Date& ExpiryDate() const { return m_expiryDate; }
    const VanillaSwap& Swap() const { return *m_swap; }

private:
    boost::shared_ptr<VanillaSwap> m_swap;
    std::int32_t m_payReceive = -1;
    double m_strike = 0.0;
    double m_volatility = 0.0;
    bool m_useSurfaceVolatility = false;
    bool m_hasVolatility = false;
    double m_surfaceVolatility = 0.0;
    double m_notional = 1.0;
    Date m_expiryDate;
    Date m_settlementDate;
    std::int32_t m_curveOption = 0;
    Curve m_fixedEstimationCurve;
    Curve m_fixedDiscountCurve;
    Curve m_floatEstimationCurve;
    Curve m_floatDiscountCurve;

    double& activeVolatility(const char* function);
    // Σ N r τ DF over a leg's periods, each discounted on the curve at its payment date.
    double laggedValue(const std::vector<Date>& paid, const std::vector<double>& tau, const std::vector<double>& rates,
                       const std::vector<double>& faces, const YieldCurve& curve) const;
    void requireVolatility() const;
    // The surface's volatility for the strike's spread from the forward.
    double smileVolatility(const Surface& surface, const std::string& surfaceName, const std::string& interpolation,
                           double forward);
    std::string tenorText() const;
    // -s N, after checking s; and the kept curves, checked.
    double positionScale(const char* function) const;
    void requireCurves(const char* function) const;
    // The swap's own curves in the four roles: its estimation curve estimates both legs.
    void takeSwapCurves();
    double priceOn(const Curve& c) { return Price(c, c, c, c); }
    boost::shared_ptr<SwapCurve> estimationSwapCurve(const char* function) const;
};

} // namespace kez
