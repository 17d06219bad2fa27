/*
 * Holds the process-wide dialog implementation and a recorder that answers from scripted queues.
 * dialogs() returns whichever implementation was installed last. RecordingDialogs logs each
 * request, then takes the front of its queue or falls back to a default.
 */
#include "platform/Dialogs.h"

namespace platform {
namespace {
std::unique_ptr<Dialogs>& Installed() {
    // Built on first use. Until InstallDialogs runs, a recorder answers every dialog.
    static std::unique_ptr<Dialogs> instance = std::make_unique<RecordingDialogs>();
    return instance;
}
}  // namespace

Dialogs& dialogs() {
    return *Installed();
}

void InstallDialogs(std::unique_ptr<Dialogs> implementation) {
    // The previous implementation is destroyed, so references obtained from it earlier must no
    // longer be used.
    Installed() = std::move(implementation);
}

RecordingDialogs& InstallRecordingDialogs() {
    auto recorder = std::make_unique<RecordingDialogs>();
    // The reference is taken before the move empties recorder; the object itself stays where it
    // is.
    RecordingDialogs& ref = *recorder;
    InstallDialogs(std::move(recorder));
    return ref;
}

void RecordingDialogs::ShowMessage(const QString& text) {
    messages << text;
    if (onMessage) onMessage(text);
}

Answer RecordingDialogs::ShowQuestion(const QString& question) {
    questions << question;
    // An empty script answers Yes, so Ask lets the caller go ahead.
    if (answers.empty()) return Answer::Yes;
    Answer next = answers.front();
    answers.pop_front();
    return next;
}

std::optional<QString> RecordingDialogs::OpenFileName(const FileDialogOptions& options) {
    // The request is logged even when no name is queued and the call returns nothing.
    fileRequests.push_back({false, options});
    if (fileNames.empty()) return std::nullopt;
    auto next = fileNames.front();
    fileNames.pop_front();
    return next;
}

std::optional<QString> RecordingDialogs::SaveFileName(const FileDialogOptions& options) {
    fileRequests.push_back({true, options});
    if (fileNames.empty()) return std::nullopt;
    auto next = fileNames.front();
    fileNames.pop_front();
    return next;
}

QString QtFilterFrom(const QString& filter) {
    // "A (*.a)|*.a|B (*.b)|*.b" -> "A (*.a);;B (*.b)"
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList described;
    // Only the even-indexed parts, the descriptions, are kept; the patterns after them are
    // dropped.
    for (int i = 0; i < parts.size(); i += 2) described << parts[i];
    return described.join(QStringLiteral(";;"));
}

}  // namespace platform
