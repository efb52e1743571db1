// Who the program is to the desktop: its title, its desktop entry and its icon.
#pragma once

#include <QIcon>
#include <QSettings>
#include <QString>

namespace orvane::ui {

// The application's title, in the main window's caption and on its message boxes.
inline constexpr char AppTitle[] = "Orvane 2";

// The desktop entry's name without ".desktop"; also the icon's name in the icon theme.
inline constexpr char DesktopFileName[] = "org.orvane.Orvane2";

// The program's version, "MAJOR.MINOR", as the build takes it from the project's version.
QString AppVersion();

// The mountain-and-sun icon, from the program's resources.
QIcon AppIcon();

// What the program remembers between runs (the preview's place and size, the recent settings
// files), in the user's configuration folder: ~/.config/Orvane/Orvane 2.conf.
class AppSettings : public QSettings {
 public:
  AppSettings()
      : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orvane"),
                  QString::fromLatin1(AppTitle)) {}
};

}  // namespace orvane::ui
