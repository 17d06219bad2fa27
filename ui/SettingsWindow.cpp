#include "ui/SettingsWindow.h"

#include "session/PedalSession.h"
#include "ui/EditActions.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include <QSignalBlocker>
#include "device/Communication.h"
#include "device/Connection.h"
#include "effects/KnobText.h"
#include "effects/PedalModel.h"
#include "library/Catalogue.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "session/PedalSession.h"
#include "ui/EditActions.h"
#include "ui/Fonts.h"
#include "ui/MainWindow.h"
#include "ui/SettingsHints.h"

using platform::Guarded;

DeferredWindow<SettingsWindow> settingsWindow;
bool AllParametersEnabled = false;

namespace {

const QString kRefusal =
    QStringLiteral("This parameter is currently assigned and cannot be controlled from here");

// The controls' 517 pixels and the preset list's strip below them.
constexpr int kWindowHeight = 517 + 104;

QFont SettingsFont() {
    return platform::InstalledFont(platform::SansFamilies(), 9);
}

}  // namespace

SettingsWindow::SettingsWindow(PedalSession& session, EditActions& edits, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint), session_(session) {
    setObjectName(QStringLiteral("settingsWindow"));
    setWindowTitle(QStringLiteral("Form1"));
    setFont(SettingsFont());
    BuildControls();
    // Undo and Redo of the player's edits, also from the right mouse button.
    addAction(edits.undo());
    addAction(edits.redo());
    setContextMenuPolicy(Qt::ActionsContextMenu);
    ConnectHandlers();
    // A fixed single border: the client area cannot be resized. The preset
    // list takes the strip below the controls.
    setFixedSize(333, kWindowHeight);
}

SettingsWindow::~SettingsWindow() {
    if (settingsWindow == this) settingsWindow = nullptr;
}

