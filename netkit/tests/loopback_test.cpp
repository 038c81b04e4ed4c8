// Server and client endpoints talking over 127.0.0.1 on ports the system picks:
// handshake and refusals, RPC bit lengths, recipients, ordering under loss,
// index reuse, closing, and the datagram hooks.
#include <arpa/inet.h>
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sodium.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "bundle.h"
#include "handshake.h"
#include "receive_batch.h"
#include "send_batch.h"
#include "netkit/netkit.h"
#include "netkit/password_guard.h"

namespace {

using namespace netkit;
using Bytes = std::vector<unsigned char>;

struct Got {
    Bytes bytes;
    PlayerID from;
    PlayerIndex index;
};

struct Inbox {
    std::vector<Got> items;
    int Count(unsigned char id) const {
        int n = 0;
        for (const auto& g : items) n += !g.bytes.empty() && g.bytes[0] == id;
        return n;
    }
    bool Has(unsigned char id) const { return Count(id) > 0; }
    std::vector<Got> With(unsigned char id) const {
        std::vector<Got> out;
        for (const auto& g : items)
            if (!g.bytes.empty() && g.bytes[0] == id) out.push_back(g);
        return out;
    }
};

template <typename E>
void Drain(E& endpoint, Inbox& inbox) {
    while (Packet* p = endpoint.Receive()) {
        EXPECT_EQ(p->bitSize, p->length * 8);
        inbox.items.push_back({Bytes(p->data, p->data + p->length), p->playerId, p->playerIndex});
        endpoint.DeallocatePacket(p);
    }
}

// Generous on purpose: these waits end as soon as the condition holds.
constexpr auto kPatience = std::chrono::seconds(15);

class Loopback : public ::testing::Test {
protected:
    std::unique_ptr<Server> server;
    unsigned short port = 0;
    Inbox serverInbox;
    std::vector<std::unique_ptr<Client>> clients;
    std::vector<Inbox> clientInboxes;

    void StartServer(unsigned short allowed = 8, const char* password = nullptr) {
        server = Server::Create();
        ASSERT_TRUE(server);
        if (password != nullptr) server->SetPassword(password);
        ASSERT_TRUE(server->Start(allowed, 0, "127.0.0.1"));
        port = server->GetPort();
        ASSERT_NE(port, 0);
    }

    // Starts a client connecting; returns its number.
    std::size_t AddClient(const char* password = nullptr) {
        clients.push_back(Client::Create());
        clientInboxes.emplace_back();
        EXPECT_TRUE(clients.back()->Connect("127.0.0.1", port, password));
        return clients.size() - 1;
    }

    void Step() {
        if (server) Drain(*server, serverInbox);
        for (std::size_t i = 0; i < clients.size(); ++i) Drain(*clients[i], clientInboxes[i]);
    }

    bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds patience = kPatience) {
        auto until = std::chrono::steady_clock::now() + patience;
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }

    // Connects a client and waits until both sides know it.
    std::size_t Connected(const char* password = nullptr) {
        int before = serverInbox.Count(ID_NEW_INCOMING_CONNECTION);
        std::size_t c = AddClient(password);
        EXPECT_TRUE(WaitUntil([&] {
            return clientInboxes[c].Has(ID_CONNECTION_ACCEPTED) &&
                   serverInbox.Count(ID_NEW_INCOMING_CONNECTION) > before;
        }));
        return c;
    }

    PlayerID IdOf(std::size_t c) const { return server->GetPlayerIDFromIndex(clients[c]->GetIndex()); }
};

TEST_F(Loopback, AcceptsConnectionsWithLowestFreeIndexesAndMapsAddresses) {
    StartServer();
    std::size_t a = Connected();
    std::size_t b = Connected();
    auto joins = serverInbox.With(ID_NEW_INCOMING_CONNECTION);
    ASSERT_EQ(joins.size(), 2u);
    EXPECT_EQ(joins[0].index, 0);
    EXPECT_EQ(joins[1].index, 1);
    EXPECT_EQ(clients[a]->GetIndex(), 0);
    EXPECT_EQ(clients[b]->GetIndex(), 1);
    EXPECT_TRUE(clients[a]->IsConnected());

    PlayerID id = joins[1].from;
    EXPECT_EQ(server->GetIndexFromPlayerID(id), 1);
    EXPECT_EQ(server->GetPlayerIDFromIndex(1), id);
    char text[16];
    unsigned short peerPort = 0;
    ServerEndpoint::GetPlayerIPFromID(id, text, &peerPort);
    EXPECT_STREQ(text, "127.0.0.1");
    EXPECT_EQ(peerPort, id.port);
    EXPECT_GE(server->GetLastPing(id), 0);

    PlayerID stranger;
    ASSERT_TRUE(MakePlayerID("127.0.0.1", 1, stranger));
    EXPECT_EQ(server->GetIndexFromPlayerID(stranger), -1);
    EXPECT_EQ(server->GetLastPing(stranger), -1);
    EXPECT_EQ(server->GetPlayerIDFromIndex(5), UNASSIGNED_PLAYER_ID);
    EXPECT_EQ(server->GetPlayerIDFromIndex(-1), UNASSIGNED_PLAYER_ID);
    EXPECT_EQ(server->GetPlayerIDFromIndex(60000), UNASSIGNED_PLAYER_ID);
}

TEST_F(Loopback, PasswordsAndFullServerRefuseWithTheirOwnEvents) {
    struct Case {
        const char* serverPassword;  // null: none
        unsigned short allowed;
        const char* clientPassword;
        unsigned char expected;
    } cases[] = {
        {"secret", 8, "secret", ID_CONNECTION_ACCEPTED},
        {"secret", 8, "Secret", ID_INVALID_PASSWORD},
        {"secret", 8, nullptr, ID_INVALID_PASSWORD},
        {"", 8, nullptr, ID_CONNECTION_ACCEPTED},  // the empty text is a password, and null presents it
        {"", 8, "x", ID_INVALID_PASSWORD},
        {nullptr, 8, "anything", ID_CONNECTION_ACCEPTED},
        {nullptr, 0, nullptr, ID_SERVER_FULL},
    };
    for (const auto& c : cases) {
        clients.clear();
        clientInboxes.clear();
        serverInbox = {};
        StartServer(c.allowed, c.serverPassword);
        std::size_t k = AddClient(c.clientPassword);
        const unsigned char outcomes[] = {ID_CONNECTION_ACCEPTED, ID_INVALID_PASSWORD, ID_SERVER_FULL,
                                          ID_CONNECTION_ATTEMPT_FAILED};
        ASSERT_TRUE(WaitUntil([&] {
            for (unsigned char o : outcomes)
                if (clientInboxes[k].Has(o)) return true;
            return false;
        }));
        EXPECT_TRUE(clientInboxes[k].Has(c.expected)) << (c.serverPassword ? c.serverPassword : "(none)") << " / "
                                                      << (c.clientPassword ? c.clientPassword : "(null)");
        if (c.expected == ID_CONNECTION_ACCEPTED) {
            EXPECT_TRUE(WaitUntil([&] { return serverInbox.Has(ID_NEW_INCOMING_CONNECTION); }));
        } else {
            Step();
            EXPECT_FALSE(serverInbox.Has(ID_NEW_INCOMING_CONNECTION));
            EXPECT_FALSE(clients[k]->IsConnected());
        }
        server->Disconnect(0);
    }
}

TEST_F(Loopback, ARefusedClientMayTryAgain) {
    StartServer(8, "right");
    std::size_t a = AddClient("wrong");
    ASSERT_TRUE(WaitUntil([&] { return clientInboxes[a].Has(ID_INVALID_PASSWORD); }));
    ASSERT_TRUE(clients[a]->Connect("127.0.0.1", port, "right"));
    ASSERT_TRUE(WaitUntil([&] { return clientInboxes[a].Has(ID_CONNECTION_ACCEPTED); }));
    EXPECT_TRUE(clients[a]->IsConnected());
    EXPECT_EQ(serverInbox.Count(ID_NEW_INCOMING_CONNECTION), 1);
}

