// XmlDocument and XmlElement: their members over CXmlNode. A misuse raises the member's
// own error and changes nothing; a name XML does not allow is such a misuse, never written.
#include "SQXmlFuncs.h"

#include <cstdio>
#include <string>

#include "SQBind.h"
#include "SQTypeBinds.h"
#include "XmlFile.h"
#include "XmlNode.h"

namespace {

// Release hook for both classes: when an instance is freed, it drops the one reference that
// instance took. A null pointer, from an instance that holds nothing, is skipped.
SQInteger Node_release_hook(SQUserPointer p, SQInteger)
{
	if (p)
		static_cast<CXmlNode*>(p)->Drop();
	return 0;
}

// The class follows the node's type, so Parent() of a root element gives back an XmlDocument
// rather than an XmlElement.
const SquirrelClassDecl* DeclFor(const CXmlNode* pNode)
{
	return pNode->Type() == XmlType::Document ? &g_XmlDocumentDecl : &g_XmlElementDecl;
}

// A new instance for the node, holding a reference of its own; null when there is none.
SQInteger ReturnNode(HSQUIRRELVM v, CXmlNode* pNode)
{
	if (!pNode)
		return 0;
	// Grab comes only after the push succeeds, so each reference taken belongs to an instance
	// whose release hook will drop it. A failed push returns nothing and takes nothing.
	if (!SQBind::PushInstance(v, DeclFor(pNode), pNode, Node_release_hook))
		return 0;
	pNode->Grab();
	return 1;
}

// The node an instance of that class at idx holds; null for another class or an instance
// that holds nothing (a clone).
CXmlNode* NodeAt(HSQUIRRELVM v, SQInteger idx, const SquirrelClassDecl* pDecl)
{
	SQUserPointer p = nullptr;
	if (!SQBind::GetInstance(v, idx, pDecl, &p))
		return nullptr;
	return static_cast<CXmlNode*>(p);
}

// Inside a constructor: the instance under construction holds pNode from now on.
SQInteger Construct(HSQUIRRELVM v, const SquirrelClassDecl* pDecl, CXmlNode* pNode)
{
	SQUserPointer pOld = nullptr;
	// When "this" is not an instance of the class, no instance will ever hold the node just made,
	// so it is dropped here.
	if (!SQBind::GetInstance(v, 1, pDecl, &pOld)) {
		pNode->Drop();
		return SQBind::InvalidInstance(v);
	}
	// The old hook is read before being replaced, so the check below frees pOld only when it was a
	// node set by this code.
	SQRELEASEHOOK oldHook = sq_getreleasehook(v, 1);
	sq_setinstanceup(v, 1, pNode);
	sq_setreleasehook(v, 1, Node_release_hook);
	// A constructor called again on a live instance lets go of what it held.
	if (pOld && oldHook == Node_release_hook)
		static_cast<CXmlNode*>(pOld)->Drop();
	return 0;
}

// Runs a member on the node behind "this"; another class gets the class error.
template <class Fn>
SQInteger Member(HSQUIRRELVM v, const SquirrelClassDecl* pDecl, Fn fn)
{
	// Index 1 is "this"; the lambda runs only when it is a live instance of pDecl.
	CXmlNode* pNode = NodeAt(v, 1, pDecl);
	if (!pNode)
		return SQBind::InvalidInstance(v);
	return fn(pNode);
}

SQInteger Fail(HSQUIRRELVM v, const char* szError)
{
	return sq_throwerror(v, szError);
}

// Members taking no argument or one name: FirstChild, NextSibling, LoadFile, SaveFile.
// False, for the member's error, on any other count or a name that is not a string.
bool OptionalName(HSQUIRRELVM v, const char** pszName)
{
	// The count leaves out "this", so LoadFile() gives 0 and LoadFile("a.xml") gives 1.
	SQInteger iArgs = sq_gettop(v) - 1;
	*pszName = nullptr;
	if (iArgs == 0)
		return true;
	if (iArgs != 1 || sq_gettype(v, 2) != OT_STRING)
		return false;
	*pszName = SQBind::GetString(v, 2);
	return true;
}

SQInteger FirstChild(HSQUIRRELVM v, const SquirrelClassDecl* pDecl, const char* szError)
{
	return Member(v, pDecl, [&](CXmlNode* pNode) {
		const char* szName = nullptr;
		if (!OptionalName(v, &szName))
			return Fail(v, szError);
		// A missing child makes ReturnNode push nothing, so the script reads null.
		return ReturnNode(v, pNode->FirstChildElement(szName));
	});
}

SQInteger Clear(HSQUIRRELVM v, const SquirrelClassDecl* pDecl)
{
	return Member(v, pDecl, [](CXmlNode* pNode) -> SQInteger {
		pNode->Clear();
		return 0;
	});
}

// Links the XmlElement at idx 2 under pParent when allowed(element); the parent takes a
// reference of its own.
template <class Allowed>
SQInteger Link(HSQUIRRELVM v, CXmlNode* pParent, const char* szError, Allowed allowed)
{
	// The child must be an XmlElement instance that has no parent yet. A node already in a tree
	// cannot be linked twice.
	CXmlNode* pChild = NodeAt(v, 2, &g_XmlElementDecl);
	if (!pChild)
		return SQBind::InvalidInstance(v);
	// pParent is null for LinkSibling on an element without a parent; that case raises the
	// member's error.
	if (!pParent || pChild->Parent() || !allowed(pChild))
		return Fail(v, szError);
	// The tree's reference is taken before linking, so the script's instance and the parent each
	// hold one and either may let go first.
	pChild->Grab();
	pParent->LinkEndChild(pChild);
	return SQBind::Return(v, true);
}

SQInteger ReturnText(HSQUIRRELVM v, const char* sz)
{
	// A node without text pushes nothing, and the script reads null.
	return sz ? SQBind::Return(v, sz) : 0;
}

// Any other key of either class reads false; the built-in methods' names reach the methods.
SQInteger OtherKey(HSQUIRRELVM v)
{
	// Built-in method names must fail the lookup so that the class's own methods are found.
	return SQBind::IsBuiltinMethod(v, 2) ? SQBind::NoSuchKey(v) : SQBind::Return(v, false);
}

// XmlDocument

SQInteger Document_constructor(HSQUIRRELVM v)
{
	SQInteger iArgs = sq_gettop(v) - 1;
	const char* szName = nullptr;
	// With no argument the name stays null for NewDocument; with one it must be a string.
	if (iArgs == 1) {
		szName = SQBind::GetString(v, 2);
		if (!szName)
			return Fail(v, "XmlDocument() failed");
	}
	CXmlNode* pNode = CXmlNode::NewDocument(szName);
	if (!pNode)
		return Fail(v, "out of memory");
	return Construct(v, &g_XmlDocumentDecl, pNode);
}

SQInteger Document_get(HSQUIRRELVM v)
{
	return Member(v, &g_XmlDocumentDecl, [v](CXmlNode* pNode) {
		const char* szKey = SQBind::GetString(v, 2);
		// A key that is not a string gives null and goes on to OtherKey.
		if (szKey && std::string(szKey) == "Name")
			return SQBind::Return(v, pNode->Value().c_str());
		return OtherKey(v);
	});
}

SQInteger Document_set(HSQUIRRELVM v)
{
	return Member(v, &g_XmlDocumentDecl, [v](CXmlNode* pNode) {
		const char* szKey = SQBind::GetString(v, 2);
		const char* szValue = SQBind::GetString(v, 3);
		// An unknown key or a value that is not a string reads false instead of raising an error.
		if (!szKey || !szValue || std::string(szKey) != "Name")
			return SQBind::Return(v, false);
		pNode->SetValue(szValue);
		return SQBind::Return(v, true);
	});
}

SQInteger Document_Clear(HSQUIRRELVM v)
{
	return Clear(v, &g_XmlDocumentDecl);
}

SQInteger Document_LoadFile(HSQUIRRELVM v)
{
	return Member(v, &g_XmlDocumentDecl, [v](CXmlNode* pNode) {
		const char* szName = nullptr;
		if (!OptionalName(v, &szName))
			return Fail(v, "XmlDocument::LoadFile() failed");
		// With no argument the document's Name is the path, so a document named "a.xml" loads
		// "a.xml". The flag tells LoadFile whether the script gave a path.
		std::string strPath = szName ? szName : pNode->Value();
		return SQBind::Return(v, pNode->LoadFile(strPath.c_str(), szName != nullptr));
	});
}

SQInteger Document_SaveFile(HSQUIRRELVM v)
{
	return Member(v, &g_XmlDocumentDecl, [v](CXmlNode* pNode) {
		const char* szName = nullptr;
		if (!OptionalName(v, &szName))
			return Fail(v, "XmlDocument::SaveFile() failed");
		// Like LoadFile: SaveFile() writes to the path held in Name.
		return SQBind::Return(v, pNode->SaveFile(szName ? szName : pNode->Value().c_str()));
	});
}

SQInteger Document_FirstChild(HSQUIRRELVM v)
{
	return FirstChild(v, &g_XmlDocumentDecl, "XmlDocument::FirstChild() failed");
}

SQInteger Document_LinkChild(HSQUIRRELVM v)
{
	return Member(v, &g_XmlDocumentDecl, [v](CXmlNode* pDocument) {
		// A document has one root element and nothing else linked beside it.
		return Link(v, pDocument, "XmlDocument::LinkChild() failed", [&](CXmlNode*) { return pDocument->NoChildren(); });
	});
}

// XmlElement

SQInteger Element_constructor(HSQUIRRELVM v)
{
	// A top of 2 is "this" plus exactly one name. Any other count fails, as does a name XML does
	// not allow.
	const char* szName = sq_gettop(v) == 2 ? SQBind::GetString(v, 2) : nullptr;
	if (!szName || !IsXmlName(szName))
		return Fail(v, "XmlElement() failed");
	CXmlNode* pNode = CXmlNode::NewElement(szName);
	if (!pNode)
		return Fail(v, "out of memory");
	return Construct(v, &g_XmlElementDecl, pNode);
}

SQInteger Element_get(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) {
		// A key that is not a string becomes "", which matches neither property and falls to
		// OtherKey.
		std::string key = SQBind::GetString(v, 2) ? SQBind::GetString(v, 2) : "";
		if (key == "Text")
			return ReturnText(v, pNode->GetText());
		if (key == "Name")
			return SQBind::Return(v, pNode->Value().c_str());
		return OtherKey(v);
	});
}

