/*
 * Turns the program's arguments into a CommandLine before any application object exists.
 * ParseCommandLine declares the editor's options, plus hidden copies of Qt's own options so they
 * pass without an error. It then settles on Run, Help, Version or Error, together with the text to
 * print. FinishCommandLine prints that text and gives the exit status; only its -1 lets the caller
 * go on to build the application. ParseEditorOptions keeps just the options of the same parse.
 */
#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QFileInfo>

#include <cstdio>

namespace {

// Qt's own options, which QGuiApplication and QApplication take from the
// line themselves: first those with a value, then the flags.
const char* const kQtValueOptions[] = {"platform", "platformpluginpath", "platformtheme",
                                       "plugin",   "qmljsdebugger",      "qwindowgeometry",
                                       "qwindowicon", "qwindowtitle",    "session",
                                       "style",    "stylesheet",         "display",
                                       "geometry", "name",               "title",
                                       "visual",   "ncols",              "fn",
                                       "font",     "bg",                 "fg",
                                       "btn"};
const char* const kQtFlagOptions[] = {"reverse", "widgetcount", "nograb", "dograb",
                                      "sync",    "cmap",        "qdebug"};

// Puts the program's file name where the help text carries the "<executable_name>" placeholder, as
// in its usage line.
QString Usage(QCommandLineParser& parser, const QString& program) {
    QString text = parser.helpText();
    text.replace(QStringLiteral("<executable_name>"), program);
    return text;
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    // "-platform offscreen" is one option, as Qt reads it, not seven letters.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Editor for the Quendle MK3 octave pedal: reads and adjusts its settings, "
                       "stores presets, backs it up and upgrades its firmware."));
    // Not addHelpOption(): its --help-all would list Qt's options, which need
    // the application object this parse runs before.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays help on commandline options."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption port(
        QStringLiteral("port"),
        QStringLiteral("Talk to the pedal on this serial device (for example /dev/ttyUSB0) as well "
                       "as on the bridges found. May be given more than once."),
        QStringLiteral("PATH"));
    const QCommandLineOption simulated(
        QStringLiteral("simulated-pedal"),
        QStringLiteral("Talk to a virtual pedal inside the editor instead of a real one."));
    QCommandLineOption quitWhenIdle(
        QStringLiteral("quit-when-idle"),
        QStringLiteral("Quit as soon as the window is shown and idle (start-up timing)."));
    // Hidden from the help text, yet the parser still accepts it like any other option.
    quitWhenIdle.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOptions({port, simulated, quitWhenIdle});
    // These take a value, so "-style fusion" consumes "fusion". Otherwise that word would be left
    // as a positional argument, which is rejected below.
    for (const char* name : kQtValueOptions) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlagOptions) {
        QCommandLineOption option{QString::fromLatin1(name)};
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }

    // The file name alone, e.g. "/usr/local/bin/quendle-editor" gives "quendle-editor". The parser
    // reads the first element as the program and not as an argument, so an empty list is parsed as
    // one holding just the default name.
    const QString program = arguments.isEmpty() ? QStringLiteral("quendle-editor")
                                                : QFileInfo(arguments.first()).fileName();
    CommandLine line;
    // Fails on an unknown option or a missing value, e.g. a trailing "--port" with no PATH.
    if (!parser.parse(arguments.isEmpty() ? QStringList{program} : arguments)) {
        line.action = CommandLine::Action::Error;
        line.text = program + QStringLiteral(": ") + parser.errorText() + QLatin1Char('\n') +
                    Usage(parser, program);
        return line;
    }
    // Errors are checked before help, so "--help extra" is an error. Help is checked before
    // version, so giving both prints the help.
    if (!parser.positionalArguments().isEmpty()) {
        line.action = CommandLine::Action::Error;
        line.text = program + QStringLiteral(": unexpected argument '") +
                    parser.positionalArguments().first() + QStringLiteral("'.\n") +
                    Usage(parser, program);
        return line;
    }
    if (parser.isSet(help)) {
        line.action = CommandLine::Action::Help;
        line.text = Usage(parser, program);
        return line;
    }
    if (parser.isSet(version)) {
        line.action = CommandLine::Action::Version;
        line.text = QStringLiteral("Quendle Editor " QUENDLE_VERSION "\n");
        return line;
    }
    // Only a line that reaches here keeps Action::Run, the default. The ports keep their order and
    // any repeats.
    line.options.simulatedPedal = parser.isSet(simulated);
    line.options.quitWhenIdle = parser.isSet(quitWhenIdle);
    line.options.ports = parser.values(port);
    return line;
}

// For an error, help or version, the fields were never filled, so the defaults come back.
EditorOptions ParseEditorOptions(const QStringList& arguments) {
    return ParseCommandLine(arguments).options;
}

// Flushed at once because the caller returns the status straight away, without building an
// application.
int FinishCommandLine(const CommandLine& line) {
    switch (line.action) {
    case CommandLine::Action::Run:
        return -1;
    case CommandLine::Action::Help:
    case CommandLine::Action::Version:
        std::fputs(line.text.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
        return 0;
    case CommandLine::Action::Error:
        std::fputs(line.text.toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
        return 2;
    }
    // Reached only for an action value outside the four enumerators; it is treated as an error
    // status.
    return 2;
}
