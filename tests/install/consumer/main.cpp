// Uses kez from outside its tree: a calendar from the holiday file the library finds by itself,
// and a few dates. Prints what the test driver compares; any failure ends with status 1.
#include "kez/core/MUtilsSystem.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"

#include <exception>
#include <iostream>

int main() {
    try {
        kez::Calendar usd("USD");
        // Thursday 4 July 2024 is a US holiday: the business day after Wednesday 3 July is Friday 5 July.
        const kez::Date next = usd.AddBusinessDays(kez::Date(3, 7, 2024), 1, "USD");
        std::cout << "holiday file: " << kez::Calendar::FindHolidayFile(kez::MUtilsSystem::getModuleDirectory())
                  << "\n"
                  << "2024-07-04 business day: " << (usd.IsBusinessDay(kez::Date(4, 7, 2024), "USD") ? "yes" : "no")
                  << "\n"
                  << "business day after 2024-07-03: " << next.ToISOString() << "\n"
                  << "day after 2024-02-28: " << kez::Date(kez::Date(28, 2, 2024).SerialNumber() + 1).ToISOString()
                  << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "kez_consumer: " << e.what() << "\n";
        return 1;
    }
}
