/*
 * Turns legs and swaps into labelled tables in which every entry is a column of values. A leg
 * reports its own schedules, rates and amounts under plain labels. A swap asks its two legs for
 * those tables, copies the columns it wants under numbered labels, and then adds settings of its
 * own as short columns. Labels are matched as exact text, so the names a leg writes and the names
 * a swap looks up have to change together. Both legs of a swap must be set before its report is
 * requested, because they are dereferenced directly.
 */
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "kez/swaps/BasisSwap.hpp"
#include "kez/swaps/CrossCurrencySwap.hpp"
#include "kez/swaps/FixedLeg.hpp"
#include "kez/swaps/FloatingLeg.hpp"
#include "kez/swaps/VanillaSwap.hpp"

namespace kez {

namespace {

using Column = std::vector<Any>;

Column ScheduleToColumn(const Schedule& s) {
    Column c;
    for (const Date& d : s.Dates()) c.emplace_back(d);
    return c;
}

Column DoublesToColumn(const std::vector<double>& v) {
    Column c;
    for (double x : v) c.emplace_back(x);
    return c;
}

// Wraps a single setting as a one-row column, so that scalars fit a table whose entries are all
// columns.
Column one(const Any& value) { return Column{value}; }

// Copies each leg label of a leg table under a numbered label; a missing label gives an empty column.
void copyColumns(ReportTable& into, ReportTable leg, const std::vector<std::pair<std::string, std::string>>& rows) {
    // Looking up a missing label inserts it, which is why the leg table is taken by value: the
    // insertion touches only this function's own copy.
    for (const auto& [numbered, label] : rows) into[numbered] = leg[label];
}

// The base and term rows read the same leg labels but write different numbers, 01 to 08 and 09 to
// 16, so both legs can go into one table without overwriting each other. The lists are static, so
// the returned reference stays valid after the call.
const std::vector<std::pair<std::string, std::string>>& floatingRows(bool base) {
    static const std::vector<std::pair<std::string, std::string>> baseRows = {
        {"01-Base calc start", "Calculation start"}, {"02-Base calc end", "Calculation end"},
        {"03-Base computed rates", "Computed rates"}, {"04-Base margins", "Margins"},
        {"05-Base face values", "Face values"},       {"06-Base fixing", "Fixing"},
        {"07-Base payment", "Payment"},               {"08-Base rate end", "Rate end dates"}};
    static const std::vector<std::pair<std::string, std::string>> termRows = {
        {"09-Term calc start", "Calculation start"}, {"10-Term calc end", "Calculation end"},
        {"11-Term computed rates", "Computed rates"}, {"12-Term margins", "Margins"},
        {"13-Term face values", "Face values"},       {"14-Term fixing", "Fixing"},
        {"15-Term payment", "Payment"},               {"16-Term rate end", "Rate end dates"}};
    return base ? baseRows : termRows;
}

} // namespace

// VanillaSwap::Report looks these labels up by text. Renaming one here alone raises no error; the
// swap's column just comes out empty.
ReportTable FixedLeg::Report() const {
    ReportTable t;
    t["Payment"] = ScheduleToColumn(m_paymentSchedule);
    t["Calculation start"] = ScheduleToColumn(m_calculationStartDates);
    t["Calculation end"] = ScheduleToColumn(m_calculationEndDates);
    t["Rates"] = DoublesToColumn(m_rates);
    t["Face values"] = DoublesToColumn(m_faceValues);
    return t;
}

ReportTable FloatingLeg::Report() const {
    ReportTable t;
    t["Payment"] = ScheduleToColumn(m_paymentSchedule);
    t["Fixing"] = ScheduleToColumn(m_fixingDates);
    t["Calculation start"] = ScheduleToColumn(m_calculationStartDates);
    t["Calculation end"] = ScheduleToColumn(m_calculationEndDates);
    t["Computed rates"] = DoublesToColumn(m_computedRates);
    t["Rate end dates"] = ScheduleToColumn(m_rateEndDates);
    t["Margins"] = DoublesToColumn(m_margins);
    t["Face values"] = DoublesToColumn(m_faceValues);
    return t;
}

ReportTable VanillaSwap::Report() const {
    ReportTable t;
    const ObjectInterface& fixed = *m_fixedLeg;
    const ObjectInterface& floating = *m_floatingLeg;
    copyColumns(t, fixed.Report(),
                {{"01-Fixed calc start", "Calculation start"}, {"02-Fixed calc end", "Calculation end"},
                 {"03-Fixed rates", "Rates"}, {"04-Fixed face values", "Face values"}, {"05-Fixed payment", "Payment"}});
    copyColumns(t, floating.Report(),
                {{"06-Floating calc start", "Calculation start"}, {"07-Floating calc end", "Calculation end"},
                 {"08-Floating computed rates", "Computed rates"}, {"09-Floating face values", "Face values"},
                 {"10-Floating margins", "Margins"}, {"11-Floating fixing", "Fixing"},
                 {"12-Floating payment", "Payment"}, {"13-Floating rate end", "Rate end dates"}});
    // The rule is reported as an unsigned 64-bit number, so a negative value would wrap: -1 would
    // appear as 18446744073709551615.
    t["14-EOM setting"] = one(static_cast<std::uint64_t>(static_cast<std::int64_t>(m_eomRule)));
    t["15-Unadjusted end date"] = one(m_UnadjustedEndDate);
    // The lowest finite double marks a fixing that is not in use. Zero would not do, since it can
    // be a real fixing, as can a small negative rate. The column keeps two entries either way,
    // first fixing then second.
    const double lowest = std::numeric_limits<double>::lowest();
    t["16-Fixings"] = Column{Any(m_floatingLeg->m_useFirstFixing ? m_floatingLeg->m_firstFixing : lowest),
                             Any(m_floatingLeg->m_useSecondFixing ? m_floatingLeg->m_secondFixing : lowest)};
    // Only -1 reads as Payer; any other value, 0 included, is reported as Receiver.
    t["17-PayerReceiver"] = one(std::string(m_fixedLeg->m_payReceiveType == -1 ? "Payer" : "Receiver"));
    t["18-CSA ID"] = one(m_csaCurveKey);
    return t;
}

ReportTable BasisSwap::Report() const {
    ReportTable t;
    const ObjectInterface& base = *m_baseLeg;
    const ObjectInterface& term = *m_termLeg;
    copyColumns(t, base.Report(), floatingRows(true));
    copyColumns(t, term.Report(), floatingRows(false));
    t["17-EOM setting"] = one(static_cast<std::uint64_t>(static_cast<std::int64_t>(m_eomRule)));
    t["18-CSA ID"] = one(m_csaCurveKey);
    return t;
}

ReportTable CrossCurrencySwap::Report() const {
    ReportTable t;
    const ObjectInterface& base = *m_baseLeg;
    const ObjectInterface& term = *m_termLeg;
    copyColumns(t, base.Report(), floatingRows(true));
    copyColumns(t, term.Report(), floatingRows(false));
    // This report has no end-of-month row, so the CSA ID takes number 17 here, while BasisSwap
    // puts it at 18. Code that looks the row up by label has to know which kind of swap it holds.
    t["17-CSA ID"] = one(m_csaCurveKey);
    return t;
}

} // namespace kez
