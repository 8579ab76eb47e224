/*
 * Renders the outcome of one historical-simulation VaR run as Markdown, JSON, CSV and HTML files
 * that share one directory and report id. generateReport drives the run: it makes the directory,
 * computes the per-trade breakdown once if asked, then calls the enabled writers in turn. Each
 * writer builds its whole text in memory and hands it to writeFile at the end, so an exception
 * while composing leaves that file untouched. The scenario data, results and configuration are
 * read and not changed; the options taken at construction supply the paths, titles and switches.
 * Levels and horizons are looked up by their text, so the spelling of a key matters.
 */
#include "kez/metrics/risk/HistoricalVaRReportWriter.hpp"
#include "kez/metrics/framework/MetricBuilders.hpp"

#include "kez/core/MUtilsSystem.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace kez {
namespace metrics {

namespace {

namespace historicalVaRReportFs = std::filesystem;

// std::stod's behaviour with its texts, whatever the standard library prints.
double historicalVaRReportStod(const std::string& text) {
    // Parsing stops at the first character that does not belong to a number and ignores the rest,
    // so "0.95x" gives 0.95. Text with no leading number leaves end at begin, which is the failure
    // case.
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success. Without this reset an
    // ERANGE left by an earlier call would make the text "inf" look like an overflow.
    errno = 0;
    const double v = std::strtod(begin, &end);
    if (end == begin) throw std::invalid_argument("invalid stod argument");
    // Overflow throws, while a result too small for a double, which may also set ERANGE, is
    // returned as it is.
    if (errno == ERANGE && (v == HUGE_VAL || v == -HUGE_VAL)) throw std::out_of_range("stod argument out of range");
    return v;
}

// p times 100, rounded to 1e-9 first so that 0.57 (56.99999999999999) reads 57, then truncated.
bool historicalVaRReportPercent(double p, long& out) {
    // The truncation drops a fractional percent: 0.975 gives 97.5 and then 97.
    const double x = std::round(p * 100.0 * 1e9) / 1e9;
    // The bound keeps the cast defined where long has 32 bits. On false, out is not written, so a
    // caller must test the result before reading it.
    if (!std::isfinite(x) || std::abs(x) >= 2147483648.0) return false;
    out = static_cast<long>(std::trunc(x));
    return true;
}

// Default stream formatting keeps six significant digits and drops trailing zeros: 0.95 gives
// "0.95" and 0.9999999 gives "1". writeHtmlReport uses this text as the key into var_by_level, so
// a change of format here would make it miss its levels.
std::string historicalVaRReportDefault(double v) {
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << v;
    return s.str();
}

// The returned text already has its surrounding quotes, so callers add none. Bytes that are not
// valid UTF-8 become the replacement character; the default handler of dump would throw on them
// and lose the whole summary.
std::string historicalVaRReportJsonString(const std::string& text) {
    return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Quotes a field only if it holds a comma, a quote or a line break, and doubles the quotes inside:
// a"b becomes "a""b". Other text passes unchanged, leading and trailing spaces included.
std::string historicalVaRReportCsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// A Markdown table cell: a bar would end the cell, a line break the row.
std::string historicalVaRReportMdCell(const std::string& text) {
    // Each line-break character becomes one space, so a CR LF pair leaves two.
    std::string out;
    for (char c : text) {
        if (c == '|') out += "\\|";
        else if (c == '\n' || c == '\r') out += ' ';
        else out += c;
    }
    return out;
}

// A missing level and a missing horizon both read as 0.0, so in the reports an absent ES looks the
// same as an ES of zero.
double historicalVaRReportLookup(const HistoricalVaRLevelMap& map, const std::string& level, const std::string& h) {
    auto l = map.find(level);
    if (l == map.end()) return 0.0;
    auto v = l->second.find(h);
    return v == l->second.end() ? 0.0 : v->second;
}

// Shortens by magnitude, sign ignored: 2500000 reads "2.5M", 30000 reads 3 with the ten-thousands
// suffix, and 9999 is printed whole. snprintf cuts at the buffer size, so a huge value is
// shortened instead of overrunning buf.
std::string historicalVaRReportAxisLabel(double v) {
    char buf[64];
    if (std::abs(v) >= 1e6) std::snprintf(buf, sizeof buf, "%.1fM", v / 1e6);
    else if (std::abs(v) >= 1e4) std::snprintf(buf, sizeof buf, "%.0f\xe4\xb8\x87", v / 1e4);
    else std::snprintf(buf, sizeof buf, "%.0f", v);
    return buf;
}

// Indexed by marker position modulo 4 in both charts, so a given VaR line has the same colour in
// each and the fifth marker reuses the first colour. The modulus is written out at the uses and
// must follow the length of this array.
const char* const kHistoricalVaRReportMarkerPalette[] = {"#f59e0b", "#dc2626", "#7c3aed", "#059669"};
// Indexed by a running card counter modulo 6; the modulus in writeHtmlReport must follow the
// length of this array.
const char* const kHistoricalVaRReportCardPalette[] = {"#3b82f6", "#ef4444", "#8b5cf6",
                                                       "#10b981", "#f59e0b", "#06b6d4"};

// Removes NaN because it breaks the ordering that std::sort and minmax_element rely on. Infinities
// stay in, and the renderers reject them through their test for a finite range.
std::vector<double> historicalVaRReportFinite(const std::vector<double>& losses) {
    std::vector<double> out;
    out.reserve(losses.size());
    for (double l : losses)
        if (!std::isnan(l)) out.push_back(l);
    return out;
}

// Leaves the svg element open: historicalVaRReportAxes has to come last, as it writes the closing
// tag. The viewBox fixes the drawing units while the width of 100% lets the picture scale with its
// column.
std::string historicalVaRReportSvgOpen(int w, int h) {
    std::ostringstream s;
    s << "<svg viewBox=\"0 0 " << w << " " << h
      << "\" xmlns=\"http://www.w3.org/2000/svg\" style=\"width:100%;background:#fff;border-radius:6px\">";
    return s.str();
}

// Draws the two axis lines over what came before and closes the element. The margins are 52 left,
// 12 right, 18 top and 32 bottom, and the renderers derive their plot area from the same figures
// (w - 64 by h - 50), so they must change together. A 560 by 200 chart has a plot of 496 by 150
// with its base at y = 168.
std::string historicalVaRReportAxes(int w, int h) {
    std::ostringstream s;
    s << "<line x1=\"52\" y1=\"18\" x2=\"52\" y2=\"" << h - 32 << "\" stroke=\"#374151\" stroke-width=\"1.5\"/>"
      << "<line x1=\"52\" y1=\"" << h - 32 << "\" x2=\"" << w - 12 << "\" y2=\"" << h - 32
      << "\" stroke=\"#374151\" stroke-width=\"1.5\"/></svg>";
    return s.str();
}

} // namespace

// Revalues nothing: each trade's losses are its base value minus its scenario values, and VaR and
// ES are read from them per level. Every level is validated and computed, but a row has fields for
// 95% and 99% only, so other levels leave no trace in it.
std::vector<TradeVaRBreakdown> computeTradeVaRBreakdown(const HistoricalScenarioPnL& pnl,
                                                        const std::vector<double>& confidenceLevels) {
    std::vector<TradeVaRBreakdown> out;
    out.reserve(pnl.trade_scenario_pvs.size());
    // Declared outside the loop so that its storage is reused from trade to trade.
    std::vector<double> losses;
    for (const auto& entry : pnl.trade_scenario_pvs) {
        // A trade without scenarios gets no row. Letting it through would make n - 1 wrap around
        // below and index an empty vector.
        if (entry.second.empty()) continue;
        TradeVaRBreakdown row;
        row.trade_id = entry.first;
        auto b = pnl.base_trade_values.find(entry.first);
        // A trade with no base value is measured from 0, which makes its losses the negated
        // scenario values.
        row.base_pv = b == pnl.base_trade_values.end() ? 0.0 : b->second;
        losses.clear();
        for (std::size_t i = 0; i < entry.second.size(); ++i) {
            losses.push_back(row.base_pv - entry.second[i]);
            // NaN has no place in an ordering, so the selection below would give an arbitrary
            // figure. The error names the trade and scenario instead; subtracting equal infinities
            // also ends here.
            if (std::isnan(losses.back()))
                throw std::invalid_argument("computeTradeVaRBreakdown: NaN loss of trade " + entry.first +
                                            " in scenario " + std::to_string(i));
        }
        const std::size_t n = losses.size();
        for (double p : confidenceLevels) {
            // The returned level is not used; the call is there for its exception. A level in (0,
            // 1] keeps the position x between 0 and n - 1.
            checkedConfidence(p, p, "computeTradeVaRBreakdown: confidence");
            // Two order statistics and one tail pass: a selection, not a sort, per level.
            const double x = static_cast<double>(n - 1) * p;
            // For 250 losses at 0.99, x = 249 * 0.99 = 246.51, so k = 246 and f = 0.51, and the
            // VaR is 0.49 of losses[246] plus 0.51 of losses[247] in ascending order. The min
            // keeps k a valid index.
            const std::size_t k = std::min(static_cast<std::size_t>(x), n - 1);
            const double f = x - static_cast<double>(k);
            // Afterwards position k holds its order statistic, with nothing larger before it and
            // nothing smaller after it. That is why the next order statistic is simply the minimum
            // of the rest. The vector stays reordered for the next level, which selects afresh and
            // does not depend on the order.
            std::nth_element(losses.begin(), losses.begin() + static_cast<std::ptrdiff_t>(k), losses.end());
            const double lk = losses[k];
            // At level 1, or with a single loss, k is the last index and there is no upper
            // neighbour; lk then stands in for it and the result is the largest loss.
            const double lk1 = k + 1 < n ? *std::min_element(losses.begin() + static_cast<std::ptrdiff_t>(k) + 1,
                                                             losses.end())
                                         : lk;
            // Floored at zero, so a trade that gains even at this quantile reports no VaR instead
            // of a negative one.
            const double var = std::max((1.0 - f) * lk + f * lk1, 0.0);
            double sum = 0.0;
            std::size_t count = 0;
            // The mean covers losses at or above the floored VaR. If every loss is negative, the
            // floor puts the VaR above them all, count stays 0 and the ES falls back to the VaR,
            // avoiding a division by zero.
            for (double l : losses)
                if (l >= var) sum += l, ++count;
            const double es = count ? sum / static_cast<double>(count) : var;
            // Levels are matched with a tolerance because they are doubles that may come from
            // arithmetic, where an exact comparison with 0.95 could fail.
            if (std::abs(p - 0.95) < 1e-6) row.var_95_1d = var, row.es_95_1d = es;
            if (std::abs(p - 0.99) < 1e-6) row.var_99_1d = var, row.es_99_1d = es;
        }
        out.push_back(row);
    }
    return out;
}

// The id becomes part of each output file name, so it is checked here, before any report work
// begins. An empty id gets its own message.
HistoricalVaRReportWriter::HistoricalVaRReportWriter(const HistoricalVaRReportOptions& options) : options_(options) {
    const std::string& id = options_.report_id;
    if (id.empty())
        throw std::invalid_argument("HistoricalVaRReportWriter: report_id must be a plain file-name part, got \"\"");
    checkFileNamePart(id, "HistoricalVaRReportWriter: report_id");
}

// The suffix brings its own underscore and extension: directory "out", id "run1" and suffix
// "_summary.json" give "out/run1_summary.json".
std::string HistoricalVaRReportWriter::reportPath(const std::string& suffix) const {
    return options_.output_dir + "/" + options_.report_id + suffix;
}

// Creates missing parent directories too and reads the path as UTF-8. An empty output_dir means
// there is nothing to create.
void HistoricalVaRReportWriter::makeOutputDirectories() const {
    if (options_.output_dir.empty()) return;
    std::error_code ec;
    historicalVaRReportFs::create_directories(historicalVaRReportFs::u8path(options_.output_dir), ec);
    // An error alone is not fatal: if the directory is there after all, for instance because
    // another process made it meanwhile, the report can go on.
    if (ec && !historicalVaRReportFs::is_directory(historicalVaRReportFs::u8path(options_.output_dir)))
        throw std::runtime_error("HistoricalVaRReportWriter: cannot create output_dir '" + options_.output_dir +
                                 "': " + ec.message());
}

// Replaces the file of this suffix with the complete content, or throws with the path in the
// message.
void HistoricalVaRReportWriter::writeFile(const std::string& suffix, const std::string& content) const {
    const std::string path = reportPath(suffix);
    // Beside the final name and renamed over it: a link planted under that name is replaced, not followed.
    ReplacingFile out;
    if (!out.open(path)) throw std::runtime_error("HistoricalVaRReportWriter: cannot open '" + path + "' for writing");
    // The write itself is not tested; a failure is picked up from the result of close below, so
    // that check must stay.
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    if (!out.close()) throw std::runtime_error("HistoricalVaRReportWriter: failed writing '" + path + "'");
}

// Fixed notation with the given number of decimals. NaN and infinities become null, since JSON has
// no number for them; the CSV and Markdown writers use this function as well and so show "null"
// too.
std::string HistoricalVaRReportWriter::formatJsonNumber(double value, int decimals) {
    if (!std::isfinite(value)) return "null";
    // The largest double has 309 digits before the point, so 400 plus the decimals leaves room for
    // sign, point and terminator. The max matters for a negative decimals, which printf treats as
    // its default of six places.
    std::vector<char> buf(static_cast<std::size_t>(400 + std::max(decimals, 0)));
    std::snprintf(buf.data(), buf.size(), "%.*f", decimals, value);
    return buf.data();
}

// Works byte by byte, which leaves UTF-8 text intact because the escaped characters are ASCII. The
// apostrophe is not escaped, so the result belongs in element text or in double-quoted attributes.
std::string HistoricalVaRReportWriter::escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '"': out += "&quot;"; break;
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default: out += c;
        }
    }
    return out;
}