SQInteger Element_set(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) {
		std::string key = SQBind::GetString(v, 2) ? SQBind::GetString(v, 2) : "";
		const char* szValue = SQBind::GetString(v, 3);
		// Assignments answer false instead of raising an error, for an unknown key and, below, for
		// a Name XML does not allow.
		if (!szValue || (key != "Text" && key != "Name"))
			return SQBind::Return(v, false);
		if (key == "Name") {
			if (!IsXmlName(szValue))
				return SQBind::Return(v, false);
			pNode->SetValue(szValue);
			return SQBind::Return(v, true);
		}
		// Each "Text" appends a text node; reading gives the first child's.
		CXmlNode* pText = CXmlNode::NewText(szValue);
		// When the text node cannot be made, nothing is linked and the assignment reads false.
		if (!pText)
			return SQBind::Return(v, false);
		pNode->LinkEndChild(pText);
		return SQBind::Return(v, true);
	});
}

SQInteger Element_Clear(HSQUIRRELVM v)
{
	return Clear(v, &g_XmlElementDecl);
}

SQInteger Element_GetAttribute(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl,
	              [v](CXmlNode* pNode) { return ReturnText(v, pNode->Attribute(SQBind::GetString(v, 2))); });
}

SQInteger Element_SetAttribute(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) {
		const char* szName = SQBind::GetString(v, 2);
		// A top of 3 is "this", the name and the value. An attribute name that XML does not allow
		// raises the error, and nothing is set.
		if (sq_gettop(v) != 3 || !szName || !IsXmlName(szName))
			return Fail(v, "XmlElement::SetAttribute() failed");
		std::string value;
		char szNumber[64];
		// The type mask admits only a string or a number as the value, so the default case is a
		// float.
		switch (sq_gettype(v, 3)) {
		case OT_STRING: value = SQBind::GetString(v, 3); break;
		case OT_INTEGER: {
			SQInteger i = 0;
			sq_getinteger(v, 3, &i);
			value = std::to_string(i);
			break;
		}
		default:
			// %f gives six decimals, so 2.5 is stored as "2.500000".
			snprintf(szNumber, sizeof(szNumber), "%f", static_cast<double>(SQBind::GetFloat(v, 3)));
			value = szNumber;
			break;
		}
		pNode->SetAttribute(szName, value);
		return SQBind::Return(v, true);
	});
}

