/*
 * Turns a set of option quotes and two rates into calibrated Heston parameters as part of
 * construction. The constructor stores the inputs, fills missing bid and ask premiums and empty
 * curves, notes which rates were given flat, and then runs Calibration, which reads those flags to
 * pick the matching HestonModel constructor. The later steps rely on the earlier ones, so the
 * order in the constructor matters. Calibration can be called again on the same object and
 * replaces the name, directory and parameters of the previous run.
 */
#include "kez/structured/OptionData.hpp"

#include "kez/core/Error.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/HestonModel.hpp"

#include <boost/make_shared.hpp>

#include <cmath>
#include <ctime>

namespace kez {

namespace {

constexpr const char* kOptionDataCtor = "kez::OptionData::OptionData";

// Formats the current local time; "%Y%m%d%H%M%S" gives 14 characters such as "20240115093005".
// std::strftime returns 0 when the result does not fit into the 32-byte buffer, and the text is
// then empty.
std::string optionDataLocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

bool optionDataCurveEmpty(const YieldCurve& curve) { return curve.m_dates.empty(); }

// The model's calibration with weight mode 3. The quote constructors leave the model without a
// start, with which every calibration fails; the option set then starts from a point inside the
// default bounds (kappa 1, theta 0.05, sigma 0.05, rho -0.5, sqrt v0 0.05).
std::vector<double> optionDataCalibrate(HestonModel& model) {
    HestonInput input = model.GetInput();
    if (input.initialGuess.empty())
        input.initialGuess = {1.0, 0.05, 0.05, -0.5, 0.05};
    const HestonCalibrationResult result = model.CalibrateHestonParameters(input, 3);
    // The two error figures go behind the model parameters, so the last two entries of
    // GetCalibratedParams() are the price error and the out-of-band error, in that order.
    std::vector<double> out = result.parameters;
    out.push_back(result.priceError);
    out.push_back(result.outOfBandError);
    return out;
}

} // namespace

// The curves are copied into objects of their own, so the caller's curves need not outlive this
// one. calibrationSetting is not stored; it is only handed on to Calibration at the end.
OptionData::OptionData(const Date& referenceDate, std::int32_t setting, double spot, std::vector<Date> expiryDates,
                       std::vector<double> strikes, std::vector<std::int32_t> optionTypes,
                       std::vector<double> midPremiums, std::vector<double> bidPremiums,
                       std::vector<double> askPremiums, const YieldCurve& riskFreeCurve,
                       const YieldCurve& underlyingCurve, YieldCurve2 riskFreeCurve2, YieldCurve2 underlyingCurve2,
                       double riskFreeRate, double underlyingRate, std::int32_t calibrationSetting)
    : m_referenceDate(referenceDate),
      m_setting(setting),
      m_spot(spot),
      m_expiryDates(std::move(expiryDates)),
      m_strikes(std::move(strikes)),
      m_optionTypes(std::move(optionTypes)),
      m_midPremiums(std::move(midPremiums)),
      m_bidPremiums(std::move(bidPremiums)),
      m_askPremiums(std::move(askPremiums)),
      m_riskFreeCurve(boost::make_shared<YieldCurve>(riskFreeCurve)),
      m_underlyingCurve(boost::make_shared<YieldCurve>(underlyingCurve)),
      m_riskFreeCurve2(std::move(riskFreeCurve2)),
      m_underlyingCurve2(std::move(underlyingCurve2)),
      m_riskFreeRate(riskFreeRate),
      m_underlyingRate(underlyingRate) {
    if (std::isnan(m_spot))
        KEZ_FAIL_IN(kOptionDataCtor, "OptionData.spot not valid!");
    const std::size_t n = m_midPremiums.size();
    if (n != m_strikes.size() || n != m_optionTypes.size() || n != m_expiryDates.size())
        KEZ_FAIL_IN(kOptionDataCtor, "mid premiums size not same with strikes or option types or expiryDates!");
    // A mid of 5.1 gives a bid of 5.0 and an ask of 5.202. Each side is filled only when its whole
    // list is empty; single entries of a given list are left alone.
    if (m_bidPremiums.empty())
        for (double mid : m_midPremiums)
            m_bidPremiums.push_back(mid * (1.0 / 1.02));
    if (m_askPremiums.empty())
        for (double mid : m_midPremiums)
            m_askPremiums.push_back(mid * 1.02);
    // A curve set whose reference date is not after this day counts as not supplied. The
    // replacement must come before the rate checks below, or a trade that brings only curve sets
    // would be refused.
    const Date noDate(1, 1, 1901);
    if (optionDataCurveEmpty(*m_riskFreeCurve) && m_riskFreeCurve2.GetReferenceDate() > noDate)
        m_riskFreeCurve = boost::make_shared<YieldCurve>(m_riskFreeCurve2.GetCurve("MID"));
    if (optionDataCurveEmpty(*m_underlyingCurve) && m_underlyingCurve2.GetReferenceDate() > noDate)
        m_underlyingCurve = boost::make_shared<YieldCurve>(m_underlyingCurve2.GetCurve("MID"));
    // The flags record what the caller passed in. They stay fixed when Calibration later writes
    // zero rates over the NaN values, so a repeated calibration still goes through the curves.
    m_hasRiskFreeRate = !std::isnan(m_riskFreeRate);
    m_hasUnderlyingRate = !std::isnan(m_underlyingRate);
    if (!m_hasRiskFreeRate && optionDataCurveEmpty(*m_riskFreeCurve))
        KEZ_FAIL_IN(kOptionDataCtor, "no riskfree rate!");
    if (!m_hasUnderlyingRate && optionDataCurveEmpty(*m_underlyingCurve))
        KEZ_FAIL_IN(kOptionDataCtor, "no underlying rate!");
    Calibration(calibrationSetting);
}

void OptionData::Calibration(std::int32_t calibrationSetting) {
    // Refused before the report names are taken, so that a refused calibration leaves no trace.
    if (m_hasRiskFreeRate && !m_hasUnderlyingRate)
        KEZ_FAIL_IN("kez::OptionData::Calibration", "no riskfree rate or cuve!");
    const std::string name = optionDataLocalTime("%Y%m%d%H%M%S");
    const std::string directory = "data/vAdovaz/" + optionDataLocalTime("%Y%m%d");
    // The results are gathered in locals first: when a model throws, the name, directory and
    // parameters of an earlier calibration stay as they were.
    std::vector<double> params;
    if (m_hasRiskFreeRate) {
        HestonModel model(m_spot, m_referenceDate, m_riskFreeRate, m_underlyingRate, m_expiryDates, m_strikes,
                          m_optionTypes, m_midPremiums, m_bidPremiums, m_askPremiums, calibrationSetting, name,
                          directory);
        params = optionDataCalibrate(model);
    } else if (m_hasUnderlyingRate) {
        HestonModel model(m_spot, m_referenceDate, *m_riskFreeCurve, m_underlyingRate, m_expiryDates, m_strikes,
                          m_optionTypes, m_midPremiums, m_bidPremiums, m_askPremiums, calibrationSetting, name,
                          directory);
        params = optionDataCalibrate(model);
    } else {
        HestonModel model(m_spot, m_referenceDate, *m_riskFreeCurve, *m_underlyingCurve, m_expiryDates, m_strikes,
                          m_optionTypes, m_midPremiums, m_bidPremiums, m_askPremiums, calibrationSetting, name,
                          directory);
        params = optionDataCalibrate(model);
    }
    m_name = name;
    m_reportDirectory = directory;
    m_calibratedParams = std::move(params);
    // back() on an empty list would be undefined, so without expiries the missing rates stay NaN.
    // The date used is the last entry as listed, as nothing here sorts the expiries.
    if (!m_hasRiskFreeRate && !m_expiryDates.empty()) {
        const Date& last = m_expiryDates.back();
        m_riskFreeRate = m_riskFreeCurve->ZeroRate(last, DayCounter(-1), true, Continuous);
        if (!m_hasUnderlyingRate)
            m_underlyingRate = m_underlyingCurve->ZeroRate(last, DayCounter(-1), true, Continuous);
    }
}

// The name "20240115093005" gives a path that ends in "20240115/20240115093005_heston.md". The
// path is only put together here; whether the file exists is not checked.
std::string OptionData::GetTraceFileName() const {
    if (m_reportDirectory.empty() || m_name.empty())
        return std::string();
    return m_reportDirectory + "/" + m_name + "_heston.md";
}

} // namespace kez
