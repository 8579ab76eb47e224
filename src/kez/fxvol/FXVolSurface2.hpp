#pragma once

#include <boost/shared_ptr.hpp>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kez/fxvol/SimpleObjectInterface.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/math/XMatrix.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

namespace kez {

class FXVolSurface;
class FXForwardPointsCurve;
class FXForwardPointsCurve2;
class YieldCurve2;

namespace detail {

// Strike-indexed ask - bid spread interpolators per (expiry day, forward to six decimals): shared,
// immutable entries read without a copy; at most kCapacity, the least recently used out first.
class SpreadCache {
public:
    static constexpr std::size_t kCapacity = 256;
    using Value = std::shared_ptr<const Interpolation<double, double, double>>;
    struct Key {
        std::int32_t days;
        std::int64_t forwardMicros;
        bool operator==(const Key& o) const { return days == o.days && forwardMicros == o.forwardMicros; }
    };

    SpreadCache() = default;
    SpreadCache(const SpreadCache& other);
    SpreadCache& operator=(const SpreadCache& other);

    // The entry of the key, or null.
    Value find(const Key& key) const;
    // The entry kept under the key: the one already there, or the one `make` builds (called
    // under the exclusive lock, so concurrent first queries of a key build it once).
    template <typename Make>
    Value findOrInsert(const Key& key, Make&& make) const {
        if (Value hit = find(key)) return hit;
        std::unique_lock<std::shared_mutex> lock(m_mutex);
        auto it = m_entries.find(key);
        if (it != m_entries.end()) return touch(*it->second);
        Value built = make();
        insertLocked(key, built);
        return built;
    }
    std::size_t size() const;
    static Key keyOf(std::int32_t days, double forward);

private:
    struct Entry {
        Value value;
        mutable std::atomic<std::uint64_t> lastUse{0};
    };
    struct Hash {
        std::size_t operator()(const Key& k) const {
            // Mixed in unsigned arithmetic: the sentinel key of an unreadable forward is the
            // smallest int64, whose product would overflow a signed multiply.
            const std::uint64_t mixed =
                static_cast<std::uint64_t>(k.forwardMicros) * 1000003u + static_cast<std::uint64_t>(k.days);
            return std::hash<std::uint64_t>()(mixed);
        }
    };
    Value touch(const Entry& e) const;
    void insertLocked(const Key& key, const Value& value) const;

    mutable std::unordered_map<Key, std::unique_ptr<Entry>, Hash> m_entries;
    mutable std::atomic<std::uint64_t> m_clock{0};
    mutable std::shared_mutex m_mutex;
};

} // namespace detail

// The bid/ask delta-quoted FX volatility surface of one pair: bid, ask and mid one-sided surfaces
// (the mid from the mean quotes), the ask - bid spread per delta row over expiry days, and the
// pair's bid/ask forward points and foreign/domestic rates, one of which may be implied from the
// other two (calculated target 2 the foreign rates, 3 the domestic rates, anything else the
// points). By strike, "MID" is the mid surface and "BID"/"ASK" that minus/plus half the spread
// interpolated at the strike (floored at 1e-5); by quote text, "BID"/"ASK" come from the side
// surfaces and "MID" is their mean. Immutable after construction but for the spread cache; one
// surface may be queried from several threads.
//
// Quote matrices are XMatrix with one column per delta text and one row per tenor.
class FXVolSurface2 : public virtual SimpleObjectInterface {
public:
    FXVolSurface2();
    // Per-tenor delta and ATM conventions.
    FXVolSurface2(const Date& referenceDate, const std::vector<Period>& tenors,
                  const std::vector<std::string>& deltaStrings, const XMatrix& bidVolatilities,
                  const XMatrix& askVolatilities, const FXForwardPointsCurve2& fxForwardPointsCurve2,
                  const YieldCurve2& foreignRateCurve2, const YieldCurve2& domesticRateCurve2,
                  std::int32_t calculatedTarget, std::int32_t smileInterpolation,
                  const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                  const Calendar& calendar, std::int32_t dateAdjusterRule, bool premiumAdjusted, const Date& spotDate,
                  const std::string& pair, std::int32_t unused = 3);
    // The same with one put and one call wing ratio for every tenor.
    FXVolSurface2(const Date& referenceDate, const std::vector<Period>& tenors,
                  const std::vector<std::string>& deltaStrings, const XMatrix& bidVolatilities,
                  const XMatrix& askVolatilities, const FXForwardPointsCurve2& fxForwardPointsCurve2,
                  const YieldCurve2& foreignRateCurve2, const YieldCurve2& domesticRateCurve2,
                  std::int32_t calculatedTarget, std::int32_t smileInterpolation,
                  const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                  double putWingRatio, double callWingRatio, const Calendar& calendar, std::int32_t dateAdjusterRule,
                  bool premiumAdjusted, const Date& spotDate, const std::string& pair);
    // The same with wing ratios per tenor.
    FXVolSurface2(const Date& referenceDate, const std::vector<Period>& tenors,
                  const std::vector<std::string>& deltaStrings, const XMatrix& bidVolatilities,
                  const XMatrix& askVolatilities, const FXForwardPointsCurve2& fxForwardPointsCurve2,
                  const YieldCurve2& foreignRateCurve2, const YieldCurve2& domesticRateCurve2,
                  std::int32_t calculatedTarget, std::int32_t smileInterpolation,
                  const std::vector<std::int32_t>& deltaTypes, const std::vector<std::int32_t>& atmVolTypes,
                  const std::vector<double>& putWingRatios, const std::vector<double>& callWingRatios,
                  const Calendar& calendar, std::int32_t dateAdjusterRule, bool premiumAdjusted, const Date& spotDate,
                  const std::string& pair);
    // Market quotes with one delta type and ATM convention for all tenors; timeInterpolation goes
    // to the smile engine (smile codes 10 and above).
    FXVolSurface2(const Date& referenceDate, const std::vector<Period>& tenors,
                  const std::vector<std::string>& deltaStrings, const XMatrix& bidVolatilities,
                  const XMatrix& askVolatilities, const FXForwardPointsCurve2& fxForwardPointsCurve2,
                  const YieldCurve2& foreignRateCurve2, const YieldCurve2& domesticRateCurve2,
                  std::int32_t calculatedTarget, std::int32_t smileInterpolation, const Calendar& calendar,
                  std::int32_t dateAdjusterRule, std::int32_t deltaType, bool premiumAdjusted, bool isATMFwd,
                  const Date& spotDate, const std::string& pair, std::int32_t timeInterpolation);
    // The cross of two surfaces: base currency from the first leg, term from the second.
    FXVolSurface2(const Date& referenceDate, const FXVolSurface2& first, const FXVolSurface2& second,
                  double correlation, bool firstLegInverted, bool secondLegInverted, const Calendar& calendar,
                  std::int32_t dateAdjusterRule, std::int32_t calculatedTarget, std::int32_t smileInterpolation,
                  bool useGivenCurve, const FXForwardPointsCurve2& fxForwardPointsCurve2, std::int32_t deltaType,
                  bool premiumAdjusted, bool isATMFwd, const Date& spotDate, bool spotFromLegs, double bidSpot,
                  double askSpot, double scaleFactor, double quoteUnit);
    FXVolSurface2(const FXVolSurface2& other);
    FXVolSurface2& operator=(const FXVolSurface2& other);
    ~FXVolSurface2() override;

