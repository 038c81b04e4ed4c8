// Reading server.conf and carcols.conf into the settings and the world tables, and
// building the advertised server-info and game-settings records.
#include "ConfigLoader.h"

#include <sodium.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "AmmuPool.h"
#include "BanList.h"
#include "CarCols.h"
#include "Console.h"
#include "Files.h"
#include "PickupPool.h"
#include "SpawnPool.h"
#include "Utils.h"
#include "VehiclePool.h"
#include "XmlFile.h"

// Written at the SERVER_INFO_* offsets by WriteAdvertisedName and BuildAdvertisedRecords; the
// name's length goes in a byte of its own.
unsigned char pServerInfo[SERVER_INFO_SIZE];
// Rebuilt from the settings by FillGameSettings, with each flag stored as 0 or 1.
_GAME_SETTINGS pGameSettings;

// Owned copy of the path given to Initialize, freed by Destroy. Each world loader returns at once
// while it is null, so a failed copy loads nothing from the document.
char* CConfigLoader::m_szConfig = nullptr;
// Null when server.conf was not there or did not parse; LoadSettings then keeps the current
// values.
TiXmlDocument* CConfigLoader::m_xmlDoc = nullptr;
std::vector<std::string> CConfigLoader::m_vecScripts;
std::vector<std::string> CConfigLoader::m_vecPlugins;
// Initialize and Destroy leave it as it is; only ResetToStartValues restores start values, so a
// second Initialize begins from what the last load left.
CConfigLoader::Settings CConfigLoader::m_Settings;

namespace {

// A digit text as a number; false for anything but digits. Values beyond 64 bits
// saturate rather than wrap.
bool ParseNumber(const char* szText, uint64_t& ullValue)
{
	if (!CUtils::IsNum(szText))
		return false;
	uint64_t value = 0;
	for (const char* p = szText; *p; ++p) {
		uint64_t digit = static_cast<uint64_t>(*p - '0');
		// The test comes before value * 10 + digit, so that step never wraps. For
		// "18446744073709551616" the value after 19 digits is 1844674407370955161, which is above
		// (UINT64_MAX - 6) / 10 = 1844674407370955160, so the result is UINT64_MAX.
		if (value > (UINT64_MAX - digit) / 10) {
			ullValue = UINT64_MAX;
			return true;
		}
		value = value * 10 + digit;
	}
	ullValue = value;
	return true;
}

// A decimal number at the start of the text; 0 when there is none, or when it does
// not fit a float.
float ParseFloat(const char* szText)
{
	if (!szText)
		return 0.0f;
	const char* p = szText;
	// Skips the whitespace and single sign that strtof would skip, so the hex test looks at the
	// first digit: " -0x1A" returns 0 instead of the hex value strtof would read.
	while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
		++p;
	if (*p == '+' || *p == '-')
		++p;
	if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
		return 0.0f;
	float f = strtof(szText, nullptr);
	// Texts that overflow, such as "1e50", and "inf" or "nan", all give 0.
	return std::isfinite(f) ? f : 0.0f;
}

const char* ElementText(const TiXmlElement* pElement)
{
	if (!pElement)
		return nullptr;
	const char* szText = pElement->GetText();
	// Empty text counts as absent, so <ServerName></ServerName> falls under the row's missing
	// rule.
	return szText && *szText ? szText : nullptr;
}

// An attribute read as a number: 0 when absent or not all digits.
uint64_t AttrNumber(const TiXmlElement* pElement, const char* szName)
{
	uint64_t value = 0;
	// Text that is not all digits reads as 0: "-3", "1.5" and "12a" all give 0.
	return ParseNumber(pElement->Attribute(szName), value) ? value : 0;
}

// A byte attribute of a world element: false, with one warning line, for a number above
// 255, so that the element is skipped rather than given the number's low 8 bits.
bool AttrByte(const TiXmlElement* pElement, const char* szName, const char* szConfig, uint8_t& ucValue)
{
	uint64_t value = AttrNumber(pElement, szName);
	// An attribute that is missing or not all digits reads as 0 and passes; only numbers above 255
	// skip the element.
	if (value > UINT8_MAX) {
		CConsole::PrintC("WARNING", COLOUR_YELLOW, "<%s> with %s=\"%s\" in %s skipped: %s is 0 to 255",
		                 pElement->Value(), szName, pElement->Attribute(szName), szConfig, szName);
		return false;
	}
	ucValue = static_cast<uint8_t>(value);
	return true;
}

// Saturates: a number beyond 32 bits is the largest one, never its low bits.
uint32_t AttrU32(const TiXmlElement* pElement, const char* szName)
{
	uint64_t value = AttrNumber(pElement, szName);
	// "4294967296" gives 4294967295.
	return static_cast<uint32_t>(value > UINT32_MAX ? UINT32_MAX : value);
}

float AttrFloat(const TiXmlElement* pElement, const char* szName) { return ParseFloat(pElement->Attribute(szName)); }

// ToBool changes its text, so it gets a copy.
bool TextToBool(const char* szText)
{
	if (!szText)
		return false;
	std::string copy(szText);
	return CUtils::ToBool(copy.data());
}

template <class Fn>
void ForEachElement(TiXmlDocument* pDoc, const char* szName, Fn fn)
{
	// Walks only the document's direct children with this name, in file order.
	for (TiXmlElement* p = pDoc->FirstChildElement(szName); p; p = p->NextSiblingElement(szName))
		fn(p);
}

// Stops at the first element without text.
void ReadNameList(TiXmlDocument* pDoc, const char* szName, std::vector<std::string>& vecNames)
{
	// Cleared first, so a second load does not append to the names of the first.
	vecNames.clear();
	for (TiXmlElement* p = pDoc->FirstChildElement(szName); p; p = p->NextSiblingElement(szName)) {
		const char* szText = ElementText(p);
		// With three <plugin> elements where the second is empty, only the first is kept.
		if (!szText)
			break;
		vecNames.emplace_back(szText);
	}
}

// Opens only a regular file. A file that is there but does not parse gets one error
// line; a file that is not there is left to the caller to report.
TiXmlDocument* LoadDocument(const char* szPath)
{
	FILE* pFile = CFiles::OpenRegular(szPath);
	if (!pFile)
		return nullptr;
	// With nothrow, a failed allocation returns null with no error line.
	TiXmlDocument* pDoc = new (std::nothrow) TiXmlDocument(szPath);
	XmlError error;
	if (pDoc && !LoadXmlFile(*pDoc, pFile, error)) {
		CConsole::PrintC("Error", COLOUR_RED, "Could not parse %s (row %d, column %d): %s", szPath, error.iRow,
		                 error.iCol, error.strReason.c_str());
		delete pDoc;
		pDoc = nullptr;
	}
	// Once opened, the file is closed on every path, including a parse failure and a failed
	// allocation.
	fclose(pFile);
	return pDoc;
}

// A number too large for its member is the member's largest value: a TimeRate of 256 is
// the slowest clock, not a stopped one.
void StoreNumber(void* pMember, size_t width, uint64_t value)
{
	// Widths other than 1, 2 or 4 store nothing. Only number-kind rows reach this switch; Flag,
	// Float and Text rows either keep their value or are stored elsewhere.
	switch (width) {
	case 1: *static_cast<uint8_t*>(pMember) = static_cast<uint8_t>(std::min<uint64_t>(value, UINT8_MAX)); break;
	case 2: *static_cast<uint16_t*>(pMember) = static_cast<uint16_t>(std::min<uint64_t>(value, UINT16_MAX)); break;
	case 4: *static_cast<uint32_t*>(pMember) = static_cast<uint32_t>(std::min<uint64_t>(value, UINT32_MAX)); break;
	}
}

} // namespace

