#pragma once

#include "settings/appsettings.h"

#include <QObject>
#include <QStringList>

// Tells whoever follows the options which keys changed. The writers of
// AppSettings (a load, the options dialog, a save) call announceChanges()
// after they wrote; the notifier compares with what it announced last, so a
// writer need not know what it changed and a second call announces nothing.
class SettingsNotifier : public QObject
{
    Q_OBJECT

public:
    // Starts from the values `settings` holds now: they count as announced.
    explicit SettingsNotifier(const AppSettings& settings, QObject* parent = nullptr);

    // Emits changed() with the keys, in table order, whose values differ from the last
    // announcement; returns them (empty, and no signal, when nothing changed).
    QStringList announceChanges();

    // The keys of the settings table whose values differ between `before` and `after`.
    static QStringList changedKeys(const AppSettings& before, const AppSettings& after);

signals:
    void changed(const QStringList& keys);

private:
    const AppSettings& m_settings;
    AppSettings m_announced;
};
