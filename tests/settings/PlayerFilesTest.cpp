// A player's own files and edits, through the real windows against the
// virtual pedal: presets saved, loaded and browsed, the whole pedal backed up
// and restored, and edits undone and redone.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>
#include <QtMath>
#include <cmath>

#include "device/Communication.h"
#include "effects/KnobText.h"
#include "effects/PedalModel.h"
#include "library/PedalBackup.h"
#include "library/PresetFile.h"
#include "tests/settings/StoredSettingsSupport.h"
#include "tests/support/NamedPipe.h"
#include "ui/ControlAssignments.h"
#include "session/PedalSession.h"

namespace {

constexpr std::uint16_t kInputLevelAddress = 0x000A;

sim::Bytes Write(std::uint16_t address, std::uint32_t value) {
    return {0x01,
            static_cast<std::uint8_t>(address >> 8),
            static_cast<std::uint8_t>(address),
            static_cast<std::uint8_t>(value >> 24),
            static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8),
            static_cast<std::uint8_t>(value)};
}

sim::Bytes WriteOf(int slot, std::uint32_t value) {
    return Write(ParameterAt(slot).address(), value);
}

void WriteFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// A file of `size` bytes that starts with `start` and takes no room on the disk.
void WriteSparseFile(const QString& path, const QByteArray& start, qint64 size) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(start);
    ASSERT_TRUE(file.resize(size));
}

class PlayerFiles : public StoredSettingsFixture {
protected:
    QString PresetDir() const { return documents.filePath("VORKEL/Quendle MK3/Preset"); }
    QString ProductDir() const { return documents.filePath("VORKEL/Quendle MK3"); }

    QStringList PresetListNames() {
        QStringList names;
        for (int row = 0; row < settingsWindow->presetList->count(); ++row)
            names << settingsWindow->presetList->item(row)->text();
        return names;
    }
    // Turns a knob as the player does: its handler runs and writes the value.
    void Turn(QuendleDial* dial, int angle) { dial->setAngle(angle); }
    // A drag on a knob from press to release, through the pointer angles given.
    void Drag(QuendleDial* dial, std::initializer_list<int> angles) {
        const auto at = [dial](int angle) {
            const double rad = qDegreesToRadians(static_cast<double>(angle));
            return dial->KnobCentre() + QPointF(std::cos(rad), -std::sin(rad)) * 22;
        };
        const auto send = [dial](QEvent::Type type, QPointF point, Qt::MouseButtons buttons) {
            QMouseEvent event(type, point, dial->mapToGlobal(point), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(dial, &event);
        };
        const int first = *angles.begin();
        send(QEvent::MouseButtonPress, at(first), Qt::LeftButton);
        for (int angle : angles) send(QEvent::MouseMove, at(angle), Qt::LeftButton);
        send(QEvent::MouseButtonRelease, at(*std::prev(angles.end())), Qt::NoButton);
    }
    void Undo() {
        ASSERT_TRUE(UndoAction()->isEnabled());
        UndoAction()->trigger();
    }
    void LoadThroughMenu(const QString& path) {
        ASSERT_TRUE(mainWindow->loadPresetAction->isEnabled());
        dialogs->fileNames.push_back(path);
        mainWindow->loadPresetAction->trigger();
    }
    void SaveThroughMenu(const QString& path) {
        ASSERT_TRUE(mainWindow->savePresetAction->isEnabled());
        dialogs->fileNames.push_back(path);
        mainWindow->savePresetAction->trigger();
    }
    // What the model holds, as a preset keeps it.
    PresetValues PresetOfModel() {
        PresetValues values{};
        for (std::size_t k = 0; k < values.size(); ++k)
            values[k] = Session().model().Value(static_cast<int>(k));
        return values;
    }
    // A preset file in the preset folder; the pedal's record and the message
    // boxes start afresh for what loading it does.
    void WritePreset(const QString& fileName, const PresetValues& values) {
        ASSERT_TRUE(QDir().mkpath(PresetDir()));
        WriteFile(PresetDir() + "/" + fileName, PresetFileBytes(PresetText(values)));
        Pedal().ClearMessages();
        dialogs->messages.clear();
    }
    void Restore(const QString& path) {
        ASSERT_TRUE(mainWindow->restorePedalAction->isEnabled());
        dialogs->fileNames.push_back(path);
        mainWindow->restorePedalAction->trigger();
    }
};

// ---------------------------------------------------------------------------
// Presets

TEST_F(PlayerFiles, APresetSavedAndLoadedAgainPutsBackItsValuesAndSendsOnlyTheChangedOnes) {
    // Before anything is read there is nothing to save, and nothing to load into.
    AddPedal();
    StartEditor();
    EXPECT_FALSE(mainWindow->savePresetAction->isEnabled());
    EXPECT_FALSE(mainWindow->loadPresetAction->isEnabled());
    ConnectThroughMenu();
    EXPECT_TRUE(mainWindow->loadPresetAction->isEnabled());
    ClickAlgorithm(0);
    ClickRequest();
    EXPECT_TRUE(mainWindow->savePresetAction->isEnabled());

    Turn(settingsWindow->dryDial, 45);
    settingsWindow->harmonicPitchList->setCurrentIndex(5);
    const auto saved = ModelValues();
    SaveThroughMenu(PresetDir() + "/Fat.txt");
    ASSERT_EQ(dialogs->fileRequests.size(), 1u);
    // A name that no preset has yet is proposed.
    EXPECT_EQ(dialogs->fileRequests[0].options.proposedName, "Preset 1.txt");
    EXPECT_EQ(QFile(PresetDir() + "/Fat.txt").size(), 119);

    Turn(settingsWindow->dryDial, 120);
    Turn(settingsWindow->subMixDial, 10);
    Pedal().ClearMessages();
    dialogs->messages.clear();
    LoadThroughMenu(PresetDir() + "/Fat.txt");

    EXPECT_EQ(dialogs->messages,
              QStringList{"File loaded successfully: " + PresetDir() + "/Fat.txt"});
    EXPECT_EQ(ModelValues(), saved);
    // Only the two knobs turned since the save are written, each once.
    EXPECT_EQ(Pedal().Messages(),
              (std::vector<sim::Bytes>{WriteOf(SlotDry, saved[SlotDry]),
                                       WriteOf(SlotSubMix, saved[SlotSubMix])}));
    EXPECT_EQ(Pedal().SlotValue(SlotDry), saved[SlotDry]);
    EXPECT_EQ(Pedal().SlotValue(SlotSubMix), saved[SlotSubMix]);
    EXPECT_EQ(settingsWindow->dryDial->angle(), 45);
    EXPECT_EQ(settingsWindow->harmonicPitchList->currentIndex(), 5);

    // From the list: Return on the preset's name loads it the same way.
    Turn(settingsWindow->dryDial, 120);
    Pedal().ClearMessages();
    QListWidget* list = settingsWindow->presetList;
    ASSERT_EQ(PresetListNames(), QStringList{"Fat"});
    list->setFocus();
    list->setCurrentRow(0);
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(ModelValues(), saved);
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{WriteOf(SlotDry, saved[SlotDry])});

