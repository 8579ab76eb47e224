#pragma once

// The Python-facing swaption volatility cube: at-the-money volatilities by expiry and swap maturity
// with smiles by strike spread (basis points from the at-the-money strike), read linearly or
// through SABR fits. Lists come as JSON-array texts; the curve, calendar and convention are given
// by handle, confirmed by type and copied. The cube's handle is recorded as SwaptionCube while the
// object lives.

#include <memory>
#include <string>

#include "kez/core/TypeRegistry.hpp"

namespace kez {

class SwaptionCube;

class MSwaptionCube {
public:
    // strikeInterpolation 0 linear, 1 SABR; maturityInterpolation 2 (linear); indexFrequency and
    // the eight settings after yieldCurve are accepted and take no part. With relativeSmile each
    // smile entry off the zero-spread column is a difference from that row's zero-spread entry.
    // A missing volatility is NaN (or 0 in a smile); negative or infinite volatilities, and smile
    // quotes that moved onto their ATM volatility go below zero, are refused.
    MSwaptionCube(const std::string& referenceDate, const char* smileLabels, const char* strikeSpreads,
                  const char* smileVols, const char* expiries, const char* maturities, const char* atmVols,
                  bool useSpread, int strikeInterpolation, int maturityInterpolation, int dayCounter, void* calendar,
                  int fixedFrequency, int indexFrequency, int floatFrequency, void* yieldCurve,
                  int ignoredSetting1 = 0, double ignoredSetting2 = 0.01, double ignoredSetting3 = 0.0001,
                  int ignoredSetting4 = 200, int ignoredSetting5 = 0, int ignoredSetting6 = 100,
                  double ignoredSetting7 = 0.001, double ignoredSetting8 = 0.03, bool relativeSmile = false);
    // Day count and frequencies from the convention; the at-the-money swaps follow the convention on
    // the curves A (fixed discounting), B (floating estimation, the cube's own) and C (floating
    // discounting).
    MSwaptionCube(const std::string& referenceDate, const char* smileLabels, const char* strikeSpreads,
                  const char* smileVols, const char* expiries, const char* maturities, const char* atmVols,
                  bool useSpread, int strikeInterpolation, int maturityInterpolation, void* convention,
                  void* calendar, void* yieldCurveA, void* yieldCurveB, void* yieldCurveC,
                  bool relativeSmile = false);
    ~MSwaptionCube();

    MSwaptionCube(const MSwaptionCube&) = delete;
    MSwaptionCube& operator=(const MSwaptionCube&) = delete;

    // The maturity is a date, or a tenor counted from the expiry when maturityIsTenor.
    double atmStrike(const std::string& expiry, const std::string& maturity, bool maturityIsTenor = false);
    double atmVol(const std::string& expiry, const std::string& maturity, bool maturityIsTenor = false);
    // The volatility at an absolute strike. Raises, naming the point, where the grids extrapolate
    // below zero, where a SABR smile has no value (a strike or forward at or below zero), and where
    // the SABR fit cannot give back the smile's quotes.
    double getVol(double strike, const std::string& expiry, const std::string& maturity,
                  bool maturityIsTenor = false);
    // Volatilities at atmStrike + spread / 10000 for every expiry tenor (from the reference date),
    // maturity tenor and spread, as a JSON array of expiry rows of maturity rows.
    const char* volCube(const char* expiryTenors, const char* maturityTenors, const char* strikeSpreads);
    // The same on the cube's default grid.
    const char* volCube();

    // The cube's handle, recorded as SwaptionCube.
    void* getHandler();

private:
    std::unique_ptr<SwaptionCube> m_instance;
    TypeRegistry::Registration m_registration;
};

} // namespace kez
