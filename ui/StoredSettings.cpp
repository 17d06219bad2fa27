// The main window's Save Parameters button: the assignable parameters'
// values stored on the pedal.

#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <algorithm>
#include <optional>

#include <QListWidget>
#include "device/Communication.h"
#include "device/Connection.h"
#include "device/DriverCalls.h"
#include "device/PedalLink.h"
#include "effects/PedalModel.h"
#include "library/Catalogue.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "platform/Time.h"
#include "session/PedalSession.h"
#include "ui/ControlAssignments.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowConnection.h"
#include "ui/SettingsHints.h"

void MainWindow::onSaveParametersClicked() {
    // Refused before the question: a Yes must not end in nothing stored.
    if (session_.link().RefuseIfBusy() || RefuseUntilRequested()) return;
    const PedalModel& model = session_.model();
    const PedalMessage message = msg::StoreSettings(
        {model.Value(SlotInputLevel), model.Value(SlotHarmonicPitch), model.Value(SlotWaveClip),
         model.Value(SlotDominantNoteCut), model.Value(SlotHighNotesCut)});
    for (const QString& line : message.log) ConsolePrint(line);
    if (platform::Ask(QStringLiteral("Save Parameters to pedal?")) == platform::Answer::No) return;
    if (!session_.link().Send(message, true)) return;
    // The pedal writes them to its memory before it takes the next message.
    platform::SleepMs(100);
    statusLabel->setText(QStringLiteral("Settings stored on the pedal"));
}
