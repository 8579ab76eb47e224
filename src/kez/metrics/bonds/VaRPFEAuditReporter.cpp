/*
 * Writes a Markdown audit report of VaR, ES and PFE figures, with its labels mostly in Chinese.
 * beginReport picks the path and opens the file, the write methods append their sections in the
 * order they are called, and endReport closes it and reports a failed write. They share the open
 * stream and the current path; while no file is open the write methods and endReport do nothing,
 * which is also how a disabled reporter stays silent. generateBondReport runs the whole sequence
 * for one bond, calls the calculators in between, and turns a failure into an error section and an
 * exception.
 */
#include "kez/metrics/bonds/VaRPFEAuditReporter.hpp"

#include "kez/core/Logger.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/curves/YieldCurve.hpp"
#include "kez/metrics/bonds/BondAdapter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"
#include "kez/metrics/framework/MetricRecordSpec.hpp"
#include "kez/metrics/risk/BondPFECalculator.hpp"
#include "kez/metrics/risk/BondVaRCalculator.hpp"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace kez {
namespace metrics {

namespace {

namespace auditReporterFs = std::filesystem;

// localtime_r fills the local struct instead of a buffer shared between threads. strftime returns
// 0 when the text does not fit in 64 characters, and the result is then an empty string.
std::string auditReporterLocalTime(const char* format) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    const std::size_t n = std::strftime(text, sizeof text, format, &local);
    return std::string(text, n);
}

// A separate stream keeps the chosen number of decimals away from the report stream, which stays
// at two.
std::string auditReporterFixed(double value, int decimals) {
    std::ostringstream out;
    out << std::fixed << std::setprecision(decimals) << value;
    return out.str();
}

// The separator goes before each part except the first, so an empty list gives an empty string.
std::string auditReporterJoin(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += ", ";
        out += parts[i];
    }
    return out;
}

std::string auditReporterHorizons(const std::vector<Period>& horizons) {
    std::vector<std::string> parts;
    for (const Period& p : horizons)
        parts.push_back(p.text());
    return auditReporterJoin(parts);
}

// The error code form does not throw: a path that cannot be queried counts as absent. The text is
// read as UTF-8, as it is when the directory is created.
bool auditReporterExists(const std::string& path) {
    std::error_code ec;
    return auditReporterFs::exists(auditReporterFs::u8path(path), ec);
}

// Heading and divider row of the configuration tables; rows written under it need three columns to
// match.
const char* const kAuditReporterTableHead = "| 参数 | 数值 | 说明 |\n|------|------|------|\n";

// The first PV record of the valuation: (value, currency), or nothing.
bool auditReporterPv(const RateInstrument& adapter, double& value, std::string& currency) {
    // Both outputs stay untouched when there is no PV record, so the caller's starting values act
    // as defaults. Each call runs the adapter's full valuation.
    for (const MetricResult& r : adapter.calculateValuationMetrics())
        if (r.metric_ == Metric::PV) {
            value = r.value;
            currency = r.currency;
            return true;
        }
    return false;
}

} // namespace

// Nothing is created on disk here; the directory and file appear in beginReport.
VaRPFEAuditReporter::VaRPFEAuditReporter(const std::string& outputDirectory, bool enabled)
    : output_directory_(outputDirectory), enabled_(enabled) {}

// Closes a report left open without looking at the result. A caller who needs to know that the
// text was written must call endReport.
VaRPFEAuditReporter::~VaRPFEAuditReporter() {
    if (stream_.is_open()) stream_.close();
}

// Value 1 is also the one writeConfiguration tests for its PCA section, so the two must change
// together.
std::string VaRPFEAuditReporter::rateModelName(std::int32_t model) {
    switch (model) {
    case 0: return "Parallel Shift (平行移动)";
    case 1: return "PCA (主成分分析)";
    case 2: return "KRD (关键利率久期)";
    case 3: return "Vasicek模型";
    case 4: return "CIR模型";
    default: return "未知模型";
    }
}

