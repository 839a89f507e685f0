#pragma once

// Whether the library is in use: every live control and every lock a host holds on the class object
// count. A host may unload the library only when nothing counts.
void AddServerReference();
void ReleaseServerReference();
bool ServerInUse();
