#include "ui/MainWindow.h"

#include "session/PedalSession.h"
#include "ui/EditActions.h"

#include "ui/MainWindowConnection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QStyle>
#include <QVBoxLayout>

#include "app/AppVersion.h"
#include "device/Communication.h"
#include "device/DriverCalls.h"
#include "library/Catalogue.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Network.h"
#include "ui/ConsoleWindow.h"
#include "ui/DeviceListing.h"
#include "ui/FirmwareUpgradeWindow.h"
#include "ui/HelpWindows.h"
#include "ui/Fonts.h"
#include "ui/LookSettings.h"
#include "ui/UpdateCheck.h"
#include "ui/UserFileHandlers.h"
#include "ui/WrapButton.h"

using platform::Guarded;

MainWindow* mainWindow = nullptr;
QString CurrentVersion;

namespace {

constexpr int kClientWidth = 354;
constexpr int kClientHeight = 244;

// Why neither the close box nor Quit ends the editor during an upgrade.
const QString kUpgradeRunning =
    QStringLiteral("Firmware upgrade running: the editor can be closed once it has ended");

// The device and status labels: one line; a text too long for it is cut
// short with an ellipsis (a description keeps " connected" at its end), and
// the whole text is in the tooltip. text() stays the whole text, which the
// connection code reads back.
class DeviceLabel : public QLabel {
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent*) override {
        const QString whole = text();
        const QFontMetrics fm(font());
        const QRect room = contentsRect();
        QString shown = whole;
        if (fm.horizontalAdvance(whole) > room.width()) {
            const QString suffix = QStringLiteral(" connected");
            const bool keep = whole.endsWith(suffix);
            const QString head = keep ? whole.chopped(suffix.size()) : whole;
            const int tail = keep ? fm.horizontalAdvance(suffix) : 0;
            shown = fm.elidedText(head, Qt::ElideRight, room.width() - tail) +
                    (keep ? suffix : QString());
        }
        const QString tip = shown == whole ? QString() : whole;
        if (toolTip() != tip) setToolTip(tip);
        QPainter p(this);
        style()->drawItemText(&p, room, alignment(), palette(), isEnabled(), shown,
                              foregroundRole());
    }
};

QFont MainFont() {
    return platform::InstalledFont(platform::SansFamilies(), 11);
}

}  // namespace

MainWindow::MainWindow(PedalSession& session, QWidget* parent)
    : QMainWindow(parent), session_(session), editActions_(new EditActions(session.history(), this)) {
    setObjectName(QStringLiteral("mainWindow"));
    setWindowTitle(QStringLiteral("Quendle Editor"));
    // A single fixed border with the system menu and the minimise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    BuildMenus();
    BuildControls();
    ConnectHandlers();
    // The size is fixed at the end of the start-up sequence, in the look it
    // applies (measuring the menu bar now would style it twice).
    qApp->installEventFilter(this);
}

MainWindow::~MainWindow() {
    qApp->removeEventFilter(this);
    if (mainWindow == this) mainWindow = nullptr;
}

void MainWindow::FitClientArea() {
    // The client area below the menu bar is fixed; the window cannot be
    // resized. A look can change the bar's height, so this runs again then.
    setFixedSize(kClientWidth, kClientHeight + menuWidget()->sizeHint().height());
}