SQInteger Element_RemoveAttribute(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) {
		// The result is true whether or not the attribute existed.
		pNode->RemoveAttribute(SQBind::GetString(v, 2));
		return SQBind::Return(v, true);
	});
}

SQInteger Element_NextSibling(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) {
		const char* szName = nullptr;
		if (!OptionalName(v, &szName))
			return Fail(v, "XmlElement::NextSibling() failed");
		// When no later sibling matches, nothing is pushed and the script reads null.
		return ReturnNode(v, pNode->NextSiblingElement(szName));
	});
}

SQInteger Element_FirstChild(HSQUIRRELVM v)
{
	return FirstChild(v, &g_XmlElementDecl, "XmlElement::FirstChild() failed");
}

SQInteger Element_LinkChild(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) {
		// Never under itself or one of its own descendants.
		return Link(v, pNode, "XmlElement::LinkChild() failed",
		            [&](CXmlNode* pChild) { return !pChild->IsSelfOrAncestorOf(pNode); });
	});
}

SQInteger Element_LinkSibling(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) {
		// The new sibling goes to the end of the parent's children, not directly after pNode. When
		// there is no parent, Link fails.
		CXmlNode* pParent = pNode->Parent();
		return Link(v, pParent, "XmlElement::LinkSibling() failed",
		            [&](CXmlNode* pSibling) { return !pSibling->IsSelfOrAncestorOf(pParent); });
	});
}