// One row per child of Settings, in the order they are read (and so the order of the
// lines they print).
namespace {

enum class Kind {
	Number,       // all digits, else unchanged; limit tested before narrowing, then saturated
	Port,         // a number up to 65535 (0: the system picks); above it, an error line and the default
	Seconds,      // a number of seconds stored in ms, saturating at 32 bits
	Milliseconds, // a number of ms, saturating at 32 bits; anything else, an error line and the default
	Flag,
	RconFlag,     // false also types the banner
	InvertedFlag, // a true text stores 0
	Text,
	Float,
	AdminPassword,
};

enum class Missing {
	Keep,
	Default,         // the start value
	DefaultAndError, // the start value and the "not found" line
};

} // namespace

struct CConfigLoader::SettingRule {
	const char* szName;
	Kind kind;
	void* pMember;
	size_t size;            // width of a number, size of a text buffer
	// Applies only when the element is absent or its text is empty.
	Missing missing;
	uint64_t ullDefault;    // numbers and seconds (stored value)
	const char* szDefault;  // texts
	uint64_t ullLimit;      // above it the value becomes ullOverLimit; 0 = no limit
	// Value stored in place of one above ullLimit: HourDefault 24 becomes 0, and MaxPlayers 80
	// becomes 50.
	uint64_t ullOverLimit;
};

void CConfigLoader::ResetToStartValues()
{
	Destroy();
	// Settings{} also puts back the start values of the weapon flags; Initialize sets all of them
	// true again.
	m_Settings = Settings{};
}

bool CConfigLoader::Initialize(const char* szPath)
{
	// A second Initialize frees the previous path and document and clears the name lists, but
	// m_Settings keeps its values.
	Destroy();
	if (!szPath)
		return false;
	size_t len = strlen(szPath);
	m_szConfig = new (std::nothrow) char[len + 1];
	if (m_szConfig)
		memcpy(m_szConfig, szPath, len + 1);
	// Every weapon id starts enabled before the document is read; <weaponsync> elements then set
	// single ids.
	for (bool& b : m_Settings.m_bWeaponEnabled)
		b = true;
	m_xmlDoc = LoadDocument(szPath);
	// False both for a missing file and for one that did not parse; only a parse failure printed a
	// line.
	return m_xmlDoc != nullptr;
}

void CConfigLoader::Destroy()
{
	delete[] m_szConfig;
	m_szConfig = nullptr;
	delete m_xmlDoc;
	m_xmlDoc = nullptr;
	m_vecScripts.clear();
	m_vecPlugins.clear();
}

