/*
 * Hands built market-data objects to Python by identifier and date, and keeps a readable reason
 * when nothing could be built. A getter clears the stored reason, checks for null arguments,
 * parses the date, has the store load that day's file, asks the store to build the object and
 * wraps the result in a new heap object. When the build gives null, rawEntryProblem looks up the
 * same entry in the day's index and compares it with a per-kind table of needed fields. The reason
 * lives in m_lastError, one string shared by the getters, so it has to be read before the next one
 * is called. An unreadable date is thrown as std::invalid_argument instead of being stored there.
 */
#include "marketdata/MRawMarketManager.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "kez/bonds/BondCurve.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawBuilderHelpers.hpp"
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/marketdata/raw/RawMarketDataIndex.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"
#include "kez/math/HistVols.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"
#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "bonds/MBondCurves.hpp"
#include "curves/MCurves.hpp"
#include "curves/MFXCurves.hpp"
#include "fxvol/MFXCurves2.hpp"
#include "fxvol/MFXVolSurface.hpp"
#include "fxvol/MFXVolSurface2.hpp"
#include "options/MHistVols.hpp"
#include "vol/MForwardCurves.hpp"
#include "vol/MLocalVol.hpp"
#include "vol/MVolSurface.hpp"

// The manager hands out its own handle (getHandler), recorded under this name.
KEZ_TYPE_NAME(kez::MRawMarketManager, "class kez::MRawMarketManager")

