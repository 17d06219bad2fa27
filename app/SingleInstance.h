#pragma once
// One editor per user: the first one listens on a socket in the user's runtime
// folder; a second one, started while it runs, asks it to come to the front
// and ends instead of competing for the pedal's port. Qt Core and a Unix
// domain socket only.

#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // The socket of this user's editor ($XDG_RUNTIME_DIR/quendle-editor.socket,
    // or a private folder under the temporary folder when there is none).
    static QString DefaultSocketPath();

    // True when an editor listens on `path` and was asked to come to the front.
    static bool AskRunningToRaise(const QString& path);

    // Listens on `path` (a stale socket left by an editor that crashed is
    // replaced); `raise` runs, in the event loop, for each request. False when
    // the socket cannot be made (the editor then just runs alone).
    bool Listen(const QString& path, std::function<void()> raise);
    ~SingleInstance() override;

private:
    void Accept();
    int listener_ = -1;
    QString path_;
    QSocketNotifier* notifier_ = nullptr;
    std::function<void()> raise_;
};
