/*
 * Lets the user pick up to two of eight low notes and sends them to the pedal as one note filter
 * message. Each box's toggled signal moves the shared NoteCutCount and then re-enables or disables
 * the unchecked boxes, so no third note can be chosen. Save scans the boxes from the lowest note
 * up, puts the checked ones' codes into NoteCutByte1 and NoteCutByte2, and sends them through the
 * session's link.
 */
#include "ui/NoteCutWindow.h"

#include "session/PedalSession.h"

#include "device/PedalLink.h"

#include <QGridLayout>

#include "device/Communication.h"
#include "device/DriverCalls.h"
#include "platform/Console.h"
#include "platform/ErrorReport.h"
#include "platform/Time.h"
#include "ui/MainWindow.h"

using platform::Guarded;

DeferredWindow<NoteCutWindow> noteCutWindow;
// Starts at 0 to match eight unchecked boxes; each check adds one and each uncheck takes one away.
std::int32_t NoteCutCount = 0;
QString NoteCutByte1 = QStringLiteral("FF");
QString NoteCutByte2 = QStringLiteral("FF");

NoteCutWindow::NoteCutWindow(PedalSession& session, QWidget* parent)
    : QWidget(parent, Qt::Tool), session_(session) {
    setObjectName(QStringLiteral("noteCutWindow"));
    setWindowTitle(QStringLiteral("Note Cut"));
    // The controls must exist before ConnectHandlers reads their pointers to connect them.
    BuildControls();
    ConnectHandlers();
    setFixedSize(222, 115);
}

NoteCutWindow::~NoteCutWindow() {
    // Clears the shared pointer only while it still names this window, so a later menu click finds
    // no window instead of a destroyed one.
    if (noteCutWindow == this) noteCutWindow = nullptr;
}

void NoteCutWindow::BuildControls() {
    auto box = [this](const char* name, const char* caption) {
        auto* b = new QCheckBox(QString::fromLatin1(caption), this);
        b->setObjectName(QLatin1String(name));
        return b;
    };
    noteA2Check = box("noteA2Check", "A2");
    noteASharp2Check = box("noteASharp2Check", "A#2");
    noteB2Check = box("noteB2Check", "B2");
    noteC3Check = box("noteC3Check", "C3");
    noteCSharp3Check = box("noteCSharp3Check", "C#3");
    noteD3Check = box("noteD3Check", "D3");
    noteDSharp3Check = box("noteDSharp3Check", "D#3");
    noteE3Check = box("noteE3Check", "E3");
    // A speech synthesiser reads "#" as a number sign: the sharps are named
    // in words.
    for (QCheckBox* sharp : {noteASharp2Check, noteCSharp3Check, noteDSharp3Check})
        sharp->setAccessibleName(
            sharp->text().replace(QLatin1Char('#'), QStringLiteral(" sharp ")));
    saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    getButton = new QPushButton(QStringLiteral("Get"), this);
    getButton->setObjectName(QStringLiteral("getButton"));

    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(10, 5, 10, 6);
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(0);
    const auto boxes = Boxes();
    // i % 4 picks the row and i / 4 the column, so codes 0 to 3 (A2 to C3) fill the left column
    // and 4 to 7 the right; for example D3, code 5, lands in row 1, column 1.
    for (int i = 0; i < 8; ++i) grid->addWidget(boxes[static_cast<std::size_t>(i)], i % 4, i / 4);
    // The notes share the height; a small gap keeps the buttons off the last row.
    for (int row = 0; row < 4; ++row) grid->setRowStretch(row, 1);
    grid->setRowMinimumHeight(4, 4);
    grid->addWidget(saveButton, 5, 0);
    grid->addWidget(getButton, 5, 1);
}