// Joins directory, name, a fixed tag and the optional product type: directory reports, name desk1
// and type BOND give reports/desk1_VaRPFE_BOND.md. An empty name is replaced by the local time to
// the second.
std::string VaRPFEAuditReporter::buildReportPath(const std::string& reportName, const std::string& productType) const {
    checkFileNamePart(reportName, "VaRPFEAuditReporter.buildReportPath: reportName");
    checkFileNamePart(productType, "VaRPFEAuditReporter.buildReportPath: productType");
    const bool stamped = reportName.empty();
    const std::string stem = stamped ? auditReporterLocalTime("%Y%m%d%H%M%S") : reportName;
    const std::string suffix = productType.empty() ? std::string() : "_" + productType;
    std::string directory = output_directory_;
    // A separator is added only when the directory lacks one, and a backslash counts too. An empty
    // directory leaves a path relative to the working directory.
    if (!directory.empty() && directory.back() != '/' && directory.back() != '\\') directory += '/';
    const std::string base = directory + stem + "_VaRPFE" + suffix;
    std::string path = base + ".md";
    // A named report replaces its namesake on purpose; stamped ones are one file per run.
    for (int k = 2; stamped && auditReporterExists(path); ++k)
        path = base + "_" + std::to_string(k) + ".md";
    return path;
}

void VaRPFEAuditReporter::beginReport(const std::string& reportName, const std::string& productType) {
    if (!enabled_) return;
    // A report still open is closed first, since there is one stream and one current path for each
    // reporter.
    if (stream_.is_open()) stream_.close();
    // The same checks run again in buildReportPath; here they make the message name the method the
    // caller used, and they come before the current path is changed.
    checkFileNamePart(reportName, "VaRPFEAuditReporter.beginReport: reportName");
    checkFileNamePart(productType, "VaRPFEAuditReporter.beginReport: productType");
    current_report_path_ = buildReportPath(reportName, productType);
    const std::size_t cut = current_report_path_.find_last_of("/\\");
    // The path lacks a separator only if the output directory is empty, and then there is no
    // directory to create.
    const std::string directory =
        cut == std::string::npos ? output_directory_ : current_report_path_.substr(0, cut + 1);
    if (!directory.empty()) {
        std::error_code ec;
        const auditReporterFs::path dir = auditReporterFs::u8path(directory);
        if (!auditReporterFs::is_directory(dir, ec)) {
            // The query above may leave an error for a directory that is merely missing, so the
            // code is cleared before it is used to judge the creation.
            ec.clear();
            auditReporterFs::create_directories(dir, ec);
            if (ec) throw std::runtime_error("Error creating report directory: " + ec.message() + " (" + directory + ")");
        }
    }
    stream_.open(current_report_path_);
    if (!stream_.is_open()) throw std::runtime_error("Failed to open report file: " + current_report_path_);
    // Sets the format of the plain doubles streamed later, such as PV, percentages and risk
    // figures. Numbers that need more digits go through auditReporterFixed.
    stream_ << std::fixed << std::setprecision(2);
}

void VaRPFEAuditReporter::writeHeader(const std::string& reportType, const std::string& reportName) {
    if (!stream_.is_open()) return;
    std::string id = reportName;
    // Without a name the ID is the file name less directory and extension, so
    // reports/desk1_VaRPFE_BOND.md gives desk1_VaRPFE_BOND. A given name is printed as it is,
    // without tag or product type.
    if (id.empty()) {
        const std::size_t cut = current_report_path_.find_last_of("/\\");
        const std::string file = cut == std::string::npos ? current_report_path_ : current_report_path_.substr(cut + 1);
        id = file.substr(0, file.find_last_of('.'));
    }
    stream_ << "# VaR/PFE/ES 风险指标计算审计报告\n"
            << "# (Risk Metrics Calculation Audit Report)\n\n"
            << "**报告生成时间**: " << auditReporterLocalTime("%Y-%m-%d %H:%M:%S") << "\n"
            << "**报告ID**: " << id << "\n"
            << "**报告类型**: " << reportType << "\n"
            << "**库版本**: " << MUtilsSystem::getBuildTime() << "\n\n"
            << "---\n\n";
}

