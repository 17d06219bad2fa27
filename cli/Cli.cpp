/*
 * Runs one quendle-cli command against a pedal reached through a PedalSession. Run reads the
 * leading options and the command, then installs terminal dialogs, a silent console, a driver (a
 * virtual pedal or the serial-port backend), the link settings and the parameter model before it
 * dispatches. Each command checks its arguments first and only then calls Connect, which opens the
 * single bridge found and reads the pedal. Shown, Raw and Typed convert between raw values and the
 * editor's units, while FlagQuestions answers the session's confirmations from --yes.
 */
#include "cli/Cli.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <memory>
#include <optional>

#include "device/Communication.h"
#include "device/Connection.h"
#include "device/DriverCalls.h"
#include "device/SerialPortDriver.h"
#include "effects/KnobText.h"
#include "effects/ParameterModel.h"
#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "session/PedalSession.h"
#include "session/SettingsMessages.h"
#include "sim/VirtualPedalDriver.h"

namespace {

// Printed for --help and after every usage problem; the statuses listed here are the ones the
// command methods return.
const char kUsage[] =
    "usage: quendle-cli [--port PATH | --simulated-pedal] [--yes] COMMAND [ARGUMENTS]\n"
    "\n"
    "commands:\n"
    "  ports                 lists the pedal bridges: path, name, serial number\n"
    "  info [--json]         reads the pedal: versions, footswitch, assignments, tuning and\n"
    "                        every parameter, in the editor's units and as the raw value\n"
    "  get NAME              one parameter, by the name the editor shows\n"
    "  set NAME VALUE        sets one parameter live, in the editor's units\n"
    "  assign CONTROL ENTRY  Assign: CONTROL is I, II, III, IV or remote; ENTRY is a name of\n"
    "                        that control's list (\"Input Level\", \"Not Assigned\", ...);\n"
    "                        asks: needs --yes\n"
    "  footswitch SHORT LONG Set Footswitch Mode: what a short and a long press do,\n"
    "                        each bypass or preset (Change Preset)\n"
    "  tuning NUMBER         Set Tuning (0 to 4; asks: needs --yes)\n"
    "  store                 Save Parameters (asks: needs --yes)\n"
    "\n"
    "options:\n"
    "  --port PATH           the pedal's serial port (default: the only bridge found)\n"
    "  --simulated-pedal     a virtual pedal in this process\n"
    "  --yes                 answers Yes to the questions the editor would ask\n"
    "  --help, --version\n"
    "\n"
    "exit status: 0 done, 1 the operation failed, 2 usage, 3 no pedal or the port could not be "
    "opened\n";

// Messages the link and the driver wrappers would show in a box go to
// standard error; nobody is there to answer a question, so it is a No.
class TerminalDialogs : public platform::Dialogs {
public:
    // Replaces the editor's message boxes for this process, so that messages raised by the link or
    // the driver wrappers reach the terminal user.
    explicit TerminalDialogs(QTextStream& err) : err_(err) {}
    void ShowMessage(const QString& text) override { err_ << text << Qt::endl; }
    std::optional<QString> OpenFileName(const platform::FileDialogOptions&) override {
        return std::nullopt;
    }
    std::optional<QString> SaveFileName(const platform::FileDialogOptions&) override {
        return std::nullopt;
    }

protected:
    // Every question put through these dialogs is declined, even with --yes; --yes only reaches
    // the session's own confirmations, through FlagQuestions.
    platform::Answer ShowQuestion(const QString&) override { return platform::Answer::No; }

private:
    QTextStream& err_;
};

// Answers the session's confirmations for Store, Assign and Tuning, and also for the confirmations
// behind the reads in Connect.
class FlagQuestions : public Questions {
public:
    FlagQuestions(bool yes, QTextStream& err) : yes_(yes), err_(err) {}
    // The answer is the --yes flag alone. When it is No, the question is echoed with the hint so
    // the user sees what was refused.
    bool Confirm(const QString& question) override {
        if (!yes_) err_ << question << " Refused: give --yes to answer Yes." << Qt::endl;
        return yes_;
    }

private:
    bool yes_;
    QTextStream& err_;
};

// How a parameter reads for a player, and how a typed figure becomes its value.
struct Units {
    // Kind picks how a value is shown and parsed. The scale is used only by the Level and Step
    // kinds; Semitones and Switch carry LevelKnob without using it.
    enum Kind { Level, Step, Semitones, Switch } kind;
    KnobScale scale;
};

// Any slot not listed here falls to Level on LevelKnob.
Units UnitsOf(int slot) {
    switch (slot) {
        case SlotLowPass:
            return {Units::Step, LowPassKnob};
        case SlotHighPass:
            return {Units::Step, HighPassKnob};
        case SlotRange:
            return {Units::Step, RangeKnob};
        case SlotHarmonicPitch:
            return {Units::Semitones, LevelKnob};
        case SlotWave:
        case SlotSplit:
        case SlotDominantNoteCut:
        case SlotHighNotesCut:
            return {Units::Switch, LevelKnob};
        default:
            return {Units::Level, LevelKnob};
    }
}

QString Shown(int slot, std::uint32_t value) {
    const Units units = UnitsOf(slot);
    switch (units.kind) {
        case Units::Semitones: {
            // Linear search of PitchTable; index i stands for i - 12 semitones. For example, index
            // 5 reads "-7 semitones", index 12 reads "+0 semitones" and index 15 reads "+3
            // semitones". A value that is not in the table reads "unknown pitch".
            for (std::size_t i = 0; i < PitchTable.size(); ++i)
                if (PitchTable[i] == value)
                    return QStringLiteral("%1%2 semitones")
                        .arg(i >= 12 ? QStringLiteral("+") : QString())
                        .arg(static_cast<int>(i) - 12);
            return QStringLiteral("unknown pitch");
        }
        case Units::Switch:
            // Any value other than zero reads as on.
            return value != 0 ? QStringLiteral("on") : QStringLiteral("off");
        default:
            return KnobValueText(value, units.scale);
    }
}

// Pads to eight hex digits and upper-cases them, then puts the prefix back in lower case: 0x1a2b
// gives "0x00001A2B".
QString Raw(std::uint32_t value) {
    return QStringLiteral("0x%1")
        .arg(value, 8, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("0X"), QStringLiteral("0x"));
}

// The match ignores case, and the first slot whose name matches wins.
std::optional<int> SlotNamed(const QString& name) {
    for (int slot = 0; slot < ParameterSlotCount; ++slot)
        if (ParameterAt(slot).name().compare(name, Qt::CaseInsensitive) == 0) return slot;
    return std::nullopt;
}

// The value a typed figure stands for; nothing when it is not one.
std::optional<std::uint32_t> Typed(int slot, const QString& text) {
    const Units units = UnitsOf(slot);
    bool ok = false;
    switch (units.kind) {
        case Units::Semitones: {
            // This is the inverse of Shown: every '+' is dropped and the number must lie from -12
            // to 12. "+3" gives PitchTable[15].
            const int semitones = QString(text).remove(QLatin1Char('+')).toInt(&ok);
            if (!ok || semitones < -12 || semitones > 12) return std::nullopt;
            return PitchTable[static_cast<std::size_t>(semitones + 12)];
        }
        case Units::Switch:
            // Only these exact lower-case words and the digits are accepted; "On" is rejected.
            if (text == QLatin1String("on") || text == QLatin1String("1")) return 1;
            if (text == QLatin1String("off") || text == QLatin1String("0")) return 0;
            return std::nullopt;
        default: {
            // The knob text must parse to an angle. A Level converts that angle to its value,
            // while a Step uses the typed integer itself and needs the angle only to accept the
            // text.
            const TypedKnobValue typed = ParseKnobText(text, units.scale);
            if (!typed.angle) return std::nullopt;
            return units.kind == Units::Level ? DialAngleToValue(*typed.angle)
                                              : static_cast<std::uint32_t>(text.toInt());
        }
    }
}

// When the model holds an assignment code it does not know and the entry is that control's
// placeholder for unknown codes, the code's own text is shown. Otherwise the list item's text is
// shown, or an empty string when there is no item.
QString EntryText(const PedalModel& model, int control) {
    const int entry = model.AssignmentEntry(control);
    if (const auto code = model.UnknownAssignmentCode(control);
        code && entry == PedalModel::UnknownAssignmentEntry(control))
        return PedalModel::UnknownAssignmentText(*code);
    const AssignmentListItem* item = AssignmentEntryItem(control, entry);
    return item ? item->text : QString();
}

// "short press: Bypass, long press: Change Preset"; the long press counts the
// other way round (0 is Change Preset).
QString FootswitchText(std::uint8_t code) {
    // Bit 1 of the code is the short press: set means Change Preset. Bit 0 is the long press,
    // inverted: clear means Change Preset.
    const auto press = [](bool preset) {
        return preset ? QStringLiteral("Change Preset") : QStringLiteral("Bypass");
    };
    // Code 0 is short Bypass, long Change Preset; code 3 is short Change Preset, long Bypass. Any
    // code of 4 or more shows the short press as Bypass.
    return QStringLiteral("short press: %1, long press: %2")
        .arg(press(code / 2 == 1), press(code % 2 == 0));
}

// bypass or preset: whether the press changes the preset.
std::optional<bool> PressIsPreset(const QString& text) {
    // Case is ignored, and any other word gives nothing, which Footswitch reports as a usage
    // error.
    if (text.compare(QLatin1String("preset"), Qt::CaseInsensitive) == 0) return true;
    if (text.compare(QLatin1String("bypass"), Qt::CaseInsensitive) == 0) return false;
    return std::nullopt;
}

class Cli {
public:
    Cli(QTextStream& out, QTextStream& err) : out_(out), err_(err) {}