SQInteger Element_RemoveChild(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl,
	              [v](CXmlNode* pNode) { return SQBind::Return(v, pNode->RemoveChild(pNode->FirstChildElement(SQBind::GetString(v, 2)))); });
}

SQInteger Element_RemoveSibling(HSQUIRRELVM v)
{
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) {
		CXmlNode* pParent = pNode->Parent();
		// The next sibling with that name is removed from the shared parent. An element without a
		// parent reads false.
		CXmlNode* pSibling = pNode->NextSiblingElement(SQBind::GetString(v, 2));
		return SQBind::Return(v, pParent && pParent->RemoveChild(pSibling));
	});
}

SQInteger Element_Parent(HSQUIRRELVM v)
{
	// A root element's parent comes back as an XmlDocument, because of DeclFor.
	return Member(v, &g_XmlElementDecl, [v](CXmlNode* pNode) { return ReturnNode(v, pNode->Parent()); });
}

// Each entry is a name, a function, a parameter count and a type mask. A count of 0 leaves
// checking to the member, as OptionalName does. In the masks, x is an instance, s a string and n a
// number. The null entry ends the list.
const ScriptClassMemberDecl kXmlDocumentMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"constructor", Document_constructor, -1, "."},
	{"_set", Document_set, 3, "xs|n"},
	{"_get", Document_get, 2, "xs"},
	{"Clear", Document_Clear, 1, "x"},
	{"LoadFile", Document_LoadFile, 0, nullptr},
	{"SaveFile", Document_SaveFile, 0, nullptr},
	{"FirstChild", Document_FirstChild, 0, nullptr},
	{"LinkChild", Document_LinkChild, 2, "xx"},
	{nullptr, nullptr, 0, nullptr},
};

const ScriptClassMemberDecl kXmlElementMembers[] = {
	{"_typeof", TypeOf, 1, nullptr},
	{"constructor", Element_constructor, -1, "."},
	{"_set", Element_set, 3, "xs|n"},
	{"_get", Element_get, 2, "xs"},
	{"Clear", Element_Clear, 1, "x"},
	{"GetAttribute", Element_GetAttribute, 2, "xs"},
	{"SetAttribute", Element_SetAttribute, 3, "xss|n"},
	{"RemoveAttribute", Element_RemoveAttribute, 2, "xs"},
	{"NextSibling", Element_NextSibling, 0, nullptr},
	{"LinkChild", Element_LinkChild, 2, "xx"},
	{"LinkSibling", Element_LinkSibling, 2, "xx"},
	{"FirstChild", Element_FirstChild, 0, nullptr},
	{"RemoveChild", Element_RemoveChild, 2, "xs"},
	{"RemoveSibling", Element_RemoveSibling, 2, "xs"},
	{"Parent", Element_Parent, 1, "x"},
	{nullptr, nullptr, 0, nullptr},
};

} // namespace

// Both classes must be registered under these names. push and NodeAt find instances by these
// declarations, so a renamed class makes every member report an invalid instance.
const SquirrelClassDecl g_XmlDocumentDecl = {"XmlDocument", nullptr, kXmlDocumentMembers};
const SquirrelClassDecl g_XmlElementDecl = {"XmlElement", nullptr, kXmlElementMembers};
