#pragma once

#include "ui/hostlist/hostrows.h"

#include <QWidget>

class QComboBox;
class QLineEdit;

// The search box and the state filter above the host list. Every keystroke
// and every choice tells its owner at once; it filters nothing itself.
// Escape in the box empties it.
class HostSearchBar : public QWidget
{
    Q_OBJECT
public:
    explicit HostSearchBar(QWidget* parent = nullptr);

    HostSearch search() const;
    // Ctrl+F: the cursor goes to the box, its text selected so that typing replaces it.
    void focusSearch();
    // The texts of the state choices: all, online, offline, starting; and the box's hint.
    void setTexts(const QStringList& stateChoices, const QString& placeholder);

    QLineEdit* searchBox() const { return m_text; }
    QComboBox* stateBox() const { return m_state; }

signals:
    void searchChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLineEdit* m_text;
    QComboBox* m_state;
};
