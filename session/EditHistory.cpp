#include "session/EditHistory.h"

#include "effects/PedalModel.h"

EditHistory::EditHistory(PedalModel& model, QObject* parent) : QObject(parent), model_(model) {
    // Steps made against a picture that is no longer the pedal's (unplugged,
    // disconnected, or another pedal connected) would send values it never
    // held: they go with it.
    connect(&model_, &PedalModel::currentChanged, this, [this](bool current) {
        if (!current) Clear();
    });
}

void EditHistory::SetLive(bool live) {
    if (live_ == live) return;
    live_ = live;
    emit changed();
}

QString EditHistory::UndoText() const {
    return index_ > 0 ? steps_[index_ - 1].name : QString();
}

QString EditHistory::RedoText() const {
    return index_ < steps_.size() ? steps_[index_].name : QString();
}

void EditHistory::Push(Step step) {
    // A new step drops what was undone.
    steps_.resize(index_);
    Step* last = steps_.empty() ? nullptr : &steps_.back();
    if (last && step.gesture != 0 && last->gesture == step.gesture && !last->choice &&
        !step.choice && last->changes.size() == 1 && step.changes.size() == 1 &&
        last->changes.front().slot == step.changes.front().slot) {
        // The next move of the same knob's gesture: one step.
        last->changes.front().after = step.changes.front().after;
        // Turned back to where it started: nothing is left to undo.
        if (last->changes.front().after == last->changes.front().before) steps_.pop_back();
    } else {
        steps_.push_back(std::move(step));
    }
    index_ = steps_.size();
    emit changed();
}

void EditHistory::PutValues(const Step& step, bool after) {
    // Assignments change only with a read-back, which clears the history, so
    // a step never meets a parameter that became assigned after it was made.
    if (after) {
        for (const Change& c : step.changes) model_.SetValue(c.slot, c.after, true);
    } else {
        for (auto c = step.changes.rbegin(); c != step.changes.rend(); ++c)
            model_.SetValue(c->slot, c->before, true);
    }
}

// Choices go to the pedal only with their buttons, so putting them back
// writes nothing; the window follows the model.
void EditHistory::PutChoices(const Choices& choices) {
    for (int c = 0; c < AssignableControlCount; ++c)
        model_.SetAssignmentEntry(c, choices.assignments[static_cast<std::size_t>(c)]);
    model_.SetFootswitchCode(choices.footswitch);
    model_.SetTuning(choices.tuning);
}

bool EditHistory::Undo() {
    if (!CanUndo()) return false;
    const Step& step = steps_[--index_];
    if (step.choice)
        PutChoices(step.before);
    else
        PutValues(step, false);
    emit changed();
    return true;
}

bool EditHistory::Redo() {
    if (!CanRedo()) return false;
    const Step& step = steps_[index_++];
    if (step.choice)
        PutChoices(step.after);
    else
        PutValues(step, true);
    emit changed();
    return true;
}

void EditHistory::Edit(int slot, std::uint32_t value, quint64 gesture) {
    const std::uint32_t before = model_.Value(slot);
    if (!model_.SetValue(slot, value, true) || before == value) return;
    // Before the pedal was read, "before" is not what it held: nothing to
    // take back to.
    if (!model_.IsCurrent()) return;
    Step step;
    step.name = ParameterAt(slot).name();
    step.changes = {{slot, before, value}};
    step.gesture = gesture;
    Push(std::move(step));
}

EditHistory::Choices EditHistory::CurrentChoices() const {
    Choices choices;
    choices.footswitch = model_.FootswitchCode();
    for (int c = 0; c < AssignableControlCount; ++c)
        choices.assignments[static_cast<std::size_t>(c)] = model_.AssignmentEntry(c);
    choices.tuning = model_.Tuning();
    return choices;
}

void EditHistory::Chosen(const QString& name, const Choices& before) {
    const Choices after = CurrentChoices();
    if (after == before || !model_.IsCurrent()) return;
    Step step;
    step.name = name;
    step.choice = true;
    step.before = before;
    step.after = after;
    Push(std::move(step));
}

bool EditHistory::EditAll(const QString& name,
                          const std::vector<std::pair<int, std::uint32_t>>& values) {
    std::vector<Change> changes;
    bool taken = true;
    for (const auto& [slot, value] : values) {
        const std::uint32_t before = model_.Value(slot);
        // Once the pedal stops taking values (unplugged, or the driver
        // refuses), the rest are not put into the model either.
        if (!model_.SetValue(slot, value, true)) {
            taken = false;
            break;
        }
        if (before != value) changes.push_back({slot, before, value});
    }
    if (!changes.empty() && model_.IsCurrent()) {
        Step step;
        step.name = name;
        step.changes = std::move(changes);
        Push(std::move(step));
    }
    return taken;
}

void EditHistory::Clear() {
    if (steps_.empty()) return;
    steps_.clear();
    index_ = 0;
    emit changed();
}