// Adds thousands separators to the output of formatJsonNumber: -1234567.891 with two decimals
// gives "-1,234,567.89". Infinities come out as "NaN" too, because both arrive here as "null".
std::string HistoricalVaRReportWriter::formatGroupedNumber(double value, int decimals) {
    const std::string plain = formatJsonNumber(value, decimals);
    if (plain == "null") return "NaN";
    // The sign is copied separately. If the loop saw it, "-123" would have three characters left
    // after the minus and become "-,123".
    const std::size_t start = plain[0] == '-' ? 1 : 0;
    std::size_t end = plain.find('.');
    if (end == std::string::npos) end = plain.size();
    std::string out = plain.substr(0, start);
    for (std::size_t i = start; i < end; ++i) {
        out += plain[i];
        // Counts the integer digits still to come: in 1234567 a comma follows the 1 (six left) and
        // the 4 (three left), and none follows the 7 (zero left).
        const std::size_t left = end - i - 1;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out + plain.substr(end);
}

// "0.99" reads "99%". A key that is no number, or whose percentage is too large for
// historicalVaRReportPercent, is returned unchanged, so a display label can always be made and no
// parse error leaves this function.
std::string HistoricalVaRReportWriter::percentLabel(const std::string& levelKey) {
    try {
        long pct;
        if (historicalVaRReportPercent(historicalVaRReportStod(levelKey), pct)) return std::to_string(pct) + "%";
    } catch (const std::exception&) {
        // Not a number: the key itself labels the level.
    }
    return levelKey;
}

// Counts the losses in 28 equal bins between the smallest and the largest and draws them as an SVG
// picture with the VaR markers on top. Returns an empty string when there is nothing to scale, and
// the report then shows the heading without a picture.
std::string HistoricalVaRReportWriter::renderLossHistogram(const std::vector<double>& all,
                                                           const std::vector<VaRMarker>& markers, int w, int h) {
    const std::vector<double> losses = historicalVaRReportFinite(all);
    if (losses.empty()) return "";
    const auto mm = std::minmax_element(losses.begin(), losses.end());
    const double m = *mm.first, M = *mm.second, R = M - m;
    // R divides below, so losses that are all equal cannot be drawn. The second test catches
    // infinite losses and a difference too large for a double, which would give coordinates that
    // are not numbers.
    if (std::abs(R) < 1e-10 || !std::isfinite(R)) return "";
    const double pw = w - 64, ph = h - 50, bottom = h - 32;
    int counts[28] = {0};
    for (double x : losses) {
        // With losses from -100 to 180 a bin is 10 wide, and a loss of 25 goes to floor(125 / 10)
        // = 12. The largest loss gives 280 / 10 = 28, one past the end, so the clamp puts it in
        // the last bin.
        double b = std::floor((x - m) / (R / 28.0));
        counts[static_cast<int>(std::min(27.0, std::max(0.0, b)))]++;
    }
    // At least 1, because there is at least one loss, so the divisions by c below are defined.
    const int c = *std::max_element(counts, counts + 28);
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << historicalVaRReportSvgOpen(w, h);
    for (int i = 0; i <= 4; ++i) {
        const double y = 18 + i * ph / 4;
        // The count labels use integer division, so they are rounded down: a peak of 10 gives 10,
        // 7, 5, 2 and 0 from top to bottom.
        s << "<line x1=\"52\" y1=\"" << y << "\" x2=\"" << w - 12 << "\" y2=\"" << y
          << "\" stroke=\"#e5e7eb\" stroke-width=\"1\"/>"
          << "<text x=\"48\" y=\"" << y + 4 << "\" text-anchor=\"end\" font-size=\"9\" fill=\"#9ca3af\">"
          << ((4 - i) * c) / 4 << "</text>";
    }
    for (int j = 0; j < 28; ++j) {
        // Multiplies before dividing, as these are integers: a count of 7 with a peak of 10 gives
        // 150 * 7 / 10 = 105 units, whereas 7 / 10 first would give 0.
        const long bar = (static_cast<long>(ph) * counts[j]) / c;
        // A bin has one colour, chosen by its midpoint, so the bin that contains zero may hold
        // both gains and losses. Red stands for a loss, as the caption in writeHtmlReport says.
        const double centre = m + (j + 0.5) * R / 28;
        s << "<rect x=\"" << 52 + j * pw / 28 << "\" y=\"" << bottom - bar << "\" width=\"" << pw / 28 - 0.8
          << "\" height=\"" << bar << "\" fill=\"" << (centre > 0 ? "#ef4444" : "#3b82f6") << "\" opacity=\"0.75\"/>";
    }
    for (int j = 0; j <= 4; ++j)
        s << "<text x=\"" << 52 + j * pw / 4 << "\" y=\"" << h - 18
          << "\" text-anchor=\"middle\" font-size=\"9\" fill=\"#9ca3af\">"
          << historicalVaRReportAxisLabel(m + j * R / 4) << "</text>";
    // The zero line is drawn only if zero lies strictly inside the range; otherwise it would fall
    // on or beyond the edge of the plot.
    if (m < 0 && M > 0) {
        const double x = (0 - m) / R * pw + 52;
        s << "<line x1=\"" << x << "\" y1=\"18\" x2=\"" << x << "\" y2=\"" << bottom
          << "\" stroke=\"#374151\" stroke-width=\"1\" stroke-dasharray=\"2,2\"/>";
    }
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const double v = markers[k].value;
        // Written as a negated range test so that a NaN marker is skipped along with one outside
        // the plot.
        if (!(v >= m && v <= M)) continue;
        // k counts skipped markers as well, so a marker keeps its colour in both charts even if an
        // earlier one is not drawn.
        const char* colour = kHistoricalVaRReportMarkerPalette[k % 4];
        const double x = (v - m) / R * pw + 52;
        s << "<line x1=\"" << x << "\" y1=\"18\" x2=\"" << x << "\" y2=\"" << bottom << "\" stroke=\"" << colour
          << "\" stroke-width=\"1.5\" stroke-dasharray=\"4,3\"/>"
          << "<text x=\"" << x + 2 << "\" y=\"28\" font-size=\"8\" fill=\"" << colour << "\">"
          << escapeHtml(markers[k].label) << "</text>";
    }
    s << historicalVaRReportAxes(w, h);
    return s.str();
}

