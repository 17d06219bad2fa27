// Control assignments, the footswitch behaviour and the confirmations of the
// commands that change what the pedal stores, through the real windows.

#include <QComboBox>
#include <QFile>
#include <QRadioButton>
#include <tuple>

#include "tests/settings/StoredSettingsSupport.h"
#include "ui/ControlAssignments.h"

namespace {

struct AssignCase {
    const char* name;
    int tuning;
    std::array<int, AssignableControlCount> indices;  // CTRL I ... remote
    const char* message;
    std::uint32_t dominantValue;
    std::uint32_t highValue;
};

std::ostream& operator<<(std::ostream& os, const AssignCase& c) {
    return os << c.name;
}

class AssignMessage : public StoredSettingsFixture,
                      public ::testing::WithParamInterface<AssignCase> {};

TEST_P(AssignMessage, CarriesTheListsAndGoesOutAfterTheQuestion) {
    const AssignCase& c = GetParam();
    StartReady();
    // The tuning is chosen before the lists, because a tracking function on CTRL III or IV is
    // refused while no tuning is selected, as TrackingFunctionOnAButtonNeedsATuning shows.
    settingsWindow->tuningList->setCurrentIndex(c.tuning);
    for (int control = 0; control < AssignableControlCount; ++control)
        settingsWindow->AssignmentList(control)->setCurrentIndex(
            c.indices[static_cast<std::size_t>(control)]);
    // Choosing a nonzero entry already marks the control as assigned in the model, before anything
    // goes to the pedal.
    for (int control = 0; control < AssignableControlCount; ++control)
        EXPECT_EQ(Session().model().IsControlAssigned(static_cast<std::size_t>(control)),
                  c.indices[static_cast<std::size_t>(control)] != 0)
            << control;
    // Drains the console lines written so far, so the later call sees only the lines the Assign
    // writes.
    NewConsoleLines();

    // No answer is queued, so the recorded question goes ahead; the second Run in
    // QuestionNotAnsweredYes depends on the same thing.
    Click(mainWindow->assignButton);

    const sim::Bytes expected = HexBytes(c.message);
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{expected});
    // The pedal stores the fifteen bytes that follow the leading 04 command byte, so its
    // assignments are compared against expected from its second byte on.
    EXPECT_TRUE(std::equal(Pedal().Assignments().begin(), Pedal().Assignments().end(),
                           expected.begin() + 1));
    EXPECT_EQ(dialogs->questions, QStringList{"Upload Assignments?"});
    // The hex in the console line is the case's message with its spaces removed, and it is
    // compared character for character.
    EXPECT_EQ(NewConsoleLines(),
              (QStringList{"lenght of assign message in bytes: 16",
                           "assign message: " + QString::fromLatin1(c.message).remove(' ')}));
    // The counting clock records one 100 ms pause after the store; it counts the pause instead of
    // sleeping.
    EXPECT_EQ(clock->sleepLog, std::vector<int>{100});
    EXPECT_TRUE(mainWindow->assignButton->isEnabled());
    // Only the CTRL III case changes the dominant value: tuning 1 times 256 gives 0x100, and every
    // other case leaves it at 0.
    EXPECT_EQ(Session().model().Value(SlotDominantNoteCut), c.dominantValue);
    EXPECT_EQ(Session().model().Value(SlotHighNotesCut), c.highValue);
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Lists, AssignMessage,
    ::testing::Values(AssignCase{"NothingAssigned",
                                 0,
                                 {0, 0, 0, 0, 0},
                                 "04 00 00 00 00 00 FF FF FF FF FF FF FF FF FF FF",
                                 0,
                                 0},
                      AssignCase{"InputLevelAndRemoteBypass",
                                 0,
                                 {1, 0, 0, 0, 1},
                                 "04 01 00 00 00 01 00 0A FF FF FF FF FF FF FF FE",
                                 0,
                                 0},
                      // CTRL III takes its tracking function with the tuning times 256 ...
                      AssignCase{"DominantOnCtrlIIIWithTuning",
                                 1,
                                 {0, 0, 1, 0, 0},
                                 "04 00 00 01 00 00 FF FF FF FF 00 1B FF FF FF FF",
                                 0x100,
                                 0},
                      // ... CTRL IV leaves the value alone.
                      AssignCase{"DominantOnCtrlIV",
                                 1,
                                 {0, 0, 0, 1, 0},
                                 "04 00 00 00 01 00 FF FF FF FF FF FF 00 1B FF FF",
                                 0,
                                 0},
                      // Nothing stops two buttons holding one parameter.
                      AssignCase{"SameParameterTwiceAndRemotePreset",
                                 1,
                                 {3, 3, 2, 2, 2},
                                 "04 01 01 01 01 01 00 E7 00 E7 00 0C 00 0C FF FD",
                                 0,
                                 0x100},
                      AssignCase{"PitchOnCtrlII",
                                 0,
                                 {0, 2, 0, 0, 0},
                                 "04 00 01 00 00 00 FF FF 00 6E FF FF FF FF FF FF",
                                 0,
                                 0}),
    [](const auto& info) { return std::string(info.param.name); });