    // Returns one of the kCli statuses. --help and --version return before any driver is
    // installed.
    int Run(QStringList arguments) {
        QString port;
        bool simulated = false;
        // The loop stops at the first word without "--". A --port with nothing after it falls
        // through to the unknown-option error.
        while (!arguments.isEmpty() && arguments.front().startsWith(QLatin1String("--"))) {
            const QString option = arguments.takeFirst();
            if (option == QLatin1String("--help")) {
                out_ << kUsage;
                return kCliDone;
            } else if (option == QLatin1String("--version")) {
                out_ << "quendle-cli " << QUENDLE_VERSION << Qt::endl;
                return kCliDone;
            } else if (option == QLatin1String("--port") && !arguments.isEmpty()) {
                port = arguments.takeFirst();
            } else if (option == QLatin1String("--simulated-pedal")) {
                simulated = true;
            } else if (option == QLatin1String("--yes")) {
                yes_ = true;
            } else {
                return Usage(QStringLiteral("unknown option %1").arg(option));
            }
        }
        if (arguments.isEmpty()) return Usage(QStringLiteral("no command given"));
        const QString command = arguments.takeFirst();
        // Options may also follow the command.
        bool json = false;
        QStringList rest;
        for (const QString& a : arguments) {
            if (a == QLatin1String("--json"))
                json = true;
            else if (a == QLatin1String("--yes"))
                yes_ = true;
            else
                rest << a;
        }

        // These must all be in place before dispatch, because Ports and Connect query the
        // installed driver and the commands read the parameter model.
        platform::InstallDialogs(std::make_unique<TerminalDialogs>(err_));
        platform::SetConsoleSink([](const QString&, platform::Scroll) {});
        // The virtual pedal has exactly one device, so Connect's one-bridge rule always finds it.
        if (simulated) {
            auto driver = std::make_unique<sim::VirtualPedalDriver>();
            driver->AddDevice("QMK3SIM1", "Quendle MK3 (virtual)");
            ftd::InstallDriver(std::move(driver));
        } else {
            ftd::InstallDriver(std::make_unique<SerialPortDriver>(
                port.isEmpty() ? QStringList{} : QStringList{port}));
        }
        SetLinkSettings();
        BuildParameterModel();

        // A wrong argument count gives Usage with an empty problem, so only the usage text is
        // printed.
        if (command == QLatin1String("ports")) return rest.isEmpty() ? Ports() : Usage({});
        if (command == QLatin1String("info")) return rest.isEmpty() ? Info(json) : Usage({});
        if (command == QLatin1String("get")) return rest.size() == 1 ? Get(rest[0]) : Usage({});
        if (command == QLatin1String("set"))
            return rest.size() == 2 ? Set(rest[0], rest[1]) : Usage({});
        if (command == QLatin1String("store")) return rest.isEmpty() ? Store() : Usage({});
        if (command == QLatin1String("assign"))
            return rest.size() == 2 ? Assign(rest[0], rest[1]) : Usage({});
        if (command == QLatin1String("footswitch"))
            return rest.size() == 2 ? Footswitch(rest[0], rest[1]) : Usage({});
        if (command == QLatin1String("tuning"))
            return rest.size() == 1 ? Tuning(rest[0]) : Usage({});
        return Usage(QStringLiteral("unknown command %1").arg(command));
    }

private:
    // An empty problem prints only the usage text.
    int Usage(const QString& problem) {
        if (!problem.isEmpty()) err_ << "quendle-cli: " << problem << Qt::endl;
        err_ << kUsage;
        return kCliUsage;
    }

