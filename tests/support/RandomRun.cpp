/*
 * Implements the seeded random-run helpers. RandomRun draws every choice from one mt19937 seeded
 * in Start, keeps the last 15 steps and the latest step's console, and Fail turns them into a
 * gtest failure that names the seed. ClickDuringWait runs an action from a single-shot timer, but
 * only if the main window's link is busy when it fires. ChooseSetting draws both the widget and
 * its value before checking whether the widget can be reached, so the random sequence stays the
 * same whatever state the window is in.
 */
#include "tests/support/RandomRun.h"

#include <gtest/gtest.h>
#include <QComboBox>
#include <QRadioButton>
#include <QTest>
#include <QWidget>
#include <sstream>

#include "device/PedalLink.h"
#include "session/PedalSession.h"
#include "ui/MainWindow.h"
#include "ui/ControlAssignments.h"
#include "ui/SettingsWindow.h"

void RandomRun::Start(unsigned seed) {
    seed_ = seed;
    rng_.seed(seed);
    failed_ = false;
    recent_.clear();
    console_.clear();
}

int RandomRun::Pick(int n) {
    return std::uniform_int_distribution<int>(0, n - 1)(rng_);
}

bool RandomRun::Chance(int percent) {
    // Pick(100) yields 0 to 99, so Chance(30) passes on the 30 values 0 to 29.
    return Pick(100) < percent;
}

void RandomRun::Took(int number, const std::string& what, const QStringList& boxes,
                     QStringList console) {
    std::string line = std::to_string(number) + ": " + what;
    // Each message box text is cut to 70 characters, so a long box cannot swamp the report line.
    for (const QString& box : boxes) line += " <" + box.left(70).toStdString() + ">";
    recent_.push_back(std::move(line));
    if (recent_.size() > 15) recent_.pop_front();
    // This replaces rather than appends, so Fail only ever shows the last step's console.
    console_ = std::move(console);
}

void RandomRun::Fail(int number, const std::string& what) {
    std::ostringstream os;
    os << "seed " << seed_ << ", step " << number << ": " << what
       << "\nrecent steps (oldest first):";
    for (const std::string& s : recent_) os << "\n  " << s;
    os << "\nthe debug console during the last step:";
    // Only the last 60 lines are shown; with 10 lines, max gives mid(0), which is the whole list.
    for (const QString& line : console_.mid(std::max<qsizetype>(0, console_.size() - 60)))
        // An upload logs its whole image on one line: the start says enough.
        os << "\n  " << line.left(160).toStdString() << (line.size() > 160 ? "..." : "");
    // ADD_FAILURE does not stop the test, so callers check Failed() to end the run.
    ADD_FAILURE() << os.str();
    failed_ = true;
}

ClickDuringWait::ClickDuringWait() {
    timer_.setSingleShot(true);
}

void ClickDuringWait::Arm(int ms, std::function<void()> action, std::string what) {
    what_ = std::move(what);
    // Dropping the previous connection means only the newest action can fire.
    timer_.disconnect();
    QObject::connect(&timer_, &QTimer::timeout, &timer_, [this, action = std::move(action)] {
        if (!mainWindow->session().link().IsBusy()) return;
        ran_ = true;
        action();
    });
    timer_.start(ms);
}

bool Usable(QWidget* w) {
    return w->isEnabled() && w->isVisible();
}

void ClickOption(QAbstractButton* option) {
    QTest::mouseClick(option, Qt::LeftButton, Qt::NoModifier, QPoint(6, option->height() / 2));
}

std::string ChooseSetting(SettingsWindow& w, RandomRun& run) {
    switch (run.Pick(3)) {
        case 0: {
            const int control = run.Pick(AssignableControlCount);
            QComboBox* list = w.AssignmentList(control);
            const int entry = run.Pick(list->count());
            // The entry is drawn even when the list is unusable, so later picks do not shift with
            // the window's state.
            if (Usable(list)) list->setCurrentIndex(entry);
            return "assign list " + std::to_string(control) + " = " + std::to_string(entry);
        }
        case 1: {
            const int tuning = run.Pick(w.tuningList->count());
            if (Usable(w.tuningList)) w.tuningList->setCurrentIndex(tuning);
            return "tuning list = " + std::to_string(tuning);
        }
        default: {
            QRadioButton* const radios[] = {w.shortPressBypassRadio, w.shortPressChangePresetRadio,
                                            w.longPressBypassRadio, w.longPressChangePresetRadio};
            QRadioButton* r = radios[run.Pick(4)];
            if (Usable(r)) ClickOption(r);
            return "footswitch " + r->objectName().toStdString();
        }
    }
}
