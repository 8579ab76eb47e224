#include "kez/metrics/risk/PcaRateScenarios.hpp"

#include "kez/curves/ShockedYieldCurve.hpp"
#include "kez/metrics/risk/NormalRandomGenerator.hpp"

#include <boost/make_shared.hpp>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <cstdio>
#include <exception>
#include <iterator>
#include <stdexcept>
#include <string>

namespace kez {
namespace metrics {

namespace {

const double kPcaRateScenariosDefaultTenors[] = {0.25, 0.5, 1.0, 2.0, 5.0, 10.0, 30.0};
const double kPcaRateScenariosDefaultVectors[3][7] = {
    {0.4, 0.4, 0.4, 0.4, 0.4, 0.4, 0.4},
    {-0.5, -0.3, -0.1, 0.1, 0.3, 0.5, 0.6},
    {0.2, 0.1, -0.1, -0.3, -0.2, 0.1, 0.3},
};

PCAConfig pcaRateScenariosComplete(PCAConfig c, std::int32_t rateModel) {
    if (rateModel != 1) return c;
    if (c.key_tenors.empty())
        c.key_tenors.assign(std::begin(kPcaRateScenariosDefaultTenors), std::end(kPcaRateScenariosDefaultTenors));
    if (!c.pc_volatilities.empty() && !c.pc_vectors.empty()) return c;
    c.num_components = 3;
    if (c.pc_volatilities.empty()) c.pc_volatilities = {0.015, 0.008, 0.005};
    if (c.pc_vectors.empty())
        for (const auto& row : kPcaRateScenariosDefaultVectors)
            c.pc_vectors.emplace_back(std::begin(row), std::end(row));
    for (auto& v : c.pc_vectors) v.resize(c.key_tenors.size(), 0.0);
    const std::size_t k = static_cast<std::size_t>(std::max(c.num_components, 0));
    if (c.pc_volatilities.size() != k) c.pc_volatilities.resize(k, 0.01);
    c.pc_vectors.resize(k, std::vector<double>(c.key_tenors.size(), 0.0));
    return c;
}

// The first standard normal draws of the generators seeded 1, 2, ..., which scenarios 0, 1, ...
// read. Every run in the process reads the same few per scenario, and seeding a generator (some
// four hundred dependent steps before its first word) costs more than all else a scenario draws:
// the table seeds each generator once per process. A scenario scales its draws as the generator
// would (0 + stddev z), so the figures are those of its own generator.
class PcaRateScenariosDrawTable {
public:
    static constexpr int kWidth = 4;     // draws kept per scenario: two polar pairs
    static constexpr int kChunk = 64;    // scenarios filled together
    static constexpr int kChunks = 1024; // scenarios 0 .. 65535, 2 MiB when full

    PcaRateScenariosDrawTable() {
        for (auto& c : chunks_) c.store(nullptr, std::memory_order_relaxed);
    }
    ~PcaRateScenariosDrawTable() {
        for (auto& c : chunks_) delete[] c.load(std::memory_order_relaxed);
    }
    PcaRateScenariosDrawTable(const PcaRateScenariosDrawTable&) = delete;
    PcaRateScenariosDrawTable& operator=(const PcaRateScenariosDrawTable&) = delete;

    // The kWidth draws of scenario `index` (at least 0); nullptr past the table.
    const double* draws(std::int32_t index) {
        const std::size_t c = static_cast<std::size_t>(index) / kChunk;
        if (c >= static_cast<std::size_t>(kChunks)) return nullptr;
        const double* p = chunks_[c].load(std::memory_order_acquire);
        if (p == nullptr) p = fill(c);
        return p + (static_cast<std::size_t>(index) % kChunk) * kWidth;
    }

private:
    const double* fill(std::size_t c) {
        double* p = new double[kChunk * kWidth];
        const int first = static_cast<int>(c) * kChunk;
        for (int j = 0; j < kChunk; j += 4) {
            NormalRandomGenerator g0(first + j + 1), g1(first + j + 2), g2(first + j + 3), g3(first + j + 4);
            NormalRandomGenerator* const generators[] = {&g0, &g1, &g2, &g3};
            // The twist of the first words reads 397 words ahead; a few words past that serve the
            // usual number of polar rejections.
            NormalRandomGenerator::seedTogether(generators, 4, 397 + 16);
            for (int g = 0; g < 4; ++g)
                for (int k = 0; k < kWidth; ++k) p[(j + g) * kWidth + k] = generators[g]->next(0.0, 1.0);
        }
        const double* expected = nullptr;
        // Another thread may have filled the chunk meanwhile: its draws are the same.
        if (!chunks_[c].compare_exchange_strong(expected, p, std::memory_order_acq_rel)) {
            delete[] p;
            return expected;
        }
        return p;
    }

