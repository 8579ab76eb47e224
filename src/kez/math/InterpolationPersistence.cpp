// The flat key map form of the curve interpolator. Numbers and the row counts of m_Z are read
// strictly; the method, extrapolation and method-by-range entries are written and read only when
// the interpolator has nodes, and the ranges read are merged into those it holds. A read takes
// every value first and changes the interpolator only when all of them were read.

#include <boost/lexical_cast.hpp>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "kez/core/Error.hpp"
#include "kez/math/Interpolation.hpp"
#include "kez/persistence/FlatMapMembers.hpp"
#include "kez/persistence/ValueEncoding.hpp"

namespace kez {

namespace {

// Null means the key is absent, which readers take as "keep the present value"; an entry with an
// empty list is not null. The pointer refers into the map and is good only while the map lives
// unchanged.
const std::vector<std::string>* entry(const FlatMap& map, const std::string& key) {
    const auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
}

// Nodes, values and slopes are finite: a stored NaN or infinity would read back as a curve that
// answers NaN, 0 or another curve's figures without a word.
double interpNumber(const std::string& text, const std::string& key) {
    // Text that does not parse and text that parses to a non-finite value fail separately, so the
    // message tells which it was.
    double value = 0.0;
    try {
        value = TextToNumber(text);
    } catch (const boost::bad_lexical_cast&) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a number");
    }
    if (!std::isfinite(value)) KEZ_FAIL("Entry ", key, ": \"", text, "\" is not a finite number");
    return value;
}

// A method or extrapolation name; the parsers throw bare texts, which become an Error naming the key.
template <typename Parse>
auto named(const std::string& text, const std::string& key, Parse parse) -> decltype(parse(text)) {
    // The return type follows the parser, so one wrapper serves both enumerations. Three handlers
    // are needed because a thrown std::string or const char* is not a std::exception.
    try {
        return parse(text);
    } catch (const std::exception& e) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" can not be read: ", e.what());
    } catch (const std::string& message) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" can not be read: ", message);
    } catch (const char* message) {
        KEZ_FAIL("Entry ", key, ": \"", text, "\" can not be read: ", message ? message : "");
    }
}

InterpolationMethod methodNamed(const std::string& text, const std::string& key) {
    return named(text, key, [](const std::string& t) { return stringToInterpolationMethod(t); });
}

// For entries that hold one value: further elements are ignored, while a key present with an empty
// list is an error, unlike an absent key.
const std::string& first(const std::vector<std::string>& list, const std::string& key) {
    if (list.empty()) throw std::out_of_range("invalid vector subscript (" + key + ")");
    return list.front();
}

} // namespace

// Writes the scalars, nodes, values and grid whether or not they are empty, so a read of the
// result replaces all of them. m_derivatives gets no entry, and a read therefore leaves the
// reader's own in place.
template <typename XT, typename YT, typename ZT>
FlatMap Interpolation<XT, YT, ZT>::toFlatMap(WrittenObjectList&, std::string prefix) const {
    prefix = effectivePrefix(prefix, "ip");
    FlatMap map;
    map[prefix + ":m_shortRate"] = {NumberToText(m_shortRate)};
    map[prefix + ":m_leftDer"] = {NumberToText(m_leftDer)};
    map[prefix + ":m_rightDer"] = {NumberToText(m_rightDer)};
    map[prefix + ":m_X"] = VectorToFlatList(std::vector<double>(X.begin(), X.end()));
    map[prefix + ":m_Y"] = VectorToFlatList(std::vector<double>(Y.begin(), Y.end()));
    // The grid and the vectors are copied to double first, because the list encoders are handed
    // double containers whatever the template types are.
    std::vector<std::vector<double>> grid;
    grid.reserve(Z.size());
    for (const auto& row : Z) grid.emplace_back(row.begin(), row.end());
    map[prefix + ":m_Z"] = MatrixToFlatList(grid);
    if (!X.empty() && !Y.empty()) {
        map[prefix + ":m_method"] = {InterpolationMethodToString(m_method)};
        map[prefix + ":m_extrapolation"] = {ExtrapolationMethodToString(m_extrapolation)};
        // Indexing the map creates the entry even when there are no ranges, which leaves an empty
        // list under the key. Otherwise the list alternates start and method in ascending order of
        // start, so two ranges make four texts.
        std::vector<std::string>& ranges = map[prefix + ":m_interpolationMethods"];
        for (const auto& [from, method] : m_interpolationMethods) {
            ranges.push_back(NumberToText(static_cast<double>(from)));
            ranges.push_back(InterpolationMethodToString(method));
        }
    }
    return map;
}