// With tuning 0, entry 2 on CTRL III or IV is refused with a message box, the list falls back to
// entry 0 and the control stays unassigned.
TEST_F(StoredSettingsFixture, TrackingFunctionOnAButtonNeedsATuning) {
    StartReady();
    const QString refusal =
        QStringLiteral("No tuning selected, Select a tuning before assigning this parameter");
    for (int control : {CtrlIII, CtrlIV}) {
        dialogs->messages.clear();
        settingsWindow->AssignmentList(control)->setCurrentIndex(2);  // "High Notes Cut"
        EXPECT_EQ(dialogs->messages, QStringList{refusal});
        EXPECT_EQ(settingsWindow->AssignmentList(control)->currentIndex(), 0);
        EXPECT_FALSE(Session().model().IsControlAssigned(static_cast<std::size_t>(control)));
    }

    // With a tuning the same choice stands.
    settingsWindow->tuningList->setCurrentIndex(1);
    // The earlier refusals are cleared, so the check below sees only what this choice shows.
    dialogs->messages.clear();
    settingsWindow->controlIVAssignmentList->setCurrentIndex(2);
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_TRUE(Session().model().IsControlAssigned(CtrlIV));
    // Choosing an entry sends nothing by itself; only the Assign command writes assignments.
    EXPECT_TRUE(Pedal().Messages().empty());
}

// CTRL III's tracking function takes the tuning as its value only with an
// assignment the pedal was sent: otherwise the model would hold a value the
// pedal never got, the box would untick and the next store would send it.
struct UnsentAssignment {
    const char* name;
    // Runs after the tracking value and CTRL III's assignment are in place and before the click,
    // and it arranges that the assignment never reaches the pedal.
    std::function<void(sim::VirtualPedalDriver&, platform::RecordingDialogs&)> arrange;
    const char* message;  // the one box shown, if any
};

std::ostream& operator<<(std::ostream& os, const UnsentAssignment& c) {
    return os << c.name;
}

class AssignmentNotSent : public StoredSettingsFixture,
                          public ::testing::WithParamInterface<UnsentAssignment> {};

TEST_P(AssignmentNotSent, LeavesTheTrackingValueAsThePedalHasIt) {
    const UnsentAssignment& c = GetParam();
    StartReady();
    settingsWindow->tuningList->setCurrentIndex(1);
    // Ticking the box with tuning 1 writes the tracking slot live, and the pedal's slot reads 1
    // (asserted just below).
    ClickOption(settingsWindow->dominantNotesCutCheck);
    settingsWindow->controlIIIAssignmentList->setCurrentIndex(1);  // "Dominant Note Cut"
    ASSERT_EQ(Pedal().SlotValue(SlotDominantNoteCut), 1u);
    dialogs->messages.clear();
    // The model as it stands before the Assign, which neither a No nor a failed write may change.
    const auto values = ModelValues();
    c.arrange(*driver, *dialogs);

    QTest::mouseClick(mainWindow->assignButton, Qt::LeftButton);

    // The tracking slot keeps 1 rather than taking tuning 1 times 256, and the model still matches
    // the pedal.
    EXPECT_EQ(ModelValues(), values);
    EXPECT_EQ(ModelValues(), PedalValues());
    EXPECT_TRUE(settingsWindow->dominantNotesCutCheck->isChecked());
    // A No shows no box, so the joined text is empty; a refused write shows exactly one.
    EXPECT_EQ(dialogs->messages.join('|'), QString::fromLatin1(c.message));
    EXPECT_NE(mainWindow->statusLabel->text(), "Assignments sent to the pedal");
}

