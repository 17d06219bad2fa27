#include "ui/ConsoleWindow.h"

#include "session/PedalSession.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QTextCursor>
#include <QVBoxLayout>
#include <utility>
#include <vector>

#include "platform/Console.h"
#include "platform/ErrorReport.h"
#include "ui/ConsoleTools.h"

using platform::Guarded;

DeferredWindow<ConsoleWindow> consoleWindow;
bool AutoScroll = true;

ConsoleWindow::ConsoleWindow(PedalSession& session, QWidget* parent)
    : QWidget(parent, Qt::Window), session_(session) {
    setObjectName(QStringLiteral("consoleWindow"));
    setWindowTitle(QStringLiteral("Debug Console"));
    BuildControls();
    resize(507, 652);
}

ConsoleWindow::~ConsoleWindow() {
    platform::SetConsoleSink(nullptr);
    if (consoleWindow == this) consoleWindow = nullptr;
}

void ConsoleWindow::BuildControls() {
    auto button = [&](const char* name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QLatin1String(name));
        // Room for the caption, not the platform's wide default, so that the
        // two rows of tools fit the window's width in every look.
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(text) + 14);
        return b;
    };
    auto edit = [&](const char* name, const QString& text, int width) {
        auto* e = new QLineEdit(text, this);
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(width);
        return e;
    };

    clearButton = button("clearButton", QStringLiteral("Clear"));
    scrollTopButton = button("scrollTopButton", QStringLiteral("UP"));
    autoScrollCheck = new QCheckBox(QStringLiteral("scrollDOWN"), this);
    autoScrollCheck->setObjectName(QStringLiteral("autoScrollCheck"));
    autoScrollCheck->setChecked(true);
    eraseEepromButton = button("eraseEepromButton", QStringLiteral("Erase EEPROM"));
    readEepromButton = button("readEepromButton", QStringLiteral("Read E2P"));
    startAddressEdit = edit("startAddressEdit", QStringLiteral("0"), 56);
    startAddressEdit->setToolTip(QStringLiteral("First EEPROM address (decimal)"));
    endAddressEdit = edit("endAddressEdit", QStringLiteral("16383"), 56);
    endAddressEdit->setToolTip(QStringLiteral("Last EEPROM address (decimal)"));
    addressEdit = edit("addressEdit", QStringLiteral("addr"), 52);
    addressEdit->setToolTip(QStringLiteral("Parameter address, 4 hex digits"));
    dataEdit = edit("dataEdit", QStringLiteral("data"), 84);
    dataEdit->setToolTip(QStringLiteral("Value, 8 hex digits"));
    // Screen readers name the fields by what they take, not by their text.
    startAddressEdit->setAccessibleName(QStringLiteral("First EEPROM address"));
    endAddressEdit->setAccessibleName(QStringLiteral("Last EEPROM address"));
    addressEdit->setAccessibleName(QStringLiteral("Parameter address"));
    dataEdit->setAccessibleName(QStringLiteral("Parameter value"));
    sendButton = button("sendButton", QStringLiteral("Send"));
    noteFrequencyButton = button("noteFrequencyButton", QStringLiteral("Show Frequency"));
    notePicker = new QComboBox(this);
    notePicker->setObjectName(QStringLiteral("notePicker"));
    notePicker->setMaxVisibleItems(16);
    notePicker->setAccessibleName(QStringLiteral("Note"));

    logView = new QPlainTextEdit(this);
    logView->setObjectName(QStringLiteral("logView"));
    logView->setReadOnly(true);
    logView->setAccessibleName(QStringLiteral("Console log"));
    scrollTopButton->setAccessibleName(QStringLiteral("Scroll to the top"));
    autoScrollCheck->setAccessibleName(QStringLiteral("Scroll down with new lines"));
    noteFrequencyButton->setAccessibleName(QStringLiteral("Show note frequency"));
    logView->setLineWrapMode(QPlainTextEdit::NoWrap);
    logView->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* firstRow = new QHBoxLayout;
    firstRow->addWidget(clearButton);
    firstRow->addWidget(scrollTopButton);
    firstRow->addWidget(autoScrollCheck);
    firstRow->addStretch(1);
    firstRow->addWidget(eraseEepromButton);
    firstRow->addWidget(readEepromButton);
    firstRow->addWidget(startAddressEdit);
    firstRow->addWidget(endAddressEdit);

    auto* secondRow = new QHBoxLayout;
    secondRow->addWidget(addressEdit);
    secondRow->addWidget(dataEdit);
    secondRow->addWidget(sendButton);
    secondRow->addStretch(1);
    secondRow->addWidget(notePicker);
    secondRow->addWidget(noteFrequencyButton);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    layout->addLayout(firstRow);
    layout->addLayout(secondRow);
    layout->addWidget(logView, 1);

    connect(clearButton, &QPushButton::clicked, this, Guarded([this] { onClearClicked(); }));
    connect(scrollTopButton, &QPushButton::clicked, this,
            Guarded([this] { onScrollTopClicked(); }));
    connect(autoScrollCheck, &QCheckBox::toggled, this, Guarded([this] { onAutoScrollChanged(); }));
    connect(eraseEepromButton, &QPushButton::clicked, this,
            Guarded([this] { onEraseEepromClicked(); }));
    connect(readEepromButton, &QPushButton::clicked, this,
            Guarded([this] { onReadEepromClicked(); }));
    connect(sendButton, &QPushButton::clicked, this, Guarded([this] { onSendClicked(); }));
    connect(noteFrequencyButton, &QPushButton::clicked, this,
            Guarded([this] { onNoteFrequencyClicked(); }));
    connect(notePicker, &QComboBox::currentIndexChanged, this, Guarded([this] { onNotePicked(); }));
}

