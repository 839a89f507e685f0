#pragma once

// The program's version and release date, set here and nowhere else: the window title, --version, the
// module list and the Debian package all take them from these lines (cmake/ProgramVersion.cmake reads
// them, so each value stays on its own line in this form).
inline constexpr int ProgramVersionMajor = 2;
inline constexpr int ProgramVersionMinor = 0;
inline constexpr int ProgramVersionRevision = 4;
inline constexpr char ProgramReleaseDate[] = "2025-02-23";
