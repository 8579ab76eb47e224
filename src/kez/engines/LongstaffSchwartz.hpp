#pragma once

#include <cstdint>
#include <vector>

namespace kez {

// American call or put on one underlying under geometric Brownian motion, by least-squares Monte
// Carlo (Longstaff-Schwartz) on daily steps: steps = trunc(365 T), dt = T / steps; the asset drifts
// at `carry` and cash flows are discounted at `rate`. Returns the value per unit of the underlying.
// mode -1: the device path when a CUDA device is present, else the host path; 2: the device path,
// "No GPU Installed!" without a device; any other mode: the host path. Paths: (max(N, 10000) /
// 1000) * 1024 on the device, (max(N, 5000) / 1000) * 1024 on the host. The device path needs
// at least 2 steps and at most 1,048,576 paths; otherwise the host path prices. N, T and vol must
// be positive and T at least one day; the debug flag prints each step's regression.
double PriceAmericanLSMC(int mode, int N, bool isPut, double strike, double T, double spot, double rate,
                         double carry, double vol, bool debug = false);

// The host path on `paths` paths of `steps` daily steps, its normals from MRG32k3a seeded 12354.
double RunLongstaffSchwartzCpu(int steps, int paths, bool isPut, double strike, double dt, double spot, double rate,
                               double carry, double vol, bool debug = false);

// The device path: every resource of one pricing created and released within the call; normals
// from the device library's MRG32k3a seeded 12354. Needs 2 or more steps and at most 1,048,576
// paths; CUDA and generator failures raise Error. Builds without CUDA raise "No GPU Installed!".
double RunLongstaffSchwartzGpu(int steps, int paths, bool isPut, double strike, double T, double spot, double rate,
                               double carry, double vol);

// The device algorithm (moment-based regression records, projected betas, the cash-flow rule) run
// on the CPU, on given time-major normals (steps * paths).
double RunLongstaffSchwartzEmulated(int steps, int paths, bool isPut, double strike, double dt, double spot,
                                    double rate, double carry, double vol, const std::vector<double>& normals);

// The host path's algorithm on given time-major normals (steps * paths).
double RunLongstaffSchwartzCpuOnNormals(int steps, int paths, bool isPut, double strike, double dt, double spot,
                                        double rate, double carry, double vol, const std::vector<double>& normals,
                                        bool debug = false);

// steps * paths standard normals, time-major, from MRG32k3a seeded 12354: the device library's
// host generator in CUDA builds (one per process, set up on first use; safe from any thread), our
// own generator otherwise. Every call gives the start of the same sequence.
std::vector<double> LsmcNormals(int steps, int paths);

// Singular value decomposition with the argument list of the LAPACK driver (integers by address),
// computed by a two-sided Jacobi SVD. info is always set to 0.
void ComputeSvd(const char* jobu, const char* jobvt, const int* m, const int* n, double* A, const int* lda, double* s,
                double* U, const int* ldu, double* VT, const int* ldvt, double* work, const int* lwork, int* info);

// Writes `count` doubles to "<name>-<timestep>.bin" in the working directory, replacing (never
// following) a link under that name; Error when the file cannot be opened or written,
// std::invalid_argument for a name that is not a plain file-name part.
void DumpBinaryValues(const char* name, int timestep, const double* values, int count);

// L'Ecuyer's MRG32k3a combined multiple recursive generator, with Box-Muller normals.
class Mrg32k3a {
public:
    explicit Mrg32k3a(std::uint64_t seed = 12345);
    // Uniform in (0, 1).
    double NextUniform();
    double NextNormal();

private:
    double m_s1[3];
    double m_s2[3];
    bool m_hasCached = false;
    double m_cached = 0.0;
};

} // namespace kez
