#pragma once
// The main window: device label, the buttons that talk to the pedal, the
// algorithm list and the menus. Handlers whose behaviour belongs to another
// module call into that module.

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace platform {
struct HttpResponse;
}

#include "ui/DialogQuestions.h"

class EditActions;
class PedalSession;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(PedalSession& session, QWidget* parent = nullptr);
    PedalSession& session() const { return session_; }
    // Undo and Redo of the session's edit history.
    EditActions& editActions() const { return *editActions_; }
    ~MainWindow() override;

    // Controls, by the names the rest of the editor uses.
    QLabel* deviceLabel;
    QPushButton* uploadButton;
    QPushButton* requestButton;
    QLabel* statusLabel;
    QPushButton* saveParametersButton;
    QPushButton* assignButton;
    QPushButton* setFootswitchModeButton;
    QPushButton* setTuningButton;
    QPushButton* algorithmInfoButton;
    QPushButton* openEffectButton;
    QLabel* firmwareVersionLabel;
    QListWidget* algorithmList;
    QCheckBox* upgradeModeCheck;
    QTimer* uploadWatchdog;
    QTimer* updateCheckTimer;

    // The menus in two rows: File to Settings, then Firmware Upgrade to Help.
    // (menuBar() is not used: it would make a third bar.)
    QMenuBar* mainMenuBar;
    QMenuBar* secondMenuBar;
    QMenu* fileMenu;
    QAction* loadPresetAction;
    QAction* savePresetAction;
    QAction* loadImpulseResponseAction;
    QAction* backUpPedalAction;
    QAction* restorePedalAction;
    QAction* quitAction;
    QMenu* editMenu;
    QMenu* viewMenu;
    QAction* consoleAction;
    QMenu* connectionMenu;
    QAction* scanAction;
    QAction* connectAction;
    QAction* disconnectAction;
    QMenu* settingsMenu;
    QMenu* lookMenu;
    QMenu* midiMenu;
    QMenu* midiChannelMenu;
    QAction* enableAllParametersAction;
    QAction* noteCutAction;
    QMenu* firmwareUpgradeMenu;
    QAction* upgradeModeAction;
    QAction* startUpgradeAction;
    QMenu* infoMenu;
    QAction* supportAction;
    QAction* appVersionAction;
    QAction* newAppVersionAction;
    QAction* serialNumberAction;
    QMenu* helpMenu;
    QAction* manualAction;
    QAction* aboutAction;
    QAction* aboutQtAction;

    // Sizes the window so that the client area under the menu bar keeps its
    // fixed size (again after a new look).
    void FitClientArea();
    // Start-up sequence; runs once, before any other window exists.
    void setUp();
    // Returns true when the key was consumed (key is then 0).
    bool handleKeyDown(quint16& key, Qt::KeyboardModifiers shift);
    void onInfoMenuAboutToShow();
    void onSupportTriggered();
    // Any item of the look menu / of the MIDI channel menu.
    void onLookTriggered(QAction* item);
    void onMidiChannelTriggered(QAction* item);
    // The update check: the timer's tick (starts the request and returns),
    // what is done with the answer when it comes, and the answer of the
    // version page (false when it was not an answer with status 200).
    void checkForNewerVersion();
    void VersionPageAnswered(const platform::HttpResponse& response);
    bool WebRequestCompleted(const platform::HttpResponse& response);

    // Handlers whose behaviour lives in other modules.
    void onScanTriggered();
    void onConnectTriggered();
    void onDisconnectTriggered();
    void onRequestClicked();
    void onUploadClicked();
    void onUploadWatchdogTimeout();
    void onSaveParametersClicked();
    void onAssignClicked();
    void onSetFootswitchModeClicked();
    void onSetTuningClicked();
    void onAlgorithmInfoClicked();
    void onOpenEffectClicked();
    void onAlgorithmActivated();
    void onAlgorithmListKey(QKeyEvent* event, bool& handled);
    void onLoadPresetTriggered();
    void onSavePresetTriggered();
    void onLoadImpulseResponseTriggered();
    void onBackUpPedalTriggered();
    void onRestorePedalTriggered();
    void onEnableAllParametersTriggered();
    void onNoteCutTriggered();
    void onUpgradeModeTriggered();
    void onUpgradeModeCheckChanged();
    void onStartUpgradeTriggered();
    // While a firmware upgrade runs, the Connection menu and Upgrade Mode are
    // locked; afterwards they are as they were.
    void onFirmwareUpgradeRunningChanged(bool running);
    // Closes the editor even in the middle of a firmware upgrade (a termination
    // signal); the close box waits for the upgrade to end.
    void CloseWhateverRuns();
    // File > Quit: closes the editor as the close box does; while a firmware
    // upgrade runs it is refused, and says why.
    void onQuitTriggered();
    // Help: the manual (F1) and the About box.
    void onManualTriggered();
    void onAboutTriggered();
    // Another start of the editor asked for this one: shown, restored from
    // the task bar and raised.
    void BringToFront();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    PedalSession& session_;
    DialogQuestions questions_;
    EditActions* editActions_;
    void BuildControls();
    void BuildMenus();
    void ConnectHandlers();

    bool closeWhateverRuns_ = false;
};

extern MainWindow* mainWindow;
// The editor's own version ("1.3").
extern QString CurrentVersion;
