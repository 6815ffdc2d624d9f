#pragma once
// The fonts the programs carry inside themselves (DejaVu Sans and DejaVu Sans
// Mono, a Qt resource), so that what they lay out in those fonts (the
// report's PDF, the language check's measures) is the same on every machine,
// whatever fonts it has installed, and never comes out as boxes on a
// platform whose font database is empty (Qt's offscreen one on Windows).
#include <QString>

// Registers the carried fonts with Qt's font database, once per process;
// later calls do nothing. Needs the application object (QGuiApplication).
// False when a font could not be registered (the reason goes to qWarning).
bool Register_Carried_Fonts();

// The carried faces' family names; each call registers the fonts first.
QString Carried_Sans_Family();
QString Carried_Mono_Family();
