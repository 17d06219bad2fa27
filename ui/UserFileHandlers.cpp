// The main window's File menu commands for user files: presets and impulse
// responses.
#include "ui/UserFileHandlers.h"

#include <QFileInfo>

#include "device/Communication.h"
#include "device/Connection.h"
#include "device/PedalLink.h"
#include "effects/ParameterModel.h"
#include "effects/PedalModel.h"
#include "library/Catalogue.h"
#include "library/ImpulseResponse.h"
#include "library/PresetFile.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Errors.h"
#include "session/PedalSession.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"

// Checks run in a fixed order before anything is sent: a busy link, an unreadable file, a file
// that is not a preset, a model not read since connecting, and unknown parameter addresses. Only
// then is a change list built and sent as one history step.
void LoadPresetFile(const QString& path) {
    // Refused before anything changes: writes held behind a waiting exchange
    // are not yet sent.
    if (mainWindow->session().link().RefuseIfBusy()) return;
    // Default-constructed so that the try block can assign it. Its values stay unset when the file
    // is not a preset, and its text is logged either way.
    PresetReading reading;
    try {
        reading = ReadPresetFile(path);
    } catch (const platform::EditorError& error) {
        // The console shows an empty line, as it always has for a failed load.
        ConsolePrint(QString());
        platform::ShowMessage(QStringLiteral("Error loading file: ") + error.message());
        return;
    }
    ConsolePrint(reading.text);
    if (!reading.values) {
        platform::ShowMessage(
            QStringLiteral("\"%1\" is not a preset: a preset holds thirteen values of eight hex "
                           "digits, one a line. Nothing was changed.")
                .arg(QFileInfo(path).fileName()));
        return;
    }

    // A preset changes what the pedal holds now: the values it leaves alone,
    // and those it sends, are judged against that.
    if (!mainWindow->session().model().IsCurrent()) {
        platform::ShowMessage(
            QStringLiteral("Read the pedal's settings with Request first: a preset is loaded "
                           "onto what the connected pedal holds, and it has not been read since "
                           "it was connected. Nothing was sent."));
        return;
    }
    // A current model does not mean that the algorithm's addresses are known, so this is checked
    // separately. AlgorithmVersion names the algorithm in the message.
    if (!ParameterAddressesRead()) {
        platform::ShowMessage(
            QStringLiteral("The pedal runs algorithm %1, whose parameters this editor does not "
                           "know: no preset can be sent to it. Nothing was sent.")
                .arg(AlgorithmVersion));
        return;
    }

    // A parameter a control button holds is the button's: the preset leaves it.
    std::vector<std::pair<int, std::uint32_t>> changes;
    QStringList skipped, pedalsOwn;
    const PedalModel& model = mainWindow->session().model();
    // File slot k is parameter slot k. For example, if slot 3 reads 0x10 and the model holds 0x20,
    // the pair (3, 0x10) is added, unless the parameter is assigned or has no address; then its
    // name goes to skipped or pedalsOwn instead.
    for (std::size_t k = 0; k < PresetFieldCount; ++k) {
        const int slot = static_cast<int>(k);
        const std::uint32_t value = (*reading.values)[k];
        const ParameterRef parameter = ParameterAt(slot);
        const std::uint32_t held = model.Value(slot);
        // Assignment is tested before the address, so a parameter that is both assigned and
        // without an address is listed only as skipped.
        if (parameter.assignable() && parameter.assignable()->is_assigned) {
            if (value != held) skipped << parameter.name();
            continue;
        }
        // The pedal takes no value for it from the editor; the knob keeps
        // showing the pedal's own.
        if (!ParameterHasAddress(slot)) {
            if (value != held) pedalsOwn << parameter.name();
            continue;
        }
        if (value != held) changes.emplace_back(slot, value);
    }
    // completeBaseName drops only the last suffix, so "My.Tone.txt" gives "My.Tone". That name
    // labels the history step and the failure message.
    const QString name = QFileInfo(path).completeBaseName();
    // Done only when every write went out to the pedal that is still there.
    if (!mainWindow->session().history().EditAll(QStringLiteral("Load Preset %1").arg(name),
                                                 changes) ||
        !mainWindow->session().link().IsOpen()) {
        platform::ShowMessage(
            QStringLiteral("The preset \"%1\" was not loaded completely: the pedal stopped "
                           "taking its values. The settings window shows what it was sent.")
                .arg(name));
        return;
    }

    // Only parameters whose file value differed are named. A held parameter whose value already
    // matched the file is not listed.
    QString message = QStringLiteral("File loaded successfully: ") + path;
    if (!skipped.isEmpty())
        message += QStringLiteral("\nNot changed, as a control button holds them: ") +
                   skipped.join(QStringLiteral(", "));
    if (!pedalsOwn.isEmpty())
        message += QStringLiteral("\nNot changed, as the pedal sets them itself: ") +
                   pedalsOwn.join(QStringLiteral(", "));
    platform::ShowMessage(message);
}

