#pragma once
// The user's choices that outlive a run (careful pacing of the firmware
// upgrade): a seam with the desktop's settings store behind it in the editor
// and a store in memory for tests. Whoever needs it is handed one; there is
// no store of the program's own.

#include <QString>
#include <QVariant>
#include <map>
#include <memory>

namespace platform {

class Settings {
public:
    virtual ~Settings() = default;
    // The value stored under key, or fallback when none is.
    virtual QVariant Value(const QString& key, const QVariant& fallback = {}) const = 0;
    virtual void SetValue(const QString& key, const QVariant& value) = 0;

    bool Flag(const QString& key, bool fallback = false) const {
        return Value(key, fallback).toBool();
    }
};

// The desktop's settings store (QSettings): the user's configuration folder
// ("Quendle/Quendle Editor"), or the INI file at path when one is given.
std::unique_ptr<Settings> MakeDesktopSettings(const QString& path = {});

// Held in memory for as long as the object lives.
class MemorySettings : public Settings {
public:
    QVariant Value(const QString& key, const QVariant& fallback = {}) const override {
        const auto it = values_.find(key);
        return it == values_.end() ? fallback : it->second;
    }
    void SetValue(const QString& key, const QVariant& value) override { values_[key] = value; }

private:
    std::map<QString, QVariant> values_;
};

}  // namespace platform