namespace kez {

namespace {

// An unset variable comes back as an empty string, because building a std::string from a null
// pointer is undefined. Callers therefore treat unset and set-but-empty alike.
std::string rawManagerEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// A date argument: eight characters read as YYYYMMDD, else the library's date forms.
Date rawManagerDate(const char* text, const char* method) {
    const std::string given(text);
    // Length alone picks the form: "20240315" becomes "2024/03/15", while the ten characters of
    // "2024-03-15" go to Date as given.
    const std::string slashed = given.size() == 8 ? given.substr(0, 4) + "/" + given.substr(4, 2) + "/" + given.substr(6, 2)
                                                  : given;
    // Only builds the exception, and the places below throw it. The method name and the text as
    // given go into the message, not the slashed form.
    const auto refuse = [&](const std::string& why) {
        return std::invalid_argument(std::string("MRawMarketManager::") + method + ": date '" + given + "': " + why);
    };
    Date date;
    // The date code may throw a plain text as well as a std::exception, so both are caught and
    // leave here as std::invalid_argument.
    try {
        date = Date(slashed);
    } catch (const char* why) {
        throw refuse(why);
    } catch (const std::exception& e) {
        throw refuse(e.what());
    }
    // A serial number of zero is the date that holds no day. It would otherwise be passed on to
    // the store as if it were a real one.
    if (date.SerialNumber() == 0) throw refuse("empty date");
    return date;
}

// Every getter starts here: the reason of an earlier call goes, and a missing argument is the reason.
bool rawManagerArguments(const char* curveId, const char* date, const char* method, std::string& lastError) {
    // Clearing comes before the check, so a date that throws later in the getter leaves an empty
    // reason and not the one of an older call. When both arguments are null, curve_id is the one
    // named.
    lastError.clear();
    if (curveId != nullptr && date != nullptr) return true;
    lastError =
        std::string("MRawMarketManager::") + method + ": " + (curveId == nullptr ? "curve_id" : "date") + " is None";
    return false;
}

using raw::RawCurveKind;

// Which fields a builder of a kind cannot do without: the reference date (the first name present is
// read), lists of texts and numbers (the numbers as many as the first list), and a discount curve
// named by the entry.
struct RawEntryRule {
    RawCurveKind kind;
    std::vector<const char*> dateFields;
    std::vector<const char*> textLists;   // one of these, the first present
    std::vector<const char*> numberLists; // all of these, unless `anyNumberList`
    // True means one of numberLists is enough, as for a bond curve quoted by zero rates, discount
    // factors or par yields. Lists that are present are still checked.
    bool anyNumberList = false;
    // Name of a field that must hold a JSON object; null when the kind needs none.
    const char* object = nullptr;
    // Name of a field whose text is the identifier of a yield or swap curve in the same day file;
    // null when the kind needs none.
    const char* yieldCurveField = nullptr;
};

// The table is built on the first call and handed out by reference afterwards. A kind without a
// row, such as BondSpreadCurve or VolSurface, gets no field check in rawEntryProblem. The order of
// names within a row matters: the search for a date or text list stops at the first name present.
const std::vector<RawEntryRule>& rawEntryRules() {
    static const std::vector<RawEntryRule> rules = {
        {RawCurveKind::YieldCurve, {"referenceDate", "ReferenceDate"}, {"Tenors"}, {"ZeroRates"}},
        {RawCurveKind::YieldCurve2, {"ReferenceDate", "referenceDate"}, {"Tenors"}, {"BidZeroRates", "AskZeroRates"}},
        {RawCurveKind::SwapCurve,
         {"SettlementDate", "settlementDate", "referenceDate"},
         {},
         {},
         false,
         "CalibrationSet"},
        {RawCurveKind::BondCurve,
         {"SettlementDate", "referenceDate", "ReferenceDate"},
         {},
         {"ZeroRates", "DiscountFactors", "ParYields"},
         true},
        {RawCurveKind::ForwardCurve,
         {"ReferenceDate", "referenceDate"},
         {"ExpiryDates", "Tenors"},
         {"UnderlyingRates"}},
        {RawCurveKind::CreditCurve,
         {"referenceDate", "ReferenceDate"},
         {"Tenors"},
         {"Spreads"},
         false,
         nullptr,
         "yield_curve"},
        {RawCurveKind::HistVol, {"ReferenceDate", "referenceDate"}, {}, {}, false, "price_data_ref"},
    };
    return rules;
}

// Joins names for a message: three names give 'ZeroRates', 'DiscountFactors' or 'ParYields', and a
// single name gives 'Tenors'. The list must not be empty, since the closing quote is added
// regardless.
std::string rawFieldList(const std::vector<const char*>& names) {
    std::string text;
    // The first name is tested before the last one, so a list of one name opens with a quote and
    // not with "or".
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "'" : i + 1 == names.size() ? "' or '" : "', '") + std::string(names[i]);
    return text + "'";
}

// The first missing or unreadable field of an entry by its kind's rule; empty when none is found.
std::string rawEntryFieldProblem(const raw::Json& entry, const RawEntryRule& rule, const raw::RawMarketDataIndex& index) {
    if (!entry.is_object()) return "the entry is not a JSON object";
    // Derived bid/ask sides and FX-implied curves are made from other entries, not from these fields.
    if (rule.kind == RawCurveKind::YieldCurve)
        for (const char* name : {"construction", "Construction", "IsCCY2", "isCCY2"})
            if (entry.contains(name)) return {};
    // The search ends at the first name present, so a bad value there is reported even if another
    // accepted name holds a good date.
    const raw::Json* date = nullptr;
    const char* dateName = nullptr;
    for (const char* name : rule.dateFields)
        if (entry.contains(name)) {
            date = &entry[name];
            dateName = name;
            break;
        }
    if (date == nullptr) return "missing field " + rawFieldList(rule.dateFields);
    // The type test has to come first, because get_ref throws when the value is not a string.
    if (!date->is_string() || date->get_ref<const std::string&>().empty())
        return std::string("bad field '") + dateName + "': not a date text";
    // A reader that returns nothing and a reader that throws end in the same message: the throw
    // inside the block sends the first case to the handler below.
    try {
        if (!raw::readEntryDate(date->get<std::string>())) throw std::invalid_argument("unreadable");
    } catch (...) { // the date reader throws plain texts too
        return std::string("bad field '") + dateName + "': '" + date->get<std::string>() + "' is not a date";
    }
    // Presence is tested before indexing, because operator[] on a const JSON object requires the
    // key to exist. The message says "missing" for an absent field and "bad" for one of another
    // type.
    if (rule.object != nullptr && (!entry.contains(rule.object) || !entry[rule.object].is_object()))
        return std::string(entry.contains(rule.object) ? "bad" : "missing") + " field '" + rule.object +
               "'" + (entry.contains(rule.object) ? ": not an object" : "");
    // The field holds an identifier, not a curve, so the check follows it into the index. Either a
    // YieldCurve or a SwapCurve entry satisfies it; only when both lookups fail is the reference
    // reported.
    if (rule.yieldCurveField != nullptr) {
        if (!entry.contains(rule.yieldCurveField) || !entry[rule.yieldCurveField].is_string())
            return std::string("missing field '") + rule.yieldCurveField + "'";
        const std::string id = entry[rule.yieldCurveField].get<std::string>();
        if (index.findCurve(id, RawCurveKind::YieldCurve) == nullptr && index.findCurve(id, RawCurveKind::SwapCurve) == nullptr)
            return std::string("bad field '") + rule.yieldCurveField + "': no yield curve '" + id + "' in the day file";
    }
    std::size_t count = 0;
    // Stays null for a kind without text lists. That null later turns off both the length
    // comparison and the wording that names a tenor beside a bad quote.
    const char* countName = nullptr;
    if (!rule.textLists.empty()) {
        for (const char* name : rule.textLists)
            if (entry.contains(name)) {
                countName = name;
                break;
            }
        if (countName == nullptr) return "missing field " + rawFieldList(rule.textLists);
        const raw::Json& list = entry[countName];
        if (!list.is_array() || list.empty()) return std::string("bad field '") + countName + "': not a non-empty list";
        // Elements that are blank after trimming count as bad, just like elements that are not
        // text, and the message gives their position in the list.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!list[i].is_string() || raw::trimText(list[i].get_ref<const std::string&>()).empty())
                return std::string("bad field '") + countName + "': " + raw::badTenorText(i, list.size(), list[i]);
        count = list.size();
    }
    bool anyPresent = false;
    for (const char* name : rule.numberLists) {
        if (!entry.contains(name)) {
            // An absent alternative is passed over here, and the check after the loop catches the
            // case where none was present. A bond entry with only ParYields skips two names, sets
            // anyPresent on the third and passes.
            if (rule.anyNumberList) continue;
            return std::string("missing field '") + name + "'";
        }
        anyPresent = true;
        const raw::Json& list = entry[name];
        if (!list.is_array()) return std::string("bad field '") + name + "': not a list";
        // A number written as text is read by the builders' quality gate.
        for (std::size_t i = 0; i < list.size(); ++i)
            if (!raw::readQuoteNumber(list[i])) {
                // Elements are read before the lengths are compared, so i can lie beyond the text
                // list. With three Tenors and four ZeroRates, a bad fourth rate has no tenor to be
                // named by and is described by its position; this test also keeps the indexing
                // below in range.
                if (countName == nullptr || i >= count || !entry[countName][i].is_string())
                    return std::string("bad field '") + name +
                           "': " + raw::badListElementText(name, i, list.size(), list[i]);
                return std::string("bad field '") + name +
                       "': " + raw::badQuoteText(name, entry[countName][i].get<std::string>(), list[i]);
            }
        // Reached once the numbers of this list have proved readable. Four rates against three
        // tenors give "4 numbers for 3 Tenors".
        if (countName != nullptr && list.size() != count)
            return std::string("bad field '") + name + "': " + std::to_string(list.size()) + " numbers for " +
                   std::to_string(count) + " " + countName;
    }
    if (rule.anyNumberList && !anyPresent) return "missing field " + rawFieldList(rule.numberLists);
    return {};
}

// Why a getter gave None for a day file that was read: no entry of that kind and identifier, or the
// entry's first missing or bad field.
// A missing entry or field is named first; an entry that has every field it needs but still did not
// build answers its builder's own reason.
std::string rawEntryProblem(RawMarketDataManager& manager, const char* method, RawCurveKind kind,
                            const std::string& id, const Date& day, const char* dateText,
                            const std::string& buildFailure) {
    const std::string where = std::string("MRawMarketManager::") + method + ": ";
    const std::string day_ = std::string(" in the day file of ") + dateText;
    // The getters have loaded this day before they come here. The shared pointer is held for the
    // whole function so that the entry pointer taken from the index stays valid.
    const boost::shared_ptr<const raw::RawMarketDataIndex> index = manager.loadDailyIndex(day);
    // Without an index there is nothing to explain, and the caller stores an empty reason.
    if (!index) return {};
    const std::string entryName = raw::curveKindName(kind) + " entry '" + id + "'";
    const raw::Json* entry = nullptr;
    // A section that cannot be searched is reported as such, since an exception escaping from here
    // would replace the getter's null result.
    try {
        entry = index->findCurve(id, kind);
    } catch (const std::exception& e) {
        return where + "the " + raw::curveKindName(kind) + " section" + day_ + " cannot be read: " + e.what();
    }
    if (entry == nullptr) {
        // The index may know of an entry of this kind that it passed over. Its text is appended
        // after a semicolon, and nothing is added when it is empty.
        const std::string passed = index->passedOverEntry(kind);
        return where + "no " + entryName + day_ + (passed.empty() ? std::string() : "; " + passed);
    }
    for (const RawEntryRule& rule : rawEntryRules())
        if (rule.kind == kind) {
            // A problem found in the fields wins over buildFailure, because a missing field is the
            // more direct cause of a failed build.
            const std::string problem = rawEntryFieldProblem(*entry, rule, *index);
            if (!problem.empty()) return where + "the " + entryName + day_ + ": " + problem;
        }
    // The builder's own words lead (callers match on them); the entry they concern follows.
    if (!buildFailure.empty()) return buildFailure + " (the " + entryName + day_ + ")";
    return where + "the " + entryName + day_ +
           " did not build (every field it needs is there; its quotes may fail the quality rules or the "
           "curve fit, see the builder's message on standard error)";
}

} // namespace

