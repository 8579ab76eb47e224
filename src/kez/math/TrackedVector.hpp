#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <vector>

// Evaluation helpers that callers must reach without a call: in a shared library built with
// default visibility the compiler would otherwise be free to call them through the procedure
// linkage table, which costs more than the helper.
#ifndef KEZ_HOT_INLINE
#if defined(__GNUC__)
#define KEZ_HOT_INLINE inline __attribute__((always_inline))
#else
#define KEZ_HOT_INLINE inline
#endif
#endif

namespace kez {

namespace detail {
// The next stamp of the process-wide count of TrackedVector contents (one count in the library,
// whatever module asks).
std::uint64_t freshTrackedStamp();
} // namespace detail

// A vector that stamps the occasions on which its elements could have changed, so that an owner
// can keep results computed from it (a spline table) and know when they are stale without reading
// the elements again. A stamp names one content across the process: a copy carries the stamp of
// what it copied, and a change gives the next one read a stamp never handed out before, so equal
// stamps mean equal contents even between copies, and owners may share what they keep. Reads through a const object leave the count alone; every access that can
// write (a non-const element, iterator or data pointer, assignment, insertion, removal, resizing)
// advances it when it is made. A reference or iterator obtained for writing should therefore be
// used before the owner next reads from the vector; one kept and written through later is not seen.
//
// It converts to a const std::vector, so it passes wherever one is read; code that wants a
// writable std::vector takes a copy or assigns a new one.
template <typename T>
class TrackedVector {
public:
    using Base = std::vector<T>;
    using value_type = T;
    using size_type = typename Base::size_type;
    using difference_type = typename Base::difference_type;
    using reference = typename Base::reference;
    using const_reference = typename Base::const_reference;
    using iterator = typename Base::iterator;
    using const_iterator = typename Base::const_iterator;

    TrackedVector() = default;
    TrackedVector(const Base& values) : m_values(values) {}
    TrackedVector(Base&& values) noexcept : m_values(std::move(values)) {}
    TrackedVector(std::initializer_list<T> values) : m_values(values) {}
    template <typename It>
    TrackedVector(It first, It last) : m_values(first, last) {}
    explicit TrackedVector(size_type count, const T& value = T()) : m_values(count, value) {}

    TrackedVector(const TrackedVector& other) : m_values(other.m_values), m_version(other.version()) {}
    TrackedVector(TrackedVector&& other) noexcept
        : m_values(std::move(other.m_values)), m_version(other.version()) {
        other.touch();
    }
    TrackedVector& operator=(const TrackedVector& other) {
        if (this == &other) {
            touch();
            return *this;
        }
        m_values = other.m_values;
        m_version.store(other.version(), std::memory_order_relaxed);
        return *this;
    }
    TrackedVector& operator=(TrackedVector&& other) noexcept {
        if (this == &other) {
            touch();
            return *this;
        }
        m_values = std::move(other.m_values);
        m_version.store(other.version(), std::memory_order_relaxed);
        other.touch();
        return *this;
    }
    TrackedVector& operator=(const Base& values) {
        m_values = values;
        touch();
        return *this;
    }
    TrackedVector& operator=(Base&& values) {
        m_values = std::move(values);
        touch();
        return *this;
    }
    TrackedVector& operator=(std::initializer_list<T> values) {
        m_values = values;
        touch();
        return *this;
    }

    // --- Reading -----------------------------------------------------------------------------
    operator const Base&() const { return m_values; }
    const Base& values() const { return m_values; }
    size_type size() const { return m_values.size(); }
    bool empty() const { return m_values.empty(); }
    size_type capacity() const { return m_values.capacity(); }
    const_reference operator[](size_type i) const { return m_values[i]; }
    const_reference at(size_type i) const { return m_values.at(i); }
    const_reference front() const { return m_values.front(); }
    const_reference back() const { return m_values.back(); }
    const T* data() const { return m_values.data(); }
    const_iterator begin() const { return m_values.begin(); }
    const_iterator end() const { return m_values.end(); }
    const_iterator cbegin() const { return m_values.cbegin(); }
    const_iterator cend() const { return m_values.cend(); }
    // Changes with every access that can write, to a stamp above every one handed out before;
    // equal stamps mean equal contents, in this vector or any other. Never 0.
    KEZ_HOT_INLINE std::uint64_t version() const {
        const std::uint64_t stamp = m_version.load(std::memory_order_relaxed);
        return stamp != 0 ? stamp : stampNow();
    }

