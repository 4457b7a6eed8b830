// Shows one dialog with sample data, for the screenshots of the README:
//   dialogshowcase DIALOG [LANGUAGE_FILE]
// DIALOG: newhost, hostproperties, options-0 … options-7 (the page), groups,
// find, about, timer. The script scripts/dialog-screenshots.sh photographs it.
#include "core/grouplisteditor.h"
#include "core/hostfinder.h"
#include "core/hostproperties.h"
#include "settings/programoptions.h"
#include "shell/appcontext.h"
#include "ui/dialogs/about/aboutdialog.h"
#include "ui/dialogs/common/iconfolderpictures.h"
#include "ui/dialogs/find/finddialog.h"
#include "ui/dialogs/groups/groupsdialog.h"
#include "ui/dialogs/hostproperties/hostpropertiesdialog.h"
#include "ui/dialogs/programoptions/programoptionsdialog.h"
#include "ui/dialogs/programoptions/sitesoptions.h"
#include "ui/dialogs/waketimer/waketimerdialog.h"
#include "wake/waketimereditor.h"

#include <QApplication>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {
// A small monitor, drawn here: green screen online, grey offline.
void drawIcon(const QString& path, const QColor& screen)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so the area around the monitor must be cleared.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x40, 0x40, 0x48));
    p.setPen(Qt::NoPen);
    // The case covers x 2 to 30 and y 3 to 23; the screen drawn over it covers 5 to 27 and 6 to
    // 20, which leaves a frame of 3 pixels on each side.
    p.drawRoundedRect(2, 3, 28, 20, 3, 3);
    p.setBrush(screen);
    p.drawRect(5, 6, 22, 14);
    p.setBrush(QColor(0x40, 0x40, 0x48));
    p.drawRect(13, 23, 6, 4);
    p.drawRoundedRect(8, 27, 16, 3, 1, 1);
    // Painting is finished before the image is read for saving.
    p.end();
    image.save(path, "ICO");
}

// A host list with nothing in it, enough to satisfy the find dialog, which needs a target to be
// constructed.
class SampleList : public HostListTarget
{
public:
    QList<HostListItem> itemsInDisplayOrder() const override { return {}; }
    void clearHostSelection() override {}
    void selectHostItem(qint32) override {}
};

// Fills the tables directly rather than through the registry, so fields that belong together, such
// as the host count and the subnet address, are set by hand here.
void fillSample(HostInventory& inventory)
{
    const char* const names[] = {"workstation-anna", "nas", "printer"};
    inventory.hostTable.resize(3);
    for (int i = 0; i < 3; ++i) {
        HostRecord& host = inventory.hostTable[i];
        host.hostName = QString::fromLatin1(names[i]);
        // The three hosts get the addresses .17 to .19 and MAC addresses ending in 50 to 52.
        host.ipAddress = QStringLiteral("192.168.1.%1").arg(17 + i);
        host.subnetMask = QStringLiteral("255.255.255.0");
        host.subnetAddress = QStringLiteral("192.168.1.0");
        host.macAddress = QStringLiteral("00-1A-2B-3C-4D-5%1").arg(i);
        // Must match a file name that main() draws into the icon folder.
        host.iconFile = QStringLiteral("workstation_on.ico");
        host.state = StateOnline;
        host.statusText = host.hostName + QStringLiteral(" is online.");
    }
    inventory.hostTable[0].comment = QStringLiteral("Desk by the window");
    // Group names joined by a comma, spelled as in the group table below; Lab is left without a
    // member.
    inventory.hostTable[0].groups = QStringLiteral("Office,Backup");
    inventory.hostTable[0].notifyOnStateChanges = true;
    inventory.hostTable[0].checkPorts = {22, 3389};
    inventory.hostTable[0].networkInterface = QStringLiteral("enp3s0");
    // Has to agree with the resize above.
    inventory.hostCount = 3;
    GroupRecord office;
    office.groupName = QStringLiteral("Office");
    office.wakeOnAlarm = true;
    // Entries 1 to 5 share one wake time; the others keep their defaults.
    for (int day = 1; day <= 5; ++day)
        office.timer[day] = WakeDay{7, 30, 0, true};
    GroupRecord backup;
    backup.groupName = QStringLiteral("Backup");
    GroupRecord lab;
    lab.groupName = QStringLiteral("Lab");
    inventory.groupTable = {office, backup, lab, GroupRecord{}};
}
} // namespace