// Does nothing while there is no main window.
void UpdateUserFileCommands() {
    if (!mainWindow) return;
    // Load Preset is enabled on connection alone, even before the model is current. LoadPresetFile
    // then refuses with its own message.
    const bool connected = mainWindow->session().TakesSettings();
    const bool holds = mainWindow->session().model().HoldsValues();
    mainWindow->savePresetAction->setEnabled(holds);
    mainWindow->loadPresetAction->setEnabled(connected);
    mainWindow->backUpPedalAction->setEnabled(
        holds && mainWindow->session().model().identity().has_value() &&
        mainWindow->session().model().IsCurrent());
    mainWindow->restorePedalAction->setEnabled(connected);
}

// All three signals rerun the same update. The form is the connections' context, so they end when
// the form is destroyed.
void FollowModelForUserFiles(MainWindow& form) {
    PedalModel& model = form.session().model();
    QObject::connect(&model, &PedalModel::valueChanged, &form, [] { UpdateUserFileCommands(); });
    QObject::connect(&model, &PedalModel::identityChanged, &form, [] { UpdateUserFileCommands(); });
    QObject::connect(&model, &PedalModel::currentChanged, &form, [] { UpdateUserFileCommands(); });
}

// Saves whatever the model holds in every slot, then asks an open settings window to refresh its
// preset list.
void MainWindow::onSavePresetTriggered() {
    PresetValues values{};
    for (std::size_t slot = 0; slot < values.size(); ++slot)
        values[slot] = session_.model().Value(static_cast<int>(slot));
    SavePresetWithDialog(PresetText(values));
    if (settingsWindow) settingsWindow->RefreshPresetList();
}

// A cancelled dialog prints an empty line, as a failed load does.
void MainWindow::onLoadPresetTriggered() {
    const auto path = AskForPresetToOpen();
    if (!path) {
        ConsolePrint(QString());
        return;
    }
    LoadPresetFile(*path);
}

void MainWindow::onLoadImpulseResponseTriggered() {
    platform::FileDialogOptions options;
    options.filter = QStringLiteral("Wave Files (*.wav)|*.wav");
    const auto path = platform::dialogs().OpenFileName(options);
    if (!path) return;

    const IrAlgorithm* algorithm = FindIrAlgorithm(SelectedAlgorithmName);
    const auto reading = ReadImpulseResponseFile(*path, algorithm);
    // The file is read before the selected algorithm's name is checked. A failed reading or an
    // empty name ends the command here with no message of its own.
    if (!reading || SelectedAlgorithmName.isEmpty()) return;

    // The first resource line of the selected algorithm is the image that the impulse response is
    // spliced into.
    LoadResourceLines(ResourceNameFor(SelectedAlgorithmName));
    const auto image = SpliceImpulseResponse(ResourceLines.value(0), algorithm, reading->irText);
    if (!image) {
        platform::ShowMessage(
            QStringLiteral("The image of \"%1\" is too short to hold an impulse response.")
                .arg(SelectedAlgorithmName));
        return;
    }
    // IrImageText changes only on a successful splice, so a failed one leaves the previous image
    // in place.
    IrImageText = *image;
    ConsolePrint(IrImageText);
    platform::ShowMessage(IrSummary(*reading));
}
