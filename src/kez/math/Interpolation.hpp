#pragma once

#include <map>
#include <string>
#include <typeinfo>
#include <vector>

#include "kez/core/CurveEnumerations.hpp"
#include "kez/core/ObjectInterface.hpp"

namespace kez {

// One-dimensional interpolation over sorted nodes, with a method per range of the abscissa and a
// rule for points outside the nodes; the double instance also reads a two-dimensional grid.
// Curves and surfaces read and set the members directly. Evaluation never changes the object, so
// one interpolator may be evaluated from several threads at once.
template <typename XT, typename YT, typename ZT>
class Interpolation : public ObjectInterface {
public:
    std::vector<XT> X;
    std::vector<YT> Y;
    std::vector<std::vector<ZT>> Z;
    // Slopes at the nodes, read only by the cubic extrapolation; nothing in the class fills them.
    std::vector<double> m_derivatives;
    InterpolationMethod m_method;
    std::map<XT, InterpolationMethod> m_interpolationMethods;
    ExtrapolationMethod m_extrapolation;
    double m_shortRate = 0.0;
    double m_leftDer = 0.0;
    double m_rightDer = 0.0;

    Interpolation();
    Interpolation(const std::vector<XT>& x, const std::vector<YT>& y, InterpolationMethod method,
                  ExtrapolationMethod extrapolation);
    Interpolation(const Interpolation&) = default;
    Interpolation& operator=(const Interpolation&) = default;
    ~Interpolation() override;

    const std::type_info& GetTypeInfo() const override;
    // The property-tree form; the flat key map keeps the refusing defaults.
    boost::property_tree::ptree toPtree(WrittenObjectList& list) const override;
    void fromPtree(const boost::property_tree::ptree& tree, WrittenObjectList& list) override;
    // The flat key map form that curves nest under their own keys ("<prefix>:m_X", ...; an empty
    // prefix means "ip"). Defined for the double instance only.
    FlatMap toFlatMap(WrittenObjectList& list, std::string prefix) const;
    void fromFlatMap(const FlatMap& map, WrittenObjectList& list, std::string prefix);

    void setPoints(const std::vector<XT>& x, const std::vector<YT>& y);
    void autoSetBoundaryDerivatives();

    YT Interpolate(XT x) const;
    ZT Interpolate(XT x, YT y) const;

    YT cubicInterpolation(XT x, bool clamped, double leftSlope, double rightSlope, bool secantEnds) const;
    ZT cubicInterpolation(XT x, YT y) const;

    int locate(XT x) const;
    int locateSecond(YT y) const;

private:
    int methodAt(XT x) const;
    YT extrapolate(XT x) const;
    YT cubicExtrapolation(XT x) const;
    YT ffq(XT x) const;
    YT lagrange(XT x) const;
};

extern template class Interpolation<double, double, double>;
extern template class Interpolation<int, double, double>;

} // namespace kez
