#include "ui/MainWindowConnection.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "device/Communication.h"
#include "device/Connection.h"
#include "device/DriverCalls.h"
#include "device/PedalLink.h"
#include "effects/PedalModel.h"
#include "firmware/Bootloader.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "session/PedalSession.h"
#include "session/ReadBack.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"
#include "ui/UserFileHandlers.h"

void ScanDevices() {
    mainWindow->deviceLabel->setText(QStringLiteral("Device Name"));
    GetFTDeviceCount();
    ConsolePrint(QStringLiteral("FT device count: ") + QString::number(DeviceCount));
    if (DeviceCount == 0) {
        platform::ShowMessage(QStringLiteral("No device found"));
        mainWindow->deviceLabel->setText(QStringLiteral("No device found"));
        return;
    }
    for (std::uint32_t i = 0; i < DeviceCount; ++i) {
        GetFTDeviceSerialNo(i);
        const QString serial = QString::fromLocal8Bit(DeviceListText);
        ConsolePrint(QStringLiteral("FT_Device_String: ") + serial);
        DeviceSerialNumber = serial;

        GetFTDeviceDescription(i);
        // The bridge's own description, not the product name the start-up
        // listing shows for the pedal's bridge.
        const QString description = QString::fromLocal8Bit(DeviceListText);
        mainWindow->deviceLabel->setText(description);
        DeviceDescription = description;
        platform::ShowMessage(description + QStringLiteral(" found, click Connect"));
    }
}

namespace {

// The connection found the pedal's bootloader where its effect should be:
// nothing that sends to it stays enabled.
void ShowPedalInBootloader() {
    mainWindow->session().link().SetInBootloader(true);
    mainWindow->requestButton->setEnabled(false);
    mainWindow->uploadButton->setEnabled(false);
    for (QPushButton* b : {mainWindow->assignButton, mainWindow->saveParametersButton,
                           mainWindow->setFootswitchModeButton, mainWindow->setTuningButton})
        b->setEnabled(false);
    ShowWhetherSettingsGoOut();
}

}  // namespace

bool ConnectDevice() {
    ConsolePrint(QStringLiteral("serial number: ") + DeviceSerialNumber);
    PedalSession& session = mainWindow->session();
    PedalLink& link = session.link();
    const bool opened = link.Open(DeviceSerialNumber) == ftd::FT_OK;
    // What the pedal runs is found again by this connection: its sync byte,
    // or none in normal mode.
    link.SetInBootloader(false);
    session.SetRunsAlgorithmNotCarried(false);
    if (opened) {
        session.SetConnecting(true);
        mainWindow->deviceLabel->setText(mainWindow->deviceLabel->text() +
                                         QStringLiteral(" connected"));
        ConsolePrint(QStringLiteral("FT_HANDLE: 0x") +
                     Hex8(static_cast<std::uint32_t>(link.Handle())));
        ConsoleAppend(QStringLiteral("baud rate = ") + QString::number(BaudRate));
        mainWindow->uploadButton->setEnabled(true);
        mainWindow->requestButton->setEnabled(true);
        mainWindow->openEffectButton->setEnabled(true);
        mainWindow->upgradeModeCheck->setEnabled(false);
        mainWindow->scanAction->setEnabled(false);
        mainWindow->connectAction->setEnabled(false);
        mainWindow->disconnectAction->setEnabled(true);
    }

    if (FirmwareUpgradeMode) {
        // A bootloader an upgrade left in the middle of a command is brought
        // back in step byte by byte, which can take seconds: the window says
        // why nothing seems to happen, then shows what it showed before.
        const QString statusBefore = mainWindow->statusLabel->text();
        const QString resyncing = QStringLiteral("Finding the bootloader\u2026");
        if (opened && BootloaderMidCommand) mainWindow->statusLabel->setText(resyncing);
        // Without an open device there is no bootloader to reach; the user
        // has seen why the open failed.
        const BootloaderSync sync = opened ? SynchroniseWithBootloader(link) : BootloaderSync{};
        if (mainWindow->statusLabel->text() == resyncing)
            mainWindow->statusLabel->setText(statusBefore);
        // The editor is closing: nobody is there to read the verdict.
        if (PedalWaitsCancelled()) return opened && link.IsOpen();
        ConsoleAppend(QStringLiteral("received Byte: ") + sync.received);
        if (sync.ready && link.IsOpen()) {
            link.SetInBootloader(true);
            platform::ShowMessage(
                QStringLiteral("Connection to bootloader succeeded, ready for firmware upgrade"));
            mainWindow->startUpgradeAction->setEnabled(true);
            mainWindow->requestButton->setEnabled(false);
            mainWindow->uploadButton->setEnabled(false);
        } else {
            // Whatever answered the sync byte, the pedal's effect never does:
            // the pedal is in its bootloader, which would take the bytes of a
            // live write, a Request or an upload as commands (an upload's could
            // erase the flash), with Upgrade Mode ticked or not.
            if (!sync.received.isEmpty() && link.IsOpen()) {
                link.SetInBootloader(true);
                mainWindow->requestButton->setEnabled(false);
                mainWindow->uploadButton->setEnabled(false);
            }
            platform::ShowMessage(QStringLiteral("Connection to bootloader failed"));
        }
    } else if (opened && session.LastSeenInBootloader()) {
        // The pedal was last seen in its bootloader, and nothing since showed
        // it running its effect (a Disconnect does not take it out; an unplug
        // of the USB side need not either). The bootloader answers the sync
        // byte (or a second one, when it is synchronised already); the
        // effect never does.
        const QString statusBefore = mainWindow->statusLabel->text();
        const QString checking =
            QStringLiteral("Checking whether the pedal is still in its bootloader\u2026");
        mainWindow->statusLabel->setText(checking);
        const BootloaderSync sync = SynchroniseWithBootloader(link);
        if (mainWindow->statusLabel->text() == checking)
            mainWindow->statusLabel->setText(statusBefore);
        if (PedalWaitsCancelled()) return opened && link.IsOpen();
        if (!sync.received.isEmpty() && link.IsOpen()) {
            ConsoleAppend(QStringLiteral("received Byte: ") + sync.received);
            ShowPedalInBootloader();
            platform::ShowMessage(PedalSession::StillInBootloaderText());
        } else if (link.IsOpen()) {
            ConsolePrint(
                QStringLiteral("the pedal's bootloader did not answer: the pedal runs "
                               "its firmware"));
            session.SetLastSeenInBootloader(false);
        }
    }
    // A Disconnect during the handshake closed the device again; the caller
    // must not mark the link connected.
    return opened && link.IsOpen();
}

