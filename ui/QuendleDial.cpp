/*
 * Draws and drives the rotary knob, whose only state of value is angle_. Drags, keys, wheel
 * notches and assistive tools work in travel along the arc (0 to 270), which AngleOfTravel turns
 * back into an angle before setAngle; a typed value arrives from the owner's parser already as an
 * angle. Each user move first begins or continues a gesture (BeginGesture, Step), and
 * SetAngleInGesture exposes that gesture through moving_ only while setAngle emits. Every drawn
 * part and the value field are sized from KnobRect. The first dial constructed installs a
 * screen-reader interface that reports the travel as the dial's value.
 */
#include "ui/QuendleDial.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScopedValueRollback>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include "platform/Time.h"

namespace {

// Pixels between the knob's bottom and the caption's top; the size hints, KnobRect and the caption
// rectangle all use it, so they agree.
constexpr int kCaptionGap = 2;

// Brings any whole angle into -179 ... 180. C++ % keeps the dividend's sign: -450 gives -90
// unchanged, 190 gives 190 and then -170, and -180 becomes 180.
int Normalize(int angle) {
    int a = angle % 360;
    if (a <= -180) a += 360;
    if (a > 180) a -= 360;
    return a;
}

// An invalid (default-constructed) colour means unset, so the palette's colour is used and follows
// palette changes.
QColor Or(const QColor& set, const QColor& fallback) {
    return set.isValid() ? set : fallback;
}

// What a screen reader gets: a dial with a value (the travel along the arc,
// 0 to 270) and the player's text of it.
class DialAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit DialAccessible(QuendleDial* dial) : QAccessibleWidget(dial, QAccessible::Dial) {}

    // Hands out the value interface so assistive tools can read and set the travel; every other
    // interface comes from the widget base.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        const QuendleDial* d = Dial();
        switch (t) {
            case QAccessible::Name:
                return d->accessibleName().isEmpty() ? d->label() : d->accessibleName();
            case QAccessible::Value:
                // A locked dial reads as the holder's text, a colon, then the player's value text.
                return d->isLocked() ? d->lockedText() + QStringLiteral(": ") + d->valueText()
                                     : d->valueText();
            case QAccessible::Description:
                return d->exactText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    // Travel rather than the raw angle, so the reported value grows as the knob turns clockwise.
    QVariant currentValue() const override { return QuendleDial::TravelOf(Dial()->angle()); }
    void setCurrentValue(const QVariant& value) override {
        // Ignored on a disabled or locked dial; otherwise the move is a gesture of its own, kept
        // within the arc by AngleOfTravel.
        if (Dial()->TakesUserInput()) Dial()->MoveByUser(value.toInt());
    }
    QVariant maximumValue() const override { return QuendleDial::ArcDegrees; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    QuendleDial* Dial() const { return static_cast<QuendleDial*>(widget()); }
};

QAccessibleInterface* DialAccessibleFactory(const QString& key, QObject* object) {
    // Any other key or object gets null, leaving it to other factories or the default interface.
    if (key == QLatin1String("QuendleDial"))
        if (auto* dial = qobject_cast<QuendleDial*>(object)) return new DialAccessible(dial);
    return nullptr;
}

}  // namespace

QuendleDial::QuendleDial(const QString& label, QWidget* parent) : QWidget(parent) {
    // The static's initialiser runs once per process, so only the first dial constructed installs
    // the factory.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(DialAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    // Focus by Tab and by click, so the keys and the focus frame work after a click on the knob.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setLabel(label);
}

void QuendleDial::setAngle(int angle) {
    // Normalising first makes 180 and -180 the same angle, so a value the dial already has neither
    // repaints nor emits. Screen readers hear of the change before angleChanged is emitted.
    const int a = Normalize(angle);
    if (a == angle_) return;
    angle_ = a;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, TravelOf(angle_));
        QAccessible::updateAccessibility(&change);
    }
    emit angleChanged(angle_);
}

void QuendleDial::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label);
    // A new caption can change the width the size hints ask for.
    updateGeometry();
    update();
}