void VaRPFEAuditReporter::writeConfiguration(const BondVaRConfig& V, const BondPFEConfig& P) {
    if (!stream_.is_open()) return;
    // Confidence levels are held as fractions and printed as percentages: 0.99 becomes 99.00%.
    stream_ << "## 1. 计算配置 (Calculation Configuration)\n\n"
            << "### 1.1 VaR配置\n" << kAuditReporterTableHead
            << "| **置信水平** | " << V.confidence_level * 100.0 << "% | 风险置信水平 |\n"
            << "| **模拟次数** | " << V.num_simulations << " | 蒙特卡洛模拟次数 |\n"
            << "| **利率模型** | " << rateModelName(V.rate_model) << " | 收益率曲线模拟方法 |\n"
            << "| **Horizons** | " << auditReporterHorizons(V.horizons) << " | 风险期限 |\n\n";
    // For other rate models this section is left out and the numbering goes from 1.1 to 1.3.
    if (V.rate_model == 1) {
        stream_ << "### 1.2 PCA配置\n" << kAuditReporterTableHead
                << "| **主成分数量** | " << V.num_components << " | PCA主成分数量 |\n";
        if (!V.pc_volatilities.empty()) {
            std::vector<std::string> vols;
            // Volatilities are formatted with six decimals because the stream's two would print
            // 0.0085 as 0.01.
            for (double v : V.pc_volatilities)
                vols.push_back(auditReporterFixed(v, 6));
            stream_ << "| **主成分波动率** | " << auditReporterJoin(vols) << " | 各主成分的波动率 |\n";
        }
        if (!V.key_tenors.empty()) {
            std::vector<std::string> tenors;
            for (double t : V.key_tenors)
                tenors.push_back(auditReporterFixed(t, 2) + "Y");
            stream_ << "| **关键期限** | " << auditReporterJoin(tenors) << " | PCA关键期限点 |\n";
        }
        stream_ << "\n";
    }
    stream_ << "### 1.3 PFE配置\n" << kAuditReporterTableHead
            << "| **置信水平** | " << P.confidence_level * 100.0 << "% | PFE置信水平 |\n"
            << "| **模拟次数** | " << P.num_simulations << " | 蒙特卡洛模拟次数 |\n"
            << "| **Horizons** | " << auditReporterHorizons(P.horizons) << " | 风险期限 |\n\n";
}

void VaRPFEAuditReporter::writeInputSummary(const RateInstrument& adapter, const Date& valuationDate) {
    if (!stream_.is_open()) return;
    double pv = 0.0;
    std::string currency = kDefaultCurrency;
    // With no PV record the row still appears, as 0.00 in the default currency.
    if (!auditReporterPv(adapter, pv, currency)) {
        pv = 0.0;
        currency = kDefaultCurrency;
    }
    stream_ << "## 2. 输入数据摘要 (Input Data Summary)\n\n"
            << "### 2.1 债券信息\n"
            << "| 项目 | 数值 |\n"
            << "|------|------|\n"
            << "| **债券ID** | " << adapter.getInstrumentId() << " |\n"
            << "| **交易ID** | " << adapter.getTradeId() << " |\n"
            << "| **估值日期** | " << valuationDate.ToISOString() << " |\n"
            << "| **当前价值 (PV)** | " << pv << " " << currency << " |\n";
    const boost::shared_ptr<YieldCurve> curve = adapter.getValuationCurve();
    if (curve) {
        stream_ << "| **估值曲线** | " << "已设置" << " |\n"
                << "| **曲线参考日期** | " << curve->m_referenceDate.ToString("-") << " |\n"
                << "\n**关键期限利率**:\n"
                << "| 期限 | 零息利率 |\n"
                << "|------|----------|\n";
        // The tenors are fixed sample points in years, read off the curve by interpolation, and
        // each is tried on its own so that one failure does not cost the others.
        for (double t : {0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0}) {
            try {
                const double z = curve->InterpolatedValue(t);
                // A rate that is NaN or infinite gets no row, unlike one whose lookup throws.
                if (!std::isfinite(z)) continue;
                stream_ << "| " << t << "Y | " << auditReporterFixed(z, 6) << " |\n";
            } catch (...) {
                // The row stays and says why it has no rate.
                stream_ << "| " << t << "Y | n/a (" << currentExceptionText() << ") |\n";
            }
        }
    } else {
        stream_ << "| **估值曲线** | " << "未设置" << " |\n";
    }
    stream_ << "\n";
}

