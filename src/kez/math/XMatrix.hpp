#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kez {

// A small dense matrix of doubles stored column by column, readable from text with rows separated
// by ";" and the values of a row by ",". Malformed texts and mismatched operands raise
// std::invalid_argument: an empty result would be taken for a quote table by the callers.
class XMatrix {
public:
    explicit XMatrix(const std::string& text);
    // Each vector is a column; every column must hold at least as many values as the first, and
    // only that many are kept.
    explicit XMatrix(const std::vector<std::vector<double>>& columns);
    XMatrix(std::uint64_t rows, std::uint64_t cols);
    XMatrix(const XMatrix&) = default;
    XMatrix& operator=(const XMatrix&) = default;

    std::vector<double>& column(std::uint64_t c);
    const std::vector<double>& column(std::uint64_t c) const;
    double& at(std::uint64_t r, std::uint64_t c);
    double at(std::uint64_t r, std::uint64_t c) const;

    std::uint64_t size() const { return m_rows * m_cols; }
    std::uint64_t rows() const { return m_rows; }
    std::uint64_t cols() const { return m_cols; }

private:
    std::uint64_t m_rows = 0;
    std::uint64_t m_cols = 0;
    std::vector<std::vector<double>> m_columns;
};

std::vector<double> operator*(const std::vector<double>& v, double x);
std::vector<double> operator*(double x, const std::vector<double>& v);
std::vector<double> operator/(const std::vector<double>& v, double x);
std::vector<double> operator-(const std::vector<double>& a, const std::vector<double>& b);
std::vector<double> operator+(const std::vector<double>& a, const std::vector<double>& b);

XMatrix operator*(const XMatrix& m, double x);
XMatrix operator-(const XMatrix& a, const XMatrix& b);
XMatrix operator+(const XMatrix& a, const XMatrix& b);

} // namespace kez
