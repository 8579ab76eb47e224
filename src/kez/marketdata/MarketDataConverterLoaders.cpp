// The converter's loaders of the kinds other than yield curves: credit, bond-spread, equity
// forward and volatility, FX volatility, and the raw-format export of a snapshot. Each first asks
// the raw-format builder over the snapshot's own export, then reads the entry's JSON form.

#include "kez/marketdata/MarketDataConverter.hpp"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/marketdata/MarketObjectJson.hpp"
#include "kez/marketdata/SnapshotFieldReaders.hpp"
#include "kez/marketdata/ValuationSnapshot.hpp"
#include "kez/marketdata/raw/RawMarketDataIndex.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/VolSurface.hpp"

namespace kez::valuation {

namespace market_data_converter_loaders {

// Writes with six decimals, so 0.03 gives "0.030000"; snprintf cuts a longer result to the 63
// characters that fit before the terminator. It serves the error texts of createFXVolSurface,
// where the value may be non-finite.
std::string fixedText(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", value);
    return buffer;
}

bool isTwoCurveSpreadEntry(const nlohmann::json& entry) {
    // value() falls back to the empty text only when the member is absent. A "data_source" of
    // another JSON type, or an entry that is no object, makes it throw, so the call has to stay
    // inside the try block of createBondSpreadCurve.
    const std::string source = entry.value("data_source", std::string());
    // The explicit mark decides first, before the curve members are looked at, so an entry marked
    // this way may also carry a "benchmark_curve" identifier.
    if (source == "two_curves") return true;
    for (const char* member : {"bond_curve", "underlying_curve", "benchmark_curve"})
        if (entry.contains(member) && !entry[member].is_null()) return false;
    return entry.contains("spread_adjusted_curve") && entry.contains("benchmark_curve");
}

// A copy of the entry whose "curve_id" is a text, the identifier when it had none.
nlohmann::json withCurveId(const nlohmann::json& entry, const std::string& id) {
    // The snapshot is shared and const, so the identifier goes into a copy. createFXVolSurface
    // goes on to rewrite its copy with resolved curves.
    nlohmann::json copy = entry;
    // A numeric or null "curve_id" is replaced too, not only a missing one. A null entry becomes
    // an object holding just the identifier, while an array or plain value makes the assignment
    // throw; both callers run this inside their try blocks.
    if (!(copy.is_object() && copy.contains("curve_id") && copy["curve_id"].is_string())) copy["curve_id"] = id;
    return copy;
}

} // namespace market_data_converter_loaders

using namespace market_data_converter_loaders;

// Built afresh at each call. The loaders that pass an index to the raw-format builder call this
// after a cache miss, so the index covers the whole snapshot rather than just the entry being
// built, and the cost of a miss grows with the size of the snapshot.
nlohmann::json MarketDataConverter::exportSnapshotDocument(const MarketDataSnapshot& snapshot) {
    nlohmann::json document = nlohmann::json::object();
    exportSection(document, "YieldCurve", snapshot.yield_curves_);
    // The yield-curve entries are exported a second time on purpose of lookup: the same entries
    // stand under both section names, whichever of the two a reader of the document asks for.
    exportSection(document, "SwapCurve", snapshot.yield_curves_);
    exportSection(document, "ForwardCurve", snapshot.forward_curves_);
    exportSection(document, "VolSurface", snapshot.vol_surfaces_);
    exportSection(document, "FXVolSurface", snapshot.fx_vol_surfaces_);
    exportSection(document, "LocalVol", snapshot.local_vols_);
    exportSection(document, "CreditCurve", snapshot.credit_curves_);
    exportSection(document, "BondSpreadCurve", snapshot.bond_spread_curves_);
    exportSection(document, "FXForwardPointsCurve", snapshot.fx_forward_points_curves_);
    return document;
}

// Returns an empty pointer when the spread entry, the underlying curve or the spread build is
// missing, and stores nothing in those cases, so a later call tries again.
boost::shared_ptr<BondSpreadCurve> MarketDataConverter::getBondSpreadCurveCached(const MarketDataSnapshot& snapshot,
                                                                                 const std::string& spreadKey,
                                                                                 const std::string& underlyingKey) {
    // With valuation date D, spread S and underlying Y the key is "D|spread:S:Y". The identifiers
    // go in as the caller wrote them, so two aliases of one yield curve lead to two spread objects
    // over it.
    const std::string key = joinCacheKey(snapshot.valuation_date_, "spread:", spreadKey + ":" + underlyingKey);
    {
        // The lock covers the lookup alone. createYieldCurve below works on state guarded by the
        // same non-recursive mutex, so holding the lock across it would deadlock.
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto cached = m_bondSpreadCurveCache.find(key);
        if (cached != m_bondSpreadCurveCache.end()) return cached->second;
    }
    const auto entry = snapshot.bond_spread_curves_.find(spreadKey);
    if (entry == snapshot.bond_spread_curves_.end()) return {};
    const auto base = createYieldCurve(snapshot, underlyingKey);
    if (!base) return {};
    auto curve = createBondSpreadCurve(snapshot, entry->second, snapshot.valuation_date_, base);
    if (!curve) return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    // Two threads can miss together and both build. emplace keeps the object stored first and
    // returns it to the later thread, whose own curve is dropped, so callers still share one
    // object per key.
    return m_bondSpreadCurveCache.emplace(key, curve).first->second;
}

// The uncached build step. `underlying` must hold a curve, since the JSON path dereferences it;
// getBondSpreadCurveCached returns early rather than pass an empty one. The valuation date is used
// only when the entry names no reference date of its own.
boost::shared_ptr<BondSpreadCurve> MarketDataConverter::createBondSpreadCurve(
    const MarketDataSnapshot& snapshot, const nlohmann::json& entry, const std::string& valuationDate,
    const boost::shared_ptr<YieldCurve>& underlying) {
    try {
        {
            const RawMarketDataLoader loader{std::string()};
            const raw::RawMarketDataIndex index(exportSnapshotDocument(snapshot), std::string());
            // The result is copied into a new object, so the curve handed out and later cached is
            // separate from the one the builder returned.
            if (auto curve = loader.buildBondSpreadCurve(entry, &index))
                return boost::shared_ptr<BondSpreadCurve>(new BondSpreadCurve(*curve));
        }
        std::string dateText = entry.value("referenceDate", std::string());
        if (dateText.empty()) dateText = valuationDate;
        const Date reference(isoDateFromDigits(dateText));
        if (!isTwoCurveSpreadEntry(entry)) {
            // The spread curve starts with an empty BondCurve in the bond's place, and from_json
            // then fills it from the entry. In the two-curve case below, the bond curve is known
            // before construction instead.
            BondSpreadCurve curve(*underlying, reference, BondCurve());
            from_json(entry, curve);
            // Called after from_json, so that a reference date read from the entry has precedence
            // and this one only fills a gap.
            curve.setReferenceDateIfMissing(reference);
            return boost::shared_ptr<BondSpreadCurve>(new BondSpreadCurve(curve));
        }
        const std::string benchmarkId = entry.value("benchmark_curve", std::string());
        const std::string adjustedId = entry.value("spread_adjusted_curve", std::string());
        // An absent identifier and one that cannot be built end alike: the underlying curve passed
        // in takes the place. The same rule holds for the adjusted curve below, so an unresolved
        // name does not by itself fail the build.
        auto benchmark = benchmarkId.empty() ? underlying : createYieldCurve(snapshot, benchmarkId);
        if (!benchmark) benchmark = underlying;
        auto adjusted = adjustedId.empty() ? underlying : createYieldCurve(snapshot, adjustedId);
        if (!adjusted) adjusted = underlying;
        // createYieldCurve returns a YieldCurve pointer, but the constructor needs a BondCurve, so
        // the dynamic type decides. An adjusted curve that is a plain yield curve, including the
        // underlying used as fallback, ends the build with an empty pointer.
        const auto* bond = dynamic_cast<const BondCurve*>(adjusted.get());
        if (bond == nullptr) return {};
        BondSpreadCurve curve(*benchmark, reference, *bond);
        nlohmann::json adjustments = entry;
        // Both curves have already gone in through the constructor. Their names are taken out of
        // the copy so that from_json applies the remaining members without meeting these
        // references again; erasing an absent member does nothing.
        for (const char* member : {"bond_curve", "benchmark_curve", "underlying_curve"}) adjustments.erase(member);
        from_json(adjustments, curve);
        curve.setReferenceDateIfMissing(reference);
        return boost::shared_ptr<BondSpreadCurve>(new BondSpreadCurve(curve));
    } catch (const std::exception&) {
        // Type errors from value() and failures in from_json end here as an empty pointer, which
        // getBondSpreadCurveCached does not cache.
        return {};
    }
}

// Looks in the cache, then builds outside the lock, because the build may ask createYieldCurve for
// the curve that the entry names. A failed build is not stored and is tried again at the next
// request.
boost::shared_ptr<CreditCurve> MarketDataConverter::createCreditCurve(const MarketDataSnapshot& snapshot,
                                                                      const std::string& key) {
    const std::string cacheKey = joinCacheKey(snapshot.valuation_date_, "credit:", key);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto cached = m_creditCurveCache.find(cacheKey);
        if (cached != m_creditCurveCache.end()) return cached->second;
    }
    const auto entry = snapshot.credit_curves_.find(key);
    if (entry == snapshot.credit_curves_.end()) return {};
    // Clears the text of earlier requests, so that what stands in lastError() after a failure
    // comes from this build. A cache hit or a missing entry returns before this and leaves the old
    // text.
    setLastError(std::string());
    auto curve = createCreditCurveFromJson(snapshot, entry->second, snapshot.valuation_date_);
    if (!curve) return {};
    std::lock_guard<std::mutex> lock(m_mutex);
    // The member is cleared directly because the mutex is already held here. This also removes the
    // date warning that createCreditCurveFromJson may have set, so that warning outlasts a
    // successful build only for those who call that method directly.
    m_lastError.clear();
    return m_creditCurveCache.emplace(cacheKey, curve).first->second;
}

