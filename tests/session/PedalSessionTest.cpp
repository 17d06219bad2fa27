// The session alone, as a caller without windows uses it: two of them in one
// process, each with its own pedal, link, picture, history and state.
#include <vector>

#include "device/Connection.h"
#include "session/ReadBack.h"
#include "tests/session/SessionFixture.h"

namespace {

using State = PedalSession::State;
using Sessions = SessionFixture;

std::uint16_t AddressOf(int slot) {
    return ParameterAt(slot).address();
}

TEST_F(Sessions, TwoSessionsKeepTheirOwnPedalPictureAndHistory) {
    PedalSession a, b;
    Connect(a, "QMK3A");
    Connect(b, "QMK3B");
    ASSERT_EQ(a.state(), State::Connected);
    ASSERT_EQ(b.state(), State::Connected);

    a.history().Edit(SlotInputLevel, 0x00400000);
    b.history().Edit(SlotInputLevel, 0x00200000);
    b.history().Edit(SlotWaveClip, 0x00100000);

    // Each value went to its own session's pedal, and stays in its own picture.
    EXPECT_EQ(pedalA->ParameterAt(AddressOf(SlotInputLevel)), 0x00400000u);
    EXPECT_EQ(pedalB->ParameterAt(AddressOf(SlotInputLevel)), 0x00200000u);
    EXPECT_FALSE(pedalA->ParameterAt(AddressOf(SlotWaveClip)).has_value());
    EXPECT_EQ(a.model().Value(SlotInputLevel), 0x00400000u);
    EXPECT_EQ(b.model().Value(SlotInputLevel), 0x00200000u);
    EXPECT_EQ(a.model().Value(SlotWaveClip), 0u);
    EXPECT_EQ(a.history().Count(), 1);
    EXPECT_EQ(b.history().Count(), 2);

    // Undo in one session takes back only its own step, on its own pedal.
    ASSERT_TRUE(b.history().Undo());
    EXPECT_EQ(pedalB->ParameterAt(AddressOf(SlotWaveClip)), 0u);
    EXPECT_EQ(a.model().Value(SlotInputLevel), 0x00400000u);

    // One pedal unplugged: its session finds out at its next write and lets
    // go of what it knew; the other goes on.
    driver->Unplug(0);
    EXPECT_FALSE(a.model().SetValue(SlotInputLevel, 0x00100000, true));
    EXPECT_EQ(a.state(), State::Disconnected);
    EXPECT_FALSE(a.IsConnected());
    EXPECT_FALSE(a.model().IsCurrent());
    EXPECT_EQ(a.history().Count(), 0);
    EXPECT_EQ(b.state(), State::Connected);
    EXPECT_TRUE(b.TakesSettings());
    EXPECT_TRUE(b.model().SetValue(SlotInputLevel, 0x00300000, true));
    EXPECT_EQ(pedalB->ParameterAt(AddressOf(SlotInputLevel)), 0x00300000u);
}

// The one state follows the link, the handshake and the upgrade; settings go
// out only while connected to the pedal's firmware.
TEST_F(Sessions, StateFollowsTheLinkTheBootloaderAndTheUpgrade) {
    PedalSession session;
    std::vector<State> seen;
    QObject::connect(&session, &PedalSession::stateChanged,
                     [&seen](State state) { seen.push_back(state); });
    EXPECT_EQ(session.state(), State::Disconnected);
    EXPECT_FALSE(session.TakesSettings());

    ASSERT_EQ(session.link().Open(QStringLiteral("QMK3A")), ftd::FT_OK);
    session.SetConnecting(true);
    EXPECT_EQ(session.state(), State::Connecting);
    EXPECT_FALSE(session.TakesSettings());
    session.SetConnected(true);
    EXPECT_EQ(session.state(), State::Connected);
    EXPECT_TRUE(session.TakesSettings());

    session.link().SetInBootloader(true);
    EXPECT_EQ(session.state(), State::Bootloader);
    EXPECT_FALSE(session.TakesSettings());
    EXPECT_TRUE(session.LastSeenInBootloader());
    {
        const PedalSession::Upgrade upgrade(session);
        ASSERT_TRUE(upgrade.running());
        EXPECT_EQ(session.state(), State::Upgrading);
        // A second upgrade is refused while the first runs.
        const PedalSession::Upgrade second(session);
        EXPECT_FALSE(second.running());
        EXPECT_TRUE(session.IsUpgrading());
    }
    EXPECT_FALSE(session.IsUpgrading());
    EXPECT_EQ(session.state(), State::Bootloader);

    // A Disconnect forgets the connection but remembers where the pedal was.
    ASSERT_EQ(session.link().Close(), ftd::FT_OK);
    EXPECT_EQ(session.state(), State::Disconnected);
    EXPECT_FALSE(session.IsConnected());
    EXPECT_FALSE(session.link().InBootloader());
    EXPECT_TRUE(session.LastSeenInBootloader());

    EXPECT_EQ(seen, (std::vector<State>{State::Connected, State::Connecting, State::Connected,
                                        State::Bootloader, State::Upgrading, State::Bootloader,
                                        State::Disconnected}));
}

// While the Request waits for its answer the session is busy: a second
// exchange is refused and a live write is held until the answer is in. The
// answer's identity lands in this session's picture only.
TEST_F(Sessions, ARequestMakesTheSessionBusyUntilItsAnswerIsIn) {
    PedalSession session, other;
    Connect(session, "QMK3A");
    std::vector<State> seen;
    QObject::connect(&session, &PedalSession::stateChanged,
                     [&seen](State state) { seen.push_back(state); });
    bool refusedMeanwhile = false;
    const ExchangeResult result = RequestDeviceInformation(session.link(), session.model(), [&] {
        EXPECT_EQ(session.state(), State::Busy);
        refusedMeanwhile = !session.link().Send(msg::BootloaderSync());
        EXPECT_TRUE(session.model().SetValue(SlotInputLevel, 0x00500000, true));
        EXPECT_TRUE(session.link().HoldsWriteTo(AddressOf(SlotInputLevel)));
    });
    ASSERT_TRUE(result.whole()) << result.problem.toStdString();
    EXPECT_TRUE(refusedMeanwhile);
    EXPECT_EQ(seen, (std::vector<State>{State::Busy, State::Connected}));
    EXPECT_EQ(pedalA->ParameterAt(AddressOf(SlotInputLevel)), 0x00500000u);
    ASSERT_TRUE(session.model().identity().has_value());
    EXPECT_EQ(session.model().identity()->algorithmVersion,
              pedalA->DeviceInformation()[1] * 256 + pedalA->DeviceInformation()[2]);
    EXPECT_FALSE(other.model().identity().has_value());
}

// A Request reads the pedal into the session's own picture and makes it this
// pedal's; one that meets the bootloader says so and leaves the session in
// the bootloader's state, sending nothing more.
TEST_F(Sessions, ARequestReadsThePedalIntoItsPictureOrFindsItsBootloader) {
    PedalSession session, other;
    ASSERT_EQ(session.link().Open(QStringLiteral("QMK3A")), ftd::FT_OK);
    session.SetConnected(true);
    pedalA->SetFootswitchMode(2);
    pedalA->SetTuning(3);
    pedalA->SetSlotValue(SlotInputLevel, 0x00400000);
    pedalA->SetSlotValue(SlotLowPass, 12);
    QStringList notices;
    const ExchangeResult result = session.Request(notices);
    ASSERT_TRUE(result.whole()) << result.problem.toStdString();
    EXPECT_TRUE(session.model().IsCurrent());
    for (int s = 0; s < ParameterSlotCount; ++s)
        EXPECT_EQ(session.model().Value(s), pedalA->SlotValue(static_cast<std::size_t>(s))) << s;
    EXPECT_EQ(session.model().FootswitchCode(), 2);
    EXPECT_EQ(session.model().Tuning(), 3);
    EXPECT_EQ(notices, QStringList{TuningNotImplementedNotice()});
    EXPECT_TRUE(session.TakesSettings());
    EXPECT_FALSE(other.model().IsCurrent());
    EXPECT_EQ(other.model().Value(SlotInputLevel), 0u);

    // A pedal left in its bootloader by an earlier connection, which synchronised it.
    pedalB->EnterBootloader();
    ASSERT_EQ(other.link().Open(QStringLiteral("QMK3B")), ftd::FT_OK);
    ASSERT_TRUE(SynchroniseWithBootloader(other.link()).ready);
    other.SetConnected(true);
    notices.clear();
    const ExchangeResult found = other.Request(notices);
    EXPECT_FALSE(found.whole());
    EXPECT_EQ(found.problem, PedalSession::StillInBootloaderText());
    EXPECT_EQ(other.state(), State::Bootloader);
    EXPECT_FALSE(other.TakesSettings());
    EXPECT_FALSE(other.model().IsCurrent());
    // Nothing more goes to a bootloader: a second Request is refused unsent.
    const std::size_t sent = pedalB->Messages().size();
    EXPECT_EQ(other.Request(notices).status, ExchangeResult::Status::NotOpen);
    EXPECT_EQ(pedalB->Messages().size(), sent);
}

}  // namespace
