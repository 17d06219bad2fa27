// Tuning and the two tracking functions: the settings window's tuning list
// and check boxes, and the main window's Set Tuning button.
#include <QCheckBox>
#include <QComboBox>

#include "device/Communication.h"
#include "device/Connection.h"
#include "device/DriverCalls.h"
#include "device/PedalLink.h"
#include "effects/PedalModel.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Time.h"
#include "session/PedalSession.h"
#include "session/ReadBack.h"
#include "ui/MainWindow.h"
#include "ui/SettingsHints.h"
#include "ui/SettingsWindow.h"

namespace {

const QString kRefusal =
    QStringLiteral("This parameter is currently assigned and cannot be controlled from here");
const QString kTuningFirst =
    QStringLiteral("Make sure you have uploaded a tuning before setting this parameter");

void TrackingBoxChanged(QCheckBox* box, int slot) {
    if (!paramDominantNoteCut) return;
    const ParameterRef parameter = ParameterAt(slot);
    if (parameter.assignable()->is_assigned) {
        // The pedal's button owns the value: the box goes back to it.
        platform::ShowMessage(kRefusal);
        settingsWindow->ShowModel();
        return;
    }
    if (settingsWindow->tuningList->currentIndex() == NoTuning) {
        platform::ShowMessage(kTuningFirst);
        // Without a tuning the function stays off, and the pedal is told so.
        if (box->isChecked()) {
            settingsWindow->session().history().Edit(slot, 0);
            settingsWindow->ShowModel();
            return;
        }
    }
    settingsWindow->session().history().Edit(slot, box->isChecked() ? 1 : 0);
}

}  // namespace

void SettingsWindow::onTuningChanged() {
    const int index = tuningList->currentIndex();
    if (index < 0) return;
    const EditHistory::Choices before = session_.history().CurrentChoices();
    session_.model().SetTuning(static_cast<std::uint8_t>(index));
    session_.history().Chosen(QStringLiteral("Tuning"), before);
    // The choice stands; the pedal simply has no table for it yet.
    if (session_.model().Tuning() != NoTuning && session_.model().Tuning() != 1)
        platform::ShowMessage(TuningNotImplementedNotice());
}

void SettingsWindow::onDominantNotesCutChanged() {
    TrackingBoxChanged(dominantNotesCutCheck, SlotDominantNoteCut);
}

void SettingsWindow::onHighNotesCutChanged() {
    TrackingBoxChanged(highNotesCutCheck, SlotHighNotesCut);
}

void MainWindow::onSetTuningClicked() {
    if (session_.SendTuning(questions_).done)
        statusLabel->setText(QStringLiteral("Tuning sent to the pedal"));
}
