// The eight looks: each must parse, style every kind of control the windows
// use without a complaint from Qt, leave the fonts the windows chose alone,
// find every image it names, and give the settings window's dials and
// switches the colours they paint with.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QStringList>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

#include "platform/Resources.h"
#include "tests/support/ProcessState.h"

// Stand-ins with the colour properties the looks set on the settings window's
// QuendleDial and QuendleSwitch; the sheets are pointed at them by name.
class ProbeDial : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor knobColor MEMBER knobColor)
    Q_PROPERTY(QColor arcColor MEMBER arcColor)
    Q_PROPERTY(QColor valueColor MEMBER valueColor)
    Q_PROPERTY(QColor pointerColor MEMBER pointerColor)
    Q_PROPERTY(QColor textColor MEMBER textColor)
public:
    using QWidget::QWidget;
    // A default QColor is invalid, so any field the sheet never sets stays invalid and fails the
    // isValid check in GivesTheDialsAndSwitchesVisibleColours. MEMBER lets the sheet write the
    // field with no setter, and Q_OBJECT gives the class name that a type selector matches.
    QColor knobColor, arcColor, valueColor, pointerColor, textColor;
};

// Its three colours are also compared in pairs later: on must differ from off, and the knob must
// differ from on.
class ProbeSwitch : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor onColor MEMBER onColor)
    Q_PROPERTY(QColor offColor MEMBER offColor)
    Q_PROPERTY(QColor knobColor MEMBER knobColor)
public:
    using QWidget::QWidget;
    QColor onColor, offColor, knobColor;
};

namespace {

// The index is formatted into the resource name, so Look(3) reads the resource "Style_3" and
// decodes it as UTF-8.
QString Look(int index) {
    return QString::fromUtf8(platform::ReadResource(QStringLiteral("Style_%1").arg(index)));
}

// Everything Qt says while a look is applied and drawn.
QStringList& Complaints() {
    // A function-local static, so Collect, a plain function pointer with no captures, can reach
    // it. It lives for the whole process and is emptied by each Listening.
    static QStringList complaints;
    return complaints;
}

void Collect(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Only debug and info messages are ignored; warnings and every other type count as complaints.
    if (type != QtDebugMsg && type != QtInfoMsg) Complaints() << message;
}

// Installs Collect for its own scope and puts back whatever handler was there before, so later
// tests keep their own handler.
class Listening {
public:
    // Clearing here keeps messages from earlier tests, or from before this scope, out of the
    // check.
    Listening() : previous_(qInstallMessageHandler(Collect)) { Complaints().clear(); }
    ~Listening() { qInstallMessageHandler(previous_); }

private:
    QtMessageHandler previous_;
};

// One of every kind of control the windows use, in the states they use.
struct Gallery {
    // Owns the window; the widgets made with new below are handed to layouts or setCentralWidget
    // and are deleted with it. The raw pointers that follow do not own anything and are valid only
    // while the window lives.
    std::unique_ptr<QMainWindow> window = std::make_unique<QMainWindow>();
    // The box has no parent, so it is held on its own and drawn separately in Draw.
    std::unique_ptr<QMessageBox> box;
    QMenu* menu = nullptr;
    QComboBox* combo = nullptr;
    QLabel* label = nullptr;
    QPushButton* tahomaButton = nullptr;
    QPlainTextEdit* console = nullptr;

