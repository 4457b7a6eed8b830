#include "pluginhost/ownerwritable.h"

// Access control lists decide who may write on Windows; the installer's folders keep users out.
QString whyOthersCanChange(const QString&)
{
    return {};
}
