#include "ui/dialogs/waketimer/waketimerdialog.h"

#include "core/logwriter.h"
#include "core/services.h"
#include "lang/language.h"
#include "wake/waketimereditor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>

namespace {
QComboBox* numberBox(QWidget* parent, int last)
{
    auto* box = new QComboBox(parent);
    for (int i = 0; i <= last; ++i)
        box->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return box;
}
} // namespace

WakeTimerDialog::WakeTimerDialog(Services& services, WakeTimerEditor& editor, bool failSafe, QWidget* parent)
    : DialogFrame(parent), lstDay(new QListWidget(this)),
      chkEnabled(new QCheckBox(QStringLiteral("Active"), this)), cboHour2(numberBox(this, 23)),
      cboMinute2(numberBox(this, 59)), cboSecond2(numberBox(this, 59)),
      cmdActivate(new QPushButton(QStringLiteral("Apply"), this)), lblConclusion(new QLabel(this)),
      dayMenu(new QMenu(this)), m_services(services), m_editor(editor),
      m_timerFrame(new QGroupBox(QStringLiteral("Timer"), this)),
      m_conclusionFrame(new QGroupBox(QStringLiteral("Conclusion"), this)),
      m_startLabel(new QLabel(QStringLiteral("Start time:"), this))
{
    setObjectName(QStringLiteral("frmGroupWake"));
    setWindowTitle(QStringLiteral("Timer"));
    setHeading(
        QStringLiteral("Quorvel - Timer"),
        QStringLiteral("On this page you can set up a timer for the selected host(s). Please note that "
                       "you have not installed or selected any language file."));
    for (const QString& line : WakeTimerEditor::builtInDayLines()) {
        auto* item = new QListWidgetItem(line, lstDay);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    lstDay->setContextMenuPolicy(Qt::CustomContextMenu);
    lstDay->setMinimumWidth(150);
    lstDay->setFixedHeight(lstDay->sizeHintForRow(0) * 7 + 2 * lstDay->frameWidth() + 8);
    static const char* const presetTexts[] = {"Workdays", "Weekend", "All", "None"};
    static const WakeTimerEditor::DayPreset presets[] = {
        WakeTimerEditor::DayPreset::Workdays, WakeTimerEditor::DayPreset::Weekend,
        WakeTimerEditor::DayPreset::All, WakeTimerEditor::DayPreset::None};
    for (int i = 0; i < 4; ++i) {
        m_presets[i] = dayMenu->addAction(QString::fromLatin1(presetTexts[i]));
        connect(m_presets[i], &QAction::triggered, this, [this, preset = presets[i]] {
            m_editor.applyPreset(preset);
            syncChecks();
        });
    }
    connect(lstDay, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { dayMenu->popup(lstDay->viewport()->mapToGlobal(position)); });
    connect(lstDay, &QListWidget::currentRowChanged, this, &WakeTimerDialog::showDay);
    connect(lstDay, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_editor.setChecked(lstDay->row(item), item->checkState() == Qt::Checked);
    });
    connect(cmdActivate, &QPushButton::clicked, this, &WakeTimerDialog::ApplyToCheckedDays);
    // Enter in the day list, the time boxes or the Active box applies instead of closing.
    for (QWidget* widget :
         {static_cast<QWidget*>(lstDay), static_cast<QWidget*>(cboHour2), static_cast<QWidget*>(cboMinute2),
          static_cast<QWidget*>(cboSecond2), static_cast<QWidget*>(chkEnabled)})
        widget->installEventFilter(this);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(cboHour2);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), this));
    timeRow->addWidget(cboMinute2);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), this));
    timeRow->addWidget(cboSecond2);
    timeRow->addStretch(1);
    auto* settings = new QVBoxLayout;
    settings->addWidget(chkEnabled);
    settings->addWidget(m_startLabel);
    settings->addLayout(timeRow);
    settings->addStretch(1);
    settings->addWidget(cmdActivate, 0, Qt::AlignLeft);
    auto* timerLayout = new QHBoxLayout(m_timerFrame);
    timerLayout->addWidget(lstDay);
    timerLayout->addLayout(settings, 1);
    body()->addWidget(m_timerFrame);

    lblConclusion->setWordWrap(true);
    lblConclusion->setMinimumHeight(lblConclusion->fontMetrics().lineSpacing() * 4);
    lblConclusion->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lblConclusion->setText(QStringLiteral("The timer is not activated."));
    auto* conclusionLayout = new QVBoxLayout(m_conclusionFrame);
    conclusionLayout->addWidget(lblConclusion);
    body()->addWidget(m_conclusionFrame);

    setTabOrder(lstDay, chkEnabled);
    setTabOrder(chkEnabled, cboHour2);
    setTabOrder(cboHour2, cboMinute2);
    setTabOrder(cboMinute2, cboSecond2);
    setTabOrder(cboSecond2, cmdActivate);
    setTabOrder(cmdActivate, okButton());
    setTabOrder(okButton(), cancelButton());
    cmdActivate->setAutoDefault(false);

    connect(okButton(), &QPushButton::clicked, this, [this] {
        m_editor.commit();
        accept();
    });
    if (!failSafe)
        Translate();
    setMinimumWidth(520);
    centre();
}

