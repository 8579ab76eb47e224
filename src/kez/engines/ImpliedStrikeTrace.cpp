/*
 * Prints a root search to a stream as a table: a heading at construction, a row per iteration,
 * then the root, residual and elapsed time. With a null stream the printing calls return at once.
 */
#include "kez/engines/ImpliedStrikeTrace.hpp"

#include <iomanip>
#include <iostream>

#include <boost/io/ios_state.hpp>

namespace kez {

// Captures the stream's formatting when built and puts it back when destroyed, so the caller's
// precision survives the trace.
struct ImpliedStrikeTrace::SavedFormat {
    explicit SavedFormat(std::ostream& out) : saver(out) {}
    boost::io::ios_all_saver saver;
};

ImpliedStrikeTrace::ImpliedStrikeTrace(std::ostream* out) : m_out(out), m_start(std::chrono::steady_clock::now()) {
    if (!m_out) return;
    m_saved = std::make_unique<SavedFormat>(*m_out);
    std::ostream& o = *m_out;
    // The widths are those of the columns below; the longer titles overrun them and stand whole.
    o << std::setw(3) << "\niterations (i)" << std::setw(8) << "lower strike" << std::setw(16) << "upper strike"
      << std::setw(25) << "SchedRatioForward.Price()" << std::endl;
    // Unlike setw, the precision persists, so setting it once covers all later rows.
    o << std::setprecision(10);
}

// Defaulted here, where SavedFormat is complete, because deleting it through m_saved needs the
// full type.
ImpliedStrikeTrace::~ImpliedStrikeTrace() = default;

void ImpliedStrikeTrace::Iteration(int i, double lower, double upper, double residual) {
    if (!m_out) return;
    std::ostream& o = *m_out;
    o << std::setw(3) << i << std::setw(19) << lower << std::setw(17) << upper
      << std::setw(22) << residual << std::endl;
}

void ImpliedStrikeTrace::Close(double root, double residual) {
    if (!m_out) return;
    const auto elapsed = std::chrono::steady_clock::now() - m_start;
    // Integer division drops the remainder: 1999 ns prints as 1 microsecond.
    const long long micros = std::chrono::duration_cast<std::chrono::nanoseconds>(elapsed).count() / 1000;
    std::ostream& o = *m_out;
    o << "\n\nRoot = " << root << std::endl;
    o << "f(x)=" << residual << std::endl;
    o << micros << " microseconds" << std::endl;
}

std::ostream* ImpliedStrikeTrace::StandardOutput() { return &std::cout; }

} // namespace kez