// Plots the losses in ascending order against their rank, so a VaR appears as a horizontal line
// cutting the curve. The inputs that give an empty string are those of renderLossHistogram.
std::string HistoricalVaRReportWriter::renderSortedLossCurve(const std::vector<double>& all,
                                                             const std::vector<VaRMarker>& markers, int w, int h) {
    std::vector<double> sorted = historicalVaRReportFinite(all);
    if (sorted.empty()) return "";
    std::sort(sorted.begin(), sorted.end());
    const std::size_t n = sorted.size();
    const double m = sorted.front(), M = sorted.back(), R = M - m;
    // Passing this test also means at least two different losses, so n - 1 is not zero where the
    // curve divides by it.
    if (std::abs(R) < 1e-10 || !std::isfinite(R)) return "";
    const double pw = w - 64, ph = h - 50, bottom = h - 32;
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << historicalVaRReportSvgOpen(w, h);
    for (int i = 0; i <= 4; ++i) {
        // The labels run from the largest loss at the top, i = 0, to the smallest at the bottom,
        // since SVG y grows downwards.
        const double y = 18 + i * ph / 4;
        s << "<line x1=\"52\" y1=\"" << y << "\" x2=\"" << w - 12 << "\" y2=\"" << y
          << "\" stroke=\"#e5e7eb\" stroke-width=\"1\"/>"
          << "<text x=\"48\" y=\"" << y + 4 << "\" text-anchor=\"end\" font-size=\"9\" fill=\"#9ca3af\">"
          << historicalVaRReportAxisLabel(m + (4 - i) * R / 4) << "</text>";
    }
    s << "<polyline fill=\"none\" stroke=\"#3b82f6\" stroke-width=\"1.5\" points=\"";
    // Rank 0 sits at x = 52 and rank n - 1 at the right edge. A loss is raised from the bottom by
    // its share of the range, so m lies on the axis and M at y = 18.
    for (std::size_t i = 0; i < n; ++i)
        s << 52 + static_cast<double>(i) * pw / static_cast<double>(n - 1) << "," << bottom - (sorted[i] - m) * ph / R
          << " ";
    s << "\"/>";
    for (std::size_t k = 0; k < markers.size(); ++k) {
        const double v = markers[k].value;
        if (!(v >= m && v <= M)) continue;
        const char* colour = kHistoricalVaRReportMarkerPalette[k % 4];
        const double y = bottom - (v - m) * ph / R;
        char value[64];
        // Unlike the axis labels, this has no step for millions: 2500000 reads "2.5M" on the axis
        // but 250 with the ten-thousands suffix here.
        if (std::abs(v) >= 1e4) std::snprintf(value, sizeof value, "%.0f\xe4\xb8\x87", v / 1e4);
        else std::snprintf(value, sizeof value, "%.0f", v);
        s << "<line x1=\"52\" y1=\"" << y << "\" x2=\"" << w - 12 << "\" y2=\"" << y << "\" stroke=\"" << colour
          << "\" stroke-width=\"1.5\" stroke-dasharray=\"4,3\"/>"
          << "<text x=\"" << w - 14 << "\" y=\"" << y - 3 << "\" text-anchor=\"end\" font-size=\"8\" fill=\"" << colour
          << "\">" << escapeHtml(markers[k].label) << "=" << value << "</text>";
    }
    if (m < 0 && M > 0) {
        const double y = bottom - (0 - m) * ph / R;
        s << "<line x1=\"52\" y1=\"" << y << "\" x2=\"" << w - 12 << "\" y2=\"" << y
          << "\" stroke=\"#374151\" stroke-width=\"1\" stroke-dasharray=\"2,2\"/>";
    }
    // Tick labels are ranks in integer division; 250 losses give 0, 62, 125, 187 and 250.
    for (int j = 0; j <= 4; ++j)
        s << "<text x=\"" << 52 + j * pw / 4 << "\" y=\"" << h - 18
          << "\" text-anchor=\"middle\" font-size=\"9\" fill=\"#9ca3af\">" << (static_cast<std::size_t>(j) * n) / 4
          << "</text>";
    s << historicalVaRReportAxes(w, h);
    return s.str();
}

