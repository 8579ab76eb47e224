#pragma once

#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/time/Date.hpp"

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace kez {

class YieldCurve;

// The quotes of a listed option set (expiries, strikes, call/put types, mid, bid and ask premiums)
// with the spot and the risk-free and underlying rates (flat, as curves or as bid/ask curve sets),
// checked and calibrated to a Heston model on construction. Owns copies of everything it is given.
class OptionData {
public:
    // Empty bid (ask) premiums become the mids / 1.02 (x 1.02). An empty curve takes the "MID" curve
    // of its bid/ask set when that set has a reference date. A NaN rate means none. Raises for a NaN
    // spot, quote lists of different lengths, a missing rate, and a flat risk-free rate with an
    // underlying curve.
    OptionData(const Date& referenceDate, std::int32_t setting, double spot, std::vector<Date> expiryDates,
               std::vector<double> strikes, std::vector<std::int32_t> optionTypes, std::vector<double> midPremiums,
               std::vector<double> bidPremiums, std::vector<double> askPremiums, const YieldCurve& riskFreeCurve,
               const YieldCurve& underlyingCurve, YieldCurve2 riskFreeCurve2, YieldCurve2 underlyingCurve2,
               double riskFreeRate, double underlyingRate, std::int32_t calibrationSetting);

    // Calibrates the Heston model (weight mode 3) and names its report after the local time; with
    // curves, the rates become their continuous zero rates at the last listed expiry.
    void Calibration(std::int32_t calibrationSetting);
    // "<report directory>/<name>_heston.md", or the empty text before a calibration.
    std::string GetTraceFileName() const;

    const std::vector<double>& GetCalibratedParams() const { return m_calibratedParams; }
    const std::string& GetName() const { return m_name; }
    const std::string& GetReportDirectory() const { return m_reportDirectory; }
    const Date& GetReferenceDate() const { return m_referenceDate; }
    std::int32_t GetSetting() const { return m_setting; }
    double GetSpot() const { return m_spot; }
    const std::vector<Date>& GetExpiryDates() const { return m_expiryDates; }
    const std::vector<double>& GetStrikes() const { return m_strikes; }
    const std::vector<std::int32_t>& GetOptionTypes() const { return m_optionTypes; }
    const std::vector<double>& GetMidPremiums() const { return m_midPremiums; }
    const std::vector<double>& GetBidPremiums() const { return m_bidPremiums; }
    const std::vector<double>& GetAskPremiums() const { return m_askPremiums; }
    const YieldCurve& GetRiskFreeCurve() const { return *m_riskFreeCurve; }
    const YieldCurve& GetUnderlyingCurve() const { return *m_underlyingCurve; }
    const YieldCurve2& GetRiskFreeCurve2() const { return m_riskFreeCurve2; }
    const YieldCurve2& GetUnderlyingCurve2() const { return m_underlyingCurve2; }
    double GetRiskFreeRate() const { return m_riskFreeRate; }
    double GetUnderlyingRate() const { return m_underlyingRate; }
    bool HasRiskFreeRate() const { return m_hasRiskFreeRate; }
    bool HasUnderlyingRate() const { return m_hasUnderlyingRate; }

private:
    std::string m_name;
    std::string m_reportDirectory;
    std::vector<double> m_calibratedParams;
    Date m_referenceDate;
    std::int32_t m_setting = 0;
    double m_spot = 0.0;
    std::vector<Date> m_expiryDates;
    std::vector<double> m_strikes;
    std::vector<std::int32_t> m_optionTypes;
    std::vector<double> m_midPremiums;
    std::vector<double> m_bidPremiums;
    std::vector<double> m_askPremiums;
    // Held by pointer: a curve is not assignable, and an empty one is replaced by its set's mid.
    boost::shared_ptr<YieldCurve> m_riskFreeCurve;
    boost::shared_ptr<YieldCurve> m_underlyingCurve;
    YieldCurve2 m_riskFreeCurve2;
    YieldCurve2 m_underlyingCurve2;
    double m_riskFreeRate = 0.0;
    double m_underlyingRate = 0.0;
    bool m_hasUnderlyingRate = false;
    bool m_hasRiskFreeRate = false;
};

} // namespace kez
