#pragma once

#include <QDialog>

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The one look of Quorvel's dialogs: a white header with a bold title and an
// introduction line, the dialog's own controls, and OK (Enter) and Cancel
// (Escape) at the bottom right. Every label of the dialog shows its text as it
// is: names, files and language texts are never read as markup.
class DialogFrame : public QDialog
{
    Q_OBJECT
public:
    explicit DialogFrame(QWidget* parent = nullptr, bool withCancel = true);

    void setHeading(const QString& title, const QString& introduction);
    QLabel* headingLabel() const { return m_heading; }
    QLabel* introductionLabel() const { return m_introduction; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    // Where the dialog puts its controls.
    QVBoxLayout* body() const { return m_body; }

protected:
    // Centres the dialog over its parent, or the screen without one.
    void centre();
    void showEvent(QShowEvent* event) override;

private:
    QLabel* m_heading;
    QLabel* m_introduction;
    QVBoxLayout* m_body;
    QDialogButtonBox* m_buttons;
    QPushButton* m_ok;
    QPushButton* m_cancel = nullptr;
};
