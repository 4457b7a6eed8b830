#pragma once

#include <QString>
#include <QStringList>

// The icon chooser of the host properties dialog: a 1-based position in the
// loaded icon names (iconNames), 0 when none is chosen. The arrows wrap;
// with no icons loaded there is nothing to step through.
class IconChooser
{
public:
    explicit IconChooser(QStringList iconNames = {}) : m_names(std::move(iconNames)) {}

    bool canStep() const { return !m_names.isEmpty(); }

    qint32 currentIcon() const { return m_current; }
    // A position outside the names counts as none chosen.
    void setCurrentIcon(qint32 position) { m_current = inRange(position) ? position : 0; }
    // hostIconIndex: position of a name (any letter case), 0 when it is not loaded.
    qint32 positionOf(const QString& iconName) const
    {
        for (qsizetype i = 0; i < m_names.size(); ++i) {
            if (m_names.at(i).compare(iconName, Qt::CaseInsensitive) == 0)
                return qint32(i + 1);
        }
        return 0;
    }

    // cmdIcDown: the next icon, past the last back to the first.
    void stepDown()
    {
        if (canStep())
            m_current = m_current >= m_names.size() ? 1 : m_current + 1;
    }
    // cmdIcUp: the previous icon, before the first round to the last.
    void stepUp()
    {
        if (canStep())
            m_current = m_current <= 1 ? qint32(m_names.size()) : m_current - 1;
    }

    // The chosen name, empty when none is chosen (OK then leaves IconFile as it is).
    QString chosenName() const { return inRange(m_current) ? m_names.at(m_current - 1) : QString(); }

private:
    bool inRange(qint32 position) const { return position >= 1 && position <= m_names.size(); }

    QStringList m_names;
    qint32 m_current = 0;
};
