/*
 * Turns fit statistics into fixed rating labels and supplies the figures, time stamp and
 * identifier that go with them in a report. The functions keep no state and do not call each
 * other.
 */
#include "kez/vol/ReportText.hpp"

#include "kez/core/GlobalConstants.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace kez {
namespace reporttext {

std::string mapeLabel(double mape) {
    // A MAPE that could not be computed (-1) is no perfect fit.
    if (mape < 0.0 || std::isnan(mape)) return "[失败] 较差";
    if (mape < 10.0) return "[通过] 优秀";
    if (mape < 20.0) return "[通过] 良好";
    if (mape < 40.0) return "[警告] 中等";
    return "[失败] 较差";
}

// Bounds are exclusive, so 0.03 already gets the second rating; a NaN fails each comparison and
// ends at the last one.
std::string cvRmseLabel(double value) {
    if (value < 0.03) return "[通过] 优秀";
    if (value < 0.06) return "[通过] 良好";
    if (value < 0.1) return "[警告] 中等";
    return "[失败] 较差";
}

std::string spearmanLabel(double value) { return value > 0.95 ? "[通过] 优秀" : "[警告] 需关注"; }

double maxElement(const std::vector<double>& values) {
    if (values.empty()) return kNaN;
    return *std::max_element(values.begin(), values.end());
}

long sharePercent(std::size_t part, std::size_t whole) {
    if (whole == 0) return 0;
    // Halves round away from zero: 1 of 8 is 12.5 and gives 13.
    return std::lround(100.0 * static_cast<double>(part) / static_cast<double>(whole));
}

std::string localTimeText() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own struct, not the shared one localtime uses.
    localtime_r(&now, &local);
    char buffer[32] = {};
    const std::size_t n = std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(buffer, n);
}

std::string reportId(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = name.find_last_of('.');
    // Cuts the last extension only: "out/a.b.txt" gives "a.b".
    if (dot != std::string::npos) name = name.substr(0, dot);
    return name;
}


} // namespace reporttext
} // namespace kez