    mainWindow->disconnectAction->trigger();
    EXPECT_FALSE(mainWindow->loadPresetAction->isEnabled());
    EXPECT_FALSE(mainWindow->restorePedalAction->isEnabled());
    EXPECT_TRUE(mainWindow->savePresetAction->isEnabled());
}

// The pedal stops taking the preset's values part way (unplugged, or the
// driver refuses a write): the model keeps only what the pedal was sent, and
// the load is not reported as done.
class PresetNotTaken : public PlayerFiles, public ::testing::WithParamInterface<ftd::FT_STATUS> {};

TEST_P(PresetNotTaken, LeavesThePictureAsThePedalHasItAndSaysSo) {
    StartReady();
    Turn(settingsWindow->dryDial, 45);
    Turn(settingsWindow->subMixDial, 20);
    SaveThroughMenu(PresetDir() + "/Fat.txt");
    Turn(settingsWindow->dryDial, 120);
    Turn(settingsWindow->subMixDial, 100);
    Turn(settingsWindow->octaveDownDial, 10);
    const auto before = ModelValues();
    dialogs->messages.clear();
    // Dry goes out, then the write of Sub Mix fails.
    QObject::connect(&Session().model(), &PedalModel::valueChanged, mainWindow,
                     [this, armed = true](int slot) mutable {
                         if (slot == SlotDry && armed) driver->FailNext("Write", GetParam());
                         armed = false;
                     });

    LoadThroughMenu(PresetDir() + "/Fat.txt");

    EXPECT_EQ(ModelValues(), PedalValues());
    EXPECT_NE(ModelValues()[SlotDry], before[SlotDry]);
    EXPECT_EQ(ModelValues()[SlotSubMix], before[SlotSubMix]);
    EXPECT_EQ(settingsWindow->subMixDial->angle(), 100);
    ASSERT_FALSE(dialogs->messages.isEmpty());
    EXPECT_EQ(dialogs->messages.last(),
              "The preset \"Fat\" was not loaded completely: the pedal stopped taking its "
              "values. The settings window shows what it was sent.");
    // Undo takes back what was loaded, and no more.
    if (Session().link().IsOpen()) {
        UndoAction()->trigger();
        EXPECT_EQ(ModelValues(), before);
        EXPECT_EQ(ModelValues(), PedalValues());
    }
}

