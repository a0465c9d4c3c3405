// What both ends of the session protocol read from their environment: where
// the machine is and whether to trace the protocol. The server needs these
// and nothing else of the client end.
#pragma once
#include <string>

namespace proto {

// $DESK_MACHINE, else ~/.desk/machine.
std::string default_machine_dir();
// $DESK_PROTOCOL_TRACE set to anything but "0".
bool trace_enabled();

}  // namespace proto
