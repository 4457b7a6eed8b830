#pragma once

#include <QDialog>

#include <array>

class AppContext;
class NetworkScanner;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The network scanner window (frmScan): scan options on top, the result
// lines below. Its rules live in NetworkScanner; this class only shows them.
class ScannerWindow : public QDialog
{
    Q_OBJECT

public:
    explicit ScannerWindow(AppContext& app, QWidget* parent = nullptr);
    ~ScannerWindow() override;

    // The entry point of the hosts-file selection ("Scan Network"): a modal scanner.
    static void openModal(AppContext& app, QWidget* parent);

    NetworkScanner& scanner() { return *m_scanner; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void translate();
    void showLines();
    void showControls();
    void onBoxEdited(size_t box, const QString& text);

    AppContext& m_app;
    NetworkScanner* m_scanner = nullptr;
    std::array<QLineEdit*, 3> m_boxes{};
    QLineEdit* m_port = nullptr;
    QLabel* m_explanation = nullptr;
    QLabel* m_addressLabel = nullptr;
    QLabel* m_portLabel = nullptr;
    QLabel* m_heading = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_start = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_removeItem = nullptr;
    QPushButton* m_removeAll = nullptr;
    QGroupBox* m_optionsFrame = nullptr;
    QGroupBox* m_resultsFrame = nullptr;
};
