// The program's command line, and one editor per user: what runs before any
// window exists, so most of it is tried on the real program with no display.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <future>

#include "app/CommandLine.h"
#include "app/SingleInstance.h"

namespace {

// The editor's environment with no display at all: a window would fail.
QProcessEnvironment NoDisplay(const QString& runtime) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

struct Finished {
    int exitCode = -1;
    QString out, err;
};

Finished RunProgram(const QStringList& arguments, const QProcessEnvironment& environment) {
    QProcess editor;
    editor.setProcessEnvironment(environment);
    editor.start(QStringLiteral(QUENDLE_EDITOR_PATH), arguments);
    Finished run;
    if (!editor.waitForFinished(20000)) {
        editor.kill();
        editor.waitForFinished();
        return run;
    }
    if (editor.exitStatus() == QProcess::NormalExit) run.exitCode = editor.exitCode();
    run.out = QString::fromLocal8Bit(editor.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(editor.readAllStandardError());
    return run;
}

struct LineCase {
    const char* name;
    QStringList arguments;
    int exitCode;
    const char* out;  // a text standard output holds ("" for empty)
    const char* err;
};
void PrintTo(const LineCase& c, std::ostream* os) {
    *os << c.name;
}

class CommandLineWithoutDisplay : public ::testing::TestWithParam<LineCase> {};

TEST_P(CommandLineWithoutDisplay, AnswersAndExits) {
    const LineCase& c = GetParam();
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const Finished run = RunProgram(c.arguments, NoDisplay(runtime.path()));
    EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
    if (*c.out)
        EXPECT_TRUE(run.out.contains(QLatin1String(c.out))) << run.out.toStdString();
    else
        EXPECT_EQ(run.out, QString());
    if (*c.err)
        EXPECT_TRUE(run.err.contains(QLatin1String(c.err))) << run.err.toStdString();
    else
        EXPECT_EQ(run.err, QString());
}

INSTANTIATE_TEST_SUITE_P(
    , CommandLineWithoutDisplay,
    ::testing::Values(
        LineCase{"Help", {"--help"}, 0, "--simulated-pedal", ""},
        LineCase{"ShortHelp", {"-h"}, 0, "--port <PATH>", ""},
        LineCase{"Version", {"--version"}, 0, "Quendle Editor " QUENDLE_VERSION "\n", ""},
        // Help wins over the options beside it, which are not acted on.
        LineCase{"HelpWithOptions", {"--port", "/dev/null", "--help"}, 0, "Usage:", ""},
        LineCase{"UnknownOption", {"--simulated-pedl"}, 2, "", "Unknown option 'simulated-pedl'"},
        LineCase{"UnknownOptionShowsUsage", {"--frobnicate"}, 2, "", "Usage: quendle-editor"},
        LineCase{"PortWithoutPath", {"--port"}, 2, "", "Missing value after '--port'"},
        LineCase{"StrayArgument", {"preset.txt"}, 2, "", "unexpected argument 'preset.txt'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommandLine, ReadsTheEditorsOptionsAndLeavesQtsOwnToQt) {
    const CommandLine line = ParseCommandLine(
        {"quendle-editor", "-platform", "offscreen", "--port=/dev/ttyUSB1", "-style", "Fusion",
         "-reverse", "--simulated-pedal"});
    EXPECT_EQ(line.action, CommandLine::Action::Run) << line.text.toStdString();
    EXPECT_EQ(line.options.ports, QStringList{"/dev/ttyUSB1"});
    EXPECT_TRUE(line.options.simulatedPedal);
    EXPECT_FALSE(line.options.quitWhenIdle);
    // The start-up bench's option works but is not advertised.
    EXPECT_TRUE(ParseCommandLine({"quendle-editor", "--quit-when-idle"}).options.quitWhenIdle);
    EXPECT_FALSE(ParseCommandLine({"quendle-editor", "--help"}).text.contains("quit-when-idle"));
}

// ---------------------------------------------------------------------------
// One editor per user

TEST(SingleInstance, ASecondStartAsksTheFirstToComeToTheFront) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("editor.socket"));
    // Nobody listens yet: the start goes on as the only editor.
    EXPECT_FALSE(SingleInstance::AskRunningToRaise(path));

    // A socket file left by an editor that crashed does not stop the next one.
    QFile stale(path);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    int raised = 0;
    {
        SingleInstance first;
        ASSERT_TRUE(first.Listen(path, [&] { ++raised; }));
        // The asking side waits for the answer; it runs beside this event loop.
        auto asked = std::async(std::launch::async,
                                [&] { return SingleInstance::AskRunningToRaise(path); });
        EXPECT_TRUE(QTest::qWaitFor([&] { return raised == 1; }, 5000));
        EXPECT_TRUE(asked.get());
    }
    EXPECT_EQ(raised, 1);
    // The socket goes with the editor.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(SingleInstance::AskRunningToRaise(path));
}

TEST(SingleInstance, TheRealProgramHandsOverAndEndsWithoutADisplay) {
    QTemporaryDir runtime, home;
    ASSERT_TRUE(runtime.isValid() && home.isValid());
    QFile::setPermissions(runtime.path(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess first;
    first.setProcessEnvironment(environment);
    first.setProcessChannelMode(QProcess::MergedChannels);
    // A port that is not there: the editor starts with no pedal.
    first.start(QStringLiteral(QUENDLE_EDITOR_PATH),
                {QStringLiteral("--port"), runtime.filePath(QStringLiteral("no-such-port"))});
    ASSERT_TRUE(first.waitForStarted(5000));
    const QString socket = QDir(runtime.path()).filePath(QStringLiteral("quendle-editor.socket"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(socket); }, 20000))
        << first.readAll().toStdString();

    // The second start needs no display: it never makes its windows.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    const Finished second = RunProgram({}, environment);
    EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_TRUE(second.err.contains(QLatin1String("already running"))) << second.err.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    first.terminate();
    ASSERT_TRUE(first.waitForFinished(10000));
    EXPECT_EQ(first.exitCode(), 0) << first.readAll().toStdString();
    EXPECT_FALSE(QFileInfo::exists(socket));
}

}  // namespace
