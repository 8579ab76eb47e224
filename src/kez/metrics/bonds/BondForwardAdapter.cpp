#include "kez/metrics/bonds/BondForwardAdapter.hpp"

#include "kez/bonds/FixedRateBond.hpp"
#include "kez/core/RegularFile.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/metrics/framework/Figures.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace kez {
namespace metrics {

namespace {
namespace BondForwardAdapterLocal {

std::string numberText(double x) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << x;
    return out.str();
}

} // namespace BondForwardAdapterLocal
} // namespace

using namespace BondForwardAdapterLocal;

BondForwardAdapter::BondForwardAdapter(const boost::shared_ptr<FixedRateBond>& bond, const Date& deliveryDate,
                                       double notional, const std::string& instrumentId, const std::string& tradeId,
                                       const std::string& portfolioKey, const std::string& currency)
    : AdapterIds(instrumentId, tradeId, portfolioKey), bond_(bond), delivery_date_(deliveryDate),
      currency_(currency.empty() ? std::string(kDefaultCurrency) : currency) {
    if (!bond_) throw std::invalid_argument("BondForwardAdapter: bond parameter is null");
    // No amount stands in for a missing one: a zero or non-finite notional would value a position
    // nobody holds. A negative notional is the short.
    if (!std::isfinite(notional) || notional == 0.0)
        throw std::invalid_argument("BondForwardAdapter: notional must be a finite, non-zero amount (negative for a "
                                    "short), got " +
                                    numberText(notional));
    if (!std::isfinite(bond_->Quote()))
        throw std::invalid_argument("BondForwardAdapter: the bond's coupon must be a finite rate, got " +
                                    numberText(bond_->Quote()));
    notional_ = notional;
    // On or after the maturity nothing is left to deliver: a price of 0 would pass for a value.
    const Date maturity = bond_->MaturityDate();
    if (!delivery_date_.IsNull() && !(delivery_date_ < maturity))
        throw std::invalid_argument("BondForwardAdapter: delivery date " + delivery_date_.ToString("-") +
                                    " is not before the bond's maturity date " + maturity.ToString("-"));
}

void BondForwardAdapter::setDiscountCurve(const YieldCurve* curve) {
    discount_curve_ = curve ? curve->Clone() : boost::shared_ptr<YieldCurve>();
}

std::string BondForwardAdapter::getMaturityDate() const { return bond_->MaturityDate().ToString("-"); }

double BondForwardAdapter::forwardPrice(const YieldCurve& curve) const {
    // The bond's own flows on the curve's own discount factors: what is paid after delivery,
    // carried to the delivery date, less the coupon accrued by then. A yield solved and repriced
    // under another convention, or coupons counted by year fraction, would not be this price.
    // A delivery before the curve's date is in the curve's past: it has no discount factor to carry
    // the flows to, and a figure made there would read as today's.
    if (!delivery_date_.IsNull() && delivery_date_ < curve.m_referenceDate)
        throw std::invalid_argument("BondForwardAdapter: forwardDate " + delivery_date_.ToString("-") +
                                    " is before the discount curve's date " + curve.m_referenceDate.ToString("-"));
    FixedRateBond& bond = *bond_;
    const std::vector<double> amounts = bond.Payments();
    const std::vector<Date> paid = bond.PaymentDates().Dates();
    const std::vector<Date> starts = bond.AccrualStartDates();
    const std::vector<Date> ends = bond.AccrualEndDates();
    const double face = bond.FaceValue();
    if (!(face > 0.0)) throw std::runtime_error("BondForwardAdapter: the bond has no face value");
    const std::size_t n = std::min(amounts.size(), paid.size());
    const Date& F = delivery_date_;
    const double dfDelivery = curve.DiscountFactor(F);
    double dirty = 0.0;
    for (std::size_t i = 0; i < n; ++i)
        if (paid[i] > F) dirty += amounts[i] * curve.DiscountFactor(paid[i]);
    dirty /= dfDelivery;
    double accrued = 0.0;
    for (std::size_t i = 0; i < std::min({n, starts.size(), ends.size()}); ++i) {
        if (!(starts[i] <= F && F < ends[i])) continue;
        // The principal rides on the last flow; only the coupon accrues.
        const double coupon = i + 1 == n ? amounts[i] - face : amounts[i];
        accrued = coupon * static_cast<double>(F - starts[i]) / static_cast<double>(ends[i] - starts[i]);
        break;
    }
    return (dirty - accrued) * 100.0 / face;
}

double BondForwardAdapter::presentValue(const YieldCurve& curve) const {
    return forwardPrice(curve) / 100.0 * notional_ * curve.DiscountFactor(delivery_date_);
}

MetricResult BondForwardAdapter::makeRecord(Metric metric, double value, const std::string& description,
                                            const std::string& unit) const {
    MetricResult r(metric, value, currency_, parseUnitCode(unit));
    r.description = description;
    return r;
}

