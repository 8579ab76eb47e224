#pragma once

#include <boost/shared_ptr.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kez/marketdata/vendor/MXGeneratorSet.hpp"
#include "kez/marketdata/vendor/MXTableReader.hpp"
#include "kez/marketdata/vendor/MXYldCurves.hpp"
#include "kez/rateoptions/Swaption.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// At-the-money and smile volatilities of rate options from the vendor volatility tables, for
// several named surfaces. Volatilities are in percent as quoted (20 is 20 %), strikes and strike
// spreads in the units of the at-the-money levels (percent). The owner fills the tables, grids
// and attributes; queries move only the selection cursors. Seen as a SwaptionVolSurface (what a
// Black-76 swaption reads) it takes and gives decimals: the strike spread is scaled to percent and
// the volatility back to a number.
class MXIRVolSurface : public SwaptionVolSurface {
public:
    struct GridPoint {
        std::string label;
        double level = 0.0;
    };

    MXTableReader atmTable, smileTable, shiftTable;
    boost::shared_ptr<MXYldCurves> curveSet;
    boost::shared_ptr<MXGeneratorSet> generatorSet;
    std::map<std::string, std::map<double, std::string>> expiryMap;
    std::map<std::string, std::map<double, std::map<double, GridPoint>>> tenorGrid;
    // Cells: 1 generator, 2 instrument kind ("SWAP", "CAP", other), 3 and 4 curve handles, 5 calendar.
    std::map<std::string, std::vector<std::string>> attributes;
    std::string catalogue;
    Date referenceDate;

    // Fill helpers for the owner: a surface's attribute row and one ATM grid point (the expiry and
    // tenor keys are the year fractions ExpiryInYears and SwapTenorInYears give for the labels).
    void AddSurface(const std::string& name, const std::vector<std::string>& attributeRow);
    void AddGridPoint(const std::string& name, const std::string& expiryLabel, const std::string& tenorLabel,
                      double level);

    double GetATMVolatility(const std::string& name, double tenor, double expiry, std::vector<double>& corners,
                            const std::string& optionType, const std::string& side, bool variance,
                            const std::string& shiftScenario);
    double GetSmileVolatility(const std::string& name, const std::string& tenor, const std::string& expiry,
                              std::vector<double>& corners, double strike, bool spreadFlag,
                              const std::string& method, const std::string& optionType, const std::string& side,
                              bool variance, bool unused, bool zeroResult, const std::string& shiftScenario);
    double GetSmileVolatility(const std::string& name, double tenor, double expiry, std::vector<double>& corners,
                              double strike, bool spreadFlag, const std::string& method, const std::string& optionType,
                              const std::string& side, bool variance, bool unused, bool zeroResult,
                              const std::string& shiftScenario);

    double GetSmileVolatility(const std::string& surfaceName, const std::string& swapTenor,
                              const std::string& optionExpiry, std::vector<double>& output, double strike,
                              int relative, const std::string& interpolation, const std::string& optionType,
                              const std::string& quoteSide, int flag1, int flag2, int flag3,
                              const std::string& text) const override;

    // A tenor text ("6M") from the reference date, or a date "YYYY-MM-DD" (days over 365).
    double ExpiryInYears(const std::string& expiry);
    // Remembered per surface, expiry and tenor text once computed.
    double SwapTenorInYears(double expiry, const std::string& tenor, double& forward);
    std::vector<double> GetTenorBracket(double expiry, double tenor);
    double GetAtmQuote(double tenor, double expiry, const std::string& optionType, const std::string& side);
    std::pair<std::string, double> GetQuoteShift(const std::string& expiryLabel, const std::string& tenorLabel);
    double GetSmileSpread(double tenor, double expiry, double strikeSpread, int method, const std::string& optionType,
                          const std::string& side);

private:
    bool labelsOf(double tenor, double expiry, std::string& expiryLabel, std::string& tenorLabel, bool& isSwap);
    std::string m_attributes, m_expiries, m_grid; // selected surfaces; "" none
    bool m_hasAttributes = false, m_hasExpiries = false, m_hasGrid = false;
    std::map<std::string, std::map<std::pair<double, std::string>, std::pair<double, double>>> m_tenorYears;
};

} // namespace kez
