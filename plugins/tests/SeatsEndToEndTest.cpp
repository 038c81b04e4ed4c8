// The real server with a counting script (seatcount.nut), an acting script (seatact.nut) and a
// counting, acting plug-in (SeatsPlugin.c), and two clients per case. Every seat a player takes is
// entered once and left once, as the scripts and the plug-ins both hear it, and every exit finds
// the player already on foot; a dead driver frees the car; a player who is not spawned is not
// killed again; a spectator stops watching a player who leaves. Nobody is seated on the way out of
// the server or while dead, and what the other client hears of a seat change made inside the
// handlers of a request ends with the seat the server holds. A sync report whose own events
// changed its reporter's seat is neither stored nor relayed: the two other clients hear only the
// change the handler made.
#include <chrono>
#include <cstdio>
#include <functional>
#include <iterator>
#include <thread>
#include <vector>

#include "EndToEndFixture.h"
#include "EndToEnd.h"
#include "GameplayMessages.h"

namespace {

using bot::Bot;

constexpr uint8_t DRIVER = 18;
constexpr uint8_t PASSENGER = 3;
constexpr uint8_t NO_KILLER = 255;
constexpr uint8_t VEHICLES_PER_CASE = 3;
constexpr uint8_t VEHICLES = 105;

class SeatsSuite : public ServerSuite {
protected:
	static void SetUpTestSuite()
	{
		bot::ServerOptions options;
		options.extraSettings = "  <DeathMessages>true</DeathMessages>\n"
		                        "  <EnableDeathmatchScoreboard>true</EnableDeathmatchScoreboard>\n";
		options.extraElements = "<Class team=\"1\" skin=\"7\" x=\"10\" y=\"20\" z=\"5\" angle=\"0\" />\n"
		                        "<Class team=\"2\" skin=\"8\" x=\"10\" y=\"20\" z=\"5\" angle=\"0\" />\n"
		                        "<plugin>seats</plugin>\n<script>scripts/seatcount.nut</script>\n"
		                        "<script>scripts/seatact.nut</script>\n";
		for (int i = 0; i < VEHICLES; ++i)
			options.extraElements += "<Vehicle model=\"141\" x=\"12\" y=\"22\" z=\"5\" angle=\"0\" col1=\"0\" col2=\"0\" />\n";
		options.files = {{SEATS_PLUGIN, "Plugins/seats.so"},
		                 {SEAT_COUNT_SCRIPT, "scripts/seatcount.nut"},
		                 {SEAT_ACT_SCRIPT, "scripts/seatact.nut"}};
		options.consoleInput = true;
		StartServer(options);
	}
};

// The suite's server, for the scenes.
bot::ServerProcess* g_server = nullptr;

// What the server printed since a mark.
std::string OutputSince(size_t from)
{
	std::string out = g_server->Output();
	return from < out.size() ? out.substr(from) : std::string();
}

int Occurrences(const std::string& text, const std::string& what)
{
	int n = 0;
	for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
		++n;
	return n;
}

// A player's entries and exits of one vehicle, as both audiences must count them.
struct Seats {
	int who; // 0: the case's first player, 1: its second
	int vehicle; // 1 to 3: the case's first vehicle to its third
	int entries;
	int exits;
};

// One case: two joined players, two vehicles of its own, and the output from its start.
class Scene {
public:
	Scene(uint16_t port, const std::string& name, uint8_t firstVehicle)
		: m_port(port), m_name(name), m_firstVehicle(firstVehicle), m_from(g_server->Output().size())
	{
		players[0] = Joined(port, name + "a");
		players[1] = Joined(port, name + "b");
	}
	// A third player, beside the two.
	std::unique_ptr<Bot> Newcomer(const std::string& nick) const { return Joined(m_port, m_name + nick); }

	std::string Nick(int who) const { return m_name + (who == 0 ? "a" : "b"); }
	uint8_t ID(int who) const { return players[who]->ID(); }
	uint8_t Vehicle(int n) const { return static_cast<uint8_t>(m_firstVehicle + n - 1); }
	std::string V(int n) const { return std::to_string(Vehicle(n)); }
	std::string Tag(int who) const { return "[" + Nick(who) + "]"; }

