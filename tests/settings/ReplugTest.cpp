// A pedal unplugged and another one (or the same one, switched off and on)
// plugged in: what the editor holds of the first is no picture of the second
// until a Request has read it. Through the real windows against the virtual
// pedal: what acts on the picture waits for that Request, the read-back writes
// only where the algorithm the pedal runs keeps its values, a restore leaves
// the pedal's own controls to the player, and the status and message boxes
// tell how an operation ended, once.

#include <QDir>
#include <QFile>
#include <QTimer>
#include <set>

#include "library/PedalBackup.h"
#include "library/PresetFile.h"
#include "platform/Resources.h"
#include "tests/settings/StoredSettingsSupport.h"
#include "session/PedalSession.h"

namespace {

template <class Case>
auto operator<<(std::ostream& os, const Case& c) -> decltype(c.name, os) {
    return os << c.name;
}

const sim::Bytes kRequest{0x02, 0x00};

// The parameter writes (01 ...) among what the host sent, by address.
std::vector<std::uint16_t> WriteAddresses(const std::vector<sim::Bytes>& sent) {
    std::vector<std::uint16_t> addresses;
    for (const sim::Bytes& m : sent)
        if (m.size() == 7 && m[0] == 0x01)
            addresses.push_back(static_cast<std::uint16_t>(m[1] << 8 | m[2]));
    return addresses;
}

class Replug : public StoredSettingsFixture {
public:
    // For the cases' steps.
    void ChooseFile(const QString& path) { dialogs->fileNames.push_back(path); }
    QString Documents(const QString& path) const { return documents.filePath(path); }
    sim::VirtualPedalDriver& Driver() { return *driver; }

protected:
    void SetUp() override {
        StoredSettingsFixture::SetUp();
        PedalLink::TimeoutCapMs() = 300;
    }

    QString ProductDir() const { return documents.filePath("VORKEL/Quendle MK3"); }
    QString PresetDir() const { return ProductDir() + "/Preset"; }

    // Settings that differ in every slot from those of another base.
    static void GiveSettings(sim::VirtualPedal& pedal, std::uint32_t base) {
        for (std::size_t slot = 0; slot < 15; ++slot)
            if (slot != SlotRange)
                pedal.SetSlotValue(slot, base + static_cast<std::uint32_t>(slot) * 0x2000);
        pedal.SetSlotValue(SlotHarmonicPitch, PitchTable[base >> 20 & 7]);
        pedal.SetSlotValue(SlotDominantNoteCut, base >> 20 & 1);
        pedal.SetSlotValue(SlotHighNotesCut, 0);
    }

    // Pedal A (algorithm 0008) read, an edit made on it, its backup and a
    // preset saved; then it is unplugged, and pedal B (algorithm b, other
    // settings) is plugged in and connected through the menu. No Request yet.
    void ReadAThenConnectB(std::uint16_t b) {
        GiveSettings(AddPedal(), 0x00300000);
        StartEditor();
        ConnectThroughMenu();
        ClickAlgorithm(0);
        ClickRequest();
        settingsWindow->inputLevelDial->setAngle(40);
        ASSERT_TRUE(UndoAction()->isEnabled());
        dialogs->fileNames.push_back(ProductDir() + "/A.json");
        mainWindow->backUpPedalAction->trigger();
        ASSERT_TRUE(QFile::exists(ProductDir() + "/A.json"));
        PresetValues preset{};
        for (std::size_t k = 0; k < preset.size(); ++k)
            preset[k] = 0x00200000 + static_cast<std::uint32_t>(k) * 0x4000;
        ASSERT_TRUE(QDir().mkpath(PresetDir()));
        QFile file(PresetDir() + "/P.txt");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(PresetFileBytes(PresetText(preset)));
        file.close();

        driver->Unplug(0);
        // The player who sees nothing happen uses Disconnect.
        if (mainWindow->disconnectAction->isEnabled()) mainWindow->disconnectAction->trigger();
        Pedal().SetAlgorithmVersion(b);
        GiveSettings(Pedal(), 0x00500000);
        driver->PlugIn(0);
        ConnectThroughMenu();
        Pedal().ClearMessages();
        dialogs->messages.clear();
        dialogs->questions.clear();
        pedalB_ = PedalValues();
    }

