#pragma once

// Whether the library is in use: every live control and every lock a host holds on the class object
// count. A host may unload the library only when nothing counts. Neither count goes below zero: a
// release without its add (a host's unbalanced LockServer(false)) changes nothing, so it can never
// cancel a lock or a control that still needs the library.
void AddServerReference();
void ReleaseServerReference();
void AddServerLock();
void ReleaseServerLock();
bool ServerInUse();