// Keys missing from the map leave the matching member as it was, so a partial map acts as an
// update of the present object.
template <typename XT, typename YT, typename ZT>
void Interpolation<XT, YT, ZT>::fromFlatMap(const FlatMap& map, WrittenObjectList&, std::string prefix) {
    prefix = effectivePrefix(prefix, "ip");
    // Everything below works on this copy, so a throw on bad input leaves the object untouched.
    // The class declares copy operations and no move operations, so the final assignment copies
    // despite std::move.
    Interpolation read(*this);
    const auto scalar = [&](const char* name, double& member) {
        const std::string key = prefix + name;
        if (const auto* list = entry(map, key)) member = interpNumber(first(*list, key), key);
    };
    scalar(":m_shortRate", read.m_shortRate);
    scalar(":m_leftDer", read.m_leftDer);
    scalar(":m_rightDer", read.m_rightDer);
    // Replaces the whole vector rather than merging, and an empty list empties it. A bad number
    // halfway leaves a partly filled vector, but only in the copy that is then dropped.
    const auto vector = [&](const char* name, auto& member) {
        const std::string key = prefix + name;
        if (const auto* list = entry(map, key)) {
            member.clear();
            for (const auto& text : *list) member.push_back(interpNumber(text, key));
        }
    };
    vector(":m_X", read.X);
    vector(":m_Y", read.Y);
    {
        // The grid has to be read before the size check below, since read.Z decides whether nodes
        // and values must match in number.
        const std::string key = prefix + ":m_Z";
        if (const auto* list = entry(map, key)) {
            // Decoded into a local matrix and checked in full before read.Z is cleared and
            // refilled with the grid's own element type.
            std::vector<std::vector<double>> grid;
            try {
                grid = FlatListToMatrix(*list);
            } catch (const boost::bad_lexical_cast&) {
                KEZ_FAIL("Entry ", key, ": a matrix element is not a number");
            } catch (const std::invalid_argument& e) {
                KEZ_FAIL("Entry ", key, ": ", e.what());
            }
            for (const auto& row : grid)
                for (double v : row)
                    if (!std::isfinite(v)) KEZ_FAIL("Entry ", key, ": a matrix element is not a finite number");
            read.Z.clear();
            for (const auto& row : grid) read.Z.emplace_back(row.begin(), row.end());
        }
    }
    // Without a grid the values pair with the nodes one to one.
    if (read.Z.empty() && read.X.size() != read.Y.size())
        KEZ_FAIL("Entries ", prefix, ":m_X and ", prefix, ":m_Y: ", read.X.size(), " nodes but ", read.Y.size(),
                 " values");
    // Tests the points after the reads above: if the map brings no m_X or m_Y, those the object
    // already had count. Without points, method entries in the map are ignored, even malformed
    // ones.
    if (!read.X.empty() && !read.Y.empty()) {
        std::string text;
        if (const auto* list = entry(map, prefix + ":m_method"))
            read.m_method = methodNamed(first(*list, prefix + ":m_method"), prefix + ":m_method");
        if (const auto* list = entry(map, prefix + ":m_extrapolation"))
            read.m_extrapolation = named(first(*list, prefix + ":m_extrapolation"), prefix + ":m_extrapolation",
                                         [](const std::string& t) { return stringToExtrapolationMethod(t); });
        const std::string key = prefix + ":m_interpolationMethods";
        if (const auto* list = entry(map, key)) {
            // Checked before the loop, which reads elements i and i + 1 together and would run
            // past the end of an odd list.
            if (list->size() % 2 != 0) KEZ_FAIL("Entry ", key, ": a range start without its method");
            for (std::size_t i = 0; i < list->size(); i += 2) {
                double from = 0.0;
                try {
                    from = NumberKey((*list)[i]);
                } catch (const std::exception&) {
                    KEZ_FAIL("Entry ", key, ": \"", (*list)[i], "\" is not a range start");
                }
                // Overwrites the method of a start already present and adds a new one otherwise.
                // With starts 0 and 5 held and 5 and 10 read, 0 keeps its method, 5 takes the new
                // one and 10 is added; if a start occurs twice in the list, the later pair wins.
                read.m_interpolationMethods[static_cast<XT>(from)] = methodNamed((*list)[i + 1], key);
            }
        }
    }
    *this = std::move(read);
}

// The two template bodies are defined in this source file, so callers elsewhere link against these
// instantiations. They must follow the definitions, and a further instance would need its own pair
// of lines.
template FlatMap Interpolation<double, double, double>::toFlatMap(WrittenObjectList&, std::string) const;
template void Interpolation<double, double, double>::fromFlatMap(const FlatMap&, WrittenObjectList&, std::string);

} // namespace kez
