#pragma once

#include <string>
#include <typeinfo>

namespace kez {

// The small virtual base of the market objects that are neither persisted nor reported: it only
// tells the run-time type of the complete object and its class name.
class SimpleObjectInterface {
public:
    virtual ~SimpleObjectInterface();
    // The run-time type of the complete object.
    virtual const std::type_info& GetTypeInfo() const;
    // The class name without namespace, "FXVolSurface" for the one-sided FX surface.
    virtual std::string GetTypeName() const = 0;
};

} // namespace kez