    std::vector<std::uint32_t> pedalB_;
};

// ---------------------------------------------------------------------------
// What acts on the picture waits for the Request of this connection.

struct WaitCase {
    const char* name;
    std::uint16_t pedalB;
    std::function<void(Replug&)> use;
    // What reaches pedal B, and what the one box says (none when empty).
    std::vector<sim::Bytes> sent;
    const char* says;
};

class WaitsForTheRequest : public Replug, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(WaitsForTheRequest, AfterAnotherPedalIsPluggedIn) {
    const WaitCase& c = GetParam();
    ReadAThenConnectB(c.pedalB);
    const auto modelBefore = ModelValues();

    c.use(*this);

    EXPECT_EQ(Pedal().Messages(), c.sent);
    EXPECT_EQ(PedalValues(), pedalB_);
    if (*c.says) {
        ASSERT_EQ(dialogs->messages.size(), 1) << dialogs->messages.join("|").toStdString();
        EXPECT_TRUE(dialogs->messages[0].contains(QString::fromUtf8(c.says)))
            << dialogs->messages[0].toStdString();
    } else {
        EXPECT_TRUE(dialogs->messages.isEmpty()) << dialogs->messages.join("|").toStdString();
    }
    EXPECT_TRUE(dialogs->questions.isEmpty());
    // Nothing but a whole Request changes the picture.
    if (c.sent.empty()) {
        EXPECT_EQ(ModelValues(), modelBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Operations, WaitsForTheRequest,
    ::testing::Values(
        // A's algorithm and values are not B's backup.
        WaitCase{"BackUpPedal",
                 0x0102,
                 [](Replug& t) {
                     EXPECT_FALSE(mainWindow->backUpPedalAction->isEnabled());
                     t.ChooseFile(t.Documents("B.json"));
                     mainWindow->onBackUpPedalTriggered();
                     EXPECT_FALSE(QFile::exists(t.Documents("B.json")));
                 },
                 {},
                 "Request first"},
        WaitCase{"LoadPreset",
                 0x0008,
                 [](Replug& t) {
                     t.ChooseFile(t.Documents("VORKEL/Quendle MK3/Preset/P.txt"));
                     mainWindow->loadPresetAction->trigger();
                 },
                 {},
                 "Request first"},
        // The step was made on A: taken back, it would send A's value to B.
        WaitCase{"Undo",
                 0x0008,
                 [](Replug& t) {
                     EXPECT_FALSE(t.UndoAction()->isEnabled());
                     t.Session().history().Undo();
                 },
                 {},
                 ""},
        // The restore reads B first, and B runs another algorithm than A's backup.
        WaitCase{"RestoreAsBackup",
                 0x0102,
                 [](Replug& t) {
                     t.ChooseFile(t.Documents("VORKEL/Quendle MK3/A.json"));
                     mainWindow->restorePedalAction->trigger();
                 },
                 {kRequest},
                 "was made with algorithm version 0008; the pedal runs 0102"}),
    [](const auto& info) { return std::string(info.param.name); });

// Right after Connect nothing has been read: a preset has nothing to be
// judged against, and is not said to be loaded.
TEST_F(Replug, APresetRightAfterConnectIsRefusedWithItsReason) {
    AddPedal();
    StartEditor();
    ConnectThroughMenu();
    PresetValues preset{};
    preset.fill(0x00200000);
    ASSERT_TRUE(QDir().mkpath(PresetDir()));
    QFile file(PresetDir() + "/P.txt");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(PresetFileBytes(PresetText(preset)));
    file.close();
    Pedal().ClearMessages();

    dialogs->fileNames.push_back(PresetDir() + "/P.txt");
    mainWindow->loadPresetAction->trigger();

    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages[0].startsWith("Read the pedal's settings with Request first"));
    EXPECT_TRUE(Pedal().Messages().empty());

    // Read, it loads.
    ClickRequest();
    ClickAlgorithm(0);
    dialogs->messages.clear();
    dialogs->fileNames.push_back(PresetDir() + "/P.txt");
    mainWindow->loadPresetAction->trigger();
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages[0].startsWith("File loaded successfully"));
}

// ---------------------------------------------------------------------------
// The read-back writes only at the addresses of the algorithm the pedal runs.

struct AddressCase {
    const char* name;
    // The algorithm the pedal reports, and the catalogue row the player clicked.
    std::uint16_t pedalRuns;
    int clicked;
    // The read-back's writes go to the reported algorithm's addresses; none
    // when the editor does not carry it.
    bool writes;
};

class ReadBackAddresses : public Replug, public ::testing::WithParamInterface<AddressCase> {};

TEST_P(ReadBackAddresses, AreThoseOfTheAlgorithmThePedalRuns) {
    const AddressCase& c = GetParam();
    // A second algorithm whose table puts every parameter elsewhere.
    QStringList words;
    for (int k = 0; k < 17; ++k) words << QStringLiteral("%1").arg(0x0700 + k, 4, 16, QChar('0'));
    platform::RegisterResource(QStringLiteral("OCTAVE"),
                               "Quendle MK3 0008\r\nQuendle MK3 0009\r\n");
    platform::RegisterResource(QStringLiteral("QUENDLE_MK3_0009"),
                               AlgorithmImageLine(words).toLatin1());
    sim::VirtualPedal& pedal = AddPedal();
    pedal.SetAlgorithmVersion(c.pedalRuns);
    GiveSettings(pedal, 0x00500000);
    StartEditor();
    ConnectThroughMenu();
    ClickAlgorithm(c.clicked);
    pedal.ClearMessages();

    ClickRequest();

    ASSERT_FALSE(pedal.Messages().empty());
    EXPECT_EQ(pedal.Messages().front(), kRequest);
    const auto written = WriteAddresses(pedal.Messages());
    std::set<std::uint16_t> pedals;
    for (std::size_t slot = 0; slot < 15; ++slot)
        if (pedal.SlotAddress(slot)) pedals.insert(*pedal.SlotAddress(slot));
    if (c.writes) {
        EXPECT_FALSE(written.empty());
        for (std::uint16_t a : written) EXPECT_TRUE(pedals.count(a)) << std::hex << a;
        EXPECT_EQ(pedal.Unrecognised().size(), 0u);
        EXPECT_TRUE(dialogs->messages.isEmpty()) << dialogs->messages.join("|").toStdString();
    } else {
        EXPECT_EQ(pedal.Messages(), std::vector<sim::Bytes>{kRequest});
        ASSERT_EQ(dialogs->messages.size(), 1);
        EXPECT_TRUE(dialogs->messages[0].startsWith(
            "The pedal runs algorithm 0102, which this editor does not carry"));
        // What it holds is shown, and nothing that sends a setting is on.
        EXPECT_EQ(ModelValues(), PedalValues());
        EXPECT_FALSE(settingsWindow->inputLevelDial->isEnabled());
        EXPECT_FALSE(mainWindow->assignButton->isEnabled());
        EXPECT_FALSE(mainWindow->saveParametersButton->isEnabled());
        EXPECT_TRUE(mainWindow->uploadButton->isEnabled());
    }
}

INSTANTIATE_TEST_SUITE_P(Algorithms, ReadBackAddresses,
                         ::testing::Values(AddressCase{"Selected", 0x0008, 0, true},
                                           AddressCase{"AnotherSelected", 0x0008, 1, true},
                                           AddressCase{"NotCarried", 0x0102, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// After a re-plug the read-back's writes are those of pedal B's algorithm.
TEST_F(Replug, TheRequestOfAPedalWhoseAlgorithmIsNotCarriedWritesNothing) {
    ReadAThenConnectB(0x0102);
    ClickRequest();
    EXPECT_EQ(Pedal().Messages(), std::vector<sim::Bytes>{kRequest});
    EXPECT_EQ(PedalValues(), pedalB_);
    EXPECT_EQ(ModelValues(), pedalB_);
    ASSERT_EQ(dialogs->messages.size(), 1);
    EXPECT_TRUE(dialogs->messages[0].contains("runs algorithm 0102"));
}

// ---------------------------------------------------------------------------
// A restore sends what the editor sets and leaves the front panel to the
// player.

TEST_F(Replug, ARestoreListsTheFrontPanelsPositionsInsteadOfWritingThem) {
    sim::VirtualPedal& pedal = AddPedal();
    GiveSettings(pedal, 0x00300000);
    StartEditor();
    ConnectThroughMenu();
    ClickAlgorithm(0);
    ClickRequest();
    dialogs->fileNames.push_back(ProductDir() + "/A.json");
    mainWindow->backUpPedalAction->trigger();
    const auto backup = PedalValues();

    // The player turns the pedal's own knobs, and the editor's Input Level.
    GiveSettings(pedal, 0x00500000);
    pedal.SetSlotValue(SlotInputLevel, backup[SlotInputLevel] + 0x4000);
    ClickRequest();
    std::set<std::uint16_t> frontPanel;
    for (int s = 0; s < StandardParameterCount; ++s)
        if (ParameterHasAddress(s)) frontPanel.insert(ParameterAt(s).address());
    pedal.ClearMessages();
    dialogs->messages.clear();
    dialogs->questions.clear();

    dialogs->fileNames.push_back(ProductDir() + "/A.json");
    mainWindow->restorePedalAction->trigger();

    for (std::uint16_t a : WriteAddresses(pedal.Messages()))
        EXPECT_FALSE(frontPanel.count(a)) << "front-panel address " << std::hex << a;
    ASSERT_EQ(dialogs->questions.size(), 1);
    EXPECT_TRUE(dialogs->questions[0].contains("Input Level"));
    EXPECT_TRUE(dialogs->questions[0].contains("set by hand"));
    for (int s = SlotInputLevel; s < ParameterSlotCount; ++s)
        EXPECT_EQ(pedal.SlotValue(static_cast<std::size_t>(s)), backup[s]) << s;
    // Done as far as the editor can; the rest is for the player's hands.
    EXPECT_EQ(mainWindow->statusLabel->text(), "Pedal restored");
    ASSERT_EQ(dialogs->messages.size(), 1);
    const QString done = dialogs->messages[0];
    EXPECT_TRUE(done.startsWith("The pedal now holds the settings of \"A.json\"."))
        << done.toStdString();
    EXPECT_TRUE(done.contains("Dry: ")) << done.toStdString();
    EXPECT_TRUE(done.contains("Wave: ")) << done.toStdString();
    EXPECT_FALSE(done.contains("Input Level")) << done.toStdString();
}

// ---------------------------------------------------------------------------
// Status lines and boxes say how the operation ended, once.

struct EndCase {
    const char* name;
    // Arranges the fault; the restore (or the Request) then runs.
    std::function<void(Replug&)> fault;
    bool restore;
    QString status;
    // The boxes shown, each checked by its start.
    QStringList boxes;
};

class OperationEnds : public Replug, public ::testing::WithParamInterface<EndCase> {};

TEST_P(OperationEnds, WithAStatusAndOneBoxThatSayWhy) {
    const EndCase& c = GetParam();
    sim::VirtualPedal& pedal = AddPedal();
    GiveSettings(pedal, 0x00300000);
    StartEditor();
    ConnectThroughMenu();
    ClickAlgorithm(0);
    ClickRequest();
    dialogs->fileNames.push_back(ProductDir() + "/A.json");
    mainWindow->backUpPedalAction->trigger();
    settingsWindow->inputLevelDial->setAngle(20);
    dialogs->messages.clear();
    mainWindow->statusLabel->setText(QStringLiteral("Status: "));

    c.fault(*this);
    if (c.restore) {
        dialogs->fileNames.push_back(ProductDir() + "/A.json");
        mainWindow->restorePedalAction->trigger();
    } else {
        ClickRequest();
    }

    EXPECT_EQ(mainWindow->statusLabel->text(), c.status);
    ASSERT_EQ(dialogs->messages.size(), c.boxes.size())
        << dialogs->messages.join("|").toStdString();
    for (int i = 0; i < c.boxes.size(); ++i)
        EXPECT_TRUE(dialogs->messages[i].startsWith(c.boxes[i]))
            << dialogs->messages[i].toStdString();
}

// Runs fn once the event loop turns while the next exchange waits.
void During(int ms, std::function<void()> fn) {
    QTimer::singleShot(ms, mainWindow, [fn = std::move(fn)] { fn(); });
}

INSTANTIATE_TEST_SUITE_P(
    Faults, OperationEnds,
    ::testing::Values(
        // The restore's read-back gets no answer.
        EndCase{"RestoreNotReadBack",
                [](Replug& t) { t.Driver().Pedal().SwallowNextReply(); },
                true,
                "Backup sent to the pedal; it could not be read back to check it",
                {"The backup was sent, but the pedal's settings could not be read back to check "
                 "it. The pedal did not answer."}},
        // Unplugged while the restore reads back: the one box that says why.
        EndCase{"UnpluggedDuringRestoresReadBack",
                [](Replug& t) {
                    t.Driver().Pedal().SwallowNextReply();
                    QObject::connect(&t.Session().link(), &PedalLink::busyChanged, mainWindow,
                                     [&t](bool busy) {
                                         if (busy && t.Session().link().BusyWith() == "Request")
                                             During(20, [&t] { t.Driver().Unplug(0); });
                                     });
                },
                true,
                "Backup sent to the pedal; it could not be read back to check it",
                {"The pedal was disconnected ("}},
        // Save Parameters pressed while the Request waits, which then fails:
        // the refusal's status does not outlive the wait.
        EndCase{"SaveRefusedDuringAFailedRequest",
                [](Replug& t) {
                    t.Driver().Pedal().SwallowNextReply();
                    During(20, [] { mainWindow->saveParametersButton->click(); });
                },
                false,
                "Status: ",
                {"The pedal did not answer"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