void SettingsWindow::BuildControls() {
    auto own = [this](QWidget* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        // Each control carries the font itself: a font only inherited from the
        // window is lost when the look's style sheet is replaced.
        w->setFont(SettingsFont());
        controls_.push_back(w);
        return w;
    };
    auto dial = [&](const char* name, const QString& caption, QWidget* parent, QSize size) {
        auto* d = new QuendleDial(caption, parent);
        own(d, name);
        // Wide enough for the caption under the knob.
        d->setFixedSize(std::max(size.width(), d->sizeHint().width()), size.height());
        return d;
    };
    const QSize mixDial(70, 84);
    const QSize liveDial(78, 82);
    auto label = [&](const char* name, const QString& text, QWidget* parent) {
        auto* l = new QLabel(text, parent);
        own(l, name);
        return l;
    };
    auto combo = [&](const char* name, QWidget* parent) {
        auto* c = new QComboBox(parent);
        own(c, name);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    auto frame = [&](const char* name) {
        auto* f = new QFrame(this);
        own(f, name);
        // An outline without fill.
        f->setFrameShape(QFrame::StyledPanel);
        f->setAutoFillBackground(false);
        return f;
    };
    auto radio = [&](const char* name, const QString& text) {
        auto* r = new QRadioButton(text, this);
        own(r, name);
        return r;
    };

    // The display dials and switches, two columns at the left.
    dryDial = dial("dryDial", QStringLiteral("Dry"), this, mixDial);
    octaveDownDial = dial("octaveDownDial", QStringLiteral("-1 OCT"), this, mixDial);
    subMixDial = dial("subMixDial", QStringLiteral("Sub Mix"), this, mixDial);
    twoOctavesDownDial = dial("twoOctavesDownDial", QStringLiteral("-2 OCT"), this, mixDial);
    lowPassDial = dial("lowPassDial", QStringLiteral("Low Pass"), this, mixDial);
    highPassDial = dial("highPassDial", QStringLiteral("High Pass"), this, mixDial);
    rangeDial = dial("rangeDial", QStringLiteral("Range"), this, mixDial);
    waveSwitch = new QuendleSwitch(QStringLiteral("Wave"), this);
    own(waveSwitch, "waveSwitch");
    splitSwitch = new QuendleSwitch(QStringLiteral("Split"), this);
    own(splitSwitch, "splitSwitch");

    // The live dials at the top right.
    inputLevelDial = dial("inputLevelDial", QStringLiteral("Input Level"), this, liveDial);
    waveClipDial = dial("waveClipDial", QStringLiteral("Wave Clip"), this, liveDial);

    // Tuning and tracking functions.
    trackingFrame = frame("trackingFrame");
    trackingFunctionsLabel =
        label("trackingFunctionsLabel", QStringLiteral("Tracking Functions"), trackingFrame);
    tuningList = combo("tuningList", trackingFrame);
    const std::pair<const char*, const char*> tunings[] = {
        {"itmNoTuningSelected", "No Tuning Selected"},
        {"itmStandardTuning", "Standard EADGBE"},
        {"itmDropD", "Drop D (DADGBE)"},
        {"itmDADGAD", "DADGAD"},
        {"itmHalfStepDown", "EbAbDbGbBbEb"}};
    for (const auto& [name, text] : tunings) {
        tuningList->addItem(QString::fromLatin1(text));
        tuningList->setItemData(tuningList->count() - 1, QString::fromLatin1(name), ItemNameRole);
    }
    dominantNotesCutCheck = new QCheckBox(QStringLiteral("Dominant Notes Cut"), trackingFrame);
    own(dominantNotesCutCheck, "dominantNotesCutCheck");
    highNotesCutCheck = new QCheckBox(QStringLiteral("High Notes Cut"), trackingFrame);
    own(highNotesCutCheck, "highNotesCutCheck");

    // The first harmonic and its pitch.
    harmonicFrame = frame("harmonicFrame");
    firstHarmonicDial =
        dial("firstHarmonicDial", QStringLiteral("1st Harmonic"), harmonicFrame, QSize(76, 76));
    harmonicPitchLabel =
        label("harmonicPitchLabel", QStringLiteral("1st Harmonic Pitch"), harmonicFrame);
    harmonicPitchLabel->setWordWrap(true);
    harmonicPitchList = combo("harmonicPitchList", harmonicFrame);
    harmonicPitchList->setMaxVisibleItems(12);
    for (int semitones = -12; semitones <= 12; ++semitones) {
        const QString text =
            semitones > 0 ? QStringLiteral("+%1").arg(semitones) : QString::number(semitones);
        const QString name = QStringLiteral("ListBoxItem_%1%2")
                                 .arg(semitones < 0 ? QLatin1Char('m') : QLatin1Char('p'))
                                 .arg(std::abs(semitones));
        harmonicPitchList->addItem(text);
        harmonicPitchList->setItemData(harmonicPitchList->count() - 1, name, ItemNameRole);
    }
    // Nothing is selected until the user or the read-back picks a pitch.
    harmonicPitchList->setCurrentIndex(-1);

    // Control assignments; their items come with the parameter model.
    assignControlsLabel = label("assignControlsLabel", QStringLiteral("Assign Controls"), this);
    controlIAssignmentLabel = label("controlIAssignmentLabel", QStringLiteral("Control I"), this);
    controlIIAssignmentLabel =
        label("controlIIAssignmentLabel", QStringLiteral("Control II"), this);
    controlIIIAssignmentLabel =
        label("controlIIIAssignmentLabel", QStringLiteral("Control III"), this);
    controlIVAssignmentLabel =
        label("controlIVAssignmentLabel", QStringLiteral("Control IV"), this);
    remoteAssignmentLabel =
        label("remoteAssignmentLabel", QStringLiteral("Remote Footswitch"), this);
    controlIAssignmentList = combo("controlIAssignmentList", this);
    controlIIAssignmentList = combo("controlIIAssignmentList", this);
    controlIIIAssignmentList = combo("controlIIIAssignmentList", this);
    controlIVAssignmentList = combo("controlIVAssignmentList", this);
    remoteAssignmentList = combo("remoteAssignmentList", this);

    // Footswitch behaviour: two groups of two radio buttons.
    shortPressLabel = label("shortPressLabel", QStringLiteral("Footswitch Short Press:"), this);
    shortPressBypassRadio = radio("shortPressBypassRadio", QStringLiteral("Bypass"));
    shortPressChangePresetRadio =
        radio("shortPressChangePresetRadio", QStringLiteral("Change Preset"));
    longPressLabel = label("longPressLabel", QStringLiteral("Footswitch Long Press:"), this);
    longPressBypassRadio = radio("longPressBypassRadio", QStringLiteral("Bypass"));
    longPressChangePresetRadio =
        radio("longPressChangePresetRadio", QStringLiteral("Change Preset"));
    shortPressGroup = new QButtonGroup(this);
    shortPressGroup->setObjectName(QStringLiteral("shortPressGroup"));
    shortPressGroup->addButton(shortPressBypassRadio);
    shortPressGroup->addButton(shortPressChangePresetRadio);
    longPressGroup = new QButtonGroup(this);
    longPressGroup->setObjectName(QStringLiteral("longPressGroup"));
    longPressGroup->addButton(longPressBypassRadio);
    longPressGroup->addButton(longPressChangePresetRadio);
    shortPressBypassRadio->setChecked(true);
    longPressChangePresetRadio->setChecked(true);

    // The presets: browsable whether or not a pedal is connected, so not
    // among the controls that a disconnect disables.
    presetsLabel = new QLabel(QStringLiteral("&Presets"), this);
    presetsLabel->setObjectName(QStringLiteral("presetsLabel"));
    presetsLabel->setFont(SettingsFont());
    presetList = new QListWidget(this);
    presetList->setObjectName(QStringLiteral("presetList"));
    presetList->setFont(SettingsFont());
    presetList->setFixedHeight(78);
    presetList->setSelectionMode(QAbstractItemView::SingleSelection);
    presetList->setAccessibleName(QStringLiteral("Presets"));
    presetList->setAccessibleDescription(
        QStringLiteral("The presets in the preset folder; Return or a double-click loads one"));
    presetsLabel->setBuddy(presetList);
    // Screen readers read a list by its label, and the two groups' buttons
    // by group and choice (both groups have a "Bypass").
    harmonicPitchLabel->setBuddy(harmonicPitchList);
    trackingFunctionsLabel->setBuddy(tuningList);
    controlIAssignmentLabel->setBuddy(controlIAssignmentList);
    controlIIAssignmentLabel->setBuddy(controlIIAssignmentList);
    controlIIIAssignmentLabel->setBuddy(controlIIIAssignmentList);
    controlIVAssignmentLabel->setBuddy(controlIVAssignmentList);
    remoteAssignmentLabel->setBuddy(remoteAssignmentList);
    // A drop-down would otherwise be read by the entry it shows.
    for (QLabel* l : {harmonicPitchLabel, trackingFunctionsLabel, controlIAssignmentLabel,
                      controlIIAssignmentLabel, controlIIIAssignmentLabel, controlIVAssignmentLabel,
                      remoteAssignmentLabel})
        l->buddy()->setAccessibleName(l->text());
    shortPressBypassRadio->setAccessibleName(QStringLiteral("Short press: Bypass"));
    shortPressChangePresetRadio->setAccessibleName(QStringLiteral("Short press: Change Preset"));
    longPressBypassRadio->setAccessibleName(QStringLiteral("Long press: Bypass"));
    longPressChangePresetRadio->setAccessibleName(QStringLiteral("Long press: Change Preset"));

    // A typed figure on a knob: a level 0 to 100.
    for (QuendleDial* d : {dryDial, octaveDownDial, subMixDial, twoOctavesDownDial,
                           firstHarmonicDial, inputLevelDial, waveClipDial})
        d->setParser([](const QString& text) {
            const TypedKnobValue typed = ParseKnobText(text, LevelKnob);
            return QuendleDial::Parsed{typed.angle, typed.hint};
        });

    // The display controls only show what the pedal reports.
    for (QWidget* w : std::initializer_list<QWidget*>{
             dryDial, octaveDownDial, subMixDial, twoOctavesDownDial, lowPassDial, highPassDial,
             rangeDial, firstHarmonicDial, waveSwitch, splitSwitch})
        w->setEnabled(false);

    // Arrangement.
    auto* dials = new QGridLayout;
    dials->setSpacing(2);
    dials->addWidget(dryDial, 0, 0, Qt::AlignCenter);
    dials->addWidget(octaveDownDial, 0, 1, Qt::AlignCenter);
    dials->addWidget(subMixDial, 1, 0, Qt::AlignCenter);
    dials->addWidget(twoOctavesDownDial, 1, 1, Qt::AlignCenter);
    dials->addWidget(lowPassDial, 2, 0, Qt::AlignCenter);
    dials->addWidget(highPassDial, 2, 1, Qt::AlignCenter);
    dials->addWidget(rangeDial, 3, 0, Qt::AlignCenter);
    auto* switches = new QVBoxLayout;
    switches->setSpacing(0);
    switches->addWidget(waveSwitch, 0, Qt::AlignHCenter);
    switches->addWidget(splitSwitch, 0, Qt::AlignHCenter);
    dials->addLayout(switches, 3, 1);

    auto* footswitch = new QVBoxLayout;
    footswitch->setSpacing(2);
    footswitch->addWidget(shortPressLabel);
    footswitch->addWidget(shortPressBypassRadio);
    footswitch->addWidget(shortPressChangePresetRadio);
    footswitch->addSpacing(6);
    footswitch->addWidget(longPressLabel);
    footswitch->addWidget(longPressBypassRadio);
    footswitch->addWidget(longPressChangePresetRadio);

    auto* left = new QVBoxLayout;
    left->setSpacing(6);
    left->addLayout(dials);
    left->addSpacing(8);
    left->addLayout(footswitch);
    left->addStretch(1);

    auto* live = new QHBoxLayout;
    live->setSpacing(2);
    live->addWidget(inputLevelDial, 0, Qt::AlignCenter);
    live->addWidget(waveClipDial, 0, Qt::AlignCenter);

    auto* tracking = new QVBoxLayout(trackingFrame);
    tracking->setContentsMargins(6, 4, 6, 6);
    tracking->setSpacing(3);
    tracking->addWidget(trackingFunctionsLabel);
    tracking->addWidget(tuningList);
    tracking->addWidget(dominantNotesCutCheck);
    tracking->addWidget(highNotesCutCheck);

    auto* pitch = new QVBoxLayout;
    pitch->setSpacing(3);
    pitch->addStretch(1);
    pitch->addWidget(harmonicPitchLabel);
    pitch->addWidget(harmonicPitchList);
    pitch->addStretch(1);
    auto* harmonic = new QHBoxLayout(harmonicFrame);
    harmonic->setContentsMargins(5, 4, 6, 4);
    harmonic->setSpacing(4);
    harmonic->addWidget(firstHarmonicDial);
    harmonic->addLayout(pitch, 1);

    auto* assign = new QVBoxLayout;
    assign->setSpacing(1);
    assign->addWidget(assignControlsLabel);
    const std::pair<QLabel*, QComboBox*> rows[] = {
        {controlIAssignmentLabel, controlIAssignmentList},
        {controlIIAssignmentLabel, controlIIAssignmentList},
        {controlIIIAssignmentLabel, controlIIIAssignmentList},
        {controlIVAssignmentLabel, controlIVAssignmentList},
        {remoteAssignmentLabel, remoteAssignmentList}};
    for (const auto& [caption, list] : rows) {
        assign->addSpacing(2);
        assign->addWidget(caption);
        assign->addWidget(list);
    }

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->addLayout(live);
    right->addWidget(trackingFrame);
    right->addWidget(harmonicFrame);
    right->addSpacing(2);
    right->addLayout(assign);
    right->addStretch(1);

    auto* outer = new QHBoxLayout;
    outer->setSpacing(8);
    outer->addLayout(left, 0);
    outer->addLayout(right, 1);

    auto* presets = new QVBoxLayout;
    presets->setSpacing(1);
    presets->addWidget(presetsLabel);
    presets->addWidget(presetList, 1);

    auto* whole = new QVBoxLayout(this);
    whole->setContentsMargins(6, 6, 6, 6);
    whole->setSpacing(6);
    whole->addLayout(outer, 1);
    whole->addLayout(presets, 0);
}

void SettingsWindow::ConnectHandlers() {
    connect(inputLevelDial, &QuendleDial::angleChanged, this,
            Guarded([this] { onInputLevelChanged(); }));
    connect(waveClipDial, &QuendleDial::angleChanged, this,
            Guarded([this] { onWaveClipChanged(); }));
    connect(dryDial, &QuendleDial::angleChanged, this, Guarded([this] { onDryChanged(); }));
    connect(subMixDial, &QuendleDial::angleChanged, this, Guarded([this] { onSubMixChanged(); }));
    connect(octaveDownDial, &QuendleDial::angleChanged, this,
            Guarded([this] { onOctaveDownChanged(); }));
    connect(twoOctavesDownDial, &QuendleDial::angleChanged, this,
            Guarded([this] { onTwoOctavesDownChanged(); }));
    connect(harmonicPitchList, &QComboBox::currentIndexChanged, this,
            Guarded([this] { onHarmonicPitchChanged(); }));

    connect(controlIAssignmentList, &QComboBox::currentIndexChanged, this,
            Guarded([this] { onControlIAssignmentChanged(); }));
    connect(controlIIAssignmentList, &QComboBox::currentIndexChanged, this,
            Guarded([this] { onControlIIAssignmentChanged(); }));
    connect(controlIIIAssignmentList, &QComboBox::currentIndexChanged, this,
            Guarded([this] { onControlIIIAssignmentChanged(); }));
    connect(controlIVAssignmentList, &QComboBox::currentIndexChanged, this,
            Guarded([this] { onControlIVAssignmentChanged(); }));
    connect(remoteAssignmentList, &QComboBox::currentIndexChanged, this,
            Guarded([this] { onRemoteAssignmentChanged(); }));
    connect(tuningList, &QComboBox::currentIndexChanged, this,
            Guarded([this] { onTuningChanged(); }));
    connect(dominantNotesCutCheck, &QCheckBox::toggled, this,
            Guarded([this] { onDominantNotesCutChanged(); }));
    connect(highNotesCutCheck, &QCheckBox::toggled, this,
            Guarded([this] { onHighNotesCutChanged(); }));
    for (QButtonGroup* group : {shortPressGroup, longPressGroup})
        // Only the button that came on: the other one's going off is half a change.
        connect(group, &QButtonGroup::buttonToggled, this, [this](QAbstractButton*, bool on) {
            if (on) platform::Guard([this] { FootswitchChoiceChanged(); });
        });

    // The window shows the model whatever changed it: a read-back, an edit
    // here, or one made before the window was first shown.
    connect(&session_.model(), &PedalModel::valueChanged, this, [this] { ShowModel(); });
    connect(&session_.model(), &PedalModel::settingsChanged, this, [this] { ShowModel(); });

    connect(presetList, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        platform::Guard([this, item] { PresetActivated(item); });
    });
}

