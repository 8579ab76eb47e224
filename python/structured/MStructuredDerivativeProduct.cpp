/*
 * Gives Python a structured product that is built once and then queried for prices, sensitivities,
 * risk figures and texts. Each constructor packs its arguments into a Request, which buildFromName
 * or buildFromDefinition passes to makeProduct; that parses the trade fields, resolves the market
 * objects and creates the product. Errors raised there meet one guard, where refused arguments
 * keep their own type and other standard exceptions gain the constructor's message. The pricing
 * and risk calls then check that the product is held and forward to it. Dispose, which the
 * destructor also runs, withdraws the handle before it releases the product and its recorded path.
 */
#include "structured/MStructuredDerivativeProduct.hpp"

#include <nlohmann/json.hpp>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/structured/DefinitionText.hpp"
#include "kez/structured/StructuredDerivativeProduct.hpp"
#include "kez/structured/StructuredDerivativeProductDef.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/LocalVol.hpp"
#include "Arguments.hpp"
#include "BindingHelpers.hpp"
#include "CurveHandles.hpp"
#include "GlobHandler.hpp"
#include "HandOut.hpp"
#include "StaticParse.hpp"
#include "curves/MCurves.hpp"
#include "structured/MStructuredDerivativeProductDef.hpp"
#include "structured/StructuredConfigLookup.hpp"
#include "vol/MLocalVol.hpp"
#include "vol/VolHandles.hpp"

