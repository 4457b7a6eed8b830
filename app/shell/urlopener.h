#pragma once

class QUrl;

// Opens an address with the desktop's handler for it (the browser for https). The window side
// implements it; without one nothing can be opened.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    virtual bool openUrl(const QUrl& address) = 0;
};
