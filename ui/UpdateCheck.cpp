#include "ui/UpdateCheck.h"

#include <algorithm>

#include "platform/Console.h"
#include "platform/Dialogs.h"
#include "platform/ErrorReport.h"
#include "platform/Network.h"
#include "ui/MainWindow.h"

QUrl VersionRequestUrl;
QString PublishedVersion;
int VersionRequestTimeoutMs = kVersionRequestTimeoutMs;
bool VersionCheckPending = false;
const QString kUpdateCheckNotSetUp = QStringLiteral("Update check not set up in this build");
const QString kUpdateCheckFailed = QStringLiteral("Could not check for updates");

namespace {

// One console line, however long or broken into lines the text is (a page
// of HTML, a version followed by a line break).
QString NotANumberLine(const QString& whose, const QString& text) {
    QString shown;
    for (QChar c : text.left(40)) {
        if (c == QLatin1Char('\r'))
            shown += QStringLiteral("\\r");
        else if (c == QLatin1Char('\n'))
            shown += QStringLiteral("\\n");
        else if (!c.isPrint() || c.category() == QChar::Separator_Line ||
                 c.category() == QChar::Separator_Paragraph)
            shown += QLatin1Char('?');
        else
            shown += c;
    }
    if (text.size() > 40) shown += QStringLiteral("...");
    return QStringLiteral("Update check stopped: the %1 version \"%2\" is not a number")
        .arg(whose, shown);
}

}  // namespace

void PrepareVersionCheck(MainWindow& form) {
    VersionRequestUrl = platform::VersionPageUrl();
    VersionCheckPending = false;
    if (VersionRequestUrl.isEmpty()) {
        // No site to ask, and no contact page to open.
        form.newAppVersionAction->setText(kUpdateCheckNotSetUp);
        form.supportAction->setEnabled(false);
        return;
    }
    form.updateCheckTimer->start();
}

std::optional<std::vector<qint64>> VersionParts(const QString& version) {
    std::vector<qint64> parts;
    for (const QStringView part : QStringView(version).split(QLatin1Char('.'))) {
        // Digits only: no sign, no spaces, no empty part, nothing a page of
        // HTML could slip in.
        if (part.isEmpty() || part.size() > 18) return std::nullopt;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        parts.push_back(part.toLongLong());
    }
    return parts;
}

int CompareVersions(const std::vector<qint64>& a, const std::vector<qint64>& b) {
    const std::size_t count = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < count; ++i) {
        const qint64 left = i < a.size() ? a[i] : 0;
        const qint64 right = i < b.size() ? b[i] : 0;
        if (left != right) return left < right ? -1 : 1;
    }
    return 0;
}

bool MainWindow::WebRequestCompleted(const platform::HttpResponse& response) {
    if (response.status == 200) {
        PublishedVersion = QString::fromUtf8(response.body);
        return true;
    }
    platform::ShowMessage(QStringLiteral("Error: ") + response.statusText);
    ConsolePrint(QStringLiteral("wew"));
    return false;
}

void MainWindow::checkForNewerVersion() {
    updateCheckTimer->stop();  // one check per run
    if (VersionRequestUrl.isEmpty() || VersionCheckPending) return;
    VersionCheckPending = true;
    // The answer is handled from the event loop when it comes; until then the
    // windows go on as usual.
    platform::network().GetAsync(VersionRequestUrl, VersionRequestTimeoutMs, this,
                                 [this](const platform::HttpResponse& response) {
                                     VersionCheckPending = false;
                                     platform::Guard([&] { VersionPageAnswered(response); });
                                 });
}

void MainWindow::VersionPageAnswered(const platform::HttpResponse& response) {
    // No answer at all (no network, host not found, time-out) is nothing the
    // user has to act on: the Info menu says so, the console says why.
    if (!response.completed) {
        newAppVersionAction->setText(kUpdateCheckFailed);
        ConsolePrint(kUpdateCheckFailed + QStringLiteral(": ") + response.error);
        return;
    }
    if (!WebRequestCompleted(response)) return;

    // Neither side may be something other than a number; the check then says
    // why in the console and the caption stays as it is.
    const auto published = VersionParts(PublishedVersion);
    if (!published) {
        ConsolePrint(NotANumberLine(QStringLiteral("published"), PublishedVersion));
        return;
    }
    const auto current = VersionParts(CurrentVersion);
    if (!current) {
        ConsolePrint(NotANumberLine(QStringLiteral("own"), CurrentVersion));
        return;
    }
    if (CompareVersions(*published, *current) > 0)
        newAppVersionAction->setText(newAppVersionAction->text() + QLatin1Char(' ') +
                                     PublishedVersion);
    else
        newAppVersionAction->setText(QStringLiteral("No update available"));
}
