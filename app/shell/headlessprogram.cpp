#include "shell/headlessprogram.h"

#include "shell/appcontext.h"
#include "shell/applicationidentity.h"
#include "shell/headlessfrontend.h"
#include "shell/programexit.h"
#include "shell/session.h"
#include "shell/startup.h"
#include "shell/terminationsignals.h"

#include <QCoreApplication>

int HeadlessProgram::run(int& argc, char** argv)
{
    QCoreApplication application(argc, argv);
    setApplicationIdentity();
    AppContext app;
    HeadlessFrontend frontend(app.prompts());
    // A "/Close" run only acts on the hosts it names: loading a hosts file probes no host.
    app.hostsFile().setHooks({});
    Session session(app, frontend, m_commandLine);
    ProgramExit exit(session);
    watchTerminationSignals([&exit] { exit.requestExit(); });
    exit.startExitTimer();
    if (!Startup(session, exit).run())
        return session.exitCode;
    return QCoreApplication::exec();
}