INSTANTIATE_TEST_SUITE_P(
    Assign, AssignmentNotSent,
    ::testing::Values(UnsentAssignment{"AnsweredNo",
                                       [](sim::VirtualPedalDriver&, platform::RecordingDialogs& d) {
                                           // The one queued answer ends the "Upload Assignments?"
                                           // question with No.
                                           d.answers.push_back(platform::Answer::No);
                                       },
                                       ""},
                      UnsentAssignment{"WriteRefused",
                                       [](sim::VirtualPedalDriver& d, platform::RecordingDialogs&) {
                                           // The driver's next Write call returns
                                           // FT_FAILED_TO_WRITE_DEVICE, which the editor reports
                                           // as "FT_Write - Failed to write...".
                                           d.FailNext("Write", ftd::FT_FAILED_TO_WRITE_DEVICE);
                                       },
                                       "FT_Write - Failed to write..."}),
    [](const auto& info) { return std::string(info.param.name); });

// A code the pedal reports that names none of a control's parameters is
// shown as such, keeps that control's parameters locked and goes back to the
// pedal unchanged until the player chooses another entry.
TEST_F(StoredSettingsFixture, AnUnknownAssignmentCodeIsShownLockedAndSentBackUnchanged) {
    // The code the pedal reports for Input Level, the same code the assign messages carry for it
    // (000A).
    constexpr std::uint16_t kInputLevel = 0x000A;
    sim::VirtualPedal& pedal = AddPedal();
    pedal.SetAssignments(
        AssignmentBytes({kInputLevel, std::nullopt, std::nullopt, std::nullopt, RemoteBypassCode}));
    // Starting, connecting, opening algorithm 0 and requesting brings the lists in line with the
    // pedal's assignments.
    StartEditor();
    ConnectThroughMenu();
    ClickAlgorithm(0);
    ClickRequest();
    SettingsWindow& w = *settingsWindow;
    ASSERT_EQ(w.controlIAssignmentList->currentText(), paramInputLevel->parameter_name);

    // Codes the editor has no parameter or function for.
    const auto unknown = AssignmentBytes({0x1234, std::nullopt, 0x0BAD, std::nullopt, 0x0042});
    pedal.SetAssignments(unknown);
    ClickRequest();
    // Unknown codes are shown in decimal: 0x1234 is 4660, 0x0BAD is 2989 and 0x0042 is 66.
    EXPECT_EQ(w.controlIAssignmentList->currentText(), "Unknown (code 4660)");
    EXPECT_EQ(w.controlIIIAssignmentList->currentText(), "Unknown (code 2989)");
    EXPECT_EQ(w.remoteAssignmentList->currentText(), "Unknown (code 66)");
    EXPECT_EQ(w.controlIIAssignmentList->currentIndex(), 0);
    // A code that names none of a list's parameters leaves every parameter those controls could
    // hold marked as assigned, so all five stay locked.
    for (assignable_parameter* p : {paramInputLevel, paramHarmonicPitch, paramWaveClip,
                                    paramDominantNoteCut, paramHighNotesCut})
        EXPECT_TRUE(p->is_assigned) << p->parameter_name.toStdString();
    EXPECT_TRUE(w.inputLevelDial->isLocked());
    EXPECT_TRUE(w.waveClipDial->isLocked());
    for (int control : {CtrlI, CtrlIII, RemoteFootswitch})
        EXPECT_TRUE(Session().model().IsControlAssigned(static_cast<std::size_t>(control))) << control;

    // Assign gives the pedal back what it has.
    pedal.ClearMessages();
    // With the unknown entries still selected, the Assign message carries the pedal's own codes
    // unchanged.
    Click(mainWindow->assignButton);
    ASSERT_EQ(pedal.Messages().size(), 1u);
    EXPECT_TRUE(std::equal(unknown.begin(), unknown.end(), pedal.Messages()[0].begin() + 1));

    // Another choice is sent as chosen; the unknown entry stays on offer.
    w.controlIAssignmentList->setCurrentIndex(1);
    // Remote entry 2 is Preset, so the remote's code becomes RemotePresetCode.
    w.remoteAssignmentList->setCurrentIndex(2);
    pedal.ClearMessages();
    Click(mainWindow->assignButton);
    EXPECT_EQ(pedal.Assignments(),
              AssignmentBytes({kInputLevel, std::nullopt, 0x0BAD, std::nullopt, RemotePresetCode}));
    // The unknown entry stays on offer after CTRL I's known entries, at index 4, even after
    // another entry has been chosen and sent.
    EXPECT_EQ(w.controlIAssignmentList->findText("Unknown (code 4660)"), 4);
    w.controlIAssignmentList->setCurrentIndex(4);
    Click(mainWindow->assignButton);
    EXPECT_EQ(pedal.Assignments(),
              AssignmentBytes({0x1234, std::nullopt, 0x0BAD, std::nullopt, RemotePresetCode}));

    // A backup names entries of the lists; the unknown code has none.
    dialogs->messages.clear();
    // The file dialog of the backup is answered with this path.
    dialogs->fileNames.push_back(documents.filePath("backup.json"));
    mainWindow->backUpPedalAction->trigger();
    // A backup refused for an unknown code writes no file at all, not a partial one.
    EXPECT_FALSE(QFile::exists(documents.filePath("backup.json")));
    EXPECT_EQ(dialogs->messages,
              QStringList{"Control I holds an assignment this editor does not know (code 4660), "
                          "which a backup cannot keep. Nothing was saved."});

    // Once the pedal reports known codes, the unknown entries go.
    pedal.SetAssignments(AssignmentBytes({}));
    // An empty list gives no assignment on any control, so every code is known again.
    ClickRequest();
    for (int control = 0; control < AssignableControlCount; ++control) {
        // Each list shrinks back to exactly its known items, with entry 0 selected.
        EXPECT_EQ(w.AssignmentList(control)->count(),
                  static_cast<int>(AssignmentListItems(control).size()))
            << control;
        EXPECT_EQ(w.AssignmentList(control)->currentIndex(), 0) << control;
    }
    // With nothing assigned, Input Level is free again and its dial unlocks.
    EXPECT_FALSE(paramInputLevel->is_assigned);
    EXPECT_FALSE(w.inputLevelDial->isLocked());
}