// Uncached build step. The JSON path needs a yield curve, named or embedded, and at least one
// tenor with its spread; exceptions become a text in lastError() and an empty pointer.
boost::shared_ptr<CreditCurve> MarketDataConverter::createCreditCurveFromJson(const MarketDataSnapshot& snapshot,
                                                                              const nlohmann::json& entry,
                                                                              const std::string& valuationDate) {
    try {
        {
            const RawMarketDataLoader loader{std::string()};
            const raw::RawMarketDataIndex index(exportSnapshotDocument(snapshot), std::string());
            if (auto curve = loader.buildCreditCurve(entry, &index)) return curve;
        }
        if (!entry.is_object() || !entry.contains("yield_curve")) return {};
        const nlohmann::json& source = entry["yield_curve"];
        boost::shared_ptr<YieldCurve> yieldCurve;
        // A text is a key into the snapshot and gives the shared cached curve; an object is read
        // into a private curve that is not cached. An empty text, or a value of another type,
        // leaves the pointer empty and is reported below.
        if (source.is_string()) {
            if (!source.get_ref<const std::string&>().empty()) yieldCurve = createYieldCurve(snapshot, source.get<std::string>());
        } else if (source.is_object()) {
            auto read = boost::shared_ptr<YieldCurve>(new YieldCurve());
            from_json(source, *read);
            yieldCurve = read;
        }
        if (!yieldCurve) {
            setLastError("CreditCurve deserialization failed: cannot resolve yield_curve (expect embedded object or "
                         "curve key in snapshot.yield_curves)");
            return {};
        }
        const Date valuation(isoDateFromDigits(valuationDate));
        // Dates are compared by serial number. With a curve at 100 and a valuation date at 102,
        // the credit curve gets a clone whose reference and value dates are both 102; when they
        // agree, the curve is used as it is.
        if (yieldCurve->m_referenceDate.SerialNumber() != valuation.SerialNumber()) {
            setLastError("WARNING: Credit curve yield_curve reference date (" +
                         yieldCurve->m_referenceDate.ToString("-") + ") does not match valuation date (" +
                         valuation.ToString("-") +
                         "). Using CloneCurve to adjust reference date without modifying original market data.");
            // The curve may be the one held in the yield-curve cache and used by others, so the
            // dates are changed on a clone. Writing them to the original would move the dates for
            // every holder of that object.
            auto redated = yieldCurve->Clone();
            redated->m_referenceDate = valuation;
            redated->m_valueDate = valuation;
            yieldCurve = redated;
        }
        std::map<std::string, double> spreads;
        const auto tenors = entry.value("Tenors", std::vector<std::string>());
        const auto values = entry.value("Spreads", std::vector<double>());
        // Tenors and spreads pair up by position, so lists of unequal length, say three tenors and
        // two spreads, are not used at all and the build fails below. A tenor listed twice keeps
        // its last spread. The map orders by text, which puts "10Y" before "1Y".
        if (tenors.size() == values.size())
            for (std::size_t i = 0; i < tenors.size(); ++i) spreads[tenors[i]] = values[i];
        if (spreads.empty()) {
            setLastError("CreditCurve: no valid Tenors/Spreads data in JSON (data_source=spreads requires Tenors[] "
                         "and Spreads[])");
            return {};
        }
        // The default of 0.4 applies only when the member is absent; a null or text value throws
        // and ends in the handlers below.
        const double recovery = entry.value("RecoveryRate", 0.4);
        CreditCurve curve(valuation, spreads, yieldCurve, recovery, 3, 2, boost::shared_ptr<Calendar>(new Calendar()),
                          1, 1);
        return curve.Clone();
    } catch (const std::exception& e) {
        setLastError(std::string("std::exception: ") + e.what());
    } catch (const char* text) {
        // The null test is needed because joining a null pointer to a std::string is undefined
        // behaviour.
        setLastError(std::string("C-string exception: ") + (text != nullptr ? text : "(null)"));
    } catch (...) {
        setLastError("Unknown exception");
    }
    return {};
}

