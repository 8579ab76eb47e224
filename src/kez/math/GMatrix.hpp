#pragma once

#include <string>
#include <typeinfo>
#include <vector>

#include "kez/core/ObjectInterface.hpp"
#include "kez/math/GArray.hpp"

// A dense row-major matrix of doubles with row and column labels. Failures are thrown as
// std::string; a singular matrix met by the inverse's decomposition keeps that decomposition's text.
class GMatrix : public GArray<double>, public virtual kez::ObjectInterface {
public:
    GMatrix();
    GMatrix(unsigned int rows, unsigned int cols);
    // The product A times B.
    GMatrix(const GArray<double>& A, const GArray<double>& B);
    // The transpose of A.
    explicit GMatrix(const GArray<double>& A);
    // x times the inverse of M.
    GMatrix(double x, const GArray<double>& M);
    GMatrix(const GMatrix& other);
    GMatrix& operator=(const GMatrix& other);
    ~GMatrix() override;

    void assign(const GArray<double>& source) override;
    virtual void resize(unsigned int rows, unsigned int cols);

    // values: `rows` row pointers, each to at least `cols` doubles.
    void fromDoublePointer(double** values, unsigned int rows, unsigned int cols);
    void fromVectors(const std::vector<std::vector<double>>& rowsOfValues);
    // Copies into the caller's row buffers, which must hold rows x cols doubles.
    void toDoublePointer(double** target, unsigned int& rows, unsigned int& cols) const;

    // This matrix becomes A times B (either may be this matrix).
    void multiple(const GArray<double>& A, const GArray<double>& B);
    // This matrix becomes the transpose of A (which may be this matrix).
    void transpose(const GArray<double>& A);
    // This matrix becomes the inverse of M (which may be this matrix).
    void inverse(const GArray<double>& M);

    const std::type_info& GetTypeInfo() const override;
    // The property-tree form (also that of GVector); the flat key map keeps the refusing defaults.
    boost::property_tree::ptree toPtree(kez::WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, kez::WrittenObjectList& list) override;

    std::vector<std::string> m_colLabels;
    std::vector<std::string> m_rowLabels;
};
