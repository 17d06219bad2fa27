#pragma once
// The player's edits, for Undo and Redo. A step is one gesture: a knob's drag
// from press to release, a run of its keys, one typed value, one switch, box,
// list or radio choice, one loaded preset. Each step holds what it changed,
// before and after; undoing or redoing one puts those values into the model
// with their live writes, exactly as a hand on the knob would, or the choice
// back into its list (footswitch behaviour, assignments and tuning go to the
// pedal only with their buttons, as ever).
// Only the player's edits are steps: a read-back replaces the picture the
// steps were made against, so it clears the history; so does a link that
// closes, and edits made before the connected pedal was read make no steps.
//
// The steps are a plain list with a position in it (the undo stack of Qt
// lives in Qt Gui, which nothing below the windows links); the windows make
// their Undo and Redo actions from it.

#include <QObject>
#include <QString>
#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "effects/ParameterModel.h"

class PedalModel;

class EditHistory : public QObject {
    Q_OBJECT
public:
    explicit EditHistory(PedalModel& model, QObject* parent = nullptr);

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
    Choices CurrentChoices() const;
    // A player's choice in a list or of a radio button has been put into the
    // model; `before` is what it held until then. A step when it changed.
    void Chosen(const QString& name, const Choices& before);
    // Several values as one step (a loaded preset), named for the Edit menu.
    // Stops at a value the pedal did not take: the step holds those it did,
    // and the result is false.
    bool EditAll(const QString& name, const std::vector<std::pair<int, std::uint32_t>>& values);
    void Clear();
    // Whether the pedal takes settings now. While it does not, Undo and Redo
    // are refused, as the window's controls are: a step taken back then would
    // change the picture and never reach the pedal.
    void SetLive(bool live);

    bool CanUndo() const { return live_ && index_ > 0; }
    bool CanRedo() const { return live_ && index_ < steps_.size(); }
    // The name of the step Undo (Redo) would take back (make again).
    QString UndoText() const;
    QString RedoText() const;
    // False when there is nothing to undo (redo) now.
    bool Undo();
    bool Redo();
    // Steps held, undone ones included.
    int Count() const { return static_cast<int>(steps_.size()); }

signals:
    // What Undo and Redo can do, or their names, changed.
    void changed();

private:
    struct Change {
        int slot;
        std::uint32_t before;
        std::uint32_t after;
    };
    struct Step {
        QString name;
        std::vector<Change> changes;  // a step of values ...
        bool choice = false;          // ... or of choices
        Choices before;
        Choices after;
        quint64 gesture = 0;
    };
    void Push(Step step);
    void PutValues(const Step& step, bool after);
    void PutChoices(const Choices& choices);

    PedalModel& model_;
    std::vector<Step> steps_;
    std::size_t index_ = 0;  // steps before it are done, from it on undone
    bool live_ = false;
};
