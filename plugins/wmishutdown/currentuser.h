#pragma once

#include <QString>

// The name of the user running the program; empty when the system cannot say.
QString currentUserName();