// The operator learns the password from this one line.
static void GenerateAdminPassword(char* szPassword, size_t size, const char* szConfig)
{
	static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
	const size_t kLength = 20;
	// Fails only without any system random source; randombytes then aborts rather
	// than hand out a weak password.
	[[maybe_unused]] const int iSodium = sodium_init();
	// Leaves room for the terminator: a 16-byte buffer gets 15 characters, a 64-byte one gets 20.
	size_t length = kLength < size ? kLength : size - 1;
	for (size_t i = 0; i < length; ++i)
		szPassword[i] = alphabet[randombytes_uniform(sizeof(alphabet) - 1)];
	szPassword[length] = '\0';
	CConsole::PrintC("Error", COLOUR_RED, "'AdminPassword' not found in %s - Setting to %s", szConfig ? szConfig : "",
	                 szPassword);
}

static void ReadVector(const TiXmlElement* pElement, ConfigVector& vec)
{
	// An absent attribute reaches ParseFloat as null, so that axis becomes 0.
	vec.x = AttrFloat(pElement, "x");
	vec.y = AttrFloat(pElement, "y");
	vec.z = AttrFloat(pElement, "z");
}

// The rows over one settings record: LoadSettings fills m_Settings through them, and
// SettingNames lists their names.
std::vector<CConfigLoader::SettingRule> CConfigLoader::SettingRules(Settings& s)
{
	// Each row points into s, so the vector must not outlive the record it was built over. Columns
	// are: name, kind, member, width, missing rule, number default, text default, limit,
	// over-limit value.
	return {
		{"MaxPlayers", Kind::Number, &s.m_ucMaxPlayers, 1, Missing::Default, 50, nullptr, 50, 50},
		{"ListenPort", Kind::Port, &s.m_usListenPort, 2, Missing::Default, 5192, nullptr, 0, 0},
		{"ListenIP", Kind::Text, s.m_szListenIP, sizeof(s.m_szListenIP), Missing::Keep, 0, nullptr, 0, 0},
		{"Announce", Kind::Flag, &s.m_bAnnounce, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"MasterListHost", Kind::Text, s.m_szMasterListHost, sizeof(s.m_szMasterListHost), Missing::Keep, 0, nullptr, 0,
		 0},
		{"ListingReportHost", Kind::Text, s.m_szListingReportHost, sizeof(s.m_szListingReportHost), Missing::Keep, 0,
		 nullptr, 0, 0},
		{"ServerName", Kind::Text, s.m_szServerName, sizeof(s.m_szServerName), Missing::DefaultAndError, 0,
		 "Unknown Server", 0, 0},
		{"Map", Kind::Number, &s.m_ucMap, 1, Missing::Default, 1, nullptr, 0, 0},
		{"Password", Kind::Text, s.m_szPassword, sizeof(s.m_szPassword), Missing::Default, 0, "none", 0, 0},
		{"AdminPassword", Kind::AdminPassword, s.m_szAdminPassword, sizeof(s.m_szAdminPassword), Missing::Default, 0,
		 nullptr, 0, 0},
		{"GameModeName", Kind::Text, s.m_szGamemode, sizeof(s.m_szGamemode), Missing::DefaultAndError, 0, "Default", 0,
		 0},
		{"FriendlyFire", Kind::Flag, &s.m_bFriendlyFire, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"ShowOnRadar", Kind::Number, &s.m_ucShowOnRadar, 1, Missing::Default, 1, nullptr, 0, 0},
		{"RconPort", Kind::Port, &s.m_usRconPort, 2, Missing::Default, 5315, nullptr, 0, 0},
		{"RconMaxUsers", Kind::Number, &s.m_usRconMaxUsers, 2, Missing::Default, 5, nullptr, 50, 50},
		{"RconEnabled", Kind::RconFlag, &s.m_bRconEnabled, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"WeatherDefault", Kind::Number, &s.m_ucWeather, 1, Missing::Default, 4, nullptr, 0, 0},
		{"WeatherRate", Kind::Seconds, &s.m_uiWeatherRate, 4, Missing::Default, 300000, nullptr, 0, 0},
		{"HourDefault", Kind::Number, &s.m_ucHour, 1, Missing::Default, 12, nullptr, 23, 0},
		{"MinuteDefault", Kind::Number, &s.m_ucMinute, 1, Missing::Default, 30, nullptr, 59, 0},
		{"TimeRate", Kind::Number, &s.m_ucRate, 1, Missing::Default, 4, nullptr, 0, 0},
		{"PickupRespawnTime", Kind::Seconds, &s.m_uiPickupRespawnTime, 4, Missing::Default, 60000, nullptr, 0, 0},
		{"ConsoleOutput", Kind::Flag, &s.m_bOutputConsole, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"EnableDeathmatchScoreboard", Kind::Flag, &s.m_bScore, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"EnableDriveby", Kind::InvertedFlag, &s.m_bDriveby, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"DebugScripts", Kind::Flag, &s.m_bDebugScripts, 0, Missing::Keep, 0, nullptr, 0, 0},
		// Files scripts load (stores, XML documents), in KiB; see GetScriptFileLimitKiB.
		{"ScriptFileLimitKiB", Kind::Number, &s.m_uiScriptFileLimitKiB, 4, Missing::Default, kScriptFileLimitDefaultKiB,
		 nullptr, kScriptFileLimitMaxKiB, kScriptFileLimitMaxKiB},
		{"ScriptTimeLimitMs", Kind::Milliseconds, &s.m_uiScriptTimeLimitMs, 4, Missing::Default,
		 kScriptTimeLimitDefaultMs, nullptr, 0, 0},
		{"EnableFall", Kind::Flag, &s.m_bFall, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"SyncFrameLimiter", Kind::Flag, &s.m_bSyncFrameLimiter, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"FrameLimiterOn", Kind::Flag, &s.m_bFrameLimiter, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"TaxiBoostJump", Kind::Flag, &s.m_bTaxiBoostJump, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"DriveOnWater", Kind::Flag, &s.m_bDriveOnWater, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"FastSwitch", Kind::Flag, &s.m_bFastSwitch, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"DisableDriveBy", Kind::Flag, &s.m_bDisableDriveby, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"PerfectHandling", Kind::Flag, &s.m_bPerfectHandling, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"FlyingCars", Kind::Flag, &s.m_bFlyingCars, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"JumpSwitch", Kind::Flag, &s.m_bJumpSwitch, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"Gravity", Kind::Float, &s.m_fGravity, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"GameSpeed", Kind::Float, &s.m_fGameSpeed, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"WaterLevel", Kind::Float, &s.m_fWaterLevel, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"StuntMode", Kind::Flag, &s.m_bStuntBike, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"ShootInAir", Kind::Flag, &s.m_bShootInAir, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"DeathMessages", Kind::Flag, &s.m_bDeathMessages, 0, Missing::Keep, 0, nullptr, 0, 0},
		{"SyncBudget", Kind::Number, &s.m_uiSyncBudget, 4, Missing::Default, 200, nullptr, 0, 0},
		{"CallBudget", Kind::Number, &s.m_uiCallBudget, 4, Missing::Default, 50, nullptr, 0, 0},
		{"HalfOpenPerAddress", Kind::Number, &s.m_uiHalfOpenPerAddress, 4, Missing::Default, 4, nullptr, 0, 0},
		{"PasswordTries", Kind::Number, &s.m_uiPasswordTries, 4, Missing::Default, 5, nullptr, 0, 0},
		{"PasswordWindow", Kind::Seconds, &s.m_uiPasswordWindow, 4, Missing::Default, 60000, nullptr, 0, 0},
		{"PasswordHold", Kind::Seconds, &s.m_uiPasswordHold, 4, Missing::Default, 60000, nullptr, 0, 0},
		{"PasswordHoldMax", Kind::Seconds, &s.m_uiPasswordHoldMax, 4, Missing::Default, 900000, nullptr, 0, 0},
	};
}