INSTANTIATE_TEST_SUITE_P(Failures, PresetNotTaken,
                         ::testing::Values(ftd::FT_IO_ERROR, ftd::FT_FAILED_TO_WRITE_DEVICE),
                         [](const auto& info) {
                             return std::string(info.param == ftd::FT_IO_ERROR ? "Unplugged"
                                                                               : "WriteRefused");
                         });

TEST_F(PlayerFiles, APresetLeavesAParameterAControlButtonHoldsAndSaysSo) {
    StartReady();
    Pedal().SetAssignments(AssignmentBytes(
        {kInputLevelAddress, std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    ClickRequest();
    ASSERT_TRUE(paramInputLevel->is_assigned);
    const std::uint32_t held = Session().model().Value(SlotInputLevel);

    PresetValues values = PresetOfModel();
    values[SlotInputLevel] = held ^ 0x00100000;
    values[SlotDry] = Session().model().Value(SlotDry) ^ 0x00100000;
    WritePreset("p.txt", values);

    LoadThroughMenu(PresetDir() + "/p.txt");

    EXPECT_EQ(Session().model().Value(SlotInputLevel), held);
    EXPECT_EQ(Session().model().Value(SlotDry), values[SlotDry]);
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{WriteOf(SlotDry, values[SlotDry])});
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(
        dialogs->messages[0].endsWith("Not changed, as a control button holds them: Input Level"))
        << dialogs->messages[0].toStdString();
}

// Range has no address of its own: the pedal sets it, and a write to the
// placeholder address would change whatever the pedal keeps there.
TEST_F(PlayerFiles, NeitherAPresetNorARestoreWritesRange) {
    StartReady();
    Pedal().SetSlotValue(SlotRange, 7);
    ClickRequest();
    const QString backup = ProductDir() + "/range.json";
    dialogs->fileNames.push_back(backup);
    mainWindow->backUpPedalAction->trigger();

    PresetValues values = PresetOfModel();
    values[SlotRange] = 15;
    values[SlotDry] = Session().model().Value(SlotDry) ^ 0x00100000;
    WritePreset("p.txt", values);

    LoadThroughMenu(PresetDir() + "/p.txt");

    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{WriteOf(SlotDry, values[SlotDry])});
    EXPECT_EQ(Session().model().Value(SlotRange), 7u);
    EXPECT_EQ(settingsWindow->rangeDial->valueText(), KnobValueText(7, RangeKnob));
    EXPECT_EQ(dialogs->messages,
              QStringList{"File loaded successfully: " + PresetDir() +
                          "/p.txt\nNot changed, as the pedal sets them itself: Range"});

    // The pedal's Range moved on; a restore sends what the editor sets and
    // leaves the pedal's own controls, Range among them, to the player's hand.
    Pedal().SetSlotValue(SlotRange, 9);
    ClickRequest();
    Pedal().ClearMessages();
    dialogs->messages.clear();
    Restore(backup);
    for (const sim::Bytes& m : Pedal().Messages())
        if (m.front() == 0x01) {
            EXPECT_NE(m[1] * 256 + m[2], 0) << "a write to address 0";
        }
    EXPECT_EQ(Pedal().SlotValue(SlotDry), Session().model().Value(SlotDry));
    EXPECT_EQ(Session().model().Value(SlotRange), 9u);
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages[0].startsWith("The pedal now holds the settings of"));
    EXPECT_TRUE(dialogs->messages[0].contains("Range: 9 \u2192 7"))
        << dialogs->messages[0].toStdString();
}