void SettingsWindow::ShowKnobText() {
    if (!ParameterModelBuilt()) return;
    const std::pair<QuendleDial*, std::pair<int, KnobScale>> knobs[] = {
        {dryDial, {SlotDry, LevelKnob}},
        {octaveDownDial, {SlotMinus1Oct, LevelKnob}},
        {subMixDial, {SlotSubMix, LevelKnob}},
        {twoOctavesDownDial, {SlotMinus2Oct, LevelKnob}},
        {lowPassDial, {SlotLowPass, LowPassKnob}},
        {highPassDial, {SlotHighPass, HighPassKnob}},
        {rangeDial, {SlotRange, RangeKnob}},
        {firstHarmonicDial, {Slot1stHarmonic, LevelKnob}},
        {inputLevelDial, {SlotInputLevel, LevelKnob}},
        {waveClipDial, {SlotWaveClip, LevelKnob}}};
    const PedalModel& model = session_.model();
    for (const auto& [dial, what] : knobs)
        dial->setValueText(KnobValueText(model.Value(what.first), what.second),
                           KnobExactText(model.Value(what.first), what.second));

    // An assigned parameter's knob names the button that holds it.
    auto holder = [this](const assignable_parameter& p) {
        if (!p.is_assigned) return QString();
        if (controlIAssignmentList->currentText() == p.parameter_name)
            return QStringLiteral("CTRL I");
        if (controlIIAssignmentList->currentText() == p.parameter_name)
            return QStringLiteral("CTRL II");
        return QStringLiteral("CTRL");
    };
    inputLevelDial->setLockedText(holder(*paramInputLevel));
    waveClipDial->setLockedText(holder(*paramWaveClip));
}

