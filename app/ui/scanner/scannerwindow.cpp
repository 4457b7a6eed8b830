/*
 * Builds the dialog for a network scan and connects it to a NetworkScanner, which supplies the
 * result lines and the state for the buttons. Clicks become calls on the scanner; its linesChanged
 * and controlsChanged signals make the window read lines and button states back. The constructor
 * creates the widgets, sets their texts and loads the scanner's data before it connects these
 * signals, and it ends by bringing the buttons up to date.
 */
#include "ui/scanner/scannerwindow.h"

#include "lang/language.h"
#include "scanner/networkscanner.h"
#include "shell/appcontext.h"

#include <QApplication>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {
constexpr int BoxDigits = 3;
} // namespace

ScannerWindow::ScannerWindow(AppContext& app, QWidget* parent) : QDialog(parent), m_app(app)
{
    m_scanner = new NetworkScanner(app.services(), app.hostsFile(), app.inventory, this);
    // The status cycle rests while the scan runs; its timer comes back as it was.
    auto timerWasOn = std::make_shared<bool>(false);
    // Both hooks share one flag through the shared_ptr, which keeps it alive after the constructor
    // returns. The timer state is read before the stop, since afterwards it would no longer tell
    // whether the timer has to be started again.
    m_scanner->setHooks({[&app, timerWasOn] {
                             StatusMonitor& status = app.status();
                             status.waitForPingThreadToFinish();
                             *timerWasOn = status.statusTimerEnabled();
                             status.stopStatusTimer();
                             status.waitForPingThreadToFinish();
                         },
                         [&app, timerWasOn] {
                             if (*timerWasOn)
                                 app.status().startStatusTimer();
                         },
                         {}});
    m_scanner->setHostsFolder(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));

    buildControls();
    translate();
    m_scanner->load();
    // value() gives an empty string for an index past the end, so a short list leaves the
    // remaining boxes blank.
    const QStringList boxes = m_scanner->addressBoxes();
    for (size_t i = 0; i < m_boxes.size(); ++i)
        m_boxes[i]->setText(boxes.value(static_cast<qsizetype>(i)));

    connect(m_scanner, &NetworkScanner::linesChanged, this, &ScannerWindow::showLines);
    connect(m_scanner, &NetworkScanner::controlsChanged, this, &ScannerWindow::showControls);
    connect(m_start, &QPushButton::clicked, this, [this] {
        // The port validator restricts typing but lets the field be empty, so startScan() gets the
        // raw text and not a checked number.
        m_scanner->startScan({m_boxes[0]->text(), m_boxes[1]->text(), m_boxes[2]->text()}, m_port->text());
    });
    // The dialog closes only when saveFile() returns true; otherwise it stays open.
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_scanner->saveFile())
            accept();
    });
    // currentRow() is -1 while no item is current, which can happen with a filled list, as the
    // button depends on the item count alone.
    connect(m_removeItem, &QPushButton::clicked, this,
            [this] { m_scanner->removeLine(m_list->currentRow()); });
    connect(m_removeAll, &QPushButton::clicked, m_scanner, &NetworkScanner::removeAll);
    connect(m_list, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { m_scanner->editLine(m_list->row(item)); });
    showControls();
}

ScannerWindow::~ScannerWindow() = default;

// exec() runs its own event loop until the dialog closes, so the window can live on the stack and
// the caller waits until then.
void ScannerWindow::openModal(AppContext& app, QWidget* parent)
{
    ScannerWindow window(app, parent);
    window.exec();
}

