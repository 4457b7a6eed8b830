/*
 * Start-up and cleanup have nothing to do here and report success; error numbers come from errno.
 */
#include "core/sockets.h"
#include "core/socketsystem.h"

#include <cerrno>

// Linux needs no socket-library start-up.
namespace platform_sockets {

StartResult startup()
{
    return {};
}

bool cleanup()
{
    return true;
}

int lastError()
{
    return errno;
}

int lookupError(int getaddrinfoResult)
{
    // EAI_SYSTEM just says that the cause is in errno; other codes are passed on as they are.
    return getaddrinfoResult == EAI_SYSTEM ? errno : getaddrinfoResult;
}

} // namespace platform_sockets
