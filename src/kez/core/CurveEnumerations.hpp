#pragma once

#include <cstdint>
#include <string>

namespace kez {

// How curves and interpolators are built and how FX volatility surfaces are shaped. The rules of
// Enumerations.hpp apply: fixed numbers, case-insensitive parsers that trim blanks, failures
// thrown as std::string "<what> is an invalid enumeration: <number or normalised text>". None of
// these converters has a fallback member.

enum ExtrapolationMethod : std::int32_t {
    EXTRAP_NONE = 0,
    EXTRAP_FLAT = 1,
    EXTRAP_LINEAR = 2,
    EXTRAP_TAYLOR = 3,
    EXTRAP_CUBIC = 4
};

enum InterpolationMethod : std::int32_t {
    INTERP_FLAT = 0,
    INTERP_CLOSEST = 1,
    INTERP_LINEAR = 2,
    INTERP_LINEARXY = 3,
    INTERP_LOGLINEAR = 4,
    INTERP_LAGRANGE = 5,
    INTERP_CUBIC = 6,
    INTERP_FFQ = 7,
    INTERP_CLAMPEDCUBIC = 8
};

// The quantity a curve interpolates.
enum CurveVariable : std::int32_t {
    CV_SIMPLE_ZERO_RATES = 0,
    CV_CONTINUOUS_ZERO_RATES = 1,
    CV_DISCOUNT_FACTORS = 2,
    CV_HAZARD_RATES = 3,
    CV_NO_DEFAULT_PROBABILITY = 4,
    CV_CONTINUOUS_ZERO_RATE_SPREADS = 5,
    CV_YIELD_VOLS = 6,
    CV_PRICE_VOLS = 7,
    CV_TOTAL_YIELD_VARIANCE = 8,
    CV_TOTAL_PRICE_VARIANCE = 9,
    CV_OVERNIGHT_RATES = 10,
    CV_NORMALISED_YIELD_VOL = 11,
    CV_NORMALISED_PRICE_VOL = 12,
    CV_YIELD_VOL_PTS_PER_DAY = 13,
    CV_PRICE_VOL_PTS_PER_DAY = 14,
    CV_SIMPLE_INFLATION_RATE = 15,
    CV_SIMPLE_INFLATION_RATE_TIME = 16,
    CV_CONTINUOUS_INFLATION_RATE = 17,
    CV_CONTINUOUS_INFLATION_RATE_TIME = 18,
    CV_INFLATION_INDEX = 19,
    CV_FX_FORWARD_POINTS = 20
};

enum SpreadExtrapolationMethod : std::int32_t {
    SPREAD_EXTRAP_NONE = 0,
    SPREAD_EXTRAP_FLAT = 1
};

// Numbers 5 to 9 are not members. The quoted family 10 + k uses the smile method k.
enum FXVolatilitySurfaceType : std::int32_t {
    FXVS_LINEAR = 0,
    FXVS_SVI = 1,
    FXVS_CUBICSPLINE = 2,
    FXVS_VANNAVOLGA = 3,
    FXVS_SABR = 4,
    FXVS_Q_VARIANCE_ON_LOG_MONEYNESS = 10,
    FXVS_Q_ORIGINAL_RUV = 11,
    FXVS_Q_FORWARD_DELTA_NATURAL_SPLINE = 12,
    FXVS_Q_MODIFIED_RUV = 13,
    FXVS_Q_FORWARD_DELTA_IMPLICIT_SPLINE = 14,
    FXVS_Q_STRIKE_NATURAL_SPLINE = 15,
    FXVS_Q_INVERTED_SURFACE_LOG_MONEYNESS = 16,
    FXVS_Q_INVERTED_SURFACE = 17,
    FXVS_Q_STRIKE_EXTENDED_SPLINE = 18,
    FXVS_Q_VARIANCE_EXTENDED_SPLINE = 19,
    FXVS_Q_MUREX_LOG_MONEYNESS = 20
};

enum FXSmileMethod : std::int32_t {
    SMILE_VARIANCE_ON_LOG_MONEYNESS = 0,
    SMILE_ORIGINAL_RUV = 1,
    SMILE_FORWARD_DELTA_NATURAL_SPLINE = 2,
    SMILE_MODIFIED_RUV = 3,
    SMILE_FORWARD_DELTA_IMPLICIT_SPLINE = 4,
    SMILE_STRIKE_NATURAL_SPLINE = 5,
    SMILE_INVERTED_SURFACE_LOG_MONEYNESS = 6,
    SMILE_INVERTED_SURFACE = 7,
    SMILE_STRIKE_EXTENDED_SPLINE = 8,
    SMILE_VARIANCE_EXTENDED_SPLINE = 9,
    SMILE_MUREX_LOG_MONEYNESS = 10
};

// At-the-money convention of a volatility pillar.
enum ATMVolType : std::int32_t {
    ATM_DELTA_NEUTRAL_STRADDLE = 1,
    ATM_FORWARD = 2,
    ATM_SPOT = 3
};

enum ButterflySpreadType : std::int32_t {
    BUTTERFLY_MARKET_STRANGLE = 1,
    BUTTERFLY_SMILE_STRANGLE = 2
};

enum DeltaType : std::int32_t {
    DELTA_SPOT = 0,
    DELTA_FORWARD = 1
};

std::string ExtrapolationMethodToString(ExtrapolationMethod value);
ExtrapolationMethod stringToExtrapolationMethod(const std::string& text);

std::string InterpolationMethodToString(InterpolationMethod value);
InterpolationMethod stringToInterpolationMethod(const std::string& text);

std::string CurveVariableToString(CurveVariable value);
CurveVariable stringToCurveVariable(const std::string& text);

std::string SpreadExtrapolationMethodToString(SpreadExtrapolationMethod value);
SpreadExtrapolationMethod stringToSpreadExtrapolationMethod(const std::string& text);

std::string FXVolatilitySurfaceTypeToString(FXVolatilitySurfaceType value);

// Reads the text of a quoted surface type without its "Q_" prefix, with or without underscores.
FXSmileMethod stringToFXSmileMethod(const std::string& text);

// Return quietly for a member and throw otherwise.
void checkATMVolType(std::int32_t value);
void checkButterflySpreadType(std::int32_t value);
void checkDeltaType(std::int32_t value);

} // namespace kez
