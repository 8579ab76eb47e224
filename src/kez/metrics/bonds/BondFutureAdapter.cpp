/*
 * Prices a bond future position from its deliverable basket: the cheapest bond's clean price at
 * delivery over its conversion factor is the fair futures price, and the distance from the traded
 * price, counted in ticks, becomes money. Trade fields are kept as text attributes on the
 * adapter's own copy of the contract, and the setters that touch what pricing reads call
 * rebuildKernel, which resolves them into a new PricingKernel. Errors met there are stored and
 * raised by the price that needs the broken input. Curves from dated snapshots and the buy-date
 * snapshot are cached until the buy date or the horizons change. The PFE records at the end take
 * one confidence level and horizon at a time.
 */
#include "kez/metrics/bonds/BondFutureAdapter.hpp"

#include "kez/bonds/BondFuture.hpp"
#include "kez/bonds/FixedRateBond.hpp"
#include "kez/curves/GenericCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/MarketDataConverter.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/metrics/bonds/BondConfidenceLevels.hpp"
#include "kez/metrics/bonds/BondForwardAdapter.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/Horizons.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/framework/TypeMismatchException.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"

#include <boost/core/demangle.hpp>
#include <boost/make_shared.hpp>

#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace kez {
namespace metrics {

// What a price on a curve needs of the contract, resolved once: the basket with each bond's
// maturity, accrued interest, conversion factor and delivery-settled copy, and the trade fields
// as numbers. Immutable once built, so concurrent prices only read it.
struct BondFutureAdapter::PricingKernel {
    struct Deliverable {
        // The pointer held by the contract's basket, which getCTD hands out and grossBasis matches
        // by address. Prices are taken from `settled`, the copy moved to the delivery date.
        boost::shared_ptr<FixedRateBond> held;
        boost::shared_ptr<FixedRateBond> settled;
        Date maturity;
        Date settledMaturity;
        double heldAccrued = 0.0;
        double settledAccrued = 0.0;
        // Stays 0 when it could not be resolved. The cheapest bond search leaves a bond without a
        // factor above 0 unpriced, which keeps it out of the division in fairValue.
        double factor = 0.0;
        // Why the bond has no factor or settled copy; empty when it has both.
        std::string error;
    };
    std::vector<Deliverable> basket;
    std::string contract;
    // Money per tick for one contract; stays 0 when reading it failed, in which case fieldError
    // holds the reason.
    double tickValue = 0.0;
    double tickSize = 0.0;
    double contracts = 1.0;
    // The direction, 1 or -1. The contract count is kept without a sign, so the two must be
    // multiplied to get the position.
    double sign = 1.0;
    // The price the position was entered at, 0 when neither a traded nor an open price is set; the
    // position is then valued on the whole futures price.
    double traded = 0.0;
    // The futures quote the bases are taken against (0: none, the lowest price over factor).
    double quote = 0.0;
    // A trade field that is not a number: every price raises it.
    std::string fieldError;
    // Why the quote text was refused. It is raised when the cheapest bond is looked for, so a
    // contract with an empty basket, which needs no such search, is still priced.
    std::string quoteError;

