#pragma once

// The program's version and release date, set here and nowhere else: the window title, --version, the
// module list and the Debian package all take them from these lines (cmake/ProgramVersion.cmake reads
// them, so each value stays on its own line in this form).
inline constexpr int kProgramVersionMajor = 2;
inline constexpr int kProgramVersionMinor = 0;
inline constexpr int kProgramVersionRevision = 4;
inline constexpr char kProgramReleaseDate[] = "2025-02-23";