TEST_F(PlayerFiles, AFileThatIsNotAPresetChangesNothingAndSaysWhy) {
    StartReady();
    ASSERT_TRUE(QDir().mkpath(PresetDir()));
    PresetValues other{};
    other.fill(0x00400000);
    const QByteArray preset = PresetFileBytes(PresetText(other));
    std::optional<NamedPipe> pipe;
    struct Case {
        const char* name;
        std::function<void(const QString&)> make;
        const char* says;
    };
    const Case cases[] = {
        {"twelve.txt", [&](const QString& p) { WriteFile(p, preset.left(preset.size() - 9)); },
         "is not a preset"},
        {"picture.txt", [&](const QString& p) { WriteFile(p, QByteArray("\x89PNG\r\n\x1a\n", 8)); },
         "is not a preset"},
        {"huge.txt", [&](const QString& p) { WriteSparseFile(p, preset, kMaxPresetFileBytes + 1); },
         "64 KiB"},
        // Picked by mistake: the load must neither wait on it nor take it for a file.
        {"pipe.txt", [&](const QString& p) { pipe.emplace(p); }, "a named pipe, not a file"},
    };
    const auto values = ModelValues();
    const int steps = Session().history().Count();
    for (const Case& c : cases) {
        const QString path = PresetDir() + "/" + c.name;
        c.make(path);
        dialogs->messages.clear();
        LoadThroughMenu(path);
        ASSERT_EQ(dialogs->messages.size(), 1) << c.name;
        EXPECT_TRUE(dialogs->messages[0].contains(c.says)) << dialogs->messages[0].toStdString();
        EXPECT_EQ(ModelValues(), values) << c.name;
        EXPECT_TRUE(Pedal().Messages().empty()) << c.name;
        EXPECT_EQ(Session().history().Count(), steps) << c.name;
    }
    EXPECT_EQ(pipe->released(), 0) << "the load waited on the pipe";
}

TEST_F(PlayerFiles, ThePresetListFollowsFilesAddedRenamedAndRemoved) {
    ASSERT_TRUE(QDir().mkpath(PresetDir()));
    WriteFile(PresetDir() + "/Warm.txt", PresetFileBytes(PresetText({})));
    WriteFile(PresetDir() + "/notes.md", "not a preset");
    StartEditor();
    EXPECT_EQ(PresetListNames(), QStringList{"Warm"});
    EXPECT_EQ(settingsWindow->presetList->accessibleName(), "Presets");
    EXPECT_EQ(settingsWindow->presetsLabel->buddy(), settingsWindow->presetList);

    WriteFile(PresetDir() + "/Preset 10.txt", PresetFileBytes(PresetText({})));
    WriteFile(PresetDir() + "/Preset 2.txt", PresetFileBytes(PresetText({})));
    QTRY_COMPARE(PresetListNames(), (QStringList{"Preset 2", "Preset 10", "Warm"}));
    ASSERT_TRUE(QFile::rename(PresetDir() + "/Warm.txt", PresetDir() + "/Bright.txt"));
    ASSERT_TRUE(QFile::remove(PresetDir() + "/Preset 10.txt"));
    QTRY_COMPARE(PresetListNames(), (QStringList{"Bright", "Preset 2"}));

    // Not connected: the list is for browsing; loading waits for the pedal.
    settingsWindow->presetList->setCurrentRow(0);
    QTest::keyClick(settingsWindow->presetList, Qt::Key_Return);
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages[0].startsWith("Connect to the pedal"));
}

// A preset copied from elsewhere may end in ".TXT": the list shows it, and
// loading it from the list must open that file, not a ".txt" that is not there.
TEST_F(PlayerFiles, APresetWhoseExtensionIsInCapitalsLoadsFromTheList) {
    StartReady();
    PresetValues values = PresetOfModel();
    values[SlotDry] ^= 0x00100000;
    WritePreset("Clean.TXT", values);
    settingsWindow->RefreshPresetList();
    ASSERT_EQ(PresetListNames(), QStringList{"Clean"});

    settingsWindow->presetList->setCurrentRow(0);
    QTest::keyClick(settingsWindow->presetList, Qt::Key_Return);

    EXPECT_EQ(dialogs->messages,
              QStringList{"File loaded successfully: " + PresetDir() + "/Clean.TXT"});
    EXPECT_EQ(Session().model().Value(SlotDry), values[SlotDry]);
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{WriteOf(SlotDry, values[SlotDry])});
}

// ---------------------------------------------------------------------------
// Backup and restore

