// Docstrings of the date, calendar, day-counter and schedule classes.

%feature("docstring") kez::MDateFuntion
"Date helpers: serial numbers, date texts and day offsets. Dates go in as texts in any usual layout
(\"2025-01-15\", \"2025/01/15\", \"15/01/2025\", \"20250115\")."
%feature("docstring") kez::MDateFuntion::MDateFuntion "Makes the helper object."
%feature("docstring") kez::MDateFuntion::Add "The date n calendar days after the date, as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MDateFuntion::Date2Long "The date's serial number (int, spreadsheet serial)."
%feature("docstring") kez::MDateFuntion::Date2Str "The date re-written as text \"YYYY/MM/DD\"."
%feature("docstring") kez::MDateFuntion::long2Date "The date of a serial number, as text \"YYYY-MM-DD\"."

%feature("docstring") kez::MCalendar
"Holiday calendar of one or more financial centres (\"USD\", \"GBP\", ...): business days, rolling and
period arithmetic. Other classes take it as the object or its handle (getHandler())."
%feature("docstring") kez::MCalendar::MCalendar
"Builds a calendar.

MCalendar(codesJson, data, fromFile): codesJson a JSON array of centre codes ('[\"USD\",\"GBP\"]');
  fromFile True reads the holidays from the holiday file at path data, False takes data as a JSON
  array of date arrays, one per code in order.
MCalendar(unused, code, datesJson): one centre with the given holiday dates (JSON array).
MCalendar(codes): centres from the library's holiday file (\"USD,GBP\").
MCalendar(): a calendar of no centre, without holidays (weekends only).
Errors: RuntimeError naming the file or code that cannot be read."
%feature("docstring") kez::MCalendar::AddBusinessDays "The date moved by n business days (negative: back) on the centres (\"\" all held), as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MCalendar::AddPeriod
"The date moved by a tenor (\"1M\", \"2Y\"), as text \"YYYY-MM-DD\". A tenor is a whole number of days,
weeks, months or years: a fractional one (\"1.5Y\") raises ValueError (write \"18M\").

AddPeriod(date, tenor, codes=\"\"): unadjusted.
AddPeriod(date, tenor, rule, endOfMonth=False, businessEndOfMonth=False, codes=\"\"): rolled by rule,
  " KEZ_ROLLRULE_CODES "."
%feature("docstring") kez::MCalendar::Adjust "The date rolled to a business day by rule (" KEZ_ROLLRULE_CODES "), as text \"YYYY-MM-DD\". Another rule raises RuntimeError \"Unknown adjusting rule\"."
%feature("docstring") kez::MCalendar::FXODeliveryDate "FX option delivery date for an expiry date on the centres (text \"YYYY-MM-DD\")."
%feature("docstring") kez::MCalendar::FXODeliveryDateFromTenor "FX option delivery date of a tenor from the reference date (text \"YYYY-MM-DD\")."
%feature("docstring") kez::MCalendar::FXOExpiryDate "FX option expiry date for a delivery date on the centres (text \"YYYY-MM-DD\")."
%feature("docstring") kez::MCalendar::FXOExpiryDateFromTenor "FX option expiry date of a tenor from the reference date (text \"YYYY-MM-DD\")."
%feature("docstring") kez::MCalendar::ValueDate
"FX value date as text \"YYYY-MM-DD\".

ValueDate(date, forward=True, codes=\"\"): the spot date (T+2, T+1 for one-day-spot pairs) of a trade date
  on pair codes \"USD,GBP\"; forward=False counts back from a value date to its trade date.
ValueDate(date, tenor, codes=\"\", tenorEnd=True): the value date of a tenor from the date's spot."
%feature("docstring") kez::MCalendar::IsBusinessDay "True when the date is a business day in every named centre (codes \"USD\" or \"USD,GBP\")."
%feature("docstring") kez::MCalendar::GetCalendarCodeCount "Number of centres held (int)."
%feature("docstring") kez::MCalendar::GetCalendarCodes "Codes of the centres held, as comma-separated text (\"Added,NONUSD,USD\")."
%feature("docstring") kez::MCalendar::GetHolidayCount "Number of holidays of the centres (\"\" all held; int)."
%feature("docstring") kez::MCalendar::GetHolidayDates "Holiday dates of the centres as comma-separated text of \"YYYY-MM-DD\" dates."
%feature("docstring") kez::MCalendar::GetHolidaysFileText "The held holidays written in the holiday-file format (text)."
%feature("docstring") kez::MCalendar::LoadHolidaysFromFile "Reads the holidays of the held centres from the holiday file at path."
%feature("docstring") kez::MCalendar::getHandler "The calendar's handle, which other classes take; valid until Dispose or destruction."
%feature("docstring") kez::MCalendar::Dispose "Lets go of the calendar; holders that share it keep it."

%feature("docstring") kez::MDayCounter "One day-count convention: year fractions between dates."
%feature("docstring") kez::MDayCounter::MDayCounter
"MDayCounter(convention): convention an int code (" KEZ_DAYCOUNT_CODES ") or a name (\"Act365Fixed\").
A number that names no convention is refused by every method that needs it; a text the table does
not hold, the empty and the blank text among them, raises ValueError naming it. Names are read in any
letter case, spaces, tabs and line ends trimmed, with the market's usual spellings: ACT/360, Actual/360,
A360 (Act360); ACT/365, ACT/365F, Actual/365 (Fixed), A365F (Act365Fixed); ActAct, ACT/ACT,
Actual/Actual (ISDA) (ActActISDA); Act/Act.France (ActActAFB, whose year fraction the library does not compute); NL/365
(Act365Leap, QuantLib Actual365Fixed(NoLeap)). The 30/360 rules: Thirty360, 30E/360 and Eurobond Basis
are the European rule (QuantLib Thirty360(Thirty360.European)); ThirtyU360, Bond Basis and 360/360 the
US bond basis (Thirty360(Thirty360.BondBasis)); ThirtyE360ISDA, 30E/360 ISDA and 30E/360 (ISDA) the
ISDA rule (Thirty360(Thirty360.ISDA)). The text 30/360 also reads as the ISDA rule, as stored objects
rely on, where the ISDA 2006 definitions give it to bond basis: write Bond Basis for that rule. NL/360,
30/360 US and 30U/360 name rules the library does not hold and are refused. The codes 0 to 15 and the
text 30360 (Thirty360) are read here and by the stored-object readers; the day-file readers take the
same names but refuse a digit-only text, ActActAFB and the conventions that need a coupon period."
%feature("docstring") kez::MDayCounter::ToString "The convention's name (text)."
%feature("docstring") kez::MDayCounter::YearFractionToDate "The date whose year fraction from start is nearest to t (years), as text \"YYYY-MM-DD\"."
%feature("docstring") kez::MDayCounter::getHandler "The day counter's handle."
%feature("docstring") kez::MDayCounter::Dispose "Lets go of the day counter; later calls raise."

%feature("docstring") kez::MSchedule "Coupon schedule of adjusted dates between a start and an end date."
%feature("docstring") kez::MSchedule::MSchedule
"Builds a schedule.

MSchedule(start, end, frequency, calendar, rule, endOfMonth, longStub, endStub, businessEndOfMonth,
  adjustFirstDate, adjustLastDate, anchorDate, rollFromAdjustedDates)
  frequency: " KEZ_FREQUENCY_CODES ".
  calendar: MCalendar or its handle; rule: " KEZ_ROLLRULE_CODES ".
MSchedule(datesJson): the dates of a JSON array. MSchedule(): no schedule."
%feature("docstring") kez::MSchedule::dates "The schedule's dates as a JSON array text of \"YYYY/MM/DD\" dates."
%feature("docstring") kez::MSchedule::asTimes "Years (Act365Fixed) from referenceDate to each date as a JSON array text; clampNegative sets past ones to 0."
%feature("docstring") kez::MSchedule::getHandler "The schedule's handle."
%feature("docstring") kez::MDayCounter::YearFraction
"Year fraction under the convention.

YearFraction(start, end): between two date texts (float, years).
YearFraction(schedule): fractions of the periods of an MSchedule (or its handle) as a JSON array text;
\"null\" for no schedule."

%feature("docstring") kez::Calendar "A core calendar shared with an MCalendar; it has no Python-facing operations of its own."
%feature("docstring") kez::Calendar::~Calendar "Lets go of this hold on the calendar."
%feature("docstring") kez::jniMutex "The process-wide lock under which calendars are used (internal)."
%feature("docstring") kez::registerOwner "Records a weak reference to a calendar's owner under its address (internal)."
%feature("docstring") kez::unregisterOwner "Forgets the owner entry of a calendar handle; a null, stale or unknown handle does nothing."
%feature("docstring") kez::lockOwner "A shared owner (Calendar) of the calendar behind a live MCalendar handle, else None."
%feature("docstring") kez::forgetOwner "Forgets the owner entry of a calendar address (internal)."
