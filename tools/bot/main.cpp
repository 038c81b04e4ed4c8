// The bot program: "load" (N bots joining and sending on-foot sync at R Hz, with a
// summary of what each received), "bench" (the relay benchmark beside a netkit echo
// server) and "soak" (bots joining, syncing and leaving at random on a lossy link
// while the server's memory is watched).
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "Bot.h"
#include "ServerProcess.h"

using namespace bot;

namespace {

// Command-line settings with their defaults. seconds applies to load and bench, minutes to soak.
struct Options {
	std::string mode;
	std::string host = "127.0.0.1";
	uint16_t port = 5192;
	std::string password;
	std::string server; // a server binary to start, instead of host and port
	unsigned bots = 10;
	double rate = 30.0;
	double seconds = 10.0;
	double spread = 100.0; // bots stand within this square
	// Share of incoming packets each bot drops, from 0 to 1; soak replaces 0 with 0.1.
	double loss = 0.0;
	double minutes = 10.0;
	// Seeds the one random generator of a run. It places the bots, seeds each bot's loss and
	// decides soak departures.
	unsigned seed = 1;
	// What judges the soak's memory: "rss", the resident memory over time (an optimised
	// server), or "leaks", the sanitizer's leak check at exit (a sanitizer build, whose
	// quarantine and shadow memory grow by design).
	std::string memory = "rss";
};

void Usage(FILE* out)
{
	fprintf(out,
	        "usage: bot load  [--host H --port P | --server BINARY] [--password X] [--bots N] [--rate HZ]\n"
	        "                 [--seconds S] [--spread UNITS] [--loss SHARE]\n"
	        "       bot bench --server BINARY [--bots 50] [--rate 30] [--seconds 30]\n"
	        "       bot soak  --server BINARY [--bots 50] [--minutes 10] [--loss 0.1] [--seed N]\n"
	        "                 [--memory rss|leaks]\n"
	        "  load: bots join and send on-foot sync, then each prints what it received.\n"
	        "  bench: the relay benchmark, then the same load on a netkit echo server.\n"
	        "  soak: bots join, sync and leave at random on a lossy link; fails on a crash, a sanitizer\n"
	        "  report, or memory that keeps growing: the resident memory over time (rss, for an\n"
	        "  optimised server) or the sanitizer's leak check at exit (leaks, for a sanitizer build).\n");
}

// Every flag takes a value, so a flag that ends the line fails. Numbers go through atoi and atof,
// which give 0 for text that is not a number. An unknown flag, an unknown mode, or a memory choice
// other than rss or leaks also fails, and main then prints the usage with status 2.
bool Parse(int argc, char** argv, Options& o)
{
	if (argc < 2)
		return false;
	o.mode = argv[1];
	for (int i = 2; i < argc; ++i) {
		std::string a = argv[i];
		if (i + 1 >= argc)
			return false;
		const char* v = argv[++i];
		if (a == "--host") o.host = v;
		else if (a == "--port") o.port = static_cast<uint16_t>(atoi(v));
		else if (a == "--password") o.password = v;
		else if (a == "--server") o.server = v;
		else if (a == "--bots") o.bots = static_cast<unsigned>(atoi(v));
		else if (a == "--rate") o.rate = atof(v);
		else if (a == "--seconds") o.seconds = atof(v);
		else if (a == "--spread") o.spread = atof(v);
		else if (a == "--loss") o.loss = atof(v);
		else if (a == "--minutes") o.minutes = atof(v);
		else if (a == "--seed") o.seed = static_cast<unsigned>(atoi(v));
		else if (a == "--memory") o.memory = v;
		else return false;
	}
	return (o.mode == "load" || o.mode == "bench" || o.mode == "soak") && (o.memory == "rss" || o.memory == "leaks");
}

void SleepUs(unsigned us)
{
	std::this_thread::sleep_for(std::chrono::microseconds(us));
}

// The send time and the sender travel in the record's uninterpreted bytes.
void Stamp(_ONFOOT_SYNC_DATA& d, uint64_t us)
{
	// The first eight bytes of byteRest carry the send time in microseconds.
	memcpy(d.byteRest, &us, sizeof(us));
}
// Reads back what Stamp wrote. The latency figures subtract it from the message's receive time.
uint64_t StampOf(const _ONFOOT_SYNC_DATA& d)
{
	uint64_t us;
	memcpy(&us, d.byteRest, sizeof(us));
	return us;
}

// nextSendUs is the time the next report is due, in microseconds, advanced by Drive.
struct Player {
	std::unique_ptr<Bot> bot;
	float x = 0, y = 0;
	uint64_t nextSendUs = 0;
};

// Connects and joins n bots; the ones that made it.
std::vector<Player> JoinBots(const Options& o, uint16_t port, unsigned n, std::mt19937& rng, bool join = true)
{
	// Nicks are never reused: a bot that comes back must not meet its old name.
	static unsigned s_uiNextNick = 0;
	std::vector<Player> players;
	std::uniform_real_distribution<float> place(0.0f, static_cast<float>(o.spread));
	// A bot that cannot be created ends the loop. One that fails to connect or join is reported
	// and left out, so fewer than n may come back. The nick counter advances only when a join is
	// tried.
	for (unsigned i = 0; i < n; ++i) {
		Player p;
		p.bot = Bot::Create();
		if (!p.bot)
			break;
		// Loss is set before connecting, and each bot gets its own seed drawn from rng.
		if (o.loss > 0)
			p.bot->Client().SetIncomingLoss(o.loss, rng());
		// An empty password is passed as null.
		std::string outcome = p.bot->Connect(o.host, port, o.password.empty() ? nullptr : o.password.c_str(), 10000);
		if (outcome != "ConnectionAccepted") {
			fprintf(stderr, "bot %u: %s\n", i, outcome.empty() ? "no answer" : outcome.c_str());
			continue;
		}
		if (join && !p.bot->Join("bot" + std::to_string(s_uiNextNick++), 10000)) {
			fprintf(stderr, "bot %u: join refused\n", i);
			continue;
		}
		// Positions are drawn only for bots that made it, uniformly over the spread square.
		p.x = place(rng);
		p.y = place(rng);
		p.bot->SetQueueing(false);
		players.push_back(std::move(p));
	}
	return players;
}

// Every bot sends an on-foot report at the rate for the time given, and takes in
// what arrives.
void Drive(std::vector<Player>& players, double rate, double seconds)
{
	// At 30 Hz the interval is 33333 us. Start times are staggered by interval/N, so with 10 bots
	// bot 3 first sends about 10000 us after start, spreading sends evenly instead of in bursts.
	uint64_t interval = static_cast<uint64_t>(1e6 / rate);
	uint64_t start = NowUs();
	uint64_t end = start + static_cast<uint64_t>(seconds * 1e6);
	for (size_t i = 0; i < players.size(); ++i)
		players[i].nextSendUs = start + interval * i / std::max<size_t>(players.size(), 1);
	while (NowUs() < end) {
		for (Player& p : players) {
			uint64_t now = NowUs();
			if (now >= p.nextSendUs) {
				_ONFOOT_SYNC_DATA d = OnFootAt(p.x, p.y, 10.0f);
				Stamp(d, now);
				p.bot->SendOnFoot(d);
				// Adding the interval to the due time, not to now, keeps the average rate: after a
				// late pass the bot sends at once and the schedule catches up.
				p.nextSendUs += interval;
			}
			// Every bot is polled on every pass, whether it sent or not, so arrivals are taken in
			// while others send.
			p.bot->Poll();
		}
		// 200 us between passes bounds how late a send can be and keeps the loop from spinning.
		SleepUs(200);
	}
}

// The server's default password stays unless one was given; maxPlayers comes from the caller.
bool StartServer(const Options& o, ServerProcess& server, unsigned maxPlayers)
{
	ServerOptions so;
	so.binary = o.server;
	so.maxPlayers = maxPlayers;
	if (!o.password.empty())
		so.password = o.password;
	if (!server.Start(so)) {
		fprintf(stderr, "server: %s\n", server.Error().c_str());
		return false;
	}
	return true;
}

// Takes its own copy of the options, so the port of a started server can replace the given one.
// Fails unless every bot joined; the summary lists each bot's received message counts by name.
int Load(Options o)
{
	ServerProcess server;
	if (!o.server.empty()) {
		if (!StartServer(o, server, std::min(o.bots, 50u)))
			return 1;
		o.port = server.Port();
	}
	std::mt19937 rng(o.seed);
	std::vector<Player> players = JoinBots(o, o.port, o.bots, rng);
	printf("%zu of %u bots joined\n", players.size(), o.bots);
	Drive(players, o.rate, o.seconds);
	for (size_t i = 0; i < players.size(); ++i) {
		printf("bot %2zu (id %3u):", i, players[i].bot->ID());
		for (const auto& [name, count] : players[i].bot->Counts())
			printf(" %s=%llu", name.c_str(), static_cast<unsigned long long>(count));
		printf("\n");
	}
	return players.size() == o.bots ? 0 : 1;
}

// Nearest rank without interpolation: k is q*(n-1) rounded down, so 101 samples at q 0.99 give k
// 99. nth_element reorders v in place, and the microsecond sample is returned in ms.
double Percentile(std::vector<uint64_t>& v, double q)
{
	if (v.empty())
		return 0;
	size_t k = static_cast<size_t>(q * static_cast<double>(v.size() - 1));
	std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
	return static_cast<double>(v[k]) / 1000.0;
}

// A netkit server that sends every sync report straight back, polled every 5 ms.
class EchoServer {
public:
	// Packets whose first byte is 82 are sent back unreliably to their sender; all others are only
	// freed. The thread runs until the destructor clears m_bRun, and Port() reads the port the
	// server got.
	bool Start()
	{
		m_pServer = netkit::Server::Create();
		if (!m_pServer || !m_pServer->Start(64, 0, "127.0.0.1"))
			return false;
		m_Thread = std::thread([this] {
			while (m_bRun) {
				while (netkit::Packet* p = m_pServer->Receive()) {
					if (p->length && p->data[0] == 82)
						m_pServer->Send(p->data, p->length, netkit::MEDIUM_PRIORITY, netkit::UNRELIABLE, 0,
						                p->playerId, false);
					m_pServer->DeallocatePacket(p);
				}
				std::this_thread::sleep_for(std::chrono::milliseconds(5));
			}
		});
		return true;
	}
	uint16_t Port() const { return m_pServer->GetPort(); }
	// The thread is stopped and joined before Disconnect, so nothing polls the server while it
	// shuts down.
	~EchoServer()
	{
		m_bRun = false;
		if (m_Thread.joinable())
			m_Thread.join();
		if (m_pServer)
			m_pServer->Disconnect(100);
	}

private:
	std::unique_ptr<netkit::Server> m_pServer;
	std::thread m_Thread;
	std::atomic<bool> m_bRun{true};
};

// Runs two phases with the same options and generator: the game server's relay, then the echo
// server as a baseline for the network path alone. Each phase drives 2 s of warm-up that is not
// counted before the measured run.
int Bench(Options o)
{
	if (o.server.empty()) {
		Usage(stderr);
		return 2;
	}
	ServerProcess server;
	if (!StartServer(o, server, std::min(o.bots, 50u)))
		return 1;
	std::mt19937 rng(o.seed);
	std::vector<Player> players = JoinBots(o, server.Port(), o.bots, rng);
	if (players.size() != o.bots) {
		fprintf(stderr, "only %zu of %u bots joined\n", players.size(), o.bots);
		return 1;
	}
	std::vector<uint64_t> relayLatency;
	uint64_t relayed = 0;
	bool measuring = false;
	// The listener captures locals by reference. They stay valid because players.clear() destroys
	// the bots before this function returns. Only PlayerSync relays that decode count, each giving
	// one latency sample.
	for (Player& p : players)
		p.bot->SetListener([&](const Message& m) {
			if (!measuring || m.name != "PlayerSync")
				return;
			if (std::optional<PlayerSyncRelay> r = DecodePlayerSync(m)) {
				++relayed;
				relayLatency.push_back(m.receivedUs - StampOf(r->onFoot));
			}
		});
	Drive(players, o.rate, 2.0); // warm-up
	measuring = true;
	// Server CPU time is sampled around the measured run only, so joining and warm-up are left
	// out.
	double cpuStart = server.CpuMs();
	uint64_t t0 = NowUs();
	Drive(players, o.rate, o.seconds);
	double elapsed = static_cast<double>(NowUs() - t0) / 1e6;
	double cpu = server.CpuMs() - cpuStart;
	measuring = false;
	// Bots are dropped before Stop, so the server exits with them gone; its exit status decides
	// the result.
	players.clear();
	int status = server.Stop();

	EchoServer echo;
	if (!echo.Start()) {
		fprintf(stderr, "echo server did not start\n");
		return 1;
	}
	// The echo server speaks no game protocol, so bots connect but do not join.
	std::vector<Player> echoPlayers = JoinBots(o, echo.Port(), o.bots, rng, false);
	std::vector<uint64_t> echoLatency;
	measuring = false;
	for (Player& p : echoPlayers)
		p.bot->SetListener([&](const Message& m) {
			// The echoed message is the bot's own raw report; the record is copied from after its
			// first byte.
			if (!measuring || m.name != "PlayerSync" || m.bytes.size() < 44)
				return;
			_ONFOOT_SYNC_DATA d;
			memcpy(&d, m.bytes.data() + 1, sizeof(d));
			echoLatency.push_back(m.receivedUs - StampOf(d));
		});
	Drive(echoPlayers, o.rate, 2.0);
	measuring = true;
	Drive(echoPlayers, o.rate, o.seconds);
	measuring = false;

	printf("relay benchmark: %u bots, %.0f Hz on-foot sync, %.0f s, all within range\n", o.bots, o.rate, elapsed);
	// Each bot's report goes to the N-1 others, so 10 bots at 30 Hz give 10 * 9 * 30 = 2700
	// messages/s.
	printf("  relayed messages/s        %.0f (expected %.0f)\n", static_cast<double>(relayed) / elapsed,
	       o.bots * (o.bots - 1) * o.rate);
	// CPU share is CPU ms over wall ms: 500 ms in 10 s is 5% of one core.
	printf("  server CPU                %.2f%% of one core, %.2f us per relayed message\n",
	       100.0 * cpu / (elapsed * 1000.0), relayed ? cpu * 1000.0 / static_cast<double>(relayed) : 0.0);
	printf("  relay latency             p50 %.2f ms, p99 %.2f ms (%zu samples)\n", Percentile(relayLatency, 0.5),
	       Percentile(relayLatency, 0.99), relayLatency.size());
	printf("  netkit echo latency       p50 %.2f ms, p99 %.2f ms (%zu samples)\n", Percentile(echoLatency, 0.5),
	       Percentile(echoLatency, 0.99), echoLatency.size());
	printf("  server exit status        %d\n", status);
	return status == 0 ? 0 : 1;
}

// Keeps up to 50 bots joined. Each pass drives them for one second at 10 Hz, samples the server's
// RSS, removes some bots and refills. It ends at the deadline or when the server stops, then
// judges a crash, sanitizer output, the exit status and, for rss, memory growth.
int Soak(Options o)
{
	if (o.server.empty()) {
		Usage(stderr);
		return 2;
	}
	if (o.loss == 0.0)
		o.loss = 0.1;
	ServerProcess server;
	if (!StartServer(o, server, 50))
		return 1;
	std::mt19937 rng(o.seed);
	std::uniform_real_distribution<double> chance(0.0, 1.0);
	std::vector<Player> players = JoinBots(o, server.Port(), std::min(o.bots, 50u), rng);
	printf("soak: %zu bots, %.1f min, %.0f%% loss, server pid %d on port %u, memory judged by %s\n",
	       players.size(), o.minutes, o.loss * 100, server.Pid(), server.Port(),
	       o.memory == "rss" ? "its resident size over time" : "the sanitizer's leak check at exit");
	std::vector<uint64_t> rss;
	uint64_t end = NowUs() + static_cast<uint64_t>(o.minutes * 60e6);
	uint64_t nextSample = 0;
	unsigned leaves = 0, joins = 0;
	while (NowUs() < end && server.Running()) {
		Drive(players, 10.0, 1.0);
		rss.push_back(server.RssKb());
		// Each second, each bot leaves with a chance of 2% (half by "Quit"), and
		// empty places fill up again.
		for (auto it = players.begin(); it != players.end();) {
			if (chance(rng) < 0.02) {
				if (chance(rng) < 0.5)
					it->bot->Call("Quit", EncodeQuit());
				// Erasing destroys the Bot, so leaves with and without a prior Quit call are both
				// exercised.
				it = players.erase(it);
				++leaves;
			} else {
				++it;
			}
		}
		// Refilling tries only the missing places; places whose joins failed are tried again on
		// the next pass.
		std::vector<Player> more = JoinBots(o, server.Port(), std::min(o.bots, 50u) - static_cast<unsigned>(players.size()), rng);
		joins += static_cast<unsigned>(more.size());
		for (Player& p : more)
			players.push_back(std::move(p));
		// nextSample starts at 0, so the first pass prints; after that a line appears at most once
		// a minute.
		if (NowUs() >= nextSample) {
			printf("  rss %llu kB, %zu bots, %u left, %u joined\n", static_cast<unsigned long long>(rss.back()),
			       players.size(), leaves, joins);
			fflush(stdout);
			nextSample = NowUs() + 60000000;
		}
	}
	// The peak is read before Stop, while the process and its /proc entry still exist.
	bool crashed = !server.Running();
	uint64_t peak = server.PeakRssKb();
	uint64_t final = rss.empty() ? 0 : rss.back();
	players.clear();
	// A crashed server gets status -1 and is not reported a second time as a bad exit status
	// below.
	int status = crashed ? -1 : server.Stop();
	std::string output = server.Output();
	bool sanitizer = HasSanitizerReport(output);
	// Growth: the median of the last fifth against that of the second fifth.
	bool growing = false;
	if (rss.size() >= 10) {
		auto median = [&](size_t from, size_t to) {
			std::vector<uint64_t> part(rss.begin() + static_cast<std::ptrdiff_t>(from),
			                           rss.begin() + static_cast<std::ptrdiff_t>(to));
			std::nth_element(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(part.size() / 2), part.end());
			return part[part.size() / 2];
		};
		size_t n = rss.size();
		// With 50 samples, early is the median of samples 10..19 and late the median of 40..49.
		// Growth needs late above early by the larger of 4096 kB and 10%: early 100000 kB needs
		// late over 110000 kB, and early 20000 needs over 24096.
		uint64_t early = median(n / 5, 2 * n / 5), late = median(4 * n / 5, n);
		growing = o.memory == "rss" && late > early + std::max<uint64_t>(4096, early / 10);
		printf("  median rss: %llu kB early, %llu kB late\n", static_cast<unsigned long long>(early),
		       static_cast<unsigned long long>(late));
	} else if (o.memory == "rss") {
		printf("  too short to judge memory growth (%zu samples of the 10 it needs)\n", rss.size());
	}
	printf("soak: peak rss %llu kB, final rss %llu kB, %u leaves, %u joins, exit status %d\n",
	       static_cast<unsigned long long>(peak), static_cast<unsigned long long>(final), leaves, joins, status);
	if (crashed)
		printf("FAIL: the server ended during the soak\n");
	if (sanitizer)
		printf("FAIL: sanitizer report in the server's output (%s/output.log)\n", server.Folder().c_str());
	if (growing)
		printf("FAIL: memory keeps growing\n");
	if (status != 0 && !crashed)
		printf("FAIL: exit status %d\n", status);
	return crashed || sanitizer || growing || status != 0 ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
	// Ignoring SIGPIPE turns a write to a closed pipe, such as console input to a server that has
	// ended, into an error return instead of ending the bot.
	signal(SIGPIPE, SIG_IGN);
	// Line buffering lets progress lines show at once when output goes to a file or a pipe.
	setvbuf(stdout, nullptr, _IOLBF, 0);
	if (argc == 2 && (strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0)) {
		Usage(stdout);
		return 0;
	}
	Options o;
	if (!Parse(argc, argv, o)) {
		Usage(stderr);
		return 2;
	}
	if (o.mode == "load")
		return Load(o);
	if (o.mode == "bench")
		return Bench(o);
	return Soak(o);
}