// Writes the enabled files one after another. A failure leaves the files already written in place
// and skips the later ones.
void HistoricalVaRReportWriter::generateReport(const HistoricalScenarioPnL& pnl, const HistoricalVaRResults& results,
                                               const HistoricalVaRRunConfig& config) const {
    makeOutputDirectories();
    std::vector<TradeVaRBreakdown> breakdown;
    // Computed before the first file is written, so that a bad confidence level or a NaN loss
    // stops the report with no new file on disk. The JSON and HTML writers share the result and
    // therefore agree.
    if (options_.per_trade_breakdown && !pnl.trade_scenario_pvs.empty())
        breakdown = computeTradeVaRBreakdown(pnl, config.confidence_levels);
    if (options_.write_markdown) writeMarkdownReport(pnl, results, config);
    if (options_.write_json) writeSummaryJson(pnl, results, config, breakdown);
    if (options_.write_csv) writeScenarioPnlCsv(pnl);
    if (options_.write_html) writeHtmlReport(pnl, results, config, breakdown);
}

// Assembles the JSON by hand, which fixes the order of the keys and the number of decimals. Texts
// go through historicalVaRReportJsonString; commas are placed by the loops, so a new key has to
// bring its own.
void HistoricalVaRReportWriter::writeSummaryJson(const HistoricalScenarioPnL& pnl, const HistoricalVaRResults& results,
                                                 const HistoricalVaRRunConfig& config,
                                                 const std::vector<TradeVaRBreakdown>& breakdown) const {
    auto num = [](double v) { return formatJsonNumber(v, 6); };
    auto str = historicalVaRReportJsonString;
    std::ostringstream s;
    // The integers below are written straight to the stream, where a global locale with digit
    // grouping would put separators into them and break the JSON.
    s.imbue(std::locale::classic());
    s << "{\n";
    s << "  \"report_id\": " << str(options_.report_id) << ",\n";
    s << "  \"valuation_date\": " << str(options_.valuation_date) << ",\n";
    s << "  \"portfolio_key\": " << str(options_.portfolio_key) << ",\n";
    s << "  \"single_trade_mode\": " << (options_.single_trade_mode ? "true" : "false") << ",\n";
    s << "  \"config\": {\n";
    s << "    \"lookback_days\": " << config.lookback_days << ",\n";
    s << "    \"delta_horizon_days\": " << config.delta_horizon_days << ",\n";
    s << "    \"confidence_levels\": [";
    for (std::size_t i = 0; i < config.confidence_levels.size(); ++i) {
        const double p = config.confidence_levels[i];
        // Levels are printed in the short form, 0.95 and not 0.950000; a level that is not finite
        // becomes null.
        s << (i ? ", " : "") << (std::isfinite(p) ? historicalVaRReportDefault(p) : std::string("null"));
    }
    s << "],\n";
    s << "    \"market_data_directory\": " << str(config.market_data_directory) << "\n";
    s << "  },\n";
    s << "  \"base_portfolio_value\": " << num(pnl.base_portfolio_value) << ",\n";
    s << "  \"num_scenarios\": " << results.num_scenarios << ",\n";
    s << "  \"loss_stats\": {\n";
    s << "    \"mean\": " << num(pnl.mean) << ",\n    \"stddev\": " << num(pnl.stddev) << ",\n    \"min\": "
      << num(pnl.min) << ",\n    \"p5\": " << num(pnl.p5) << ",\n    \"p50\": " << num(pnl.p50)
      << ",\n    \"p95\": " << num(pnl.p95) << ",\n    \"max\": " << num(pnl.max) << "\n  },\n";
    // A single trade without values of its own is the portfolio: its base value is the portfolio's,
    // and its VaR figures are the results below.
    const bool oneTrade = options_.single_trade_mode && options_.trade_ids.size() == 1;
    // A copy, because the line below may add the single trade's entry and pnl has to stay as it
    // was given.
    std::map<std::string, double> baseTradeValues = pnl.base_trade_values;
    if (baseTradeValues.empty() && oneTrade) baseTradeValues[options_.trade_ids.front()] = pnl.base_portfolio_value;
    s << "  \"base_trade_values\": {";
    for (auto it = baseTradeValues.begin(); it != baseTradeValues.end(); ++it)
        s << (it == baseTradeValues.begin() ? "\n" : ",\n") << "    " << str(it->first) << ": " << num(it->second);
    s << (baseTradeValues.empty() ? "},\n" : "\n  },\n");
    // For a single trade without a breakdown the key trade_vars is missing altogether; in the
    // other cases it is present, possibly as an empty array. A reader of the file must accept both
    // forms.
    if (!(breakdown.empty() && oneTrade)) {
        s << "  \"trade_vars\": [";
        for (std::size_t i = 0; i < breakdown.size(); ++i) {
            const TradeVaRBreakdown& b = breakdown[i];
            s << (i ? ",\n" : "\n") << "    {\"trade_id\": " << str(b.trade_id) << ", \"base_pv\": " << num(b.base_pv)
              << ", \"var_95_1d\": " << num(b.var_95_1d) << ", \"var_99_1d\": " << num(b.var_99_1d)
              << ", \"es_95_1d\": " << num(b.es_95_1d) << ", \"es_99_1d\": " << num(b.es_99_1d) << "}";
        }
        s << (breakdown.empty() ? "],\n" : "\n  ],\n");
    }
    s << "  \"results\": {\n";
    // Driven by the VaR map: an ES whose level or horizon has no VaR is not written, and a VaR
    // without an ES gets an ES of zero from the lookup.
    for (auto l = results.var_by_level.begin(); l != results.var_by_level.end(); ++l) {
        s << "    " << str(l->first) << ": {\n";
        for (auto h = l->second.begin(); h != l->second.end(); ++h)
            s << "      " << str(h->first) << ": {\"var\": " << num(h->second) << ", \"es\": "
              << num(historicalVaRReportLookup(results.es_by_level, l->first, h->first)) << "}"
              << (std::next(h) == l->second.end() ? "\n" : ",\n");
        if (l->second.empty()) s << "\n";
        s << "    }" << (std::next(l) == results.var_by_level.end() ? "\n" : ",\n");
    }
    if (results.var_by_level.empty()) s << "\n";
    s << "  }\n}\n";
    writeFile("_summary.json", s.str());
}