    // Widgets are left disabled, checked, default, selected or partly filled, so the sheet's rules
    // for those states are read when they are drawn.
    Gallery() {
        window->resize(420, 900);
        menu = window->menuBar()->addMenu(QStringLiteral("Connection"));
        menu->addAction(QStringLiteral("Scan"));
        menu->addAction(QStringLiteral("Disconnect"))->setEnabled(false);
        menu->addSeparator();
        QAction* mode = menu->addAction(QStringLiteral("Upgrade Mode"));
        mode->setCheckable(true);
        mode->setChecked(true);
        menu->addAction(QStringLiteral("Enable All Parameters"))->setCheckable(true);
        // A submenu gives the menu an item with a submenu arrow to draw.
        menu->addMenu(QStringLiteral("Look"))->addAction(QStringLiteral("0"));

        auto* central = new QWidget;
        auto* column = new QVBoxLayout(central);
        window->setCentralWidget(central);

        label = new QLabel(QStringLiteral("No device found"));
        // The fonts set in code here are what LeavesTheFontsTheWindowsChoseAlone checks after the
        // sheet is applied; label and tahomaButton are kept for that reason.
        label->setFont(QFont(QStringLiteral("Arial"), 11));
        column->addWidget(label);
        auto* upload = new QPushButton(QStringLiteral("Upload Selected"));
        upload->setFont(QFont(QStringLiteral("Arial"), 11));
        column->addWidget(upload);
        auto* request = new QPushButton(QStringLiteral("Request"));
        request->setEnabled(false);
        column->addWidget(request);
        tahomaButton = new QPushButton(QStringLiteral("Set Footswitch Mode"));
        QFont tahoma(QStringLiteral("Tahoma"));
        // A fractional size, compared exactly with pointSizeF later, so any font rule the sheet
        // applies to this button changes it.
        tahoma.setPointSizeF(10.5);
        tahomaButton->setFont(tahoma);
        tahomaButton->setDefault(true);
        column->addWidget(tahomaButton);

        auto* list = new QListWidget;
        list->addItems({QStringLiteral("Quendle MK3 0008"), QStringLiteral("Other")});
        // A selected row makes the list draw its selection colours.
        list->setCurrentRow(0);
        column->addWidget(list);

        combo = new QComboBox;
        combo->addItems({QStringLiteral("Not Assigned"), QStringLiteral("Input Level")});
        column->addWidget(combo);
        auto* idle = new QComboBox;
        idle->setEnabled(false);
        column->addWidget(idle);

        auto* frame = new QGroupBox(QStringLiteral("Tracking Functions"));
        auto* inFrame = new QVBoxLayout(frame);
        auto* ticked = new QCheckBox(QStringLiteral("Dominant Notes Cut"));
        ticked->setChecked(true);
        inFrame->addWidget(ticked);
        auto* off = new QCheckBox(QStringLiteral("High Notes Cut"));
        off->setEnabled(false);
        inFrame->addWidget(off);
        auto* bypass = new QRadioButton(QStringLiteral("Bypass"));
        bypass->setChecked(true);
        inFrame->addWidget(bypass);
        inFrame->addWidget(new QRadioButton(QStringLiteral("Change Preset")));
        column->addWidget(frame);

        auto* outline = new QFrame;
        // The object name lets an ID selector in the sheet, such as #harmonicFrame, match this
        // frame.
        outline->setObjectName(QStringLiteral("harmonicFrame"));
        outline->setFrameShape(QFrame::Box);
        outline->setMinimumHeight(30);
        column->addWidget(outline);

        column->addWidget(new QLineEdit(QStringLiteral("0800")));
        console = new QPlainTextEdit;
        QFont mono(QStringLiteral("monospace"));
        // The later check reads the style hint rather than the family, because the family
        // "monospace" can resolve to different fonts.
        mono.setStyleHint(QFont::Monospace);
        mono.setPointSize(9);
        console->setFont(mono);
        for (int line = 0; line < 40; ++line)
            console->appendPlainText(QStringLiteral("received: %1").arg(line));
        column->addWidget(console);
        column->addWidget(new QTextEdit(QStringLiteral("text")));
        auto* page = new QTextBrowser;
        page->setHtml(QStringLiteral("<h1>Quendle MK3 0008</h1>"));
        column->addWidget(page);
        auto* progress = new QProgressBar;
        // 120 of 210 leaves the bar partly filled.
        progress->setRange(0, 210);
        progress->setValue(120);
        column->addWidget(progress);
        column->addWidget(new QScrollBar(Qt::Horizontal));

        box = std::make_unique<QMessageBox>(QMessageBox::Question, QStringLiteral("Quendle Editor"),
                                            QStringLiteral("Upload the selected algorithm?"),
                                            QMessageBox::Yes | QMessageBox::No);
    }

