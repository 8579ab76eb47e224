/*
 * Builds one dated flow; made without arguments, its amount is zero.
 */
#include "kez/swaps/DatedAmount.hpp"

namespace kez {

DatedAmount::DatedAmount() = default;

DatedAmount::DatedAmount(const Date& date, double amount) : m_date(date), m_amount(amount) {}

} // namespace kez
