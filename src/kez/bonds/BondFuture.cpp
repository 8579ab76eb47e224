/*
 * Prices a bond future from its deliverable basket and turns prices into position values.
 * FairValue picks a bond through CheapestToDeliver, values it on the curve at delivery and divides
 * by its conversion factor. Price passes that result through positionValue, as MarkToMarket does
 * with a given price. The market quote, contracts and reference prices are read from attributes on
 * each call, so changing one affects the next result.
 */
#include "kez/bonds/BondFuture.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// The exchange's business days: holidays of the mainland centre, whatever else the calendar holds.
const char* const kExchangeCentre = "CNY";

// The notional yield of the conversion factor when the contract gives no positive standard coupon.
constexpr double kDefaultStandardYield = 0.03;

// A position attribute as a number; false when it is absent (the empty text). A text that is not
// wholly a number raises rather than read as 0 or as its leading digits, which would turn a
// mistyped position into a plausible P&L.
bool readNumber(const PriceableObject& object, const char* key, double& value) {
    // An absent attribute leaves value untouched, so callers set their default first.
    // std::from_chars takes neither leading blanks nor a plus sign, hence the trimming: " +12.5 "
    // reads as 12.5, while "12.5x" and a text of blanks raise.
    const std::string text = object.GetAttribute(key);
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    while (first < last && (*first == ' ' || *first == '\t'))
        ++first;
    while (last > first && (last[-1] == ' ' || last[-1] == '\t'))
        --last;
    if (first < last && *first == '+') ++first;
    const auto [end, ec] = std::from_chars(first, last, value);
    if (first == last || ec == std::errc::invalid_argument || end != last)
        KEZ_FAIL("BondFuture: the attribute \"", key, "\" is not a number: \"", text, "\"");
    if (ec == std::errc::result_out_of_range)
        KEZ_FAIL("BondFuture: the attribute \"", key, "\" is out of the range of numbers: \"", text, "\"");
    return true;
}

// The settlement-date copy of a deliverable, as the exchange prices it.
double cleanPerUnit(FixedRateBond& settled, double standardCoupon) {
    // A zero, negative or NaN coupon selects the default yield. The price per 100 becomes a factor
    // per 1: 102.5 gives 1.025.
    const double y = standardCoupon > 0.0 ? standardCoupon : kDefaultStandardYield;
    return settled.cleanPriceFromYield(y, true, 0) / 100.0;
}

} // namespace

BondFuture::BondFuture(const CalendarPtr& calendar, const Date& settlementDate, const Period& tenor,
                       const Date& contractMonth, double standardCoupon, int frequency,
                       const kez::DayCounter& dayCounter, double contractSize)
    : m_calendar(calendar), m_settlementDate(settlementDate), m_tenor(tenor), m_contractMonth(contractMonth),
      m_standardCoupon(standardCoupon), m_frequency(frequency), m_dayCounter(dayCounter),
      m_contractSize(contractSize), m_tickSize(0.005), m_notionalPerContract(contractSize) {
    // The third Wednesday of the contract month, rolled past an exchange holiday.
    const Date first(1, contractMonth.Month(), contractMonth.Year());
    const int w = first.Weekday();
    // Lands on a Wednesday when Weekday counts from Sunday as 1 to Saturday as 7: a month starting
    // on Wednesday (4) gives day 15, one starting on Thursday (5) gives day 21.
    Date d(w >= 5 ? 26 - w : 19 - w, first.Month(), first.Year());
    if (m_calendar && !m_calendar->IsBusinessDay(d, kExchangeCentre)) d = m_calendar->Adjust(d, Following);
    m_deliveryDate = d;
    // Counted back from the delivery date after any roll; without a calendar it is simply the day
    // before.
    Date t = d - 1;
    if (m_calendar)
        while (!m_calendar->IsBusinessDay(t, kExchangeCentre))
            t = t - 1;
    m_lastTradingDate = t;
}

BondFuture::~BondFuture() = default;

const std::type_info& BondFuture::GetTypeInfo() const { return typeid(*this); }

std::string BondFuture::className(bool shortForm) const { return shortForm ? "BondFuture" : "class kez::BondFuture"; }

double BondFuture::Price(const Curve& c0, const Curve&, const Curve&, const Curve&, double) { return Price(c0); }

std::vector<std::string> BondFuture::ValuationCurveKeys() {
    std::vector<std::string> keys(6);
    keys[1] = GetAttribute("yc_basedisc");
    return keys;
}

// The tenor's length without its unit, then two digits each for year and month: length 10 and
// March 2025 give CDB10_2503.
std::string BondFuture::ContractCode() const {
    char tail[8];
    std::snprintf(tail, sizeof tail, "%02d%02d", m_contractMonth.Year() % 100, m_contractMonth.Month());
    return "CDB" + std::to_string(m_tenor.length()) + "_" + tail;
}

double BondFuture::ConversionFactor(const FixedRateBondPtr& bond, const Date& date) const {
    if (!bond) return 0.0;
    FixedRateBond settled = bond->ToFixedRateBond(date.IsNull() ? m_deliveryDate : date);
    return cleanPerUnit(settled, m_standardCoupon);
}

