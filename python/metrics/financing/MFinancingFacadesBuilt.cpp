// The financing facades that build their product, or their terms, from texts and numbers: FRAs,
// discount diros, diro repos, bond and commodity lending.

#include "metrics/financing/MFinancingFacades.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <stdexcept>
#include <string>

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/instruments/ForwardRateAgreement.hpp"
#include "kez/metrics/financing/MoneyMarketAdapterSupport.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"
#include "kez/time/Period.hpp"

namespace kez {

namespace {
namespace MFinancingFacadesBuilt {

// Null is tested first so that the first character is read only from a real string. Use this where
// null and empty mean the same; several constructors below treat them differently.
bool missingOrEmpty(const char* text) { return text == nullptr || text[0] == '\0'; }

// A date text; the empty text gives the null date.
Date dateOf(const std::string& text) { return Date(text); }

// The FRA's day count, read through the library's one day-count table (any case, blanks trimmed); a
// missing text keeps Act365Fixed. A text the table lacks is refused rather than read as a default.
DayCounter fraDayCounter(const char* text) {
    // Only a null pointer selects the default. An empty string is a given text and goes on to the
    // table lookup.
    if (text == nullptr) return DayCounter(DayCounter::Act365Fixed);
    DayCounter::Convention convention;
    try {
        // Only the library's Error is translated, into a message that quotes the rejected text;
        // any other exception passes through unchanged.
        convention = DayCounter::stringToConvention(text);
    } catch (const Error&) {
        throw std::invalid_argument(std::string("MFRAAdapter: dayCount '") + text +
                                    "' is not a day count the library knows (e.g. \"Act360\", \"ACT/360\", "
                                    "\"Act365Fixed\", \"30/360\")");
    }
    // The lookup can succeed and still yield NONE, which is no usable convention for accruing
    // interest, so it needs a refusal of its own.
    if (convention == DayCounter::NONE)
        throw std::invalid_argument(std::string("MFRAAdapter: dayCount '") + text + "' names no day count");
    return DayCounter(static_cast<std::int32_t>(convention));
}

// A price-like figure that is not above 0 (NaN included) takes the fallback.
double positiveOr(double value, double fallback) { return value > 0.0 ? value : fallback; }

} // namespace MFinancingFacadesBuilt
} // namespace

// ---------------------------------------------------------------- FRA

MFRAAdapter::MFRAAdapter(const char* referenceDate, const char* startDate, const char* endDate, double notional,
                         double fraRate, const char* instrumentId, const char* tradeId, const char* portfolioKey,
                         const char* currency, const char* dayCount, const char* tenor, MCalendar* calendar)
    : AdapterFacade(boost::shared_ptr<metrics::FRAAdapter>()) {
    // The terms are read into locals before anything is built, and the base starts with an empty
    // core. A throw from any of these steps therefore ends construction without an adapter.
    const std::string currencyText = facade::currencyOf(currency);
    const DayCounter dayCounter = MFinancingFacadesBuilt::fraDayCounter(dayCount);
    const Period rateTenor(facade::textOr(tenor, "3M"));
    // The calendar argument may be null, as it is by default; facade::calendarOf turns it into the
    // shared calendar that the FRA needs.
    const boost::shared_ptr<Calendar> paymentCalendar = facade::calendarOf(calendar);
    // Both dates are kept as locals because they are used twice: for the order check and then for
    // the FRA itself.
    const Date start = MFinancingFacadesBuilt::dateOf(facade::textOf(startDate));
    const Date end = MFinancingFacadesBuilt::dateOf(facade::textOf(endDate));
    // An FRA that ends before it starts accrues a negative period: it has no value to report.
    metrics::money_market::requireOrdered("FRAAdapter", "start date", start, "end date", end);
    // The label only names the product kind to the FRA; its dates come from the arguments.
    const boost::shared_ptr<ForwardRateAgreement> fra = boost::make_shared<ForwardRateAgreement>(
        MFinancingFacadesBuilt::dateOf(facade::textOf(referenceDate)), start, end, rateTenor, "1m-4m", fraRate,
        dayCounter, paymentCalendar, 1, ModifiedFollowing, false, false, notional);
    // The same notional goes to the FRA and to its adapter. Keep the two equal, or the product and
    // the metrics reported on it would refer to different sizes.
    m_core =
        boost::make_shared<metrics::FRAAdapter>(fra, notional, facade::textOf(instrumentId), facade::textOf(tradeId),
                                                facade::textOf(portfolioKey), currencyText);
}

// ---------------------------------------------------------------- discount diro

MDiroDiscountAdapter::MDiroDiscountAdapter(const char* valuationDate, const char* startDate, const char* maturityDate,
                                           double faceNotional, const char* instrumentId, const char* tradeId,
                                           const char* portfolioKey, const char* currency)
    : AdapterFacade(boost::shared_ptr<metrics::DiroDiscountAdapter>()) {
    // Only a missing start date falls back to the valuation date; an empty one is the null date.
    const std::string startText = startDate == nullptr ? facade::textOf(valuationDate) : std::string(startDate);
    // With a valuation date of "2025-01-02", a null start date gives a start of 2025-01-02, while
    // an empty start text gives the null date. The valuation text is parsed separately for each
    // use, which yields equal dates.
    m_core = boost::make_shared<metrics::DiroDiscountAdapter>(
        MFinancingFacadesBuilt::dateOf(facade::textOf(valuationDate)), MFinancingFacadesBuilt::dateOf(startText),
        MFinancingFacadesBuilt::dateOf(facade::textOf(maturityDate)), faceNotional, facade::textOf(instrumentId),
        facade::textOf(tradeId), facade::textOf(portfolioKey), facade::textOr(currency, "CNY"));
}

// ---------------------------------------------------------------- diro repo

MDiroRepoAdapter::MDiroRepoAdapter(const char* valuationDate, const char* repoStartDate, const char* repoEndDate,
                                   double notional, double repoRate, const char* diroMaturityDate,
                                   double diroFaceAmount, const char* instrumentId, const char* tradeId,
                                   const char* portfolioKey, const char* currency, const char* direction)
    : AdapterFacade(boost::shared_ptr<metrics::DiroRepoAdapter>()) {
    // Only a null diro maturity falls back to the repo end date. With a repo end of "2025-04-01",
    // null gives 2025-04-01, but an empty text stays empty and becomes the null date.
    const std::string diroMaturityText =
        diroMaturityDate == nullptr ? facade::textOf(repoEndDate) : std::string(diroMaturityDate);
    // A face amount of 0, a negative one or NaN is replaced by the repo notional: notional 1000000
    // with face 0 gives a face of 1000000, while a face of 800000 is kept. The notional itself is
    // not checked here, so a fallback to it can still be a figure that is not positive.
    const double diroFace = MFinancingFacadesBuilt::positiveOr(diroFaceAmount, notional);
    m_core = boost::make_shared<metrics::DiroRepoAdapter>(
        MFinancingFacadesBuilt::dateOf(facade::textOf(valuationDate)),
        MFinancingFacadesBuilt::dateOf(facade::textOf(repoStartDate)),
        MFinancingFacadesBuilt::dateOf(facade::textOf(repoEndDate)), notional, repoRate,
        MFinancingFacadesBuilt::dateOf(diroMaturityText), diroFace, facade::textOf(instrumentId),
        facade::textOf(tradeId), facade::textOf(portfolioKey), facade::textOr(currency, "CNY"),
        facade::textOr(direction, "Repo"));
}

// ---------------------------------------------------------------- bond lending

MBondLendingAdapter::MBondLendingAdapter(const char* bondIssueDate, const char* lendingStartDate,
                                         const char* lendingEndDate, const char* bondMaturityDate, double couponRate,
                                         int couponFrequency, double notional, double lendingFeeRate, double bondPrice,
                                         const char* instrumentId, const char* tradeId, const char* portfolioKey,
                                         const char* currency)
    : AdapterFacade(boost::shared_ptr<metrics::BondLendingAdapter>()) {
    // The issue date has a fixed fallback, whereas the lending dates have none and go through
    // textOf as they are. It is read first because the maturity may take its value.
    const Date issue = MFinancingFacadesBuilt::dateOf(facade::textOr(bondIssueDate, "2025-01-17"));
    const Date start = MFinancingFacadesBuilt::dateOf(facade::textOf(lendingStartDate));
    const Date end = MFinancingFacadesBuilt::dateOf(facade::textOf(lendingEndDate));
    // Null and empty are treated alike here, unlike the diro maturity above: both give the issue
    // date.
    const Date maturity = MFinancingFacadesBuilt::missingOrEmpty(bondMaturityDate)
                              ? issue
                              : MFinancingFacadesBuilt::dateOf(bondMaturityDate);
    // The coupon is a fraction, so the fallback 0.03 means 3 percent. A rate of 0 is replaced as
    // well, which means this constructor cannot express a bond without a coupon.
    const double coupon = MFinancingFacadesBuilt::positiveOr(couponRate, 0.03);
    // Anything below 1 becomes 2, so 0 and -1 give 2 while 4 stays 4. Larger numbers are cast to
    // Frequency below without a check that they name one of its values.
    const int frequency = couponFrequency < 1 ? 2 : couponFrequency;
    // A price of 0, a negative one or NaN becomes 100, equal to the face value set on the bond
    // below. Infinity passes, since it compares above 0.
    const double price = MFinancingFacadesBuilt::positiveOr(bondPrice, 100.0);
    // The issue date is passed twice, and the day count is fixed at Act365Fixed because the
    // constructor offers no argument for it.
    const boost::shared_ptr<FixedRateBond> bond =
        boost::make_shared<FixedRateBond>(issue, maturity, static_cast<Frequency>(frequency), coupon, INTEREST, issue,
                                          100.0, DayCounter(DayCounter::Act365Fixed));
    // The face stays at 100 whatever the size of the loan. The size travels separately, as the
    // notional given to the adapter, so scaling the face by it as well would mix the two.
    bond->SetFaceValue(100.0);
    // The adapter shares the bond built above, and after this constructor returns it is what keeps
    // that bond alive. The fee rate and notional go on unchecked.
    m_core = boost::make_shared<metrics::BondLendingAdapter>(
        bond, start, end, notional, lendingFeeRate, price, facade::textOf(instrumentId), facade::textOf(tradeId),
        facade::textOf(portfolioKey), facade::textOr(currency, "CNY"));
}

// ---------------------------------------------------------------- commodity lending

MCommodityLendingAdapter::MCommodityLendingAdapter(const char* commodity, const char* tradeDate,
                                                   const char* lendingStartDate, const char* lendingEndDate,
                                                   double quantity, double lendingFeeRate, double unitPrice,
                                                   const char* instrumentId, const char* tradeId,
                                                   const char* portfolioKey, const char* currency)
    : AdapterFacade(boost::shared_ptr<metrics::CommodityLendingAdapter>()) {
    // The trade date is read (a malformed text raises) but no figure depends on it.
    (void)MFinancingFacadesBuilt::dateOf(facade::textOr(tradeDate, "2025-01-17"));
    // A stand-in price would value the position at a price nobody quoted.
    if (!(std::isfinite(unitPrice) && unitPrice > 0.0))
        throw std::invalid_argument("MCommodityLendingAdapter: unitPrice must be a finite number above 0, got " +
                                    std::to_string(unitPrice));
    // Reached only once the trade date has been read and the unit price has passed its check, so
    // the price needs no fallback, unlike the bond price above. Quantity and fee rate are passed
    // on as given, and the trade date is not passed at all.
    m_core = boost::make_shared<metrics::CommodityLendingAdapter>(
        facade::textOr(commodity, "AU"), MFinancingFacadesBuilt::dateOf(facade::textOf(lendingStartDate)),
        MFinancingFacadesBuilt::dateOf(facade::textOf(lendingEndDate)), quantity, lendingFeeRate, unitPrice,
        facade::textOf(instrumentId), facade::textOf(tradeId), facade::textOf(portfolioKey),
        facade::textOr(currency, "CNY"));
}

// Only forwards the price. The finite and above 0 test in the constructor is not repeated here, so
// any refusal of a later price has to come from the core adapter.
void MCommodityLendingAdapter::setCommodityPrice(double price) { m_core->setCommodityPrice(price); }

} // namespace kez
