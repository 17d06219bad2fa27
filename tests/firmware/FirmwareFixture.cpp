/*
 * Helpers that bring the editor into a bootloader connection the way a user would, then watch what
 * the upgrade sends. SetUp always turns on careful pacing and, unless the subclass opts out,
 * installs a scripted bootloader driver that `boot` points into. CaptureConsole and RecordTimeline
 * must run before the action they watch. Timeline is read after it and, like RecordTimeline, reads
 * `boot`, so it only works with the scripted driver. TestImage and ToBytes build deterministic
 * images and turn them into flash-comparable bytes.
 */
#include "tests/firmware/FirmwareFixture.h"

#include "device/Connection.h"
#include "device/PedalLink.h"

#include <QAction>
#include <QComboBox>
#include <QPushButton>

#include "device/Communication.h"
#include "device/DriverCalls.h"
#include "platform/Console.h"
#include "ui/FirmwareUpgradeWindow.h"
#include "ui/MainWindow.h"

void FirmwareFixture::SetUp() {
    EditorFixture::SetUp();
    // The stepped sequence, its log and its faults are those of the careful
    // pacing, which stops where a step fails; the pacing by answers and its
    // way back to careful pacing have tests of their own.
    settings.SetValue(QLatin1String(FirmwareUpgradeWindow::kCarefulPacingKey), true);
    if (!UsesScriptedBootloader()) return;
    // The pointer is taken before the move, so `boot` stays valid for as long as the installed
    // driver does; ownership passes to the driver layer.
    auto owned = std::make_unique<ScriptedBootloaderDriver>();
    boot = owned.get();
    ftd::InstallDriver(std::move(owned));
    driver = nullptr;  // the fixture's virtual pedal is gone
}

void FirmwareFixture::TearDown() {
    platform::SetConsoleSink({});
    EditorFixture::TearDown();
}

// A failed ASSERT here leaves only this helper, not the calling test. The flag is set after Open
// and before the sync, which must come back as the text "79".
void FirmwareFixture::OpenBootloader(const QString& serial) {
    ASSERT_EQ(Session().link().Open(serial), ftd::FT_OK);
    FirmwareUpgradeMode = true;
    ASSERT_EQ(SynchroniseWithBootloader(Session().link()).received, QStringLiteral("79"));
}

// Each ASSERT stops the helper at the first step that did not reach the state the next step needs.
// Connect's success box is cleared, so tests start with no messages.
void FirmwareFixture::StartInBootloader() {
    StartEditor();
    mainWindow->upgradeModeAction->trigger();
    ASSERT_TRUE(FirmwareUpgradeMode);
    mainWindow->connectAction->trigger();
    ASSERT_EQ(dialogs->messages,
              QStringList{"Connection to bootloader succeeded, ready for firmware upgrade"});
    dialogs->messages.clear();
    ASSERT_TRUE(mainWindow->startUpgradeAction->isEnabled());
    mainWindow->startUpgradeAction->trigger();
    ASSERT_TRUE(firmwareUpgradeWindow->isVisible());
}

void FirmwareFixture::Choose(const QString& text) {
    auto* combo = firmwareUpgradeWindow->findChild<QComboBox*>(QStringLiteral("firmwareImageList"));
    combo->setCurrentIndex(combo->findText(text));
}

void FirmwareFixture::ClickUpgrade() {
    firmwareUpgradeWindow->findChild<QPushButton*>(QStringLiteral("upgradeButton"))->click();
}

void FirmwareFixture::CaptureConsole() {
    captured.clear();
    // Lines logged before any console existed are handed to the first sink;
    // they belong to no capture.
    platform::SetConsoleSink([](const QString&, platform::Scroll) {});
    platform::SetConsoleSink([this](const QString& line, platform::Scroll scroll) {
        captured << (scroll == platform::Scroll::ToEnd ? QStringLiteral("P ")
                                                       : QStringLiteral("A ")) +
                        line;
    });
}

namespace {
class TimelineClock : public platform::Clock {
public:
    explicit TimelineClock(std::function<void(const QString&)> record)
        : record_(std::move(record)) {}
    void SleepMs(int milliseconds) override { record_(QStringLiteral("s%1").arg(milliseconds)); }
    void BusyPause(std::uint64_t iterations) override {
        record_(iterations == 1000001 ? QStringLiteral("b")
                                      : QStringLiteral("b%1").arg(iterations));
    }

private:
    std::function<void(const QString&)> record_;
};
}  // namespace

// Each event is stored with the number of writes made since this call, so Timeline can slot it in
// before the write that followed it. This replaces any onMessage handler set earlier.
void FirmwareFixture::RecordTimeline() {
    events_.clear();
    const std::size_t from = boot->Writes().size();
    auto record = [this, from](const QString& event) {
        events_.emplace_back(boot->Writes().size() - from, event);
    };
    platform::InstallClock(std::make_unique<TimelineClock>(record));
    clock = nullptr;
    dialogs->onMessage = [record](const QString&) { record(QStringLiteral("MSG")); };
    timelineFrom_ = from;
}

QString FirmwareFixture::Timeline() const {
    QStringList parts;
    std::size_t next = 0;
    const auto& writes = boot->Writes();
    // The loop runs one step past the last write so that events recorded after the final write,
    // such as MSG, are still emitted. A write of several bytes shows them joined by colons.
    for (std::size_t w = timelineFrom_; w <= writes.size(); ++w) {
        while (next < events_.size() && events_[next].first == w - timelineFrom_)
            parts << events_[next++].second;
        if (w == writes.size()) break;
        parts << QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(writes[w].data()),
                                                static_cast<qsizetype>(writes[w].size()))
                                         .toHex(':')
                                         .toUpper());
    }
    return parts.join(QLatin1Char(' '));
}

QByteArray TestImage(int size) {
    QByteArray image(size, '\0');
    // A fixed-seed linear congruential generator keeps only the top byte of each state. Every call
    // of a given size yields the same bytes, and neighbouring blocks differ.
    std::uint32_t state = 0x2545F491u;
    for (int k = 0; k < size; ++k) {
        state = state * 1664525u + 1013904223u;
        image[k] = static_cast<char>(state >> 24);
    }
    return image;
}

sim::Bytes ToBytes(const QByteArray& bytes) {
    return sim::Bytes(bytes.begin(), bytes.end());
}
