// The player's edit history of one session: what makes a step, what Undo and
// Redo send, and when the steps go.
#include <utility>
#include <vector>

#include "tests/session/SessionFixture.h"

namespace {

using History = SessionFixture;

// One Edit call: the slot, its new value and the gesture it belongs to. The cases show that moves
// of one slot within one gesture merge into a single step.
struct Move {
    int slot;
    std::uint32_t value;
    quint64 gesture;
};

struct GestureCase {
    const char* name;
    std::vector<Move> moves;
    int steps;                   // steps the moves make
    std::uint32_t afterOneUndo;  // Input Level once the last step is undone
};

// Adds the case parameter to the session fixture.
class Gestures : public SessionFixture, public ::testing::WithParamInterface<GestureCase> {};

TEST_P(Gestures, MakeOneStepPerGesture) {
    const GestureCase& c = GetParam();
    PedalSession session;
    Connect(session, "QMK3A");
    for (const Move& m : c.moves) session.history().Edit(m.slot, m.value, m.gesture);
    EXPECT_EQ(session.history().Count(), c.steps);
    // With no steps, Undo must report that nothing was undone.
    if (c.steps == 0) {
        EXPECT_FALSE(session.history().Undo());
        return;
    }
    ASSERT_TRUE(session.history().Undo());
    // Undo sends the value from before the last step to the model and to the pedal. In
    // twoDragsAreTwo only the move to 20 is undone, which leaves 10.
    EXPECT_EQ(session.model().Value(SlotInputLevel), c.afterOneUndo);
    EXPECT_EQ(pedalA->ParameterAt(ParameterAt(SlotInputLevel).address()), c.afterOneUndo);
}

INSTANTIATE_TEST_SUITE_P(
    EditHistory, Gestures,
    ::testing::Values(
        GestureCase{"aDragIsOneStep",
                    {{SlotInputLevel, 10, 7}, {SlotInputLevel, 20, 7}, {SlotInputLevel, 30, 7}},
                    1,
                    0},
        GestureCase{"twoDragsAreTwo", {{SlotInputLevel, 10, 7}, {SlotInputLevel, 20, 8}}, 2, 10},
        GestureCase{"gestureZeroIsAStepOfItsOwn",
                    {{SlotInputLevel, 10, 0}, {SlotInputLevel, 20, 0}},
                    2,
                    10},
        GestureCase{"aDragTurnedBackLeavesNothing",
                    {{SlotInputLevel, 10, 7}, {SlotInputLevel, 0, 7}},
                    0,
                    0},
        GestureCase{"anotherKnobInTheSameGestureIsItsOwnStep",
                    {{SlotInputLevel, 10, 7}, {SlotWaveClip, 5, 7}},
                    2,
                    10},
        GestureCase{"aMoveThatChangesNothingIsNoStep", {{SlotInputLevel, 0, 7}}, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(History, UndoAndRedoSendTheValuesAndANewEditDropsWhatWasUndone) {
    PedalSession session;
    Connect(session, "QMK3A");
    EditHistory& history = session.history();
    const std::uint16_t level = ParameterAt(SlotInputLevel).address();
    // Each Edit without a gesture is its own step.
    history.Edit(SlotInputLevel, 100);
    history.Edit(SlotInputLevel, 200);
    EXPECT_EQ(history.UndoText(), QStringLiteral("Input Level"));
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(pedalA->ParameterAt(level), 100u);
    EXPECT_TRUE(history.CanRedo());
    ASSERT_TRUE(history.Redo());
    EXPECT_EQ(pedalA->ParameterAt(level), 200u);
    ASSERT_TRUE(history.Undo());
    history.Edit(SlotInputLevel, 300);
    EXPECT_FALSE(history.CanRedo());
    // The steps are the 100 and the 300; the undone 200 was dropped by the new edit.
    EXPECT_EQ(history.Count(), 2);

    // A preset is one step, named for it.
    ASSERT_TRUE(history.EditAll(QStringLiteral("Load Preset warm"),
                                {{SlotInputLevel, 50}, {SlotWaveClip, 60}}));
    EXPECT_EQ(history.UndoText(), QStringLiteral("Load Preset warm"));
    ASSERT_TRUE(history.Undo());
    EXPECT_EQ(pedalA->ParameterAt(level), 300u);
    // One Undo takes back both slots of the preset: the level returns to 300 and the wave clip to
    // 0.
    EXPECT_EQ(pedalA->ParameterAt(ParameterAt(SlotWaveClip).address()), 0u);
}

TEST_F(History, ChoicesComeBackWithoutAWrite) {
    PedalSession session;
    Connect(session, "QMK3A");
    // The snapshot taken before the changes is what Chosen records, and what Undo restores.
    const auto before = session.history().CurrentChoices();
    session.model().SetAssignmentEntry(CtrlI, 2);
    session.model().SetFootswitchCode(3);
    session.model().SetTuning(1);
    session.history().Chosen(QStringLiteral("Control I"), before);
    // Cleared so that anything Undo sent would show; the empty list means the choices came back in
    // the model only.
    pedalA->ClearMessages();
    ASSERT_TRUE(session.history().Undo());
    EXPECT_EQ(session.history().CurrentChoices(), before);
    EXPECT_FALSE(session.model().IsControlAssigned(CtrlI));
    EXPECT_TRUE(pedalA->Messages().empty());
}

// Steps belong to the picture they were made against, and go out only to a
// pedal that takes settings.
TEST_F(History, NoStepsBeforeARequestNoneAfterTheLinkClosesAndNoUndoWhileSettingsAreRefused) {
    PedalSession session;
    ASSERT_EQ(session.link().Open(QStringLiteral("QMK3A")), ftd::FT_OK);
    // The pedal is connected, but its picture is not current, so the edit below is not recorded.
    session.SetConnected(true);
    session.history().Edit(SlotInputLevel, 100);
    EXPECT_EQ(session.history().Count(), 0);

    session.model().SetCurrent(true);
    session.history().Edit(SlotInputLevel, 200);
    ASSERT_TRUE(session.history().CanUndo());
    // The bootloader hides the steps without deleting them; CanUndo returns once it leaves.
    session.link().SetInBootloader(true);
    EXPECT_FALSE(session.history().CanUndo());
    pedalA->ClearMessages();
    EXPECT_FALSE(session.history().Undo());
    EXPECT_TRUE(pedalA->Messages().empty());
    session.link().SetInBootloader(false);
    EXPECT_TRUE(session.history().CanUndo());

    // Closing the link drops every step.
    ASSERT_EQ(session.link().Close(), ftd::FT_OK);
    EXPECT_EQ(session.history().Count(), 0);
}

}  // namespace
