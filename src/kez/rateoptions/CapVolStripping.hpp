#pragma once

// Caplet volatilities by expiry and strike stripped from a strike-by-term table of cap quotes.
// A stripping is complete when its constructor returns; its queries only read it (each query
// interpolates over grids built once at construction), so one object may serve several threads.

#include <array>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include "kez/core/ObjectInterface.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Period.hpp"

namespace kez {

enum VolInterpolationVariable : int {
    YieldVol = 0,
    YieldVolForward = 1,
    YieldVolForwardTime = 2,
    YieldVariance = 3,
    PriceVol = 4,
    PriceVolForward = 5,
    PriceVolForwardTime = 6,
    PriceVariance = 7
};

enum CapQuotationType : int { ParYieldVolatility = 0, PercentagePremium = 3 };

enum StrippingMethod : int { StripByNewtonMethod = 0, StripByBootstrapMethod = 1 };

using VolMatrix = std::vector<std::vector<double>>;

class GenericVolStripping : public virtual ObjectInterface {
public:
    GenericVolStripping();
    GenericVolStripping(const GenericVolStripping&) = default;
    ~GenericVolStripping() override;
    const std::type_info& GetTypeInfo() const override;

    virtual double YieldVolAtTandK(const Date& date, double strike) const;
    virtual double PriceVolAtTandK(const Date& date, double strike) const;
    virtual double YieldATMVolAtT(const Date& date) const;
    virtual double PriceATMVolAtT(const Date& date) const;
    virtual void ComputeATMVols() = 0;
    virtual void SolveCapletVols(double strike, const std::vector<double>& marketPrices,
                                 std::vector<double>& modelPrices, std::vector<double>& vols);

    double SpreadAtTAndK(const Date& date, double strike) const;

    // The value v of the interpolated variable read back as a yield / price volatility.
    double ToYieldVol(double v, double F, double T, double tau) const;
    double ToPriceVol(double v, double F, double T, double tau) const;
    double ToYieldVolAtDate(double v, const Date& date) const;
    double ToPriceVolAtDate(double v, const Date& date) const;

    int InterpolatedVariable() const { return m_interpolatedVariable; }
    const std::vector<double>& Strikes() const { return m_strikes; }
    const std::vector<double>& ExpiryTimes() const { return m_expiryTimes; }
    const VolMatrix& CapletVols(int variable) const { return m_capletVols.at(static_cast<std::size_t>(variable)); }

protected:
    // Builds the kept query grids from the stripped state; run once the state is final.
    void buildQueryGrids();
    double interpolatedAt(const Date& date, double strike) const;
    double atmAt(const Date& date) const;
    double timeTo(const Date& date) const;

    Date m_referenceDate;
    Period m_fixingLag;
    Period m_indexTenor;
    boost::shared_ptr<YieldCurve> m_forwardCurve;
    boost::shared_ptr<YieldCurve> m_discountCurve;
    DayCounter m_dayCounter;
    DayCounter m_timeDayCounter;
    Calendar m_calendar;
    int m_quotationType = 0;
    int m_interpolatedVariable = 0;
    int m_interpolationMethod = 2;
    std::array<VolMatrix, 8> m_capletVols;
    std::array<std::vector<double>, 8> m_atmVols;
    std::vector<double> m_strikes;
    std::vector<double> m_expiryTimes;
    std::vector<double> m_accruals;
    std::vector<Date> m_etoExpiryDates;

