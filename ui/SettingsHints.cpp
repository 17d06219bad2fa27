/*
 * Builds the settings window's hint texts during static initialization, joining lines with CR LF.
 * Both tracking-function hints end with the same two shared lines.
 */
#include "ui/SettingsHints.h"

namespace {
// Defined before everything here that uses it, so it is initialized before them.
const QString kCrLf = QStringLiteral("\r\n");
// Both tracking functions end their hint the same way.
const QString kTrackingHintEnd =
    kCrLf +
    QStringLiteral(
        "Make sure to choose the right tuning for your instrument before applying this "
        "parameter.") +
    kCrLf +
    QStringLiteral(
        "Like any other parameter, this parameter can either be stored permanently on "
        "pedal or assigned to a CTRL button.");
}  // namespace

// Two lines: what the level acts on, then when to adjust it and its default.
const QString HintInputLevel =
    QStringLiteral("Set level of input signal to the octave down effect. It does not affect dry.") +
    kCrLf +
    QStringLiteral(
        "Adjust if you hear too much distortion on the sub. By default it is set to mid position.");

const QString HintDominantNotesCut =
    QStringLiteral(
        "Improves tracking on lowest chord (E-open chord in standard tuning) when RANGE "
        "is set high.") +
    kTrackingHintEnd;

const QString HintHighNotesCut =
    QStringLiteral(
        "Removes tracking and noise on higher strings (e.g. open G string and first "
        "frets in standard tuning)") +
    kTrackingHintEnd;