void MainWindow::BuildControls() {
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("clientArea"));
    setCentralWidget(client);

    auto label = [&](const char* name, const QString& text) {
        // The device and status lines are cut short with the whole text in
        // the tooltip; the others always fit.
        auto* l = QLatin1String(name) == QLatin1String("deviceLabel") ||
                          QLatin1String(name) == QLatin1String("statusLabel")
                      ? new DeviceLabel(text, client)
                      : new QLabel(text, client);
        l->setObjectName(QLatin1String(name));
        l->setFont(MainFont());
        // One line, clipped at the column's edge: a long device name or a
        // pedal answer ending in a line break must not push the buttons about.
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        l->setFixedHeight(QFontMetrics(MainFont()).height() + 2);
        l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return l;
    };
    auto button = [&](const char* name, const QString& text, bool wraps) {
        QPushButton* b = wraps ? new WrapButton(text, client) : new QPushButton(text, client);
        b->setObjectName(QLatin1String(name));
        b->setFont(MainFont());
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        return b;
    };

    deviceLabel = label("deviceLabel", QStringLiteral("No device found"));
    deviceLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    uploadButton = button("uploadButton", QStringLiteral("Upload Selected"), true);
    requestButton = button("requestButton", QStringLiteral("Request"), false);
    statusLabel = label("statusLabel", QStringLiteral("Status: "));
    saveParametersButton = button("saveParametersButton", QStringLiteral("Save Parameters"), true);
    assignButton = button("assignButton", QStringLiteral("Assign"), false);
    setFootswitchModeButton =
        button("setFootswitchModeButton", QStringLiteral("Set Footswitch Mode"), true);
    // Tahoma where it is installed; elsewhere the windows' own sans, whose
    // letters are about as wide (a narrow face would be one more font to load
    // at start for one caption that wraps anyway).
    setFootswitchModeButton->setFont(platform::InstalledFont(
        QStringList{QStringLiteral("Tahoma")} + platform::SansFamilies(), 10.5));
    setTuningButton = button("setTuningButton", QStringLiteral("Set Tuning"), false);
    algorithmInfoButton = button("algorithmInfoButton", QStringLiteral("?"), false);
    algorithmInfoButton->setCursor(Qt::WhatsThisCursor);
    algorithmInfoButton->setEnabled(false);
    algorithmInfoButton->setVisible(false);
    algorithmInfoButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    algorithmInfoButton->setFixedWidth(24);
    openEffectButton = button("openEffectButton", QStringLiteral("Open FX"), false);
    openEffectButton->setVisible(false);
    firmwareVersionLabel = label("firmwareVersionLabel", QStringLiteral("Firmware Version: "));
    upgradeModeCheck = new QCheckBox(QStringLiteral("Firmware Upgrade Mode"), client);
    upgradeModeCheck->setObjectName(QStringLiteral("upgradeModeCheck"));
    upgradeModeCheck->setVisible(false);

    algorithmList = new QListWidget(client);
    algorithmList->setObjectName(QStringLiteral("algorithmList"));
    algorithmList->setFont(MainFont());
    // Wide enough for an algorithm name such as "Quendle MK3 0008" in any look.
    algorithmList->setFixedWidth(std::max(
        128, QFontMetrics(MainFont()).horizontalAdvance(QStringLiteral("Quendle MK3 0008")) + 30));
    algorithmList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    algorithmList->setAccessibleName(QStringLiteral("Algorithms"));
    // Buttons with a sign for a caption say what they do.
    algorithmInfoButton->setAccessibleName(QStringLiteral("Algorithm information"));

    uploadWatchdog = new QTimer(this);
    uploadWatchdog->setObjectName(QStringLiteral("uploadWatchdog"));
    uploadWatchdog->setInterval(5000);
    updateCheckTimer = new QTimer(this);
    updateCheckTimer->setObjectName(QStringLiteral("updateCheckTimer"));
    updateCheckTimer->setInterval(1000);

    auto* column = new QGridLayout;
    column->setHorizontalSpacing(4);
    column->setVerticalSpacing(5);
    column->addWidget(deviceLabel, 0, 0, 1, 2);
    column->addWidget(uploadButton, 1, 0);
    column->addWidget(requestButton, 1, 1);
    column->addWidget(statusLabel, 2, 0, 1, 2);
    column->addWidget(saveParametersButton, 3, 0);
    column->addWidget(assignButton, 3, 1);
    column->addWidget(setFootswitchModeButton, 4, 0);
    auto* tuningRow = new QHBoxLayout;
    tuningRow->setSpacing(4);
    tuningRow->addWidget(setTuningButton);
    tuningRow->addWidget(algorithmInfoButton);
    column->addLayout(tuningRow, 4, 1);
    column->addWidget(firmwareVersionLabel, 5, 0, 1, 2);
    column->addWidget(openEffectButton, 6, 0);
    column->addWidget(upgradeModeCheck, 6, 1);
    for (int row : {1, 3, 4}) column->setRowStretch(row, 1);
    // The left buttons carry the long, wrapped captions.
    column->setColumnStretch(0, 11);
    column->setColumnStretch(1, 9);

    auto* outer = new QHBoxLayout(client);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(6);
    outer->addLayout(column, 1);
    outer->addWidget(algorithmList);
}

