#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/instruments/CrossCurrencyPriceableObject.hpp"
#include "kez/swaps/CurrencyPairQuotes.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/GeneralSwap.hpp"

namespace kez {

// A floating leg in the base currency, carrying the quoted basis, against a floating leg in the
// term currency on the notional converted at an FX rate; both exchange notionals at start and end.
// A resettable swap resets the term notional from the ratio of two FX curves' discount factors.
// A calibration instrument of cross-currency basis curves ("XS01").
//
// Pricing writes rates and reset notionals into the legs: one swap, one thread.
class CrossCurrencySwap : public virtual GeneralSwap,
                          public virtual CrossCurrencyPriceableObject,
                          public CalibrationInstrument {
public:
    CrossCurrencySwap();
    CrossCurrencySwap(const CrossCurrencySwap& other);
    CrossCurrencySwap& operator=(const CrossCurrencySwap&) = default;
    ~CrossCurrencySwap() override;

    CrossCurrencySwap(const Date& settlementDate, const Date& startDate, const Date& endDate,
                      const boost::shared_ptr<Calendar>& basePaymentCalendar, const kez::DayCounter& baseDayCounter,
                      double baseMargin, double fxRate, Frequency baseFrequency, Frequency termFrequency,
                      const boost::shared_ptr<Calendar>& termPaymentCalendar,
                      const boost::shared_ptr<Calendar>& termFloatingCalendar,
                      const boost::shared_ptr<Calendar>& baseFloatingCalendar, double notional, int resettable,
                      int daysBackward, int daysBaseCcyForward, const boost::shared_ptr<Calendar>& calendarBackward,
                      const boost::shared_ptr<Calendar>& calendarBaseForward,
                      const boost::shared_ptr<Calendar>& calendarExternalForward, int baseEomRule, int termEomRule,
                      double baseFirstFixing, double baseSecondFixing, double termFirstFixing,
                      double termSecondFixing, DateAdjusterRule baseRollRule, DateAdjusterRule termRollRule,
                      bool baseLastOpenday, bool termLastOpenday, bool baseFixingInAdvance, int baseDaysBackward,
                      int baseDaysForward, const boost::shared_ptr<Calendar>& baseCalendarBackward,
                      const boost::shared_ptr<Calendar>& baseCalendarForward, bool termFixingInAdvance,
                      int termDaysBackward, int termDaysForward,
                      const boost::shared_ptr<Calendar>& termCalendarBackward,
                      const boost::shared_ptr<Calendar>& termCalendarForward, const kez::DayCounter& termDayCounter);

    const std::type_info& GetTypeInfo() const override;
    // Persistence (SwapPersistence.cpp); default flat prefix "xs".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    std::string className(bool shortForm) const override;
    // Columns under numbered labels, built from the legs' own tables.
    ReportTable Report() const override;

    // --- Prices (base currency; the spot is units of term currency per unit of base currency) ---
    using PriceableObject::Price;
    double Price(const Curve& baseEstimation, const Curve& baseDiscount, const Curve& termEstimation,
                 const Curve& termDiscount, double spot, const Curve& baseFx, const Curve& termFx) override;
    // The discount curves serve as FX curves.
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double spot) override;
    double Price(const CurveSet& curveSet) override;
    double FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx,
                     const Curve& fxBase, const Curve& fxTerm) override;
    double FairValue(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx) override;

    // The spot of the pair base-term from quotes: the pair as quoted, else the reversed pair inverted.
    static double SpotFromQuotes(const std::string& baseCurrency, const std::string& termCurrency,
                                 CurrencyPairQuotes& quotes);

    // --- Cash flows (each leg in its own currency) ---
    using PriceableObject::CashFlows;
    CashFlowTable CashFlows(const Curve& baseEstimation, const Curve& termEstimation, const Curve& baseFx,
                            const Curve& termFx) override;
    CashFlowTable CashFlows(const CurveSet& curveSet) override;
    std::vector<std::string> ValuationCurveKeys() override;

    // The term notionals after reset on the FX curves, leaving the leg alone; empty when not resettable.
    std::vector<double> ResetNotionals(const Curve& baseFx, const Curve& termFx);
    void BuildResetSchedule(const Schedule& termSchedule);

    // --- General swap ---
    int TermLegFrequency() override;
    int BaseLegFrequency() override;
    Date BaseLegMaturity() override;
    Date TermLegMaturity() override;
    Date BaseLegLastRateEndDate() override;
    Date TermLegLastRateEndDate() override;
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;
    Date NextPaymentDate(int leg) override;
    double NextPayment(int leg, const Date& date) override;

    // --- Calibration instrument ---
    std::map<Date, double> dNPVdZ(const Curve& c1, const Curve& c2, const Curve& c3, const Curve& c4, double fx,
                                  int riskType) override;
    // The part of the sensitivity that comes from resetting the term notionals.
    std::map<Date, double> IndexationdNPVdZ(bool baseLeg, const Curve& baseDiscount, const Curve& termDiscount,
                                            double fx);
    void Bump(double size) override;
    kez::DayCounter DayCounter() override;
    double yield() override;
    double Notional() override;
    Schedule FixingDates() override;
    Date StartDate() override;
    Date EndDate() override;
    using CalibrationInstrument::Quote;
    void Quote(double quote) override;
    double Quote() override;
    Period Tenor() override;
    std::string Label() override;
    std::string RiskType() override;

    CrossCurrencySwap* Clone() const;

    Frequency m_baseFrequency = NoFrequency;
    Frequency m_termFrequency = NoFrequency;
    FloatingLegPtr m_baseLeg;
    FloatingLegPtr m_termLeg;
    boost::shared_ptr<Calendar> m_basepaymentCalendar;
    boost::shared_ptr<Calendar> m_basefloatingCalendar;
    boost::shared_ptr<Calendar> m_termpaymentCalendar;
    boost::shared_ptr<Calendar> m_termfloatingCalendar;
    Date m_settlementDate;
    Schedule m_resetSchedule;
    std::int32_t m_resettable = 0;
    std::int32_t m_resettable_daysBackward = 0;
    std::int32_t m_resettable_daysBaseCcyForward = 0;
    boost::shared_ptr<Calendar> m_resettable_calendarBackward;
    boost::shared_ptr<Calendar> m_resettable_calendarBaseForward;
    boost::shared_ptr<Calendar> m_resettable_calendarExternalForward;
    std::int32_t m_baseLegEomRule = 0;
    std::int32_t m_termLegEomRule = 0;
    bool m_baseLastOpenday = false;
    bool m_termLastOpenday = false;

private:
    void resetNotionals(std::vector<double>& notionals, const Curve& baseFx, const Curve& termFx) const;
};

using CrossCurrencySwapPtr = boost::shared_ptr<CrossCurrencySwap>;

} // namespace kez
