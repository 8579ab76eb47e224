/*
 * Builds a ForwardCurve from one JSON entry: pillar dates come from explicit expiries or, without
 * those, from tenors added to the reference date, and are paired by position with the forward
 * levels. Missing dates or a count mismatch give an empty pointer, while an unusable level throws.
 */
#include <boost/make_shared.hpp>

#include <cmath>
#include <sstream>
#include <stdexcept>

#include "kez/marketdata/raw/EntryElementChecks.hpp"
#include "kez/marketdata/raw/RawBuildContext.hpp"
#include "kez/marketdata/raw/RawLoaderSupport.hpp"
#include "kez/marketdata/raw/RawMarketDataLoader.hpp"
#include "kez/time/DateAdjusterRule.hpp"
#include "kez/time/Period.hpp"
#include "kez/vol/ForwardCurve.hpp"

namespace kez {

using raw::Json;

namespace {

constexpr double kMaxForwardLevel = 1e100;

} // namespace

boost::shared_ptr<ForwardCurve> RawMarketDataLoader::buildForwardCurve(const Json& entry) const {
    return raw::guardedBuild<ForwardCurve>("buildForwardCurve", [&]() -> boost::shared_ptr<ForwardCurve> {
        raw::refuseBadEntryElements(RawCurveKind::ForwardCurve, entry);
        const Json& e = entry;
        const std::string referenceText = e.value("ReferenceDate", e.value("referenceDate", std::string()));
        if (referenceText.empty()) return {};
        const Date reference = *raw::readEntryDate(referenceText);
        const auto expiries = e.value("ExpiryDates", std::vector<std::string>());
        std::vector<Date> dates;
        // ExpiryDates wins over Tenors; the calendar is read only for tenors, as given dates are
        // taken as they stand.
        if (!expiries.empty()) {
            for (const std::string& text : expiries) dates.emplace_back(raw::toSlashedDate(text));
        } else {
            const auto tenors = e.value("Tenors", std::vector<std::string>());
            if (tenors.empty()) return {};
            const Calendar calendar = raw::calendarFromKey(e.value("calendar", std::string("China.IB")));
            for (const std::string& text : tenors)
                dates.push_back(calendar.AddPeriod(reference, Period(text), Actual, false, false));
        }
        const auto rates = raw::readNumberList(e, "UnderlyingRates");
        // One level per pillar: four dates with three rates return an empty pointer.
        if (rates.size() != dates.size()) return {};
        // Levels near the end of the double range overflow in the slope between two pillars (or
        // beyond the last) and come out as infinite forwards.
        for (std::size_t i = 0; i < rates.size(); ++i)
            if (!std::isfinite(rates[i]) || std::fabs(rates[i]) > kMaxForwardLevel) {
                // The finiteness test is needed for NaN, which compares false against the limit;
                // 1e100 and -1e100 themselves pass. With 17 digits a value just over the limit
                // does not print as 1e+100. The entry number counts from zero.
                std::ostringstream text;
                text.precision(17);
                text << "\"UnderlyingRates\" entry " << i << " (" << rates[i]
                     << ") is unusable: a forward level must be a finite number of at most 1e100 in size";
                throw std::invalid_argument(text.str());
            }
        const int method = raw::parseInterpolationMethod(e.value("InterpolationMethod", std::string("LINEARINTERPOLATION")));
        return boost::make_shared<ForwardCurve>(reference, dates, rates, method);
    });
}

} // namespace kez