    std::atomic<const double*> chunks_[kChunks];
};

PcaRateScenariosDrawTable& pcaRateScenariosDrawTable() {
    static PcaRateScenariosDrawTable table;
    return table;
}

// Scenario `index`'s draws from the table: false (z untouched) where the table cannot answer.
// A component of standard deviation 0 takes no draw (the generator returns its mean without one).
bool pcaRateScenariosTableDraws(PcaRateScenariosDrawTable& table, std::int32_t index, const std::vector<double>& vols,
                                std::vector<double>& z) {
    const double* d = table.draws(index);
    if (d == nullptr) return false;
    z.resize(vols.size());
    int j = 0;
    for (std::size_t k = 0; k < vols.size(); ++k) z[k] = vols[k] == 0.0 ? 0.0 : 0.0 + vols[k] * d[j++];
    return true;
}

// Whether the table holds enough draws per scenario for these components.
bool pcaRateScenariosTabled(const std::vector<double>& vols) {
    return std::count_if(vols.begin(), vols.end(), [](double v) { return v != 0.0; }) <=
           PcaRateScenariosDrawTable::kWidth;
}

} // namespace

PcaRateScenarios::PcaRateScenarios(const PCAConfig& pca, std::int32_t rateModel)
    : pca_(pcaRateScenariosComplete(pca, rateModel)), rate_model_(rateModel) {}

void PcaRateScenarios::checkRateModel() const {
    if (rate_model_ != 1)
        throw std::runtime_error("Rate model " + std::to_string(rate_model_) +
                                 " is not implemented yet. Only PCA method is currently supported.");
}

Period PcaRateScenarios::pillarForTenor(double t) {
    const double r = std::round(t);
    if (std::abs(t - r) < 1e-6) return Period(static_cast<std::int32_t>(r), Years);
    const int m = static_cast<int>(std::round(12.0 * t));
    if (m > 11 && m % 12 == 0) return Period(m / 12, Years);
    return Period(m, Months);
}

PcaRateScenarios::ScenarioPlan PcaRateScenarios::planOf(const boost::shared_ptr<YieldCurve>& curve) const {
    const PCAConfig& c = pca_;
    if (!curve) throw std::runtime_error("Base curve is null in generatePCAScenario");
    const int k = c.num_components;
    if (k <= 0) throw std::runtime_error("PCA num_components must be positive");
    const std::size_t l = c.key_tenors.size();
    if (c.pc_volatilities.size() != static_cast<std::size_t>(k))
        throw std::runtime_error("PCA pc_volatilities size mismatch: expected " + std::to_string(k) + ", got " +
                                 std::to_string(c.pc_volatilities.size()));
    if (c.pc_vectors.size() != static_cast<std::size_t>(k))
        throw std::runtime_error("PCA pc_vectors size mismatch: expected " + std::to_string(k) + ", got " +
                                 std::to_string(c.pc_vectors.size()));
    for (std::size_t i = 0; i < c.pc_vectors.size(); ++i)
        if (c.pc_vectors[i].size() != l)
            throw std::runtime_error("PCA pc_vectors[" + std::to_string(i) + "] size mismatch: expected " +
                                     std::to_string(l) + ", got " + std::to_string(c.pc_vectors[i].size()));
    for (std::size_t i = 0; i < c.pc_volatilities.size(); ++i)
        if (std::isnan(c.pc_volatilities[i]))
            throw std::runtime_error("PCA pc_volatilities[" + std::to_string(i) + "] is NaN");

    // The shock is interpolated between the key tenors in their order: a list that does not
    // increase, or holds a tenor that is not a number, has no such interpolation.
    if (l == 0) throw std::invalid_argument("PCA key_tenors must not be empty");
    for (std::size_t i = 0; i < l; ++i) {
        if (!std::isfinite(c.key_tenors[i]))
            throw std::invalid_argument("PCA key_tenors[" + std::to_string(i) + "] is not a finite number");
        if (i > 0 && !(c.key_tenors[i - 1] < c.key_tenors[i]))
            throw std::invalid_argument("PCA key_tenors must increase: key_tenors[" + std::to_string(i) +
                                        "] is not above key_tenors[" + std::to_string(i - 1) + "]");
    }
    ScenarioPlan plan;
    plan.reference = curve->m_referenceDate;
    plan.curve = curve;
    plan.pillars.reserve(l);
    plan.knots.reserve(l);
    // The shock moves the base curve's own factors, so nothing of the base curve is read here: a
    // scenario reads it only at the dates a trade reads.
    for (double t : c.key_tenors) {
        const Period pillar = pillarForTenor(t);
        const Date date = plan.calendar.ValueDate(plan.reference, pillar, "", true);
        plan.knots.push_back(plan.dayCounter.YearFraction(plan.reference, date));
        plan.pillars.push_back(pillar);
    }
    return plan;
}

PcaRateScenarios::ScenarioPlan PcaRateScenarios::scenarioPlan(const boost::shared_ptr<YieldCurve>& baseCurve) const {
    checkRateModel();
    return planOf(baseCurve);
}

double PcaRateScenarios::horizonRoot(const Date& valuationDate, const Date& horizonDate) {
    const std::int64_t d = std::int64_t(horizonDate.SerialNumber()) - valuationDate.SerialNumber();
    if (d < 0)
        throw std::invalid_argument("Horizon date is before valuation date in generatePCAScenario: horizon " +
                                    horizonDate.ToISOString() + ", valuation date " + valuationDate.ToISOString());
    const double t = d / 365.0;
    if (t <= 0.0) {
        char text[64];
        std::snprintf(text, sizeof text, "%f", t);
        throw std::runtime_error(std::string("Invalid horizon years: ") + text);
    }
    return std::sqrt(t);
}

void PcaRateScenarios::scenarioDraws(std::int32_t index, std::vector<double>& z) const {
    if (index < 0 || index == INT_MAX)
        throw std::runtime_error("Simulation index out of range: " + std::to_string(index));
    if (pcaRateScenariosTabled(pca_.pc_volatilities) &&
        pcaRateScenariosTableDraws(pcaRateScenariosDrawTable(), index, pca_.pc_volatilities, z))
        return;
    // Seed 0 would take the clock; index + 1 keeps every scenario, the first included, repeatable.
    NormalRandomGenerator rng(index + 1);
    z.resize(pca_.pc_volatilities.size());
    for (std::size_t k = 0; k < z.size(); ++k) z[k] = rng.next(0.0, pca_.pc_volatilities[k]);
}

void PcaRateScenarios::scenarioDrawBlock(std::int32_t first, int count, std::vector<double>* z) const {
    if (first < 0 || first > INT_MAX - count)
        throw std::runtime_error("Simulation index out of range: " + std::to_string(first < 0 ? first : INT_MAX));
    int tabled = 0;
    if (pcaRateScenariosTabled(pca_.pc_volatilities)) {
        PcaRateScenariosDrawTable& table = pcaRateScenariosDrawTable();
        while (tabled < count && pcaRateScenariosTableDraws(table, first + tabled, pca_.pc_volatilities, z[tabled]))
            ++tabled;
    }
    if (tabled == count) return;
    auto seed = [&](int j) { return j < count ? first + j + 1 : 1; };
    NormalRandomGenerator g0(seed(0)), g1(seed(1)), g2(seed(2)), g3(seed(3));
    NormalRandomGenerator* const generators[] = {&g0, &g1, &g2, &g3};
    // The twist of the first words reads 397 words ahead; a few words past that serve the usual
    // number of polar rejections.
    NormalRandomGenerator::seedTogether(generators, static_cast<std::size_t>(count), 397 + 16);
    for (int j = 0; j < count; ++j) {
        z[j].resize(pca_.pc_volatilities.size());
        for (std::size_t k = 0; k < z[j].size(); ++k) z[j][k] = generators[j]->next(0.0, pca_.pc_volatilities[k]);
    }
}

void PcaRateScenarios::scenarioShocks(const std::vector<double>& z, double root, std::vector<double>& shocks) const {
    const std::size_t l = pca_.key_tenors.size();
    shocks.resize(l);
    for (std::size_t i = 0; i < l; ++i) {
        double shock = 0.0;
        for (std::size_t k = 0; k < z.size(); ++k) shock += (pca_.pc_vectors[k][i] * z[k]) * root;
        shocks[i] = shock;
    }
}

void PcaRateScenarios::scenarioShocksAtHorizons(const std::vector<double>& z, const std::vector<double>& roots,
                                                std::vector<double>& loadings,
                                                std::vector<std::vector<double>>& shocks) const {
    const std::size_t l = pca_.key_tenors.size(), m = z.size();
    // A component's move at a tenor before the horizon's scaling does not depend on the horizon.
    loadings.resize(m * l);
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t i = 0; i < l; ++i) loadings[k * l + i] = pca_.pc_vectors[k][i] * z[k];
    shocks.resize(roots.size());
    for (std::size_t j = 0; j < roots.size(); ++j) {
        const double root = roots[j];
        std::vector<double>& r = shocks[j];
        r.resize(l);
        for (std::size_t i = 0; i < l; ++i) {
            double shock = 0.0;
            for (std::size_t k = 0; k < m; ++k) shock += loadings[k * l + i] * root;
            r[i] = shock;
        }
    }
}

boost::shared_ptr<YieldCurve> PcaRateScenarios::scenarioCurveOn(const ScenarioPlan& plan,
                                                                const std::vector<double>& shocks) {
    return boost::make_shared<ShockedYieldCurve>(plan.curve, plan.knots, shocks, plan.keptBaseFactors);
}

boost::shared_ptr<YieldCurve> PcaRateScenarios::scenarioCurve(const ScenarioPlan& plan,
                                                              const std::vector<double>& draws, double root,
                                                              std::vector<double>& shocks) const {
    scenarioShocks(draws, root, shocks);
    return scenarioCurveOn(plan, shocks);
}

boost::shared_ptr<YieldCurve>
PcaRateScenarios::generateYieldCurveScenario(const boost::shared_ptr<YieldCurve>& baseCurve, const Date& valuationDate,
                                             const Date& horizonDate, std::int32_t simulationIndex) const {
    checkRateModel();
    return generatePCAScenario(baseCurve, valuationDate, horizonDate, simulationIndex);
}

boost::shared_ptr<YieldCurve> PcaRateScenarios::generatePCAScenario(const boost::shared_ptr<YieldCurve>& baseCurve,
                                                                    const Date& valuationDate, const Date& horizonDate,
                                                                    std::int32_t simulationIndex) const {
    const ScenarioPlan plan = planOf(baseCurve);
    std::vector<double> z, shocks;
    scenarioDraws(simulationIndex, z);
    const double root = horizonRoot(valuationDate, horizonDate);
    return scenarioCurve(plan, z, root, shocks);
}

boost::shared_ptr<YieldCurve>
PcaRateScenarios::generateUnshockedScenario(const boost::shared_ptr<YieldCurve>& baseCurve) const {
    checkRateModel();
    const ScenarioPlan plan = planOf(baseCurve);
    return scenarioCurveOn(plan, std::vector<double>(plan.knots.size(), 0.0));
}

} // namespace metrics
} // namespace kez
