#pragma once

#include <QRectF>
#include <QSizeF>

#include <array>

// What loading and saving the settings needs of the main window, all sizes
// in twips. The main window implements it; a run without a window uses
// StoredWindowSettings, which only keeps the values.
class WindowSettings
{
public:
    virtual ~WindowSettings() = default;

    virtual void applyShowLog(bool visible) = 0;
    virtual bool showLogChecked() const = 0;
    // False when the timer refuses the interval.
    virtual bool applyRefreshTime(qint32 milliseconds) = 0;
    // 0 normal, 1 minimised, 2 maximised.
    virtual void applyWindowState(qint16 state) = 0;
    virtual qint16 windowState() const = 0;
    virtual void applyWindowSize(double widthTwips, double heightTwips) = 0;
    virtual void applyWindowPosition(double leftTwips, double topTwips) = 0;
    // Position and size of the window in its normal state.
    virtual QRectF windowGeometry() const = 0;
    virtual QSizeF screenSize() const = 0;
    virtual void applyColumnWidths(const std::array<double, 6>& widths) = 0;
    virtual std::array<double, 6> columnWidths() const = 0;
};

class StoredWindowSettings : public WindowSettings
{
public:
    void applyShowLog(bool visible) override { m_showLog = visible; }
    bool showLogChecked() const override { return m_showLog; }
    bool applyRefreshTime(qint32 milliseconds) override { return milliseconds >= 0; }
    void applyWindowState(qint16 state) override { m_state = state; }
    qint16 windowState() const override { return m_state; }
    void applyWindowSize(double widthTwips, double heightTwips) override
    {
        m_geometry.setSize({widthTwips, heightTwips});
    }
    void applyWindowPosition(double leftTwips, double topTwips) override
    {
        m_geometry.moveTo(leftTwips, topTwips);
    }
    QRectF windowGeometry() const override { return m_geometry; }
    QSizeF screenSize() const override { return m_screen; }
    void setScreenSize(const QSizeF& twips) { m_screen = twips; }
    void applyColumnWidths(const std::array<double, 6>& widths) override { m_columns = widths; }
    std::array<double, 6> columnWidths() const override { return m_columns; }

private:
    bool m_showLog = false;
    qint16 m_state = 0;
    QRectF m_geometry;
    QSizeF m_screen{1024 * 15.0, 768 * 15.0};
    std::array<double, 6> m_columns{};
};
