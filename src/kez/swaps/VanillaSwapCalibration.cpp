// The vanilla swap's answers as a calibration instrument and as a general swap.
#include "kez/swaps/VanillaSwap.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <stdexcept>

#include "kez/core/Error.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/instruments/CalibrationSet.hpp"
#include "kez/instruments/MarketCurveSet.hpp"
#include "kez/swaps/DatedAmount.hpp"
#include "kez/swaps/SwapTables.hpp"

namespace kez {

// ------------------------------------------------------------------------------------------------
// Calibration-instrument answers

void VanillaSwap::ResetCaches() {
    // The dated tables are emptied and the scalar figures set to -1.0, not zero, the same mark
    // dropFixedRateCaches leaves, so a new cached figure needs adding to the matching list here.
    for (auto* v : {&m_fixedPaymentDates, &m_fixedAccrStartDates, &m_fixedAccrEndDates, &m_floatingPaymentDates,
                    &m_floatingAccrStartDates, &m_floatingAccrEndDates})
        v->clear();
    m_fixedAccrDays.clear();
    m_floatingAccrDays.clear();
    for (auto* v : {&m_fixedAccrYearFracs, &m_fixedAccrRates, &m_fixedPayments, &m_fixedDiscountFactors, &m_fixedPVs,
                    &m_fixedCumPVs, &m_fixedPaymentDateYearFracs, &m_floatingAccrYearFracs, &m_floatingAccrRates,
                    &m_floatingPayments, &m_floatingDiscountFactors, &m_floatingPVs, &m_floatingCumPVs,
                    &m_floatingPaymentDateYearFracs})
        v->clear();
    for (double* d : {&m_fixedNPV, &m_fixedAnnuity, &m_fixedDuration, &m_fixedMDuration, &m_floatingNPV,
                      &m_floatingAnnuity, &m_floatingDuration, &m_floatingMDuration, &m_npv, &m_parRate, &m_duration})
        *d = -1.0;
}

// The fixed rate feeds the rates, payments and values kept from earlier requests; they go.
void VanillaSwap::dropFixedRateCaches() {
    m_pricingFixedLeg.reset();
    m_pricingFloatingLeg.reset();
    m_pricingFixedPlan.reset();
    m_pricingFloatingPlan.reset();
    // Dates, year fractions, discount factors and annuities stay, since a change of the fixed rate
    // leaves them as they are. A new cache that depends on the rate belongs here as well as in
    // ResetCaches.
    m_fixedAccrRates.clear();
    m_fixedPayments.clear();
    m_fixedPVs.clear();
    m_fixedCumPVs.clear();
    for (double* d :
         {&m_fixedNPV, &m_fixedDuration, &m_fixedMDuration, &m_npv, &m_parRate, &m_duration, &m_floatingMDuration})
        *d = -1.0;
}

// A bump or a new quote moves both the leg's rates and the kept rate that legs rebuilt on other
// curves are made from, so that curves built on the swap see the move.
void VanillaSwap::Bump(double size) {
    // The size is an absolute move in rate units: 0.0001 takes a kept rate of 0.0300 to 0.0301.
    // Each list moves by the same amount, so differences between the input reset rates survive.
    m_fixedLeg->ShiftRates(size);
    for (double& r : m_fixedLeg->m_accrualRates) r += size;
    m_fixedRate += size;
    for (double& r : m_fixedInputResetRates) r += size;
    // This must follow the change to m_fixedRate, because it derives the leg's rates afresh from
    // that member and overwrites the shifted ones.
    compoundFixedLegRates();
    dropFixedRateCaches();
}

void VanillaSwap::Quote(double quote) {
    // Unlike Bump, this sets a level. Input reset rates of 0.02 and 0.03 both become 0.025 on a
    // quote of 0.025, so any steps between periods are flattened.
    m_fixedLeg->SetRates(quote);
    for (double& r : m_fixedLeg->m_accrualRates) r = quote;
    m_fixedRate = quote;
    for (double& r : m_fixedInputResetRates) r = quote;
    compoundFixedLegRates();
    dropFixedRateCaches();
}

void VanillaSwap::compoundFixedLegRates() {
    // Without compounding the leg keeps the plain rates that Bump or Quote has just written.
    if (!fixedRateCompounds()) return;
    FixedLeg& leg = *m_fixedLeg;
    // The leg's input reset rates are rewritten only when there is exactly one per accrual period;
    // otherwise index i would not name the same period in both lists.
    const bool input = leg.m_inputResetRates.size() == leg.m_accrualYearFractions.size();
    for (std::size_t i = 0; i < leg.m_accrualYearFractions.size(); ++i) {
        // Each period uses its own year fraction, so periods of unequal length can end with
        // different rates from one kept rate.
        const double r = compoundedFixedRate(m_fixedRate, leg.m_accrualYearFractions[i]);
        if (i < leg.m_rates.size()) leg.m_rates[i] = r;
        if (i < leg.m_accrualRates.size()) leg.m_accrualRates[i] = r;
        if (input) leg.m_inputResetRates[i] = r;
    }
}

// The kept rate is the one before compounding; compounded rates are written to the leg alone.
// After Quote(q) this reads back q.
double VanillaSwap::Quote() { return m_fixedRate; }

double VanillaSwap::yield() { return m_fixedRate; }

double VanillaSwap::MarketRate() { return m_fixedRate; }

double VanillaSwap::Notional() { return m_notional; }

kez::DayCounter VanillaSwap::DayCounter() { return m_fixedLeg->m_dayCounter; }

Schedule VanillaSwap::FixingDates() { return m_floatingLeg->m_fixingDates; }

Date VanillaSwap::StartDate() {
    // The schedule's first date wins over the stored start date, which serves only when the
    // schedule is empty. BaseLegMaturity, by contrast, fails on an empty schedule.
    const std::vector<Date>& d = m_fixedLeg->m_paymentSchedule.Dates();
    return d.empty() ? m_startDate : d.front();
}

Date VanillaSwap::EndDate() {
    const std::vector<Date>& d = m_fixedLeg->m_paymentSchedule.Dates();
    return d.empty() ? m_endDate : d.back();
}

Date VanillaSwap::MaturityDate() { return EndDate(); }

std::string VanillaSwap::Currency() { return GetAttribute("currency"); }

Period VanillaSwap::Tenor() { return m_tenor; }

std::string VanillaSwap::Label() { return m_label; }

std::string VanillaSwap::RiskType() { return CalibrationInstrument::RiskType(); }

boost::shared_ptr<CalibrationInstrument> VanillaSwap::clone() {
    // The shared pointer takes ownership of the raw pointer from Clone, whose copy has legs of its
    // own, so bumping the copy leaves this swap's legs alone.
    return boost::shared_ptr<CalibrationInstrument>(Clone());
}

bool VanillaSwap::SetParameter(const std::string& name, const std::vector<double>& values, int start) {
    // Names are matched after lower-casing and trimming. An unknown name returns false instead of
    // failing, so the caller has to look at the result.
    const std::string key = trimBlanks(toLower(name));
    if (key == "floating notionals" || key == "float notionals")
        return m_floatingLeg->SetParameter("notionals", values, start);
    if (key == "fixed notionals") return m_fixedLeg->SetParameter("notionals", values, start);
    return false;
}

Date VanillaSwap::LastRelevantDate(bool eb, bool db, bool et, bool dt) {
    if (!eb && !db && !et && !dt)
        KEZ_FAIL("Can't retreive a last relevant date for vanilla swap if no curve is being bootstrapped.");
    // The result is the latest of the dates asked for, so this early date is just a floor for
    // std::max.
    Date last(1, 1, 1901);
    if (db) last = std::max(last, BaseLegMaturity());
    if (eb) last = std::max(last, BaseLegLastRateEndDate());
    if (et) last = std::max(last, TermLegLastRateEndDate());
    if (dt) last = std::max(last, TermLegMaturity());
    return last;
}

// ------------------------------------------------------------------------------------------------
// General-swap slots

Date VanillaSwap::BaseLegMaturity() {
    const std::vector<Date>& d = m_fixedLeg->m_paymentSchedule.Dates();
    if (d.empty()) KEZ_FAIL("The fixed leg has no payment schedule");
    return d.back();
}

// The fixed leg has no index period running past its schedule, so its last payment schedule date
// serves for both questions.
Date VanillaSwap::BaseLegLastRateEndDate() { return BaseLegMaturity(); }

Date VanillaSwap::TermLegMaturity() {
    const std::vector<Date>& d = m_floatingLeg->m_paymentSchedule.Dates();
    if (d.empty()) KEZ_FAIL("The floating leg has no payment schedule");
    return d.back();
}

Date VanillaSwap::TermLegLastRateEndDate() { return m_floatingLeg->m_lastRateEndDate; }

int VanillaSwap::TermLegFrequency() {
    // A zero frequency on the leg counts as unset and gives way to the swap's own.
    return m_floatingLeg->m_paymentFrequency ? m_floatingLeg->m_paymentFrequency : m_FloatingFrequency;
}

int VanillaSwap::BaseLegFrequency() {
    return m_fixedLeg->m_paymentFrequency ? m_fixedLeg->m_paymentFrequency : m_FixedFrequency;
}

double VanillaSwap::NextPayment(int leg, const Date& date) {
    // Leg 1 is floating and keeps its sign; leg 0 is fixed and is negated, so a period amount of
    // 15,000 comes back as -15,000.
    if (leg == 1) return m_floatingLeg->PeriodAmount(date);
    if (leg == 0) return -m_fixedLeg->PeriodAmount(date);
    KEZ_FAIL("Leg Index is invalid, must be 0 or 1.");
}

Date VanillaSwap::NextPaymentDate(int leg) {
    // This check has to come first, because the choice below would take any index other than 0 for
    // the floating leg.
    if (leg != 0 && leg != 1) KEZ_FAIL("Leg Index is invalid, must be 0 or 1.");
    const std::vector<Date>& d =
        leg == 0 ? m_fixedLeg->m_paymentSchedule.Dates() : m_floatingLeg->m_paymentSchedule.Dates();
    if (m_SettlementDate.IsNull() || d.size() < 2) KEZ_FAIL("Swap need a settlement date");
    // A date equal to the settlement date is passed over. With dates 1 Mar, 1 Jun and 1 Sep and
    // settlement on 1 Jun, the answer is 1 Sep; once all dates have gone by, the last one is
    // returned.
    for (const Date& x : d)
        if (x > m_SettlementDate) return x;
    return d.back();
}

void VanillaSwap::SetDefaultCurveKeys() {
    m_discTermCurveKey = "disc";
    m_discBaseCurveKey = m_discTermCurveKey;
    // The key follows the floating frequency, so Quarterly selects "3m"; a frequency with no case
    // of its own gets "std".
    switch (m_FloatingFrequency) {
    case Semiannual: m_estBaseCurveKey = "6m"; break;
    case Quarterly: m_estBaseCurveKey = "3m"; break;
    case Monthly: m_estBaseCurveKey = "1m"; break;
    case Daily: m_estBaseCurveKey = "ois"; break;
    default: m_estBaseCurveKey = "std"; break;
    }
}

} // namespace kez
