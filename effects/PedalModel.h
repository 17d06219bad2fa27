#pragma once
// The editor's one picture of the pedal's settings: identity, footswitch
// behaviour, control assignments, tuning and the fifteen parameter values.
// The application owns it; the read-back fills it, the settings window shows
// it and edits it, and every message that carries a setting takes the value
// from here, exactly as it stands (never re-derived from a control).
//
// The model holds the fifteen values and the tuning itself; the parameter
// objects of ParameterModel name the parameters and carry their addresses.
// This object is the one way to change the values, and it says so by signal.

#include <QObject>
#include <array>
#include <cstdint>
#include <optional>

#include "effects/ParameterModel.h"

class PedalLink;

class PedalModel : public QObject {
    Q_OBJECT
public:
    // Writes go live through this link; its opening and closing make the
    // picture unknown.
    explicit PedalModel(PedalLink& link, QObject* parent = nullptr);

    // The identity of the last whole device information answer.
    struct Identity {
        std::uint8_t firmwareVersion = 0;
        std::uint16_t algorithmVersion = 0;
        std::uint8_t effectNumber = 0;
    };
    const std::optional<Identity>& identity() const { return identity_; }
    void SetIdentity(const Identity& identity);

    // Whether the model holds the pedal's values (a read-back or an edit).
    bool HoldsValues() const { return holdsValues_; }

    // Whether the picture is that of the pedal connected now: true from a
    // whole Request of this connection until the link closes or opens again.
    // A pedal unplugged and plugged back in, or another one, may hold
    // anything: what the model shows of it stays, but nothing that acts on
    // it (a backup, a restore, a preset, a store, an assignment, an undo)
    // goes ahead until it has been read again.
    bool IsCurrent() const { return current_; }
    void SetCurrent(bool current);

    std::uint32_t Value(int slot) const;
    // Sets a value; with send, also writes it to the pedal live (held while
    // an exchange runs), even when the model held it already. A write that
    // fails leaves the value as it was (the pedal still has it) and gives false;
    // so does a value to send for a parameter with no address (Range).
    bool SetValue(int slot, std::uint32_t value, bool send);

    // The entry each control's assignment list shows: 0 is "Not Assigned";
    // UnknownAssignmentEntry(control) is the pedal's own unknown code.
    int AssignmentEntry(int control) const {
        return assignment_[static_cast<std::size_t>(control)];
    }
    // Whether the control's list shows anything but its "Not Assigned" entry.
    bool IsControlAssigned(int control) const { return AssignmentEntry(control) != 0; }
    void SetAssignmentEntry(int control, int entry);
    // A code the pedal reported for a control that names none of the
    // parameters its list offers (nothing when the last read-back's code was
    // known). Until the next read-back the list offers it as one more entry,
    // after its own items, "Unknown (code N)", and Assign sends it back
    // unchanged while that entry is chosen.
    std::optional<std::uint16_t> UnknownAssignmentCode(int control) const {
        return unknownCode_[static_cast<std::size_t>(control)];
    }
    // The read-back: the control holds this unknown code, and its list shows
    // it; with nothing, the list has no such entry (and leaves it if chosen).
    void SetUnknownAssignmentCode(int control, std::optional<std::uint16_t> code);
    static int UnknownAssignmentEntry(int control);
    static QString UnknownAssignmentText(std::uint16_t code);

    // short-press code * 2 + long-press code (0: Bypass / Change Preset).
    std::uint8_t FootswitchCode() const { return footswitch_; }
    void SetFootswitchCode(std::uint8_t code);

    std::uint8_t Tuning() const { return tuning_; }
    void SetTuning(std::uint8_t tuning);

    // Nothing known of the pedal (a new parameter model).
    void Reset();

    // The dial angle that shows a value: the nearest whole-degree angle for
    // the dial-position parameters, the pedal's own mapping for the stepped
    // ones.
    static int DialAngleFor(int slot, std::uint32_t value);
    // The scale a slot's value is read with (0x800000 for dial positions).
    static std::uint32_t DialScale(int slot);
    // What a control shows for a value, so a change of value can be told
    // from a change of what the window shows.
    static int DisplayKey(int slot, std::uint32_t value);

signals:
    void valueChanged(int slot);
    // Footswitch behaviour, assignments or tuning changed.
    void settingsChanged();
    void identityChanged();
    void currentChanged(bool current);

private:
    PedalLink& link_;
    std::optional<Identity> identity_;
    std::array<std::uint32_t, ParameterSlotCount> values_{};
    std::uint8_t tuning_ = NoTuning;
    bool holdsValues_ = false;
    bool current_ = false;
    std::array<int, AssignableControlCount> assignment_{};
    std::array<std::optional<std::uint16_t>, AssignableControlCount> unknownCode_{};
    std::uint8_t footswitch_ = 0;
};
