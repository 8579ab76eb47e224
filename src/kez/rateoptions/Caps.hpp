/*
 * Declares an option on one rate period and a strip of such options that prices as a portfolio. A
 * caplet keeps its terms, dates, discount factors and Black kernel as member state, and its Greeks
 * are virtual and non-const, so a const caplet offers only its stored values. The strip holds its
 * caplets by value in a vector, while its Portfolio base reaches them through raw pointers.
 * Portfolio::Price therefore calls each registered caplet's own Price and adds up the results.
 */
#pragma once

// Caplets and floorlets priced with a Black kernel on the forward rate (rate volatility) or on
// the period's forward bond price (price volatility), and caps and floors made of them with one
// volatility per caplet read from a cap volatility stripping. A caplet's price is its value today,
// discounted on its curve from the payment date; the Fwd Greeks are those of the undiscounted value.

#include <optional>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kez/core/ObjectInterface.hpp"
#include "kez/math/BSVanilla.hpp"
#include "kez/rateoptions/CapVolStripping.hpp"
#include "kez/rateoptions/Portfolio.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

namespace kez {

// IROproduct is the interface through which a Portfolio calls the caplet. ObjectInterface is a
// virtual base, so a class derived further shares one subobject of it and is itself responsible
// for constructing it.
class CapletFloorlet : public IROproduct, public virtual ObjectInterface {
public:
    CapletFloorlet();
    // The numeric and bool parameters convert into one another silently, so a call with two of
    // them swapped, such as the two flags or strike and volatility, still compiles. Check the
    // argument order by hand when changing this signature.
    CapletFloorlet(int unused, const YieldCurve& curve, int type, double strike, double volatility, const Date& start,
                   const Date& end, bool inAdvance, bool priceVolatility, int dayCount, double notional);
    CapletFloorlet(const CapletFloorlet&) = default;
    CapletFloorlet& operator=(const CapletFloorlet&) = default;
    ~CapletFloorlet() override;
    const std::type_info& GetTypeInfo() const override;

    void SetAll(const boost::shared_ptr<YieldCurve>& curve, const std::string& capFloor, double strike,
                double volatility, const Date& start, const Date& end, bool inAdvance, bool priceVolatility,
                const DayCounter& dayCounter, double notional);

    // The date accessors return references to members, so a reference held across a new set-up or
    // an assignment shows the new date, and it must not outlive the caplet.
    const Date& ExpiryDate() const { return m_expiryDate; }
    const Date& CalcStartDate() const { return m_calcStartDate; }
    // Returns the same member as CalcStartDate. The expiry date is a separate field, so code that
    // needs the option's expiry must not read it from here.
    const Date& FixingDate() const { return m_calcStartDate; }
    const Date& CalcEndDate() const { return m_calcEndDate; }
    const Date& RateStartDate() const { return m_rateStartDate; }
    const Date& RateEndDate() const { return m_rateEndDate; }
    const Date& PaymentDate() const { return m_paymentDate; }
    const Date& MaturityDate() const { return m_maturityDate; }
    const Date& ValueDate() const { return m_valueDate; }

    double Price() override;
    double ForwardPrice(int layer) override;
    using IROproduct::ResetYC;

    virtual double SpotDelta();
    virtual double FwdDelta();
    virtual double FwdDeltaBumped();
    virtual double FwdNotionalDelta();
    virtual double SpotNotionalDelta();
    virtual double SpotVega();
    virtual double SpotNotionalVega();
    virtual double FwdVega();
    virtual double KernelVega();
    virtual double KernelAssetDigitalVega();
    virtual double FwdVegaDigitalAnalytical();
    virtual double VegaBumped();
    virtual double FwdNotionalVega();
    virtual double VegaPercent();
    virtual double VommaBumped();
    virtual double KernelDvegaDvol();
    virtual double KernelDd1Dvol();
    virtual double SpotGamma();
    virtual double FwdGamma();
    virtual double FwdGammaCurrent();
    virtual double SpotGammaCurrent();
    virtual double ThetaBumped();
    virtual double SpotThetaBumped();
    virtual void BuildKernel();
    // These setters write one field and nothing else. SetStrike, for example, leaves
    // m_kernelStrike, m_strikeBondPrice and an already built m_kernel as they were, so a caller
    // has to think about the derived values too.
    virtual void SetVolatility(double x) { m_volatility = x; }
    virtual void SetKernelStrike(double x) { m_kernelStrike = x; }
    virtual void SetStrike(double x) { m_strike = x; }
    virtual void SetTimeToExpiry(double x) { m_timeToExpiry = x; }
    virtual void SetForwardRate(double x) { m_forwardRate = x; }
    virtual double GetTimeToExpiry() const { return m_timeToExpiry; }
    virtual double GetCapFloorSign() const { return m_capFloorSign; }
    virtual double GetAccrual() const { return m_accrual; }
    // An overload and not an override: the base version takes the curve by reference. Without the
    // using-declaration above, this name would hide the base version from callers holding a
    // CapletFloorlet.
    virtual void ResetYC(const boost::shared_ptr<YieldCurve>& curve, bool flag);

