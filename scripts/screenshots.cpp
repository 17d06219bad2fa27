// Renders every window of the editor in every look to PNG files, for visual
// review: quendle-screenshots OUTPUT_FOLDER
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

#include "app/EditorApp.h"
#include "device/FtDriver.h"
#include "library/PresetFile.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "session/PedalSession.h"
#include "sim/VirtualPedalDriver.h"
#include "ui/AlgorithmInfoWindow.h"
#include "ui/ConsoleWindow.h"
#include "ui/FirmwareUpgradeWindow.h"
#include "ui/MainWindow.h"
#include "ui/NoteCutWindow.h"
#include "ui/QuendleDial.h"
#include "ui/QuendleSwitch.h"
#include "ui/SettingsWindow.h"

namespace {

void Settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

void Save(QWidget* window, const QString& folder, const QString& look, const QString& name) {
    window->show();
    window->raise();
    // Active, so that the control with the keyboard focus shows it.
    window->activateWindow();
    Settle();
    const QString path = QDir(folder).filePath(look + QLatin1Char('-') + name + ".png");
    if (!window->grab().save(path)) qWarning("could not write %s", qPrintable(path));
}

// What the screen shows around a window, popups and dialogs on top included
// (needs a real X server; under the offscreen platform it stays blank).
void SaveScreen(const QRect& area, const QString& folder, const QString& look,
                const QString& name) {
    Settle();
    const QString path = QDir(folder).filePath(look + QLatin1Char('-') + name + ".png");
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).save(path))
        qWarning("could not write %s", qPrintable(path));
}

// The main window with its Settings menu and the Look submenu open.
void SaveOpenMenu(const QString& folder, const QString& look) {
    mainWindow->show();
    mainWindow->move(40, 40);
    mainWindow->raise();
    mainWindow->activateWindow();
    Settle();
    QMenuBar* bar = mainWindow->mainMenuBar;
    bar->setActiveAction(mainWindow->settingsMenu->menuAction());
    Settle();
    mainWindow->settingsMenu->setActiveAction(mainWindow->lookMenu->menuAction());
    mainWindow->lookMenu->popup(mainWindow->settingsMenu->mapToGlobal(
        mainWindow->settingsMenu->actionGeometry(mainWindow->lookMenu->menuAction()).topRight()));
    Settle();
    const QRect frame = mainWindow->frameGeometry();
    SaveScreen(QRect(frame.topLeft(), QSize(frame.width() + 160, frame.height() + 60)), folder,
               look, QStringLiteral("menu"));
    mainWindow->lookMenu->hide();
    mainWindow->settingsMenu->hide();
    bar->setActiveAction(nullptr);
    Settle();
}

// The settings window with one of its assignment lists open.
void SaveOpenList(const QString& folder, const QString& look) {
    settingsWindow->show();
    settingsWindow->move(40, 40);
    settingsWindow->raise();
    settingsWindow->activateWindow();
    Settle();
    settingsWindow->controlIAssignmentList->showPopup();
    const QRect frame = settingsWindow->frameGeometry();
    SaveScreen(QRect(frame.topLeft(), QSize(frame.width() + 120, frame.height() + 40)), folder,
               look, QStringLiteral("settings-list"));
    settingsWindow->controlIAssignmentList->hidePopup();
    Settle();
}

