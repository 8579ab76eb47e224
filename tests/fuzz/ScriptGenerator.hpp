#pragma once

// Random well-formed payoff scripts from the language's grammar, for the differential test of the
// tree and compiled evaluators (and for seeding fuzz runs with texts that get past the parser).
// Only an engine of the standard library is used; choices are taken from its raw outputs.

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kez_fuzz {

class ScriptGenerator {
public:
    struct Options {
        // Conditions compare SPOT() with a whole number from 0 to 10 with a spread of 0.5, so that
        // a spot half-way between whole numbers is far from every boundary.
        bool spotConditionsOnly = false;
        int expressionDepth = 3;
        int ifDepth = 2;
        bool squareRoots = true;
    };

    explicit ScriptGenerator(std::uint32_t seed) : m_rng(seed) {}
    ScriptGenerator(std::uint32_t seed, Options options) : m_rng(seed), m_options(options) {}

    // One to three event texts. The first gives the variables values that depend on the spot, so
    // that the domain pass meets fewer divisions by a variable still known to be 0.
    std::vector<std::string> script() {
        std::vector<std::string> events(1 + below(3));
        for (auto& text : events)
            text = statements(m_options.ifDepth, 1 + below(5));
        events[0] = "A = SPOT() - 1\nB = 2 * SPOT()\nC = SPOT() / 3\nOPT = SPOT() + 2\n" + events[0];
        return events;
    }

    std::string expression(int depth) {
        if (depth <= 0 || below(10) < 3)
            return leaf();
        const int d = depth - 1;
        switch (below(13)) {
        case 0: return expression(d) + " + " + expression(d);
        case 1: return expression(d) + " - " + expression(d);
        case 2: return expression(d) + " * " + expression(d);
        // The domain pass refuses a division by an expression that can only be 0, and a SMOOTH
        // whose first argument takes separate values only; the spot keeps both continuous.
        case 3: return expression(d) + " / (" + expression(d) + " + SPOT())";
        case 4: return expression(d) + " ^ " + expression(d);
        case 5: return "-" + expression(d);
        case 6: return "(" + expression(d) + ")";
        case 7:
        case 8: {
            std::string text = below(2) ? "MAX(" : "MIN(";
            const std::size_t count = 2 + below(3);
            for (std::size_t i = 0; i < count; ++i)
                text += (i ? ", " : "") + expression(d);
            return text + ")";
        }
        case 9: return "LOG(" + expression(d) + ")";
        case 10: return (m_options.squareRoots ? "SQRT(" : "LOG(") + expression(d) + ")";
        case 11:
            return "SMOOTH(SPOT() - " + expression(d) + ", " + expression(d) + ", " + expression(d) + ", " + expression(d) + ")";
        default: return "+" + expression(d);
        }
    }

    std::string condition(int depth) {
        if (depth > 0 && below(4) == 0) {
            const char* join = below(2) ? " AND " : " OR ";
            return "(" + condition(depth - 1) + ")" + join + condition(depth - 1);
        }
        static const char* const comparators[] = {" = ", " != ", " > ", " < ", " >= ", " <= "};
        const char* comparator = comparators[below(6)];
        if (m_options.spotConditionsOnly)
            return "SPOT()" + std::string(comparator) + std::to_string(below(11)) + "; 0.5";
        // A leading bracket would open a group of conditions.
        std::string text = expression(m_options.expressionDepth - 1);
        if (text[0] == '(')
            text = "+" + text;
        text += comparator + expression(m_options.expressionDepth - 1);
        if (below(3) == 0)
            text += below(2) ? "; 0.5" : "; 2";
        return text;
    }

    std::string statements(int ifDepth, std::size_t count) {
        std::string text;
        for (std::size_t i = 0; i < count; ++i)
            text += statement(ifDepth) + "\n";
        return text;
    }

    std::string statement(int ifDepth) {
        const std::size_t kind = below(ifDepth > 0 ? 5 : 4);
        if (kind == 4) {
            std::string text = "IF " + condition(1) + " THEN\n" + statements(ifDepth - 1, 1 + below(3));
            if (below(2))
                text += "ELSE\n" + statements(ifDepth - 1, 1 + below(3));
            return text + "ENDIF";
        }
        const std::string target = variable();
        if (kind == 3)
            return target + " PAYS " + expression(m_options.expressionDepth);
        return target + " = " + expression(m_options.expressionDepth);
    }

    std::size_t below(std::size_t n) { return static_cast<std::size_t>(m_rng() % n); }

private:
    std::string variable() {
        static const char* const names[] = {"A", "B", "C", "OPT"};
        return names[below(4)];
    }

    std::string leaf() {
        static const char* const numbers[] = {"0", "1", "2", "3", "0.5", "100", "1E5", "0.0000000000001"};
        switch (below(4)) {
        case 0: return numbers[below(sizeof numbers / sizeof numbers[0])];
        case 1: return "SPOT()";
        default: return variable();
        }
    }

    std::mt19937 m_rng;
    Options m_options;
};

} // namespace kez_fuzz
