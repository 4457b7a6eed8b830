/*
 * Shows the hosts files of a folder in a modal dialog and returns the one the user settles on. The
 * constructor builds the widgets, connects them and fills the list; choose() then runs the dialog
 * and reads the answer from the HostsFileSelection member. Button handlers pass the selected list
 * entry to that member, which does the file and settings work, and then bring the list or the
 * standard-file label up to date. A network scan is optional and has to be supplied through
 * setScanNetwork before choose() blocks.
 */
#include "ui/hostsfilewindow/hostsfilewindow.h"

#include "core/logwriter.h"
#include "core/services.h"
#include "core/tooltiptext.h"
#include "lang/language.h"
#include "settings/appsettings.h"
#include "ui/artwork/artwork.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

HostsFileWindow::HostsFileWindow(Services& services, AppSettings& settings, const HostsFolder& folder,
                                 const QString& currentHostsFile, std::function<void()> saveSettings,
                                 QWidget* parent)
    : QDialog(parent), m_services(services),
      m_selection(services, settings, folder, currentHostsFile, std::move(saveSettings)),
      m_list(new QListWidget(this)), m_standard(new QLabel(this))
{
    const Language& lang = services.lang;
    setObjectName(QStringLiteral("frmHostsFile"));
    setWindowTitle(lang.text(TextId::Quorvel, QStringLiteral("Quorvel")));
    setWindowIcon(programIcon());

    // Auto-default is turned off because a focused push button in a dialog would otherwise take
    // over as the default; Enter is meant to stay with OK.
    const auto button = [this](const QString& name, const QString& text) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    m_create =
        button(QStringLiteral("Command2"), lang.text(TextId::CreateFile, QStringLiteral("Create File")));
    m_delete =
        button(QStringLiteral("Command3"), lang.text(TextId::DeleteFile, QStringLiteral("Delete File")));
    m_scanButton =
        button(QStringLiteral("Command5"), lang.text(TextId::ScanNetwork, QStringLiteral("Scan Network")));
    m_useAsStandard = button(
        QStringLiteral("Command1"),
        lang.text(TextId::DoNotShowWizardAgain, QStringLiteral("Do not show this wizard again, and use the "
                                                               "selected file")));
    m_useWizard =
        button(QStringLiteral("Command4"), lang.text(TextId::UseWizard, QStringLiteral("Use wizard")));
    m_ok = button(QStringLiteral("OKButton"), lang.text(TextId::Ok, QStringLiteral("OK")));
    m_cancel = button(QStringLiteral("CancelButton"), lang.text(TextId::Cancel, QStringLiteral("Cancel")));
    m_ok->setDefault(true);
    // Stays disabled until setScanNetwork supplies a callable.
    m_scanButton->setEnabled(false);
    m_scanButton->setToolTip(QStringLiteral("The network scanner is not available in this version."));

    auto* frame = new QGroupBox(lang.text(TextId::Welcome, QStringLiteral("Welcome!")), this);
    auto* title =
        new QLabel(lang.text(TextId::WelcomeToQuorvel, QStringLiteral("Welcome to the Quorvel!")), frame);
    title->setObjectName(QStringLiteral("lblWizName"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    // Scales with the user's font instead of fixing a size: 10 points become 13.5.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.35);
    title->setFont(titleFont);
    auto* explanation = new QLabel(
        lang.text(TextId::HostsFileWizardIntroduction,
                  QStringLiteral("Choose a hosts file from the list, create a new empty one with "
                                 "\"Create File\", or let the network scanner find the hosts of your "
                                 "network.")),
        frame);
    explanation->setObjectName(QStringLiteral("Label3"));
    explanation->setWordWrap(true);
    m_list->setObjectName(QStringLiteral("File1"));
    m_list->setToolTip(plainToolTip(folder.path()));

    auto* side = new QVBoxLayout;
    side->addWidget(m_create);
    side->addWidget(m_delete);
    side->addSpacing(12);
    side->addWidget(m_scanButton);
    side->addStretch(1);
    auto* listRow = new QHBoxLayout;
    listRow->addWidget(m_list, 1);
    listRow->addLayout(side);
    auto* standardRow = new QHBoxLayout;
    auto* standardCaption =
        new QLabel(lang.text(TextId::StandardFile, QStringLiteral("Standart file:")), frame);
    standardCaption->setObjectName(QStringLiteral("Label1"));
    m_standard->setObjectName(QStringLiteral("lblStandart"));
    QFont standardFont = m_standard->font();
    standardFont.setBold(true);
    m_standard->setFont(standardFont);
    standardRow->addWidget(standardCaption);
    // A twip is 1/1440 inch, so at 96 pixels per inch 40 twips are about 2.7 pixels, rounded to 3.
    standardRow->addSpacing(3); // 40 twips
    standardRow->addWidget(m_standard, 1);
    auto* wizardRow = new QHBoxLayout;
    wizardRow->addWidget(m_useAsStandard);
    wizardRow->addWidget(m_useWizard);
    wizardRow->addStretch(1);

    // The list and side buttons were created as children of the window; adding their layouts here
    // moves them into the frame.
    auto* inner = new QVBoxLayout(frame);
    inner->addWidget(title);
    inner->addWidget(explanation);
    inner->addSpacing(6);
    inner->addLayout(listRow, 1);
    inner->addLayout(wizardRow);
    inner->addLayout(standardRow);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(frame, 1);
    outer->addLayout(buttons);
    // File names and language texts are shown as they are, never read as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);

    connect(m_create, &QPushButton::clicked, this, &HostsFileWindow::createFile);
    connect(m_delete, &QPushButton::clicked, this, &HostsFileWindow::deleteFile);
    connect(m_scanButton, &QPushButton::clicked, this, &HostsFileWindow::scanNetwork);
    connect(m_useAsStandard, &QPushButton::clicked, this, &HostsFileWindow::useAsStandardFile);
    connect(m_useWizard, &QPushButton::clicked, this, &HostsFileWindow::useWizard);
    connect(m_ok, &QPushButton::clicked, this, &HostsFileWindow::acceptSelection);
    connect(m_cancel, &QPushButton::clicked, this, &HostsFileWindow::cancelSelection);
    connect(m_list, &QListWidget::itemDoubleClicked, this, &HostsFileWindow::acceptSelection);
    connect(m_list, &QListWidget::itemSelectionChanged, this, &HostsFileWindow::updateButtons);

    m_standard->setText(m_selection.standardFileText());
    m_standard->setToolTip(plainToolTip(m_selection.standardFilePath()));
    // The file in use is preselected; when it gives no name, the standard file is tried, and
    // refreshList falls back to the first row.
    const QString preferred = folder.nameOf(currentHostsFile);
    refreshList(preferred.isEmpty() ? folder.nameOf(m_selection.standardFilePath()) : preferred);
    resize(560, 440);
}

QString HostsFileWindow::choose()
{
    m_services.log.debug(QStringLiteral("frmHostsFile::Form_Load()"));
    // Centres the window in the area left free by task bars. At 560 by 440 its centre is (279,
    // 219); with a free area of 1920 by 1040 from the origin, centred on (959, 519), it moves to
    // (680, 300).
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // Blocks until the dialog closes. The result code is not needed, because cancelSelection
    // empties the chosen file.
    exec();
    return m_selection.chosenFile();
}

void HostsFileWindow::setScanNetwork(std::function<void(QWidget*)> scan)
{
    m_scan = std::move(scan);
    m_scanButton->setEnabled(bool(m_scan));
    m_scanButton->setToolTip(QString());
}

void HostsFileWindow::refreshList(const QString& select)
{
    // Read before clear(), which drops the selection. After a deletion the kept name is no longer
    // in the list, so the first row is selected instead.
    const QString keep = select.isEmpty() ? selectedName() : select;
    m_list->clear();
    m_list->addItems(m_selection.files());
    const QList<QListWidgetItem*> found = m_list->findItems(keep, Qt::MatchExactly);
    if (!found.isEmpty())
        m_list->setCurrentItem(found.first());
    else if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Called directly too, so that an empty list also leaves the buttons disabled.
    updateButtons();
}

QString HostsFileWindow::selectedName() const
{
    const QList<QListWidgetItem*> items = m_list->selectedItems();
    return items.isEmpty() ? QString() : items.first()->text();
}

void HostsFileWindow::updateButtons()
{
    // These three buttons act on a selected file; the others work without one.
    const bool selected = !selectedName().isEmpty();
    m_delete->setEnabled(selected);
    m_useAsStandard->setEnabled(selected);
    m_ok->setEnabled(selected);
}

void HostsFileWindow::keyPressEvent(QKeyEvent* event)
{
    // Escape is the Cancel button, not a silent close.
    if (event->key() == Qt::Key_Escape) {
        // QDialog's own Escape handling would reject without emptying the answer, so a file set by
        // "use as standard" would still be returned. The click goes through cancelSelection, which
        // clears it first.
        m_cancel->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void HostsFileWindow::createFile()
{
    const QString created = m_selection.createFile();
    // An empty name, when nothing was created, makes refreshList keep the present selection.
    refreshList(created);
}

void HostsFileWindow::deleteFile()
{
    if (m_selection.deleteFile(selectedName()))
        refreshList();
}

void HostsFileWindow::scanNetwork()
{
    if (!m_scan)
        return;
    // The window is passed along for the scan's use; the list is read again afterwards to pick up
    // files added meanwhile.
    m_scan(this);
    refreshList();
}

void HostsFileWindow::useAsStandardFile()
{
    if (!m_selection.useAsStandard(selectedName()))
        return;
    // Reads the label text back from the selection, so it shows what is now in the settings.
    m_standard->setText(m_selection.standardFileText());
    m_standard->setToolTip(plainToolTip(m_selection.standardFilePath()));
}

void HostsFileWindow::useWizard()
{
    m_selection.useWizard();
    m_standard->setText(m_selection.standardFileText());
    // No standard file is left, so there is no path to show.
    m_standard->setToolTip(QString());
}

void HostsFileWindow::acceptSelection()
{
    // Without a usable name the dialog stays open. A double click arrives here as well, and works
    // on the selected entry rather than the item the signal carries.
    if (m_selection.accept(selectedName()))
        accept();
}

void HostsFileWindow::cancelSelection()
{
    // Clears the answer before the dialog closes, because choose() reads it right after exec()
    // returns.
    m_selection.cancel();
    reject();
}
