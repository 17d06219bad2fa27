// The main window's menus as a desktop program has them: every menu reachable
// by a distinct Alt letter, the looks by name, the console, the manual, About
// and Quit, which waits for a firmware upgrade.
#include <gtest/gtest.h>
#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTextBrowser>

#include "session/PedalSession.h"
#include "tests/support/EditorFixture.h"
#include "ui/ConsoleWindow.h"
#include "ui/HelpWindows.h"
#include "ui/MainWindow.h"

namespace {

using Menus = EditorFixture;

// The Alt letter of a caption ('\0' for none).
QChar Mnemonic(const QString& caption) {
    const auto at = caption.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toLower() : QChar();
}

// No two visible items of one menu (or of the bar) share their Alt letter.
void ExpectDistinctMnemonics(const QList<QAction*>& actions, const QString& where) {
    QMap<QChar, QString> seen;
    for (QAction* a : actions) {
        if (a->isSeparator() || !a->isVisible()) continue;
        const QChar letter = Mnemonic(a->text());
        if (letter.isNull()) continue;
        EXPECT_FALSE(seen.contains(letter))
            << where.toStdString() << ": " << a->text().toStdString() << " and "
            << seen.value(letter).toStdString();
        seen.insert(letter, a->text());
        if (QMenu* sub = a->menu()) ExpectDistinctMnemonics(sub->actions(), a->text());
    }
}

TEST_F(Menus, EveryMenuHasItsItemsKeysAndDistinctAltLetters) {
    StartEditor();
    // Two rows of menus, every one in view: no overflow button.
    const QList<QAction*> bar = mainWindow->mainMenuBar->actions() +
                                mainWindow->secondMenuBar->actions();
    QStringList titles;
    for (QAction* a : bar) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&View", "&Connection", "&Settings",
                                   "Fir&mware Upgrade", "&Info", "&Help"}));
    ExpectDistinctMnemonics(bar, QStringLiteral("menu bar"));
    for (QMenuBar* row : {mainWindow->mainMenuBar, mainWindow->secondMenuBar}) {
        for (QAction* a : row->actions())
            EXPECT_FALSE(row->actionGeometry(a).isEmpty()) << a->text().toStdString();
        for (QWidget* w : row->findChildren<QWidget*>(QStringLiteral("qt_menubar_ext_button")))
            EXPECT_FALSE(w->isVisible());
    }

    const std::pair<QAction*, QKeySequence> keys[] = {
        {mainWindow->quitAction, QKeySequence(Qt::CTRL | Qt::Key_Q)},
        {UndoAction(), QKeySequence(Qt::CTRL | Qt::Key_Z)},
        {RedoAction(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)},
        {mainWindow->consoleAction, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
        {mainWindow->manualAction, QKeySequence(Qt::Key_F1)}};
    for (const auto& [action, key] : keys)
        EXPECT_EQ(action->shortcut(), key) << action->text().toStdString();
    EXPECT_TRUE(mainWindow->fileMenu->actions().contains(mainWindow->quitAction));
    EXPECT_TRUE(mainWindow->helpMenu->actions().contains(mainWindow->aboutAction));
    EXPECT_TRUE(mainWindow->helpMenu->actions().contains(mainWindow->aboutQtAction));
    // The looks stay reachable from Settings as well as from View.
    EXPECT_TRUE(mainWindow->viewMenu->actions().contains(mainWindow->lookMenu->menuAction()));
    EXPECT_TRUE(mainWindow->settingsMenu->actions().contains(mainWindow->lookMenu->menuAction()));

    // Both rows above the client area, which keeps its size.
    EXPECT_EQ(mainWindow->centralWidget()->size(), QSize(354, 244));
    EXPECT_GE(mainWindow->centralWidget()->geometry().top(),
              mainWindow->menuWidget()->geometry().bottom());
}

TEST_F(Menus, LooksAreOneExclusiveGroupByName) {
    StartEditor();
    const QList<QAction*> looks = mainWindow->lookMenu->actions();
    ASSERT_EQ(looks.size(), 7);
    QActionGroup* group = looks.first()->actionGroup();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->exclusionPolicy(), QActionGroup::ExclusionPolicy::Exclusive);
    for (QAction* look : looks) {
        EXPECT_EQ(look->actionGroup(), group);
        EXPECT_TRUE(look->isCheckable());
    }
    looks[4]->trigger();
    looks[1]->trigger();
    QStringList checked;
    for (QAction* look : looks)
        if (look->isChecked()) checked << look->text();
    EXPECT_EQ(checked, QStringList{"&Night"});
}

TEST_F(Menus, ConsoleOpensFromViewAndItsKeyStillWorks) {
    StartEditor();
    mainWindow->consoleAction->trigger();
    ASSERT_NE(consoleWindow.built(), nullptr);
    EXPECT_TRUE(consoleWindow->isVisible());
    consoleWindow->close();
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    QTest::keyClick(mainWindow->algorithmList, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(consoleWindow->isVisible());
    // The service tools' last button says what it does.
    EXPECT_EQ(consoleWindow->noteFrequencyButton->text(), QStringLiteral("Show Frequency"));
}

TEST_F(Menus, F1ShowsTheManualAndAboutNamesVersionAndLicence) {
    StartEditor();
    mainWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(mainWindow));
    QTest::keyClick(mainWindow->algorithmList, Qt::Key_F1);
    auto* manual = mainWindow->findChild<QWidget*>(QStringLiteral("manualWindow"));
    ASSERT_NE(manual, nullptr);
    EXPECT_TRUE(manual->isVisible());
    auto* browser = manual->findChild<QTextBrowser*>();
    ASSERT_NE(browser, nullptr);
    const QString text = browser->toPlainText();
    for (const char* section :
         {"Connecting", "Reading the pedal", "Editing", "Presets", "Backup and restore",
          "Firmware upgrade"})
        EXPECT_TRUE(text.contains(QLatin1String(section))) << section;
    // F1 again brings the same window back rather than another one.
    manual->close();
    mainWindow->manualAction->trigger();
    EXPECT_EQ(mainWindow->findChildren<QWidget*>(QStringLiteral("manualWindow")).size(), 1);
    EXPECT_TRUE(manual->isVisible());

    const QString about = AboutText();
    EXPECT_TRUE(about.contains(QStringLiteral(QUENDLE_VERSION)));
    EXPECT_TRUE(about.contains(QStringLiteral("Licence: ")));
}

TEST_F(Menus, QuitIsRefusedWithAReasonWhileAnUpgradeRuns) {
    StartEditor();
    {
        const PedalSession::Upgrade upgrade(Session());
        ASSERT_TRUE(upgrade.running());
        mainWindow->quitAction->trigger();
        EXPECT_TRUE(mainWindow->isVisible());
        EXPECT_EQ(mainWindow->statusLabel->text(),
                  "Firmware upgrade running: the editor can be closed once it has ended");
        auto* box = mainWindow->findChild<QMessageBox*>(QStringLiteral("quitRefusedBox"));
        ASSERT_NE(box, nullptr);
        EXPECT_TRUE(box->isVisible());
        // It does not hold up the upgrade's own waits underneath.
        EXPECT_FALSE(box->isModal());
        EXPECT_TRUE(box->text().contains(QLatin1String("firmware upgrade")));
        box->close();
    }
    // Once it has ended, Ctrl+Q closes the editor, from any of its windows.
    mainWindow->consoleAction->trigger();
    consoleWindow->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(consoleWindow));
    QTest::keyClick(consoleWindow->logView, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(mainWindow->isVisible());
}

}  // namespace
