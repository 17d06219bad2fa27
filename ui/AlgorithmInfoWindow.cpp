#include "ui/AlgorithmInfoWindow.h"

#include <QDir>
#include <QFileInfo>

#include "library/Catalogue.h"
#include "platform/Errors.h"
#include "platform/Files.h"
#include "platform/Resources.h"
#include "ui/MainWindow.h"

DeferredWindow<AlgorithmInfoWindow> algorithmInfoWindow;

AlgorithmInfoWindow::AlgorithmInfoWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("algorithmInfoWindow"));
    setWindowTitle(QStringLiteral("Form1"));
    infoBrowser = new QTextBrowser(this);
    infoBrowser->setObjectName(QStringLiteral("infoBrowser"));
    infoBrowser->setAccessibleName(QStringLiteral("Algorithm information"));
    infoBrowser->setGeometry(8, 8, 319, 464);
    // Some room between the page's text and the frame.
    infoBrowser->document()->setDocumentMargin(8);
    // The client area has a fixed size; the page scrolls inside it.
    setFixedSize(335, 480);
}

AlgorithmInfoWindow::~AlgorithmInfoWindow() {
    if (algorithmInfoWindow == this) algorithmInfoWindow = nullptr;
}

void AlgorithmInfoWindow::setUp() {}

QUrl AlgorithmInfoWindow::WriteInformationPage(const QString& algorithmName) {
    const QString resource =
        QStringLiteral("FXINFO_") + ResourceNameFor(algorithmName) + QStringLiteral(".HTML");
    const auto page = platform::FindResource(resource);
    if (!page)
        throw platform::EditorError(
            QStringLiteral("There is no information about \"%1\" in this editor")
                .arg(algorithmName));
    // The folder is made for the first page a run shows, not before, and made
    // again when it has gone since (a cleaner of the temporary folder).
    if (!pages_ || !pages_->isValid() || !QFileInfo(pages_->path()).isDir())
        pages_ = std::make_unique<QTemporaryDir>();
    if (!pages_->isValid())
        throw platform::EditorError(
            QStringLiteral("The information page cannot be shown: no temporary folder (%1)")
                .arg(pages_->errorString()));
    const QString path = QDir(pages_->path()).filePath(resource.toLower());
    platform::WriteFileAtomically(path, *page);
    return QUrl::fromLocalFile(path);
}

void MainWindow::onAlgorithmInfoClicked() {
    // The page is written first, so that an algorithm without one leaves the
    // window as it was.
    const QUrl address = algorithmInfoWindow->WriteInformationPage(SelectedAlgorithmName);
    if (algorithmInfoWindow->isVisible()) algorithmInfoWindow->close();
    algorithmInfoWindow->show();
    algorithmInfoWindow->setWindowTitle(SelectedAlgorithmName);
    algorithmInfoWindow->infoBrowser->setSource(address, QTextDocument::HtmlResource);
}