    // GetFTDeviceCount fills DeviceCount. Both the serial number and the description are written
    // into the shared DeviceListText buffer, so the serial is copied into a QString before the
    // description call overwrites it.
    int Ports() {
        if (GetFTDeviceCount() != ftd::FT_OK) return kCliNoPedal;
        for (std::uint32_t i = 0; i < DeviceCount; ++i) {
            GetFTDeviceSerialNo(i);
            const QString serial = QString::fromLocal8Bit(DeviceListText);
            GetFTDeviceDescription(i);
            out_ << serial << '\t' << QString::fromLocal8Bit(DeviceListText) << Qt::endl;
        }
        return kCliDone;
    }

    // Opens the pedal and reads it, as Connect and Request do.
    int Connect() {
        // A serial is taken only when exactly one device is listed. With none or several, serial
        // stays empty, and the message depends on whether more than one was counted.
        QString serial;
        if (GetFTDeviceCount() == ftd::FT_OK && DeviceCount == 1 &&
            GetFTDeviceSerialNo(0) == ftd::FT_OK)
            serial = QString::fromLocal8Bit(DeviceListText);
        if (serial.isEmpty()) {
            err_ << (DeviceCount > 1 ? "More than one bridge is plugged in: name the pedal's "
                                       "with --port."
                                     : "No pedal found.")
                 << Qt::endl;
            return kCliNoPedal;
        }
        // The link is opened by the serial read above. The session is marked connected before
        // Request, which reads the pedal into the model.
        if (session_.link().Open(serial) != ftd::FT_OK) return kCliNoPedal;
        session_.SetConnected(true);
        QStringList notices;
        const ExchangeResult result = session_.Request(notices);
        // Notices are printed even when the read fails.
        for (const QString& notice : notices) err_ << notice << Qt::endl;
        if (!result.whole()) {
            if (!result.problem.isEmpty()) err_ << result.problem << Qt::endl;
            return kCliFailed;
        }
        return kCliDone;
    }

