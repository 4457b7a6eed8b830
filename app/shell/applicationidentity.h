#pragma once

// The names the settings store and the runtime folders are found by; set
// right after the application object is created.
void setApplicationIdentity();
