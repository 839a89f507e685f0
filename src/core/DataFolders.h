#pragma once

#include <QString>

// The per-user data folder ("Osvanti PV" under the XDG data home) and the folder of the bench's
// calibration data (SI5020.cfg, the generator flatness and system skew files): the setting
// "Osvanti PV"/"Settings"/"CalibrationFolder", by default the data folder; a relative one lies in it.
QString DataFolder();
QString CalibrationFolder();
