#pragma once

// A number of the record as the decimal it stands for: a value carried over from single precision as
// its shortest single-precision decimal (0.3225f, not 0.32250002), any other to 12 significant digits,
// which drops the noise of binary arithmetic (1.4, not 1.4000000000003197; 9e-05, not
// 8.999999999999999e-05). The record writes it as the shortest text that reads back to it, and a
// conformity is decided on it.
double RecordDecimal(double value);