	// Waits for a line printed since the case began; the players keep answering meanwhile.
	bool Shows(const std::string& text) const
	{
		for (int waited = 0; waited < e2e::kWaitMs; waited += 20) {
			if (OutputSince(m_from).find(text) != std::string::npos)
				return true;
			Idle(20);
		}
		return false;
	}
	void Idle(int ms) const
	{
		for (int waited = 0; waited < ms; waited += 10) {
			for (const auto& p : players)
				p->Poll();
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
	}
	int Count(const std::string& text) const { return Occurrences(OutputSince(m_from), text); }
	size_t Position(const std::string& text) const { return OutputSince(m_from).find(text); }

	void Enter(int who, int vehicle, uint8_t entry)
	{
		players[who]->Call("EnterVehicle", bot::EncodeEnterVehicle(Vehicle(vehicle), entry));
	}
	void Exit(int who) { players[who]->Call("ExitVehicle", bot::EncodeExitVehicle(0)); }
	void Drive(int who, int vehicle)
	{
		_INCAR_SYNC_DATA data{};
		data.vecPos[0] = 12.0f;
		data.vecPos[1] = 22.0f;
		data.fCarHealth = 1000.0f;
		data.bytePlayerHealth = 100;
		players[who]->SendInCar(Vehicle(vehicle), data);
	}
	void Spawn(int who, uint8_t classID)
	{
		players[who]->Call("RequestClass", bot::EncodeRequestClass(classID));
		players[who]->Call("Spawn", bot::EncodeSpawn());
	}
	// Everything the player sent before is handled once this returns true.
	bool Fence(int who)
	{
		std::string n = std::to_string(++m_fences);
		players[who]->Call("Commanda", bot::EncodeText("fence " + n));
		return Shows("script fence " + Tag(who) + " " + n);
	}
	// A console line for the scripts and the plug-in, done once its echo shows.
	bool Type(const std::string& line, const std::string& echo)
	{
		return g_server->Type(line) && Shows(echo);
	}
	bool Act(const std::string& line) { return Type(line, "acted " + line); }

	// Both players leave (those kicked have left already); true once both parts were heard.
	bool Leave()
	{
		for (auto& p : players)
			p->Disconnect();
		return Shows("script part " + Tag(0)) && Shows("script part " + Tag(1));
	}

	// The entries and exits of each audience are exactly those expected, and no exit found the
	// player still seated.
	void ExpectSeats(const std::vector<Seats>& expected) const
	{
		for (const char* audience : {"script", "plugin"}) {
			SCOPED_TRACE(audience);
			int entries[2] = {0, 0}, exits[2] = {0, 0};
			for (const Seats& s : expected) {
				const std::string seat = Tag(s.who) + " [" + V(s.vehicle) + "] ";
				EXPECT_EQ(Count(std::string(audience) + " in " + seat), s.entries) << Nick(s.who) << " in " << V(s.vehicle);
				EXPECT_EQ(Count(std::string(audience) + " out " + seat + "afoot"), s.exits)
					<< Nick(s.who) << " out of " << V(s.vehicle);
				entries[s.who] += s.entries;
				exits[s.who] += s.exits;
			}
			for (int who : {0, 1}) {
				EXPECT_EQ(Count(std::string(audience) + " in " + Tag(who)), entries[who]) << Nick(who);
				EXPECT_EQ(Count(std::string(audience) + " out " + Tag(who)), exits[who]) << Nick(who);
			}
		}
	}
	std::string Output() const { return OutputSince(m_from); }

	// What the observer heard of the seats of player who since the last call, in order: "quit",
	// "put n", "enter n entry", "exit", "pos" (moved by the server), the relays of its reports
	// ("drive n", "foot", "aim"), and "delete n" of any vehicle, where n counts the case's
	// vehicles from 1. The observer's score request is the fence: the server answers it after
	// everything it sent the observer before.
	std::vector<std::string> News(int observer, int who) { return News(*players[observer], ID(who)); }
	// The same of player id, and of a second player (its news marked "also ") when one is given.
	std::vector<std::string> News(Bot& o, uint8_t id, int also = -1)
	{
		std::vector<std::string> news;
		auto of = [&](int subject) -> std::optional<std::string> {
			if (subject == id)
				return "";
			if (subject == also)
				return "also ";
			return std::nullopt;
		};
		o.Call("UpdateScoreAndPing", bot::EncodeUpdateScoreAndPing());
		while (std::optional<bot::Message> m = o.WaitFor("", kWait)) {
			if (m->name == "UpdateScPing")
				return news;
			std::optional<std::string> who;
			if (std::optional<bot::ServerQuit> q = bot::DecodeServerQuit(*m); q && (who = of(q->id)))
				news.push_back(*who + "quit");
			int player = -1, vehicle = -1;
			if (std::optional<std::string> text = bot::DecodeSet(*m);
			    text && std::sscanf(text->c_str(), "9 %d %d", &player, &vehicle) == 2 && (who = of(player)))
				news.push_back(*who + "put " + N(vehicle));
			if (std::optional<std::string> text = bot::DecodeSet(*m);
			    text && text->rfind("1 ", 0) == 0 && std::sscanf(text->c_str() + 2, "%d", &player) == 1 &&
			    (who = of(player)))
				news.push_back(*who + "pos");
			if (std::optional<bot::VehicleSyncRelay> r = bot::DecodeVehicleSync(*m); r && (who = of(r->id)))
				news.push_back(*who + "drive " + N(r->vehicle));
			if (std::optional<bot::PlayerSyncRelay> r = bot::DecodePlayerSync(*m); r && (who = of(r->id)))
				news.push_back(*who + "foot");
			if (std::optional<bot::AimSyncRelay> r = bot::DecodeAimSync(*m); r && (who = of(r->id)))
				news.push_back(*who + "aim");
			if (std::optional<bot::VehicleEntry> e = bot::DecodeEnterVehicle(*m); e && (who = of(e->id)))
				news.push_back(*who + "enter " + N(e->vehicle) + " " + std::to_string(e->entry));
			if (m->name == "ExitVehicle") {
				if (std::optional<bot::Relay3> x = bot::DecodeRelay(*m); x && (who = of(x->id)))
					news.push_back(*who + "exit");
			}
			if (std::optional<uint8_t> v = bot::DecodeDeleteVehicle(*m))
				news.push_back("delete " + N(*v));
		}
		news.push_back("no answer to the fence");
		return news;
	}
	// The acting script's line after it put player who into vehicle n, and the plug-in's.
	std::string ScriptPut(int who, int vehicle, const std::string& seat) const
	{
		return "put [" + std::to_string(ID(who)) + "] [" + V(vehicle) + "] in " + seat;
	}
	std::string PluginPut(int who, int vehicle, const char* seat) const
	{
		return "plugin put " + Tag(who) + " [" + V(vehicle) + "] " + seat;
	}
	// A console line's player and vehicle.
	std::string Args(int who, int vehicle) const { return std::to_string(ID(who)) + " " + V(vehicle); }
	// Where player who sits and who drives the case's vehicle n, as the acting script tells it,
	// with the player's seat number when one is given.
	bool Where(int who, const std::string& seat, int vehicle, const std::string& driver, const std::string& number = "")
	{
		const std::string id = std::to_string(ID(who));
		return Act("s_where " + id + " " + V(vehicle)) &&
		       Shows("where [" + id + "] in " + seat + ", driver of " + V(vehicle) + " " + driver +
		             (number.empty() ? "" : ", seat " + number));
	}
	// The first player has left: a newcomer takes its id, sits nowhere, finds the case's vehicles
	// without a driver and takes the driver's seat of vehicle n.
	void ExpectNoSeatLeftBehind(int vehicle)
	{
		std::unique_ptr<Bot> newcomer = Newcomer("n");
		ASSERT_EQ(newcomer->ID(), ID(0)) << "the newcomer takes the id of the player who left";
		for (int n = 1; n <= VEHICLES_PER_CASE; ++n)
			EXPECT_TRUE(Where(0, "[none]", n, "[none]")) << "vehicle " << n;
		newcomer->Call("EnterVehicle", bot::EncodeEnterVehicle(Vehicle(vehicle), DRIVER));
		EXPECT_TRUE(Shows("script in [" + m_name + "n] [" + V(vehicle) + "] driver"));
		EXPECT_EQ(News(1, 0), (std::vector<std::string>{"enter " + std::to_string(vehicle) + " 18"}));
		newcomer->Disconnect();
		EXPECT_TRUE(Shows("script part [" + m_name + "n]"));
	}

	std::unique_ptr<Bot> players[2];

private:
	// A vehicle id as the case counts its vehicles.
	std::string N(int vehicle) const { return std::to_string(vehicle - m_firstVehicle + 1); }

	uint16_t m_port;
	std::string m_name;
	uint8_t m_firstVehicle;
	size_t m_from;
	int m_fences = 0;
};

// The first player, driving the case's first vehicle or on foot, leaves with a put-in armed by a
// console line (echoed as armed) for its part or its exit; refused is the put-in's line.
void LeaveArmed(Scene& s, bool driving, const std::string& line, const std::string& armed, const std::string& refused)
{
	if (driving) {
		s.Enter(0, 1, DRIVER);
		ASSERT_TRUE(s.Fence(0));
	}
	ASSERT_TRUE(s.Type(line, armed));
	s.players[0]->Disconnect();
	ASSERT_TRUE(s.Shows(refused));
	std::vector<std::string> news{"quit"};
	if (driving)
		news.insert(news.begin(), "enter 1 18");
	EXPECT_EQ(s.News(1, 0), news);
	s.ExpectNoSeatLeftBehind(driving ? 1 : 2);
}

struct SeatCase {
	const char* name;
	std::function<void(Scene&)> act;
	std::vector<Seats> seats;
};

const SeatCase kCases[] = {
	// Exits raised twice: a removal inside the exit found the player still seated.
	{"pkick",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Shows("script in " + s.Tag(0) + " [" + s.V(1) + "] driver"));
		 ASSERT_TRUE(s.Type("p_kick " + std::to_string(s.ID(0)), "plugin armed p_kick"));
		 s.Exit(0);
		 ASSERT_TRUE(s.Shows("script part " + s.Tag(0)));
	 },
	 {{0, 1, 1, 1}}},
	{"psetpos",
	 [](Scene& s) {
		 s.Enter(1, 1, DRIVER);
		 s.Enter(0, 1, PASSENGER);
		 ASSERT_TRUE(s.Shows("script in " + s.Tag(0) + " [" + s.V(1) + "] passenger"));
		 ASSERT_TRUE(s.Type("p_setpos " + std::to_string(s.ID(0)), "plugin armed p_setpos"));
		 s.Exit(0);
		 ASSERT_TRUE(s.Fence(0));
	 },
	 {{0, 1, 1, 1}, {1, 1, 1, 1}}},
	{"skick",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Act("s_kick " + std::to_string(s.ID(0))));
		 s.Exit(0);
		 ASSERT_TRUE(s.Shows("script part " + s.Tag(0)));
	 },
	 {{0, 1, 1, 1}}},
	// Put into another vehicle inside the exit: seated there, and its exit comes later.
	{"smove",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Act("s_move " + std::to_string(s.ID(0)) + " " + s.V(2)));
		 s.Exit(0);
		 ASSERT_TRUE(s.Shows("script in " + s.Tag(0) + " [" + s.V(2) + "] driver"));
		 const std::string id = std::to_string(s.ID(0));
		 ASSERT_TRUE(s.Act("s_where " + id + " " + s.V(2)));
		 EXPECT_TRUE(s.Shows("where [" + id + "] in [" + s.V(2) + "], driver of " + s.V(2) + " [" + id + "]"));
		 s.Exit(0);
		 ASSERT_TRUE(s.Fence(0));
	 },
	 {{0, 1, 1, 1}, {0, 2, 1, 1}}},
	// Exits never raised: another vehicle taken by a call or by driving, a passenger's on-foot
	// report, a vehicle removed with its occupants.
	{"switch",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 s.Enter(0, 2, DRIVER);
		 ASSERT_TRUE(s.Shows("script in " + s.Tag(0) + " [" + s.V(2) + "] driver"));
		 const std::string id = std::to_string(s.ID(0));
		 ASSERT_TRUE(s.Act("s_where " + id + " " + s.V(1)));
		 EXPECT_TRUE(s.Shows("where [" + id + "] in [" + s.V(2) + "], driver of " + s.V(1) + " [none]"));
	 },
	 {{0, 1, 1, 1}, {0, 2, 1, 1}}},
	{"passdrive",
	 [](Scene& s) {
		 s.Enter(1, 1, DRIVER);
		 s.Enter(0, 1, PASSENGER);
		 ASSERT_TRUE(s.Fence(0));
		 s.Drive(0, 2);
		 ASSERT_TRUE(s.Shows("script in " + s.Tag(0) + " [" + s.V(2) + "] driver"));
	 },
	 {{0, 1, 1, 1}, {0, 2, 1, 1}, {1, 1, 1, 1}}},
	{"passfoot",
	 [](Scene& s) {
		 s.Enter(1, 1, DRIVER);
		 s.Enter(0, 1, PASSENGER);
		 ASSERT_TRUE(s.Fence(0));
		 // An on-foot report means leaving only five seconds after entering.
		 s.Idle(5100);
		 s.players[0]->SendOnFoot(_ONFOOT_SYNC_DATA{});
		 ASSERT_TRUE(s.Shows("script out " + s.Tag(0) + " [" + s.V(1) + "]"));
		 const std::string id = std::to_string(s.ID(0));
		 ASSERT_TRUE(s.Act("s_where " + id + " " + s.V(1)));
		 EXPECT_TRUE(s.Shows("where [" + id + "] in [none], driver of " + s.V(1) + " [" + std::to_string(s.ID(1)) + "]"));
	 },
	 {{0, 1, 1, 1}, {1, 1, 1, 1}}},
	{"remove",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 s.Enter(1, 1, PASSENGER);
		 ASSERT_TRUE(s.Fence(1));
		 ASSERT_TRUE(s.Act("s_remove " + s.V(1)));
	 },
	 {{0, 1, 1, 1}, {1, 1, 1, 1}}},
	// A request for the seat already held raises nothing; a passenger put into another vehicle
	// leaves the first.
	{"held",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 s.Enter(0, 1, DRIVER);
		 s.Enter(1, 1, PASSENGER);
		 s.Enter(1, 1, PASSENGER);
		 ASSERT_TRUE(s.Fence(0));
		 ASSERT_TRUE(s.Fence(1));
		 const std::string a = std::to_string(s.ID(0)), b = std::to_string(s.ID(1));
		 for (int i = 0; i < 3; ++i) {
			 ASSERT_TRUE(s.Act("s_putin " + a + " " + s.V(1)));
			 ASSERT_TRUE(s.Act("s_putin " + b + " " + s.V(2)));
		 }
	 },
	 {{0, 1, 1, 1}, {1, 1, 1, 1}, {1, 2, 1, 1}}},
	// A dead driver leaves the car before its death is told; another player takes it and is relayed.
	{"death",
	 [](Scene& s) {
		 s.Spawn(0, 0);
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Shows("script spawn " + s.Tag(0) + " afoot"));
		 s.players[0]->Call("Death", bot::EncodeDeath(0, NO_KILLER, 0));
		 ASSERT_TRUE(s.Shows("script death " + s.Tag(0)));
		 size_t exit = s.Position("script out " + s.Tag(0) + " [" + s.V(1) + "] afoot");
		 EXPECT_NE(exit, std::string::npos);
		 EXPECT_LT(exit, s.Position("script death " + s.Tag(0)));
		 EXPECT_LT(s.Position("plugin out " + s.Tag(0) + " [" + s.V(1) + "] afoot"), s.Position("plugin death " + s.Tag(0)));

		 s.Enter(1, 1, DRIVER);
		 ASSERT_TRUE(s.Shows("script in " + s.Tag(1) + " [" + s.V(1) + "] driver"));
		 s.players[0]->Clear();
		 s.Drive(1, 1);
		 bool relayed = false;
		 while (!relayed) {
			 std::optional<bot::Message> m = s.players[0]->WaitFor("VehicleSync", kWait);
			 if (!m)
				 break;
			 std::optional<bot::VehicleSyncRelay> relay = bot::DecodeVehicleSync(*m);
			 relayed = relay && relay->id == s.ID(1) && relay->vehicle == s.Vehicle(1);
		 }
		 EXPECT_TRUE(relayed) << "the new driver's report reaches the dead player";
		 s.Spawn(0, 0);
		 EXPECT_TRUE(s.Shows("script spawn " + s.Tag(0) + " afoot"));
		 EXPECT_EQ(s.Count("script spawn " + s.Tag(0) + " seated"), 0);
	 },
	 {{0, 1, 1, 1}, {1, 1, 1, 1}}},
	// "Death" from a player who is not spawned: no kill, no score, no relay; likewise before
	// ever spawning.
	{"deadkill",
	 [](Scene& s) {
		 s.Spawn(0, 0);
		 s.Spawn(1, 1);
		 ASSERT_TRUE(s.Shows("script spawn " + s.Tag(1)));
		 for (int i = 0; i < 3; ++i)
			 s.players[1]->Call("Death", bot::EncodeDeath(24, s.ID(0), 3));
		 std::unique_ptr<Bot> never = s.Newcomer("c");
		 never->Call("Death", bot::EncodeDeath(24, s.ID(0), 3));
		 never->Call("Chat", bot::EncodeText("after"));
		 ASSERT_TRUE(s.Fence(1));
		 // Every relay goes on one reliable channel: once the chat line is in, the deaths are too.
		 std::optional<bot::Message> chat;
		 while ((chat = s.players[0]->WaitFor("Chat", kWait)) && (chat->bytes.empty() || chat->bytes[0] != never->ID())) {
		 }
		 ASSERT_TRUE(chat);
		 int deaths = 0;
		 while (std::optional<bot::Message> m = s.players[0]->WaitFor("Death", 0)) {
			 std::optional<bot::DeathNotice> d = bot::DecodeDeath(*m);
			 ASSERT_TRUE(d);
			 EXPECT_EQ(d->victim, s.ID(1)) << "no death of a player who never spawned";
			 ++deaths;
		 }
		 EXPECT_EQ(deaths, 1);
		 for (const char* audience : {"script kill ", "plugin kill "})
			 EXPECT_EQ(s.Count(audience + s.Tag(0)), 1) << audience;
		 EXPECT_EQ(s.Count("script kill " + s.Tag(0) + " " + s.Tag(1) + " score 1"), 1);
		 EXPECT_EQ(s.Count("death [deadkillc]"), 0);
		 s.players[0]->Call("UpdateScoreAndPing", bot::EncodeUpdateScoreAndPing());
		 std::optional<bot::Message> board = s.players[0]->WaitFor("UpdateScPing", kWait);
		 ASSERT_TRUE(board);
		 std::optional<std::vector<bot::ScoreEntry>> entries = bot::DecodeUpdateScPing(*board);
		 ASSERT_TRUE(entries);
		 for (const bot::ScoreEntry& e : *entries) {
			 if (e.id == s.ID(0)) {
				 EXPECT_EQ(e.score, 1);
			 }
		 }
		 never->Disconnect();
	 },
	 {}},
	// Seated on the way out of the server: inside its part, by a script or a plug-in, or inside the
	// exit its part raises. Nothing seats it, the other client hears of no put-in after its quit,
	// and the newcomer in its id drives nothing.
	{"partmove",
	 [](Scene& s) {
		 const std::string line = "s_arm part move " + s.Args(0, 2);
		 LeaveArmed(s, false, line, "acted " + line, s.ScriptPut(0, 2, "[none]"));
	 },
	 {}},
	{"ppartput",
	 [](Scene& s) {
		 LeaveArmed(s, false, "p_partput " + s.Args(0, 2), "plugin armed p_partput", s.PluginPut(0, 2, "afoot"));
	 },
	 {}},
	{"partexit",
	 [](Scene& s) {
		 const std::string line = "s_move " + s.Args(0, 2);
		 LeaveArmed(s, true, line, "acted " + line, s.ScriptPut(0, 2, "[none]"));
	 },
	 {{0, 1, 1, 1}}},
	{"ppartexit",
	 [](Scene& s) { LeaveArmed(s, true, "p_put " + s.Args(0, 2), "plugin armed p_put", s.PluginPut(0, 2, "afoot")); },
	 {{0, 1, 1, 1}}},
	// A seat changed inside the handlers of a request: the other client hears the put-in or the
	// removal, and the relay of the request only where it still holds.
	{"exitmove",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"enter 1 18"}));
		 ASSERT_TRUE(s.Act("s_move " + s.Args(0, 2)));
		 s.Exit(0);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_TRUE(s.Shows(s.ScriptPut(0, 2, "[" + s.V(2) + "]")));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"put 2"}));
		 EXPECT_TRUE(s.Where(0, "[" + s.V(2) + "]", 2, "[" + std::to_string(s.ID(0)) + "]"));
		 s.Exit(0);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"exit"}));
	 },
	 {{0, 1, 1, 1}, {0, 2, 1, 1}}},
	{"pexitput",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Fence(0));
		 ASSERT_TRUE(s.Type("p_put " + s.Args(0, 2), "plugin armed p_put"));
		 s.Exit(0);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_TRUE(s.Shows(s.PluginPut(0, 2, "seated")));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"enter 1 18", "put 2"}));
	 },
	 {{0, 1, 1, 1}, {0, 2, 1, 1}}},
	{"entermove",
	 [](Scene& s) {
		 ASSERT_TRUE(s.Act("s_arm enter move " + s.Args(0, 2)));
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_TRUE(s.Shows(s.ScriptPut(0, 2, "[" + s.V(2) + "]")));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"put 2"}));
		 EXPECT_TRUE(s.Where(0, "[" + s.V(2) + "]", 1, "[none]"));
	 },
	 {{0, 1, 1, 1}, {0, 2, 1, 1}}},
	{"switchmove",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Fence(0));
		 ASSERT_TRUE(s.Act("s_move " + s.Args(0, 3)));
		 s.Enter(0, 2, DRIVER);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_TRUE(s.Shows(s.ScriptPut(0, 3, "[" + s.V(3) + "]")));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"enter 1 18", "put 3"}));
		 EXPECT_TRUE(s.Where(0, "[" + s.V(3) + "]", 2, "[none]"));
	 },
	 {{0, 1, 1, 1}, {0, 2, 0, 0}, {0, 3, 1, 1}}},
	{"enterremove",
	 [](Scene& s) {
		 ASSERT_TRUE(s.Act("s_arm enter remove " + s.Args(0, 1)));
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"delete 1"}));
	 },
	 {{0, 1, 1, 1}}},
	// Left its seat for one removed meanwhile: on foot, and told so.
	{"switchremove",
	 [](Scene& s) {
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Fence(0));
		 ASSERT_TRUE(s.Act("s_arm exit remove " + s.Args(0, 2)));
		 s.Enter(0, 2, DRIVER);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"enter 1 18", "delete 2", "exit"}));
		 EXPECT_TRUE(s.Where(0, "[none]", 1, "[none]"));
	 },
	 {{0, 1, 1, 1}}},
	// Seated again inside the exit its death raises, by a script and a plug-in: it dies on foot,
	// the car is free, and nothing seats the dead player until it spawns again.
	{"deathseat",
	 [](Scene& s) {
		 s.Spawn(0, 0);
		 s.Enter(0, 1, DRIVER);
		 ASSERT_TRUE(s.Shows("script spawn " + s.Tag(0)));
		 ASSERT_TRUE(s.Fence(0));
		 ASSERT_TRUE(s.Act("s_move " + s.Args(0, 1)));
		 ASSERT_TRUE(s.Type("p_put " + s.Args(0, 2), "plugin armed p_put"));
		 s.News(1, 0);
		 s.players[0]->Call("Death", bot::EncodeDeath(0, NO_KILLER, 0));
		 ASSERT_TRUE(s.Shows("script death " + s.Tag(0)));
		 EXPECT_TRUE(s.Shows("script death " + s.Tag(0) + " afoot"));
		 EXPECT_TRUE(s.Shows("plugin death " + s.Tag(0) + " afoot"));
		 EXPECT_TRUE(s.Shows(s.PluginPut(0, 2, "afoot")));
		 EXPECT_TRUE(s.Shows(s.ScriptPut(0, 1, "[none]")));
		 s.Enter(1, 1, DRIVER);
		 EXPECT_TRUE(s.Shows("script in " + s.Tag(1) + " [" + s.V(1) + "] driver"));
		 // Dead: a put-in, a request and a driver's report for a free vehicle seat it nowhere.
		 ASSERT_TRUE(s.Act("s_putin " + s.Args(0, 2)));
		 EXPECT_TRUE(s.Shows(s.ScriptPut(0, 2, "[none]")));
		 s.Enter(0, 3, DRIVER);
		 s.Drive(0, 3);
		 ASSERT_TRUE(s.Fence(0));
		 EXPECT_TRUE(s.Where(0, "[none]", 3, "[none]"));
		 EXPECT_EQ(s.News(1, 0), std::vector<std::string>{});
		 s.Spawn(0, 0);
		 ASSERT_TRUE(s.Fence(0));
		 ASSERT_EQ(s.Count("script spawn " + s.Tag(0) + " afoot"), 2);
		 ASSERT_TRUE(s.Act("s_putin " + s.Args(0, 2)));
		 EXPECT_TRUE(s.Shows(s.ScriptPut(0, 2, "[" + s.V(2) + "]")));
		 EXPECT_EQ(s.News(1, 0), (std::vector<std::string>{"put 2"}));
	 },
	 {{0, 1, 1, 1}, {0, 2, 1, 1}, {1, 1, 1, 1}}},
	// The watched player leaves and a newcomer takes its id: the spectator watches nobody.
	{"spectate",
	 [](Scene& s) {
		 s.Spawn(0, 0);
		 ASSERT_TRUE(s.Shows("script spawn " + s.Tag(0)));
		 s.players[1]->Call("Spec", bot::EncodeSpec(s.ID(0)));
		 ASSERT_TRUE(s.Shows("script spec " + s.Tag(1) + " " + s.Tag(0)));
		 const std::string watcher = std::to_string(s.ID(1));
		 const uint8_t watched = s.ID(0);
		 ASSERT_TRUE(s.Act("s_watch " + watcher));
		 ASSERT_TRUE(s.Shows("watching " + watcher + " [" + std::to_string(watched) + "]"));
		 s.players[0]->Disconnect();
		 ASSERT_TRUE(s.Shows("script part " + s.Tag(0)));
		 EXPECT_TRUE(s.Shows("script unspec " + s.Tag(1)));
		 EXPECT_TRUE(s.Shows("plugin unspec " + s.Tag(1)));
		 std::unique_ptr<Bot> newcomer = s.Newcomer("n");
		 ASSERT_EQ(newcomer->ID(), watched);
		 ASSERT_TRUE(s.Act("s_watch " + watcher));
		 EXPECT_TRUE(s.Shows("watching " + watcher + " [none]"));
		 s.Spawn(1, 0);
		 ASSERT_TRUE(s.Shows("script spawn " + s.Tag(1)));
		 EXPECT_EQ(s.Count("script unspec " + s.Tag(1)), 1) << "the end of watching is told once";
		 newcomer->Disconnect();
	 },
	 {}},
};