void SettingsWindow::setUp() {
    // Start-up builds the model in this window's place in the creation order
    // (the window itself waits until it is first used); a window made without
    // it builds its own.
    if (!ParameterModelBuilt()) BuildParameterModel();

    // The window may be built after a Request has filled the model: filling
    // its lists is not a choice of the user's, and what they show next comes
    // from the model.
    for (int control = 0; control < AssignableControlCount; ++control) {
        QComboBox* list = AssignmentList(control);
        const QSignalBlocker quiet(list);
        for (AssignmentListItem* item : AssignmentListItems(control))
            list->addItem(item->text, QVariant::fromValue(item));
    }

    session_.history().Clear();
    RefreshPresetList();
    inputLevelDial->setToolTip(HintInputLevel);
    dominantNotesCutCheck->setToolTip(HintDominantNotesCut);
    highNotesCutCheck->setToolTip(HintHighNotesCut);
    ShowModel();
}

QComboBox* SettingsWindow::AssignmentList(int control) const {
    switch (control) {
        case CtrlI:
            return controlIAssignmentList;
        case CtrlII:
            return controlIIAssignmentList;
        case CtrlIII:
            return controlIIIAssignmentList;
        case CtrlIV:
            return controlIVAssignmentList;
        case RemoteFootswitch:
            return remoteAssignmentList;
    }
    return nullptr;
}