    std::string GetTypeName() const override;

    // The cross volatility of two legs with log-rate correlation rho: sigma^2 = s1^2 + s2^2 -
    // 2 s rho s1 s2, s = 1 when neither or both legs are inverted (a ratio), -1 otherwise (a product).
    static double CrossVolatility(double sigma1, double sigma2, double correlation, bool firstLegInverted,
                                  bool secondLegInverted);

    // ---- volatilities ---------------------------------------------------------------------------
    double GetVolatility(double strike, const Date& expiry, const std::string& side, double forward,
                         const std::map<std::string, double>& bidParameters = {},
                         const std::map<std::string, double>& askParameters = {}) const;
    double GetVolatility(const std::string& quote, const Date& expiry, const std::string& side, double forward,
                         const std::map<std::string, double>& bidParameters = {},
                         const std::map<std::string, double>& askParameters = {}) const;
    double GetATMVol(const Date& expiry, const std::string& side) const;
    std::vector<std::vector<double>> GetVolatilities(const std::string& side) const;
    double GetStrike(const std::string& deltaString, const Period& tenor, const std::string& side) const;
    double StrikeFromDeltaString(const std::string& deltaString, const Date& expiry, const std::string& side) const;
    std::vector<double> GetParams(const Date& expiry, const std::string& side) const;

    // ---- rates, points, forwards, spots ---------------------------------------------------------
    double GetDomesticRate(const Date& date, bool isValueDate, const std::string& side, bool fromInput) const;
    double GetForeignRate(const Date& date, bool isValueDate, const std::string& side, bool fromInput) const;
    double GetForwardPoint(const Date& date, bool isValueDate, const std::string& side, bool fromInput) const;
    double GetForward(const Date& date, bool isValueDate, const std::string& side, bool fromInput) const;
    double GetSpot(const std::string& side) const;
    std::pair<double, double> GetSpotBidAsk() const;
    FXForwardPointsCurve ForwardPointsCurve(const std::string& side) const;
    FXVolSurface SideSurface(const std::string& side) const;
    std::vector<double> GetDomesticRates(const std::string& side) const;
    std::vector<double> GetForeignRates(const std::string& side) const;
    std::vector<double> GetForwards(const std::string& side) const;
    // Per tenor (outer), per delta text (inner): the mid surface's strikes.
    std::vector<std::vector<double>> GetStrikes() const;
    // Act/365F: reference -> expiry i, spot -> delivery i.
    std::pair<std::vector<double>, std::vector<double>> GetTimes() const;