struct CConfigLoader::VectorRule {
	const char* szName;
	ConfigVector& vec;
};

std::vector<CConfigLoader::VectorRule> CConfigLoader::VectorRules(Settings& s)
{
	// The references point into s, the same way SettingRules' pointers do.
	return {
		{"PlayerPos", s.m_vecInitPlayerPos},
		{"CamPos", s.m_vecInitCameraPos},
		{"CamLook", s.m_vecInitCameraLook},
	};
}

// The older element names its corners in another slot order; it wins when both exist.
static const char* const kWorldBounds = "WorldBounds";
static const char* const kWorldBoundaries = "WorldBoundaries";

std::vector<const char*> CConfigLoader::SettingNames()
{
	// A scratch record, so that listing the names never touches m_Settings.
	Settings scratch;
	std::vector<const char*> vecNames;
	for (const SettingRule& rule : SettingRules(scratch))
		vecNames.push_back(rule.szName);
	for (const VectorRule& rule : VectorRules(scratch))
		vecNames.push_back(rule.szName);
	// Both bounds names are listed, though LoadSettings reads only one of them.
	vecNames.push_back(kWorldBounds);
	vecNames.push_back(kWorldBoundaries);
	return vecNames;
}

void CConfigLoader::LoadSettings()
{
	Settings& s = m_Settings;
	const char* szConfig = m_szConfig ? m_szConfig : "";
	TiXmlElement* pSettings = m_xmlDoc ? m_xmlDoc->FirstChildElement("Settings") : nullptr;
	if (!pSettings) {
		// A missing or unparsable document was already reported (or, if absent, not at all) by
		// LoadDocument; only a document without Settings is reported here.
		if (m_xmlDoc)
			CConsole::PrintC("Error", COLOUR_RED, "'Settings' section not found in %s", szConfig);
		// A password left by an earlier load or setter is kept; only an empty one is generated.
		if (!s.m_szAdminPassword[0])
			GenerateAdminPassword(s.m_szAdminPassword, sizeof(s.m_szAdminPassword), szConfig);
		return;
	}

	for (const SettingRule& rule : SettingRules(s)) {
		// Only the first element with the name counts; later duplicates are ignored.
		const char* szText = ElementText(pSettings->FirstChildElement(rule.szName));
		if (!szText) {
			// AdminPassword ignores its missing rule: an absent or empty element always gets a new
			// random password, which replaces any earlier one.
			if (rule.kind == Kind::AdminPassword) {
				GenerateAdminPassword(s.m_szAdminPassword, sizeof(s.m_szAdminPassword), szConfig);
				continue;
			}
			// Keep leaves flags, floats and texts such as ListenIP as they were.
			if (rule.missing == Missing::Keep)
				continue;
			if (rule.missing == Missing::DefaultAndError)
				CConsole::PrintC("Error", COLOUR_RED, "'%s' not found in %s", rule.szName, szConfig);
			// A missing Password becomes "none" and a missing MaxPlayers 50; a missing WeatherRate
			// stores 300000 as is, because Seconds defaults are already in ms.
			if (rule.kind == Kind::Text)
				CUtils::Strcpy(static_cast<char*>(rule.pMember), rule.szDefault, rule.size);
			else
				StoreNumber(rule.pMember, rule.size, rule.ullDefault);
			continue;
		}
		uint64_t value = 0;
		switch (rule.kind) {
		case Kind::Number:
			// Text that is not all digits leaves the member unchanged with no line: MaxPlayers
			// "-1" keeps its previous value.
			if (!ParseNumber(szText, value))
				break;
			// MinuteDefault 60 becomes 0 and RconMaxUsers 100 becomes 50; TimeRate has no limit,
			// so 300 is saturated to 255 by StoreNumber.
			if (rule.ullLimit && value > rule.ullLimit)
				value = rule.ullOverLimit;
			StoreNumber(rule.pMember, rule.size, value);
			break;
		case Kind::Port:
			// Port text that is not all digits is ignored without a line; ListenPort 70000 prints
			// the error and falls back to 5192.
			if (!ParseNumber(szText, value))
				break;
			if (value > UINT16_MAX) {
				CConsole::PrintC("Error", COLOUR_RED, "'%s' %s in %s is not a port (0 to 65535) - Using %u", rule.szName,
				                 szText, szConfig, static_cast<unsigned>(rule.ullDefault));
				value = rule.ullDefault;
			}
			StoreNumber(rule.pMember, rule.size, value);
			break;
		case Kind::Seconds:
			if (!ParseNumber(szText, value))
				break;
			// Multiplies only when the product fits: 4294967 s becomes 4294967000 ms, while
			// 4294968 s becomes UINT32_MAX.
			StoreNumber(rule.pMember, rule.size, value > UINT32_MAX / 1000 ? UINT32_MAX : value * 1000);
			break;
		case Kind::Milliseconds:
			// A limit that silently fell back would surprise: the operator is told.
			if (!ParseNumber(szText, value)) {
				CConsole::PrintC("Error", COLOUR_RED, "'%s' %s in %s is not a number of milliseconds - Using %u",
				                 rule.szName, szText, szConfig, static_cast<unsigned>(rule.ullDefault));
				value = rule.ullDefault;
			}
			// "2s" gives the error line and kScriptTimeLimitDefaultMs; a very large number is
			// saturated by StoreNumber.
			StoreNumber(rule.pMember, rule.size, value);
			break;
		case Kind::Flag:
			*static_cast<bool*>(rule.pMember) = TextToBool(szText);
			break;
		case Kind::RconFlag:
			*static_cast<bool*>(rule.pMember) = TextToBool(szText);
			// The banner prints only for false; true prints nothing.
			if (!*static_cast<bool*>(rule.pMember))
				CConsole::PrintTime("*** Remote Console disabled ***", COLOUR_WHITE, 25);
			break;
		case Kind::InvertedFlag:
			*static_cast<bool*>(rule.pMember) = !TextToBool(szText);
			break;
		case Kind::Text:
		case Kind::AdminPassword:
			// An AdminPassword present in the file follows the text path and replaces any
			// generated one.
			CUtils::Strcpy(static_cast<char*>(rule.pMember), szText, rule.size);
			break;
		case Kind::Float:
			*static_cast<float*>(rule.pMember) = ParseFloat(szText);
			break;
		}
	}

	for (const VectorRule& rule : VectorRules(s)) {
		// A missing vector element prints a line and keeps the previous vector; missing attributes
		// inside it give 0.
		if (const TiXmlElement* pElement = pSettings->FirstChildElement(rule.szName))
			ReadVector(pElement, rule.vec);
		else
			CConsole::PrintC("Error", COLOUR_RED, "'%s' not found in %s", rule.szName, szConfig);
	}

	// When both elements are present, the older one is read and WorldBoundaries is ignored.
	if (const TiXmlElement* pBounds = pSettings->FirstChildElement(kWorldBounds)) {
		s.m_WorldBounds[0] = AttrFloat(pBounds, "x1");
		s.m_WorldBounds[1] = AttrFloat(pBounds, "y1");
		s.m_WorldBounds[2] = AttrFloat(pBounds, "x2");
		s.m_WorldBounds[3] = AttrFloat(pBounds, "y2");
		CConsole::PrintC2("Warning", COLOUR_YELLOW, "'WorldBounds' is depreciated use 'WorldBoundaries' where possible.");
	} else if (const TiXmlElement* pBoundaries = pSettings->FirstChildElement(kWorldBoundaries)) {
		s.m_WorldBounds[0] = AttrFloat(pBoundaries, "x1");
		// The slot order differs from the branch above: here slot 1 holds x2 and slot 2 holds y1,
		// while WorldBounds puts y1 in slot 1 and x2 in slot 2.
		s.m_WorldBounds[1] = AttrFloat(pBoundaries, "x2");
		s.m_WorldBounds[2] = AttrFloat(pBoundaries, "y1");
		s.m_WorldBounds[3] = AttrFloat(pBoundaries, "y2");
	} else {
		// With neither element present, the bounds keep their previous values.
		CConsole::PrintC("Error", COLOUR_RED, "'WorldBoundaries' not found in %s", szConfig);
	}
}