// Only the texts change, not the angle, so no angleChanged; unchanged texts cause no repaint and
// no accessibility event.
void QuendleDial::setValueText(const QString& text, const QString& exact) {
    if (text == valueText_ && exact == exact_) return;
    valueText_ = text;
    exact_ = exact;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, TravelOf(angle_));
        QAccessible::updateAccessibility(&change);
    }
}

QString QuendleDial::ToolTipText() const {
    // Lines in order: the lock reason, the exact value, then the widget's own tool tip. Empty
    // parts are skipped, and an empty result hides the tooltip in event().
    QStringList lines;
    if (isLocked()) lines << tr("Assigned to %1: it is turned on the pedal").arg(locked_);
    if (!exact_.isEmpty()) lines << exact_;
    if (!toolTip().isEmpty()) lines << toolTip();
    return lines.join(QLatin1Char('\n'));
}

void QuendleDial::setLockedText(const QString& text) {
    if (text == locked_) return;
    locked_ = text;
    // Locking ends a drag in progress and closes an open value field, dropping its typed text.
    if (isLocked()) {
        dragging_ = false;
        CloseValueEditor();
    }
    update();
}

bool QuendleDial::TakesUserInput() const {
    return isEnabled() && !isLocked();
}

int QuendleDial::TravelOf(int angle) {
    // Counts clockwise from -135. For example, angle -45 gives (-135 + 45) % 360 = -90, plus 360 =
    // 270, the maximum; straight up, 90, gives -225 + 360 = 135.
    int d = (MinimumAngle - Normalize(angle)) % 360;
    if (d < 0) d += 360;
    // Dead-quarter angles lie beyond 270: up to 314 they snap to 270, and from 315 to 0. So
    // straight down, -90 (d = 315), counts as the minimum.
    if (d > ArcDegrees) d = d < 315 ? ArcDegrees : 0;
    return d;
}

int QuendleDial::AngleOfTravel(int travel) {
    // Travel is clamped first: 300 gives -135 - 270 = -405, normalised to -45, the maximum; -5
    // gives the minimum, -135.
    return Normalize(MinimumAngle - std::clamp(travel, 0, ArcDegrees));
}

void QuendleDial::MoveByUser(int travel) {
    // Every call starts a new gesture, so two assistive moves never share a number.
    if (!TakesUserInput()) return;
    BeginGesture();
    MoveInGesture(travel);
}

void QuendleDial::BeginGesture() {
    // One count for every dial, so no two gestures share a number.
    static quint64 gestures = 0;
    gesture_ = ++gestures;
    // A press, typed value or assistive move ends any run of keys, so the next key starts a fresh
    // gesture in Step.
    keyRun_ = false;
}

void QuendleDial::MoveInGesture(int travel) {
    if (!TakesUserInput()) return;
    // Goes by travel, so a step or drag past either end is clamped to the arc by AngleOfTravel.
    SetAngleInGesture(AngleOfTravel(travel));
}

void QuendleDial::SetAngleInGesture(int angle) {
    // moving_ holds the gesture only while setAngle runs, so slots called directly from
    // angleChanged see it through gesture(); the earlier value is restored when setAngle returns.
    const QScopedValueRollback<quint64> during(moving_, gesture_);
    setAngle(angle);
}

QColor QuendleDial::knobColor() const {
    return Or(knobColor_, palette().color(QPalette::Button));
}
QColor QuendleDial::arcColor() const {
    return Or(arcColor_, palette().color(QPalette::Mid));
}
QColor QuendleDial::valueColor() const {
    return Or(valueColor_, palette().color(QPalette::Highlight));
}
QColor QuendleDial::pointerColor() const {
    return Or(pointerColor_, palette().color(QPalette::ButtonText));
}
QColor QuendleDial::textColor() const {
    return Or(textColor_, palette().color(QPalette::Active, QPalette::WindowText));
}
void QuendleDial::setKnobColor(const QColor& c) {
    knobColor_ = c;
    update();
}
void QuendleDial::setArcColor(const QColor& c) {
    arcColor_ = c;
    update();
}
void QuendleDial::setValueColor(const QColor& c) {
    valueColor_ = c;
    update();
}
void QuendleDial::setPointerColor(const QColor& c) {
    pointerColor_ = c;
    update();
}
void QuendleDial::setTextColor(const QColor& c) {
    textColor_ = c;
    update();
}

