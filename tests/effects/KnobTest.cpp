// The knobs as a player meets them in the settings window: their text, typed
// values, drags, locks, and how readable the display-only ones are in every
// look.
#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QLineEdit>
#include <QMouseEvent>
#include <QtMath>

#include "effects/KnobText.h"
#include "tests/effects/SettingsFixture.h"
#include "ui/LookSettings.h"

namespace {

// Each level value's position is the value shifted right by 13 bits, clamped to 1023, and shown as
// a rounded percentage: 0x003FC000 is position 510, and 510 × 100 / 1023 ≈ 49.9 shows as "50".
// Step scales show the raw value against their own top step.
TEST(KnobText, ShowsLevelsAndStepsWithTheExactValue) {
    const struct {
        std::uint32_t value;
        KnobScale scale;
        const char* text;
        const char* exact;
    } cases[] = {
        {0x00000000, LevelKnob, "0", "Value 0x00000000 (position 0 of 1023)"},
        {0x003FC000, LevelKnob, "50", "Value 0x003FC000 (position 510 of 1023)"},
        {0x007FE000, LevelKnob, "100", "Value 0x007FE000 (position 1023 of 1023)"},
        // Past the last position (a stray read-back) counts as the last.
        {0xFFFFFFFF, LevelKnob, "100", "Value 0xFFFFFFFF (position 1023 of 1023)"},
        {12, LowPassKnob, "12", "Step 12 of 24 (value 0x0000000C)"},
        {16, HighPassKnob, "16", "Step 16 of 16 (value 0x00000010)"},
        {0, RangeKnob, "0", "Step 0 of 22 (value 0x00000000)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KnobValueText(c.value, c.scale), QLatin1String(c.text)) << c.value;
        EXPECT_EQ(KnobExactText(c.value, c.scale), QLatin1String(c.exact)) << c.value;
    }
}

// Both bare figures and padded percent forms like " 37% " must parse, and the angle each gives
// must already lie on the snapped arc.
TEST(KnobText, EveryLevelTypedComesBackAsThatLevel) {
    for (int level = 0; level <= 100; ++level) {
        for (const QString& text : {QString::number(level), QStringLiteral(" %1% ").arg(level)}) {
            const TypedKnobValue typed = ParseKnobText(text, LevelKnob);
            ASSERT_TRUE(typed.angle.has_value()) << text.toStdString();
            EXPECT_EQ(SnapDialAngle(*typed.angle), *typed.angle) << level;
            // This is a round trip through the written value rather than the angle alone, so a
            // level that parses but writes a neighbouring position fails here.
            EXPECT_EQ(KnobLevel(DialAngleToValue(*typed.angle)), level);
        }
    }
    // The arc runs from -135 at its lowest to -45 at its highest, so 0 and 100 land on those two
    // ends.
    EXPECT_EQ(ParseKnobText(QStringLiteral("0"), LevelKnob).angle, -135);
    EXPECT_EQ(ParseKnobText(QStringLiteral("100"), LevelKnob).angle, -45);
    // Steps land where the read-back puts them.
    EXPECT_EQ(ParseKnobText(QStringLiteral("12"), LowPassKnob).angle, 90);
}

// A minus sign parses as a figure, so "-1" gets the out-of-range hint. Empty text, decimals and
// words get the generic hint naming the scale's range instead.
TEST(KnobText, RefusesWhatIsNotAFigureInRange) {
    const struct {
        const char* text;
        KnobScale scale;
        const char* hint;
    } cases[] = {{"101", LevelKnob, "101 is out of range: 0 to 100"},
                 {"-1", LevelKnob, "-1 is out of range: 0 to 100"},
                 {"25", LowPassKnob, "25 is out of range: 0 to 24"},
                 {"", LevelKnob, "Type a whole number from 0 to 100"},
                 {"4.5", LevelKnob, "Type a whole number from 0 to 100"},
                 {"loud", HighPassKnob, "Type a whole number from 0 to 16"}};
    for (const auto& c : cases) {
        const TypedKnobValue typed = ParseKnobText(QLatin1String(c.text), c.scale);
        EXPECT_FALSE(typed.angle.has_value()) << c.text;
        EXPECT_EQ(typed.hint, QLatin1String(c.hint));
    }
}

class KnobFixture : public SettingsFixture {
protected:
    // The y term is negated because screen y grows downward, so angle 90 is straight up and 0 is
    // to the right of the centre, 20 pixels out.
    QPointF PointAt(QuendleDial* dial, int angle) {
        const double rad = qDegreesToRadians(static_cast<double>(angle));
        return dial->KnobCentre() + QPointF(std::cos(rad), -std::sin(rad)) * 20;
    }
    void Mouse(QuendleDial* dial, QEvent::Type type, int angle, Qt::MouseButtons buttons) {
        const QPointF at = PointAt(dial, angle);
        // The button that changed is always the left one; `buttons` carries the held state, which
        // is `NoButton` on a release.
        QMouseEvent event(type, at, dial->mapToGlobal(at), Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(dial, &event);
    }
    // The value a write to Input Level carried; nothing when it was another.
    static std::optional<std::uint32_t> InputLevelWrite(const sim::Bytes& m) {
        // Only seven-byte messages whose first three bytes match count. The last four are read
        // big-endian, so bytes 00 7F E0 00 give 0x007FE000.
        if (m.size() != 7 || m[0] != 0x01 || m[1] != 0x00 || m[2] != 0x0A) return std::nullopt;
        return (std::uint32_t{m[3]} << 24) | (std::uint32_t{m[4]} << 16) |
               (std::uint32_t{m[5]} << 8) | m[6];
    }
};

TEST_F(KnobFixture, TextValueInterfaceAndTooltipFollowADragThatStopsAtTheEnd) {
    StartConnectedWithAlgorithm();
    QuendleDial* dial = settingsWindow->inputLevelDial;
    EXPECT_EQ(dial->valueText(), QStringLiteral("0"));

    // A press alone sends nothing.
    Mouse(dial, QEvent::MouseButtonPress, 0, Qt::LeftButton);
    // Pressing and releasing on a point of the arc must not jump the dial there; it stays at its
    // minimum of -135.
    Mouse(dial, QEvent::MouseButtonRelease, 0, Qt::NoButton);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(dial->angle(), -135);

    // Round clockwise from the top, over the right side, the gap and on.
    Mouse(dial, QEvent::MouseButtonPress, 90, Qt::LeftButton);
    // The drag runs clockwise: 45 and 0 climb, -45 reaches the top, -90 and -135 lie in the gap,
    // and 180 round to 45 would be lower values. The dial must hold at -45 throughout.
    for (int a : {45, 0, -45, -90, -135, 180, 135, 90, 45})
        Mouse(dial, QEvent::MouseMove, a, Qt::LeftButton);
    Mouse(dial, QEvent::MouseButtonRelease, 45, Qt::NoButton);
    EXPECT_EQ(dial->angle(), -45);
    ASSERT_FALSE(Writes().empty());
    // One write per move until the end, none while held there, none in the gap.
    std::vector<std::uint32_t> values;
    const auto writes = Writes();
    for (const auto& m : writes)
        if (auto v = InputLevelWrite(m)) values.push_back(*v);
    // Equal sizes mean every message sent during the drag was an Input Level write.
    ASSERT_EQ(values.size(), writes.size());
    EXPECT_EQ(values.back(), 0x007FE000u);
    // Together with the sorted check, a single copy of the top value means nothing was written
    // after the end was reached, even as the drag came back round over lower angles.
    EXPECT_EQ(std::count(values.begin(), values.end(), 0x007FE000u), 1);
    EXPECT_TRUE(std::is_sorted(values.begin(), values.end()));

    // What it shows, says and explains agree with what went to the pedal.
    EXPECT_EQ(Session().model().Value(SlotInputLevel), 0x007FE000u);
    EXPECT_EQ(dial->valueText(), QStringLiteral("100"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(dial);
    EXPECT_EQ(a->text(QAccessible::Value), QStringLiteral("100"));
    // The value interface reports how far round the arc the dial stands, so at the top it must
    // equal the whole arc.
    EXPECT_EQ(a->valueInterface()->currentValue().toInt(), QuendleDial::ArcDegrees);
    EXPECT_TRUE(dial->ToolTipText().startsWith(
        QStringLiteral("Value 0x007FE000 (position 1023 of 1023)\n")));
    // The tooltip puts the exact value first and keeps the widget's own tooltip text after it.
    EXPECT_TRUE(dial->ToolTipText().contains(dial->toolTip()));  // the hint stays
}

TEST_F(KnobFixture, ATypedValueGoesOutOnceAndOneOutOfRangeIsRefused) {
    StartConnectedWithAlgorithm();
    QuendleDial* dial = settingsWindow->waveClipDial;
    // Double-clicking the knob centre opens the inline value field.
    QTest::mouseDClick(dial, Qt::LeftButton, Qt::NoModifier, dial->KnobCentre().toPoint());
    QLineEdit* field = dial->ValueEditor();
    ASSERT_NE(field, nullptr);

    // An out-of-range entry leaves the field open with its hint. It writes nothing and changes
    // neither the model nor the shown text.
    field->setText(QStringLiteral("150"));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_TRUE(Writes().empty());
    EXPECT_EQ(dial->LastHint(), QStringLiteral("150 is out of range: 0 to 100"));
    EXPECT_EQ(Session().model().Value(SlotWaveClip), 0u);
    EXPECT_EQ(dial->valueText(), QStringLiteral("0"));

    // The same field is reused here, which relies on the refusal above having left it open.
    field->setText(QStringLiteral("50"));
    QTest::keyClick(field, Qt::Key_Return);
    const auto writes = Writes();
    ASSERT_EQ(writes.size(), 1u);
    const sim::Bytes& m = writes.front();
    EXPECT_EQ(sim::Bytes(m.begin(), m.begin() + 3), HexBytes("01 00 E7"));
    EXPECT_EQ(KnobLevel(Session().model().Value(SlotWaveClip)), 50);
    EXPECT_EQ(dial->valueText(), QStringLiteral("50"));
    // An accepted value closes the field.
    EXPECT_EQ(dial->ValueEditor(), nullptr);

    // From the keyboard alone: Return on the knob opens the field.
    dial->setFocus();
    QTest::keyClick(dial, Qt::Key_Return);
    ASSERT_NE(dial->ValueEditor(), nullptr);
    // Escape closes the field without sending, so the count stays at the single earlier write.
    QTest::keyClick(dial->ValueEditor(), Qt::Key_Escape);
    EXPECT_EQ(Writes().size(), 1u);
}

TEST_F(KnobFixture, AnAssignedKnobShowsItsButtonDoesNotMoveAndSendsNothing) {
    StartConnectedWithAlgorithm();
    // Page Up moves the knob off its minimum so that `before` is a non-trivial angle; the write it
    // causes is cleared on the next line.
    QTest::keyClick(settingsWindow->waveClipDial, Qt::Key_PageUp);
    driver->Pedal().ClearMessages();
    const int before = settingsWindow->waveClipDial->angle();
    // What a read-back reporting Wave Clip on CTRL II leaves behind.
    paramWaveClip->is_assigned = true;
    // Setting this list's current index makes the Wave Clip knob show "CTRL II" as its lock text,
    // while the unassigned Input Level knob shows none.
    settingsWindow->controlIIAssignmentList->setCurrentIndex(3);
    QuendleDial* dial = settingsWindow->waveClipDial;
    EXPECT_EQ(dial->lockedText(), QStringLiteral("CTRL II"));
    EXPECT_TRUE(settingsWindow->inputLevelDial->lockedText().isEmpty());

    // A drag, a key and a double-click on a locked knob must all be ignored silently: no move, no
    // editor, no write and no dialog message.
    Mouse(dial, QEvent::MouseButtonPress, 90, Qt::LeftButton);
    Mouse(dial, QEvent::MouseMove, 0, Qt::LeftButton);
    Mouse(dial, QEvent::MouseButtonRelease, 0, Qt::NoButton);
    QTest::keyClick(dial, Qt::Key_End);
    QTest::mouseDClick(dial, Qt::LeftButton, Qt::NoModifier, dial->KnobCentre().toPoint());
    EXPECT_EQ(dial->ValueEditor(), nullptr);
    EXPECT_EQ(dial->angle(), before);
    EXPECT_TRUE(Writes().empty());
    EXPECT_TRUE(dialogs->messages.isEmpty());
}

// WCAG relative luminance and contrast of two colours.
double Luminance(QColor c) {
    // Each 0–255 channel is linearised first: values at or below 0.03928 of full scale scale down
    // linearly, and brighter ones follow the 2.4 power curve.
    auto channel = [](double v) {
        v /= 255.0;
        return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(c.red()) + 0.7152 * channel(c.green()) + 0.0722 * channel(c.blue());
}
double Contrast(QColor a, QColor b) {
    const double x = Luminance(a), y = Luminance(b);
    // The ratio runs from 1 for equal colours to 21 for black on white: (1 + 0.05) / (0 + 0.05).
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The strongest contrast any pixel of the area has with the area's most
// common colour (the background): a caption's glyphs at their darkest or
// brightest.
double CaptionContrast(const QImage& image, const QRect& area) {
    std::map<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) ++counts[image.pixel(x, y)];
    // The background is the most frequent colour; on a tie, `max_element` keeps the first colour
    // in `QRgb` order.
    const QColor background(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first);
    // This starts at 1 because the background against itself has contrast 1.
    double best = 1;
    for (const auto& [rgb, n] : counts) best = std::max(best, Contrast(QColor(rgb), background));
    return best;
}

TEST_F(KnobFixture, DisplayOnlyKnobsAreReadableInEveryLook) {
    StartConnectedWithAlgorithm();
    SettingsWindow& w = *settingsWindow;
    const std::vector<QuendleDial*> dials = {
        w.dryDial,     w.octaveDownDial, w.subMixDial, w.twoOctavesDownDial,
        w.lowPassDial, w.highPassDial,   w.rangeDial,  w.firstHarmonicDial};
    // Halfway: the value arc covers the left, the bare track the right.
    for (QuendleDial* d : dials) d->setAngle(90);
    // Each of the eight looks is applied and painted before the whole window is grabbed, so the
    // dials are measured as drawn within it.
    for (int look = 0; look < 8; ++look) {
        ASSERT_TRUE(ApplyLook(look));
        QCoreApplication::processEvents();
        const QImage window = w.grab().toImage();
        for (QuendleDial* d : dials) {
            ASSERT_FALSE(d->isEnabled());
            const QPoint origin = d->mapTo(&w, QPoint(0, 0));
            const QRectF arc = d->ArcRect().translated(origin);
            const QPointF c = arc.center();
            // At angle 90 the arc's left edge, at 180, is 44 degrees into the travel and so
            // covered. The right edge, at 0, is 224 degrees in and so past the value. 3:1 is the
            // WCAG minimum for graphics, 4.5:1 for text.
            const QColor value = window.pixelColor((c - QPointF(arc.width() / 2, 0)).toPoint());
            const QColor track = window.pixelColor((c + QPointF(arc.width() / 2, 0)).toPoint());
            EXPECT_GE(Contrast(value, track), 3.0)
                << "look " << look << " " << d->objectName().toStdString() << " "
                << value.name().toStdString() << " on " << track.name().toStdString();
            // The caption region starts 6 pixels below the arc and is inset by 1 pixel on each
            // side, so the arc and the widget border are left out.
            const int top = static_cast<int>(d->ArcRect().bottom()) + 6;
            const QRect caption(origin.x() + 1, origin.y() + top, d->width() - 2,
                                d->height() - top - 1);
            EXPECT_GE(CaptionContrast(window, caption), 4.5)
                << "look " << look << " " << d->objectName().toStdString();
        }
        for (QuendleSwitch* s : {w.waveSwitch, w.splitSwitch}) {
            const QPoint origin = s->mapTo(&w, QPoint(0, 0));
            // Switch captions are taken from 24 pixels below the switch's top edge.
            const QRect caption(origin.x() + 1, origin.y() + 24, s->width() - 2, s->height() - 25);
            EXPECT_GE(CaptionContrast(window, caption), 4.5)
                << "look " << look << " " << s->objectName().toStdString();
        }
    }
}

}  // namespace

namespace {

// How many pixels of a control change, at 3:1 or more, when it takes the
// keyboard focus: the focus mark as the eye sees it.
int FocusMarkPixels(QWidget* control, QWidget* elsewhere) {
    // Taken from the window, so the control stands on what it stands on.
    QWidget* window = control->window();
    // The area is in window coordinates because the image is grabbed from the window, so the
    // control is measured against whatever it stands on.
    const QRect area(control->mapTo(window, QPoint(0, 0)), control->size());
    // Focus first goes elsewhere so that the `without` image carries no focus mark. Event
    // processing lets each repaint happen before its grab.
    elsewhere->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    const QImage without = window->grab(area).toImage();
    control->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    // A control that cannot take focus returns -1, which fails any "at least" check.
    if (!control->hasFocus()) return -1;
    const QImage with = window->grab(area).toImage();
    int changed = 0;
    // Only the overlap of the two grabs is compared, in case their sizes differ.
    for (int y = 0; y < std::min(with.height(), without.height()); ++y)
        for (int x = 0; x < std::min(with.width(), without.width()); ++x)
            if (Contrast(with.pixelColor(x, y), without.pixelColor(x, y)) >= 3.0) ++changed;
    return changed;
}

TEST_F(KnobFixture, TheKeyboardFocusIsPlainOnEveryKindOfControlInEveryLook) {
    StartConnectedWithAlgorithm();
    SettingsWindow& w = *settingsWindow;
    // Signals are blocked so that checking the box sends nothing; the box is then measured in its
    // checked state.
    w.dominantNotesCutCheck->blockSignals(true);
    w.dominantNotesCutCheck->setChecked(true);
    w.dominantNotesCutCheck->blockSignals(false);
    const std::vector<QWidget*> settings = {
        w.inputLevelDial,        w.dominantNotesCutCheck,       w.highNotesCutCheck,
        w.shortPressBypassRadio, w.shortPressChangePresetRadio, w.tuningList,
        w.controlIAssignmentList};
    const std::vector<QWidget*> main = {mainWindow->requestButton, mainWindow->algorithmList};
    // The button is enabled here because a disabled widget cannot take focus.
    mainWindow->requestButton->setEnabled(true);
    for (int look = 0; look < 8; ++look) {
        ASSERT_TRUE(ApplyLook(look));
        for (const auto& [window, controls] :
             {std::pair{static_cast<QWidget*>(&w), settings},
              std::pair{static_cast<QWidget*>(mainWindow), main}}) {
            // The window is activated and the test waits until it is active, because a focus mark
            // shows only in the active window.
            window->activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            for (QWidget* c : controls) {
                // Focus always comes from another control in the same window: the first control
                // takes it from the last, and every other control takes it from the first.
                QWidget* other = c == controls.front() ? controls.back() : controls.front();
                EXPECT_GE(FocusMarkPixels(c, other), 12)
                    << "look " << look << " " << c->objectName().toStdString();
            }
        }
    }
}

}  // namespace
