#include "kez/engines/AutoCall.hpp"

#include <cmath>

#include "kez/core/Error.hpp"
#include "kez/engines/AutoCallPay.hpp"
#include "kez/engines/GBM.hpp"
#include "kez/engines/GpuPricer.hpp"
#include "kez/engines/MonteCarloThreads.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {

constexpr std::uint32_t kAutoCallSeed = 1835156588U;
constexpr const char* kAutoCallConstructor = "kez::AutoCall::AutoCall";

std::vector<int> shifted(const std::vector<int>& days, int shift) {
    std::vector<int> out;
    out.reserve(days.size());
    for (int d : days)
        if (d - shift >= 1) out.push_back(d - shift);
    return out;
}

std::vector<int> daysAfter(const Schedule& schedule, const Date& valuationDate) {
    std::vector<int> days;
    for (const Date& d : schedule.Dates()) days.push_back(d.SerialNumber() - valuationDate.SerialNumber());
    return days;
}

int daysBetween(const Date& valuationDate, const Date& expiryDate) {
    if (!(valuationDate < expiryDate))
        KEZ_FAIL_IN("kez::AutoCall::GenerateSchedule", "Has matured. Valuation Date: ", valuationDate,
                    " should < to expiry: ", expiryDate, ".");
    return expiryDate.SerialNumber() - valuationDate.SerialNumber();
}

} // namespace

Schedule AutoCall::GenerateSchedule(const Date& valuationDate, const Date& expiryDate, Frequency frequency,
                                    const Calendar& calendar, const Date& firstObservationDate,
                                    DateAdjusterRule rollRule, bool endOfMonth) {
    constexpr const char* kFunction = "kez::AutoCall::GenerateSchedule";
    (void)daysBetween(valuationDate, expiryDate);
    if (frequency == Daily || frequency == Fourweekly || frequency == Biweekly || frequency == Weekly)
        endOfMonth = false;
    if (!(Period(frequency).length() > 0)) KEZ_FAIL_IN(kFunction, "Frequency must be greater than zero.");
    const Schedule longStub(firstObservationDate, expiryDate, frequency, calendar, rollRule, endOfMonth, true, true,
                            false, true, true, Date(), false);
    const Schedule shortStub(firstObservationDate, expiryDate, frequency, calendar, rollRule, endOfMonth, false,
                             true, false, true, true, Date(), false);
    std::vector<Date> dates = shortStub.Dates();
    if (dates.size() != longStub.Dates().size() && !dates.empty()) dates.pop_back();
    std::vector<Date> after;
    for (const Date& d : dates)
        if (d > valuationDate) after.push_back(d);
    return Schedule(after);
}

AutoCall::AutoCall(const Date& valuationDate, const Date& expiryDate, double observationPrice, int buySell,
                   double knockInPrice, Frequency knockInFrequency, const Date& firstKnockInDate,
                   double knockInLeverage, double knockOutPrice, double knockOutCoupon, Frequency knockOutFrequency,
                   const Date& firstKnockOutDate, double noTouchCoupon, double vol, double accRate, double dividend,
                   int productType, double faceValue, const Calendar& calendar, DateAdjusterRule rollRule,
                   bool endOfMonth, bool, bool, const DayCounter&, int numSimulations, double extraCoupon)
    : AutoCall(observationPrice, buySell, knockInPrice,
               daysAfter(GenerateSchedule(valuationDate, expiryDate, knockInFrequency, calendar, firstKnockInDate,
                                          rollRule, endOfMonth),
                         valuationDate),
               knockInLeverage, knockOutPrice, knockOutCoupon,
               daysAfter(GenerateSchedule(valuationDate, expiryDate, knockOutFrequency, calendar, firstKnockOutDate,
                                          rollRule, endOfMonth),
                         valuationDate),
               noTouchCoupon, vol, accRate, dividend, productType, faceValue, daysBetween(valuationDate, expiryDate),
               numSimulations, extraCoupon) {
    m_knockInSchedule = GenerateSchedule(valuationDate, expiryDate, knockInFrequency, calendar, firstKnockInDate,
                                         rollRule, endOfMonth);
    m_knockOutSchedule = GenerateSchedule(valuationDate, expiryDate, knockOutFrequency, calendar, firstKnockOutDate,
                                          rollRule, endOfMonth);
}

