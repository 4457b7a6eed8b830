#include "ui/hostlist/hostsearchbar.h"

#include "core/records.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>

namespace {
// The states the filter offers, in the order of its choices after "all".
constexpr qint32 ChoiceStates[] = {StateOnline, StateOffline, StateStarting};
} // namespace

HostSearchBar::HostSearchBar(QWidget* parent)
    : QWidget(parent), m_text(new QLineEdit(this)), m_state(new QComboBox(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(m_text, 1);
    layout->addWidget(m_state);
    m_text->setObjectName(QStringLiteral("hostSearch"));
    m_text->setClearButtonEnabled(true);
    m_state->setObjectName(QStringLiteral("hostStateFilter"));
    m_state->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setTexts({QStringLiteral("All states"), QStringLiteral("Online"), QStringLiteral("Offline"),
              QStringLiteral("Starting")},
             QStringLiteral("Search name, address, MAC or comment (Ctrl+F)"));
    m_text->installEventFilter(this);
    connect(m_text, &QLineEdit::textChanged, this, &HostSearchBar::searchChanged);
    connect(m_state, &QComboBox::currentIndexChanged, this, &HostSearchBar::searchChanged);
}

HostSearch HostSearchBar::search() const
{
    HostSearch search{m_text->text(), {}};
    const int choice = m_state->currentIndex();
    if (choice >= 1 && choice <= int(std::size(ChoiceStates)))
        search.state = ChoiceStates[choice - 1];
    return search;
}

void HostSearchBar::focusSearch()
{
    m_text->setFocus(Qt::ShortcutFocusReason);
    m_text->selectAll();
}

void HostSearchBar::setTexts(const QStringList& stateChoices, const QString& placeholder)
{
    const QSignalBlocker blocker(m_state);
    const int current = std::max(m_state->currentIndex(), 0);
    m_state->clear();
    m_state->addItems(stateChoices.mid(0, 1 + int(std::size(ChoiceStates))));
    m_state->setCurrentIndex(std::min(current, m_state->count() - 1));
    m_text->setPlaceholderText(placeholder);
}

bool HostSearchBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_text && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape && !m_text->text().isEmpty()) {
        m_text->clear();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}
