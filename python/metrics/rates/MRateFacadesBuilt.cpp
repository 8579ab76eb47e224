// The rate and financing facades that build their product, or their terms, from texts and numbers:
// basis swaps, FRAs, discount diros, diro repos, bond and commodity lending.

#include "metrics/rates/MRateFacades.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"
#include "kez/swaps/BasisSwap.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {
namespace MRateFacadesBuilt {

bool missingOrEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// The text, or `fallback` when it is missing or empty.
std::string textOr(const char* text, const char* fallback) {
    return missingOrEmpty(text) ? std::string(fallback) : std::string(text);
}

// A date text; the empty text gives the null date.
Date dateOf(const std::string& text) { return Date(text); }

// The missing currency reads "CNY"; an empty one is left to the core adapter, which reads it the same.
std::string currencyOf(const char* currency) { return currency == nullptr ? std::string("CNY") : std::string(currency); }

// The FRA's day count: Act360 when the text names it (or 30/360, which this product values as
// Act360), else Act365Fixed. Only these substrings are looked for.
DayCounter fraDayCounter(const char* text) {
    if (text != nullptr &&
        (std::strstr(text, "Act360") != nullptr || std::strstr(text, "act360") != nullptr ||
         std::strstr(text, "30/360") != nullptr))
        return DayCounter(DayCounter::Act360);
    return DayCounter(DayCounter::Act365Fixed);
}

// A price-like figure that is not above 0 (NaN included) takes the fallback.
double positiveOr(double value, double fallback) { return value > 0.0 ? value : fallback; }

// A fixing value that counts as none.
constexpr double kNoFixing = -99.9;

} // namespace MRateFacadesBuilt
} // namespace


// ---------------------------------------------------------------- basis swap

MBasisSwapAdapter::MBasisSwapAdapter(const char* referenceDate, const char* startDate, const char* endDate,
                                     double notional, double baseLegMargin, double termLegMargin,
                                     const char* instrumentId, const char* tradeId, const char* portfolioKey,
                                     const char* currency, const char* dayCount, const char* baseLegFrequency,
                                     const char* termLegFrequency, MCalendar* calendar)
    : AdapterFacade(boost::shared_ptr<metrics::BasisSwapAdapter>()) {
    const std::string currencyText = MRateFacadesBuilt::currencyOf(currency);
    const DayCounter dayCounter(MRateFacadesBuilt::textOr(dayCount, "Act365Fixed"));
    const Frequency baseFrequency = stringToFrequency(MRateFacadesBuilt::textOr(baseLegFrequency, "Quarterly"));
    const Frequency termFrequency = stringToFrequency(MRateFacadesBuilt::textOr(termLegFrequency, "Quarterly"));
    const boost::shared_ptr<Calendar> paymentCalendar = facade::calendarOf(calendar);
    const Date reference = MRateFacadesBuilt::dateOf(facade::textOf(referenceDate));
    const Date start = MRateFacadesBuilt::dateOf(facade::textOf(startDate));
    const Date end = MRateFacadesBuilt::dateOf(facade::textOf(endDate));
    // No second calendar: the payment calendar serves both legs. Fixings in advance, without lags.
    const boost::shared_ptr<BasisSwap> swap = boost::make_shared<BasisSwap>(
        reference, start, end, baseLegMargin, paymentCalendar, baseFrequency, dayCounter, termFrequency, dayCounter,
        boost::shared_ptr<Calendar>(), 0, 1, notional, MRateFacadesBuilt::kNoFixing, MRateFacadesBuilt::kNoFixing, MRateFacadesBuilt::kNoFixing,
        MRateFacadesBuilt::kNoFixing, ModifiedFollowing, ModifiedFollowing, false, false, termLegMargin, true, 0, 0,
        paymentCalendar, paymentCalendar, true, 0, 0, paymentCalendar, paymentCalendar, 0, 0);
    m_core = boost::make_shared<metrics::BasisSwapAdapter>(swap, facade::textOf(instrumentId),
                                                           facade::textOf(tradeId), facade::textOf(portfolioKey),
                                                           currencyText);
}