int Failures()
{
	return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
}

TEST_F(SeatsSuite, EverySeatIsEnteredOnceAndLeftOnce)
{
	g_server = s_server;
	uint8_t firstVehicle = 1;
	for (const SeatCase& c : kCases) {
		SCOPED_TRACE(c.name);
		ASSERT_LE(firstVehicle + VEHICLES_PER_CASE - 1, VEHICLES) << "each case has three vehicles of its own";
		Scene scene(Port(), c.name, firstVehicle);
		firstVehicle = static_cast<uint8_t>(firstVehicle + VEHICLES_PER_CASE);
		const int failures = Failures();
		c.act(scene);
		EXPECT_TRUE(scene.Leave());
		scene.ExpectSeats(c.seats);
		if (Failures() != failures)
			ADD_FAILURE() << scene.Output();
	}
}

// A report of the first player whose own event a handler answers by changing its seat. The first
// report changes nothing of the seat and goes on as ever: stored and relayed. The second raises
// the event armed, on foot (pmove, phealth, aim: an aim report that moves) or driving the case's
// vehicle 1 (vmove, vhealth), or the exit of an on-foot report five seconds after entering it
// (exit); its handler puts the player into a vehicle (put, into vehicle 2 when it was seated, else
// 1) or moves it (setpos). Both other clients then hear what the handler did and nothing of the
// report; a third player who drives vehicle 1 once it is free is heard as its only driver.
struct ReportCase {
	const char* name;
	const char* event;
	const char* actor; // "script" or "plugin"
	const char* action;
	std::vector<std::string> heard; // by both other clients, of the second report
	int seat;                       // the case's vehicle the player sits in afterwards, 0 for none
	const char* number;             // and its seat number, "" for any
	std::vector<Seats> seats;
};