// Since the lock is held from lookup to store, nothing called here may take m_mutex again; a call
// to createYieldCurve would deadlock. That is also why the handler writes m_lastError directly.
boost::shared_ptr<ForwardCurve> MarketDataConverter::createEquityForwardCurve(const MarketDataSnapshot& snapshot,
                                                                              const std::string& key) {
    // The forward builds are short; they run under the lock so that one curve per key is built.
    std::lock_guard<std::mutex> lock(m_mutex);
    const std::string cacheKey = joinCacheKey(snapshot.valuation_date_, "equity_forward_curve:", key);
    const auto cached = m_equityForwardCurveCache.find(cacheKey);
    if (cached != m_equityForwardCurveCache.end()) return cached->second;
    const auto entry = snapshot.forward_curves_.find(key);
    if (entry == snapshot.forward_curves_.end()) return {};
    try {
        const RawMarketDataLoader loader{std::string()};
        // This builder takes the entry alone, so no snapshot export is made, which helps to keep
        // the work under the lock short. The assignment stores the curve and returns it in one
        // step; only if the builder gives nothing is the JSON form read.
        if (auto curve = loader.buildForwardCurve(entry->second)) return m_equityForwardCurveCache[cacheKey] = curve;
        ForwardCurve curve;
        from_json(entry->second, curve);
        return m_equityForwardCurveCache[cacheKey] = boost::shared_ptr<ForwardCurve>(new ForwardCurve(curve));
    } catch (const std::exception& e) {
        m_lastError = std::string("Failed to create EquityForwardCurve: ") + e.what();
        return {};
    }
}

