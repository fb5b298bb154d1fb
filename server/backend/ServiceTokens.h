#pragma once
// The signed service tokens moved to the library the backend shares with the stand-in; this
// name stays for the net layer and older callers.
#include "server/common/ServiceTokens.h"
