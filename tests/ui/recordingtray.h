/*
 * Keeps what was last asked of the tray in plain fields: a test sets `available` beforehand and
 * reads the rest afterwards, while balloons pile up in order.
 */
#pragma once

#include "ui/tray/trayseam.h"

#include <QIcon>
#include <QMenu>
#include <QString>
#include <QStringList>

// Records what the program asks of the notification area.
class RecordingTray : public TraySeam
{
public:
    bool available = true;
    bool visible = false;
    QString tooltip;
    QMenu* menu = nullptr;
    QStringList balloons; // "title|text|ms"

    bool isAvailable() const override { return available; }
    void show(const QIcon&, const QString& text) override
    {
        visible = true;
        tooltip = text;
    }
    void hide() override { visible = false; }
    bool isVisible() const override { return visible; }
    // Only the pointer is kept; the menu stays the caller's.
    void setMenu(QMenu* m) override { menu = m; }
    void showBalloon(const QString& title, const QString& text, int ms) override
    {
        // For example "pc1", "online" and 5000 become "pc1|online|5000".
        balloons << title + u'|' + text + u'|' + QString::number(ms);
    }
};
