/*
 * Opens the Help menu's windows: the manual, built once as a direct child of the parent and found
 * again by its object name on later calls, and the About box, whose text fills in the build's
 * version, licence and the running Qt version.
 */
#include "ui/HelpWindows.h"

#include <QMessageBox>
#include <QString>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/Errors.h"
#include "platform/Resources.h"

#ifndef QUENDLE_LICENSE
// A build that defines no licence still gets a readable About line.
#define QUENDLE_LICENSE "not stated in this build"
#endif

QWidget* ShowManual(QWidget* parent) {
    const QString name = QStringLiteral("manualWindow");
    // Only direct children are searched; with no parent nothing is found, so each such call builds
    // a new window.
    auto* window = parent ? parent->findChild<QWidget*>(name, Qt::FindDirectChildrenOnly) : nullptr;
    if (!window) {
        const auto page = platform::FindResource(QStringLiteral("MANUAL.HTML"));
        // Thrown before any widget exists, so a missing manual leaves no empty window behind.
        if (!page) throw platform::EditorError(QStringLiteral("This editor carries no manual"));
        window = new QWidget(parent, Qt::Window);
        window->setObjectName(name);
        window->setWindowTitle(QStringLiteral("Quendle Editor Manual"));
        auto* browser = new QTextBrowser(window);
        browser->setObjectName(QStringLiteral("manualBrowser"));
        browser->setAccessibleName(QStringLiteral("Manual"));
        browser->setOpenExternalLinks(true);
        browser->document()->setDocumentMargin(10);
        browser->setHtml(QString::fromUtf8(*page));
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(browser);
        window->resize(520, 600);
    }
    // Runs for a found window too, bringing a hidden or buried manual forward.
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

QString AboutText() {
    return QStringLiteral(
               "<h3>Quendle Editor %1</h3>"
               "<p>Reads and adjusts the settings of the Quendle MK3 octave pedal, keeps presets "
               "and backups, and upgrades its firmware.</p>"
               "<p>Licence: %2.</p>"
               "<p>Built with Qt %3, used under the GNU Lesser General Public License "
               "version 3.</p>")
        .arg(QStringLiteral(QUENDLE_VERSION), QStringLiteral(QUENDLE_LICENSE),
             QString::fromLatin1(qVersion()));
}

void ShowAbout(QWidget* parent) {
    QMessageBox::about(parent, QStringLiteral("About Quendle Editor"), AboutText());
}
