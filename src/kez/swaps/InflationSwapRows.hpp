#pragma once

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>

#include "kez/instruments/CalibrationSet.hpp"

namespace kez {
namespace inflation_swap {

// The calibration set's row for an inflation swap, which copies by copy construction.
template <typename Swap>
CalibrationSet::SwapRow<Swap> CalibrationRow() {
    CalibrationSet::SwapRow<Swap> row;
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<Swap>(i); };
    row.asInstrument = [](const boost::shared_ptr<Swap>& s) { return CalibrationInstrumentPtr(s); };
    row.deepCopy = [](const boost::shared_ptr<Swap>& s) {
        return CalibrationInstrumentPtr(boost::make_shared<Swap>(*s));
    };
    return row;
}

} // namespace inflation_swap
} // namespace kez
