// Control assignments and footswitch behaviour: the assignment lists'
// handlers in the settings window, the two messages, and the main window's
// Assign and Set Footswitch Mode buttons.
#include "ui/ControlAssignments.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <optional>

#include "device/Communication.h"
#include "device/Connection.h"
#include "device/DriverCalls.h"
#include "device/PedalLink.h"
#include "effects/PedalModel.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Time.h"
#include "session/PedalSession.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowConnection.h"
#include "ui/SettingsWindow.h"

namespace {

const QString kNoTuningForTracking =
    QStringLiteral("No tuning selected, Select a tuning before assigning this parameter");

bool IsTrackingParameterItem(const AssignmentListItem* item) {
    return item && (item->text == paramDominantNoteCut->parameter_name ||
                    item->text == paramHighNotesCut->parameter_name);
}

const AssignmentListItem* EntryItem(int control, int entry) {
    const auto& items = AssignmentListItems(control);
    if (entry < 0 || entry >= static_cast<int>(items.size())) return nullptr;
    return items[static_cast<std::size_t>(entry)];
}

const char* const kControlNames[AssignableControlCount] = {"Control I", "Control II", "Control III",
                                                           "Control IV", "Remote Footswitch"};

void ChooseAssignment(SettingsWindow& window, int control) {
    QComboBox* list = window.AssignmentList(control);
    const int entry = list->currentIndex();
    if (entry < 0) return;
    // The tracking functions work from the tuning; without one they must not
    // go on a button.
    if ((control == CtrlIII || control == CtrlIV) &&
        IsTrackingParameterItem(EntryItem(control, entry)) &&
        window.session().model().Tuning() == NoTuning) {
        platform::ShowMessage(kNoTuningForTracking);
        window.session().model().SetAssignmentEntry(control, 0);
        window.ShowModel();
        return;
    }
    window.session().model().SetAssignmentEntry(control, entry);
}

// One choice in a list, one step of the edit history.
void AssignmentListChanged(SettingsWindow& window, int control) {
    EditHistory& history = window.session().history();
    const EditHistory::Choices before = history.CurrentChoices();
    ChooseAssignment(window, control);
    history.Chosen(QLatin1String(kControlNames[control]), before);
}

// The slot of the parameter a control's entry names; -1 when not assigned.
int AssignedSlot(int control) {
    const AssignmentListItem* item =
        EntryItem(control, mainWindow->session().model().AssignmentEntry(control));
    if (item == nullptr || item == NotAssignedItem(control)) return -1;
    for (int slot = SlotInputLevel; slot < ParameterSlotCount; ++slot)
        if (ParameterAt(slot).name() == item->text) return slot;
    return -1;
}

// The pedal's own code, when the control's entry is the unknown one.
std::optional<std::uint16_t> UnknownCodeChosen(int control) {
    const PedalModel& model = mainWindow->session().model();
    if (model.AssignmentEntry(control) != PedalModel::UnknownAssignmentEntry(control))
        return std::nullopt;
    return model.UnknownAssignmentCode(control);
}

// The address field of CTRL I ... CTRL IV: the address of the parameter the
// control's entry names, or the unknown code it holds; FFFF when not assigned.
std::uint16_t AddressCode(int control) {
    if (const auto code = UnknownCodeChosen(control)) return *code;
    const int slot = AssignedSlot(control);
    return slot < 0 ? NotAssignedCode : ParameterAt(slot).address();
}

// The pedal takes CTRL III's tracking function with the tuning it was assigned
// under; that value also goes out with the next store. Only an assignment the
// pedal was sent does so: a cancelled or failed one leaves the value as the
// pedal has it.
void TakeTuningOnCtrlIII() {
    const int slot = AssignedSlot(CtrlIII);
    PedalModel& model = mainWindow->session().model();
    if (slot >= 0 && model.Tuning() != NoTuning)
        model.SetValue(slot, static_cast<std::uint32_t>(model.Tuning()) * 256, false);
}

std::uint16_t RemoteCode() {
    if (const auto code = UnknownCodeChosen(RemoteFootswitch)) return *code;
    const AssignmentListItem* item = EntryItem(
        RemoteFootswitch, mainWindow->session().model().AssignmentEntry(RemoteFootswitch));
    if (item == BypassItem()) return RemoteBypassCode;
    if (item == PresetItem()) return RemotePresetCode;
    return NotAssignedCode;
}

}  // namespace

void SettingsWindow::onControlIAssignmentChanged() {
    AssignmentListChanged(*this, CtrlI);
}

void SettingsWindow::onControlIIAssignmentChanged() {
    AssignmentListChanged(*this, CtrlII);
}

void SettingsWindow::onControlIIIAssignmentChanged() {
    AssignmentListChanged(*this, CtrlIII);
}

void SettingsWindow::onControlIVAssignmentChanged() {
    AssignmentListChanged(*this, CtrlIV);
}

void SettingsWindow::onRemoteAssignmentChanged() {
    AssignmentListChanged(*this, RemoteFootswitch);
}

PedalMessage BuildAssignMessage() {
    std::array<bool, AssignableControlCount> flags{};
    for (int c = 0; c < AssignableControlCount; ++c)
        flags[static_cast<std::size_t>(c)] = mainWindow->session().model().AssignmentEntry(c) != 0;
    const PedalMessage message =
        msg::ControlAssignments(flags, {AddressCode(CtrlI), AddressCode(CtrlII),
                                        AddressCode(CtrlIII), AddressCode(CtrlIV), RemoteCode()});
    for (const QString& line : message.log) ConsolePrint(line);
    return message;
}

PedalMessage BuildFootswitchMessage() {
    const std::uint8_t code = mainWindow->session().model().FootswitchCode();
    // The long press counts the other way round: 00 is "Change Preset".
    return msg::FootswitchBehaviour(Hex2(code / 2u), Hex2(code % 2u));
}

void MainWindow::onAssignClicked() {
    // Refused before the question: a Yes must not end in nothing sent.
    if (session_.link().RefuseIfBusy() || RefuseUntilRequested()) return;
    const PedalMessage message = BuildAssignMessage();
    if (platform::Ask(QStringLiteral("Upload Assignments?")) == platform::Answer::No) return;
    if (!session_.link().Send(message)) return;
    TakeTuningOnCtrlIII();
    // The pedal needs the time to store them; a second click meanwhile would
    // arrive while it is busy.
    assignButton->setEnabled(false);
    platform::SleepMs(100);
    assignButton->setEnabled(session_.link().IsOpen());
    statusLabel->setText(QStringLiteral("Assignments sent to the pedal"));
}

void MainWindow::onSetFootswitchModeClicked() {
    const PedalMessage message = BuildFootswitchMessage();
    for (const QString& line : message.log) ConsolePrint(line);
    if (session_.link().Send(message))
        statusLabel->setText(QStringLiteral("Footswitch behaviour sent to the pedal"));
}
