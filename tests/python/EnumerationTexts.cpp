#include "EnumerationTexts.hpp"

#include <stdexcept>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/Enumerations.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Frequency.hpp"

namespace kezhooks {

std::string enumerationText(const std::string& kind, int value) {
    // The enumeration converters report refusals as bare std::string objects: turned into a
    // standard exception here so that Python sees a message rather than an unknown error.
    try {
        if (kind == "DayCount") return kez::DayCounter(value).ToString();
        if (kind == "Frequency") return kez::FrequencyToString(static_cast<kez::Frequency>(value));
        if (kind == "RollRule") return kez::DateAdjusterRuleToString(static_cast<kez::DateAdjusterRule>(value));
        if (kind == "CurveVariable") return kez::CurveVariableToString(static_cast<kez::CurveVariable>(value));
        if (kind == "InterpolationMethod") return kez::InterpolationMethodToString(static_cast<kez::InterpolationMethod>(value));
        if (kind == "PayReceive") return kez::PayReceiveTypeToString(static_cast<kez::PayReceiveType>(value));
        if (kind == "PaymentType") return kez::PaymentTypeToString(static_cast<kez::PaymentType>(value));
        if (kind == "AveragingMethod") return kez::AveragingMethodToString(static_cast<kez::AveragingMethod>(value));
    } catch (const std::string& message) {
        throw std::invalid_argument(message);
    }
    throw std::invalid_argument("no converter for the enumeration kind " + kind);
}

} // namespace kezhooks
