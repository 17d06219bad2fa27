/*
 * These tests check how an algorithm's display name becomes a resource name and how resource text
 * is split into ResourceLines. They also cover what a failed load keeps, and how the main window's
 * algorithm list starts and answers keys. Resource-only cases run under GuardedTest. List cases
 * register the algorithm list resource before StartEditor, so the list is filled from it. Keys
 * only move the selection and log to the console. Only a click chooses an algorithm.
 */
#include <QListWidget>
#include <QTest>

#include "library/Catalogue.h"
#include "platform/Errors.h"
#include "platform/Resources.h"
#include "tests/support/EditorFixture.h"
#include "tests/support/ProcessState.h"
#include "ui/MainWindow.h"
#include "ui/SettingsWindow.h"

namespace {

// These cases register resources and load their lines into ResourceLines.
using Catalogue = GuardedTest;

// The replacements are applied in order: spaces and minus signs become underscores, plus becomes
// "plus", and only a capital X becomes "mult". For example, "A-B+C X" becomes A_B, then A_BplusC,
// then A_BplusC_mult.
TEST_F(Catalogue, ResourceNameForReplacesInOrderAndByExactCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"Quendle MK3 0008", "Quendle_MK3_0008"},
        {"Amber Fuzz + Cab Sim", "Amber_Fuzz_plus_Cab_Sim"},  // spaces first, then the sign
        {"A-B+C X", "A_BplusC_mult"},
        {"a x b", "a_x_b"},  // only the capital X
        {"XX--++", "multmult__plusplus"},
        {"", ""},
    };
    for (const auto& [display, resource] : cases)
        EXPECT_EQ(ResourceNameFor(QString::fromLatin1(display)), QLatin1String(resource))
            << display;
}

TEST_F(Catalogue, LoadResourceLinesSplitsAtEveryLineEnd) {
    // CRLF, a lone CR and a lone LF each end a line. A final terminator adds no empty line, but an
    // empty line before it is kept: "a\r\n\r\nb\n\n" gives a, "", b, "". The three leading bytes
    // of the fourth case are not part of its first line.
    const std::pair<QByteArray, QStringList> cases[] = {
        {"one\r\ntwo\rthree\nfour", {"one", "two", "three", "four"}},
        {"only line\r\n", {"only line"}},
        {"a\r\n\r\nb\n\n", {"a", "", "b", ""}},
        {"\xEF\xBB\xBFwith mark\r\n", {"with mark"}},
        {"", {}},
    };
    for (const auto& [bytes, lines] : cases) {
        // Each case registers under the same name. The load must therefore see the newest bytes.
        platform::RegisterResource(QStringLiteral("LINES_FIXTURE"), bytes);
        LoadResourceLines(QStringLiteral("lines_fixture"));  // any letter case finds it
        EXPECT_EQ(ResourceLines, lines) << bytes.toStdString();
    }
}

// A failed load throws, and ResourceLines keeps what the previous successful load put there. The
// message names exactly what was asked for, so an empty name still gets a message.
TEST_F(Catalogue, MissingResourceThrowsAndKeepsTheLines) {
    platform::RegisterResource(QStringLiteral("KEPT"), "kept line\r\n");
    LoadResourceLines(QStringLiteral("KEPT"));
    for (const char* name : {"no_such_algorithm", ""}) {
        try {
            LoadResourceLines(QLatin1String(name));
            // This line is reached only when the load did not throw.
            ADD_FAILURE() << "loaded '" << name << "'";
        } catch (const platform::ResourceNotFound& e) {
            EXPECT_EQ(e.message(),
                      QStringLiteral("Resource %1 not found").arg(QLatin1String(name)));
        }
        EXPECT_EQ(ResourceLines, QStringList({"kept line"}));
    }
}

// With only the default resources, the list holds the single built-in algorithm. Nothing is
// selected or chosen, and no message box appeared at start.
TEST_F(EditorFixture, CatalogueFillsTheAlgorithmListAtStartWithNothingSelected) {
    StartEditor();
    QListWidget* list = mainWindow->algorithmList;
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("Quendle MK3 0008"));
    EXPECT_TRUE(list->selectedItems().isEmpty());
    EXPECT_TRUE(SelectedAlgorithmName.isEmpty());
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