void ShowDisconnected() {
    MainWindow& w = *mainWindow;
    // Only the word goes; the space before it stays, as the label always did.
    w.deviceLabel->setText(
        w.deviceLabel->text().remove(QStringLiteral("connected"), Qt::CaseSensitive));
    w.scanAction->setEnabled(true);
    w.connectAction->setEnabled(true);
    w.disconnectAction->setEnabled(false);
    TurnPedalButtonsOff(w);
    // The session has forgotten the connection (and whether the pedal was in
    // its bootloader, which the next Connect looks for).
    ShowWhetherSettingsGoOut();
}

void TurnPedalButtonsOff(MainWindow& w) {
    for (QPushButton* b : {w.uploadButton, w.openEffectButton, w.requestButton, w.assignButton,
                           w.saveParametersButton, w.setFootswitchModeButton, w.setTuningButton})
        b->setEnabled(false);
}

void DisconnectDevice() {
    // The link says so by its closed() signal, which shows the window
    // disconnected.
    mainWindow->session().link().Close();
}

void FollowLink(MainWindow& form) {
    PedalLink& link = form.session().link();
    QObject::connect(&link, &PedalLink::closed, &form, [](const QString& reason) {
        platform::Guard([&] {
            ShowDisconnected();
            if (!reason.isEmpty()) platform::ShowMessage(reason);
        });
    });
    // A failed driver call is shown at once, before its operation goes on.
    QObject::connect(&link, &PedalLink::failed, &form, [](const QString& text) {
        platform::Guard([&] { platform::ShowMessage(text); });
    });
    // A refusal because another exchange waits says so only while it waits:
    // once that exchange ends, whichever way, the status shows again what it
    // showed before.
    struct WaitRefusal {
        QString shown;
        QString before;
    };
    auto refusal = std::make_shared<WaitRefusal>();
    QObject::connect(&link, &PedalLink::refused, &form, [&form, refusal](const QString& text) {
        if (form.session().link().IsBusy()) {
            if (form.statusLabel->text() != refusal->shown)
                refusal->before = form.statusLabel->text();
            refusal->shown = text;
        }
        form.statusLabel->setText(text);
    });
    QObject::connect(&link, &PedalLink::busyChanged, &form, [&form, refusal](bool busy) {
        if (busy || refusal->shown.isEmpty()) return;
        if (form.statusLabel->text() == refusal->shown) form.statusLabel->setText(refusal->before);
        refusal->shown.clear();
    });
}

void MainWindow::onScanTriggered() {
    ScanDevices();
}

void MainWindow::onConnectTriggered() {
    const bool connected = ConnectDevice();
    if (!connected) {
        session_.SetConnecting(false);
        return;
    }
    session_.SetConnected(true);
    ShowWhetherSettingsGoOut();
}

void ShowWhetherSettingsGoOut() {
    // A window not built yet takes the state when it is first shown.
    if (SettingsWindow* settings = settingsWindow.built())
        settings->SetSettingsEnabled(mainWindow->session().TakesSettings());
    mainWindow->session().Refresh();
    UpdateUserFileCommands();
}

void MainWindow::onDisconnectTriggered() {
    DisconnectDevice();
}

ExchangeResult ReadSettingsBack() {
    const ScopedFlag readBack(ReadBackActive);
    PedalSession& session = mainWindow->session();
    QStringList notices;
    const ExchangeResult result = session.Request(notices);
    if (result.whole())
        mainWindow->firmwareVersionLabel->setText(QStringLiteral("Firmware Version: ") +
                                                  FirmwareVersion);
    for (const QString& notice : notices) platform::ShowMessage(notice);
    if (session.link().InBootloader()) ShowPedalInBootloader();
    // The algorithm the pedal runs decides whether the window takes settings.
    ShowWhetherSettingsGoOut();
    return result;
}

void MainWindow::onRequestClicked() {
    const ExchangeResult result = ReadSettingsBack();
    // Refused (another exchange waits), closed or cancelled: the user knows
    // already, or nobody is left to tell.
    if (!result.whole()) {
        if (!result.problem.isEmpty()) platform::ShowMessage(result.problem);
        return;
    }
    if (!session_.link().IsOpen()) return;
    if (session_.RunsAlgorithmNotCarried()) {
        // What it holds is shown; nothing that would send a setting is enabled.
        statusLabel->setText(QStringLiteral("The pedal runs algorithm %1").arg(AlgorithmVersion));
        platform::ShowMessage(
            QStringLiteral("The pedal runs algorithm %1, which this editor does not carry: its "
                           "settings are shown as the pedal reports them, and none are sent to "
                           "it. Upload an algorithm from the list to edit its settings.")
                .arg(AlgorithmVersion));
        return;
    }
    for (QPushButton* b :
         {assignButton, saveParametersButton, setFootswitchModeButton, setTuningButton})
        b->setEnabled(true);
}
