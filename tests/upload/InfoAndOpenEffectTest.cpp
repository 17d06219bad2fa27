// The effect information window and the hidden Open FX button.

#include <QFile>
#include <QListWidget>
#include <QPushButton>

#include "device/Connection.h"
#include "library/Catalogue.h"
#include "tests/upload/UploadSupport.h"
#include "ui/AlgorithmInfoWindow.h"

namespace {

// Choosing the first algorithm enables the info button. The test then checks the window size,
// title and page.
TEST_F(UploadFixture, InformationWindowShowsTheAlgorithmsPageFromALocalFile) {
    StartEditor();
    ClickAlgorithm(0);
    ASSERT_TRUE(mainWindow->algorithmInfoButton->isEnabled());

    mainWindow->algorithmInfoButton->click();

    ASSERT_TRUE(algorithmInfoWindow->isVisible());
    EXPECT_EQ(algorithmInfoWindow->windowTitle(), "Quendle MK3 0008");
    EXPECT_EQ(algorithmInfoWindow->size(), QSize(335, 480));
    EXPECT_EQ(algorithmInfoWindow->infoBrowser->size(), QSize(319, 464));
    EXPECT_TRUE(algorithmInfoWindow->rect().contains(algorithmInfoWindow->infoBrowser->geometry()));

    // The browser shows a written-out local file, not the resource itself, so its bytes are
    // compared with the resource's.
    const QUrl address = algorithmInfoWindow->infoBrowser->source();
    EXPECT_TRUE(address.toString().startsWith("file:///")) << address.toString().toStdString();
    QFile page(address.toLocalFile());
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll(), platform::ReadResource("FXINFO_QUENDLE_MK3_0008.HTML"));
    EXPECT_TRUE(algorithmInfoWindow->infoBrowser->toPlainText().contains(
        "Octave down with pitch tracking"));

    // Asked again while it shows: it comes back with the same page.
    mainWindow->algorithmInfoButton->click();
    EXPECT_TRUE(algorithmInfoWindow->isVisible());
    EXPECT_EQ(algorithmInfoWindow->infoBrowser->source(), address);
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

TEST_F(UploadFixture, AlgorithmWithoutAPageLeavesTheInformationWindowAsItWas) {
    StartEditor();
    // The name is set directly and the button enabled by hand, since the list offers no algorithm
    // without a page.
    SelectedAlgorithmName = QStringLiteral("Amber Fuzz + Cab Sim");
    mainWindow->algorithmInfoButton->setEnabled(true);

    mainWindow->algorithmInfoButton->click();

    EXPECT_EQ(dialogs->messages,
              QStringList{"There is no information about \"Amber Fuzz + Cab Sim\" in this editor"});
    EXPECT_FALSE(algorithmInfoWindow->isVisible());
    // An empty source shows no page was ever loaded.
    EXPECT_TRUE(algorithmInfoWindow->infoBrowser->source().isEmpty());
}

// No EFFECT_LIST resource is registered here. The Open FX command 05 00 still goes out and one 100
// ms sleep follows; then the lookup fails and the selection is left alone.
TEST_F(UploadFixture, OpenEffectEndsOnTheMissingEffectList) {
    AddPedal();
    StartWithAlgorithm();

    mainWindow->openEffectButton->click();

    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{HexBytes("05 00")});
    EXPECT_EQ(Pedal().OpenEffectCount(), 1u);
    EXPECT_EQ(clock->sleepLog, std::vector<int>{100});
    EXPECT_EQ(dialogs->messages, QStringList{"Resource effect_list not found"});
    EXPECT_TRUE(mainWindow->openEffectButton->isEnabled());
    EXPECT_EQ(SelectedAlgorithmName, "Quendle MK3 0008");
    EXPECT_EQ(mainWindow->algorithmList->count(), 1);
}

// name is the test's name, list is the registered EFFECT_LIST text, running is the algorithm
// expected from effect 01, and inCatalogue says whether the single list entry ends selected.
struct EffectListCase {
    const char* name;
    const char* list;
    const char* running;
    bool inCatalogue;
};

// Lets gtest print a case by its name instead of its raw bytes.
std::ostream& operator<<(std::ostream& os, const EffectListCase& c) {
    return os << c.name;
}

class OpenEffect : public UploadFixture, public ::testing::WithParamInterface<EffectListCase> {};

TEST_P(OpenEffect, TakesTheRunningAlgorithmFromTheEffectList) {
    const EffectListCase& c = GetParam();
    platform::RegisterResource("EFFECT_LIST", c.list);
    AddPedal();
    StartWithAlgorithm();
    // NewConsoleLines then throws away earlier lines, so only the click's own lines are checked.
    ClickRequest();  // the pedal reports effect number 01
    NewConsoleLines();

    mainWindow->openEffectButton->click();

    EXPECT_TRUE(dialogs->messages.isEmpty()) << dialogs->messages.join('|').toStdString();
    // With effect 01, the first list gives "Quendle MK3 0008" and the second gives "Amber Fuzz",
    // which the catalogue lacks.
    EXPECT_EQ(SelectedAlgorithmName, c.running);
    EXPECT_TRUE(
        NewConsoleLines().contains(QStringLiteral("effetto ottenuto dalla lista: ") + c.running));
    EXPECT_TRUE(mainWindow->requestButton->isEnabled());
    // The catalogue stays listed either way; its entry is selected when it is there.
    ASSERT_EQ(mainWindow->algorithmList->count(), 1);
    EXPECT_EQ(mainWindow->algorithmList->item(0)->text(), "Quendle MK3 0008");
    EXPECT_EQ(mainWindow->algorithmList->item(0)->isSelected(), c.inCatalogue);
}

// The name generator gives names such as
// Lists/OpenEffect.TakesTheRunningAlgorithmFromTheEffectList/NotInTheCatalogue.
INSTANTIATE_TEST_SUITE_P(
    Lists, OpenEffect,
    ::testing::Values(
        EffectListCase{"EntryOfTheRunningEffect", "00:Amber Fuzz\r\n01:Quendle MK3 0008\r\n",
                       "Quendle MK3 0008", true},
        EffectListCase{"NotInTheCatalogue", "01:Amber Fuzz\r\n", "Amber Fuzz", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
