#pragma once
// The player's edits in the settings window, for Undo and Redo. A step is one
// gesture: a knob's drag from press to release, a run of its keys, one typed
// value, one switch, box, list or radio choice, one loaded preset. Each step
// holds what it changed, before and after; undoing or redoing one puts those
// values into the model with their live writes, exactly as a hand on the
// knob would, or the choice back into its list (footswitch behaviour,
// assignments and tuning go to the pedal only with their buttons, as ever).
// Only the player's edits are steps: a read-back replaces the picture the
// steps were made against, so it clears the history;
// so does a link that closes, and edits made before the connected pedal was
// read make no steps.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "effects/ParameterModel.h"

class QAction;

class EditHistory : public QObject {
    Q_OBJECT
public:
    static EditHistory& Instance();

    // A player's edit of one value: into the model with its live write, and
    // a step. Moves of one gesture (a knob's, not 0) in a row make one step,
    // so a knob turned in many small moves is undone in one; gesture 0 is a
    // step of its own.
    void Edit(int slot, std::uint32_t value, quint64 gesture = 0);
    // The choices of footswitch behaviour, assignments and tuning, as the
    // model holds them.
    struct Choices {
        std::uint8_t footswitch = 0;
        std::array<int, AssignableControlCount> assignments{};
        std::uint8_t tuning = 0;
        bool operator==(const Choices&) const = default;
    };
    static Choices CurrentChoices();
    // A player's choice in a list or of a radio button has been put into the
    // model; `before` is what it held until then. A step when it changed.
    void Chosen(const QString& name, const Choices& before);
    // Several values as one step (a loaded preset), named for the Edit menu.
    // Stops at a value the pedal did not take: the step holds those it did,
    // and the result is false.
    bool EditAll(const QString& name, const std::vector<std::pair<int, std::uint32_t>>& values);
    void Clear();
    // Whether the pedal takes settings now. While it does not, Undo and Redo
    // are off, as the window's controls are: a step taken back then would
    // change the picture and never reach the pedal.
    void SetLive(bool live);

    QUndoStack& Stack() { return stack_; }
    // Ctrl+Z and Ctrl+Shift+Z; shared by the main window's Edit menu and the
    // settings window's context menu, enabled only when there is a step.
    QAction* UndoAction() const { return undo_; }
    QAction* RedoAction() const { return redo_; }

private:
    EditHistory();
    void ShowActions();
    QUndoStack stack_;
    bool live_ = false;
    QAction* undo_;
    QAction* redo_;
};
