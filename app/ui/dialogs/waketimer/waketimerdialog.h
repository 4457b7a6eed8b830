#pragma once

#include "ui/dialogs/common/dialogframe.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class WakeTimerEditor;
struct Services;

// The timer dialog (frmGroupWake): the seven days with check marks, the
// time and Active box of the chosen day, Apply and the conclusion.
// WakeTimerEditor keeps the working copy and writes it on OK.
class WakeTimerDialog : public DialogFrame
{
    Q_OBJECT
public:
    WakeTimerDialog(Services& services, WakeTimerEditor& editor, bool failSafe, QWidget* parent = nullptr);

    void retranslate();
    // Shows the loaded working copy: Monday selected, its values in the boxes.
    void showLoadedSettings();
    void showDay(int day);
    void applyToCheckedDays();

    QListWidget* dayList;
    QCheckBox* enabledCheckBox;
    QComboBox* hour2Combo;
    QComboBox* minute2Combo;
    QComboBox* second2Combo;
    QPushButton* activateButton;
    QLabel* conclusionLabel;
    QMenu* dayMenu;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncChecks();
    void updateConclusion();

    Services& m_services;
    WakeTimerEditor& m_editor;
    QGroupBox* m_timerFrame;
    QGroupBox* m_conclusionFrame;
    QLabel* m_startLabel;
    QAction* m_presets[4];
};