AssignmentListItem* SettingsWindow::SelectedAssignmentItem(const QComboBox* list) {
    if (!list || list->currentIndex() < 0) return nullptr;
    return list->currentData(AssignmentItemRole).value<AssignmentListItem*>();
}

void SettingsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    ShowModel();
    // The preset folder may have been made since the window was created.
    RefreshPresetList();
    // Every show reads the selected algorithm's addresses; a show that
    // ShowForSelectedAlgorithm makes has done so already (so that a bad image
    // stops the click instead of showing a half-read window), and a window
    // coming back from the task bar is not a new show.
    if (!event->spontaneous() && !selectedAlgorithmLoaded_)
        platform::Guard([this] { loadSelectedAlgorithm(); });
}

void SettingsWindow::loadSelectedAlgorithm() {
    const QString name = ResourceNameFor(SelectedAlgorithmName);
    ConsolePrint(QStringLiteral("resource name: ") + name);
    LoadResourceLines(name);
    const QString image = ResourceLines.value(0);
    ConsolePrint(image);
    ReadParameterAddresses(image, SelectedAlgorithmName);
}

void SettingsWindow::ShowForSelectedAlgorithm() {
    if (isVisible()) close();
    // Beside the main window: our frame's left edge where the main window's
    // frame ends, tops aligned. Both sides use frame geometry, which is also
    // what move() places, so title bars and borders do not shift the window.
    const QRect main = mainWindow->frameGeometry();
    move(main.x() + main.width(), main.y());
    loadSelectedAlgorithm();
    selectedAlgorithmLoaded_ = true;
    show();
    selectedAlgorithmLoaded_ = false;
    setWindowTitle(SelectedAlgorithmName);
}

