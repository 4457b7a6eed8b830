#pragma once

#include "ui/dialogs/programoptions/sitesoptions.h"

#include <QWidget>

class Language;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;

// The Sites page of the options: subnets reached through a relay, and the broker.
class SitesPage : public QWidget
{
    Q_OBJECT
public:
    explicit SitesPage(QWidget* parent = nullptr);

    SitesForm form() const;
    void setForm(const SitesForm& form);
    void retranslate(const Language& lang);

    QPlainTextEdit* sitesEdit;
    QLineEdit* brokerEdit;
    QLineEdit* userEdit;
    QLineEdit* passwordEdit;
    QLineEdit* passwordFileEdit;
    QLineEdit* caFileEdit;
    QCheckBox* homeAssistantCheck;

private:
    QLabel* m_hint;
    QLabel* m_labels[6] = {};
};
