#include "status/echoprober.h"

#include "core/addressutils.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "status/echochannel.h"
#include "status/nameresolver.h"
#include "status/portcheck.h"

#include <QHash>

#include <future>

#include <vector>

namespace {
const QByteArray RequestData(32, 'A');
} // namespace

EchoProber::EchoProber(Services& services) : m_services(services) {}

// A caught error leaves probeAll's list empty, and value(0) then supplies a default PingResult, so
// the caller gets PingGeneralFailure. `roundTripMs` keeps its old value unless the host answered.
qint32 EchoProber::ping(const QString& address, qint32& roundTripMs, qint32 timeoutMs)
{
    const PingResult result = probeAll({address}, timeoutMs).value(0);
    if (result.answered())
        roundTripMs = result.roundTripMs;
    return result.status;
}

QList<PingResult> EchoProber::probeAll(const QStringList& addresses, qint32 timeoutMs,
                                       const QList<QList<quint16>>& ports)
{
    try {
        return probe(addresses, timeoutMs, ports);
    } catch (...) {
        // Never shown to the user. No result at all: the hosts keep their fields
        // rather than all turning Offline over an error of our own.
        return {};
    }
}

QList<PingResult> EchoProber::connectAll(const QStringList& addresses, quint16 port, qint32 timeoutMs)
{
    try {
        QList<PingResult> results(addresses.size());
        QStringList resolvedText;
        const std::vector<quint32> targets = resolveAll(addresses, resolvedText);
        QString startError;
        if (!socketsInitialize(m_services, startError))
            return {};
        QList<PortTarget> portTargets;
        QList<qsizetype> slotOf;
        for (qsizetype i = 0; i < addresses.size(); ++i) {
            if (targets[static_cast<size_t>(i)] == 0)
                continue;
            // The service is up only when it accepts: a refusal says the host is there, not the service.
            portTargets.append({targets[static_cast<size_t>(i)], port, false});
            slotOf.append(i);
        }
        const QList<PortAnswer> answers = checkTcpPorts(
            portTargets, std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs));
        for (qsizetype k = 0; k < answers.size(); ++k) {
            if (answers.at(k).answered)
                results[slotOf.at(k)] = {PingSuccess, answers.at(k).roundTripMs, port};
        }
        socketsCleanup(m_services);
        return results;
    } catch (...) {
        return {};
    }
}

std::vector<quint32> EchoProber::resolveAll(const QStringList& addresses, QStringList& resolvedText)
{
    // Address values in network byte order; 0 where a name still has to be resolved.
    std::vector<quint32> targets(static_cast<size_t>(addresses.size()), 0);
    std::vector<qsizetype> nameOf(static_cast<size_t>(addresses.size()), -1);
    QStringList names;
    QHash<QString, qsizetype> nameIndex;
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const QString& address = addresses.at(i);
        m_services.log.debug(QStringLiteral("modMain::Ping() Address = ") + address);
        const qint32 value = addressToNumber(m_services, address);
        if (value != 0) {
            targets[static_cast<size_t>(i)] = static_cast<quint32>(value);
            continue;
        }
        // Also for "0.0.0.0": it is resolved like a name and then refused below.
        qsizetype slot = nameIndex.value(address, -1);
        if (slot < 0) {
            slot = names.size();
            names.append(address);
            nameIndex.insert(address, slot);
        }
        nameOf[static_cast<size_t>(i)] = slot;
    }

    resolvedText = QStringList(addresses.size());
    const QStringList resolved = resolveNamesConcurrently(m_services, names);
    for (qsizetype i = 0; i < addresses.size(); ++i) {
        const qsizetype name = nameOf[static_cast<size_t>(i)];
        if (name < 0) {
            resolvedText[i] = addresses.at(i);
        } else if (!resolved.at(name).isEmpty()) {
            resolvedText[i] = resolved.at(name);
            // A name that resolves to 0.0.0.0 stays 0: Linux would answer for it itself.
            targets[static_cast<size_t>(i)] =
                static_cast<quint32>(addressToNumber(m_services, resolved.at(name)));
        }
    }
    return targets;
}

QList<PingResult> EchoProber::probe(const QStringList& addresses, qint32 timeoutMs,
                                    const QList<QList<quint16>>& ports)
{
    QList<PingResult> results(addresses.size());
    QStringList resolvedText;
    std::vector<quint32> targets = resolveAll(addresses, resolvedText);

    QString startError;
    if (!socketsInitialize(m_services, startError))
        return results;

    // The TCP checks run beside the echo round, on a thread of their own, until one deadline: the
    // pass's start and the time-out (a deadline a connection gave itself lengthened the pass 1.4 times).
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    QList<PortTarget> portTargets;
    QList<qsizetype> portSlot;
    QList<OwnSubnet> subnets;
    for (qsizetype i = 0; i < addresses.size() && i < ports.size(); ++i) {
        const quint32 target = targets[static_cast<size_t>(i)];
        if (target == 0 || ports.at(i).isEmpty())
            continue;
        if (subnets.isEmpty())
            subnets = ownSubnets();
        for (const quint16 port : ports.at(i)) {
            portTargets.append({target, port, isOnLink(subnets, target)});
            portSlot.append(i);
        }
    }
    std::future<QList<PortAnswer>> portAnswers;
    if (!portTargets.isEmpty())
        portAnswers = std::async(std::launch::async, checkTcpPorts, portTargets, deadline);

    QString refusal;
    const std::unique_ptr<EchoChannel> channel = EchoChannel::open(refusal);
    qsizetype unprobed = 0;
    qsizetype sent = 0;
    if (!channel) {
        if (!m_refusalReported.exchange(true))
            m_services.log.error(refusal);
    } else {
        m_refusalReported = false;
        QList<quint32> sendTo;
        QList<qsizetype> resultSlot;
        for (qsizetype i = 0; i < addresses.size(); ++i) {
            if (targets[static_cast<size_t>(i)] == 0)
                continue;
            m_services.log.debug(QStringLiteral("modMain::DoPing() szAddress = ") + resolvedText.at(i));
            sendTo.append(targets[static_cast<size_t>(i)]);
            resultSlot.append(i);
        }
        const QList<EchoChannel::Reply> replies = channel->exchange(sendTo, RequestData, timeoutMs);
        sent = replies.size();
        for (qsizetype k = 0; k < replies.size(); ++k) {
            if (replies.at(k).answered) {
                results[resultSlot.at(k)] = {PingSuccess, replies.at(k).roundTripMs};
            } else if (!replies.at(k).probed) {
                results[resultSlot.at(k)] = {PingNotProbed, 0};
                ++unprobed;
            }
        }
    }

    if (portAnswers.valid()) {
        const QList<PortAnswer> answers = portAnswers.get();
        for (qsizetype k = 0; k < answers.size(); ++k) {
            PingResult& result = results[portSlot.at(k)];
            if (!answers.at(k).answered || result.answered())
                continue;
            if (result.status == PingNotProbed)
                --unprobed;
            result = {PingSuccess, answers.at(k).roundTripMs, portTargets.at(k).port};
            m_services.log.debug(QStringLiteral("%1 answered on TCP port %2")
                                     .arg(resolvedText.at(portSlot.at(k)))
                                     .arg(portTargets.at(k).port));
        }
    }
    if (unprobed > 0)
        m_services.log.warning(QStringLiteral("%1 of %2 hosts could not be probed: the system refused more "
                                              "echo requests (its queue for address resolution stayed "
                                              "full). They keep their state until the next pass.")
                                   .arg(unprobed)
                                   .arg(sent));
    socketsCleanup(m_services);
    return results;
}