    // The JSON and the text output carry the same fields. The text form ends lines with '\n', so
    // it flushes once at the end.
    int Info(bool json) {
        if (const int status = Connect(); status != kCliDone) return status;
        const PedalModel& model = session_.model();
        if (json) {
            QJsonObject doc;
            doc[QStringLiteral("firmwareVersion")] = FirmwareVersion;
            doc[QStringLiteral("algorithmVersion")] = AlgorithmVersion;
            doc[QStringLiteral("effect")] = EffectNumber;
            doc[QStringLiteral("footswitch")] = FootswitchText(model.FootswitchCode());
            doc[QStringLiteral("tuning")] = model.Tuning();
            QJsonObject assignments;
            for (int c = 0; c < AssignableControlCount; ++c)
                assignments[ControlName(c)] = EntryText(model, c);
            doc[QStringLiteral("assignments")] = assignments;
            QJsonObject parameters;
            for (int s = 0; s < ParameterSlotCount; ++s)
                parameters[ParameterAt(s).name()] =
                    QJsonObject{{QStringLiteral("shown"), Shown(s, model.Value(s))},
                                {QStringLiteral("raw"), Raw(model.Value(s))}};
            doc[QStringLiteral("parameters")] = parameters;
            out_ << QJsonDocument(doc).toJson(QJsonDocument::Indented);
            return kCliDone;
        }
        out_ << "Firmware version: " << FirmwareVersion << '\n'
             << "Algorithm version: " << AlgorithmVersion << '\n'
             << "Effect: " << EffectNumber << '\n'
             << "Footswitch behaviour: " << FootswitchText(model.FootswitchCode()) << '\n'
             << "Tuning: " << model.Tuning() << '\n';
        for (int c = 0; c < AssignableControlCount; ++c)
            out_ << ControlName(c) << ": " << EntryText(model, c) << '\n';
        for (int s = 0; s < ParameterSlotCount; ++s)
            out_ << ParameterAt(s).name() << ": " << Shown(s, model.Value(s)) << " ("
                 << Raw(model.Value(s)) << ")\n";
        out_.flush();
        return kCliDone;
    }

