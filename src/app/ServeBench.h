#pragma once

struct CommandLine;

// osvanti-pv --serve prologix:[HOST:]PORT [--bench sim[:PROFILE]] [--speed X]: the simulated bench
// served as a Prologix-style network GPIB adapter until the process is stopped (port 0: any free port;
// the first line of the output names the port). Returns the exit code.
int ServeBench(const CommandLine &line);
