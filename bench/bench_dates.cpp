// Dates from text, calendar fields and year fractions: one operation per benchmark iteration.
#include <benchmark/benchmark.h>

#include "kez/time/Date.hpp"
#include "kez/time/DayCounter.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace {
namespace bench_dates {

namespace {

using kez::Date;
using kez::DayCounter;

void BM_DateFromText(benchmark::State& state) {
    const std::string text = "2025-01-15";
    for (auto _ : state) {
        const Date date(text);
        benchmark::DoNotOptimize(date);
    }
}
BENCHMARK(BM_DateFromText);

// The other layouts take other paths through the parser.
void BM_DateFromTextLayouts(benchmark::State& state) {
    const std::vector<std::string> texts{"2025-01-15", "15/01/2025", "20250115", "15Jan25", "15-jan-2025"};
    const std::string& text = texts[static_cast<std::size_t>(state.range(0))];
    for (auto _ : state) {
        const Date date(text);
        benchmark::DoNotOptimize(date);
    }
}
BENCHMARK(BM_DateFromTextLayouts)->DenseRange(0, 4);

// Dates a little over a week apart across several decades, so that the fields and the year
// boundaries vary from one call to the next.
std::vector<Date> sampleDates() {
    std::vector<Date> dates;
    for (std::int32_t i = 0; i < 4096; ++i) dates.emplace_back(Date(1, 1, 1990).SerialNumber() + 9 * i);
    return dates;
}

void BM_YearMonthDay(benchmark::State& state) {
    const std::vector<Date> dates = sampleDates();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dates[i].YearMonthDay());
        if (++i == dates.size()) i = 0;
    }
}
BENCHMARK(BM_YearMonthDay);

void BM_YearFraction(benchmark::State& state) {
    const DayCounter dc(static_cast<std::int32_t>(state.range(0)));
    state.SetLabel(dc.ToString());
    const std::vector<Date> dates = sampleDates();
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(dc.YearFraction(dates[i], dates[i + 1]));
        if (++i == dates.size() - 1) i = 0;
    }
}
BENCHMARK(BM_YearFraction)
    ->Arg(DayCounter::Act360)
    ->Arg(DayCounter::Act365Fixed)
    ->Arg(DayCounter::Thirty360)
    ->Arg(DayCounter::ThirtyE360ISDA)
    ->Arg(DayCounter::ThirtyEPlus360)
    ->Arg(DayCounter::ThirtyU360)
    ->Arg(DayCounter::ActActISDA)
    ->Arg(DayCounter::Act365Leap)
    ->Arg(DayCounter::ActActXTR)
    ->Arg(DayCounter::Act252);

// Act252 over a year: the holidays are kept, the business days counted without stepping.
void BM_YearFractionAct252Year(benchmark::State& state) {
    const DayCounter dc(DayCounter::Act252);
    const Date start(2, 1, 2025), end(2, 1, 2026);
    for (auto _ : state) benchmark::DoNotOptimize(dc.YearFraction(start, end));
}
BENCHMARK(BM_YearFractionAct252Year);

} // namespace

}  // namespace bench_dates
}  // namespace
