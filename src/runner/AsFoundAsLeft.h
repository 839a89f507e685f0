#pragma once

class Station;

// Menu "As Found and As &Left" (ISO/IEC 17025 7.8.4.1 d: results before and after an adjustment, the
// self calibration being the adjustment): the nine tests as found, then a full sequence (the self
// calibration and the nine tests again) as left, in one run with one record. It asks what the full
// sequence asks; an operator's stop ends the whole command (a stop in the as-found pass leaves the self
// calibration and the as-left pass unrun). Its verdict, the one shown at the end and the record's
// sequence verdict, is the as-left pass's: the item as returned. The as-found verdicts stay in the
// record, each test tagged with its phase, and in the display and the log.
void AsFoundAsLeft(Station &station);
