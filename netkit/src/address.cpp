// PlayerID helpers: dotted IPv4 text both ways, and raw datagram replies.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdio>
#include <cstring>

#include "netkit/netkit.h"

namespace netkit {

void FormatIP(PlayerID id, char text[16]) {
    const auto* b = reinterpret_cast<const unsigned char*>(&id.binaryAddress);  // network order
    std::snprintf(text, 16, "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
}

std::string IPString(PlayerID id) {
    char text[16];
    FormatIP(id, text);
    return text;
}

bool MakePlayerID(const char* dottedIP, std::uint16_t port, PlayerID& out) {
    in_addr a{};
    if (dottedIP == nullptr || inet_pton(AF_INET, dottedIP, &a) != 1) return false;
    out.binaryAddress = a.s_addr;
    out.port = port;
    return true;
}

void ServerEndpoint::GetPlayerIPFromID(PlayerID id, char text[16], unsigned short* port) {
    FormatIP(id, text);
    if (port != nullptr) *port = id.port;
}

void DatagramReply::operator()(const void* data, std::size_t length) const {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = to_.binaryAddress;
    to.sin_port = htons(to_.port);
    // Outside the reliability layer: a lost reply is the asker's to repeat.
    (void)::sendto(socket_, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
}

}  // namespace netkit
