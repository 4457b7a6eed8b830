/*
 * Adds, removes or lists the web server's access tokens and returns at once, without an event
 * loop. run() loads the store first, then handles at most one command: adding goes before
 * removing, and with neither name given it prints the list.
 */
#include "serve/program/tokencommands.h"

#include "serve/tokenstore.h"
#include "shell/applicationidentity.h"
#include "shell/commandline.h"

#include <QCoreApplication>

#include <cstdio>

namespace {
void print(FILE* stream, const QString& line)
{
    std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stream);
}
} // namespace

int TokenCommands::run(int& argc, char** argv)
{
    QCoreApplication application(argc, argv);
    setApplicationIdentity();
    TokenStore store(TokenStore::standardFileName());
    if (!store.load()) {
        print(stderr, QStringLiteral("zuvo: ") + store.error());
        return 2;
    }
    if (!m_commandLine.addToken().isEmpty()) {
        // An empty result means the token was not added; the store then holds the reason.
        const QString token = store.add(m_commandLine.addToken(), m_commandLine.tokenReadOnly());
        if (token.isEmpty()) {
            print(stderr, QStringLiteral("zuvo: ") + store.error());
            return 2;
        }
        // The token goes to standard output alone and the note to standard error, so a script can
        // capture the token by itself.
        print(stdout, token);
        print(stderr, QStringLiteral("zuvo: this token is shown only now; only its hash is kept in %1")
                          .arg(store.fileName()));
        return 0;
    }
    if (!m_commandLine.removeToken().isEmpty()) {
        if (!store.remove(m_commandLine.removeToken())) {
            print(stderr, QStringLiteral("zuvo: ") + store.error());
            return 2;
        }
        return 0;
    }
    // One line a token, name and access parted by a tab. An empty store prints nothing and still
    // counts as success.
    for (const TokenStore::Entry& entry : store.entries())
        print(stdout, entry.name + QLatin1Char('\t') +
                          (entry.readOnly ? QStringLiteral("read-only") : QStringLiteral("full")));
    return 0;
}
