/*
 * Shows the seven days of a wake timer and edits them through WakeTimerEditor, which holds the
 * values while the dialog only displays them. Check marks travel both ways: a click goes to the
 * editor through itemChanged, and a preset goes through the editor and comes back by syncChecks().
 * The time and the Active box reach the editor only through applyToCheckedDays(), and OK then
 * commits. The constructor does not show the editor's values, so showLoadedSettings() has to
 * follow it.
 */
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
// Fills the box with two-digit numbers from 00 up to and including last, so the index of an entry
// equals its number. With last = 23 there are 24 entries, and index 7 shows "07". showDay() and
// applyToCheckedDays() rely on this and use the index as the value.
QComboBox* numberBox(QWidget* parent, int last)
{
    auto* box = new QComboBox(parent);
    for (int i = 0; i <= last; ++i)
        box->addItem(QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')));
    return box;
}
} // namespace

WakeTimerDialog::WakeTimerDialog(Services& services, WakeTimerEditor& editor, bool failSafe, QWidget* parent)
    : DialogFrame(parent), dayList(new QListWidget(this)),
      enabledCheckBox(new QCheckBox(QStringLiteral("Active"), this)), hour2Combo(numberBox(this, 23)),
      minute2Combo(numberBox(this, 59)), second2Combo(numberBox(this, 59)),
      activateButton(new QPushButton(QStringLiteral("Apply"), this)), conclusionLabel(new QLabel(this)),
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
    // The rows are made before itemChanged is connected, so setting up their flags and marks here
    // does not write to the editor. Row i stands for day i of the editor throughout the dialog.
    for (const QString& line : WakeTimerEditor::builtInDayLines()) {
        auto* item = new QListWidgetItem(line, dayList);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    dayList->setContextMenuPolicy(Qt::CustomContextMenu);
    dayList->setMinimumWidth(150);
    // Tall enough for seven rows plus the frame on both edges and 8 pixels to spare; the rows must
    // exist by now, since the height is taken from row 0.
    dayList->setFixedHeight(dayList->sizeHintForRow(0) * 7 + 2 * dayList->frameWidth() + 8);
    // The two arrays run in parallel, and retranslate() sets the menu texts by the same positions
    // 0 to 3, so a new order has to be made in all three places.
    static const char* const presetTexts[] = {"Workdays", "Weekend", "All", "None"};
    static const WakeTimerEditor::DayPreset presets[] = {
        WakeTimerEditor::DayPreset::Workdays, WakeTimerEditor::DayPreset::Weekend,
        WakeTimerEditor::DayPreset::All, WakeTimerEditor::DayPreset::None};
    for (int i = 0; i < 4; ++i) {
        m_presets[i] = dayMenu->addAction(QString::fromLatin1(presetTexts[i]));
        // The preset is captured by value because the loop variable is gone when the action fires.
        // The editor changes first, then the marks are read back from it.
        connect(m_presets[i], &QAction::triggered, this, [this, preset = presets[i]] {
            m_editor.applyPreset(preset);
            syncChecks();
        });
    }
    connect(dayList, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { dayMenu->popup(dayList->viewport()->mapToGlobal(position)); });
    connect(dayList, &QListWidget::currentRowChanged, this, &WakeTimerDialog::showDay);
    // itemChanged reports a new text as well as a new mark, so setText() in retranslate() also
    // sends the row's present mark to the editor.
    connect(dayList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        m_editor.setChecked(dayList->row(item), item->checkState() == Qt::Checked);
    });
    connect(activateButton, &QPushButton::clicked, this, &WakeTimerDialog::applyToCheckedDays);
    // Enter in the day list, the time boxes or the Active box applies instead of closing.
    for (QWidget* widget : {static_cast<QWidget*>(dayList), static_cast<QWidget*>(hour2Combo),
                            static_cast<QWidget*>(minute2Combo), static_cast<QWidget*>(second2Combo),
                            static_cast<QWidget*>(enabledCheckBox)})
        widget->installEventFilter(this);

    auto* timeRow = new QHBoxLayout;
    timeRow->addWidget(hour2Combo);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), this));
    timeRow->addWidget(minute2Combo);
    timeRow->addWidget(new QLabel(QStringLiteral(":"), this));
    timeRow->addWidget(second2Combo);
    timeRow->addStretch(1);
    auto* settings = new QVBoxLayout;
    settings->addWidget(enabledCheckBox);
    settings->addWidget(m_startLabel);
    settings->addLayout(timeRow);
    settings->addStretch(1);
    settings->addWidget(activateButton, 0, Qt::AlignLeft);
    auto* timerLayout = new QHBoxLayout(m_timerFrame);
    timerLayout->addWidget(dayList);
    timerLayout->addLayout(settings, 1);
    body()->addWidget(m_timerFrame);

    conclusionLabel->setWordWrap(true);
    conclusionLabel->setMinimumHeight(conclusionLabel->fontMetrics().lineSpacing() * 4);
    conclusionLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    conclusionLabel->setText(QStringLiteral("The timer is not activated."));
    auto* conclusionLayout = new QVBoxLayout(m_conclusionFrame);
    conclusionLayout->addWidget(conclusionLabel);
    body()->addWidget(m_conclusionFrame);

    setTabOrder(dayList, enabledCheckBox);
    setTabOrder(enabledCheckBox, hour2Combo);
    setTabOrder(hour2Combo, minute2Combo);
    setTabOrder(minute2Combo, second2Combo);
    setTabOrder(second2Combo, activateButton);
    setTabOrder(activateButton, okButton());
    setTabOrder(okButton(), cancelButton());
    // Keeps Apply from becoming the button that the dialog presses on Enter when it gets the
    // focus.
    activateButton->setAutoDefault(false);

    // The editor writes its working copy before the dialog closes. Values still in the boxes that
    // were not applied are not part of it.
    connect(okButton(), &QPushButton::clicked, this, [this] {
        m_editor.commit();
        accept();
    });
    // In fail-safe mode the built-in English texts set above stay.
    if (!failSafe)
        retranslate();
    setMinimumWidth(520);
    centre();
}

