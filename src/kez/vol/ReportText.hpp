#pragma once
// Texts and figures shared by the calibration reports of the Heston and local-volatility models.
#include <cstddef>
#include <string>
#include <vector>

namespace kez {
namespace reporttext {

// Ratings of the fit statistics as the reports print them.
std::string mapeLabel(double mape);
std::string cvRmseLabel(double value);
std::string spearmanLabel(double value);
// The largest value, NaN for none.
double maxElement(const std::vector<double>& values);
// The share of the input's quotes that a series holds, in whole percent.
long sharePercent(std::size_t part, std::size_t whole);
// The local time, "YYYY-MM-DD hh:mm:ss".
std::string localTimeText();
// The file name of a report path without folder and extension.
std::string reportId(const std::string& path);

} // namespace reporttext
} // namespace kez