TEST_F(Loopback, WrongPasswordsHoldTheirAddressBackWhileOthersGetIn) {
    StartServer(8, "right");
    auto second = Server::Create();
    ASSERT_TRUE(second);
    second->SetPassword("right");
    ASSERT_TRUE(second->Start(8, 0, "127.0.0.1"));
    Inbox secondInbox;
    std::vector<std::string> holds;
    auto shared = std::make_shared<PasswordGuard>(GuardRule{2, 60000, 60000, 900000});
    for (Server* s : {server.get(), second.get()}) {
        s->SetPasswordGuard(shared);
        s->SetHoldHook([&](const char* ip, std::uint32_t ms) { holds.push_back(ip + (" " + std::to_string(ms))); });
    }
    // The event that ends one connection attempt to a port, from a local address.
    auto attempt = [&](unsigned short to, const char* password, const char* from) {
        auto client = Client::Create();
        Inbox inbox;
        EXPECT_TRUE(client->Connect("127.0.0.1", to, password, from));
        unsigned char outcome = 0;
        EXPECT_TRUE(WaitUntil([&] {
            Drain(*second, secondInbox);
            Drain(*client, inbox);
            for (unsigned char o : {ID_CONNECTION_ACCEPTED, ID_INVALID_PASSWORD, ID_CONNECTION_ATTEMPT_FAILED})
                if (inbox.Has(o)) outcome = o;
            return outcome != 0;
        }));
        return outcome;
    };

    EXPECT_EQ(attempt(port, "wrong", "127.0.0.2"), ID_INVALID_PASSWORD);
    EXPECT_EQ(attempt(port, "right", "127.0.0.1"), ID_CONNECTION_ACCEPTED);
    EXPECT_EQ(attempt(port, "wrong", "127.0.0.2"), ID_INVALID_PASSWORD);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt(port, "right", "127.0.0.2"), ID_INVALID_PASSWORD) << i;
    EXPECT_EQ(attempt(second->GetPort(), "right", "127.0.0.2"), ID_INVALID_PASSWORD) << "the guard is shared";
    EXPECT_EQ(attempt(second->GetPort(), "right", "127.0.0.1"), ID_CONNECTION_ACCEPTED);
    EXPECT_EQ(attempt(port, "right", "127.0.0.1"), ID_CONNECTION_ACCEPTED);
    Step();
    EXPECT_EQ(holds, (std::vector<std::string>{"127.0.0.2 60000"})) << "one notice per hold";
    EXPECT_EQ(serverInbox.Count(ID_NEW_INCOMING_CONNECTION), 2);

    second->SetPasswordGuard(nullptr);
    EXPECT_EQ(attempt(second->GetPort(), "right", "127.0.0.2"), ID_CONNECTION_ACCEPTED);

    // An endpoint guards with the default rule of its own: five wrong ones hold.
    StartServer(8, "right");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(attempt(port, "wrong", "127.0.0.3"), ID_INVALID_PASSWORD) << i;
    EXPECT_EQ(attempt(port, "right", "127.0.0.3"), ID_INVALID_PASSWORD);
    EXPECT_EQ(attempt(port, "right", "127.0.0.1"), ID_CONNECTION_ACCEPTED);
    EXPECT_FALSE(Client::Create()->Connect("127.0.0.1", port, "right", "not an address"));
}

TEST_F(Loopback, FullServerAcceptsAgainOnceAPlaceIsFree) {
    StartServer(1);
    std::size_t a = Connected();
    std::size_t b = AddClient();
    ASSERT_TRUE(WaitUntil([&] { return clientInboxes[b].Has(ID_SERVER_FULL); }));
    clients[a]->Disconnect(0);
    ASSERT_TRUE(WaitUntil([&] { return serverInbox.Has(ID_DISCONNECTION_NOTIFICATION); }));
    std::size_t c = Connected();
    EXPECT_EQ(clients[c]->GetIndex(), 0);
    server->SetAllowedPlayers(2);
    std::size_t d = Connected();
    EXPECT_EQ(clients[d]->GetIndex(), 1);
}

