/*
 * Hands all eight bond terms to chnBond, with "MBond::MBond" as the method name, and stores the
 * result in the inherited m_bond, which MBondBase's methods work on.
 */
#include "bonds/MBond.hpp"

#include "bonds/MFixedRateBond.hpp"

namespace kez {

MBond::MBond(const std::string& settlementDate, const std::string& maturityDate, int frequency, double couponRate,
             int bondType, const std::string& issueDate, double issuePrice, int dayCounter)
    : MBondBase("MBond") {
    m_bond = chnBond("MBond::MBond", settlementDate, maturityDate, frequency, couponRate, bondType, issueDate,
                     issuePrice, dayCounter);
}

MBond::~MBond() = default;

} // namespace kez
