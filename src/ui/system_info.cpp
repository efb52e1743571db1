#include "ui/system_info.h"

#include <sys/sysinfo.h>
#include <sys/utsname.h>

#include <cstdio>

namespace orvane::ui {

QString FormatSystemLine(const QString& name, unsigned major, unsigned minor) {
  return QString::asprintf("%s, Version %u.%.2u", name.toUtf8().constData(), major, minor);
}

QString SystemLine() {
  utsname system{};
  if (::uname(&system) != 0) return FormatSystemLine(QStringLiteral("Unknown system"), 0, 0);
  // The release begins "MAJOR.MINOR", e.g. "6.1.0-18-amd64".
  unsigned major = 0;
  unsigned minor = 0;
  std::sscanf(system.release, "%u.%u", &major, &minor);
  return FormatSystemLine(QString::fromUtf8(system.sysname), major, minor);
}

QString FormatMemoryFigure(std::uint64_t totalBytes, const QLocale& locale) {
  // Some locales (C among them) leave the separator out by default; this figure always has it.
  QLocale grouped = locale;
  grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return grouped.toString(static_cast<qulonglong>(totalBytes / 1024)) + QStringLiteral(" KB");
}

std::uint64_t TotalPhysicalMemory() {
  struct sysinfo info {};
  if (::sysinfo(&info) != 0) return 0;
  // 64-bit arithmetic: the byte count of 4 GiB or more does not fit in 32 bits.
  return static_cast<std::uint64_t>(info.totalram) * info.mem_unit;
}

QString MemoryFigure() { return FormatMemoryFigure(TotalPhysicalMemory(), QLocale()); }

}  // namespace orvane::ui