const ReportCase kReportCases[] = {
	{"vmoveput", "vmove", "script", "put", {"put 2"}, 2, "", {{0, 1, 1, 1}, {0, 2, 1, 1}}},
	{"vhealthput", "vhealth", "script", "put", {"put 2"}, 2, "", {{0, 1, 1, 1}, {0, 2, 1, 1}}},
	{"pvmovepos", "vmove", "plugin", "setpos", {"pos"}, 0, "255", {{0, 1, 1, 1}}},
	{"pvhealthpos", "vhealth", "plugin", "setpos", {"pos"}, 0, "255", {{0, 1, 1, 1}}},
	// A plug-in cannot put a seated player into another vehicle: nothing changed, so the report
	// goes on.
	{"pvmoveput", "vmove", "plugin", "put", {"drive 1"}, 1, "0", {{0, 1, 1, 1}}},
	{"pmoveput", "pmove", "script", "put", {"put 1"}, 1, "", {{0, 1, 1, 1}}},
	{"phealthput", "phealth", "script", "put", {"put 1"}, 1, "", {{0, 1, 1, 1}}},
	{"aimput", "aim", "script", "put", {"put 1"}, 1, "", {{0, 1, 1, 1}}},
	{"ppmoveput", "pmove", "plugin", "put", {"put 1"}, 1, "", {{0, 1, 1, 1}}},
	{"pphealthput", "phealth", "plugin", "put", {"put 1"}, 1, "", {{0, 1, 1, 1}}},
	{"exitput", "exit", "script", "put", {"put 2"}, 2, "", {{0, 1, 1, 1}, {0, 2, 1, 1}}},
	{"pexitput", "exit", "plugin", "put", {"put 2"}, 2, "", {{0, 1, 1, 1}, {0, 2, 1, 1}}},
};

