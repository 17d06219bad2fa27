// The long transfers against the wire they cross, side by side in one run.
//
// The pedal is quendle-pedal-sim --timed on a pseudo-terminal, reached
// through the editor's serial-port backend as a real pedal is: it carries
// bytes both ways at 115,200 baud 8N1 (11,520 bytes/s) and its bootloader
// takes the flash times of its microcontroller (StmBootloader::FlashTiming).
// Every figure is the median of --runs runs (3 by default), each against a
// freshly started pedal.
//
//   1. The firmware upgrade paced by the pedal's answers (connect and sync,
//      erase, write, read back, Go) against stm32flash writing, verifying
//      and starting the same image on the same wire (stm32flash -b 115200
//      -m 8n1 -w IMAGE -v -g 0x08000000 TERMINAL). Goal: at most 1.10 times.
//   2. The same upgrade with careful pacing against its floor: its fixed
//      sleeps and pauses, the wire time they do not cover, and the flash
//      times. Goal: at most 1.05 times.
//   3. The algorithm upload (4,640 bytes) and the console's EEPROM read
//      (16 KiB) against their wire time plus the pauses they keep. Goal: at
//      most 1.05 times each.
//
//   quendle-firmware-bench [--runs N] [--no-careful] [--pedal-sim PATH]
//                          [--stm32flash PATH]

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <vector>

#include "device/Communication.h"
#include "device/Connection.h"
#include "device/DriverCalls.h"
#include "device/EepromRead.h"
#include "device/PedalLink.h"
#include "device/SerialPortDriver.h"
#include "firmware/Bootloader.h"
#include "library/Upload.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "sim/StmBootloader.h"
#include "sim/VirtualPedal.h"