std::vector<MetricResult> BondForwardAdapter::calculateValuationMetrics() const {
    std::vector<MetricResult> out;
    if (!discount_curve_) return out;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The forward price and the PV on it, read by the PV and the market price: a forward that
    // cannot be priced leaves both NaN with the reason; the position's own figures stay.
    struct Priced {
        double forward, value;
    };
    FigureInput priced([this] {
        const double forward = forwardPrice(*discount_curve_);
        return Priced{forward, forward / 100.0 * notional_ * discount_curve_->DiscountFactor(delivery_date_)};
    });
    const char* const unpriced = "the forward price could not be computed";
    Figures figures(out);
    figures.add(makeRecord(Metric::PV, nan, "Bond Forward NPV", "currency"), unpriced, [&] { return priced().value; });
    if (notional_ != 0.0) {
        figures.add(makeRecord(Metric::AGGREGATION_WEIGHT, nan, "Aggregation Weight (Notional)", "currency"),
                    [this] { return std::fabs(notional_); });
        figures.add(makeRecord(Metric::QUANTITY, nan, "Quantity (Notional)", "currency"), [this] { return notional_; });
    }
    MetricResult price = makeRecord(Metric::MARKET_PRICE, nan, "Market Price (Forward Clean Price per 100)",
                                    "currency per 100 face value");
    price.bucket_spec = BucketSpec("TOTAL", "PRICE_TYPE", "MARKET_PRICE");
    price.risk_class = "RATES";
    figures.add(std::move(price), unpriced, [&] {
        const double forward = priced().forward;
        if (!(forward > 0.0)) return FigureValue::absent("no forward price above 0 to quote");
        return FigureValue(forward);
    });
    if (trade_state_.has_trade_price && trade_state_.trade_price > 0.0)
        figures.add(
            makeRecord(Metric::TRADE_PRICE, nan, "Trade Price (Agreed Forward Price)", "currency per 100 face value"),
            [this] { return trade_state_.trade_price; });
    return out;
}

std::vector<MetricResult> BondForwardAdapter::calculateRiskMetrics() const {
    std::vector<MetricResult> out;
    if (!discount_curve_) return out;
    Figures figures(out);
    // The value lost when rates rise 1bp, as every DV01 of the library: positive for a long forward.
    figures.optional(makeRecord(Metric::DV01, std::numeric_limits<double>::quiet_NaN(), "DV01", "currency per 1bp"),
                     "the forward cannot be priced on the bumped discount curves", [this] {
                         const YieldCurve up = discount_curve_->BumpCurve(0.0001);
                         const YieldCurve down = discount_curve_->BumpCurve(-0.0001);
                         return (presentValue(down) - presentValue(up)) * 0.5;
                     });
    return out;
}

std::vector<std::vector<CashFlow>> BondForwardAdapter::calculateCashflows(bool) const {
    if (!discount_curve_) return {};
    try {
        CashFlow flow;
        flow.payment_date = delivery_date_.ToString("-");
        flow.amount = forwardPrice(*discount_curve_) / 100.0 * notional_;
        flow.currency = currency_;
        flow.flow_type = "BondForwardDelivery";
        flow.discount_factor = discount_curve_->DiscountFactor(delivery_date_);
        flow.present_value = flow.amount * flow.discount_factor;
        flow.certainty_status = "CONFIRMED";
        return {{flow}};
    } catch (const std::exception&) {
        return {};
    }
}

double BondForwardAdapter::calculatePriceWithCurve(YieldCurve* curve) const {
    if (!curve) return std::numeric_limits<double>::quiet_NaN();
    return presentValue(*curve);
}

std::map<std::string, double> readBondFutureKrdFile(const std::string& instrumentId, const std::string& reportDate) {
    std::map<std::string, double> out;
    if (instrumentId.empty() || reportDate.empty()) return out;
    // A file that cannot be read to its end is an error naming it, never the rows read before.
    {
        const std::filesystem::path path = std::filesystem::path("kez-valuation-engine") / "market_data" / "snapshots" /
                                           "cache" / "bond_future_krd.csv";
        std::error_code ec;
        const bool present = std::filesystem::exists(path, ec);
        // Absent, a path through a non-directory, a name too long: no key-rate data.
        if (ec || !present) return out;
        RegularFileStream in;
        const RegularFileRead outcome = in.open(path.string(), raw::kMaxRawFileBytes);
        // A link planted there to a FIFO or a device that never ends must not hold or fill memory;
        // the refusal passes the catch below.
        if (outcome == RegularFileRead::NotRegular || outcome == RegularFileRead::TooLarge)
            throw std::runtime_error(regularFileReadMessage(outcome, path.string()));
        if (outcome != RegularFileRead::Ok) return out;
        const std::string::size_type zj = instrumentId.size() >= 2 ? instrumentId.find("ZJ") : std::string::npos;
        const std::string lookup = zj == std::string::npos ? instrumentId : instrumentId.substr(0, zj);
        std::string line;
        bool header = true;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty()) continue;
            if (header) {
                header = false;
                continue;
            }
            std::vector<std::string> fields;
            std::string::size_type start = 0;
            for (;;) {
                const std::string::size_type comma = line.find(',', start);
                fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
                if (comma == std::string::npos) break;
                start = comma + 1;
            }
            if (fields.size() < 4 || fields[0] != lookup || fields[1] != reportDate) continue;
            const char* text = fields[3].c_str();
            char* end = nullptr;
            errno = 0;
            const double value = std::strtod(text, &end);
            // A value that is not a number ends the reading with what was read before it.
            if (end == text || errno == ERANGE || !std::isfinite(value)) break;
            out[fields[2]] = value;
        }
    }
    return out;
}

} // namespace metrics
} // namespace kez