QSize QuendleDial::sizeHint() const {
    const QFontMetrics fm(font());
    // Wide enough for the caption, or 62 pixels; tall enough for a 54-pixel knob, the gap, one
    // line of text and 2 pixels for the focus frame.
    return {std::max(62, fm.horizontalAdvance(label_) + 8), 54 + kCaptionGap + fm.height() + 2};
}

QSize QuendleDial::minimumSizeHint() const {
    const QFontMetrics fm(font());
    return {std::max(40, fm.horizontalAdvance(label_) + 4), 36 + kCaptionGap + fm.height() + 2};
}

QRectF QuendleDial::KnobRect() const {
    const QFontMetrics fm(font());
    // A little room at the sides so that neighbouring knobs do not touch, and
    // below the caption for the focus frame.
    const qreal side = std::max(8, std::min(width() - 6, height() - fm.height() - kCaptionGap - 2));
    // A square, centred horizontally at the top. For example, a 70 by 80 widget with 16-pixel text
    // gives min(64, 80 - 16 - 2 - 2 = 60) = 60, placed at x = 5.
    return {(width() - side) / 2.0, 0, side, side};
}

QRectF QuendleDial::InnerKnobRect() const {
    const QRectF outer = KnobRect();
    const qreal side = outer.width();
    // The ring is the arc's stroke width: 9% of the knob, at least 3 pixels, computed the same way
    // in ArcRect and paintEvent. The knob sits a further 6% (at least 2) inside it; a 60-pixel
    // side gives an inset of 5.4 + 3.6 = 9.
    const qreal ring = std::max(3.0, side * 0.09);
    const qreal inset = ring + std::max(2.0, side * 0.06);
    return outer.adjusted(inset, inset, -inset, -inset);
}

QRectF QuendleDial::ArcRect() const {
    const QRectF outer = KnobRect();
    const qreal ring = std::max(3.0, outer.width() * 0.09);
    // Inset by half the ring because a pen's stroke is centred on the rectangle's edge, which
    // keeps the whole stroke inside KnobRect with a pixel to spare.
    return outer.adjusted(ring / 2 + 1, ring / 2 + 1, -ring / 2 - 1, -ring / 2 - 1);
}

QPointF QuendleDial::KnobCentre() const {
    return KnobRect().center();
}

std::optional<int> QuendleDial::AngleAt(const QPointF& point) const {
    const QPointF d = point - KnobCentre();
    // Within 3 pixels of the centre the angle jumps with the smallest move, so no angle is given
    // there.
    if (std::hypot(d.x(), d.y()) < 3.0) return std::nullopt;
    // Screen y grows downwards; the angles count counter-clockwise.
    const double degrees = qRadiansToDegrees(std::atan2(-d.y(), d.x()));
    // Rounded to whole degrees; atan2's -180 becomes 180.
    return Normalize(static_cast<int>(std::lround(degrees)));
}