    // The CTD's index on the curve as BondFuture::CheapestToDeliver picks it (-1 for none).
    int cheapest(const YieldCurve& curve) const;
    // The futures price per 100 implied by the cheapest bond. Throws when the basket has bonds but
    // none can be priced.
    double fairValue(const YieldCurve& curve) const;
};

namespace bond_future_adapter_core {

const char* const kClass = "BondFutureAdapter";

// An empty attribute and one that atof cannot read both come back as 0, so a caller has to treat 0
// as "not set", as getTradePrice does.
double attributeNumber(const BondFuture& future, const char* key) {
    const std::string text = future.GetAttribute(key);
    return text.empty() ? 0.0 : std::atof(text.c_str());
}

// The futures quote held in a "fut_market_price" text, 0 for the empty text (no quote). Any other
// text that is not a finite number above 0 ("nan", "abc", "0") is refused naming the field: taking
// it for no quote would mark the position at the model price as if it were quoted.
double quoteOf(const std::string& text) {
    if (text.empty()) return 0.0;
    const char* begin = text.c_str();
    char* end = nullptr;
    const double value = std::strtod(begin, &end);
    while (end != nullptr && (*end == ' ' || *end == '\t')) ++end;
    // The whole text has to be the number, bar leading white space and trailing spaces or tabs:
    // "101.5 " gives 101.5 while "101.5x" is refused. An overflowing text such as "1e999" reads as
    // infinity and is refused by the finite check.
    if (end == begin || *end != '\0' || !std::isfinite(value) || !(value > 0.0))
        throw std::invalid_argument(std::string(kClass) + ": fut_market_price must be a finite number above 0, got \"" +
                                    text + "\"");
    return value;
}

// Fixed notation keeps large counts out of exponent form: 2.5 is stored as "2.500000". Anything
// past the sixth decimal is rounded away when the attribute is read back.
std::string sixDecimals(double value) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(6) << value;
    return out.str();
}

// Names the object's real class for the mismatch message. A curve passed in place of a contract
// gives its own class name; other objects give the demangled C++ name.
std::string actualTypeName(const ObjectInterface& object) {
    if (const auto* curve = dynamic_cast<const GenericCurve*>(&object)) return curve->className(false);
    return "class " + boost::core::demangle(object.GetTypeInfo().name());
}

} // namespace bond_future_adapter_core

int BondFutureAdapter::PricingKernel::cheapest(const YieldCurve& curve) const {
    if (basket.empty()) return -1;
    if (!quoteError.empty()) throw std::runtime_error(quoteError);
    // One slot per basket entry, in the same order, so the index returned can be used on `basket`
    // directly. Bonds that cannot be priced keep their slot with a NaN price instead of being
    // removed, which would shift the indices after them.
    std::vector<DeliverableQuote> quotes(basket.size());
    for (std::size_t i = 0; i < basket.size(); ++i) {
        const Deliverable& b = basket[i];
        quotes[i].clean = std::numeric_limits<double>::quiet_NaN();
        if (!b.settled || !(b.factor > 0.0)) continue;
        try {
            // The yield is the curve's par rate at the bond's maturity. Accrued interest at
            // delivery is taken off the dirty price because the futures price is compared on clean
            // prices.
            quotes[i].clean = b.settled->DirtyPrice(curve.ParRate(b.settledMaturity)) - b.settledAccrued;
            quotes[i].factor = b.factor;
            quotes[i].maturity = b.settledMaturity;
        } catch (...) {
            // A deliverable that cannot be priced is not deliverable on this curve.
            quotes[i].clean = std::numeric_limits<double>::quiet_NaN();
        }
    }
    return cheapestDeliverable(quotes, quote);
}

double BondFutureAdapter::PricingKernel::fairValue(const YieldCurve& curve) const {
    // With no basket there is nothing to price from, so the contract is put at par, whatever the
    // curve.
    if (basket.empty()) return 100.0;
    const int best = cheapest(curve);
    if (best < 0)
        throw std::runtime_error("BondFuture " + contract + ": none of the " + std::to_string(basket.size()) +
                                 " deliverable bonds can be priced on the curve");
    const Deliverable& d = basket[static_cast<std::size_t>(best)];
    if (!d.settled) throw std::runtime_error(d.error);
    const double y = curve.ParRate(d.settledMaturity);
    // A dirty price of 103 with 1 accrued and a factor of 0.85 gives (103 - 1) / 0.85 = 120.
    return (d.settled->DirtyPrice(y) - d.settledAccrued) / d.factor;
}

