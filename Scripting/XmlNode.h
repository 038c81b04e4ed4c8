// CXmlNode: the reference-counted XML tree scripts hold. A parent holds one reference on
// each child and every script instance holds one on its node, so a node lives while either
// does; TinyXML parses and prints, converted from and to at load and save.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "RefCounter.h"

// TinyXML's node types, in its numbering.
enum class XmlType : int32_t { Document = 0, Element, Comment, Unknown, Text, Declaration };

class CXmlNode : public IRefCounter {
public:
	// Each has a count of 1: the reference its maker holds. Null when memory runs out.
	static CXmlNode* NewDocument(const char* szName);
	static CXmlNode* NewElement(const char* szName);
	static CXmlNode* NewText(const char* szText);

	// Drops its reference on every child, each detached first.
	~CXmlNode() override;

	XmlType Type() const { return m_Type; }
	// The element's name, the document's (file) name, the text of a text node.
	const std::string& Value() const { return m_strValue; }
	void SetValue(const char* szValue) { m_strValue = szValue; }

	CXmlNode* Parent() const { return m_pParent; }
	bool NoChildren() const { return !m_pFirstChild; }
	// The first child element (of that name, when one is given), or null.
	CXmlNode* FirstChildElement(const char* szName = nullptr) const;
	// The next sibling element (of that name, when one is given), or null.
	CXmlNode* NextSiblingElement(const char* szName = nullptr) const;
	// True when this node is pNode or one of its ancestors.
	bool IsSelfOrAncestorOf(const CXmlNode* pNode) const;

	// Appends a parentless node as the last child; the parent takes over the reference
	// the caller hands in.
	void LinkEndChild(CXmlNode* pChild);
	// Detaches a child and drops the parent's reference; false for a node that is not a
	// child of this one.
	bool RemoveChild(CXmlNode* pChild);
	// Removes every child.
	void Clear();

	// Elements: attributes in the order they were first set.
	const char* Attribute(const char* szName) const;
	void SetAttribute(const char* szName, const std::string& strValue);
	void RemoveAttribute(const char* szName);
	// The first child's text when that child is a text node, else null.
	const char* GetText() const;

	// Documents. Loads only a regular file that parses, and replaces the children only then;
	// with bName the document is named after the file, loaded or not. A file larger than
	// ScriptFileLimitKiB is refused unread, with an error line, and names nothing, so that
	// no later save under the name overwrites it; a file holding a NUL byte is refused with
	// an error line too.
	bool LoadFile(const char* szPath, bool bName = false);
	// Saves through an atomic replace, with the text as TinyXML prints it; false, writing
	// nothing, for what would not load: a document nested deeper than kMaxXmlDepth levels, or
	// (with an error line) a text larger than ScriptFileLimitKiB.
	bool SaveFile(const char* szPath) const;
	// True when an element lies more than uiLevels levels below this node.
	bool NestsDeeperThan(unsigned uiLevels) const;

private:
	friend struct CXmlConvert;

	CXmlNode(XmlType type, const char* szValue) : m_Type(type), m_strValue(szValue ? szValue : "") {}
	static CXmlNode* New(XmlType type, const char* szValue);
	// Unlinks a child and clears its links; its reference is the caller's from then on.
	void Detach(CXmlNode* pChild);

	XmlType m_Type;
	std::string m_strValue;
	CXmlNode* m_pParent = nullptr;
	CXmlNode* m_pFirstChild = nullptr;
	CXmlNode* m_pLastChild = nullptr;
	CXmlNode* m_pPrev = nullptr;
	CXmlNode* m_pNext = nullptr;
	std::vector<std::pair<std::string, std::string>> m_vecAttributes;
	// Text nodes: written as CDATA. (A declaration keeps its version, encoding and
	// standalone fields as attributes, so that no other node pays for them.)
	bool m_bCData = false;
};
