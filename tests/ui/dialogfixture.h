#pragma once

#include "core/hostinventory.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <functional>

// Helpers for driving modal dialogs on the offscreen platform.
namespace DialogTest {

inline QString languageFile(const char* name)
{
    return QStringLiteral(ZUVO_SOURCE_DIR "/data/lang/") + QLatin1String(name);
}

// Runs `step` on the modal dialog of type D once it is shown by the code that follows.
template <typename D> void whenShown(std::function<void(D&)> step)
{
    QTimer::singleShot(0, [step] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        step(*dialog);
    });
}

// A folder of tiny icons: a pair (a_on / a_off), b and c.
class IconFolder
{
public:
    IconFolder()
    {
        write(QStringLiteral("a_on.ico"), Qt::green);
        write(QStringLiteral("a_off.ico"), Qt::gray);
        write(QStringLiteral("b.ico"), Qt::blue);
        write(QStringLiteral("c.ico"), Qt::red);
    }
    QString path() const { return m_dir.path(); }

private:
    void write(const QString& name, Qt::GlobalColor colour)
    {
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(colour);
        image.save(QDir(m_dir.path()).filePath(name), "ICO");
    }
    QTemporaryDir m_dir;
};

inline HostRecord host(const QString& name, const QString& ip)
{
    HostRecord record;
    record.hostName = name;
    record.ipAddress = ip;
    record.subnetMask = QStringLiteral("255.255.255.0");
    record.macAddress = QStringLiteral("00:11:22:33:44:5") + name.right(1);
    return record;
}

} // namespace DialogTest
