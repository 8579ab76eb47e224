#include "kez/instruments/CrossCurrencyPriceableObject.hpp"

namespace kez {

CrossCurrencyPriceableObject::CrossCurrencyPriceableObject() = default;

CrossCurrencyPriceableObject::CrossCurrencyPriceableObject(const CrossCurrencyPriceableObject& other) = default;

CrossCurrencyPriceableObject::~CrossCurrencyPriceableObject() = default;

const std::type_info& CrossCurrencyPriceableObject::GetTypeInfo() const { return typeid(CrossCurrencyPriceableObject); }

std::string CrossCurrencyPriceableObject::className(bool shortForm) const {
    return shortForm ? "CrossCurrencyPriceableObject" : "class kez::CrossCurrencyPriceableObject";
}

} // namespace kez
