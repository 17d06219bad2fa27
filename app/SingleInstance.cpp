#include "app/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr char kRaise[] = "raise\n";
// How long either side waits for the other: the running editor answers from
// its event loop, which may be busy with a pedal exchange for a moment.
constexpr int kWaitMs = 2000;

bool Address(const QString& path, sockaddr_un& address) {
    const QByteArray bytes = QFile::encodeName(path);
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (bytes.isEmpty() || static_cast<size_t>(bytes.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, bytes.constData(), static_cast<size_t>(bytes.size()));
    return true;
}

bool WaitFor(int fd, short events) {
    pollfd p{fd, events, 0};
    int r;
    do {
        r = poll(&p, 1, kWaitMs);
    } while (r < 0 && errno == EINTR);
    return r > 0;
}

}  // namespace

QString SingleInstance::DefaultSocketPath() {
    QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        // A folder of this user's only, so that nobody else can take the name.
        folder = QDir::temp().filePath(QStringLiteral("quendle-editor-%1").arg(getuid()));
        mkdir(QFile::encodeName(folder).constData(), 0700);
        struct stat info {};
        if (lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
            info.st_uid != getuid() || (info.st_mode & 077) != 0)
            return QString();
    }
    return QDir(folder).filePath(QStringLiteral("quendle-editor.socket"));
}

bool SingleInstance::AskRunningToRaise(const QString& path) {
    sockaddr_un address;
    if (!Address(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool asked = false;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        asked = write(fd, kRaise, sizeof kRaise - 1) == static_cast<ssize_t>(sizeof kRaise - 1);
        // The running editor closes its end once it has read the request; a
        // listener that never answers still counts as a running editor.
        if (asked && WaitFor(fd, POLLIN)) {
            char byte;
            [[maybe_unused]] const ssize_t n = read(fd, &byte, 1);
        }
    }
    close(fd);
    return asked;
}

bool SingleInstance::Listen(const QString& path, std::function<void()> raise) {
    sockaddr_un address;
    if (listener_ >= 0 || !Address(path, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return false;
    // Nobody answered on it (AskRunningToRaise came first), so a socket file
    // there is one an editor left behind.
    unlink(QFile::encodeName(path).constData());
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return false;
    }
    listener_ = fd;
    path_ = path;
    raise_ = std::move(raise);
    notifier_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { Accept(); });
    return true;
}

void SingleInstance::Accept() {
    for (;;) {
        const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) return;
        char request[sizeof kRaise] = {};
        ssize_t n = 0;
        if (WaitFor(client, POLLIN)) n = read(client, request, sizeof request - 1);
        close(client);
        if (n > 0 && std::strncmp(request, kRaise, sizeof kRaise - 1) == 0 && raise_) raise_();
    }
}

SingleInstance::~SingleInstance() {
    if (listener_ < 0) return;
    delete notifier_;
    close(listener_);
    unlink(QFile::encodeName(path_).constData());
}
