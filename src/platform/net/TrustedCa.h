#pragma once
// Which authorities the client trusts for https:// and wss://: the system's, unless a
// private authority's certificate file is named (QUORVANA_CA_FILE, or this call).
#include <string>

namespace quorvana {

// Trust only the PEM certificates in `path` from now on; empty: the system's again. Call
// before connecting. False and the cause in `error` when the file cannot be used (every
// TLS connection then fails with that cause rather than trusting something else).
bool setTrustedCaFile(const std::string& path, std::string& error);

}  // namespace quorvana