// One row per portfolio scenario value and two columns per trade in base_trade_values. A trade
// found only in the scenario maps gets no columns.
void HistoricalVaRReportWriter::writeScenarioPnlCsv(const HistoricalScenarioPnL& pnl) const {
    auto num = [](double v) { return formatJsonNumber(v, 6); };
    // Gives 0.0 when the trade has no list or its list is shorter than the scenario count, so each
    // row keeps the full number of columns.
    auto at = [](const std::vector<double>* list, std::size_t i) { return list && i < list->size() ? (*list)[i] : 0.0; };
    std::string out = "scenario_idx,date_t,date_t_minus_1,portfolio_pv,portfolio_loss";
    // Pointers into the maps of pnl, looked up once instead of for each row. They stay valid
    // because pnl is const here, and they are added in the same loop as the headers so that values
    // and headings line up.
    std::vector<std::pair<const std::vector<double>*, const std::vector<double>*>> trades;
    for (const auto& t : pnl.base_trade_values) {
        out += "," + historicalVaRReportCsvField(t.first + "_pv") + "," + historicalVaRReportCsvField(t.first + "_loss");
        auto pv = pnl.trade_scenario_pvs.find(t.first);
        auto loss = pnl.trade_losses.find(t.first);
        trades.emplace_back(pv == pnl.trade_scenario_pvs.end() ? nullptr : &pv->second,
                            loss == pnl.trade_losses.end() ? nullptr : &loss->second);
    }
    out += "\n";
    for (std::size_t i = 0; i < pnl.scenario_pvs.size(); ++i) {
        const double pv = pnl.scenario_pvs[i];
        // Lists shorter than scenario_pvs do not stop the export: a missing date leaves an empty
        // field, and a missing loss is worked out as base value minus scenario value.
        out += std::to_string(i) + "," +
               historicalVaRReportCsvField(i < pnl.dates_t.size() ? pnl.dates_t[i] : std::string()) + "," +
               historicalVaRReportCsvField(i < pnl.dates_t_minus_1.size() ? pnl.dates_t_minus_1[i] : std::string()) +
               "," + num(pv) + "," + num(i < pnl.losses.size() ? pnl.losses[i] : pnl.base_portfolio_value - pv);
        for (const auto& t : trades) out += "," + num(at(t.first, i)) + "," + num(at(t.second, i));
        out += "\n";
    }
    writeFile("_scenario_pnl.csv", out);
}

