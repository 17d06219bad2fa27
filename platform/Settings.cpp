/*
 * Puts QSettings behind the Settings interface in INI format, either at a given file or in the
 * per-user configuration location. Every change is written straight to storage.
 */
#include "platform/Settings.h"

#include <QSettings>

namespace platform {
namespace {

class DesktopSettings : public Settings {
public:
    // An empty path selects the per-user location; any other path is opened directly as an INI
    // file.
    explicit DesktopSettings(const QString& path)
        : store_(path.isEmpty() ? std::make_unique<QSettings>(
                                      QSettings::IniFormat, QSettings::UserScope,
                                      QStringLiteral("Quendle"), QStringLiteral("Quendle Editor"))
                                : std::make_unique<QSettings>(path, QSettings::IniFormat)) {}

    QVariant Value(const QString& key, const QVariant& fallback) const override {
        return store_->value(key, fallback);
    }
    void SetValue(const QString& key, const QVariant& value) override {
        store_->setValue(key, value);
        // Written now: a run that ends without a clean quit keeps the choice.
        store_->sync();
    }

private:
    // Held through a pointer because the path decides which QSettings constructor runs.
    std::unique_ptr<QSettings> store_;
};

}  // namespace

std::unique_ptr<Settings> MakeDesktopSettings(const QString& path) {
    return std::make_unique<DesktopSettings>(path);
}

}  // namespace platform