// Has to run before translate(), which uses the pointers set here. The loop over the labels must
// stay last, since it only reaches labels that already exist.
void ScannerWindow::buildControls()
{
    m_optionsFrame = new QGroupBox(this);
    m_explanation = new QLabel(m_optionsFrame);
    m_explanation->setWordWrap(true);
    m_addressLabel = new QLabel(m_optionsFrame);
    m_portLabel = new QLabel(m_optionsFrame);
    auto* address = new QHBoxLayout;
    address->setSpacing(2);
    address->addWidget(m_addressLabel);
    address->addSpacing(6);
    for (size_t i = 0; i < m_boxes.size(); ++i) {
        auto* box = new QLineEdit(m_optionsFrame);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 12);
        box->installEventFilter(this);
        // The index is captured by value so that each box reports its own position. textEdited
        // fires for user edits but not for setText(), so filling or trimming a box from code does
        // not come back here.
        connect(box, &QLineEdit::textEdited, this, [this, i](const QString& text) { onBoxEdited(i, text); });
        m_boxes[i] = box;
        if (i > 0)
            address->addWidget(new QLabel(QStringLiteral("."), m_optionsFrame));
        address->addWidget(box);
    }
    address->addWidget(new QLabel(QStringLiteral(".1 - 254"), m_optionsFrame));
    address->addSpacing(16);
    address->addWidget(m_portLabel);
    m_port = new QLineEdit(QStringLiteral("7"), m_optionsFrame);
    m_port->setValidator(new QIntValidator(1, 65535, m_port));
    m_port->setAlignment(Qt::AlignCenter);
    m_port->setFixedWidth(m_port->fontMetrics().horizontalAdvance(QStringLiteral("000000")) + 12);
    address->addWidget(m_port);
    address->addStretch(1);
    m_start = new QPushButton(m_optionsFrame);
    m_start->setDefault(true);
    m_start->setMinimumWidth(m_start->fontMetrics().horizontalAdvance(QStringLiteral("Searching...")) + 32);
    address->addWidget(m_start);
    auto* options = new QVBoxLayout(m_optionsFrame);
    options->addWidget(m_explanation);
    options->addLayout(address);

    m_resultsFrame = new QGroupBox(this);
    m_list = new QListWidget(m_resultsFrame);
    m_list->setAlternatingRowColors(true);
    m_removeItem = new QPushButton(m_resultsFrame);
    m_removeAll = new QPushButton(m_resultsFrame);
    m_save = new QPushButton(m_resultsFrame);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_removeItem);
    buttons->addWidget(m_removeAll);
    buttons->addStretch(1);
    buttons->addWidget(m_save);
    auto* results = new QVBoxLayout(m_resultsFrame);
    results->addWidget(m_list, 1);
    results->addLayout(buttons);

    m_heading = new QLabel(this);
    QFont headingFont = m_heading->font();
    headingFont.setBold(true);
    headingFont.setPointSizeF(headingFont.pointSizeF() * 1.25);
    m_heading->setFont(headingFont);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_heading);
    layout->addWidget(m_optionsFrame);
    layout->addWidget(m_resultsFrame, 1);
    resize(640, 480);
    // Language texts are shown as they are, never read as markup.
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
}

// The start button is left out, because its caption comes from the scanner and is set in
// showControls().
void ScannerWindow::translate()
{
    const Language& lang = m_app.language;
    setWindowTitle(lang.text(TextId::NetworkScanner, QStringLiteral("Network scanner")));
    m_resultsFrame->setTitle(lang.text(TextId::ScanResults, QStringLiteral("Scan Results:")));
    m_explanation->setText(lang.text(
        TextId::ScannerIntroduction,
        QStringLiteral("Enter the first three parts of your network's IP address and the port, then click "
                       "Start Scan. Every host that answers is listed with its name and MAC address. Remove "
                       "the entries you do not want and save the rest as a new hosts file.")));
    m_optionsFrame->setTitle(lang.text(TextId::ScanOptions, QStringLiteral("Scan Options:")));
    m_addressLabel->setText(lang.text(TextId::NetworkIpAddress, QStringLiteral("Network IP Address:")));
    m_portLabel->setText(lang.text(TextId::PortLabel, QStringLiteral("Port:")));
    m_save->setText(lang.text(TextId::SaveFileButton, QStringLiteral("Save File")));
    m_removeItem->setText(lang.text(TextId::RemoveItem, QStringLiteral("Remove Item")));
    m_heading->setText(lang.text(TextId::ScannerTitle, QStringLiteral("Quorvel - Network scanner")));
    m_removeAll->setText(lang.text(TextId::RemoveAll, QStringLiteral("Remove All")));
}

void ScannerWindow::showLines()
{
    // clear() loses the current row, so it is remembered first and then limited to the new last
    // row: with row 4 current and four lines left, row 3 becomes current. An empty list or no
    // earlier row gives -1, which selects nothing.
    const int row = m_list->currentRow();
    m_list->clear();
    m_list->addItems(m_scanner->lines());
    m_list->setCurrentRow(std::min(row, m_list->count() - 1));
    showControls();
}

void ScannerWindow::showControls()
{
    m_start->setText(m_scanner->startButtonText());
    m_start->setEnabled(!m_scanner->isScanning());
    m_save->setEnabled(m_scanner->saveEnabled());
    m_removeItem->setEnabled(m_list->count() > 0);
    m_removeAll->setEnabled(m_list->count() > 0);
}

// The third character in box 0 or 1 moves the focus on and selects the next box's text, so an
// address can be typed without the Tab key. In the last box a fourth character is cut off with a
// beep: 1234 becomes 123.
void ScannerWindow::onBoxEdited(size_t box, const QString& text)
{
    if (text.size() < BoxDigits)
        return;
    if (box + 1 < m_boxes.size()) {
        if (text.size() == BoxDigits) {
            m_boxes[box + 1]->setFocus();
            m_boxes[box + 1]->selectAll();
        }
        return;
    }
    if (text.size() > BoxDigits) {
        QApplication::beep();
        m_boxes[box]->setText(text.left(BoxDigits));
    }
}

bool ScannerWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Entering a box selects its text, so a new address is simply typed over the old.
    if (event->type() == QEvent::FocusIn) {
        // The zero timer delays selectAll() until the current event is done, since a mouse click
        // that brings the focus also places the cursor and would drop the selection. With the box
        // as context, the call is cancelled if the box is destroyed first.
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, &QLineEdit::selectAll);
    }
    return QDialog::eventFilter(watched, event);
}