// Picks the lowest basis, clean - factor * F. Without a positive quote, F is the lowest clean /
// factor: 101 / 1.01 = 100 and 99 / 0.98 = 101.02 give F = 100 and bases 0 and 1, so the first
// wins. Returns -1 when no entry has a finite price and a positive factor.
int cheapestDeliverable(const std::vector<DeliverableQuote>& basket, double quote) {
    const auto candidate = [](const DeliverableQuote& q) { return std::isfinite(q.clean) && q.factor > 0.0; };
    double F = quote;
    if (!(F > 0.0)) {
        F = std::numeric_limits<double>::infinity();
        for (const DeliverableQuote& q : basket)
            if (candidate(q)) F = std::min(F, q.clean / q.factor);
    }
    int best = -1;
    double lowest = 0.0;
    for (std::size_t i = 0; i < basket.size(); ++i) {
        const DeliverableQuote& q = basket[i];
        if (!candidate(q)) continue;
        const double basis = q.clean - q.factor * F;
        if (best >= 0) {
            const DeliverableQuote& b = basket[static_cast<std::size_t>(best)];
            if (basis > lowest) continue;
            // Exact ties go to the earlier maturity, then the lower clean price, then the earlier
            // place in the basket.
            if (basis == lowest && (q.maturity > b.maturity || (q.maturity == b.maturity && !(q.clean < b.clean))))
                continue;
        }
        best = static_cast<int>(i);
        lowest = basis;
    }
    return best;
}

FixedRateBondPtr BondFuture::CheapestToDeliver(const Curve& curve, const Date& date) const {
    if (m_deliverableBonds.empty() || !curve) return FixedRateBondPtr();
    const Date delivery = date.IsNull() ? m_deliveryDate : date;
    std::vector<DeliverableQuote> quotes(m_deliverableBonds.size());
    for (std::size_t i = 0; i < m_deliverableBonds.size(); ++i) {
        const FixedRateBondPtr& b = m_deliverableBonds[i];
        // NaN rules the entry out, which covers a null bond skipped below. Entries stay aligned
        // with m_deliverableBonds, so the chosen index applies to both.
        quotes[i].clean = std::numeric_limits<double>::quiet_NaN();
        if (!b) continue;
        try {
            FixedRateBond settled = b->ToFixedRateBond(delivery);
            const double y = curve->ParRate(settled.MaturityDate());
            quotes[i].clean = settled.DirtyPrice(y) - settled.AccruedInterest();
            // If this raises, clean is already set, which is why the handler puts NaN back.
            quotes[i].factor = cleanPerUnit(settled, m_standardCoupon);
            quotes[i].maturity = settled.MaturityDate();
        } catch (...) {
            // A deliverable that cannot be priced is not deliverable on this curve.
            quotes[i].clean = std::numeric_limits<double>::quiet_NaN();
        }
    }
    double quote = 0.0;
    // Outside the try block, so a mistyped quote raises; an absent one leaves 0, which selects the
    // implied price.
    readNumber(*this, "fut_market_price", quote);
    const int best = cheapestDeliverable(quotes, quote);
    return best < 0 ? FixedRateBondPtr() : m_deliverableBonds[static_cast<std::size_t>(best)];
}

double BondFuture::FairValue(const Curve& curve) const {
    if (m_deliverableBonds.empty()) return 100.0;
    const FixedRateBondPtr best = CheapestToDeliver(curve, m_deliveryDate);
    if (!best) {
        if (!curve) KEZ_FAIL("BondFuture ", ContractCode(), ": no curve to price the deliverable bonds on");
        KEZ_FAIL("BondFuture ", ContractCode(), ": none of the ", m_deliverableBonds.size(),
                 " deliverable bonds can be priced on the curve");
    }
    // Repeats the valuation made in CheapestToDeliver at the same date, since that returns only
    // the bond. A clean price of 101 with factor 1.01 gives 100.
    FixedRateBond settled = best->ToFixedRateBond(m_deliveryDate);
    const double y = curve->ParRate(settled.MaturityDate());
    const double clean = settled.DirtyPrice(y) - settled.AccruedInterest();
    const double cf = cleanPerUnit(settled, m_standardCoupon);
    if (!(cf > 0.0))
        KEZ_FAIL("BondFuture ", ContractCode(), ": the cheapest deliverable has no positive conversion factor (", cf,
                 ")");
    return clean / cf;
}

double BondFuture::TickValue(double) const {
    double value = 0.0;
    if (readNumber(*this, "fut_tick_value", value) && value > 0.0) return value;
    // The tick is a move per 100 of notional: 0.005 / 100 * 1,000,000 = 50.
    return m_tickSize / 100.0 * m_notionalPerContract;
}

// Counts ticks from a reference price: 100 to 100.05 is 10 ticks, and at 50 a tick with 2
// contracts gives 1000. The reference is the traded price, or the open price when that is absent
// or zero, or else 0. An absent contract count means one; a count of zero returns the otherwise
// argument.
double BondFuture::positionValue(double value, double otherwise) const {
    const double tickValue = TickValue();
    const double tickSize = m_tickSize;
    double contracts = 1.0;
    readNumber(*this, "fut_contracts", contracts);
    double reference = 0.0;
    if (!readNumber(*this, "fut_traded_price", reference) || reference == 0.0) {
        reference = 0.0;
        readNumber(*this, "fut_open_price", reference);
    }
    if (tickValue != 0.0 && tickSize != 0.0 && contracts != 0.0) {
        if (tickSize < 1e-8) throw "Tick Size should be greater than zero!";
        return (value - reference) / tickSize * tickValue * contracts;
    }
    return otherwise;
}

double BondFuture::Price(const Curve& curve) {
    const double fairValue = FairValue(curve);
    return positionValue(fairValue, fairValue);
}

double BondFuture::MarkToMarket(double price) const { return positionValue(price, 0.0); }

} // namespace kez