    // Query grids: caplet grid of the interpolated variable, its at-the-money line, the forwards.
    Interpolation<double, double, double> m_gridInterpolator;
    Interpolation<double, double, double> m_atmInterpolator;
    Interpolation<double, double, double> m_forwardInterpolator;
};

// Exchange-traded-option stripping: only ever empty here; it lends its expiry dates.
class ETOVolStripping : public GenericVolStripping {
public:
    ETOVolStripping() = default;
    const std::type_info& GetTypeInfo() const override;
    void ComputeATMVols() override;
    const std::vector<Date>& ExpiryDates() const { return m_expiryDates; }

private:
    std::vector<double> m_values;
    std::vector<Date> m_expiryDates;
    VolMatrix m_matrix1, m_matrix2;
    std::vector<double> m_forwards, m_vector2, m_vector3, m_vector4;
};

class CapVolStripping : public GenericVolStripping {
public:
    CapVolStripping(const Date& referenceDate, const Period& spotLag, const Period& fixingLag, const Period& indexTenor,
                    const std::vector<double>& strikes, const std::vector<Period>& capTerms, const VolMatrix& quotes,
                    const YieldCurve& forwardCurve, const YieldCurve& discountCurve, const Calendar& calendar,
                    const DayCounter& dayCounter, int payInAdvance, int quotationType, int interpolatedVariable,
                    int interpolationMethod, int strippingMethod, const ETOVolStripping& etoStripping,
                    unsigned int etoCount);
    CapVolStripping(const CapVolStripping&) = default;
    const std::type_info& GetTypeInfo() const override;

    void ComputeATMVols() override;
    void SolveCapletVols(double strike, const std::vector<double>& marketPrices, std::vector<double>& modelPrices,
                         std::vector<double>& vols) override;
    virtual double ATMRate(const Date& date) const;
    double FairSwapRate(const Date& valueDate, const Date& startDate, const Date& endDate) const;

    // Undiscounted Black kernels on the time from the reference date to the fixing date.
    double BlackPrice(double F, double K, double sigma, const Date& fixingDate, int sign) const;
    double BlackVega(double F, double K, double sigma, const Date& fixingDate) const;
    double CapImpliedVol(double premium, double K, const Date& maturity) const;
    // -1 when no positive volatility gives the price to within a relative 1e-12.
    double CapletImpliedVol(double price, double F, double K, const Date& fixingDate, int sign) const;

    int CapletCount() const { return m_capletCount; }
    const std::vector<Date>& FixingDates() const { return m_fixingDates; }
    const std::vector<Date>& StartDates() const { return m_startDates; }
    const std::vector<Date>& EndDates() const { return m_endDates; }
    const std::vector<double>& Forwards() const { return m_forwards; }
    const std::vector<double>& Accruals() const { return m_accruals; }
    const std::vector<Date>& TermDates() const { return m_termDates; }
    const std::vector<double>& TermTimes() const { return m_termTimes; }
    bool PayInAdvance() const { return m_payInAdvance != 0; }
    const YieldCurve& DiscountCurve() const { return *m_discountCurve; }
    const YieldCurve& ForwardCurve() const { return *m_forwardCurve; }
    const DayCounter& GetDayCounter() const { return m_dayCounter; }

private:
    int capletCountOf(const Period& term) const;
    // Discounted, accrued Black price of the cap of term `term` with caplet yield volatilities `vols`.
    double capPrice(std::size_t term, double K, const std::vector<double>& vols) const;
    std::string capName(std::size_t term, double K) const;
    std::size_t termOfCaplet(std::size_t i) const;
    void StripByNewton();
    void StripByBootstrap();
    // Caplet volatilities scaled segment by segment, each scale bracketed: the fallback of a stalled Newton.
    void stripBySegments(double K, const std::vector<double>& marketPrices, const std::vector<double>& shape,
                         std::vector<double>& vols) const;
    void requireRepriced(double K, const std::vector<double>& marketPrices, const std::vector<double>& vols) const;
    void storeColumn(std::size_t column, std::size_t i, double sigma);

    Period m_spotLag;
    Date m_spotDate;
    boost::shared_ptr<ETOVolStripping> m_etoStripping;
    int m_etoCount = 0;
    int m_capletCount = 0;
    bool m_atmStrikes = false;
    std::array<VolMatrix, 8> m_termQuotes;
    VolMatrix m_premiums;
    int m_payInAdvance = 0;
    int m_strippingMethod = 0;
    std::vector<Period> m_capTerms;
    std::vector<int> m_termCounts;
    std::vector<Date> m_termDates;
    std::vector<double> m_termTimes;
    std::vector<Date> m_fixingDates;
    std::vector<Date> m_startDates;
    std::vector<Date> m_endDates;
    std::vector<double> m_forwards;
    std::vector<double> m_bondForwards;
    std::vector<double> m_bondStrikes;
    std::vector<double> m_paymentDiscounts;
};

} // namespace kez