Schedule AutoCall::KnockInObservationSchedule() const {
    if (m_knockInSchedule.Dates().empty())
        KEZ_FAIL_IN("kez::AutoCall::KnockInObservationSchedule", "Schedule not generated!");
    return m_knockInSchedule;
}

Schedule AutoCall::KnockOutObservationSchedule() const {
    if (m_knockOutSchedule.Dates().empty())
        KEZ_FAIL_IN("kez::AutoCall::KnockOutObservationSchedule", "Schedule not generated!");
    return m_knockOutSchedule;
}

AutoCall::AutoCall(double observationPrice, int buySell, double knockInPrice, std::vector<int> knockInDays,
                   double knockInLeverage, double knockOutPrice, double knockOutCoupon, std::vector<int> knockOutDays,
                   double noTouchCoupon, double vol, double accRate, double dividend, int productType,
                   double faceValue, int daysToExpiry, int numSimulations, double extraCoupon)
    : m_observationPrice(observationPrice), m_buySell(buySell), m_knockInPrice(knockInPrice),
      m_knockInDays(std::move(knockInDays)), m_knockInLeverage(knockInLeverage), m_knockOutPrice(knockOutPrice),
      m_knockOutCoupon(knockOutCoupon), m_knockOutDays(std::move(knockOutDays)), m_noTouchCoupon(noTouchCoupon),
      m_vol(vol), m_accRate(accRate), m_dividend(dividend), m_productType(productType), m_faceValue(faceValue),
      m_daysToExpiry(daysToExpiry), m_numSimulations(numSimulations), m_extraCoupon(extraCoupon) {
    // A dividend of 0 is an ordinary market; only a negative or NaN one is refused.
    if (!(m_observationPrice > 0.0 && m_knockInPrice > 0.0 && m_knockInLeverage > 0.0 && m_knockOutPrice > 0.0 &&
          m_knockOutCoupon > 0.0 && m_dividend >= 0.0))
        KEZ_FAIL_IN(kAutoCallConstructor, "spot, stike, konckin out price and leverage should greater than zero!");
    if (m_productType < 1 || m_productType > 6)
        KEZ_FAIL_IN(kAutoCallConstructor, "product type must lie in 1..6, not ", m_productType);
    if (m_daysToExpiry < 1 || m_daysToExpiry > mc::kMaxSteps)
        KEZ_FAIL_IN(kAutoCallConstructor, "days to expiry must lie in 1..", mc::kMaxSteps, ", not ", m_daysToExpiry);
    for (const std::vector<int>* days : {&m_knockInDays, &m_knockOutDays})
        for (int d : *days)
            if (d < 1 || d > m_daysToExpiry)
                KEZ_FAIL_IN(kAutoCallConstructor, "observation days must lie in 1..", m_daysToExpiry, ", not ", d);
}

double AutoCall::Price(int mode) const { return priceWith(m_observationPrice, m_accRate, m_vol, 0, mode); }

