/*
 * Gives the cross-currency base its identity and hands storage, in both map and tree form,
 * straight to ObjectInterface by qualified calls, which skip virtual dispatch; m_crossCurrencyText
 * is not added to either form here.
 */
#include "kez/instruments/CrossCurrencyPriceableObject.hpp"

#include <boost/property_tree/ptree.hpp>

#include <utility>

namespace kez {

CrossCurrencyPriceableObject::CrossCurrencyPriceableObject() = default;

// PriceableObject is a virtual base, so the most derived class initialises it: a product that
// writes its own copy constructor must name that base there, as this one copies it only for a bare
// object.
CrossCurrencyPriceableObject::CrossCurrencyPriceableObject(const CrossCurrencyPriceableObject& other) = default;

CrossCurrencyPriceableObject::~CrossCurrencyPriceableObject() = default;

const std::type_info& CrossCurrencyPriceableObject::GetTypeInfo() const { return typeid(CrossCurrencyPriceableObject); }

std::string CrossCurrencyPriceableObject::className(bool shortForm) const {
    return shortForm ? "CrossCurrencyPriceableObject" : "class kez::CrossCurrencyPriceableObject";
}

FlatMap CrossCurrencyPriceableObject::toMap(WrittenObjectList& list, std::string prefix) const {
    return ObjectInterface::toMap(list, std::move(prefix));
}

void CrossCurrencyPriceableObject::fromMap(const FlatMap& map, WrittenObjectList& list, std::string prefix) {
    ObjectInterface::fromMap(map, list, std::move(prefix));
}

boost::property_tree::ptree CrossCurrencyPriceableObject::toPtree(WrittenObjectList& list) const {
    return ObjectInterface::toPtree(list);
}

void CrossCurrencyPriceableObject::fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) {
    ObjectInterface::fromPtree(tree, list);
}

} // namespace kez
