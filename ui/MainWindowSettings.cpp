// The main window's handlers that belong to the settings window: the click in
// the algorithm list and the hidden "Enable All Parameters" item.
#include "device/Connection.h"
#include "library/Catalogue.h"
#include "platform/Console.h"
#include "session/PedalSession.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"

void MainWindow::onAlgorithmActivated() {
    const int index = SelectedAlgorithmRow();
    ConsolePrint(QStringLiteral("efx index :") + QString::number(index));
    // A click that left nothing selected (Ctrl+click on the selected item)
    // selects no algorithm; its empty name then finds no image.
    SelectedAlgorithmName = index >= 0 ? algorithmList->item(index)->text() : QString();
    ConsolePrint(QStringLiteral("selected effect name: ") + SelectedAlgorithmName);
    if (!SelectedAlgorithmName.isEmpty()) algorithmInfoButton->setEnabled(true);
    settingsWindow->ShowForSelectedAlgorithm();
    settingsWindow->SetSettingsEnabled(session_.TakesSettings());
}

void MainWindow::onEnableAllParametersTriggered() {
    AllParametersEnabled = !AllParametersEnabled;
    enableAllParametersAction->setChecked(AllParametersEnabled);
    for (QWidget* dial : std::initializer_list<QWidget*>{
             settingsWindow->dryDial, settingsWindow->subMixDial, settingsWindow->octaveDownDial,
             settingsWindow->twoOctavesDownDial})
        dial->setEnabled(AllParametersEnabled);
}
