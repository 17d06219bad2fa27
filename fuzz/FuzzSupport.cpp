/*
 * Builds, once per process, the harness that the fuzz targets share. StartPlatform creates the
 * off-screen application, points the documents folder at a temporary folder, installs recording
 * dialogs, a counting clock and the virtual pedal driver, and silences the console. StartEditor
 * adds the editor's windows once, then silences the console again. FreshDialogs and WriteFile use
 * g_dialogs and g_folder, so StartPlatform must run before them.
 */
#include "fuzz/FuzzSupport.h"

#include "session/PedalSession.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/EditorApp.h"
#include "device/FtDriver.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "platform/Time.h"
#include "sim/VirtualPedalDriver.h"
#include "ui/MainWindow.h"

namespace fuzz {
namespace {

// Non-null once StartPlatform has run; its check at the top makes every later call return at once.
platform::RecordingDialogs* g_dialogs = nullptr;
QTemporaryDir* g_folder = nullptr;
bool g_windows = false;

void DropConsoleLines() {
    platform::SetConsoleSink([](const QString&, platform::Scroll) {});
}

}  // namespace

void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\n==== property broken at %s:%d: %s\n", file, line, what);
    std::fflush(stderr);
    std::abort();
}

void StartPlatform() {
    if (g_dialogs) return;
    // Set before the QApplication exists, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Static because QApplication keeps references to argc and argv for as long as it lives.
    static int argc = 1;
    static char name[] = "quendle-fuzz";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the process
    g_folder = new QTemporaryDir();
    if (!g_folder->isValid()) Fail("a temporary folder", __FILE__, __LINE__);
    platform::SetDocumentsFolder(g_folder->path());
    g_dialogs = &platform::InstallRecordingDialogs();
    platform::InstallCountingClock();
    ftd::InstallDriver(std::make_unique<sim::VirtualPedalDriver>());
    DropConsoleLines();
}

PedalSession& Session() {
    // Lives as long as the process, as the application does.
    static PedalSession* session = new PedalSession;
    return *session;
}

void StartEditor() {
    StartPlatform();
    if (g_windows) return;
    CreateWindows(Session(), false);
    g_windows = true;
    // The update check would ask the network; the version target runs it itself.
    mainWindow->updateCheckTimer->stop();
    // The console window made itself the log's sink.
    DropConsoleLines();
}

platform::RecordingDialogs& FreshDialogs() {
    g_dialogs->messages.clear();
    g_dialogs->questions.clear();
    // Queued answers are cleared too, so none left by an earlier input answers this one's
    // questions.
    g_dialogs->answers.clear();
    g_dialogs->fileNames.clear();
    g_dialogs->fileRequests.clear();
    return *g_dialogs;
}

QString WriteFile(const QString& name, const QByteArray& bytes) {
    // Reusing a name overwrites the earlier input's file, and Truncate drops any longer leftover
    // content.
    const QString path = g_folder->filePath(name);
    QFile file(path);
    // A short write counts as a failure, as does a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail("writing the input to a file", __FILE__, __LINE__);
    return path;
}

}  // namespace fuzz
