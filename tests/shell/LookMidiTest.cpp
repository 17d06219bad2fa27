/*
 * Tests how the editor applies a look (an application style sheet), remembers it in
 * VORKEL/style.txt under the documents folder, and sends a MIDI channel from its menu. The Looks
 * fixture registers eight distinct sheets and sets a prior sheet before any test starts the
 * editor, so each check on qApp->styleSheet() shows which look, if any, start-up or a pick
 * applied. Parameterised cases write style.txt before StartEditor. Other tests trigger menu
 * actions and then read the sheet, the file, the reported dialogs and the new console lines.
 * DestroyWindows followed by StartEditor stands for a restart.
 */
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <optional>

#include "app/EditorApp.h"
#include "device/DriverCalls.h"
#include "device/PedalLink.h"
#include "platform/Resources.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/NamedPipe.h"
#include "ui/LookSettings.h"
#include "ui/MainWindow.h"

namespace {

// Each look is told apart by its text; the real themes are not needed here.
QString Sheet(int index) {
    return QStringLiteral("QWidget { /* look %1 */ }").arg(index);
}
// Differs from every Sheet(i), so a case expecting -1 can show that start-up left the sheet in
// force untouched.
const QString kLookBefore = QStringLiteral("QLabel { /* the look in force */ }");

class Looks : public EditorFixture {
protected:
    void SetUp() override {
        // The base setup runs first; the resources and the prior sheet below must be in place
        // before a test calls StartEditor.
        EditorFixture::SetUp();
        // The loop runs 0 to 7 inclusive, so there are eight sheets, one more than the seven look
        // menu items.
        for (int i = 0; i <= 7; ++i)
            platform::RegisterResource(QStringLiteral("STYLE_%1").arg(i), Sheet(i).toUtf8());
        qApp->setStyleSheet(kLookBefore);
    }
    QString StyleFile() const { return documents.filePath("VORKEL/style.txt"); }
    void WriteStyleFile(const QByteArray& bytes) {
        // The folder must exist before the file can be opened for writing.
        ASSERT_TRUE(QDir(documents.path()).mkpath("VORKEL"));
        QFile file(StyleFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes when it leaves scope, so the bytes are on disk before the editor reads
        // them.
        file.write(bytes);
    }
    QByteArray StyleFileBytes() const {
        QFile file(StyleFile());
        // The "<missing>" sentinel lets a test compare an absent file and its contents in one
        // expectation.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    // Captions keep their '&', so comparisons include the Alt letters.
    static QStringList Captions(QMenu* menu) {
        QStringList captions;
        for (QAction* a : menu->actions()) captions << a->text();
        return captions;
    }
    // Returns the first action whose text matches exactly, else nullptr; callers pass captions the
    // menu holds.
    static QAction* Item(QMenu* menu, const QString& caption) {
        for (QAction* a : menu->actions())
            if (a->text() == caption) return a;
        return nullptr;
    }
};

// name becomes the test's suffix through the lambda at INSTANTIATE_TEST_SUITE_P.
struct RememberedCase {
    const char* name;
    std::optional<QByteArray> file;  // nothing: no style.txt
    int look;                        // -1: the look in force stays
};

class RememberedLook : public Looks, public ::testing::WithParamInterface<RememberedCase> {};

TEST_P(RememberedLook, IsAppliedAtStartAndStartGoesOn) {
    const RememberedCase& c = GetParam();
    // With std::nullopt, no file is written.
    if (c.file) WriteStyleFile(*c.file);
    StartEditor();
    // A negative look means the prior sheet must still be in force.
    EXPECT_EQ(qApp->styleSheet(), c.look < 0 ? kLookBefore : Sheet(c.look));
    // Whatever the file held, both menus are there and nothing is reported.
    EXPECT_EQ(Captions(mainWindow->lookMenu),
              (QStringList{"&Daylight", "&Night", "&High contrast", "&Tweed", "&Studio blue",
                           "S&age", "&Graphite"}));
    // OMNI followed by 1 to 16 gives 17 items.
    QStringList channels{"OMNI"};
    for (int i = 1; i <= 16; ++i) channels << QString::number(i);
    EXPECT_EQ(Captions(mainWindow->midiChannelMenu), channels);
    EXPECT_TRUE(dialogs->messages.isEmpty());
    // Start-up only reads the file.
    EXPECT_EQ(StyleFileBytes(), c.file.value_or("<missing>"));
}

// Whole numbers 0 to 7 are applied, 7 included; out-of-range numbers keep the sheet in force; the
// marked and line-break cases still yield their digit; non-numbers fall back to look 0. The
// explicit lengths keep embedded NUL bytes.
INSTANTIATE_TEST_SUITE_P(
    Files, RememberedLook,
    ::testing::Values(RememberedCase{"NoFile", std::nullopt, 0},
                      RememberedCase{"Three", QByteArray("3"), 3},
                      // No menu item offers it, the file can.
                      RememberedCase{"Seven", QByteArray("7"), 7},
                      RememberedCase{"NoSuchLook", QByteArray("12"), -1},
                      RememberedCase{"Negative", QByteArray("-1"), -1},
                      RememberedCase{"Utf8Bom",
                                     QByteArray("\xEF\xBB\xBF"
                                                "5"),
                                     5},
                      RememberedCase{"Utf16Bom",
                                     QByteArray("\xFF\xFE"
                                                "4\0",
                                                4),
                                     4},
                      RememberedCase{"TrailingLineBreak", QByteArray("2\r\n"), 2},
                      // Not a whole number: the first look, and start-up goes on.
                      RememberedCase{"Empty", QByteArray(""), 0},
                      RememberedCase{"Text", QByteArray("dark"), 0},
                      RememberedCase{"TooLarge", QByteArray("99999999999"), 0},
                      RememberedCase{"NotText", QByteArray("\x80\x81\xFF", 3), 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Something that is not a file where style.txt should be: a named pipe (which
// would hold an open until a writer comes) or a link to a device that never
// ends (which would fill the memory). The start goes on with the first look,
// and a pick afterwards still applies its look.
TEST_F(Looks, AStyleFileThatIsAPipeOrNeverEndsDoesNotHoldUpTheStart) {
    // The pipe is made inside this folder.
    ASSERT_TRUE(QDir(documents.path()).mkpath("VORKEL"));
    {
        NamedPipe pipe(StyleFile());
        ASSERT_TRUE(pipe.made());
        StartEditor();
        EXPECT_EQ(qApp->styleSheet(), Sheet(0));
        // Per its message, a nonzero count means the start waited on the pipe.
        EXPECT_EQ(pipe.released(), 0) << "the start waited on the pipe";
        EXPECT_EQ(Captions(mainWindow->lookMenu).size(), 7);
        EXPECT_TRUE(dialogs->messages.isEmpty());
        // A pick puts a file in the pipe's place.
        mainWindow->lookMenu->actions().at(5)->trigger();
        EXPECT_EQ(qApp->styleSheet(), Sheet(5));
        EXPECT_EQ(StyleFileBytes(), "5");
        EXPECT_TRUE(dialogs->messages.isEmpty());
        // Windows go before the pipe object leaves scope.
        DestroyWindows();
    }
    ASSERT_TRUE(QFile::remove(StyleFile()));
    // The style file becomes a link to an endless device.
    ASSERT_TRUE(QFile::link("/dev/zero", StyleFile()));
    // Resetting the sheet lets Sheet(0) prove that the second start applied look 0 itself.
    qApp->setStyleSheet(kLookBefore);
    StartEditor();
    EXPECT_EQ(qApp->styleSheet(), Sheet(0));
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(Looks, ClickAppliesTheLookAndTheNextStartRemembersIt) {
    WriteStyleFile("6");
    StartEditor();
    ASSERT_EQ(qApp->styleSheet(), Sheet(6));
    mainWindow->lookMenu->actions().at(3)->trigger();
    EXPECT_EQ(qApp->styleSheet(), Sheet(3));
    EXPECT_EQ(StyleFileBytes(), "3");
    // Choosing the same look again still rewrites the file.
    QFile::remove(StyleFile());
    mainWindow->lookMenu->actions().at(3)->trigger();
    EXPECT_EQ(StyleFileBytes(), "3");

    // Restart: windows gone and the sheet reset, so only the file can bring back look 3.
    DestroyWindows();
    qApp->setStyleSheet(kLookBefore);
    StartEditor();
    EXPECT_EQ(qApp->styleSheet(), Sheet(3));
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(Looks, FailedSaveIsReportedWithTheLookAlreadyApplied) {
    StartEditor();
    // The maker folder has been replaced by a file since start-up.
    ASSERT_TRUE(QDir(documents.filePath("VORKEL")).removeRecursively());
    // An empty regular file takes the folder's name, so writing VORKEL/style.txt fails.
    QFile blocker(documents.filePath("VORKEL"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    mainWindow->lookMenu->actions().at(2)->trigger();
    // The sheet changes despite the failed write, and exactly one message is reported.
    EXPECT_EQ(qApp->styleSheet(), Sheet(2));
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages[0].startsWith("Cannot save the look: Cannot write \""))
        << dialogs->messages[0].toStdString();
    EXPECT_TRUE(dialogs->messages[0].contains("style.txt"));
    // The blocking file is left as it was.
    EXPECT_TRUE(QFileInfo(documents.filePath("VORKEL")).isFile());
    // The menus still work afterwards.
    mainWindow->lookMenu->actions().at(4)->trigger();
    EXPECT_EQ(qApp->styleSheet(), Sheet(4));
}

TEST_F(EditorFixture, EveryBuiltInLookKeepsTheMainWindowsClientArea) {
    StartEditor();
    // The menu holds indices 0 to 6, so look 7 goes through ApplyLook.
    for (int look = 0; look <= 7; ++look) {
        // Style_7 has no menu item; only style.txt reaches it.
        if (look < 7)
            mainWindow->lookMenu->actions().at(look)->trigger();
        else
            ASSERT_TRUE(ApplyLook(7));
        // Events are processed so the new sheet takes effect before the size is measured.
        QCoreApplication::processEvents();
        EXPECT_EQ(qApp->styleSheet(),
                  QString::fromUtf8(platform::ReadResource(QStringLiteral("Style_%1").arg(look))));
        EXPECT_EQ(mainWindow->centralWidget()->size(), QSize(354, 244)) << "look " << look;
    }
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(EditorFixture, MainWindowLabelsStayOnTheirLineInEveryLook) {
    StartEditor();
    // Looks 0 to 7, then the toolkit's own look (a style.txt out of range).
    for (int look = 0; look <= 8; ++look) {
        // Pass 8 sets an empty sheet, the toolkit's own look.
        qApp->setStyleSheet(look <= 7 ? QString::fromUtf8(platform::ReadResource(
                                            QStringLiteral("Style_%1").arg(look)))
                                      : QString());
        QCoreApplication::processEvents();
        // A long device name and an answer ending in a line break stay on
        // their line: the buttons do not move.
        mainWindow->deviceLabel->setText(QStringLiteral("Quendle MK3"));
        mainWindow->statusLabel->setText(QStringLiteral("Status: "));
        QCoreApplication::processEvents();
        // Positions are taken with short texts, then the long name and the answer ending in "\r\n"
        // must leave both buttons where they were.
        const QRect request = mainWindow->requestButton->geometry();
        const QRect save = mainWindow->saveParametersButton->geometry();
        mainWindow->deviceLabel->setText(QStringLiteral("USB <-> Serial Converter connected"));
        mainWindow->statusLabel->setText(QStringLiteral("Upload complete\r\n"));
        QCoreApplication::processEvents();
        EXPECT_EQ(mainWindow->requestButton->geometry(), request) << "look " << look;
        EXPECT_EQ(mainWindow->saveParametersButton->geometry(), save) << "look " << look;
    }
}

TEST_F(EditorFixture, MainWindowButtonCaptionsFitTheirButtonsInEveryLook) {
    StartEditor();
    for (int look = 0; look <= 7; ++look) {
        ASSERT_TRUE(ApplyLook(look));
        QCoreApplication::processEvents();
        for (QPushButton* button : mainWindow->centralWidget()->findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(mainWindow)) continue;
            const std::string who = button->objectName().toStdString();
            // The wrapped captions use the face but for a small inset; the
            // others stay on one line.
            const QRect face = button->rect().adjusted(2, 2, -2, -2);
            const QRect caption = button->fontMetrics().boundingRect(
                face, Qt::AlignCenter | Qt::TextWordWrap, button->text());
            EXPECT_TRUE(face.contains(caption))
                << "look " << look << ": " << who << " needs " << caption.width() << "x"
                << caption.height() << " in " << face.width() << "x" << face.height();
        }
        // The longer captions wrap at most once, as they were drawn to.
        for (QPushButton* button : {mainWindow->uploadButton, mainWindow->saveParametersButton})
            EXPECT_LT(button->fontMetrics()
                          .boundingRect(button->rect().adjusted(2, 2, -2, -2),
                                        Qt::AlignCenter | Qt::TextWordWrap, button->text())
                          .height(),
                      3 * button->fontMetrics().lineSpacing())
                << "look " << look << ": " << button->objectName().toStdString();
    }
}

struct ChannelCase {
    const char* caption;
    // Hex text: 07, then the channel byte.
    const char* bytes;
};

class MidiChannel : public Looks, public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(MidiChannel, SendsItsMessageAndLogsBothLines) {
    const ChannelCase& c = GetParam();
    AddPedal();
    StartEditor();
    ASSERT_EQ(Session().link().Open(QStringLiteral("QMK3TEST")), ftd::FT_OK);
    NewConsoleLines();
    Item(mainWindow->midiChannelMenu, c.caption)->trigger();
    // "07 0A" gives bytes 0x07, 0x0A, so the pedal's channel becomes 10.
    EXPECT_EQ(Sent(), std::vector<sim::Bytes>{HexBytes(c.bytes)});
    EXPECT_EQ(driver->Pedal().MidiChannel(), HexBytes(c.bytes)[1]);
    // The second console line is the hex without spaces, for example "070A".
    const QString text = QString::fromLatin1(c.bytes).remove(' ');
    EXPECT_EQ(NewConsoleLines(), (QStringList{QStringLiteral("Midi channel: ") + c.caption, text}));
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Channels, MidiChannel,
                         ::testing::Values(ChannelCase{"OMNI", "07 00"}, ChannelCase{"1", "07 01"},
                                           ChannelCase{"9", "07 09"}, ChannelCase{"10", "07 0A"},
                                           ChannelCase{"16", "07 10"}),
                         [](const auto& info) { return std::string(info.param.caption); });

TEST_F(Looks, MidiChannelWithoutPedalSaysNothingWasSent) {
    StartEditor();
    NewConsoleLines();
    Item(mainWindow->midiChannelMenu, "5")->trigger();
    // Without a connection the console still logs the caption and the would-be bytes.
    EXPECT_EQ(NewConsoleLines(), (QStringList{"Midi channel: 5", "0705"}));
    EXPECT_TRUE(dialogs->messages.isEmpty());
    EXPECT_EQ(mainWindow->statusLabel->text(), "The pedal is not connected; nothing was sent.");
}

// The tick names the channel the pedal was last sent, never one it was not.
TEST_F(Looks, MidiChannelTickFollowsWhatThePedalWasSent) {
    AddPedal();
    StartEditor();
    // Collects the texts of the checked channel actions.
    auto ticked = [] {
        QStringList names;
        for (QAction* a : mainWindow->midiChannelMenu->actions())
            if (a->isChecked()) names << a->text();
        return names;
    };
    Item(mainWindow->midiChannelMenu, "5")->trigger();
    // Nothing was sent before the link opened, so nothing is ticked.
    EXPECT_EQ(ticked(), QStringList{});

    ASSERT_EQ(Session().link().Open(QStringLiteral("QMK3TEST")), ftd::FT_OK);
    Item(mainWindow->midiChannelMenu, "9")->trigger();
    EXPECT_EQ(ticked(), QStringList{"9"});

    // The next Write fails, so channel 12 is reported, the tick stays on 9, and the pedal keeps 9.
    driver->FailNext("Write", ftd::FT_FAILED_TO_WRITE_DEVICE);
    Item(mainWindow->midiChannelMenu, "12")->trigger();
    EXPECT_EQ(dialogs->messages, QStringList{"FT_Write - Failed to write..."});
    EXPECT_EQ(ticked(), QStringList{"9"});
    EXPECT_EQ(driver->Pedal().MidiChannel(), 9);
}

}  // namespace
