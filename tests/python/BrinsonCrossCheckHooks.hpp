#pragma once

// Test hooks of the portfolio Brinson attribution: stocks built from market value and spot.

#include <string>
#include <vector>

// The record values of the equity portfolio's Brinson attribution, in record order (portfolio,
// benchmark and excess return; allocation, selection and interaction per sector in text order;
// the three totals and the residual), for long stocks of the given market values, spots and
// sectors ("" for none) against the benchmark sectors with their weights and returns (the
// benchmark total return is the sum of weight x return over the same rows).
std::vector<double> brinsonPortfolioAttribution(const std::vector<double>& marketValues,
                                                const std::vector<double>& spots,
                                                const std::vector<std::string>& sectors,
                                                const std::vector<std::string>& benchmarkSectors,
                                                const std::vector<double>& benchmarkWeights,
                                                const std::vector<double>& benchmarkReturns);