    // ---- strike notation texts ------------------------------------------------------------------
    // (kind, number): "ATMF"/"ATMS"/"ATM"/"ATMD" with 0, "OTM"/"ITM"/"OTMF"/"ITMF" with the
    // percentage, "D" with the delta; ("", -1) for anything else.
    static std::pair<std::string, double> ParseStrikeNotation(const std::string& text);
    // The strike of a notation text at a side; -1 when the text has none. Spot and forward not
    // above 0 take the surface's own.
    double StrikeFromString(const std::string& text, const std::string& side, std::int32_t isPut, const Date& expiry,
                            double spot, double forward) const;
    // The moneyness text of a strike against a positive reference level (spot or forward).
    std::string DeltaStringFromStrike(double strike, std::int32_t isPut, bool isForward, double reference) const;

    // ---- accessors ------------------------------------------------------------------------------
    const Date& GetReferenceDate() const { return m_referenceDate; }
    const Date& GetSpotDate() const { return m_spotDate; }
    const std::vector<Period>& GetTenors() const { return m_tenors; }
    const std::vector<std::string>& GetDeltaStrings() const { return m_deltaStrings; }
    const Calendar& GetCalendar() const { return m_calendar; }
    const boost::shared_ptr<const FXForwardPointsCurve2>& GetFXForwardPointsCurve2() const {
        return m_fxForwardPointsCurve2;
    }
    const boost::shared_ptr<const YieldCurve2>& GetDomesticRateCurve2() const { return m_domesticRateCurve2; }
    const boost::shared_ptr<const YieldCurve2>& GetAccRateCurve2() const { return m_domesticRateCurve2; }
    const boost::shared_ptr<const YieldCurve2>& GetForeignRateCurve2() const { return m_foreignRateCurve2; }
    const boost::shared_ptr<const YieldCurve2>& GetUndCurve2() const { return m_foreignRateCurve2; }
    std::size_t SpreadCacheSize() const { return m_volatilityCache.size(); }

    double m_correlation = 0.0;
    bool m_firstLegInverted = false;
    bool m_secondLegInverted = false;
    boost::shared_ptr<const FXVolSurface> m_midSurface;
    boost::shared_ptr<const FXVolSurface> m_bidSurface;
    boost::shared_ptr<const FXVolSurface> m_askSurface;
    std::vector<std::string> m_deltaStrings;
    Date m_referenceDate;
    Date m_spotDate;
    Calendar m_calendar;
    std::vector<Period> m_tenors;
    std::vector<std::int32_t> m_expiryDays;
    XMatrix m_spreadVolatilities{0, 0};
    XMatrix m_bidVolatilities{0, 0};
    XMatrix m_askVolatilities{0, 0};
    XMatrix m_midVolatilities{0, 0};
    std::vector<Date> m_expiryDates;
    std::vector<Date> m_deliveryDates;
    std::string m_pair;
    std::vector<Interpolation<int, double, double>> m_spreadInterpolations;
    boost::shared_ptr<const FXForwardPointsCurve2> m_fxForwardPointsCurve2;
    boost::shared_ptr<const YieldCurve2> m_foreignRateCurve2;
    boost::shared_ptr<const YieldCurve2> m_domesticRateCurve2;
    boost::shared_ptr<const FXForwardPointsCurve2> m_inputFXForwardPointsCurve2;
    boost::shared_ptr<const YieldCurve2> m_inputForeignRateCurve2;
    boost::shared_ptr<const YieldCurve2> m_inputDomesticRateCurve2;
    std::int32_t m_calculatedTarget = 0;
    // The construction settings, as given (the stored forms write the surface's own).
    std::int32_t m_smileInterpolation = 0;
    std::int32_t m_dateAdjusterRule = 0;
    bool m_premiumAdjusted = false;
    std::int32_t m_deltaType = 0;
    bool m_isATMFwd = false;
    std::vector<std::int32_t> m_deltaTypes;
    std::vector<std::int32_t> m_atmVolTypes;
    std::vector<double> m_putWingRatios;
    std::vector<double> m_callWingRatios;
    std::int32_t m_timeInterpolation = 3;

private:
    // Which one-sided constructor builds the three surfaces.
    enum class Form { PerTenor, Market };
    struct Conventions;
    void build(const std::vector<std::string>& deltaStrings, const XMatrix& bid, const XMatrix& ask,
               const FXForwardPointsCurve2& points, const YieldCurve2& foreign, const YieldCurve2& domestic,
               const Date& spotDate, Form form);
    Date rollDate(const Date& date, bool isValueDate) const;
    double pointsScale(const FXForwardPointsCurve2* curve, const std::string& side) const;
    std::map<std::string, double> averageSmileParameters(const Date& expiry, const std::map<std::string, double>& bid,
                                                         const std::map<std::string, double>& ask) const;
    double halfForwardSpread(const Date& expiry) const;

    mutable detail::SpreadCache m_volatilityCache;
};

} // namespace kez
