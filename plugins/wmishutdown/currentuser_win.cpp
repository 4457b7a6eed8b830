/*
 * Asks Windows for the name; the buffer holds 256 characters and the terminating null.
 */
#include "currentuser.h"

#include <windows.h>

QString currentUserName()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(name, &size))
        return {};
    return QString::fromWCharArray(name);
}
