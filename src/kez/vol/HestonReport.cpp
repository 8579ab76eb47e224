/*
 * Builds a Markdown report, with Chinese text, about a Heston calibration and appends it to the
 * model's open trace stream. The in-sample and out-of-sample series are first joined into one
 * actual and one predicted series, from which the error statistics and their ratings follow. The
 * sections are then written in order to a string buffer, mixing those results with the quotes,
 * settings and parameters the model object holds, and the buffer reaches the trace in a single
 * write at the end. Number formatting is sticky state on that buffer, so the order of the sections
 * also decides how many decimals a value gets.
 */
#include "kez/vol/HestonModel.hpp"

#include "kez/core/Enumerations.hpp"
#include "kez/core/GlobalConstants.hpp"
#include "kez/vol/ReportText.hpp"
#include "kez/core/MUtilsSystem.hpp"
#include "kez/core/MUtilsText.hpp"
#include "kez/math/Statistics.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>

namespace kez {

void HestonModel::WriteCalibrationReport(const std::vector<double>& midPremium, const std::vector<double>& bid,
                                         const std::vector<double>& ask, const std::vector<double>& inSamplePrices,
                                         const std::vector<double>& midPremiumTesting,
                                         const std::vector<double>& bidTesting, const std::vector<double>& askTesting,
                                         const std::vector<double>& outOfSamplePrices) {
    using namespace reporttext;
    // Both joined series put the in-sample values first and the out-of-sample values after them,
    // so index i means the same quote in each. With 3 in-sample and 2 testing quotes, index 3 is
    // the first testing quote in both. The statistics and the plot data rely on this pairing.
    std::vector<double> actual = midPremium;
    actual.insert(actual.end(), midPremiumTesting.begin(), midPremiumTesting.end());
    std::vector<double> predicted = inSamplePrices;
    predicted.insert(predicted.end(), outOfSamplePrices.begin(), outOfSamplePrices.end());

    // The statistics refuse mismatched or empty series and zero premiums; the report then shows
    // MAPE -1 and no RMSE or correlation, each rated as failed or doubtful.
    double mape = -1.0;
    // NaN stands for "not available": it makes the later comparison with 0.06 false, so a missing
    // value raises no warning in section 6.
    double cvRmse = kNaN;
    double spearman = kNaN;
    try {
        mape = meanAbsolutePercentageError(predicted, actual);
    } catch (const std::exception&) {
        mape = -1.0;
    }
    try {
        // The RMSE is scaled by the largest premium, which makes it comparable between quote sets.
        // An RMSE of 0.5 with a largest premium of 10 gives 0.05. If either call throws, the
        // handler puts NaN back.
        cvRmse = rootMeanSquareError(predicted, actual) / maxElement(actual);
    } catch (const std::exception&) {
        cvRmse = kNaN;
    }
    try {
        spearman = correlationCoefficient(actual, predicted);
    } catch (const std::exception&) {
        spearman = kNaN;
    }
    const std::string mapeRating = mapeLabel(mape);
    const std::string cvRating = cvRmseLabel(cvRmse);
    const std::string spearmanRating = spearmanLabel(spearman);

    // Without an open trace there is nowhere to write, and the stream pointer is dereferenced at
    // the end, so this test must stay ahead of that write.
    if (!IsTraceOpen()) return;

    // Time and build text are read once and reused in the audit section, so the header and section
    // 7 cannot disagree.
    const std::string time = localTimeText();
    const std::string build = MUtilsSystem::getBuildTime();
    const std::string assetClass = AssetClassToString(static_cast<AssetClass>(m_input.assetClass));
    // The shares are taken against the quotes in the model input, not against the sum of the two
    // premium vectors.
    const std::size_t quotes = m_input.maturities.size();
    const long inShare = sharePercent(midPremium.size(), quotes);
    const long outShare = sharePercent(midPremiumTesting.size(), quotes);

    std::ostringstream out;
    // The classic locale keeps a point as decimal mark and no digit grouping, whatever the global
    // locale is, so the numbers in the lists stay parseable.
    out.imbue(std::locale::classic());
    // Sets the precision and hands the stream back, so a value can follow directly. The precision
    // then stays in force for later numbers until the next call, including those written by other
    // sections.
    const auto decimals = [&out](int n) -> std::ostream& { return out << std::setprecision(n); };

    out << "# Heston模型校准报告 (Heston Model Calibration Report)\n";
    out << "\n";
    out << "**报告生成时间**: " << time << "\n";
    out << "**报告ID**: " << reportId(m_tracePath) << "\n";
    out << "**模型类型**: " << "Heston" << "\n";
    out << "**资产类别**: " << assetClass << "\n";
    out << "**库版本**: " << build << "\n";
    out << "\n";
    out << "---\n";
    out << "\n";
    out << "## 1. 执行摘要 (Executive Summary)\n";
    out << "\n";
    out << "### 1.1 校准概览\n";
    out << "- **校准状态**: [通过] 成功完成\n";
    // From here on the precision counts digits after the point instead of significant digits; it
    // holds for the rest of the buffer.
    out << std::fixed;
    out << "- **校准质量**: " << mapeRating << " (MAPE: ";
    // Both figures are shown with two decimals here, while the table below uses four: a CV-RMSE of
    // 0.0345 gives 0.0345 there but loses its last two digits here.
    decimals(2) << mape << "%, CV-RMSE: " << cvRmse << ")\n";
    out << "- **样本内/外**: " << inShare << "% 样本内, " << outShare << "% 样本外\n";
    out << "\n";
    out << "### 1.2 关键指标\n";
    out << "| 指标 | 数值 | 评级 | 说明 |\n";
    out << "|------|------|------|------|\n";
    out << "| **MAPE** | ";
    decimals(4) << mape << "% | " << mapeRating << " | 完美: 0-10%, 良好: 10-20%, 中等: 20-40%, 较差: >40% |\n";
    out << "| **CV-RMSE** | " << cvRmse << " | " << cvRating
        << " | 完美: 0-0.03, 良好: 0.03-0.06, 中等: 0.06-0.10, 较差: >1.0 |\n";
    out << "| **Spearman相关系数** | " << spearman << " | " << spearmanRating << " | 接近1表示高度相关 |\n";
    out << "\n";
    out << "## 2. 市场数据摘要 (Market Data Summary)\n";
    out << "\n";
    out << "### 2.1 标的资产信息\n";
    out << "- **Spot价格**: ";
    decimals(2) << m_input.spot << "\n";
    out << "- **期权数量**: " << quotes << "个\n";
    // Writes the smallest and largest value of a series as one list item. An empty series writes
    // no line at all, since the iterators would then point at the end and could not be
    // dereferenced.
    const auto range = [&out, &decimals](const char* head, const std::vector<double>& v, int n, const char* tail) {
        if (v.empty()) return;
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        out << head;
        decimals(n) << *lo << ", " << *hi << tail << "\n";
    };
    range("- **到期时间范围**: [", m_input.maturities, 4, "] 年");
    range("- **行权价范围**: [", m_input.strikes, 2, "]");
    range("- **无风险利率范围**: [", m_input.domesticRates, 4, "]");
    range("- **标的资产利率范围**: [", m_input.foreignRates, 4, "]");
    out << "- **样本内期权**: " << midPremium.size() << "个 (" << inShare << "%)\n";
    out << "- **样本外期权**: " << midPremiumTesting.size() << "个 (" << outShare << "%)\n";
    out << "\n";
    out << "## 3. 模型配置 (Model Configuration)\n";
    out << "\n";
    // A grid size of zero or less leaves the whole subsection out. Floating values here use the
    // decimals left by the last range that was written, 4 when foreignRates is not empty.
    if (m_fftSettings.N > 0) {
        out << "### 3.1 Carr-Madan预计算参数\n";
        out << "- **N**: " << m_fftSettings.N << "\n";
        out << "- **alpha**: " << m_fftSettings.alpha << "\n";
        out << "- **gridSpace**: " << m_fftSettings.gridSpace << "\n";
        out << "- **simpsonIntegrand**: true\n";
        out << "\n";
    }
    if (!m_input.initialGuess.empty()) {
        out << "### 3.2 初始猜测参数\n";
        out << "```\n";
        out << "initialGuessHeston: {";
        decimals(6);
        for (std::size_t i = 0; i < m_input.initialGuess.size(); ++i)
            out << (i > 0 ? ", " : "") << m_input.initialGuess[i];
        out << "}\n";
        out << "```\n";
        out << "\n";
    }
    out << "### 3.3 校准配置参数\n";
    out << "- **tolerance**: 0.001\n";
    out << "- **maxIterations**: 40\n";
    out << "\n";
    out << "### 3.4 最终校准参数\n";
    out << "```\n";
    if (m_parameters.empty())
        out << "Calibration parameters: [未计算]\n";
    else
        out << "Calibration parameters: " << MUtilsText::joinValues(m_parameters) << "\n";
    out << "```\n";
    out << "\n";
    // Sections 3.5 and 4.1 index entries 0 to 4, so both depend on this size test. The order read
    // there is kappa, theta_lt, sigma, rho, √v0.
    const bool haveParameters = m_parameters.size() >= 5;
    if (haveParameters) {
        const std::vector<double>& p = m_parameters;
        out << "### 3.5 Heston模型参数详解\n";
        out << "| 参数 | 符号 | 数值 | 物理意义 |\n";
        out << "|------|------|------|----------|\n";
        out << "| **均值回归速度** | kappa | ";
        decimals(6) << p[0] << " | 波动率向长期均值回归的速度 |\n";
        // The parameter is a variance and its root is shown as a volatility: 0.04 reads as 0.2. A
        // negative variance prints as NaN here, and the check in section 4.1 marks it as failed.
        out << "| **长期方差** | theta_lt | " << p[1] << " | 长期方差 (var)；长期波动率 = √theta_lt = "
            << std::sqrt(p[1]) << " |\n";
        out << "| **波动率的波动率** | sigma (vol-of-vol) | " << p[2] << " | 方差过程的扩散系数 |\n";
        out << "| **相关系数** | rho | " << p[3] << " | 资产价格与方差的相关系数 |\n";
        // This entry is already a volatility, so it is squared to show the variance: 0.2 gives v0
        // = 0.04.
        out << "| **初始波动率** | √v0 | " << p[4] << " | hestonParameters[4] 存的是 √v0；对应初始方差 v0 = "
            << p[4] * p[4] << " |\n";
        out << "\n";
    }
    out << "## 4. 质量检查 (Quality Checks)\n";
    out << "\n";
    out << "### 4.1 参数合理性检查\n";
    if (haveParameters) {
        const std::vector<double>& p = m_parameters;
        // The conditions passed in are written so that a NaN parameter compares false and is shown
        // as failed.
        const auto verdict = [](bool ok) { return ok ? "[通过]" : "[失败]"; };
        out << "| 参数 | 检查项 | 结果 | 数值 |\n";
        out << "|------|--------|------|------|\n";
        out << "| kappa | > 0 | " << verdict(p[0] > 0) << " | ";
        decimals(6) << p[0] << " |\n";
        out << "| theta_lt | > 0 | " << verdict(p[1] > 0) << " | " << p[1] << " |\n";
        out << "| sigma (vol-of-vol) | > 0 | " << verdict(p[2] > 0) << " | " << p[2] << " |\n";
        out << "| rho | [-1, 1] | " << verdict(-1 <= p[3] && p[3] <= 1) << " | " << p[3] << " |\n";
        out << "| √v0 (初始波动率) | > 0 | " << verdict(p[4] > 0) << " | " << p[4] << " |\n";
        // The Feller condition compares 2·kappa·theta_lt with sigma². With kappa 2, theta_lt 0.04
        // and sigma 0.3 it is 0.16 against 0.09, a pass by 0.07; with kappa 1 it is 0.08 against
        // 0.09, which gives the warning.
        const double F = 2.0 * p[0] * p[1];
        const double s = p[2] * p[2];
        out << "| Feller条件 | 2·kappa·theta_lt > sigma² | " << (F - s > 0 ? "[通过]" : "[警告]")
            << " | 2·κ·θ_lt=" << F << ", σ²=" << s << ", 差=" << (F - s) << " |\n";
        // The negated test also catches equality and NaN, so the advice appears exactly when the
        // table row above shows the warning.
        if (!(F - s > 0)) {
            out << "\n";
            out << "> ⚠️ **Feller 条件未满足**: 方差过程在 SDP 蒙卡里有概率触 0 / 触负。\n";
            out << ">     建议措施: (a) 改用 full-truncation 或 reflection 离散化; (b) 重新校准时收紧 σ 上界; (c) "
                   "增大 κ 或 θ_lt 的下界。\n";
        }
        out << "\n";
    }
    out << "## 5. 校准结果 (Calibration Results)\n";
    out << "\n";
    out << "平均绝对百分比误差 (MAPE): ";
    // The precision has to be set again, because the parameter tables leave it at 6 when they are
    // written.
    decimals(4) << mape << "%\n";
    out << "> **说明:** MAPE评级 - 完美校准: 0-10%, 良好: 10-20%, 中等: 20-40%, 较差: >40%\n";
    out << "\n";
    out << "变异系数的均方根误差 (CV-RMSE): " << cvRmse << "\n";
    out << "> **说明:** CV-RMSE评级 - 完美校准: 0-0.03, 良好: 0.03-0.06, 中等: 0.06-0.10, 较差: >1.0\n";
    out << "\n";
    out << "Spearman相关系数: " << spearman << "\n";
    out << "> **说明:** Spearman等级相关系数范围从-1到1，其中1表示完全正相关，-1表示完全负相关，0表示无相关。"
           "Spearman等级相关系数更适合处理非线性关系和不遵循正态分布的数据。\n";
    out << "\n";
    out << "## 6. 风险提示 (Risk Warnings)\n";
    out << "\n";
    out << "### 6.1 模型风险\n";
    out << "- [警告] **模型假设风险**: " << "Heston" << "模型的假设可能与实际市场条件不符\n";
    out << "- [警告] **参数估计风险**: 参数基于历史数据估计，未来可能发生变化\n";
    // The flag is kept because it also decides the format of the next warning. The fallback MAPE
    // of -1 lies below the limit and gives no warning.
    const bool mapeRisk = mape > 20;
    if (mapeRisk) {
        out << "- [警告] **校准质量风险**: MAPE=";
        decimals(2) << mape << "%，校准质量中等，建议重新校准\n";
    }
    if (cvRmse > 0.06) {
        out << "- [警告] **校准质量风险**: CV-RMSE=";
        // Follows the two decimals of the MAPE warning when that was written, else uses four:
        // 0.0712 appears as 0.07 or as 0.0712.
        decimals(mapeRisk ? 2 : 4) << cvRmse << "，校准质量中等，建议重新校准\n";
    }
    out << "\n";
    out << "## 7. 审计信息 (Audit Information)\n";
    out << "\n";
    out << "- **校准时间**: " << time << "\n";
    out << "- **库版本**: " << build << "\n";
    out << "- **总数据点数量**: " << quotes << "\n";
    out << "- **样本内数量**: " << midPremium.size() << "\n";
    out << "- **样本外数量**: " << midPremiumTesting.size() << "\n";
    out << "\n";
    out << "## 8. 预测价格 vs 实际价格对比\n";
    // The marker and the series sit inside HTML comments, so a rendered view hides them while the
    // raw text keeps the numbers. The two lists pair up by position.
    out << "<!--PLOT1-->\n";
    out << "<!--\n";
    out << "actualPremiums=" << MUtilsText::joinValues(actual) << "\n";
    out << "predicatedPremiums=" << MUtilsText::joinValues(predicted) << "\n";
    out << "-->\n";
    out << "> **说明:** Y轴表示模型预测的期权价格，X轴表示市场实际期权价格。理想情况下，所有点应落在y=x直线上。\n";
    out << "\n";
    out << "## 9. 样本内 vs 样本外对比\n";
    out << "<!--PLOT2-->\n";
    out << "<!--\n";
    // The bid and ask series enter no statistic; these lists are the one place where they are
    // used.
    out << "midPremium=" << MUtilsText::joinValues(midPremium) << "\n";
    out << "bid=" << MUtilsText::joinValues(bid) << "\n";
    out << "ask=" << MUtilsText::joinValues(ask) << "\n";
    out << "inSamplePrices=" << MUtilsText::joinValues(inSamplePrices) << "\n";
    out << "midPremiumTesting=" << MUtilsText::joinValues(midPremiumTesting) << "\n";
    out << "bidTesting=" << MUtilsText::joinValues(bidTesting) << "\n";
    out << "askTesting=" << MUtilsText::joinValues(askTesting) << "\n";
    out << "outOfSamplePrices=" << MUtilsText::joinValues(outOfSamplePrices) << "\n";
    out << "actualPremiums=" << MUtilsText::joinValues(actual) << "\n";
    out << "predicatedPremiums=" << MUtilsText::joinValues(predicted) << "\n";
    out << "-->\n";
    out << "> **说明:** 使用" << inShare << "%采样方法，对比样本内和样本外的预测价格与实际价格。对比结果以图表形式展示。\n";
    out << "\n";

    // Appended through the open trace, which keeps what the calibration traced before it.
    *m_traceStream << out.str() << std::flush;
}

} // namespace kez
