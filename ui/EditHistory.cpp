#include "ui/EditHistory.h"

#include <QAction>
#include <QKeySequence>
#include <QUndoCommand>

#include "effects/PedalModel.h"
#include "ui/ControlAssignments.h"

namespace {

struct Change {
    int slot;
    std::uint32_t before;
    std::uint32_t after;
};

class ValueStep : public QUndoCommand {
public:
    // A step of one gesture (not 0) takes in the next moves of that gesture.
    ValueStep(const QString& name, std::vector<Change> changes, quint64 gesture)
        : QUndoCommand(name), changes_(std::move(changes)), gesture_(gesture) {}

    // The push's own redo: the edit has been made already.
    void redo() override {
        if (pushed_) {
            pushed_ = false;
            return;
        }
        for (const Change& c : changes_) Put(c.slot, c.after);
    }
    void undo() override {
        for (auto c = changes_.rbegin(); c != changes_.rend(); ++c) Put(c->slot, c->before);
    }
    int id() const override { return gesture_ != 0 ? kValueStepId : -1; }
    bool mergeWith(const QUndoCommand* other) override {
        const auto* next = static_cast<const ValueStep*>(other);
        if (gesture_ == 0 || next->gesture_ != gesture_ ||
            next->changes_.front().slot != changes_.front().slot)
            return false;
        changes_.front().after = next->changes_.front().after;
        // Turned back to where it started: nothing is left to undo.
        setObsolete(changes_.front().after == changes_.front().before);
        return true;
    }

private:
    // Assignments change only with a read-back, which clears the history, so
    // a step never meets a parameter that became assigned after it was made.
    static void Put(int slot, std::uint32_t value) { Model().SetValue(slot, value, true); }

    static constexpr int kValueStepId = 1;
    std::vector<Change> changes_;
    quint64 gesture_;
    bool pushed_ = true;
};

// A choice in a list or of a radio button: the model's choices before and
// after it. They go to the pedal only with their buttons, so putting them
// back writes nothing; the window follows the model.
class ChoiceStep : public QUndoCommand {
public:
    ChoiceStep(const QString& name, const EditHistory::Choices& before,
               const EditHistory::Choices& after)
        : QUndoCommand(name), before_(before), after_(after) {}

    void redo() override {
        if (pushed_) {
            pushed_ = false;
            return;
        }
        Put(after_);
    }
    void undo() override { Put(before_); }

private:
    static void Put(const EditHistory::Choices& choices) {
        PedalModel& model = Model();
        for (int c = 0; c < AssignableControlCount; ++c) {
            const int entry = choices.assignments[static_cast<std::size_t>(c)];
            model.SetAssignmentEntry(c, entry);
            ControlAssigned[static_cast<std::size_t>(c)] = entry != 0;
        }
        model.SetFootswitchCode(choices.footswitch);
        model.SetTuning(choices.tuning);
    }

    EditHistory::Choices before_;
    EditHistory::Choices after_;
    bool pushed_ = true;
};

QString SlotName(int slot) {
    return ParameterAt(slot).name();
}

}  // namespace

EditHistory& EditHistory::Instance() {
    static EditHistory* history = new EditHistory;
    return *history;
}

EditHistory::EditHistory() {
    // Steps made against a picture that is no longer the pedal's (unplugged,
    // disconnected, or another pedal connected) would send values it never
    // held: they go with it.
    connect(&Model(), &PedalModel::currentChanged, this, [this](bool current) {
        if (!current) Clear();
    });
    undo_ = stack_.createUndoAction(this, QStringLiteral("&Undo"));
    undo_->setObjectName(QStringLiteral("undoAction"));
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = stack_.createRedoAction(this, QStringLiteral("&Redo"));
    redo_->setObjectName(QStringLiteral("redoAction"));
    redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    // Connected after the actions' own, so these have the last word.
    connect(&stack_, &QUndoStack::canUndoChanged, this, &EditHistory::ShowActions);
    connect(&stack_, &QUndoStack::canRedoChanged, this, &EditHistory::ShowActions);
    ShowActions();
}

void EditHistory::SetLive(bool live) {
    live_ = live;
    ShowActions();
}

void EditHistory::ShowActions() {
    undo_->setEnabled(live_ && stack_.canUndo());
    redo_->setEnabled(live_ && stack_.canRedo());
}

void EditHistory::Edit(int slot, std::uint32_t value, quint64 gesture) {
    const std::uint32_t before = Model().Value(slot);
    if (!Model().SetValue(slot, value, true) || before == value) return;
    // Before the pedal was read, "before" is not what it held: nothing to
    // take back to.
    if (!Model().IsCurrent()) return;
    stack_.push(new ValueStep(SlotName(slot), {{slot, before, value}}, gesture));
}

EditHistory::Choices EditHistory::CurrentChoices() {
    const PedalModel& model = Model();
    Choices choices;
    choices.footswitch = model.FootswitchCode();
    for (int c = 0; c < AssignableControlCount; ++c)
        choices.assignments[static_cast<std::size_t>(c)] = model.AssignmentEntry(c);
    choices.tuning = model.Tuning();
    return choices;
}

void EditHistory::Chosen(const QString& name, const Choices& before) {
    const Choices after = CurrentChoices();
    if (after == before || !Model().IsCurrent()) return;
    stack_.push(new ChoiceStep(name, before, after));
}

bool EditHistory::EditAll(const QString& name,
                          const std::vector<std::pair<int, std::uint32_t>>& values) {
    std::vector<Change> changes;
    bool taken = true;
    for (const auto& [slot, value] : values) {
        const std::uint32_t before = Model().Value(slot);
        // Once the pedal stops taking values (unplugged, or the driver
        // refuses), the rest are not put into the model either.
        if (!Model().SetValue(slot, value, true)) {
            taken = false;
            break;
        }
        if (before != value) changes.push_back({slot, before, value});
    }
    if (!changes.empty() && Model().IsCurrent())
        stack_.push(new ValueStep(name, std::move(changes), 0));
    return taken;
}

void EditHistory::Clear() {
    stack_.clear();
}