void QuendleDial::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The display-only dials (disabled) are drawn like the others: they show
    // the pedal's values and must be read at a glance.

    const QRectF outer = KnobRect();
    const qreal side = outer.width();
    const qreal ring = std::max(3.0, side * 0.09);
    const QRectF arcRect = ArcRect();

    // The track: from the maximum counter-clockwise over the top to the minimum.
    QPen track(arcColor(), ring, Qt::SolidLine, Qt::FlatCap);
    p.setPen(track);
    // Qt counts arcs in sixteenths of a degree, positive counter-clockwise: from -45, a 270-degree
    // span ends at 225, the same point as -135.
    p.drawArc(arcRect, MaximumAngle * 16, ArcDegrees * 16);

    // The value: from the minimum clockwise as far as the knob is turned.
    const int travel = TravelOf(angle_);
    if (travel > 0) {
        QPen value(valueColor(), ring, Qt::SolidLine, Qt::FlatCap);
        p.setPen(value);
        // A negative span draws clockwise from the minimum, so the filled part covers exactly the
        // travel; nothing is drawn at travel 0.
        p.drawArc(arcRect, MinimumAngle * 16, -travel * 16);
    }

    // The knob.
    const QRectF knob = InnerKnobRect();
    const QColor knobFill = knobColor();
    // The light centre is shifted up and to the left of the middle, so the knob looks lit from the
    // top left.
    QRadialGradient shade(knob.center() - QPointF(knob.width() * 0.2, knob.height() * 0.25),
                          knob.width() * 0.75);
    shade.setColorAt(0, knobFill.lighter(115));
    shade.setColorAt(1, knobFill.darker(110));
    p.setPen(QPen(knobFill.darker(140), 1));
    p.setBrush(shade);
    p.drawEllipse(knob);

    // The pointer: a short mark at the knob's rim, leaving the middle to the
    // value.
    const double rad = qDegreesToRadians(static_cast<double>(angle_));
    // y is negated because screen y grows downwards, the same as in AngleAt.
    const QPointF dir(std::cos(rad), -std::sin(rad));
    const qreal r = knob.width() / 2;
    QPen pointer(pointerColor(), std::max(2.0, side * 0.05), Qt::SolidLine, Qt::RoundCap);
    p.setPen(pointer);
    // The mark runs from 62% to 90% of the inner knob's radius.
    p.drawLine(knob.center() + dir * (r * 0.62), knob.center() + dir * (r * 0.9));

    // The value (or what holds a locked dial) in the middle of the knob, made
    // smaller until it fits.
    const QString middle = isLocked() ? locked_ : valueText_;
    // The open value field sits over the knob's middle, so the text is not drawn under it.
    if (!middle.isEmpty() && !editor_) {
        QFont f = font();
        // A figure sits inside the pointer's circle; a button's name is
        // longer and may reach toward the rim (the locked pointer says less).
        f.setBold(!isLocked());
        // With an inner radius of 21, a figure gets 24.15 pixels and a button's name 33.6.
        const qreal room = r * (isLocked() ? 1.6 : 1.15);
        // A font set in pixels reports no point size, so the search then starts at 9 points.
        qreal size = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
        // Shrinks half a point at a time; text still too wide at 5.5 points is drawn at 5.5
        // anyway.
        for (; size > 5; size -= 0.5) {
            f.setPointSizeF(size);
            if (QFontMetricsF(f).horizontalAdvance(middle) <= room) break;
        }
        p.setFont(f);
        p.setPen(pointerColor());
        p.drawText(knob, Qt::AlignCenter, middle);
        // The widget font is restored for the caption and the focus frame.
        p.setFont(font());
    }

    // The caption under the knob, in the look's text colour whether or not
    // the dial can be turned.
    p.setPen(textColor());
    const QRectF caption(0, outer.bottom() + kCaptionGap, width(),
                         height() - outer.bottom() - kCaptionGap);
    p.drawText(caption, Qt::AlignHCenter | Qt::AlignTop, label_);

    if (hasFocus()) {
        // The keyboard focus framed around the caption in the text colour,
        // which every look sets apart from its window.
        const QFontMetricsF fm(font());
        // As wide as the caption plus 8 pixels, but never wider than the widget minus 2.
        const qreal w = std::min(width() - 2.0, fm.horizontalAdvance(label_) + 8.0);
        const qreal top = caption.top() - 1;
        const qreal bottom = std::min(height() - 1.0, top + fm.height() + 2);
        p.setPen(QPen(textColor(), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF((width() - w) / 2.0, top + 0.75, w, bottom - top - 0.75), 3, 3);
    }
}

