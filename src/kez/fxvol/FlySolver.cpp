#include "kez/fxvol/FlySolver.hpp"

#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>

#include "kez/math/InterpolationFunctions.hpp"

namespace kez {

void checkParameters(std::int32_t referenceDate, std::int32_t spotDate) {
    if (referenceDate <= 0) throw "checkParameters: reference date must be a valid date";
    if (spotDate <= 0) throw "checkParameters: spot date must be a valid date";
    if (spotDate < referenceDate) throw "checkParameters: spot date is prior to the reference date";
}

namespace {
// Runs the date checks before any member is built from the arguments.
std::int32_t checkedReferenceDate(std::int32_t referenceDate, std::int32_t spotDate) {
    checkParameters(referenceDate, spotDate);
    return referenceDate;
}
} // namespace

FlySolver::FlySolver(std::int32_t referenceDate, std::int32_t spotDate, double spot, bool negativeRiskReversalSign,
                     bool plainDelta, std::int32_t rateType, std::int32_t smileMethod, std::int32_t expiryDate,
                     std::int32_t deliveryDate, double atmVol, double riskReversal25, double riskReversal10,
                     double domesticRate, double foreignRate, std::int32_t deltaType, std::int32_t atmVolType,
                     std::vector<std::int32_t> dayCounts)
    : m_referenceDate(checkedReferenceDate(referenceDate, spotDate)), m_spotDate(spotDate), m_spot(spot),
      m_negativeRiskReversalSign(negativeRiskReversalSign), m_plainDelta(plainDelta), m_extrapolateTo5Delta(true),
      m_extrapolateTo2Delta(true), m_deltaType(deltaType), m_smileMethod(smileMethod), m_expiryInterpolation(2),
      m_expiryDates{expiryDate}, m_deliveryDates{deliveryDate}, m_atmVols{atmVol}, m_riskReversal25{riskReversal25},
      m_riskReversal10{riskReversal10}, m_domesticRates{domesticRate}, m_foreignRates{foreignRate},
      m_deltaTypes{deltaType}, m_atmVolTypes{atmVolType}, m_butterflySpreadTypes{2}, m_dayCounts(std::move(dayCounts)) {
    initializeRates(rateType);
}

void FlySolver::initializeRates(std::int32_t rateType) {
    const std::int32_t expiry = m_expiryDates.at(0);
    const std::int32_t delivery = m_deliveryDates.at(0);
    double& domestic = m_domesticRates.at(0);
    double& foreign = m_foreignRates.at(0);

    // Day differences are taken in 64 bits: the expiry and delivery serials are not checked, and a
    // wrapped difference would pass for a long positive time.
    const std::int64_t expiryDays = static_cast<std::int64_t>(expiry) - m_referenceDate;
    const std::int64_t deliveryDays = static_cast<std::int64_t>(delivery) - m_spotDate;
    const double expiryTime = static_cast<double>(expiryDays) / 365.0;
    const double deliveryTime = static_cast<double>(deliveryDays) / 365.0;
    double newDomestic = domestic;
    double newForeign = foreign;
    if (rateType == 1) {
        if (m_dayCounts.empty()) throw "flySolver: day count convention is required for DEPOSIT RateType";
        // Any span below a day is taken as a millionth of a day, so a span beyond the int range on the
        // negative side converts alike.
        const int days = deliveryDays < std::numeric_limits<int>::min()
                             ? std::numeric_limits<int>::min()
                             : static_cast<int>(deliveryDays);
        newDomestic = toContinuousRate(domestic, days, m_dayCounts.at(0), 1);
        newForeign = toContinuousRate(foreign, days, m_dayCounts.at(1), 1);
    } else if (rateType == 3) {
        // A rate from a discount factor needs a positive time and a positive factor; otherwise the
        // quotient is an infinity or not a number that would flow into every trial surface.
        if (!(deliveryTime > 0.0))
            throw "flySolver: delivery date must be after the spot date for discount-factor RateType";
        if (!(domestic > 0.0) || !(foreign > 0.0))
            throw "flySolver: discount factors must be positive";
        newDomestic = -std::log(domestic) / deliveryTime;
        newForeign = -std::log(foreign) / deliveryTime;
    }

    // Everything is computed before anything is stored, so a refusal leaves the record as it was.
    m_expiryTime = expiryTime;
    m_deliveryTime = deliveryTime;
    domestic = newDomestic;
    foreign = newForeign;
    m_rateDifferential = domestic - foreign;
    m_forward = m_spot * std::exp(m_rateDifferential * m_deliveryTime);
    m_marketFliesSet = false;
    m_rateType = 2;
}

} // namespace kez
