// Benchmark (not a test): the peak and the kept memory of loading an XML document and a
// key-value store of a given size, in three shapes each, as multiples of the file's size.
// Usage: script_file_bench [KiB]   (default 4000, under the default ScriptFileLimitKiB;
// the times include the page faults of a fresh forked heap)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include <malloc.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "HashPool.h"
#include "XmlNode.h"

namespace {

long StatusKiB(const char* szField)
{
	std::ifstream in("/proc/self/status");
	std::string line;
	while (std::getline(in, line))
		if (line.rfind(szField, 0) == 0)
			return atol(line.c_str() + strlen(szField));
	return -1;
}

// Writes pieces from next() until the file holds at least uBytes.
void WriteFile(const std::string& strPath, const std::string& strHead, const std::string& strTail, size_t uBytes,
               const std::function<std::string(size_t)>& next)
{
	std::ofstream out(strPath, std::ios::binary);
	out << strHead;
	size_t uWritten = strHead.size() + strTail.size();
	for (size_t i = 0; uWritten < uBytes; ++i) {
		std::string piece = next(i);
		uWritten += piece.size();
		out << piece;
	}
	out << strTail;
}

// Runs load() in a child with a fresh heap: the peak is the child's highest resident size
// above its start, the kept memory what the heap still holds afterwards.
void Measure(const char* szShape, const std::string& strPath, const std::function<bool()>& load)
{
	struct stat st;
	stat(strPath.c_str(), &st);
	fflush(stdout);
	pid_t pid = fork();
	if (pid != 0) {
		waitpid(pid, nullptr, 0);
		return;
	}
	size_t uHeapStart = mallinfo2().uordblks + mallinfo2().hblkhd;
	long lStart = StatusKiB("VmRSS:");
	auto t0 = std::chrono::steady_clock::now();
	bool bLoaded = load();
	auto t1 = std::chrono::steady_clock::now();
	long lPeak = StatusKiB("VmHWM:");
	size_t uHeapKept = mallinfo2().uordblks + mallinfo2().hblkhd - uHeapStart;
	double dFile = static_cast<double>(st.st_size) / 1024.0;
	printf("%-24s %6.0f KiB  loaded %-3s  peak %5.1fx  kept %5.1fx  %6.1f ms\n", szShape, dFile,
	       bLoaded ? "yes" : "no", static_cast<double>(lPeak - lStart) / dFile,
	       static_cast<double>(uHeapKept) / 1024.0 / dFile,
	       std::chrono::duration<double, std::milli>(t1 - t0).count());
	fflush(stdout);
	_exit(0);
}

void MeasureXml(const char* szShape, const std::string& strPath)
{
	Measure(szShape, strPath, [&] { return CXmlNode::NewDocument("")->LoadFile(strPath.c_str()); });
}

void MeasureStore(const char* szShape, const std::string& strPath)
{
	Measure(szShape, strPath, [&] {
		CHashPool* pStore = new CHashPool("bench");
		return pStore->Load(strPath.c_str());
	});
}

} // namespace

int main(int argc, char* argv[])
{
	const size_t uBytes = static_cast<size_t>(argc > 1 ? atol(argv[1]) : 4000) * 1024;
	char szDir[] = "/tmp/file-bench-XXXXXX";
	if (!mkdtemp(szDir))
		return 1;
	const std::string strDir = szDir;
	const std::string strXml = strDir + "/bench.xml";
	const std::string strStore = strDir + "/bench.txt";

	WriteFile(strXml, "<items>\n", "</items>\n", uBytes, [](size_t i) {
		return "  <item id=\"" + std::to_string(i) + "\" name=\"player" + std::to_string(i % 977) +
		       "\" x=\"1.5\" y=\"-2.25\"/>\n";
	});
	MeasureXml("xml, attributes", strXml);
	WriteFile(strXml, "<items>\n", "</items>\n", uBytes, [](size_t i) {
		return "  <item><name>player" + std::to_string(i) + "</name><score>" + std::to_string(i * 7) +
		       "</score></item>\n";
	});
	MeasureXml("xml, short texts", strXml);
	WriteFile(strXml, "<items>\n", "</items>\n", uBytes,
	          [](size_t i) { return "  <note>" + std::string(2000, static_cast<char>('a' + i % 26)) + "</note>\n"; });
	MeasureXml("xml, long texts", strXml);

	WriteFile(strStore, "", "", uBytes, [](size_t i) { return "k" + std::to_string(i) + "\n1\n"; });
	MeasureStore("store, short entries", strStore);
	WriteFile(strStore, "", "", uBytes,
	          [](size_t i) { return "player" + std::to_string(i) + "\n" + std::string(40, 'v') + "\n"; });
	MeasureStore("store, 40-byte values", strStore);
	WriteFile(strStore, "", "", uBytes,
	          [](size_t i) { return "key" + std::to_string(i) + "\n" + std::string(2000, 'v') + "\n"; });
	MeasureStore("store, long values", strStore);

	std::string command = "rm -rf '" + strDir + "'";
	return system(command.c_str());
}
