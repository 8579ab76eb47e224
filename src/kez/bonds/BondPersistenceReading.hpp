#pragma once

// What the persistence sources of the bond area share (internal: included by those sources only).

#include <boost/property_tree/exceptions.hpp>

#include <string>

#include "kez/core/Error.hpp"
#include "kez/instruments/PersistenceReading.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Frequency.hpp"

namespace kez {
namespace bond_persistence {

inline std::string dateText(const Date& date) { return date.ToString("-"); }

// Reads a member object, naming the member in a failure that does not name it yet (the store's
// "Handle ... not found", a missing child inside the member's own tree).
template <typename Read>
void readMember(const std::string& key, Read read) {
    try {
        read();
    } catch (const Error& e) {
        if (e.message().find(key) != std::string::npos) throw;
        KEZ_FAIL("Member ", key, ": ", e.message());
    } catch (const boost::property_tree::ptree_error& e) {
        KEZ_FAIL("Member ", key, ": ", e.what());
    }
}

inline Frequency readFrequency(const std::string& text, const std::string& key) {
    try {
        return stringToFrequency(text);
    } catch (...) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a frequency: ", persistence_reading::currentFailureText());
    }
}

} // namespace bond_persistence
} // namespace kez
