/*
 * Turns model paths into event records and runs a script over a range of them. A caller constructs
 * the simulator and calls init, which works out the known spots; runPathRange then repeats
 * preparePath, simulatePath and one of the three evaluations per path, adding the final variable
 * values to the caller's sums. The simulator holds the current path's spots and discounts, and its
 * report rows are filled along the way when a reporter is active.
 */
#include "kez/script/ScriptSimulator.hpp"

#include "kez/script/ScriptingReporter.hpp"

namespace kez {

std::vector<double> knownEventSpots(const std::vector<Date>& eventDates, const Date& valuationDate,
                                    const std::map<Date, double>& fixings, double initialSpot) {
    std::vector<double> known;
    double carried = initialSpot;
    for (const Date& d : eventDates) {
        // Stops at the first later date, which relies on ascending dates; an event on the
        // valuation date itself still counts as known.
        if (valuationDate < d)
            break;
        if (!fixings.empty()) {
            auto it = fixings.find(d);
            // Only a fixing on the event's exact date counts. From an initial spot of 100 and one
            // fixing of 98 on the second of three past events, the result is 100, 98, 98.
            if (it != fixings.end())
                carried = it->second;
        }
        known.push_back(carried);
    }
    return known;
}

template <class T>
ScriptSimulator<T>::ScriptSimulator(Model<T>& model, RandomGen& generator, ScriptingReporter* reporter,
                                    const Date& valuationDate, const std::map<Date, T>& fixings, T initialSpot)
    : m_reporter(reporter), m_valuationDate(valuationDate), m_fixings(fixings), m_initialSpot(initialSpot) {
    // Generator and model are kept as plain pointers and must outlive the simulator, while the
    // fixings are copied.
    this->generator = &generator;
    this->model = &model;
    if (reporter && reporter->active()) {
        reportData = &reporter->sampleBlock();
        writerLevel = 0;
        placeRow();
    }
}

template <class T>
void ScriptSimulator<T>::init(const ScriptProduct& product, std::uint64_t firstPath) {
    // Computed once and kept for later calls, so a simulator belongs to one set of event dates.
    if (m_knownSpots.empty())
        m_knownSpots = knownEventSpots(product.eventDates, m_valuationDate, m_fixings, m_initialSpot);
    preparePath(product, firstPath);
    m_spots.resize(product.eventDates.size());
    m_discounts.resize(product.eventDates.size());
}

template <class T>
void ScriptSimulator<T>::preparePath(const ScriptProduct& product, std::uint64_t path) {
    // The model gets its dates before it is asked how many random numbers a path takes.
    this->model->init(product.eventDates);
    this->generator->initPath(this->model->randomCount(), path);
}

template <class T>
void ScriptSimulator<T>::simulatePath(std::vector<EventState>& states) {
    this->generator->generate();
    this->model->generatePath(this->generator->numbers(), m_spots, m_discounts, *this);
    const std::size_t known = m_knownSpots.size();
    // Indexes the spots by event, so states must not be longer than the event list given to init.
    for (std::size_t i = 0; i < states.size(); ++i) {
        // The index is not shifted: with 2 known events out of 5, records 2 to 4 take entries 2 to
        // 4 of the model's path.
        if (i < known)
            states[i] = EventState{m_knownSpots[i], 1.0};
        else
            states[i] = EventState{m_spots[i], m_discounts[i]};
        if (spotRow)
            spotRow[i] = states[i].spot;
    }
}

void runPathRange(ScriptSimulator<double>& simulator, const ScriptProduct& product, const EvaluationMode& mode,
                  std::uint64_t firstPath, std::uint64_t endPath, std::vector<EventState>& states,
                  std::vector<double>& sums, std::map<std::string, std::vector<double>>* pathValues,
                  const std::vector<std::string>& names) {
    const std::size_t count = names.size();
    std::vector<std::vector<double>*> columns(count, nullptr);
    if (pathValues) {
        for (std::size_t j = 0; j < count; ++j) {
            // References into a std::map survive later insertions, so these pointers stay valid
            // while further names are added.
            columns[j] = &(*pathValues)[names[j]];
            if (endPath > firstPath)
                columns[j]->reserve(columns[j]->size() + static_cast<std::size_t>(endPath - firstPath));
        }
    }
    std::vector<double> compiledValues(count, 0.0);
    // Workers' sum vectors are small neighbouring heap blocks: summing into them path by path would
    // have the threads fight over one cache line, so the range sums locally and adds once at the end.
    std::vector<double> rangeSums(count, 0.0);
    // Only the evaluator of the chosen mode is sized for the script; the other is built with no
    // variables.
    Evaluator<double> plain(mode.kind == EvaluationMode::Plain ? product.makeEvaluator() : Evaluator<double>(0));
    FuzzyEvaluator<double> fuzzy(mode.kind == EvaluationMode::Fuzzy
                                     ? product.makeFuzzyEvaluator(mode.maxNesting, mode.epsilon)
                                     : FuzzyEvaluator<double>(0, 0, mode.epsilon));
    for (std::uint64_t k = firstPath; k < endPath; ++k) {
        simulator.preparePath(product, k);
        simulator.simulatePath(states);
        const double* values = nullptr;
        switch (mode.kind) {
        case EvaluationMode::Compiled:
            // variableRow doubles as the record argument, and a null one means nothing is recorded
            // for this path.
            product.evaluateCompiled(states, compiledValues, simulator.variableRow);
            values = compiledValues.data();
            break;
        case EvaluationMode::Fuzzy:
            product.evaluateFuzzy(states, fuzzy);
            values = fuzzy.variables().data();
            break;
        case EvaluationMode::Plain:
            product.evaluate(states, plain);
            values = plain.variables().data();
            break;
        }
        for (std::size_t j = 0; j < count; ++j) {
            rangeSums[j] += values[j];
            if (pathValues)
                columns[j]->push_back(values[j]);
        }
        if (mode.kind == EvaluationMode::Compiled)
            simulator.nextRow();
    }
    for (std::size_t j = 0; j < count; ++j)
        sums[j] += rangeSums[j];
}

template class ScriptSimulator<double>;

} // namespace kez