void CConfigLoader::LoadClasses()
{
	if (!m_szConfig || !m_xmlDoc)
		return;
	const char* szConfig = m_szConfig;
	ForEachElement(m_xmlDoc, "Class", [szConfig](TiXmlElement* p) {
		uint8_t ucTeam = 0, ucSkin = 0;
		// Team or skin above 255 skips the class before a spawn slot is taken, so nothing
		// half-filled is left.
		if (!AttrByte(p, "team", szConfig, ucTeam) || !AttrByte(p, "skin", szConfig, ucSkin))
			return;
		// A spawn that CSpawnPoolManager::New cannot provide skips the class without a line.
		CSpawnPool* pSpawn = CSpawnPoolManager::New();
		if (!pSpawn)
			return;
		pSpawn->SetTeam(ucTeam);
		pSpawn->SetSkin(ucSkin);
		pSpawn->SetX(AttrFloat(p, "x"));
		pSpawn->SetY(AttrFloat(p, "y"));
		pSpawn->SetZ(AttrFloat(p, "z"));
		pSpawn->SetAngle(AttrFloat(p, "angle"));
		static const char* const weapons[] = {"weapon1", "weapon2", "weapon3"};
		static const char* const ammo[] = {"ammo1", "ammo2", "ammo3"};
		for (uint8_t slot = 0; slot < SPAWN_WEAPON_SLOTS; ++slot) {
			// A missing weaponN or ammoN attribute gives 0 for that slot.
			pSpawn->SetWeapon(slot, AttrU32(p, weapons[slot]));
			pSpawn->SetWeaponAmmo(slot, AttrU32(p, ammo[slot]));
		}
	});
}

