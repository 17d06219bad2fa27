#pragma once
// The editor's command line, read before any window system is touched, so
// that --help, --version and a mistyped option need no display.

#include <QString>
#include <QStringList>

struct EditorOptions {
    bool simulatedPedal = false;  // --simulated-pedal
    QStringList ports;            // --port PATH (repeatable)
    bool quitWhenIdle = false;    // --quit-when-idle (the start-up bench)
};

struct CommandLine {
    enum class Action {
        Run,      // start the editor with `options`
        Help,     // print `text` on standard output, exit 0
        Version,  // likewise
        Error,    // print `text` (the problem, then the usage) on standard error, exit 2
    };
    Action action = Action::Run;
    EditorOptions options;
    QString text;
};

// arguments[0] is the program. Qt's own options (-platform, -style, ...) are
// accepted and left for the application object.
CommandLine ParseCommandLine(const QStringList& arguments);
// The options alone; anything the line does not run with gives the defaults.
EditorOptions ParseEditorOptions(const QStringList& arguments);
// Prints what the action asks for and returns the exit status, or -1 for Run.
int FinishCommandLine(const CommandLine& line);
