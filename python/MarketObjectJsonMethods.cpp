/*
 * Writes market objects as JSON text and reads them back, with parsing and field mapping left to
 * the library's JSON functions. The templates are defined here and only declared in the header, so
 * the instantiations at the end decide which classes other translation units can link against.
 * Both readers fill a new object and return it only when the whole read succeeds, so a failed read
 * hands back nothing half filled.
 */
#include "MarketObjectJsonMethods.hpp"

#include <nlohmann/json.hpp>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/ForwardCurve2.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/vol/VolSurface2.hpp"

namespace kez {
namespace python_json {

// Call this only from inside a catch block: the bare throw raises the exception in flight again,
// and without one the process terminates. Exceptions that are neither a C text nor a
// std::exception pass through unchanged.
void rethrowAsDeserializationFailure() {
    try {
        throw;
    } catch (const char* text) {
        throw std::runtime_error(std::string("JSON deserialization failed: ") + text);
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("JSON deserialization failed: ") + e.what());
    }
}

template <typename Core>
std::string write(const Core* core) {
    if (core == nullptr) throw std::runtime_error("getHandler() returned null pointer");
    return marketObjectJsonTextOf(*core);
}

template <typename Core>
boost::shared_ptr<Core> read(const std::string& text) {
    try {
        const nlohmann::json value = parseMarketObjectJson(text);
        auto core = boost::make_shared<Core>();
        from_json(value, *core);
        return core;
    } catch (...) {
        rethrowAsDeserializationFailure();
    }
}

template <typename Core>
boost::shared_ptr<Core> readOnto(const std::string& text, const Core* templateObject) {
    try {
        // The text is parsed before the template is checked, so with both at fault the caller
        // hears about the text.
        const nlohmann::json value = parseMarketObjectJson(text);
        if (templateObject == nullptr) throw std::runtime_error("Template object getHandler() returned null pointer");
        // Reading goes into the copy, so whatever from_json does not set keeps the value copied
        // from the template.
        auto core = boost::make_shared<Core>(*templateObject);
        from_json(value, *core);
        return core;
    } catch (...) {
        rethrowAsDeserializationFailure();
    }
}

template std::string write(const YieldCurve*);
template std::string write(const SwapCurve*);
template std::string write(const BondCurve*);
template std::string write(const BondSpreadCurve*);
template std::string write(const CreditCurve*);
template std::string write(const FXForwardPointsCurve*);
template std::string write(const FXForwardPointsCurve2*);
template std::string write(const FXVolSurface*);
template std::string write(const FXVolSurface2*);
template std::string write(const ForwardCurve*);
template std::string write(const ForwardCurve2*);
template std::string write(const VolSurface*);
template std::string write(const VolSurface2*);
template std::string write(const LocalVol*);
template boost::shared_ptr<YieldCurve> read(const std::string&);
template boost::shared_ptr<SwapCurve> read(const std::string&);
template boost::shared_ptr<BondCurve> read(const std::string&);
template boost::shared_ptr<FXForwardPointsCurve> read(const std::string&);
template boost::shared_ptr<FXVolSurface> read(const std::string&);
template boost::shared_ptr<ForwardCurve> read(const std::string&);
// These four classes are instantiated only in the template form; a call of the plain read for one
// of them does not link.
template boost::shared_ptr<BondSpreadCurve> readOnto(const std::string&, const BondSpreadCurve*);
template boost::shared_ptr<CreditCurve> readOnto(const std::string&, const CreditCurve*);
template boost::shared_ptr<VolSurface> readOnto(const std::string&, const VolSurface*);
template boost::shared_ptr<LocalVol> readOnto(const std::string&, const LocalVol*);

} // namespace python_json
} // namespace kez