BondFutureAdapter::BondFutureAdapter(const boost::shared_ptr<ObjectInterface>& bondFuture,
                                     const std::string& instrumentId, const std::string& tradeId,
                                     ProductType productType)
    : Repriceable(RepricingNetting::WHEN_NETTING_SET_NAMED, instrumentId, tradeId, ""), product_type_(productType) {
    using namespace bond_future_adapter_core;
    if (!bondFuture) throw std::invalid_argument("BondFutureAdapter: bondFuture parameter is null");
    // The class is looked at before anything is read through it as a contract.
    const auto* contract = dynamic_cast<const BondFuture*>(bondFuture.get());
    if (!contract)
        throw TypeMismatchException("BondFuture", actualTypeName(*bondFuture), "BondFutureAdapter constructor");
    // The adapter works on its own BondFuture, made by copy. A failure while copying is reported
    // as a runtime_error with the constructor's prefix, unlike the null and wrong-class cases
    // above.
    try {
        bondFuture_ = boost::make_shared<BondFuture>(*contract);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("BondFutureAdapter constructor validation failed: ") + e.what());
    }
    // Must come before rebuildKernel, which takes the contract name used in its error messages
    // from this id.
    if (instrument_id_.empty()) instrument_id_ = bondFuture_->ContractCode();
    rebuildKernel();
}

BondFutureAdapter::~BondFutureAdapter() = default;

// Has to run after each change to the count, sign, prices, tick fields or basket, since prices
// read the kernel and not the attributes. A bad bond, tick value or quote is recorded in the new
// kernel rather than thrown, so one broken bond does not stop the others from being priced.
void BondFutureAdapter::rebuildKernel() {
    auto k = boost::make_shared<PricingKernel>();
    const BondFuture& f = *bondFuture_;
    k->contract = instrument_id_.empty() ? f.ContractCode() : instrument_id_;
    const Date delivery = f.DeliveryDate();
    for (const auto& bond : f.GetDeliverableBonds()) {
        // A null bond still gets an entry, with no settled copy, so that the kernel's basket lines
        // up with the contract's.
        PricingKernel::Deliverable d;
        d.held = bond;
        if (bond) {
            try {
                d.maturity = bond->MaturityDate();
                d.heldAccrued = bond->AccruedInterest();
                d.factor = f.ConversionFactor(bond, delivery);
                d.settled = boost::make_shared<FixedRateBond>(bond->ToFixedRateBond(delivery));
                d.settledMaturity = d.settled->MaturityDate();
                d.settledAccrued = d.settled->AccruedInterest();
            } catch (const std::exception& e) {
                // The failure may come after the copy was made, for instance while reading its
                // accrued interest. Dropping the copy keeps a half-filled entry, with an accrued
                // interest of 0, from being priced.
                d.settled.reset();
                d.error = "BondFuture " + k->contract + ": deliverable " + bond->Label() + ": " + e.what();
            }
        }
        k->basket.push_back(d);
    }
    k->tickSize = f.TickSize();
    try {
        k->tickValue = f.TickValue();
    } catch (const std::exception& e) {
        k->fieldError = e.what();
    }
    k->contracts = getContractCount();
    k->sign = getPositionSign();
    k->traded = getTradePrice();
    try {
        k->quote = marketQuote();
    } catch (const std::exception& e) {
        k->quoteError = e.what();
    }
    // The new kernel is put in place only once it is complete; if something above throws, the
    // previous one stays in use.
    kernel_ = k;
}

// ---------------------------------------------------------------- trade fields

double BondFutureAdapter::getContractCount() const {
    // No text means one contract. A minus sign is dropped: "-5" counts as 5 contracts, and the
    // direction comes from fut_position_sign alone.
    const std::string text = bondFuture_->GetAttribute("fut_contracts");
    return text.empty() ? 1.0 : std::fabs(std::atof(text.c_str()));
}

// Only a number below 0 makes a short; an empty text or 0 is a long.
double BondFutureAdapter::getPositionSign() const {
    const std::string text = bondFuture_->GetAttribute("fut_position_sign");
    return !text.empty() && std::atof(text.c_str()) < 0.0 ? -1.0 : 1.0;
}

