#pragma once

// JSON forms of the market objects: writers (to_json) and readers (from_json) in the JSON
// library's free-function convention, so that a value converts to and from the types directly.
// Writers put members under their member names ("m_referenceDate") and nested objects under role
// keys ("yield_curve"); readers accept the user keys ("ReferenceDate") as aliases where the form
// has them. A reader fills the object it is given and leaves it partly read when it fails.

#include <nlohmann/json_fwd.hpp>

#include <string>
#include <vector>

namespace kez {

class YieldCurve;
class BondCurve;
class SwapCurve;
class BondSpreadCurve;
class CreditCurve;
class ForwardCurve;
class ForwardCurve2;
class YieldCurve2;
class FXForwardPointsCurve;
class FXForwardPointsCurve2;
class FXVolSurface;
class FXVolSurface2;
class VolSurface;
class VolSurface2;
class LocalVol;
class XMatrix;

void to_json(nlohmann::json& j, const YieldCurve& curve);
void from_json(const nlohmann::json& j, YieldCurve& curve);
void to_json(nlohmann::json& j, const BondCurve& curve);
void from_json(const nlohmann::json& j, BondCurve& curve);
void to_json(nlohmann::json& j, const SwapCurve& curve);
void from_json(const nlohmann::json& j, SwapCurve& curve);
void to_json(nlohmann::json& j, const BondSpreadCurve& curve);
void from_json(const nlohmann::json& j, BondSpreadCurve& curve);
void to_json(nlohmann::json& j, const CreditCurve& curve);
void from_json(const nlohmann::json& j, CreditCurve& curve);
void to_json(nlohmann::json& j, const ForwardCurve& curve);
void from_json(const nlohmann::json& j, ForwardCurve& curve);
void to_json(nlohmann::json& j, const FXForwardPointsCurve& curve);
void from_json(const nlohmann::json& j, FXForwardPointsCurve& curve);
void to_json(nlohmann::json& j, const FXVolSurface& surface);
void from_json(const nlohmann::json& j, FXVolSurface& surface);
void to_json(nlohmann::json& j, const VolSurface& surface);
void from_json(const nlohmann::json& j, VolSurface& surface);
void to_json(nlohmann::json& j, const LocalVol& model);
void from_json(const nlohmann::json& j, LocalVol& model);

// The bid/ask forms are written only.
void to_json(nlohmann::json& j, const ForwardCurve2& curve);
void to_json(nlohmann::json& j, const YieldCurve2& curve);
void to_json(nlohmann::json& j, const FXForwardPointsCurve2& curve);
void to_json(nlohmann::json& j, const FXVolSurface2& surface);
void to_json(nlohmann::json& j, const VolSurface2& surface);

// The text form: two blanks per level, non-ASCII characters as they stand. Invalid UTF-8 in a
// text raises.
std::string marketObjectJsonText(const nlohmann::json& value);
// The same text of an object, printed without building the JSON value first.
std::string marketObjectJsonTextOf(const YieldCurve& curve);
std::string marketObjectJsonTextOf(const BondCurve& curve);
std::string marketObjectJsonTextOf(const SwapCurve& curve);
std::string marketObjectJsonTextOf(const BondSpreadCurve& curve);
std::string marketObjectJsonTextOf(const CreditCurve& curve);
std::string marketObjectJsonTextOf(const ForwardCurve& curve);
std::string marketObjectJsonTextOf(const ForwardCurve2& curve);
std::string marketObjectJsonTextOf(const YieldCurve2& curve);
std::string marketObjectJsonTextOf(const FXForwardPointsCurve& curve);
std::string marketObjectJsonTextOf(const FXForwardPointsCurve2& curve);
std::string marketObjectJsonTextOf(const FXVolSurface& surface);
std::string marketObjectJsonTextOf(const FXVolSurface2& surface);
std::string marketObjectJsonTextOf(const VolSurface& surface);
std::string marketObjectJsonTextOf(const VolSurface2& surface);
std::string marketObjectJsonTextOf(const LocalVol& model);
// Strict parse (no comments, no NaN literals). A document nested deeper than
// kMaxMarketObjectJsonDepth levels is refused before the parser sees it.
constexpr int kMaxMarketObjectJsonDepth = 64;
nlohmann::json parseMarketObjectJson(const std::string& text);

// When the object lacks the member key and holds the user key, the member key gets a copy of the
// user key's value; the user key stays.
void copyAliasKey(nlohmann::json& object, const char* userKey, const char* memberKey);
// Rewrites the user keys of a volatility-surface document into member keys, in place.
void normalizeVolSurfaceJson(nlohmann::json& object);
void normalizeFXVolSurfaceJson(nlohmann::json& object);
// A boolean read tolerantly: booleans, integers (non-zero is true) and the texts TRUE, YES, Y, 1,
// FALSE, NO, N, 0 after dropping everything but letters and digits; anything else the default.
bool jsonToBool(const nlohmann::json& value, bool defaultValue);
// The value of the first key, in list order, held with a value other than null; null pointer when
// none is or the value is not an object.
const nlohmann::json* findFirstPresentKey(const nlohmann::json& value, const std::vector<std::string>& keys);
// One vector per matrix row, elements in column order.
std::vector<std::vector<double>> matrixToRows(const XMatrix& matrix);
// Delta convention of a text or integer: 0 spot, 1 forward, else the default.
int parseDeltaType(const nlohmann::json& value, int defaultCode);

} // namespace kez
