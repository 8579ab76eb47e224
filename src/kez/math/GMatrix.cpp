/*
 * Fills a dense row-major matrix from raw pointers, nested vectors or a property tree, and
 * computes products, transposes and inverses into it. The three computations check the shapes
 * first, work in local buffers and hand the finished storage to setShape, which is why an operand
 * may be the matrix being written. The inverse runs through an LU decomposition that is then
 * solved against the identity. Element (i, j) sits at i * cols + j throughout, and the labels take
 * no part in the arithmetic.
 */
#include "kez/math/GMatrix.hpp"

#include <cstddef>
#include <cstdint>
#include <locale>
#include <sstream>
#include <utility>

#include <boost/property_tree/ptree.hpp>

#include "kez/math/GVector.hpp"
#include "kez/math/LUDecomposition.hpp"
#include "kez/persistence/ClassRegistry.hpp"
#include "kez/persistence/PtreeConversions.hpp"
#include "kez/persistence/ValueEncoding.hpp"

namespace {

const std::string kNoDimension = "No such dimension!";

// The second size is read without a check, so callers must have established two dimensions first.
// With 3 columns, element (2, 1) is at 2 * 3 + 1 = 7.
double elementAt(const GArray<double>& a, std::uint64_t i, std::uint64_t j) {
    return a.data()[i * a.dimSizes()[1] + j];
}

} // namespace

GMatrix::GMatrix() = default;

// resize is virtual, but a call made during construction reaches GMatrix's own version, even while
// a derived object is being built.
GMatrix::GMatrix(unsigned int rows, unsigned int cols) {
    resize(rows, cols);
}

GMatrix::GMatrix(const GArray<double>& A, const GArray<double>& B) {
    multiple(A, B);
}

GMatrix::GMatrix(const GArray<double>& A) {
    transpose(A);
}

// inverse sets shape and storage, and the scaling then works in place. For M = [2] and x = 3 the
// result is 0.5 * 3 = 1.5; a singular M throws before the scaling.
GMatrix::GMatrix(double x, const GArray<double>& M) {
    inverse(M);
    for (std::size_t k = 0; k < m_dataPtr.size(); ++k) m_dataPtr[k] *= x;
}

// ObjectInterface is a virtual base, so when a derived class is copied that class initialises it
// and the initialiser here is skipped.
GMatrix::GMatrix(const GMatrix& other)
    : kez::ObjectInterface(other), GArray<double>(other), m_colLabels(other.m_colLabels),
      m_rowLabels(other.m_rowLabels) {}

// The base assign is called by its qualified name to bypass the override below, which would refuse
// a source whose dimension count is not 2. The count is then copied explicitly so that it agrees
// with the source.
GMatrix& GMatrix::operator=(const GMatrix& other) {
    if (this == &other) return *this;
    GArray<double>::assign(other);
    m_numDim = other.m_numDim;
    m_colLabels = other.m_colLabels;
    m_rowLabels = other.m_rowLabels;
    return *this;
}

GMatrix::~GMatrix() = default;

const std::type_info& GMatrix::GetTypeInfo() const {
    return typeid(GMatrix);
}

// The check comes before the copy, so a refused source changes nothing. Labels belong to GMatrix
// and stay as they were, unlike in operator=.
void GMatrix::assign(const GArray<double>& source) {
    if (source.numDim() != 2) throw std::string("The right hand GArray can't be converted into a GMatrix!");
    GArray<double>::assign(source);
}

// Elements start at 0.0. Widening to long long keeps a large unsigned size, such as 3,000,000,000,
// positive on its way to resetSizes.
void GMatrix::resize(unsigned int rows, unsigned int cols) {
    resetSizes(0.0, 2, {static_cast<long long>(rows), static_cast<long long>(cols)});
}

void GMatrix::fromDoublePointer(double** values, unsigned int rows, unsigned int cols) {
    if (values == nullptr) throw std::string("Can't create a GMatrix from a NULL pointer!");
    // Every row is read, so a missing row must be refused before the matrix changes.
    for (unsigned int i = 0; i < rows; ++i)
        if (values[i] == nullptr) throw std::string("Can't create a GMatrix from a NULL pointer!");
    resize(rows, cols);
    // The row index is widened before the multiplication, because a 32-bit product could wrap: row
    // 70,000 with 70,000 columns starts at 4,900,000,000.
    for (unsigned int i = 0; i < rows; ++i)
        for (unsigned int j = 0; j < cols; ++j) m_dataPtr[std::size_t(i) * cols + j] = values[i][j];
}

void GMatrix::fromVectors(const std::vector<std::vector<double>>& rowsOfValues) {
    if (rowsOfValues.empty() || rowsOfValues[0].empty())
        throw std::string("Can't create a GMatrix from an empty vector!");
    // The first row fixes the column count that the later rows are compared with.
    const std::size_t cols = rowsOfValues[0].size();
    resize(static_cast<unsigned int>(rowsOfValues.size()), static_cast<unsigned int>(cols));
    for (std::size_t i = 0; i < rowsOfValues.size(); ++i) {
        if (rowsOfValues[i].size() != cols)
            throw std::string("Can't create a GMatrix from a jagged vector of vector matrix!");
        for (std::size_t j = 0; j < cols; ++j) m_dataPtr[i * cols + j] = rowsOfValues[i][j];
    }
}

