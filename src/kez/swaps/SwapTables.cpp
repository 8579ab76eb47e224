/*
 * Shared helpers for swap tables: they merge dated amounts into ordered rows, pick out dates, and
 * add up sensitivities by date.
 */
#include "kez/swaps/SwapTables.hpp"

#include "kez/core/Error.hpp"

namespace kez {

void MergeDatedFlows(CashFlowTable& table, const std::vector<DatedAmount>& flows, std::size_t column) {
    auto& rows = table.rows;
    const std::size_t width = rows.empty() ? column + 1 : rows.front().size();
    for (const DatedAmount& flow : flows) {
        const double serial = flow.GetDate().SerialNumber();
        // Row 0 is the header, so the search starts at 1. With rows dated 100 and 120, a flow
        // dated 110 stops at index 2 and is inserted before 120; a second flow dated 110 is added
        // to that row.
        std::size_t i = 1;
        while (i < rows.size() && rows[i][0].second < serial) ++i;
        if (i < rows.size() && rows[i][0].second == serial) {
            rows[i][column].second += flow.GetAmount();
            continue;
        }
        std::vector<std::pair<std::string, double>> row(width, {"", 0.0});
        row[0].second = serial;
        row[column].second = flow.GetAmount();
        rows.insert(rows.begin() + static_cast<std::ptrdiff_t>(i), row);
    }
}

// Each flag guards its own getter, so a leg is asked only for the dates that matter. With no flag
// set, the 1901 start date comes back.
Date SwapLastRelevantDate(GeneralSwap& swap, bool be, bool bd, bool te, bool td) {
    Date last(1, 1, 1901);
    const auto later = [&last](const Date& d) {
        if (d > last) last = d;
    };
    if (be) later(swap.BaseLegLastRateEndDate());
    if (bd) later(swap.BaseLegMaturity());
    if (te) later(swap.TermLegLastRateEndDate());
    if (td) later(swap.TermLegMaturity());
    return last;
}

Date NextDateAfter(const std::vector<Date>& dates, const Date& settlement, const std::string& function) {
    if (settlement.IsNull() || dates.empty()) KEZ_FAIL_IN(function, "Swap need a settlement date");
    // The dates are expected in ascending order, because the first match is returned without
    // looking further.
    for (const Date& d : dates)
        if (d > settlement) return d;
    return dates.back();
}

void AddSensitivities(std::map<Date, double>& into, const std::map<Date, double>& from, double factor) {
    // A date not yet in the target starts from 0.0.
    for (const auto& [date, value] : from) into[date] += value * factor;
}

} // namespace kez
