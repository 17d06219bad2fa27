#include "session/PedalSession.h"

#include "device/Communication.h"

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