namespace {

constexpr int kVersion = 4;
constexpr double kStm32flashGoal = 1.10;
constexpr double kFloorGoal = 1.05;

double WireMs(std::int64_t bytes) {
    return static_cast<double>(sim::VirtualPedal::WireUs(static_cast<std::size_t>(bytes))) / 1000;
}

double ProgramMs(int bytes) {
    return static_cast<double>(sim::StmBootloader::FlashTiming::Typical().ProgramUs(
               static_cast<std::size_t>(bytes))) /
           1000;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// ---- the floor of an upgrade ------------------------------------------------

// One step that ends with the bootloader's answer. With careful pacing the
// bytes go out one by one and the last is written hostBeforeLastMs after
// the step began (the sleeps and pauses before it); hostAfterLastMs of
// sleeps follow it before the answer is read. Paced by the answers, all go
// out in one write at once. Either way the bootloader starts its work when
// the last byte has crossed the wire, and its answer crosses back after it.
struct Step {
    int bytesOut = 0;
    double hostBeforeLastMs = 0;
    double hostAfterLastMs = 0;
    int answerBytes = 1;
    double deviceMs = 0;
};

double StepFloorMs(const Step& s) {
    const double lastArrives = std::max(s.hostBeforeLastMs + WireMs(1), WireMs(s.bytesOut));
    return std::max(s.hostBeforeLastMs + s.hostAfterLastMs,
                    lastArrives + s.deviceMs + WireMs(s.answerBytes));
}

struct Floor {
    double totalMs = 0;
    double sleepsMs = 0;  // the fixed sleeps and pauses alone
};

// The floor of connect-and-sync, erase, blocks, version record, read-back
// and Go for an image of imageBytes, as the pacing sends them.
Floor UpgradeFloor(int imageBytes, UpgradePacing pacing) {
    const bool careful = pacing == UpgradePacing::Careful;
    const double pauseMs =
        static_cast<double>(platform::PauseNanoseconds(kDataBytePauseIterations)) / 1e6;
    std::vector<Step> steps;
    auto paced = [&](int bytes, double before, double after, double device = 0) {
        steps.push_back(careful ? Step{bytes, before, after, 1, device}
                                : Step{bytes, 0, 0, 1, device});
    };
    // Frames of n bytes with a 1 ms sleep after each byte, then `reply` ms.
    auto frame = [&](int n, double reply, double device = 0) {
        paced(n, n - 1, 1 + reply, device);
    };
    auto read = [&](int n) {
        steps.push_back({2, 0, 0, 1, 0});
        steps.push_back({5, 0, 0, 1, 0});
        steps.push_back({2, 0, 0, 1 + n, 0});
    };
    steps.push_back({1, 0, 0, 1, 0});  // the sync byte
    // Erase command and global erase: 1 ms before each byte, 20 ms after.
    paced(2, 2, 20);
    paced(2, 2, 20,
          static_cast<double>(sim::StmBootloader::FlashTiming::Typical().massEraseUs) / 1000);
    for (int at = 0; at < imageBytes; at += 256) {
        const int n = std::min(256, imageBytes - at);
        frame(2, 20);
        frame(5, 20);
        // Count byte, 1 ms, the data with a pause after each byte, checksum, 1 ms.
        paced(n + 2, 1 + n * pauseMs, 1, ProgramMs(n));
    }
    frame(2, 20);
    frame(5, 20);
    frame(10, 20, ProgramMs(8));
    for (int at = 0; at < imageBytes; at += 256) read(std::min(256, imageBytes - at));
    read(8);
    Floor floor;
    if (careful) {
        floor.totalMs += 2000;  // before Go
        floor.sleepsMs += 2000;
    }
    frame(2, 100);
    frame(5, 100);
    for (const Step& s : steps) {
        floor.totalMs += StepFloorMs(s);
        floor.sleepsMs += s.hostBeforeLastMs + s.hostAfterLastMs;
    }
    return floor;
}

// ---- the pedal on its terminal ------------------------------------------------

class Pedal {
public:
    Pedal(const QString& program, const QStringList& options) {
        process_.start(program, options);
        if (!process_.waitForStarted(5000)) {
            std::fprintf(stderr, "%s could not be started\n", qPrintable(program));
            std::exit(2);
        }
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(5000)) std::exit(2);
        path_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    }
    ~Pedal() {
        process_.terminate();
        process_.waitForFinished(5000);
    }
    const QString& Path() const { return path_; }

private:
    QProcess process_;
    QString path_;
};

// The bench's link: a fresh one for each terminal it opens.
std::optional<PedalLink> g_link;

// The editor's link opened on the pedal's terminal.
void Open(const QString& path) {
    ftd::InstallDriver(std::make_unique<SerialPortDriver>(QStringList{path}));
    SetLinkSettings();
    g_link.emplace();
    if (g_link->Open(path) != ftd::FT_OK) {
        std::fprintf(stderr, "the pedal's terminal %s could not be opened\n", qPrintable(path));
        std::exit(2);
    }
}

void Close() {
    g_link->Close();
    FirmwareUpgradeMode = false;
}

// Connect in Upgrade Mode, then the upgrade as the window runs it, without
// the message box at the end. Milliseconds from the open to Go's ACK.
double TimedUpgrade(const QString& path, const QByteArray& image, UpgradePacing pacing) {
    FirmwareSize = static_cast<std::int32_t>(image.size());
    FirmwareHexText = BytesToHex(image);
    CheckFirmwareImage();
    SplitFirmwareImage();
    QElapsedTimer timer;
    timer.start();
    Open(path);
    FirmwareUpgradeMode = true;
    if (!SynchroniseWithBootloader(*g_link).ready) {
        std::fprintf(stderr, "no answer from the pedal's bootloader on %s\n", qPrintable(path));
        std::exit(2);
    }
    try {
        const PedalLink::Hold hold(*g_link, QStringLiteral("the firmware upgrade"));
        SendEraseCommand(*g_link, pacing);
        WriteFirmwareBlocks(*g_link, {}, pacing);
        WriteVersionRecord(*g_link, kVersion, pacing);
        VerifyFirmwareBlocks(*g_link, {});
        VerifyVersionRecord(*g_link, kVersion);
        if (pacing == UpgradePacing::Careful) platform::WaitMs(2000);
        SendGoCommand(*g_link, pacing);
    } catch (const BootloaderFailure& failure) {
        std::fprintf(stderr, "the upgrade failed: %s\n", qPrintable(failure.message()));
        std::exit(2);
    }
    const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    Close();
    return ms;
}

QByteArray FirmwareImage(bool& builtIn) {
    if (auto image = platform::FindResource(QStringLiteral("FIRMWARE_4"))) {
        builtIn = true;
        return *image;
    }
    // Without the image resource: the same size, varied bytes.
    builtIn = false;
    QByteArray image(53704, '\0');
    std::uint32_t state = 0x2545F491u;
    for (char& c : image) {
        state = state * 1664525u + 1013904223u;
        c = static_cast<char>(state >> 24);
    }
    return image;
}

void Row(const char* what, const std::vector<double>& runs, double against, const char* againstWhat,
         double goal) {
    const double median = Median(runs);
    std::printf("  %-30s median %8.3f s  (runs:", what, median / 1000);
    for (double ms : runs) std::printf(" %.3f", ms / 1000);
    std::printf(")\n  %-30s %-8s %8.3f s   ratio %.3f   goal <= %.2f: %s\n", "", againstWhat,
                against / 1000, median / against, goal,
                median / against <= goal ? "met" : "NOT met");
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int runs = 3;
    bool careful = true;
    QString pedalSim = QStringLiteral(QUENDLE_PEDAL_SIM_PATH);
    QString stm32flash = QStandardPaths::findExecutable(QStringLiteral("stm32flash"));
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            runs = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--no-careful") == 0) {
            careful = false;
        } else if (std::strcmp(argv[i], "--pedal-sim") == 0 && i + 1 < argc) {
            pedalSim = QString::fromLocal8Bit(argv[++i]);
        } else if (std::strcmp(argv[i], "--stm32flash") == 0 && i + 1 < argc) {
            stm32flash = QString::fromLocal8Bit(argv[++i]);
        } else {
            std::fprintf(stderr,
                         "usage: quendle-firmware-bench [--runs N] [--no-careful] "
                         "[--pedal-sim PATH] [--stm32flash PATH]\n");
            return 1;
        }
    }
    platform::InstallRecordingDialogs();
    // The log is not the subject here; it is produced and dropped.
    platform::SetConsoleSink([](const QString&, platform::Scroll) {});

    bool builtIn = false;
    const QByteArray image = FirmwareImage(builtIn);
    QTemporaryDir folder;
    const QString imageFile = folder.filePath(QStringLiteral("firmware.bin"));
    {
        QFile file(imageFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size()) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(imageFile));
            return 2;
        }
    }
    std::printf(
        "The pedal: quendle-pedal-sim --timed on a pseudo-terminal (115,200 baud 8N1 both "
        "ways, flash times of its part), %d run%s each, medians\n",
        runs, runs == 1 ? "" : "s");
    std::printf("image: %lld bytes, %lld blocks (%s)\n\n", static_cast<long long>(image.size()),
                static_cast<long long>((image.size() + 255) / 256),
                builtIn ? "built-in FIRMWARE_4" : "generated stand-in of its size");

    const QStringList boot = {QStringLiteral("--bootloader"), QStringLiteral("--timed")};

    // 1. Paced by the answers, against stm32flash.
    std::vector<double> byAnswers, flasher;
    for (int r = 0; r < runs; ++r) {
        {
            const Pedal pedal(pedalSim, boot);
            byAnswers.push_back(TimedUpgrade(pedal.Path(), image, UpgradePacing::ByAnswers));
        }
        if (stm32flash.isEmpty()) continue;
        const Pedal pedal(pedalSim, boot);
        QProcess flash;
        QElapsedTimer timer;
        timer.start();
        flash.start(stm32flash,
                    {QStringLiteral("-b"), QStringLiteral("115200"), QStringLiteral("-m"),
                     QStringLiteral("8n1"), QStringLiteral("-w"), imageFile, QStringLiteral("-v"),
                     QStringLiteral("-g"), QStringLiteral("0x08000000"), pedal.Path()});
        flash.waitForFinished(120000);
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        if (flash.exitStatus() != QProcess::NormalExit || flash.exitCode() != 0) {
            std::fprintf(stderr, "stm32flash failed:\n%s\n",
                         flash.readAllStandardError().constData());
            return 2;
        }
        flasher.push_back(ms);
    }
    const Floor answersFloor =
        UpgradeFloor(static_cast<int>(image.size()), UpgradePacing::ByAnswers);
    std::printf(
        "Firmware upgrade, connect to Go (write, read back, start), paced by the pedal's "
        "answers:\n");
    if (flasher.empty()) {
        std::printf(
            "  stm32flash is not installed: the comparison was not run (apt-get install "
            "stm32flash)\n");
        std::printf("  %-30s median %8.3f s\n", "the editor", Median(byAnswers) / 1000);
    } else {
        std::printf("  %-30s median %8.3f s  (runs:", "stm32flash -w -v -g",
                    Median(flasher) / 1000);
        for (double ms : flasher) std::printf(" %.3f", ms / 1000);
        std::printf(")\n");
        Row("the editor", byAnswers, Median(flasher), "stm32flash", kStm32flashGoal);
    }
    std::printf("  %-30s its own floor (wire and flash times) %.3f s, ratio %.3f\n\n", "",
                answersFloor.totalMs / 1000, Median(byAnswers) / answersFloor.totalMs);

    // 2. Careful pacing, against its floor.
    if (careful) {
        std::vector<double> carefulRuns;
        for (int r = 0; r < runs; ++r) {
            const Pedal pedal(pedalSim, boot);
            carefulRuns.push_back(TimedUpgrade(pedal.Path(), image, UpgradePacing::Careful));
        }
        const Floor floor = UpgradeFloor(static_cast<int>(image.size()), UpgradePacing::Careful);
        std::printf(
            "Firmware upgrade with careful pacing (floor: sleeps and pauses %.3f s, with "
            "the wire and flash times they do not cover):\n",
            floor.sleepsMs / 1000);
        Row("the editor", carefulRuns, floor.totalMs, "floor", kFloorGoal);
        std::printf("\n");
    }

    // 3. Upload and EEPROM read on the running pedal.
    const auto algorithm = platform::FindResource(QStringLiteral("QUENDLE_MK3_0008"));
    const QString uploadImage = algorithm ? QString::fromLatin1(algorithm->trimmed()) : QString();
    std::vector<double> uploads, reads;
    std::int64_t answerBytes = 0;
    for (int r = 0; r < runs; ++r) {
        const Pedal pedal(pedalSim, {QStringLiteral("--timed")});
        Open(pedal.Path());
        if (!uploadImage.isEmpty()) {
            QElapsedTimer timer;
            timer.start();
            const UploadResult result = UploadExchange(*g_link, uploadImage);
            uploads.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            if (!result.answer.whole()) {
                std::fprintf(stderr, "the upload got no whole answer\n");
                return 2;
            }
        }
        QElapsedTimer timer;
        timer.start();
        const ExchangeResult read = EepromReadExchange(*g_link, 0, 16383);
        reads.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (!read.whole()) {
            std::fprintf(stderr, "the EEPROM read got no whole answer: %s\n",
                         qPrintable(read.problem));
            return 2;
        }
        // The answer's last LF may come after the read ended.
        answerBytes = read.answer.size() + (read.answer.endsWith('\n') ? 0 : 1);
        Close();
    }
    if (!uploads.empty()) {
        const std::int64_t bytes = uploadImage.size() / 2;
        // The pre-upload message crosses during the 400 ms; the image, then
        // the 17-byte answer, after it.
        const double floor = 400 + WireMs(bytes) + WireMs(kUploadAnswerLength);
        std::printf(
            "Algorithm upload, %lld bytes (floor: the 400 ms pause, then the image and "
            "its answer on the wire):\n",
            static_cast<long long>(bytes));
        Row("the editor", uploads, floor, "floor", kFloorGoal);
    } else {
        std::printf("Algorithm upload: the image resource QUENDLE_MK3_0008 is missing; not run\n");
    }
    // The pedal answers as soon as the request has come; its answer crosses
    // the wire during the 200 ms pause and after it.
    const double readFloor = std::max(200.0, WireMs(5) + WireMs(answerBytes));
    std::printf(
        "EEPROM read, 16,384 values, %lld bytes of answer (floor: the request and the "
        "answer on the wire, the 200 ms pause within it):\n",
        static_cast<long long>(answerBytes));
    Row("the editor", reads, readFloor, "floor", kFloorGoal);
    return 0;
}