// The traded price wins, then the open price, then 0 for neither. Values not above 0 count as
// absent.
double BondFutureAdapter::getTradePrice() const {
    using namespace bond_future_adapter_core;
    const double traded = attributeNumber(*bondFuture_, "fut_traded_price");
    if (traded > 0.0) return traded;
    const double open = attributeNumber(*bondFuture_, "fut_open_price");
    return open > 0.0 ? open : 0.0;
}

// Signed face amount: 3 contracts of size 100000 held short give -300000.
double BondFutureAdapter::getNotional() const {
    return getContractCount() * bondFuture_->ContractSize() * getPositionSign();
}

std::string BondFutureAdapter::getPortfolioKey() const { return bondFuture_->GetAttribute("portfolio"); }

std::string BondFutureAdapter::getMaturityDate() const { return bondFuture_->DeliveryDate().ToString("-"); }

std::vector<std::string> BondFutureAdapter::getDefaultKrdTenors() const {
    return {"1Y", "2Y", "3Y", "5Y", "7Y", "10Y"};
}

double BondFutureAdapter::tickPnL(double price, double reference) const {
    // A NaN input stays NaN so that a missing price is not read as a flat day; a price at or below
    // 0 gives no P&L instead.
    if (std::isnan(price) || std::isnan(reference)) return std::numeric_limits<double>::quiet_NaN();
    if (!(price > 0.0) || !(reference > 0.0)) return 0.0;
    // A tick value that cannot be read propagates: a P&L of 0 would read as no move.
    const double tickValue = bondFuture_->TickValue(price);
    if (!(tickValue > 0.0)) return 0.0;
    // The move is counted in steps of 0.005. A long of 2 contracts going from 100 to 100.05 at a
    // tick value of 12.5 makes 10 steps, so 10 * 12.5 * 2 = 250.
    return getPositionSign() * ((price - reference) / 0.005) * tickValue * getContractCount();
}

double BondFutureAdapter::marketQuote() const {
    using namespace bond_future_adapter_core;
    return quoteOf(bondFuture_->GetAttribute("fut_market_price"));
}

void BondFutureAdapter::applyFutureContractsQuantity(double quantity) {
    // Zero is accepted and makes a flat position, which positionValueAt values at 0. A negative
    // count is refused because getContractCount would silently drop its sign.
    if (!std::isfinite(quantity) || quantity < 0.0)
        throw std::invalid_argument("BondFutureAdapter.applyFutureContractsQuantity: quantity must be a finite "
                                    "count not below 0 (the direction is applyPositionSign's), got " +
                                    std::to_string(quantity));
    bondFuture_->SetAttribute("fut_contracts", bond_future_adapter_core::sixDecimals(quantity));
    rebuildKernel();
}

void BondFutureAdapter::applyPositionSign(double sign) {
    bondFuture_->SetAttribute("fut_position_sign", sign < 0.0 ? "-1" : "1");
    rebuildKernel();
}

void BondFutureAdapter::setOpeningTransactionCost(double cost) {
    // A cost that is zero, negative or NaN leaves the stored one as it was. No rebuild is needed,
    // as the kernel holds no cost.
    if (cost > 0.0) bondFuture_->SetAttribute("fut_opening_transaction_cost", bond_future_adapter_core::sixDecimals(cost));
}

void BondFutureAdapter::setTradeAttribute(const std::string& key, const std::string& value) {
    // Checked before anything is stored, so a refused quote leaves both the attribute and the
    // kernel as they were.
    if (key == "fut_market_price") bond_future_adapter_core::quoteOf(value);
    bondFuture_->SetAttribute(key, value);
    rebuildKernel();
}

std::string BondFutureAdapter::getTradeAttribute(const std::string& key) const { return bondFuture_->GetAttribute(key); }

// ---------------------------------------------------------------- curves, basket, settings

