// The calibration swaps of the curve bootstraps (python/curves/CurveCalibrationSwaps.hpp).

#include "curves/CurveCalibrationSwaps.hpp"

#include <boost/make_shared.hpp>

#include <vector>

#include "kez/curves/YieldCurve.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "kez/swaps/VanillaSwap.hpp"
#include "kez/time/DateAdjusterRule.hpp"

namespace kez {

// The caller chooses the dates, the fixed rate, the calendar, and each leg's frequency and day
// counter. The remaining constructor arguments are constants, so equal inputs build equal swaps.
CalibrationInstrumentPtr makeSwapCurveCalibrationSwap(const Date& reference, const Date& start, const Date& end,
                                                      double fixedRate, const Calendar& calendar,
                                                      Frequency fixedFrequency, const DayCounter& fixedCounter,
                                                      Frequency floatFrequency, const DayCounter& floatCounter) {
    // One empty curve fills four argument positions, so the swap starts without curve data.
    const YieldCurve none;
    // The arguments are positional, and neighbouring ints, bools and doubles convert silently, so
    // a shifted value can still compile.
    return CalibrationInstrumentPtr(new VanillaSwap(
        reference, start, end, fixedRate, calendar, fixedFrequency, fixedCounter, false, floatFrequency, floatCounter,
        none, none, none, none, boost::make_shared<Calendar>(), -99.9, -99.9, 1, static_cast<Frequency>(0), 1000000.0,
        "", 0, 0.0, ModifiedFollowing, ModifiedFollowing, false, false, -1, true, 0, 0, Calendar(), Calendar(), false,
        0, 0, false, false, false, std::vector<double>(), 1.0));
}

// The spot date fills the first two date positions, so no separate start date can be given.
CalibrationInstrumentPtr makeXccyCalibrationSwap(const Date& spotDate, const Date& endDate, double spread,
                                                 double fxRate) {
    // One empty calendar object is shared by four arguments, not copied for each.
    const auto calendar = boost::make_shared<Calendar>();
    // A null pointer, which is distinct from the empty calendar above.
    const boost::shared_ptr<Calendar> none;
    const DayCounter act365(DayCounter::Act365Fixed);
    return boost::make_shared<CrossCurrencySwap>(
        spotDate, spotDate, endDate, calendar, act365, spread, fxRate, Quarterly, Quarterly, calendar, calendar,
        calendar, 1000000.0, 0, 0, 0, none, none, none, 0, 0, -99.9, -99.9, -99.9, -99.9, ModifiedFollowing,
        ModifiedFollowing, false, false, true, 0, 0, none, none, true, 0, 0, none, none, act365);
}

} // namespace kez
