#pragma once

// The marker of the one interactive instance, "C3FDDF55BE2351D2C53614B38A0EC60B": an abstract
// Unix socket name, visible to the whole system and gone with the process that holds it, even
// after a crash. True when this process took it (or the system cannot tell); false when another
// process holds it.
bool TakeSingleInstanceMarker();