// The raw-format builder and the JSON reader both get the copy with a text "curve_id". The build
// runs unlocked because it may request a yield curve from this converter.
boost::shared_ptr<VolSurface> MarketDataConverter::createEquityVolSurface(const MarketDataSnapshot& snapshot,
                                                                          const std::string& key) {
    const std::string cacheKey = joinCacheKey(snapshot.valuation_date_, "equity_vol_surface:", key);
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto cached = m_equityVolSurfaceCache.find(cacheKey);
        if (cached != m_equityVolSurfaceCache.end()) return cached->second;
    }
    const auto entry = snapshot.vol_surfaces_.find(key);
    if (entry == snapshot.vol_surfaces_.end()) return {};
    try {
        const nlohmann::json copy = withCurveId(entry->second, key);
        boost::shared_ptr<VolSurface> surface;
        {
            const RawMarketDataLoader loader{std::string()};
            const raw::RawMarketDataIndex index(exportSnapshotDocument(snapshot), std::string());
            std::string reason;
            surface = loader.buildVolSurface(copy, &index, &reason);
            // This text remains even if the JSON form below then succeeds, so callers must judge
            // the outcome by the returned pointer and use the text only when that is empty.
            if (!surface) setLastError("EquityVolSurface Raw loader failed for " + key + ": " + reason);
        }
        if (!surface) {
            VolSurface read;
            from_json(copy, read);
            // Only a rate curve named by identifier is looked up here. If it cannot be built, the
            // surface is still kept, with whatever from_json set; unlike in createFXVolSurface, an
            // unresolved curve is no failure.
            if (copy.contains("risk_free_rate_curve") && copy["risk_free_rate_curve"].is_string())
                if (auto riskFree = createYieldCurve(snapshot, copy["risk_free_rate_curve"].get<std::string>()))
                    read.SetRiskFreeRateCurve(*riskFree);
            surface.reset(new VolSurface(read));
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_equityVolSurfaceCache.emplace(cacheKey, surface).first->second;
    } catch (const std::exception& e) {
        setLastError(std::string("Failed to create EquityVolSurface: ") + e.what());
    } catch (...) {
        setLastError("Failed to create EquityVolSurface: non-std exception (e.g. Interpolation empty data)");
    }
    return {};
}