void BondFutureAdapter::setValuationCurve(const YieldCurve* curve) {
    valuation_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

void BondFutureAdapter::SetPreviousCurve(const YieldCurve* curve) {
    previous_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

void BondFutureAdapter::SetPreviousFuturesPrice(double price) {
    if (!std::isfinite(price))
        throw std::invalid_argument("BondFutureAdapter.SetPreviousFuturesPrice: price must be finite, got " +
                                    std::to_string(price));
    previous_futures_price_ = price;
}

void BondFutureAdapter::SetPreviousCTD(const FixedRateBond* bond) {
    if (!bond) {
        previous_ctd_.reset();
        return;
    }
    FixedRateBond* copy = bond->clone();
    if (!copy) throw std::runtime_error("BondFutureAdapter: FixedRateBond::clone() returned null pointer");
    previous_ctd_.reset(copy);
}

void BondFutureAdapter::SetDeliverableBonds(const std::vector<const FixedRateBond*>& bonds) {
    // The copies are gathered first, so a clone that fails leaves the contract with its old
    // basket. Null entries are skipped.
    std::vector<boost::shared_ptr<FixedRateBond>> basket;
    for (const FixedRateBond* bond : bonds) {
        if (!bond) continue;
        FixedRateBond* copy = bond->clone();
        if (!copy) throw std::runtime_error("BondFutureAdapter: FixedRateBond::clone() returned null pointer");
        basket.emplace_back(copy);
    }
    bondFuture_->SetDeliverableBonds(basket);
    rebuildKernel();
}

void BondFutureAdapter::setTradeDates(const std::string& buyDate, const std::string& reportDate) {
    // The cached buy-date snapshot depends on the buy date, so only a change of that date drops
    // it; a new report date alone does not.
    if (buyDate != buy_date_) resetSnapshotCaches();
    buy_date_ = buyDate;
    report_date_ = reportDate;
}

void BondFutureAdapter::setAttributionHorizons(const std::vector<std::string>& horizons,
                                               const std::map<std::string, std::string>&) {
    attribution_horizons_ = horizons;
    // Lets an empty list that was set be told apart from no list having been set; both values go
    // to attributionHorizonPairs.
    attribution_horizons_set_ = true;
    resetSnapshotCaches();
}

void BondFutureAdapter::setMarketDataConverter(const boost::shared_ptr<valuation::MarketDataConverter>& converter,
                                               const std::string& curveId) {
    market_data_converter_ = converter;
    converter_curve_id_ = curveId;
}

void BondFutureAdapter::setConfidenceLevels(const std::vector<double>& var, const std::vector<double>& es,
                                            const std::vector<double>& pfe) {
    assignBondConfidenceLevels(var, es, pfe, var_calculator_, pfe_calculator_,
                               "BondFutureAdapter.setConfidenceLevels: confidence", var_confidence_levels_,
                               es_confidence_levels_, pfe_confidence_levels_);
}

void BondFutureAdapter::setMonteCarloMetricsEnabled(bool var, bool es, bool pfe) {
    monte_carlo_config_.var_enabled = var;
    monte_carlo_config_.es_enabled = es;
    monte_carlo_config_.pfe_enabled = pfe;
}

void BondFutureAdapter::setMonteCarloSimulationCount(int count) {
    if (count <= 0)
        throw std::invalid_argument("BondFutureAdapter.setMonteCarloSimulationCount: count must be positive, got " +
                                    std::to_string(count));
    monte_carlo_config_.simulation_count = count;
}

// ---------------------------------------------------------------- prices

double BondFutureAdapter::fairValueWithCurve(const YieldCurve& curve) const { return kernel_->fairValue(curve); }

double BondFutureAdapter::positionValueAt(double futuresPrice) const {
    const PricingKernel& k = *kernel_;
    if (!k.fieldError.empty()) throw std::runtime_error(k.fieldError);
    if (std::isnan(futuresPrice)) return futuresPrice;
    // A flat position is worth 0 whatever its ticks, so this comes before the tick checks, which
    // would otherwise throw for it.
    if (k.contracts == 0.0) return 0.0;
    if (k.tickSize < 1e-8)
        throw std::runtime_error("BondFutureAdapter: " + k.contract + ": Tick Size should be greater than zero!");
    if (!(k.tickValue > 0.0))
        throw std::runtime_error("BondFutureAdapter: " + k.contract + ": no positive tick value to value the position");
    // Long 2 contracts traded at 100 and now at 101, with a tick size of 0.01 and a tick value of
    // 10: 1 / 0.01 = 100 ticks, times 10 times 2 gives 2000. The short gives -2000.
    return k.sign * (futuresPrice - k.traded) / k.tickSize * k.tickValue * k.contracts;
}

double BondFutureAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!curve) return 0.0;
    return positionValueAt(kernel_->fairValue(*curve));
}