struct KeyCase {
    const char* name;
    int startRow;  // -1: nothing selected
    std::vector<Qt::Key> keys;
    int endRow;
    QStringList log;
};

class AlgorithmListKeys : public EditorFixture, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(AlgorithmListKeys, MoveOneItemPerPressAndLogIt) {
    const KeyCase& c = GetParam();
    // Five entries, registered before StartEditor so that the list is built from them.
    platform::RegisterResource(QStringLiteral("OCTAVE"), "A1\r\nB2\r\nC3\r\nD4\r\nE5\r\n");
    StartEditor();
    QListWidget* list = mainWindow->algorithmList;
    ASSERT_EQ(list->count(), 5);
    list->setFocus();
    if (c.startRow >= 0) list->setCurrentRow(c.startRow);
    // This clears the console lines logged during start, so the later call returns only what the
    // keys logged.
    NewConsoleLines();
    const QString chosen = SelectedAlgorithmName;

    for (Qt::Key key : c.keys) QTest::keyClick(list, key);

    const QList<QListWidgetItem*> selected = list->selectedItems();
    // -1 stands for no selection. For example, Up with nothing selected logs the press but selects
    // nothing, while Down selects row 0.
    EXPECT_EQ(selected.isEmpty() ? -1 : list->row(selected.first()), c.endRow);
    EXPECT_EQ(NewConsoleLines(), c.log);
    // Keys only move the selection: no algorithm is chosen, no window opens.
    EXPECT_EQ(SelectedAlgorithmName, chosen);
    EXPECT_FALSE(settingsWindow->isVisible());
}

const QString kUp = QStringLiteral("arrow up pressed");
const QString kDown = QStringLiteral("arrow down pressed");

INSTANTIATE_TEST_SUITE_P(
    Keys, AlgorithmListKeys,
    ::testing::Values(
        KeyCase{"ThreeDownsFromTheFirst",
                0,
                {Qt::Key_Down, Qt::Key_Down, Qt::Key_Down},
                3,
                {kDown, kDown, kDown}},
        KeyCase{"DownWithNothingSelected", -1, {Qt::Key_Down}, 0, {kDown}},
        KeyCase{"UpWithNothingSelected", -1, {Qt::Key_Up}, -1, {kUp}},
        KeyCase{"UpOnTheFirst", 0, {Qt::Key_Up}, 0, {kUp}},
        KeyCase{"DownOnTheLast", 4, {Qt::Key_Down}, 4, {kDown}},
        KeyCase{"UpAndDown", 2, {Qt::Key_Up, Qt::Key_Up, Qt::Key_Down}, 1, {kUp, kUp, kDown}},
        // Other keys are the list's own: End moves, nothing is logged.
        KeyCase{"OtherKeysAreTheLists", 0, {Qt::Key_End}, 4, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The keyboard leaves the algorithm chosen by the last click.
TEST_F(EditorFixture, KeysKeepTheAlgorithmChosenByTheLastClick) {
    // Two entries give Down a row to move to after the click on the first one.
    platform::RegisterResource(QStringLiteral("OCTAVE"), "Quendle MK3 0008\r\nOther\r\n");
    StartEditor();
    QListWidget* list = mainWindow->algorithmList;
    // The click chooses the algorithm and opens the settings window. This is the state the keys
    // must leave alone.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                      list->visualItemRect(list->item(0)).center());
    ASSERT_EQ(SelectedAlgorithmName, QStringLiteral("Quendle MK3 0008"));
    ASSERT_TRUE(settingsWindow->isVisible());
    const QString title = settingsWindow->windowTitle();
    // Down moves the current row to 1, but the chosen name and the settings window's title stay
    // those of the click.
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_EQ(SelectedAlgorithmName, QStringLiteral("Quendle MK3 0008"));
    EXPECT_EQ(settingsWindow->windowTitle(), title);
}

}  // namespace
