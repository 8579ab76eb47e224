#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/CalibrationInstrument.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/GeneralSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {

// Newton iteration on a numerical derivative (central difference at +-10 % of the iterate).
// Its shortcuts (steps that stopped changing, an iterate at zero) end the iteration only when
// the residual there is within the tolerance; otherwise it goes on to its step limit.
class NewtonSolver {
public:
    explicit NewtonSolver(std::function<double(double)> objective);
    // The x with f(x) = target, from start; throws "Newton: can not calibrate" after 1000 steps
    // or on a step that is not finite.
    double Solve(double start, double target, double tolerance) const;

private:
    std::function<double(double)> m_objective;
};

// A swap of two floating legs, either of which may be an overnight-rate-linked leg; the term leg
// may be in another currency (its value divided by the FX rate) with notionals reset at FX
// forwards. Its quote is the base leg's margin. It has no constructor from terms: it is filled by
// its readers or copied; a copy owns copies of both legs.
//
// Valuation writes into the legs, so one swap is not valued from two threads at once.
class OvernightRateLinkedSwap : public virtual GeneralSwap, public CalibrationInstrument {
public:
    OvernightRateLinkedSwap();
    OvernightRateLinkedSwap(const OvernightRateLinkedSwap& other);
    ~OvernightRateLinkedSwap() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    ReportTable Report() const override;
    // Persistence (OvernightLinkedPersistence.cpp); default flat prefix "ls".
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // --- Prices: curves run base estimation, base discount, term estimation, term discount ---
    using PriceableObject::Price;
    double Price(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double fx, const Curve& fxBase,
                 const Curve& fxTerm) override;
    double Price(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double fx) override;
    std::vector<std::string> ValuationCurveKeys() override;

    // The margin of the base leg (baseLeg true) or the term leg that makes the swap worth target.
    double SolveMargin(bool baseLeg, const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double fx,
                       const Curve& fxBase, const Curve& fxTerm, double target);

    // --- General swap ---
    double FairValue(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double fx,
                     const Curve& fxBase, const Curve& fxTerm) override;
    double FairValue(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double fx) override;
    Date BaseLegMaturity() override;
    Date TermLegMaturity() override;
    Date BaseLegLastRateEndDate() override;
    Date TermLegLastRateEndDate() override;
    // Crossed as in the floating-against-floating basis swap: the first answers the term leg's.
    int BaseLegFrequency() override { return m_termFrequency; }
    int TermLegFrequency() override { return m_baseFrequency; }
    Date LastRelevantDate(bool baseEstimation, bool baseDiscount, bool termEstimation, bool termDiscount) override;

    // --- Calibration instrument ---
    using CalibrationInstrument::NPV;
    double NPV(const Curve& e1, const Curve& d1, const Curve& e2, const Curve& d2, double fx) override;
    void Bump(double size) override;
    kez::DayCounter DayCounter() override;
    double yield() override;
    double Notional() override { return m_notional; }
    Date StartDate() override;
    Date EndDate() override;
    Period Tenor() override { return m_tenor; }
    std::string Label() override { return m_tenor.text(); }
    using CalibrationInstrument::Quote;
    void Quote(double quote) override;
    double Quote() override;

    double m_notional = 0.0;
    FloatingLegPtr m_baseLeg;
    FloatingLegPtr m_termLeg;
    boost::shared_ptr<Calendar> m_basepaymentCalendar;
    boost::shared_ptr<Calendar> m_basefloatingCalendar;
    boost::shared_ptr<Calendar> m_termpaymentCalendar;
    boost::shared_ptr<Calendar> m_termfloatingCalendar;
    Date m_settlementDate;
    std::int32_t m_resettable = 0;
    std::int32_t m_resettable_daysBackward = 0;
    std::int32_t m_resettable_daysBaseCcyForward = 0;
    boost::shared_ptr<Calendar> m_resettable_calendarBackward;
    boost::shared_ptr<Calendar> m_resettable_calendarBaseForward;
    boost::shared_ptr<Calendar> m_resettable_calendarExternalForward;
    std::uint32_t m_baseLegEomRule = 0;
    std::uint32_t m_termLegEomRule = 0;
    Frequency m_baseFrequency = NoFrequency;
    Frequency m_termFrequency = NoFrequency;
    bool m_baseInitialReset = false;
    bool m_bothPrincipalsGiven = false;
    YieldCurvePtr m_estimationCurveBaseForMarginSolver;
    YieldCurvePtr m_estimationCurveTermForMarginSolver;
    YieldCurvePtr m_discountingCurveBaseForMarginSolver;
    YieldCurvePtr m_discountingCurveTermForMarginSolver;
    YieldCurvePtr m_fxCurveBaseForMarginSolver;
    YieldCurvePtr m_fxCurveTermForMarginSolver;
    double m_fxRateForMarginSolver = 0.0;
    double m_priceToSolveFor = 0.0;
    bool m_baseMargin = false;
    bool m_baseLegIsOIS = false;
    double m_baseLegPrice = 0.0;
    double m_termLegPrice = 0.0;
    std::map<Date, double> m_pastFixings;

protected:
    // Shares the legs: only for taking over a swap read aside.
    OvernightRateLinkedSwap& operator=(const OvernightRateLinkedSwap&) = default;

private:
    // The flat key map reader proper, run on a copy that fromMap takes over when it read whole.
    void readFromMap(const FlatMap& map, WrittenObjectList& list, const std::string& prefix);
    Date resetDate(const Date& date) const;
    double legPrice(FloatingLeg& leg, const Curve& estimation, const Curve& discount) const;
};

// The overnight-against-term-rate basis swap, an instrument of overnight and single-currency
// spread curves. It has no stored form of its own.
class OvernightRateLiborBasisSwap : public OvernightRateLinkedSwap {
public:
    OvernightRateLiborBasisSwap();
    OvernightRateLiborBasisSwap(const OvernightRateLiborBasisSwap& other);
    OvernightRateLiborBasisSwap& operator=(const OvernightRateLiborBasisSwap&) = delete;
    ~OvernightRateLiborBasisSwap() override;
    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    std::string Currency() override { return m_currencyText; }
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    std::string m_currencyText;
};

// The cross-currency overnight basis swap. It has no stored form of its own.
class CrossCurrencyOvernightRateBasisSwap : public OvernightRateLinkedSwap {
public:
    CrossCurrencyOvernightRateBasisSwap();
    CrossCurrencyOvernightRateBasisSwap(const CrossCurrencyOvernightRateBasisSwap& other);
    CrossCurrencyOvernightRateBasisSwap& operator=(const CrossCurrencyOvernightRateBasisSwap&) = delete;
    ~CrossCurrencyOvernightRateBasisSwap() override;
    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    std::string Currency() override { return m_baseCurrencyText; }
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    std::string m_baseCurrencyText;
    std::string m_termCurrencyText;
};

using OvernightRateLinkedSwapPtr = boost::shared_ptr<OvernightRateLinkedSwap>;
using OvernightRateLiborBasisSwapPtr = boost::shared_ptr<OvernightRateLiborBasisSwap>;
using CrossCurrencyOvernightRateBasisSwapPtr = boost::shared_ptr<CrossCurrencyOvernightRateBasisSwap>;

} // namespace kez