bool QuendleDial::event(QEvent* event) {
    // Tooltips come from ToolTipText rather than the plain tool tip, so the lock reason and the
    // exact value appear; the event is consumed either way.
    if (event->type() == QEvent::ToolTip) {
        const QString text = ToolTipText();
        auto* help = static_cast<QHelpEvent*>(event);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void QuendleDial::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // Accepted even when the dial takes no input, so the press never reaches the parent.
    event->accept();
    if (!TakesUserInput()) {
        // A locked dial says why it does not turn.
        if (isLocked()) QToolTip::showText(event->globalPosition().toPoint(), ToolTipText(), this);
        return;
    }
    // The press only takes hold of the knob; it turns with the drag, all of
    // it one gesture.
    BeginGesture();
    dragging_ = true;
    // Null when pressed near the centre; the first move far enough out then sets it without
    // turning.
    lastPointerAngle_ = AngleAt(event->position());
    // The drag starts from the current travel, not from where the press lies, so a press never
    // jumps the knob.
    dragTravel_ = TravelOf(angle_);
}

void QuendleDial::mouseMoveEvent(QMouseEvent* event) {
    if (!dragging_ || !TakesUserInput()) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    event->accept();
    const auto a = AngleAt(event->position());
    if (!a) return;
    if (!lastPointerAngle_) {
        lastPointerAngle_ = a;
        return;
    }
    // Clockwise lowers the angle; the pointer's turn since the last move.
    const int turned = Normalize(*lastPointerAngle_ - *a);
    lastPointerAngle_ = a;
    const double scale = event->modifiers() & Qt::ShiftModifier ? 0.25 : 1.0;
    // Held at the ends: turning on past an end does nothing, turning back
    // moves at once.
    dragTravel_ = std::clamp(dragTravel_ + turned * scale, 0.0, double(ArcDegrees));
    MoveInGesture(static_cast<int>(std::lround(dragTravel_)));
}

void QuendleDial::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left release ends the drag; the release is accepted whatever the button.
    if (event->button() == Qt::LeftButton) {
        dragging_ = false;
        lastPointerAngle_.reset();
    }
    event->accept();
}

void QuendleDial::mouseDoubleClickEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton) OpenValueEditor();
}

void QuendleDial::Step(int degrees) {
    if (!TakesUserInput()) return;
    // A key or notch within KeyRunGapMs of the last one goes on its run.
    const std::int64_t now = platform::NowMs();
    // A run goes on while keys come less than KeyRunGapMs apart. Keys at 0, 900 and 1800 ms share
    // one gesture; a fourth at 2900 ms begins a new one.
    if (!keyRun_ || now - lastKeyMs_ >= KeyRunGapMs) {
        BeginGesture();
        keyRun_ = true;
    }
    lastKeyMs_ = now;
    // Home and End pass the whole arc, which the clamp turns into the ends.
    MoveInGesture(TravelOf(angle_) + degrees);
}

void QuendleDial::wheelEvent(QWheelEvent* event) {
    event->accept();
    if (!TakesUserInput()) return;
    // Some systems turn a wheel with a modifier into a sideways one.
    const QPoint delta = event->angleDelta();
    // Partial deltas from fine wheels and touchpads build up to whole 120-unit notches: three
    // events of 50 give one notch on the third, with 30 left over.
    wheelRemainder_ += delta.y() != 0 ? delta.y() : delta.x();
    // Division truncates toward zero, so negative remainders are kept the same way as positive
    // ones.
    const int notches = wheelRemainder_ / 120;
    wheelRemainder_ -= notches * 120;
    const int step = event->modifiers() & Qt::ShiftModifier ? 1 : CoarseStep;
    if (notches != 0) Step(notches * step);
}

