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

// Hands the main window's questions_ to the session's StoreSettings and acts on the Outcome it
// returns: a non-empty refusal is shown as a message, and the status line changes only when done
// is set. The two checks are independent, so an outcome carrying both shows the message and
// updates the status line.
void MainWindow::onSaveParametersClicked() {
    const PedalSession::Outcome outcome = session_.StoreSettings(questions_);
    if (!outcome.refusal.isEmpty()) platform::ShowMessage(outcome.refusal);
    if (outcome.done) statusLabel->setText(QStringLiteral("Settings stored on the pedal"));
}