// Writes the full audit text in six chapters. Values placed in table cells go through
// historicalVaRReportMdCell, since a bar or line break in an id would shift the columns; the
// heading lines above the tables take their texts as they are.
void HistoricalVaRReportWriter::writeMarkdownReport(const HistoricalScenarioPnL& pnl,
                                                    const HistoricalVaRResults& results,
                                                    const HistoricalVaRRunConfig& config) const {
    auto num = [](double v) { return formatJsonNumber(v, 6); };
    auto cell = historicalVaRReportMdCell;
    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "# VaR 审计报告\n\n";
    s << "**报告 ID**: " << options_.report_id << "\n\n";
    s << "**估值日期**: " << options_.valuation_date << "\n\n";
    s << "**组合/交易**: " << options_.portfolio_key << "\n\n";
    s << "**计算模式**: " << (options_.single_trade_mode ? "单笔交易" : "组合") << "\n\n";

    s << "---\n## 第1章：参数配置\n\n| 参数 | 值 |\n|------|----|\n";
    s << "| 历史回望天数 | " << config.lookback_days << " |\n";
    s << "| Delta 窗口 | " << config.delta_horizon_days << "D |\n";
    s << "| 置信度 | ";
    // One decimal is kept here, so 0.975 reads "97.5%", where the HTML labels cut it to whole
    // percents.
    for (std::size_t i = 0; i < config.confidence_levels.size(); ++i)
        s << (i ? ", " : "") << formatJsonNumber(config.confidence_levels[i] * 100.0, 1) << "%";
    s << " |\n| 时间 Horizon | ";
    for (std::size_t i = 0; i < config.horizons.size(); ++i) s << (i ? ", " : "") << cell(config.horizons[i]);
    s << " |\n| 仅使用交易日 | " << (config.trading_days_only ? "是" : "否") << " |\n";
    s << "| 交易日历 | " << cell(config.calendar) << " |\n";
    s << "| 历史数据目录 | " << cell(config.market_data_directory) << " |\n\n";

    s << "---\n## 第2章：数据质量\n\n| 项目 | 值 |\n|------|----|\n";
    s << "| 实际使用场景数 | " << results.num_scenarios << " |\n";
    s << "| 涉及交易数 | " << options_.trade_ids.size() << " |\n";
    // With more than 20 trades the row of ids is left out and only the count above remains.
    if (options_.trade_ids.size() <= 20) {
        s << "| 交易ID | ";
        for (std::size_t i = 0; i < options_.trade_ids.size(); ++i) s << (i ? "; " : "") << cell(options_.trade_ids[i]);
        s << " |\n";
    }
    s << "\n";

    s << "---\n## 第3章：基准 PV（估值日市场数据）\n\n| 层级 | PV |\n|------|----|\n";
    s << "| 组合基准 PV | " << num(pnl.base_portfolio_value) << " |\n";
    for (const auto& t : pnl.base_trade_values) s << "| 交易 " << cell(t.first) << " | " << num(t.second) << " |\n";
    s << "\n";

    s << "---\n## 第4章：损失分布统计（组合级）\n\n| 统计量 | 值 |\n|--------|----|\n";
    s << "| 场景数 | " << results.num_scenarios << " |\n| 均值 | " << num(pnl.mean) << " |\n| 标准差 | "
      << num(pnl.stddev) << " |\n| 最小值 | " << num(pnl.min) << " |\n";
    s << "| P5  | " << num(pnl.p5) << " |\n| P25 | " << num(pnl.p25) << " |\n| P50（中位数）| " << num(pnl.p50)
      << " |\n| P75 | " << num(pnl.p75) << " |\n| P95 | " << num(pnl.p95) << " |\n";
    s << "| 最大值 | " << num(pnl.max) << " |\n\n";

    // Every horizon holds the figure of the delta window's changes, not one scaled to the horizon:
    // each row says so, so that a "10D" row is not read as a ten-day VaR.
    const std::string basis = std::to_string(config.delta_horizon_days) + " 个营业日变动，未按 Horizon 缩放 (" +
                              std::to_string(config.delta_horizon_days) +
                              "-business-day changes, not scaled to the horizon)";
    s << "---\n## 第5章：VaR / ES 计算结果\n\n### 组合级\n\n| 置信度 | Horizon | VaR | ES | 口径 |\n"
         "|--------|---------|-----|----|------|\n";
    for (const auto& l : results.var_by_level)
        for (const auto& h : l.second)
            s << "| " << cell(l.first) << " | " << cell(h.first) << " | " << num(h.second) << " | "
              << num(historicalVaRReportLookup(results.es_by_level, l.first, h.first)) << " | " << basis << " |\n";
    s << "\n";
    // The section appears only if per-trade results were supplied in results; it does not use the
    // breakdown that generateReport computes for the JSON and HTML files.
    if (!results.trade_var.empty()) {
        s << "### 各产品级（单笔副产品）\n\n| 交易ID | 置信度 | Horizon | VaR | ES | 口径 |\n"
             "|--------|--------|---------|-----|----|------|\n";
        for (const auto& t : results.trade_var) {
            // Found once per trade. A trade without any ES entry shows zero, as does a missing
            // level or horizon within one.
            auto es = results.trade_es.find(t.first);
            for (const auto& l : t.second)
                for (const auto& h : l.second)
                    s << "| " << cell(t.first) << " | " << cell(l.first) << " | " << cell(h.first) << " | "
                      << num(h.second) << " | "
                      << num(es == results.trade_es.end() ? 0.0
                                                          : historicalVaRReportLookup(es->second, l.first, h.first))
                      << " | " << basis << " |\n";
        }
        s << "\n";
    }

    s << "---\n## 第6章：计算方法说明\n\n### 历史模拟法 VaR 计算步骤\n\n";
    s << "1. **历史风险因子差分**：从历史市场数据文件加载 " << config.lookback_days
      << " 个交易日的利率/信用/股价/汇率数据，计算每日绝对差分（Δ）作为压力场景。\n\n";
    s << "2. **场景构建**：将每日差分叠加到估值日（" << options_.valuation_date << "）的市场数据上，得到 "
      << results.num_scenarios << " 个历史压力场景。\n\n";
    s << "3. **全量重估**：对每个场景，用当前产品参数（面值/票息/到期日不变）重新计算 PV，得到 "
      << results.num_scenarios << " 个场景 PV。\n\n";
    s << "4. **损失计算**：损失 = 基准 PV（" << num(pnl.base_portfolio_value) << "）- 场景 PV，构成损失分布。\n\n";
    s << "5. **VaR 分位数**：对损失分布从小到大排序，取相应分位数：\n";
    for (const auto& l : results.var_by_level) {
        // Here a level key has to be numeric: other text throws and the Markdown file is not
        // written, whereas percentLabel would show the key unchanged.
        const double p = historicalVaRReportStod(l.first);
        // The VaR is the ceil(n c)-th smallest loss, that is the (n - ceil(n c) + 1)-th largest,
        // counted from 1 as a reader counts.
        const long n = results.num_scenarios;
        // The small subtraction undoes rounding noise: 100 * 0.07 comes out slightly above 7 and
        // would otherwise be rounded up to 8. For 250 scenarios at 0.99 the product 247.5 gives
        // position 248, hence rank 250 - 248 + 1 = 3. This rank does not interpolate, unlike
        // computeTradeVaRBreakdown.
        const double position = std::ceil(static_cast<double>(n) * p - 1e-9);
        long i = n;
        // The range is tested while the value is still a double, so the cast sees only valid
        // positions. Anything else keeps i = n, which is rank 1, the largest loss; without
        // scenarios the rank is 0.
        if (position >= 1.0 && position <= static_cast<double>(n)) i = static_cast<long>(position);
        const long rank = n > 0 ? n - i + 1 : 0;
        for (const auto& h : l.second)
            s << "   - " << l.first << " @ " << h.first << "：排序后第 " << rank << " 大损失 = **" << num(h.second)
              << "**\n";
    }
    s << "\n6. **ES 计算**：取超过 VaR 分位数的所有损失均值。\n\n";
    s << "### 文件清单\n\n| 文件 | 说明 |\n|------|------|\n";
    s << "| `" << options_.report_id << "_REPORT.md` | 本文件，完整审计报告 |\n";
    s << "| `" << options_.report_id << "_summary.json` | 机器可读摘要 |\n";
    s << "| `" << options_.report_id << "_scenario_pnl.csv` | 逐场景 PV 与损失明细 |\n\n";
    writeFile("_REPORT.md", s.str());
}