void MainWindow::BuildMenus() {
    // Eight menus take some 480 pixels, more than the window is wide: they
    // are shown in two rows, each a menu bar of its own, rather than behind
    // the bar's overflow button.
    auto* rows = new QWidget(this);
    rows->setObjectName(QStringLiteral("menuRows"));
    auto* rowLayout = new QVBoxLayout(rows);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(0);
    mainMenuBar = new QMenuBar(rows);
    mainMenuBar->setObjectName(QStringLiteral("mainMenuBar"));
    secondMenuBar = new QMenuBar(rows);
    secondMenuBar->setObjectName(QStringLiteral("secondMenuBar"));
    for (QMenuBar* bar : {mainMenuBar, secondMenuBar}) {
        // Both rows stay in the window, also where the desktop would take
        // one bar into a global menu.
        bar->setNativeMenuBar(false);
        rowLayout->addWidget(bar);
    }
    setMenuWidget(rows);
    QMenuBar* bar = mainMenuBar;
    auto menu = [&](QMenu* parentMenu, const char* name, const QString& title) {
        QMenu* m = parentMenu ? parentMenu->addMenu(title) : bar->addMenu(title);
        m->setObjectName(QLatin1String(name));
        m->menuAction()->setObjectName(QLatin1String(name) + QStringLiteral("Item"));
        return m;
    };
    auto item = [&](QMenu* m, const char* name, const QString& caption) {
        QAction* a = m->addAction(caption);
        a->setObjectName(QLatin1String(name));
        return a;
    };

    fileMenu = menu(nullptr, "fileMenu", QStringLiteral("&File"));
    loadPresetAction = item(fileMenu, "loadPresetAction", QStringLiteral("&Load Preset"));
    loadPresetAction->setEnabled(false);
    savePresetAction = item(fileMenu, "savePresetAction", QStringLiteral("&Save Preset"));
    savePresetAction->setEnabled(false);
    loadImpulseResponseAction =
        item(fileMenu, "loadImpulseResponseAction", QStringLiteral("Load &IR"));
    loadImpulseResponseAction->setEnabled(false);
    loadImpulseResponseAction->setVisible(false);
    fileMenu->addSeparator();
    backUpPedalAction = item(fileMenu, "backUpPedalAction", QStringLiteral("&Back Up Pedal..."));
    backUpPedalAction->setEnabled(false);
    restorePedalAction = item(fileMenu, "restorePedalAction", QStringLiteral("&Restore Pedal..."));
    restorePedalAction->setEnabled(false);
    fileMenu->addSeparator();
    quitAction = item(fileMenu, "quitAction", QStringLiteral("&Quit"));
    quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    // From any window of the editor, as F1.
    quitAction->setShortcutContext(Qt::ApplicationShortcut);
    quitAction->setMenuRole(QAction::QuitRole);

    // The same actions as in the settings window, so that their keys work in
    // either window.
    editMenu = menu(nullptr, "editMenu", QStringLiteral("&Edit"));
    editMenu->addAction(editActions_->undo());
    editMenu->addAction(editActions_->redo());

    // The look menu is filled at start (BuildLookAndMidiMenus); it is reached
    // from here and, as before, from Settings.
    viewMenu = menu(nullptr, "viewMenu", QStringLiteral("&View"));
    lookMenu = menu(viewMenu, "lookMenu", QStringLiteral("&Look"));
    consoleAction = item(viewMenu, "consoleAction", QStringLiteral("&Debug Console"));
    // Shown in the menu; the key itself is taken by handleKeyDown, as always.
    consoleAction->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P));
    consoleAction->setShortcutContext(Qt::WidgetShortcut);

    connectionMenu = menu(nullptr, "connectionMenu", QStringLiteral("&Connection"));
    scanAction = item(connectionMenu, "scanAction", QStringLiteral("&Scan"));
    connectAction = item(connectionMenu, "connectAction", QStringLiteral("&Connect"));
    disconnectAction = item(connectionMenu, "disconnectAction", QStringLiteral("&Disconnect"));
    disconnectAction->setEnabled(false);

    settingsMenu = menu(nullptr, "settingsMenu", QStringLiteral("&Settings"));
    settingsMenu->addMenu(lookMenu);
    midiMenu = menu(settingsMenu, "midiMenu", QStringLiteral("&MIDI"));
    midiChannelMenu = menu(midiMenu, "midiChannelMenu", QStringLiteral("&Channel"));
    enableAllParametersAction =
        item(settingsMenu, "enableAllParametersAction", QStringLiteral("&Enable All Parameters"));
    enableAllParametersAction->setCheckable(true);
    enableAllParametersAction->setVisible(false);
    // Nothing else opens the note cut window, so it gets its own item here.
    noteCutAction = item(settingsMenu, "noteCutAction", QStringLiteral("&Note Cut"));

    bar = secondMenuBar;
    firmwareUpgradeMenu = menu(nullptr, "firmwareUpgradeMenu", QStringLiteral("Fir&mware Upgrade"));
    upgradeModeAction =
        item(firmwareUpgradeMenu, "upgradeModeAction", QStringLiteral("&Upgrade Mode"));
    upgradeModeAction->setCheckable(true);
    startUpgradeAction =
        item(firmwareUpgradeMenu, "startUpgradeAction", QStringLiteral("&Start Firmware Upgrade"));
    startUpgradeAction->setEnabled(false);

    infoMenu = menu(nullptr, "infoMenu", QStringLiteral("&Info"));
    supportAction = item(infoMenu, "supportAction", QStringLiteral("S&upport"));
    appVersionAction = item(infoMenu, "appVersionAction", QStringLiteral("Editor Version: "));
    appVersionAction->setEnabled(false);
    newAppVersionAction =
        item(infoMenu, "newAppVersionAction", QStringLiteral("New version available:"));
    newAppVersionAction->setEnabled(false);
    serialNumberAction = item(infoMenu, "serialNumberAction", QStringLiteral("Serial Number: "));
    serialNumberAction->setEnabled(false);

    helpMenu = menu(nullptr, "helpMenu", QStringLiteral("&Help"));
    manualAction = item(helpMenu, "manualAction", QStringLiteral("Quendle Editor &Manual"));
    manualAction->setShortcut(QKeySequence(Qt::Key_F1));
    // F1 works in every window of the editor.
    manualAction->setShortcutContext(Qt::ApplicationShortcut);
    helpMenu->addSeparator();
    aboutAction = item(helpMenu, "aboutAction", QStringLiteral("&About Quendle Editor"));
    aboutAction->setMenuRole(QAction::AboutRole);
    aboutQtAction = item(helpMenu, "aboutQtAction", QStringLiteral("About &Qt"));
    aboutQtAction->setMenuRole(QAction::AboutQtRole);
}