namespace kez {

namespace {

using bindinghelpers::dayCounterOf;
using bindinghelpers::text2k;

// One origin name for failures in the constructors and their helpers, so an error raised in
// requestedLocalVol is still reported as coming from the constructor.
constexpr const char* kProductCtor = "kez::MStructuredDerivativeProduct::MStructuredDerivativeProduct";

// Callers pass temporaries that die at the end of the call, so the pointer returned to Python has
// to come from the handler's storage and never from text itself.
const char* productText10k(const std::string& text) { return GlobHandler::instance().fillStr10k(text); }

// Building a std::string from a null pointer is undefined, so None becomes the empty text here.
// The code that receives it then decides what an empty name or date means.
std::string productTextArg(const char* text) { return text == nullptr ? std::string() : std::string(text); }

} // namespace

// The arguments of every form, before the handles and texts are resolved (which happens inside the
// constructor's guard, so that their errors are reported as construction failures).
struct MStructuredDerivativeProduct::Request {
    // Chooses the model in makeProduct: true reads a LocalVol and ignores volatility, modelType
    // and the two rates; false reads those and never looks at the LocalVol fields.
    bool localVolForm = true;
    // The texts are borrowed from the caller, not copied. That holds because a Request is used up
    // before the constructor that made it returns.
    const char *referenceDate = nullptr, *startDate = nullptr, *expiryDate = nullptr, *endDate = nullptr;
    // A NaN initialPrice asks the local-volatility form for the surface's spot. localVolRequest
    // overwrites most defaults of this struct; the ones that survive it are the volatility, the
    // two rates, modelType, and the market pointers with their flags.
    double notional = 0.0, initialPrice = NAN, volatility = 0.0, underlyingRate = 0.0, riskFreeRate = NAN;
    int modelType = 1, buySell = -1, numSimulations = 10000, logLevel = 4, dayCounter = 1, assetType = 2;
    const char *variables = nullptr, *dateVariables = nullptr, *textVariables = nullptr;
    // Typed forms give the objects, handle forms the handles.
    MLocalVol* localVolObject = nullptr;
    void* localVolHandle = nullptr;
    // Tells requestedLocalVol which of the two fields above to read. It is needed because a null
    // object in a typed form and an unused object field in a handle form look the same.
    bool typedLocalVol = false;
    MCalendar* calendarObject = nullptr;
    void* calendarHandle = nullptr;
    MYieldCurve* curveObject = nullptr;
    void* curveHandle = nullptr;
    // The same choice for the calendar and the curve together: true reads both objects, false
    // reads both handles. A form cannot mix an object for one with a handle for the other.
    bool typedMarket = false;
};

namespace {

using ProductRequest = MStructuredDerivativeProduct::Request;

// Returns a shared pointer that is never empty. A null object, a wrapper whose keeper is empty, a
// null handle and an empty lookup result all end in the one failure at the bottom, so makeProduct
// can dereference the result unchecked.
boost::shared_ptr<LocalVol> requestedLocalVol(const ProductRequest& r) {
    boost::shared_ptr<LocalVol> localVol;
    if (r.typedLocalVol) {
        if (r.localVolObject != nullptr) localVol = r.localVolObject->keeper();
    } else if (r.localVolHandle != nullptr) {
        localVol = localVolFromHandle(r.localVolHandle, "MStructuredDerivativeProduct (localVol)");
    }
    if (!localVol) KEZ_FAIL_IN(kProductCtor, "LocalVol pointer is NULL");
    return localVol;
}

Calendar requestedCalendar(const ProductRequest& r) {
    // The static type of the argument picks the overload: a wrapper object here, a void* handle on
    // the next line. A cast between them would send a wrapper down the handle route.
    if (r.typedMarket) return arguments::calendarOrEmpty(r.calendarObject, "MStructuredDerivativeProduct (calendar)");
    return arguments::calendarOrEmpty(r.calendarHandle, "MStructuredDerivativeProduct (calendar)");
}

// Shared with the curve's wrapper, so the product keeps the curve whatever becomes of the wrapper.
boost::shared_ptr<YieldCurve> requestedCurve(const ProductRequest& r) {
    if (r.typedMarket) {
        // No curve is a legal choice and gives an empty pointer. That differs from a wrapper that
        // exists but no longer holds a curve, which is refused next instead of being priced as if
        // no curve had been asked for.
        if (r.curveObject == nullptr) return {};
        if (!r.curveObject->keeper())
            throw std::invalid_argument("MStructuredDerivativeProduct: discountCurve holds no curve");
        return r.curveObject->keeper();
    }
    return curveFromHandle(r.curveHandle, "MStructuredDerivativeProduct (discountCurve)", true);
}

// A refused argument of the product's constructors: it passes the constructors' wrapping as the
// ValueError that names the argument.
struct ProductArgumentError : std::invalid_argument {
    using std::invalid_argument::invalid_argument;
};

// A trade-field argument: empty (or None) for no fields, else a JSON object. A text that is no JSON
// object was once read as no fields at all, which priced with a strike of 0.
nlohmann::json tradeFieldObject(const char* text, const char* argument) {
    // None and "" both mean no fields. An empty text would otherwise reach the parser, which
    // rejects it as incomplete JSON.
    if (text == nullptr || *text == '\0') return nlohmann::json::object();
    nlohmann::json parsed;
    // The parser's own exception type is replaced by ProductArgumentError so that the message
    // names the argument and the byte offset, and so that the constructors let it through
    // unwrapped.
    try {
        parsed = nlohmann::json::parse(text);
    } catch (const nlohmann::json::parse_error& e) {
        throw ProductArgumentError(std::string(argument) + ": not JSON at offset " + std::to_string(e.byte) + " (" +
                                    e.what() + ")");
    }
    // Valid JSON is not enough: "[1]" given as variables parses, but is refused with "variables: a
    // JSON object of field names is needed, not a JSON array".
    if (!parsed.is_object())
        throw ProductArgumentError(std::string(argument) + ": a JSON object of field names is needed, not a JSON " +
                                    parsed.type_name());
    return parsed;
}

// Reads one text field and converts nothing. A dateVariables text of {"d":20250101} is refused
// with: field "d" is a JSON number, not a text. The caller has to quote the date.
std::string tradeFieldText(const nlohmann::json& value, const char* argument, const std::string& name) {
    if (!value.is_string())
        throw ProductArgumentError(std::string(argument) + ": field \"" + name + "\" is a JSON " +
                                    value.type_name() + ", not a text");
    return value.get<std::string>();
}

// Works in a fixed order: trade fields, market objects, day counter, dates, then the product. When
// several arguments are wrong, the first in this order is the one reported, so a malformed
// variables text hides a missing LocalVol. Nothing is written to the wrapper, so a throw at any
// point leaves only locals to unwind.
std::unique_ptr<StructuredDerivativeProduct> makeProduct(const StructuredDerivativeProductDef& definition,
                                                         const ProductRequest& r) {
    std::map<std::string, double> variables;
    // Held by name: a range-for over items() of a temporary would read a destroyed object.
    const nlohmann::json numberFields = tradeFieldObject(r.variables, "variables");
    for (const auto& [name, value] : numberFields.items()) {
        // Integers and decimals both count as numbers, so {"K":100} stores 100.0. Quoted digits,
        // booleans and null do not: {"K":"100"} is refused as a JSON string.
        if (!value.is_number())
            throw ProductArgumentError("variables: field \"" + name + "\" is a JSON " + value.type_name() +
                                        ", not a number");
        variables[name] = value.get<double>();
    }
    std::map<std::string, Date> dates;
    const nlohmann::json dateFields = tradeFieldObject(r.dateVariables, "dateVariables");
    for (const auto& [name, value] : dateFields.items()) {
        // The name becomes "@name" in the scripts: it must be one the scripts can hold.
        if (!isValidFieldName(name))
            throw ProductArgumentError("dateVariables: field \"" + name +
                                       "\" is not a valid field name (a letter, then letters and digits, and no "
                                       "script keyword)");
        // Read outside the try below, so that a field of the wrong JSON type keeps its own message
        // and is not reported as a bad date.
        const std::string text = tradeFieldText(value, "dateVariables", name);
        // Date can throw a bare const char* as well as a standard exception, and a handler for
        // std::exception does not catch the former. Both are turned into the same error, so the
        // field name is reported either way.
        try {
            dates[name] = Date(text);
        } catch (const std::exception& e) {
            throw ProductArgumentError("dateVariables: field \"" + name + "\" is not a date: " + e.what());
        } catch (const char* e) {
            throw ProductArgumentError("dateVariables: field \"" + name + "\" is not a date: " + e);
        }
    }
    // Text fields are checked for type only. Unlike date fields, their names and contents go to
    // the product as given.
    std::map<std::string, std::string> textVariables;
    const nlohmann::json textFields = tradeFieldObject(r.textVariables, "textVariables");
    for (const auto& [name, value] : textFields.items())
        textVariables[name] = tradeFieldText(value, "textVariables", name);

    boost::shared_ptr<LocalVol> localVol;
    double initialPrice = r.initialPrice;
    if (r.localVolForm) {
        // Resolved before the price, because the next line may need the surface's spot. The local
        // shared pointer also keeps the surface alive while the product's constructor reads it.
        localVol = requestedLocalVol(r);
        // NaN and 0 both mean "not given". With a surface spot of 105, an initialPrice of 0
        // becomes 105, while 98 stays 98. The flat form has no surface to ask and refuses both
        // values further down.
        if (std::isnan(initialPrice) || initialPrice == 0.0) initialPrice = localVol->GetSpot();
    }
    const Calendar calendar = requestedCalendar(r);
    const boost::shared_ptr<YieldCurve> curve = requestedCurve(r);
    const DayCounter dayCounter = dayCounterOf(r.dayCounter);
    // These dates raise ordinary errors, not ProductArgumentError, so a bad one is reported with
    // the constructor's general message and without its argument name. They are parsed from
    // endDate back to referenceDate, so with several bad dates endDate is the one reported.
    const Date endDate(productTextArg(r.endDate));
    const Date expiryDate(productTextArg(r.expiryDate));
    const Date startDate(productTextArg(r.startDate));
    const Date referenceDate(productTextArg(r.referenceDate));
    // Here notional comes before the surface and initialPrice after it; the flat constructor below
    // takes initialPrice first and then notional. Both are doubles, so a swap would compile and
    // misprice silently.
    if (r.localVolForm)
        return std::make_unique<StructuredDerivativeProduct>(
            definition, referenceDate, startDate, expiryDate, endDate, r.notional, *localVol, initialPrice, calendar,
            curve, r.buySell, r.numSimulations, variables, dates, textVariables, r.logLevel, dayCounter, r.assetType);
    // A NaN volatility would otherwise reach the paths.
    if (std::isnan(r.volatility)) throw std::invalid_argument("Invalid volatility value: value must be a valid number");
    // As the local-volatility form refuses it: a spot at or below 0 (or none) has no paths.
    if (!(initialPrice > 0.0) || std::isinf(initialPrice))
        throw ProductArgumentError("initialPrice must be positive and finite, got " + std::to_string(initialPrice));
    // Reached only with a volatility that is not NaN and a finite price above 0. The curve may be
    // empty and riskFreeRate may be NaN; both are passed on as they are.
    return std::make_unique<StructuredDerivativeProduct>(
        definition, referenceDate, startDate, expiryDate, endDate, initialPrice, r.notional, r.volatility,
        r.modelType, r.underlyingRate, calendar, curve, r.riskFreeRate, dayCounter, r.assetType, r.buySell,
        r.numSimulations, variables, dates, textVariables, r.logLevel);
}

// Fills the fields common to all forms and leaves the market objects unset. Each local-volatility
// constructor must follow it with withTypedMarket or withHandles; without either, the null handles
// are read and the build fails for want of a LocalVol.
ProductRequest localVolRequest(const char* referenceDate, const char* startDate, const char* expiryDate,
                               const char* endDate, double notional, double initialPrice, int buySell,
                               int numSimulations, const char* variables, const char* dateVariables,
                               const char* textVariables, int logLevel, int dayCounter, int assetType) {
    ProductRequest r;
    r.localVolForm = true;
    r.referenceDate = referenceDate;
    r.startDate = startDate;
    r.expiryDate = expiryDate;
    r.endDate = endDate;
    r.notional = notional;
    r.initialPrice = initialPrice;
    r.buySell = buySell;
    r.numSimulations = numSimulations;
    r.variables = variables;
    r.dateVariables = dateVariables;
    r.textVariables = textVariables;
    r.logLevel = logLevel;
    r.dayCounter = dayCounter;
    r.assetType = assetType;
    return r;
}

// Builds on localVolRequest and then switches the model. It serves the typed constructors only:
// there is no handle form with a flat volatility, so typedMarket is set here once and for all.
ProductRequest flatRequest(const char* referenceDate, const char* startDate, const char* expiryDate,
                           const char* endDate, double initialPrice, double notional, double volatility,
                           int modelType, double underlyingRate, MCalendar* calendar, MYieldCurve* discountCurve,
                           double riskFreeRate, int dayCounter, int assetType, int buySell, int numSimulations,
                           const char* variables, const char* dateVariables, const char* textVariables,
                           int logLevel) {
    // initialPrice and notional change places in this call: this function takes the price first,
    // localVolRequest the notional. Keep both orders in view when adding a parameter, since the
    // compiler cannot tell two doubles apart.
    ProductRequest r = localVolRequest(referenceDate, startDate, expiryDate, endDate, notional, initialPrice, buySell,
                                       numSimulations, variables, dateVariables, textVariables, logLevel, dayCounter,
                                       assetType);
    // Must come after the call above, which sets the flag to true. Left true, makeProduct would
    // look for a LocalVol that the flat forms never supply.
    r.localVolForm = false;
    r.volatility = volatility;
    r.modelType = modelType;
    r.underlyingRate = underlyingRate;
    r.riskFreeRate = riskFreeRate;
    r.typedMarket = true;
    r.calendarObject = calendar;
    r.curveObject = discountCurve;
    return r;
}

// Sets both flags along with the pointers. Forgetting a flag would make the resolvers read the
// handle fields, which are null here, and the given objects would be ignored.
void withTypedMarket(ProductRequest& r, MLocalVol* localVol, MCalendar* calendar, MYieldCurve* curve) {
    r.typedLocalVol = true;
    r.localVolObject = localVol;
    r.typedMarket = true;
    r.calendarObject = calendar;
    r.curveObject = curve;
}

// Leaves both flags at their default of false, which is what makes the resolvers read the handles.
// It therefore expects a Request fresh from localVolRequest and would have no effect after
// withTypedMarket.
void withHandles(ProductRequest& r, void* localVol, void* calendar, void* curve) {
    r.localVolHandle = localVol;
    r.calendarHandle = calendar;
    r.curveHandle = curve;
}

} // namespace

// ---------------------------------------------------------------- construction

void MStructuredDerivativeProduct::buildFromName(const char* productName, const Request& request) {
    // A name that could leave the configuration roots is the caller's error, not a failed lookup.
    const std::string name = productTextArg(productName);
    // A null name has become an empty one and is refused here too, so productName is known to be
    // non-null below. The check stands before the try, so its error reaches the caller without the
    // "Failed to create" prefix. A name such as "a/b" is refused for its slash.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos)
        throw std::invalid_argument("Invalid product name: " + StaticParse::quoted(name));
    // Tells the handlers whether this call put an entry in the registry. They have to remove it
    // themselves: the destructor does not run for an object whose constructor throws, so Dispose
    // will not do it.
    bool recorded = false;
    try {
        const std::string path = findProductConfigFile(productName);
        m_configFilePath = path;
        // The registry is keyed by this object's address. An entry that outlived the object could
        // be found by a later one placed at the same address.
        configPathRegistry().record(this, path);
        recorded = true;
        // The definition lives only to the end of this block, so the product must not depend on a
        // reference to it afterwards.
        const StructuredDerivativeProductDef definition(name, path);
        m_product = makeProduct(definition, request);
        // Set last, so that held() accepts the object only once the whole build has succeeded.
        m_initialized = true;
    } catch (const ProductArgumentError&) {
        // This handler has to stand before the one for std::exception, which would also match and
        // bury the argument's name in the general message.
        m_product.reset();
        m_configFilePath.clear();
        if (recorded) configPathRegistry().forget(this);
        throw;
    } catch (const TradeFieldError& e) {
        m_product.reset();
        m_configFilePath.clear();
        if (recorded) configPathRegistry().forget(this);
        // Rethrown as ProductArgumentError, so that a field refused while the product is being
        // built has the same type for the caller as one refused by makeProduct's own checks.
        throw ProductArgumentError(std::string("Failed to create MStructuredDerivativeProduct: ") + e.what());
    } catch (const std::exception& e) {
        m_product.reset();
        m_configFilePath.clear();
        if (recorded) configPathRegistry().forget(this);
        KEZ_FAIL_IN(kProductCtor, "Failed to create MStructuredDerivativeProduct from product name: ", e.what());
    } catch (...) {
        // Thrown texts pass unwrapped, but a later object at this address must not find this path.
        m_product.reset();
        m_configFilePath.clear();
        if (recorded) configPathRegistry().forget(this);
        throw;
    }
}

void MStructuredDerivativeProduct::buildFromDefinition(const StructuredDerivativeProductDef* definition,
                                                       const Request& request) {
    // The same guard as in buildFromName, but without a lookup: no path is found or recorded, so
    // the handlers have only the product to drop, and getConfigFilePath has no path of its own to
    // report for such an object.
    try {
        if (definition == nullptr) KEZ_FAIL_IN(kProductCtor, "StructuredDerivativeProductDef pointer is NULL");
        m_product = makeProduct(*definition, request);
        m_initialized = true;
    } catch (const ProductArgumentError&) {
        m_product.reset();
        throw;
    } catch (const TradeFieldError& e) {
        m_product.reset();
        throw ProductArgumentError(std::string("Failed to create MStructuredDerivativeProduct: ") + e.what());
    } catch (const std::exception& e) {
        m_product.reset();
        KEZ_FAIL_IN(kProductCtor, "Failed to create MStructuredDerivativeProduct: ", e.what());
    }
}

MStructuredDerivativeProduct::MStructuredDerivativeProduct(
    const char* productName, const char* referenceDate, const char* startDate, const char* expiryDate,
    const char* endDate, double notional, MLocalVol* localVol, double initialPrice, MCalendar* calendar,
    MYieldCurve* discountCurve, int buySell, int numSimulations, const char* variables, const char* dateVariables,
    const char* textVariables, int logLevel, int dayCounter, int assetType) {
    // The typed form refuses a missing surface at once with a plain invalid_argument. The handle
    // form below leaves it to requestedLocalVol, so there the error comes from inside the guard.
    if (localVol == nullptr) throw std::invalid_argument("MLocalVol pointer is null");
    Request r = localVolRequest(referenceDate, startDate, expiryDate, endDate, notional, initialPrice, buySell,
                                numSimulations, variables, dateVariables, textVariables, logLevel, dayCounter,
                                assetType);
    withTypedMarket(r, localVol, calendar, discountCurve);
    buildFromName(productName, r);
}

MStructuredDerivativeProduct::MStructuredDerivativeProduct(
    const char* productName, const char* referenceDate, const char* startDate, const char* expiryDate,
    const char* endDate, double notional, void* localVol, double initialPrice, void* calendar, void* discountCurve,
    int buySell, int numSimulations, const char* variables, const char* dateVariables, const char* textVariables,
    int logLevel, int dayCounter, int assetType) {
    Request r = localVolRequest(referenceDate, startDate, expiryDate, endDate, notional, initialPrice, buySell,
                                numSimulations, variables, dateVariables, textVariables, logLevel, dayCounter,
                                assetType);
    // A null localVol is not checked here; requestedLocalVol fails on it during the build. A null
    // discountCurve goes to curveFromHandle unchanged.
    withHandles(r, localVol, calendar, discountCurve);
    buildFromName(productName, r);
}

MStructuredDerivativeProduct::MStructuredDerivativeProduct(
    MStructuredDerivativeProductDef* definition, const char* referenceDate, const char* startDate,
    const char* expiryDate, const char* endDate, double notional, MLocalVol* localVol, double initialPrice,
    MCalendar* calendar, MYieldCurve* discountCurve, int buySell, int numSimulations, const char* variables,
    const char* dateVariables, const char* textVariables, int logLevel, int dayCounter, int assetType) {
    // Has to precede the call to definition->definition(), which reads through this pointer. A
    // wrapper that gives back a null definition is caught later, in buildFromDefinition.
    if (definition == nullptr) throw std::invalid_argument("MStructuredDerivativeProductDef pointer is null");
    if (localVol == nullptr) throw std::invalid_argument("MLocalVol pointer is null");
    Request r = localVolRequest(referenceDate, startDate, expiryDate, endDate, notional, initialPrice, buySell,
                                numSimulations, variables, dateVariables, textVariables, logLevel, dayCounter,
                                assetType);
    withTypedMarket(r, localVol, calendar, discountCurve);
    buildFromDefinition(definition->definition(), r);
}

MStructuredDerivativeProduct::MStructuredDerivativeProduct(
    void* definition, const char* referenceDate, const char* startDate, const char* expiryDate, const char* endDate,
    double notional, void* localVol, double initialPrice, void* calendar, void* discountCurve, int buySell,
    int numSimulations, const char* variables, const char* dateVariables, const char* textVariables, int logLevel,
    int dayCounter, int assetType) {
    Request r = localVolRequest(referenceDate, startDate, expiryDate, endDate, notional, initialPrice, buySell,
                                numSimulations, variables, dateVariables, textVariables, logLevel, dayCounter,
                                assetType);
    withHandles(r, localVol, calendar, discountCurve);
    // Resolved here and not in buildFromDefinition, whose std::exception handler could wrap a
    // HandleTypeError. The two handlers below keep that type for the caller and give other
    // standard exceptions the usual message.
    const StructuredDerivativeProductDef* fromHandle = nullptr;
    try {
        if (definition == nullptr) KEZ_FAIL_IN(kProductCtor, "MStructuredDerivativeProductDef pointer is NULL");
        // Only a live handle that MStructuredDerivativeProductDef.getHandler() gave out is read.
        fromHandle = resolveAs<StructuredDerivativeProductDef>(definition);
        if (fromHandle == nullptr)
            throw bindinghelpers::HandleTypeError(
                __FILE__, __LINE__, kProductCtor,
                "MStructuredDerivativeProduct: definition type error! Expected StructuredDerivativeProductDef* "
                "(MStructuredDerivativeProductDef.getHandler())");
    } catch (const bindinghelpers::HandleTypeError&) {
        throw;
    } catch (const std::exception& e) {
        KEZ_FAIL_IN(kProductCtor, "Failed to create MStructuredDerivativeProduct: ", e.what());
    }
    buildFromDefinition(fromHandle, r);
}

MStructuredDerivativeProduct::MStructuredDerivativeProduct(
    const char* productName, const char* referenceDate, const char* startDate, const char* expiryDate,
    const char* endDate, double initialPrice, double notional, double volatility, int modelType,
    double underlyingRate, MCalendar* calendar, MYieldCurve* discountCurve, double riskFreeRate, int dayCounter,
    int assetType, int buySell, int numSimulations, const char* variables, const char* dateVariables,
    const char* textVariables, int logLevel) {
    // No LocalVol check is needed, since this form never reads one. The price and volatility are
    // checked in makeProduct, after the configuration file has been found.
    buildFromName(productName, flatRequest(referenceDate, startDate, expiryDate, endDate, initialPrice, notional,
                                           volatility, modelType, underlyingRate, calendar, discountCurve,
                                           riskFreeRate, dayCounter, assetType, buySell, numSimulations, variables,
                                           dateVariables, textVariables, logLevel));
}

MStructuredDerivativeProduct::MStructuredDerivativeProduct(
    MStructuredDerivativeProductDef* definition, const char* referenceDate, const char* startDate,
    const char* expiryDate, const char* endDate, double initialPrice, double notional, double volatility,
    int modelType, double underlyingRate, MCalendar* calendar, MYieldCurve* discountCurve, double riskFreeRate,
    int dayCounter, int assetType, int buySell, int numSimulations, const char* variables,
    const char* dateVariables, const char* textVariables, int logLevel) {
    const Request r = flatRequest(referenceDate, startDate, expiryDate, endDate, initialPrice, notional, volatility,
                                  modelType, underlyingRate, calendar, discountCurve, riskFreeRate, dayCounter,
                                  assetType, buySell, numSimulations, variables, dateVariables, textVariables,
                                  logLevel);
    // buildFromDefinition has a null check of its own, but definition->definition() would already
    // have read through the null pointer. The message repeats that function's prefix by hand,
    // because this line is outside its guard.
    if (definition == nullptr)
        KEZ_FAIL_IN(kProductCtor,
                    "Failed to create MStructuredDerivativeProduct: MStructuredDerivativeProductDef pointer is null");
    buildFromDefinition(definition->definition(), r);
}

MStructuredDerivativeProduct::~MStructuredDerivativeProduct() { Dispose(); }

void MStructuredDerivativeProduct::Dispose() {
    // The registration goes first, so that the handle is no longer recorded by the time the
    // product behind it is destroyed. Reversing these two lines would leave a moment when a
    // recorded handle points at a destroyed object.
    m_registration.reset();
    m_product.reset();
    // Runs for objects built from a definition too, and again on a second Dispose, so the registry
    // must accept an address it does not know.
    configPathRegistry().forget(this);
    m_configFilePath.clear();
    m_initialized = false;
}

// The gate for the forwarders: it fails under the caller's name before anything is dereferenced.
// The reference it returns is good only until Dispose, so use it within the call and do not store
// it.
StructuredDerivativeProduct& MStructuredDerivativeProduct::held(const char* function) const {
    if (!m_initialized || !m_product) KEZ_FAIL_IN(function, "MStructuredDerivativeProduct not initialized!");
    return *m_product;
}

// ---------------------------------------------------------------- forwarders

#define KEZ_SDP_FLAG_METHOD(name)                                                                                      \
    double MStructuredDerivativeProduct::name(bool positionScaled) {                                               \
        return held("kez::MStructuredDerivativeProduct::" #name).name(positionScaled);                             \
    }
// Each use defines a member that calls the product's method of the same name, so Price becomes
// held("kez::MStructuredDerivativeProduct::Price").Price(positionScaled). Only methods that take
// the single flag and return a double fit; others, such as PnL with its cost, are written out
// below.
KEZ_SDP_FLAG_METHOD(Price)
KEZ_SDP_FLAG_METHOD(Premium)
KEZ_SDP_FLAG_METHOD(PV)
KEZ_SDP_FLAG_METHOD(NPV)
KEZ_SDP_FLAG_METHOD(MarketValue)
KEZ_SDP_FLAG_METHOD(Delta)
KEZ_SDP_FLAG_METHOD(Gamma)
KEZ_SDP_FLAG_METHOD(Vega)
KEZ_SDP_FLAG_METHOD(Theta)
KEZ_SDP_FLAG_METHOD(Rho)
KEZ_SDP_FLAG_METHOD(Vanna)
KEZ_SDP_FLAG_METHOD(Volga)
KEZ_SDP_FLAG_METHOD(ForwardDelta)
KEZ_SDP_FLAG_METHOD(Charm)
KEZ_SDP_FLAG_METHOD(Speed)
KEZ_SDP_FLAG_METHOD(Color)
KEZ_SDP_FLAG_METHOD(Ultima)
KEZ_SDP_FLAG_METHOD(EquityDelta)
KEZ_SDP_FLAG_METHOD(EquityDeltaCash)
KEZ_SDP_FLAG_METHOD(EquityGamma)
KEZ_SDP_FLAG_METHOD(EquityVega)
KEZ_SDP_FLAG_METHOD(EquityTheta)
KEZ_SDP_FLAG_METHOD(EquityRho)
KEZ_SDP_FLAG_METHOD(EquityRhoCurve)
KEZ_SDP_FLAG_METHOD(EquityRhoQ)
KEZ_SDP_FLAG_METHOD(DeltaDiff1Pct)
KEZ_SDP_FLAG_METHOD(DeltaDiff1PctCash)
KEZ_SDP_FLAG_METHOD(GammaDiff1Pct)
KEZ_SDP_FLAG_METHOD(EquityGammaCash)
KEZ_SDP_FLAG_METHOD(GammaDiff1PctCash)
#undef KEZ_SDP_FLAG_METHOD

double MStructuredDerivativeProduct::AnnualizedPrice() {
    return held("kez::MStructuredDerivativeProduct::AnnualizedPrice").AnnualizedPrice();
}

double MStructuredDerivativeProduct::PnL(double cost, bool positionScaled) {
    return held("kez::MStructuredDerivativeProduct::PnL").PnL(cost, positionScaled);
}

double MStructuredDerivativeProduct::PriceAtBumpedSpot(double shift, bool positionScaled) {
    return held("kez::MStructuredDerivativeProduct::PriceAtBumpedSpot").PriceAtBumpedSpot(shift, positionScaled);
}

double MStructuredDerivativeProduct::PriceAtBumpedRate(double shift, bool positionScaled) {
    return held("kez::MStructuredDerivativeProduct::PriceAtBumpedRate").PriceAtBumpedRate(shift, positionScaled);
}

double MStructuredDerivativeProduct::PriceAtParallelDiscountCurve(double shift, bool positionScaled) {
    return held("kez::MStructuredDerivativeProduct::PriceAtParallelDiscountCurve")
        .PriceAtParallelDiscountCurve(shift, positionScaled);
}

double MStructuredDerivativeProduct::ResultByVariable(const char* variableName) {
    // None is looked up as the empty name, and the product decides what that gives.
    return held("kez::MStructuredDerivativeProduct::ResultByVariable").ResultByVariable(productTextArg(variableName));
}

double MStructuredDerivativeProduct::getStrike() {
    return held("kez::MStructuredDerivativeProduct::getStrike").getStrike();
}

double MStructuredDerivativeProduct::getUnderlyingPrice() {
    return held("kez::MStructuredDerivativeProduct::getUnderlyingPrice").getUnderlyingPrice();
}

const char* MStructuredDerivativeProduct::getExpiryDate() {
    return bindinghelpers::dashed(held("kez::MStructuredDerivativeProduct::getExpiryDate").getExpiryDate());
}

const char* MStructuredDerivativeProduct::GetTraceFileName() {
    return text2k(held("kez::MStructuredDerivativeProduct::GetTraceFileName").GetTraceFileName());
}

const char* MStructuredDerivativeProduct::EventDates() {
    return productText10k(held("kez::MStructuredDerivativeProduct::EventDates").EventDates());
}

const char* MStructuredDerivativeProduct::Events() {
    return productText10k(held("kez::MStructuredDerivativeProduct::Events").Events());
}

const char* MStructuredDerivativeProduct::AllGreeks(bool positionScaled) {
    // Tests the same two conditions as held() but with a shorter message. Replacing it with held()
    // would change the text that Python callers see.
    if (!m_initialized || !m_product) KEZ_FAIL_IN("kez::MStructuredDerivativeProduct::AllGreeks", "not initialized!");
    return text2k(StaticParse::mapToJson(m_product->AllGreeks(positionScaled)));
}

const char* MStructuredDerivativeProduct::BasicGreeks(bool positionScaled) {
    if (!m_initialized || !m_product)
        KEZ_FAIL_IN("kez::MStructuredDerivativeProduct::BasicGreeks", "not initialized!");
    return text2k(StaticParse::mapToJson(m_product->BasicGreeks(positionScaled)));
}

const char* MStructuredDerivativeProduct::AllMetrics() {
    return text2k(StaticParse::mapToJson(held("kez::MStructuredDerivativeProduct::AllMetrics").AllMetrics()));
}

const char* MStructuredDerivativeProduct::DistanceToBarrierSigma() {
    const std::vector<double> distances =
        held("kez::MStructuredDerivativeProduct::DistanceToBarrierSigma").DistanceToBarrierSigma();
    std::string text;
    char number[64];
    // Joins the distances with '|' at two decimals: 1.234 and 2.5 give "1.23|2.50". No distances
    // give an empty text, and the separator goes before each item but the first, so none trails.
    for (std::size_t i = 0; i < distances.size(); ++i) {
        if (i) text += '|';
        std::snprintf(number, sizeof number, "%.2f", distances[i]);
        text += number;
    }
    return text2k(text);
}

namespace {

// A risk figure, NaN for a missing or malformed horizon and for any failure of the product.
template <class Measure>
double productRiskAt(const char* horizon, double confidenceLevel, Measure measure) {
    // A level outside (0, 1] is the caller's error, raised whatever the horizon.
    StructuredDerivativeProduct::checkedConfidence(confidenceLevel);
    // A missing horizon gives NaN and no error, but only after the confidence level has been
    // checked. A bad level therefore raises even when the horizon is None.
    if (horizon == nullptr || *horizon == '\0') return std::numeric_limits<double>::quiet_NaN();
    try {
        // The Period is built inside the try, so a malformed horizon gives NaN just as a failed
        // calculation does. RiskUnavailableReason is the call that can put a reason into words.
        return measure(Period(std::string(horizon)));
    } catch (...) {
        return std::numeric_limits<double>::quiet_NaN();
    }
}

// {"10D":value,...} with the stream's default notation; "{}" for any failure.
template <class Curve>
const char* productRiskCurve(double confidenceLevel, Curve curve) {
    // Outside the try on purpose: within it, a level outside the range would come back as "{}" and
    // look like a curve with no horizons.
    StructuredDerivativeProduct::checkedConfidence(confidenceLevel);
    std::string text;
    try {
        const std::map<Period, double> values = curve();
        std::ostringstream out;
        out.imbue(std::locale::classic());
        out << '{';
        bool first = true;
        for (const auto& [period, value] : values) {
            if (!first) out << ',';
            first = false;
            out << '"' << period.ToString() << "\":";
            // Shortest text that reads back to the same double, as VaR itself gives it; JSON has
            // no NaN, so a horizon not computed is null.
            char number[32];
            // The shortest text of a double needs at most 24 characters, so the buffer of 32 is
            // enough. to_chars writes "nan" or "inf" for values that are not finite; the test
            // below drops that and writes null. A curve of 1234.5 and NaN gives
            // {"10D":1234.5,"1M":null}.
            const auto written = std::to_chars(number, number + sizeof number, value);
            if (!std::isfinite(value) || written.ec != std::errc()) out << "null";
            else out.write(number, written.ptr - number);
        }
        out << '}';
        text = out.str();
        return text2k(text);
    } catch (...) {
        return text2k("{}");
    }
}

} // namespace

double MStructuredDerivativeProduct::VaR(const char* horizon, double confidenceLevel) {
    // held() is called before productRiskAt. Inside the lambda its error would be swallowed by the
    // catch there, and a disposed product would answer NaN where it should say that it is not
    // initialized.
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::VaR");
    return productRiskAt(horizon, confidenceLevel, [&](const Period& h) { return p.VaR(h, confidenceLevel); });
}

double MStructuredDerivativeProduct::CVaR(const char* horizon, double confidenceLevel) {
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::CVaR");
    return productRiskAt(horizon, confidenceLevel, [&](const Period& h) { return p.CVaR(h, confidenceLevel); });
}

// Expected shortfall and CVaR are two names for one measure, so this calls the product's CVaR and
// gives the same figure for the same arguments. Only the name in a "not initialized" error
// differs.
double MStructuredDerivativeProduct::ES(const char* horizon, double confidenceLevel) {
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::ES");
    return productRiskAt(horizon, confidenceLevel, [&](const Period& h) { return p.CVaR(h, confidenceLevel); });
}

double MStructuredDerivativeProduct::PFE(const char* horizon, double confidenceLevel) {
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::PFE");
    return productRiskAt(horizon, confidenceLevel, [&](const Period& h) { return p.PFE(h, confidenceLevel); });
}

const char* MStructuredDerivativeProduct::VaRCurve(double confidenceLevel) {
    // Fetched first for the same reason as in VaR: raised inside the curve callback, the error
    // would turn into "{}".
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::VaRCurve");
    return productRiskCurve(confidenceLevel, [&] { return p.VaRCurve(confidenceLevel); });
}

const char* MStructuredDerivativeProduct::CVaRCurve(double confidenceLevel) {
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::CVaRCurve");
    return productRiskCurve(confidenceLevel, [&] { return p.CVaRCurve(confidenceLevel); });
}

// As with ES, the numbers come from the product's CVaR curve.
const char* MStructuredDerivativeProduct::ESCurve(double confidenceLevel) {
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::ESCurve");
    return productRiskCurve(confidenceLevel, [&] { return p.CVaRCurve(confidenceLevel); });
}

const char* MStructuredDerivativeProduct::PFECurve(double confidenceLevel) {
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::PFECurve");
    return productRiskCurve(confidenceLevel, [&] { return p.PFECurve(confidenceLevel); });
}

const char* MStructuredDerivativeProduct::RiskUnavailableReason(const char* horizon, bool pfe) {
    StructuredDerivativeProduct& p = held("kez::MStructuredDerivativeProduct::RiskUnavailableReason");
    // A null cannot be made into a std::string, so it is answered here, in words, matching the NaN
    // that the risk methods give for a missing horizon.
    if (horizon == nullptr) return text2k("no horizon given");
    try {
        return text2k(p.RiskUnavailableReason(std::string(horizon), pfe));
    } catch (const std::exception& e) {
        // The error's text is itself the answer to the question asked, so a horizon that cannot be
        // read explains itself and does not raise. Exceptions not derived from std::exception
        // still pass through.
        return text2k(e.what());
    }
}

const char* MStructuredDerivativeProduct::getConfigFilePath() {
    std::string path;
    // find() runs first and fills path; the member copy is used only when the registry has no
    // entry or an empty one, and only while the product is held. After Dispose both sources are
    // cleared, so this yields an empty path and not a "not initialized" error.
    if ((!configPathRegistry().find(this, path) || path.empty()) && m_product && m_initialized)
        path = m_configFilePath;
    return text2k(cutConfigPath(path));
}

void* MStructuredDerivativeProduct::getHandler() {
    // Does not go through held(): after Dispose a null product pointer is passed on. The
    // registration is kept in the member that Dispose resets first, which ties the life of the
    // handle to that of the product.
    return handOutTracked<StructuredDerivativeProduct>(m_registration, m_product.get());
}

} // namespace kez
