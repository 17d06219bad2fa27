/*
 * Exercises the settings window through the main window's algorithm list. Tests build the editor
 * over a simulated pedal, click an algorithm, then drive dials, combo boxes and menu actions. Each
 * check reads back the messages the pedal received, the values the pedal model stores and the
 * dialogs raised. Most tests call StartConnectedWithAlgorithm first, which clears the pedal's
 * message log, so Writes() holds only what the test itself caused. Parameterised suites cover dial
 * angles and the refusal of assigned parameters. Other tests cover broken algorithm images and the
 * window's initial layout.
 */
#include <QAction>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <functional>

#include "effects/PedalModel.h"
#include "library/Catalogue.h"
#include "tests/effects/SettingsFixture.h"
#include "ui/SettingsHints.h"

namespace {

// Dialog text expected whenever a control tries to change a parameter that has is_assigned set.
const QString kRefusal =
    QStringLiteral("This parameter is currently assigned and cannot be controlled from here");

// Runs without a pedal or Connect: selecting an algorithm must load its image and place the window
// even when disconnected.
TEST_F(SettingsFixture, ClickingAnAlgorithmLogsItShowsTheWindowBesideTheMainOneAndReadsAddresses) {
    StartEditor();
    NewConsoleLines();
    ClickAlgorithm(0);

    // Clicking row 0 records the built-in image's hex text in ResourceLines; its first element is
    // the line echoed to the console below.
    ASSERT_FALSE(ResourceLines.isEmpty());
    const QString image = ResourceLines[0];
    EXPECT_TRUE(image.startsWith(QStringLiteral("001220"))) << image.left(20).toStdString();
    // The console echoes the index, the display name, the resource name (spaces turned into
    // underscores) and the raw image text, in that order.
    EXPECT_EQ(NewConsoleLines(),
              QStringList({"efx index :0", "selected effect name: Quendle MK3 0008",
                           "resource name: Quendle_MK3_0008", image}));
    EXPECT_EQ(SelectedAlgorithmName, QStringLiteral("Quendle MK3 0008"));
    EXPECT_TRUE(mainWindow->algorithmInfoButton->isEnabled());
    // The info button is enabled but not visible.
    EXPECT_FALSE(mainWindow->algorithmInfoButton->isVisible());

    EXPECT_TRUE(settingsWindow->isVisible());
    EXPECT_EQ(settingsWindow->windowTitle(), QStringLiteral("Quendle MK3 0008"));
    // Frames side by side, tops aligned.
    const QRect main = mainWindow->frameGeometry();
    // The settings frame's top-left must sit exactly at the main frame's right edge, at the same
    // height.
    EXPECT_EQ(settingsWindow->frameGeometry().topLeft(), QPoint(main.x() + main.width(), main.y()));

    // The built-in image's address table.
    EXPECT_EQ(paramDry->address, 0x000B);
    // Input Level's address 0x000A reappears as the third byte of every input-level write below,
    // for example "01 00 0A 00 …".
    EXPECT_EQ(paramInputLevel->address, 0x000A);
    EXPECT_EQ(paramHighNotesCut->address, 0x000C);
    EXPECT_EQ(paramRange->address, 0);
    EXPECT_TRUE(dialogs->messages.isEmpty());

    // A second click closes and shows it again, in the same place.
    mainWindow->move(main.topLeft() + QPoint(10, 20));
    // Re-clicking after moving the main window must re-place the settings window against the new
    // geometry, not leave it at the old spot.
    ClickAlgorithm(0);
    EXPECT_TRUE(settingsWindow->isVisible());
    const QRect moved = mainWindow->frameGeometry();
    EXPECT_EQ(settingsWindow->frameGeometry().topLeft(),
              QPoint(moved.x() + moved.width(), moved.y()));
}

// The controls the user can change once connected, and the ten that only show.
std::vector<QWidget*> LiveControls() {
    std::vector<QWidget*> controls;
    for (const char* name :
         {"inputLevelDial", "waveClipDial", "harmonicPitchList", "tuningList",
          "dominantNotesCutCheck", "highNotesCutCheck", "controlIAssignmentList",
          "controlIIAssignmentList", "controlIIIAssignmentList", "controlIVAssignmentList",
          "remoteAssignmentList", "shortPressBypassRadio", "shortPressChangePresetRadio",
          "longPressBypassRadio", "longPressChangePresetRadio"}) {
        // Controls are found by object name; a missing one fails the test but is skipped, so the
        // loop still checks the rest.
        auto* w = settingsWindow->findChild<QWidget*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        if (w) controls.push_back(w);
    }
    return controls;
}

std::vector<QWidget*> DisplayControls() {
    std::vector<QWidget*> controls;
    for (const char* name :
         {"dryDial", "octaveDownDial", "subMixDial", "twoOctavesDownDial", "lowPassDial",
          "highPassDial", "rangeDial", "firstHarmonicDial", "waveSwitch", "splitSwitch"}) {
        auto* w = settingsWindow->findChild<QWidget*>(QLatin1String(name));
        EXPECT_NE(w, nullptr) << name;
        if (w) controls.push_back(w);
    }
    return controls;
}

TEST_F(SettingsFixture, ControlsAreEnabledOnlyWhileConnected) {
    AddPedal();
    StartEditor();
    // Disconnected: choosing an algorithm shows the window with nothing to turn.
    ClickAlgorithm(0);
    ASSERT_TRUE(settingsWindow->isVisible());
    // Before Connect, every live control is disabled even though the window is shown.
    for (QWidget* w : LiveControls()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    ConnectPedal();
    for (QWidget* w : LiveControls()) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Re-clicking the algorithm after Connect must not disable the controls again.
    ClickAlgorithm(0);
    for (QWidget* w : LiveControls()) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    // Display-only dials and switches stay disabled even while connected.
    for (QWidget* w : DisplayControls())
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Every entry of every assignment list is enabled after Connect, not just the combo boxes.
    for (int control = 0; control < AssignableControlCount; ++control)
        for (const AssignmentListItem* item : AssignmentListItems(control))
            EXPECT_TRUE(item->enabled);

    // Disconnect disables everything again.
    settingsWindow->SetSettingsEnabled(false);
    for (QWidget* w : LiveControls()) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Only Control I's entries are checked after disabling, as a sample of the lists.
    for (const AssignmentListItem* item : AssignmentListItems(CtrlI)) EXPECT_FALSE(item->enabled);
    // Nothing in this sequence writes to the pedal: Connect, clicks and enabling are silent.
    EXPECT_TRUE(Writes().empty());
}

// One dial move: the dial to use, the angle to set, the angle the dial must end up at and the
// exact message the pedal must receive.
struct DialWrite {
    const char* name;
    // A function rather than a pointer, because the parameter values are built before any test has
    // created settingsWindow; it is called only after StartConnectedWithAlgorithm.
    std::function<QuendleDial*()> dial;
    int angle;
    int settlesAt;
    const char* message;
};

class SettingsDialWrites : public SettingsFixture,
                           public ::testing::WithParamInterface<DialWrite> {};

TEST_P(SettingsDialWrites, SendTheValueOfTheSettledAngle) {
    const DialWrite& c = GetParam();
    StartConnectedWithAlgorithm();
    // Fetched only now, when the window exists.
    QuendleDial* dial = c.dial();
    dial->setAngle(30);  // away from the start, so every case is a move
    driver->Pedal().ClearMessages();

    // Every write caused by this move must carry the settled value; an intermediate write of the
    // raw angle would fail the loop below.
    dial->setAngle(c.angle);
    EXPECT_EQ(dial->angle(), c.settlesAt);
    const std::vector<sim::Bytes> writes = Writes();
    ASSERT_FALSE(writes.empty());
    // A dial snapped off the dead quarter writes the value of where it settled.
    for (const sim::Bytes& w : writes) EXPECT_EQ(w, HexBytes(c.message));
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

// The dead quarter lies between -135 and -45. Releases inside it go to the nearer end: -100 is 35
// from -135 and 55 from -45, so it settles at -135 and writes 00 00 00. -60 and -80 are nearer -45
// and write the maximum 7F E0 00. The third message byte is the parameter's address from the image
// table, for example 0A for Input Level and 0B for Dry.
INSTANTIATE_TEST_SUITE_P(
    Dials, SettingsDialWrites,
    ::testing::Values(DialWrite{"InputLevelMinimum", [] { return settingsWindow->inputLevelDial; },
                                -135, -135, "01 00 0A 00 00 00 00"},
                      DialWrite{"InputLevelMaximum", [] { return settingsWindow->inputLevelDial; },
                                -45, -45, "01 00 0A 00 7F E0 00"},
                      DialWrite{"ReleasedAtMinus100", [] { return settingsWindow->inputLevelDial; },
                                -100, -135, "01 00 0A 00 00 00 00"},
                      DialWrite{"ReleasedAtMinus60", [] { return settingsWindow->inputLevelDial; },
                                -60, -45, "01 00 0A 00 7F E0 00"},
                      DialWrite{"WaveClipTop", [] { return settingsWindow->waveClipDial; }, 90, 90,
                                "01 00 E7 00 3F C0 00"},
                      // The four standard dials only move by the read-back (or the hidden
                      // menu item); they write to their own addresses and are never refused.
                      DialWrite{"Dry", [] { return settingsWindow->dryDial; }, 0, 0,
                                "01 00 0B 00 6A 80 00"},
                      DialWrite{"SubMix", [] { return settingsWindow->subMixDial; }, 180, 180,
                                "01 00 E8 00 14 E0 00"},
                      DialWrite{"Minus1Oct", [] { return settingsWindow->octaveDownDial; }, -136,
                                -136, "01 00 77 00 00 80 00"},
                      DialWrite{"Minus2Oct", [] { return settingsWindow->twoOctavesDownDial; }, -80,
                                -45, "01 00 73 00 7F E0 00"}),
    [](const auto& info) { return std::string(info.param.name); });

// The model's stored value must match what was sent. At angle 0 that is 0x006A8000, the same 6A 80
// 00 seen in the Dry message.
TEST_F(SettingsFixture, DialStoresTheValueItWrote) {
    StartConnectedWithAlgorithm();
    settingsWindow->inputLevelDial->setAngle(0);
    EXPECT_EQ(Session().model().Value(SlotInputLevel), 0x006A8000u);
    // -70 is inside the dead quarter and nearer -45 (25 against 65), so Dry stores the maximum,
    // 0x007FE000.
    settingsWindow->dryDial->setAngle(-70);
    EXPECT_EQ(Session().model().Value(SlotDry), 0x007FE000u);
    // The display dials have no handler: nothing is written for them.
    driver->Pedal().ClearMessages();
    // Low Pass and 1st Harmonic are display dials; moving them from code must produce no message
    // at all.
    settingsWindow->lowPassDial->setAngle(90);
    settingsWindow->firstHarmonicDial->setAngle(90);
    EXPECT_TRUE(Writes().empty());
}

// A real drag with the mouse that ends in the dead quarter.
TEST_F(SettingsFixture, ADialLeftInTheDeadQuarterSnapsToTheNearerEnd) {
    // A drag cannot leave it there any more; the program still can.
    StartConnectedWithAlgorithm();
    QuendleDial* dial = settingsWindow->inputLevelDial;
    // Each case starts at angle 90 so that the move into the dead quarter is a real change.
    const struct {
        int setTo, settlesAt;
        const char* message;
    } cases[] = {{-100, -135, "01 00 0A 00 00 00 00"}, {-60, -45, "01 00 0A 00 7F E0 00"}};
    for (const auto& c : cases) {
        dial->setAngle(90);
        driver->Pedal().ClearMessages();
        dial->setAngle(c.setTo);
        EXPECT_EQ(dial->angle(), c.settlesAt);
        ASSERT_FALSE(Writes().empty());
        EXPECT_EQ(Writes().back(), HexBytes(c.message));
        // The model holds DialAngleToValue of the settled angle, not of the angle that was
        // requested.
        EXPECT_EQ(Session().model().Value(SlotInputLevel), DialAngleToValue(c.settlesAt));
    }
}

// Each pitch entry maps to a fixed table value that is written to address 0x6E; each case checks a
// single write and the stored value.
TEST_F(SettingsFixture, ChoosingAPitchWritesItsTableValue) {
    StartConnectedWithAlgorithm();
    QComboBox* pitch = settingsWindow->harmonicPitchList;
    const struct {
        const char* text;
        const char* message;
        std::uint32_t value;
    } cases[] = {{"0", "01 00 6E 00 40 00 00", 0x00400000},
                 {"+12", "01 00 6E 00 80 00 00", 0x00800000},
                 {"-11", "01 00 6E 00 22 AA A8", 0x0022AAA8}};
    for (const auto& c : cases) {
        driver->Pedal().ClearMessages();
        pitch->setCurrentIndex(pitch->findText(QLatin1String(c.text)));
        // Exactly one write per selection: changing the index must not also send a second or a
        // partial message.
        ASSERT_EQ(Writes().size(), 1u) << c.text;
        EXPECT_EQ(Writes()[0], HexBytes(c.message)) << c.text;
        EXPECT_EQ(Session().model().Value(SlotHarmonicPitch), c.value) << c.text;
    }
}

// One refusal case: which parameter to mark as assigned, how to try changing it through its
// control, and how to tell the control was put back.
struct Refusal {
    const char* name;
    std::function<assignable_parameter*()> parameter;
    std::function<void()> change;
    // Whether the control shows the parameter's value again.
    std::function<bool()> showsTheModel;
};

class SettingsRefusals : public SettingsFixture, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SettingsRefusals, AssignedParameterRefusesTheUserAndGoesBackToItsValue) {
    const Refusal& c = GetParam();
    StartConnectedWithAlgorithm();
    assignable_parameter* parameter = c.parameter();
    // Marking the parameter as assigned is what makes the window refuse the change below.
    parameter->is_assigned = true;
    int slot = 0;
    while (ParameterAt(slot).assignable() != parameter) ++slot;
    // Gives the slot a known value, PitchTable[5]. ShowModel then shows it on the controls, so
    // there is a definite value to return to.
    Session().model().SetValue(slot, PitchTable[5], false);
    settingsWindow->ShowModel();

    // The attempted change must raise exactly one refusal, send nothing and leave the model
    // untouched.
    c.change();
    EXPECT_EQ(dialogs->messages, QStringList({kRefusal}));
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(Session().model().Value(slot), PitchTable[5]);
    EXPECT_TRUE(c.showsTheModel());
}

// For the pitch list, going back means index 5, the same entry as PitchTable[5] stored above. For
// the dials, it means the angle DialAngleFor gives for that value.
INSTANTIATE_TEST_SUITE_P(
    Controls, SettingsRefusals,
    ::testing::Values(Refusal{"InputLevel", [] { return paramInputLevel; },
                              [] { settingsWindow->inputLevelDial->setAngle(10); },
                              [] {
                                  return settingsWindow->inputLevelDial->angle() ==
                                         PedalModel::DialAngleFor(SlotInputLevel, PitchTable[5]);
                              }},
                      Refusal{"WaveClip", [] { return paramWaveClip; },
                              [] { settingsWindow->waveClipDial->setAngle(10); },
                              [] {
                                  return settingsWindow->waveClipDial->angle() ==
                                         PedalModel::DialAngleFor(SlotWaveClip, PitchTable[5]);
                              }},
                      Refusal{
                          "HarmonicPitch", [] { return paramHarmonicPitch; },
                          [] { settingsWindow->harmonicPitchList->setCurrentIndex(3); },
                          [] { return settingsWindow->harmonicPitchList->currentIndex() == 5; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The menu action drives the global AllParametersEnabled and the four mix dials. Other display
// dials, such as Low Pass, stay disabled.
TEST_F(SettingsFixture, EnableAllParametersTogglesTheFourMixDials) {
    StartConnectedWithAlgorithm();
    QAction* item = mainWindow->enableAllParametersAction;
    QWidget* const mix[] = {settingsWindow->dryDial, settingsWindow->subMixDial,
                            settingsWindow->octaveDownDial, settingsWindow->twoOctavesDownDial};

    // The first trigger ticks the item and enables all four mix dials.
    item->trigger();
    EXPECT_TRUE(AllParametersEnabled);
    EXPECT_TRUE(item->isChecked());
    for (QWidget* w : mix) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_FALSE(settingsWindow->lowPassDial->isEnabled());

    // A later Connect disables them again although the item stays ticked.
    settingsWindow->SetSettingsEnabled(true);
    // SetSettingsEnabled(true) re-applies the connected state, which disables the mix dials
    // without unticking the action; the flag and the dials can disagree.
    for (QWidget* w : mix) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(item->isChecked());

    // Two triggers go off then on, so the dials are enabled again by the action itself.
    item->trigger();
    item->trigger();  // off, then on again: the dials follow the item
    EXPECT_TRUE(AllParametersEnabled);
    for (QWidget* w : mix) EXPECT_TRUE(w->isEnabled());
    item->trigger();
    EXPECT_FALSE(AllParametersEnabled);
    EXPECT_FALSE(item->isChecked());
    for (QWidget* w : mix) EXPECT_FALSE(w->isEnabled());
}

// Registers four algorithms in the OCTAVE list: one valid image, one too short, one with a non-hex
// pair, and one with no resource at all. Each faulty one must produce a single dialog and leave
// the previous addresses in place.
TEST_F(SettingsFixture, BrokenOrMissingImageIsReportedAndKeepsTheAddresses) {
    // Seventeen address words padded with 5A to 9280 characters. Word 12 is 000A, Input Level's
    // address.
    const QString good =
        AlgorithmImageLine({"000B", "00E8", "0077", "0073", "0003", "00CC", "00DE", "00A0", "00E9",
                            "0000", "0000", "0000", "000A", "006E", "00E7", "001B", "000C"});
    // One name per CRLF-terminated line. Each resource is looked up under the name with spaces
    // turned into underscores, so "Missing Algo" has none.
    platform::RegisterResource(QStringLiteral("OCTAVE"),
                               "Good Algo\r\nShort Algo\r\nBad Hex Algo\r\nMissing Algo\r\n");
    platform::RegisterResource(QStringLiteral("Good_Algo"), good.toLatin1());
    // Only two address words, far short of the full table.
    platform::RegisterResource(QStringLiteral("Short_Algo"), "001220000B00E8");
    QString badHex = good;
    // Word 12 starts at character 6 + 12 × 4 = 54, so "zz" replaces the first byte of Input
    // Level's word.
    badHex.replace(54, 2, QStringLiteral("zz"));  // inside word 12, "Input Level"
    platform::RegisterResource(QStringLiteral("Bad_Hex_Algo"), badHex.toLatin1());
    AddPedal();
    StartEditor();
    ConnectPedal();
    // Row 0 is the good image; the addresses it loads are the reference for every faulty case.
    ClickAlgorithm(0);
    ASSERT_TRUE(dialogs->messages.isEmpty());
    std::vector<std::uint16_t> addresses;
    for (int slot = 0; slot < ParameterSlotCount; ++slot)
        addresses.push_back(ParameterAt(slot).address());

    const struct {
        int row;
        const char* mentions;
    } cases[] = {{1, "address table"}, {2, "'zz'"}, {3, "Resource Missing_Algo not found"}};
    for (const auto& c : cases) {
        dialogs->messages.clear();
        // Kept to check that a missing resource adds no image line.
        const QStringList linesBefore = ResourceLines;
        ClickAlgorithm(c.row);
        ASSERT_EQ(dialogs->messages.size(), 1) << c.row;
        EXPECT_TRUE(dialogs->messages[0].contains(QLatin1String(c.mentions)))
            << dialogs->messages[0].toStdString();
        for (int slot = 0; slot < ParameterSlotCount; ++slot)
            EXPECT_EQ(ParameterAt(slot).address(), addresses[static_cast<std::size_t>(slot)]);
        // The window is not shown with addresses it could not read.
        EXPECT_FALSE(settingsWindow->isVisible());
        // Only the missing resource leaves ResourceLines unchanged; the short and bad-hex images
        // still have their text read.
        if (c.row == 3) {
            EXPECT_EQ(ResourceLines, linesBefore);
        }
    }
    // The good algorithm still works afterwards.
    dialogs->messages.clear();
    ClickAlgorithm(0);
    EXPECT_TRUE(settingsWindow->isVisible());
    // After the failures, a move to -45 still writes the maximum to address 0A, so the good table
    // is in use.
    settingsWindow->inputLevelDial->setAngle(-45);
    EXPECT_EQ(Writes().back(), HexBytes("01 00 0A 00 7F E0 00"));
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

// Checks the freshly started window with no pedal and no algorithm: size, labels, starting angles,
// list contents, default radio choices, tooltips and frame parents.
TEST_F(SettingsFixture, WindowStartsAsDesigned) {
    StartEditor();
    SettingsWindow* w = settingsWindow;
    EXPECT_EQ(w->size(), QSize(333, 621));
    // Minimum equal to maximum means the window cannot be resized.
    EXPECT_EQ(w->minimumSize(), w->maximumSize());

    const std::pair<const char*, const char*> dials[] = {{"dryDial", "Dry"},
                                                         {"octaveDownDial", "-1 OCT"},
                                                         {"subMixDial", "Sub Mix"},
                                                         {"twoOctavesDownDial", "-2 OCT"},
                                                         {"lowPassDial", "Low Pass"},
                                                         {"highPassDial", "High Pass"},
                                                         {"rangeDial", "Range"},
                                                         {"inputLevelDial", "Input Level"},
                                                         {"waveClipDial", "Wave Clip"},
                                                         {"firstHarmonicDial", "1st Harmonic"}};
    for (const auto& [name, label] : dials) {
        auto* d = w->findChild<QuendleDial*>(QLatin1String(name));
        ASSERT_NE(d, nullptr) << name;
        EXPECT_EQ(d->label(), QLatin1String(label));
        EXPECT_EQ(d->accessibleName(), QLatin1String(label));
        // Every dial starts at -135, the low end.
        EXPECT_EQ(d->angle(), -135) << name;
    }
    // Before any Connect, Input Level and Wave Clip are enabled and Dry is not.
    EXPECT_TRUE(w->inputLevelDial->isEnabled());
    EXPECT_TRUE(w->waveClipDial->isEnabled());
    EXPECT_FALSE(w->dryDial->isEnabled());
    EXPECT_FALSE(w->waveSwitch->isChecked());
    EXPECT_FALSE(w->splitSwitch->isChecked());
    EXPECT_EQ(w->waveSwitch->text(), QStringLiteral("Wave"));

    const std::pair<const char*, const char*> texts[] = {
        {"trackingFunctionsLabel", "Tracking Functions"},
        {"assignControlsLabel", "Assign Controls"},
        {"harmonicPitchLabel", "1st Harmonic Pitch"},
        {"shortPressLabel", "Footswitch Short Press:"},
        {"longPressLabel", "Footswitch Long Press:"},
        {"controlIAssignmentLabel", "Control I"},
        {"controlIIAssignmentLabel", "Control II"},
        {"controlIIIAssignmentLabel", "Control III"},
        {"controlIVAssignmentLabel", "Control IV"},
        {"remoteAssignmentLabel", "Remote Footswitch"}};
    for (const auto& [name, text] : texts) {
        auto* l = w->findChild<QLabel*>(QLatin1String(name));
        ASSERT_NE(l, nullptr) << name;
        EXPECT_EQ(l->text(), QLatin1String(text));
    }
    EXPECT_EQ(w->dominantNotesCutCheck->text(), QStringLiteral("Dominant Notes Cut"));
    EXPECT_EQ(w->highNotesCutCheck->text(), QStringLiteral("High Notes Cut"));
    EXPECT_FALSE(w->dominantNotesCutCheck->isChecked());

    auto items = [](QComboBox* c) {
        QStringList list;
        for (int i = 0; i < c->count(); ++i) list << c->itemText(i);
        return list;
    };
    QStringList pitches;
    // Builds "-12" … "0" … "+12", 25 entries, with a plus sign only on positive steps.
    for (int s = -12; s <= 12; ++s)
        pitches << (s > 0 ? QStringLiteral("+%1").arg(s) : QString::number(s));
    EXPECT_EQ(items(w->harmonicPitchList), pitches);
    // No pitch is selected until a model value is shown.
    EXPECT_EQ(w->harmonicPitchList->currentIndex(), -1);
    EXPECT_EQ(w->harmonicPitchList->maxVisibleItems(), 12);
    // Item names encode the sign as m or p: index 0 is m12, index 24 is p12.
    EXPECT_EQ(w->harmonicPitchList->itemData(0, SettingsWindow::ItemNameRole).toString(),
              QStringLiteral("ListBoxItem_m12"));
    EXPECT_EQ(w->harmonicPitchList->itemData(24, SettingsWindow::ItemNameRole).toString(),
              QStringLiteral("ListBoxItem_p12"));
    EXPECT_EQ(items(w->tuningList), QStringList({"No Tuning Selected", "Standard EADGBE",
                                                 "Drop D (DADGBE)", "DADGAD", "EbAbDbGbBbEb"}));
    EXPECT_EQ(w->tuningList->currentIndex(), 0);
    // Each assignment list starts on its not-assigned entry. Each item's data points at the same
    // AssignmentListItem objects that AssignmentListItems returns, in the same order.
    for (int control = 0; control < AssignableControlCount; ++control) {
        QComboBox* list = w->AssignmentList(control);
        EXPECT_EQ(list->currentIndex(), 0);
        EXPECT_EQ(SettingsWindow::SelectedAssignmentItem(list), NotAssignedItem(control));
        for (int i = 0; i < list->count(); ++i)
            EXPECT_EQ(
                list->itemData(i, SettingsWindow::AssignmentItemRole).value<AssignmentListItem*>(),
                AssignmentListItems(control)[static_cast<std::size_t>(i)]);
    }

    // Defaults: a short press bypasses and a long press changes preset.
    EXPECT_TRUE(w->shortPressBypassRadio->isChecked());
    EXPECT_FALSE(w->shortPressChangePresetRadio->isChecked());
    EXPECT_TRUE(w->longPressChangePresetRadio->isChecked());
    EXPECT_FALSE(w->longPressBypassRadio->isChecked());
    EXPECT_EQ(w->shortPressGroup->objectName(), QStringLiteral("shortPressGroup"));
    EXPECT_EQ(w->longPressGroup->buttons().size(), 2);

    EXPECT_EQ(w->inputLevelDial->toolTip(), HintInputLevel);
    EXPECT_EQ(w->dominantNotesCutCheck->toolTip(), HintDominantNotesCut);
    EXPECT_EQ(w->highNotesCutCheck->toolTip(), HintHighNotesCut);
    // Hints use CRLF line breaks: one in the Input Level hint and two in the High Notes Cut hint.
    EXPECT_EQ(HintInputLevel.count(QStringLiteral("\r\n")), 1);
    EXPECT_EQ(HintHighNotesCut.count(QStringLiteral("\r\n")), 2);

    // Both frames draw a border but do not fill their background.
    for (const char* name : {"harmonicFrame", "trackingFrame"}) {
        auto* f = w->findChild<QFrame*>(QLatin1String(name));
        ASSERT_NE(f, nullptr) << name;
        EXPECT_NE(f->frameShape(), QFrame::NoFrame);
        EXPECT_FALSE(f->autoFillBackground());
    }
    // The 1st Harmonic dial and the pitch list belong to harmonicFrame; the tuning list belongs to
    // trackingFrame.
    EXPECT_EQ(w->firstHarmonicDial->parentWidget(), w->harmonicFrame);
    EXPECT_EQ(w->harmonicPitchList->parentWidget(), w->harmonicFrame);
    EXPECT_EQ(w->tuningList->parentWidget(), w->trackingFrame);
}

}  // namespace
