#pragma once

#include <cstdint>

// Status bits, error codes, timeout codes and options of the NI-488.2 driver interface.
namespace Gpib {

// Status word bits.
constexpr int ERR = 0x8000;
constexpr int TIMO = 0x4000;
constexpr int END = 0x2000;
constexpr int SRQI = 0x1000;
constexpr int RQS = 0x0800;
constexpr int CMPL = 0x0100;

// Error codes.
constexpr int EDVR = 0;  // operating system error
constexpr int ECIC = 1;  // board not controller in charge
constexpr int ENOL = 2;  // no listener on write
constexpr int EADR = 3;  // board not addressed correctly
constexpr int EARG = 4;  // invalid argument
constexpr int ESAC = 5;  // board not system controller
constexpr int EABO = 6;  // I/O aborted (timeout)
constexpr int ENEB = 7;  // non-existent board
constexpr int EDMA = 8;  // DMA error
constexpr int EOIP = 10; // asynchronous I/O in progress
constexpr int ECAP = 11; // no capability
constexpr int EFSO = 12; // file system error
constexpr int EBUS = 14; // bus error (also: no listener found)
constexpr int ESTB = 15; // serial poll queue overflow
constexpr int ESRQ = 16; // SRQ stuck
constexpr int ETAB = 20; // table problem (also: too many listeners)
constexpr int ECFG = 24; // configuration problem (NI-488.2; linux-gpib has no such code)

// Timeout codes (T10s = 13 and so on); valid codes are 0..17.
constexpr int TNONE = 0;
constexpr int T300ms = 10;
constexpr int T1s = 11;
constexpr int T3s = 12;
constexpr int T10s = 13;
constexpr int T100s = 15;
constexpr int T1000s = 17;
constexpr int MaxTimeoutCode = 17;

// The driver's name of an error code ("EDVR") and what it means in words ("a system call failed");
// "unknown error code" and "an unknown error" for a code the driver does not define.
const char *errorName(int code);
const char *errorMeaning(int code);

// Seconds of a timeout code; 0 for TNONE (never), -1 for a code outside 0..17.
double timeoutSeconds(int code);

// ibask / ibconfig options used by the program.
constexpr int IbaPAD = 0x0001;
constexpr int IbaTMO = 0x0003;
constexpr int IbcSRE = 0x000B;

// The end of an address list.
constexpr int16_t NOADDR = -1;

// Wait masks.
constexpr int WaitReadMask = TIMO | CMPL;     // 0x4100 before each read chunk
constexpr int WaitServiceMask = TIMO | RQS;   // 0x4800 in the terminal

} // namespace Gpib
