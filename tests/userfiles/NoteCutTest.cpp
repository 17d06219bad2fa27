/*
 * Tests the note-cut window, which lets the user check up to two of eight notes and sends them to
 * a connected pedal. The fixture adds a pedal, starts the editor and opens the link before each
 * test. The cases then click the checkboxes, save and check the bytes sent, the console log and
 * the globals the window updates, along with the rule that two checked notes disable the others.
 */
#include <QAction>
#include <QCheckBox>
#include <algorithm>

#include "device/DriverCalls.h"
#include "device/PedalLink.h"
#include "tests/support/EditorFixture.h"
#include "ui/MainWindow.h"
#include "ui/NoteCutWindow.h"

namespace {

// AddPedal comes before StartEditor. The link must open with FT_OK before any save can send.
class NoteCut : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        AddPedal("QM1");
        StartEditor();
        ASSERT_EQ(Session().link().Open(QStringLiteral("QM1")), ftd::FT_OK);
        NewConsoleLines();
    }
    QCheckBox* Box(const char* name) {
        // Boxes are found by object name. A wrong name is reported with that name, and null is
        // returned.
        auto* box = noteCutWindow->findChild<QCheckBox*>(QLatin1String(name));
        EXPECT_NE(box, nullptr) << name;
        return box;
    }
    std::vector<QCheckBox*> AllBoxes() {
        std::vector<QCheckBox*> boxes;
        for (const char* name :
             {"noteA2Check", "noteASharp2Check", "noteB2Check", "noteC3Check", "noteCSharp3Check",
              "noteD3Check", "noteDSharp3Check", "noteE3Check"})
            boxes.push_back(Box(name));
        return boxes;
    }
};

// clicks are applied in order. message is the hex of the single write expected.
struct SaveCase {
    const char* name;
    std::vector<const char*> clicks;
    const char* message;
};
void PrintTo(const SaveCase& c, std::ostream* os) {
    *os << c.name;
}

class NoteCutSave : public NoteCut, public ::testing::WithParamInterface<SaveCase> {};

// Each save sends one message: 09, then the two note codes, lower first, with FF for an unused
// slot. Counting from A2 = 00, D3 is 05 and E3 is 07.
TEST_P(NoteCutSave, SendsTheLowerNoteFirst) {
    for (const char* box : GetParam().clicks) Box(box)->click();
    noteCutWindow->saveButton->click();
    EXPECT_EQ(Sent(), std::vector<sim::Bytes>{HexBytes(GetParam().message)});
    // One 100 ms sleep follows the write.
    EXPECT_EQ(clock->sleepLog, std::vector<int>{100});
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Notes, NoteCutSave,
    ::testing::Values(
        SaveCase{"None", {}, "09 FF FF"}, SaveCase{"D3", {"noteD3Check"}, "09 05 FF"},
        SaveCase{"E3ThenAsharp2", {"noteE3Check", "noteASharp2Check"}, "09 01 07"},
        SaveCase{"Asharp2ThenE3", {"noteASharp2Check", "noteE3Check"}, "09 01 07"},
        // A note chosen and dropped again counts no more.
        SaveCase{"B2Unchecked", {"noteB2Check", "noteD3Check", "noteB2Check"}, "09 05 FF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NoteCut, LogsBothCodesTheMessageAndItsLength) {
    Box("noteA2Check")->click();
    Box("noteC3Check")->click();
    noteCutWindow->saveButton->click();
    // A2 and C3 give codes 00 and 03. The last line, "3", is the message length.
    EXPECT_EQ(NewConsoleLines(),
              (QStringList{"byte 1: 00", "byte 2: 03", "Set note filters: 090003", "3"}));
    EXPECT_EQ(NoteCutByte1, "00");
    EXPECT_EQ(NoteCutByte2, "03");
    // The transmit side is purged before the write.
    const auto& calls = driver->Calls();
    // Searching from the end finds the last Purge and the last Write. For reverse iterators, write
    // < purge means the Write came after the Purge.
    const auto purge = std::find(calls.rbegin(), calls.rend(), "Purge");
    const auto write = std::find(calls.rbegin(), calls.rend(), "Write");
    EXPECT_TRUE(purge != calls.rend() && write != calls.rend() && write < purge);
}

TEST_F(NoteCut, TwoNotesDisableTheOthersAndDroppingOneEnablesAllAgain) {
    const auto boxes = AllBoxes();
    for (QCheckBox* b : boxes) EXPECT_TRUE(b->isEnabled() && !b->isChecked());
    Box("noteB2Check")->click();
    Box("noteDSharp3Check")->click();
    EXPECT_EQ(NoteCutCount, 2);
    // With two notes checked, only the checked boxes stay enabled.
    for (QCheckBox* b : boxes) EXPECT_EQ(b->isEnabled(), b->isChecked()) << b->text().toStdString();

    // A disabled box cannot become a third note.
    Box("noteE3Check")->click();
    EXPECT_FALSE(Box("noteE3Check")->isChecked());
    EXPECT_EQ(NoteCutCount, 2);

    for (const char* dropped : {"noteB2Check", "noteDSharp3Check"}) {
        Box(dropped)->click();
        EXPECT_EQ(NoteCutCount, 1);
        for (QCheckBox* b : boxes) EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
        Box(dropped)->click();
        EXPECT_EQ(NoteCutCount, 2);
    }
}

TEST_F(NoteCut, SettingABoxFromTheProgramCountsLikeAClick) {
    // setChecked, without a click, must still update the count and disable the rest.
    Box("noteA2Check")->setChecked(true);
    Box("noteE3Check")->setChecked(true);
    EXPECT_EQ(NoteCutCount, 2);
    EXPECT_FALSE(Box("noteB2Check")->isEnabled());
}

TEST_F(NoteCut, SettingsMenuOpensTheWindowAndGetDoesNothing) {
    EXPECT_FALSE(noteCutWindow->isVisible());
    mainWindow->noteCutAction->trigger();
    EXPECT_TRUE(noteCutWindow->isVisible());
    const auto before = driver->Calls().size();
    noteCutWindow->getButton->click();
    // Get neither calls the driver nor logs anything.
    EXPECT_EQ(driver->Calls().size(), before);
    EXPECT_TRUE(NewConsoleLines().isEmpty());
}

}  // namespace
