// XmlDocument and XmlElement seen from scripts: a document built, saved, loaded and saved
// again byte for byte; the lifetime of held nodes (run under AddressSanitizer in CI); the
// refused links; and loads and saves that must not lose what is there.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <tinyxml.h>

#include "ScriptFixture.h"

namespace {

class XmlTest : public ScriptTest {
protected:
	void SetUp() override
	{
		ScriptTest::SetUp();
		m_pScript = Load(std::string(kShowScript) + "held <- null;\n");
		ASSERT_NE(m_pScript, nullptr);
	}

	// Runs statements in the script; "" when they ran, else the error.
	std::string Run(const std::string& strCode)
	{
		std::string strResult = Show(m_pScript, "(function() { " + strCode + "; return \"ok\"; })()");
		return strResult == "string ok" ? "" : strResult;
	}

	std::string Quoted(const std::string& strName) const { return "\"" + Path(strName) + "\""; }

	// Loads the text as in.xml through a script and saves it as out.xml, which must be what
	// TinyXML itself writes after loading that file.
	void ExpectSavedAsTinyXmlSavesIt(const std::string& strText)
	{
		Write("in.xml", strText);
		EXPECT_EQ(Run("local doc = XmlDocument(" + Quoted("in.xml") + "); if (!doc.LoadFile() || !doc.SaveFile(" +
		              Quoted("out.xml") + ")) throw \"failed\""),
		          "");
		TiXmlDocument direct;
		ASSERT_TRUE(direct.LoadFile(Path("in.xml").c_str()));
		ASSERT_TRUE(direct.SaveFile(Path("direct.xml").c_str()));
		EXPECT_EQ(Read(Path("out.xml")), Read(Path("direct.xml")));
	}