void QuendleDial::keyPressEvent(QKeyEvent* event) {
    const bool fine = event->modifiers() & Qt::ShiftModifier;
    switch (event->key()) {
        case Qt::Key_Up:
        case Qt::Key_Right:
            Step(1);
            break;
        case Qt::Key_Down:
        case Qt::Key_Left:
            Step(-1);
            break;
        case Qt::Key_PageUp:
            Step(fine ? 1 : CoarseStep);
            break;
        case Qt::Key_PageDown:
            Step(fine ? -1 : -CoarseStep);
            break;
        case Qt::Key_Home:
            Step(-ArcDegrees);
            break;
        case Qt::Key_End:
            Step(ArcDegrees);
            break;
        case Qt::Key_F2:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            OpenValueEditor();
            break;
        default:
            // Other keys go to the base class, which leaves them unaccepted, so they can still
            // reach the parent.
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

bool QuendleDial::OpenValueEditor() {
    if (!parser_ || !TakesUserInput()) return false;
    // The field is made on first use and kept while open; opening again resets its text to the
    // shown value and clears the last hint.
    if (!editor_) {
        editor_ = new QLineEdit(this);
        editor_->setObjectName(QStringLiteral("valueEditor"));
        editor_->setAccessibleName(tr("Value of %1").arg(label_));
        editor_->setAlignment(Qt::AlignCenter);
        // The dial filters the field's events to commit, cancel or close it (see eventFilter).
        editor_->installEventFilter(this);
    }
    hint_.clear();
    editor_->setText(valueText_);
    editor_->selectAll();
    PlaceValueEditor();
    editor_->show();
    editor_->setFocus(Qt::OtherFocusReason);
    // The repaint removes the value text under the field.
    update();
    return true;
}

void QuendleDial::PlaceValueEditor() {
    if (!editor_) return;
    const QRectF knob = InnerKnobRect();
    const int h = editor_->sizeHint().height();
    // At least 48 pixels or the inner knob plus 8, never wider than the dial, centred on the
    // knob's middle.
    const int w = std::min(width(), std::max(48, static_cast<int>(knob.width()) + 8));
    editor_->setGeometry(static_cast<int>((width() - w) / 2.0),
                         static_cast<int>(knob.center().y() - h / 2.0), w, h);
}

void QuendleDial::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Keeps an open field over the knob when the dial is resized.
    PlaceValueEditor();
}

void QuendleDial::CommitTypedValue() {
    if (!editor_ || !parser_) return;
    const Parsed parsed = parser_(editor_->text().trimmed());
    if (!parsed.angle) {
        // Refused: nothing changes, the field stays open with the reason.
        hint_ = parsed.hint.isEmpty() ? tr("Not a value this knob takes") : parsed.hint;
        editor_->setToolTip(hint_);
        editor_->setAccessibleDescription(hint_);
        QToolTip::showText(editor_->mapToGlobal(QPoint(0, editor_->height())), hint_, editor_);
        editor_->selectAll();
        return;
    }
    const int angle = *parsed.angle;
    // The parser's result is an angle, not a travel, so it goes to setAngle only normalised. It
    // counts as a gesture of its own.
    CloseValueEditor();
    if (!TakesUserInput()) return;
    BeginGesture();
    SetAngleInGesture(angle);
}

void QuendleDial::CloseValueEditor() {
    if (!editor_) return;
    QLineEdit* editor = editor_;
    // Cleared first, so the deferred close queued by a FocusOut finds no field and closes nothing
    // twice.
    editor_ = nullptr;
    const bool hadFocus = editor->hasFocus();
    editor->removeEventFilter(this);
    editor->hide();
    // Deleted later, since this can run inside the field's own key event through eventFilter.
    editor->deleteLater();
    // Focus returns to the dial only when the field had it, so clicking another widget keeps its
    // focus.
    if (hadFocus) setFocus(Qt::OtherFocusReason);
    update();
}

bool QuendleDial::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Escape belongs to the field while it is open, not to the window.
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                CommitTypedValue();
                return true;
            }
            if (key->key() == Qt::Key_Escape) {
                CloseValueEditor();
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            // Clicking elsewhere drops the typed text; only Return sends it.
            QTimer::singleShot(0, this, [this] {
                if (editor_ && !editor_->hasFocus()) CloseValueEditor();
            });
        }
    }
    // Everything not consumed above goes on as usual, so the field still gets its own typing.
    return QWidget::eventFilter(watched, event);
}