// message is the whole footswitch command as hex, and code is the mode byte the pedal holds
// afterwards.
struct FootswitchCase {
    const char* name;
    bool shortBypass;
    bool longBypass;
    const char* message;
    std::uint8_t code;  // as the pedal reports it back
};

std::ostream& operator<<(std::ostream& os, const FootswitchCase& c) {
    return os << c.name;
}

class FootswitchMessage : public StoredSettingsFixture,
                          public ::testing::WithParamInterface<FootswitchCase> {};

// The short-press byte is 00 for Bypass and 01 for Change Preset, while the long-press byte runs
// the other way, 01 for Bypass; the stored code is twice the short byte plus the long byte, so 01
// 01 gives 3.
TEST_P(FootswitchMessage, CodesRunOppositeWaysForTheTwoPresses) {
    const FootswitchCase& c = GetParam();
    StartReady();
    SettingsWindow& w = *settingsWindow;
    ClickOption(c.shortBypass ? w.shortPressBypassRadio : w.shortPressChangePresetRadio);
    ClickOption(c.longBypass ? w.longPressBypassRadio : w.longPressChangePresetRadio);

    Click(mainWindow->setFootswitchModeButton);

    const QString hex = QString::fromLatin1(c.message).remove(' ');
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{HexBytes(c.message)});
    EXPECT_EQ(Pedal().FootswitchMode(), c.code);
    // The console shows the labelled message line, then the same hex on a line of its own.
    EXPECT_EQ(NewConsoleLines(), (QStringList{"footswitch behaviour message: " + hex, hex}));
    // Sent without asking and without a pause.
    EXPECT_TRUE(dialogs->questions.isEmpty());
    EXPECT_TRUE(clock->sleepLog.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Presses, FootswitchMessage,
    ::testing::Values(FootswitchCase{"Defaults", true, false, "08 00 00", 0},
                      FootswitchCase{"BothBypass", true, true, "08 00 01", 1},
                      FootswitchCase{"BothChangePreset", false, false, "08 01 00", 2},
                      FootswitchCase{"ShortPresetLongBypass", false, true, "08 01 01", 3}),
    [](const auto& info) { return std::string(info.param.name); });

// Every command that changes what the pedal holds asks first, and only a
// clear Yes lets it go ahead: a question ended by No, by Cancel or with no
// button at all (Escape, the box closed, the program quitting) sends nothing.
enum class Confirmed { Assign, SaveParameters, SetTuning, Upload, Restore };

