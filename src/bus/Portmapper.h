#pragma once

#include <QString>

#include <optional>

// Asks the portmapper (rpcbind) at host, over TCP and within a bound in time, for the TCP port of an
// ONC RPC program: the port, 0 when it knows none, nullopt with a sentence in *error when it could
// not be asked (*unreachable then tells whether nothing answered on its port 111).
std::optional<unsigned> PortmapperLookup(const QString &host, unsigned long program, unsigned long version,
                                         double seconds, QString *error, bool *unreachable = nullptr);

// Hands a connected TCP descriptor to the RPC library as a client of program and version; writes to
// a peer that stopped reading are bounded by sendSeconds. Null (the descriptor closed) on failure.
// The client closes the descriptor when it is destroyed.
struct __rpc_client;
__rpc_client *RpcClientOn(int fd, unsigned long program, unsigned long version, double sendSeconds);
