#pragma once

#include <vector>

#include "kez/engines/Option.hpp"

namespace kez {

// American call or put on the binomial lattice or the explicit 201-point grid.
class American {
public:
    virtual ~American() = default;

    // The larger of the continuation value and the exercise value at spot x.
    virtual double NodeValue(double x, double continuation) const = 0;
    // Value of the lattice of n steps (n from 1 to 20000, else Error).
    virtual double PriceAmericanOptionWithBinomialTree() const;
    virtual double GridBoundaryValue() const = 0;
    // As the European grid, with early exercise at every node and step.
    virtual std::vector<double> PriceAmericanOptionWithFiniteDifference() const;
    virtual bool IsInTheMoney(double x) const = 0;
    // Not floored at 0.
    virtual double ExerciseValue(double x) const = 0;
    // Least-squares Monte Carlo on the basis 1, x, x^2 over `paths` paths of m = trunc(365 T) steps
    // of T / m, levels at k T / m (k = 0 .. m): exercise at in-the-money levels k = 1 .. m - 1,
    // cash flows discounted from their own level. Normals from the polar method, seeded 1835156588.
    // Error when paths < 1 or T is shorter than one day; NaN inputs give NaN.
    virtual double PriceAmericanOptionWithLeastSquaresMonteCarlo(int paths) const;

    const Option& Data() const { return m_option; }
    const BinomialLattice& Lattice() const { return m_lattice; }

protected:
    American(double r, double K, double T, double sigma, double S, double q, int n);

    Option m_option;
    BinomialLattice m_lattice;
};

// Least squares y = b0 + b1 x1 + b2 x2 on centred sums; returns (b0, b1, b2). Vectors of unequal
// length raise Error; a singular system (fewer than three distinct points) gives non-finite values.
std::vector<double> LeastSquaresTwoFactors(std::vector<double> y, std::vector<double> x1, std::vector<double> x2);

class AmericanCall : public American {
public:
    AmericanCall(double r, double K, double T, double sigma, double S, double q, int n);
    double NodeValue(double x, double continuation) const override;
    double PriceAmericanOptionWithBinomialTree() const override;
    double GridBoundaryValue() const override { return m_option.K; }
    bool IsInTheMoney(double x) const override { return x > m_option.K; }
    double ExerciseValue(double x) const override { return x - m_option.K; }
};

class AmericanPut : public American {
public:
    AmericanPut(double r, double K, double T, double sigma, double S, double q, int n);
    double NodeValue(double x, double continuation) const override;
    double PriceAmericanOptionWithBinomialTree() const override;
    double GridBoundaryValue() const override { return 0.0; }
    bool IsInTheMoney(double x) const override { return x < m_option.K; }
    double ExerciseValue(double x) const override { return m_option.K - x; }
};

} // namespace kez
