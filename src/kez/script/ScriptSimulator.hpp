#pragma once

#include "kez/script/EventState.hpp"
#include "kez/script/RandomGen.hpp"
#include "kez/script/ReportWriter.hpp"
#include "kez/script/ScriptModels.hpp"
#include "kez/script/ScriptProduct.hpp"
#include "kez/time/Date.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kez {

class ScriptingReporter;

template <class T>
class ScriptModelApi {
public:
    virtual ~ScriptModelApi() = default;
    virtual void init(const ScriptProduct& product, std::uint64_t firstPath) = 0;
    virtual void simulatePath(std::vector<EventState>& states) = 0;
};

template <class T>
struct MonteCarloSimulator {
    RandomGen* generator = nullptr;
    Model<T>* model = nullptr;
};

// Produces the event records of one path at a time: the model's spots and discounts, with the
// events on or before the valuation date replaced by their known spots (discount 1).
template <class T>
class ScriptSimulator : public ScriptModelApi<T>, public MonteCarloSimulator<T>, public ReportWriter {
public:
    ScriptSimulator(Model<T>& model, RandomGen& generator, ScriptingReporter* reporter, const Date& valuationDate,
                    const std::map<Date, T>& fixings, T initialSpot);

    void init(const ScriptProduct& product, std::uint64_t firstPath) override;
    void simulatePath(std::vector<EventState>& states) override;
    // Sets the model's grid and positions the generator at path k's numbers.
    void preparePath(const ScriptProduct& product, std::uint64_t path);
    const std::vector<T>& knownSpots() const { return m_knownSpots; }

private:
    std::vector<T> m_spots, m_discounts;
    ScriptingReporter* m_reporter;
    Date m_valuationDate;
    std::map<Date, T> m_fixings;
    std::vector<T> m_knownSpots;
    T m_initialSpot;
};

// The spots of the events on or before the valuation date (a prefix of the events): the event's own
// fixing, else the last one met, else the initial spot.
std::vector<double> knownEventSpots(const std::vector<Date>& eventDates, const Date& valuationDate,
                                    const std::map<Date, double>& fixings, double initialSpot);

struct EvaluationMode {
    enum Kind { Plain, Fuzzy, Compiled };
    Kind kind = Plain;
    std::size_t maxNesting = 0;
    double epsilon = 0.0;
};

// Simulates paths [firstPath, endPath) and adds each variable's final value to sums; when
// pathValues is given, appends it there too, by name, in path order.
void runPathRange(ScriptSimulator<double>& simulator, const ScriptProduct& product, const EvaluationMode& mode,
                  std::uint64_t firstPath, std::uint64_t endPath, std::vector<EventState>& states,
                  std::vector<double>& sums, std::map<std::string, std::vector<double>>* pathValues,
                  const std::vector<std::string>& names);

extern template class ScriptSimulator<double>;

} // namespace kez
