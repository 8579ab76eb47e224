#include "bonds/MRounder.hpp"

#include "kez/core/Rounder.hpp"
#include "HandOut.hpp"
#include "bonds/BondHandles.hpp"

namespace kez {

MRounder::MRounder(int direction, int precision)
    : m_rounder(new Rounder(static_cast<Rounder::Direction>(direction), precision)) {}

// The registration goes first, so that the handle is refused before the rule is freed.
MRounder::~MRounder() { m_registration.reset(); }

int MRounder::direction() const { return static_cast<int>(m_rounder->m_direction); }

int MRounder::precision() const { return m_rounder->m_precision; }

void* MRounder::getHandler() { return handOutTracked<Rounder>(m_registration, m_rounder.get()); }

} // namespace kez
