/*
 * Lays out header, body and button row from top to bottom and leaves the middle to the subclass,
 * which adds its controls to body() and calls centre() once they are in place. Cancel is connected
 * here; what OK does is for the subclass to connect. The label format is set at show time, when
 * the labels added by the subclass exist too.
 */
#include "ui/dialogs/common/dialogframe.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

DialogFrame::DialogFrame(QWidget* parent, bool withCancel)
    : QDialog(parent), m_heading(new QLabel(this)), m_introduction(new QLabel(this)), m_body(new QVBoxLayout),
      m_buttons(new QDialogButtonBox(this))
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    auto* header = new QFrame(this);
    header->setObjectName(QStringLiteral("dialogHeader"));
    header->setAutoFillBackground(true);
    QPalette headerPalette = header->palette();
    // Both colours are fixed, since a dark desktop theme would otherwise put light text on the
    // white header.
    headerPalette.setColor(QPalette::Window, QColor(Qt::white));
    headerPalette.setColor(QPalette::WindowText, QColor(Qt::black));
    header->setPalette(headerPalette);
    QFont bold = m_heading->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_heading->setFont(bold);
    m_introduction->setWordWrap(true);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 10, 12, 10);
    headerLayout->addWidget(m_heading);
    headerLayout->addWidget(m_introduction);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    m_ok = m_buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_ok->setDefault(true);
    // Without Cancel the pointer stays null, and cancelButton() returns null as well.
    if (withCancel)
        m_cancel = m_buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 10);
    layout->setSpacing(0);
    layout->addWidget(header);
    layout->addWidget(line);
    m_body->setContentsMargins(12, 10, 12, 10);
    // Only the body has a stretch factor, so it takes the extra height when the dialog grows.
    layout->addLayout(m_body, 1);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(12, 0, 12, 0);
    buttonRow->addWidget(m_buttons);
    layout->addLayout(buttonRow);
}

void DialogFrame::setHeading(const QString& title, const QString& introduction)
{
    m_heading->setText(title);
    m_introduction->setText(introduction);
    m_introduction->setVisible(!introduction.isEmpty());
}

void DialogFrame::centre()
{
    adjustSize();
    const QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr;
    QRect area;
    // A hidden owner is passed over like a missing one, and the primary screen is used.
    if (owner && owner->isVisible())
        area = owner->frameGeometry();
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        area = screen->availableGeometry();
    // The size must be final by now, hence adjustSize first. With the area's centre at (500, 400)
    // and a dialog of 560 by 300, whose own centre is (279, 149), the top left corner goes to
    // (221, 251).
    if (area.isValid())
        move(area.center() - rect().center());
}

void DialogFrame::showEvent(QShowEvent* event)
{
    // A label left to guess (Qt::AutoText) would draw a host named "<i>x" in italics, or
    // swallow one named "<script>...</script>".
    for (QLabel* label : findChildren<QLabel*>())
        label->setTextFormat(Qt::PlainText);
    QDialog::showEvent(event);
}
