#pragma once

#include "lang/textid.h"
#include "serve/program/webaccess.h"

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
struct AppSettings;
struct Services;

// The options dialog's "Web access" page: the server inside the window (on or
// off, address, port, certificate and key), what it serves and with which
// certificate, and the pairing of a phone by a QR code of the page's address
// with a new token in its fragment. The token is shown on this page only.
// The address box offers this machine's addresses; pairing refuses loopback,
// which no phone can open. Pairing takes the fields at once; Cancel of the
// dialog puts the settings and the server back and ends the tokens it made.
class WebAccessPage : public QWidget
{
    Q_OBJECT
public:
    WebAccessPage(Services& services, WebAccess& access, AppSettings& settings,
                  std::function<void()> saveSettings, QWidget* parent = nullptr);

    void retranslate();
    WebAccess::Settings form() const;
    void setForm(const WebAccess::Settings& settings);
    // The settings as stored, and the server's state.
    void showStored();
    // False, with a message, when the fields cannot be taken.
    bool check();
    // Stores the fields, saves the settings and starts, stops or restarts the server.
    void commit();
    // Takes the fields at once (the phone needs a running server), makes a token and shows its QR code.
    void pairPhone();
    // The dialog's Cancel: what pairing took and made since the dialog opened goes again.
    void revert();
    // This computer's addresses to choose from: loopback, every card, each card's own.
    void fillAddresses();

    QCheckBox* enabledBox;
    QComboBox* addressEdit;
    QSpinBox* portBox;
    QLineEdit* certificateEdit;
    QLineEdit* keyEdit;
    QToolButton* chooseCertificateButton;
    QToolButton* chooseKeyButton;
    QLabel* stateLabel;
    QLabel* fingerprintLabel;
    QCheckBox* readOnlyBox;
    QPushButton* pairButton;
    QLabel* qrLabel;
    QLabel* pairingLabel;
    QLabel* pairingUrlLabel;

private:
    void showState();
    void chooseFile(QLineEdit* edit);
    QString text(TextId id, const char* english) const;

    Services& m_services;
    WebAccess& m_access;
    AppSettings& m_settings;
    std::function<void()> m_saveSettings;
    QLabel* m_addressLabel;
    QLabel* m_portLabel;
    QLabel* m_certificateLabel;
    QLabel* m_keyLabel;
    QLabel* m_tlsHint;
    QGroupBox* m_pairFrame;
    QLabel* m_pairHint;
    // The settings before the first pairing since the dialog opened, and the tokens made since.
    std::optional<WebAccess::Settings> m_beforePairing;
    QStringList m_pairedTokens;
};
