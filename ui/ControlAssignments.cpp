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

bool IsTrackingParameterItem(const AssignmentListItem* item) {
    return item && (item->text == paramDominantNoteCut->parameter_name ||
                    item->text == paramHighNotesCut->parameter_name);
}

void ChooseAssignment(SettingsWindow& window, int control) {
    QComboBox* list = window.AssignmentList(control);
    const int entry = list->currentIndex();
    if (entry < 0) return;
    // The tracking functions work from the tuning; without one they must not
    // go on a button.
    if ((control == CtrlIII || control == CtrlIV) &&
        IsTrackingParameterItem(AssignmentEntryItem(control, entry)) &&
        window.session().model().Tuning() == NoTuning) {
        platform::ShowMessage(NoTuningForTrackingText());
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
    history.Chosen(ControlName(control), before);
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

void MainWindow::onAssignClicked() {
    // The pedal needs a moment to store them; a second click meanwhile would
    // arrive while it is busy.
    assignButton->setEnabled(false);
    const PedalSession::Outcome outcome = session_.SendAssignments(questions_);
    assignButton->setEnabled(session_.link().IsOpen());
    if (!outcome.refusal.isEmpty()) platform::ShowMessage(outcome.refusal);
    if (outcome.done) statusLabel->setText(QStringLiteral("Assignments sent to the pedal"));
}

void MainWindow::onSetFootswitchModeClicked() {
    if (session_.SendFootswitchBehaviour().done)
        statusLabel->setText(QStringLiteral("Footswitch behaviour sent to the pedal"));
}
