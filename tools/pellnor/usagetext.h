#pragma once

#include <QString>

// The banner: an empty line, title and version, maker, an empty line.
QString bannerText();
QString usageText();