void CConfigLoader::LoadVehicleColours(const char* szPath)
{
	// carcols.conf is a separate document, freed at the end. An absent file stays silent; one that
	// does not parse gives one line.
	TiXmlDocument* pDoc = LoadDocument(szPath);
	if (!pDoc)
		return;
	ForEachElement(pDoc, "Colours", [](TiXmlElement* p) {
		// Tested before any narrowing: model 397 is ignored, not taken as model 141. The
		// table refuses the models outside 130-239 that do fit a byte.
		uint64_t ullModel = AttrNumber(p, "model");
		uint64_t ullColour1 = AttrNumber(p, "col1"), ullColour2 = AttrNumber(p, "col2");
		if (ullModel > UINT8_MAX || ullColour1 > UINT8_MAX || ullColour2 > UINT8_MAX)
			return;
		uint8_t ucModel = static_cast<uint8_t>(ullModel);
		// Find comes before New because New refuses a model that already has a list, so repeated
		// elements for one model add pairs to the same list.
		CCarCols* pCols = CCarColManager::Find(ucModel);
		if (!pCols)
			pCols = CCarColManager::New(ucModel);
		if (pCols)
			pCols->AddColour(static_cast<uint8_t>(ullColour1), static_cast<uint8_t>(ullColour2));
	});
	delete pDoc;
}

void CConfigLoader::LoadVehicles()
{
	if (!m_szConfig || !m_xmlDoc)
		return;
	const char* szConfig = m_szConfig;
	ForEachElement(m_xmlDoc, "Vehicle", [szConfig](TiXmlElement* p) {
		uint8_t ucModel = 0, ucColour1 = 0, ucColour2 = 0;
		// Any byte above 255 skips the vehicle before a pool slot is taken.
		if (!AttrByte(p, "model", szConfig, ucModel) || !AttrByte(p, "col1", szConfig, ucColour1) ||
		    !AttrByte(p, "col2", szConfig, ucColour2))
			return;
		CVehiclePool* pVehicle = CVehiclePoolManager::New();
		if (!pVehicle)
			return;
		pVehicle->SetModel(ucModel);
		// Read once and used as both the current and the spawn values, so a respawn returns the
		// vehicle to the place the file gives.
		float fX = AttrFloat(p, "x"), fY = AttrFloat(p, "y"), fZ = AttrFloat(p, "z");
		float fAngle = AttrFloat(p, "angle");
		pVehicle->SetX(fX);
		pVehicle->SetY(fY);
		pVehicle->SetZ(fZ);
		pVehicle->SetRotation(fAngle);
		pVehicle->SetSpawnX(fX);
		pVehicle->SetSpawnY(fY);
		pVehicle->SetSpawnZ(fZ);
		pVehicle->SetSpawnRotation(fAngle);

		const uint8_t kRandom = 255;
		if (CCarCols* pCols = CCarColManager::Find(ucModel)) {
			// One draw per vehicle, so when both colours are 255 they come from the same pair:
			// with pairs (1,2) and (3,4) the result is 1/2 or 3/4, never 1/4.
			pCols->GenerateRandCol();
			if (ucColour1 == kRandom) {
				ucColour1 = pCols->RandomColour1();
				pVehicle->SetRandomColour1(true);
			}
			if (ucColour2 == kRandom) {
				ucColour2 = pCols->RandomColour2();
				pVehicle->SetRandomColour2(true);
			}
		} else {
			// Without a list for the model, 255 becomes colour 0 and the random flags stay unset.
			if (ucColour1 == kRandom)
				ucColour1 = 0;
			if (ucColour2 == kRandom)
				ucColour2 = 0;
		}
		pVehicle->SetColour1(ucColour1);
		pVehicle->SetColour2(ucColour2);
		pVehicle->SetSpawned(true);
	});
	// Checked once, after every Vehicle element has been handled.
	if (CVehiclePoolManager::LastFreeID() >= VEHICLE_SLOTS)
		CConsole::PrintC("WARNING", COLOUR_YELLOW, "The maximum vehicle limit has been reached. Some vehicles may not spawn.");
}

