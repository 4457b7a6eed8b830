#pragma once

#include <QApplication>
#include <QMenu>
#include <QTimer>

#include <functional>

// Acts on the modal dialog or popup menu that is up while a test drives the window, as a user would:
// checked every few milliseconds from the event loop, so also inside the nested loops of exec(). What
// the step does must not block (queue a click rather than make it), or the checks stop meanwhile.
class ModalPilot
{
public:
    using Step = std::function<void(QWidget* modal, QMenu* popup)>;

    explicit ModalPilot(Step step) : m_step(std::move(step))
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_step(QApplication::activeModalWidget(),
                   qobject_cast<QMenu*>(QApplication::activePopupWidget()));
        });
        m_timer.start();
    }

private:
    Step m_step;
    QTimer m_timer;
};
