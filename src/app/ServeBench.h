#pragma once

struct CommandLine;

// osvanti-pv --serve prologix:[HOST:]PORT [--bench sim[:PROFILE]] [--speed X]: the simulated bench
// served as a Prologix-style network GPIB adapter until the process is stopped (port 0: any free port;
// the first line of the output names the port). --serve vxi11[:HOST]: served as a VXI-11 gateway,
// registered with rpcbind until stopped (SIGTERM or SIGINT unregisters it). Returns the exit code.
int ServeBench(const CommandLine &line);