std::string MDllPathHelper::getDLLDirectory() {
    // Looked up on the first call and kept for the life of the process, including an empty answer.
    static const std::string directory = MUtilsSystem::getModuleDirectory();
    return directory;
}

// Each source is tried only while the text is still empty. If no source gives a root, the store is
// created with an empty one and no directory is put in front of it.
MRawMarketManager::MRawMarketManager(const char* root) {
    std::string chosen = root != nullptr ? root : "";
    if (chosen.empty()) chosen = rawManagerEnvironment("KEZ_MD_PATH");
    if (chosen.empty()) chosen = rawManagerEnvironment("RAWMD_MARKET_DATA_ROOT");
    // A colon as second character or a leading slash or backslash counts as absolute. "C:/data" is
    // kept as it is, while "data/raw" with the module in "/opt/app" becomes "/opt/app/data/raw".
    const bool absolute = (chosen.size() > 1 && chosen[1] == ':') || (!chosen.empty() && (chosen[0] == '/' || chosen[0] == '\\'));
    const std::string module = MDllPathHelper::getDLLDirectory();
    // When the module directory is unknown the relative text is kept, since joining would turn
    // "data" into "/data", a path from the file system's root.
    if (!chosen.empty() && !absolute && !module.empty()) chosen = module + "/" + chosen;
    m_manager.reset(new RawMarketDataManager(chosen));
    m_root = chosen;
}