TEST_F(PlayerFiles, ABackupRestoredPutsThePedalBackAsItWasAndChecksIt) {
    sim::VirtualPedal& pedal = AddPedal();
    for (std::size_t slot = 0; slot < 15; ++slot)
        pedal.SetSlotValue(slot, 0x00300000 + static_cast<std::uint32_t>(slot) * 0x2000);
    pedal.SetSlotValue(SlotHarmonicPitch, PitchTable[3]);
    pedal.SetSlotValue(SlotDominantNoteCut, 1);
    pedal.SetSlotValue(SlotHighNotesCut, 0);
    pedal.SetFootswitchMode(2);
    pedal.SetTuning(1);
    pedal.SetAssignments(AssignmentBytes(
        {kInputLevelAddress, std::nullopt, std::nullopt, std::nullopt, RemoteBypassCode}));
    StartEditor();
    ConnectThroughMenu();
    ClickAlgorithm(0);
    EXPECT_FALSE(mainWindow->backUpPedalAction->isEnabled());
    ClickRequest();
    const auto original = PedalValues();
    const auto assignments = pedal.Assignments();

    const QString path = ProductDir() + "/before.json";
    ASSERT_TRUE(mainWindow->backUpPedalAction->isEnabled());
    dialogs->fileNames.push_back(path);
    mainWindow->backUpPedalAction->trigger();
    EXPECT_EQ(QDir(dialogs->fileRequests.back().options.initialFolder), QDir(ProductDir()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    EXPECT_EQ(json["formatVersion"].toInt(), 1);
    EXPECT_EQ(json["algorithmVersion"].toString(), AlgorithmVersionText(pedal.AlgorithmVersion()));
    EXPECT_EQ(json["values"].toArray().size(), 15);

    // Another sound, other assignments, footswitch and tuning on the pedal.
    for (std::size_t slot = 0; slot < 15; ++slot)
        if (slot != SlotRange)
            pedal.SetSlotValue(slot, 0x00500000 + static_cast<std::uint32_t>(slot));
    pedal.SetSlotValue(SlotDominantNoteCut, 0);
    pedal.SetFootswitchMode(1);
    pedal.SetTuning(0);
    pedal.SetAssignments(AssignmentBytes({}));
    ClickRequest();
    ASSERT_NE(PedalValues(), original);
    dialogs->messages.clear();
    dialogs->questions.clear();
    const std::size_t stores = pedal.StoreCount();

    Restore(path);

    ASSERT_EQ(dialogs->questions.size(), 1);
    EXPECT_TRUE(dialogs->questions[0].startsWith("Restore the pedal from \"before.json\"?"));
    EXPECT_TRUE(dialogs->questions[0].contains("Control I: Not Assigned \u2192 Input Level"))
        << dialogs->questions[0].toStdString();
    EXPECT_TRUE(
        dialogs->questions[0].contains("Tuning: No Tuning Selected \u2192 Standard EADGBE"));
    // What the editor sets is the backup's again; the pedal's own controls
    // are where the player turned them, for the player to turn back.
    const auto now = PedalValues();
    EXPECT_EQ(std::vector<std::uint32_t>(now.begin() + SlotInputLevel, now.end()),
              std::vector<std::uint32_t>(original.begin() + SlotInputLevel, original.end()));
    EXPECT_EQ(now[SlotDry], 0x00500000u);
    EXPECT_EQ(pedal.Assignments(), assignments);
    EXPECT_EQ(pedal.FootswitchMode(), 2);
    EXPECT_EQ(pedal.Tuning(), 1);
    EXPECT_EQ(pedal.StoreCount(), stores + 1);
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages[0].startsWith(
        "The pedal now holds the settings of \"before.json\".\n\nThe pedal's own controls are "
        "set by hand"))
        << dialogs->messages[0].toStdString();
    EXPECT_TRUE(dialogs->messages[0].contains("\nDry: "));
    EXPECT_TRUE(dialogs->messages[0].contains("\nWave: "));
    EXPECT_FALSE(dialogs->messages[0].contains("Input Level"));
    EXPECT_EQ(settingsWindow->controlIAssignmentList->currentText(), "Input Level");
}

TEST_F(PlayerFiles, ABackupThatIsForeignDamagedOrForAnotherAlgorithmSendsNothing) {
    StartReady();
    ASSERT_TRUE(QDir().mkpath(ProductDir()));
    const QString good = ProductDir() + "/good.json";
    dialogs->fileNames.push_back(good);
    mainWindow->backUpPedalAction->trigger();
    QFile file(good);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray backup = file.readAll();
    const QString version = AlgorithmVersionText(Pedal().AlgorithmVersion());

    struct Case {
        const char* name;
        QByteArray bytes;
        const char* says;
    };
    const Case cases[] = {
        {"foreign.json", R"({"name": "my playlist", "tracks": [1, 2]})", "not a pedal backup"},
        {"text.json", "Dry 50, Sub 30", "not a JSON document"},
        {"cut.json", backup.left(backup.size() / 2), "not a JSON document"},
        {"values.json", QByteArray(backup).replace(R"("values": [)", R"("values": [ "12",)"),
         "\"values\" is missing or not valid"},
        {"newer.json", QByteArray(backup).replace(R"("formatVersion": 1)", R"("formatVersion": 2)"),
         "format version 2"},
        {"other.json", QByteArray(backup).replace(version.toLatin1(), "7E57"),
         "algorithm version 7E57"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(backup != c.bytes) << c.name;
        WriteFile(ProductDir() + "/" + c.name, c.bytes);
    }
    WriteSparseFile(ProductDir() + "/huge.json", backup, kMaxBackupFileBytes + 1);
    Pedal().ClearMessages();
    const auto values = ModelValues();

    auto refuse = [&](const QString& name, const QString& says) {
        dialogs->messages.clear();
        dialogs->questions.clear();
        Restore(ProductDir() + "/" + name);
        ASSERT_EQ(dialogs->messages.size(), 1) << name.toStdString();
        EXPECT_TRUE(dialogs->messages[0].contains(says)) << dialogs->messages[0].toStdString();
        EXPECT_TRUE(dialogs->messages[0].endsWith("Nothing was sent."))
            << dialogs->messages[0].toStdString();
        EXPECT_TRUE(dialogs->questions.isEmpty());
        EXPECT_TRUE(Pedal().Messages().empty()) << name.toStdString();
        EXPECT_EQ(ModelValues(), values);
    };
    for (const Case& c : cases) refuse(c.name, c.says);
    refuse("huge.json", "64 KiB");
}

TEST_F(PlayerFiles, ARestoreThePedalStopsTakingStoresNothingAndKeepsItsValuesTrue) {
    StartReady();
    Turn(settingsWindow->inputLevelDial, 45);
    Turn(settingsWindow->waveClipDial, 20);
    const QString path = ProductDir() + "/b.json";
    dialogs->fileNames.push_back(path);
    mainWindow->backUpPedalAction->trigger();
    Turn(settingsWindow->inputLevelDial, 120);
    Turn(settingsWindow->waveClipDial, 100);
    dialogs->messages.clear();
    const std::size_t stores = Pedal().StoreCount();
    // The assignment, footswitch and tuning messages and Input Level's live
    // write go out; the write of Wave Clip is refused.
    QObject::connect(&Session().model(), &PedalModel::valueChanged, mainWindow,
                     [this, armed = true](int slot) mutable {
                         if (slot == SlotInputLevel && armed)
                             driver->FailNext("Write", ftd::FT_FAILED_TO_WRITE_DEVICE);
                         armed = false;
                     });

    Restore(path);

    EXPECT_EQ(dialogs->messages,
              (QStringList{"FT_Write - Failed to write...",
                           "The restore stopped: the pedal could not be sent its settings. Read "
                           "them back with Request to see what it holds."}));
    EXPECT_EQ(Pedal().StoreCount(), stores);
    EXPECT_EQ(ModelValues(), PedalValues());
}

// ---------------------------------------------------------------------------
// Undo and redo

TEST_F(PlayerFiles, UndoAndRedoPutValuesBackWithTheirWritesAndARequestClearsThem) {
    StartReady();
    const std::uint32_t level = Session().model().Value(SlotInputLevel);
    const std::uint32_t pitch = Session().model().Value(SlotHarmonicPitch);
    QAction* undo = UndoAction();
    QAction* redo = RedoAction();
    EXPECT_FALSE(undo->isEnabled());

    // A knob dragged in three moves is one step.
    Drag(settingsWindow->inputLevelDial, {90, 60, 30, 0});
    const std::uint32_t turned = Session().model().Value(SlotInputLevel);
    settingsWindow->harmonicPitchList->setCurrentIndex(7);
    const std::uint32_t chosen = Session().model().Value(SlotHarmonicPitch);
    ASSERT_NE(turned, level);
    ASSERT_NE(chosen, pitch);
    Pedal().ClearMessages();

    // Ctrl+Z in the settings window.
    settingsWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(settingsWindow));
    QTest::keyClick(settingsWindow->inputLevelDial, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Session().model().Value(SlotHarmonicPitch), pitch);
    QTest::keyClick(settingsWindow->inputLevelDial, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Session().model().Value(SlotInputLevel), level);
    EXPECT_EQ(Pedal().Messages(), (std::vector<sim::Bytes>{WriteOf(SlotHarmonicPitch, pitch),
                                                           WriteOf(SlotInputLevel, level)}));
    EXPECT_FALSE(undo->isEnabled());

    Pedal().ClearMessages();
    QTest::keyClick(settingsWindow->inputLevelDial, Qt::Key_Z,
                    Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{WriteOf(SlotInputLevel, turned)});
    EXPECT_EQ(Pedal().SlotValue(SlotInputLevel), turned);
    // The settings window's context menu holds the same commands.
    EXPECT_EQ(settingsWindow->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_TRUE(settingsWindow->actions().contains(redo));
    redo->trigger();
    EXPECT_EQ(Pedal().SlotValue(SlotHarmonicPitch), chosen);

    // Reading the settings back replaces the picture the steps were made on.
    ClickRequest();
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
}

// The keys work in the main window too, through its Edit menu.
TEST_F(PlayerFiles, UndoAndRedoKeysWorkInTheMainWindow) {
    StartReady();
    const std::uint32_t level = Session().model().Value(SlotInputLevel);
    Drag(settingsWindow->inputLevelDial, {90, 60, 30, 0});
    const std::uint32_t turned = Session().model().Value(SlotInputLevel);
    ASSERT_NE(turned, level);
    EXPECT_TRUE(mainWindow->editMenu->actions().contains(UndoAction()));
    EXPECT_TRUE(mainWindow->editMenu->actions().contains(RedoAction()));

    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    QTest::keyClick(mainWindow->algorithmList, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Session().model().Value(SlotInputLevel), level);
    EXPECT_EQ(Pedal().SlotValue(SlotInputLevel), level);
    QTest::keyClick(mainWindow->algorithmList, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Session().model().Value(SlotInputLevel), turned);
    EXPECT_EQ(Pedal().SlotValue(SlotInputLevel), turned);
}

// Taken back with no pedal to take it, a step would change the picture alone;
// taken back after the next Connect, it would send a value to a pedal that
// may never have held it.
TEST_F(PlayerFiles, UndoAndRedoWaitForAPedalThatTakesSettings) {
    StartReady();
    const std::uint32_t pitch = Session().model().Value(SlotHarmonicPitch);
    settingsWindow->harmonicPitchList->setCurrentIndex(7);
    const std::uint32_t chosen = Session().model().Value(SlotHarmonicPitch);
    ASSERT_NE(chosen, pitch);
    QAction* undo = UndoAction();
    ASSERT_TRUE(undo->isEnabled());

    mainWindow->disconnectAction->trigger();
    EXPECT_FALSE(undo->isEnabled());
    undo->trigger();
    QTest::keyClick(settingsWindow, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Session().model().Value(SlotHarmonicPitch), chosen);
    EXPECT_EQ(settingsWindow->harmonicPitchList->currentIndex(), 7);

    // Connected again, the pedal may be another one, or have been changed
    // meanwhile: the step was made on a picture that is no longer its own.
    ConnectThroughMenu();
    EXPECT_FALSE(undo->isEnabled());
    Pedal().ClearMessages();
    Session().history().Undo();
    EXPECT_EQ(Session().model().Value(SlotHarmonicPitch), chosen);
    EXPECT_TRUE(Pedal().Messages().empty());
}

// One Ctrl+Z takes back one gesture: a drag from press to release, a run of
// keys less than a second apart, one typed value, one list or radio choice.
TEST_F(PlayerFiles, EachGestureIsOneStep) {
    StartReady();
    SettingsWindow& w = *settingsWindow;
    QuendleDial* dial = w.inputLevelDial;
    Turn(dial, 90);  // the middle of the arc: room both ways
    Session().history().Clear();
    const auto level = [this] { return Session().model().Value(SlotInputLevel); };
    const std::uint32_t start = level();

    Drag(dial, {90, 70, 50});  // two moves, one drag
    const std::uint32_t dragged = level();
    Drag(dial, {90, 80});  // a second drag
    const std::uint32_t draggedAgain = level();
    dial->setFocus();
    QTest::keyClick(dial, Qt::Key_Up);
    clock->advancedMs += 999;  // still the same run
    QTest::keyClick(dial, Qt::Key_Up);
    const std::uint32_t firstRun = level();
    clock->advancedMs += 1000;  // a pause: a new run
    QTest::keyClick(dial, Qt::Key_PageUp);
    QTest::keyClick(dial, Qt::Key_PageUp);
    const std::uint32_t secondRun = level();
    ASSERT_TRUE(dial->OpenValueEditor());
    QTest::keyClicks(dial->ValueEditor(), QStringLiteral("80"));
    QTest::keyClick(dial->ValueEditor(), Qt::Key_Return);
    const std::uint32_t typed = level();
    QTest::keyClick(dial, Qt::Key_Down);  // a key after the typed value: a step of its own
    const std::vector<std::uint32_t> seen = {start,     dragged, draggedAgain, firstRun,
                                             secondRun, typed,   level()};
    for (std::size_t i = 1; i < seen.size(); ++i) ASSERT_NE(seen[i], seen[i - 1]) << i;

    // The choices: a footswitch press, an assignment, a tuning.
    const auto choices = Session().history().CurrentChoices();
    ClickOption(w.shortPressChangePresetRadio);
    w.controlIAssignmentList->setCurrentIndex(2);
    w.tuningList->setCurrentIndex(1);
    EXPECT_EQ(Session().model().FootswitchCode() / 2, 1);
    EXPECT_EQ(Session().model().AssignmentEntry(CtrlI), 2);
    EXPECT_EQ(Session().model().Tuning(), 1);
    Pedal().ClearMessages();

    Undo();
    EXPECT_EQ(Session().model().Tuning(), choices.tuning);
    EXPECT_EQ(w.tuningList->currentIndex(), choices.tuning);
    EXPECT_EQ(Session().model().AssignmentEntry(CtrlI), 2);
    Undo();
    EXPECT_EQ(Session().model().AssignmentEntry(CtrlI), choices.assignments[CtrlI]);
    EXPECT_EQ(w.controlIAssignmentList->currentIndex(), choices.assignments[CtrlI]);
    EXPECT_EQ(Session().model().IsControlAssigned(CtrlI), choices.assignments[CtrlI] != 0);
    EXPECT_EQ(Session().model().FootswitchCode() / 2, 1);
    Undo();
    EXPECT_EQ(Session().model().FootswitchCode(), choices.footswitch);
    EXPECT_TRUE(w.shortPressBypassRadio->isChecked());
    // Choices go to the pedal with their buttons, never by an undo.
    EXPECT_TRUE(Pedal().Messages().empty());

    // The knob, one gesture at a time, each undo with its one write.
    for (std::size_t i = seen.size() - 1; i > 0; --i) {
        Pedal().ClearMessages();
        Undo();
        EXPECT_EQ(level(), seen[i - 1]) << i;
        EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{WriteOf(SlotInputLevel, seen[i - 1])})
            << i;
    }
    EXPECT_FALSE(UndoAction()->isEnabled());

    // Redo puts the choices back as they were made.
    for (std::size_t i = 1; i < seen.size(); ++i) RedoAction()->trigger();
    EXPECT_EQ(level(), seen.back());
    for (int i = 0; i < 3; ++i) RedoAction()->trigger();
    EXPECT_EQ(Session().model().FootswitchCode() / 2, 1);
    EXPECT_EQ(w.controlIAssignmentList->currentIndex(), 2);
    EXPECT_EQ(w.tuningList->currentIndex(), 1);
}

TEST_F(PlayerFiles, ALoadedPresetIsUndoneInOneStep) {
    StartReady();
    const auto before = ModelValues();
    PresetValues values = PresetOfModel();
    values[SlotDry] ^= 0x00100000;
    values[SlotSubMix] ^= 0x00100000;
    WritePreset("two.txt", values);
    LoadThroughMenu(PresetDir() + "/two.txt");
    Pedal().ClearMessages();

    EXPECT_EQ(UndoAction()->text(), "&Undo Load Preset two");
    UndoAction()->trigger();
    EXPECT_EQ(ModelValues(), before);
    EXPECT_EQ(Pedal().Messages(), (std::vector<sim::Bytes>{WriteOf(SlotSubMix, before[SlotSubMix]),
                                                           WriteOf(SlotDry, before[SlotDry])}));
    EXPECT_FALSE(UndoAction()->isEnabled());
}

}  // namespace
