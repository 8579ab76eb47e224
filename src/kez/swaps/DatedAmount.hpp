#pragma once

#include "kez/time/Date.hpp"

namespace kez {

// One dated flow: the date it falls on and its amount.
class DatedAmount {
public:
    DatedAmount();
    DatedAmount(const Date& date, double amount);

    const Date& GetDate() const { return m_date; }
    double GetAmount() const { return m_amount; }

private:
    Date m_date;
    double m_amount = 0.0;
};

} // namespace kez
