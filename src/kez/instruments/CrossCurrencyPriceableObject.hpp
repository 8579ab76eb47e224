#pragma once

#include <string>

#include "kez/instruments/PriceableObject.hpp"

namespace kez {

// The priceable base of cross-currency products: a priceable object with one more text, which
// the products carry but do not price with.
class CrossCurrencyPriceableObject : public virtual PriceableObject {
public:
    CrossCurrencyPriceableObject();
    CrossCurrencyPriceableObject(const CrossCurrencyPriceableObject& other);
    CrossCurrencyPriceableObject& operator=(const CrossCurrencyPriceableObject&) = default;
    ~CrossCurrencyPriceableObject() override;

    const std::type_info& GetTypeInfo() const override;
    std::string className(bool shortForm) const override;

    std::string m_crossCurrencyText;
};

} // namespace kez