double BondFutureAdapter::dv01On(const YieldCurve& curve) const {
    YieldCurve up = curve.BumpCurve(0.0001);
    YieldCurve down = curve.BumpCurve(-0.0001);
    // Half the difference over a 2bp span gives the value lost on a 1bp rise: 5200 down and 4000
    // up make 600. The cheapest bond is chosen anew on each bumped curve, so a switch of bond is
    // part of the figure.
    return (calculatePriceWithCurve(&down) - calculatePriceWithCurve(&up)) * 0.5;
}

double BondFutureAdapter::fullPositionValue(const YieldCurve& curve) const {
    const PricingKernel& k = *kernel_;
    if (!k.fieldError.empty()) throw std::runtime_error(k.fieldError);
    if (k.tickSize < 1e-8)
        throw std::runtime_error("BondFutureAdapter: " + k.contract + ": Tick Size should be greater than zero!");
    // The traded price is not subtracted, so this is the exposure to the whole futures price and
    // not the P&L of positionValueAt. At a fair value of 101, tick size 0.01, tick value 10 and 2
    // long contracts it is 202000.
    return k.sign * k.fairValue(curve) / k.tickSize * k.tickValue * k.contracts;
}

// Null stands for no curve, no deliverable or any pricing error, a refused quote included; callers
// must check for it.
boost::shared_ptr<FixedRateBond> BondFutureAdapter::getCTD() const {
    if (!valuation_curve_) return boost::shared_ptr<FixedRateBond>();
    try {
        const int best = kernel_->cheapest(*valuation_curve_);
        return best < 0 ? boost::shared_ptr<FixedRateBond>() : kernel_->basket[static_cast<std::size_t>(best)].held;
    } catch (const std::exception&) {
        return boost::shared_ptr<FixedRateBond>();
    }
}

double BondFutureAdapter::grossBasis() const {
    if (!valuation_curve_) return 0.0;
    const boost::shared_ptr<FixedRateBond> ctd = getCTD();
    if (!ctd) return 0.0;
    for (const PricingKernel::Deliverable& d : kernel_->basket) {
        if (d.held != ctd) continue;
        if (!d.settled || !(d.factor > 0.0)) return 0.0;
        const double y = valuation_curve_->ParRate(d.settledMaturity);
        const double clean = d.settled->DirtyPrice(y) - d.settledAccrued;
        double fut = marketQuote();
        if (!(fut > 0.0)) fut = fairValueWithCurve(*valuation_curve_);
        // With a clean price of 102, a factor of 0.85 and a quote of 119, the basis is 102 -
        // 101.15 = 0.85. Without a quote the fair value, 102 / 0.85 = 120, is used and the basis
        // comes to 0 apart from rounding.
        return clean - d.factor * fut;
    }
    return 0.0;
}

std::map<std::string, double> BondFutureAdapter::readKrdFile() const {
    return readBondFutureKrdFile(instrument_id_, report_date_);
}

bool BondFutureAdapter::parseCompactDate(const std::string& text, std::int64_t& out) {
    const std::optional<std::int64_t> v = parseDateAsYyyymmdd(text);
    if (!v) return false;
    out = *v;
    return true;
}

std::vector<std::pair<std::string, std::string>> BondFutureAdapter::getAttributionHorizons() const {
    return attributionHorizonPairs(attribution_horizons_set_, attribution_horizons_,
                                   {"DAILY", "WTD", "MTD", "QTD", "YTD", "SINCE_TRADE"});
}

// ---------------------------------------------------------------- snapshots

