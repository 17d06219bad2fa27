// The tuning list, Set Tuning and the two tracking check boxes.

#include <QCheckBox>
#include <QComboBox>

#include "tests/settings/StoredSettingsSupport.h"

namespace {

// Checks the tuning list, Set Tuning and the two tracking check boxes against a virtual pedal that
// has been connected and read through StartReady. Each case starts from a ready session, changes
// the list or ticks a box, then compares the notice boxes, the bytes the pedal received, the
// console log and the model value. These two texts are the exact notices the editor shows: the
// first for tuning indices 2 to 4, the second when a tracking box is ticked while tuning 0 is
// selected.
const QString kNotImplemented = QStringLiteral(
    "This tuning has not been implemented yet :( But feel free to get in touch to speed up!");
const QString kTuningFirst =
    QStringLiteral("Make sure you have uploaded a tuning before setting this parameter");

// One row of the tuning list: its index, whether choosing it brings up the not-implemented notice,
// and the hex text of the message Set Tuning sends, whose second byte is the index itself (index 3
// sends "09 03").
struct TuningCase {
    int index;
    bool notice;
    const char* message;
};

std::ostream& operator<<(std::ostream& os, const TuningCase& c) {
    return os << "Tuning" << c.index;
}

// Pairs the fixture with the TuningCase parameter so that each row becomes its own named test.
class SetTuning : public StoredSettingsFixture, public ::testing::WithParamInterface<TuningCase> {};

TEST_P(SetTuning, SendsTheChosenIndexEvenWhenNotImplemented) {
    const TuningCase& c = GetParam();
    StartReady();
    // From another entry, so that every case is a change of the list.
    settingsWindow->tuningList->setCurrentIndex(c.index == 1 ? 0 : 1);
    dialogs->messages.clear();

    // Choosing an unimplemented entry shows the notice but still stores the index in the model, so
    // Set Tuning below sends it anyway.
    settingsWindow->tuningList->setCurrentIndex(c.index);
    EXPECT_EQ(dialogs->messages, c.notice ? QStringList{kNotImplemented} : QStringList{});
    EXPECT_EQ(Session().model().Tuning(), c.index);
    NewConsoleLines();

    Click(mainWindow->setTuningButton);
    // The console logs the message as unbroken hex, so "09 02" is expected as "0902".
    const QString hex = QString::fromLatin1(c.message).remove(' ');
    EXPECT_EQ(NewConsoleLines(), QStringList{"Tuning Message: " + hex});
    EXPECT_EQ(dialogs->questions, QStringList{"Set new tuning?"});
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{HexBytes(c.message)});
    EXPECT_EQ(Pedal().Tuning(), c.index);
    // After the write the editor pauses once for 100 ms, recorded by the test clock in place of a
    // real sleep.
    EXPECT_EQ(clock->sleepLog, std::vector<int>{100});
}

INSTANTIATE_TEST_SUITE_P(
    Tunings, SetTuning,
    ::testing::Values(TuningCase{0, false, "09 00"}, TuningCase{1, false, "09 01"},
                      TuningCase{2, true, "09 02"}, TuningCase{3, true, "09 03"},
                      TuningCase{4, true, "09 04"}),
    [](const auto& info) { return "Tuning" + std::to_string(info.param.index); });

// One tick of a tracking box: the tuning chosen first, the box's object name, whether it stays
// ticked, the single write expected, the value the model then holds, and the notices shown.
struct TrackingCase {
    const char* name;
    int tuning;
    const char* box;
    bool tickedAfter;
    const char* write;
    std::uint32_t value;
    QStringList messages;
};

std::ostream& operator<<(std::ostream& os, const TrackingCase& c) {
    return os << c.name;
}

class TrackingBox : public StoredSettingsFixture,
                    public ::testing::WithParamInterface<TrackingCase> {};

// The list is set before the click, so the box is judged against that tuning; tuning 0 means none
// is uploaded.
TEST_P(TrackingBox, TickingWritesTheFunctionOnlyWithATuning) {
    const TrackingCase& c = GetParam();
    StartReady();
    settingsWindow->tuningList->setCurrentIndex(c.tuning);
    dialogs->messages.clear();
    auto* box = settingsWindow->findChild<QCheckBox*>(QLatin1String(c.box));
    ASSERT_NE(box, nullptr);

    ClickOption(box);

    // Without a tuning the notice unticks the box again, yet the write of 0 below still reaches
    // the pedal.
    EXPECT_EQ(box->isChecked(), c.tickedAfter);
    EXPECT_EQ(dialogs->messages, c.messages);
    // One write, whatever the notice did to the box.
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{HexBytes(c.write)});
    EXPECT_EQ(NewConsoleLines(),
              QStringList{"write to DSP msg: " + QString::fromLatin1(c.write).remove(' ')});
    // Only the two box names used in the cases are told apart here: any name but highNotesCutCheck
    // is checked against the dominant-note slot.
    const int slot = QLatin1String(c.box) == QLatin1String("highNotesCutCheck")
                         ? SlotHighNotesCut
                         : SlotDominantNoteCut;
    EXPECT_EQ(Session().model().Value(slot), c.value);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, TrackingBox,
    ::testing::Values(
        TrackingCase{"HighNotesWithoutTuning",
                     0,
                     "highNotesCutCheck",
                     false,
                     "01 00 0C 00 00 00 00",
                     0,
                     {kTuningFirst}},
        TrackingCase{"DominantWithStandardTuning",
                     1,
                     "dominantNotesCutCheck",
                     true,
                     "01 00 1B 00 00 00 01",
                     1,
                     {}},
        TrackingCase{
            "HighNotesWithDropD", 2, "highNotesCutCheck", true, "01 00 0C 00 00 00 01", 1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