// A message box and a Yes/No question as the editor shows them.
void SaveMessageBoxes(const QString& folder, const QString& look) {
    const struct {
        QMessageBox::Icon icon;
        QString text;
        QMessageBox::StandardButtons buttons;
        const char* name;
    } boxes[] = {
        {QMessageBox::NoIcon,
         QStringLiteral("This parameter is currently assigned and cannot be controlled from here"),
         QMessageBox::Ok, "message"},
        {QMessageBox::Question, QStringLiteral("Upload the selected algorithm?"),
         QMessageBox::Yes | QMessageBox::No, "question"},
    };
    for (const auto& b : boxes) {
        QMessageBox box(b.icon, QApplication::applicationDisplayName(), b.text, b.buttons,
                        mainWindow);
        box.show();
        Settle();
        box.grab().save(QDir(folder).filePath(look + QLatin1Char('-') + b.name + ".png"));
        box.hide();
    }
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString folder =
        argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("screenshots");
    QDir().mkpath(folder);

    QTemporaryDir documents;
    platform::SetDocumentsFolder(documents.path());
    platform::InstallRecordingDialogs();
    platform::InstallCountingClock();
    auto driver = std::make_unique<sim::VirtualPedalDriver>();
    driver->AddDevice("QMK3SIM1");
    ftd::InstallDriver(std::move(driver));

    // A few presets for the settings window's list, one with a long name.
    const QDir presets(documents.path() + QStringLiteral("/VORKEL/Quendle MK3/Preset"));
    QDir().mkpath(presets.path());
    for (const char* preset : {"Warm bass", "Synth lead with the filter wide open and fast", "Dub",
                               "Preset 1", "Preset 2"}) {
        QFile file(presets.filePath(QLatin1String(preset) + QStringLiteral(".txt")));
        if (file.open(QIODevice::WriteOnly)) file.write(PresetFileBytes(PresetText({})));
    }

    PedalSession session;
    CreateWindows(session, true);
    settingsWindow->presetList->setCurrentRow(1);
    // Some life in the windows: a listed pedal, a chosen algorithm, a log.
    if (mainWindow->algorithmList->count() > 0) {
        mainWindow->algorithmList->setCurrentRow(0);
        mainWindow->onAlgorithmActivated();
        mainWindow->onAlgorithmInfoClicked();
    }
    settingsWindow->SetSettingsEnabled(true);
    for (int i = 0; i < 12; ++i)
        ConsolePrint(
            QStringLiteral("%1:    %2").arg(i).arg(i * 7 % 256, 2, 16, QLatin1Char('0')).toUpper());

    const struct {
        QWidget* window;
        const char* name;
    } windows[] = {
        {mainWindow, "main"},         {consoleWindow, "console"},
        {settingsWindow, "settings"}, {firmwareUpgradeWindow, "firmware"},
        {noteCutWindow, "notecut"},   {algorithmInfoWindow, "fxinfo"},
    };
    for (int look = 0; look <= 7; ++look) {
        const auto sheet = platform::FindResource(QStringLiteral("STYLE_%1").arg(look));
        if (!sheet) continue;
        app.setStyleSheet(QString::fromUtf8(*sheet));
        for (const auto& w : windows)
            Save(w.window, folder, QStringLiteral("look%1").arg(look), QLatin1String(w.name));
    }
    app.setStyleSheet(QString());
    for (const auto& w : windows)
        Save(w.window, folder, QStringLiteral("plain"), QLatin1String(w.name));

    // Connected to the virtual pedal and after a Request: the firmware
    // version shown, the buttons enabled, the dials at the pedal's values
    // and then at a spread of angles.
    mainWindow->onConnectTriggered();
    mainWindow->onRequestClicked();
    const int angles[] = {-135, 170, 90, 45, 0, -45, 120};
    QuendleDial* dials[] = {settingsWindow->dryDial,     settingsWindow->octaveDownDial,
                            settingsWindow->subMixDial,  settingsWindow->twoOctavesDownDial,
                            settingsWindow->lowPassDial, settingsWindow->highPassDial,
                            settingsWindow->rangeDial};
    for (std::size_t i = 0; i < std::size(dials); ++i) dials[i]->setAngle(angles[i]);
    settingsWindow->inputLevelDial->setAngle(100);
    settingsWindow->waveClipDial->setAngle(-45);
    settingsWindow->firstHarmonicDial->setAngle(30);
    settingsWindow->waveSwitch->setChecked(true);
    settingsWindow->harmonicPitchList->setCurrentIndex(12);
    // The knobs' figures come from the parameters: give them the values the
    // angles stand for, and put Wave Clip on CTRL II to show a locked knob.
    PedalModel& model = mainWindow->session().model();
    model.SetValue(SlotDry, DialAngleToValue(settingsWindow->dryDial->angle()), false);
    model.SetValue(SlotMinus1Oct, DialAngleToValue(settingsWindow->octaveDownDial->angle()), false);
    model.SetValue(SlotSubMix, DialAngleToValue(settingsWindow->subMixDial->angle()), false);
    model.SetValue(SlotMinus2Oct, DialAngleToValue(settingsWindow->twoOctavesDownDial->angle()), false);
    model.SetValue(SlotLowPass, 14, false);
    model.SetValue(SlotHighPass, 3, false);
    model.SetValue(SlotRange, 22, false);
    settingsWindow->lowPassDial->setAngle(ValueToDialAngle(14, 24));
    settingsWindow->highPassDial->setAngle(ValueToDialAngle(3, 16));
    settingsWindow->rangeDial->setAngle(ValueToDialAngle(22, 22));
    model.SetValue(Slot1stHarmonic, DialAngleToValue(30), false);
    model.SetValue(SlotInputLevel, DialAngleToValue(100), false);
    settingsWindow->controlIIAssignmentList->setCurrentIndex(3);
    paramWaveClip->is_assigned = true;
    settingsWindow->ShowKnobText();
    // Focus moved as the Tab key moves it, so that the looks show their focus marks.
    settingsWindow->inputLevelDial->setFocus(Qt::TabFocusReason);
    mainWindow->requestButton->setFocus(Qt::TabFocusReason);
    noteCutWindow->noteA2Check->setChecked(true);
    noteCutWindow->noteB2Check->setChecked(true);
    noteCutWindow->noteB2Check->setFocus(Qt::TabFocusReason);
    // The firmware window as it looks while an upgrade writes its last block:
    // the warning shown, the controls locked, the longest step on the bar.
    firmwareUpgradeWindow->doNotUnplugLabel->show();
    firmwareUpgradeWindow->upgradeButton->setEnabled(false);
    firmwareUpgradeWindow->firmwareImageList->setEnabled(false);
    firmwareUpgradeWindow->carefulPacingCheck->setEnabled(false);
    firmwareUpgradeWindow->upgradeProgress->setRange(0, 210);
    firmwareUpgradeWindow->upgradeProgress->setValue(209);
    firmwareUpgradeWindow->upgradeProgress->setFormat(
        QStringLiteral("Writing block 209 of 210 \u2014 99%"));
    for (int look = 0; look <= 8; ++look) {
        // Look 8 does not exist: the toolkit's own look.
        const auto sheet = platform::FindResource(QStringLiteral("STYLE_%1").arg(look));
        const QString name = sheet ? QStringLiteral("look%1").arg(look) : QStringLiteral("plain");
        app.setStyleSheet(sheet ? QString::fromUtf8(*sheet) : QString());
        Save(mainWindow, folder, name, QStringLiteral("main-connected"));
        Save(settingsWindow, folder, name, QStringLiteral("settings-connected"));
        Save(noteCutWindow, folder, name, QStringLiteral("notecut-focus"));
        Save(firmwareUpgradeWindow, folder, name, QStringLiteral("firmware-running"));
        SaveOpenMenu(folder, name);
        SaveOpenList(folder, name);
        SaveMessageBoxes(folder, name);
    }
    // Texts that do not fit: another bridge's long name, and the pedal's
    // upload answer with its line break.
    mainWindow->deviceLabel->setText(QStringLiteral("USB <-> Serial Converter connected"));
    mainWindow->statusLabel->setText(QStringLiteral("Upload complete\r\n"));
    Save(mainWindow, folder, QStringLiteral("plain"), QStringLiteral("main-long"));
    // A Connect that brings a bootloader back in step, and a message the
    // link refused (the whole text is in the tooltip).
    mainWindow->statusLabel->setText(QStringLiteral("Finding the bootloader\u2026"));
    Save(mainWindow, folder, QStringLiteral("plain"), QStringLiteral("main-finding-bootloader"));
    mainWindow->statusLabel->setText(QStringLiteral(
        "The pedal still waits for the algorithm an upload announced and would take any message "
        "as part of it; nothing was sent. Switch the pedal off and on, then use Disconnect and "
        "Connect."));
    Save(mainWindow, folder, QStringLiteral("plain"), QStringLiteral("main-refused"));
    DestroyWindows();
    return 0;
}