void SettingsWindow::SetSettingsEnabled(bool enabled) {
    for (QWidget* w : controls_) w->setEnabled(enabled);
    for (QWidget* w : controls_) {
        auto* list = qobject_cast<QComboBox*>(w);
        if (!list) continue;
        auto* model = qobject_cast<QStandardItemModel*>(list->model());
        if (!model) continue;
        for (int row = 0; row < model->rowCount(); ++row) model->item(row)->setEnabled(enabled);
        for (int i = 0; i < list->count(); ++i)
            if (auto* item = list->itemData(i, AssignmentItemRole).value<AssignmentListItem*>())
                item->enabled = enabled;
    }
    for (QWidget* w : std::initializer_list<QWidget*>{
             dryDial, octaveDownDial, subMixDial, twoOctavesDownDial, lowPassDial, highPassDial,
             rangeDial, firstHarmonicDial, waveSwitch, splitSwitch})
        w->setEnabled(false);
}

void SettingsWindow::ShowModel() {
    if (!ParameterModelBuilt()) return;
    const PedalModel& model = session_.model();
    // What the window shows follows the model; nothing shown here is a move
    // of the user's, so no handler runs and nothing goes to the pedal.
    const std::pair<QuendleDial*, int> dials[] = {{dryDial, SlotDry},
                                                  {subMixDial, SlotSubMix},
                                                  {octaveDownDial, SlotMinus1Oct},
                                                  {twoOctavesDownDial, SlotMinus2Oct},
                                                  {lowPassDial, SlotLowPass},
                                                  {highPassDial, SlotHighPass},
                                                  {firstHarmonicDial, Slot1stHarmonic},
                                                  {rangeDial, SlotRange},
                                                  {inputLevelDial, SlotInputLevel},
                                                  {waveClipDial, SlotWaveClip}};
    for (const auto& [dial, slot] : dials) {
        const std::uint32_t value = model.Value(slot);
        // An angle that gives the value already stays (two angles meet at
        // the top of the arc).
        if (PedalModel::DialScale(slot) == 0x800000 &&
            SnapDialAngle(dial->angle()) == dial->angle() &&
            DialAngleToValue(dial->angle()) == value)
            continue;
        const QSignalBlocker quiet(dial);
        dial->setAngle(PedalModel::DialAngleFor(slot, value));
    }
    // A value that is neither state leaves a switch as it is.
    for (const auto& [toggle, slot] :
         {std::pair{waveSwitch, int{SlotWave}}, std::pair{splitSwitch, int{SlotSplit}}}) {
        const int key = PedalModel::DisplayKey(slot, model.Value(slot));
        const QSignalBlocker quiet(toggle);
        if (key >= 0) toggle->setOn(key == 1);
    }
    {
        // Only an exact pitch of the list is shown.
        const int pitch = PedalModel::DisplayKey(SlotHarmonicPitch, model.Value(SlotHarmonicPitch));
        const QSignalBlocker quiet(harmonicPitchList);
        if (pitch >= 0) harmonicPitchList->setCurrentIndex(pitch);
    }
    for (const auto& [box, slot] : {std::pair{dominantNotesCutCheck, int{SlotDominantNoteCut}},
                                    std::pair{highNotesCutCheck, int{SlotHighNotesCut}}}) {
        const QSignalBlocker quiet(box);
        box->setChecked(model.Value(slot) == 1);
    }
    for (int control = 0; control < AssignableControlCount; ++control) {
        QComboBox* list = AssignmentList(control);
        const QSignalBlocker quiet(list);
        // The pedal's unknown code is one more entry after the list's own.
        const int unknownEntry = PedalModel::UnknownAssignmentEntry(control);
        const auto unknown = model.UnknownAssignmentCode(control);
        const QString unknownText =
            unknown ? PedalModel::UnknownAssignmentText(*unknown) : QString();
        while (list->count() > unknownEntry && (!unknown || list->count() > unknownEntry + 1 ||
                                                list->itemText(unknownEntry) != unknownText))
            list->removeItem(list->count() - 1);
        if (unknown && list->count() == unknownEntry) list->addItem(unknownText);
        list->setCurrentIndex(model.AssignmentEntry(control));
    }
    {
        const QSignalBlocker quiet(tuningList);
        tuningList->setCurrentIndex(model.Tuning());
    }
    const std::uint8_t code = model.FootswitchCode();
    for (QRadioButton* r : {shortPressBypassRadio, shortPressChangePresetRadio,
                            longPressBypassRadio, longPressChangePresetRadio}) {
        const QSignalBlocker quiet(r);
        // The long press counts the other way round: 0 is "Change Preset".
        const bool on = r == shortPressBypassRadio         ? code / 2 == 0
                        : r == shortPressChangePresetRadio ? code / 2 == 1
                        : r == longPressBypassRadio        ? code % 2 == 1
                                                           : code % 2 == 0;
        r->setChecked(on);
    }
    ShowKnobText();
}