_INCAR_SYNC_DATA InCar(float z, float health)
{
	_INCAR_SYNC_DATA data{};
	data.vecPos[0] = 12.0f;
	data.vecPos[1] = 22.0f;
	data.vecPos[2] = z;
	data.fCarHealth = health;
	data.bytePlayerHealth = 100;
	return data;
}

// The first player's report: the second one changes what its event watches.
void Report(Scene& s, const std::string& event, bool second)
{
	Bot& a = *s.players[0];
	if (event[0] == 'v') {
		a.SendInCar(s.Vehicle(1), InCar(second && event == "vmove" ? 6.0f : 5.0f,
		                                 second && event == "vhealth" ? 900.0f : 1000.0f));
		return;
	}
	_ONFOOT_SYNC_DATA data{};
	data.vecPos[0] = second && event != "phealth" ? 13.0f : 12.0f;
	data.vecPos[1] = 22.0f;
	data.vecPos[2] = 5.0f;
	data.byteHealth = second && event == "phealth" ? 90 : 100;
	if (event == "aim")
		a.SendAim(data, _AIM_SYNC_DATA{});
	else
		a.SendOnFoot(data);
}

void ReportChangesTheSeat(Scene& s, const ReportCase& c)
{
	const std::string event = c.event;
	const bool driving = event[0] == 'v';
	const bool seated = driving || event == "exit";
	const int target = seated ? 2 : 1;
	std::unique_ptr<Bot> third = s.Newcomer("c");
	Bot* observers[] = {s.players[1].get(), third.get()};
	if (seated) {
		s.Enter(0, 1, DRIVER);
		ASSERT_TRUE(s.Fence(0));
	}
	Report(s, event, false);
	ASSERT_TRUE(s.Fence(0));
	std::vector<std::string> first{driving ? "drive 1" : event == "aim" ? "aim" : "foot"};
	if (seated)
		first.insert(first.begin(), "enter 1 18");
	for (Bot* o : observers)
		EXPECT_EQ(s.News(*o, s.ID(0)), first) << "a report that changes no seat goes on";

	const std::string watched = event == "aim" ? "pmove" : event;
	const std::string args = s.Args(0, target);
	std::string done;
	if (std::string(c.actor) == "script") {
		ASSERT_TRUE(s.Act("s_arm " + watched + " move " + args));
		done = s.ScriptPut(0, target, "[" + s.V(target) + "]");
	} else {
		ASSERT_TRUE(event == "exit" ? s.Type("p_put " + args, "plugin armed p_put")
		                            : s.Type("p_on " + watched + " " + c.action + " " + args, "plugin armed p_on"));
		done = std::string(c.action) == "put" ? s.PluginPut(0, target, "seated") : "plugin setpos " + s.Tag(0) + " afoot";
	}
	// An on-foot report means leaving only five seconds after entering.
	if (event == "exit")
		s.Idle(5100);
	Report(s, event, true);
	ASSERT_TRUE(s.Fence(0));
	EXPECT_TRUE(s.Shows(done));
	for (Bot* o : observers)
		EXPECT_EQ(s.News(*o, s.ID(0)), c.heard);
	const std::string seat = c.seat == 0 ? "[none]" : "[" + s.V(c.seat) + "]";
	const std::string a = "[" + std::to_string(s.ID(0)) + "]";
	EXPECT_TRUE(s.Where(0, seat, 1, c.seat == 1 ? a : "[none]", c.number));

	if (seated && c.seat != 1) {
		// The car left behind is free: the third player takes it, and is the one driver heard.
		third->SendInCar(s.Vehicle(1), InCar(5.0f, 1000.0f));
		ASSERT_TRUE(s.Shows("script in [" + std::string(c.name) + "c] [" + s.V(1) + "] driver"));
		EXPECT_EQ(s.News(*s.players[1], s.ID(0), third->ID()), std::vector<std::string>{"also drive 1"});
		EXPECT_TRUE(s.Where(0, seat, 1, "[" + std::to_string(third->ID()) + "]"));
	}
	third->Disconnect();
	EXPECT_TRUE(s.Shows("script part [" + std::string(c.name) + "c]"));
}

TEST_F(SeatsSuite, AReportWhoseEventsChangeTheSeatEndsThere)
{
	g_server = s_server;
	uint8_t firstVehicle = static_cast<uint8_t>(1 + VEHICLES_PER_CASE * std::size(kCases));
	for (const ReportCase& c : kReportCases) {
		SCOPED_TRACE(c.name);
		ASSERT_LE(firstVehicle + VEHICLES_PER_CASE - 1, VEHICLES) << "each case has three vehicles of its own";
		Scene scene(Port(), c.name, firstVehicle);
		firstVehicle = static_cast<uint8_t>(firstVehicle + VEHICLES_PER_CASE);
		const int failures = Failures();
		ReportChangesTheSeat(scene, c);
		EXPECT_TRUE(scene.Leave());
		scene.ExpectSeats(c.seats);
		if (Failures() != failures)
			ADD_FAILURE() << scene.Output();
	}
}

} // namespace
