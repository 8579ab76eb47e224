#pragma once

// What the basis and cross-currency swaps share in copying themselves: both hold two floating
// legs through shared pointers, and a copy that is bumped or re-quoted must not move the
// original's legs, so each copy gets legs of its own.

#include <boost/make_shared.hpp>
#include <boost/pointer_cast.hpp>
#include <boost/shared_ptr.hpp>

#include "kez/instruments/CalibrationSet.hpp"
#include "kez/swaps/FloatingLeg.hpp"

namespace kez {
namespace two_leg_swap {

// A copy of `swap` whose term and base legs are copies of the original's.
template <typename Swap>
Swap* CloneWithOwnLegs(const Swap& swap) {
    const FloatingLegPtr term = boost::make_shared<FloatingLeg>(*swap.m_termLeg);
    const FloatingLegPtr base = boost::make_shared<FloatingLeg>(*swap.m_baseLeg);
    Swap* copy = new Swap(swap);
    copy->m_termLeg = term;
    copy->m_baseLeg = base;
    return copy;
}

// The calibration set's row for `Swap`, which copies through the swap's own Clone.
template <typename Swap>
CalibrationSet::SwapRow<Swap> CalibrationRow() {
    CalibrationSet::SwapRow<Swap> row;
    row.cast = [](const CalibrationInstrumentPtr& i) { return boost::dynamic_pointer_cast<Swap>(i); };
    row.asInstrument = [](const boost::shared_ptr<Swap>& s) { return CalibrationInstrumentPtr(s); };
    row.deepCopy = [](const boost::shared_ptr<Swap>& s) { return CalibrationInstrumentPtr(s->Clone()); };
    return row;
}

} // namespace two_leg_swap
} // namespace kez
