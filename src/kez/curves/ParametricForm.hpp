/*
 * Declares the common interface of the closed-form zero-rate models and the four models behind it.
 * A form gets its parameters either directly through SetParameters or from market points through
 * SolveParameters, and Rate then reads them. The base class keeps parameters and fit points for
 * all models, so that error and report are written once on top of the virtual Rate.
 */
#pragma once

#include <vector>

#include "kez/core/ObjectInterface.hpp"

namespace kez {

// Model codes of the parametric curves.
enum ParametricCurveModel : int {
    // ParametricCurve takes the model as a plain int and switches on these values, so renumbering
    // them changes which model a stored or passed number selects.
    NelsonSiegelModel = 1,
    NelsonSiegelSvenssonModel = 2,
    CoxIngersollRossModel = 3,
    VasicekModel = 4
};

// A closed-form zero-rate model: its parameters and the market points it was fitted to.
class ParametricForm : public virtual ObjectInterface {
public:
    ParametricForm();
    ParametricForm(const ParametricForm& other);
    ~ParametricForm() override;

    // Replaces the whole vector; each model requires its exact count and throws otherwise.
    virtual void SetParameters(const std::vector<double>& parameters) = 0;
    // Stores the points, then fits to them. Empty limits select the model's defaults.
    virtual void SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                                 const std::vector<double>& minimums, const std::vector<double>& maximums) = 0;
    // Continuously compounded zero rate at time t.
    virtual double Rate(double t) const = 0;
    // Returns a new object that the caller owns and must delete or hand to a smart pointer.
    virtual ParametricForm* Clone() const = 0;

    ReportTable Report() const override;
    double SumSquaredError() const;
    const std::vector<double>& Parameters() const { return m_parameters; }

    // The order of the entries is set by each model's Rate. Empty until parameters are set or
    // solved.
    std::vector<double> m_parameters;
    // Times in years, paired by index with m_fitRates; both must have the same length.
    std::vector<double> m_fitTimes;
    std::vector<double> m_fitRates;
};

// Parameters in order: level, slope, curvature, decay time. Unlike the other models, its
// SolveParameters takes limits for the decay time alone.
class NelsonSiegel : public virtual ParametricForm {
public:
    static constexpr int NumberOfParameters = 4;
    const std::type_info& GetTypeInfo() const override;
    void SetParameters(const std::vector<double>& parameters) override;
    void SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                         const std::vector<double>& minimums, const std::vector<double>& maximums) override;
    double Rate(double t) const override;
    ParametricForm* Clone() const override;
    // Least-squares level, slope and curvature for a decay time, with that decay time.
    std::vector<double> LeastSquaresParameters(double lambda) const;
};

// Parameters in order: level, slope, first and second curvature, then the decay time of each
// curvature. Limits need all six entries.
class NelsonSiegelSvensson : public virtual ParametricForm {
public:
    static constexpr int NumberOfParameters = 6;
    const std::type_info& GetTypeInfo() const override;
    void SetParameters(const std::vector<double>& parameters) override;
    void SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                         const std::vector<double>& minimums, const std::vector<double>& maximums) override;
    double Rate(double t) const override;
    ParametricForm* Clone() const override;
};

// Parameters in order: r0, kappa, lambda, theta, sigma.
class CoxIngersollRoss : public virtual ParametricForm {
public:
    static constexpr int NumberOfParameters = 5;
    const std::type_info& GetTypeInfo() const override;
    void SetParameters(const std::vector<double>& parameters) override;
    void SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                         const std::vector<double>& minimums, const std::vector<double>& maximums) override;
    double Rate(double t) const override;
    ParametricForm* Clone() const override;
};

// Parameters in order: r0, kappa, theta, sigma. There is no lambda, so vectors cannot be exchanged
// with CoxIngersollRoss.
class Vasicek : public virtual ParametricForm {
public:
    static constexpr int NumberOfParameters = 4;
    const std::type_info& GetTypeInfo() const override;
    void SetParameters(const std::vector<double>& parameters) override;
    void SolveParameters(const std::vector<double>& times, const std::vector<double>& rates,
                         const std::vector<double>& minimums, const std::vector<double>& maximums) override;
    double Rate(double t) const override;
    ParametricForm* Clone() const override;
};

} // namespace kez
