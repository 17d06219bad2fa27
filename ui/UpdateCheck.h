#pragma once
// The once-per-run check, about a second after start, whether the maker has
// published a newer editor; its outcome is the caption of the Info menu's
// newAppVersionAction. A build without the maker's site (the default) makes no
// check, and says so there; a check that cannot be made (no network, host not
// found, time-out) says so there too and logs the client's reason, without a
// message box. The request runs in the background: the windows stay usable
// while it waits.

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

class MainWindow;

// The version page, set once at start-up.
extern QUrl VersionRequestUrl;
// The body of the version page's last answer with status 200.
extern QString PublishedVersion;
// The longest the whole request may take.
constexpr int kVersionRequestTimeoutMs = 10000;
// The time-out in force: kVersionRequestTimeoutMs; tests shorten it.
extern int VersionRequestTimeoutMs;
// True from the request's start until its answer has been handled.
extern bool VersionCheckPending;

// The captions of newAppVersionAction that are not an answer of the maker's site.
extern const QString kUpdateCheckNotSetUp;
extern const QString kUpdateCheckFailed;

// Start-up: prepares the request and starts the one-shot updateCheckTimer;
// with no maker's site, says so in the Info menu and disables Support instead.
void PrepareVersionCheck(MainWindow& form);
// A version text as its numbers between the dots ("1.10" gives 1 and 10);
// nothing unless every part is a whole decimal number of at most 18 digits.
std::optional<std::vector<qint64>> VersionParts(const QString& version);
// Below, at or above zero as version a is older than, the same as or newer
// than b, compared part by part from the left (2.0 is newer than 1.10); a
// part one of them lacks counts as 0, so 1.3 and 1.3.0 are the same.
int CompareVersions(const std::vector<qint64>& a, const std::vector<qint64>& b);
