#pragma once
// Program start: the driver backend chosen on the command line, the six
// windows created in order, and the event loop.

#include <QStringList>
#include <functional>

#include "app/CommandLine.h"
#include "platform/Settings.h"

// Installs the driver backend the options ask for.
void InstallDriverFor(const EditorOptions& options);
class PedalSession;
// Creates the six windows of the session in their order, running each one's
// creation handler; only the main window is shown when show is true. settings
// is where the windows remember the user's choices (none: for their life
// only). The session and the settings outlive the windows.
void CreateWindows(PedalSession& session, bool show = true, platform::Settings* settings = nullptr);
// Destroys the windows again (tests; the editor keeps them until exit).
void DestroyWindows();
// The editor's icon for all its windows.
void SetWindowIcon();
// SIGTERM and SIGINT close the main window as its close box does, so the
// editor ends through its usual quit: pedal waits cancelled, windows
// destroyed, temporary files removed. A second signal while that runs ends
// the program at once.
void QuitOnTerminationSignals();
// The windows' part of a run, inside an application that exists: the driver,
// the windows, the event loop until the editor quits, the windows' end.
// `started` (tests) runs once the main window is shown, before the loop.
int RunWindows(const EditorOptions& options, const std::function<void()>& started = {});
// The program: the command line (--help, --version and mistakes answered
// without a display), a hand-over to an editor of this user that already runs
// (it comes to the front; this one ends), then the application and its
// windows. Tests run RunWindows instead, untouched by a running editor.
int RunEditor(int argc, char** argv);
