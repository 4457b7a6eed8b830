#include "ui/menus/hostsfilesaveas.h"

#include "core/hostinventory.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "fileformats/hostsfile.h"
#include "lang/language.h"

#include <QFileInfo>

bool saveHostsFileAs(Services& services, HostsFile& hostsFile, HostsFileFormat format)
{
    const bool mp = format == HostsFileFormat::Mp;
    services.log.debug(mp ? QStringLiteral("frmWake::mnuFileSaveMP_Click()")
                          : QStringLiteral("frmWake::mnuFileSaveXML_Click()"));
    HostInventory& inventory = hostsFile.inventory();
    const QString& current = inventory.currentHostsFile;
    // The extension is the file name's own: a dot in a folder name is none.
    const QString fileName = QFileInfo(current).fileName();
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString proposed =
        current.first(current.size() - (fileName.size() - dot)) + (mp ? u".mp" : u".xml");
    const QString title = mp ? services.lang.text(TextId::SaveAsMp, QStringLiteral("Save As MP..."))
                             : services.lang.text(TextId::SaveAsXml, QStringLiteral("Save As XML..."));
    const QString filter = mp ? QStringLiteral("MP (*.mp)") : QStringLiteral("XML (*.xml)");
    QString chosen = services.prompts.chooseSaveFile(title, proposed, {filter});
    if (chosen.size() <= 3)
        return false;
    // A name typed without an extension would name no format: it gets the chosen one's. The dialog
    // asked about replacing the name as typed, so replacing the file it now names is asked here.
    const QString suffix = QFileInfo(chosen).suffix().toLower();
    if (suffix != u"mp" && suffix != u"xml") {
        chosen += mp ? u".mp" : u".xml";
        if (QFileInfo::exists(chosen) &&
            !services.prompts.askYesNo(
                title, QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(chosen), false))
            return false;
    }
    if (!hostsFile.saveHostsList(chosen, inventory.hostTable, inventory.groupTable))
        return false;
    inventory.currentHostsFile = chosen;
    return true;
}