// Defined here because the unique_ptr needs the complete RawMarketDataManager to delete it, and
// the header only declares that class.
MRawMarketManager::~MRawMarketManager() = default;

// Unlike the constructor, this neither consults the environment nor joins the module directory.
// m_root is written after the store has accepted the text, so an exception leaves getRoot() at the
// former value.
void MRawMarketManager::setRoot(const char* root) {
    const std::string text = root != nullptr ? root : "";
    m_manager->setRoot(text);
    m_root = text;
}

std::string MRawMarketManager::getRoot() const { return m_root; }

// Listing dates and changing the root do not touch this text, so it still belongs to the last
// getter or price call.
std::string MRawMarketManager::lastError() const { return m_lastError; }

std::vector<std::string> MRawMarketManager::getAvailableDates() const {
    std::vector<std::string> texts;
    for (const Date& date : m_manager->getAvailableDates()) {
        // The usual text takes ten characters and a terminator, and snprintf never writes past the
        // buffer. The casts match the %d conversions, which read int arguments.
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(date.Year()),
                      static_cast<int>(date.Month()), static_cast<int>(date.DayOfMonth()));
        texts.emplace_back(buffer);
    }
    return texts;
}

// Takes the last element, so it depends on the store listing its dates in ascending order. No
// dates give an empty string.
std::string MRawMarketManager::getLatestAvailableDate() const {
    const std::vector<std::string> dates = getAvailableDates();
    return dates.empty() ? std::string() : dates.back();
}

