#include "ui/FirmwareUpgradeWindow.h"

#include "session/PedalSession.h"

#include "device/PedalLink.h"

#include <QVBoxLayout>

#include "device/Communication.h"
#include "device/Connection.h"
#include "device/StandIn.h"
#include "firmware/Bootloader.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Errors.h"
#include "platform/Resources.h"
#include "platform/Time.h"
#include "ui/MainWindow.h"
#include "ui/MainWindowConnection.h"

using platform::Guarded;

DeferredWindow<FirmwareUpgradeWindow> firmwareUpgradeWindow;
QString FirmwareResourceName;
std::int32_t FirmwareVersionNumber = 0;

namespace {
const QString kFirmware4 = QStringLiteral("Firmware_4");
// Combo box items have no object name; the item's name travels as its data.
const QString kFirmware4ItemName = QStringLiteral("itmFirmware4");
}  // namespace

void LoadFirmwareImage() {
    const QByteArray image = platform::ReadResource(FirmwareResourceName);
    FirmwareSize = static_cast<std::int32_t>(image.size());
    ConsolePrint(QStringLiteral("Firmware num of bytes: ") + QString::number(FirmwareSize));
    FirmwareHexText = BytesToHex(image);
}

FirmwareUpgradeWindow::FirmwareUpgradeWindow(PedalSession& session, platform::Settings* settings,
                                             QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint),
      session_(session),
      ownSettings_(settings ? nullptr : std::make_unique<platform::MemorySettings>()),
      settings_(settings ? settings : ownSettings_.get()) {
    setObjectName(QStringLiteral("firmwareUpgradeWindow"));
    setWindowTitle(QStringLiteral("Firmware Upgrade"));
    // Taller than the window once was by the pacing choice's row.
    setFixedSize(196, 165);

    firmwareImageList = new QComboBox(this);
    firmwareImageList->setObjectName(QStringLiteral("firmwareImageList"));
    firmwareImageList->setAccessibleName(QStringLiteral("Firmware image"));
    firmwareImageList->addItem(kFirmware4, kFirmware4ItemName);
    firmwareImageList->setCurrentIndex(-1);
    firmwareImageList->setPlaceholderText(QStringLiteral("Choose the firmware"));

    upgradeButton = new QPushButton(QStringLiteral("Upgrade Firmware"), this);
    upgradeButton->setObjectName(QStringLiteral("upgradeButton"));

    firmwareImageList->setAccessibleName(QStringLiteral("Firmware image"));

    carefulPacingCheck = new QCheckBox(QStringLiteral("Careful pacing"), this);
    carefulPacingCheck->setObjectName(QStringLiteral("carefulPacingCheck"));
    carefulPacingCheck->setToolTip(QStringLiteral(
        "Send the firmware one byte at a time with fixed pauses, for a pedal that does not take "
        "whole frames. Slower: about 35 s instead of about 11 s."));
    carefulPacingCheck->setChecked(settings_->Flag(QLatin1String(kCarefulPacingKey)));

    upgradeProgress = new QProgressBar(this);
    upgradeProgress->setObjectName(QStringLiteral("upgradeProgress"));
    upgradeProgress->setAccessibleName(QStringLiteral("Upgrade progress"));
    upgradeProgress->setOrientation(Qt::Horizontal);
    upgradeProgress->setRange(0, 100);
    upgradeProgress->setValue(0);
    // The bar names the step under way; empty until an upgrade starts.
    upgradeProgress->setFormat(QString());
    upgradeProgress->setTextVisible(true);
    upgradeProgress->setAlignment(Qt::AlignCenter);
    // The longest step, "Writing block 209 of 210 — 99%", fits the narrow window.
    QFont small = upgradeProgress->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    upgradeProgress->setFont(small);

    doNotUnplugLabel =
        new QLabel(QStringLiteral("Do not unplug the pedal until the upgrade has finished."), this);
    doNotUnplugLabel->setObjectName(QStringLiteral("doNotUnplugLabel"));
    doNotUnplugLabel->setWordWrap(true);
    doNotUnplugLabel->setAlignment(Qt::AlignCenter);
    doNotUnplugLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(4);
    layout->addWidget(firmwareImageList);
    layout->addWidget(upgradeButton);
    layout->addWidget(carefulPacingCheck);
    layout->addWidget(upgradeProgress);
    layout->addWidget(doNotUnplugLabel);
    layout->addStretch(1);

    connect(firmwareImageList, &QComboBox::currentIndexChanged, this, Guarded([this] {
                if (firmwareImageList->currentIndex() >= 0) onFirmwareImageChosen();
            }));
    connect(upgradeButton, &QPushButton::clicked, this, Guarded([this] { onUpgradeClicked(); }));
    connect(carefulPacingCheck, &QCheckBox::toggled, this,
            [this](bool on) { settings_->SetValue(QLatin1String(kCarefulPacingKey), on); });
}

FirmwareUpgradeWindow::~FirmwareUpgradeWindow() {
    if (firmwareUpgradeWindow == this) firmwareUpgradeWindow = nullptr;
}

