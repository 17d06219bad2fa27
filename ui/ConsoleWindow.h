#pragma once
// The debug console: a running log of everything the editor does, with a row
// of service tools for the pedal's EEPROM, a raw parameter write and a note
// picker.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include "platform/DeferredWindow.h"

class PedalSession;

class ConsoleWindow : public QWidget {
    Q_OBJECT
public:
    ConsoleWindow(PedalSession& session, QWidget* parent = nullptr);
    PedalSession& session() const { return session_; }
    ~ConsoleWindow() override;

    QPlainTextEdit* logView;
    QPushButton* clearButton;
    QPushButton* scrollTopButton;
    QCheckBox* autoScrollCheck;
    QPushButton* eraseEepromButton;
    QPushButton* readEepromButton;
    QLineEdit* startAddressEdit;
    QLineEdit* endAddressEdit;
    QLineEdit* addressEdit;
    QLineEdit* dataEdit;
    QPushButton* sendButton;
    QPushButton* noteFrequencyButton;
    QComboBox* notePicker;

    void setUp();
    // Adds one line; scrolls to the end when asked and AutoScroll is on.
    void AddLine(const QString& text, bool scrollToEnd);
    // Lines added at once, as AddLine adds each.
    void AddLines(const QStringList& lines, bool scrollToEnd);
    void onClearClicked();
    void onScrollTopClicked();
    void onAutoScrollChanged();
    // Service tools.
    void onEraseEepromClicked();
    void onReadEepromClicked();
    void onSendClicked();
    void onNotePicked();
    void onNoteFrequencyClicked();

private:
    PedalSession& session_;
    void BuildControls();
};

// Built when first used (see DeferredWindow).
extern DeferredWindow<ConsoleWindow> consoleWindow;
// Follows the end of the log while true; always equal to autoScrollCheck's state.
extern bool AutoScroll;

// Start-up, in the console's place among the windows: from now on every line
// logged goes to the console window, kept until the window is first built.
void InstallConsoleSink();
// Shows the console (from the main window's Ctrl+Shift+P).
void ShowConsole();
