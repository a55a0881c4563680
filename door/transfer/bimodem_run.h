// Runs the transfer program and accounts for what it moved.
#pragma once

#include "door/session/session.h"

namespace taviron::transfer {

void RunBiModemTransfer(Session& session);

}  // namespace taviron::transfer
