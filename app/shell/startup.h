#pragma once

#include <QString>

class ProgramExit;
struct Session;

// The program's start-up in its fixed order: log, settings, packet socket,
// single instance, window, plug-ins, command-line actions, hosts file, first status
// refresh, window shown, status timer. A step that fails is logged and
// skipped; the exits on the way (fail-safe start, second instance refused,
// "/Close", no hosts file chosen) end the program through ProgramExit.
class Startup
{
public:
    Startup(Session& session, ProgramExit& exit);

    // False when the program ended during start-up.
    bool run();

    static QString versionText();

    // How long a "/Close" run waits for the broker to take the wake commands of site hosts.
    static constexpr int SiteDeliveryMs = 10000;

private:
    void failSafeStart();
    void bindPacketSocket();
    // The plug-in framework, and whether a shutdown plug-in is among its plug-ins.
    void startPlugins();
    bool singleInstanceAllowed();
    bool runCommandLineActions();
    void firstStartMessage();
    bool loadHostsFile(bool standardFileLoaded);
    void hideSplashNow();
    void endProgram();
    template <typename Body> void step(int number, Body&& body);

    Session& m_session;
    ProgramExit& m_exit;
};
