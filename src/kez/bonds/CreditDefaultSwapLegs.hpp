#pragma once

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <vector>

#include "kez/core/ObjectInterface.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Schedule.hpp"

namespace kez {

class CreditCurve;
class YieldCurve;

// The exact valuation's grid with survival probabilities and discount factors read once at each
// date; onCurves marks the dates the protection leg integrates over (the start, the curves' pillar
// dates and the maturity), the others are accrual ends only the premium leg breaks at.
struct CreditDefaultSwapGrid {
    std::vector<Date> dates;
    std::vector<double> q, df;
    std::vector<char> onCurves;
};

// What the exact value of a swap reads on its grid from dates and the discount curve alone, worked
// out once: a swap valued again on a credit curve whose dates stay put (a bootstrap's trial hazard
// rates) reads only the survival probabilities afresh.
struct CreditDefaultSwapExactTerms {
    static constexpr std::size_t kOffGrid = static_cast<std::size_t>(-1);
    // The premium leg's periods: premium on the notional, discount factor of the payment date,
    // and the grid index of the accrual end (kOffGrid where the curve is read there).
    std::vector<double> premium, paymentDf;
    std::vector<std::size_t> endAt;
    std::vector<Date> ends;
    // The premium accrued up to a default within grid interval (k, k + 1) of a running period.
    struct Accrual {
        std::size_t k;
        double rate, r, tau0, tau1, years, dfRatio, tinyIntegral;
    };
    std::vector<Accrual> accruals;
    // The protection over neighbouring dates k < j on the curves.
    struct Protection {
        std::size_t k, j;
        double delta, r, years;
    };
    std::vector<Protection> protections;
};

// The dates and schedules both legs of a credit default swap share; period i runs from the i-th
// accrual start to the i-th accrual end (inclusive) and pays on the i-th payment date.
class CreditDefaultSwapGenericLeg : public virtual ObjectInterface {
public:
    CreditDefaultSwapGenericLeg() = default;
    CreditDefaultSwapGenericLeg(double notional, const Date& tradeDate, const Date& maturityDate,
                                const Date& valuationDate, int convention, const Schedule& paymentSchedule,
                                const Schedule& accrualStartSchedule, const Schedule& accrualEndSchedule);
    CreditDefaultSwapGenericLeg(const CreditDefaultSwapGenericLeg& other);
    ~CreditDefaultSwapGenericLeg() override;

    // Exact value with hazard and interest rates constant between the merged pillar dates.
    virtual double ExactPV(boost::shared_ptr<CreditCurve> credit, boost::shared_ptr<YieldCurve> discount) const = 0;
    // Simpson's rule over the premium periods.
    virtual double SimpsonPV(boost::shared_ptr<CreditCurve> credit, boost::shared_ptr<YieldCurve> discount) const = 0;

    // The Simpson pieces of the premium periods, which both legs of a swap share.
    std::vector<double> SimpsonPieces(const CreditCurve& credit, const YieldCurve& discount) const;
    // The exact valuation's grid, with the accrual ends or without; both legs of a swap share it.
    CreditDefaultSwapGrid ExactGrid(const CreditCurve& credit, const YieldCurve& discount, bool withAccrualEnds) const;

