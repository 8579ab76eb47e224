#include "MRawMarketManager.hpp"

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <stdexcept>

#include "CurveHandles.hpp"
#include "HandOut.hpp"
#include "MHistVols.hpp"
#include "MBondCurves.hpp"
#include "MCurves.hpp"
#include "MFXCurves.hpp"
#include "MFXCurves2.hpp"
#include "MFXVolSurface.hpp"
#include "MFXVolSurface2.hpp"
#include "MForwardCurves.hpp"
#include "MLocalVol.hpp"
#include "MVolSurface.hpp"
#include "kez/bonds/BondSpreadCurve.hpp"
#include "kez/bonds/CreditCurve.hpp"
#include "kez/curves/FXForwardPointsCurve.hpp"
#include "kez/fxvol/FXForwardPointsCurve2.hpp"
#include "kez/fxvol/FXVolSurface.hpp"
#include "kez/fxvol/FXVolSurface2.hpp"
#include "kez/vol/ForwardCurve.hpp"
#include "kez/vol/LocalVol.hpp"
#include "kez/vol/VolSurface.hpp"
#include "kez/bonds/BondCurve.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/curves/SwapCurve.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/fxvol/YieldCurve2.hpp"
#include "kez/math/HistVols.hpp"
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/marketdata/raw/RawMarketDataManager.hpp"

// The manager hands out its own handle (getHandler), recorded under this name.
KEZ_TYPE_NAME(kez::MRawMarketManager, "class kez::MRawMarketManager")

namespace kez {

namespace {

std::string rawManagerEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

// A date argument: eight characters read as YYYYMMDD, else the library's date forms.
Date rawManagerDate(const char* text, const char* method) {
    const std::string given(text);
    const std::string slashed = given.size() == 8 ? given.substr(0, 4) + "/" + given.substr(4, 2) + "/" + given.substr(6, 2)
                                                  : given;
    const auto refuse = [&](const std::string& why) {
        return std::invalid_argument(std::string("MRawMarketManager::") + method + ": date '" + given + "': " + why);
    };
    Date date;
    try {
        date = Date(slashed);
    } catch (const char* why) {
        throw refuse(why);
    } catch (const std::exception& e) {
        throw refuse(e.what());
    }
    if (date.SerialNumber() == 0) throw refuse("empty date");
    return date;
}

} // namespace

std::string MDllPathHelper::getDLLDirectory() {
    static const std::string directory = MUtilsSystem::getModuleDirectory();
    return directory;
}

MRawMarketManager::MRawMarketManager(const char* root) {
    std::string chosen = root != nullptr ? root : "";
    if (chosen.empty()) chosen = rawManagerEnvironment("KEZ_MD_PATH");
    if (chosen.empty()) chosen = rawManagerEnvironment("RAWMD_MARKET_DATA_ROOT");
    const bool absolute = (chosen.size() > 1 && chosen[1] == ':') || (!chosen.empty() && (chosen[0] == '/' || chosen[0] == '\\'));
    const std::string module = MDllPathHelper::getDLLDirectory();
    if (!chosen.empty() && !absolute && !module.empty()) chosen = module + "/" + chosen;
    m_manager.reset(new RawMarketDataManager(chosen));
    m_root = chosen;
}

MRawMarketManager::~MRawMarketManager() = default;

void MRawMarketManager::setRoot(const char* root) {
    const std::string text = root != nullptr ? root : "";
    m_manager->setRoot(text);
    m_root = text;
}

std::string MRawMarketManager::getRoot() const { return m_root; }

std::string MRawMarketManager::lastError() const { return m_lastError; }

std::vector<std::string> MRawMarketManager::getAvailableDates() const {
    std::vector<std::string> texts;
    for (const Date& date : m_manager->getAvailableDates()) {
        char buffer[16];
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", static_cast<int>(date.Year()),
                      static_cast<int>(date.Month()), static_cast<int>(date.DayOfMonth()));
        texts.emplace_back(buffer);
    }
    return texts;
}

std::string MRawMarketManager::getLatestAvailableDate() const {
    const std::vector<std::string> dates = getAvailableDates();
    return dates.empty() ? std::string() : dates.back();
}

MYieldCurve* MRawMarketManager::getYieldCurve(const char* curve_id, const char* date) {
    m_lastError.clear();
    if (curve_id == nullptr || date == nullptr) return nullptr;
    const Date day = rawManagerDate(date, "getYieldCurve");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    raw::takeLastBuildFailure();
    const boost::shared_ptr<YieldCurve> curve = m_manager->getYieldCurve(curve_id, day);
    if (!curve) m_lastError = raw::takeLastBuildFailure();
    return curve ? new MYieldCurve(YieldCurveSharedPtr(curve)) : nullptr;
}

