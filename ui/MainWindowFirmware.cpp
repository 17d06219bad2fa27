// The main window's Firmware Upgrade menu and its hidden mode check box, and
// the locks the main window keeps while an upgrade runs.
#include <QPointer>
#include <vector>

#include "device/Communication.h"
#include "device/PedalLink.h"
#include "session/PedalSession.h"
#include "ui/FirmwareUpgradeWindow.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowConnection.h"

void MainWindow::onUpgradeModeTriggered() {
    // Qt has already toggled the check mark of a checkable item by the time
    // this runs, so the flag, not the mark, says what the state was: both
    // change together, whichever way the click arrived.
    const bool on = !FirmwareUpgradeMode;
    upgradeModeAction->setChecked(on);
    FirmwareUpgradeMode = on;
    ShowWhetherSettingsGoOut();
}

void MainWindow::onUpgradeModeCheckChanged() {
    FirmwareUpgradeMode = upgradeModeCheck->isChecked();
    // Keeps the menu's check mark telling the truth about the flag.
    upgradeModeAction->setChecked(FirmwareUpgradeMode);
    ShowWhetherSettingsGoOut();
}

void MainWindow::onStartUpgradeTriggered() {
    if (!firmwareUpgradeWindow) return;
    // Not modal: the main window stays usable.
    firmwareUpgradeWindow->show();
    firmwareUpgradeWindow->raise();
    firmwareUpgradeWindow->activateWindow();
}

void MainWindow::onFirmwareUpgradeRunningChanged(bool running) {
    // Scan, Connect or Disconnect in the middle of an upgrade would take the
    // link away from it, and switching Upgrade Mode would change how the
    // pedal's answers are read.
    static std::vector<std::pair<QPointer<QAction>, bool>> saved;
    if (running) {
        saved.clear();
        for (QAction* action : {scanAction, connectAction, disconnectAction, upgradeModeAction}) {
            saved.emplace_back(action, action->isEnabled());
            action->setEnabled(false);
        }
        return;
    }
    for (const auto& [action, enabled] : saved)
        if (action) action->setEnabled(enabled);
    saved.clear();
    // The pedal went away meanwhile: the menus follow the link, not what
    // they were before.
    if (!session_.link().IsOpen()) {
        scanAction->setEnabled(true);
        connectAction->setEnabled(true);
        disconnectAction->setEnabled(false);
    }
}