MYieldCurve* MRawMarketManager::getYieldCurve(const char* curve_id, const char* date) {
    if (!rawManagerArguments(curve_id, date, "getYieldCurve", m_lastError)) return nullptr;
    // A bad date leaves the getter as an exception, whereas null arguments and unreadable day
    // files give null with a reason.
    const Date day = rawManagerDate(date, "getYieldCurve");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    // The returned text is dropped on purpose: it discards a reason left by an earlier build, so
    // the one taken after this build cannot be a stale one.
    raw::takeLastBuildFailure();
    const boost::shared_ptr<YieldCurve> curve = m_manager->getYieldCurve(curve_id, day);
    // The reason is taken after the build and passed on as a fallback, used when the entry's
    // fields show no problem.
    if (!curve)
        m_lastError = rawEntryProblem(*m_manager, "getYieldCurve", RawCurveKind::YieldCurve, curve_id, day, date,
                                      raw::takeLastBuildFailure());
    return curve ? new MYieldCurve(YieldCurveSharedPtr(curve)) : nullptr;
}

MYieldCurve2* MRawMarketManager::getYieldCurve2(const char* curve_id, const char* date) {
    if (!rawManagerArguments(curve_id, date, "getYieldCurve2", m_lastError)) return nullptr;
    const Date day = rawManagerDate(date, "getYieldCurve2");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    raw::takeLastBuildFailure();
    const boost::shared_ptr<YieldCurve2> curve = m_manager->getYieldCurve2(curve_id, day);
    if (!curve)
        m_lastError = rawEntryProblem(*m_manager, "getYieldCurve2", RawCurveKind::YieldCurve2, curve_id, day, date,
                                      raw::takeLastBuildFailure());
    // This wrapper is built from the object itself, not from the shared pointer, so it does not
    // depend on the local pointer that ends with this call.
    return curve ? new MYieldCurve2(*curve) : nullptr;
}

MSwapCurve* MRawMarketManager::getSwapCurve(const char* curve_id, const char* date) {
    if (!rawManagerArguments(curve_id, date, "getSwapCurve", m_lastError)) return nullptr;
    const Date day = rawManagerDate(date, "getSwapCurve");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    raw::takeLastBuildFailure();
    const boost::shared_ptr<SwapCurve> curve = m_manager->getSwapCurve(curve_id, day);
    if (!curve)
        m_lastError = rawEntryProblem(*m_manager, "getSwapCurve", RawCurveKind::SwapCurve, curve_id, day, date,
                                      raw::takeLastBuildFailure());
    // The curve travels as a YieldCurveSharedPtr, the pointer type that the yield curve and bond
    // curve getters also use for their wrappers.
    return curve ? new MSwapCurve(YieldCurveSharedPtr(curve)) : nullptr;
}

