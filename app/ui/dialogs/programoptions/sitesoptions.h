#pragma once

#include <QString>
#include <QStringList>

#include <functional>

struct AppSettings;

// What the Sites page of the options shows and takes: the site map one entry per line, the broker,
// and the password, which goes to the secret store (or stays in its owner-only file), never into the
// settings file.
struct SitesForm
{
    QString sites; // "10.2.0.0/24=branch", one per line
    QString broker;
    QString user;
    QString caFile;
    QString passwordFile;
    QString password; // typed anew; empty keeps the stored one
    bool homeAssistantDiscovery = false;
};

class SitesOptions
{
public:
    struct Hooks
    {
        // Stores the broker password in the secret store; false with the reason.
        std::function<bool(const QString& password, QString* error)> storePassword;
        // Connects again with what was stored.
        std::function<void()> reconnect;
    };

    SitesOptions(AppSettings& settings, Hooks hooks) : m_settings(settings), m_hooks(std::move(hooks)) {}

    SitesForm formOfSettings() const;
    // What is wrong with the form, one line each; empty when OK may take it.
    static QStringList check(const SitesForm& form);
    // Writes the settings (the site map in its stored form) and, when one was typed, the password.
    // False with the reason when the password could not be stored; the settings are written anyway.
    bool commit(const SitesForm& form, QString* error);

private:
    AppSettings& m_settings;
    Hooks m_hooks;
};
