// The real serial code path end to end: the editor's serial-port backend,
// given the pseudo-terminal of quendle-pedal-sim as --port would give it,
// connects, asks the pedal who it is and disconnects; and what a real port
// does besides: silence, an unplug during a wait and between exchanges, a
// port held by another program, a device that sends when nobody asked.

#include <QAction>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>
#include <thread>

#include <fcntl.h>
#include <malloc.h>
#include <cstddef>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define QUENDLE_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUENDLE_ASAN 1
#endif
#endif
#ifdef QUENDLE_ASAN
#if __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#else
// GCC's address sanitizer runtime has it too, without shipping the header.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif
#endif

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QTimer>
#include "device/Communication.h"
#include "device/Connection.h"
#include "device/DriverCalls.h"
#include "device/PedalLink.h"
#include "device/SerialPortDriver.h"
#include "effects/PedalModel.h"
#include "tests/link/LinkSupport.h"
#include "tests/link/PedalSimFixture.h"
#include "session/PedalSession.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"

namespace {

using namespace linktest;

// Bytes the process has taken from the heap and not given back.
std::size_t HeapInUse() {
#ifdef QUENDLE_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}

// Processor time this process has used, in milliseconds.
double ProcessCpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

// A bare pseudo-terminal: the test is the device at its far end (master).
struct RawTerminal {
    RawTerminal() {
        master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
        path = QString::fromLocal8Bit(ptsname(master));
        // Held open, in raw mode, so that the terminal lives and stays raw
        // whoever opens and closes it.
        keep = open(ptsname(master), O_RDWR | O_NOCTTY);
        termios raw{};
        tcgetattr(keep, &raw);
        cfmakeraw(&raw);
        tcsetattr(keep, TCSANOW, &raw);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    }
    ~RawTerminal() {
        if (keep >= 0) close(keep);
        if (master >= 0) close(master);
    }
    bool ok() const { return master >= 0 && keep >= 0; }
    int master = -1;
    int keep = -1;
    QString path;
};

// Cases show their names in test listings.
template <class Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
    return os << c.name;
}

struct PtyCase {
    const char* name;
    QStringList options;
};

using PtyFaults = PedalSimFixture;

class PtyRoundTrip : public PtyFaults, public ::testing::WithParamInterface<PtyCase> {};

TEST_P(PtyRoundTrip, ConnectRequestDisconnectOverThePseudoTerminal) {
    const QString path =
        StartPedalSim(QStringList{"--firmware-version", "12", "--verbose"} + GetParam().options);
    ASSERT_TRUE(path.startsWith('/')) << path.toStdString();
    ConsoleRecorder console;
    const QString listed = mainWindow->deviceLabel->text();
    EXPECT_EQ(DeviceSerialNumber, path);

    mainWindow->connectAction->trigger();
    ASSERT_EQ(dialogs->messages, QStringList{});
    EXPECT_EQ(mainWindow->deviceLabel->text(), listed + " connected");
    EXPECT_TRUE(Session().IsConnected());
    EXPECT_TRUE(mainWindow->requestButton->isEnabled());

    QTest::mouseClick(mainWindow->requestButton, Qt::LeftButton);
    EXPECT_EQ(dialogs->messages, QStringList{});
    EXPECT_EQ(mainWindow->firmwareVersionLabel->text(), "Firmware Version: 0C");
    EXPECT_EQ(AlgorithmVersion, "0008");
    EXPECT_EQ(EffectNumber, "01");
    EXPECT_EQ(ReplyValues.size(), 81u);
    EXPECT_TRUE(console.Texts().contains("num of bytes received: 81"));
    EXPECT_FALSE(console.Texts().join('\n').contains("read-back skipped"));
    EXPECT_TRUE(mainWindow->assignButton->isEnabled());

    mainWindow->disconnectAction->trigger();
    EXPECT_EQ(dialogs->messages, QStringList{});
    EXPECT_EQ(mainWindow->deviceLabel->text(), listed + " ");
    EXPECT_FALSE(Session().IsConnected());
    EXPECT_FALSE(mainWindow->requestButton->isEnabled());

    // The pedal got exactly the request, in one piece.
    pedalSim.terminate();
    ASSERT_TRUE(pedalSim.waitForFinished(5000));
    const QString log = QString::fromLocal8Bit(pedalSim.readAllStandardError());
    EXPECT_TRUE(log.contains("received 2: 02 00")) << log.toStdString();
    EXPECT_EQ(log.count("received"), 1) << log.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Delivery, PtyRoundTrip,
                         ::testing::Values(PtyCase{"AtOnce", {}},
                                           // The answer trickles in at 115,200 baud.
                                           PtyCase{"AtWireRate", {"--paced"}},
                                           // A busy bridge hands it over in pieces.
                                           PtyCase{"PiecesOf8Every30ms",
                                                   {"--pieces", "8", "--piece-gap", "30"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A pedal that never answers, then one that goes away in the middle of a
// wait: the editor says so once and ends up disconnected, ready to connect.
TEST_F(PtyFaults, SilenceThenUnplugOverThePseudoTerminal) {
    const QString path = StartPedalSim({"--silent"});
    ASSERT_FALSE(path.isEmpty());
    PedalLink::TimeoutCapMs() = 300;
    mainWindow->connectAction->trigger();
    ASSERT_TRUE(Session().IsConnected());

    QTest::mouseClick(mainWindow->requestButton, Qt::LeftButton);
    EXPECT_EQ(dialogs->messages, QStringList{"The pedal did not answer."});
    EXPECT_TRUE(mainWindow->requestButton->isEnabled());
    EXPECT_FALSE(mainWindow->assignButton->isEnabled());
    EXPECT_TRUE(ReplyValues.empty());

    dialogs->messages.clear();
    PedalLink::TimeoutCapMs() = 5000;
    QTimer::singleShot(100, mainWindow, [this] { pedalSim.kill(); });
    QTest::mouseClick(mainWindow->requestButton, Qt::LeftButton);
    ASSERT_EQ(dialogs->messages.size(), 1) << dialogs->messages.join('|').toStdString();
    EXPECT_TRUE(dialogs->messages[0].startsWith("The pedal was disconnected ("));
    EXPECT_FALSE(Session().IsConnected());
    EXPECT_FALSE(mainWindow->deviceLabel->text().contains("connected"));
    EXPECT_FALSE(mainWindow->requestButton->isEnabled());
    EXPECT_TRUE(mainWindow->connectAction->isEnabled());
}

// The port held by another program (a serial terminal, a second editor):
// Connect fails with the driver's message, the console keeps the system's
// reason, and Connect works once the other program lets go.
TEST_F(PtyFaults, APortHeldByAnotherProgramSaysWhyInTheConsole) {
    const QString path = StartPedalSim({});
    ASSERT_FALSE(path.isEmpty());
    auto other = std::make_unique<QSerialPort>(path);
    ASSERT_TRUE(other->open(QIODevice::ReadWrite)) << other->errorString().toStdString();
    ConsoleRecorder console;

    mainWindow->connectAction->trigger();
    EXPECT_EQ(dialogs->messages,
              QStringList{"Open_USB_Device_By_Serial_Number - Device not opened..."});
    EXPECT_FALSE(Session().IsConnected());
    EXPECT_FALSE(mainWindow->requestButton->isEnabled());
    const QStringList reasons = console.Texts().filter("cannot open " + path + ": ");
    ASSERT_EQ(reasons.size(), 1) << console.Texts().join('|').toStdString();
    EXPECT_GT(reasons[0].size(), QString("cannot open " + path + ": ").size());

    other.reset();
    dialogs->messages.clear();
    mainWindow->connectAction->trigger();
    EXPECT_EQ(dialogs->messages, QStringList{});
    EXPECT_TRUE(Session().IsConnected());
    QTest::mouseClick(mainWindow->requestButton, Qt::LeftButton);
    EXPECT_EQ(dialogs->messages, QStringList{});
    EXPECT_EQ(ReplyValues.size(), 81u);
}

// The pedal unplugged while the editor is connected and idle (its terminal
// hangs up): the windows show it at once, with one box, not at the next
// click; Connect is offered again.
TEST_F(PtyFaults, AnUnplugBetweenExchangesIsShownAtOnce) {
    ASSERT_FALSE(StartPedalSim({}).isEmpty());
    mainWindow->connectAction->trigger();
    QTest::mouseClick(mainWindow->requestButton, Qt::LeftButton);
    ASSERT_EQ(dialogs->messages, QStringList{});
    ASSERT_TRUE(Session().IsConnected());

    pedalSim.kill();
    ASSERT_TRUE(pedalSim.waitForFinished(5000));
    EXPECT_TRUE(QTest::qWaitFor([this] { return !Session().IsConnected(); }, 5000));
    QTest::qWait(200);
    ASSERT_EQ(dialogs->messages.size(), 1) << dialogs->messages.join('|').toStdString();
    EXPECT_TRUE(dialogs->messages[0].startsWith("The pedal was disconnected ("));
    EXPECT_FALSE(Session().link().IsOpen());
    EXPECT_FALSE(mainWindow->deviceLabel->text().contains("connected"));
    EXPECT_FALSE(mainWindow->requestButton->isEnabled());
    EXPECT_TRUE(mainWindow->connectAction->isEnabled());
}

// Connected and idle, the device sends a few bytes (the late rest of an
// answer given up on, say): the editor stays connected and idle, not busy
// looking at the port again and again.
TEST_F(PtyFaults, BytesBetweenExchangesKeepNoCoreBusy) {
    RawTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    StartOnPort(terminal.path);
    mainWindow->connectAction->trigger();
    ASSERT_EQ(dialogs->messages, QStringList{});
    ASSERT_TRUE(Session().IsConnected());

    ASSERT_EQ(write(terminal.master, "12\r\n", 4), 4);
    const double before = ProcessCpuMs();
    QTest::qWait(1000);
    EXPECT_LT(ProcessCpuMs() - before, 500.0);
    EXPECT_TRUE(Session().IsConnected());
    EXPECT_TRUE(Session().link().IsOpen());
    EXPECT_EQ(dialogs->messages, QStringList{});
}

// The serial backend alone, nobody watching the port: a terminal that hung
// up is not read again and again (that kept a core busy until the next
// call), and that next call finds the device gone.
TEST_F(PtyFaults, AHungUpPortDoesNotKeepACoreBusy) {
    const QString path = LaunchPedalSim({});
    ASSERT_FALSE(path.isEmpty());
    SerialPortDriver serial(QStringList{path});
    std::uint32_t count = 0;
    ASSERT_EQ(serial.ListDeviceCount(count), ftd::FT_OK);
    ftd::FT_HANDLE handle = 0;
    ASSERT_EQ(serial.OpenBySerialNumber(path.toLocal8Bit().constData(), handle), ftd::FT_OK);

    pedalSim.kill();
    ASSERT_TRUE(pedalSim.waitForFinished(5000));
    const double before = ProcessCpuMs();
    QTest::qWait(1000);
    // Reading a hung-up terminal without end takes the whole second.
    EXPECT_LT(ProcessCpuMs() - before, 500.0);
    std::uint32_t waiting = 0;
    EXPECT_EQ(serial.GetQueueStatus(handle, waiting), ftd::FT_IO_ERROR);
    EXPECT_EQ(serial.Close(handle), ftd::FT_OK);
}

// A device on the port that never stops sending (not the pedal, or a
// pedal gone wrong) while the editor is connected and idle: what it sends is
// not piled up in memory without end, and once the receive side is emptied
// an answer is read as usual.
TEST(SerialBackend, ADeviceThatNeverStopsSendingIsNotPiledUpInMemory) {
    RawTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    const QString path = terminal.path;
    const int master = terminal.master;

    SerialPortDriver serial(QStringList{path});
    std::uint32_t count = 0;
    ASSERT_EQ(serial.ListDeviceCount(count), ftd::FT_OK);
    ftd::FT_HANDLE handle = 0;
    ASSERT_EQ(serial.OpenBySerialNumber(path.toLocal8Bit().constData(), handle), ftd::FT_OK);

    const QByteArray noise(4096, 'x');
    qint64 sent = 0;
    QElapsedTimer streaming;
    streaming.start();
    while (streaming.elapsed() < 3000 && sent < 8 * 1024 * 1024) {
        const ssize_t n = write(master, noise.constData(), static_cast<size_t>(noise.size()));
        if (n > 0) sent += n;
        QCoreApplication::processEvents();
    }
    std::uint32_t waiting = 0;
    ASSERT_EQ(serial.GetQueueStatus(handle, waiting), ftd::FT_OK);
    EXPECT_LE(waiting, 1024u * 1024u);

    ASSERT_EQ(serial.Purge(handle, ftd::FT_PURGE_RX), ftd::FT_OK);
    ASSERT_EQ(write(master, "12\r\n", 4), 4);
    QByteArray answer;
    QElapsedTimer reading;
    reading.start();
    while (answer.size() < 4 && reading.elapsed() < 3000) {
        ASSERT_EQ(serial.GetQueueStatus(handle, waiting), ftd::FT_OK);
        if (waiting > 0) {
            char buffer[64];
            std::uint32_t got = 0;
            ASSERT_EQ(serial.Read(handle, buffer, std::min<std::uint32_t>(waiting, 64), got),
                      ftd::FT_OK);
            answer.append(buffer, static_cast<qsizetype>(got));
        }
        QTest::qWait(5);
    }
    EXPECT_EQ(answer.right(4), QByteArray("12\r\n"));
    EXPECT_EQ(serial.Close(handle), ftd::FT_OK);
}

// A device that sends a byte at a time while nobody reads (a pedal gone
// wrong, up to 11,520 bytes a second): each byte costs the heap about what it
// holds, not a read block of its own; past the port's limit the rest is
// dropped, and the console says so once for the run of dropping, not per read.
TEST(SerialBackend, BytesThatComeOneAtATimeCostWhatIsKept) {
    RawTerminal terminal;
    ASSERT_TRUE(terminal.ok());
    SerialPortDriver serial(QStringList{terminal.path});
    std::uint32_t count = 0;
    ASSERT_EQ(serial.ListDeviceCount(count), ftd::FT_OK);
    ftd::FT_HANDLE handle = 0;
    ASSERT_EQ(serial.OpenBySerialNumber(terminal.path.toLocal8Bit().constData(), handle),
              ftd::FT_OK);
    ConsoleRecorder console;
    console.lines.clear();  // what earlier cases left for a console to come
    // Waits, bounded, until the port holds `wanted` bytes; what it holds.
    const auto takeInUntil = [&](std::uint32_t wanted) {
        std::uint32_t waiting = 0;
        const QDeadlineTimer due(5000);
        do {
            if (serial.GetQueueStatus(handle, waiting) != ftd::FT_OK) break;
        } while (waiting < wanted && !due.hasExpired());
        return waiting;
    };

    constexpr std::uint32_t kBytes = 3000;
    const std::size_t before = HeapInUse();
    for (std::uint32_t k = 1; k <= kBytes; ++k) {
        ASSERT_EQ(write(terminal.master, "x", 1), 1);
        ASSERT_EQ(takeInUntil(k), k);
    }
    const std::size_t after = HeapInUse();
    // A block of Qt's read buffer a byte was 32 KiB: 3,000 bytes took 96 MiB.
    EXPECT_LT(after - std::min(after, before), std::size_t(1) << 20)
        << "heap in use " << before << " -> " << after;

    // Past the limit, in many reads: the port keeps the limit, drops the rest.
    const QByteArray block(4096, 'y');
    const qint64 limit = SerialPortDriver::kReceiveBytes;
    qint64 sent = kBytes;
    int blocksDropped = 0;
    for (int turn = 0; blocksDropped < 16 && turn < 4 * limit / block.size(); ++turn) {
        const ssize_t n = write(terminal.master, block.constData(), std::size_t(block.size()));
        if (n > 0) sent += n;
        takeInUntil(std::uint32_t(std::min(sent, limit)));
        if (!console.Texts().isEmpty() && n > 0) ++blocksDropped;
    }
    EXPECT_EQ(blocksDropped, 16);
    EXPECT_EQ(takeInUntil(std::uint32_t(limit)), std::uint32_t(limit));
    const QString full = QStringLiteral(
        "receive buffer full (256 KiB not read): the device's further bytes are dropped");
    EXPECT_EQ(console.Texts(), QStringList{full});
    // Emptied, the port says how much went, and holds what comes next.
    ASSERT_EQ(serial.Purge(handle, ftd::FT_PURGE_RX), ftd::FT_OK);
    const QStringList texts = console.Texts();
    ASSERT_EQ(texts.size(), 2);
    static const QRegularExpression dropped(
        QStringLiteral("^dropped (\\d+) bytes from the device while the receive buffer was full$"));
    const QRegularExpressionMatch match = dropped.match(texts[1]);
    ASSERT_TRUE(match.hasMatch()) << texts[1].toStdString();
    EXPECT_GT(match.captured(1).toLongLong(), 0);
    EXPECT_LE(match.captured(1).toLongLong(), sent - limit);
    ASSERT_EQ(write(terminal.master, "12\r\n", 4), 4);
    EXPECT_EQ(takeInUntil(4), 4u);
    char answer[8] = {};
    std::uint32_t got = 0;
    ASSERT_EQ(serial.Read(handle, answer, sizeof answer, got), ftd::FT_OK);
    EXPECT_EQ(QByteArray(answer, int(got)), QByteArray("12\r\n"));
    EXPECT_EQ(console.Texts().size(), 2);
    EXPECT_EQ(serial.Close(handle), ftd::FT_OK);
}

// A guitarist's round over the real serial path: the pedal backed up, a knob
// the editor sets turned, saved as a preset and undone, the preset loaded, and the backup
// restored and checked against what the pedal then reports.
TEST_F(PtyFaults, PresetUndoBackupAndRestoreOverThePseudoTerminal) {
    ASSERT_FALSE(StartPedalSim({}).isEmpty());
    mainWindow->connectAction->trigger();
    mainWindow->algorithmList->setCurrentRow(0);
    mainWindow->onAlgorithmActivated();
    QTest::mouseClick(mainWindow->requestButton, Qt::LeftButton);
    ASSERT_EQ(dialogs->messages, QStringList{});
    const std::uint32_t original = Session().model().Value(SlotInputLevel);

    const QString backup = documents.filePath("VORKEL/Quendle MK3/pty.json");
    dialogs->fileNames.push_back(backup);
    mainWindow->backUpPedalAction->trigger();
    settingsWindow->inputLevelDial->setAngle(100);
    const std::uint32_t turned = Session().model().Value(SlotInputLevel);
    ASSERT_NE(turned, original);
    const QString preset = documents.filePath("VORKEL/Quendle MK3/Preset/pty.txt");
    dialogs->fileNames.push_back(preset);
    mainWindow->savePresetAction->trigger();
    UndoAction()->trigger();
    EXPECT_EQ(Session().model().Value(SlotInputLevel), original);
    dialogs->fileNames.push_back(preset);
    mainWindow->loadPresetAction->trigger();

    // What the pedal reports is what the preset holds. (A Request purges the
    // transmit side, so it comes a moment later, as a player's click would.)
    QTest::qWait(100);
    QTest::mouseClick(mainWindow->requestButton, Qt::LeftButton);
    EXPECT_EQ(Session().model().Value(SlotInputLevel), turned);
    dialogs->messages.clear();
    dialogs->fileNames.push_back(backup);
    mainWindow->restorePedalAction->trigger();
    EXPECT_EQ(dialogs->messages, QStringList{"The pedal now holds the settings of \"pty.json\"."});
    EXPECT_EQ(Session().model().Value(SlotInputLevel), original);
}

}  // namespace
