// A short tour of what the library does so far.
#include <iostream>

#include "kez/core/Error.hpp"

int main() {
    std::cout << "kez demo\n";
    try {
        KEZ_FAIL_IN("kez::Date::Date", " Date (", 12, ") outside of range.");
    } catch (const kez::Error& e) {
        std::cout << "located error: " << e.what() << "\n";
    }
    return 0;
}
