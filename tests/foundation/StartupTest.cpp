/*
 * Checks what StartEditor sets up: the device listing shown in the label, the serial menu and the
 * selected serial; the secondary windows with their names, captions and sizes; the disabled
 * starting state of the device controls and the serial settings; creating the user folders and
 * reporting when that fails; the support action; the window icon; option parsing; and the
 * simulated pedal. Each test arranges its pedals, driver, environment or network before calling
 * StartEditor, because startup reads them then.
 */
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QMenuBar>
#include <QPushButton>

#include "app/EditorApp.h"
#include "device/DriverCalls.h"
#include "platform/Files.h"
#include "platform/Network.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/ProcessState.h"
#include "ui/AlgorithmInfoWindow.h"
#include "ui/ConsoleWindow.h"
#include "ui/FirmwareUpgradeWindow.h"
#include "ui/MainWindow.h"
#include "ui/NoteCutWindow.h"
#include "ui/SettingsWindow.h"

namespace {

// One listing scenario. name becomes the test suffix, devices are added in order, and the last
// three fields are the expected label text, serial menu text and selected serial.
struct ListingCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> devices;  // serial, description
    QString label;
    QString serialMenu;
    QString selectedSerial;
};

class StartupListing : public EditorFixture, public ::testing::WithParamInterface<ListingCase> {};

