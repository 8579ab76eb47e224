#pragma once

#include <boost/shared_ptr.hpp>

#include <cstdint>
#include <map>
#include <string>

#include "kez/marketdata/vendor/MXTableReader.hpp"
#include "kez/time/Calendar.hpp"
#include "kez/time/Date.hpp"

namespace kez {

// Vendor calendars (lists of centre codes) and vendor date conventions (named date shifts),
// turned into calendars and shifted dates. The host fills the two readers.
class MXCalendarSet {
public:
    // One table per vendor calendar, column "Centre".
    MXTableReader calendars;
    // One table per date convention; every value from its first row.
    MXTableReader conventions;

    std::string GetConventionValue(const std::string& column, const std::string& convention);
    boost::shared_ptr<Calendar> AddCalendarCentres(const boost::shared_ptr<Calendar>& base, const std::string& name);
    // Built once per name and kept in the object store's "MX_CALENDARS" catalogue. The process
    // holiday tables are loaded first (from the holiday file when they are empty), and a calendar
    // kept from before they changed is built again, so that it never lacks holidays read later.
    boost::shared_ptr<Calendar> GetCalendar(const std::string& name);
    Date ApplyDateConvention(const std::string& convention, const boost::shared_ptr<Calendar>& base, const Date& date);

private:
    Date shiftOnce(const std::string& convention, const boost::shared_ptr<Calendar>& base, const Date& date,
                   bool secondPass);
    // Holiday-table generation each stored calendar was built from.
    std::map<std::string, std::uint64_t> m_builtAt;
};

} // namespace kez