    // The name is checked before the pedal is opened, so a wrong name never touches the device.
    int Get(const QString& name) {
        const auto slot = SlotNamed(name);
        if (!slot) return Usage(QStringLiteral("there is no parameter \"%1\"").arg(name));
        if (const int status = Connect(); status != kCliDone) return status;
        const std::uint32_t value = session_.model().Value(*slot);
        out_ << Shown(*slot, value) << " (" << Raw(value) << ")" << Qt::endl;
        return kCliDone;
    }

    // The name and the value are both checked before connecting. After connecting, three refusals
    // follow in order: the parameter is set on the pedal only, the parameter is on a control
    // button, or the pedal takes no settings now.
    int Set(const QString& name, const QString& text) {
        const auto slot = SlotNamed(name);
        if (!slot) return Usage(QStringLiteral("there is no parameter \"%1\"").arg(name));
        const auto value = Typed(*slot, text);
        if (!value)
            return Usage(
                QStringLiteral("\"%1\" is not a value of %2").arg(text, ParameterAt(*slot).name()));
        if (const int status = Connect(); status != kCliDone) return status;
        const ParameterRef parameter = ParameterAt(*slot);
        // Slots without an address, and slots that come before SlotInputLevel, are not written by
        // this command.
        if (!ParameterHasAddress(*slot) || *slot < SlotInputLevel) {
            err_ << parameter.name() << " is set on the pedal itself; the editor only shows it."
                 << Qt::endl;
            return kCliFailed;
        }
        if (parameter.assignable() && parameter.assignable()->is_assigned) {
            err_ << parameter.name() << " is on one of the pedal's control buttons." << Qt::endl;
            return kCliFailed;
        }
        if (!session_.TakesSettings()) {
            err_ << "The pedal takes no settings now." << Qt::endl;
            return kCliFailed;
        }
        if (!session_.model().SetValue(*slot, *value, true)) return kCliFailed;
        // The confirmation shows the typed value, not one read back from the pedal.
        out_ << parameter.name() << ": " << Shown(*slot, *value) << Qt::endl;
        return kCliDone;
    }

    int Store() {
        if (const int status = Connect(); status != kCliDone) return status;
        FlagQuestions questions(yes_, err_);
        const PedalSession::Outcome outcome = session_.StoreSettings(questions);
        if (!outcome.refusal.isEmpty()) err_ << outcome.refusal << Qt::endl;
        return outcome.done ? kCliDone : kCliFailed;
    }

