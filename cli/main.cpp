/*
 * Creates the core application RunCli requires and passes it every argument after the program
 * name.
 */
#include <QCoreApplication>
#include <QTextStream>

#include "cli/Cli.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    return RunCli(QCoreApplication::arguments().mid(1), out, err);
}
