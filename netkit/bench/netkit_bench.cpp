// Benchmark (run by hand, not by CI): one server and N clients on loopback
// exchange 44-byte unreliable messages and small reliable RPCs, once through
// netkit and once through plain ENet doing the same work, and compare the cost.
//
//   netkit_bench [clients=8] [turns=2000]
#include <enet/enet.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "netkit/netkit.h"

namespace {

// Per client and turn: 10 unreliable messages and 2 reliable calls. With the defaults of 8 clients
// and 2000 turns that is 160000 sync messages and 32000 asks. Each ask is counted once at the
// server and its answer once at the client, so at most 224000 messages are handled; lost
// unreliable ones lower the count.
constexpr int kUnreliablePerTurn = 10;  // per client and turn: the sync traffic
constexpr int kReliablePerTurn = 2;     // per client and turn: calls, each answered
constexpr std::size_t kSyncSize = 44;
// The value is at least ID_FIRST_USER_MESSAGE (79), so netkit hands the message to Receive instead
// of dropping it as a kit message.
constexpr unsigned char kSyncId = 82;

struct Result {
    double seconds = 0;
    double cpuSeconds = 0;
    // Counts sync messages and asks at the server and answers at a client.
    long messages = 0;  // received and handled, at any endpoint
};

// Process CPU time, so it covers every thread, including any the libraries run.
double CpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

double WallNow() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Fail(const char* what) {
    std::fprintf(stderr, "netkit_bench: %s\n", what);
    std::exit(1);
}

// Polls until done() or the time is up: a handshake takes time on the clock, never a
// count of polls, however fast the machine spins.
constexpr double kConnectSeconds = 10;
// done() is tested before the clock, so a condition that holds on the last poll still counts as
// success.
template <class Done>
bool PollFor(double seconds, Done done) {
    for (double until = WallNow() + seconds; !done();)
        if (WallNow() >= until) return false;
    return true;
}

// ---------------------------------------------------------------- netkit

Result RunNetkit(int clientCount, int turns) {
    auto server = netkit::Server::Create();
    // Port 0 takes any free port; the clients read the bound one through GetPort. Allowed
    // connections equal the client count, so one more client would be refused.
    if (!server || !server->Start(static_cast<unsigned short>(clientCount), 0, "127.0.0.1")) Fail("server start");
    long handled = 0;
    // Echoes the caller's parameters back as an "Answer" call to that caller only. FromBits keeps
    // their exact bit length. The handler runs unlocked inside Receive, so it may send.
    server->RegisterAsRemoteProcedureCall("Ask", [&](netkit::RPCParameters* p) {
        ++handled;
        netkit::BitStream answer = netkit::BitStream::FromBits(p->input, p->numberOfBitsOfData);
        server->RPC("Answer", answer, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0, p->sender, false);
    });
    auto drainServer = [&] {
        while (netkit::Packet* p = server->Receive()) {
            if (p->data[0] == kSyncId) ++handled;
            server->DeallocatePacket(p);
        }
    };
    // One connect at a time: every client comes from 127.0.0.1, and the server lets only a
    // few connections from one address be half-open at once.
    std::vector<std::unique_ptr<netkit::Client>> clients;
    for (int i = 0; i < clientCount; ++i) {
        clients.push_back(netkit::Client::Create());
        // Each answer that reaches any client adds to the same counter as the server side.
        clients.back()->RegisterAsRemoteProcedureCall("Answer", [&](netkit::RPCParameters*) { ++handled; });
        clients.back()->Connect("127.0.0.1", server->GetPort(), nullptr);
        bool accepted = false;
        // Polls the server and every client, so earlier connections keep being serviced. Only the
        // newest client's acceptance ends the wait.
        auto turn = [&] {
            drainServer();
            for (auto& c : clients)
                while (netkit::Packet* p = c->Receive()) {
                    accepted |= c == clients.back() && p->data[0] == netkit::ID_CONNECTION_ACCEPTED;
                    c->DeallocatePacket(p);
                }
            return accepted;
        };
        if (!PollFor(kConnectSeconds, turn)) Fail("a netkit client did not connect");
    }

    unsigned char sync[kSyncSize] = {kSyncId};
    netkit::BitStream ask;
    ask.Write(std::uint32_t{7});
    ask.Write(std::uint32_t{9});
    // Drops whatever was counted while connecting, so only the timed run is measured.
    handled = 0;
    double wall = WallNow(), cpu = CpuNow();
    for (int t = 0; t < turns; ++t) {
        for (auto& c : clients) {
            for (int k = 0; k < kUnreliablePerTurn; ++k)
                c->Send(sync, sizeof sync, netkit::MEDIUM_PRIORITY, netkit::UNRELIABLE_SEQUENCED, 0);
            for (int k = 0; k < kReliablePerTurn; ++k)
                c->RPC("Ask", ask, netkit::HIGH_PRIORITY, netkit::RELIABLE_ORDERED, 0);
            while (netkit::Packet* p = c->Receive()) c->DeallocatePacket(p);
        }
        drainServer();
    }
    // The settle phase is a fixed count of polls, not a time: answers still in flight after 200
    // rounds go uncounted. It falls inside the timed span.
    for (int settle = 0; settle < 200; ++settle) {  // let the last answers arrive
        drainServer();
        for (auto& c : clients)
            while (netkit::Packet* p = c->Receive()) c->DeallocatePacket(p);
    }
    Result r{WallNow() - wall, CpuNow() - cpu, handled};
    // A wait of 0 ends the connections without waiting for confirmation.
    for (auto& c : clients) c->Disconnect(0);
    server->Disconnect(0);
    return r;
}

// ---------------------------------------------------------------- plain ENet

// The same messages as netkit puts on the wire, dispatched by their first byte.
Result RunEnet(int clientCount, int turns) {
    ENetAddress address{};
    enet_address_set_host_ip(&address, "127.0.0.1");
    address.port = 0;
    // 32 peers more than clients, and 33 channels so that channel 1 exists. Bandwidth limits of 0
    // leave ENet unthrottled.
    ENetHost* server = enet_host_create(&address, clientCount + 32, 33, 0, 0);
    if (server == nullptr) Fail("enet server");
    ENetAddress bound{};
    // Port 0 bound a free port; reading it back lets the clients connect to it.
    enet_socket_get_address(server->socket, &bound);
    address.port = bound.port;
    std::vector<ENetHost*> hosts;
    std::vector<ENetPeer*> peers;
    for (int i = 0; i < clientCount; ++i) {
        hosts.push_back(enet_host_create(nullptr, 1, 33, 0, 0));
        peers.push_back(enet_host_connect(hosts.back(), &address, 33, 0));
    }
    long handled = 0;
    const char askName[] = "Ask";
    const char answerName[] = "Answer";
    // Builds a call message as netkit would put it on the wire: the RPC id, the name's length and
    // the name, then a fixed trailer.
    auto rpcMessage = [](const char* name, std::size_t nameLength) {
        std::vector<unsigned char> m = {24, static_cast<unsigned char>(nameLength)};
        m.insert(m.end(), name, name + nameLength);
        const unsigned char rest[] = {64, 0, 0, 0, 7, 0, 0, 0, 9, 0, 0, 0};
        m.insert(m.end(), rest, rest + sizeof rest);
        return m;
    };
    auto ask = rpcMessage(askName, 3);
    auto answer = rpcMessage(answerName, 6);
    auto serviceServer = [&] {
        ENetEvent e;
        while (enet_host_service(server, &e, 0) > 0) {
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            // Dispatches on the first byte, as netkit does, so both sides pay for classification.
            if (e.packet->data[0] == kSyncId) {
                ++handled;
            } else if (e.packet->data[0] == 24 && e.packet->dataLength > 2 &&
                       std::memcmp(e.packet->data + 2, askName, 3) == 0) {
                ++handled;
                // Answers on the same channel, reliably, to the peer that asked.
                enet_peer_send(e.peer, 1, enet_packet_create(answer.data(), answer.size(), ENET_PACKET_FLAG_RELIABLE));
            }
            enet_packet_destroy(e.packet);
        }
        // Sends what the handlers queued now, instead of at the next service.
        enet_host_flush(server);
    };
    auto serviceClient = [&](ENetHost* h, int* connects) {
        ENetEvent e;
        while (enet_host_service(h, &e, 0) > 0) {
            // connects is null once connected, so the timed run skips the count.
            if (e.type == ENET_EVENT_TYPE_CONNECT && connects) ++*connects;
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            // Any RPC-id message at a client is an answer, the only kind the server sends.
            if (e.packet->data[0] == 24) ++handled;
            enet_packet_destroy(e.packet);
        }
        enet_host_flush(h);
    };
    int connected = 0;
    auto turn = [&] {
        serviceServer();
        for (auto* h : hosts) serviceClient(h, &connected);
        // Done when every client host has reported its connect.
        return connected == clientCount;
    };
    if (!PollFor(kConnectSeconds, turn)) Fail("enet clients did not connect");

    unsigned char sync[kSyncSize] = {kSyncId};
    handled = 0;
    double wall = WallNow(), cpu = CpuNow();
    for (int t = 0; t < turns; ++t) {
        for (int i = 0; i < clientCount; ++i) {
            for (int k = 0; k < kUnreliablePerTurn; ++k)
                enet_peer_send(peers[i], 1, enet_packet_create(sync, sizeof sync, 0));
            for (int k = 0; k < kReliablePerTurn; ++k)
                enet_peer_send(peers[i], 1, enet_packet_create(ask.data(), ask.size(), ENET_PACKET_FLAG_RELIABLE));
            // Each client is serviced right after its own sends, in the same order as the netkit
            // loop.
            serviceClient(hosts[i], nullptr);
        }
        serviceServer();
    }
    for (int settle = 0; settle < 200; ++settle) {
        serviceServer();
        for (auto* h : hosts) serviceClient(h, nullptr);
    }
    Result r{WallNow() - wall, CpuNow() - cpu, handled};
    for (auto* h : hosts) enet_host_destroy(h);
    enet_host_destroy(server);
    return r;
}

void Print(const char* name, const Result& r) {
    // Messages per second use wall time; CPU per message is shown in microseconds.
    std::printf("%-7s %9ld messages  %6.2f s  %10.0f messages/s  %7.3f us CPU/message\n", name, r.messages,
                r.seconds, r.messages / r.seconds, 1e6 * r.cpuSeconds / r.messages);
}

double CpuPerMessage(const Result& r) { return r.cpuSeconds / r.messages; }

}  // namespace