void NoteCutWindow::ConnectHandlers() {
    const std::pair<QCheckBox*, void (NoteCutWindow::*)()> handlers[] = {
        {noteA2Check, &NoteCutWindow::onNoteA2Changed},
        {noteASharp2Check, &NoteCutWindow::onNoteASharp2Changed},
        {noteB2Check, &NoteCutWindow::onNoteB2Changed},
        {noteC3Check, &NoteCutWindow::onNoteC3Changed},
        {noteCSharp3Check, &NoteCutWindow::onNoteCSharp3Changed},
        {noteD3Check, &NoteCutWindow::onNoteD3Changed},
        {noteDSharp3Check, &NoteCutWindow::onNoteDSharp3Changed},
        {noteE3Check, &NoteCutWindow::onNoteE3Changed},
    };
    // A structured binding cannot be captured by name before C++20, so handler is copied into an
    // init-capture.
    for (const auto& [box, handler] : handlers)
        connect(box, &QCheckBox::toggled, this,
                Guarded([this, handler = handler] { (this->*handler)(); }));
    connect(saveButton, &QPushButton::clicked, this, Guarded([this] { onSaveClicked(); }));
    // "Get" has nothing to do: the pedal has no message that reads the filter back.
}

void NoteCutWindow::setUp() {}

std::array<QCheckBox*, 8> NoteCutWindow::Boxes() const {
    return {noteA2Check,      noteASharp2Check, noteB2Check,      noteC3Check,
            noteCSharp3Check, noteD3Check,      noteDSharp3Check, noteE3Check};
}

void NoteCutWindow::CountChange(const QCheckBox* box) {
    // toggled fires only when the state really changes, so each call moves the count by exactly
    // one; checking C3 and then D3 makes it 2 and locks the rest.
    NoteCutCount += box->isChecked() ? 1 : -1;
    UpdateNoteCutEnabling();
}

void NoteCutWindow::onNoteA2Changed() {
    CountChange(noteA2Check);
}
void NoteCutWindow::onNoteASharp2Changed() {
    CountChange(noteASharp2Check);
}
void NoteCutWindow::onNoteB2Changed() {
    CountChange(noteB2Check);
}
void NoteCutWindow::onNoteC3Changed() {
    CountChange(noteC3Check);
}
void NoteCutWindow::onNoteCSharp3Changed() {
    CountChange(noteCSharp3Check);
}
void NoteCutWindow::onNoteD3Changed() {
    CountChange(noteD3Check);
}
void NoteCutWindow::onNoteDSharp3Changed() {
    CountChange(noteDSharp3Check);
}
void NoteCutWindow::onNoteE3Changed() {
    CountChange(noteE3Check);
}

void NoteCutWindow::UpdateNoteCutEnabling() {
    // Checked boxes stay enabled so one can still be unchecked, which drops the count to 1 and
    // frees the others again.
    const bool full = NoteCutCount == 2;
    for (QCheckBox* box : Boxes())
        if (!box->isChecked()) box->setEnabled(!full);
}

void NoteCutWindow::onSaveClicked() {
    NoteCutByte1 = QStringLiteral("FF");
    NoteCutByte2 = QStringLiteral("FF");
    // Scanning from the lowest note puts the lower of two notes first.
    const auto boxes = Boxes();
    // With C3 (3) and D#3 (6) checked, the first hit fills Byte1 with 03 and the second fills
    // Byte2 with 06; with one note Byte2 stays FF, and with none both do.
    for (std::uint32_t code = 0; code < boxes.size(); ++code) {
        if (!boxes[code]->isChecked()) continue;
        if (NoteCutByte1 == QLatin1String("FF"))
            NoteCutByte1 = Hex2(code);
        else
            NoteCutByte2 = Hex2(code);
    }
    const PedalMessage message = msg::NoteFilter(NoteCutByte1, NoteCutByte2);
    for (const QString& line : message.log) ConsolePrint(line);
    // A refused or failed send returns at once and skips the 100 ms pause that follows a message
    // that went out.
    if (!session_.link().Send(message, true)) return;
    platform::SleepMs(100);
}

// The window has no opener of its own; the main window's Settings menu shows it.
void MainWindow::onNoteCutTriggered() {
    if (!noteCutWindow) return;
    noteCutWindow->show();
    noteCutWindow->raise();
    noteCutWindow->activateWindow();
}