double AutoCall::priceWith(double spot, double accRate, double vol, int shift, int mode) const {
    const int D = m_daysToExpiry - shift;
    if (D < 1) KEZ_FAIL("Has matured: ", D, " days to expiry");
    const std::vector<int> inDays = shifted(m_knockInDays, shift);
    const std::vector<int> outDays = shifted(m_knockOutDays, shift);
    if (mode == 2 && !HasCudaDevice()) KEZ_FAIL("No GPU Installed!");
    const bool fits = static_cast<int>(inDays.size()) <= kGpuMaxDays && static_cast<int>(outDays.size()) <= kGpuMaxDays;
    const bool gpu = fits && (mode == 2 || mode == 3 || (mode == -1 && HasCudaDevice()));
    double value = 0.0;
    if (gpu) {
        static thread_local AutoCallGpuParams record;
        record = AutoCallGpuParams{};
        record.accRate = static_cast<float>(accRate);
        record.dividend = static_cast<float>(m_dividend);
        record.knockInPrice = static_cast<float>(m_knockInPrice);
        record.knockInLeverage = static_cast<float>(m_knockInLeverage);
        record.knockOutPrice = static_cast<float>(m_knockOutPrice);
        record.knockOutCoupon = static_cast<float>(m_knockOutCoupon);
        record.noTouchCoupon = static_cast<float>(m_noTouchCoupon);
        record.productType = m_productType;
        record.observationPrice = static_cast<float>(spot);
        record.daysToExpiry = D;
        record.lowerCoupon = static_cast<float>(m_extraCoupon);
        record.knockInCount = static_cast<int>(inDays.size());
        record.knockOutCount = static_cast<int>(outDays.size());
        for (std::size_t i = 0; i < inDays.size(); ++i) record.knockInDays[i] = inDays[i];
        for (std::size_t i = 0; i < outDays.size(); ++i) record.knockOutDays[i] = outDays[i];
        // The same drift as the CPU paths: rate less dividend.
        const cmc::GBM_GPU gbm{static_cast<float>(std::exp((accRate - m_dividend - 0.5 * vol * vol) / 365.0)),
                               static_cast<float>(vol * 0.05234239225902137)};
        value = PriceAutoCallOnGpu(m_deviceAccumulator, m_numSimulations, record, gbm, 1.0, spot, D,
                                   mode == 3 ? GpuBackend::Emulated : GpuBackend::Device);
    } else {
        const AutoCallPay payoff(accRate, m_knockInPrice, inDays, m_knockOutPrice, outDays, m_knockOutCoupon,
                                 m_noTouchCoupon, m_extraCoupon, m_productType, spot, D);
        GBM simulator(accRate - m_dividend, vol, 1.0 / 365.0, kAutoCallSeed);
        value = (mode == -1 || mode == 1 || mode == 2)
                    ? mc::RunMonteCarloOnThreads(m_numSimulations, payoff, simulator, kAutoCallSeed, 1.0, spot, D)
                    : mc::RunMonteCarloOnOneThread(m_numSimulations, payoff, simulator, 1.0, spot, D);
    }
    return -m_buySell * m_faceValue * value;
}

double AutoCall::Delta(double h, int mode) const {
    return (priceWith(m_observationPrice + h, m_accRate, m_vol, 0, mode) -
            priceWith(m_observationPrice - h, m_accRate, m_vol, 0, mode)) /
           (2.0 * h);
}

double AutoCall::Gamma(double h, int mode) const {
    return (priceWith(m_observationPrice + h, m_accRate, m_vol, 0, mode) - 2.0 * Price(mode) +
            priceWith(m_observationPrice - h, m_accRate, m_vol, 0, mode)) /
           (h * h);
}

double AutoCall::Rho(double h, int mode) const {
    return (priceWith(m_observationPrice, m_accRate + h, m_vol, 0, mode) -
            priceWith(m_observationPrice, m_accRate - h, m_vol, 0, mode)) /
           (2.0 * h);
}

double AutoCall::Vega(double h, int mode) const {
    return (priceWith(m_observationPrice, m_accRate, m_vol + h, 0, mode) -
            priceWith(m_observationPrice, m_accRate, m_vol - h, 0, mode)) /
           (2.0 * h);
}

double AutoCall::Theta(int mode) const {
    // Valuation one day later (days shrink by one) against one day earlier (days grow by one).
    return (priceWith(m_observationPrice, m_accRate, m_vol, 1, mode) -
            priceWith(m_observationPrice, m_accRate, m_vol, -1, mode)) /
           (2.0 / 365.0);
}

} // namespace kez
