// Opens the SSH power plug-in's options on its "Host keys" page with a host
// typed in and, when asked to, presses "Trust this host…" (the real
// ssh-keyscan runs), so that scripts/screenshot-sshpower.sh can photograph
// the trust question and its outcome.
//
//   sshpowershowcase HOST [trust]
#include "sshpower/optionsdialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments();
    SshPowerOptionsDialog dialog;
    dialog.findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
    dialog.findChild<QLineEdit*>(QStringLiteral("trustHost"))->setText(arguments.value(1));
    if (arguments.value(2) == QLatin1String("trust")) {
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("trustButton"));
        QTimer::singleShot(800, button, &QPushButton::click);
    }
    dialog.move(40, 40);
    return dialog.run() ? 0 : 1;
}
