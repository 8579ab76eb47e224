#pragma once

// Test hooks of the bond adapter's attribution with horizon snapshots, which Python cannot set up:
// the records of calculateAttributionMetrics as text, so that the records guard can hold them.

#include <string>
#include <vector>

// The attribution records of one of the set-ups below, one row per record: metric code, value,
// value in the measure currency (both "%.17g", "nan" for NaN), currency, measure currency,
// description, unit text, unit code, risk class, provenance code, provenance detail, bucket
// schema, type and value.
//   0: a bond with today's and the previous curve and three horizon snapshots (one starting after
//      settlement): horizon P&L, curve moves and the windows' decomposition;
//   1: a corporate bond with the previous day's market, a benchmark key and two horizons: the
//      Campisi split per horizon snapshot too;
//   2: as 1 with a spread curve over a curve entry too short to read: the start spread's stand-in;
//   3: as 1 with one snapshot whose rates are no numbers: that horizon's figures are stand-ins;
//   4: as 0 with a valuation curve whose rates are no numbers: no base price for any horizon.
std::vector<std::vector<std::string>> bondSnapshotAttributionRecords(int setUp);