void MainWindow::ConnectHandlers() {
    FollowLink(*this);
    connect(infoMenu, &QMenu::aboutToShow, this, Guarded([this] { onInfoMenuAboutToShow(); }));
    connect(supportAction, &QAction::triggered, this, Guarded([this] { onSupportTriggered(); }));
    connect(scanAction, &QAction::triggered, this, Guarded([this] { onScanTriggered(); }));
    connect(connectAction, &QAction::triggered, this, Guarded([this] { onConnectTriggered(); }));
    connect(disconnectAction, &QAction::triggered, this,
            Guarded([this] { onDisconnectTriggered(); }));
    connect(requestButton, &QPushButton::clicked, this, Guarded([this] { onRequestClicked(); }));
    connect(uploadButton, &QPushButton::clicked, this, Guarded([this] { onUploadClicked(); }));
    connect(uploadWatchdog, &QTimer::timeout, this, Guarded([this] { onUploadWatchdogTimeout(); }));
    connect(saveParametersButton, &QPushButton::clicked, this,
            Guarded([this] { onSaveParametersClicked(); }));
    connect(assignButton, &QPushButton::clicked, this, Guarded([this] { onAssignClicked(); }));
    connect(setFootswitchModeButton, &QPushButton::clicked, this,
            Guarded([this] { onSetFootswitchModeClicked(); }));
    connect(setTuningButton, &QPushButton::clicked, this,
            Guarded([this] { onSetTuningClicked(); }));
    connect(algorithmInfoButton, &QPushButton::clicked, this,
            Guarded([this] { onAlgorithmInfoClicked(); }));
    connect(openEffectButton, &QPushButton::clicked, this,
            Guarded([this] { onOpenEffectClicked(); }));
    connect(algorithmList, &QListWidget::itemClicked, this,
            Guarded([this] { onAlgorithmActivated(); }));
    connect(loadPresetAction, &QAction::triggered, this,
            Guarded([this] { onLoadPresetTriggered(); }));
    connect(savePresetAction, &QAction::triggered, this,
            Guarded([this] { onSavePresetTriggered(); }));
    connect(loadImpulseResponseAction, &QAction::triggered, this,
            Guarded([this] { onLoadImpulseResponseTriggered(); }));
    connect(backUpPedalAction, &QAction::triggered, this,
            Guarded([this] { onBackUpPedalTriggered(); }));
    connect(restorePedalAction, &QAction::triggered, this,
            Guarded([this] { onRestorePedalTriggered(); }));
    FollowModelForUserFiles(*this);
    connect(enableAllParametersAction, &QAction::triggered, this,
            Guarded([this] { onEnableAllParametersTriggered(); }));
    connect(noteCutAction, &QAction::triggered, this, Guarded([this] { onNoteCutTriggered(); }));
    connect(upgradeModeAction, &QAction::triggered, this,
            Guarded([this] { onUpgradeModeTriggered(); }));
    connect(upgradeModeCheck, &QCheckBox::toggled, this,
            Guarded([this] { onUpgradeModeCheckChanged(); }));
    connect(startUpgradeAction, &QAction::triggered, this,
            Guarded([this] { onStartUpgradeTriggered(); }));
    connect(updateCheckTimer, &QTimer::timeout, this, Guarded([this] { checkForNewerVersion(); }));
    connect(quitAction, &QAction::triggered, this, Guarded([this] { onQuitTriggered(); }));
    connect(consoleAction, &QAction::triggered, this, Guarded([] { ShowConsole(); }));
    connect(manualAction, &QAction::triggered, this, Guarded([this] { onManualTriggered(); }));
    connect(aboutAction, &QAction::triggered, this, Guarded([this] { onAboutTriggered(); }));
    connect(aboutQtAction, &QAction::triggered, qApp, &QApplication::aboutQt);
}