// rows and cols are written before target is examined. A caller can therefore pass a null target,
// catch the memory message, allocate buffers of the reported size and call again.
void GMatrix::toDoublePointer(double** target, unsigned int& rows, unsigned int& cols) const {
    if (m_numDim < 1) throw kNoDimension;
    rows = static_cast<unsigned int>(m_dimSizes[0]);
    if (m_numDim < 2) throw kNoDimension;
    cols = static_cast<unsigned int>(m_dimSizes[1]);
    if (m_numDim > 2) throw std::string("toDoublePointer failure:\nThe caller object is not a true GMatrix object.");
    const std::string noMemory = "toDoublePointer failure:\nPlease allocate proper memory for the double pointer matrix first.";
    if (rows == 0 || cols == 0 || target == nullptr) throw noMemory;
    for (unsigned int i = 0; i < rows; ++i) {
        if (target[i] == nullptr) throw noMemory;
        for (unsigned int j = 0; j < cols; ++j) target[i][j] = m_dataPtr[std::size_t(i) * cols + j];
    }
}

void GMatrix::multiple(const GArray<double>& A, const GArray<double>& B) {
    if (A.numDim() != 2) throw std::string("GMatrix::multiple is only available for matrices!");
    if (B.numDim() < 1) throw kNoDimension;
    // The inner sizes must agree: a 2x3 matrix times a 3x4 one conforms and gives 2x4.
    if (A.dimSizes()[1] != B.dimSizes()[0])
        throw std::string("GMatrix::multiple is failed because operants don't conform");
    if (B.numDim() < 2) throw kNoDimension;
    // B is read element by element as a matrix, and that access admits exactly two dimensions.
    if (B.numDim() != 2) throw std::string("Outside the boundary!");
    const std::uint64_t n = A.dimSizes()[0];
    const std::uint64_t inner = A.dimSizes()[1];
    const std::uint64_t m = B.dimSizes()[1];
    // Built aside and swapped in, so that either operand may be this matrix.
    std::vector<double> product(static_cast<std::size_t>(n * m), 0.0);
    const double* b = B.data();
    const std::uint64_t bCols = B.dimSizes()[1];
    for (std::uint64_t i = 0; i < n; ++i)
        for (std::uint64_t j = 0; j < m; ++j) {
            // Row i of A meets column j of B: the row (1, 2) and the column (3, 4) give 1 * 3 + 2
            // * 4 = 11.
            double sum = 0.0;
            for (std::uint64_t k = 0; k < inner; ++k) sum += elementAt(A, i, k) * b[k * bCols + j];
            product[i * m + j] = sum;
        }
    // A and B are not read after this point. If one of them is this matrix, its old storage is
    // replaced here, and b must not be used again.
    setShape({n, m}, std::move(product), 0.0);
    m_pos = 0;
}

void GMatrix::transpose(const GArray<double>& A) {
    if (A.numDim() != 2) throw std::string("Can only transpose a matrix");
    const std::uint64_t rows = A.dimSizes()[0];
    const std::uint64_t cols = A.dimSizes()[1];
    std::vector<double> result(static_cast<std::size_t>(rows * cols));
    // The result's rows are as long as the source has rows. In a 2x3 source, element (0, 2) at
    // index 2 moves to 2 * 2 + 0 = 4.
    for (std::uint64_t i = 0; i < rows; ++i)
        for (std::uint64_t j = 0; j < cols; ++j) result[j * rows + i] = elementAt(A, i, j);
    setShape({cols, rows}, std::move(result), 0.0);
    m_pos = 0;
}