namespace market_data_converter_loaders {

// Replaces a curve named by identifier with the JSON of the curve built for it.
bool resolveCurveReference(nlohmann::json& work, MarketDataConverter& converter, const MarketDataSnapshot& snapshot,
                           const std::string& surfaceId, const char* member) {
    // True means that nothing stands in the way, not that something was replaced: an absent member
    // or an already embedded curve passes unchanged.
    if (!work.is_object() || !work.contains(member) || !work[member].is_string()) return true;
    const std::string id = work[member].get<std::string>();
    if (const auto curve = converter.createYieldCurve(snapshot, id)) {
        // from_json of the surface reads one document, so the built curve is put back as JSON in
        // the place of its name. The surface then holds its own reading of the curve, not the
        // cached object.
        work[member] = nlohmann::json(*curve);
        return true;
    }
    // Overwrites the text createYieldCurve may have left, so the message names the surface and the
    // member that failed.
    converter.setLastError("FXVolSurface " + surfaceId + " cannot resolve " + member + "=" + id);
    return false;
}

bool finiteNumber(double value) { return std::isfinite(value); }

} // namespace market_data_converter_loaders

// Sources are tried in a fixed order: cache, raw market-data store, raw-format build of the
// snapshot entry, then its JSON form. Only the last goes through the spot and rate checks below.
boost::shared_ptr<FXVolSurface> MarketDataConverter::createFXVolSurface(const MarketDataSnapshot& snapshot,
                                                                        const std::string& key) {
    const std::string& dateText = snapshot.valuation_date_;
    const std::string cacheKey = joinCacheKey(dateText, "fx_vol_surface:", key);
    // Takes the lock itself, so it must be called with m_mutex free. If another thread stored a
    // surface for the key meanwhile, that one is returned and the argument is dropped.
    const auto store = [this, &cacheKey](const boost::shared_ptr<FXVolSurface>& surface) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_fxVolSurfaceCache.emplace(cacheKey, surface).first->second;
    };
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto cached = m_fxVolSurfaceCache.find(cacheKey);
        if (cached != m_fxVolSurfaceCache.end()) return cached->second;
    }
    // The store comes before the snapshot, so its surface wins when both have the key. It needs a
    // date and is skipped without one. An exception here is only noted as text, and the snapshot
    // entry still gets its turn.
    if (m_rawMarketDataManager != nullptr && !dateText.empty()) {
        try {
            const Date date(isoDateFromDigits(dateText));
            if (!date.IsNull())
                if (auto surface = m_rawMarketDataManager->getFXVolSurface(key, date)) return store(surface);
        } catch (const std::exception& e) {
            setLastError("FXVolSurface Raw getFXVolSurface exception for " + key + ": " + e.what());
        } catch (...) {
            setLastError("FXVolSurface Raw getFXVolSurface non-std exception for " + key);
        }
    }
    const auto entry = snapshot.fx_vol_surfaces_.find(key);
    if (entry == snapshot.fx_vol_surfaces_.end()) {
        // A text already present is kept, such as the exception noted just above, which says more
        // than this general message.
        if (m_rawMarketDataManager != nullptr && lastError().empty())
            setLastError("FXVolSurface " + key + ": not in snapshot JSON and Raw index did not return a surface");
        return {};
    }
    // From here the snapshot entry decides, so a text left by the raw store or an earlier request
    // is dropped before the build.
    setLastError(std::string());
    try {
        nlohmann::json work = withCurveId(entry->second, key);
        {
            const RawMarketDataLoader loader{std::string()};
            const raw::RawMarketDataIndex index(exportSnapshotDocument(snapshot), std::string());
            if (auto surface = loader.buildFXVolSurface(work, &index)) {
                std::lock_guard<std::mutex> lock(m_mutex);
                return m_fxVolSurfaceCache[cacheKey] = surface;
            }
        }
        // Runs after the raw-format builder has had its try and before the curve names are
        // resolved, so the steps below and from_json all see the normalized form.
        normalizeFXVolSurfaceJson(work);
        // The foreign curve goes first, and if it fails the domestic one is not tried. The helper
        // has already set the text, so nothing is added here.
        if (!resolveCurveReference(work, *this, snapshot, key, "foreign_rate_curve") ||
            !resolveCurveReference(work, *this, snapshot, key, "domestic_rate_curve"))
            return {};
        // Forward points follow the same pattern as the rate curves but come from their own loader
        // and cache. An embedded object is left for from_json.
        if (work.contains("fx_forward_points_curve") && work["fx_forward_points_curve"].is_string()) {
            const std::string id = work["fx_forward_points_curve"].get<std::string>();
            const auto points = createFXForwardPointsCurve(snapshot, id);
            if (!points) {
                setLastError("FXVolSurface " + key + " cannot resolve fx_forward_points_curve=" + id);
                return {};
            }
            work["fx_forward_points_curve"] = nlohmann::json(*points);
        }
        FXVolSurface surface;
        from_json(work, surface);
        // Written as a negated comparison so that NaN is refused as well: NaN > 0.0 is false. The
        // second test catches positive infinity, which passes the first.
        if (!(surface.m_spot > 0.0) || !std::isfinite(surface.m_spot)) {
            setLastError("FXVolSurface " + key + " has invalid spot: " + fixedText(surface.m_spot));
            return {};
        }
        // A trial evaluation at one expiry. It shows whether the surface can give rates before it
        // is cached, so a failure appears here with the surface's name and not later during
        // pricing.
        try {
            const Date base = surface.m_spotDate.IsNull() ? surface.m_referenceDate : surface.m_spotDate;
            Date expiry;
            // The first listed expiry date is used if there is one; otherwise the first tenor is
            // turned into a date by the surface's calendar, taking the second of the returned
            // pair. A surface with neither cannot be tested and is refused.
            if (!surface.m_expiryDates.empty()) {
                expiry = surface.m_expiryDates.front();
            } else if (!surface.m_tenors.empty()) {
                const Calendar calendar(surface.m_calendar);
                expiry = calendar.FXODeliveryExpiryDates(surface.m_referenceDate, surface.m_tenors.front(), base, "")
                             .second;
            } else {
                setLastError("FXVolSurface " + key + " has no expiry dates or tenors for rate/forward validation");
                return {};
            }
            const Calendar calendar(surface.m_calendar);
            const Date settlement = calendar.ValueDate(expiry, true, "");
            // Without a forward-points curve the value is NaN, which fails the finite test below,
            // so such a surface is refused even if both rates are fine.
            const double points = surface.m_fxForwardPointsCurve
                                      ? FXForwardPointsCurve(surface.ForwardPointsCurve()).FXForwardPoints(settlement, "MID")
                                      : std::nan("");
            double domestic = surface.GetDomesticRate(expiry, false, true);
            double foreign = surface.GetForeignRate(expiry, false, true);
            if (!finiteNumber(points) || !finiteNumber(domestic) || !finiteNumber(foreign)) {
                setLastError("FXVolSurface " + key +
                             " rate/forward precheck failed (curve zero rates or outright, isDirect=true): domestic=" +
                             fixedText(domestic) + " foreign=" + fixedText(foreign) + " outright=" + fixedText(points));
                return {};
            }
            // The rates are asked for again with the last argument false, the implied form
            // according to the message below. A surface may pass the first round and fail here, so
            // both are needed; the values themselves are only tested.
            domestic = surface.GetDomesticRate(expiry, false, false);
            foreign = surface.GetForeignRate(expiry, false, false);
            if (!finiteNumber(domestic) || !finiteNumber(foreign)) {
                setLastError("FXVolSurface " + key +
                             " implied rate precheck failed (isDirect=false; check spot/fwd vs curves): domestic=" +
                             fixedText(domestic) + " foreign=" + fixedText(foreign));
                return {};
            }
        } catch (const std::exception& e) {
            // The inner handlers return at once with a text about validation, so the outer ones
            // report only failures from the steps before it.
            setLastError("FXVolSurface " + key + " curve validation failed: " + e.what());
            return {};
        } catch (const char* text) {
            setLastError("FXVolSurface " + key + " curve validation failed: " + (text != nullptr ? text : "(null const char*)"));
            return {};
        } catch (...) {
            setLastError("FXVolSurface " + key + " curve validation failed (unknown non-std exception)");
            return {};
        }
        // Reached only after both rounds of checks, so a surface from the JSON path is never
        // cached untested. The local object is copied to the heap because the cache shares
        // ownership with callers.
        return store(boost::shared_ptr<FXVolSurface>(new FXVolSurface(surface)));
    } catch (const std::exception& e) {
        setLastError(std::string("Failed to create FXVolSurface: ") + e.what());
    } catch (...) {
        setLastError("Failed to create FXVolSurface: non-std exception (e.g. Interpolation empty data)");
    }
    return {};
}

} // namespace kez::valuation