void FirmwareUpgradeWindow::setUp() {
    if (mainWindow)
        connect(this, &FirmwareUpgradeWindow::upgradeRunningChanged, mainWindow,
                &MainWindow::onFirmwareUpgradeRunningChanged);
}

void FirmwareUpgradeWindow::closeEvent(QCloseEvent* event) {
    if (session_.IsUpgrading()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void FirmwareUpgradeWindow::ShowStep(const QString& text, int position, int maximum) {
    if (maximum > 0) {
        upgradeProgress->setMaximum(maximum);
        upgradeProgress->setValue(position);
    }
    upgradeProgress->setFormat(text);
    // Screen readers take the value (the block) from the bar and the step
    // from its description.
    upgradeProgress->setAccessibleDescription(text);
}

void FirmwareUpgradeWindow::ShowBlock(const QString& phase, int block) {
    const int blocks = FirmwareBlockCount;
    // The share of the blocks already done, as the bar draws it.
    const int percent = blocks > 0 ? block * 100 / blocks : 0;
    ShowStep(QStringLiteral("%1 block %2 of %3 \u2014 %4%")
                 .arg(phase)
                 .arg(block)
                 .arg(blocks)
                 .arg(percent),
             block, blocks);
}

void FirmwareUpgradeWindow::SetRunning(bool running) {
    upgradeButton->setEnabled(!running);
    firmwareImageList->setEnabled(!running);
    carefulPacingCheck->setEnabled(!running);
    doNotUnplugLabel->setVisible(running);
    emit upgradeRunningChanged(running);
}

UpgradePacing FirmwareUpgradeWindow::WriteImage(UpgradePacing pacing) {
    const FirmwareProgress writing{
        [](int) {}, [this](int block) { ShowBlock(QStringLiteral("Writing"), block); }};
    for (;;) {
        try {
            ShowStep(QStringLiteral("Erasing\u2026"));
            SendEraseCommand(session_.link(), pacing);
            WriteFirmwareBlocks(session_.link(), writing, pacing);
            ShowStep(QStringLiteral("Writing the version record"));
            WriteVersionRecord(session_.link(), FirmwareVersionNumber, pacing);
            return pacing;
        } catch (const BootloaderFailure& failure) {
            // Only a step the bootloader did not take is worth another try,
            // and only once: careful pacing is as slow as the pedal was
            // ever driven.
            if (pacing != UpgradePacing::ByAnswers || !failure.unanswered()) throw;
            pacing = UpgradePacing::Careful;
            const QString said =
                QStringLiteral(
                    "Firmware upgrade: %1 failed (%2); erasing and writing again with "
                    "%3.")
                    .arg(PacingName(UpgradePacing::ByAnswers), failure.reason(),
                         PacingName(pacing));
            ConsolePrint(said);
            if (mainWindow)
                mainWindow->statusLabel->setText(QStringLiteral(
                    "The pedal did not take the firmware paced by its answers: writing it again "
                    "with careful pacing"));
            ShowStep(QStringLiteral("Starting again with careful pacing"));
            // The unanswered step may have left the bootloader waiting for
            // the rest of it: the erase must not be taken as that rest.
            BringBootloaderBackInStep(session_.link());
        }
    }
}

void FirmwareUpgradeWindow::onFirmwareImageChosen() {
    const QString text = firmwareImageList->currentText();
    FirmwareResourceName = text;
    // Only the last character names the version ("Firmware_4" gives 4).
    const QString last = text.right(1);
    if (last.isEmpty() || last[0] < QLatin1Char('0') || last[0] > QLatin1Char('9'))
        throw platform::ConversionError(last);
    FirmwareVersionNumber = last[0].unicode() - '0';
    ConsolePrint(QStringLiteral("Firmware Version: ") + QString::number(FirmwareVersionNumber));
    ConsolePrint(text);
}

void FirmwareUpgradeWindow::onUpgradeClicked() {
    // The reply waits keep this window responsive; a second press must not
    // start another upgrade inside the running one.
    const PedalSession::Upgrade run(session_);
    if (!run.running()) return;
    // No other exchange may come between two steps of the bootloader's.
    const PedalLink::Hold hold(session_.link(), QStringLiteral("the firmware upgrade"));
    if (!hold.acquired()) return;
    // Outside Upgrade Mode the bootloader's answers would be read as DSP text
    // and every step would look refused, after the flash had been erased.
    if (!FirmwareUpgradeMode) {
        platform::ShowMessage(QStringLiteral(
            "Upgrade Mode is off: tick Upgrade Mode in the Firmware Upgrade menu before "
            "upgrading the firmware."));
        return;
    }

    // Without a pedal the first step would end the upgrade with nothing said:
    // the link has nobody to report as gone.
    if (!session_.link().IsOpen()) {
        platform::ShowMessage(
            QStringLiteral("No pedal is connected: with Upgrade Mode ticked, use Scan and "
                           "Connect before upgrading the firmware."));
        return;
    }

    // Connected, but not to the bootloader (Upgrade Mode was ticked after a
    // plain Connect, or the sync byte went unanswered): the erase would go to
    // the pedal's running effect as a command of its own.
    if (!session_.link().InBootloader()) {
        platform::ShowMessage(QStringLiteral(
            "The pedal is not in its bootloader: use Disconnect, then Connect with Upgrade Mode "
            "ticked before upgrading the firmware."));
        return;
    }

    LoadFirmwareImage();
    // Refused images go no further than this: nothing has been sent yet.
    CheckFirmwareImage();
    if (!StandInMayBeSent(QByteArray::fromHex(FirmwareHexText.toLatin1()),
                          QStringLiteral("This editor carries a stand-in in place of the pedal's "
                                         "firmware. Written to a real pedal, the pedal will not "
                                         "work until its real firmware is written again. Write "
                                         "it anyway?"))) {
        ConsolePrint(QStringLiteral("Firmware upgrade refused: stand-in image"));
        return;
    }
    SplitFirmwareImage();

    // Nothing can be changed while the pedal is between two firmwares; the
    // reply waits keep the windows answering meanwhile.
    SetRunning(true);
    // However the upgrade ends, the locks come off, and before any message
    // about how it ended.
    struct EndRun {
        FirmwareUpgradeWindow* window;
        bool active = true;
        void Release() {
            if (active) window->SetRunning(false);
            active = false;
        }
        ~EndRun() { Release(); }
    } endRun{this};
    const FirmwareProgress verifying{
        [](int) {}, [this](int block) { ShowBlock(QStringLiteral("Verifying"), block); }};
    const UpgradePacing chosen =
        carefulPacingCheck->isChecked() ? UpgradePacing::Careful : UpgradePacing::ByAnswers;
    UpgradePacing pacing = chosen;
    ConsolePrint(QStringLiteral("firmware upgrade with ") + PacingName(pacing));
    try {
        upgradeProgress->setRange(0, 100);
        upgradeProgress->setValue(0);
        // An earlier attempt may have left the bootloader waiting for the
        // rest of a command; it would take the erase as that rest.
        if (BootloaderMidCommand) {
            ShowStep(QStringLiteral("Bringing the bootloader back in step\u2026"));
            BringBootloaderBackInStep(session_.link());
        }
        pacing = WriteImage(pacing);
        // Only firmware that reads back as written may be started: anything
        // else keeps the pedal in its bootloader, where another try can mend it.
        VerifyFirmwareBlocks(session_.link(), verifying);
        ShowStep(QStringLiteral("Verifying the version record"));
        VerifyVersionRecord(session_.link(), FirmwareVersionNumber);
    } catch (const BootloaderFailure& failure) {
        // The mode and the buttons stay as they are, so the user can retry.
        ShowStep(QStringLiteral("Upgrade stopped"));
        endRun.Release();
        if (!failure.cancelled()) platform::ShowMessage(failure.message());
        return;
    }

    ShowStep(QStringLiteral("Starting the pedal"));
    // Paced by its answers, the pedal says when it has taken each step; the
    // careful pacing gives it the 2 s it has always had before Go.
    if (pacing == UpgradePacing::Careful) platform::WaitMs(2000);
    if (PedalWaitsCancelled()) return;
    // Which pacing wrote the image: in the console and, once the upgrade is
    // over, on the main window's status line.
    const QString pacingUsed =
        pacing == chosen ? QStringLiteral("Firmware written with %1.").arg(PacingName(pacing))
                         : QStringLiteral("Firmware written with %1: the pedal did not take %2.")
                               .arg(PacingName(pacing), PacingName(chosen));
    ConsolePrint(pacingUsed);
    QString outcome = QStringLiteral("Firmware Upgrade Complete, device will now restart");
    bool restarted = false;
    try {
        SendGoCommand(session_.link(), pacing);
        // The pedal leaves its bootloader for the new firmware.
        session_.link().SetInBootloader(false);
        session_.SetLastSeenInBootloader(false);
        restarted = true;
    } catch (const BootloaderFailure& failure) {
        if (failure.cancelled()) {
            // The pedal went away before it acknowledged the restart: the
            // bar must not go on saying it is being started.
            ShowStep(QStringLiteral("Upgrade stopped"));
            return;
        }
        // Nothing is gained by writing again: the flash holds the new firmware.
        outcome = QStringLiteral(
                      "The new firmware was written and verified, but the pedal did "
                      "not restart: ") +
                  failure.reason() +
                  QStringLiteral(
                      ". Switch the pedal off and on again to start the new firmware, "
                      "then use Disconnect and Connect.");
    }

    ShowStep(QString());
    endRun.Release();
    upgradeButton->setEnabled(false);
    hide();
    if (mainWindow) mainWindow->upgradeModeAction->setChecked(false);
    FirmwareUpgradeMode = false;
    if (mainWindow) {
        // The pedal runs its effect again. One that did not acknowledge Go
        // may still be in its bootloader, which would take a Request's bytes,
        // or an upload's (they could erase the flash), as commands: those
        // wait for the next Connect.
        mainWindow->requestButton->setEnabled(restarted);
        mainWindow->uploadButton->setEnabled(restarted);
        ShowWhetherSettingsGoOut();
        mainWindow->statusLabel->setText(pacingUsed);
    }
    // Told once the editor is back in its usual state.
    platform::ShowMessage(outcome);
}
