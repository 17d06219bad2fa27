/*
 * Wraps an EditHistory in Undo and Redo actions. Triggering one calls the history, and each
 * changed signal from the history reruns Show, which names and enables both actions from the
 * history's state.
 */
#include "ui/EditActions.h"

#include <QAction>
#include <QKeySequence>

#include "session/EditHistory.h"

namespace {

// An empty step name leaves the bare verb: "&Undo" with "Paste" gives "&Undo Paste".
QString Caption(const QString& verb, const QString& step) {
    return step.isEmpty() ? verb : verb + QLatin1Char(' ') + step;
}

}  // namespace

EditActions::EditActions(EditHistory& history, QObject* parent)
    : QObject(parent), history_(history) {
    undo_ = new QAction(this);
    undo_->setObjectName(QStringLiteral("undoAction"));
    undo_->setShortcut(QKeySequence::Undo);
    redo_ = new QAction(this);
    redo_->setObjectName(QStringLiteral("redoAction"));
    redo_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    connect(undo_, &QAction::triggered, &history_, [this] { history_.Undo(); });
    connect(redo_, &QAction::triggered, &history_, [this] { history_.Redo(); });
    connect(&history_, &EditHistory::changed, this, &EditActions::Show);
    // Run once here so the actions are right before the history first changes.
    Show();
}

void EditActions::Show() {
    undo_->setText(Caption(QStringLiteral("&Undo"), history_.UndoText()));
    undo_->setEnabled(history_.CanUndo());
    redo_->setText(Caption(QStringLiteral("&Redo"), history_.RedoText()));
    redo_->setEnabled(history_.CanRedo());
}
