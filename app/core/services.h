#pragma once

class Language;
class LogWriter;
class UserPrompts;

// The application-wide services every operation may use, owned by the
// application (or a test) and handed down by reference.
struct Services
{
    LogWriter& log;
    const Language& lang;
    UserPrompts& prompts;
};
