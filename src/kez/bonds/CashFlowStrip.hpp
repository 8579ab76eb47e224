#pragma once

#include <boost/shared_ptr.hpp>

#include <string>
#include <vector>

#include "kez/instruments/PriceableObject.hpp"
#include "kez/swaps/DatedAmount.hpp"

namespace kez {

class CreditCurve;
class FXForwardPointsCurve;
class YieldCurve;

// An ordered list of dated amounts valued by discounting, optionally weighted by survival
// probabilities or converted by FX forwards. Three trade attributes steer the valuation:
// "typology" ("OB": cost of carry, the first amount less "costofcarryamount", undiscounted),
// "tradestatus" ("NEW": past flows count too) and "currency" (the table header).
class CashFlowStrip : public PriceableObject {
public:
    CashFlowStrip();
    CashFlowStrip(const CashFlowStrip& other);
    CashFlowStrip(CashFlowStrip&& other) noexcept;
    CashFlowStrip& operator=(const CashFlowStrip& other);
    ~CashFlowStrip() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;
    // Both stored forms; a read changes the strip only when it succeeded as a whole.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    // The main valuation, as of the discount curve's reference date. The credit curve may be null.
    double Price(const boost::shared_ptr<YieldCurve>& discount, const boost::shared_ptr<CreditCurve>& credit);
    // The same on the discount curve's zero rates shifted by a constant (the curve is only read),
    // with one more flow appended after the strip's own when `appended` is given.
    double Price(const YieldCurve& discount, double zeroRateShift, const CreditCurve* credit,
                 const DatedAmount* appended = nullptr) const;
    // The flows that Price above discounts on a curve of the given reference date, appended one
    // included, as dates and amounts; false for a strip whose value is no such sum (cost of carry).
    bool DiscountedFlowsFrom(const Date& reference, const DatedAmount* appended, std::vector<Date>& dates,
                             std::vector<double>& amounts) const;
    double Price(const Curve& c0, const Curve& c1, const Curve& c2, const Curve& c3, double x) override;
    // The curves named by the strip's curve keys in the table; 0 when a key names nothing usable.
    double Price(const Table& table) override;
    using PriceableObject::Price;
    // The discount curve and two FX forward-point curves (either may be null); 0 without a
    // discount curve.
    double PriceFX(const Shared& discount, const Shared& fx1, const Shared& fx2) override;
    double PriceFX(const boost::shared_ptr<YieldCurve>& discount, const boost::shared_ptr<FXForwardPointsCurve>& fx1,
                   const boost::shared_ptr<FXForwardPointsCurve>& fx2);

    CashFlowTable CashFlows() override;
    using PriceableObject::CashFlows;
    // "", "yc_basedisc", "", "yc_termdisc", "fx_fwddisc", "fx_fwdcsa".
    std::vector<std::string> ValuationCurveKeys() override;
    std::vector<std::string> CurveKeys() { return ValuationCurveKeys(); }

    void Clear() { m_strip.clear(); }
    void Add(const DatedAmount& flow) { m_strip.push_back(flow); }
    std::size_t Size() const { return m_strip.size(); }
    bool Empty() const { return m_strip.empty(); }
    const DatedAmount& operator[](std::size_t i) const { return m_strip[i]; }

    // How the strip reaches the curves a market table names: the table's area sits above this
    // one and registers the two lookups when the library loads. Each answers null for a key that
    // names no curve of its kind.
    struct MarketTableCurves {
        boost::shared_ptr<YieldCurve> (*yieldCurve)(MXMarketTable&, const std::string& key) = nullptr;
        boost::shared_ptr<FXForwardPointsCurve> (*fxCurve)(MXMarketTable&, const std::string& key) = nullptr;
    };
    static void RegisterMarketTableCurves(const MarketTableCurves& lookups);

    std::vector<DatedAmount> m_strip;
    std::string m_discBaseCurveKey;

private:
    // The cost-of-carry amount: the first flow less the carry when the curve is a beginning-of-day
    // curve or its date lies after the valuation date.
    double costOfCarryAmount(const YieldCurve& discount) const;
    bool costOfCarry() const;
};

using CashFlowStripPtr = boost::shared_ptr<CashFlowStrip>;

} // namespace kez