	CSquirrel* m_pScript = nullptr;
};

const char* const kBuilt =
	"<config name=\"test &amp; more\" count=\"3\" ratio=\"2.500000\">\n"
	"    <item>first</item>\n"
	"    <item>second &lt;2&gt;</item>\n"
	"    <empty />\n"
	"    <nested>\n"
	"        <deep level=\"2\" />\n"
	"    </nested>\n"
	"</config>\n";

TEST_F(XmlTest, ABuiltDocumentSavesAsTinyXmlWritesAndLoadsBack)
{
	ASSERT_EQ(Run("local doc = XmlDocument(" + Quoted("built.xml") + ");\n"
	              "local root = XmlElement(\"config\");\n"
	              "doc.LinkChild(root);\n"
	              "root.SetAttribute(\"name\", \"test & more\");\n"
	              "root.SetAttribute(\"count\", 3);\n"
	              "root.SetAttribute(\"ratio\", 2.5);\n"
	              "foreach (text in [\"first\", \"second <2>\"]) { local e = XmlElement(\"item\"); e.Text = text; root.LinkChild(e); }\n"
	              "root.LinkChild(XmlElement(\"empty\"));\n"
	              "local nested = XmlElement(\"nested\"); root.LinkChild(nested);\n"
	              "local deep = XmlElement(\"deep\"); deep.SetAttribute(\"level\", 2); nested.LinkChild(deep);\n"
	              "if (!doc.SaveFile()) throw \"not saved\""),
	          "");
	EXPECT_EQ(Read(Path("built.xml")), kBuilt);

	ShowCase cases[] = {
		{"(function() { held = XmlDocument(); return held.LoadFile(" + Quoted("built.xml") + "); })()", "bool true"},
		{"held.Name", "string " + Path("built.xml")},
		{"held.FirstChild().Name", "string config"},
		{"held.FirstChild().GetAttribute(\"name\")", "string test & more"},
		{"held.FirstChild().GetAttribute(\"ratio\")", "string 2.500000"},
		{"held.FirstChild().GetAttribute(\"none\")", "null"},
		{"held.FirstChild().FirstChild(\"item\").NextSibling(\"item\").Text", "string second <2>"},
		{"held.FirstChild().FirstChild(\"item\").NextSibling().NextSibling().Name", "string empty"},
		{"held.FirstChild().FirstChild(\"empty\").Text", "null"},
		{"held.FirstChild().FirstChild(\"nested\").FirstChild().GetAttribute(\"level\")", "string 2"},
		{"held.FirstChild(\"nothere\")", "null"},
		{"held.SaveFile(" + Quoted("again.xml") + ")", "bool true"},
		{"held.Name", "string " + Path("built.xml")},
	};
	ExpectShows(m_pScript, {std::begin(cases), std::end(cases)});
	EXPECT_EQ(Read(Path("again.xml")), kBuilt);
}

TEST_F(XmlTest, EverythingTinyXmlParsesSurvivesALoadAndASaveAsTinyXmlWritesIt)
{
	const std::string strFile = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>\n"
	                            "<!-- a comment -->\n"
	                            "<!DOCTYPE cfg>\n"
	                            "<cfg a=\"1\" b=\"&quot;two&quot;\">\n"
	                            "    <![CDATA[raw <text>]]>\n"
	                            "    <x>1</x>\n"
	                            "</cfg>\n";
	// Byte for byte what TinyXML itself writes for that file, quirks included.
	ExpectSavedAsTinyXmlSavesIt(strFile);
	EXPECT_NE(Read(Path("out.xml")).find("<!DOCTYPE cfg>\n<cfg a=\"1\" b='&quot;two&quot;'>"), std::string::npos);
}

// CR LF and a lone CR, in text, in values and between elements, read as TinyXML's own file
// loader reads them.
TEST_F(XmlTest, LineBreaksReadAsTinyXmlReadsThem)
{
	ExpectSavedAsTinyXmlSavesIt("<a t=\"x\r\ny\ry\">one\r\ntwo\rthree\r\n\r\n<b>\r</b><![CDATA[c\r\nd]]></a>\r\n<!-- \r -->\r");
	EXPECT_EQ(Read(Path("out.xml")).find('\r'), std::string::npos);
}

// White space in text condenses as the parser reads it; a save writes tabs and line breaks as
// character references, so only runs of spaces of a text a script set condense. Attribute
// values keep every byte.
TEST_F(XmlTest, TextCondensesItsWhiteSpaceAndAttributeValuesKeepIt)
{
	Write("hand.xml", "<w x=\" a  b \">\n  a \t\t b\n\n  c  </w>");
	ASSERT_EQ(Show(m_pScript, "(function() { held = XmlDocument(); return held.LoadFile(" + Quoted("hand.xml") + "); })()"),
	          "bool true");
	EXPECT_EQ(Show(m_pScript, "held.FirstChild().Text + \"|\" + held.FirstChild().GetAttribute(\"x\")"),
	          "string a b c| a  b ");
	ASSERT_EQ(Run("::Saved <- function(text) {\n"
	              "  local doc = XmlDocument(" + Quoted("out.xml") + "); local w = XmlElement(\"w\"); doc.LinkChild(w);\n"
	              "  w.Text = text; w.SetAttribute(\"x\", text); doc.SaveFile();\n"
	              "  doc = XmlDocument(); doc.LoadFile(" + Quoted("out.xml") + "); w = doc.FirstChild();\n"
	              "  return (w.Text == null ? \"null\" : w.Text) + \"|\" + w.GetAttribute(\"x\");\n"
	              "}"),
	          "");
	ShowCase cases[] = {
		{"Saved(\"  a   b  \")", "string a b|  a   b  "},
		{"Saved(\"a\\t\\tb\\n\\nc\")", "string a\t\tb\n\nc|a\t\tb\n\nc"},
		{"Saved(\"   \")", "string null|   "},
	};
	ExpectShows(m_pScript, {std::begin(cases), std::end(cases)});
}

TEST_F(XmlTest, HeldNodesOutliveTheirTree)
{
	ShowCase cases[] = {
		// Linked and then let go by the script: the parent keeps it.
		{"(function() { held = XmlDocument(); local root = XmlElement(\"root\"); held.LinkChild(root);"
		 " root.LinkChild(XmlElement(\"a\")); held.FirstChild().FirstChild().LinkSibling(XmlElement(\"b\")); })()",
		 "null"},
		{"held.FirstChild().FirstChild().NextSibling().Name", "string b"},
		// Removed from its parent, a held child stays usable, parentless, and can be linked
		// somewhere else: relinking moves it.
		{"(function() { local a = held.FirstChild().FirstChild(\"a\"); held.FirstChild().RemoveChild(\"a\");"
		 " local p = a.Parent(); local other = XmlElement(\"other\"); other.LinkChild(a);"
		 " return (p == null) + \" \" + a.Parent().Name + \" \" + held.FirstChild().FirstChild().Name; })()",
		 "string true other b"},
		// A document let go of while its root element is still held.
		{"(function() { local doc = XmlDocument(); local root = XmlElement(\"r\"); doc.LinkChild(root);"
		 " root.LinkChild(XmlElement(\"kept\")); doc = null; collectgarbage();"
		 " return (root.Parent() == null) + \" \" + root.FirstChild().Name; })()",
		 "string true kept"},
		// The same for a child fetched from a loaded document.
		{"(function() { local doc = XmlDocument(); doc.LinkChild(XmlElement(\"r\")); local r = doc.FirstChild();"
		 " doc.Clear(); doc = null; r.Text = \"alive\"; return r.Text; })()",
		 "string alive"},
		{"(function() { local e = XmlElement(\"e\"); e.Text = \"one\"; e.Text = \"two\"; e.Name = \"renamed\";"
		 " return e.Text + \" \" + e.Name; })()",
		 "string one renamed"},
		{"typeof held.FirstChild().Parent()", "string XmlDocument"},
		{"typeof held.FirstChild().FirstChild().Parent()", "string XmlElement"},
		{"XmlElement(\"fresh\").Parent()", "null"},
		{"held.FirstChild().RemoveSibling(\"x\")", "bool false"},
		{"held.FirstChild().FirstChild().RemoveSibling(\"b\")", "bool false"},
		{"(function() { local r = held.FirstChild(); r.LinkChild(XmlElement(\"c\")); return r.FirstChild().RemoveSibling(\"c\") + \" \" + r.FirstChild(\"c\"); })()",
		 "string true null"},
		{"held.FirstChild().RemoveChild(\"missing\")", "bool false"},
		{"held.Clear()", "null"},
		{"held.FirstChild()", "null"},
	};
	ExpectShows(m_pScript, {std::begin(cases), std::end(cases)});
}

TEST_F(XmlTest, ANodeNeverBecomesItsOwnAncestor)
{
	ShowCase cases[] = {
		{"(function() { local e = XmlElement(\"e\"); e.LinkChild(e); })()", "error: XmlElement::LinkChild() failed"},
		{"(function() { local a = XmlElement(\"a\"), b = XmlElement(\"b\"); a.LinkChild(b); b.LinkChild(a); })()",
		 "error: XmlElement::LinkChild() failed"},
		{"(function() { local a = XmlElement(\"a\"), b = XmlElement(\"b\"), c = XmlElement(\"c\"); a.LinkChild(b);"
		 " b.LinkChild(c); c.LinkChild(a); })()",
		 "error: XmlElement::LinkChild() failed"},
		{"(function() { local a = XmlElement(\"a\"), b = XmlElement(\"b\"); a.LinkChild(b); XmlElement(\"c\").LinkChild(b); })()",
		 "error: XmlElement::LinkChild() failed"},
		{"(function() { local a = XmlElement(\"a\"), b = XmlElement(\"b\"), c = XmlElement(\"c\"); a.LinkChild(b);"
		 " b.LinkChild(c); c.LinkSibling(a); })()",
		 "error: XmlElement::LinkSibling() failed"},
		{"(function() { local a = XmlElement(\"a\"), b = XmlElement(\"b\"); a.LinkChild(b); b.LinkSibling(a); })()",
		 "error: XmlElement::LinkSibling() failed"},
		{"XmlElement(\"alone\").LinkSibling(XmlElement(\"x\"))", "error: XmlElement::LinkSibling() failed"},
		{"(function() { local d = XmlDocument(); d.LinkChild(XmlElement(\"a\")); d.LinkChild(XmlElement(\"b\")); })()",
		 "error: XmlDocument::LinkChild() failed"},
		{"(function() { local a = XmlElement(\"a\"), b = XmlElement(\"b\"); a.LinkChild(b); XmlDocument().LinkChild(b); })()",
		 "error: XmlDocument::LinkChild() failed"},
		{"XmlElement(\"a\").LinkChild(Vector())", "error: invalid instance type"},
		{"XmlDocument().LinkChild(XmlDocument())", "error: invalid instance type"},
	};
	ExpectShows(m_pScript, {std::begin(cases), std::end(cases)});

	// A chain far deeper than any stack is freed without recursion.
	EXPECT_EQ(Run("local top = XmlElement(\"bottom\");\n"
	              "for (local i = 1; i < 100000; ++i) { local e = XmlElement(\"n\"); e.LinkChild(top); top = e; }\n"
	              "top = null; collectgarbage()"),
	          "");
}

TEST_F(XmlTest, MembersCheckTheirArguments)
{
	ShowCase cases[] = {
		{"XmlDocument(5)", "error: XmlDocument() failed"},
		{"XmlDocument(\"a\", \"b\").Name", "string "},
		{"XmlDocument().Name", "string "},
		{"XmlElement()", "error: XmlElement() failed"},
		{"XmlElement(5)", "error: XmlElement() failed"},
		{"XmlElement(\"a\", \"b\")", "error: XmlElement() failed"},
		{"XmlDocument().Foo", "bool false"},
		{"(function() { local d = XmlDocument(\"n\"); d.Foo = 5; d.Name = 7; return d.Name + \" \" + d.Foo; })()", "string n false"},
		{"(function() { local d = XmlDocument(); d.Name = \"set\"; return d.Name; })()", "string set"},
		{"XmlElement(\"e\").Foo", "bool false"},
		// Other keys read false; the built-in methods of instances still answer.
		{"XmlDocument().getclass() == XmlDocument", "bool true"},
		{"XmlElement(\"e\").tostring().slice(0, 10)", "string (instance "},
		{"(function() { local e = XmlElement(\"e\"); return e.weakref().ref() == e; })()", "bool true"},
		{"XmlElement(\"e\").Getclass", "bool false"},
		{"(function() { local e = XmlElement(\"e\"); e.Text = 5; return e.Text; })()", "null"},
		{"XmlDocument().LoadFile(1)", "error: XmlDocument::LoadFile() failed"},
		{"XmlDocument().LoadFile(\"a\", \"b\")", "error: XmlDocument::LoadFile() failed"},
		{"XmlDocument().SaveFile(1)", "error: XmlDocument::SaveFile() failed"},
		{"XmlDocument().SaveFile()", "bool false"},
		{"XmlDocument().FirstChild(1)", "error: XmlDocument::FirstChild() failed"},
		{"XmlElement(\"e\").FirstChild(\"a\", \"b\")", "error: XmlElement::FirstChild() failed"},
		{"XmlElement(\"e\").NextSibling(1)", "error: XmlElement::NextSibling() failed"},
		{"(function() { local e = XmlElement(\"e\"); e.SetAttribute(\"i\", 3); e.SetAttribute(\"f\", 2.5);"
		 " e.SetAttribute(\"s\", \"x\"); e.SetAttribute(\"i\", 4); e.RemoveAttribute(\"s\"); e.RemoveAttribute(\"none\");"
		 " return e.GetAttribute(\"i\") + \" \" + e.GetAttribute(\"f\") + \" \" + e.GetAttribute(\"s\"); })()",
		 "string 4 2.500000 null"},
		{"XmlElement(\"e\").SetAttribute(\"a\", true)", "error: parameter 2 has an invalid type 'bool' ; expected: 'integer|float|string'"},
		{"XmlDocument.Clear.call(XmlElement(\"a\"))", "error: invalid instance type"},
		{"XmlElement.Clear.call(XmlDocument())", "error: invalid instance type"},
		{"(clone XmlElement(\"a\")).Name", "error: invalid instance type"},
		{"XmlElement.constructor.call(blob(1), \"a\")", "error: invalid instance type"},
		{"typeof XmlDocument()", "string XmlDocument"},
		{"typeof XmlElement(\"e\")", "string XmlElement"},
	};
	ExpectShows(m_pScript, {std::begin(cases), std::end(cases)});
}

TEST_F(XmlTest, FailedLoadsKeepTheContentAndFailedSavesTheFile)
{
	Write("good.xml", "<good />\n");
	Write("broken.xml", "<broken>");
	std::string strDeep;
	for (int i = 0; i < 50000; ++i)
		strDeep += "<a>";
	Write("deep.xml", strDeep); // TinyXML would recurse once a level and overflow the stack
	std::string strDeepUtf8;
	for (int i = 0; i < 50000; ++i)
		strDeepUtf8 += "<\xc3\xa9>"; // TinyXML opens an element at a byte past ASCII too
	Write("deep-utf8.xml", strDeepUtf8);
	ASSERT_EQ(mkdir(Path("folder").c_str(), 0755), 0);
	ASSERT_EQ(mkfifo(Path("pipe").c_str(), 0644), 0);
	ShowCase cases[] = {
		{"(function() { held = XmlDocument(); return held.LoadFile(" + Quoted("good.xml") + "); })()", "bool true"},
		{"held.LoadFile(" + Quoted("broken.xml") + ")", "bool false"},
		{"held.LoadFile(" + Quoted("deep.xml") + ")", "bool false"},
		{"held.LoadFile(" + Quoted("deep-utf8.xml") + ")", "bool false"},
		{"held.LoadFile(" + Quoted("folder") + ")", "bool false"},
		{"held.LoadFile(" + Quoted("pipe") + ")", "bool false"},
		{"held.LoadFile(" + Quoted("missing.xml") + ")", "bool false"},
		{"held.FirstChild().Name", "string good"},
		// Loading replaces the content: an element of the old content that is held lives on.
		{"(function() { local old = held.FirstChild(); held.LoadFile(" + Quoted("good.xml") + ");"
		 " return (old.Parent() == null) + \" \" + held.FirstChild().Name; })()",
		 "string true good"},
	};
	ExpectShows(m_pScript, {std::begin(cases), std::end(cases)});

	ASSERT_EQ(Run("held.FirstChild().SetAttribute(\"long\", \"" + std::string(4096, 'x') + "\")"), "");
	std::string strResult;
	OnFullDisk([&] { strResult = Show(m_pScript, "held.SaveFile(" + Quoted("good.xml") + ")"); });
	EXPECT_EQ(strResult, "bool false");
	EXPECT_EQ(Read(Path("good.xml")), "<good />\n");
	EXPECT_EQ(Files(), (std::vector<std::string>{"broken.xml", "deep-utf8.xml", "deep.xml", "folder", "good.xml", "pipe",
	                                             "script0.nut"}));
	EXPECT_EQ(Show(m_pScript, "held.SaveFile(" + Quoted("folder") + ")"), "bool false");
}

// A Squirrel string literal of the bytes.
std::string Literal(const std::string& strText)
{
	std::string out = "\"";
	for (char c : strText) {
		if (c == '"' || c == '\\')
			out += '\\';
		out += c == '\t' ? std::string("\\t") : std::string(1, c);
	}
	return out + "\"";
}

// A name that XML does not allow, or that TinyXML would not read back as written, is refused
// wherever a script gives one: the constructor and SetAttribute fail, an assignment to Name
// yields false and keeps the old name. Every name taken reads back after a save, with and
// without a UTF-8 declaration (which makes TinyXML skip byte-order marks).
TEST_F(XmlTest, NamesXmlDoesNotAllowAreRefusedAndTheOthersReadBack)
{
	struct Case {
		const char* what;
		std::string strName;
		bool bAllowed;
	} cases[] = {
		{"a letter", "a", true},
		{"an underscore first", "_x", true},
		{"every ASCII name character", "A.b-c_d:e9", true},
		{"reserved-looking but legal", "xml", true},
		{"Latin", "\xc3\xa9t\xc3\xa9", true},
		{"CJK", "\xe5\x90\x8d\xe5\x89\x8d", true},
		{"a middle dot inside", "a\xc2\xb7" "b", true},
		{"a combining accent inside", "e\xcc\x81", true},
		{"beyond the BMP", "\xf0\x90\x80\x80", true},
		{"empty", "", false},
		{"a space", "John Doe", false},
		{"a forged element", "guest/><admin", false},
		{"a forged attribute", "x=\"0\" admin", false},
		{"a tab", "a\tb", false},
		{"markup characters", "a&b", false},
		{"a quote", "a'b", false},
		{"a digit first", "1a", false},
		{"a hyphen first", "-a", false},
		{"a dot first", ".a", false},
		{"a colon first", ":a", false},
		{"a middle dot first", "\xc2\xb7" "a", false},
		{"a combining accent first", "\xcc\x81" "e", false},
		{"a control character", "a\x01", false},
		{"DEL", "a\x7f", false},
		{"a byte-order mark first", "\xef\xbb\xbf" "a", false},
		{"a byte-order mark inside", "a\xef\xbb\xbf" "b", false},
		{"U+FFFE", "a\xef\xbf\xbe", false},
		{"a cut sequence", "a\xc3", false},
		{"a stray continuation byte", "a\xa9", false},
		{"an overlong sequence", "\xc1\xa1", false},
		{"a surrogate", "a\xed\xa0\x80", false},
		{"past U+10FFFF", "a\xf4\x90\x80\x80", false},
	};
	Write("declared.xml", "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<r />\n");
	for (const Case& c : cases) {
		SCOPED_TRACE(c.what);
		const std::string strName = Literal(c.strName);
		ShowCase shows[] = {
			{"XmlElement(" + strName + ").Name",
			 c.bAllowed ? "string " + c.strName : std::string("error: XmlElement() failed")},
			{"(function() { local e = XmlElement(\"old\"); e.Name = " + strName + "; return e.Name; })()",
			 "string " + (c.bAllowed ? c.strName : "old")},
			{"(function() { local e = XmlElement(\"e\"); e.SetAttribute(" + strName + ", 1); return e.GetAttribute(" +
			     strName + "); })()",
			 c.bAllowed ? std::string("string 1") : std::string("error: XmlElement::SetAttribute() failed")},
		};
		ExpectShows(m_pScript, {std::begin(shows), std::end(shows)});
		if (!c.bAllowed)
			continue;
		const std::string starts[] = {
			"local doc = XmlDocument(); doc.LinkChild(XmlElement(\"r\"))",
			"local doc = XmlDocument(); doc.LoadFile(" + Quoted("declared.xml") + ")",
		};
		for (const std::string& strStart : starts) {
			EXPECT_EQ(Run(strStart + "; local root = doc.FirstChild(); root.Name = " + strName + "; root.SetAttribute(" +
			              strName + ", \"v\"); if (!doc.SaveFile(" + Quoted("names.xml") + ")) throw \"not saved\""),
			          "");
			EXPECT_EQ(Show(m_pScript, "(function() { local doc = XmlDocument(); if (!doc.LoadFile(" + Quoted("names.xml") +
			                              ")) return \"not loaded\"; local root = doc.FirstChild(); return root.Name + \"=\" + root.GetAttribute(" +
			                              strName + "); })()"),
			          "string " + c.strName + "=v")
			    << Read(Path("names.xml"));
		}
	}
}

// SaveFile writes no document that LoadFile would refuse for its depth: the deepest element
// lies at most 100 levels down, the root element being the first. A deeper one saves nothing
// and leaves the old file whole.
TEST_F(XmlTest, ADocumentDeeperThanLoadsReadIsNotSaved)
{
	ASSERT_EQ(Run("::Chain <- function(levels, extra) {\n"
	              "  local doc = XmlDocument(); local top = XmlElement(\"l\"); doc.LinkChild(top);\n"
	              "  top.LinkChild(XmlElement(\"shallow\"));\n"
	              "  for (local i = 1; i < levels; ++i) { local e = XmlElement(\"l\"); top.LinkChild(e); top = e; }\n"
	              "  if (extra == \"text\") top.Text = \"leaf\";\n"
	              "  if (extra == \"sibling\") top.LinkSibling(XmlElement(\"s\"));\n"
	              "  return doc;\n"
	              "}"),
	          "");
	const std::string strFile = Quoted("deep.xml");
	ShowCase cases[] = {
		{"Chain(100, \"\").SaveFile(" + strFile + ")", "bool true"},
		{"XmlDocument().LoadFile(" + strFile + ")", "bool true"},
		{"Chain(100, \"text\").SaveFile(" + strFile + ")", "bool true"},
		{"(function() { local d = XmlDocument(); d.LoadFile(" + strFile + "); local e = d.FirstChild();"
		 " for (local i = 1; i < 100; ++i) e = e.FirstChild(\"l\"); return e.Text; })()",
		 "string leaf"},
		{"Chain(100, \"sibling\").SaveFile(" + strFile + ")", "bool true"},
		{"Chain(101, \"\").SaveFile(" + strFile + ")", "bool false"},
		{"Chain(101, \"text\").SaveFile(" + strFile + ")", "bool false"},
		{"Chain(5000, \"\").SaveFile(" + strFile + ")", "bool false"},
		{"XmlDocument().LoadFile(" + strFile + ")", "bool true"},
	};
	ExpectShows(m_pScript, {std::begin(cases), std::end(cases)});
	// The old file whole, the one left by the last save that was true, and no temporary file.
	EXPECT_EQ(Read(Path("deep.xml")).find("<l>"), 0u);
	EXPECT_NE(Read(Path("deep.xml")).find("<s />"), std::string::npos);
	EXPECT_EQ(Files(), (std::vector<std::string>{"deep.xml", "script0.nut"}));
}

// A document larger than ScriptFileLimitKiB is refused before it is read, with one line; the
// loaded content stays, and the refused file does not become the document's name, so a save
// under the name cannot overwrite it. One at the limit loads.
TEST_F(XmlTest, ADocumentOverTheSizeLimitIsRefusedUnreadAndKeepsTheContent)
{
	LimitScriptFiles(1);
	const std::string strOver = "<b>" + std::string(1018, 'y') + "</b>";
	Write("at.xml", "<a>" + std::string(1017, 'x') + "</a>"); // 1024 bytes
	Write("over.xml", strOver);                               // 1025
	Write("huge.xml", "");
	ASSERT_EQ(truncate(Path("huge.xml").c_str(), 8LL << 30), 0); // sparse: read whole, it would not fit
	auto refused = [this](const std::string& strName, const char* szSize) {
		return "Error: XmlDocument::LoadFile refused " + Path(strName) + ": " + szSize +
		       " bytes, over ScriptFileLimitKiB (1 KiB)";
	};
	struct Case {
		std::string strExpr, strResult;
		std::vector<std::string> printed;
	};
	const Case cases[] = {
		{"(function() { held = XmlDocument(); return held.LoadFile(" + Quoted("at.xml") + "); })()", "bool true", {}},
		{"held.FirstChild().Text.len()", "integer 1017", {}},
		{"held.LoadFile(" + Quoted("over.xml") + ")", "bool false", {refused("over.xml", "1025")}},
		{"held.LoadFile(" + Quoted("huge.xml") + ")", "bool false", {refused("huge.xml", "8589934592")}},
		{"held.Name", "string " + Path("at.xml"), {}},
		{"held.FirstChild().Name", "string a", {}},
		{"XmlDocument(" + Quoted("over.xml") + ").LoadFile()", "bool false", {refused("over.xml", "1025")}},
		// The save would go to the name, and print a line break more than the file at the limit had.
		{"held.SaveFile()", "bool false",
		 {"Error: XmlDocument::SaveFile refused " + Path("at.xml") + ": 1025 bytes, over ScriptFileLimitKiB (1 KiB)"}},
		// Named by its constructor, the refused file stops being the name.
		{"(function() { held = XmlDocument(" + Quoted("over.xml") + "); return held.LoadFile(); })()", "bool false",
		 {refused("over.xml", "1025")}},
		{"held.Name.len()", "integer 0", {}},
		{"held.SaveFile()", "bool false", {}},
	};
	for (const Case& c : cases) {
		std::vector<std::string> printed;
		EXPECT_EQ(ShowPrinting(m_pScript, c.strExpr, &printed), c.strResult) << c.strExpr;
		EXPECT_EQ(printed, c.printed) << c.strExpr;
	}
	EXPECT_EQ(Read(Path("over.xml")), strOver);
	EXPECT_EQ(Read(Path("at.xml")), "<a>" + std::string(1017, 'x') + "</a>");
}

// A document whose file would be larger than ScriptFileLimitKiB, which no load would take, is
// not saved: false, one line, the old file whole. One at the limit saves and loads again.
TEST_F(XmlTest, ADocumentOverTheSizeLimitIsNotSaved)
{
	LimitScriptFiles(1);
	Write("doc.xml", "<old />\n");
	ASSERT_EQ(Run("held = XmlDocument(" + Quoted("doc.xml") + "); local a = XmlElement(\"a\"); held.LinkChild(a)"), "");
	const std::string strAt = "<a>" + std::string(1016, 'x') + "</a>\n"; // 1024 bytes as TinyXML prints it
	struct Case {
		std::string strExpr, strResult;
		std::vector<std::string> printed;
	};
	const std::string strText = "(function() { local a = held.FirstChild(); a.Clear(); a.Text = \"%\"; return true; })()";
	auto text = [&](size_t uLength, char c) {
		std::string strExpr = strText;
		return strExpr.replace(strExpr.find('%'), 1, std::string(uLength, c));
	};
	const Case cases[] = {
		{text(1016, 'x'), "bool true", {}},
		{"held.SaveFile()", "bool true", {}},
		{"XmlDocument().LoadFile(" + Quoted("doc.xml") + ")", "bool true", {}},
		{text(1017, 'y'), "bool true", {}},
		{"held.SaveFile()", "bool false",
		 {"Error: XmlDocument::SaveFile refused " + Path("doc.xml") + ": 1025 bytes, over ScriptFileLimitKiB (1 KiB)"}},
		{"held.SaveFile(" + Quoted("other.xml") + ")", "bool false",
		 {"Error: XmlDocument::SaveFile refused " + Path("other.xml") + ": 1025 bytes, over ScriptFileLimitKiB (1 KiB)"}},
		{"held.FirstChild().Text.len()", "integer 1017", {}},
	};
	for (const Case& c : cases) {
		std::vector<std::string> printed;
		EXPECT_EQ(ShowPrinting(m_pScript, c.strExpr, &printed), c.strResult) << c.strExpr;
		EXPECT_EQ(printed, c.printed) << c.strExpr;
	}
	EXPECT_EQ(Read(Path("doc.xml")), strAt);
	EXPECT_EQ(Files(), (std::vector<std::string>{"doc.xml", "limit.conf", "script0.nut"}));
}

// TinyXML reads a text only up to its first NUL byte: a file holding one anywhere is refused,
// with one line, and the loaded content stays. Elements side by side at the top level load.
TEST_F(XmlTest, AFileHoldingANulByteIsRefusedAndKeepsTheContent)
{
	using namespace std::string_literals;
	Write("good.xml", "<good />\n");
	Write("side.xml", "<a />\n<b>x</b>\n<!-- c -->\n<c />\n");
	const struct {
		const char* szName;
		std::string strText;
		int iRow, iCol;
	} cases[] = {
		{"after-root.xml", "<r/>\0\x01\x02" "binary"s, 1, 5},
		{"before-root.xml", "\0<r/>"s, 1, 1},
		{"in-text.xml", "<r>\n  x\0</r>"s, 2, 4},
		{"in-comment.xml", "<r><!-- \0 --></r>"s, 1, 9},
		{"in-attribute.xml", "<r a=\"\0\"/>"s, 1, 7},
		{"in-cdata.xml", "<r>\n<![CDATA[\0]]></r>"s, 2, 10},
		{"after-side-by-side.xml", "<a/>\n<b/>\n\0"s, 3, 1},
	};
	ASSERT_EQ(Show(m_pScript, "(function() { held = XmlDocument(); return held.LoadFile(" + Quoted("good.xml") + "); })()"),
	          "bool true");
	for (const auto& c : cases) {
		SCOPED_TRACE(c.szName);
		Write(c.szName, c.strText);
		std::vector<std::string> printed;
		EXPECT_EQ(ShowPrinting(m_pScript, "held.LoadFile(" + Quoted(c.szName) + ")", &printed), "bool false");
		EXPECT_EQ(printed, std::vector<std::string>{"Error: XmlDocument::LoadFile refused " + Path(c.szName) +
		                                            ": a NUL byte at row " + std::to_string(c.iRow) + ", column " +
		                                            std::to_string(c.iCol) + ", not XML text"});
		EXPECT_EQ(Show(m_pScript, "held.FirstChild().Name"), "string good");
	}
	ShowCase side[] = {
		{"held.LoadFile(" + Quoted("side.xml") + ")", "bool true"},
		{"held.FirstChild().NextSibling().Text + held.FirstChild().NextSibling().NextSibling().Name", "string xc"},
	};
	ExpectShows(m_pScript, {std::begin(side), std::end(side)});
}

// The refused file is the document's name under any spelling of it: ./, .., an absolute name,
// a link.
TEST_F(XmlTest, AFileRefusedForItsSizeIsNotOverwrittenUnderAnotherSpelling)
{
	LimitScriptFiles(1);
	EnterFolder();
	ASSERT_EQ(mkdir(Path("sub").c_str(), 0755), 0);
	ASSERT_EQ(symlink("data.xml", Path("link.xml").c_str()), 0);
	const std::string strOver = "<b>" + std::string(1018, 'y') + "</b>";
	const std::string strAbsolute = Path("data.xml");
	struct Case {
		std::string strNamed, strRefused;
	} cases[] = {
		{"./data.xml", "data.xml"},  {"sub/../data.xml", "data.xml"}, {"data.xml", "sub/../data.xml"},
		{strAbsolute, "./data.xml"}, {"data.xml", strAbsolute},       {"link.xml", "data.xml"},
		{"data.xml", "link.xml"},
	};
	for (const Case& c : cases) {
		SCOPED_TRACE(c.strNamed + " then " + c.strRefused);
		Write("data.xml", "<a />\n");
		EXPECT_EQ(Show(m_pScript, "(function() { held = XmlDocument(\"" + c.strNamed + "\"); return held.LoadFile(); })()"),
		          "bool true");
		Write("data.xml", strOver);
		std::vector<std::string> printed;
		EXPECT_EQ(ShowPrinting(m_pScript, "held.LoadFile(\"" + c.strRefused + "\")", &printed), "bool false");
		EXPECT_EQ(printed, std::vector<std::string>{"Error: XmlDocument::LoadFile refused " + c.strRefused +
		                                            ": 1025 bytes, over ScriptFileLimitKiB (1 KiB)"});
		EXPECT_EQ(Show(m_pScript, "held.Name.len()"), "integer 0");
		EXPECT_EQ(Show(m_pScript, "held.SaveFile()"), "bool false");
		EXPECT_EQ(Read(Path("data.xml")), strOver);
	}
}

} // namespace