int main(int argc, char** argv) {
    // atoi gives 0 for text that is not a number, which the range check below rejects.
    int clients = argc > 1 ? std::atoi(argv[1]) : 8;
    int turns = argc > 2 ? std::atoi(argv[2]) : 2000;
    if (clients < 1 || clients > 1000 || turns < 1) Fail("usage: netkit_bench [clients 1-1000] [turns]");
    // A throwaway server checks that the library initialises before anything is printed or timed.
    if (!netkit::Server::Create()) Fail("cannot initialise the network library");
    std::printf("%d clients, %d turns; per client and turn %d unreliable %zu-byte messages and %d reliable RPCs "
                "(each answered)\n",
                clients, turns, kUnreliablePerTurn, kSyncSize, kReliablePerTurn);
    // Two rounds each, interleaved; the better round of each counts.
    Result bestKit, bestEnet;
    for (int round = 0; round < 2; ++round) {
        // Running the two back to back in each round lets both see the same machine load.
        Result k = RunNetkit(clients, turns);
        Result e = RunEnet(clients, turns);
        Print("netkit", k);
        Print("ENet", e);
        // Round 0 always takes the result, since the default Result holds zeros; after that, lower
        // CPU per message wins.
        if (round == 0 || CpuPerMessage(k) < CpuPerMessage(bestKit)) bestKit = k;
        if (round == 0 || CpuPerMessage(e) < CpuPerMessage(bestEnet)) bestEnet = e;
    }
    // Above 1 means netkit spends more CPU per message than ENet. The goal is only printed: the
    // exit status is 0 either way.
    double ratio = CpuPerMessage(bestKit) / CpuPerMessage(bestEnet);
    std::printf("CPU per message, netkit / ENet: %.2f (goal: at most 1.25)\n", ratio);
    return 0;
}