    double ForwardRateValue() const { return m_forwardRate; }
    double Notional() const { return m_notional; }
    double Volatility() const { return m_volatility; }
    double ExpiryDiscountFactor() const { return m_expiryDiscountFactor; }
    double PaymentDiscountFactor() const { return m_paymentDiscountFactor; }
    double ForwardBondPrice() const { return m_forwardBondPrice; }
    double StrikeBondPrice() const { return m_strikeBondPrice; }
    int PricingMethod() const { return m_pricingMethod; }

private:
    void setUpOnCurve(const boost::shared_ptr<YieldCurve>& curve);
    const BSVanilla& kernel();

    double m_capFloorSign = 1.0;
    std::int32_t m_isFloor = 0;
    double m_strike = 0.0;
    // Notional() returns this converted amount. Keeping the given amount beside it lets a repeated
    // set-up start from the original figure instead of converting twice.
    double m_notional = 0.0;
    // The notional as given, before the payment-type conversion that each set-up applies to it.
    double m_givenNotional = 0.0;
    Date m_valueDate, m_expiryDate, m_calcStartDate, m_calcEndDate, m_rateStartDate, m_rateEndDate, m_paymentDate,
        m_maturityDate;
    DayCounter m_dayCounter{DayCounter::ActActISDA};
    double m_timeToExpiry = 0.0;
    double m_accrual = 0.0;
    // Copies of a caplet share this curve object, since copying the caplet copies only the
    // pointer.
    boost::shared_ptr<YieldCurve> m_curve;
    double m_expiryDiscountFactor = 0.0;
    double m_paymentDiscountFactor = 0.0;
    // The factor that takes the Black value to today (see setUpOnCurve).
    double m_valueDiscountFactor = 0.0;
    double m_forwardRate = 0.0;
    double m_volatility = 0.0;
    bool m_inAdvance = false;
    // Empty in a default-constructed caplet. A copied caplet gets a kernel of its own, unlike the
    // shared curve.
    std::optional<BSVanilla> m_kernel;
    std::int32_t m_pricingMethod = 1;
    std::int32_t m_daysToExpiry = 0;
    double m_forwardBondPrice = 0.0;
    double m_strikeBondPrice = 0.0;
    double m_kernelBondStrike = 0.0;
    double m_kernelStrike = 0.0;
    // These start at zero, which cannot be told apart from a computed result of zero.
    double m_lastFwdDelta = 0.0, m_lastFwdGamma = 0.0, m_lastFwdVega = 0.0, m_lastKernelVega = 0.0,
           m_lastDigitalVega = 0.0, m_lastDvegaDvol = 0.0, m_lastDd1Dvol = 0.0, m_lastAssetDigitalVega = 0.0,
           m_lastNotionalDelta = 0.0, m_lastGamma2 = 0.0;
};

class CapFloor : public Portfolio {
public:
    // type 1 cap, 0 floor; paymentType 0 in arrears, 1 in advance.
    CapFloor(int type, const Date& unused, const Date& start, const Date& maturity, int frequency, double strike,
             int paymentType, bool priceVolatility, const YieldCurve& curve, const CapVolStripping& stripping,
             int unusedInt, const DayCounter& dayCounter, double notional, const Calendar& calendar);
    // Differs in type from the constructor above only in the fourth argument, a tenor instead of a
    // maturity date, and that argument alone selects the overload.
    CapFloor(int type, const Date& anchor, const Date& start, const Period& tenor, int frequency, double strike,
             int paymentType, bool priceVolatility, const YieldCurve& curve, const CapVolStripping& stripping,
             int unusedInt, const DayCounter& dayCounter, double notional, const Calendar& calendar);
    // The portfolio points into the caplet array, so a copy would price the original's caplets.
    CapFloor(const CapFloor&) = delete;
    // Declaring the copy operations deleted also suppresses the implicit moves, so a CapFloor
    // stays where it was built; keep it behind a pointer if it has to change hands.
    CapFloor& operator=(const CapFloor&) = delete;

    int NumCaplets() const { return m_numCaplets; }
    // A negative index becomes a huge unsigned value, so at() throws for it just as for one past
    // the end. The reference is to the caplet itself, so changes made through it reach the object
    // the portfolio points to.
    CapletFloorlet& Caplet(int i) { return m_capletsFloorlets.at(static_cast<std::size_t>(i)); }
    // A separate record of the volatilities: calling SetVolatility on a caplet does not update it.
    const std::vector<double>& CapletVols() const { return m_capletVols; }
    // Neighbouring caplets share a boundary date, so m_dates must hold one entry more than there
    // are caplets. With four caplets and dates d0 to d4, the starts are d0 to d3 and the ends d1
    // to d4.
    std::vector<Date> StartDates() const { return {m_dates.begin(), m_dates.begin() + m_numCaplets}; }
    std::vector<Date> EndDates() const { return {m_dates.begin() + 1, m_dates.begin() + 1 + m_numCaplets}; }

private:
    void build(int type, const Date& start, const Date& maturity, int frequency, double strike, int paymentType,
               bool priceVolatility, const YieldCurve& curve, const CapVolStripping& stripping,
               const DayCounter& dayCounter, double notional, const Calendar& calendar);

    // Must not grow or reallocate once its elements have been added to the portfolio, because the
    // base class would be left with dangling pointers.
    std::vector<CapletFloorlet> m_capletsFloorlets;
    std::vector<Date> m_dates;
    std::int32_t m_numCaplets = 0;
    std::vector<double> m_capletVols;
};

} // namespace kez
