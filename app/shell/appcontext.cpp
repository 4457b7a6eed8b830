#include "shell/appcontext.h"

#include "core/consoleprompts.h"

AppContext::AppContext(const PromptsFactory& makePrompts)
    : m_prompts(makePrompts ? makePrompts(log) : std::make_unique<ConsolePrompts>(log)),
      m_services{log, language, *m_prompts}, m_registry(inventory, m_services)
{}

AppContext::~AppContext() = default;