boost::shared_ptr<YieldCurve> BondFutureAdapter::curveFromSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    if (!market_data_converter_ || converter_curve_id_.empty()) return boost::shared_ptr<YieldCurve>();
    try {
        return market_data_converter_->createYieldCurve(snapshot, converter_curve_id_);
    } catch (const std::exception&) {
        return boost::shared_ptr<YieldCurve>();
    }
}

boost::shared_ptr<YieldCurve>
BondFutureAdapter::cachedCurveFromSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    if (!market_data_converter_ || converter_curve_id_.empty()) return boost::shared_ptr<YieldCurve>();
    const std::string key = snapshot.valuation_date_.empty() ? std::string("unknown") : snapshot.valuation_date_;
    const auto hit = snapshot_curve_cache_.find(key);
    if (hit != snapshot_curve_cache_.end()) return hit->second;
    boost::shared_ptr<YieldCurve> curve = curveFromSnapshot(snapshot);
    // Only a curve that was built is kept, so a failed conversion is tried again on the next call.
    // Snapshots without a date share the key "unknown".
    if (curve) snapshot_curve_cache_[key] = curve;
    return curve;
}

boost::shared_ptr<valuation::MarketDataSnapshot> BondFutureAdapter::resolveBuyDateSnapshot() const {
    if (buy_date_snapshot_resolved_) return buy_date_snapshot_;
    // Set before the search so that a miss is remembered as well; the search runs again only after
    // resetSnapshotCaches.
    buy_date_snapshot_resolved_ = true;
    buy_date_snapshot_.reset();
    if (buy_date_.empty() || !bucket_snapshots_ || bucket_snapshots_->empty()) return buy_date_snapshot_;
    Date buy;
    try {
        buy = Date(buy_date_);
    } catch (const std::exception&) {
        return buy_date_snapshot_;
    }
    // One more than the widest gap accepted, so a snapshot exactly 3 days away can still win. The
    // nearest one on either side of the buy date is taken, and on a tie the first met stays
    // because the comparison is strict.
    int best = 4;
    for (const auto& entry : *bucket_snapshots_) {
        if (!entry.second || entry.second->valuation_date_.empty()) continue;
        try {
            const int d = std::abs(Date(entry.second->valuation_date_) - buy);
            if (d <= 3 && d < best) {
                best = d;
                buy_date_snapshot_ = entry.second;
            }
        } catch (const std::exception&) {
            // A snapshot whose date does not read is no snapshot of the buy date.
        }
    }
    return buy_date_snapshot_;
}

void BondFutureAdapter::resetSnapshotCaches() {
    buy_date_snapshot_.reset();
    snapshot_curve_cache_.clear();
    // Cleared together with the pointer: left true, the null pointer would pass for a finished
    // search that found nothing.
    buy_date_snapshot_resolved_ = false;
}

