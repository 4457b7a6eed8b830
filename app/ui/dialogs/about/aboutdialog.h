#pragma once

#include "ui/dialogs/common/dialogframe.h"

#include <QStringList>

#include <optional>

class QLabel;
class QListWidget;
struct Services;

// The about window (frmAbout): version with build date, the loaded plug-ins
// while the plug-in framework runs, the description and the translator.
class AboutDialog : public DialogFrame
{
    Q_OBJECT
public:
    // `plugins`: the framework's line first, then one per plug-in; no value when no framework runs.
    AboutDialog(Services& services, const std::optional<QStringList>& plugins, bool failSafe,
                QWidget* parent = nullptr);

    void retranslate();

    QLabel* versionLabel;
    QLabel* loadedPluginsLabel;
    QListWidget* pluginList;
    QLabel* descriptionLabel;
    QLabel* translatorLabel;

private:
    void showPluginList(const std::optional<QStringList>& plugins);

    Services& m_services;
};
