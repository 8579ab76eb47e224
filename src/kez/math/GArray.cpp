/*
 * Keeps an array of any number of dimensions as one flat block, last index fastest, beside a list
 * of its sizes. Changing the shape or copying another array in replaces that block, so both first
 * free the pointer tables that getNativePtr2Data may have built into it. Element access and the
 * comma operator share a cursor: access sets it, and each comma value moves it on by one. Errors
 * are thrown as std::string, so a handler for std::exception does not catch them.
 */
#include "kez/math/GArray.hpp"

#include <ios>
#include <limits>
#include <utility>

namespace {

const std::string kBadSizes = "You got problems on the number of dimensions or the size for each dimension";
const std::string kArrayNoDimension = "No such dimension!";
const std::string kOnlyUpToCube = "GArray<T>::getNativePtr2Data: only support up to cube.";

} // namespace

template <typename T>
GArray<T>::GArray() = default;

// assign copies elements, sizes and cursor but not the fill value, which is therefore copied here.
// The pointer tables are not copied, as they point into the other array's storage.
template <typename T>
GArray<T>::GArray(const GArray& other) {
    GArray<T>::assign(other);
    m_initialVal = other.m_initialVal;
}

template <typename T>
GArray<T>& GArray<T>::operator=(const GArray& other) {
    if (this != &other) {
        GArray<T>::assign(other);
        m_initialVal = other.m_initialVal;
    }
    return *this;
}

template <typename T>
GArray<T>::~GArray() {
    freeView();
}

template <typename T>
std::uint64_t GArray<T>::elementCount(const std::vector<long long>& sizes) {
    constexpr long long kMaxSize = 1999999999LL;
    // The storage must stay addressable as one block of T.
    const std::uint64_t limit = static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
    // An empty size list leaves this at 1, so an array reset to no dimensions holds one element.
    std::uint64_t count = 1;
    for (long long size : sizes) {
        if (size < 1 || size > kMaxSize) throw kBadSizes;
        const std::uint64_t s = static_cast<std::uint64_t>(size);
        // Tests count * s > limit by division, because the product itself could wrap around and
        // pass.
        if (count > limit / s) throw kBadSizes;
        count *= s;
    }
    return count;
}

// The sizes are checked and the new storage is allocated before setShape touches the array, so if
// either step throws, the old contents remain.
template <typename T>
int GArray<T>::resetSizes(T initialValue, int numDim, const std::vector<long long>& sizes) {
    if (numDim < 0 || static_cast<std::size_t>(numDim) != sizes.size()) throw kBadSizes;
    const std::uint64_t count = elementCount(sizes);
    std::vector<std::uint64_t> dims(sizes.begin(), sizes.end());
    std::vector<T> storage(static_cast<std::size_t>(count), initialValue);
    setShape(dims, std::move(storage), initialValue);
    m_pos = 0;
    m_switch = 0;
    return m_numDim;
}

template <typename T>
void GArray<T>::setShape(const std::vector<std::uint64_t>& sizes, std::vector<T> storage, T initialValue) {
    // A kept view points into the storage being replaced.
    freeView();
    m_dimSizes = sizes;
    m_dataPtr = std::move(storage);
    m_numDim = static_cast<int>(m_dimSizes.size());
    m_initialVal = initialValue;
}

// The copied cursor makes a following comma list continue from the source's position.
template <typename T>
void GArray<T>::assign(const GArray& source) {
    if (this == &source) return;
    freeView();
    m_dataPtr = source.m_dataPtr;
    m_dimSizes = source.m_dimSizes;
    m_pos = source.m_pos;
    m_numDim = static_cast<int>(m_dimSizes.size());
}

// Stores the value one place after the cursor. At cursor 0 everything behind the first element is
// reset to the fill value first: with six elements, the values 7 and 8 clear indices 1 to 5, then
// land at 1 and 2, and element 0 is untouched. Values beyond the end are dropped.
template <typename T>
GArray<T>& GArray<T>::operator,(T value) {
    const std::uint64_t count = m_dataPtr.size();
    if (m_pos == 0)
        for (std::uint64_t k = 1; k < count; ++k) m_dataPtr[k] = m_initialVal;
    ++m_pos;
    if (m_pos < count) m_dataPtr[m_pos] = value;
    return *this;
}