void VaRPFEAuditReporter::writeResults(const AuditReportData& data) {
    if (!stream_.is_open()) return;
    // Rows come out in the map's Period order, each with the one currency held in data. The blank
    // line at the end closes the table, so that the next heading is not read as part of it.
    auto rows = [&](const std::map<Period, double>& profile, const char* note) {
        for (const auto& entry : profile)
            stream_ << "| " << entry.first.text() << " | " << entry.second << " " << data.currency << " | " << note
                    << " |\n";
        stream_ << "\n";
    };
    stream_ << "## 3. 计算结果 (Calculation Results)\n\n"
            << "### 3.1 VaR结果\n"
            << "| Horizon | VaR值 | 说明 |\n"
            << "|---------|-------|------|\n";
    rows(data.var_profile, "在险价值");
    // The VaR table is written even when empty, while ES and PFE appear only with data. Their
    // section numbers are fixed and do not move up when one is absent.
    if (!data.es_profile.empty()) {
        stream_ << "### 3.2 ES结果\n"
                << "| Horizon | ES值 | 说明 |\n"
                << "|---------|------|------|\n";
        rows(data.es_profile, "期望损失");
    }
    if (!data.pfe_profile.empty()) {
        stream_ << "### 3.3 PFE结果\n"
                << "| Horizon | PFE值 | 说明 |\n"
                << "|---------|-------|------|\n";
        rows(data.pfe_profile, "潜在未来敞口");
    }
}

// The checks only print marks; a failed one neither stops the report nor throws. An empty profile
// passes, because each flag starts true and is cleared by a counterexample.
void VaRPFEAuditReporter::writeQualityChecks(const AuditReportData& data) {
    if (!stream_.is_open()) return;
    bool varNonNegative = true;
    for (const auto& e : data.var_profile)
        if (e.second < 0.0) varNonNegative = false;
    bool esAboveVar = true;
    for (const auto& e : data.var_profile) {
        const auto es = data.es_profile.find(e.first);
        // Only horizons present in both profiles are compared, and an ES equal to VaR passes.
        if (es != data.es_profile.end() && e.second > es->second) esAboveVar = false;
    }
    bool pfeNonNegative = true;
    for (const auto& e : data.pfe_profile)
        if (e.second < 0.0) pfeNonNegative = false;
    bool consistent = true;
    const double* previous = nullptr;
    for (const auto& e : data.var_profile) {
        // A longer horizon may fall to 80% of the one before it without a warning. With 100, 85
        // and 60, 85 passes against 80, but 60 is below 68 and clears the flag.
        if (previous != nullptr && e.second < 0.8 * *previous) {
            consistent = false;
            break;
        }
        // The pointer refers to an element of the map, which is not modified during the loop, so
        // it stays valid; null marks the first horizon, which has nothing to be compared with.
        previous = &e.second;
    }
    stream_ << "## 6. 质量检查 (Quality Checks)\n\n"
            << "### 6.1 结果合理性检查\n"
            << "| 检查项 | 结果 | 说明 |\n"
            << "|--------|------|------|\n"
            << "| VaR值非负 | " << (varNonNegative ? "[通过]" : "[失败]") << " | VaR值应该 >= 0 |\n"
            << "| ES >= VaR | " << (esAboveVar ? "[通过]" : "[警告]") << " | ES应该 >= VaR |\n"
            << "| PFE值非负 | " << (pfeNonNegative ? "[通过]" : "[失败]") << " | PFE值应该 >= 0 |\n"
            << "| Horizon一致性 | " << (consistent ? "[通过]" : "[警告]") << " | 通常horizon越长，VaR越大 |\n"
            << "\n";
}

// Both counts are printed as the caller gives them; generateBondReport passes the VaR simulation
// count and one asset.
void VaRPFEAuditReporter::writeAuditInfo(std::int32_t simulationCount, std::int32_t assetCount) {
    if (!stream_.is_open()) return;
    stream_ << "## 7. 审计信息 (Audit Information)\n\n"
            << "- **计算时间**: " << auditReporterLocalTime("%Y-%m-%d %H:%M:%S") << "\n"
            << "- **库版本**: " << MUtilsSystem::getBuildTime() << "\n"
            << "- **模拟次数**: " << simulationCount << "\n"
            << "- **资产数量**: " << assetCount << "\n"
            << "- **报告文件路径**: " << current_report_path_ << "\n\n";
}