    double m_notional = 0.0;
    Date m_tradeDate;
    Date m_maturityDate;
    Date m_valuationDate;
    Schedule m_paymentSchedule;
    Schedule m_accrualStartSchedule;
    Schedule m_accrualEndSchedule;
    int m_cdsConvention = 0;

protected:
    // The later of the day after the trade and the valuation date.
    Date GridStart() const;
    // The valuation grid: the start, every date of the lists strictly between it and the maturity
    // (each once), and the maturity.
    std::vector<Date> Grid(const CreditCurve& credit, const YieldCurve& discount, bool withAccrualEnds,
                           std::vector<char>* onCurves = nullptr) const;
    // The break points of the Simpson valuation, in years from the valuation date.
    std::vector<double> SimpsonBreaks() const;
    // The probability of default within (x, z] per year times the integral of the discount factor
    // over it, the times counted from the valuation date.
    double SimpsonPiece(const CreditCurve& credit, const YieldCurve& discount, double x, double z) const;
};

class CreditDefaultSwapFeeLeg : public CreditDefaultSwapGenericLeg {
public:
    CreditDefaultSwapFeeLeg() = default;
    CreditDefaultSwapFeeLeg(double notional, const Date& tradeDate, const Date& maturityDate, const Date& valuationDate,
                            double spread, const boost::shared_ptr<Calendar>& calendar, const DayCounter& dayCounter,
                            int convention, const Schedule& paymentSchedule, const Schedule& accrualStartSchedule,
                            const Schedule& accrualEndSchedule);
    CreditDefaultSwapFeeLeg(const CreditDefaultSwapFeeLeg& other);
    ~CreditDefaultSwapFeeLeg() override;

    const std::type_info& GetTypeInfo() const override;
    double ExactPV(boost::shared_ptr<CreditCurve> credit, boost::shared_ptr<YieldCurve> discount) const override;
    double SimpsonPV(boost::shared_ptr<CreditCurve> credit, boost::shared_ptr<YieldCurve> discount) const override;
    double SimpsonPV(const CreditCurve& credit, const YieldCurve& discount, const std::vector<double>& pieces) const;
    // On a grid that holds the accrual ends (ExactGrid(..., true)).
    double ExactPV(const CreditCurve& credit, const YieldCurve& discount, const CreditDefaultSwapGrid& grid) const;
    // The premium leg's terms of such a grid, and its value from them and the grid's survival.
    void PrepareExact(const CreditCurve& credit, const YieldCurve& discount, const CreditDefaultSwapGrid& grid,
                      CreditDefaultSwapExactTerms& terms) const;
    static double ExactPV(const CreditCurve& credit, const CreditDefaultSwapExactTerms& terms,
                          const CreditDefaultSwapGrid& grid);

    double m_spread = 0.0;
    DayCounter m_dayCounter;
    boost::shared_ptr<Calendar> m_calendar;

private:
    // Premium of period i on the notional, before survival and discounting.
    double PeriodPremium(std::size_t i) const;
};

class CreditDefaultSwapContingentLeg : public CreditDefaultSwapGenericLeg {
public:
    CreditDefaultSwapContingentLeg() = default;
    CreditDefaultSwapContingentLeg(double notional, const Date& tradeDate, const Date& maturityDate,
                                   const Date& valuationDate, double recoveryRate, const DayCounter& dayCounter,
                                   int convention, const Schedule& paymentSchedule,
                                   const Schedule& accrualStartSchedule, const Schedule& accrualEndSchedule);
    CreditDefaultSwapContingentLeg(const CreditDefaultSwapContingentLeg& other);
    ~CreditDefaultSwapContingentLeg() override;

    const std::type_info& GetTypeInfo() const override;
    double ExactPV(boost::shared_ptr<CreditCurve> credit, boost::shared_ptr<YieldCurve> discount) const override;
    double SimpsonPV(boost::shared_ptr<CreditCurve> credit, boost::shared_ptr<YieldCurve> discount) const override;
    double SimpsonPV(const std::vector<double>& pieces) const;
    // On either form of ExactGrid: only the dates on the curves break the integral.
    double ExactPV(const CreditCurve& credit, const YieldCurve& discount, const CreditDefaultSwapGrid& grid) const;
    void PrepareExact(const CreditCurve& credit, const YieldCurve& discount, const CreditDefaultSwapGrid& grid,
                      CreditDefaultSwapExactTerms& terms) const;
    double ExactPV(const CreditDefaultSwapExactTerms& terms, const CreditDefaultSwapGrid& grid) const;

    double m_recoveryRate = 0.0;
    // Kept with the leg: protection is always counted Act365Fixed.
    DayCounter m_dayCounter;
};

} // namespace kez
