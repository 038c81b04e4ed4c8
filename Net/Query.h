// The server-query responder: the "KWTZ" info, client-list and ping datagrams of server
// browsers, answered raw on any server endpoint, and the script event of a banned sender.
#pragma once

#include <cstddef>

#include <netkit/netkit.h>

// Answers a well-formed query through reply, from the socket it came in on; any other
// datagram gets nothing. Reads the player table and pServerInfo only.
void ProcessQueryPacket(netkit::PlayerID from, const unsigned char* data, size_t length,
                        const netkit::DatagramReply& reply);
// Raises "onBannedConnectionAttempt" with the sender's address; whether the event call
// returned 1. The endpoint refuses the sender whatever it returns.
bool ProcessBannedConnectionAttempt(const char* szIP);
// Puts both hooks on an endpoint, so that it answers browsers like the game port.
void InstallQueryHooks(netkit::Server& server);