void CConfigLoader::LoadPickups()
{
	if (!m_szConfig || !m_xmlDoc)
		return;
	ForEachElement(m_xmlDoc, "Pickup", [](TiXmlElement* p) {
		CPickupPool* pPickup = CPickupPoolManager::New();
		if (!pPickup)
			return;
		// An absent attribute gives model 0 and coordinates 0; a model past 32 bits is saturated.
		pPickup->SetModel(AttrU32(p, "model"));
		pPickup->SetX(AttrFloat(p, "x"));
		pPickup->SetY(AttrFloat(p, "y"));
		pPickup->SetZ(AttrFloat(p, "z"));
	});
	if (CPickupPoolManager::LastFreeID() >= PICKUP_SLOTS)
		CConsole::PrintC("WARNING", COLOUR_YELLOW, "The maximum pickup limit has been reached. Some pickups may not spawn.");
}

void CConfigLoader::LoadAmmunations()
{
	if (!m_szConfig || !m_xmlDoc)
		return;
	const char* szConfig = m_szConfig;
	ForEachElement(m_xmlDoc, "Ammunation", [szConfig](TiXmlElement* p) {
		uint64_t ullShop = AttrNumber(p, "shopid");
		// Tested on the 64-bit value, before the narrowing below; a shopid out of range is dropped
		// without a line.
		if (ullShop >= AMMU_SLOTS)
			return;
		uint8_t ucShop = static_cast<uint8_t>(ullShop);
		CAmmuPool* pAmmu = CAmmuPoolManager::New(ucShop);
		if (!pAmmu) {
			// New gives null either for a shop that exists already or when memory runs out; Find
			// tells the two apart, and only a duplicate is reported.
			if (CAmmuPoolManager::Find(ucShop))
				CConsole::PrintC("WARNING", COLOUR_YELLOW, "Ammunation shopid %u is listed twice in %s; the second one is skipped.",
				                 static_cast<unsigned>(ucShop), szConfig);
			return;
		}
		pAmmu->SetX(AttrFloat(p, "x"));
		pAmmu->SetY(AttrFloat(p, "y"));
		pAmmu->SetZ(AttrFloat(p, "z"));
		pAmmu->SetCameraAngleX(AttrFloat(p, "camanglex"));
		pAmmu->SetCameraAngleY(AttrFloat(p, "camangley"));
		pAmmu->SetCameraAngleZ(AttrFloat(p, "camanglez"));
		pAmmu->SetCameraX(AttrFloat(p, "camposx"));
		pAmmu->SetCameraY(AttrFloat(p, "camposy"));
		pAmmu->SetCameraZ(AttrFloat(p, "camposz"));
	});
	// Runs after every shop exists, so an A_Weapon may come before its Ammunation in the file; one
	// for an unknown shop is dropped.
	ForEachElement(m_xmlDoc, "A_Weapon", [](TiXmlElement* p) {
		uint64_t ullShop = AttrNumber(p, "shopid");
		CAmmuPool* pAmmu = ullShop < AMMU_SLOTS ? CAmmuPoolManager::Find(static_cast<uint32_t>(ullShop)) : nullptr;
		if (!pAmmu)
			return;
		pAmmu->SetWeaponX(AttrFloat(p, "x"));
		pAmmu->SetWeaponY(AttrFloat(p, "y"));
		pAmmu->SetWeaponZ(AttrFloat(p, "z"));
		static const char* const weapons[] = {"weapon1", "weapon2", "weapon3", "weapon4"};
		static const char* const costs[] = {"cost1", "cost2", "cost3", "cost4"};
		// Each A_Weapon rewrites and enables every slot, so for a shop listed twice the last
		// element wins.
		for (uint8_t slot = 0; slot < AMMU_WEAPON_SLOTS; ++slot) {
			pAmmu->SetWeapon(slot, AttrU32(p, weapons[slot]));
			pAmmu->SetWeaponCost(slot, AttrU32(p, costs[slot]));
			pAmmu->SetWeaponEnabled(slot, true);
		}
	});
}

void CConfigLoader::LoadSquirrelScripts()
{
	if (!m_szConfig || !m_xmlDoc)
		return;
	ReadNameList(m_xmlDoc, "script", m_vecScripts);
}

