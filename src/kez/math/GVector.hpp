#pragma once

#include <vector>

#include "kez/math/GMatrix.hpp"

// A GMatrix of one row or one column.
class GVector : public GMatrix {
public:
    GVector();
    GVector(const GVector&) = default;
    GVector& operator=(const GVector&) = default;
    ~GVector() override;

    // orientation 'c' or 'C' gives a column, anything else a row.
    void fromVector(const std::vector<double>& values, char orientation);

    void assign(const GArray<double>& source) override;
    GVector& operator=(const GMatrix& source);

    // Its own class, so that a stored vector is read back as a vector.
    const std::type_info& GetTypeInfo() const override;
};
