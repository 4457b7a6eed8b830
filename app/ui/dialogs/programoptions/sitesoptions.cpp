/*
 * Carries the sites and broker settings into an editable form and back. check() looks at the form
 * alone and collects its problems, while commit() writes without checking, so a form has to pass
 * check() first. Both join the lines with semicolons before SiteMap parses them.
 */
#include "ui/dialogs/programoptions/sitesoptions.h"

#include "mqtt/brokerurl.h"
#include "settings/appsettings.h"
#include "sites/sitemap.h"

#include <QFileInfo>

SitesForm SitesOptions::formOfSettings() const
{
    SitesForm form;
    form.sites = SiteMap::parse(m_settings.sites).text().replace(QStringLiteral("; "), QStringLiteral("\n"));
    form.broker = m_settings.sitesBroker;
    form.user = m_settings.sitesBrokerUser;
    form.caFile = m_settings.sitesBrokerCaFile;
    form.passwordFile = m_settings.sitesPasswordFile;
    form.homeAssistantDiscovery = m_settings.homeAssistantDiscovery;
    return form;
}

QStringList SitesOptions::check(const SitesForm& form)
{
    QStringList errors;
    QString lines = form.sites;
    // replace() changes the string in place, hence the copy of the const form's text.
    const SiteMap map = SiteMap::parse(lines.replace(QLatin1Char('\n'), QLatin1Char(';')), &errors);
    QString error;
    if (!form.broker.trimmed().isEmpty() && !BrokerUrl::parse(form.broker, &error))
        errors.append(error);
    if (!map.isEmpty() && form.broker.trimmed().isEmpty())
        errors.append(QStringLiteral("the sites need a broker (mqtt://HOST or mqtts://HOST)"));
    if (form.homeAssistantDiscovery && form.broker.trimmed().isEmpty())
        errors.append(QStringLiteral("Home Assistant needs a broker (mqtt://HOST or mqtts://HOST)"));
    // An empty path passes; a directory does not, because isFile() is false for it.
    if (!form.caFile.isEmpty() && !QFileInfo(form.caFile).isFile())
        errors.append(QStringLiteral("the CA file %1 does not exist").arg(form.caFile));
    if (!form.passwordFile.isEmpty() && !form.password.isEmpty())
        errors.append(QStringLiteral("give the password either in the box or in a password file, not both"));
    return errors;
}

bool SitesOptions::commit(const SitesForm& form, QString* error)
{
    QString lines = form.sites;
    m_settings.sites = SiteMap::parse(lines.replace(QLatin1Char('\n'), QLatin1Char(';'))).text();
    m_settings.sitesBroker = form.broker.trimmed();
    m_settings.sitesBrokerUser = form.user.trimmed();
    m_settings.sitesBrokerCaFile = form.caFile;
    m_settings.sitesPasswordFile = form.passwordFile;
    m_settings.homeAssistantDiscovery = form.homeAssistantDiscovery;
    // Stays true when no password was typed, since an empty box means the stored one is kept.
    bool stored = true;
    if (!form.password.isEmpty() && m_hooks.storePassword)
        stored = m_hooks.storePassword(form.password, error);
    // Runs even when storing the password failed, because the other settings have changed by then.
    if (m_hooks.reconnect)
        m_hooks.reconnect();
    return stored;
}