    // The control is matched, ignoring case, against the short names or ControlName. The short
    // list is indexed by c, so it needs at least AssignableControlCount entries. When several
    // controls or entries match, the last one wins.
    int Assign(const QString& controlName, const QString& entryName) {
        const QStringList controls = {QStringLiteral("I"), QStringLiteral("II"),
                                      QStringLiteral("III"), QStringLiteral("IV"),
                                      QStringLiteral("remote")};
        int control = -1;
        for (int c = 0; c < AssignableControlCount; ++c)
            if (controlName.compare(controls[c], Qt::CaseInsensitive) == 0 ||
                controlName.compare(ControlName(c), Qt::CaseInsensitive) == 0)
                control = c;
        if (control < 0)
            return Usage(QStringLiteral("there is no control \"%1\"").arg(controlName));
        const auto& items = AssignmentListItems(control);
        int entry = -1;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i]->text.compare(entryName, Qt::CaseInsensitive) == 0)
                entry = static_cast<int>(i);
        if (entry < 0)
            return Usage(
                QStringLiteral("%1 takes none called \"%2\"").arg(ControlName(control), entryName));
        if (const int status = Connect(); status != kCliDone) return status;
        PedalModel& model = session_.model();
        const QString& text = items[static_cast<std::size_t>(entry)]->text;
        // The tracking functions work from the tuning; without one they must
        // not go on a button.
        if ((text == ParameterAt(SlotDominantNoteCut).name() ||
             text == ParameterAt(SlotHighNotesCut).name()) &&
            model.Tuning() == NoTuning) {
            err_ << NoTuningForTrackingText() << Qt::endl;
            return kCliFailed;
        }
        // The model is changed first, because SendAssignments sends what the model holds; a
        // refused confirmation leaves the model changed for the rest of this run.
        model.SetAssignmentEntry(control, entry);
        FlagQuestions questions(yes_, err_);
        const PedalSession::Outcome outcome = session_.SendAssignments(questions);
        if (!outcome.refusal.isEmpty()) err_ << outcome.refusal << Qt::endl;
        if (!outcome.done) return kCliFailed;
        out_ << ControlName(control) << ": " << EntryText(model, control) << Qt::endl;
        return kCliDone;
    }

    int Footswitch(const QString& shortPress, const QString& longPress) {
        const auto shortPreset = PressIsPreset(shortPress);
        const auto longPreset = PressIsPreset(longPress);
        if (!shortPreset || !longPreset)
            return Usage(QStringLiteral("a press is bypass or preset"));
        if (const int status = Connect(); status != kCliDone) return status;
        // This is the inverse of FootswitchText: short press preset adds 2, long press bypass adds
        // 1. So "preset bypass" gives 3 and "bypass preset" gives 0.
        session_.model().SetFootswitchCode(
            static_cast<std::uint8_t>((*shortPreset ? 2 : 0) + (*longPreset ? 0 : 1)));
        if (!session_.SendFootswitchBehaviour().done) return kCliFailed;
        out_ << "Footswitch behaviour: " << FootswitchText(session_.model().FootswitchCode())
             << Qt::endl;
        return kCliDone;
    }

    // The range 0 to 4 is checked before connecting; the value is then put into the model and sent
    // with confirmation.
    int Tuning(const QString& text) {
        bool ok = false;
        const int tuning = text.toInt(&ok);
        if (!ok || tuning < 0 || tuning > 4) return Usage(QStringLiteral("a tuning is 0 to 4"));
        if (const int status = Connect(); status != kCliDone) return status;
        session_.model().SetTuning(static_cast<std::uint8_t>(tuning));
        FlagQuestions questions(yes_, err_);
        return session_.SendTuning(questions).done ? kCliDone : kCliFailed;
    }

    QTextStream& out_;
    QTextStream& err_;
    bool yes_ = false;
    // One session per Cli, and each run opens it at most once through Connect.
    PedalSession session_;
};

}  // namespace

// A new Cli for each call, so --yes and the session never carry over from one call to the next.
int RunCli(const QStringList& arguments, QTextStream& out, QTextStream& err) {
    Cli cli(out, err);
    return cli.Run(arguments);
}
