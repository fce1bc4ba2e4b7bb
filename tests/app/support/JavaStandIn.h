#pragma once
// The app's Java side as the tests see it: every static method the app calls,
// answering as configured (network, installed, onPlayMovie, onCloseDialog) and
// recording what it received. The desktop program plays against the same one.
#include "host/JavaSide.h"

struct JavaStandIn : eng::host::JavaSide {};
