/*
 * Installs each case's program-wide seams in SetUp (documents folder, recording dialogs, counting
 * clock, virtual pedal driver, offline network) and makes a fresh pedal session; StartEditor
 * builds the windows on that session, and TearDown destroys them before the session goes. The
 * console helpers read the log view as lines, with a mark for what was already seen.
 */
#include "tests/support/EditorFixture.h"

#include "device/PedalLink.h"
#include "firmware/Bootloader.h"

#include <QCoreApplication>

#include "app/EditorApp.h"
#include "platform/Files.h"
#include "ui/ConsoleWindow.h"
#include "ui/MainWindow.h"
#include "ui/EditActions.h"

#include <QAction>

void EditorFixture::SetUp() {
    ASSERT_TRUE(documents.isValid());
    platform::SetDocumentsFolder(documents.path());
    dialogs = &platform::InstallRecordingDialogs();
    clock = &platform::InstallCountingClock();
    UseDriver<sim::VirtualPedalDriver>();
    session_ = std::make_unique<PedalSession>();
    // A run starts knowing of no bootloader left half-way through a command;
    // an earlier test's fault must not make this one's Connect mend it.
    BootloaderMidCommand = false;
    // Installed last, so a case that wants the real client can install it after calling this
    // SetUp.
    auto offline = std::make_unique<OfflineNetwork>();
    network = offline.get();
    platform::InstallNetwork(std::move(offline));
}

// The body is the editor's own version, so a check sees no newer one; the time-out is not used.
platform::HttpResponse OfflineNetwork::Get(const QUrl& url, int) {
    gets << url;
    platform::HttpResponse response;
    response.completed = true;
    response.status = 200;
    response.statusText = QStringLiteral("OK");
    response.body = CurrentVersion.toUtf8();
    return response;
}

// Windows go first and their queued events run while the session they use still exists.
void EditorFixture::TearDown() {
    DestroyWindows();
    QCoreApplication::processEvents();
    session_.reset();
}

void EditorFixture::StartEditor() {
    CreateWindows(*session_, true, &settings);
}

QAction* EditorFixture::UndoAction() {
    return mainWindow->editActions().undo();
}

QAction* EditorFixture::RedoAction() {
    return mainWindow->editActions().redo();
}

sim::VirtualPedal& EditorFixture::AddPedal(const std::string& serial,
                                           const std::string& description) {
    return driver->AddDevice(serial, description);
}

QStringList EditorFixture::ConsoleLines() const {
    if (!consoleWindow) return {};
    const QString text = consoleWindow->logView->toPlainText();
    // An empty log still has one block; splitting it would give one empty line, so it counts as
    // none.
    if (text.isEmpty() && consoleWindow->logView->blockCount() <= 1) return {};
    return text.split(QLatin1Char('\n'));
}

QStringList EditorFixture::NewConsoleLines() {
    const QStringList all = ConsoleLines();
    // With a mark of 3 and five lines logged, this returns the last two lines and moves the mark
    // to 5.
    const QStringList fresh = all.mid(consoleMark_);
    consoleMark_ = static_cast<int>(all.size());
    return fresh;
}

sim::Bytes HexBytes(const char* text) {
    sim::Bytes bytes;
    // "01 0A" becomes "010A" and then the bytes {0x01, 0x0A}.
    const QByteArray compact = QByteArray(text).replace(' ', "");
    const QByteArray raw = QByteArray::fromHex(compact);
    bytes.assign(raw.begin(), raw.end());
    return bytes;
}