// The pedals are added before startup so the startup listing sees them. No case may raise a dialog
// message.
TEST_P(StartupListing, FillsLabelSerialMenuAndSelection) {
    const ListingCase& c = GetParam();
    for (const auto& [serial, description] : c.devices) AddPedal(serial, description);
    StartEditor();
    EXPECT_EQ(mainWindow->deviceLabel->text(), c.label);
    EXPECT_EQ(mainWindow->serialNumberAction->text(), c.serialMenu);
    EXPECT_EQ(DeviceSerialNumber, c.selectedSerial);
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

// With two devices, the serial menu runs both serials together as "AAA1BBB2", while the label and
// the selection come from the last one. The product name replaces the description only when it
// matches exactly, so a lowercase copy is shown as it is.
INSTANTIATE_TEST_SUITE_P(
    Devices, StartupListing,
    ::testing::Values(ListingCase{"NoDevice", {}, "No device found", "Serial Number: ", ""},
                      ListingCase{"PedalBridge",
                                  {{"QM0001", "FT230X Basic UART"}},
                                  "Quendle MK3",
                                  "Serial Number: QM0001",
                                  "QM0001"},
                      ListingCase{"OtherBridge",
                                  {{"QM0001", "USB <-> Serial"}},
                                  "USB <-> Serial",
                                  "Serial Number: QM0001",
                                  "QM0001"},
                      // Two bridges: the serial numbers run together, the second one is kept.
                      ListingCase{"TwoBridges",
                                  {{"AAA1", "FT230X Basic UART"}, {"BBB2", "Other Bridge"}},
                                  "Other Bridge",
                                  "Serial Number: AAA1BBB2",
                                  "BBB2"},
                      // The product name only for the exact description.
                      ListingCase{"DescriptionCaseMatters",
                                  {{"QM0001", "ft230x basic uart"}},
                                  "ft230x basic uart",
                                  "Serial Number: QM0001",
                                  "QM0001"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every secondary window must exist with its object name and caption, yet stay hidden after
// startup; only the main window shows.
TEST_F(EditorFixture, WindowsAreCreatedWithTheirCaptionsAndOnlyTheMainWindowShows) {
    StartEditor();
    struct Expected {
        QWidget* window;
        const char* name;
        const char* caption;
        QSize client;
    };
    const Expected windows[] = {
        {firmwareUpgradeWindow, "firmwareUpgradeWindow", "Firmware Upgrade", {196, 165}},
        {consoleWindow, "consoleWindow", "Debug Console", {507, 652}},
        {algorithmInfoWindow, "algorithmInfoWindow", "Form1", {335, 480}},
        {settingsWindow, "settingsWindow", "Form1", {333, 621}},
        {noteCutWindow, "noteCutWindow", "Note Cut", {222, 115}},
    };
    for (const auto& w : windows) {
        ASSERT_NE(w.window, nullptr) << w.name;
        EXPECT_EQ(w.window->objectName(), QLatin1String(w.name));
        EXPECT_EQ(w.window->windowTitle(), QLatin1String(w.caption)) << w.name;
        EXPECT_EQ(w.window->size(), w.client) << w.name;
        EXPECT_FALSE(w.window->isVisible()) << w.name;
    }
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_EQ(mainWindow->windowTitle(), QStringLiteral("Quendle Editor"));
    EXPECT_EQ(mainWindow->centralWidget()->size(), QSize(354, 244));
    // Fixed size: no resizing, no maximising.
    EXPECT_EQ(mainWindow->minimumSize(), mainWindow->maximumSize());
    EXPECT_FALSE(mainWindow->windowFlags() & Qt::WindowMaximizeButtonHint);
}

// ScopedEnvironment sets the variable only inside this block, so StartEditor sees it while the
// checks after the block run with it gone.
TEST_F(EditorFixture, MainWindowStartsWithItsCaptionsAndDisabledDeviceButtons) {
    // A build with the maker's site (the update check's caption is then
    // waiting for its answer).
    {
        const ScopedEnvironment site("QUENDLE_MAKER_SITE", "https://maker.example");
        StartEditor();
    }
    // None of the seven device buttons is enabled before a pedal is connected.
    for (QPushButton* b :
         {mainWindow->requestButton, mainWindow->assignButton, mainWindow->saveParametersButton,
          mainWindow->uploadButton, mainWindow->openEffectButton,
          mainWindow->setFootswitchModeButton, mainWindow->setTuningButton})
        EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
    EXPECT_EQ(mainWindow->uploadButton->text(), "Upload Selected");
    EXPECT_EQ(mainWindow->statusLabel->text(), "Status: ");
    EXPECT_EQ(mainWindow->firmwareVersionLabel->text(), "Firmware Version: ");
    EXPECT_FALSE(mainWindow->algorithmInfoButton->isVisible());
    EXPECT_FALSE(mainWindow->algorithmInfoButton->isEnabled());
    EXPECT_FALSE(mainWindow->openEffectButton->isVisible());
    EXPECT_FALSE(mainWindow->upgradeModeCheck->isVisible());
    EXPECT_FALSE(mainWindow->loadPresetAction->isEnabled());
    EXPECT_FALSE(mainWindow->savePresetAction->isEnabled());
    EXPECT_FALSE(mainWindow->loadImpulseResponseAction->isVisible());
    EXPECT_FALSE(mainWindow->disconnectAction->isEnabled());
    EXPECT_FALSE(mainWindow->startUpgradeAction->isEnabled());
    EXPECT_FALSE(mainWindow->enableAllParametersAction->isVisible());
    EXPECT_EQ(mainWindow->newAppVersionAction->text(), "New version available:");
    // The version from the build: two spaces after the colon.
    EXPECT_EQ(CurrentVersion,
              QStringLiteral("%1.%2").arg(QUENDLE_VERSION_MAJOR).arg(QUENDLE_VERSION_MINOR));
    EXPECT_EQ(mainWindow->appVersionAction->text(),
              QStringLiteral("Editor Version:  ") + CurrentVersion);
    // The serial settings start at 115200 baud with 8-bit words; StopBits and Parity are both 0.
    EXPECT_EQ(BaudRate, 115200u);
    EXPECT_EQ(WordLength, 8);
    EXPECT_EQ(StopBits, 0);
    EXPECT_EQ(Parity, 0);
}

TEST_F(EditorFixture, StartCreatesTheUserFolders) {
    StartEditor();
    EXPECT_TRUE(QFileInfo(documents.filePath("VORKEL")).isDir());
    EXPECT_TRUE(QFileInfo(documents.filePath("VORKEL/Quendle MK3")).isDir());
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

// A plain file named VORKEL makes creating the folder fail, and the subfolder inside it fails
// after it. Exactly two messages come in that order; the first has more than its prefix. Startup
// still shows the main window and leaves the file alone.
TEST_F(EditorFixture, FolderThatCannotBeCreatedIsReportedAndStartGoesOn) {
    // A plain file where the maker folder should be blocks both folders.
    QFile blocker(documents.filePath("VORKEL"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    StartEditor();
    ASSERT_EQ(dialogs->messages.size(), 2);
    EXPECT_TRUE(dialogs->messages[0].startsWith("Error creating folder: "));
    EXPECT_TRUE(dialogs->messages[1].startsWith("Error creating subfolder: "));
    EXPECT_GT(dialogs->messages[0].size(), QString("Error creating folder: ").size());
    EXPECT_TRUE(mainWindow->isVisible());
    EXPECT_TRUE(QFileInfo(documents.filePath("VORKEL")).isFile());
}

// Records every URL it is asked to fetch or open. Get returns an empty default response, so
// nothing is actually fetched.
class RecordingNetwork : public platform::Network {
public:
    platform::HttpResponse Get(const QUrl& url, int) override {
        gets << url;
        return {};
    }
    void OpenUrl(const QUrl& url) override { opened << url; }
    QList<QUrl> gets, opened;
};

TEST_F(EditorFixture, SupportOpensTheContactPage) {
    // The raw pointer is taken before ownership moves into InstallNetwork, so the test can still
    // read what was recorded.
    auto network = std::make_unique<RecordingNetwork>();
    RecordingNetwork* recorder = network.get();
    platform::InstallNetwork(std::move(network));
    const ScopedEnvironment site("QUENDLE_MAKER_SITE", "https://maker.example");
    StartEditor();
    ASSERT_TRUE(mainWindow->supportAction->isEnabled());
    mainWindow->supportAction->trigger();
    // Triggering support opens exactly one URL: the contact-us page under the site set in the
    // environment.
    ASSERT_EQ(recorder->opened.size(), 1);
    EXPECT_EQ(recorder->opened[0], QUrl(QStringLiteral("https://maker.example/contact-us/")));
}

}  // namespace

namespace {

// The icon drawn at build time from the SVG: 128 x 128, a drawing (opaque
// in the middle, see-through in the corner).
TEST(WindowIcon, IsTheDrawnIconAt128Pixels) {
    SetWindowIcon();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(128, 128)));
    const QImage image = icon.pixmap(QSize(128, 128)).toImage();
    // The centre pixel must be fully opaque and the corner pixel fully transparent, so a blank or
    // solid square fails.
    EXPECT_EQ(qAlpha(image.pixel(64, 64)), 255);
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
}

TEST(EditorOptions, SimulatedPedalAndPortsAreRead) {
    const EditorOptions none = ParseEditorOptions({"quendle-editor"});
    EXPECT_FALSE(none.simulatedPedal);
    EXPECT_TRUE(none.ports.isEmpty());
    EXPECT_FALSE(none.quitWhenIdle);
    // Ports are accepted both as a separate argument and in the --port= form, and are kept in the
    // order given.
    const EditorOptions all =
        ParseEditorOptions({"quendle-editor", "--simulated-pedal", "--port", "/dev/pts/4",
                            "--port=/dev/ttyUSB1", "--quit-when-idle"});
    EXPECT_TRUE(all.simulatedPedal);
    EXPECT_EQ(all.ports, (QStringList{"/dev/pts/4", "/dev/ttyUSB1"}));
    EXPECT_TRUE(all.quitWhenIdle);
}

// InstallDriverFor gives the driver for these options; the simulated pedal then appears with the
// product name and its own serial.
TEST_F(EditorFixture, SimulatedPedalIsListedAsThePedal) {
    InstallDriverFor(ParseEditorOptions({"quendle-editor", "--simulated-pedal"}));
    StartEditor();
    EXPECT_EQ(mainWindow->deviceLabel->text(), "Quendle MK3");
    EXPECT_EQ(mainWindow->serialNumberAction->text(), "Serial Number: QMK3SIM1");
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

}  // namespace

namespace {

// The simulated pedal can be taken into its bootloader, so the firmware
// upgrade can be tried without hardware.
TEST_F(EditorFixture, SimulatedPedalReachesItsBootloaderInUpgradeMode) {
    InstallDriverFor(ParseEditorOptions({"quendle-editor", "--simulated-pedal"}));
    StartEditor();
    // Upgrade mode has to be chosen before connecting; the connection then goes to the bootloader,
    // is reported, and enables starting the upgrade.
    mainWindow->upgradeModeAction->trigger();
    mainWindow->connectAction->trigger();
    EXPECT_EQ(dialogs->messages,
              QStringList{"Connection to bootloader succeeded, ready for firmware upgrade"});
    EXPECT_TRUE(mainWindow->startUpgradeAction->isEnabled());
}

}  // namespace
