#include "dialogparts.h"

#include "programrun.h"

#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>

namespace {
// A fingerprint stays on one line however narrow the question box is.
QStringList nonBreaking(QStringList lines)
{
    for (QString& line : lines)
        line.replace(QLatin1Char(' '), QChar(0x00A0));
    return lines;
}
} // namespace

QLabel* noteLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QLineEdit* lineEdit(const char* name, const QString& placeholder)
{
    auto* edit = new QLineEdit;
    edit->setObjectName(QLatin1String(name));
    edit->setPlaceholderText(placeholder);
    edit->setMinimumWidth(320);
    return edit;
}

TrustFlow::Confirmation TrustFlow::questionBox(QWidget* parent)
{
    return [parent](const QString& question, std::function<void(bool)> answer) {
        auto* box = new QMessageBox(QMessageBox::Question, parent->windowTitle(), question,
                                    QMessageBox::Yes | QMessageBox::No, parent);
        box->setObjectName(QStringLiteral("trustQuestion"));
        box->setDefaultButton(QMessageBox::No);
        box->setTextFormat(Qt::PlainText);
        // Wide enough that a fingerprint stays on one line, to be compared in one look.
        box->setStyleSheet(QStringLiteral("QLabel#qt_msgbox_label { min-width: 32em; }"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box,
                         [answer = std::move(answer)](int result) { answer(result == QMessageBox::Yes); });
        box->open();
    };
}

TrustFlow::TrustFlow(Confirmation confirm, Shown shown, QObject* parent)
    : QObject(parent), m_confirm(std::move(confirm)), m_shown(std::move(shown))
{}

void TrustFlow::start(const SshPowerOptions& options, const SshTarget& target, std::function<void()> finished)
{
    m_finished = std::move(finished);
    m_shown(QStringLiteral("Asking %1 for its host keys…").arg(target.address), false);
    delete m_scan;
    m_scan = new ProgramRunner(this);
    const QString file = options.knownHostsFileOrDefault();
    scanHostKeys(options, target, *m_scan, [this, file](const HostKeyScan& scan) {
        if (!scan.failure.isEmpty()) {
            m_shown(QStringLiteral("Nothing was trusted: ") + scan.failure, true);
            if (m_finished)
                m_finished();
            return;
        }
        // The question waits for the user: asked from the event loop, not from inside the scan's end.
        QMetaObject::invokeMethod(
            this, [this, scan, file] { confirm(scan, file); }, Qt::QueuedConnection);
    });
}

void TrustFlow::confirm(const HostKeyScan& scan, const QString& file)
{
    const QString question =
        QStringLiteral("%1 offers these host keys:\n\n%2\n\nCompare them with the host's own (on the host: "
                       "ssh-keygen -lf /etc/ssh/ssh_host_ed25519_key.pub). Trust them and add them to %3 as "
                       "%4? Keys of %4 known before are replaced.")
            .arg(scan.address, nonBreaking(scan.fingerprints).join(QLatin1Char('\n')), file, scan.name);
    m_confirm(question, [this, scan, file](bool trusted) { conclude(scan, file, trusted); });
}

void TrustFlow::conclude(const HostKeyScan& scan, const QString& file, bool trusted)
{
    QString failure;
    if (!trusted)
        m_shown(QStringLiteral("Nothing was trusted: the keys of %1 were not confirmed.").arg(scan.name),
                false);
    else if (!trustHostKeys(file, scan, failure))
        m_shown(QStringLiteral("Nothing was trusted: ") + failure, true);
    else
        m_shown(QStringLiteral("%1 is trusted with these keys (in %2):\n%3")
                    .arg(scan.name, file, scan.fingerprints.join(QLatin1Char('\n'))),
                false);
    if (m_finished)
        m_finished();
}
