#include "ui/programcontexts.h"

#include "shell/appcontext.h"
#include "ui/scanner/scannerwindow.h"

MenuCommands::Context menuCommandsContext(AppContext& app)
{
    return {app.services(), app.inventory, app.registry(), app.hostsFile(), app.wake(), app.timerCommands()};
}

DialogCommands::Context dialogCommandsContext(AppContext& app)
{
    return {app.services(),
            app.language,
            app.inventory,
            app.settings,
            app.tools,
            app.flags,
            app.hostsFile(),
            app.secureOn(),
            app.status(),
            app.settingsNotifier,
            app.webhooks(),
            [&app](const QString& password, QString* error) {
                const SecretStore::Result result =
                    app.secrets().writeSecret(AppContext::sitesPasswordKey(), password);
                *error = result.error;
                return result.status == SecretStore::Status::Ok;
            },
            [&app] { app.restartSites(); },
            [&app] {
                return app.history();
            }};
}

MenuWiring::Context menuWiringContext(AppContext& app)
{
    return {menuCommandsContext(app),
            dialogCommandsContext(app),
            app.plugins(),
            app.shutdown(),
            app.externalTools(),
            app.updateCheck(),
            [&app](QWidget* parent) {
                ScannerWindow::openModal(app, parent);
            }};
}
