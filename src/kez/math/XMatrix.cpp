/*
 * Builds matrices from text, from column vectors or filled with zeros, and does arithmetic on them
 * and on plain vectors. Text is cut into rows, then into pieces, and the shape is checked before a
 * number is read. Storage is one vector per column, so element (r, c) sits at m_columns[c][r]. The
 * operators change a copy and leave their operands as they were.
 */
#include "kez/math/XMatrix.hpp"

#include <cstddef>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace kez {

namespace {

// Cuts a text the way a line reader with `separator` as the line end would: two separators in a
// row give an empty piece, a separator at the very end no extra piece, an empty text no piece.
std::vector<std::string> cut(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The strict bound drops a separator at the end: "1;2;" leaves start at 4, the size of the
    // text, and gives two pieces, while ";1" gives an empty piece and then "1".
    while (start < text.size()) {
        const std::size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            pieces.push_back(text.substr(start));
            break;
        }
        pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// The whole piece, blanks aside, must be one number: a quote that reads as 0 would be taken for a
// real quote.
double readMatrixNumber(const std::string& piece, std::size_t row, std::size_t col) {
    std::istringstream in(piece);
    // A new stream takes the global locale, which may use another decimal mark; the classic one
    // keeps "." whatever the program has set.
    in.imbue(std::locale::classic());
    double value = 0.0;
    in >> value;
    // Blanks are skipped only if input is left, because std::ws on a stream already at its end can
    // set the fail bit and reject a plain "1.5". After this step "1.5 " is at its end and passes,
    // "1.5x" still holds the x and throws, and an empty piece has already failed the read.
    if (!in.fail() && !in.eof()) in >> std::ws;
    if (in.fail() || !in.eof()) {
        std::ostringstream message;
        message.imbue(std::locale::classic());
        // Row and column are counted from 0 in the message.
        message << "string XMatrix constructor error: '" << piece << "' in row " << row << ", column " << col
                << " is not a number!";
        throw std::invalid_argument(message.str());
    }
    return value;
}

std::string shapeMessage(const char* op, const XMatrix& a, const XMatrix& b) {
    std::ostringstream message;
    message.imbue(std::locale::classic());
    message << "XMatrix operator" << op << " error, XMatrix size mismatch\n  XMatrix 1 is " << a.rows() << " x "
            << a.cols() << ",  XMatrix 2 is " << b.rows() << " x " << b.cols();
    return message.str();
}

// Applies op to each pair of elements, with a's value as the first argument, which matters for the
// difference. opText only serves the error message.
template <typename Op>
XMatrix combineMatrices(const XMatrix& a, const XMatrix& b, const char* opText, Op op) {
    if (a.rows() != b.rows() || a.cols() != b.cols()) throw std::invalid_argument(shapeMessage(opText, a, b));
    XMatrix result(a);
    for (std::uint64_t c = 0; c < a.cols(); ++c)
        for (std::uint64_t r = 0; r < a.rows(); ++r) result.at(r, c) = op(a.at(r, c), b.at(r, c));
    return result;
}

} // namespace

XMatrix::XMatrix(const std::string& text) {
    const std::vector<std::string> rowTexts = cut(text, ';');
    if (rowTexts.empty()) throw std::invalid_argument("string XMatrix constructor error: empty string!");
    std::vector<std::vector<std::string>> pieces;
    pieces.reserve(rowTexts.size());
    for (const std::string& rowText : rowTexts) {
        pieces.push_back(cut(rowText, ','));
        // An empty row between others is caught here too: "1;;2" gives piece counts 1, 0 and 1.
        if (pieces.back().size() != pieces.front().size())
            throw std::invalid_argument(
                "string XMatrix constructor error: all rows must have the same number of columns!");
    }
    // Equal counts can still all be zero, as for ";", which is one row without pieces.
    if (pieces.front().empty()) throw std::invalid_argument("string XMatrix constructor error: empty string!");

    const std::size_t rows = pieces.size();
    const std::size_t cols = pieces.front().size();
    // The text runs by rows but storage by columns, so "1,2;3,4" becomes the columns {1, 3} and
    // {2, 4}.
    std::vector<std::vector<double>> columns(cols, std::vector<double>(rows, 0.0));
    for (std::size_t r = 0; r < rows; ++r)
        for (std::size_t c = 0; c < cols; ++c) columns[c][r] = readMatrixNumber(pieces[r][c], r, c);
    m_rows = rows;
    m_cols = cols;
    m_columns = std::move(columns);
}

XMatrix::XMatrix(const std::vector<std::vector<double>>& columns) {
    if (columns.empty()) throw std::invalid_argument("XMatrix constructor error: no column given!");
    const std::size_t rows = columns.front().size();
    for (const auto& col : columns)
        if (col.size() < rows)
            throw std::invalid_argument("XMatrix constructor error: a column is shorter than the first!");
    m_rows = rows;
    m_cols = columns.size();
    m_columns.reserve(columns.size());
    // Longer columns are cut to the first one's length: {1, 2} and {3, 4, 5} keep {1, 2} and {3,
    // 4}.
    for (const auto& col : columns) m_columns.emplace_back(col.begin(), col.begin() + static_cast<std::ptrdiff_t>(rows));
}

XMatrix::XMatrix(std::uint64_t rows, std::uint64_t cols)
    : m_rows(rows), m_cols(cols), m_columns(static_cast<std::size_t>(cols), std::vector<double>(rows, 0.0)) {}

// Gives direct access to the stored column, so callers may change its values but not its length,
// which m_rows would not follow. An index past the last column throws std::out_of_range.
std::vector<double>& XMatrix::column(std::uint64_t c) {
    return m_columns.at(static_cast<std::size_t>(c));
}

const std::vector<double>& XMatrix::column(std::uint64_t c) const {
    return m_columns.at(static_cast<std::size_t>(c));
}

double& XMatrix::at(std::uint64_t r, std::uint64_t c) {
    return m_columns.at(static_cast<std::size_t>(c)).at(static_cast<std::size_t>(r));
}

double XMatrix::at(std::uint64_t r, std::uint64_t c) const {
    return m_columns.at(static_cast<std::size_t>(c)).at(static_cast<std::size_t>(r));
}

std::vector<double> operator*(const std::vector<double>& v, double x) {
    std::vector<double> result(v);
    for (double& e : result) e *= x;
    return result;
}

std::vector<double> operator*(double x, const std::vector<double>& v) {
    return v * x;
}

std::vector<double> operator/(const std::vector<double>& v, double x) {
    std::vector<double> result(v);
    for (double& e : result) e /= x;
    return result;
}

std::vector<double> operator-(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) throw std::invalid_argument("vector<double> - error: incompatible vector sizes!");
    std::vector<double> result(a);
    // The size check above is what keeps the unchecked b[k] in range.
    for (std::size_t k = 0; k < result.size(); ++k) result[k] -= b[k];
    return result;
}

std::vector<double> operator+(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) throw std::invalid_argument("vector<double> + error: incompatible vector sizes!");
    std::vector<double> result(a);
    for (std::size_t k = 0; k < result.size(); ++k) result[k] += b[k];
    return result;
}

XMatrix operator*(const XMatrix& m, double x) {
    XMatrix result(m);
    for (std::uint64_t c = 0; c < m.cols(); ++c)
        for (double& e : result.column(c)) e *= x;
    return result;
}

XMatrix operator-(const XMatrix& a, const XMatrix& b) {
    return combineMatrices(a, b, "-", [](double x, double y) { return x - y; });
}

XMatrix operator+(const XMatrix& a, const XMatrix& b) {
    return combineMatrices(a, b, "+", [](double x, double y) { return x + y; });
}

} // namespace kez