double BondFutureAdapter::calculatePVWithSnapshot(const valuation::MarketDataSnapshot& snapshot) const {
    try {
        boost::shared_ptr<YieldCurve> curve = curveFromSnapshot(snapshot);
        // The snapshot's own curve comes first, then the previous curve, then the valuation curve.
        // With none of them the result is NaN, since calculatePriceWithCurve would give 0 for a
        // null curve.
        if (!curve && previous_curve_) curve = previous_curve_->Clone();
        if (!curve) curve = valuation_curve_;
        return curve ? calculatePriceWithCurve(curve.get()) : std::numeric_limits<double>::quiet_NaN();
    } catch (const std::exception&) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// ---------------------------------------------------------------- records

std::string BondFutureAdapter::logLine(const char* level, const std::string& text) const {
    const std::string line = std::string("[") + level + "][" + bond_future_adapter_core::kClass + "] " + text;
    // The nested attribution run behind the unified records repeats the outer one: one line is enough.
    if (!in_unified_attribution_) std::cerr << line << std::endl;
    // The line is returned even when it was not printed.
    return line;
}

MetricResult BondFutureAdapter::rateRecord(Metric metric, double value, const std::string& description,
                                           const std::string& unit) const {
    MetricResult r = makeRateMetricResult(metric, value, description, unit);
    r.unit_raw = unit;
    return r;
}

MetricResult BondFutureAdapter::horizonRecord(Metric metric, double value, const std::string& description,
                                              const std::string& horizon) const {
    MetricResult r = rateRecord(metric, value, description);
    r.bucket_spec = BucketSpec("BY_HORIZON", "HORIZON", horizon);
    return r;
}

// ---------------------------------------------------------------- cash flows and PFE

std::vector<std::vector<CashFlow>> BondFutureAdapter::calculateCashflows(bool discount) const {
    const Date delivery = bondFuture_->DeliveryDate();
    if (delivery.IsNull()) return {};
    CashFlow flow;
    flow.payment_date = delivery.ToString("-");
    flow.amount = getNotional();
    flow.currency = getCurrency();
    flow.flow_type = "DELIVERY";
    flow.discount_factor = 1.0;
    flow.present_value = flow.amount;
    flow.is_probabilistic = true;
    flow.certainty_status = "CONDITIONAL";
    if (discount && valuation_curve_) {
        try {
            // The time to delivery is in years of 365 days from the curve's date, so 73 days are
            // 0.2. The factor is read before either field is written, which keeps the flow
            // consistent if the curve throws.
            const double df = valuation_curve_->DiscountFactor((delivery - valuation_curve_->m_referenceDate) / 365.0);
            flow.discount_factor = df;
            flow.present_value = df * flow.amount;
        } catch (const std::exception&) {
            // The undiscounted amount stands.
        }
    }
    return {{flow}};
}

std::vector<MetricResult> BondFutureAdapter::calculateCreditRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!monte_carlo_config_.pfe_enabled) return out;
    // Created on first use with the simulation count set at that moment, then kept for later
    // calls.
    if (!pfe_calculator_) {
        BondPFECalculator::PFEConfig config;
        config.confidence_level = 0.95;
        config.num_simulations = monte_carlo_config_.simulation_count;
        pfe_calculator_ = boost::make_shared<BondPFECalculator>(config);
    }
    const Date date = valuation_curve_ ? valuation_curve_->m_referenceDate : Date::Today();
    const std::string ccy = getCurrency();
    Figures figures(out);
    // One figure a level and horizon: a horizon the engine cannot value is NaN with its reason.
    for (double level : pfe_confidence_levels_) {
        // Each level runs on its own copy of the configuration, so the shared calculator keeps its
        // confidence level.
        BondPFECalculator::PFEConfig config = pfe_calculator_->getConfig();
        config.confidence_level = level;
        const BondPFECalculator calculator(config);
        std::ostringstream conf;
        conf << std::fixed << std::setprecision(2) << level;
        const std::string pct = confidenceLevelLabel(level);
        for (const Period& horizon : config.horizons) {
            MetricResult r = metrics::makeMetricResult(Metric::PFE, std::numeric_limits<double>::quiet_NaN(),
                                                       "PFE at " + horizon.text() + " (" + pct + "%)", "currency",
                                                       MetricRecordSpec()
                                                           .currency(ccy)
                                                           .bucket("BY_HORIZON", horizon.text() + ":" + pct)
                                                           .riskClass("CREDIT")
                                                           .riskFactor("CREDIT:PFE:" + ccy + ":" + conf.str())
                                                           .measureCurrency(ccy));
            r.run_id = "bondfuture_pfe_" + horizon.text() + "_" + conf.str();
            r.var_method = "MONTE_CARLO";
            r.confidence_level = level;
            figures.add(std::move(r), "PFE failed", [&] {
                // Without a curve the records are still produced, as NaN with this reason, so the
                // levels and horizons asked for do not vanish from the output.
                if (!valuation_curve_)
                    return FigureValue::failed("PFE failed: valuation curve not set (setValuationCurve)");
                return FigureValue(calculator.calculateBondFuturePFE(*this, date, horizon));
            });
        }
    }
    return out;
}

} // namespace metrics
} // namespace kez
