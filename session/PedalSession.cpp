#include "session/PedalSession.h"

#include "device/Communication.h"
#include "device/Connection.h"
#include "platform/Console.h"
#include "platform/Time.h"
#include "session/ReadBack.h"
#include "session/SettingsMessages.h"

PedalSession::PedalSession(QObject* parent) : QObject(parent) {
    connect(&link_, &PedalLink::opened, this, &PedalSession::Update);
    connect(&link_, &PedalLink::closed, this, [this] {
        connecting_ = false;
        // Cleared so that choosing an algorithm later does not enable the
        // settings of a pedal that is no longer there; a pedal left in its
        // bootloader stays there across a Disconnect, and the next Connect
        // looks for it.
        connected_ = false;
        if (link_.InBootloader()) lastSeenInBootloader_ = true;
        link_.SetInBootloader(false);
        algorithmNotCarried_ = false;
        Update();
    });
    connect(&link_, &PedalLink::busyChanged, this, &PedalSession::Update);
    connect(&link_, &PedalLink::bootloaderChanged, this, [this](bool inBootloader) {
        if (inBootloader) lastSeenInBootloader_ = true;
        Update();
    });
    connect(&link_, &PedalLink::awaitsImageChanged, this, &PedalSession::Update);
}

void PedalSession::SetConnected(bool connected) {
    connected_ = connected;
    if (connected) connecting_ = false;
    Update();
}

void PedalSession::SetConnecting(bool connecting) {
    connecting_ = connecting;
    Update();
}

void PedalSession::SetRunsAlgorithmNotCarried(bool notCarried) {
    algorithmNotCarried_ = notCarried;
    Update();
}

bool PedalSession::TakesSettings() const {
    return connected_ && link_.IsOpen() && !link_.AwaitsImage() && !FirmwareUpgradeMode &&
           !link_.InBootloader() && !algorithmNotCarried_;
}

void PedalSession::Update() {
    State state = State::Connected;
    if (!link_.IsOpen())
        state = State::Disconnected;
    else if (upgrading_)
        state = State::Upgrading;
    else if (link_.InBootloader())
        state = State::Bootloader;
    else if (link_.AwaitsImage())
        state = State::AwaitingImage;
    else if (connecting_)
        state = State::Connecting;
    else if (link_.IsBusy())
        state = State::Busy;
    history_.SetLive(TakesSettings());
    if (state == state_) return;
    state_ = state;
    emit stateChanged(state);
}

PedalSession::Upgrade::Upgrade(PedalSession& session)
    : session_(session), running_(!session.upgrading_) {
    if (!running_) return;
    session_.upgrading_ = true;
    emit session_.upgradingChanged(true);
    session_.Update();
}

PedalSession::Upgrade::~Upgrade() {
    if (!running_) return;
    session_.upgrading_ = false;
    emit session_.upgradingChanged(false);
    session_.Update();
}

QString PedalSession::StillInBootloaderText() {
    return QStringLiteral(
        "The pedal is still in its bootloader, which would take the editor's messages as "
        "commands of its own: nothing is sent to it. To leave the bootloader, switch the pedal "
        "off and on, then use Disconnect and Connect; or tick Upgrade Mode, use Disconnect and "
        "Connect, and finish the firmware upgrade.");
}

namespace {

// What a bootloader gives the device information request: it takes 02 00 as
// a command and its wrong complement, and refuses it with a NACK (or, in the
// middle of a command, acknowledges a phase) and nothing more.
bool AnsweredByBootloader(const ExchangeResult& result) {
    using Status = ExchangeResult::Status;
    return (result.status == Status::Incomplete || result.status == Status::NoAnswer) &&
           result.answer.size() == 1 &&
           (result.answer.at(0) == '\x1F' || result.answer.at(0) == '\x79');
}

}  // namespace

ExchangeResult PedalSession::Request(QStringList& notices) {
    ExchangeResult result = RequestDeviceInformation(link_, model_, [this, &notices] {
        // The assignments are matched against the addresses of the algorithm
        // the pedal runs.
        EnsureParameterAddresses(*this);
        // The tuning goes in before the values, as the pedal's tools always did.
        ReadFootswitchMode(*this, 4);
        ReadAssignments(*this, 5);
        ReadTuning(*this, 20, notices);
        ReadParameterValues(*this, 21);
        // From here on the picture is this pedal's.
        model_.SetCurrent(true);
    });
    if (result.whole()) {
        history_.Clear();
        // A whole answer comes only from the pedal's firmware.
        lastSeenInBootloader_ = false;
    } else if (AnsweredByBootloader(result) && link_.IsOpen()) {
        link_.SetInBootloader(true);
        result.problem = StillInBootloaderText();
    }
    Update();
    return result;
}

QString PedalSession::NotReadText() {
    return QStringLiteral(
        "Read the pedal's settings with Request first: the connected pedal has not been read "
        "since it was connected. Nothing was sent.");
}

namespace {

// The pedal writes what it was sent to its memory before it takes the next
// message.
constexpr int kStorePauseMs = 100;

void Log(const PedalMessage& message) {
    for (const QString& line : message.log) ConsolePrint(line);
}

}  // namespace

PedalSession::Outcome PedalSession::StoreSettings(Questions& questions) {
    // Refused before the question: a Yes must not end in nothing stored.
    if (link_.RefuseIfBusy()) return {};
    if (!model_.IsCurrent()) return {false, NotReadText()};
    const PedalMessage message = msg::StoreSettings(
        {model_.Value(SlotInputLevel), model_.Value(SlotHarmonicPitch), model_.Value(SlotWaveClip),
         model_.Value(SlotDominantNoteCut), model_.Value(SlotHighNotesCut)});
    Log(message);
    if (!questions.Confirm(QStringLiteral("Save Parameters to pedal?"))) return {};
    if (!link_.Send(message, true)) return {};
    platform::SleepMs(kStorePauseMs);
    return {true, {}};
}

PedalSession::Outcome PedalSession::SendAssignments(Questions& questions) {
    if (link_.RefuseIfBusy()) return {};
    if (!model_.IsCurrent()) return {false, NotReadText()};
    const PedalMessage message = BuildAssignMessage(model_);
    if (!questions.Confirm(QStringLiteral("Upload Assignments?"))) return {};
    if (!link_.Send(message)) return {};
    TakeTuningOnCtrlIII(model_);
    platform::SleepMs(kStorePauseMs);
    return {true, {}};
}

PedalSession::Outcome PedalSession::SendFootswitchBehaviour() {
    const PedalMessage message = BuildFootswitchMessage(model_);
    Log(message);
    return {link_.Send(message), {}};
}

PedalSession::Outcome PedalSession::SendTuning(Questions& questions) {
    if (link_.RefuseIfBusy()) return {};
    const PedalMessage message = msg::Tuning(model_.Tuning());
    Log(message);
    if (!questions.Confirm(QStringLiteral("Set new tuning?"))) return {};
    if (!link_.Send(message, true)) return {};
    platform::SleepMs(kStorePauseMs);
    return {true, {}};
}
