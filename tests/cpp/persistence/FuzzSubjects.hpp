#pragma once

// The persisted classes that the persistence fuzz test mutates the stored forms of: for each, a
// built object to save, the object a document is read into when no built one is, and what a user
// does with a loaded object (price it, query it), which may raise but must not crash.

#include <boost/shared_ptr.hpp>

#include <functional>
#include <string>
#include <vector>

#include "kez/core/ObjectInterface.hpp"

namespace kez_test {

struct FuzzSubject {
    std::string name;
    std::function<boost::shared_ptr<kez::ObjectInterface>()> sample;
    std::function<boost::shared_ptr<kez::ObjectInterface>()> blank;
    // Prices or queries the object; anything it raises is allowed.
    std::function<void(kez::ObjectInterface&)> use;
    bool map = true;   // the class has a flat key map form
    bool tree = true;  // ... and a property tree form
};

std::vector<FuzzSubject> timeAndCurveSubjects();
std::vector<FuzzSubject> instrumentSubjects();
std::vector<FuzzSubject> swapSubjects();
std::vector<FuzzSubject> bondAndOvernightSubjects();

// Prices a priceable object in the common ways on flat curves, and reads the values of curves,
// calendars and schedules; each call may raise.
void useGenerically(kez::ObjectInterface& object);

} // namespace kez_test