// Builds one self-contained page, with styles and charts inline, so that it can be opened or
// passed on without other files.
void HistoricalVaRReportWriter::writeHtmlReport(const HistoricalScenarioPnL& pnl, const HistoricalVaRResults& results,
                                                const HistoricalVaRRunConfig& config,
                                                const std::vector<TradeVaRBreakdown>& breakdown) const {
    auto amt = [](double v) { return formatGroupedNumber(v, 2); };
    auto esc = escapeHtml;
    std::vector<double> losses;
    losses.reserve(pnl.scenario_pvs.size());
    // Recomputed from the portfolio values, whereas the CSV prefers the list pnl.losses. Index i
    // is the same scenario in losses, scenario_pvs and the date lists, which the table at the end
    // depends on.
    for (double pv : pnl.scenario_pvs) losses.push_back(pnl.base_portfolio_value - pv);
    const std::size_t n = losses.size();
    // Counted here because the charts silently leave NaN losses out; the page states the number
    // below them.
    const std::size_t nanCount =
        static_cast<std::size_t>(std::count_if(losses.begin(), losses.end(), [](double l) { return std::isnan(l); }));

    // Collects the VaR lines for both charts in configuration order. The level is formatted to
    // match the result key: 0.99 with horizon "1D" looks up "0.99" and "1D" and is labelled
    // "VaR99%@1D". A combination without a result, or with a VaR of exactly zero, gets no line.
    std::vector<VaRMarker> markers;
    for (double p : config.confidence_levels) {
        const std::string level = historicalVaRReportDefault(p);
        long pct;
        if (!historicalVaRReportPercent(p, pct)) continue;
        for (const std::string& h : config.horizons) {
            auto l = results.var_by_level.find(level);
            if (l == results.var_by_level.end()) continue;
            auto v = l->second.find(h);
            if (v == l->second.end() || v->second == 0.0) continue;
            markers.push_back({"VaR" + std::to_string(pct) + "%@" + h, v->second});
        }
    }
    const std::string histogram = renderLossHistogram(losses, markers, 560, 200);
    const std::string curve = renderSortedLossCurve(losses, markers, 560, 200);

    std::ostringstream s;
    s.imbue(std::locale::classic());
    s << "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width,initial-scale=1\">\n"
      << "<title>VaR 审计报告 — " << esc(options_.report_id) << "</title>\n<style>\n"
      << "*,*::before,*::after{box-sizing:border-box;margin:0;padding:0}\n"
         "body{font-family:\"Microsoft YaHei\",\"Segoe UI\",Arial,sans-serif;background:#f3f4f6;color:#1f2937;"
         "font-size:13px}\n"
         "header{background:linear-gradient(135deg,#1e3a5f 0%,#2563eb 100%);color:#fff;padding:20px 28px}\n"
         "header h1{font-size:20px;font-weight:700}\nheader p{font-size:11px;opacity:.8;margin-top:3px}\n"
         ".ctr{max-width:1080px;margin:0 auto;padding:18px 14px}\n"
         ".sec{background:#fff;border-radius:8px;box-shadow:0 1px 3px rgba(0,0,0,.08);padding:16px 20px;"
         "margin-bottom:16px}\n"
         ".sec h2{font-size:14px;font-weight:700;color:#374151;border-bottom:2px solid #e5e7eb;padding-bottom:6px;"
         "margin-bottom:12px}\n"
         ".cards{display:flex;flex-wrap:wrap;gap:12px;margin-bottom:16px}\n"
         ".card{background:#fff;border-radius:8px;box-shadow:0 1px 3px rgba(0,0,0,.08);padding:14px 18px;flex:1;"
         "min-width:140px}\n"
         ".cl{font-size:10px;color:#6b7280;text-transform:uppercase;letter-spacing:.04em}\n"
         ".cv{font-size:22px;font-weight:800;margin:5px 0 2px}\n.cs{font-size:11px;color:#6b7280}\n"
         ".meta{display:grid;grid-template-columns:repeat(auto-fill,minmax(200px,1fr));gap:6px}\n"
         ".mi{background:#f9fafb;border-radius:5px;padding:6px 10px;font-size:12px}\n.mi b{color:#374151}\n"
         "table{width:100%;border-collapse:collapse;font-size:12px}\n"
         "th{background:#f9fafb;font-weight:600;color:#374151;padding:7px 10px;text-align:left;"
         "border-bottom:2px solid #e5e7eb;position:sticky;top:0;z-index:1}\n"
         "td{padding:5px 10px;border-bottom:1px solid #f3f4f6}\ntr:hover td{background:#f0f9ff}\n"
         ".n{text-align:right;font-variant-numeric:tabular-nums;font-family:monospace}\n"
         ".pos{color:#dc2626;font-weight:600}\n.neg{color:#16a34a;font-weight:600}\n"
         ".two{display:grid;grid-template-columns:1fr 1fr;gap:16px}\n"
         ".ctitle{font-size:12px;font-weight:600;color:#6b7280;margin-bottom:6px}\n"
         ".sw{max-height:400px;overflow-y:auto;border:1px solid #e5e7eb;border-radius:5px}\n"
         "footer{text-align:center;font-size:11px;color:#9ca3af;padding:16px}\n"
         "@media(max-width:680px){.two{grid-template-columns:1fr}}\n</style>\n</head>\n<body>\n";
    s << "<header><h1>&#128200; VaR 审计报告</h1><p>" << esc(options_.report_id) << "</p></header>\n";
    s << "<div class=\"ctr\">\n<div class=\"sec\"><h2>&#127381; 基本信息</h2><div class=\"meta\">";
    s << "<div class=\"mi\"><b>组合/交易：</b>" << esc(options_.portfolio_key) << "</div>";
    s << "<div class=\"mi\"><b>估值日期：</b>" << esc(options_.valuation_date) << "</div>";
    s << "<div class=\"mi\"><b>模式：</b>" << (options_.single_trade_mode ? "单笔交易" : "组合") << "</div>";
    s << "<div class=\"mi\"><b>基准PV：</b>" << amt(pnl.base_portfolio_value) << "</div>";
    // This is the number of portfolio values at hand, the same n that the charts and the table
    // use, and not results.num_scenarios, which the other reports print.
    s << "<div class=\"mi\"><b>场景数：</b>" << n << "</div>";
    s << "<div class=\"mi\"><b>回望天数：</b>" << config.lookback_days << "</div>";
    s << "<div class=\"mi\"><b>Delta窗口：</b>" << config.delta_horizon_days << "D</div>";
    s << "<div class=\"mi\" style=\"grid-column:1/-1\"><b>市场数据：</b>" << esc(config.market_data_directory)
      << "</div></div></div>\n";

    s << "<div class=\"cards\"><div class=\"card\" style=\"border-top:4px solid #6b7280\"><div class=\"cl\">基准PV</div>"
         "<div class=\"cv\" style=\"color:#1f2937;font-size:18px\">"
      << amt(pnl.base_portfolio_value) << "</div><div class=\"cs\">场景数：" << n << "</div></div>";
    // Runs on across levels and horizons, so neighbouring cards differ in colour even where a new
    // level starts.
    std::size_t k = 0;
    for (const auto& l : results.var_by_level)
        for (const auto& h : l.second) {
            const char* c = kHistoricalVaRReportCardPalette[k++ % 6];
            s << "<div class=\"card\" style=\"border-top:4px solid " << c << "\"><div class=\"cl\">VaR "
              << esc(percentLabel(l.first)) << " " << esc(h.first) << "</div><div class=\"cv\" style=\"color:" << c
              << "\">" << amt(h.second) << "</div><div class=\"cs\">ES: "
              << amt(historicalVaRReportLookup(results.es_by_level, l.first, h.first)) << "</div></div>";
        }
    s << "</div>\n";

    s << "<div class=\"sec\"><h2>&#128202; 损失分布</h2><div class=\"two\"><div><div class=\"ctitle\">"
         "频率直方图（红=亏损，蓝=盈利）</div>"
      << histogram << "</div><div><div class=\"ctitle\">损失排序曲线（X轴=场景序号）</div>" << curve
      << "</div></div>";
    if (nanCount > 0) s << "<p class=\"cs\">图中略去 NaN 损失 " << nanCount << " 个</p>";
    s << "</div>\n";

    s << "<div class=\"two\"><div class=\"sec\"><h2>&#128220; 损失分布统计</h2><table><tr><th>统计量</th><th>值</th></tr>";
    // The second text is the CSS class of the cell. It is fixed per statistic and does not look at
    // the sign: the minimum is shown in green and the maximum in red whatever their values.
    const std::pair<const char*, std::pair<double, const char*>> stats[] = {
        {"均值", {pnl.mean, "n"}},         {"标准差", {pnl.stddev, "n"}},  {"最小值", {pnl.min, "n neg"}},
        {"P5", {pnl.p5, "n"}},             {"P50（中位数）", {pnl.p50, "n"}}, {"P95", {pnl.p95, "n"}},
        {"最大值", {pnl.max, "n pos"}}};
    for (const auto& st : stats)
        s << "<tr><td>" << st.first << "</td><td class=\"" << st.second.second << "\">" << amt(st.second.first)
          << "</td></tr>";
    s << "</table></div>\n<div class=\"sec\"><h2>&#9989; VaR / ES 结果</h2><table><tr><th>置信度</th><th>Horizon</th>"
         "<th>VaR</th><th>ES</th></tr>";
    for (const auto& l : results.var_by_level)
        for (const auto& h : l.second)
            s << "<tr><td>" << esc(percentLabel(l.first)) << "</td><td>" << esc(h.first) << "</td><td class=\"n pos\">"
              << amt(h.second) << "</td><td class=\"n pos\">"
              << amt(historicalVaRReportLookup(results.es_by_level, l.first, h.first)) << "</td></tr>";
    s << "</table></div></div>\n";

    // Without a breakdown the section is left out entirely, heading included.
    if (!breakdown.empty()) {
        s << "<div class=\"sec\"><h2>&#128203; 各 Trade VaR 拆分（从组合场景数据计算）</h2><table><tr><th>Trade ID</th>"
             "<th>基准PV</th><th>VaR 95% 1D</th><th>VaR 99% 1D</th><th>ES 95% 1D</th><th>ES 99% 1D</th></tr>";
        for (const TradeVaRBreakdown& b : breakdown)
            s << "<tr><td>" << esc(b.trade_id) << "</td><td class=\"n\">" << amt(b.base_pv) << "</td><td class=\"n pos\">"
              << amt(b.var_95_1d) << "</td><td class=\"n pos\">" << amt(b.var_99_1d) << "</td><td class=\"n pos\">"
              << amt(b.es_95_1d) << "</td><td class=\"n pos\">" << amt(b.es_99_1d) << "</td></tr>";
        s << "</table></div>\n";
    }

    s << "<div class=\"sec\"><h2>&#128196; 逐场景 P&amp;L（按损失从大到小）</h2><div class=\"sw\"><table><tr><th>序号</th>"
         "<th>日期T</th><th>日期T-1</th><th>场景PV</th><th>损失</th></tr>";
    // Sorts indices instead of losses, so that each row can still reach its dates and value and
    // show its original scenario number.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t(0));
    // NaN losses sort last: they are no ranking.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        // A NaN comes after any number, and two NaN count as equal. Comparing them with > alone
        // would violate the strict weak ordering the sort requires. Equal losses keep their
        // scenario order because the sort is stable.
        if (std::isnan(losses[a]) || std::isnan(losses[b])) return !std::isnan(losses[a]) && std::isnan(losses[b]);
        return losses[a] > losses[b];
    });
    // Limits the page to the 500 largest losses; the row added below then gives the full count.
    // The CSV holds the scenarios without this limit.
    for (std::size_t r = 0; r < std::min<std::size_t>(n, 500); ++r) {
        const std::size_t i = order[r];
        // Dates may be fewer than scenarios and are then left blank. A loss of zero is coloured as
        // a loss, while a NaN loss fails the comparison and takes the other class.
        s << "<tr><td class=\"n\">" << i << "</td><td>" << esc(i < pnl.dates_t.size() ? pnl.dates_t[i] : "")
          << "</td><td>" << esc(i < pnl.dates_t_minus_1.size() ? pnl.dates_t_minus_1[i] : "")
          << "</td><td class=\"n\">" << amt(pnl.scenario_pvs[i]) << "</td><td class=\""
          << (losses[i] >= 0 ? "n pos" : "n neg") << "\">" << amt(losses[i]) << "</td></tr>";
    }
    if (n > 500)
        s << "<tr><td colspan=\"5\" style=\"text-align:center;color:#9ca3af\">（仅显示前500条，共" << n
          << "条）</td></tr>";
    s << "</table></div></div>\n</div>\n";
    s << "<footer>VaR Audit Report &bull; " << esc(options_.report_id) << " &bull; " << esc(options_.valuation_date)
      << "</footer>\n</body>\n</html>\n";
    writeFile("_report.html", s.str());
}

} // namespace metrics
} // namespace kez
