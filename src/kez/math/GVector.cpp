/*
 * Narrows matrix assignment to shapes with one row or one column, and fills such a matrix from a
 * plain vector. Both assignments test the source before the base assign copies it, so a refused
 * source leaves the target unchanged.
 */
#include "kez/math/GVector.hpp"

#include <string>

namespace {

// A one-row or one-column shape; a one-dimensional source of length 1 passes the first test too.
void checkVectorShape(const GArray<double>& source, const char* otherText) {
    if (source.numDim() < 1) throw std::string("No such dimension!");
    // A 1x5 or 5x1 source passes and a 2x3 one fails. The second size is read only once the
    // dimension count shows that it exists.
    const bool accepted = source.dimSizes()[0] == 1 || (source.numDim() >= 2 && source.dimSizes()[1] == 1);
    if (accepted) return;
    if (source.numDim() == 1) throw std::string("No such dimension!");
    throw std::string(otherText);
}

} // namespace

GVector::GVector() = default;
GVector::~GVector() = default;

const std::type_info& GVector::GetTypeInfo() const {
    return typeid(GVector);
}

void GVector::fromVector(const std::vector<double>& values, char orientation) {
    if (values.empty()) throw std::string("Can't create a GVector from an empty vector!");
    const unsigned int n = static_cast<unsigned int>(values.size());
    if (orientation == 'c' || orientation == 'C')
        resize(n, 1);
    else
        resize(1, n);
    // One index serves both orientations, because n x 1 and 1 x n are the same run of n values in
    // row-major order.
    for (std::size_t k = 0; k < values.size(); ++k) m_dataPtr[k] = values[k];
}

void GVector::assign(const GArray<double>& source) {
    checkVectorShape(source, "The right hand GArray can't be converted into a GVector!");
    GArray<double>::assign(source);
}

GVector& GVector::operator=(const GMatrix& source) {
    if (this == &source) return *this;
    checkVectorShape(source, "The right hand GMatrix has to be a in fact vector!");
    GArray<double>::assign(source);
    return *this;
}
