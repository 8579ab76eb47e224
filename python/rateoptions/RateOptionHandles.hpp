#pragma once

// Handles of the rate-option objects and the objects that Python holds without an owner.
//
// Every rate-option object handed to Python is recorded under its own exact class, so that a check
// expecting any other class refuses it. A caplet copied out of a cap (MCapFloor.GetCaplet) belongs
// to no wrapper yet: it waits in the unowned store, recorded as CapletFloorlet, until a wrapper takes
// it over, and whatever is still waiting when the module unloads is released then. Only objects in
// the store can be taken over, each once, so that no two wrappers ever own one object.

#include <cstddef>
#include <memory>
#include <string>
#include <typeinfo>

#include "HandOut.hpp"
#include "kez/core/TypeRegistry.hpp"

namespace kez {

class Black76Swaption;
class CapFloor;
class CapletFloorlet;
class CapVolStripping;
class SwaptionCube;

// recordedAs and requireRecorded come from HandOut.hpp.
// For arguments whose class gives no error text of its own: std::invalid_argument
// "<owner>: <argument> is null" for a null handle, "<owner>: <argument> type error! Expected
// <expected>" for any handle not recorded as `type`.
void requireHandle(void* handle, const std::type_info& type, const char* owner, const char* argument,
                   const char* expected);

// Puts the object in the unowned store and returns its handle (recorded under its class).
void* handOutUnowned(std::unique_ptr<CapletFloorlet> caplet);
void* handOutUnowned(std::unique_ptr<CapFloor> cap);
// Takes the object behind the handle out of the unowned store. A handle of anything else (an object
// a wrapper owns, one already taken over, another class, a stale or null handle) raises
// std::invalid_argument naming `where`.
std::unique_ptr<CapletFloorlet> adoptUnownedCaplet(void* handle, const char* where);
std::unique_ptr<CapFloor> adoptUnownedCap(void* handle, const char* where);
// The number of objects waiting in the store.
std::size_t unownedCount();
// Releases every object still waiting; their handles go stale. Run when the module unloads.
void releaseUnowned();

} // namespace kez

#ifndef SWIG
KEZ_TYPE_NAME(kez::Black76Swaption, "class kez::Black76Swaption")
KEZ_TYPE_NAME(kez::CapFloor, "class kez::CapFloor")
KEZ_TYPE_NAME(kez::CapletFloorlet, "class kez::CapletFloorlet")
KEZ_TYPE_NAME(kez::CapVolStripping, "class kez::CapVolStripping")
KEZ_TYPE_NAME(kez::SwaptionCube, "class kez::SwaptionCube")
#endif