TEST_F(Loopback, ClientLeavingAndServerStoppingAreNotices) {
    StartServer();
    std::size_t a = Connected();
    std::size_t b = Connected();
    clients[a]->Disconnect(100);
    ASSERT_TRUE(WaitUntil([&] { return serverInbox.Has(ID_DISCONNECTION_NOTIFICATION); }));
    EXPECT_EQ(serverInbox.With(ID_DISCONNECTION_NOTIFICATION)[0].index, 0);
    EXPECT_FALSE(serverInbox.Has(ID_CONNECTION_LOST));

    std::thread clientSide([&] {  // the server waits for the client's confirmation
        auto until = std::chrono::steady_clock::now() + kPatience;
        while (!clientInboxes[b].Has(ID_DISCONNECTION_NOTIFICATION) && std::chrono::steady_clock::now() < until) {
            Drain(*clients[b], clientInboxes[b]);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    server->Disconnect(2000);
    clientSide.join();
    EXPECT_TRUE(clientInboxes[b].Has(ID_DISCONNECTION_NOTIFICATION));
    EXPECT_FALSE(server->IsActive());
    EXPECT_EQ(server->Receive(), nullptr);
    EXPECT_FALSE(server->Send(Bytes{90}.data(), 1, HIGH_PRIORITY, RELIABLE, 0, UNASSIGNED_PLAYER_ID, true));
}

TEST_F(Loopback, SilentPeersAreLostOnBothSides) {
    StartServer();
    server->SetTimeoutTime(800);
    std::size_t a = Connected();
    clients[a]->SetTimeoutTime(800);
    server->SetIncomingLoss(1.0, 1);  // the server hears nothing more
    ASSERT_TRUE(WaitUntil([&] {
        return serverInbox.Has(ID_CONNECTION_LOST) && clientInboxes[a].Has(ID_CONNECTION_LOST);
    }));
    EXPECT_FALSE(serverInbox.Has(ID_DISCONNECTION_NOTIFICATION));
}

TEST_F(Loopback, ConnectingToNobodyFails) {
    StartServer();
    unsigned short deadPort = port;
    server.reset();  // the port is closed again
    port = deadPort;
    auto client = Client::Create();
    client->SetTimeoutTime(300);
    ASSERT_TRUE(client->Connect("127.0.0.1", port, nullptr));
    EXPECT_FALSE(client->Connect("127.0.0.1", port, nullptr));  // one attempt at a time
    Inbox inbox;
    auto until = std::chrono::steady_clock::now() + kPatience;
    while (!inbox.Has(ID_CONNECTION_ATTEMPT_FAILED) && std::chrono::steady_clock::now() < until) {
        Drain(*client, inbox);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(inbox.Has(ID_CONNECTION_ATTEMPT_FAILED));
}

TEST_F(Loopback, StartRefusesATakenPortAndASecondStart) {
    StartServer();
    auto other = Server::Create();
    EXPECT_FALSE(other->Start(4, port, "127.0.0.1"));
    EXPECT_FALSE(server->Start(4, 0, "127.0.0.1"));
    EXPECT_FALSE(other->Start(4, 0, "not an address"));
    EXPECT_FALSE(other->IsActive());
}

TEST_F(Loopback, RpcCarriesTheExactBitLengthBothWays) {
    StartServer();
    std::size_t a = Connected();
    std::vector<std::pair<int, Bytes>> atServer, atClient;
    auto record = [](std::vector<std::pair<int, Bytes>>& into) {
        return [&into](RPCParameters* p) {
            into.emplace_back(p->numberOfBitsOfData, Bytes(p->input, p->input + (p->numberOfBitsOfData + 7) / 8));
        };
    };
    ASSERT_TRUE(server->RegisterAsRemoteProcedureCall("Probe", [&](RPCParameters* p) {
        record(atServer)(p);
        EXPECT_STREQ(p->functionName, "Probe");
        EXPECT_EQ(p->senderIndex, 0);
        EXPECT_EQ(server->GetIndexFromPlayerID(p->sender), 0);
        // Handlers run without the endpoint's lock: answering from here works.
        BitStream echo = BitStream::FromBits(p->input, p->numberOfBitsOfData);
        EXPECT_TRUE(server->RPC("Echo", echo, HIGH_PRIORITY, RELIABLE_ORDERED, 0, p->sender, false));
    }));
    ASSERT_TRUE(clients[a]->RegisterAsRemoteProcedureCall("Echo", record(atClient)));

    const std::size_t lengths[] = {0, 1, 7, 8, 9, 33, 20000};  // the last one spans many datagrams
    for (std::size_t bits : lengths) {
        BitStream s;
        for (std::size_t i = 0; i < bits; ++i) s.Write(i % 3 == 0);
        ASSERT_TRUE(clients[a]->RPC("Probe", s, HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    }
    // Names are exact: neither of these reaches a handler.
    EXPECT_TRUE(clients[a]->RPC("probe", BitStream(), HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    EXPECT_TRUE(clients[a]->RPC("Probe ", BitStream(), HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    ASSERT_TRUE(WaitUntil([&] { return atClient.size() == std::size(lengths); }));
    ASSERT_EQ(atServer.size(), std::size(lengths));
    for (std::size_t k = 0; k < std::size(lengths); ++k) {
        BitStream expected;
        for (std::size_t i = 0; i < lengths[k]; ++i) expected.Write(i % 3 == 0);
        Bytes want(expected.GetData(), expected.GetData() + expected.GetNumberOfBytesUsed());
        EXPECT_EQ(atServer[k].first, static_cast<int>(lengths[k]));
        EXPECT_EQ(atServer[k].second, want) << lengths[k];
        EXPECT_EQ(atClient[k].first, static_cast<int>(lengths[k]));
        EXPECT_EQ(atClient[k].second, want) << lengths[k];
    }
    EXPECT_TRUE(serverInbox.With(ID_RPC).empty());  // RPCs never surface as messages

    ASSERT_TRUE(server->UnregisterAsRemoteProcedureCall("Probe"));
    EXPECT_FALSE(server->UnregisterAsRemoteProcedureCall("Probe"));
    EXPECT_FALSE(server->RegisterAsRemoteProcedureCall("", [](RPCParameters*) {}));
    EXPECT_FALSE(server->RPC(std::string(256, 'n').c_str(), BitStream(), HIGH_PRIORITY, RELIABLE, 0,
                             UNASSIGNED_PLAYER_ID, true));
    EXPECT_FALSE(server->RPC("Echo", BitStream(), HIGH_PRIORITY, RELIABLE, kOrderingChannels, UNASSIGNED_PLAYER_ID,
                             true));
    EXPECT_FALSE(server->RPC("Echo", BitStream(), static_cast<PacketPriority>(4), RELIABLE, 0, UNASSIGNED_PLAYER_ID,
                             true));
}

TEST_F(Loopback, RecipientsOneAllAndAllButOne) {
    StartServer();
    for (int i = 0; i < 3; ++i) Connected();
    struct Case {
        unsigned char tag;
        int target;  // client number, -1 for the unassigned address
        bool broadcast;
        std::vector<bool> reached;
    } cases[] = {
        {100, 1, false, {false, true, false}},
        {101, -1, true, {true, true, true}},
        {102, 1, true, {true, false, true}},
    };
    for (const auto& c : cases) {
        PlayerID target = c.target < 0 ? UNASSIGNED_PLAYER_ID : IdOf(c.target);
        BitStream s;
        s.Write(c.tag);
        ASSERT_TRUE(server->Send(s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, c.broadcast));
        ASSERT_TRUE(server->RPC("Tagged", s, HIGH_PRIORITY, RELIABLE_ORDERED, 0, target, c.broadcast));
    }
    std::vector<std::vector<unsigned char>> rpcTags(3);
    for (int i = 0; i < 3; ++i)
        clients[i]->RegisterAsRemoteProcedureCall("Tagged", [&rpcTags, i](RPCParameters* p) {
            rpcTags[i].push_back(p->input[0]);
        });
    const unsigned char marker = 110;  // sent last to all: once it is in, the rest is too
    server->Send(&marker, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_PLAYER_ID, true);
    ASSERT_TRUE(WaitUntil([&] {
        for (auto& inbox : clientInboxes)
            if (!inbox.Has(marker)) return false;
        return true;
    }));
    for (const auto& c : cases) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(clientInboxes[i].Count(c.tag), c.reached[i] ? 1 : 0) << int(c.tag) << " at client " << i;
            EXPECT_EQ(std::count(rpcTags[i].begin(), rpcTags[i].end(), c.tag), c.reached[i] ? 1 : 0);
        }
    }
    PlayerID stranger;
    MakePlayerID("127.0.0.1", 9, stranger);
    EXPECT_FALSE(server->Send(&marker, 1, HIGH_PRIORITY, RELIABLE, 0, stranger, false));
}

// A peer that speaks ENet and starts our handshake but never answers the
// challenge: it must never receive a broadcast.
struct SilentPeer {
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    std::vector<int> channelsSeen;
    handshake::Challenge challenge;
    bool challenged = false;
    int disconnectCode = -1;

    explicit SilentPeer(unsigned short port, std::size_t channels = 33) {
        host = enet_host_create(nullptr, 1, channels, 0, 0);
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        peer = enet_host_connect(host, &to, channels, handshake::kProtocolMagic);
    }
    ~SilentPeer() { enet_host_destroy(host); }
    void Step() {
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnectCode = static_cast<int>(e.data);
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            channelsSeen.push_back(e.channelID);
            if (auto c = handshake::DecodeChallenge(e.packet->data, e.packet->dataLength)) {
                challenge = *c;
                challenged = true;
            }
            enet_packet_destroy(e.packet);
        }
    }
};

TEST_F(Loopback, SendToEachReachesEveryListedConnectionOnePerListing) {
    StartServer();
    for (int i = 0; i < 3; ++i) Connected();
    PlayerID stranger;
    MakePlayerID("127.0.0.1", 9, stranger);
    // Small and split across datagrams: every peer's queue shares one packet.
    for (std::size_t length : {std::size_t{1}, std::size_t{5000}}) {
        BitStream s;
        s.Write(static_cast<std::uint8_t>(120));
        for (std::size_t i = 1; i < length; ++i) s.Write(static_cast<std::uint8_t>(i * 7));
        std::vector<PlayerID> targets = {IdOf(0), stranger, IdOf(2), IdOf(0)};
        EXPECT_EQ(server->SendToEach(s, MEDIUM_PRIORITY, RELIABLE_ORDERED, 3, targets), 3u);
        const unsigned char marker = 121;
        server->Send(&marker, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 3, UNASSIGNED_PLAYER_ID, true);
        ASSERT_TRUE(WaitUntil([&] {
            for (auto& inbox : clientInboxes)
                if (inbox.Count(marker) == 0) return false;
            return true;
        }));
        int expected[] = {2, 0, 1};
        for (int i = 0; i < 3; ++i) {
            auto got = clientInboxes[i].With(120);
            ASSERT_EQ(got.size(), static_cast<std::size_t>(expected[i])) << "client " << i;
            for (const Got& g : got)
                EXPECT_EQ(g.bytes, Bytes(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed()));
        }
        for (auto& inbox : clientInboxes) inbox.items.clear();
    }

    BitStream one, empty;
    one.Write(static_cast<std::uint8_t>(122));
    std::vector<PlayerID> all = {IdOf(0), IdOf(1)};
    struct Refused {
        const BitStream* message;
        PacketPriority priority;
        PacketReliability reliability;
        int channel;
        std::vector<PlayerID> targets;
    } refused[] = {
        {&empty, MEDIUM_PRIORITY, UNRELIABLE, 0, all},
        {&one, MEDIUM_PRIORITY, UNRELIABLE, kOrderingChannels, all},
        {&one, static_cast<PacketPriority>(4), UNRELIABLE, 0, all},
        {&one, MEDIUM_PRIORITY, static_cast<PacketReliability>(5), 0, all},
        {&one, MEDIUM_PRIORITY, UNRELIABLE, 0, {}},
        {&one, MEDIUM_PRIORITY, UNRELIABLE, 0, {stranger}},
    };
    for (const Refused& r : refused)
        EXPECT_EQ(server->SendToEach(*r.message, r.priority, r.reliability, r.channel, r.targets), 0u);
    server->Disconnect(0);
    EXPECT_EQ(server->SendToEach(one, MEDIUM_PRIORITY, UNRELIABLE, 0, all), 0u);
}

TEST_F(Loopback, ARoundOfManyDatagramsLeavesWholeInBatches) {
    StartServer();
    for (int i = 0; i < 3; ++i) Connected();
    Step();
    std::uint64_t before = SendBatch::Sent();
    // Above a datagram each, so one round holds more than a batch carries at once.
    constexpr std::uint32_t kPerClient = 40;
    for (std::uint32_t n = 0; n < kPerClient; ++n) {
        BitStream s;
        s.Write(static_cast<std::uint8_t>(130));
        s.Write(n);
        for (int i = 0; i < 1000; ++i) s.Write(static_cast<std::uint8_t>(n));
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(server->Send(s, LOW_PRIORITY, RELIABLE, 2, IdOf(c), false));
    }
    ASSERT_TRUE(WaitUntil([&] {
        for (auto& inbox : clientInboxes)
            if (inbox.Count(130) < static_cast<int>(kPerClient)) return false;
        return true;
    }));
    for (auto& inbox : clientInboxes) {
        auto got = inbox.With(130);
        ASSERT_EQ(got.size(), kPerClient);
        for (std::uint32_t n = 0; n < kPerClient; ++n) {
            BitStream s(got[n].bytes.data(), got[n].bytes.size());
            std::uint8_t tag = 0;
            std::uint32_t m = 0;
            ASSERT_TRUE(s.Read(tag) && s.Read(m));
            EXPECT_EQ(m, n);
            EXPECT_EQ(got[n].bytes.size(), 1005u);
        }
    }
    // Fails when ENet no longer sends through netkit's enet_socket_send.
    EXPECT_GE(SendBatch::Sent() - before, 3 * kPerClient);
}

// Unreliable messages of a round share ENet packets per peer; whatever the
// mix, each peer still gets exactly what was sent to it, in send order.
TEST_F(Loopback, BundledMessagesArriveWholeAndInSendOrder) {
    StartServer();
    for (int i = 0; i < 2; ++i) Connected();
    Step();
    std::vector<Bytes> expected[2];
    std::uint8_t n = 0;
    auto message = [&](std::size_t length) {
        Bytes m(length, n);
        m[0] = 150;
        if (length > 1) m[1] = n++;
        return m;
    };
    auto send = [&](const Bytes& m, PacketReliability r, int channel, int to) {
        ASSERT_TRUE(server->Send(m.data(), m.size(), MEDIUM_PRIORITY, r, channel, IdOf(to), false));
        expected[to].push_back(m);
    };
    for (int i = 0; i < 30; ++i) send(message(100), i % 3 == 0 ? UNRELIABLE_SEQUENCED : UNRELIABLE, 1, 0);
    send(message(Bundle::kMaxMessage), UNRELIABLE, 1, 0);      // the largest a bundle takes
    send(message(Bundle::kMaxMessage + 1), UNRELIABLE, 1, 0);  // travels alone
    send(message(20), UNRELIABLE, 1, 0);
    send(message(20), RELIABLE_ORDERED, 1, 0);                 // lets the bundle go first
    send(message(20), UNRELIABLE, 1, 0);
    Bytes both = message(40);
    std::vector<PlayerID> targets = {IdOf(1), IdOf(0)};
    BitStream s(both.data(), both.size());
    ASSERT_EQ(server->SendToEach(s, MEDIUM_PRIORITY, UNRELIABLE, 1, targets), 2u);
    ASSERT_TRUE(server->Send(both.data(), both.size(), MEDIUM_PRIORITY, UNRELIABLE, 1, IdOf(1), true));
    expected[0].push_back(both);
    expected[0].push_back(both);
    expected[1].push_back(both);
    for (int to = 0; to < 2; ++to) send(message(3), RELIABLE_ORDERED, 1, to);  // the end marker
    ASSERT_TRUE(WaitUntil([&] {
        for (int c = 0; c < 2; ++c)
            if (clientInboxes[c].Count(150) < static_cast<int>(expected[c].size())) return false;
        return true;
    }));
    for (int c = 0; c < 2; ++c) {
        std::vector<Bytes> got;
        for (const Got& g : clientInboxes[c].With(150)) got.push_back(g.bytes);
        EXPECT_EQ(got, expected[c]) << "client " << c;
    }
}

TEST_F(Loopback, ARoundOfManyDatagramsIsReadInFewCalls) {
    StartServer(16);
    constexpr int kClients = 10;
    for (int i = 0; i < kClients; ++i) Connected();
    Step();
    for (int c = 0; c < kClients; ++c) {
        const unsigned char m[] = {160, static_cast<unsigned char>(c)};
        ASSERT_TRUE(clients[c]->Send(m, sizeof m, MEDIUM_PRIORITY, UNRELIABLE, 0));
        Drain(*clients[c], clientInboxes[c]);  // sends what is queued
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::uint64_t datagrams = ReceiveRing::Datagrams(), calls = ReceiveRing::Calls();
    Drain(*server, serverInbox);
    datagrams = ReceiveRing::Datagrams() - datagrams;
    calls = ReceiveRing::Calls() - calls;
    EXPECT_EQ(serverInbox.Count(160), kClients);
    EXPECT_GE(datagrams, static_cast<std::uint64_t>(kClients));
    // Fails when ENet no longer reads through netkit's enet_socket_receive.
    EXPECT_LE(calls, datagrams / ReceiveRing::kDatagrams + 1);
}

TEST_F(Loopback, BroadcastsSkipConnectionsStillInTheHandshake) {
    StartServer(8, "pw");
    std::size_t a = Connected("pw");
    SilentPeer silent(port);
    ASSERT_TRUE(WaitUntil([&] {
        silent.Step();
        return silent.challenged;
    }));
    EXPECT_TRUE(silent.challenge.passwordRequired);
    const unsigned char message = 120;
    server->Send(&message, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_PLAYER_ID, true);
    server->RPC("X", BitStream(), HIGH_PRIORITY, RELIABLE_ORDERED, 0, UNASSIGNED_PLAYER_ID, true);
    ASSERT_TRUE(WaitUntil([&] {
        silent.Step();
        return clientInboxes[a].Has(message);
    }));
    for (int i = 0; i < 20; ++i) {
        Step();
        silent.Step();
    }
    EXPECT_EQ(silent.channelsSeen, std::vector<int>{0});  // the challenge, nothing else
}

// With fewer than 33 channels a peer could never send on the channels calls and sync use:
// it is refused as another protocol and never challenged.
TEST_F(Loopback, APeerWithFewerChannelsIsRefused) {
    StartServer();
    SilentPeer few(port, 32);
    ASSERT_TRUE(WaitUntil([&] {
        few.Step();
        return few.disconnectCode >= 0;
    }));
    EXPECT_EQ(few.disconnectCode, static_cast<int>(handshake::kProtocolMismatch));
    EXPECT_FALSE(few.challenged);
    EXPECT_FALSE(serverInbox.Has(ID_NEW_INCOMING_CONNECTION));
}

// The network clock by hand for one test, back to real time at its end.
struct DrivenClock {
    explicit DrivenClock(std::uint32_t ms) { SetManualTime(ms); }
    ~DrivenClock() { UseRealTime(); }
    void Advance(std::uint32_t ms) { AdvanceManualTime(ms); }
};

// One ENet connect command sent raw from a UDP socket, as a forger would send it: the
// client peer number and the connect id are the sender's choice.
void SendRawConnect(int fd, unsigned short port, enet_uint16 clientPeer, enet_uint32 connectID) {
    struct __attribute__((packed)) {
        ENetProtocolHeader header;
        ENetProtocolConnect connect;
    } d{};
    d.header.peerID = ENET_HOST_TO_NET_16(static_cast<enet_uint16>(int{ENET_PROTOCOL_MAXIMUM_PEER_ID} | int{ENET_PROTOCOL_HEADER_FLAG_SENT_TIME}));
    d.header.sentTime = ENET_HOST_TO_NET_16(1);
    d.connect.header.command = static_cast<enet_uint8>(int{ENET_PROTOCOL_COMMAND_CONNECT} | int{ENET_PROTOCOL_COMMAND_FLAG_ACKNOWLEDGE});
    d.connect.header.channelID = 0xFF;
    d.connect.header.reliableSequenceNumber = ENET_HOST_TO_NET_16(1);
    d.connect.outgoingPeerID = ENET_HOST_TO_NET_16(clientPeer);
    d.connect.incomingSessionID = 0xFF;
    d.connect.outgoingSessionID = 0xFF;
    d.connect.mtu = ENET_HOST_TO_NET_32(1392);
    d.connect.windowSize = ENET_HOST_TO_NET_32(65536);
    d.connect.channelCount = ENET_HOST_TO_NET_32(33);
    d.connect.packetThrottleInterval = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_INTERVAL);
    d.connect.packetThrottleAcceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_ACCELERATION);
    d.connect.packetThrottleDeceleration = ENET_HOST_TO_NET_32(ENET_PEER_PACKET_THROTTLE_DECELERATION);
    d.connect.connectID = connectID;
    d.connect.data = ENET_HOST_TO_NET_32(handshake::kProtocolMagic);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    sendto(fd, &d, sizeof d, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
}

// An ENet connect from a loopback address of its own, from a host that is never
// serviced: the server's answer is never acknowledged.
struct Unacknowledged {
    ENetHost* host = nullptr;
    Unacknowledged(const std::string& from, unsigned short port) {
        ENetAddress local{};
        enet_address_set_host_ip(&local, from.c_str());
        host = enet_host_create(&local, 1, 33, 0, 0);
        if (host == nullptr) return;
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = port;
        enet_host_connect(host, &to, 33, handshake::kProtocolMagic);
        enet_host_flush(host);
    }
    ~Unacknowledged() {
        if (host != nullptr) enet_host_destroy(host);
    }
    // Whether the server's answer waits on the socket.
    bool Answered() const {
        pollfd p{host->socket, POLLIN, 0};
        return poll(&p, 1, 0) > 0;
    }
};

// Connects from one address up to its allowance of four held half-open show
// whether the server still holds them: a fifth is answered only once one is gone.
class HalfOpenLoopback : public Loopback {
protected:
    static constexpr const char* kGauge = "127.0.0.2";
    // What the driven clock makes due happens at the server's next turn; well
    // under the 2 s deadline, so real time passing cannot be what did it.
    static constexpr std::chrono::milliseconds kPrompt{1000};
    std::vector<std::unique_ptr<Unacknowledged>> gauge;

    void FillGauge() {
        for (int i = 0; i < 4; ++i) gauge.push_back(std::make_unique<Unacknowledged>(kGauge, port));
        ASSERT_TRUE(WaitUntil([&] {
            return std::all_of(gauge.begin(), gauge.end(), [](const auto& g) { return g->Answered(); });
        }));
    }

    // Whether one more connect from the gauge's address is answered within the
    // window (real time, the server working meanwhile).
    bool GaugeAnswersWithin(std::chrono::milliseconds window, SilentPeer* alsoStep = nullptr) {
        Step();  // a deadline the clock has passed is kept before the connect comes
        Unacknowledged fifth(kGauge, port);
        auto until = std::chrono::steady_clock::now() + window;
        while (std::chrono::steady_clock::now() < until) {
            Step();
            if (alsoStep != nullptr) alsoStep->Step();
            if (fifth.Answered()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // One connect from each of count addresses, 127.0.2.1 onwards, the server
    // reading as they come so its socket never overflows.
    void FloodFromManyAddresses(int count) {
        for (int i = 0; i < count; ++i) {
            Unacknowledged connect("127.0." + std::to_string(2 + i / 250) + "." + std::to_string(1 + i % 250), port);
            ASSERT_NE(connect.host, nullptr) << i;
            if (i % 50 == 49) Step();
        }
        Step();
    }
};

// The clock stands still after the gauge has aged a second, so no deadline frees
// a peer: hundreds of half-open peers leave room for a newcomer, and a flood larger
// than the whole table makes the oldest make way for it rather than turn it away.
TEST_F(HalfOpenLoopback, FloodsFromManyAddressesNeverShutNewcomersOut) {
    struct Case {
        int addresses;
        bool gaugeHeld;
    };
    for (Case c : {Case{300, true}, Case{1000, false}}) {  // 1000: beyond the indexes and 512 spare peers
        SCOPED_TRACE(c.addresses);
        DrivenClock clock(100000);
        StartServer(2);
        FillGauge();
        clock.Advance(1000);
        FloodFromManyAddresses(c.addresses);
        std::size_t newcomer = AddClient();
        EXPECT_TRUE(WaitUntil([&] { return clientInboxes[newcomer].Has(ID_CONNECTION_ACCEPTED); }, kPrompt));
        EXPECT_EQ(GaugeAnswersWithin(c.gaugeHeld ? std::chrono::milliseconds(200) : kPrompt), !c.gaugeHeld);
        clients.clear();
        clientInboxes.clear();
        gauge.clear();
        server.reset();
    }
}

// Connects never acknowledged from one client peer (one address, port and peer number,
// as a forger may send them) do not make way for each other: they take the address's
// allowance as any do, and the next connect from that address goes unanswered.
TEST_F(HalfOpenLoopback, UnacknowledgedConnectsOfOneClientPeerTakeTheAllowance) {
    DrivenClock clock(100000);
    StartServer(2);
    int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, kGauge, &local.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local), 0);
    for (enet_uint32 id = 1; id <= 6; ++id) SendRawConnect(fd, port, 0, id);
    EXPECT_FALSE(GaugeAnswersWithin(std::chrono::milliseconds(200)));
    close(fd);
}

// A connect never acknowledged and a challenge never answered each hold their peer
// for 2 s of the network clock, no longer.
TEST_F(HalfOpenLoopback, PeersShortOfAcceptanceGoAfterTwoSeconds) {
    DrivenClock clock(100000);
    StartServer(2);
    FillGauge();
    SilentPeer silent(port);
    ASSERT_TRUE(WaitUntil([&] {
        silent.Step();
        return silent.challenged;
    }));
    clock.Advance(1900);
    EXPECT_FALSE(GaugeAnswersWithin(std::chrono::milliseconds(200), &silent));
    EXPECT_EQ(silent.disconnectCode, -1);
    clock.Advance(600);
    EXPECT_TRUE(GaugeAnswersWithin(kPrompt, &silent));
    ASSERT_TRUE(WaitUntil(
        [&] {
            silent.Step();
            return silent.disconnectCode >= 0;
        },
        kPrompt));
    EXPECT_EQ(silent.disconnectCode, static_cast<int>(handshake::kHandshakeTimeout));
    EXPECT_FALSE(serverInbox.Has(ID_NEW_INCOMING_CONNECTION));
}

// While admissions are held a connect completes at ENet's level and waits, past the 2 s a
// challenge gives, with no challenge, no acceptance and no connection event; the end of the
// hold challenges it with the password set meanwhile (and sends away an address banned
// meanwhile), and a later connect goes through at once.
TEST_F(Loopback, HeldAdmissionsChallengeNobodyUntilTheHoldEnds) {
    DrivenClock clock(100000);
    server = Server::Create();
    ASSERT_TRUE(server);
    server->HoldAdmissions(true);
    ASSERT_TRUE(server->Start(8, 0, "127.0.0.1"));
    port = server->GetPort();
    SilentPeer silent(port);
    std::size_t held = AddClient();
    clients.push_back(Client::Create());
    clientInboxes.emplace_back();
    std::size_t banned = clients.size() - 1;
    ASSERT_TRUE(clients[banned]->Connect("127.0.0.1", port, nullptr, "127.0.0.3"));
    ASSERT_TRUE(WaitUntil([&] {
        silent.Step();
        return silent.peer->state == ENET_PEER_STATE_CONNECTED;
    }));
    clock.Advance(5000);
    for (int i = 0; i < 50; ++i) {
        Step();
        silent.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(silent.challenged);
    EXPECT_EQ(silent.disconnectCode, -1);
    EXPECT_TRUE(clientInboxes[held].items.empty());
    EXPECT_TRUE(clientInboxes[banned].items.empty());
    EXPECT_FALSE(serverInbox.Has(ID_NEW_INCOMING_CONNECTION));

    server->SetPassword("set meanwhile");
    server->AddToBanList("127.0.0.3");
    server->HoldAdmissions(false);
    ASSERT_TRUE(WaitUntil([&] {
        silent.Step();
        return silent.challenged && clientInboxes[held].Has(ID_INVALID_PASSWORD) &&
               clientInboxes[banned].Has(ID_CONNECTION_BANNED);
    }));
    EXPECT_TRUE(silent.challenge.passwordRequired);
    std::size_t later = AddClient("set meanwhile");
    ASSERT_TRUE(WaitUntil([&] { return clientInboxes[later].Has(ID_CONNECTION_ACCEPTED); }));
    EXPECT_EQ(serverInbox.Count(ID_NEW_INCOMING_CONNECTION), 1);
}

TEST_F(Loopback, ReliableMessagesKeepTheirOrderUnderLoss) {
    StartServer();
    std::size_t a = Connected();
    server->SetIncomingLoss(0.2, 7);
    clients[a]->SetIncomingLoss(0.2, 8);
    constexpr std::uint32_t kCount = 300;
    for (std::uint32_t i = 0; i < kCount; ++i) {
        for (int channel : {0, 1}) {
            BitStream s;
            s.Write(static_cast<std::uint8_t>(200 + channel));
            s.Write(i);
            ASSERT_TRUE(clients[a]->Send(s, MEDIUM_PRIORITY, RELIABLE_ORDERED, channel));
            ASSERT_TRUE(server->Send(s, MEDIUM_PRIORITY, RELIABLE, channel, IdOf(a), false));
        }
    }
    ASSERT_TRUE(WaitUntil([&] {
        return serverInbox.Count(200) + serverInbox.Count(201) == 2 * kCount &&
               clientInboxes[a].Count(200) + clientInboxes[a].Count(201) == 2 * kCount;
    }));
    for (const Inbox* inbox : {&serverInbox, &clientInboxes[a]}) {
        for (unsigned char tag : {200, 201}) {
            auto got = inbox->With(tag);
            for (std::uint32_t i = 0; i < got.size(); ++i) {
                BitStream s(got[i].bytes.data(), got[i].bytes.size());
                std::uint8_t t = 0;
                std::uint32_t n = 0;
                ASSERT_TRUE(s.Read(t) && s.Read(n));
                ASSERT_EQ(n, i) << "channel " << int(tag - 200);
            }
        }
    }
}

TEST_F(Loopback, PeersCannotSendKitIds) {
    StartServer();
    std::size_t a = Connected();
    const Bytes messages[] = {
        {ID_NEW_INCOMING_CONNECTION},
        {ID_DISCONNECTION_NOTIFICATION},
        {ID_CONNECTION_BANNED, 0},
        {0},
        {78, 1, 2},
        {ID_TIMESTAMP, 1, 2, 3, 4},                         // no inner id
        {ID_TIMESTAMP, 1, 2, 3, 4, ID_NEW_INCOMING_CONNECTION},  // a kit id inside
        {ID_RPC, 200, 1},                                   // a malformed call is dropped too
        {ID_BUNDLE, 1, 0, 79},                              // only a server bundles
        {ID_TIMESTAMP, 1, 2, 3, 4, 79, 5},                  // fine
        {79},                                               // fine
        {255, 1},                                           // fine, and the marker below
    };
    for (const auto& m : messages) ASSERT_TRUE(clients[a]->Send(m.data(), m.size(), HIGH_PRIORITY, RELIABLE_ORDERED, 0));
    ASSERT_TRUE(WaitUntil([&] { return serverInbox.Has(255); }));
    // The genuine connection event, then only the three valid messages.
    ASSERT_EQ(serverInbox.items[0].bytes, Bytes{ID_NEW_INCOMING_CONNECTION});
    std::vector<Bytes> got;
    for (std::size_t i = 1; i < serverInbox.items.size(); ++i) got.push_back(serverInbox.items[i].bytes);
    EXPECT_EQ(got, (std::vector<Bytes>{{ID_TIMESTAMP, 1, 2, 3, 4, 79, 5}, {79}, {255, 1}}));
    EXPECT_FALSE(serverInbox.Has(ID_DISCONNECTION_NOTIFICATION));
}

TEST_F(Loopback, CloseConnectionDeliversWhatIsQueuedFirst) {
    StartServer();
    std::size_t a = Connected();
    std::size_t b = Connected();
    for (std::uint32_t i = 0; i < 100; ++i) {
        BitStream s;
        s.Write(std::uint8_t{150});
        s.Write(i);
        for (int k = 0; k < 50; ++k) s.Write(i);  // a few datagrams' worth in all
        ASSERT_TRUE(server->Send(s, LOW_PRIORITY, RELIABLE_ORDERED, 0, IdOf(a), false));
    }
    PlayerID closed = IdOf(a);
    server->CloseConnection(closed);
    EXPECT_FALSE(server->Send(Bytes{151}.data(), 1, HIGH_PRIORITY, RELIABLE, 0, closed, false));
    ASSERT_TRUE(WaitUntil([&] {
        return clientInboxes[a].Has(ID_DISCONNECTION_NOTIFICATION) && serverInbox.Has(ID_DISCONNECTION_NOTIFICATION);
    }));
    EXPECT_EQ(clientInboxes[a].Count(150), 100);
    EXPECT_EQ(clientInboxes[a].items.back().bytes, Bytes{ID_DISCONNECTION_NOTIFICATION});
    EXPECT_EQ(serverInbox.With(ID_DISCONNECTION_NOTIFICATION)[0].index, 0);
    EXPECT_EQ(server->GetIndexFromPlayerID(closed), -1);
    EXPECT_TRUE(clients[b]->IsConnected());
}

// A client of our handshake driven by hand, so the test chooses the moment its
// messages reach the server.
struct ManualClient : SilentPeer {
    using SilentPeer::SilentPeer;
    std::vector<std::uint32_t> disconnectCodes;
    bool accepted = false;
    void Answer(const std::string& password) {
        unsigned char mac[handshake::kMacSize];
        handshake::ComputeMac(password, challenge.nonce, mac);
        unsigned char message[handshake::kResponseSize];
        handshake::EncodeResponse(mac, message);
        enet_peer_send(peer, 0, enet_packet_create(message, sizeof message, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    void Step() {
        ENetEvent e;
        while (enet_host_service(host, &e, 0) > 0) {
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) disconnectCodes.push_back(e.data);
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            if (auto c = handshake::DecodeChallenge(e.packet->data, e.packet->dataLength)) {
                challenge = *c;
                challenged = true;
            }
            accepted = accepted || handshake::DecodeAccepted(e.packet->data, e.packet->dataLength).has_value();
            enet_packet_destroy(e.packet);
        }
    }
};

TEST_F(Loopback, AnIndexIsReusedOnlyAfterItsDisconnectionWasHandedOut) {
    StartServer(2);
    ManualClient leaving(port);
    ASSERT_TRUE(WaitUntil([&] {
        leaving.Step();
        return leaving.challenged;
    }));
    leaving.Answer("");
    ASSERT_TRUE(WaitUntil([&] {
        leaving.Step();
        return leaving.accepted && serverInbox.Has(ID_NEW_INCOMING_CONNECTION);
    }));
    Connected();  // index 1: the server is full
    ManualClient late(port);
    ASSERT_TRUE(WaitUntil([&] {
        late.Step();
        return late.challenged;
    }));
    // Index 0's leave and the newcomer's answer reach the server in one round
    // of socket work, the leave first: its event is not handed out yet when
    // the answer is judged, so index 0 is not free.
    enet_peer_disconnect_now(leaving.peer, handshake::kNotice);
    late.Answer("");
    Packet* first = server->Receive();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->data[0], ID_DISCONNECTION_NOTIFICATION);
    EXPECT_EQ(first->playerIndex, 0);
    server->DeallocatePacket(first);
    ASSERT_TRUE(WaitUntil([&] {
        late.Step();
        return !late.disconnectCodes.empty();
    }));
    EXPECT_EQ(late.disconnectCodes[0], static_cast<std::uint32_t>(handshake::kServerFull));
    EXPECT_EQ(serverInbox.Count(ID_NEW_INCOMING_CONNECTION), 2);

    std::size_t c = Connected();  // handed out: index 0 is free again
    EXPECT_EQ(clients[c]->GetIndex(), 0);
}

TEST_F(Loopback, SendsFromAnotherThreadWhileReceiving) {
    StartServer();
    std::size_t a = Connected();
    PlayerID target = IdOf(a);
    constexpr int kCount = 2000;
    std::atomic<bool> done{false};
    std::thread sender([&] {
        for (int i = 0; i < kCount; ++i) {
            unsigned char m[2] = {130, static_cast<unsigned char>(i)};
            server->Send(m, 2, i % 2 ? HIGH_PRIORITY : LOW_PRIORITY, RELIABLE_ORDERED, 0, target, false);
            server->AddToBanList("10.9.9.9");
            server->RemoveFromBanList("10.9.9.9");
        }
        done = true;
    });
    bool all = WaitUntil([&] { return done && clientInboxes[a].Count(130) == kCount; });
    sender.join();
    EXPECT_TRUE(all);
}

// A plain UDP socket on loopback, for datagrams outside any connection.
struct RawSocket {
    int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    RawSocket() {
        sockaddr_in self{};
        self.sin_family = AF_INET;
        self.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(fd, reinterpret_cast<sockaddr*>(&self), sizeof self);
    }
    ~RawSocket() { ::close(fd); }
    void SendTo(unsigned short port, const Bytes& bytes) {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        to.sin_port = htons(port);
        ::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    std::optional<Bytes> TryReceive() {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 0) != 1) return std::nullopt;
        unsigned char buffer[2048];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0) return std::nullopt;
        return Bytes(buffer, buffer + n);
    }
};

TEST_F(Loopback, QueryHookAnswersRawThenBannedAddressesGetTheirReply) {
    StartServer();
    std::vector<std::string> calls;
    server->SetQueryHook([&](PlayerID from, const unsigned char* data, std::size_t length, const DatagramReply& reply) {
        if (length < 4 || std::string(reinterpret_cast<const char*>(data), 4) != "KWTZ") return;
        char ip[16];
        FormatIP(from, ip);
        calls.push_back(std::string("query ") + ip);
        Bytes answer(data, data + length);
        answer.push_back('!');
        reply(answer.data(), answer.size());
    });
    server->SetBannedHook([&](const char* ip) { calls.push_back(std::string("banned ") + ip); });

    RawSocket asker;
    std::vector<Bytes> replies;
    auto askAndWait = [&](std::size_t count) {
        asker.SendTo(port, Bytes{'K', 'W', 'T', 'Z', 1, 2, 3, 4, 5, 6, 'p', 9, 9, 9, 9});
        return WaitUntil([&] {
            while (auto r = asker.TryReceive()) replies.push_back(*r);
            return replies.size() >= count;
        });
    };
    ASSERT_TRUE(askAndWait(1));
    EXPECT_EQ(replies[0], (Bytes{'K', 'W', 'T', 'Z', 1, 2, 3, 4, 5, 6, 'p', 9, 9, 9, 9, '!'}));

    server->AddToBanList("127.0.*");
    ASSERT_TRUE(askAndWait(3));
    EXPECT_EQ(replies[1].back(), '!');                       // the query is still answered
    EXPECT_EQ(replies[2], (Bytes{ID_CONNECTION_BANNED, 0}));  // then the banned reply
    EXPECT_EQ(calls, (std::vector<std::string>{"query 127.0.0.1", "query 127.0.0.1", "banned 127.0.0.1"}));

    // A banned client learns it from that reply and never gets in.
    std::size_t c = AddClient();
    ASSERT_TRUE(WaitUntil([&] { return clientInboxes[c].Has(ID_CONNECTION_BANNED); }));
    EXPECT_FALSE(serverInbox.Has(ID_NEW_INCOMING_CONNECTION));
    EXPECT_EQ(calls.back(), "banned 127.0.0.1");

    server->RemoveFromBanList("127.0.*");
    clients.clear();
    clientInboxes.clear();
    Connected();
}

TEST_F(Loopback, ABannedPlayersOwnConnectionStillClosesCleanly) {
    StartServer();
    std::size_t a = Connected();
    int bannedCalls = 0;
    server->SetBannedHook([&](const char*) { ++bannedCalls; });
    const unsigned char goodbye = 140;
    server->Send(&goodbye, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, IdOf(a), false);
    server->AddToBanList("127.0.0.1");
    server->CloseConnection(IdOf(a));
    ASSERT_TRUE(WaitUntil([&] {
        return clientInboxes[a].Has(ID_DISCONNECTION_NOTIFICATION) && serverInbox.Has(ID_DISCONNECTION_NOTIFICATION);
    }));
    EXPECT_TRUE(clientInboxes[a].Has(goodbye));
    EXPECT_EQ(bannedCalls, 0);
}

// Connections from one local address and port, their handshake by hand. A host of
// several peers, or a host dropped without a word and another on its port, is what
// the server sees of a client back after a crash before its old connection timed out.
struct PortClient {
    struct Link {
        ENetPeer* peer = nullptr;
        handshake::Challenge challenge;
        bool challenged = false;
        std::optional<std::uint16_t> accepted;  // the index the server gave
        std::vector<std::uint32_t> disconnectCodes;
        std::vector<Bytes> messages;  // what came past the handshake channel
    };
    ENetHost* host = nullptr;
    std::vector<Link> links;

    PortClient(unsigned short localPort, std::size_t peers) {
        ENetAddress local{};
        enet_address_set_host_ip(&local, "127.0.0.1");
        local.port = localPort;
        host = enet_host_create(&local, peers, 33, 0, 0);
        // ENet seeds its connect ids from the host's address and the second: a host
        // made where the last one was freed would repeat them.
        if (host != nullptr) host->randomSeed = randombytes_random();
    }
    ~PortClient() { Drop(); }
    // Gone without a word, as a killed process: ENet sends nothing here.
    void Drop() {
        if (host != nullptr) enet_host_destroy(host);
        host = nullptr;
    }
    unsigned short LocalPort() const {
        ENetAddress bound{};
        return enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : 0;
    }
    std::size_t Connect(unsigned short serverPort) {
        ENetAddress to{};
        enet_address_set_host_ip(&to, "127.0.0.1");
        to.port = serverPort;
        links.push_back({});
        links.back().peer = enet_host_connect(host, &to, 33, handshake::kProtocolMagic);
        enet_host_flush(host);
        return links.size() - 1;
    }
    void Answer(std::size_t link, const std::string& password) {
        unsigned char mac[handshake::kMacSize];
        handshake::ComputeMac(password, links[link].challenge.nonce, mac);
        unsigned char message[handshake::kResponseSize];
        handshake::EncodeResponse(mac, message);
        enet_peer_send(links[link].peer, 0, enet_packet_create(message, sizeof message, ENET_PACKET_FLAG_RELIABLE));
        enet_host_flush(host);
    }
    void Step() {
        ENetEvent e;
        while (host != nullptr && enet_host_service(host, &e, 0) > 0) {
            Link* l = nullptr;
            for (Link& candidate : links)
                if (candidate.peer == e.peer) l = &candidate;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT && l != nullptr) l->disconnectCodes.push_back(e.data);
            if (e.type != ENET_EVENT_TYPE_RECEIVE) continue;
            if (l != nullptr && e.channelID == 0) {
                if (auto c = handshake::DecodeChallenge(e.packet->data, e.packet->dataLength)) {
                    l->challenge = *c;
                    l->challenged = true;
                }
                if (auto index = handshake::DecodeAccepted(e.packet->data, e.packet->dataLength)) l->accepted = index;
            } else if (l != nullptr) {
                l->messages.emplace_back(e.packet->data, e.packet->data + e.packet->dataLength);
            }
            enet_packet_destroy(e.packet);
        }
    }
    bool Got(std::size_t link, unsigned char id) const {
        for (const Bytes& m : links[link].messages)
            if (!m.empty() && m[0] == id) return true;
        return false;
    }
};

// A link refused is never followed by another connect of its host: ENet would reuse
// its peer, which the refusal's repeats still reaching the host could end.
class SamePort : public Loopback {
protected:
    // Connects a link of the client and waits for its challenge.
    std::size_t Challenged(PortClient& client) {
        std::size_t link = client.Connect(port);
        EXPECT_TRUE(WaitUntil([&] {
            client.Step();
            return client.links[link].challenged;
        }));
        return link;
    }
    // Answers and waits for the acceptance or the refusal.
    void Answer(PortClient& client, std::size_t link, const std::string& password) {
        client.Answer(link, password);
        EXPECT_TRUE(WaitUntil([&] {
            client.Step();
            return client.links[link].accepted.has_value() || !client.links[link].disconnectCodes.empty();
        }));
    }
    std::size_t Handshake(PortClient& client, const std::string& password) {
        std::size_t link = Challenged(client);
        Answer(client, link, password);
        return link;
    }
    // The kit's connection events the server has handed out, from the nth on.
    std::vector<std::pair<unsigned char, PlayerIndex>> EventsFrom(std::size_t nth) const {
        std::vector<std::pair<unsigned char, PlayerIndex>> events;
        for (const Got& g : serverInbox.items)
            if (g.bytes.size() == 1 && g.bytes[0] < ID_FIRST_USER_MESSAGE) events.emplace_back(g.bytes[0], g.index);
        events.erase(events.begin(), events.begin() + static_cast<std::ptrdiff_t>(std::min(nth, events.size())));
        return events;
    }
    bool Send(PlayerID to, unsigned char id) {
        return server->Send(&id, 1, HIGH_PRIORITY, RELIABLE_ORDERED, 0, to, false);
    }
};

using Event = std::pair<unsigned char, PlayerIndex>;

// Until a newcomer from the address and port of a connection has answered its
// challenge, the old connection stays as it is; then the old one is lost first, its
// index free for the newcomer even on a full server, and everything addressed to
// that address and port goes to the newcomer, the close too.
TEST_F(SamePort, ANewcomerPastTheHandshakeReplacesTheConnectionOfItsAddressAndPort) {
    StartServer(2, "pw");
    PortClient from(0, 4);
    std::size_t old = Handshake(from, "pw");
    ASSERT_EQ(from.links[old].accepted, std::optional<std::uint16_t>(0));
    std::size_t other = Connected("pw");  // index 1: the server is full
    ASSERT_TRUE(WaitUntil([&] { return serverInbox.Count(ID_NEW_INCOMING_CONNECTION) == 2; }));
    PlayerID id = server->GetPlayerIDFromIndex(0);

    Challenged(from);  // never answering
    std::size_t newcomer = Challenged(from);
    std::size_t wrong = Handshake(from, "guess");
    ASSERT_EQ(from.links[wrong].disconnectCodes, std::vector<std::uint32_t>{handshake::kWrongPassword});
    ASSERT_TRUE(Send(id, 150));
    ASSERT_TRUE(WaitUntil([&] {
        from.Step();
        return from.Got(old, 150);
    }));
    EXPECT_EQ(EventsFrom(2), std::vector<Event>{});

    Answer(from, newcomer, "pw");
    ASSERT_EQ(from.links[newcomer].accepted, std::optional<std::uint16_t>(0));
    ASSERT_TRUE(WaitUntil([&] { return serverInbox.Count(ID_NEW_INCOMING_CONNECTION) == 3; }));
    EXPECT_EQ(EventsFrom(2), (std::vector<Event>{{ID_CONNECTION_LOST, 0}, {ID_NEW_INCOMING_CONNECTION, 0}}));
    EXPECT_EQ(server->GetIndexFromPlayerID(id), 0);
    ASSERT_TRUE(Send(id, 151));
    ASSERT_TRUE(WaitUntil([&] {
        from.Step();
        return from.Got(newcomer, 151);
    }));
    EXPECT_FALSE(from.Got(old, 151));
    EXPECT_TRUE(clients[other]->IsConnected());

    server->CloseConnection(id);
    ASSERT_TRUE(WaitUntil([&] {
        from.Step();
        return !from.links[newcomer].disconnectCodes.empty() && serverInbox.Has(ID_DISCONNECTION_NOTIFICATION);
    }));
    EXPECT_EQ(from.links[newcomer].disconnectCodes[0], static_cast<std::uint32_t>(handshake::kClosed));
    EXPECT_EQ(EventsFrom(4), (std::vector<Event>{{ID_DISCONNECTION_NOTIFICATION, 0}}));
}

// The replaced connection leaves no event behind: its peer is gone at once, so its
// own timeout never comes to be taken for the newcomer's.
TEST_F(SamePort, TheReplacedConnectionNeverTimesOutLater) {
    StartServer(4);
    server->SetTimeoutTime(800);
    PortClient from(0, 2);
    Handshake(from, "");
    std::size_t newcomer = Handshake(from, "");
    ASSERT_TRUE(WaitUntil([&] { return serverInbox.Count(ID_NEW_INCOMING_CONNECTION) == 2; }));
    // The old link goes quiet; well past its timeout only the newcomer is there.
    enet_peer_reset(from.links[0].peer);
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(2500);
    while (std::chrono::steady_clock::now() < until) {
        Step();
        from.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(EventsFrom(0), (std::vector<Event>{{ID_NEW_INCOMING_CONNECTION, 0},
                                                  {ID_CONNECTION_LOST, 0},
                                                  {ID_NEW_INCOMING_CONNECTION, 0}}));
    EXPECT_TRUE(from.links[newcomer].disconnectCodes.empty());
    EXPECT_EQ(server->GetIndexFromPlayerID(server->GetPlayerIDFromIndex(0)), 0);
}

// An address held back by the password guard is refused unchecked, so it cannot
// replace the connection it already has.
TEST_F(SamePort, AnAddressHeldBackByTheGuardLeavesItsConnectionAlone) {
    StartServer(4, "pw");
    server->SetPasswordGuard(std::make_shared<PasswordGuard>(GuardRule{2, 60'000, 60'000, 60'000}));
    PortClient from(0, 4);
    std::size_t old = Handshake(from, "pw");
    std::vector<std::size_t> links;
    for (int i = 0; i < 3; ++i) links.push_back(Challenged(from));
    for (int i = 0; i < 2; ++i) Answer(from, links[static_cast<std::size_t>(i)], "guess");
    std::size_t held = links[2];
    Answer(from, held, "pw");
    EXPECT_EQ(from.links[held].disconnectCodes, std::vector<std::uint32_t>{handshake::kWrongPassword});
    ASSERT_TRUE(Send(server->GetPlayerIDFromIndex(0), 152));
    ASSERT_TRUE(WaitUntil([&] {
        from.Step();
        return from.Got(old, 152);
    }));
    EXPECT_EQ(EventsFrom(0), (std::vector<Event>{{ID_NEW_INCOMING_CONNECTION, 0}}));
}

// A client back on its port in a new process has a peer of the old one's number, so
// the old connection's retransmissions reach it: they must never pass for the new
// connection's messages, while its handshake is under way or after.
TEST_F(SamePort, TheOldConnectionsRetransmissionsNeverReachTheNewcomer) {
    StartServer(4);
    auto old = std::make_unique<PortClient>(0, 1);
    unsigned short localPort = old->LocalPort();
    Handshake(*old, "");
    ASSERT_TRUE(WaitUntil([&] { return serverInbox.Has(ID_NEW_INCOMING_CONNECTION); }));
    PlayerID id = server->GetPlayerIDFromIndex(0);
    auto sendTagged = [&](unsigned char tag, int count) {
        for (int i = 0; i < count; ++i)
            for (int channel : {0, 1, 5}) {
                BitStream s;
                s.Write(tag);
                s.Write(static_cast<std::uint32_t>(i));
                ASSERT_TRUE(server->Send(s, HIGH_PRIORITY, RELIABLE_ORDERED, channel, id, false));
            }
    };
    sendTagged(160, 60);  // never acknowledged: the old peer sends them again and again
    Step();
    old->Drop();

    PortClient newcomer(localPort, 1);
    std::size_t link = newcomer.Connect(port);
    ASSERT_TRUE(WaitUntil([&] {
        newcomer.Step();
        return newcomer.links[link].challenged;
    }));
    // A slow answer, well within the handshake's time: the old peer retransmits meanwhile.
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < until) {
        Step();
        newcomer.Step();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(newcomer.links[link].messages.empty());
    std::size_t before = serverInbox.items.size();
    newcomer.Answer(link, "");
    ASSERT_TRUE(WaitUntil([&] {
        newcomer.Step();
        return newcomer.links[link].accepted.has_value() && serverInbox.items.size() == before + 2;
    }));
    EXPECT_EQ(serverInbox.items[before].bytes, Bytes{ID_CONNECTION_LOST});
    EXPECT_EQ(serverInbox.items[before + 1].bytes, Bytes{ID_NEW_INCOMING_CONNECTION});
    sendTagged(161, 20);
    ASSERT_TRUE(WaitUntil([&] {
        newcomer.Step();
        return newcomer.links[link].messages.size() >= 60;
    }));
    // Exactly the new connection's messages, nothing of the old one's.
    std::vector<Bytes> expected, got = newcomer.links[link].messages;
    for (int i = 0; i < 20; ++i) {
        BitStream s;
        s.Write(static_cast<std::uint8_t>(161));
        s.Write(static_cast<std::uint32_t>(i));
        for (int channel = 0; channel < 3; ++channel) expected.emplace_back(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
    }
    auto tagged = [&](unsigned char tag) {
        return std::count_if(got.begin(), got.end(), [&](const Bytes& m) { return !m.empty() && m[0] == tag; });
    };
    EXPECT_EQ(tagged(160), 0);
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    if (tagged(160) == 0) {
        EXPECT_EQ(got, expected);
    }
    EXPECT_TRUE(newcomer.links[link].disconnectCodes.empty());
}

// Client processes on one address and port that die in the handshake (a crash loop on
// a fixed port) leave server peers that repeat the challenge there, then its refusal;
// a killed client's connection repeats what was queued for it. A client accepted there
// afterwards stays: nothing of theirs passes for its own, before its acceptance or after.
TEST_F(SamePort, AClientAcceptedWhereOthersDiedInTheHandshakeStays) {
    struct Case {
        bool oldAccepted;
        int dead;
    };
    for (Case c : {Case{false, 4}, Case{false, 8}, Case{true, 3}, Case{true, 5}}) {
        SCOPED_TRACE(::testing::Message() << "old accepted " << c.oldAccepted << ", dead " << c.dead);
        DrivenClock clock(100000);
        StartServer(4);
        auto first = std::make_unique<PortClient>(0, 1);
        unsigned short localPort = first->LocalPort();
        if (c.oldAccepted) {
            Handshake(*first, "");
            ASSERT_TRUE(WaitUntil([&] { return serverInbox.Has(ID_NEW_INCOMING_CONNECTION); }));
            for (int i = 0; i < 20; ++i) ASSERT_TRUE(Send(server->GetPlayerIDFromIndex(0), 160));
            Step();  // never acknowledged: sent again and again
        }
        first.reset();
        for (int i = 0; i < c.dead; ++i) {
            PortClient dead(localPort, 1);
            Challenged(dead);
        }
        clock.Advance(2500);  // every challenge unanswered past its time: refused at the next turn
        Step();

        // Retrying at once, from the same port, while an attempt is turned away.
        std::unique_ptr<PortClient> newcomer;
        for (int attempt = 0; attempt < 20; ++attempt) {
            newcomer = std::make_unique<PortClient>(localPort, 1);
            newcomer->Connect(port);
            auto& link = newcomer->links[0];
            ASSERT_TRUE(WaitUntil([&] {
                newcomer->Step();
                return link.challenged || !link.disconnectCodes.empty();
            }));
            if (!link.challenged) continue;
            Answer(*newcomer, 0, "");
            if (link.accepted) break;
        }
        ASSERT_TRUE(newcomer->links[0].accepted.has_value());
        // Long enough for the refusals and the old connection's messages to come again.
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
        while (std::chrono::steady_clock::now() < until) {
            Step();
            newcomer->Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_TRUE(Send(server->GetPlayerIDFromIndex(0), 161));
        ASSERT_TRUE(WaitUntil([&] {
            newcomer->Step();
            return newcomer->Got(0, 161);
        }));
        EXPECT_FALSE(newcomer->Got(0, 160));
        EXPECT_EQ(newcomer->links[0].disconnectCodes, std::vector<std::uint32_t>{});
        std::vector<Event> events{{ID_NEW_INCOMING_CONNECTION, 0}};
        if (c.oldAccepted) events = {{ID_NEW_INCOMING_CONNECTION, 0}, {ID_CONNECTION_LOST, 0}, {ID_NEW_INCOMING_CONNECTION, 0}};
        EXPECT_EQ(EventsFrom(0), events);
        newcomer.reset();
        serverInbox.items.clear();
        server.reset();
    }
}

// Connects forged with a connection's own address, port and peer number leave it as it
// is: a connect ends only an earlier attempt that got its challenge, never a connection.
TEST_F(SamePort, ConnectsForgedFromAConnectionsOwnClientPeerLeaveIt) {
    StartServer(4);
    PortClient from(0, 1);
    std::size_t link = Handshake(from, "");
    ASSERT_TRUE(WaitUntil([&] { return serverInbox.Has(ID_NEW_INCOMING_CONNECTION); }));
    for (enet_uint32 id = 1; id <= 50; ++id) {
        SendRawConnect(from.host->socket, port, from.links[link].peer->incomingPeerID, id);
        Step();
        from.Step();
    }
    ASSERT_TRUE(Send(server->GetPlayerIDFromIndex(0), 150));
    ASSERT_TRUE(WaitUntil([&] {
        from.Step();
        return from.Got(link, 150);
    }));
    EXPECT_EQ(from.links[link].disconnectCodes, std::vector<std::uint32_t>{});
    EXPECT_EQ(EventsFrom(0), (std::vector<Event>{{ID_NEW_INCOMING_CONNECTION, 0}}));
}

// Admission counts the connections open, whatever their indexes: a limit lowered
// below them lets no newcomer in until fewer than the limit remain, whichever left.
TEST_F(Loopback, ALoweredLimitHoldsWhicheverIndexesLeave) {
    struct Case {
        std::vector<int> leaving;
        int stillFull;  // then one more leaves, and a newcomer gets in
    };
    for (const Case& c : {Case{{0, 1}, 2}, Case{{2, 3}, 1}, Case{{1, 3}, 0}}) {
        SCOPED_TRACE(::testing::PrintToString(c.leaving));
        StartServer(4);
        for (int i = 0; i < 4; ++i) ASSERT_EQ(clients[Connected()]->GetIndex(), i);
        server->SetAllowedPlayers(2);
        auto leave = [&](int index) {
            int gone = serverInbox.Count(ID_DISCONNECTION_NOTIFICATION);
            clients[static_cast<std::size_t>(index)]->Disconnect(0);
            ASSERT_TRUE(WaitUntil([&] { return serverInbox.Count(ID_DISCONNECTION_NOTIFICATION) > gone; }));
        };
        for (int index : c.leaving) leave(index);
        std::size_t refused = AddClient();
        ASSERT_TRUE(WaitUntil([&] { return clientInboxes[refused].Has(ID_SERVER_FULL); }));
        leave(c.stillFull);
        std::size_t admitted = Connected();
        EXPECT_EQ(clients[admitted]->GetIndex(), std::min(c.leaving[0], c.stillFull));
        std::size_t third = AddClient();
        ASSERT_TRUE(WaitUntil([&] { return clientInboxes[third].Has(ID_SERVER_FULL); }));
        clients.clear();
        clientInboxes.clear();
        serverInbox.items.clear();
        server.reset();
    }
}

}  // namespace
