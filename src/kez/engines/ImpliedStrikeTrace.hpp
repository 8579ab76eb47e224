#pragma once

#include <chrono>
#include <iosfwd>
#include <memory>

namespace kez {

// The iteration trace of the target-redemption forwards' strike solvers, kept so that a search can
// be followed by eye: a header, one line per bisection step (the step, the bracket before it and
// the residual at its mid point) and, where the solver closes it, the root, its residual and the
// time taken. Each line ends with a flush. A null stream writes nothing. The stream's number format
// is restored when the trace ends, so that the caller's output is not left at ten digits.
class ImpliedStrikeTrace {
public:
    explicit ImpliedStrikeTrace(std::ostream* out);
    ~ImpliedStrikeTrace();
    ImpliedStrikeTrace(const ImpliedStrikeTrace&) = delete;
    ImpliedStrikeTrace& operator=(const ImpliedStrikeTrace&) = delete;

    void Iteration(int i, double lower, double upper, double residual);
    void Close(double root, double residual);

    // Where the solvers write unless told otherwise: standard output.
    static std::ostream* StandardOutput();

private:
    struct SavedFormat;
    std::ostream* m_out;
    std::unique_ptr<SavedFormat> m_saved;
    std::chrono::steady_clock::time_point m_start;
};

} // namespace kez
