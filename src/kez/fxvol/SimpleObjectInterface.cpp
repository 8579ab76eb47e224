/*
 * Defines the base's destructor and run-time type lookup.
 */
#include "kez/fxvol/SimpleObjectInterface.hpp"

namespace kez {

SimpleObjectInterface::~SimpleObjectInterface() = default;

// The class is polymorphic, so typeid yields the derived type without an override.
const std::type_info& SimpleObjectInterface::GetTypeInfo() const { return typeid(*this); }

} // namespace kez
