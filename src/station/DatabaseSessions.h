#pragma once

// The program's open connections to its results database, kept from one command to the next so that a
// command does not pay for a new connection (over a lab's network, most of what it costs). The results
// layer makes and uses them; the station holds them until the program ends.
class DatabaseSessions
{
public:
    virtual ~DatabaseSessions() = default;
};