void WakeTimerDialog::Translate()
{
    const Language& lang = m_services.lang;
    if (lang.LanguageLoadFailed() || lang.CurrentLanguageFile().isEmpty())
        return;
    const QString missing = Language::Missing;
    setWindowTitle(lang.fGetText(58, missing));
    setHeading(lang.fGetText(179, missing), lang.fGetText(162, missing));
    okButton()->setText(lang.fGetText(0, missing));
    cancelButton()->setText(lang.fGetText(1, missing));
    m_timerFrame->setTitle(lang.fGetText(60, QStringLiteral("Timer")));
    m_startLabel->setText(lang.fGetText(59, missing));
    m_conclusionFrame->setTitle(lang.fGetText(157, QStringLiteral("Conclusion")));
    cmdActivate->setText(lang.fGetText(158, QStringLiteral("Apply")));
    chkEnabled->setText(lang.fGetText(159, QStringLiteral("Active")));
    lblConclusion->setText(lang.fGetText(184, QStringLiteral("The timer is not activated.")));
    m_presets[0]->setText(lang.fGetText(185, QStringLiteral("Workdays")));
    m_presets[1]->setText(lang.fGetText(186, QStringLiteral("Weekend")));
    m_presets[2]->setText(lang.fGetText(187, QStringLiteral("All")));
    m_presets[3]->setText(lang.fGetText(188, QStringLiteral("None")));
    QStringList lines;
    for (int i = 0; i < 7; ++i) {
        lines.append(lang.fGetText(static_cast<qint16>(100 + i), missing));
        lstDay->item(i)->setText(lines.last());
    }
    m_editor.setDayLines(lines);
}

void WakeTimerDialog::showLoadedSettings()
{
    syncChecks();
    lstDay->setCurrentRow(0);
    showDay(0);
    updateConclusion();
}

void WakeTimerDialog::showDay(int day)
{
    if (day < 0 || day > 6)
        return;
    const WakeDay& values = m_editor.day(day);
    cboHour2->setCurrentIndex(values.WakeHour);
    cboMinute2->setCurrentIndex(values.WakeMinute);
    cboSecond2->setCurrentIndex(values.WakeSecond);
    chkEnabled->setChecked(values.WakeEnabled);
}

void WakeTimerDialog::ApplyToCheckedDays()
{
    m_editor.ApplyToCheckedDays(chkEnabled->isChecked(), cboHour2->currentIndex(), cboMinute2->currentIndex(),
                                cboSecond2->currentIndex());
    updateConclusion();
}

void WakeTimerDialog::syncChecks()
{
    const QSignalBlocker blocker(lstDay);
    for (int i = 0; i < 7; ++i)
        lstDay->item(i)->setCheckState(m_editor.isChecked(i) ? Qt::Checked : Qt::Unchecked);
}

void WakeTimerDialog::updateConclusion()
{
    lblConclusion->setText(m_editor.UpdateConclusion());
}

bool WakeTimerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            ApplyToCheckedDays();
            return true;
        }
    }
    return DialogFrame::eventFilter(watched, event);
}
