// The version page's answer, through the update check.
#include "fuzz/FuzzSupport.h"
#include "platform/ErrorReport.h"
#include "platform/Network.h"
#include "ui/MainWindow.h"
#include "ui/UpdateCheck.h"

namespace {

QByteArray g_body;

class PageNetwork : public platform::Network {
public:
    platform::HttpResponse Get(const QUrl&, int) override {
        platform::HttpResponse response;
        response.completed = true;
        response.status = 200;
        response.statusText = QStringLiteral("OK");
        response.body = g_body;
        return response;
    }
    void OpenUrl(const QUrl&) override {}
};

// Numbers between dots: each part digits only, and few enough to fit.
bool IsVersion(const QString& text) {
    for (const QString& part : text.split(QLatin1Char('.'))) {
        if (part.isEmpty() || part.size() > 18) return false;
        for (QChar c : part)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::StartEditor();
    static const QString caption = mainWindow->newAppVersionAction->text();
    static bool installed = false;
    if (!installed) {
        platform::InstallNetwork(std::make_unique<PageNetwork>());
        // A build without a maker's site has no page to ask; this one has.
        VersionRequestUrl = QUrl(QStringLiteral("https://fuzz.invalid/version"));
        installed = true;
    }
    g_body = fuzz::Bytes(data, size);
    auto& dialogs = fuzz::FreshDialogs();
    mainWindow->newAppVersionAction->setText(caption);
    FUZZ_CHECK(platform::Guard([] { mainWindow->checkForNewerVersion(); }));
    FUZZ_CHECK(dialogs.messages.isEmpty());

    const QString published = QString::fromUtf8(g_body);
    const auto parts = VersionParts(published);
    FUZZ_CHECK(parts.has_value() == IsVersion(published));
    if (parts) {
        for (qint64 part : *parts) FUZZ_CHECK(part >= 0);
        // A version is the same as itself.
        FUZZ_CHECK(CompareVersions(*parts, *parts) == 0);
    }
    // A text that is not a version leaves the caption as it was; a version
    // gives one of the two captions.
    const QString shown = mainWindow->newAppVersionAction->text();
    if (!parts)
        FUZZ_CHECK(shown == caption);
    else if (CompareVersions(*parts, *VersionParts(CurrentVersion)) > 0)
        FUZZ_CHECK(shown == caption + QLatin1Char(' ') + published);
    else
        FUZZ_CHECK(shown == QStringLiteral("No update available"));
    return 0;
}
