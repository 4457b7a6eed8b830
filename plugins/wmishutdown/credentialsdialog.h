#pragma once

#include "shutdownplan.h"

#include <QDialog>

class QLineEdit;
class QPushButton;

// "Security": the user name and password to shut one host down with, asked at each shutdown.
// The user box starts with the given user, else the name of the user running the program; the
// password box starts empty. OK needs a user name.
class WmiCredentialsDialog : public QDialog
{
    Q_OBJECT
public:
    WmiCredentialsDialog(const QString& host, const QString& user, QWidget* parent = nullptr);

    // Shows the window until OK or Cancel (Escape, the title bar's close button); the credentials
    // on OK, nothing otherwise.
    std::optional<WmiCredentials> ask();

private:
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QPushButton* m_ok = nullptr;
};
