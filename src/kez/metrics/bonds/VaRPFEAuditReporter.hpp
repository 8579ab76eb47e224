#pragma once

#include "kez/core/MUtilsSystem.hpp"
#include "kez/metrics/risk/RiskCalculatorConfigs.hpp"
#include "kez/time/Date.hpp"
#include "kez/time/Period.hpp"

#include <cstdint>
#include <fstream>
#include <map>
#include <string>

namespace kez {
namespace metrics {

class BondAdapter;
class BondPFECalculator;
class BondVaRCalculator;
class RateInstrument;

// What one audit report states about one position.
struct AuditReportData {
    std::string instrument_id;
    std::string trade_id;
    std::string product_type;
    Date valuation_date;
    double pv = 0.0;
    std::string currency; // empty when the valuation gave no PV record
    std::map<Period, double> var_profile;
    std::map<Period, double> es_profile;
    std::map<Period, double> pfe_profile;
    BondVaRConfig var_config;
    BondPFEConfig pfe_config;
};

// A Markdown (UTF-8) audit trail of one bond position's VaR, ES and PFE run: the settings, the
// inputs, the results per horizon, plausibility checks and the audit facts, in Chinese with English
// section titles. Each report is its own file under the output directory, named from the local time
// to the second; a name already taken gets "_2", "_3", ... before ".md", so reports of the same
// second never overwrite each other. Every error is logged through the process logger (and, once the
// file is open, written at its end); a report that was not written is an error of the call. One report at a
// time per reporter. A report name or product type that could leave the folder ('/', '\\', '..',
// control characters, a drive prefix) is refused with std::invalid_argument naming the argument, and every file is written beside its final name and
// renamed over it, so a link planted under that name is replaced, never written through.
class VaRPFEAuditReporter {
public:
    // The directory is created (with its parents) when the first report is written.
    explicit VaRPFEAuditReporter(const std::string& outputDirectory = std::string("reports"), bool enabled = true);
    ~VaRPFEAuditReporter();
    VaRPFEAuditReporter(const VaRPFEAuditReporter&) = delete;
    VaRPFEAuditReporter& operator=(const VaRPFEAuditReporter&) = delete;

    void setEnabled(bool on) { enabled_ = on; }
    bool isEnabled() const { return enabled_; }
    void setOutputDirectory(const std::string& directory) { output_directory_ = directory; }
    const std::string& getOutputDirectory() const { return output_directory_; }
    // The file of the last report begun (empty before the first, and after a report that reached no
    // file).
    const std::string& getCurrentReportPath() const { return current_report_path_; }

    // Recomputes the VaR, ES and PFE profiles of the position and writes one report; an empty name
    // names the file from the time stamp. Does nothing while the switch is off. A name that is no plain
    // file-name part throws std::invalid_argument naming the argument (switch on or off); nothing is
    // written. A report that cannot be written (its folder, its file, a full disk, a failed figure)
    // throws std::runtime_error naming the path, after logging; the current report path is then empty
    // unless the file holds the report's error section.
    void generateBondReport(const BondAdapter& adapter, const BondVaRCalculator& varCalculator,
                            const BondPFECalculator& pfeCalculator, const Date& valuationDate,
                            const std::string& reportName = std::string());

    // The steps of a report, each a no-op while no report file is open.
    // Opens the report file; throws std::runtime_error naming the directory or the file on failure, and
    // std::invalid_argument for a name that is no plain file-name part.
    void beginReport(const std::string& reportName, const std::string& productType);
    void writeHeader(const std::string& reportType, const std::string& reportName);
    void writeConfiguration(const BondVaRConfig& var, const BondPFEConfig& pfe);
    void writeInputSummary(const RateInstrument& adapter, const Date& valuationDate);
    void writeResults(const AuditReportData& data);
    void writeQualityChecks(const AuditReportData& data);
    void writeAuditInfo(std::int32_t simulationCount, std::int32_t assetCount);
    // Ends the report with its error section (when open) and closes it.
    void writeError(const std::string& message);
    void endReport();
    bool isReportOpen() const { return stream_.is_open(); }

    // Directory and "<name or local %Y%m%d%H%M%S>_VaRPFE[_<type>].md" joined by a separator, with
    // "_2", "_3", ... before the extension while that file exists. Throws std::invalid_argument naming
    // the argument for a name or type that is no plain file-name part.
    std::string buildReportPath(const std::string& reportName, const std::string& productType) const;
    static std::string rateModelName(std::int32_t model);

private:
    std::string output_directory_;
    bool enabled_ = true;
    ReplacingFile stream_;
    std::string current_report_path_;
};

} // namespace metrics
} // namespace kez