MYieldCurve2* MRawMarketManager::getYieldCurve2(const char* curve_id, const char* date) {
    m_lastError.clear();
    if (curve_id == nullptr || date == nullptr) return nullptr;
    const Date day = rawManagerDate(date, "getYieldCurve2");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    raw::takeLastBuildFailure();
    const boost::shared_ptr<YieldCurve2> curve = m_manager->getYieldCurve2(curve_id, day);
    if (!curve) m_lastError = raw::takeLastBuildFailure();
    return curve ? new MYieldCurve2(*curve) : nullptr;
}

MSwapCurve* MRawMarketManager::getSwapCurve(const char* curve_id, const char* date) {
    m_lastError.clear();
    if (curve_id == nullptr || date == nullptr) return nullptr;
    const Date day = rawManagerDate(date, "getSwapCurve");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    raw::takeLastBuildFailure();
    const boost::shared_ptr<SwapCurve> curve = m_manager->getSwapCurve(curve_id, day);
    if (!curve) m_lastError = raw::takeLastBuildFailure();
    return curve ? new MSwapCurve(YieldCurveSharedPtr(curve)) : nullptr;
}

MBondCurve* MRawMarketManager::getBondCurve(const char* curve_id, const char* date) {
    m_lastError.clear();
    if (curve_id == nullptr || date == nullptr) return nullptr;
    const Date day = rawManagerDate(date, "getBondCurve");
    if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;
    raw::takeLastBuildFailure();
    const boost::shared_ptr<BondCurve> curve = m_manager->getBondCurve(curve_id, day);
    if (!curve) m_lastError = raw::takeLastBuildFailure();
    return curve ? new MBondCurve(YieldCurveSharedPtr(curve)) : nullptr;
}

// The day is loaded first so that a file that cannot be read leaves its reason in lastError().
// The option-quote builders say why they gave nothing; their reason is kept for lastError().
#define KEZ_RAW_MANAGER_GETTER_WITH(Wrapper, Core, name, wrap, ...)                                \
    Wrapper* MRawMarketManager::name(const char* curve_id, const char* date) {                     \
        m_lastError.clear();                                                                       \
        if (curve_id == nullptr || date == nullptr) return nullptr;                                \
        const Date day = rawManagerDate(date, #name);                                              \
        if (!m_manager->loadDailyIndex(day, &m_lastError)) return nullptr;                         \
        raw::takeLastBuildFailure();                                                               \
        const boost::shared_ptr<Core> object = m_manager->name(curve_id, day __VA_ARGS__);         \
        if (!object && m_lastError.empty()) m_lastError = raw::takeLastBuildFailure();             \
        return object ? wrap : nullptr;                                                            \
    }
#define KEZ_RAW_MANAGER_GETTER(Wrapper, Core, name, wrap) KEZ_RAW_MANAGER_GETTER_WITH(Wrapper, Core, name, wrap, )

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
    if (curve_id == nullptr || date == nullptr) return nullptr;
    const boost::shared_ptr<HistVols> vols = m_manager->getHistVol(curve_id, rawManagerDate(date, "getHistVol"));
    return vols ? new MHistVols(vols) : nullptr;
}

MHistVols* MRawMarketManager::getHistVolFromPriceData(const char* product_type, const char* instrument_code,
                                                      const char* valuation_date, int sample_num, const char* model,
                                                      const char* return_method, double annual_factor,
                                                      const char* missing_history_mode) {
    m_lastError.clear();
    if (product_type == nullptr || instrument_code == nullptr) {
        m_lastError = "MRawMarketManager: product_type or instrument_code is empty";
        return nullptr;
    }
    std::string day = valuation_date != nullptr ? valuation_date : "";
    if (day.empty()) day = getLatestAvailableDate();
    if (day.empty()) {
        m_lastError = "MRawMarketManager: no available valuation date";
        return nullptr;
    }
    std::string message;
    const boost::shared_ptr<HistVols> vols = m_manager->getHistVolFromPriceData(
        product_type, instrument_code, rawManagerDate(day.c_str(), "getHistVolFromPriceData"), sample_num,
        model != nullptr ? model : "EWMA", return_method != nullptr ? return_method : "LOG_RETURN", annual_factor,
        &message, missing_history_mode != nullptr ? missing_history_mode : "error");
    if (!message.empty()) m_lastError = message;
    if (vols) return new MHistVols(vols);
    if (m_lastError.empty()) m_lastError = "MRawMarketManager: getHistVolFromPriceData failed";
    return nullptr;
}

void* MRawMarketManager::getHandler() { return handOutTracked(m_registration, this); }

MRawMarketManager* MRawMarketManager::getInstance() { return this; }

double MRawMarketManager::getPrice(const char* instrument_code, const char* product_type, const char* date) {
    m_lastError.clear();
    const double none = std::numeric_limits<double>::quiet_NaN();
    if (instrument_code == nullptr || date == nullptr) return none;
    const Date day = rawManagerDate(date, "getPrice");
    const std::optional<double> price =
        m_manager->getPrice(instrument_code, product_type != nullptr ? product_type : "", day, &m_lastError);
    return price ? *price : none;
}

} // namespace kez
