#include "kez/curves/PV01Set.hpp"

#include "kez/core/Error.hpp"

namespace kez {

namespace {

// The quote bumps applied so far; whatever happens, they are all taken off again when it goes.
class AppliedBumps {
public:
    AppliedBumps() = default;
    AppliedBumps(const AppliedBumps&) = delete;
    AppliedBumps& operator=(const AppliedBumps&) = delete;
    ~AppliedBumps() { undoAll(); }

    void apply(const CalibrationInstrumentPtr& instrument, double size) {
        instrument->Bump(size);
        m_applied.emplace_back(instrument, size);
    }
    void undoAll() {
        while (!m_applied.empty()) {
            try {
                m_applied.back().first->Bump(-m_applied.back().second);
            } catch (...) {
                // Undoing runs from a destructor too: every bump is tried even when one cannot be undone.
            }
            m_applied.pop_back();
        }
    }

private:
    std::vector<std::pair<CalibrationInstrumentPtr, double>> m_applied;
};

// The source curve rebuilt on its instruments' current quotes as it was built, read at the
// source curve's own pillar dates.
boost::shared_ptr<YieldCurve> rebuilt(const SwapCurve& source, const std::vector<double>& firstGuesses) {
    const SwapCurve curve(source.m_referenceDate, source.m_instrumentsPortfolio, source.m_interpolatedVariable,
                          source.m_interpolationMethod, source.m_dayCounter, source.m_useGlobalSolver,
                          source.DependencyCurve(1), source.DependencyCurve(2), source.DependencyCurve(3),
                          source.m_pillarEndDate, firstGuesses);
    std::vector<double> discountFactors;
    discountFactors.reserve(source.m_dates.size());
    for (const Date& d : source.m_dates)
        discountFactors.push_back(curve.DiscountFactor(d));
    return boost::shared_ptr<YieldCurve>(new YieldCurve(source.m_referenceDate, source.m_dates, discountFactors,
                                                        source.m_interpolatedVariable, source.m_interpolationMethod));
}

} // namespace

PV01_Set::PV01_Set(const boost::shared_ptr<SwapCurve>& curve, const std::vector<double>& bumpSizes, bool cumulative)
    : m_cumulativeBumps(cumulative) {
    if (!curve) KEZ_FAIL("PV01_Set needs a swap curve");
    if (bumpSizes.empty()) KEZ_FAIL("PV01_Set needs at least one bump size");
    const auto& pillars = curve->PillarInstruments();
    const std::size_t count = pillars.size();
    m_pillarCount = static_cast<int>(count);
    const std::size_t n = bumpSizes.size() - 1;
    const auto sizeOf = [&](std::size_t pillar) { return n > 0 && n == count ? bumpSizes[pillar + 1] : bumpSizes[n]; };
    // The source's solved rates start every rebuild near its answer.
    std::vector<double> guesses = curve->PillarZeroRates(true);
    if (guesses.size() != count || curve->m_interpolatedVariable == 0 || curve->m_interpolatedVariable == -1)
        guesses.clear();

    for (int direction : {1, -1}) {
        AppliedBumps bumps;
        std::vector<boost::shared_ptr<YieldCurve>>& out = direction > 0 ? m_bumpedUpCurves : m_bumpedDownCurves;
        for (std::size_t k = count; k-- > 0;) {
            m_currentPillar = k;
            bumps.apply(pillars[k].second, direction * sizeOf(k));
            out.push_back(rebuilt(*curve, guesses));
            if (!cumulative) bumps.undoAll();
        }
    }
}

PV01_Set::~PV01_Set() = default;

const std::type_info& PV01_Set::GetTypeInfo() const { return typeid(*this); }

} // namespace kez
