#include "hosttrust.h"

#include "programrun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {
// Key lines come from the network: only "name type key" with plain characters is taken.
bool isEntryOf(const QString& line, const QString& name)
{
    // Splitting at single blanks keeps empty fields, so a doubled blank gives a fourth field and
    // the line is refused.
    const QStringList fields = line.split(QLatin1Char(' '));
    if (fields.size() != 3 || fields.at(0) != name || fields.at(1).isEmpty() || fields.at(2).isEmpty())
        return false;
    for (const QChar c : line) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7e)
            return false;
    }
    return true;
}

// The closing line of a program's error output serves as the reason in a message. Trimming comes
// first, or the final line end would make the last line an empty one.
QString lastLine(const QByteArray& output)
{
    const QStringList lines = QString::fromLocal8Bit(output).trimmed().split(QLatin1Char('\n'));
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}
} // namespace

namespace {
// ssh-keyscan's answer for the address, under the target's alias, with the fingerprints.
HostKeyScan readKeyscan(const ProgramRun& keyscan, const SshTarget& target)
{
    HostKeyScan scan;
    scan.name = target.keyAlias;
    scan.address = target.address;
    if (!keyscan.started) {
        scan.failure = QStringLiteral("ssh-keyscan could not be started: %1 (install OpenSSH's client)")
                           .arg(keyscan.startError);
        return scan;
    }
    const QStringList lines = QString::fromLatin1(keyscan.standardOutput).split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // ssh-keyscan names the host as asked, in lower case, and "[host]:port" off port 22.
        QStringList fields = line.trimmed().split(QLatin1Char(' '));
        if (fields.size() != 3 || fields.at(0).startsWith(QLatin1Char('#')))
            continue;
        fields[0] = target.keyAlias;
        const QString entry = fields.join(QLatin1Char(' '));
        if (isEntryOf(entry, target.keyAlias))
            scan.entries.append(entry);
    }
    if (scan.entries.isEmpty()) {
        const QString words = lastLine(keyscan.standardError);
        scan.failure = QStringLiteral("%1 sent no host key%2")
                           .arg(target.address, words.isEmpty() || words.startsWith(QLatin1Char('#'))
                                                    ? QStringLiteral(" (no SSH server answered)")
                                                    : QStringLiteral(": ") + words);
        return scan;
    }
    // Local and quick: ssh-keygen reads the lines from its standard input.
    const ProgramRun keygen = runProgram(
        QStringLiteral("ssh-keygen"), {QStringLiteral("-l"), QStringLiteral("-f"), QStringLiteral("-")},
        10000, (scan.entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    if (!keygen.started || keygen.timedOut || keygen.exitCode != 0) {
        scan.failure = QStringLiteral("ssh-keygen could not show the fingerprints: ") +
                       (keygen.started ? lastLine(keygen.standardError) : keygen.startError);
        scan.entries.clear();
        return scan;
    }
    // "256 SHA256:… alias (ED25519)"
    const QStringList printed = QString::fromLatin1(keygen.standardOutput).trimmed().split(QLatin1Char('\n'));
    for (const QString& line : printed) {
        const QStringList fields = line.trimmed().split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() < 4)
            continue;
        QString type = fields.last();
        type.remove(QLatin1Char('(')).remove(QLatin1Char(')'));
        scan.fingerprints.append(type + QLatin1Char(' ') + fields.at(1));
    }
    if (scan.fingerprints.size() != scan.entries.size()) {
        scan.failure = QStringLiteral("ssh-keygen did not show a fingerprint for every key");
        scan.entries.clear();
        scan.fingerprints.clear();
    }
    return scan;
}
} // namespace

void scanHostKeys(const SshPowerOptions& options, const SshTarget& target, ProgramRunner& runner,
                  std::function<void(const HostKeyScan& scan)> done)
{
    for (const QString& refusal :
         {checkHostName(target.address), checkHostName(target.keyAlias), checkPort(options.port)}) {
        if (!refusal.isEmpty()) {
            HostKeyScan scan;
            scan.name = target.keyAlias;
            scan.failure = refusal;
            done(scan);
            return;
        }
    }
    const int timeout = qBound(1, options.timeout, SshPowerOptions::MaxTimeout);
    QStringList arguments{QStringLiteral("-T"), QString::number(timeout)};
    if (!options.port.isEmpty())
        arguments << QStringLiteral("-p") << QString::number(options.port.toInt());
    arguments << QStringLiteral("--") << target.address;
    runner.start(QStringLiteral("ssh-keyscan"), arguments, (2 * timeout + 5) * 1000,
                 [target, done = std::move(done)](const ProgramRun& run) { done(readKeyscan(run, target)); });
}

bool trustHostKeys(const QString& knownHostsFile, const HostKeyScan& scan, QString& failure)
{
    if (scan.entries.isEmpty()) {
        failure = QStringLiteral("there is no host key to trust");
        return false;
    }
    const QFileInfo info(knownHostsFile);
    if (!QDir().mkpath(info.absolutePath())) {
        failure = QStringLiteral("the folder %1 could not be made").arg(info.absolutePath());
        return false;
    }
    // There is nothing to remove from a file that does not exist yet; opening it for append below
    // creates it.
    if (info.exists()) {
        // ssh-keygen finds the host's old lines, hashed ones too.
        const ProgramRun removed =
            runProgram(QStringLiteral("ssh-keygen"),
                       {QStringLiteral("-R"), scan.name, QStringLiteral("-f"), knownHostsFile}, 10000);
        if (!removed.started || removed.timedOut || removed.exitCode != 0) {
            failure = QStringLiteral("the old keys of %1 could not be removed from %2: %3")
                          .arg(scan.name, knownHostsFile,
                               removed.started ? lastLine(removed.standardError) : removed.startError);
            return false;
        }
        // The copy ssh-keygen keeps holds the key the user just chose to replace.
        QFile::remove(knownHostsFile + QStringLiteral(".old"));
    }
    QFile file(knownHostsFile);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        failure = QStringLiteral("%1 could not be written: %2").arg(knownHostsFile, file.errorString());
        return false;
    }
    // This runs for a file that was already there as well, and narrows its mode to reading and
    // writing by the owner.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QByteArray lines = (scan.entries.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1();
    // A last line without its line end would run into the first new one.
    if (file.size() > 0) {
        // `file` is open for writing only, so a second handle reads the last byte.
        QFile existing(knownHostsFile);
        if (existing.open(QIODevice::ReadOnly) && existing.seek(existing.size() - 1) &&
            existing.read(1) != "\n")
            lines.prepend('\n');
    }
    // QFile buffers what it is given, so a full disk may show up only at the flush; both results
    // are needed before success is reported.
    if (file.write(lines) != lines.size() || !file.flush()) {
        failure = QStringLiteral("%1 could not be written: %2").arg(knownHostsFile, file.errorString());
        return false;
    }
    return true;
}
