// docs/scripting.md against what a script's VM is given: every global function, class member,
// property, constant and event that the server registers is documented there, with the
// argument count it is registered with, and the document names no function or event that is gone.
#include <gtest/gtest.h>

#include <squirrel.h>

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "SQTypeBinds.h"
#include "ScriptEvents.h"
#include "SquirrelConstants.h"
#include "SquirrelFuncs.h"

namespace {

std::string ReadDoc()
{
	std::ifstream in(SCRIPTING_DOC);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// From the heading that starts with szHeading to the next heading of the same level or above.
std::string Section(const std::string& doc, const std::string& strHeading)
{
	// The leading "\n" makes the heading match only at the start of a line. It also means a
	// heading on the document's very first line is never found.
	size_t start = doc.find("\n" + strHeading);
	if (start == std::string::npos)
		return "";
	// The position of the first space is the heading level: "## 3." has its space at index 2, so
	// the level is 2.
	size_t level = strHeading.find(' ');
	size_t end = start + 1;
	// Walks the text line by line and stops at the first line that opens with 1 to level hashes
	// and a space. For "## 3.", a "### 3.1" line stays inside the section and "## 4." ends it.
	while ((end = doc.find('\n', end + 1)) != std::string::npos) {
		size_t hashes = doc.find_first_not_of('#', end + 1) - (end + 1);
		if (hashes > 0 && hashes <= level && doc[end + 1 + hashes] == ' ')
			break;
	}
	// The section keeps its own heading and its leading newline, and ends before the newline of
	// the next heading, or at the end of the document when no heading follows.
	return doc.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

bool Names(const std::string& text, const std::string& strName)
{
	// A name counts only in code: alone as "`Health`" or as the start of a call "`Kick(`". A
	// plain-text mention does not count.
	return text.find("`" + strName + "`") != std::string::npos || text.find("`" + strName + "(") != std::string::npos;
}

// The arguments of the first "`name(...)" in the text: -1 when there is none, -2 when optional
// arguments ("[") make the count open.
int DocumentedArguments(const std::string& text, const std::string& strName)
{
	size_t at = text.find("`" + strName + "(");
	if (at == std::string::npos)
		return -1;
	// open is the index of '(', one past the name that follows the backtick.
	size_t open = at + strName.size() + 1;
	size_t close = text.find(')', open);
	std::string args = text.substr(open + 1, close - open - 1);
	if (args.find('[') != std::string::npos || args.find("...") != std::string::npos)
		return -2;
	if (args.empty())
		return 0;
	// Commas plus one: "`Foo(a, b)`" gives 2, "`Foo()`" gives 0 above, and "`Foo(a[, b])`" gives
	// -2.
	int count = 1;
	for (char c : args)
		count += c == ',';
	return count;
}

// Every "`name(" in the first cell of the table rows of the text.
std::set<std::string> SignaturesInFirstCells(const std::string& text)
{
	std::set<std::string> names;
	std::istringstream lines(text);
	std::string line;
	while (std::getline(lines, line)) {
		// Only table rows whose first cell begins with code are read.
		if (line.rfind("| `", 0) != 0)
			continue;
		// The first cell ends at the first " |" after the leading "| "; with no such separator,
		// the whole line is used.
		std::string cell = line.substr(0, line.find(" |", 2));
		for (size_t open = cell.find('`'); open != std::string::npos; open = cell.find('`', open + 1)) {
			size_t close = cell.find('`', open + 1);
			if (close == std::string::npos)
				break;
			std::string code = cell.substr(open + 1, close - open - 1);
			// Only code spans that contain "(" count as signatures, so a plain `NAME` in a first
			// cell is ignored.
			if (size_t paren = code.find('('); paren != std::string::npos)
				names.insert(code.substr(0, paren));
			// Jumping to the closing backtick pairs the backticks, so text between two spans is
			// never read as code.
			open = close;
		}
	}
	return names;
}

// What the API registration adds to a fresh VM's root table, by kind, with each class's members.
struct Registered {
	// Names whose root-table value is a native closure.
	std::set<std::string> functions;
	// Each class name with the keys of its class slots.
	std::map<std::string, std::set<std::string>> classes;
	// Each integer slot with its value.
	std::map<std::string, SQInteger> constants;
	// Anything of another kind; the global-function test expects this set to be empty.
	std::set<std::string> others;
};

// Calls fn(key) for each slot of the table or class on top of the stack, with the slot's value
// pushed above it.
template <class Fn>
void ForEachSlot(HSQUIRRELVM v, Fn fn)
{
	// The null is the iterator for sq_next. Each pass leaves key and value above it; popping those
	// two keeps the iterator in place, and the final pop removes it, leaving the container on top.
	sq_pushnull(v);
	while (SQ_SUCCEEDED(sq_next(v, -2))) {
		const SQChar* sz = nullptr;
		// A key that is not a string fails sq_getstring, leaves sz null, and is reported as an
		// empty name.
		sq_getstring(v, -2, &sz);
		fn(std::string(sz ? sz : ""));
		sq_pop(v, 2);
	}
	sq_pop(v, 1);
}

std::set<std::string> RootKeys(HSQUIRRELVM v)
{
	std::set<std::string> keys;
	sq_pushroottable(v);
	ForEachSlot(v, [&](const std::string& strKey) { keys.insert(strKey); });
	sq_pop(v, 1);
	return keys;
}

Registered ListRegistered()
{
	Registered r;
	// The keys the fresh VM already has form the baseline. Only slots added by the two
	// registration calls are sorted into kinds.
	HSQUIRRELVM v = sq_open(1024);
	std::set<std::string> baseline = RootKeys(v);
	CSquirrelFuncs::RegisterFuncs(v);
	CSquirrelConstants::RegisterConstants(v);
	sq_pushroottable(v);
	ForEachSlot(v, [&](const std::string& strKey) {
		if (baseline.count(strKey))
			return;
		switch (sq_gettype(v, -1)) {
		case OT_NATIVECLOSURE: r.functions.insert(strKey); break;
		// operator[] creates the map entry, and sq_getinteger writes the value straight into it.
		case OT_INTEGER: sq_getinteger(v, -1, &r.constants[strKey]); break;
		case OT_CLASS: {
			std::set<std::string>& members = r.classes[strKey];
			// The class value is on top of the stack, so a nested ForEachSlot lists its members.
			ForEachSlot(v, [&](const std::string& strMember) { members.insert(strMember); });
			break;
		}
		default: r.others.insert(strKey); break;
		}
	});
	sq_pop(v, 1);
	sq_close(v);
	return r;
}

const SquirrelClassDecl* DeclOf(const std::string& strClass)
{
	for (const SquirrelClassDecl* pDecl : g_ScriptClasses)
		if (strClass == pDecl->name)
			return pDecl;
	return nullptr;
}

// The class's own section: "### 4.n `Name`".
std::string ClassSection(const std::string& doc, const std::string& strClass)
{
	// Classes are looked for only inside section 4. A class heading is the line that ends in "
	// `Name`".
	std::string classes = Section(doc, "## 4.");
	size_t at = classes.find(" `" + strClass + "`\n");
	if (at == std::string::npos)
		return "";
	// The section runs back to the "### " heading before the match and on to the next "### "
	// heading, or to the end of section 4.
	size_t start = classes.rfind("\n### ", at);
	size_t end = classes.find("\n### ", at);
	return classes.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

class ScriptingDoc : public ::testing::Test {
protected:
	void SetUp() override
	{
		m_strDoc = ReadDoc();
		ASSERT_FALSE(m_strDoc.empty()) << SCRIPTING_DOC;
	}
	std::string m_strDoc;
	// Each test builds, lists and closes its own VM through this initialiser.
	Registered m_Registered = ListRegistered();
};

TEST_F(ScriptingDoc, NamesEveryGlobalFunctionWithItsArgumentCount)
{
	const std::string functions = Section(m_strDoc, "## 3.");
	ASSERT_FALSE(functions.empty());
	EXPECT_EQ(m_Registered.others, std::set<std::string>{}) << "registered as neither function, class nor constant";
	size_t count = 0;
	const CSquirrelFuncs::GlobalFunc* pRows = CSquirrelFuncs::GetGlobalFuncs(&count);
	// The function table and the VM must hold the same number of functions. The loop then ties
	// each row to a registered name.
	ASSERT_EQ(m_Registered.functions.size(), count);
	for (size_t i = 0; i < count; ++i) {
		const CSquirrelFuncs::GlobalFunc& row = pRows[i];
		ASSERT_TRUE(m_Registered.functions.count(row.szName)) << row.szName;
		int documented = DocumentedArguments(functions, row.szName);
		EXPECT_NE(documented, -1) << row.szName << " is not documented in section 3";
		// A count of 0 skips the argument check. Any other count must match the documented call
		// exactly, so an open list (-2) fails here.
		if (row.ucCount != 0 && documented != -1) {
			EXPECT_EQ(documented, row.ucCount) << row.szName << " is registered with " << int{row.ucCount}
			                                   << " arguments";
		}
	}
	// The reverse check: each call signature in a first cell of section 3 must name a registered
	// function.
	for (const std::string& strName : SignaturesInFirstCells(functions))
		EXPECT_TRUE(m_Registered.functions.count(strName)) << strName << " is documented but not registered";
}

TEST_F(ScriptingDoc, NamesEveryClassMemberAndProperty)
{
	// Every class from g_ScriptClasses must reach the root table, and no other class may appear
	// there.
	ASSERT_EQ(m_Registered.classes.size(), std::size(g_ScriptClasses));
	for (const auto& [strClass, members] : m_Registered.classes) {
		const SquirrelClassDecl* pDecl = DeclOf(strClass);
		ASSERT_NE(pDecl, nullptr) << strClass;
		std::string section = ClassSection(m_strDoc, strClass);
		ASSERT_FALSE(section.empty()) << strClass << " has no section of its own";
		for (const std::string& strMember : members)
			EXPECT_TRUE(Names(section, strMember)) << strClass << "." << strMember << " is not documented";
		// Methods are documented as calls with the arguments they are registered with.
		for (const ScriptClassMemberDecl* pRow = pDecl->methods; pRow->name; ++pRow) {
			// Skips names starting with '_', the constructor, and rows with no params. params also
			// counts the object the method is called on, hence the minus one below.
			if (pRow->name[0] == '_' || pRow->params < 1 || std::string(pRow->name) == "constructor")
				continue;
			int documented = DocumentedArguments(section, pRow->name);
			// An undocumented method gives -1 and fails here too.
			EXPECT_EQ(documented, pRow->params - 1) << strClass << "." << pRow->name;
		}
		// Both the read-only and the assignable properties must be named in the class's section.
		for (bool bAssignable : {false, true}) {
			for (const std::string& strProperty : GetPropertyNames(pDecl, bAssignable))
				EXPECT_TRUE(Names(section, strProperty))
					<< strClass << "." << strProperty << (bAssignable ? " (assignable)" : "") << " is not documented";
		}
	}
	// Guards against GetPropertyNames returning nothing, which would let the property loop pass
	// without checking anything.
	EXPECT_FALSE(GetPropertyNames(&g_PlayerDecl, false).empty());
}

// The values given in section 5: "`NAME` 39" for one, "N to M in this order: `A`, `B`, ..." for a
// run; each listed name with its documented value.
std::map<std::string, SQInteger> DocumentedConstants(const std::string& constants)
{
	std::map<std::string, SQInteger> values;
	size_t start = 0;
	while (start < constants.size()) {
		// Paragraphs are separated by a blank line, and the last one runs to the end of the
		// section.
		size_t end = constants.find("\n\n", start);
		std::string paragraph = constants.substr(start, end == std::string::npos ? std::string::npos : end - start);
		start = end == std::string::npos ? constants.size() : end + 2;
		size_t order = paragraph.find(" in this order:");
		size_t first = paragraph.rfind(", ", order);
		// A run takes its start from the number after the last ", " before " in this order:". For
		// "Skins, 0 to 2 in this order: `A`, `B`, `C`", next is 0, giving A 0, B 1, C 2; the upper
		// bound is never read.
		SQInteger next = order != std::string::npos && first != std::string::npos ? atoi(paragraph.c_str() + first + 2) : -1;
		// In a run, names are read only after " in this order:"; otherwise the whole paragraph is
		// searched.
		for (size_t open = paragraph.find('`', order == std::string::npos ? 0 : order); open != std::string::npos;
		     open = paragraph.find('`', open + 1)) {
			size_t close = paragraph.find('`', open + 1);
			if (close == std::string::npos)
				break;
			std::string strName = paragraph.substr(open + 1, close - open - 1);
			// In a run, each name takes the next number. A single constant needs a space and a
			// digit right after its closing backtick, as in "`NAME` 39"; a code span without one
			// is skipped.
			if (next >= 0)
				values[strName] = next++;
			else if (close + 1 < paragraph.size() && paragraph[close + 1] == ' ' && isdigit(paragraph[close + 2]))
				values[strName] = atoi(paragraph.c_str() + close + 2);
			open = close;
		}
	}
	return values;
}

TEST_F(ScriptingDoc, NamesEveryConstantWithItsValue)
{
	const std::string constants = Section(m_strDoc, "## 5.");
	ASSERT_FALSE(constants.empty());
	// The number of registered constants is pinned, so an added or dropped constant fails here
	// even if the document follows it.
	EXPECT_EQ(m_Registered.constants.size(), 175u);
	const std::map<std::string, SQInteger> documented = DocumentedConstants(constants);
	for (const auto& [strName, iValue] : m_Registered.constants) {
		auto it = documented.find(strName);
		// Every registered constant must be documented with the same value; the loop below checks
		// the other direction.
		if (it == documented.end())
			ADD_FAILURE() << strName << " is not documented in section 5 with its value";
		else
			EXPECT_EQ(it->second, iValue) << strName;
	}
	for (const auto& [strName, iValue] : documented)
		EXPECT_TRUE(m_Registered.constants.count(strName)) << strName << " is documented but not registered";
}

TEST_F(ScriptingDoc, NamesEveryEventWithItsArguments)
{
	struct Event {
		const char* szName;
		const char* szKinds;
	};
	// The load and unload events take no arguments. Every other row comes from SCRIPT_EVENTS, with
	// one character of szKinds per argument, so its length is the argument count.
	const Event kEvents[] = {
		{"onScriptLoad", ""},
		{"onScriptUnload", ""},
#define EVENT_ROW(name, kinds) {name, kinds},
		SCRIPT_EVENTS(EVENT_ROW)
#undef EVENT_ROW
	};
	const std::string events = Section(m_strDoc, "## 2.");
	ASSERT_FALSE(events.empty());
	std::set<std::string> known;
	for (const Event& e : kEvents) {
		known.insert(e.szName);
		// An event documented as "`onScriptLoad()`" gives 0. One that is missing (-1) or
		// documented with an open list (-2) fails.
		EXPECT_EQ(DocumentedArguments(events, e.szName), static_cast<int>(std::string(e.szKinds).size()))
			<< e.szName << " is not documented with its arguments";
	}
	// Every call named in a first cell of section 2 must be an event that is raised.
	for (const std::string& strName : SignaturesInFirstCells(events))
		EXPECT_TRUE(known.count(strName)) << strName << " is documented but never raised";
}

} // namespace
