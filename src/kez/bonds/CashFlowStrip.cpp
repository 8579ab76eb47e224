/*
 * Values dated amounts as the sum of amount times discount factor, optionally times a survival
 * probability or FX forward factors. Trade attributes pick the branch at each valuation: a
 * cost-of-carry strip is worth its first amount undiscounted, while others count flows from the
 * curve's reference date on, or past ones too for a new trade. Valuation from a market table needs
 * the curve lookups to have been registered beforehand and then ends in Price or PriceFX.
 */
#include "kez/bonds/CashFlowStrip.hpp"

#include <boost/lexical_cast.hpp>

#include "kez/bonds/CreditCurve.hpp"
#include "kez/bonds/ShiftedDiscounting.hpp"
#include "kez/core/Error.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"

namespace kez {

namespace {

// A function-local static is built on first use, so a registration made while other static objects
// are still being initialised finds it ready. Both lookups start out null.
CashFlowStrip::MarketTableCurves& tableCurves() {
    static CashFlowStrip::MarketTableCurves lookups;
    return lookups;
}

// The FX factor of a flow date: the mid outright, inverted as the curve's base currency says.
double fxFactor(const FXForwardPointsCurve* curve, const Date& date, bool invertWhenUsdBase) {
    if (!curve) return 1.0;
    const double outright = curve->FXForwardOutright(date, "Mid");
    const bool usdBase = curve->m_baseCurrency.ToString() == "USD";
    // With USD as base and an outright of 7.2, the flag true gives 1 / 7.2 and false gives 7.2;
    // for another base the two are reversed. PriceFX passes true for its first curve and false for
    // its second.
    return usdBase == invertWhenUsdBase ? 1.0 / outright : outright;
}

} // namespace

CashFlowStrip::CashFlowStrip() = default;
CashFlowStrip::CashFlowStrip(const CashFlowStrip& other) = default;
CashFlowStrip::CashFlowStrip(CashFlowStrip&& other) noexcept
    : ObjectInterface(), PriceableObject(other), m_strip(std::move(other.m_strip)),
      m_discBaseCurveKey(std::move(other.m_discBaseCurveKey)) {}
CashFlowStrip& CashFlowStrip::operator=(const CashFlowStrip& other) = default;
CashFlowStrip::~CashFlowStrip() = default;

const std::type_info& CashFlowStrip::GetTypeInfo() const { return typeid(*this); }

std::string CashFlowStrip::className(bool shortForm) const {
    return shortForm ? "CashFlowStrip" : "class kez::CashFlowStrip";
}

void CashFlowStrip::RegisterMarketTableCurves(const MarketTableCurves& lookups) { tableCurves() = lookups; }

bool CashFlowStrip::costOfCarry() const { return GetAttribute("typology") == "OB"; }

double CashFlowStrip::costOfCarryAmount(const YieldCurve& discount) const {
    // The carry is taken off the first flow; a strip without one has nothing to carry.
    if (m_strip.empty()) KEZ_FAIL("Cash flow strip is empty");
    double x = m_strip.front().GetAmount();
    const std::string carry = GetAttribute("costofcarryamount");
    // An empty attribute means no carry, and text that is not a number makes lexical_cast throw. A
    // first flow of 1000 with a carry of 2.5 gives 997.5.
    if ((discount.m_bIsBOD || discount.m_referenceDate < m_strip.front().GetDate()) && !carry.empty())
        x -= boost::lexical_cast<double>(carry);
    return x;
}

double CashFlowStrip::Price(const boost::shared_ptr<YieldCurve>& discount, const boost::shared_ptr<CreditCurve>& credit) {
    if (!discount) throw "No yield curve to price cash flow strip.";
    return Price(*discount, 0.0, credit.get());
}

double CashFlowStrip::Price(const YieldCurve& discount, double zeroRateShift, const CreditCurve* credit,
                           const DatedAmount* appended) const {
    if (costOfCarry()) {
        // Only an empty cost-of-carry strip looks at the appended flow, and returns its amount
        // undiscounted; otherwise the strip's own first flow decides and the appended one is left
        // out.
        if (m_strip.empty() && appended) return appended->GetAmount();
        return costOfCarryAmount(discount);
    }
    const ShiftedDiscounting df(discount, zeroRateShift);
    const Date& v = discount.m_referenceDate;
    const bool everyFlow = GetAttribute("tradestatus") == "NEW";
    double sum = 0.0;
    auto add = [&](const DatedAmount& flow) {
        // A flow on the reference date itself still counts. With a reference of 10 June, one of 9
        // June is dropped unless the status is NEW.
        if (flow.GetDate() < v && !everyFlow) return;
        double value = flow.GetAmount() * df.DiscountFactor(v, flow.GetDate());
        if (credit) value *= credit->NoDefaultProbability(flow.GetDate());
        sum += value;
    };
    for (const DatedAmount& flow : m_strip)
        add(flow);
    if (appended) add(*appended);
    return sum;
}

// Must select flows by the same rules as Price, or a sum rebuilt from its output would differ. The
// vectors are appended to, not cleared, and stay untouched when it returns false.
bool CashFlowStrip::DiscountedFlowsFrom(const Date& reference, const DatedAmount* appended, std::vector<Date>& dates,
                                        std::vector<double>& amounts) const {
    if (costOfCarry()) return false;
    const bool everyFlow = GetAttribute("tradestatus") == "NEW";
    const std::size_t most = m_strip.size() + (appended ? 1 : 0);
    dates.reserve(dates.size() + most);
    amounts.reserve(amounts.size() + most);
    auto add = [&](const DatedAmount& flow) {
        if (flow.GetDate() < reference && !everyFlow) return;
        dates.push_back(flow.GetDate());
        amounts.push_back(flow.GetAmount());
    };
    for (const DatedAmount& flow : m_strip) add(flow);
    if (appended) add(*appended);
    return true;
}

double CashFlowStrip::Price(const Curve& c0, const Curve&, const Curve&, const Curve&, double) {
    return Price(c0, boost::shared_ptr<CreditCurve>());
}

double CashFlowStrip::PriceFX(const boost::shared_ptr<YieldCurve>& discount,
                              const boost::shared_ptr<FXForwardPointsCurve>& fx1,
                              const boost::shared_ptr<FXForwardPointsCurve>& fx2) {
    if (!discount) return 0.0;
    if (costOfCarry()) {
        // An empty strip has no first date, so the reference date stands in and front() is not
        // called; costOfCarryAmount still refuses such a strip.
        const Date& first = m_strip.empty() ? discount->m_referenceDate : m_strip.front().GetDate();
        return costOfCarryAmount(*discount) * fxFactor(fx1.get(), first, true) * fxFactor(fx2.get(), first, false);
    }
    const Date& v = discount->m_referenceDate;
    const bool everyFlow = GetAttribute("tradestatus") == "NEW";
    double sum = 0.0;
    for (const DatedAmount& flow : m_strip) {
        if (flow.GetDate() < v && !everyFlow) continue;
        sum += flow.GetAmount() * discount->DiscountFactor(v, flow.GetDate()) *
               fxFactor(fx1.get(), flow.GetDate(), true) * fxFactor(fx2.get(), flow.GetDate(), false);
    }
    return sum;
}

// A pointer to another kind of object casts to null: for the discount curve that gives 0, for an
// FX curve a factor of 1.
double CashFlowStrip::PriceFX(const Shared& discount, const Shared& fx1, const Shared& fx2) {
    return PriceFX(boost::dynamic_pointer_cast<YieldCurve>(discount),
                   boost::dynamic_pointer_cast<FXForwardPointsCurve>(fx1),
                   boost::dynamic_pointer_cast<FXForwardPointsCurve>(fx2));
}

double CashFlowStrip::Price(const Table& table) {
    // Positions 0 to 3 are read below without a size check, so the key list must have at least
    // four entries.
    const std::vector<std::string> keys = ValuationCurveKeys();
    const MarketTableCurves& lookups = tableCurves();
    auto yieldCurve = [&](const std::string& key) {
        return table && lookups.yieldCurve ? lookups.yieldCurve(*table, key) : boost::shared_ptr<YieldCurve>();
    };
    auto fxCurve = [&](const std::string& key) {
        return table && lookups.fxCurve && !key.empty() ? lookups.fxCurve(*table, key)
                                                        : boost::shared_ptr<FXForwardPointsCurve>();
    };
    if (!keys[1].empty()) {
        const boost::shared_ptr<YieldCurve> discount = yieldCurve(keys[1]);
        if (keys[2].empty() && keys[3].empty()) return Price(discount, boost::shared_ptr<CreditCurve>());
        return PriceFX(discount, fxCurve(keys[2]), fxCurve(keys[3]));
    }
    if (!keys[0].empty() && keys[2].empty() && keys[3].empty())
        return Price(yieldCurve(keys[0]), boost::shared_ptr<CreditCurve>());
    return 0.0;
}

CashFlowTable CashFlowStrip::CashFlows() {
    CashFlowTable table;
    // The header row, such as USD_FIXED for a currency of USD. The rows after it hold each flow's
    // date serial number and undiscounted amount, past flows included.
    table.rows.push_back({{"CashFlows", 0.0}, {GetAttribute("currency") + "_FIXED", 0.0}});
    for (const DatedAmount& flow : m_strip)
        table.rows.push_back({{"", static_cast<double>(flow.GetDate().SerialNumber())}, {"", flow.GetAmount()}});
    return table;
}

std::vector<std::string> CashFlowStrip::ValuationCurveKeys() {
    // The order matters, since the table valuation reads the keys by index; the blanks hold their
    // positions and cannot be dropped.
    return {"", GetAttribute("yc_basedisc"), "", GetAttribute("yc_termdisc"), GetAttribute("fx_fwddisc"),
            GetAttribute("fx_fwdcsa")};
}

} // namespace kez