void MainWindow::setUp() {
    ListDevicesAtStart();
    SetLinkSettings();
    FirmwareUpgradeMode = false;
    TurnPedalButtonsOff(*this);

    // The algorithm list from the built-in catalogue. A catalogue that cannot
    // be read is reported and the rest of the start-up still runs.
    platform::Guard([] { FillCatalogue(); });

    PrepareVersionCheck(*this);

    CurrentVersion = GetAppVersion();
    appVersionAction->setText(appVersionAction->text() + QLatin1Char(' ') + CurrentVersion);

    try {
        platform::CreateFolder(platform::MakerFolder());
    } catch (const platform::EditorError& e) {
        platform::ShowMessage(QStringLiteral("Error creating folder: ") + e.message());
    }
    try {
        platform::CreateFolder(platform::ProductFolder());
    } catch (const platform::EditorError& e) {
        platform::ShowMessage(QStringLiteral("Error creating subfolder: ") + e.message());
    }

    BuildLookAndMidiMenus(*this);
    // The look fits the window when it applies; without one it is fitted here.
    FitClientArea();
}

bool MainWindow::handleKeyDown(quint16& key, Qt::KeyboardModifiers shift) {
    if (key == 0x50 && (shift & Qt::ControlModifier) && (shift & Qt::ShiftModifier)) {
        ShowConsole();
        key = 0;
        return true;
    }
    return false;
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (widget && widget->window() == this) {
            auto* keyEvent = static_cast<QKeyEvent*>(event);
            quint16 key = static_cast<quint16>(keyEvent->key() & 0xFFFF);
            bool consumed = false;
            platform::Guard([&] { consumed = handleKeyDown(key, keyEvent->modifiers()); });
            if (consumed) return true;
            if (widget == algorithmList) {
                // Return or Space on an algorithm opens it, as a click does.
                const int k = keyEvent->key();
                if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) &&
                    keyEvent->modifiers() == Qt::NoModifier && algorithmList->currentItem()) {
                    algorithmList->setCurrentItem(algorithmList->currentItem(),
                                                  QItemSelectionModel::ClearAndSelect);
                    platform::Guard([this] { onAlgorithmActivated(); });
                    return true;
                }
                bool handled = false;
                platform::Guard([&] { onAlgorithmListKey(keyEvent, handled); });
                if (handled) return true;
            }
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    // Quitting while the flash is being written would leave the pedal in its
    // bootloader with half a firmware; the upgrade takes under a minute, so
    // the close box waits for it and says why.
    if (session_.IsUpgrading() && !closeWhateverRuns_) {
        event->ignore();
        statusLabel->setText(kUpgradeRunning);
        if (FirmwareUpgradeWindow* upgrade = firmwareUpgradeWindow.built()) upgrade->raise();
        return;
    }
    // Any wait for the pedal that is running underneath ends now.
    CancelPedalWaits(session_.link());
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) qApp->quit();
}

