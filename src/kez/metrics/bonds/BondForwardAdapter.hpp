#pragma once

#include "kez/metrics/framework/AdapterIds.hpp"
#include "kez/metrics/framework/Instrument.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <vector>

namespace kez {

class FixedRateBond;
class YieldCurve;

namespace metrics {

// The metric adapter of a bond forward: the right to receive a fixed-rate bond on a delivery date
// at an agreed price. Its value is the bond's forward clean price (the bond's own flows paid after
// delivery on the discount curve's factors, carried to the delivery date, less the coupon accrued
// by then) times the notional / 100, discounted from the delivery date.
class BondForwardAdapter : public AdapterIds<RateInstrument> {
public:
    // The notional is the face amount to be delivered, negative for a short (whose PV, DV01, QUANTITY
    // and delivery flow carry the minus sign). Throws std::invalid_argument "BondForwardAdapter: bond
    // parameter is null" for a null bond, one naming `notional` for a zero or non-finite notional, one
    // naming the coupon for a bond whose coupon is not finite, and one naming both dates for a
    // delivery on or after the bond's maturity.
    BondForwardAdapter(const boost::shared_ptr<FixedRateBond>& bond, const Date& deliveryDate, double notional,
                       const std::string& instrumentId = "", const std::string& tradeId = "",
                       const std::string& portfolioKey = "", const std::string& currency = "");

    ProductType getProductType() const override { return ProductType::BONDFORWARD; }
    // PV, aggregation weight, quantity, the forward clean price (MARKET_PRICE, when above 0) and the
    // agreed trade price. A forward that cannot be priced keeps its PV and MARKET_PRICE records,
    // NaN and flagged ERROR_FALLBACK with the reason.
    std::vector<MetricResult> calculateValuationMetrics() const override;
    // DV01 = (PV(-1bp) - PV(+1bp)) / 2, the value lost on a 1bp rise: positive for a long forward.
    // No record when the bumped discount curves cannot price it.
    std::vector<MetricResult> calculateRiskMetrics() const override;
    std::vector<MetricResult> calculateAttributionMetrics() const override { return {}; }
    // One delivery flow.
    std::vector<std::vector<CashFlow>> calculateCashflows(bool flag = false) const override;
    double getNotional() const override { return notional_; }
    std::string getCurrency() const override { return currency_; }
    std::string getMaturityDate() const override;
    boost::shared_ptr<YieldCurve> getValuationCurve() const override { return discount_curve_; }
    // The PV on the given curve; NaN for a null curve or when it cannot be valued.
    double calculatePriceWithCurve(YieldCurve* curve) const override;

    // A clone is kept; null clears.
    void setDiscountCurve(const YieldCurve* curve);

    // The forward clean price per 100 of face and the PV on a curve.
    double forwardPrice(const YieldCurve& curve) const;
    double presentValue(const YieldCurve& curve) const;

private:
    MetricResult makeRecord(Metric metric, double value, const std::string& description,
                            const std::string& unit) const;

    boost::shared_ptr<FixedRateBond> bond_;
    Date delivery_date_;
    double notional_ = 0.0;
    boost::shared_ptr<YieldCurve> discount_curve_;
    std::string currency_;
};

// The key-rate durations of a bond-future position from the cache file
// "kez-valuation-engine/market_data/snapshots/cache/bond_future_krd.csv" under the working
// directory: the rows of the instrument (its id cut before "ZJ") on the report date (compared as
// text), tenor to value, the last row of a tenor winning. A header line is skipped; rows with fewer
// than four fields are ignored; a value that is not a number ends the reading. A missing or
// unreadable file gives an empty map. A FIFO, device or folder there raises std::runtime_error
// "not a regular file: <path>", a file over 512 MiB "file too large: <path>".
std::map<std::string, double> readBondFutureKrdFile(const std::string& instrumentId, const std::string& reportDate);

} // namespace metrics
} // namespace kez