template <typename T>
unsigned int GArray<T>::rows() const {
    if (m_numDim < 1) throw kArrayNoDimension;
    // elementCount limits a size to 1999999999, so sizes set through resetSizes survive the
    // narrowing to 32 bits.
    return static_cast<unsigned int>(m_dimSizes[0]);
}

template <typename T>
unsigned int GArray<T>::cols() const {
    if (m_numDim < 2) throw kArrayNoDimension;
    return static_cast<unsigned int>(m_dimSizes[1]);
}

template <typename T>
typename GArray<T>::Element GArray<T>::operator()(std::size_t i, std::size_t j) {
    // The dimension test must come first, since the two sizes read after it need not exist
    // otherwise.
    if (m_numDim != 2 || i >= m_dimSizes[0] || j >= m_dimSizes[1]) throw std::string("Outside the boundary!");
    // Row-major position, also kept as the cursor for comma values: in a 2 by 3 array (1, 2) is 1
    // * 3 + 2 = 5.
    m_pos = i * m_dimSizes[1] + j;
    // The two slots are filled in turn, so they hold the values found by the last two accesses, as
    // they were before any write through the returned Element.
    m_cache[m_switch] = m_dataPtr[m_pos];
    m_switch = 1 - m_switch;
    return Element(*this, static_cast<std::size_t>(m_pos));
}

// Unlike the overload above, this one returns a plain value and leaves the cursor and the cached
// values alone.
template <typename T>
T GArray<T>::operator()(std::size_t i, std::size_t j) const {
    if (m_numDim != 2 || i >= m_dimSizes[0] || j >= m_dimSizes[1]) throw std::string("Outside the boundary!");
    return m_dataPtr[i * m_dimSizes[1] + j];
}

// The result is really a T*, T** or T*** for one, two or three dimensions, and the caller must
// cast to the matching type. The tables point at the live elements, so writes through them change
// the array. They belong to the array: another call frees the earlier ones, as does a change of
// shape.
template <typename T>
void* GArray<T>::getNativePtr2Data() {
    if (m_numDim < 1 || m_numDim > 3) throw kOnlyUpToCube;
    freeView();
    if (m_numDim == 1) return m_dataPtr.data();
    if (m_numDim == 2) {
        const std::uint64_t rows = m_dimSizes[0];
        const std::uint64_t cols = m_dimSizes[1];
        T** view = new T*[rows];
        for (std::uint64_t i = 0; i < rows; ++i) view[i] = m_dataPtr.data() + i * cols;
        m_nativeView = view;
    } else {
        const std::uint64_t s0 = m_dimSizes[0];
        const std::uint64_t s1 = m_dimSizes[1];
        const std::uint64_t s2 = m_dimSizes[2];
        T*** view = new T**[s0];
        for (std::uint64_t j = 0; j < s0; ++j) {
            view[j] = new T*[s1];
            // Sizes 2, 3, 4 with j = 1 and k = 2 give (3 * 1 + 2) * 4 = 20, the first element of
            // that row.
            for (std::uint64_t k = 0; k < s1; ++k) view[j][k] = m_dataPtr.data() + (s1 * j + k) * s2;
        }
        m_nativeView = view;
    }
    // Kept for freeView, which needs the number of levels and of row tables to delete.
    m_viewSizes = m_dimSizes;
    return m_nativeView;
}

template <typename T>
void GArray<T>::releaseNativePtr2Data() {
    // One-dimensional arrays have no tables, and a second release finds none, so both return here.
    if (m_nativeView == nullptr) return;
    if (m_numDim < 1 || m_numDim > 3) throw kOnlyUpToCube;
    freeView();
}

template <typename T>
void GArray<T>::freeView() noexcept {
    if (m_nativeView == nullptr) return;
    // Freed by the shape the view was made for, whatever the array's shape is now.
    if (m_viewSizes.size() == 2) {
        delete[] static_cast<T**>(m_nativeView);
    } else if (m_viewSizes.size() == 3) {
        T*** view = static_cast<T***>(m_nativeView);
        // The inner tables go first, while the outer one can still be read. The elements
        // themselves stay with m_dataPtr.
        for (std::uint64_t j = 0; j < m_viewSizes[0]; ++j) delete[] view[j];
        delete[] view;
    }
    m_nativeView = nullptr;
    m_viewSizes.clear();
}

