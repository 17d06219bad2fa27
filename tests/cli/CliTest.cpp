// quendle-cli as a script runs it: a program against the virtual pedal on a
// pseudo-terminal, judged by its exit status, its output and the pedal.
#include <gtest/gtest.h>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace {

// A status of -1 means the run did not end normally. Either it crashed, or it ran past the time
// limit, in which case both outputs are empty too.
struct CliRun {
    int status = -1;
    QString out, err;
};

CliRun Cli(const QStringList& arguments) {
    QProcess cli;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // It needs no display: none is given.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    cli.setProcessEnvironment(environment);
    cli.start(QStringLiteral(QUENDLE_CLI_PATH), arguments);
    // Each run gets twenty seconds. On timeout the default CliRun is returned, so the status check
    // fails instead of the test hanging.
    if (!cli.waitForFinished(20000)) return {};
    return {cli.exitStatus() == QProcess::NormalExit ? cli.exitCode() : -1,
            QString::fromUtf8(cli.readAllStandardOutput()),
            QString::fromUtf8(cli.readAllStandardError())};
}

// Each test gets its own simulator started with no options. A parameter set by one CLI run is
// therefore seen by the next run in the same test, and no state carries over to other tests.
class CliOnPty : public ::testing::Test {
protected:
    void SetUp() override {
        pedal_.start(QStringLiteral(QUENDLE_PEDAL_SIM_PATH), {});
        ASSERT_TRUE(pedal_.waitForStarted(5000));
        while (!pedal_.canReadLine()) ASSERT_TRUE(pedal_.waitForReadyRead(5000));
        path_ = QString::fromLocal8Bit(pedal_.readLine()).trimmed();
        ASSERT_FALSE(path_.isEmpty());
    }
    void TearDown() override {
        // The simulator is killed outright. It was given no link to remove, so nothing is left
        // behind.
        pedal_.kill();
        pedal_.waitForFinished(5000);
    }
    // The two prepends put the port first, so {"set", ...} becomes {"--port", path, "set", ...}.
    CliRun OnPedal(QStringList arguments) {
        arguments.prepend(path_);
        arguments.prepend(QStringLiteral("--port"));
        return Cli(arguments);
    }

    QProcess pedal_;
    QString path_;
};

TEST_F(CliOnPty, SetsAParameterLiveInTheEditorsUnitsAndReadsItBack) {
    const CliRun set = OnPedal({"set", "Input Level", "50"});
    EXPECT_EQ(set.status, 0) << set.err.toStdString();
    EXPECT_EQ(set.out, "Input Level: 50\n");
    // A separate process reads the value back, so it comes from the pedal. The name is matched
    // regardless of case.
    const CliRun get = OnPedal({"get", "input level"});
    EXPECT_EQ(get.status, 0);
    EXPECT_EQ(get.out, "50 (0x003FC000)\n");

    const CliRun pitch = OnPedal({"set", "1st Harmonic Pitch", "+7"});
    EXPECT_EQ(pitch.status, 0);
    const CliRun info = OnPedal({"info", "--json"});
    EXPECT_EQ(info.status, 0);
    EXPECT_TRUE(info.out.contains("\"shown\": \"+7 semitones\"")) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains("\"algorithmVersion\": \"0008\""));
}

TEST_F(CliOnPty, AskedOperationsNeedYesAndRefusalsSayWhy) {
    const CliRun refused = OnPedal({"store"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.contains("Save Parameters to pedal? Refused: give --yes"));
    EXPECT_EQ(OnPedal({"store", "--yes"}).status, 0);
    // --yes is accepted before the command as well as after it.
    EXPECT_EQ(OnPedal({"--yes", "tuning", "1"}).status, 0);
    // Set Footswitch Mode asks nothing; the pedal keeps it and reports it back.
    const CliRun footswitch = OnPedal({"footswitch", "preset", "bypass"});
    EXPECT_EQ(footswitch.status, 0) << footswitch.err.toStdString();
    EXPECT_TRUE(OnPedal({"info"}).out.contains(
        "Footswitch behaviour: short press: Change Preset, long press: Bypass\nTuning: 1\n"));

    // An assignment: refused without --yes, then on the pedal, which reports it back.
    EXPECT_EQ(OnPedal({"assign", "II", "Wave Clip"}).status, 1);
    const CliRun assign = OnPedal({"--yes", "assign", "II", "wave clip"});
    EXPECT_EQ(assign.status, 0) << assign.err.toStdString();
    EXPECT_EQ(assign.out, "Control II: Wave Clip\n");
    EXPECT_TRUE(OnPedal({"info"}).out.contains("Control II: Wave Clip\n"));
    // A control's list holds only its own parameters.
    EXPECT_EQ(Cli({"assign", "I", "High Notes Cut"}).status, 2);

    // The pedal's own front panel is the pedal's: nothing is sent.
    const CliRun frontPanel = OnPedal({"set", "Dry", "20"});
    EXPECT_EQ(frontPanel.status, 1);
    EXPECT_TRUE(frontPanel.err.contains("Dry is set on the pedal itself"));
}

// One command line, the exit status it must end with, and a piece of text it must print.
struct UsageCase {
    const char* name;
    QStringList arguments;
    int status;
    const char* says;  // on standard output for 0, standard error otherwise
};

class Usage : public ::testing::TestWithParam<UsageCase> {};

TEST_P(Usage, EndsWithItsStatusAndSaysWhy) {
    const UsageCase& c = GetParam();
    const CliRun run = Cli(c.arguments);
    EXPECT_EQ(run.status, c.status);
    EXPECT_TRUE((c.status == 0 ? run.out : run.err).contains(QString::fromLatin1(c.says)))
        << run.out.toStdString() << run.err.toStdString();
}

// Each case's name becomes the test name suffix. Only noPedal names a port, one that should not
// exist, and it expects status 3.
INSTANTIATE_TEST_SUITE_P(
    Cli, Usage,
    ::testing::Values(UsageCase{"help", {"--help"}, 0, "usage: quendle-cli"},
                      UsageCase{"version", {"--version"}, 0, "quendle-cli 1."},
                      UsageCase{"unknownOption", {"--frobnicate", "info"}, 2, "unknown option"},
                      UsageCase{"unknownCommand", {"frobnicate"}, 2, "unknown command"},
                      UsageCase{"unknownParameter", {"get", "Volume"}, 2, "no parameter"},
                      UsageCase{"badValue", {"set", "Input Level", "loud"}, 2, "is not a value"},
                      UsageCase{"noPedal", {"--port", "/dev/quendle-none", "info"}, 3, "not"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