// ---------------------------------------------------------------- FRA

MFRAAdapter::MFRAAdapter(const char* referenceDate, const char* startDate, const char* endDate, double notional,
                         double fraRate, const char* instrumentId, const char* tradeId, const char* portfolioKey,
                         const char* currency, const char* dayCount, const char* tenor, MCalendar* calendar)
    : AdapterFacade(boost::shared_ptr<metrics::FRAAdapter>()) {
    const std::string currencyText = MRateFacadesBuilt::currencyOf(currency);
    const DayCounter dayCounter = MRateFacadesBuilt::fraDayCounter(dayCount);
    const Period rateTenor(MRateFacadesBuilt::textOr(tenor, "3M"));
    const boost::shared_ptr<Calendar> paymentCalendar = facade::calendarOf(calendar);
    const Date start = MRateFacadesBuilt::dateOf(facade::textOf(startDate));
    const Date end = MRateFacadesBuilt::dateOf(facade::textOf(endDate));
    // An FRA that ends before it starts accrues a negative period: it has no value to report.
    metrics::money_market::requireOrdered("FRAAdapter", "start date", start, "end date", end);
    // The label only names the product kind to the FRA; its dates come from the arguments.
    const boost::shared_ptr<ForwardRateAgreement> fra = boost::make_shared<ForwardRateAgreement>(
        MRateFacadesBuilt::dateOf(facade::textOf(referenceDate)), start, end, rateTenor, "1m-4m", fraRate, dayCounter,
        paymentCalendar, 1, ModifiedFollowing, false, false, notional);
    m_core = boost::make_shared<metrics::FRAAdapter>(fra, notional, facade::textOf(instrumentId),
                                                     facade::textOf(tradeId), facade::textOf(portfolioKey),
                                                     currencyText);
}

// ---------------------------------------------------------------- discount diro

MDiroDiscountAdapter::MDiroDiscountAdapter(const char* valuationDate, const char* startDate,
                                           const char* maturityDate, double faceNotional, const char* instrumentId,
                                           const char* tradeId, const char* portfolioKey, const char* currency)
    : AdapterFacade(boost::shared_ptr<metrics::DiroDiscountAdapter>()) {
    // Only a missing start date falls back to the valuation date; an empty one is the null date.
    const std::string startText = startDate == nullptr ? facade::textOf(valuationDate) : std::string(startDate);
    m_core = boost::make_shared<metrics::DiroDiscountAdapter>(
        MRateFacadesBuilt::dateOf(facade::textOf(valuationDate)), MRateFacadesBuilt::dateOf(startText),
        MRateFacadesBuilt::dateOf(facade::textOf(maturityDate)), faceNotional, facade::textOf(instrumentId),
        facade::textOf(tradeId), facade::textOf(portfolioKey), MRateFacadesBuilt::textOr(currency, "CNY"));
}

// ---------------------------------------------------------------- diro repo

MDiroRepoAdapter::MDiroRepoAdapter(const char* valuationDate, const char* repoStartDate, const char* repoEndDate,
                                   double notional, double repoRate, const char* diroMaturityDate,
                                   double diroFaceAmount, const char* instrumentId, const char* tradeId,
                                   const char* portfolioKey, const char* currency, const char* direction)
    : AdapterFacade(boost::shared_ptr<metrics::DiroRepoAdapter>()) {
    const std::string diroMaturityText =
        diroMaturityDate == nullptr ? facade::textOf(repoEndDate) : std::string(diroMaturityDate);
    const double diroFace = MRateFacadesBuilt::positiveOr(diroFaceAmount, notional);
    m_core = boost::make_shared<metrics::DiroRepoAdapter>(
        MRateFacadesBuilt::dateOf(facade::textOf(valuationDate)), MRateFacadesBuilt::dateOf(facade::textOf(repoStartDate)),
        MRateFacadesBuilt::dateOf(facade::textOf(repoEndDate)), notional, repoRate, MRateFacadesBuilt::dateOf(diroMaturityText), diroFace,
        facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey),
        MRateFacadesBuilt::textOr(currency, "CNY"), MRateFacadesBuilt::textOr(direction, "Repo"));
}

