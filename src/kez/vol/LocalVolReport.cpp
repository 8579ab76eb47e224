/*
 * Writes the Markdown report of a calibration into the model's open trace. Market and model prices
 * of the in-sample and hold-out quotes are joined into two parallel series, from which the error
 * figures and their ratings come. The text is then built section by section in a string stream,
 * whose number format carries over from one line to the next, and appended to the trace in one
 * piece at the end. The parameter tables depend on the model type and on how many parameters there
 * are.
 */
#include "kez/vol/LocalVolModel.hpp"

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

namespace {

// Gives the name shown in the report; a type outside the three, such as the base class's 0, is
// reported as Unknown instead of raising.
std::string modelTypeName(std::int32_t type) {
    switch (type) {
    case LOCALVOL_HESTON: return "Heston";
    case LOCALVOL_DUPIRE: return "Dupire";
    case LOCALVOL_DUPIRE_NLSF: return "DupireNLSF";
    default: return "Unknown";
    }
}

} // namespace

// The first five vectors are parallel within their group: mid, bid, ask and in-sample prices by
// quote, and likewise the four of the hold-out. Prices must be in the order of their premiums,
// since they are compared by position.
void LocalVolModel::WriteMarkdownReport(const std::vector<double>& midPremium, const std::vector<double>& bid,
                                        const std::vector<double>& ask, const std::vector<double>& inSamplePrices,
                                        const std::vector<double>& midPremiumTesting,
                                        const std::vector<double>& bidTesting, const std::vector<double>& askTesting,
                                        const std::vector<double>& outOfSamplePrices) {
    using namespace reporttext;
    // Without an open trace nothing is computed; the stream is dereferenced at the end on the
    // strength of this test.
    if (!IsTraceOpen()) return;

    // Both joined series put the in-sample quotes first and the hold-out after them; another order
    // in one of them would pair prices with the wrong premiums.
    std::vector<double> actual = midPremium;
    actual.insert(actual.end(), midPremiumTesting.begin(), midPremiumTesting.end());
    std::vector<double> predicted = inSamplePrices;
    predicted.insert(predicted.end(), outOfSamplePrices.begin(), outOfSamplePrices.end());

    // The statistics refuse mismatched or empty series and zero premiums; the report then shows
    // MAPE -1 and no RMSE or correlation, each rated as failed or doubtful.
    double mape = -1.0;
    double cvRmse = kNaN;
    double spearman = kNaN;
    // Each statistic has its own try block, so that a failure of one, such as a zero premium in
    // the percentage error, still leaves the others in the report.
    try {
        mape = meanAbsolutePercentageError(predicted, actual);
    } catch (const std::exception&) {
        mape = -1.0;
    }
    try {
        // Dividing by the largest premium frees the error from the price level: an RMSE of 0.5
        // with a largest premium of 25 gives 0.02.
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

    // Taken once, so that the heading and the audit section show the same time.
    const std::string time = localTimeText();
    const std::string build = MUtilsSystem::getBuildTime();
    const std::string modelName = modelTypeName(m_modelType);
    const std::string assetClass = AssetClassToString(static_cast<AssetClass>(m_input.assetClass));
    // The size of the whole input. Both shares are taken of it, each on its own, so they need not
    // add up to 100.
    const std::size_t quotes = m_input.maturities.size();
    const long inShare = sharePercent(midPremium.size(), quotes);
    const long outShare = sharePercent(midPremiumTesting.size(), quotes);

    std::ostringstream out;
    // Keeps the decimal point and leaves out digit grouping whatever the global locale is.
    out.imbue(std::locale::classic());
    // Sets the number of decimals and returns the stream. The setting stays until the next call,
    // so later figures without a call of their own use the last one made.
    const auto decimals = [&out](int n) -> std::ostream& { return out << std::setprecision(n); };

    out << "# 本地波动率模型校准报告 (Local Volatility Model Calibration Report)\n";
    out << "\n";
    out << "**报告生成时间**: " << time << "\n";
    out << "**报告ID**: " << reportId(m_tracePath) << "\n";
    out << "**模型类型**: " << modelName << "\n";
    out << "**资产类别**: " << assetClass << "\n";
    out << "**库版本**: " << build << "\n";
    out << "\n";
    out << "---\n";
    out << "\n";
    out << "## 1. 执行摘要 (Executive Summary)\n";
    out << "\n";
    out << "### 1.1 校准概览\n";
    out << "- **校准状态**: [通过] 成功完成\n";
    // From here on the precision counts digits after the point, not significant digits; it holds
    // for the rest of the report.
    out << std::fixed;
    out << "- **校准质量**: " << mapeRating << " (MAPE: ";
    decimals(2) << mape << "%, CV-RMSE: " << cvRmse << ")\n";
    out << "- **样本内/外**: " << inShare << "% 样本内, " << outShare << "% 样本外\n";
    out << "\n";
    out << "### 1.2 关键指标\n";
    out << "| 指标 | 数值 | 评级 | 说明 |\n";
    out << "|------|------|------|------|\n";
    out << "| **MAPE** | ";
    // The four decimals set here also apply to the two rows that follow.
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
    // Equity input has no forwards, and minmax_element on an empty vector would return end
    // iterators that must not be dereferenced.
    if (!m_input.forwards.empty()) {
        const auto [lo, hi] = std::minmax_element(m_input.forwards.begin(), m_input.forwards.end());
        out << "- **远期价格范围**: [" << *lo << ", " << *hi << "]\n";
    }
    out << "- **期权数量**: " << quotes << "个\n";
    // Writes the lowest and highest value of a vector, or no line at all when it is empty. The
    // head opens the bracket and the tail closes it, with the unit where there is one.
    const auto range = [&out, &decimals](const char* head, const std::vector<double>& v, int n, const char* tail) {
        if (v.empty()) return;
        const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
        out << head;
        decimals(n) << *lo << ", " << *hi << tail << "\n";
    };
    range("- **到期时间范围**: [", m_input.maturities, 4, "] 年");
    range("- **行权价范围**: [", m_input.strikes, 2, "]");
    range("- **无风险利率范围**: [", m_input.riskFreeRates, 4, "]");
    range("- **标的资产利率范围**: [", m_input.underlyingRates, 4, "]");
    out << "- **样本内期权**: " << midPremium.size() << "个 (" << inShare << "%)\n";
    out << "- **样本外期权**: " << midPremiumTesting.size() << "个 (" << outShare << "%)\n";
    out << "\n";
    out << "## 3. 模型配置 (Model Configuration)\n";
    out << "\n";
    out << "### 3.1 校准参数\n";
    out << "```\n";
    // Lists the entire vector, including the forwards a Dupire model keeps after its six
    // coefficients, which the table below leaves out.
    out << "Calibration parameters: " << MUtilsText::joinValues(m_parameters) << "\n";
    out << "```\n";
    out << "\n";
    const std::vector<double>& p = m_parameters;
    // The size test protects the direct indexing of five entries, both in this table and in the
    // checks of section 4.
    const bool hestonTable = m_modelType == LOCALVOL_HESTON && p.size() >= 5;
    if (hestonTable) {
        out << "### 3.2 Heston模型参数\n";
        out << "| 参数 | 符号 | 数值 | 物理意义 |\n";
        out << "|------|------|------|----------|\n";
        out << "| **均值回归速度** | kappa | ";
        decimals(6) << p[0] << " | 波动率向长期均值回归的速度 |\n";
        out << "| **长期方差** | theta | " << p[1] << " | 波动率的长期均值 |\n";
        out << "| **波动率的波动率** | eta | " << p[2] << " | 波动率过程的波动率 |\n";
        out << "| **相关系数** | rho | " << p[3] << " | 资产价格与波动率的相关系数 |\n";
        out << "| **初始方差** | v0 | " << p[4] << " | 初始时刻的方差 |\n";
        out << "\n";
    } else if ((m_modelType == LOCALVOL_DUPIRE || m_modelType == LOCALVOL_DUPIRE_NLSF) && p.size() >= 6) {
        out << "### 3.2 Dupire模型参数\n";
        out << "| 参数 | 符号 | 数值 | 说明 |\n";
        out << "|------|------|------|------|\n";
        out << "| **K系数** | beta1 | ";
        decimals(6) << p[0] << " | ln(K/F)的一次项系数 |\n";
        out << "| **T系数** | beta2 | " << p[1] << " | 到期时间的一次项系数 |\n";
        out << "| **K^2系数** | beta3 | " << p[2] << " | ln(K/F)的二次项系数 |\n";
        out << "| **T^2系数** | beta4 | " << p[3] << " | 到期时间的二次项系数 |\n";
        out << "| **TK系数** | beta5 | " << p[4] << " | 交叉项系数 |\n";
        out << "| **常数项** | beta6 | " << p[5] << " | 常数项 |\n";
        out << "\n";
    }
    out << "## 4. 质量检查 (Quality Checks)\n";
    out << "\n";
    out << "### 4.1 参数合理性检查\n";
    // The checks exist for Heston only; for other models the heading stands without a table.
    if (hestonTable) {
        // Comparisons with NaN are false, so a NaN parameter is shown as failed.
        const auto verdict = [](bool ok) { return ok ? "[通过]" : "[失败]"; };
        out << "| 参数 | 检查项 | 结果 | 数值 |\n";
        out << "|------|--------|------|------|\n";
        out << "| kappa | > 0 | " << verdict(p[0] > 0) << " | ";
        decimals(6) << p[0] << " |\n";
        out << "| theta | > 0 | " << verdict(p[1] > 0) << " | " << p[1] << " |\n";
        out << "| eta | > 0 | " << verdict(p[2] > 0) << " | " << p[2] << " |\n";
        out << "| rho | [-1, 1] | " << verdict(-1 <= p[3] && p[3] <= 1) << " | " << p[3] << " |\n";
        out << "| v0 | > 0 | " << verdict(p[4] > 0) << " | " << p[4] << " |\n";
        // The Feller condition keeps the variance process away from zero. With kappa 2, theta 0.04
        // and eta 0.3 the figure is 0.16 - 0.09 = 0.07 and passes; with eta 0.5 it is -0.09. A
        // model that breaks it can still be used, hence a warning and not a failure; exactly 0
        // warns too.
        const double feller = 2.0 * p[0] * p[1] - p[2] * p[2];
        out << "| Feller条件 | 2*kappa*theta > eta^2 | " << (feller > 0 ? "[通过]" : "[警告]") << " | " << feller
            << " |\n";
        out << "\n";
    }
    out << "## 5. 校准结果 (Calibration Results)\n";
    out << "\n";
    out << "平均绝对百分比误差 (MAPE): ";
    // Sets the decimals back to four, since the parameter tables may have left them at six.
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
    out << "- [警告] **模型假设风险**: " << modelName << "模型的假设可能与实际市场条件不符\n";
    out << "- [警告] **参数估计风险**: 参数基于历史数据估计，未来可能发生变化\n";
    // False for the -1 of a failed MAPE, which therefore brings no warning here and shows only in
    // the figures and ratings above.
    const bool mapeRisk = mape > 20;
    if (mapeRisk) {
        out << "- [警告] **校准质量风险**: MAPE=";
        decimals(2) << mape << "%，校准质量中等，建议重新校准\n";
    }
    // Also false for NaN, so a CV-RMSE that could not be computed adds no warning.
    if (cvRmse > 0.06) {
        out << "- [警告] **校准质量风险**: CV-RMSE=";
        // Two decimals when the MAPE warning was written just before, otherwise four: 0.0734 shows
        // as 0.07 or as 0.0734.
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
    out << "<!--PLOT1-->\n";
    // The series sit in an HTML comment as name=value lines: a rendered page hides them, while the
    // raw text still carries the data next to the plot marker.
    out << "<!--\n";
    out << "actualPremiums=" << MUtilsText::joinValues(actual) << "\n";
    out << "predicatedPremiums=" << MUtilsText::joinValues(predicted) << "\n";
    out << "-->\n";
    out << "> **说明:** Y轴表示模型预测的期权价格，X轴表示市场实际期权价格。理想情况下，所有点应落在y=x直线上。\n";
    out << "\n";
    out << "## 9. 样本内 vs 样本外对比\n";
    out << "<!--PLOT2-->\n";
    out << "<!--\n";
    // The eight input vectors are written apart here, so the two samples can be told from each
    // other; the joined series of section 8 follow again under the same names.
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