void CConfigLoader::LoadWeaponSyncData()
{
	if (!m_szConfig || !m_xmlDoc)
		return;
	ForEachElement(m_xmlDoc, "weaponsync", [](TiXmlElement* p) {
		uint64_t ullWeapon = AttrNumber(p, "id");
		// Ids out of range are ignored without a line; a missing enabled attribute reads as false
		// and disables that weapon.
		if (ullWeapon < WEAPON_SYNC_IDS)
			SetWeaponEnabled(static_cast<uint8_t>(ullWeapon), TextToBool(p->Attribute("enabled")));
	});
}

void CConfigLoader::LoadPlugins()
{
	if (!m_szConfig || !m_xmlDoc)
		return;
	ReadNameList(m_xmlDoc, "plugin", m_vecPlugins);
}

void CConfigLoader::LoadBans()
{
	CBanList::Load();
}

void CConfigLoader::SetListenIP(const char* szIP)
{
	// The setters change only m_Settings; BuildAdvertisedRecords must run again before the
	// advertised record shows the new text.
	CUtils::Strcpy(m_Settings.m_szListenIP, szIP, sizeof(m_Settings.m_szListenIP));
}

void CConfigLoader::SetServerName(const char* szName)
{
	CUtils::Strcpy(m_Settings.m_szServerName, szName, sizeof(m_Settings.m_szServerName));
}

void CConfigLoader::SetPassword(const char* szPassword)
{
	CUtils::Strcpy(m_Settings.m_szPassword, szPassword, sizeof(m_Settings.m_szPassword));
}

void CConfigLoader::SetGamemodeName(const char* szName)
{
	CUtils::Strcpy(m_Settings.m_szGamemode, szName, sizeof(m_Settings.m_szGamemode));
}

void CConfigLoader::WriteAdvertisedName(const char* szServerName, const char* szNameSuffix)
{
	const size_t kMaxSuffix = 31;
	char szName[SERVER_INFO_NAME_SIZE] = {};
	// The suffix is limited to 31 characters.
	size_t suffix = szNameSuffix ? strnlen(szNameSuffix, kMaxSuffix) : 0;
	if (suffix == 0) {
		CUtils::Strcpy(szName, szServerName, sizeof(szName));
	} else {
		// With suffix "[EU]" (4 characters), up to 121 characters of the name are kept, then a
		// space and the suffix: at most 126 characters. A longer suffix leaves less of the name.
		size_t keep = szServerName ? strnlen(szServerName, 125 - suffix) : 0;
		memcpy(szName, szServerName, keep);
		szName[keep] = ' ';
		memcpy(szName + keep + 1, szNameSuffix, suffix);
	}
	pServerInfo[SERVER_INFO_NAMELEN] = static_cast<unsigned char>(strlen(szName));
	// The whole zero-filled buffer is copied, so a shorter name leaves no bytes of the previous
	// one.
	memcpy(pServerInfo + SERVER_INFO_NAME, szName, sizeof(szName));
}

void CConfigLoader::FillGameSettings()
{
	pGameSettings.bSyncFrameLimiter = GetSyncFrameLimiter() ? 1 : 0;
	pGameSettings.bFrameLimiter = GetFrameLimiter() ? 1 : 0;
	pGameSettings.bTaxiBoostJump = GetTaxiBoostJump() ? 1 : 0;
	pGameSettings.bDriveOnWater = GetDriveOnWater() ? 1 : 0;
	pGameSettings.bFastSwitch = GetFastSwitch() ? 1 : 0;
	pGameSettings.bDisableDriveby = GetDrivebyDisabled() ? 1 : 0;
	pGameSettings.bPerfectHandling = GetPerfectHandling() ? 1 : 0;
	pGameSettings.bFlyingCars = GetFlyingCars() ? 1 : 0;
	pGameSettings.bJumpSwitch = GetJumpSwitch() ? 1 : 0;
	pGameSettings.fGravity = GetGravity();
	pGameSettings.fGameSpeed = GetGameSpeed();
	pGameSettings.fWaterLevel = GetWaterLevel();
}

void CConfigLoader::BuildAdvertisedRecords(const char* szNameSuffix)
{
	WriteAdvertisedName(GetServerName(), szNameSuffix);
	pServerInfo[SERVER_INFO_MAXPLAYERS] = GetMaxPlayers();
	// Cleared before the copy, so a shorter mode name leaves no tail of the old one.
	memset(pServerInfo + SERVER_INFO_GAMEMODE, 0, SERVER_INFO_GAMEMODE_SIZE);
	CUtils::Strcpy(reinterpret_cast<char*>(pServerInfo + SERVER_INFO_GAMEMODE), GetGamemodeName(),
	               SERVER_INFO_GAMEMODE_SIZE);
	memset(pServerInfo + SERVER_INFO_MAP, 0, SERVER_INFO_MAP_SIZE);
	// Map 2 picks one name; any other value, including the default 1, picks the other.
	CUtils::Strcpy(reinterpret_cast<char*>(pServerInfo + SERVER_INFO_MAP), GetMap() == 2 ? "Quenmoor-City" : "Tarn-City",
	               SERVER_INFO_MAP_SIZE);
	// The game-settings record is rebuilt from the current settings on every call.
	FillGameSettings();
}