// Replaces the built-in texts with those of the loaded language file. It also resets the
// conclusion to "not activated", so a call after showLoadedSettings() needs updateConclusion()
// again.
void WakeTimerDialog::retranslate()
{
    const Language& lang = m_services.lang;
    // Without a usable language file the texts from the constructor stay, rather than being
    // replaced by the fallback for missing entries.
    if (lang.languageLoadFailed() || lang.currentLanguageFile().isEmpty())
        return;
    const QString missing = Language::Missing;
    setWindowTitle(lang.text(TextId::TimerTitle, missing));
    setHeading(lang.text(TextId::TimerWindowTitle, missing), lang.text(TextId::TimerIntroduction, missing));
    okButton()->setText(lang.text(TextId::Ok, missing));
    cancelButton()->setText(lang.text(TextId::Cancel, missing));
    m_timerFrame->setTitle(lang.text(TextId::TimerFrame, QStringLiteral("Timer")));
    m_startLabel->setText(lang.text(TextId::StartTimeLabel, missing));
    m_conclusionFrame->setTitle(lang.text(TextId::Conclusion, QStringLiteral("Conclusion")));
    activateButton->setText(lang.text(TextId::Apply, QStringLiteral("Apply")));
    enabledCheckBox->setText(lang.text(TextId::Active, QStringLiteral("Active")));
    conclusionLabel->setText(
        lang.text(TextId::TimerNotActivated, QStringLiteral("The timer is not activated.")));
    m_presets[0]->setText(lang.text(TextId::Workdays, QStringLiteral("Workdays")));
    m_presets[1]->setText(lang.text(TextId::Weekend, QStringLiteral("Weekend")));
    m_presets[2]->setText(lang.text(TextId::AllDays, QStringLiteral("All")));
    m_presets[3]->setText(lang.text(TextId::NoDays, QStringLiteral("None")));
    QStringList lines;
    // The ids of the days are reached by their distance from Monday: i = 0 is Monday and i = 6 is
    // Sunday, the same order as the rows.
    for (int i = 0; i < 7; ++i) {
        lines.append(lang.text(textIdAt(TextId::Monday, i), missing));
        dayList->item(i)->setText(lines.last());
    }
    // The editor gets the same names as the list, so both speak of the days in one language.
    m_editor.setDayLines(lines);
}

void WakeTimerDialog::showLoadedSettings()
{
    syncChecks();
    dayList->setCurrentRow(0);
    // Called directly because setCurrentRow() sends no signal when row 0 is already the current
    // one, and the boxes would then keep old values.
    showDay(0);
    updateConclusion();
}

void WakeTimerDialog::showDay(int day)
{
    // currentRowChanged sends -1 when no row is current; the boxes then keep what they show.
    if (day < 0 || day > 6)
        return;
    const WakeDay& values = m_editor.day(day);
    hour2Combo->setCurrentIndex(values.wakeHour);
    minute2Combo->setCurrentIndex(values.wakeMinute);
    second2Combo->setCurrentIndex(values.wakeSecond);
    enabledCheckBox->setChecked(values.wakeEnabled);
}

// Writes the one time in the boxes to the checked days, not to the selected day as such. For
// 06:30:00 the editor gets 6, 30 and 0, as each index equals its number.
void WakeTimerDialog::applyToCheckedDays()
{
    m_editor.applyToCheckedDays(enabledCheckBox->isChecked(), hour2Combo->currentIndex(),
                                minute2Combo->currentIndex(), second2Combo->currentIndex());
    updateConclusion();
}

void WakeTimerDialog::syncChecks()
{
    // Without the blocker each setCheckState() would send itemChanged and write back to the editor
    // while its marks are still being read. The list's model is a separate object and is not
    // blocked, so the view still repaints.
    const QSignalBlocker blocker(dayList);
    for (int i = 0; i < 7; ++i)
        dayList->item(i)->setCheckState(m_editor.isChecked(i) ? Qt::Checked : Qt::Unchecked);
}

void WakeTimerDialog::updateConclusion()
{
    conclusionLabel->setText(m_editor.updateConclusion());
}

bool WakeTimerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key and Key_Enter the one on the number pad.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            applyToCheckedDays();
            // Swallowing the key press keeps it from the widget and from the dialog, whose default
            // button would otherwise react to it.
            return true;
        }
    }
    return DialogFrame::eventFilter(watched, event);
}
