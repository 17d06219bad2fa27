// The two pacings of the upgrade through the window, against the virtual
// pedal's bootloader: paced by its answers (the default) each frame goes out
// whole with no sleep; a step it does not take sends the upgrade on with
// careful pacing in the same run; careful pacing stops where a step fails;
// a read-back that differs stops before Go in either. The choice is
// remembered.
#include <QCheckBox>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>
#include <functional>

#include "app/EditorApp.h"
#include "firmware/Bootloader.h"
#include "platform/Resources.h"
#include "platform/Settings.h"
#include "tests/firmware/FirmwareFixture.h"
#include "ui/FirmwareUpgradeWindow.h"
#include "ui/MainWindow.h"

namespace {

constexpr std::uint32_t kBlock5 = 0x08000500;

struct PacingCase {
    const char* name;
    bool careful;                                    // the box ticked
    std::function<void(sim::VirtualPedal&)> inject;  // the fault armed, if any
    bool completes;
    // The pacing the image was written with, as the status line says it.
    QString statusLine;
    // A text the one message (or, when it completes, the console) holds.
    QString said;
};

void PrintTo(const PacingCase& c, std::ostream* os) {
    *os << c.name;
}

const QString kByAnswersWrote =
    QStringLiteral("Firmware written with pacing by the pedal's answers.");
const QString kCarefulWrote = QStringLiteral("Firmware written with careful pacing.");
const QString kFellBack = QStringLiteral(
    "Firmware written with careful pacing: the pedal did not take pacing by the pedal's "
    "answers.");

class PacingRun : public FirmwareFixture, public ::testing::WithParamInterface<PacingCase> {
protected:
    bool UsesScriptedBootloader() const override { return false; }
    void SetUp() override {
        FirmwareFixture::SetUp();
        settings.SetValue(QLatin1String(FirmwareUpgradeWindow::kCarefulPacingKey),
                          GetParam().careful);
        // A step nobody answers is given up on sooner.
        BootloaderReplyTimeoutMs = 100;
    }
    void TearDown() override {
        BootloaderReplyTimeoutMs = replyTimeoutMs_;
        FirmwareFixture::TearDown();
    }
    const int replyTimeoutMs_ = BootloaderReplyTimeoutMs;
};

TEST_P(PacingRun, WritesTheImageOrStopsBeforeGo) {
    const PacingCase& c = GetParam();
    const QByteArray image = platform::ReadResource("FIRMWARE_4");
    sim::VirtualPedal& pedal = AddPedal();
    pedal.EnterBootloader();
    StartInBootloader();
    ASSERT_EQ(firmwareUpgradeWindow->carefulPacingCheck->isChecked(), c.careful);
    if (c.inject) c.inject(pedal);
    pedal.ClearMessages();
    const int sleepsBefore = clock->sleeps;
    CaptureConsole();
    Choose("Firmware_4");
    ClickUpgrade();

    const sim::Bytes& flash = pedal.Flash();
    const bool flashIsImage =
        std::equal(image.begin(), image.end(), flash.begin(),
                   [](char a, std::uint8_t b) { return std::uint8_t(a) == b; });
    const auto& log = pedal.BootloaderLog();
    const bool started = std::find(log.begin(), log.end(), "go 08000000") != log.end();
    if (c.completes) {
        EXPECT_EQ(dialogs->messages, QStringList{kComplete});
        EXPECT_TRUE(flashIsImage);
        EXPECT_TRUE(started);
        EXPECT_EQ(mainWindow->statusLabel->text(), c.statusLine);
        EXPECT_TRUE(std::any_of(captured.begin(), captured.end(), [&](const QString& line) {
            return line.contains(c.said);
        })) << c.said.toStdString();
    } else {
        ASSERT_EQ(dialogs->messages.size(), 1);
        EXPECT_TRUE(dialogs->messages[0].contains(c.said)) << dialogs->messages[0].toStdString();
        EXPECT_FALSE(started);
        EXPECT_TRUE(pedal.InBootloader());
    }

    const auto& writes = pedal.Messages();
    const bool wholeFrames = std::any_of(writes.begin(), writes.end(),
                                         [](const sim::Bytes& w) { return w.size() == 258; });
    if (!c.careful) {
        // Paced by the answers: the data frames went out whole and nothing
        // slept before the first step the pedal did not take.
        EXPECT_TRUE(wholeFrames);
        if (c.statusLine == kByAnswersWrote) EXPECT_EQ(clock->sleeps, sleepsBefore);
    } else {
        EXPECT_FALSE(wholeFrames);
        EXPECT_TRUE(std::all_of(writes.begin(), writes.end(),
                                [](const sim::Bytes& w) { return w.size() == 1; }));
    }
}

const PacingCase kPacingCases[] = {
    {"ByAnswers", false, nullptr, true, kByAnswersWrote, kByAnswersWrote},
    {"Careful", true, nullptr, true, kCarefulWrote, kCarefulWrote},
    // Refused at block 5 while paced by the answers: said, erased, and
    // written again with careful pacing in the same run.
    {"ByAnswersRefusedAtABlock", false, [](sim::VirtualPedal& p) { p.NackWriteMemory(5); }, true,
     kFellBack,
     "pacing by the pedal's answers failed (the bootloader refused the data of block 5 at "
     "address 08000500 (NOT ACK)); erasing and writing again with careful pacing."},
    // Steps since the sync: erase command 1, global erase 2, then three per
    // block; step 18 is the Write Memory command of block 5, taken but left
    // unanswered, so the bootloader is first brought back in step.
    {"ByAnswersUnansweredCommand", false,
     [](sim::VirtualPedal& p) { p.FailBootloaderStep(p.BootloaderSteps() + 17, {}); }, true,
     kFellBack, "no answer from the bootloader to the Write Memory command for block 5"},
    {"CarefulRefusedAtABlock",
     true,
     [](sim::VirtualPedal& p) { p.NackWriteMemory(5); },
     false,
     {},
     "the bootloader refused the data of block 5"},
    // A byte the read-back finds wrong stops the upgrade before Go, whichever
    // pacing wrote it: writing again would not tell more.
    {"ByAnswersReadBackDiffers",
     false,
     [](sim::VirtualPedal& p) { p.CorruptFlashWrite(kBlock5 + 7); },
     false,
     {},
     "the pedal's flash differs from block 5 of the image at address 08000507"},
    {"CarefulReadBackDiffers",
     true,
     [](sim::VirtualPedal& p) { p.CorruptFlashWrite(kBlock5 + 7); },
     false,
     {},
     "the pedal's flash differs from block 5 of the image at address 08000507"},
};

INSTANTIATE_TEST_SUITE_P(Cases, PacingRun, ::testing::ValuesIn(kPacingCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The box is remembered through the settings the windows are handed, so a
// window built again (as at the next start) shows the last choice.
TEST_F(FirmwareFixture, CarefulPacingIsRememberedAcrossRuns) {
    settings.SetValue(QLatin1String(FirmwareUpgradeWindow::kCarefulPacingKey), false);
    StartEditor();
    EXPECT_FALSE(firmwareUpgradeWindow->carefulPacingCheck->isChecked());
    firmwareUpgradeWindow->carefulPacingCheck->click();
    EXPECT_TRUE(settings.Flag(QLatin1String(FirmwareUpgradeWindow::kCarefulPacingKey)));
    DestroyWindows();
    StartEditor();
    EXPECT_TRUE(firmwareUpgradeWindow->carefulPacingCheck->isChecked());
    firmwareUpgradeWindow->carefulPacingCheck->click();
    DestroyWindows();
    StartEditor();
    EXPECT_FALSE(firmwareUpgradeWindow->carefulPacingCheck->isChecked());
}

// The desktop store keeps a value for the next run: another store on the
// same file reads it back.
TEST(DesktopSettings, KeepAValueForTheNextRun) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("editor.ini"));
    platform::MakeDesktopSettings(path)->SetValue(QStringLiteral("firmwareUpgrade/carefulPacing"),
                                                  true);
    EXPECT_TRUE(
        platform::MakeDesktopSettings(path)->Flag(QStringLiteral("firmwareUpgrade/carefulPacing")));
    EXPECT_FALSE(platform::MakeDesktopSettings(path)->Flag(QStringLiteral("never/set")));
}

}  // namespace
