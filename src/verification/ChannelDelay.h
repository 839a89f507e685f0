#pragma once

class Station;

// Delay between channels: the time skew of channel pairs, measured from one fast edge through the
// router (automatic) or from one sine fed to two channels and found with the cursors (manual).
void DelayChannels(Station &station);