MBondCurve* MRawMarketManager::getBondCurve(const char* curve_id, const char* date) {
    if (!rawManagerArguments(curve_id, date, "getBondCurve", m_lastError)) return nullptr;
    const Date day = rawManagerDate(date, "getBondCurve");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    raw::takeLastBuildFailure();
    const boost::shared_ptr<BondCurve> curve = m_manager->getBondCurve(curve_id, day);
    // For this kind the explanation accepts one present list out of three, so a bond entry is
    // called incomplete only if it has none of them.
    if (!curve)
        m_lastError = rawEntryProblem(*m_manager, "getBondCurve", RawCurveKind::BondCurve, curve_id, day, date,
                                      raw::takeLastBuildFailure());
    return curve ? new MBondCurve(YieldCurveSharedPtr(curve)) : nullptr;
}

// The day is loaded first so that a file that cannot be read leaves its reason in lastError().
// The option-quote builders say why they gave nothing; their reason is kept for lastError().
#define KEZ_RAW_MANAGER_GETTER_WITH(Wrapper, Core, name, wrap, ...)                                                    \
    Wrapper* MRawMarketManager::name(const char* curve_id, const char* date) {                                         \
        if (!rawManagerArguments(curve_id, date, #name, m_lastError)) return nullptr;                                  \
        const Date day = rawManagerDate(date, #name);                                                                  \
        if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;                                             \
        raw::takeLastBuildFailure();                                                                                   \
        const boost::shared_ptr<Core> object = m_manager->name(curve_id, day __VA_ARGS__);                             \
        if (!object && m_lastError.empty())                                                                            \
            m_lastError = rawEntryProblem(*m_manager, #name, RawCurveKind::Core, curve_id, day, date,                  \
                                          raw::takeLastBuildFailure());                                                \
        else if (!object)                                                                                              \
            m_lastError += " (the " + raw::curveKindName(RawCurveKind::Core) + " entry '" + curve_id +                 \
                           "' in the day file of " + date + ")";                                                       \
        return object ? wrap : nullptr;                                                                                \
    }
// The empty last argument makes __VA_ARGS__ empty, so the store is called with identifier and day
// alone. VolSurface and LocalVol use the longer macro with an empty argument followed by
// &m_lastError, which expands to ", &m_lastError" and adds a third argument to the call.
#define KEZ_RAW_MANAGER_GETTER(Wrapper, Core, name, wrap) KEZ_RAW_MANAGER_GETTER_WITH(Wrapper, Core, name, wrap, )

// One name does several jobs in these expansions: the second argument is both the core type and
// the RawCurveKind value, and the third is both the method here and the store's method. The last
// one is an expression evaluated only for a non-null result, and it must call the built pointer
// "object".
KEZ_RAW_MANAGER_GETTER(MBondSpreadCurve, BondSpreadCurve, getBondSpreadCurve,
                       new MBondSpreadCurve(BondSpreadCurveSharedPtr(object)))
KEZ_RAW_MANAGER_GETTER(MCreditCurve, CreditCurve, getCreditCurve, new MCreditCurve(CreditCurveSharedPtr(object)))
KEZ_RAW_MANAGER_GETTER(MFXForwardPointsCurve, FXForwardPointsCurve, getFXForwardPointsCurve,
                       new MFXForwardPointsCurve(FXForwardPointsCurveSharedPtr(object)))
KEZ_RAW_MANAGER_GETTER(MFXForwardPointsCurve2, FXForwardPointsCurve2, getFXForwardPointsCurve2,
                       new MFXForwardPointsCurve2(*object))
KEZ_RAW_MANAGER_GETTER(MFXVolSurface, FXVolSurface, getFXVolSurface, new MFXVolSurface(FXVolSurfaceSharedPtr(object)))
KEZ_RAW_MANAGER_GETTER(MFXVolSurface2, FXVolSurface2, getFXVolSurface2,
                       new MFXVolSurface2(FXVolSurface2SharedPtr(object)))
KEZ_RAW_MANAGER_GETTER(MForwardCurve, ForwardCurve, getForwardCurve, new MForwardCurve(ForwardCurveSharedPtr(object)))
KEZ_RAW_MANAGER_GETTER_WITH(MVolSurface, VolSurface, getVolSurface, new MVolSurface(VolSurfaceSharedPtr(object)),
                            , &m_lastError)
KEZ_RAW_MANAGER_GETTER_WITH(MLocalVol, LocalVol, getLocalVol, new MLocalVol(LocalVolSharedPtr(object)), , &m_lastError)

#undef KEZ_RAW_MANAGER_GETTER
#undef KEZ_RAW_MANAGER_GETTER_WITH

MHistVols* MRawMarketManager::getHistVol(const char* curve_id, const char* date) {
    if (!rawManagerArguments(curve_id, date, "getHistVol", m_lastError)) return nullptr;
    const Date day = rawManagerDate(date, "getHistVol");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    // The builder writes into a local text so that rawEntryProblem can put a missing field first
    // and use the builder's words only if the fields are in order.
    std::string reason;
    const boost::shared_ptr<HistVols> vols = m_manager->getHistVol(curve_id, day, &reason);
    if (vols) return new MHistVols(vols);
    m_lastError = rawEntryProblem(*m_manager, "getHistVol", RawCurveKind::HistVol, curve_id, day, date, reason);
    return nullptr;
}

MHistVols* MRawMarketManager::getHistVolFromPriceData(const char* product_type, const char* instrument_code,
                                                      const char* valuation_date, int sample_num, const char* model,
                                                      const char* return_method, double annual_factor,
                                                      const char* missing_history_mode) {
    m_lastError.clear();
    // Only null is stopped here; empty texts go on to the store.
    if (product_type == nullptr || instrument_code == nullptr) {
        m_lastError = "MRawMarketManager: product_type or instrument_code is empty";
        return nullptr;
    }
    std::string day = valuation_date != nullptr ? valuation_date : "";
    // A null or empty date means the latest day on file. That text has the form "2024-03-15" and
    // passes through rawManagerDate like a caller's own.
    if (day.empty()) day = getLatestAvailableDate();
    if (day.empty()) {
        m_lastError = "MRawMarketManager: no available valuation date";
        return nullptr;
    }
    std::string message;
    // Null options are replaced by the same values the header declares as defaults, because a null
    // pointer cannot become a std::string.
    const boost::shared_ptr<HistVols> vols = m_manager->getHistVolFromPriceData(
        product_type, instrument_code, rawManagerDate(day.c_str(), "getHistVolFromPriceData"), sample_num,
        model != nullptr ? model : "EWMA", return_method != nullptr ? return_method : "LOG_RETURN", annual_factor,
        &message, missing_history_mode != nullptr ? missing_history_mode : "error");
    // The message is kept even when a result follows, so after this method a non-empty lastError()
    // does not by itself mean failure; the returned pointer tells.
    if (!message.empty()) m_lastError = message;
    if (vols) return new MHistVols(vols);
    if (m_lastError.empty()) m_lastError = "MRawMarketManager: getHistVolFromPriceData failed";
    return nullptr;
}

// The registration is a member, so the record of the handle ends with this object. It is declared
// last and is therefore destroyed before the store.
void* MRawMarketManager::getHandler() { return handOutTracked(m_registration, this); }

// Returns this same object, not a shared instance. The pointer carries no ownership and must not
// be deleted as a getter's result would be.
MRawMarketManager* MRawMarketManager::getInstance() { return this; }

// The instrument comes first and the product type second, the reverse of getHistVolFromPriceData.
// Failure is a quiet NaN, which compares unequal even to itself, so callers need an is-NaN test.
double MRawMarketManager::getPrice(const char* instrument_code, const char* product_type, const char* date) {
    m_lastError.clear();
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (instrument_code == nullptr || date == nullptr) {
        m_lastError = std::string("MRawMarketManager::getPrice: ") +
                      (instrument_code == nullptr ? "instrument_code" : "date") + " is None";
        return none;
    }
    const Date day = rawManagerDate(date, "getPrice");
    // A null product type is passed as an empty text. The store writes its reason straight into
    // m_lastError.
    const std::optional<double> price =
        m_manager->getPrice(instrument_code, product_type != nullptr ? product_type : "", day, &m_lastError);
    return price ? *price : none;
}

} // namespace kez
