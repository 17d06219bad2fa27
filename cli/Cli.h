#pragma once
// quendle-cli: the pedal from a terminal and from scripts, on the same
// session as the editor's windows.

#include <QStringList>
#include <QTextStream>

// Exit statuses.
enum CliStatus : int { kCliDone = 0, kCliFailed = 1, kCliUsage = 2, kCliNoPedal = 3 };

// Runs the command line (arguments without the program's name) inside a
// core application that exists; writes results to out and messages to err.
int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err);
