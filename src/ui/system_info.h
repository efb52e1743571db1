// The system facts the About box shows: the operating system's name and version, and the
// amount of physical memory.
#pragma once

#include <cstdint>

#include <QLocale>
#include <QString>

namespace orvane::ui {

// "NAME, Version MAJOR.MINOR", the minor number with at least two digits: "Linux, Version 6.01".
QString FormatSystemLine(const QString& name, unsigned major, unsigned minor);

// The running kernel's name and version, formatted as above.
QString SystemLine();

// Whole kilobytes with the locale's thousands separator, then " KB": 536346624 bytes give
// "523,776 KB" where the separator is a comma.
QString FormatMemoryFigure(std::uint64_t totalBytes, const QLocale& locale);

// Total physical memory in bytes, 0 if the system does not tell.
std::uint64_t TotalPhysicalMemory();

// The machine's memory figure in the default locale.
QString MemoryFigure();

}  // namespace orvane::ui