void VaRPFEAuditReporter::writeError(const std::string& message) {
    if (!stream_.is_open()) return;
    stream_ << "\n## 错误信息\n\n"
            << "报告生成过程中发生错误: " << message << "\n";
    // The error section ends the report: the file is closed here and later write calls do nothing.
    // endReport may throw, so a caller already handling a failure has to expect a second one.
    endReport();
}

void VaRPFEAuditReporter::endReport() {
    if (!stream_.is_open()) return;
    // The write methods do not check the stream, so a failed write is noticed here. A second call
    // finds the stream closed and returns.
    const bool written = stream_.close();
    if (!written) throw std::runtime_error("Failed to write report file: " + current_report_path_);
}

void VaRPFEAuditReporter::generateBondReport(const BondAdapter& adapter, const BondVaRCalculator& varCalculator,
                                             const BondPFECalculator& pfeCalculator, const Date& valuationDate,
                                             const std::string& reportName) {
    // A refused name is the caller's error, not a report failure: logging it and returning would
    // pass for a written report.
    checkFileNamePart(reportName, "VaRPFEAuditReporter.generateBondReport: report_name");
    // The name was checked before this test, so a refused name throws even when reporting is
    // switched off.
    if (!enabled_) return;
    std::string failure;
    try {
        beginReport(reportName, "BOND");
        writeHeader("单个债券VaR/PFE/ES计算", reportName);
        // One copy of each configuration serves both the printed section and the data record, so
        // the two agree.
        const BondVaRConfig varConfig = varCalculator.getConfig();
        const BondPFEConfig pfeConfig = pfeCalculator.getConfig();
        writeConfiguration(varConfig, pfeConfig);
        writeInputSummary(adapter, valuationDate);

        AuditReportData data;
        // VaR and ES come from the same calculator, adapter and valuation date, which is what lets
        // writeQualityChecks compare them horizon by horizon.
        data.var_profile = varCalculator.calculateBondVaRCurve(adapter, valuationDate);
        data.es_profile = varCalculator.calculateBondESCurve(adapter, valuationDate);
        data.pfe_profile = pfeCalculator.calculateBondPFECurve(adapter, valuationDate);
        data.instrument_id = adapter.getInstrumentId();
        data.trade_id = adapter.getTradeId();
        data.product_type = "BOND";
        data.valuation_date = valuationDate;
        data.var_config = varConfig;
        data.pfe_config = pfeConfig;
        // The currency found here labels the rows of writeResults, so this has to come before it.
        // With no PV record, data keeps its initial value and currency.
        auditReporterPv(adapter, data.pv, data.currency);

        writeResults(data);
        writeQualityChecks(data);
        writeAuditInfo(varConfig.num_simulations, 1);
        endReport();
        return;
    } catch (...) {
        // The failure is kept as text so that the recovery below can run after this handler has
        // ended and quote it in the log, the file and the exception.
        failure = currentExceptionText();
    }
    // A copy is taken now because the member may be cleared below, while the final message still
    // has to name the path.
    const std::string path = current_report_path_.empty() ? std::string("(no file)") : current_report_path_;
    logError("VaRPFEAuditReporter: bond report " + path + " failed: " + failure);
    // A report that failed still gets its error section when its file is open; the path then names
    // that file. When nothing reached the path, it names no report, so that a caller never opens a
    // previous run's file as this one's.
    bool errorSectionWritten = false;
    try {
        // The stream is closed if beginReport failed before opening it, and then there is no file
        // to take the error section.
        if (stream_.is_open()) {
            writeError(failure);
            errorSectionWritten = true;
        }
    } catch (...) {
        // A second failure is only logged, so the first one remains the reason given to the
        // caller.
        logError("VaRPFEAuditReporter: error section not written: " + currentExceptionText());
    }
    // Needed when writeError threw before it reached the close; otherwise the file would stay open
    // until the next report or the destructor.
    if (stream_.is_open()) stream_.close();
    if (!errorSectionWritten) current_report_path_.clear();
    // A failed run always ends in this exception, even when the error section was written, so a
    // normal return means that the report was completed or that reporting is disabled.
    throw std::runtime_error("VaRPFEAuditReporter.generateBondReport: the report " + path + " was not written (" +
                             failure + ")" + (errorSectionWritten ? "; the file holds the error section only" : ""));
}

} // namespace metrics
} // namespace kez
