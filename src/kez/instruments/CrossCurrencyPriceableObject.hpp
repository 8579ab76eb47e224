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

    // Nothing of this base is stored on its own: the products write their own forms, and a bare
    // object refuses as any class without one does.
    FlatMap toMap(WrittenObjectList& list, std::string prefix) const override;
    void fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) override;
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;

    std::string m_crossCurrencyText;
};

} // namespace kez
