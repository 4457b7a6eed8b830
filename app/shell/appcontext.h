#pragma once

#include "core/externaltools.h"
#include "core/hostinventory.h"
#include "core/hostregistry.h"
#include "core/logwriter.h"
#include "core/services.h"
#include "core/userprompts.h"
#include "lang/language.h"
#include "persist/appsettings.h"

#include <functional>
#include <memory>

// Everything the program keeps for its whole run, owned in one place and
// handed down by reference. The prompts seam is chosen by the creator:
// widgets with a display, the console without one, a recorder in tests.
class AppContext
{
public:
    using PromptsFactory = std::function<std::unique_ptr<UserPrompts>(LogWriter&)>;

    // Without a factory the console prompts are used.
    explicit AppContext(const PromptsFactory& makePrompts = {});
    ~AppContext();

    Language language;
    LogWriter log{language};
    HostInventory inventory;
    AppSettings settings;
    ExternalToolTable tools;

    Services& services() { return m_services; }
    HostRegistry& registry() { return m_registry; }
    UserPrompts& prompts() { return *m_prompts; }

private:
    std::unique_ptr<UserPrompts> m_prompts;
    Services m_services;
    HostRegistry m_registry;
};
