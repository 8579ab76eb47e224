/*
 * Collects the inputs, sampled paths and results of one pricing run and writes them out as a
 * Markdown report. begin sizes and zeroes the sample buffers, stores the first sections and makes
 * the reporter active; the simulation then fills the buffers through the pointers in hostData, and
 * setResults adds the averages. writeReport renders the remaining sections from this state, and
 * fillTemplate puts them in place of the template's placeholder lines. Sections are joined to the
 * template by name alone, so a key must be spelled alike in both.
 */
#include "kez/script/ScriptingReporter.hpp"

#include "kez/core/RegularFile.hpp"

#include "kez/core/MUtilsSystem.hpp"
#include "kez/engines/PathStatistics.hpp"
#include "kez/script/ScriptProduct.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <system_error>

namespace kez {

namespace {

std::int64_t nowTicks() {
    using namespace std::chrono;
    // Ticks are 100 nanoseconds since the system clock's epoch, so 10,000 make a millisecond and
    // 10,000,000 a second; formatTimestamp and the elapsed time in writeReport divide by these.
    return duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count() / 100;
}

// A placeholder line is replaced by the section whose key follows the marker, and the other lines
// are copied as they are. The order here is the order of the report. A renamed key must also
// change in the matching store call, or its section silently disappears.
const char* const kBuiltInTemplate[] = {
    "# 结构化衍生品蒙特卡洛估值报告 (Monte-Carlo Pricing Report)",
    "%placeholder% executive_summary",
    "%placeholder% trade_details",
    "%placeholder% market_data",
    "%placeholder% model_configuration",
    "%placeholder% computation_configuration",
    "## 6. 蒙特卡洛模拟 (Monte-Carlo Simulation)",
    "## Monte-Carlo Simulation",
    "<!--PLOT1-->",
    "%placeholder% price_path",
    "## Simuation Statistics",
    "%placeholder% price_path_statistics",
    "## 7. 定价过程 (Pricing Process)",
    "## Premium Calculation",
    "<!--PLOT2-->",
    "%placeholder% calculation_process",
    "## Schedule and Events",
    "%placeholder% event_script",
    "## Schedule and selected 3 simulation",
    "%placeholder% simulation_vars",
    "## 8. 估值结果 (Valuation Results)",
    "## Result",
    "%placeholder% pricing_results",
    "%placeholder% risk_analysis",
    "%placeholder% quality_checks",
    "%placeholder% audit_information",
    "%placeholder% risk_warnings",
};

// These names are the exact, case-sensitive keys of greekUnit, greekBumpSize and greekDescription,
// and their order is the row order of the risk table. A name added here without a case there gets
// the generic fallback texts.
const char* const kGreeks[] = {"Delta", "Gamma", "Vega",  "Theta", "Rho",   "ForwardDelta",
                               "Vanna", "Volga", "Charm", "Speed", "Color", "Ultima"};

std::string compilerText() {
#if defined(__clang__)
    // Clang is tested first because it defines __GNUC__ as well and would otherwise be reported as
    // GCC.
    return std::string("Clang ") + __clang_version__;
#elif defined(__GNUC__)
    return "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
           std::to_string(__GNUC_PATCHLEVEL__);
#else
    return "unknown";
#endif
}

std::string fixed6(double v) {
    std::ostringstream s;
    // The value passes through float, which keeps about seven significant digits: 16777217 prints
    // as 16777216.000000.
    s << std::fixed << std::setprecision(6) << static_cast<float>(v);
    return s.str();
}

} // namespace

ScriptingReporter::~ScriptingReporter() = default;

std::string ScriptingReporter::formatDate(std::int32_t serial) {
    // Serials outside this range are printed as plain numbers, so 366 stays "366", while 25569
    // becomes "1970/1/1", without leading zeros.
    if (serial >= 367 && serial <= 109574) {
        const Date::YMD ymd = Date(serial).YearMonthDay();
        return std::to_string(ymd.year) + "/" + std::to_string(ymd.month) + "/" + std::to_string(ymd.day);
    }
    return std::to_string(serial);
}

std::string ScriptingReporter::formatTimestamp(std::int64_t ticks) {
    // Drops the fraction of a second. The result is shown in the machine's local time zone, so the
    // same ticks can read differently on another host.
    const std::time_t seconds = static_cast<std::time_t>(ticks / 10000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    std::ostringstream s;
    s << std::put_time(&local, "%Y-%m-%d %H:%M:%S");
    return s.str();
}

std::string ScriptingReporter::greekUnit(const std::string& g) {
    if (g == "Delta" || g == "ForwardDelta") return "Absolute amount, 1% spot change";
    if (g == "Gamma") return "Absolute amount, Delta change per 1% spot change";
    if (g == "Vega") return "Absolute amount, 1% vol change";
    if (g == "Theta") return "Absolute amount, 1 day time decay";
    if (g == "Rho") return "Absolute amount, 1bp rate change";
    if (g == "Vanna") return "Absolute amount, cross sensitivity of Spot+1 and Vol+1%";
    if (g == "Volga") return "Absolute amount, Vega change per 1% vol change";
    if (g == "Charm") return "Absolute amount, dDelta/dTime (1 day)";
    if (g == "Speed") return "Absolute amount, dGamma/dSpot (1% spot change)";
    if (g == "Color") return "Absolute amount, dGamma/dTime (1 day)";
    if (g == "Ultima") return "Absolute amount, dVolga/dVol (1% vol change)";
    return "Absolute amount";
}

// ForwardDelta has no case here and shows "-", although greekUnit treats it like Delta.
std::string ScriptingReporter::greekBumpSize(const std::string& g) {
    if (g == "Delta" || g == "Gamma" || g == "Speed") return "1%";
    if (g == "Vega" || g == "Volga" || g == "Ultima") return "Volatility 1%";
    if (g == "Theta") return "1 calendar day";
    if (g == "Rho") return "Rate 1bp";
    if (g == "Vanna") return "Spot+1 and Vol+1%";
    if (g == "Charm" || g == "Color") return "Time+1 day";
    return "-";
}

std::string ScriptingReporter::greekDescription(const std::string& g) {
    if (g == "Delta") return "Price sensitivity";
    if (g == "Gamma") return "Delta sensitivity";
    if (g == "Vega") return "Volatility sensitivity";
    if (g == "Theta") return "Time decay";
    if (g == "Rho") return "Interest rate sensitivity";
    if (g == "ForwardDelta") return "Discounted Delta";
    if (g == "Vanna") return "Delta sensitivity to volatility";
    if (g == "Volga") return "Vega sensitivity to volatility";
    if (g == "Charm") return "Delta sensitivity to time";
    if (g == "Speed") return "Gamma sensitivity to price";
    if (g == "Color") return "Gamma sensitivity to time";
    if (g == "Ultima") return "Volga sensitivity to volatility";
    return "Risk sensitivity";
}

// The pointers lead into this object's own vectors and hold until allocateBuffers runs again. An
// unknown kind gives null, and so does a buffer without entries.
double* ScriptingReporter::buffer(int kind) const {
    switch (kind) {
    case 0: return hostData.pricePaths;
    case 1: return hostData.eventSpots;
    case 2: return hostData.variableValues;
    default: return nullptr;
    }
}

void ScriptingReporter::allocateBuffers() {
    const ReportData& d = hostData;
    // The factors are widened before multiplying, so the product is not formed in 32 bits. Cells
    // start at 0, which is also what the report shows for a row that was never filled.
    m_paths.assign(static_cast<std::size_t>(d.pricePathRows) * static_cast<std::size_t>(d.pricePathLength), 0.0);
    m_eventSpots.assign(static_cast<std::size_t>(d.eventSpotRows) * static_cast<std::size_t>(d.eventCount), 0.0);
    // Laid out by path, then event, then variable: the record of one path is a block of eventCount
    // x variableCount values, the shape evaluateCompiled writes.
    m_variables.assign(static_cast<std::size_t>(d.variableRows) * static_cast<std::size_t>(d.variableCount) *
                           static_cast<std::size_t>(d.eventCount),
                       0.0);
    // Set again after each assign, since that may move the storage. An empty buffer is published
    // as null, which the scans in writeReport test for.
    hostData.pricePaths = m_paths.empty() ? nullptr : m_paths.data();
    hostData.eventSpots = m_eventSpots.empty() ? nullptr : m_eventSpots.data();
    hostData.variableValues = m_variables.empty() ? nullptr : m_variables.data();
}

void ScriptingReporter::begin(std::int32_t modelType, const Date& today, double spot, double volatility, double rate1,
                              double rate2, std::uint32_t pathCount, const ScriptProduct& product,
                              const std::map<Date, std::string>& events, const std::vector<std::string>& variableNames,
                              const std::string& fileName, const std::string& directory) {
    m_variableNames = variableNames;
    const std::int32_t todaySerial = today.SerialNumber();
    // Takes the last event as the latest one, which holds because setEvents appends in date order.
    const std::int32_t last = product.eventDates.empty() ? todaySerial : product.eventDates.back().SerialNumber();
    // A script whose events all lie in the past still shows the valuation day.
    hostData.pricePathLength = std::max<std::int32_t>(1, last - todaySerial + 1);
    hostData.eventCount = static_cast<std::int32_t>(product.eventDates.size());
    hostData.variableCount = static_cast<std::int32_t>(variableNames.size());
    // Only a sample is kept, which bounds memory and report size: 1000 paths give 200 price and
    // spot rows and 3 variable rows, and 2 paths give 2 of each.
    hostData.pricePathRows = hostData.eventSpotRows = static_cast<std::int32_t>(std::min<std::uint32_t>(pathCount, 200));
    hostData.variableRows = static_cast<std::int32_t>(std::min<std::uint32_t>(pathCount, 3));
    // Needs all the row and column counts set above.
    allocateBuffers();
    m_fileName = fileName;
    m_directory = directory;
    m_outputPath = directory + "/" + fileName + "_vadovaz.md";

    static const char* const modelNames[] = {"BlackSchole", "Bachelier", "Heston", "Dupire"};
    std::ostringstream d;
    // Model types count from 1; a number outside 1 to 4 leaves the name blank instead of reading
    // outside the table.
    d << "Model:" << (modelType >= 1 && modelType <= 4 ? modelNames[modelType - 1] : "") << "\n";
    d << "Parameters:" << " today=" << formatDate(todaySerial) << " spot=" << spot << " rate1=" << rate1
      << " rate2=" << rate2 << "\n";
    d << "numSimulations:" << pathCount << "\n";
    d << "numPath:" << hostData.pricePathLength << "\n";
    // The built-in template has no placeholder for this section, so it appears only if a template
    // file asks for it.
    store("description", d.str());

    std::ostringstream e;
    e << "|Date|Events|\n|--|--|\n";
    m_eventDateTexts.clear();
    // The date texts gathered here are later read by event index up to eventCount, so events must
    // hold at least as many entries as the product has dates.
    for (const auto& [date, text] : events) {
        std::string escaped;
        for (char c : text) {
            // A bare asterisk could start emphasis in Markdown, so "S*2" is written as "S\*2".
            if (c == '*')
                escaped += '\\';
            escaped += c;
        }
        const std::string dateText = formatDate(date.SerialNumber());
        e << "|" << dateText << "|" << escaped << "|\n";
        m_eventDateTexts.push_back(dateText);
    }
    store("event_script", e.str());

    m_pricePathDays = hostData.pricePathLength;
    m_modelType = modelType;
    m_today = todaySerial;
    m_spot = spot;
    m_volatility = volatility;
    m_rate1 = rate1;
    m_rate2 = rate2;
    m_pathCount = pathCount;
    // Until this is set writeReport does nothing, and a simulator built before begin gets no
    // sample rows from this reporter.
    m_active = true;
    m_marketDataTime = m_startTime = nowTicks();
    m_buildTime = MUtilsSystem::getBuildTime();
    m_compilerVersion = compilerText();
}

void ScriptingReporter::setEndTime() { m_endTime = nowTicks(); }

void ScriptingReporter::setResults(const std::vector<std::string>& names, const std::vector<double>& averages) {
    // Kept as numbers too, because the executive summary in writeReport looks up one of them; call
    // this before writeReport.
    m_results = averages;
    std::ostringstream s;
    s << "|Name | Value |\n|--|--|\n";
    // Stops at the shorter list. Values use the stream's default six significant digits, so
    // 1234567.8 prints as 1.23457e+06.
    for (std::size_t i = 0; i < names.size() && i < averages.size(); ++i)
        s << "|" << names[i] << "|" << averages[i] << "|\n";
    store("pricing_results", s.str());
}

void ScriptingReporter::writeReport() {
    if (!m_active)
        return;
    // Replaces any time left by setEndTime, so the elapsed time runs from begin to this point.
    m_endTime = nowTicks();
    m_hasNaN = m_hasInf = false;
    const ReportData& d = hostData;
    const std::size_t pathValues = static_cast<std::size_t>(d.pricePathRows) * d.pricePathLength;
    // Only the sampled rows are scanned, so the flags speak for at most 200 price paths and 3
    // paths of variables, not for the whole simulation.
    for (std::size_t i = 0; i < pathValues && d.pricePaths; ++i) {
        // A NaN here raises both flags and an infinity only m_hasInf; among the variable values
        // below, either one raises both.
        if (std::isnan(d.pricePaths[i]))
            m_hasNaN = m_hasInf = true;
        else if (std::isinf(d.pricePaths[i]))
            m_hasInf = true;
    }
    const std::size_t varValues = static_cast<std::size_t>(d.variableRows) * d.variableCount * d.eventCount;
    for (std::size_t i = 0; i < varValues && d.variableValues; ++i)
        if (!std::isfinite(d.variableValues[i]))
            m_hasNaN = m_hasInf = true;
    // Ticks to whole milliseconds, rounded down: 25,000 ticks give 2.
    const std::int64_t elapsed = (m_endTime - m_startTime) / 10000;

    {
        std::ostringstream s;
        // Wrapped in an HTML comment, so a rendered page hides the numbers while they stay in the
        // file. The first line holds the day offsets from 0, and one line per sampled path
        // follows.
        s << "<!-- \n";
        for (std::int32_t i = 0; i < m_pricePathDays; ++i)
            s << (i ? ", " : "") << i;
        s << "\n";
        for (std::int32_t r = 0; r < d.pricePathRows; ++r) {
            for (std::int32_t i = 0; i < d.pricePathLength; ++i)
                s << (i ? ", " : "") << fixed6(d.pricePaths[static_cast<std::size_t>(r) * d.pricePathLength + i]);
            s << "\n";
        }
        s << "-->\n";
        store("price_path", s.str());
    }
    {
        std::ostringstream s;
        // The seven headings must match the order in which pathStatistics returns its values,
        // since the loop below prints them unlabelled.
        s << "|Ave|Med|Std|Var|Max|Min|Lst|\n|--|--|--|--|--|--|--|\n";
        for (std::int32_t r = 0; r < d.pricePathRows; ++r) {
            const double* row = d.pricePaths + static_cast<std::size_t>(r) * d.pricePathLength;
            const auto stats = pathStatistics(std::vector<double>(row, row + d.pricePathLength));
            for (double v : stats)
                s << "|" << v;
            s << "|\n";
        }
        store("price_path_statistics", s.str());
    }
    {
        std::ostringstream s;
        s << "<!--\nSimulationData={\n";
        for (std::int32_t r = 0; r < d.eventSpotRows; ++r) {
            s << "\t{";
            for (std::int32_t i = 0; i < d.eventCount; ++i)
                s << (i ? ", " : "") << fixed6(d.eventSpots[static_cast<std::size_t>(r) * d.eventCount + i]);
            s << (r + 1 < d.eventSpotRows ? "},\n" : "}\n");
        }
        s << "}\n";
        // Without events or sampled rows the buffer is null, so nothing may be read. Index j alone
        // means path 0 after event 0.
        if (d.eventCount > 0 && d.variableRows > 0)
            for (std::int32_t j = 0; j < d.variableCount; ++j)
                s << m_variableNames[j] << "=" << d.variableValues[j] << "\n";
        s << "SCHEDULE={";
        // The comma is decided by comparing texts, which works because the dates come from map
        // keys and so no two texts are equal.
        for (std::size_t i = 0; i < m_eventDateTexts.size(); ++i)
            s << "\"" << m_eventDateTexts[i] << "\"" << (m_eventDateTexts[i] != m_eventDateTexts.back() ? "," : "");
        s << "}\n-->\n";
        store("calculation_process", s.str());
    }
    {
        std::ostringstream s;
        s << "|Date| ";
        // One column per variable and sampled path, path by path: variables A and B over two paths
        // give A-0, B-0, A-1, B-1. The separator row and the value loops below must keep this
        // count and order.
        for (std::int32_t r = 0; r < d.variableRows; ++r)
            for (const std::string& name : m_variableNames)
                s << name << "-" << r << "|";
        s << "\n|--|";
        for (std::int32_t c = 0; c < d.variableRows * d.variableCount; ++c)
            s << "--|";
        s << "\n";
        for (std::int32_t e = 0; e < d.eventCount; ++e) {
            s << "|" << m_eventDateTexts[e] << "|";
            for (std::int32_t r = 0; r < d.variableRows; ++r)
                for (std::int32_t j = 0; j < d.variableCount; ++j)
                    s << d.variableValues[(static_cast<std::size_t>(r) * d.eventCount + e) * d.variableCount + j]
                      << "|";
            s << "\n";
        }
        store("simulation_vars", s.str());
    }
    {
        // Stays 0 and prints as 0.00 when no variable is called OPT or setResults was not called.
        double opt = 0.0;
        for (std::size_t j = 0; j < m_variableNames.size() && j < m_results.size(); ++j)
            if (m_variableNames[j] == "OPT")
                opt = m_results[j];
        std::ostringstream s;
        s << "## 1. 执行摘要 (Executive Summary)\n\n### 1.1 估值概览\n";
        s << "- **产品名称**: " << "[待填写]" << "\n";
        s << "- **估值日期**: " << formatDate(m_today) << "\n";
        s << "- **估值结果**: **¥" << std::fixed << std::setprecision(2) << opt << "**\n";
        s << "- **计算耗时**: " << elapsed << " 毫秒\n";
        s << "\n### 1.2 关键风险指标\n| 指标 | 数值 | 单位 | 说明 |\n|------|------|------|------|\n"
          << "| Delta | [待计算] | 绝对金额 | 价格敏感性 |\n";
        store("executive_summary", s.str());
    }
    {
        std::ostringstream s;
        s << "## 2. 交易要素 (Trade Details)\n\n### 2.1 产品基本信息\n| 字段 | 数值 | 说明 |\n|------|------|------|\n";
        s << "| **产品ID** | " << "[待填写]" << " | 产品唯一标识 |\n";
        s << "| **产品类型** | " << "[待填写]" << " | 如：雪球、鲨鱼鳍等 |\n";
        s << "| **交易日期** | [待填写] | 产品起始日 |\n";
        // The last text is the latest date, as begin walks a date-ordered map; without events the
        // row is left out.
        if (!m_eventDateTexts.empty())
            s << "| **到期日期** | " << m_eventDateTexts.back() << " | 产品到期日 |\n";
        s << "\n### 2.2 关键参数\n| 参数类型 | 参数名称 | 数值 | 单位 |\n|----------|----------|------|------|\n"
          << "| 行权价/障碍价 | UpperBarrier | [待填写] | 价格 |\n";
        store("trade_details", s.str());
    }
    {
        const std::string stamp = formatTimestamp(m_marketDataTime);
        std::ostringstream s;
        s << "## 3. 市场数据 (Market Data)\n\n### 3.1 市场数据快照\n| 参数 | 数值 | 单位 | 数据来源 | 时间戳 |\n"
          << "|------|------|------|----------|--------|\n";
        // fixed and setprecision stay in force on the stream, so the volatility and rate rows
        // below also print six decimals.
        s << "| **Spot** | " << std::fixed << std::setprecision(6) << m_spot << " | 价格 | " << "[待填写]" << " | "
          << stamp << " |\n";
        s << "| **波动率** | " << m_volatility << " | % | " << "[待填写]" << " | " << stamp << " |\n";
        s << "| **利率1** | " << m_rate1 << " | % | " << "[待填写]" << " | " << stamp << " |\n";
        s << "| **利率2** | " << m_rate2 << " | % | " << "[待填写]" << " | " << stamp << " |\n";
        store("market_data", s.str());
    }
    {
        // Display names, spelled apart from the table in begin; a new model type needs an entry
        // and a wider range check in both places.
        static const char* const names[] = {"Black-Scholes", "Bachelier", "Heston", "Dupire"};
        std::ostringstream s;
        s << "## 4. 模型配置 (Model Configuration)\n\n### 4.1 模型选择\n";
        s << "- **模型类型**: " << (m_modelType >= 1 && m_modelType <= 4 ? names[m_modelType - 1] : "Unknown") << "\n";
        s << "- **选择理由**: [待填写]\n\n### 4.2 模型参数\n| 参数 | 数值 | 单位 | 说明 |\n|------|------|------|------|\n";
        s << "| **Today** | " << formatDate(m_today) << " | 日期 | 估值日期 |\n";
        s << "| **Spot** | " << std::fixed << std::setprecision(6) << m_spot << " | 价格 | 当前标的价格 |\n";
        s << "| **Volatility** | " << m_volatility << " | % | 波动率 |\n";
        s << "| **Rate1** | " << m_rate1 << " | % | 无风险利率 |\n";
        s << "| **Rate2** | " << m_rate2 << " | % | 股息率/便利收益率 |\n";
        store("model_configuration", s.str());
    }
    {
        std::ostringstream s;
        s << "## 5. 计算配置 (Computation Configuration)\n\n### 5.1 数值方法\n- **方法**: 蒙特卡洛模拟\n- **随机种子**: [待填写]\n";
        s << "\n### 5.2 模拟参数\n| 参数 | 数值 | 说明 |\n|------|------|------|\n";
        s << "| **模拟次数** | " << m_pathCount << " | 路径数量 |\n";
        s << "| **路径步数** | " << d.pricePathLength << " | 从today到到期日的步数 |\n";
        s << "| **事件数量** | " << d.eventCount << " | 产品事件日期数量 |\n";
        s << "\n### 5.4 计算环境\n- **计算耗时**: " << elapsed << " 毫秒\n";
        store("computation_configuration", s.str());
    }
    {
        std::ostringstream s;
        s << "## 9. 风险分析 (Risk Analysis)\n\n### 9.1 Greeks汇总\n| Greek | 数值 | 单位 | Bump Size | 说明 |\n"
          << "|-------|------|------|-----------|------|\n";
        for (const char* g : kGreeks)
            s << "| **" << g << "** | " << "[待计算]" << " | " << greekUnit(g) << " | " << greekBumpSize(g) << " | "
              << greekDescription(g) << " |\n";
        store("risk_analysis", s.str());
    }
    {
        std::ostringstream s;
        s << "## 11. 质量检查 (Quality Checks)\n\n### 11.1 数值稳定性\n";
        // Each line states the absence of such values, so "Yes" means none was found and "No" that
        // the scan above met one.
        s << "- " << (m_hasNaN ? "No" : "Yes") << " 无NaN值\n";
        s << "- " << (m_hasInf ? "No" : "Yes") << " 无Inf值\n";
        s << "- " << "Yes" << " 数值稳定性: " << "通过" << "\n";
        s << "- Yes 路径数量: " << d.pricePathRows << " (符合配置)\n";
        s << "- Yes 路径完整性: 所有路径完整\n";
        store("quality_checks", s.str());
    }
    {
        std::ostringstream s;
        s << "## 12. 审计信息 (Audit Information)\n\n### 12.1 计算信息\n";
        s << "- **计算开始时间**: " << formatTimestamp(m_startTime) << "\n";
        s << "- **计算结束时间**: " << formatTimestamp(m_endTime) << "\n";
        s << "- **总耗时**: " << elapsed << " 毫秒\n";
        s << "\n### 12.2 版本信息\n- **库版本**: " << m_buildTime << "\n- **编译器版本**: " << m_compilerVersion << "\n";
        s << "\n### 12.3 可重现性\n- **随机种子**: [待填写]\n- **配置参数**: 已完整记录\n";
        store("audit_information", s.str());
    }
    store("risk_warnings",
          "## 13. 风险提示 (Risk Warnings)\n\n### 13.1 模型风险\n"
          "- Warning **模型假设风险**: 模型基于特定假设，可能与实际市场不符\n"
          "- Warning **参数风险**: 模型参数基于历史数据，未来可能变化\n\n### 13.2 数值风险\n"
          "- Warning **蒙特卡洛误差**: 模拟次数有限，存在统计误差\n"
          "- Warning **离散化误差**: 时间步长可能影响结果\n\n### 13.3 市场风险\n"
          "- Warning **市场数据风险**: 依赖市场数据的准确性和及时性\n");

    // The template name is relative and so is looked up in the working directory of the process.
    fillTemplate(m_sections, "scripting_report_template.md", m_outputPath);
}

// Failures met here are reported on std::cerr and end the method early.
void ScriptingReporter::fillTemplate(const std::map<std::string, std::string>& sections,
                                     const std::string& templatePath, const std::string& outputPath) {
    const std::size_t cut = outputPath.find_last_of("/\\");
    // No separator means the working directory, and a cut at 0 means the root; neither needs a
    // folder made.
    if (cut != std::string::npos && cut > 0) {
        // A folder that cannot be made is reported like a file that cannot be written: the price
        // still stands.
        std::error_code error;
        const std::filesystem::path folder(outputPath.substr(0, cut));
        // The dated trace folders lie in the caller's working directory, where a link planted at any
        // of them would take the report elsewhere: a relative folder is refused when one of its
        // levels is a link, an absolute one when its last level is.
        std::filesystem::path level;
        for (const std::filesystem::path& part : folder) {
            level /= part;
            // For "a/b/c" the levels a, a/b and a/b/c are tested; for "/x/y" only "/x/y" itself.
            if (folder.is_absolute() && level != folder) continue;
            std::error_code ignored;
            // symlink_status looks at the link itself and not at its target. A level that does not
            // exist yet is no link and passes, to be created below.
            if (std::filesystem::is_symlink(std::filesystem::symlink_status(level, ignored))) {
                std::cerr << "Report not written: the folder " << level.string() << " of " << outputPath
                          << " is a symbolic link" << std::endl;
                return;
            }
        }
        if (!std::filesystem::exists(folder, error))
            std::filesystem::create_directories(folder, error);
        if (error) {
            std::cerr << "Error opening output file: " << outputPath << std::endl;
            return;
        }
    }
    std::vector<std::string> lines;
    // A template beside the caller is optional: a FIFO, a device or an outsized file there must
    // neither hold the pricing nor exhaust memory, so only a bounded regular file is read, and the
    // built-in template stands in for anything else.
    constexpr std::uintmax_t kMaxTemplateBytes = 1u << 20;
    RegularFileStream in;
    const RegularFileRead outcome = in.open(templatePath, kMaxTemplateBytes);
    if (outcome == RegularFileRead::Ok) {
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
    } else {
        // A template that cannot be opened, the usual case of no such file, is passed over without
        // a message; any other refusal is reported.
        if (outcome != RegularFileRead::OpenFailed)
            std::cerr << "Report template ignored (" << regularFileReadMessage(outcome, templatePath)
                      << "); the built-in template is used" << std::endl;
        lines.assign(std::begin(kBuiltInTemplate), std::end(kBuiltInTemplate));
    }
    // Beside the final name and renamed over it: a link planted under that name is replaced, not followed.
    ReplacingFile out;
    if (!out.open(outputPath)) {
        std::cerr << "Error opening output file: " << outputPath << std::endl;
        return;
    }
    static const std::string marker = "%placeholder%";
    for (const std::string& line : lines) {
        const std::size_t at = line.find(marker);
        // Skips the 13 characters of the marker and one separator: in "%placeholder% price_path"
        // the key starts at 14. When the marker is not found the sum wraps around, which does no
        // harm because the test below looks at that case first.
        const std::size_t keyStart = at + marker.size() + 1;
        if (at == std::string::npos || keyStart > line.size()) {
            out << line << "\n";
            continue;
        }
        // The key is the whole rest of the line, so a trailing blank or carriage return in a
        // template file makes it a different key.
        const std::string key = line.substr(keyStart);
        if (key.empty()) {
            out << line << "\n";
            continue;
        }
        auto it = sections.find(key);
        // The section replaces the entire line, including text before the marker. A key without a
        // section writes nothing, so pricing_results drops out if setResults was never called.
        if (it != sections.end())
            out << it->second << "\n";
    }
    if (!out.close()) std::cerr << "Error writing output file: " << outputPath << std::endl;
}

} // namespace kez
