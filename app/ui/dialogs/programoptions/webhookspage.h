#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class Webhooks;
struct Services;

// The Webhooks page of the options: the receivers, one a line, and the signing secret, which goes
// into the secret store and is never shown again.
class WebhooksPage : public QWidget
{
    Q_OBJECT
public:
    WebhooksPage(Services& services, Webhooks& webhooks, QWidget* parent = nullptr);

    void retranslate();
    QString introduction() const;
    // Shows the stored receivers; the secret boxes start empty.
    void load();
    // OK, before the other pages are written: false, with a message, when an address is refused
    // or the secret store cannot take the secret.
    bool commit();

    QPlainTextEdit* receiversEdit;
    QLineEdit* secretEdit;
    QCheckBox* removeSecretBox;

private:
    Services& m_services;
    Webhooks& m_webhooks;
    QLabel* m_receiversLabel;
    QLabel* m_secretLabel;
};
