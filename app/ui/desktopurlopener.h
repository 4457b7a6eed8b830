#pragma once

#include "shell/urlopener.h"

// Hands an address to the desktop's handler for it (the browser for https).
class DesktopUrlOpener : public UrlOpener
{
public:
    bool openUrl(const QUrl& address) override;
};