    // The stamp if one has been taken since the last change, else 0: no stamp is 0, so a reader
    // comparing it with a kept one needs no branch for a stamp still to be taken.
    KEZ_HOT_INLINE std::uint64_t stampIfTaken() const { return m_version.load(std::memory_order_relaxed); }

    // --- Writing: each access counts as a change ---------------------------------------------
    reference operator[](size_type i) { touch(); return m_values[i]; }
    reference at(size_type i) { touch(); return m_values.at(i); }
    reference front() { touch(); return m_values.front(); }
    reference back() { touch(); return m_values.back(); }
    T* data() { touch(); return m_values.data(); }
    iterator begin() { touch(); return m_values.begin(); }
    iterator end() { touch(); return m_values.end(); }
    void push_back(const T& value) { touch(); m_values.push_back(value); }
    void push_back(T&& value) { touch(); m_values.push_back(std::move(value)); }
    template <typename... Args>
    reference emplace_back(Args&&... args) { touch(); return m_values.emplace_back(std::forward<Args>(args)...); }
    void pop_back() { touch(); m_values.pop_back(); }
    iterator insert(const_iterator pos, const T& value) { touch(); return m_values.insert(pos, value); }
    template <typename It>
    iterator insert(const_iterator pos, It first, It last) { touch(); return m_values.insert(pos, first, last); }
    iterator erase(const_iterator pos) { touch(); return m_values.erase(pos); }
    iterator erase(const_iterator first, const_iterator last) { touch(); return m_values.erase(first, last); }
    void clear() { touch(); m_values.clear(); }
    void resize(size_type count) { touch(); m_values.resize(count); }
    void resize(size_type count, const T& value) { touch(); m_values.resize(count, value); }
    void assign(size_type count, const T& value) { touch(); m_values.assign(count, value); }
    template <typename It>
    void assign(It first, It last) { touch(); m_values.assign(first, last); }
    void assign(std::initializer_list<T> values) { touch(); m_values.assign(values); }
    void reserve(size_type count) { m_values.reserve(count); }
    void swap(TrackedVector& other) noexcept {
        m_values.swap(other.m_values);
        const std::uint64_t mine = version(), theirs = other.version();
        m_version.store(theirs, std::memory_order_relaxed);
        other.m_version.store(mine, std::memory_order_relaxed);
    }
    void swap(Base& other) noexcept {
        m_values.swap(other);
        touch();
    }

private:
    // Writers have the vector to themselves (readers may share it only while nobody writes): a
    // change only marks the stamp as due, and the first reader of the stamp takes a new one from
    // the process-wide count (readers racing for it agree on one).
    void touch() { m_version.store(0, std::memory_order_relaxed); }
    std::uint64_t stampNow() const {
        const std::uint64_t fresh = detail::freshTrackedStamp();
        std::uint64_t expected = 0;
        if (m_version.compare_exchange_strong(expected, fresh, std::memory_order_relaxed)) return fresh;
        return expected;
    }

    Base m_values;
    mutable std::atomic<std::uint64_t> m_version{0};
};

template <typename T>
bool operator==(const TrackedVector<T>& a, const TrackedVector<T>& b) { return a.values() == b.values(); }
template <typename T>
bool operator==(const TrackedVector<T>& a, const std::vector<T>& b) { return a.values() == b; }
template <typename T>
bool operator==(const std::vector<T>& a, const TrackedVector<T>& b) { return a == b.values(); }
template <typename T>
bool operator!=(const TrackedVector<T>& a, const TrackedVector<T>& b) { return !(a == b); }
template <typename T>
bool operator!=(const TrackedVector<T>& a, const std::vector<T>& b) { return !(a == b); }
template <typename T>
bool operator!=(const std::vector<T>& a, const TrackedVector<T>& b) { return !(a == b); }

} // namespace kez
