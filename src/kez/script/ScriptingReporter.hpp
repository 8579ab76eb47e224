/*
 * Holds the inputs, sample storage, results and text sections of one script run until they are
 * written out as a report. begin takes in the run's description, sampleBlock and buffer give
 * access to the sample data, and setResults takes the averages. The sections are kept by key in
 * m_sections, the same map form that fillTemplate takes. A derived class can replace the virtual
 * members, among them the ones that allocate and hand out the buffers.
 */
#pragma once

#include "kez/script/ReportWriter.hpp"
#include "kez/time/Date.hpp"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {

class ScriptProduct;

// Collects the samples of one script Monte Carlo run and writes its Markdown report by filling
// the template "scripting_report_template.md" of the working directory, or the built-in one.
class ScriptingReporter {
public:
    ScriptingReporter() = default;
    // Copying is off because hostData is backed by this object's own vectors; a copy could end up
    // with a block that refers to the vectors of its source.
    ScriptingReporter(const ScriptingReporter&) = delete;
    ScriptingReporter& operator=(const ScriptingReporter&) = delete;
    virtual ~ScriptingReporter();

    virtual void begin(std::int32_t modelType, const Date& today, double spot, double volatility, double rate1,
                       double rate2, std::uint32_t pathCount, const ScriptProduct& product,
                       const std::map<Date, std::string>& events, const std::vector<std::string>& variableNames,
                       const std::string& fileName, const std::string& directory);
    virtual double* buffer(int kind) const;
    virtual ReportData& sampleBlock() { return hostData; }
    // Goes through the virtual buffer, so a derived class's override answers here as well.
    double* hostBuffer(int kind) const { return buffer(kind); }

    void setResults(const std::vector<std::string>& names, const std::vector<double>& averages);
    void writeReport();
    void setEndTime();

    bool active() const { return m_active; }
    const std::string& outputPath() const { return m_outputPath; }
    const std::map<std::string, std::string>& sections() const { return m_sections; }
    const ReportData& data() const { return hostData; }

    static std::string formatDate(std::int32_t serial);
    static std::string formatTimestamp(std::int64_t ticks);
    static std::string greekUnit(const std::string& greek);
    static std::string greekBumpSize(const std::string& greek);
    static std::string greekDescription(const std::string& greek);
    // Copies template to outputPath, replacing each "%placeholder% <key>" line by its section.
    static void fillTemplate(const std::map<std::string, std::string>& sections, const std::string& templatePath,
                             const std::string& outputPath);

protected:
    virtual void allocateBuffers();
    // emplace keeps an existing entry: storing "a" and then "b" under one key leaves "a". A
    // section therefore has to be complete when it is first stored.
    void store(const std::string& key, const std::string& text) { m_sections.emplace(key, text); }

    ReportData hostData;

private:
    std::string m_fileName, m_directory, m_outputPath;
    std::vector<std::string> m_eventDateTexts, m_variableNames;
    bool m_active = false;
    std::map<std::string, std::string> m_sections;
    std::int32_t m_pricePathDays = 0;
    std::int64_t m_startTime = 0, m_endTime = 0, m_marketDataTime = 0;
    std::string m_buildTime, m_compilerVersion;
    bool m_hasNaN = false, m_hasInf = false;
    std::int32_t m_modelType = 0, m_today = 0;
    double m_spot = 0, m_volatility = 0, m_rate1 = 0, m_rate2 = 0;
    std::uint32_t m_pathCount = 0;
    std::vector<double> m_results;
    std::vector<double> m_paths, m_eventSpots, m_variables; // the storage behind hostData
};

} // namespace kez
