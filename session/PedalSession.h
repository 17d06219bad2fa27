#pragma once
// The editor's session with one pedal: the link to it, the picture of its
// settings, the player's edit history, and the one state they are in
// together. The windows show it and drive it; a caller without windows (a
// test, a script) uses it the same way. Nothing here opens a window.

#include <QObject>
#include <QString>
#include <QStringList>

#include "device/PedalLink.h"
#include "effects/PedalModel.h"
#include "session/EditHistory.h"
#include "session/Questions.h"

class PedalSession : public QObject {
    Q_OBJECT
public:
    enum class State {
        Disconnected,   // no device open
        Connecting,     // opened; the handshake of Connect still runs
        Connected,      // the pedal's firmware, idle
        Busy,           // an exchange (or a run of them) waits for the pedal
        Bootloader,     // connected to the pedal's bootloader
        Upgrading,      // the firmware upgrade runs
        AwaitingImage,  // the pedal awaits an algorithm image that did not go out
    };
    Q_ENUM(State)

    explicit PedalSession(QObject* parent = nullptr);

    PedalLink& link() { return link_; }
    const PedalLink& link() const { return link_; }
    PedalModel& model() { return model_; }
    const PedalModel& model() const { return model_; }
    EditHistory& history() { return history_; }

    State state() const { return state_; }

    // True after a successful Connect, false again after a Disconnect or when
    // the pedal went away.
    bool IsConnected() const { return connected_; }
    void SetConnected(bool connected);
    // While Connect's handshake runs on an open device.
    void SetConnecting(bool connecting);
    // The pedal was last seen in its bootloader (a connection reached it, or
    // it did not acknowledge the restart into its firmware), and no whole
    // answer of its firmware has come since. A Connect without Upgrade Mode
    // then first looks for the bootloader.
    bool LastSeenInBootloader() const { return lastSeenInBootloader_; }
    void SetLastSeenInBootloader(bool seen) { lastSeenInBootloader_ = seen; }
    // The last Request of this connection found the pedal running an
    // algorithm the editor does not carry: its parameters' addresses are
    // unknown.
    bool RunsAlgorithmNotCarried() const { return algorithmNotCarried_; }
    void SetRunsAlgorithmNotCarried(bool notCarried);

    // Whether settings may go to the pedal: connected, and not to its
    // bootloader (in Upgrade Mode the pedal runs no effect, and a live write
    // would reach the bootloader as bytes of a command), nor to a pedal that
    // awaits an algorithm image, nor to one that runs an algorithm the editor
    // does not carry.
    bool TakesSettings() const;

    // The Request: asks the pedal for its identity and settings and reads a
    // whole answer into the picture (the address table of the algorithm it
    // runs, footswitch behaviour, assignments, tuning, values), which from
    // then on is this pedal's; the edit history, made against the old
    // picture, is cleared. What the user should be told besides (a tuning the
    // pedal has no table for) is added to notices. An answer such as a
    // bootloader gives marks the pedal as in its bootloader, and the result's
    // problem says so. Nothing is shown: the result says how it went.
    ExchangeResult Request(QStringList& notices);
    // What the user is told of a pedal still in its bootloader.
    static QString StillInBootloaderText();
    // What the user is told when an operation needs the pedal read first.
    static QString NotReadText();

    // The operations that send what the player set. Each asks its question
    // through questions first and sends nothing without a clear Yes; each is
    // refused with nothing sent while another exchange waits (the link says
    // so), and those that act on the picture until the pedal connected now
    // was read.
    struct Outcome {
        bool done = false;
        // Why nothing went out, for the user; empty when they know already
        // (a No, a refusal the link reported, a write that failed).
        QString refusal;
    };
    // Save Parameters: the assignable parameters' values stored on the pedal.
    Outcome StoreSettings(Questions& questions);
    // Assign: what the control buttons and the remote footswitch take over.
    Outcome SendAssignments(Questions& questions);
    // Set Footswitch Mode (no question).
    Outcome SendFootswitchBehaviour();
    // Set Tuning.
    Outcome SendTuning(Questions& questions);

    bool IsUpgrading() const { return upgrading_; }
    // The firmware upgrade runs for the life of this object; a second one is
    // refused (running() is false).
    class Upgrade {
    public:
        explicit Upgrade(PedalSession& session);
        ~Upgrade();
        Upgrade(const Upgrade&) = delete;
        Upgrade& operator=(const Upgrade&) = delete;
        bool running() const { return running_; }

    private:
        PedalSession& session_;
        bool running_;
    };

    // Something TakesSettings() reads changed outside the session (Upgrade
    // Mode, the main window's check box): the state follows.
    void Refresh() { Update(); }

signals:
    void stateChanged(PedalSession::State state);
    void upgradingChanged(bool running);

private:
    void Update();

    PedalLink link_;
    PedalModel model_{link_};
    EditHistory history_{model_};
    State state_ = State::Disconnected;
    bool connected_ = false;
    bool connecting_ = false;
    bool upgrading_ = false;
    bool lastSeenInBootloader_ = false;
    bool algorithmNotCarried_ = false;
};
