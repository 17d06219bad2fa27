#pragma once
// The pedal's settings read back from a whole device information answer into
// the session's picture: the address table of the algorithm the pedal runs,
// footswitch behaviour, assignments, tuning and the fifteen values, and the
// live writes the read-back has always sent for the controls it moves.

#include <QString>
#include <QStringList>
#include <cstddef>
#include <cstdint>
#include <vector>

class PedalSession;

// The footswitch behaviour code of the last read-back: short-press code * 2 +
// long-press code.
extern std::uint16_t FootswitchMode;
// The fifteen values of the last read-back, in slot order.
extern std::vector<std::uint32_t> ReadBackValues;

// What the pedal is told when it is set to a tuning it has no table for.
QString TuningNotImplementedNotice();

// Puts in place the address table of the algorithm the pedal reported (its
// catalogue entry's image); before any report, the selected algorithm's
// unless a table has been read. When the editor does not carry the
// algorithm the pedal runs (the session says so), or its image has no valid
// table, no table stays in place, so nothing is written to the pedal at
// another algorithm's addresses. The read-back matches assignments and
// writes values against it.
void EnsureParameterAddresses(PedalSession& session);

// The read-back steps, each given the index in ReplyValues where its field
// starts; the device information request calls them with 4, 5, 20 and 21.
// Each changes the session's model, which the windows follow. What the user
// should be told is added to notices. The reply must hold every index a step
// reads.
void ReadFootswitchMode(PedalSession& session, std::size_t index);
void ReadAssignments(PedalSession& session, std::size_t index);
void ReadTuning(PedalSession& session, std::size_t index, QStringList& notices);
void ReadParameterValues(PedalSession& session, std::size_t index);
