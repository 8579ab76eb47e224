#include "kez/core/CurveEnumerations.hpp"

#include "kez/core/EnumerationTables.hpp"

namespace kez {

using detail::EnumAlias;
using detail::EnumName;
using detail::failOnNumber;
using detail::parseOrFail;
using detail::printOrFail;

namespace {

constexpr EnumName kExtrapolationNames[] = {
    {EXTRAP_NONE, "none"}, {EXTRAP_FLAT, "flat"}, {EXTRAP_LINEAR, "linear"}, {EXTRAP_TAYLOR, "taylor"},
    {EXTRAP_CUBIC, "cubic"}};
constexpr EnumAlias kExtrapolationAliases[] = {
    {"none", EXTRAP_NONE}, {"flat", EXTRAP_FLAT}, {"linear", EXTRAP_LINEAR}, {"taylor", EXTRAP_TAYLOR},
    {"cubic", EXTRAP_CUBIC}};

constexpr EnumName kInterpolationNames[] = {
    {INTERP_FLAT, "flat"},           {INTERP_CLOSEST, "closest"}, {INTERP_LINEAR, "linear"},
    {INTERP_LINEARXY, "linearxy"},   {INTERP_LOGLINEAR, "loglinear"}, {INTERP_LAGRANGE, "lagrange"},
    {INTERP_CUBIC, "cubic"},         {INTERP_FFQ, "ffq"},         {INTERP_CLAMPEDCUBIC, "clampedcubic"}};
constexpr EnumAlias kInterpolationAliases[] = {
    {"flat", INTERP_FLAT},
    {"flatinterpolation", INTERP_FLAT},
    {"0", INTERP_FLAT},
    {"closest", INTERP_CLOSEST},
    {"closestinterpolation", INTERP_CLOSEST},
    {"1", INTERP_CLOSEST},
    {"linear", INTERP_LINEAR},
    {"linearinterpolation", INTERP_LINEAR},
    {"2", INTERP_LINEAR},
    {"linearxy", INTERP_LINEARXY},
    {"3", INTERP_LINEARXY},
    {"loglinear", INTERP_LOGLINEAR},
    {"4", INTERP_LOGLINEAR},
    {"lagrange", INTERP_LAGRANGE},
    {"lagrangepolynomial", INTERP_LAGRANGE},
    {"5", INTERP_LAGRANGE},
    {"cubic", INTERP_CUBIC},
    {"cubicinterpolation", INTERP_CUBIC},
    {"6", INTERP_CUBIC},
    {"ffq", INTERP_FFQ},
    {"7", INTERP_FFQ},
    {"clampedcubic", INTERP_CLAMPEDCUBIC},
    {"clamped cubic", INTERP_CLAMPEDCUBIC},
    {"explicitcubic", INTERP_CLAMPEDCUBIC},
    {"explicitclampedcubic", INTERP_CLAMPEDCUBIC},
    {"explicit clamped cubic", INTERP_CLAMPEDCUBIC},
    {"8", INTERP_CLAMPEDCUBIC}};

constexpr EnumName kCurveVariableNames[] = {
    {CV_SIMPLE_ZERO_RATES, "Simple Zero Rates"},
    {CV_CONTINUOUS_ZERO_RATES, "Continuous Zero Rates"},
    {CV_DISCOUNT_FACTORS, "Discount Factors"},
    {CV_HAZARD_RATES, "Hazard rates"},
    {CV_NO_DEFAULT_PROBABILITY, "No Default Probability"},
    {CV_CONTINUOUS_ZERO_RATE_SPREADS, "Continuous Zero Rate Spreads"},
    {CV_YIELD_VOLS, "Yield vols"},
    {CV_PRICE_VOLS, "Price vols"},
    {CV_TOTAL_YIELD_VARIANCE, "Total yield variance"},
    {CV_TOTAL_PRICE_VARIANCE, "Total price variance"},
    {CV_OVERNIGHT_RATES, "Overnight rates"},
    {CV_NORMALISED_YIELD_VOL, "Normalised yield vol"},
    {CV_NORMALISED_PRICE_VOL, "Normalised price vol"},
    {CV_YIELD_VOL_PTS_PER_DAY, "Yield vol pts per day"},
    {CV_PRICE_VOL_PTS_PER_DAY, "Price vol pts per day"},
    {CV_SIMPLE_INFLATION_RATE, "Simple inflation rate"},
    {CV_SIMPLE_INFLATION_RATE_TIME, "Simple inflation rate time"},
    {CV_CONTINUOUS_INFLATION_RATE, "Continuous inflation rate"},
    {CV_CONTINUOUS_INFLATION_RATE_TIME, "Continuous inflation rate time"},
    {CV_INFLATION_INDEX, "Inflation index"},
    {CV_FX_FORWARD_POINTS, "Fxforwardpoints"}};
constexpr EnumAlias kCurveVariableAliases[] = {
    {"simple zero rates", CV_SIMPLE_ZERO_RATES},
    {"simple", CV_SIMPLE_ZERO_RATES},
    {"simplerate", CV_SIMPLE_ZERO_RATES},
    {"simplerates", CV_SIMPLE_ZERO_RATES},
    {"simple rate", CV_SIMPLE_ZERO_RATES},
    {"simple rates", CV_SIMPLE_ZERO_RATES},
    {"simplezerorate", CV_SIMPLE_ZERO_RATES},
    {"simplezerorates", CV_SIMPLE_ZERO_RATES},
    {"simple zero rate", CV_SIMPLE_ZERO_RATES},
    {"0", CV_SIMPLE_ZERO_RATES},
    {"continuous zero rates", CV_CONTINUOUS_ZERO_RATES},
    {"continuous", CV_CONTINUOUS_ZERO_RATES},
    {"continuousrate", CV_CONTINUOUS_ZERO_RATES},
    {"continuousrates", CV_CONTINUOUS_ZERO_RATES},
    {"continuous rate", CV_CONTINUOUS_ZERO_RATES},
    {"continuous rates", CV_CONTINUOUS_ZERO_RATES},
    {"continuouszerorate", CV_CONTINUOUS_ZERO_RATES},
    {"continuouszerorates", CV_CONTINUOUS_ZERO_RATES},
    {"continuous zero rate", CV_CONTINUOUS_ZERO_RATES},
    {"1", CV_CONTINUOUS_ZERO_RATES},
    {"discount factors", CV_DISCOUNT_FACTORS},
    {"discount factor", CV_DISCOUNT_FACTORS},
    {"df", CV_DISCOUNT_FACTORS},
    {"2", CV_DISCOUNT_FACTORS},
    {"hazard rates", CV_HAZARD_RATES},
    {"hazard", CV_HAZARD_RATES},
    {"hazard rate", CV_HAZARD_RATES},
    {"3", CV_HAZARD_RATES},
    {"no default probability", CV_NO_DEFAULT_PROBABILITY},
    {"pnd", CV_NO_DEFAULT_PROBABILITY},
    {"probability", CV_NO_DEFAULT_PROBABILITY},
    {"probability of non default", CV_NO_DEFAULT_PROBABILITY},
    {"4", CV_NO_DEFAULT_PROBABILITY},
    {"continuous zero rate spreads", CV_CONTINUOUS_ZERO_RATE_SPREADS},
    {"spreads", CV_CONTINUOUS_ZERO_RATE_SPREADS},
    {"zero rate spreads", CV_CONTINUOUS_ZERO_RATE_SPREADS},
    {"5", CV_CONTINUOUS_ZERO_RATE_SPREADS},
    {"yield vols", CV_YIELD_VOLS},
    {"yield vol", CV_YIELD_VOLS},
    {"yield volatility", CV_YIELD_VOLS},
    {"yield volatilities", CV_YIELD_VOLS},
    {"6", CV_YIELD_VOLS},
    {"price vols", CV_PRICE_VOLS},
    {"price vol", CV_PRICE_VOLS},
    {"price volatility", CV_PRICE_VOLS},
    {"price volatilities", CV_PRICE_VOLS},
    {"7", CV_PRICE_VOLS},
    {"total yield variance", CV_TOTAL_YIELD_VARIANCE},
    {"yield variance", CV_TOTAL_YIELD_VARIANCE},
    {"yield total variance", CV_TOTAL_YIELD_VARIANCE},
    {"8", CV_TOTAL_YIELD_VARIANCE},
    {"total price variance", CV_TOTAL_PRICE_VARIANCE},
    {"price variance", CV_TOTAL_PRICE_VARIANCE},
    {"price total variance", CV_TOTAL_PRICE_VARIANCE},
    {"9", CV_TOTAL_PRICE_VARIANCE},
    {"overnight rates", CV_OVERNIGHT_RATES},
    {"overnight", CV_OVERNIGHT_RATES},
    {"overnight rate", CV_OVERNIGHT_RATES},
    {"10", CV_OVERNIGHT_RATES},
    {"normalised yield vol", CV_NORMALISED_YIELD_VOL},
    {"11", CV_NORMALISED_YIELD_VOL},
    {"normalised price vol", CV_NORMALISED_PRICE_VOL},
    {"12", CV_NORMALISED_PRICE_VOL},
    {"yield vol pts per day", CV_YIELD_VOL_PTS_PER_DAY},
    {"yield ppd", CV_YIELD_VOL_PTS_PER_DAY},
    {"yield points per day", CV_YIELD_VOL_PTS_PER_DAY},
    {"13", CV_YIELD_VOL_PTS_PER_DAY},
    {"price vol pts per day", CV_PRICE_VOL_PTS_PER_DAY},
    {"price ppd", CV_PRICE_VOL_PTS_PER_DAY},
    {"price points per day", CV_PRICE_VOL_PTS_PER_DAY},
    {"14", CV_PRICE_VOL_PTS_PER_DAY},
    {"simple inflation rate", CV_SIMPLE_INFLATION_RATE},
    {"simpleinflationrate", CV_SIMPLE_INFLATION_RATE},
    {"15", CV_SIMPLE_INFLATION_RATE},
    {"simple inflation rate time", CV_SIMPLE_INFLATION_RATE_TIME},
    {"simpleinflationratetime", CV_SIMPLE_INFLATION_RATE_TIME},
    {"16", CV_SIMPLE_INFLATION_RATE_TIME},
    {"continuous inflation rate", CV_CONTINUOUS_INFLATION_RATE},
    {"continuousinflationrate", CV_CONTINUOUS_INFLATION_RATE},
    {"17", CV_CONTINUOUS_INFLATION_RATE},
    {"continuous inflation rate time", CV_CONTINUOUS_INFLATION_RATE_TIME},
    {"continuousinflationratetime", CV_CONTINUOUS_INFLATION_RATE_TIME},
    {"18", CV_CONTINUOUS_INFLATION_RATE_TIME},
    {"inflation index", CV_INFLATION_INDEX},
    {"inflationindex", CV_INFLATION_INDEX},
    {"19", CV_INFLATION_INDEX},
    {"fxforwardpoints", CV_FX_FORWARD_POINTS},
    {"fxforwardpts", CV_FX_FORWARD_POINTS},
    {"fxfwdpoints", CV_FX_FORWARD_POINTS},
    {"fxfwdpts", CV_FX_FORWARD_POINTS},
    {"forwardpoints", CV_FX_FORWARD_POINTS},
    {"fwdpoints", CV_FX_FORWARD_POINTS},
    {"fwdpts", CV_FX_FORWARD_POINTS},
    {"20", CV_FX_FORWARD_POINTS}};

constexpr EnumName kSpreadExtrapolationNames[] = {{SPREAD_EXTRAP_NONE, "none"}, {SPREAD_EXTRAP_FLAT, "flat"}};
constexpr EnumAlias kSpreadExtrapolationAliases[] = {
    {"none", SPREAD_EXTRAP_NONE}, {"0", SPREAD_EXTRAP_NONE}, {"flat", SPREAD_EXTRAP_FLAT}, {"1", SPREAD_EXTRAP_FLAT}};

constexpr EnumName kSurfaceTypeNames[] = {
    {FXVS_LINEAR, "LINEAR"},
    {FXVS_SVI, "SVI"},
    {FXVS_CUBICSPLINE, "CUBICSPLINE"},
    {FXVS_VANNAVOLGA, "VANNAVOLGA"},
    {FXVS_SABR, "SABR"},
    {FXVS_Q_VARIANCE_ON_LOG_MONEYNESS, "Q_VARIANCE_ON_LOG_MONEYNESS"},
    {FXVS_Q_ORIGINAL_RUV, "Q_ORIGINAL_RUV"},
    {FXVS_Q_FORWARD_DELTA_NATURAL_SPLINE, "Q_FORWARD_DELTA_NATURAL_SPLINE"},
    {FXVS_Q_MODIFIED_RUV, "Q_MODIFIED_RUV"},
    {FXVS_Q_FORWARD_DELTA_IMPLICIT_SPLINE, "Q_FORWARD_DELTA_IMPLICIT_SPLINE"},
    {FXVS_Q_STRIKE_NATURAL_SPLINE, "Q_STRIKE_NATURAL_SPLINE"},
    {FXVS_Q_INVERTED_SURFACE_LOG_MONEYNESS, "Q_INVERTED_SURFACE_LOG_MONEYNESS"},
    {FXVS_Q_INVERTED_SURFACE, "Q_INVERTED_SURFACE"},
    {FXVS_Q_STRIKE_EXTENDED_SPLINE, "Q_STRIKE_EXTENDED_SPLINE"},
    {FXVS_Q_VARIANCE_EXTENDED_SPLINE, "Q_VARIANCE_EXTENDED_SPLINE"},
    {FXVS_Q_MUREX_LOG_MONEYNESS, "Q_MUREX_LOG_MONEYNESS"}};

constexpr EnumAlias kSmileMethodAliases[] = {
    {"variance_on_log_moneyness", SMILE_VARIANCE_ON_LOG_MONEYNESS},
    {"varianceonlogmoneyness", SMILE_VARIANCE_ON_LOG_MONEYNESS},
    {"original_ruv", SMILE_ORIGINAL_RUV},
    {"originalruv", SMILE_ORIGINAL_RUV},
    {"forward_delta_natural_spline", SMILE_FORWARD_DELTA_NATURAL_SPLINE},
    {"forwarddeltanaturalspline", SMILE_FORWARD_DELTA_NATURAL_SPLINE},
    {"modified_ruv", SMILE_MODIFIED_RUV},
    {"modifiedruv", SMILE_MODIFIED_RUV},
    {"forward_delta_implicit_spline", SMILE_FORWARD_DELTA_IMPLICIT_SPLINE},
    {"forwarddeltaimplicitspline", SMILE_FORWARD_DELTA_IMPLICIT_SPLINE},
    {"strike_natural_spline", SMILE_STRIKE_NATURAL_SPLINE},
    {"strikenaturalspline", SMILE_STRIKE_NATURAL_SPLINE},
    {"inverted_surface_log_moneyness", SMILE_INVERTED_SURFACE_LOG_MONEYNESS},
    {"invertedsurfacelogmoneyness", SMILE_INVERTED_SURFACE_LOG_MONEYNESS},
    {"inverted_surface", SMILE_INVERTED_SURFACE},
    {"invertedsurface", SMILE_INVERTED_SURFACE},
    {"strike_extended_spline", SMILE_STRIKE_EXTENDED_SPLINE},
    {"strikeextendedspline", SMILE_STRIKE_EXTENDED_SPLINE},
    {"variance_extended_spline", SMILE_VARIANCE_EXTENDED_SPLINE},
    {"varianceextendedspline", SMILE_VARIANCE_EXTENDED_SPLINE},
    {"murex_log_moneyness", SMILE_MUREX_LOG_MONEYNESS},
    {"murexlogmoneyness", SMILE_MUREX_LOG_MONEYNESS}};

constexpr const char* kExtrapolationError = "Extrapolation method is an invalid enumeration: ";
constexpr const char* kInterpolationError = "Interpolation method is an invalid enumeration: ";
constexpr const char* kCurveVariableError = "Interpolated variable is an invalid enumeration: ";
constexpr const char* kSpreadExtrapolationError = "Spread extrapolation method is an invalid enumeration: ";
constexpr const char* kSurfaceTypeError = "FXVolatilitySurfaceType is an invalid enumeration: ";

} // namespace

std::string ExtrapolationMethodToString(ExtrapolationMethod value) {
    return printOrFail(kExtrapolationNames, value, kExtrapolationError);
}

ExtrapolationMethod stringToExtrapolationMethod(const std::string& text) {
    return parseOrFail<ExtrapolationMethod>(kExtrapolationAliases, text, kExtrapolationError);
}

std::string InterpolationMethodToString(InterpolationMethod value) {
    return printOrFail(kInterpolationNames, value, kInterpolationError);
}

InterpolationMethod stringToInterpolationMethod(const std::string& text) {
    return parseOrFail<InterpolationMethod>(kInterpolationAliases, text, kInterpolationError);
}

std::string CurveVariableToString(CurveVariable value) {
    return printOrFail(kCurveVariableNames, value, kCurveVariableError);
}

CurveVariable stringToCurveVariable(const std::string& text) {
    return parseOrFail<CurveVariable>(kCurveVariableAliases, text, kCurveVariableError);
}

std::string SpreadExtrapolationMethodToString(SpreadExtrapolationMethod value) {
    return printOrFail(kSpreadExtrapolationNames, value, kSpreadExtrapolationError);
}

SpreadExtrapolationMethod stringToSpreadExtrapolationMethod(const std::string& text) {
    return parseOrFail<SpreadExtrapolationMethod>(kSpreadExtrapolationAliases, text, kSpreadExtrapolationError);
}

std::string FXVolatilitySurfaceTypeToString(FXVolatilitySurfaceType value) {
    return printOrFail(kSurfaceTypeNames, value, kSurfaceTypeError);
}

FXSmileMethod stringToFXSmileMethod(const std::string& text) {
    return parseOrFail<FXSmileMethod>(kSmileMethodAliases, text, kSurfaceTypeError);
}

void checkATMVolType(std::int32_t value) {
    if (value < ATM_DELTA_NEUTRAL_STRADDLE || value > ATM_SPOT)
        failOnNumber("ATMVolType is an invalid enumeration: ", value);
}

void checkButterflySpreadType(std::int32_t value) {
    if (value < BUTTERFLY_MARKET_STRANGLE || value > BUTTERFLY_SMILE_STRANGLE)
        failOnNumber("ButterflySpreadType is an invalid enumeration: ", value);
}

void checkDeltaType(std::int32_t value) {
    if (value < DELTA_SPOT || value > DELTA_FORWARD) failOnNumber("DeltaType is an invalid enumeration: ", value);
}

} // namespace kez
