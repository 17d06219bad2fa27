#pragma once
// Undo (Ctrl+Z) and Redo (Ctrl+Shift+Z) of the player's edits as actions,
// named after the step they take back or make again and enabled only when
// the history can do so.

#include <QObject>

class EditHistory;
class QAction;

class EditActions : public QObject {
    Q_OBJECT
public:
    EditActions(EditHistory& history, QObject* parent);
    QAction* undo() const { return undo_; }
    QAction* redo() const { return redo_; }

private:
    void Show();
    EditHistory& history_;
    QAction* undo_;
    QAction* redo_;
};
