#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <type_traits>
#include <vector>

// Dense numeric arrays of any number of dimensions, stored row-major (the last index runs fastest).
// Failures are thrown as std::string carrying the message.
template <typename T>
class GArray {
public:
    // What element access hands back: reading gives the element, storing a value writes it, and a
    // following comma continues a comma initialisation of the array.
    class Element {
    public:
        Element(GArray& array, std::size_t pos) : m_array(&array), m_pos(pos) {}
        operator T() const { return m_array->m_dataPtr[checked()]; }
        Element& operator=(T value) {
            m_array->m_dataPtr[checked()] = value;
            return *this;
        }
        Element& operator=(const Element& other) { return *this = static_cast<T>(other); }
        Element(const Element&) = default;
        GArray& operator,(T value) { return m_array->operator,(value); }

    private:
        // A handle kept while its array is reshaped may point past the new storage.
        std::size_t checked() const {
            if (m_pos >= m_array->m_dataPtr.size()) throw std::string("Outside the boundary!");
            return m_pos;
        }

        GArray* m_array;
        std::size_t m_pos;
    };

    GArray();
    // initialValue, number of dimensions, then one size per dimension.
    template <typename... Sizes>
    GArray(T initialValue, int numDim, Sizes... sizes) : GArray() {
        static_assert((std::is_integral_v<Sizes> && ...), "dimension sizes are whole numbers");
        resetSizes(initialValue, numDim, std::vector<long long>{static_cast<long long>(sizes)...});
    }
    GArray(const GArray& other);
    GArray& operator=(const GArray& other);
    virtual ~GArray();

    template <typename... Sizes>
    int reset(T initialValue, int numDim, Sizes... sizes) {
        static_assert((std::is_integral_v<Sizes> && ...), "dimension sizes are whole numbers");
        return resetSizes(initialValue, numDim, std::vector<long long>{static_cast<long long>(sizes)...});
    }
    // The same with the sizes in a list; numDim must equal its length.
    int resetSizes(T initialValue, int numDim, const std::vector<long long>& sizes);

    // Takes the elements, the dimension sizes and the cursor of the source.
    virtual void assign(const GArray& source);
    // Appends one value in a comma-separated initialisation.
    virtual GArray& operator,(T value);
    virtual void print(const std::string& name, std::ostream& out, int width, int precision);

    unsigned int rows() const;
    unsigned int cols() const;

    Element operator()(std::size_t i, std::size_t j);
    T operator()(std::size_t i, std::size_t j) const;

    // Row-pointer view: T* for one dimension, T** for two, T*** for three; kept until released.
    void* getNativePtr2Data();
    void releaseNativePtr2Data();

    int numDim() const { return m_numDim; }
    const std::vector<std::uint64_t>& dimSizes() const { return m_dimSizes; }
    std::size_t size() const { return m_dataPtr.size(); }
    std::uint64_t pos() const { return m_pos; }
    T initialVal() const { return m_initialVal; }
    T* data() { return m_dataPtr.data(); }
    const T* data() const { return m_dataPtr.data(); }

    // The element count of the given sizes, each of which must lie in 1 to 1,999,999,999; the
    // product is formed in 64 bits and refused when the storage could not be addressed.
    static std::uint64_t elementCount(const std::vector<long long>& sizes);

protected:
    // Replaces the storage and the shape; used by the matrix operations after their checks.
    // Frees a kept view by the shape it was made for.
    void freeView() noexcept;
    void setShape(const std::vector<std::uint64_t>& sizes, std::vector<T> storage, T initialValue);

    int m_switch = 0;
    void* m_nativeView = nullptr;
    std::vector<std::uint64_t> m_viewSizes; // the shape the native view was made for
    std::vector<T> m_dataPtr;
    std::vector<std::uint64_t> m_dimSizes;
    std::uint64_t m_pos = 0;
    T m_cache[2] = {};
    int m_numDim = 0;
    T m_initialVal = T();

    template <typename U>
    friend GArray<U> operator-(const GArray<U>& a, const GArray<U>& b);
    template <typename U>
    friend GArray<U> operator+(const GArray<U>& a, const GArray<U>& b);
};

template <typename T>
GArray<T> operator-(const GArray<T>& a, const GArray<T>& b);
template <typename T>
GArray<T> operator+(const GArray<T>& a, const GArray<T>& b);

extern template class GArray<double>;
extern template GArray<double> operator-(const GArray<double>&, const GArray<double>&);
extern template GArray<double> operator+(const GArray<double>&, const GArray<double>&);
