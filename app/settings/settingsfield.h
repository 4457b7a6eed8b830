/*
 * Turns a row of the settings table into access to the AppSettings member it stands for. A row's
 * field is a variant holding either a pointer to member or a ColumnWidth, which picks one element
 * of the header array; the helpers resolve both the same way, so loading, saving and comparing
 * need no code per setting.
 */
#pragma once

#include "settings/settingstable.h"

// Reaching the field of AppSettings that a row of the settings table names.
namespace SettingsTable {

// Calls `visit` with a reference to the row's field in `settings`.
template <typename Settings, typename Visit>
decltype(auto) withField(Settings& settings, const Field& field, Visit visit)
{
    // std::visit needs one return type for the whole variant, so `visit` must return the same type
    // whatever the field's type is. A const `settings` hands it a const reference.
    return std::visit(
        [&](const auto& member) -> decltype(auto) {
            if constexpr (std::is_same_v<std::decay_t<decltype(member)>, ColumnWidth>)
                return visit(settings.header[size_t(member.column)]);
            else
                return visit(settings.*member);
        },
        field);
}

inline void copyField(AppSettings& to, const AppSettings& from, const Field& field)
{
    // One visit serves both objects, so source and target have the same type and nothing is
    // converted.
    std::visit(
        [&](const auto& member) {
            if constexpr (std::is_same_v<std::decay_t<decltype(member)>, ColumnWidth>)
                to.header[size_t(member.column)] = from.header[size_t(member.column)];
            else
                to.*member = from.*member;
        },
        field);
}

inline bool sameField(const AppSettings& a, const AppSettings& b, const Field& field)
{
    return std::visit(
        [&](const auto& member) {
            if constexpr (std::is_same_v<std::decay_t<decltype(member)>, ColumnWidth>)
                return a.header[size_t(member.column)] == b.header[size_t(member.column)];
            else
                return a.*member == b.*member;
        },
        field);
}

inline void setDefault(AppSettings& settings, const Setting& setting)
{
    withField(settings, setting.field, [&](auto& value) {
        using T = std::decay_t<decltype(value)>;
        // Text rows take their default from defaultText, the others from defaultNumber cast to the
        // field's type; for a bool, non-zero becomes true.
        if constexpr (std::is_same_v<T, QString>)
            value = QString::fromLatin1(setting.defaultText);
        else
            value = static_cast<T>(setting.defaultNumber);
    });
}

} // namespace SettingsTable
