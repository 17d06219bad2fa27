/*
 * Turns the session's PedalModel into what the pedal is sent. AssignedSlot maps a control's chosen
 * list entry to a parameter slot by comparing the item's text with parameter names. The address
 * and remote codes are built on that slot or item, but they prefer the pedal's own code when the
 * unknown entry is the one chosen.
 */
#include "session/SettingsMessages.h"

#include "device/Communication.h"
#include "effects/PedalModel.h"
#include "platform/Console.h"

QString ControlName(int control) {
    static const char* const kNames[AssignableControlCount] = {
        "Control I", "Control II", "Control III", "Control IV", "Remote Footswitch"};
    // control indexes the five names directly, so it must lie in 0..AssignableControlCount-1.
    return QLatin1String(kNames[control]);
}

const AssignmentListItem* AssignmentEntryItem(int control, int entry) {
    const auto& items = AssignmentListItems(control);
    // Any entry outside the list, negative included, gives null instead of reading past it.
    if (entry < 0 || entry >= static_cast<int>(items.size())) return nullptr;
    return items[static_cast<std::size_t>(entry)];
}

QString NoTuningForTrackingText() {
    return QStringLiteral("No tuning selected, Select a tuning before assigning this parameter");
}

namespace {

// The pedal's own code, when the control's entry is the unknown one.
std::optional<std::uint16_t> UnknownCodeChosen(const PedalModel& model, int control) {
    if (model.AssignmentEntry(control) != PedalModel::UnknownAssignmentEntry(control))
        return std::nullopt;
    // The stored code may itself be empty; the callers then fall back to the entry's item.
    return model.UnknownAssignmentCode(control);
}

// The address field of CTRL I ... CTRL IV: the address of the parameter the
// control's entry names, or the unknown code it holds; FFFF when not assigned.
std::uint16_t AddressCode(const PedalModel& model, int control) {
    if (const auto code = UnknownCodeChosen(model, control)) return *code;
    const int slot = AssignedSlot(model, control);
    return slot < 0 ? NotAssignedCode : ParameterAt(slot).address();
}

std::uint16_t RemoteCode(const PedalModel& model) {
    if (const auto code = UnknownCodeChosen(model, RemoteFootswitch)) return *code;
    const AssignmentListItem* item =
        AssignmentEntryItem(RemoteFootswitch, model.AssignmentEntry(RemoteFootswitch));
    // Items are compared by pointer, so only the list's own bypass and preset items count; null or
    // any other item sends NotAssignedCode.
    if (item == BypassItem()) return RemoteBypassCode;
    if (item == PresetItem()) return RemotePresetCode;
    return NotAssignedCode;
}

}  // namespace

int AssignedSlot(const PedalModel& model, int control) {
    const AssignmentListItem* item = AssignmentEntryItem(control, model.AssignmentEntry(control));
    if (item == nullptr || item == NotAssignedItem(control)) return -1;
    // The search starts at SlotInputLevel, so earlier slots are never named; the first slot whose
    // name equals the item's text wins.
    for (int slot = SlotInputLevel; slot < ParameterSlotCount; ++slot)
        if (ParameterAt(slot).name() == item->text) return slot;
    return -1;
}

PedalMessage BuildAssignMessage(const PedalModel& model) {
    std::array<bool, AssignableControlCount> flags{};
    // The flag is set for every entry but 0, the unknown entry included.
    for (int c = 0; c < AssignableControlCount; ++c)
        flags[static_cast<std::size_t>(c)] = model.AssignmentEntry(c) != 0;
    const PedalMessage message = msg::ControlAssignments(
        flags, {AddressCode(model, CtrlI), AddressCode(model, CtrlII), AddressCode(model, CtrlIII),
                AddressCode(model, CtrlIV), RemoteCode(model)});
    for (const QString& line : message.log) ConsolePrint(line);
    return message;
}

PedalMessage BuildFootswitchMessage(const PedalModel& model) {
    // code holds short press * 2 + long press, so code 3 gives 1 and 1, and code 2 gives 1 and 0.
    const std::uint8_t code = model.FootswitchCode();
    // The long press counts the other way round: 00 is "Change Preset".
    return msg::FootswitchBehaviour(Hex2(code / 2u), Hex2(code % 2u));
}

void TakeTuningOnCtrlIII(PedalModel& model) {
    const int slot = AssignedSlot(model, CtrlIII);
    // With tuning 2 and a CTRL III that names a slot, that slot becomes 512; without a slot, or
    // with NoTuning, no value changes.
    if (slot >= 0 && model.Tuning() != NoTuning)
        model.SetValue(slot, static_cast<std::uint32_t>(model.Tuning()) * 256, false);
}