// Copies M into separate rows, decomposes them, and solves M * X = I, whose solution X is the
// inverse. This matrix is written at the very end, so a failure on the way leaves it unchanged.
void GMatrix::inverse(const GArray<double>& M) {
    if (M.numDim() < 2) throw kNoDimension;
    if (M.numDim() > 2 || M.dimSizes()[0] != M.dimSizes()[1])
        throw std::string("Inversion only works with square matrix!");
    const int n = static_cast<int>(M.dimSizes()[0]);
    const std::size_t size = static_cast<std::size_t>(n);

    std::vector<std::vector<double>> rows(size, std::vector<double>(size));
    // These pointers lead into the vectors of rows, which must not be resized from here on. rows,
    // rowPtrs and indx are declared before lu and therefore outlive it.
    std::vector<double*> rowPtrs(size);
    for (std::size_t i = 0; i < size; ++i) {
        for (std::size_t j = 0; j < size; ++j) rows[i][j] = elementAt(M, i, j);
        rowPtrs[i] = rows[i].data();
    }
    std::vector<int> indx;
    kez::LUdcmp lu(rowPtrs.data(), n, indx);

    // The determinant is lu.d() times the diagonal of rows, read after the decomposition was given
    // those rows through rowPtrs. The order matters: before lu exists the diagonal is still that
    // of M.
    double det = lu.d();
    for (std::size_t i = 0; i < size; ++i) det *= rows[i][i];
    // The comparison is with exact zero, so a tiny determinant such as 1e-300 goes on to the
    // solve.
    if (det == 0.0) {
        std::ostringstream text;
        // The classic locale keeps the number in the message independent of the program's global
        // locale.
        text.imbue(std::locale::classic());
        text << "You got a singular matrix! det = " << det;
        throw text.str();
    }

    std::vector<std::vector<double>> identity(size, std::vector<double>(size, 0.0));
    std::vector<std::vector<double>> solution(size, std::vector<double>(size, 0.0));
    std::vector<double*> identityPtrs(size);
    std::vector<double*> solutionPtrs(size);
    for (std::size_t i = 0; i < size; ++i) {
        identity[i][i] = 1.0;
        identityPtrs[i] = identity[i].data();
        solutionPtrs[i] = solution[i].data();
    }
    lu.solve(identityPtrs.data(), solutionPtrs.data());

    std::vector<double> result(size * size);
    for (std::size_t i = 0; i < size; ++i)
        for (std::size_t j = 0; j < size; ++j) result[i * size + j] = solution[i][j];
    setShape({size, size}, std::move(result), 0.0);
    m_pos = 0;
}

boost::property_tree::ptree GMatrix::toPtree(kez::WrittenObjectList&) const {
    boost::property_tree::ptree tree;
    auto append = [&tree](const char* key, boost::property_tree::ptree child) {
        tree.push_back(std::make_pair(key, std::move(child)));
    };
    // fromPtree looks these children up by the same names, so a renamed key must change in both
    // methods.
    append("m_initialVal", boost::property_tree::ptree(kez::NumberToText(m_initialVal)));
    append("m_numDim", boost::property_tree::ptree(kez::IntegerToText(m_numDim)));
    append("m_pos", boost::property_tree::ptree(kez::SizeToText(m_pos)));
    append("m_switch", boost::property_tree::ptree(kez::IntegerToText(m_switch)));
    append("m_dataPtr", kez::VectorToPtree(m_dataPtr));
    append("m_dimSizes", kez::VectorToPtree(m_dimSizes));
    append("m_colLabels", kez::VectorToPtree(m_colLabels));
    append("m_rowLabels", kez::VectorToPtree(m_rowLabels));
    return tree;
}

void GMatrix::fromPtree(const boost::property_tree::ptree& tree, kez::WrittenObjectList&) {
    const double initialVal = kez::GetNumber(tree, "m_initialVal");
    const std::int32_t numDim = kez::GetInteger(tree, "m_numDim");
    const std::uint64_t pos = kez::GetSize(tree, "m_pos");
    const std::int32_t cacheSlot = kez::GetInteger(tree, "m_switch");
    std::vector<double> data = kez::PtreeToVector<double>(tree.get_child("m_dataPtr"));
    const std::vector<std::uint64_t> sizes = kez::PtreeToVector<std::uint64_t>(tree.get_child("m_dimSizes"));
    std::vector<std::string> colLabels = kez::PtreeToVector<std::string>(tree.get_child("m_colLabels"));
    std::vector<std::string> rowLabels = kez::PtreeToVector<std::string>(tree.get_child("m_rowLabels"));

    // Element access trusts the shape, so the document's shape must describe exactly its elements.
    std::vector<long long> sizesAsRead;
    // A size over the limit is turned into -1, which elementCount refuses as it does anything
    // below 1; the cast is thus applied only to values that fit.
    for (std::uint64_t size : sizes)
        sizesAsRead.push_back(size > 1999999999u ? -1 : static_cast<long long>(size));
    const std::string shapeText = "GMatrix::fromPtree: the dimension sizes do not describe the elements read";
    if (numDim != static_cast<std::int32_t>(sizes.size())) throw std::string(shapeText);
    // No sizes and no elements together describe an empty matrix and count as 0. Otherwise the
    // product must match: sizes 2 and 3 need exactly 6 elements.
    const std::uint64_t count = sizes.empty() && data.empty() ? 0 : elementCount(sizesAsRead);
    if (count != data.size()) throw std::string(shapeText);
    // The two accepted values match the two entries of m_cache.
    if (cacheSlot != 0 && cacheSlot != 1) throw std::string("GMatrix::fromPtree: m_switch must be 0 or 1");

    setShape(sizes, std::move(data), initialVal);
    // Position and switch are restored after setShape, so nothing it does to them can replace the
    // values read.
    m_pos = pos;
    m_switch = cacheSlot;
    m_colLabels = std::move(colLabels);
    m_rowLabels = std::move(rowLabels);
}

// GVector is registered here as well; it inherits the tree form above and differs in the type it
// reports.
KEZ_REGISTER_PERSISTENT_CLASS("GMatrix", GMatrix)
KEZ_REGISTER_PERSISTENT_CLASS("GVector", GVector)
