#pragma once

#include <QString>

class Language;

// The texts of the about window (frmAbout) that do not depend on widgets.
namespace AboutInfo {
// "Version: " + major.minor.revision + " (" build date and time ")".
QString versionLine(const Language& lang);
// The translation credit, or "(No language file installed)".
QString translatorLine(const Language& lang);
// The build date and time fixed when this program was built, "yyyy-MM-dd HH:mm:ss".
QString buildStamp();
} // namespace AboutInfo