// Prepares the data and rule objects for all dialogs, then builds only the one named by the first
// argument. The dialogs are given references and pointers to these locals, so `dialog` is declared
// after them and is destroyed before them.
int main(int argc, char** argv)
{
    // Declared first and so destroyed last: a QApplication has to outlive its widgets.
    QApplication application(argc, argv);
    const QStringList args = QApplication::arguments();
    // Empty when no argument was given, which ends in the exit status 2 below.
    const QString which = args.value(1);
    AppContext app;
    // Loaded before any dialog is constructed, so that texts fetched during construction are
    // already in this language.
    if (args.size() > 2)
        app.language.loadLanguageFile(args.at(2));
    fillSample(app.inventory);
    // Replaces the whole settings object, so the sample values must be set after it.
    app.settings = AppSettings::defaults();
    app.settings.eventBeforeWake = QStringLiteral("/usr/local/bin/before-wake.sh");
    app.settings.runEventBeforeWake = true;
    app.tools.addExternalTool(app.services(), QStringLiteral("SSH|x-terminal-emulator -e ssh %1"));
    app.tools.addExternalTool(app.services(), QStringLiteral("Ping|x-terminal-emulator -e ping %1"));

    // The folder is removed when main() returns, so it has to stay in scope as long as the dialog
    // can ask for pictures.
    QTemporaryDir icons;
    drawIcon(QDir(icons.path()).filePath(QStringLiteral("workstation_on.ico")), QColor(0x3c, 0xb3, 0x71));
    drawIcon(QDir(icons.path()).filePath(QStringLiteral("workstation_off.ico")), QColor(0x9a, 0x9a, 0x9a));
    drawIcon(QDir(icons.path()).filePath(QStringLiteral("server.ico")), QColor(0x46, 0x82, 0xb4));
    IconFolderPictures pictures(icons.path());

    HostProperties hostRules(app.services(), app.inventory);
    ProgramOptions optionRules(app.services(), app.settings, app.tools);
    GroupListEditor groups(app.services(), app.inventory);
    WakeTimerEditor timer(app.services(), app.inventory);
    SampleList list;
    SitesOptions sites(app.settings, {});
    std::unique_ptr<QDialog> dialog;
    if (which == QLatin1String("newhost") || which == QLatin1String("hostproperties")) {
        // Held by its own type first, because prepareNewHost() and prepareHost() are not part of
        // QDialog; ownership passes to `dialog` afterwards.
        auto* d = new HostPropertiesDialog(app.services(), hostRules, pictures, false);
        if (which == QLatin1String("newhost"))
            d->prepareNewHost();
        else
            d->prepareHost(0, app.inventory.hostTable.at(0).hostName);
        dialog.reset(d);
    } else if (which.startsWith(QLatin1String("options-"))) {
        ProgramOptionsDialog::Environment environment;
        environment.languageFiles = {QStringLiteral("English.lng"), QStringLiteral("German.lng")};
        environment.pictures = &pictures;
        // The Sites (6) and Webhooks (7) pages; the Web access page needs a server and is left out.
        environment.sites = &sites;
        environment.settings = &app.settings;
        environment.webhooks = &app.webhooks();
        auto* d = new ProgramOptionsDialog(app.services(), optionRules, environment);
        // "options-" has 8 characters, so "options-6" selects index 6. Text that is no number
        // counts as 0, the first page.
        d->tabs->setCurrentIndex(which.mid(8).toInt());
        dialog.reset(d);
    } else if (which == QLatin1String("groups")) {
        dialog = std::make_unique<GroupsDialog>(app.services(), groups);
    } else if (which == QLatin1String("find")) {
        dialog = std::make_unique<FindDialog>(app.services(), app.inventory, list, false);
    } else if (which == QLatin1String("about")) {
        dialog = std::make_unique<AboutDialog>(app.services(), std::nullopt, false);
    } else if (which == QLatin1String("timer")) {
        // The editor is loaded before the dialog shows its values. The preset then changes the
        // editor, so the values are shown a second time.
        timer.loadCurrentSettingsForGroups({QStringLiteral("Office")});
        auto* d = new WakeTimerDialog(app.services(), timer, false);
        d->showLoadedSettings();
        timer.applyPreset(WakeTimerEditor::DayPreset::Workdays);
        d->showLoadedSettings();
        dialog.reset(d);
    } else {
        // An unknown name ends the program before any window appears, and the status tells the
        // calling script.
        return 2;
    }
    // Shown without exec(); the application's loop keeps it on screen and ends once this last
    // window is closed.
    dialog->show();
    return QApplication::exec();
}