    // Polishes and draws everything, which is when Qt reads the sheet's rules
    // and loads the images they name.
    QImage Draw() {
        // Only the main window's image is returned and compared. The menu, popup and box are
        // grabbed just so their rules are read and their images are loaded.
        QImage image = window->grab().toImage();
        // With an active action, the menu draws one item highlighted.
        menu->setActiveAction(menu->actions().constFirst());
        menu->adjustSize();
        menu->grab();
        // The combo's popup view is never shown, so it is given a size before it is grabbed.
        combo->view()->resize(160, 60);
        combo->view()->grab();
        box->adjustSize();
        box->grab();
        return image;
    }
};

// Each case sets the application's style sheet; the cases after it start
// without it.
class EachLook : public ::testing::TestWithParam<int> {
private:
    ProcessStateGuard processState_;
};

TEST_P(EachLook, StylesEveryControlWithoutAComplaintFromQt) {
    // A missing resource would give an empty sheet that passes the complaint check trivially,
    // hence the assertion.
    const QString look = Look(GetParam());
    ASSERT_FALSE(look.trimmed().isEmpty());
    Gallery gallery;
    // Made after the Gallery, so only what Qt says while the sheet is applied and drawn is
    // collected, not what it says while the widgets are built.
    Listening listening;
    qApp->setStyleSheet(look);
    gallery.Draw();
    EXPECT_TRUE(Complaints().isEmpty()) << Complaints().join(QLatin1Char('\n')).toStdString();
}

TEST_P(EachLook, LeavesTheFontsTheWindowsChoseAlone) {
    Gallery gallery;
    // The fonts were set when the Gallery was built; Draw polishes the widgets, which is when a
    // font rule in the sheet would replace them.
    qApp->setStyleSheet(Look(GetParam()));
    gallery.Draw();
    EXPECT_EQ(gallery.label->font().family(), QStringLiteral("Arial"));
    EXPECT_EQ(gallery.label->font().pointSizeF(), 11.0);
    EXPECT_EQ(gallery.tahomaButton->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(gallery.tahomaButton->font().pointSizeF(), 10.5);
    EXPECT_EQ(gallery.console->font().styleHint(), QFont::Monospace);
    EXPECT_EQ(gallery.console->font().pointSize(), 9);
}

TEST_P(EachLook, FindsEveryImageItNames) {
    const QString look = Look(GetParam());
    // Captures everything between "url(" and the first ")". Quotes are kept, so url(":/x") yields
    // "\":/x\"" and fails the prefix check below.
    const QRegularExpression url(QStringLiteral("url\\(([^)]*)\\)"));
    int images = 0;
    for (const auto& match : url.globalMatch(look)) {
        const QString path = match.captured(1).trimmed();
        SCOPED_TRACE(path.toStdString());
        // ":/" is the Qt resource prefix, so the image must be embedded in the program.
        EXPECT_TRUE(path.startsWith(QStringLiteral(":/quendle/"))) << "only embedded images";
        // A QImage built from a path is null when the file is missing or cannot be decoded.
        EXPECT_FALSE(QImage(path).isNull()) << "image missing or unreadable";
        ++images;
    }
    // Zero matches would mean the loop checked nothing.
    EXPECT_GT(images, 0) << "the ticks and arrows are images";
}

TEST_P(EachLook, GivesTheDialsAndSwitchesVisibleColours) {
    // The \b boundaries rename only whole class names, so "QuendleDial {" becomes "ProbeDial {"
    // while a longer name that merely starts the same way is left alone.
    QString look = Look(GetParam());
    look.replace(QRegularExpression(QStringLiteral("\\bQuendleDial\\b")),
                 QStringLiteral("ProbeDial"));
    look.replace(QRegularExpression(QStringLiteral("\\bQuendleSwitch\\b")),
                 QStringLiteral("ProbeSwitch"));
    // The window parents both probes and deletes them.
    QWidget window;
    auto* dial = new ProbeDial(&window);
    auto* toggle = new ProbeSwitch(&window);
    Listening listening;
    qApp->setStyleSheet(look);
    // ensurePolished polishes the window and its children, which is when the sheet's property
    // rules are written into the fields.
    window.ensurePolished();
    // A property the widgets do not have makes Qt complain here.
    EXPECT_TRUE(Complaints().isEmpty()) << Complaints().join(QLatin1Char('\n')).toStdString();

    // Each of the eight colours must be set by the look.
    for (const QColor& colour :
         {dial->knobColor, dial->arcColor, dial->valueColor, dial->pointerColor, dial->textColor,
          toggle->onColor, toggle->offColor, toggle->knobColor})
        EXPECT_TRUE(colour.isValid()) << "a colour the look leaves unset";
    // Parts drawn over one another must differ, or one would vanish into the other.
    EXPECT_NE(dial->pointerColor, dial->knobColor) << "pointer invisible on the knob";
    EXPECT_NE(dial->valueColor, dial->arcColor) << "value invisible on its arc";
    EXPECT_NE(toggle->onColor, toggle->offColor) << "on and off look the same";
    EXPECT_NE(toggle->knobColor, toggle->onColor);
}

// The first column that is not the row's own background.
int TextStart(const QImage& image, const QRect& row) {
    // The background is sampled two pixels in from the row's right edge at mid height, so the text
    // is assumed not to reach there; the scan stops before that column.
    const QRgb background = image.pixel(row.right() - 2, row.center().y());
    // Columns are the outer loop, so the first column holding any non-background pixel is
    // returned. The rows skip the top and bottom lines of the rect. A row that is all background
    // gives -1.
    for (int x = row.left(); x < row.right() - 2; ++x)
        for (int y = row.top() + 1; y < row.bottom(); ++y)
            if (image.pixel(x, y) != background) return x;
    return -1;
}

TEST_P(EachLook, KeepsAListsTextInPlaceWhenARowIsSelectedOrHovered) {
    // Set before the list exists, so the list is polished with this look.
    qApp->setStyleSheet(Look(GetParam()));
    QListWidget list;
    // The same text in every row makes the start columns directly comparable.
    list.addItems({QStringLiteral("Dub"), QStringLiteral("Dub"), QStringLiteral("Dub")});
    list.resize(200, 120);
    // Row 0 stays plain, row 1 is selected, and row 2 gets the hover below.
    list.setCurrentRow(1);
    // The pointer rests on the last row.
    list.show();
    const QPoint over = list.visualItemRect(list.item(2)).center();
    QMouseEvent move(QEvent::MouseMove, over, list.viewport()->mapToGlobal(over), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(list.viewport(), &move);
    // Only the viewport is grabbed, because visualItemRect gives rects in viewport coordinates.
    const QImage image = list.viewport()->grab().toImage();
    const int plain = TextStart(image, list.visualItemRect(list.item(0)));
    // The plain row must show some text, or the two comparisons below mean nothing.
    ASSERT_GE(plain, 0);
    EXPECT_EQ(TextStart(image, list.visualItemRect(list.item(1))), plain) << "selected row";
    EXPECT_EQ(TextStart(image, list.visualItemRect(list.item(2))), plain) << "hovered row";
}

// The editor carries each look packed (no comments, no spare white space).
// Packing must leave every word, sign and quoted text where it was, so the
// stored look draws exactly what the sheet in the sources draws.
TEST_P(EachLook, IsStoredSayingExactlyWhatItsSourceSays) {
    // The source directory comes from the build as a string literal joined to the file pattern;
    // the file is named style_N.qss while the resource is Style_N.
    QFile file(QStringLiteral(QUENDLE_LOOKS_SOURCE_DIR "/style_%1.qss").arg(GetParam()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString source = QString::fromUtf8(file.readAll());
    const QString stored = Look(GetParam());
    EXPECT_FALSE(stored.contains(QStringLiteral("/*")));
    EXPECT_LT(stored.size(), source.size());

    // The sheet is taken by value, so removing comments does not touch the caller's string.
    const auto tokens = [](QString sheet) {
        sheet.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"),
                                        QRegularExpression::DotMatchesEverythingOption));
        // A space is a token only where it parts two words (a descendant
        // selector, or the values of one property).
        const QRegularExpression token(QStringLiteral(
            "\"[^\"]*\"|'[^']*'|[^\\s{};:,()\"']+|[{};:,()]|(?<=[\\w#%)])\\s+(?=[\\w#.*(-])"));
        QStringList list;
        for (const auto& match : token.globalMatch(sheet)) {
            const QString text = match.captured();
            // Any run of white space becomes one " ", so a newline in the source equals a single
            // space in the packed sheet.
            list << (text.trimmed().isEmpty() ? QStringLiteral(" ") : text);
        }
        return list;
    };
    const QStringList packed = tokens(stored), written = tokens(source);
    // The loop runs to the longer list; value(i) past the end gives an empty string, so extra
    // tokens on either side count as a difference.
    for (qsizetype i = 0; i < std::max(packed.size(), written.size()); ++i) {
        if (packed.value(i) == written.value(i)) continue;
        // Shows six tokens from three before the first difference, joined with "|"; the break
        // reports only that first difference.
        ADD_FAILURE() << "token " << i << ": stored \""
                      << packed.mid(std::max<qsizetype>(0, i - 3), 6).join(u'|').toStdString()
                      << "\", written \""
                      << written.mid(std::max<qsizetype>(0, i - 3), 6).join(u'|').toStdString()
                      << "\"";
        break;
    }

    // Both Galleries are drawn the same way, so their main-window images compare pixel for pixel.
    Gallery fromSource;
    qApp->setStyleSheet(source);
    const QImage drawnFromSource = fromSource.Draw();
    Gallery fromStored;
    qApp->setStyleSheet(stored);
    EXPECT_TRUE(fromStored.Draw() == drawnFromSource) << "the stored look draws differently";
    qApp->setStyleSheet(QString());
}

// Range(0, 8) yields 0 to 7, naming the eight cases Style_0 to Style_7.
INSTANTIATE_TEST_SUITE_P(Looks, EachLook, ::testing::Range(0, 8),
                         [](const auto& info) { return "Style_" + std::to_string(info.param); });

using Looks = GuardedTest;

// A rule left open must make Qt say something, which shows the handler really catches what Qt
// reports.
TEST_F(Looks, TheComplaintCheckNoticesABrokenSheet) {
    Gallery gallery;
    Listening listening;
    qApp->setStyleSheet(QStringLiteral("QPushButton { color: #123456; "));
    gallery.Draw();
    EXPECT_FALSE(Complaints().isEmpty());
}

// Every pair is compared twice, once as text and once as a drawing; the text loop reads each
// earlier look again.
TEST_F(Looks, AreEightDistinctSheetsThatDrawTheWindowsDifferently) {
    QList<QImage> drawings;
    for (int index = 0; index < 8; ++index) {
        const QString look = Look(index);
        for (int earlier = 0; earlier < index; ++earlier)
            EXPECT_NE(look, Look(earlier)) << index << " repeats " << earlier;
        Gallery gallery;
        qApp->setStyleSheet(look);
        drawings << gallery.Draw();
    }
    for (int index = 0; index < drawings.size(); ++index)
        for (int earlier = 0; earlier < index; ++earlier)
            EXPECT_NE(drawings[index], drawings[earlier])
                << "Style_" << index << " draws like Style_" << earlier;
}

}  // namespace

#include "LooksTest.moc"