void SettingsWindow::FootswitchChoiceChanged() {
    const int shortCode = shortPressChangePresetRadio->isChecked() ? 1 : 0;
    const int longCode = longPressBypassRadio->isChecked() ? 1 : 0;
    const EditHistory::Choices before = session_.history().CurrentChoices();
    session_.model().SetFootswitchCode(static_cast<std::uint8_t>(shortCode * 2 + longCode));
    session_.history().Chosen(QStringLiteral("Footswitch"), before);
}

void SettingsWindow::DialMoved(QuendleDial* dial, int slot) {
    // A dial left in the dead quarter goes to the nearer end of its arc.
    const int snapped = SnapDialAngle(dial->angle());
    if (snapped != dial->angle()) {
        const QSignalBlocker quiet(dial);
        dial->setAngle(snapped);
    }
    // The moves of one drag, one run of keys, make one step.
    session_.history().Edit(slot, DialAngleToValue(snapped), dial->gesture());
}

bool SettingsWindow::RefusedWhileAssigned(int slot) {
    if (!ParameterAt(slot).assignable() || !ParameterAt(slot).assignable()->is_assigned)
        return false;
    platform::ShowMessage(kRefusal);
    // The control goes back to what the pedal's button left there.
    ShowModel();
    return true;
}

void SettingsWindow::onInputLevelChanged() {
    if (!paramInputLevel || RefusedWhileAssigned(SlotInputLevel)) return;
    DialMoved(inputLevelDial, SlotInputLevel);
}

void SettingsWindow::onWaveClipChanged() {
    if (!paramWaveClip || RefusedWhileAssigned(SlotWaveClip)) return;
    DialMoved(waveClipDial, SlotWaveClip);
}

void SettingsWindow::onDryChanged() {
    if (paramDry) DialMoved(dryDial, SlotDry);
}

void SettingsWindow::onSubMixChanged() {
    if (paramSubMix) DialMoved(subMixDial, SlotSubMix);
}

void SettingsWindow::onOctaveDownChanged() {
    if (paramMinus1Oct) DialMoved(octaveDownDial, SlotMinus1Oct);
}

void SettingsWindow::onTwoOctavesDownChanged() {
    if (paramMinus2Oct) DialMoved(twoOctavesDownDial, SlotMinus2Oct);
}

void SettingsWindow::onHarmonicPitchChanged() {
    if (!paramHarmonicPitch || RefusedWhileAssigned(SlotHarmonicPitch)) return;
    const int index = harmonicPitchList->currentIndex();
    // Nothing selected: there is no pitch to send.
    if (index < 0 || index >= static_cast<int>(PitchTable.size())) return;
    session_.history().Edit(SlotHarmonicPitch, PitchTable[static_cast<std::size_t>(index)]);
}
