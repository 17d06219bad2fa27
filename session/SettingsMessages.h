#pragma once
// What the pedal's four control buttons and the remote footswitch take over,
// and how its own footswitch behaves, as the messages that carry them, built
// from the session's picture exactly as it stands.

#include <optional>

#include "device/PedalMessages.h"
#include "effects/ParameterModel.h"

class PedalModel;

// The 16-byte assignment message: 04, five flags, four parameter addresses
// and the remote footswitch's code (an unknown code the pedal reported goes
// back as it came). Logs the message and its length.
PedalMessage BuildAssignMessage(const PedalModel& model);
// The 3-byte footswitch behaviour message.
PedalMessage BuildFootswitchMessage(const PedalModel& model);
// Once the pedal was sent an assignment, CTRL III's tracking parameter takes
// the tuning it was assigned under (times 256) as its value, which also goes
// out with the next store.
void TakeTuningOnCtrlIII(PedalModel& model);
// "Control I" ... "Control IV", "Remote Footswitch".
QString ControlName(int control);
// The item of a control's assignment list at entry; null when there is none.
const AssignmentListItem* AssignmentEntryItem(int control, int entry);
// Why a tracking function cannot go on a button before a tuning is chosen.
QString NoTuningForTrackingText();
// The slot of the parameter a control's entry names; -1 when none.
int AssignedSlot(const PedalModel& model, int control);
