#include <benchmark/benchmark.h>

#include "kez/time/Calendar.hpp"
#include "kez/time/DayCounter.hpp"
#include "kez/time/Schedule.hpp"

#include <string>
#include <vector>

namespace {
namespace bench_time {

namespace {

using kez::Calendar;
using kez::Date;

// A calendar with a realistic number of holidays in two centres, filled by hand so that the
// benchmark does not depend on the holiday file.
Calendar sampleCalendar() {
    Calendar calendar;
    std::vector<Date> usd, gbp;
    for (int year = 2000; year <= 2060; ++year) {
        for (int month : {1, 5, 7, 9, 11, 12}) usd.emplace_back(month == 12 ? 25 : 4, month, year);
        for (int month : {1, 4, 5, 8, 12}) gbp.emplace_back(month == 12 ? 26 : 1, month, year);
    }
    calendar.SetHolidays("USD", usd);
    calendar.SetHolidays("GBP", gbp);
    return calendar;
}

// A copy of a queried calendar, then one query on the copy: copies share the holidays and the
// business days already resolved.
void BM_CalendarCopyAndQuery(benchmark::State& state) {
    const Calendar calendar = sampleCalendar();
    const Date start("2025-01-02");
    benchmark::DoNotOptimize(calendar.AddBusinessDays(start, 2, "USD/GBP"));
    for (auto _ : state) {
        const Calendar copy(calendar);
        benchmark::DoNotOptimize(copy.AddBusinessDays(start, 2, "USD/GBP"));
    }
}
BENCHMARK(BM_CalendarCopyAndQuery);

void BM_AddBusinessDays(benchmark::State& state) {
    Calendar calendar = sampleCalendar();
    const Date start("2025-01-02");
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(calendar.AddBusinessDays(start, n, "USD/GBP"));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_AddBusinessDays)->Arg(2)->Arg(250);

void BM_IsBusinessDay(benchmark::State& state) {
    const Calendar calendar = sampleCalendar();
    std::vector<Date> days;
    for (int i = 0; i < 400; ++i) days.emplace_back(Date("2025-01-02").SerialNumber() + i);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.IsBusinessDay(days[i], "USD/GBP"));
        i = (i + 1) % days.size();
    }
}
BENCHMARK(BM_IsBusinessDay);

// Three months on with modified following, over both centres; start dates walk through the year so
// that month ends and holidays are met.
void BM_AddPeriod3M(benchmark::State& state) {
    const Calendar calendar = sampleCalendar();
    const kez::Period tenor("3M");
    const bool endOfMonth = state.range(0) != 0;
    std::vector<Date> starts;
    for (int i = 0; i < 64; ++i) starts.emplace_back(Date("2025-01-02").SerialNumber() + 5 * i);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            calendar.AddPeriod(starts[i], tenor, kez::ModifiedFollowing, endOfMonth, false, "USD/GBP"));
        i = (i + 1) % starts.size();
    }
}
BENCHMARK(BM_AddPeriod3M)->Arg(0)->Arg(1);

void BM_ScheduleQuarterly(benchmark::State& state) {
    const Calendar calendar = sampleCalendar();
    const Date start("2025-02-15");
    const Date end = start.Advance(static_cast<int>(state.range(0)), kez::Years);
    for (auto _ : state) {
        kez::Schedule schedule(start, end, kez::Quarterly, calendar, kez::ModifiedFollowing, true, false, false, false,
                               false, true, Date(), false);
        benchmark::DoNotOptimize(schedule.Dates().data());
    }
}
BENCHMARK(BM_ScheduleQuarterly)->Arg(5)->Arg(10)->Arg(30);

void BM_YearFractionSeries(benchmark::State& state) {
    const kez::DayCounter dc(static_cast<std::int32_t>(state.range(0)));
    std::vector<Date> dates;
    for (int i = 0; i < 1000; ++i) dates.emplace_back(Date("2020-01-01").SerialNumber() + 7 * i);
    for (auto _ : state) {
        double sum = 0.0;
        for (std::size_t i = 1; i < dates.size(); ++i) sum += dc.YearFraction(dates[i - 1], dates[i]);
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 999);
}
BENCHMARK(BM_YearFractionSeries)
    ->Arg(kez::DayCounter::Act360)
    ->Arg(kez::DayCounter::Thirty360)
    ->Arg(kez::DayCounter::ActActISDA)
    ->Arg(kez::DayCounter::Act365Leap);

// FX spot dates: the pair's centres named, and none named (every centre of the calendar); the start
// dates walk through the year so that holidays and weekends are met.
void BM_ValueDateSpot(benchmark::State& state) {
    const Calendar calendar = sampleCalendar();
    const std::string codes = state.range(0) != 0 ? "USD/GBP" : "";
    std::vector<Date> starts;
    for (int i = 0; i < 64; ++i) starts.emplace_back(Date("2025-01-02").SerialNumber() + 5 * i + i % 5);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.ValueDate(starts[i], true, codes));
        i = (i + 1) % starts.size();
    }
}
BENCHMARK(BM_ValueDateSpot)->Arg(0)->Arg(1);

// Spot then three months on, modified following with the end-of-month rule.
void BM_ValueDateTenor3M(benchmark::State& state) {
    const Calendar calendar = sampleCalendar();
    const kez::Period tenor("3M");
    std::vector<Date> starts;
    for (int i = 0; i < 64; ++i) starts.emplace_back(Date("2025-01-02").SerialNumber() + 5 * i + i % 5);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(calendar.ValueDate(starts[i], tenor, "USD/GBP", true));
        i = (i + 1) % starts.size();
    }
}
BENCHMARK(BM_ValueDateTenor3M);

} // namespace

}  // namespace bench_time
}  // namespace
