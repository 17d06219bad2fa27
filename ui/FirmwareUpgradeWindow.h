#pragma once
// The Firmware Upgrade window: the user picks one of the firmware images the
// editor carries and starts the upgrade through the pedal's bootloader.

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>

#include "firmware/Bootloader.h"
#include "platform/DeferredWindow.h"
#include "platform/Settings.h"

// The chosen image's resource name (the item text) and the version read from
// its last character; empty and 0 until a choice is made.
extern QString FirmwareResourceName;
extern std::int32_t FirmwareVersionNumber;

// Loads the resource named FirmwareResourceName into FirmwareSize and
// FirmwareHexText.
void LoadFirmwareImage();

class PedalSession;

class FirmwareUpgradeWindow : public QWidget {
    Q_OBJECT
public:
    // Where the setting "Careful pacing" is remembered (Settings seam); with
    // none, the window keeps it for its own life only.
    static constexpr const char* kCarefulPacingKey = "firmwareUpgrade/carefulPacing";

    FirmwareUpgradeWindow(PedalSession& session, platform::Settings* settings = nullptr,
                          QWidget* parent = nullptr);
    PedalSession& session() const { return session_; }
    ~FirmwareUpgradeWindow() override;

    QComboBox* firmwareImageList;
    QPushButton* upgradeButton;
    // Careful pacing (every byte on its own, with the pauses the pedal has
    // always been given) instead of pacing by the pedal's answers.
    QCheckBox* carefulPacingCheck;
    QProgressBar* upgradeProgress;
    // Shown while an upgrade runs.
    QLabel* doNotUnplugLabel;

    void setUp();
    void onFirmwareImageChosen();
    void onUpgradeClicked();

protected:
    // The window stays open while an upgrade runs: its bar and its warning
    // not to unplug the pedal are the only signs that the flash is being written.
    void closeEvent(QCloseEvent* event) override;

signals:
    // An upgrade starts (true) or ends however it ends (false); the main window
    // locks its connection commands meanwhile.
    void upgradeRunningChanged(bool running);

private:
    PedalSession& session_;
    // The step under way, on the bar: its text and, for the block phases, the
    // block as the bar's position out of the block count.
    void ShowStep(const QString& text, int position = 0, int maximum = 0);
    void ShowBlock(const QString& phase, int block);
    // The window's own controls and the main window's locks for a running upgrade.
    void SetRunning(bool running);
    // Erase, blocks and version record with the chosen pacing. A step the
    // bootloader refuses or does not answer while paced by its answers is
    // said (console, bar and status line), and the flash is erased and
    // written once more with careful pacing. Returns the pacing that wrote
    // the image; a failure of the careful pacing goes to the caller.
    UpgradePacing WriteImage(UpgradePacing pacing);

    std::unique_ptr<platform::Settings> ownSettings_;
    platform::Settings* settings_;
};

// Built when first used (see DeferredWindow).
extern DeferredWindow<FirmwareUpgradeWindow> firmwareUpgradeWindow;