namespace {

// Lines logged while the console window was not built yet; it shows them
// first when it is.
std::vector<std::pair<QString, bool>>& Unshown() {
    static std::vector<std::pair<QString, bool>> lines;
    return lines;
}

}  // namespace

void InstallConsoleSink() {
    Unshown().clear();
    platform::SetConsoleSink([](const QString& line, platform::Scroll scroll) {
        const bool toEnd = scroll == platform::Scroll::ToEnd;
        if (ConsoleWindow* console = consoleWindow.built())
            console->AddLine(line, toEnd);
        else
            Unshown().emplace_back(line, toEnd);
    });
}

void ConsoleWindow::setUp() {
    // AutoScroll was set at start; the box shows it.
    autoScrollCheck->setChecked(AutoScroll);
    auto unshown = std::move(Unshown());
    Unshown().clear();
    // A long session can log a hundred thousand lines before the console is
    // first opened; they go in as two blocks of text, not one by one, ending
    // where the lines one by one would have left the view: at the end after
    // the last line that scrolls there, and kept after any that follow.
    std::size_t scrolled = 0;
    for (std::size_t i = 0; i < unshown.size(); ++i)
        if (unshown[i].second && AutoScroll) scrolled = i + 1;
    const auto lines = [&unshown](std::size_t from, std::size_t to) {
        QStringList text;
        for (std::size_t i = from; i < to; ++i) text << unshown[i].first;
        return text;
    };
    AddLines(lines(0, scrolled), true);
    AddLines(lines(scrolled, unshown.size()), false);
    FillNotePicker();
}

void ConsoleWindow::AddLine(const QString& text, bool scrollToEnd) {
    AddLines(QStringList{text}, scrollToEnd);
}

void ConsoleWindow::AddLines(const QStringList& lines, bool scrollToEnd) {
    if (lines.isEmpty()) return;
    QScrollBar* vertical = logView->verticalScrollBar();
    QScrollBar* horizontal = logView->horizontalScrollBar();
    const int keptVertical = vertical->value();
    const int keptHorizontal = horizontal->value();
    // Added through a cursor of our own: the view's own append makes the next
    // show of a hidden console jump to the text cursor, the end of the last
    // line, instead of the place chosen here. The lines are parted by the
    // paragraph sign, which the cursor never merges with a carriage return
    // at the end of a line (as it would a line feed).
    QTextCursor end(logView->document());
    end.movePosition(QTextCursor::End);
    if (!logView->document()->isEmpty()) end.insertBlock();
    end.insertText(lines.join(QChar::ParagraphSeparator));
    if (scrollToEnd && AutoScroll) {
        vertical->setValue(vertical->maximum());
        horizontal->setValue(0);
    } else {
        // The view stays where the user left it.
        vertical->setValue(keptVertical);
        horizontal->setValue(keptHorizontal);
    }
}

void ConsoleWindow::onClearClicked() {
    logView->clear();
}

void ConsoleWindow::onScrollTopClicked() {
    logView->verticalScrollBar()->setValue(0);
}

void ConsoleWindow::onAutoScrollChanged() {
    AutoScroll = autoScrollCheck->isChecked();
}

void ShowConsole() {
    if (!consoleWindow) return;
    consoleWindow->show();
    consoleWindow->raise();
}
