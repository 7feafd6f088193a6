#pragma once

// What the host does differently per operating system. Qt handles DPI and
// window themes itself on Linux, so the Linux versions do nothing.
namespace mirvane::host {

// Under a debugger, a console for standard output and error.
void konsoluBagla();

// Title-bar theme of the main window, kept in step with the system setting.
void pencereyiHazirla();

} // namespace mirvane::host
