// The operations that send what the player set, driven without a window:
// the question answered by the caller, the bytes the pedal receives.
#include <functional>
#include <vector>

#include "device/PedalMessages.h"
#include "tests/session/SessionFixture.h"

namespace {

// Answers every question the same way and keeps what was asked.
class ScriptedQuestions : public Questions {
public:
    explicit ScriptedQuestions(bool yes) : yes_(yes) {}
    bool Confirm(const QString& question) override {
        asked << question;
        return yes_;
    }
    QStringList asked;

private:
    bool yes_;
};

struct OperationCase {
    const char* name;
    std::function<PedalSession::Outcome(PedalSession&, Questions&)> run;
    const char* question;  // empty: the operation asks nothing
    bool needsRead;        // refused until the pedal was read
};

class Operations : public SessionFixture, public ::testing::WithParamInterface<OperationCase> {};

TEST_P(Operations, SendOnlyOnAClearYesAndOnlyToAPedalReadSinceItWasConnected) {
    const OperationCase& c = GetParam();
    PedalSession session;
    ASSERT_EQ(session.link().Open(QStringLiteral("QMK3A")), ftd::FT_OK);
    session.SetConnected(true);
    session.model().SetAssignmentEntry(CtrlI, 1);
    session.model().SetFootswitchCode(2);
    session.model().SetTuning(1);

    // Not read since it was connected: refused with the reason, nothing asked or sent.
    ScriptedQuestions yes(true), no(false);
    if (c.needsRead) {
        const PedalSession::Outcome refused = c.run(session, yes);
        EXPECT_FALSE(refused.done);
        EXPECT_EQ(refused.refusal, PedalSession::NotReadText());
        EXPECT_TRUE(yes.asked.isEmpty());
        EXPECT_TRUE(pedalA->Messages().empty());
    }
    session.model().SetCurrent(true);

    if (QByteArray(c.question).size() > 0) {
        const PedalSession::Outcome declined = c.run(session, no);
        EXPECT_FALSE(declined.done);
        EXPECT_TRUE(declined.refusal.isEmpty());
        EXPECT_EQ(no.asked, QStringList{QString::fromLatin1(c.question)});
        EXPECT_TRUE(pedalA->Messages().empty());
    }

    const PedalSession::Outcome done = c.run(session, yes);
    EXPECT_TRUE(done.done);
    ASSERT_EQ(pedalA->Messages().size(), 1u);
    EXPECT_FALSE(pedalA->Messages()[0].empty());
}

INSTANTIATE_TEST_SUITE_P(
    Session, Operations,
    ::testing::Values(
        OperationCase{"StoreSettings",
                      [](PedalSession& s, Questions& q) { return s.StoreSettings(q); },
                      "Save Parameters to pedal?", true},
        OperationCase{"SendAssignments",
                      [](PedalSession& s, Questions& q) { return s.SendAssignments(q); },
                      "Upload Assignments?", true},
        OperationCase{"SendTuning", [](PedalSession& s, Questions& q) { return s.SendTuning(q); },
                      "Set new tuning?", false},
        OperationCase{"SendFootswitchBehaviour",
                      [](PedalSession& s, Questions&) { return s.SendFootswitchBehaviour(); }, "",
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// The messages carry the picture exactly as it stands.
TEST_F(SessionFixture, TheMessagesCarryThePictureAsItStands) {
    PedalSession session;
    Connect(session, "QMK3A");
    session.model().SetAssignmentEntry(RemoteFootswitch, 2);  // Preset
    session.model().SetFootswitchCode(3);
    session.model().SetTuning(2);
    ScriptedQuestions yes(true);
    ASSERT_TRUE(session.SendAssignments(yes).done);
    ASSERT_TRUE(session.SendFootswitchBehaviour().done);
    ASSERT_TRUE(session.SendTuning(yes).done);
    const auto& sent = pedalA->Messages();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (sim::Bytes{0x04, 0, 0, 0, 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                   0xFF, 0xFF, 0xFD}));
    EXPECT_EQ(pedalA->FootswitchMode(), 3);
    EXPECT_EQ(pedalA->Tuning(), 2);
}

}  // namespace
