/*
 * Implements the platform dialog interface with Qt widgets. Each message box and file dialog is
 * modal, run with exec() and parented to whichever window is active at that moment. Open and save
 * share one helper that differs only in accept mode, file mode and overwrite confirmation; it
 * gives nothing when the dialog is cancelled or no file is selected. InstallDesktopPlatform
 * registers these dialogs together with a URL opener backed by the desktop services.
 */
#include "ui/QtDialogs.h"

#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>

#include "platform/Network.h"

namespace platform {
namespace {

QWidget* Parent() {
    // Null when no window of the application is active; the boxes and dialogs are then shown
    // without a parent.
    return QApplication::activeWindow();
}

std::optional<QString> RunFileDialog(const FileDialogOptions& options, bool save) {
    QFileDialog dialog(Parent(), options.title, options.initialFolder,
                       QtFilterFrom(options.filter));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Open accepts only a file that already exists; save accepts any name, new or existing.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // The dialog appends this suffix only when the chosen name has none.
    if (!options.defaultExtension.isEmpty()) dialog.setDefaultSuffix(options.defaultExtension);
    if (!options.proposedName.isEmpty()) dialog.selectFile(options.proposedName);
    // Choosing an existing file in a save dialog is the choice to replace it;
    // the editor asks nothing more.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, save);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().first();
}

}  // namespace

void QtDialogs::ShowMessage(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationDisplayName(), text,
                    QMessageBox::Ok, Parent());
    box.exec();
}

Answer QtDialogs::ShowQuestion(const QString& question) {
    QMessageBox box(QMessageBox::Question, QApplication::applicationDisplayName(), question,
                    QMessageBox::Yes | QMessageBox::No, Parent());
    box.exec();
    // The button clicked, not exec()'s result: a box ended by the program
    // (quitting, closing it) gives a result that names no button.
    QAbstractButton* clicked = box.clickedButton();
    // A box closed without any button being clicked reads as Closed, never as No.
    if (clicked == nullptr) return Answer::Closed;
    switch (box.standardButton(clicked)) {
        case QMessageBox::Yes:
            return Answer::Yes;
        case QMessageBox::No:
            return Answer::No;
        case QMessageBox::Cancel:
            return Answer::Cancel;
        default:
            return Answer::Closed;
    }
}

std::optional<QString> QtDialogs::OpenFileName(const FileDialogOptions& options) {
    return RunFileDialog(options, false);
}

std::optional<QString> QtDialogs::SaveFileName(const FileDialogOptions& options) {
    return RunFileDialog(options, true);
}

void InstallDesktopPlatform() {
    InstallDialogs(std::make_unique<QtDialogs>());
    SetUrlOpener([](const QUrl& url) { QDesktopServices::openUrl(url); });
}

}  // namespace platform