// question holds only the start of the question's text, because the Restore question goes on past
// its first words.
struct ConfirmedCommand {
    const char* name;
    Confirmed command;
    const char* question;  // how the question begins
};

std::ostream& operator<<(std::ostream& os, const ConfirmedCommand& c) {
    return os << c.name;
}

class QuestionNotAnsweredYes
    : public StoredSettingsFixture,
      public ::testing::WithParamInterface<std::tuple<ConfirmedCommand, platform::Answer>> {
protected:
    // Starts one confirmed command the way a player would; Restore also queues the backup's path
    // for its file dialog before the action fires.
    void Run(Confirmed command) {
        switch (command) {
            case Confirmed::Assign:
                return Click(mainWindow->assignButton);
            case Confirmed::SaveParameters:
                return Click(mainWindow->saveParametersButton);
            case Confirmed::SetTuning:
                return Click(mainWindow->setTuningButton);
            case Confirmed::Upload:
                return Click(mainWindow->uploadButton);
            case Confirmed::Restore:
                // Restore is only offered while connected; a failed assertion returns from Run at
                // once.
                ASSERT_TRUE(mainWindow->restorePedalAction->isEnabled());
                dialogs->fileNames.push_back(backup);
                mainWindow->restorePedalAction->trigger();
                return;
        }
    }
    // The path of the backup that SendsNothing writes before a Restore case.
    QString backup;
};

TEST_P(QuestionNotAnsweredYes, SendsNothing) {
    const auto& [c, end] = GetParam();
    StartReady();
    // A Restore needs a backup on disk first; the backup's boxes and traffic are then cleared, so
    // only the Restore's count.
    if (c.command == Confirmed::Restore) {
        backup = documents.filePath("backup.json");
        dialogs->fileNames.push_back(backup);
        mainWindow->backUpPedalAction->trigger();
        ASSERT_TRUE(QFile::exists(backup));
        dialogs->messages.clear();
        Pedal().ClearMessages();
    }

    // One non-Yes answer is queued, and the first Run's question takes it.
    dialogs->answers.push_back(end);
    Run(c.command);
    // Exactly one question was asked, so the command went no further than the question.
    ASSERT_EQ(dialogs->questions.size(), 1);
    EXPECT_TRUE(dialogs->questions[0].startsWith(QString::fromLatin1(c.question)))
        << dialogs->questions[0].toStdString();
    EXPECT_TRUE(Pedal().Messages().empty());
    // Nothing was sent and no pause was taken either.
    EXPECT_TRUE(clock->sleepLog.empty());

    // A Yes goes ahead.
    Run(c.command);
    // The second Run asks again and, finding no answer queued, goes ahead and sends.
    EXPECT_EQ(dialogs->questions.size(), 2);
    EXPECT_FALSE(Pedal().Messages().empty());
}

// Gives the answer's part of the case names; Yes is never combined, and "?" covers a value outside
// the enum.
const char* EndName(platform::Answer end) {
    switch (end) {
        case platform::Answer::Yes:
            return "Yes";
        case platform::Answer::No:
            return "No";
        case platform::Answer::Cancel:
            return "Cancel";
        case platform::Answer::Closed:
            return "Closed";
    }
    return "?";
}

// Five commands times three endings make fifteen cases.
INSTANTIATE_TEST_SUITE_P(
    Commands, QuestionNotAnsweredYes,
    ::testing::Combine(
        ::testing::Values(
            ConfirmedCommand{"Assign", Confirmed::Assign, "Upload Assignments?"},
            ConfirmedCommand{"SaveParameters", Confirmed::SaveParameters,
                             "Save Parameters to pedal?"},
            ConfirmedCommand{"SetTuning", Confirmed::SetTuning, "Set new tuning?"},
            ConfirmedCommand{"Upload", Confirmed::Upload, "Upload the selected algorithm?"},
            ConfirmedCommand{"Restore", Confirmed::Restore, "The pedal already holds"}),
        ::testing::Values(platform::Answer::No, platform::Answer::Cancel,
                          platform::Answer::Closed)),
    [](const auto& info) {
        // Names each case by command and ending, for example Assign_Cancel.
        return std::string(std::get<0>(info.param).name) + "_" + EndName(std::get<1>(info.param));
    });

}  // namespace