namespace {

// A stream forgets its width after one formatted output, so it is set anew for each element,
// whereas the notation and precision stay set on the caller's stream. Widths above 82 select
// scientific notation and leave width and precision unapplied.
template <typename T>
void printElement(std::ostream& out, T value, int width, int precision) {
    if (width > 82) {
        out.setf(std::ios::scientific, std::ios::floatfield);
    } else {
        out.width(width);
        out.fill(' ');
        out.setf(std::ios::fixed, std::ios::floatfield);
        out.precision(precision);
    }
    out << value << '\t';
}

template <typename T>
void printSlice(std::ostream& out, const T* data, std::uint64_t rows, std::uint64_t cols, int width,
                int precision) {
    for (std::uint64_t i = 0; i < rows; ++i) {
        for (std::uint64_t j = 0; j < cols; ++j) printElement(out, data[i * cols + j], width, precision);
        out << std::endl;
    }
    out << std::endl;
}

} // namespace

template <typename T>
void GArray<T>::print(const std::string& name, std::ostream& out, int width, int precision) {
    if (m_numDim < 1) throw std::string("Print is failed because the array is empty!");
    out << std::endl << name << std::endl << std::endl << "<";
    for (std::size_t k = 0; k < m_dimSizes.size(); ++k) out << (k ? "," : "") << m_dimSizes[k];
    out << "> " << std::endl;

    if (m_numDim == 1) {
        for (const T& v : m_dataPtr) printElement(out, v, width, precision);
        out << std::endl;
    } else if (m_numDim == 2) {
        printSlice(out, m_dataPtr.data(), m_dimSizes[0], m_dimSizes[1], width, precision);
    } else {
        // The last two dimensions form the printed slices and the others number them: sizes 2, 3,
        // 4, 5 give 6 slices of 20 elements, and slice 3, labelled (1, 0), starts at element 60.
        const std::size_t leading = m_dimSizes.size() - 2;
        const std::uint64_t rows = m_dimSizes[leading];
        const std::uint64_t cols = m_dimSizes[leading + 1];
        std::uint64_t slices = 1;
        for (std::size_t k = 0; k < leading; ++k) slices *= m_dimSizes[k];
        std::vector<std::uint64_t> index(leading, 0);
        for (std::uint64_t s = 0; s < slices; ++s) {
            out << "(";
            for (std::uint64_t v : index) out << v << ", ";
            out << ":, :)" << std::endl;
            printSlice(out, m_dataPtr.data() + s * rows * cols, rows, cols, width, precision);
            // The last leading index varies fastest.
            for (std::size_t k = leading; k-- > 0;) {
                // Counts like an odometer: an index that reaches its size returns to 0 and carries
                // into the one before it, so (0, 2) is followed by (1, 0).
                if (++index[k] < m_dimSizes[k]) break;
                index[k] = 0;
            }
        }
    }
    out << std::endl;
}

namespace {
template <typename T, typename Op>
GArray<T> combine(const GArray<T>& a, const GArray<T>& b, const char* text, Op op) {
    // An empty array and an array of no dimension share their (empty) shape but not their element
    // count, and every element of b is read.
    if (a.dimSizes() != b.dimSizes() || a.size() != b.size()) throw std::string(text);
    // Starting from a copy of a gives the result its shape and fill value and leaves both operands
    // unchanged.
    GArray<T> result(a);
    T* r = result.data();
    const T* q = b.data();
    for (std::size_t k = 0; k < result.size(); ++k) r[k] = op(r[k], q[k]);
    return result;
}
} // namespace

template <typename T>
GArray<T> operator-(const GArray<T>& a, const GArray<T>& b) {
    return combine(a, b, "The two QArrays are different in shape, operator - failed.",
                   [](T x, T y) { return x - y; });
}

template <typename T>
GArray<T> operator+(const GArray<T>& a, const GArray<T>& b) {
    return combine(a, b, "The two QArrays are different in shape, operator + failed.",
                   [](T x, T y) { return x + y; });
}

// The member definitions live in this source file, so other files can link only against the
// element types instantiated here. The two operators are separate templates and need their own
// lines.
template class GArray<double>;
template GArray<double> operator-(const GArray<double>&, const GArray<double>&);
template GArray<double> operator+(const GArray<double>&, const GArray<double>&);