void MainWindow::onQuitTriggered() {
    if (session_.IsUpgrading()) {
        statusLabel->setText(kUpgradeRunning);
        // Not a modal box: the upgrade's waits must keep running underneath.
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Quendle Editor"),
                                    QStringLiteral("The editor cannot quit while the firmware "
                                                   "upgrade runs: stopping it now would leave the "
                                                   "pedal without a working firmware. Quit again "
                                                   "once the upgrade has ended."),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("quitRefusedBox"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setModal(false);
        box->show();
        if (FirmwareUpgradeWindow* upgrade = firmwareUpgradeWindow.built()) upgrade->raise();
        return;
    }
    close();
}

void MainWindow::onManualTriggered() {
    ShowManual(this);
}

void MainWindow::onAboutTriggered() {
    ShowAbout(this);
}

void MainWindow::BringToFront() {
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    show();
    raise();
    activateWindow();
}

void MainWindow::CloseWhateverRuns() {
    closeWhateverRuns_ = true;
    close();
}

void MainWindow::onInfoMenuAboutToShow() {
    ConsolePrint(QStringLiteral("current app version: ") + CurrentVersion);
}

void MainWindow::onSupportTriggered() {
    // Without the maker's site there is no page (and the item is disabled).
    const QUrl page = platform::ContactPageUrl();
    if (!page.isEmpty()) platform::network().OpenUrl(page);
}
