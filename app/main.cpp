#include "core/logwriter.h"
#include "core/memorytuning.h"
#include "persist/settingsstore.h"
#include "shell/appcontext.h"
#include "ui/mainwindow.h"
#include "ui/widgetprompts.h"

#include <QApplication>

#include <cstdio>

namespace {
// Qt aborts with a toolkit error when no display can be reached; say it plainly instead.
bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}
} // namespace

int main(int argc, char* argv[])
{
    tuneMemoryAllocator();
#ifndef Q_OS_WIN
    if (!displayAvailable()) {
        std::fprintf(stderr,
                     "zuvo: no display available (DISPLAY is not set). Start it in a desktop session, "
                     "or use its command-line actions with /Close.\n");
        return 2;
    }
#endif
    QApplication application(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Tessvan"));
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QApplication::setApplicationVersion(QStringLiteral(ZUVO_VERSION));

    AppContext app([](LogWriter&) { return std::make_unique<WidgetPrompts>(); });
    app.log.info(QStringLiteral("Quorvel ") + QStringLiteral(ZUVO_VERSION));
    MainWindow window(app);
    static_cast<WidgetPrompts&>(app.prompts()).setParentWindow(&window);
    SettingsStore store(app.services(), {app.settings, window, app.tools, app.inventory, app.language});
    store.fLoadSettings();
    window.Translate();
    window.show();
    const int rc = QApplication::exec();
    store.fSaveSettings();
    return rc;
}
