#pragma once

#include <QAbstractListModel>
#include <QStringList>

// The most recent log lines for the main window's log list: at most 101,
// the oldest dropped first.
class LogViewModel : public QAbstractListModel
{
    Q_OBJECT
public:
    static constexpr int MaxLines = 101;

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

    void appendLine(const QString& line);
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
};
