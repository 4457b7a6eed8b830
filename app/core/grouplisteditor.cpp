/*
 * Edits a working copy of the group names and writes it back on commit. load fills the rows from
 * the inventory, and add, remove and rename change those rows alone, so dropping the editor
 * without commit leaves the group table as it was. The two hooks run at the end of commit.
 */
#include "core/grouplisteditor.h"

#include "core/hostinventory.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"

GroupListEditor::GroupListEditor(Services& services, HostInventory& inventory)
    : m_services(services), m_inventory(inventory)
{}

void GroupListEditor::load()
{
    m_rows.clear();
    // Nameless groups are skipped, which keeps the spare slot written by commit from showing up as
    // a row.
    for (const GroupRecord& group : std::as_const(m_inventory.groupTable)) {
        if (!group.groupName.isEmpty())
            m_rows.append({group.groupName, group});
    }
}

QStringList GroupListEditor::names() const
{
    QStringList result;
    for (const Row& row : m_rows)
        result.append(row.name);
    return result;
}

bool GroupListEditor::add()
{
    const Language& lang = m_services.lang;
    const std::optional<QString> answer = m_services.prompts.askText(
        lang.text(TextId::NewGroup, QStringLiteral("New Group")),
        lang.text(TextId::NewGroupQuestion, QStringLiteral("Please enter the name of your new group")),
        lang.text(TextId::Untitled, QStringLiteral("Untitled")));
    // Cancelling and confirming an empty name are treated alike. A name that already exists is
    // accepted.
    if (!answer || answer->isEmpty())
        return false;
    m_rows.append({*answer, GroupRecord{}});
    return true;
}

void GroupListEditor::remove(qsizetype row)
{
    if (row >= 0 && row < m_rows.size())
        m_rows.removeAt(row);
}

bool GroupListEditor::rename(qsizetype row)
{
    if (row < 0 || row >= m_rows.size())
        return false;
    const Language& lang = m_services.lang;
    const std::optional<QString> answer = m_services.prompts.askText(
        lang.text(TextId::EditGroup, QStringLiteral("Edit Group")),
        lang.text(TextId::RenameGroupQuestion, QStringLiteral("Please enter the new name or click cancel")),
        m_rows.at(row).name);
    if (!answer || answer->isEmpty())
        return false;
    // The whole row is taken out and appended, so its origin record moves with it. Row indexes
    // after the old position shift down by one, and callers must not reuse them.
    Row renamed = m_rows.takeAt(row);
    renamed.name = *answer;
    m_rows.append(renamed);
    return true;
}

void GroupListEditor::commit()
{
    GroupTable table;
    table.reserve(m_rows.size() + 1);
    for (const Row& row : std::as_const(m_rows)) {
        // Starts from the original record and replaces the name, so the other fields survive; for
        // an added row they are the defaults.
        GroupRecord group = row.origin;
        group.groupName = row.name;
        table.append(group);
    }
    table.append(GroupRecord{});
    // The new table has to be in place before the hooks run, since the save hook receives just a
    // path and the refresh hook just a flag.
    m_inventory.groupTable = table;
    if (m_hooks.saveHostsFile)
        m_hooks.saveHostsFile(m_inventory.currentHostsFile);
    if (m_hooks.refreshGroupList)
        m_hooks.refreshGroupList(false);
}
