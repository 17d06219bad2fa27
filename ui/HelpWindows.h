#pragma once
// The Help menu's windows: the manual shipped with the editor, and About.

class QString;
class QWidget;

// The manual (the MANUAL.HTML resource) in a window of the editor, a child of
// `parent` made at the first call and raised at the next ones. Returns it.
QWidget* ShowManual(QWidget* parent);
// The About box: the editor's name, version, licence and what it is for.
void ShowAbout(QWidget* parent);
// The About box's text.
QString AboutText();