// ---------------------------------------------------------------- bond lending

MBondLendingAdapter::MBondLendingAdapter(const char* bondIssueDate, const char* lendingStartDate,
                                         const char* lendingEndDate, const char* bondMaturityDate,
                                         double couponRate, int couponFrequency, double notional,
                                         double lendingFeeRate, double bondPrice, const char* instrumentId,
                                         const char* tradeId, const char* portfolioKey, const char* currency)
    : AdapterFacade(boost::shared_ptr<metrics::BondLendingAdapter>()) {
    const Date issue = MRateFacadesBuilt::dateOf(MRateFacadesBuilt::textOr(bondIssueDate, "2025-01-17"));
    const Date start = MRateFacadesBuilt::dateOf(facade::textOf(lendingStartDate));
    const Date end = MRateFacadesBuilt::dateOf(facade::textOf(lendingEndDate));
    const Date maturity = MRateFacadesBuilt::missingOrEmpty(bondMaturityDate) ? issue : MRateFacadesBuilt::dateOf(bondMaturityDate);
    const double coupon = MRateFacadesBuilt::positiveOr(couponRate, 0.03);
    const int frequency = couponFrequency < 1 ? 2 : couponFrequency;
    const double price = MRateFacadesBuilt::positiveOr(bondPrice, 100.0);
    const boost::shared_ptr<FixedRateBond> bond =
        boost::make_shared<FixedRateBond>(issue, maturity, static_cast<Frequency>(frequency), coupon, INTEREST, issue,
                                          100.0, DayCounter(DayCounter::Act365Fixed));
    bond->SetFaceValue(100.0);
    m_core = boost::make_shared<metrics::BondLendingAdapter>(
        bond, start, end, notional, lendingFeeRate, price, facade::textOf(instrumentId), facade::textOf(tradeId),
        facade::textOf(portfolioKey), MRateFacadesBuilt::textOr(currency, "CNY"));
}

// ---------------------------------------------------------------- commodity lending

MCommodityLendingAdapter::MCommodityLendingAdapter(const char* commodity, const char* tradeDate,
                                                   const char* lendingStartDate, const char* lendingEndDate,
                                                   double quantity, double lendingFeeRate, double unitPrice,
                                                   const char* instrumentId, const char* tradeId,
                                                   const char* portfolioKey, const char* currency)
    : AdapterFacade(boost::shared_ptr<metrics::CommodityLendingAdapter>()) {
    // The trade date is read (a malformed text raises) but no figure depends on it.
    (void)MRateFacadesBuilt::dateOf(MRateFacadesBuilt::textOr(tradeDate, "2025-01-17"));
    // A stand-in price would value the position at a price nobody quoted.
    if (!(std::isfinite(unitPrice) && unitPrice > 0.0))
        throw std::invalid_argument("MCommodityLendingAdapter: unitPrice must be a finite number above 0, got " +
                                    std::to_string(unitPrice));
    m_core = boost::make_shared<metrics::CommodityLendingAdapter>(
        MRateFacadesBuilt::textOr(commodity, "AU"), MRateFacadesBuilt::dateOf(facade::textOf(lendingStartDate)),
        MRateFacadesBuilt::dateOf(facade::textOf(lendingEndDate)), quantity, lendingFeeRate, unitPrice,
        facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey),
        MRateFacadesBuilt::textOr(currency, "CNY"));
}

void MCommodityLendingAdapter::setCommodityPrice(double price) { m_core->setCommodityPrice(price); }

} // namespace kez
