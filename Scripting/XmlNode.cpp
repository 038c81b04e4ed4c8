// The scripts' XML tree. TinyXML's own nodes cannot carry a reference count, so a file is
// parsed into a TinyXML document and moved into our nodes, and a save copies our nodes into
// a TinyXML document whose printed text is what the file gets.
#include "XmlNode.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include <tinyxml.h>

#include "Files.h"
#include "ScriptFiles.h"
#include "XmlFile.h"

namespace {

bool NameMatches(const CXmlNode* pNode, const char* szName)
{
	return pNode->Type() == XmlType::Element && (!szName || pNode->Value() == szName);
}

// Set while a node is being destroyed: the children it frees add theirs here instead of
// freeing them in turn, so a deep tree never recurses deeply.
thread_local std::vector<CXmlNode*>* t_pPending = nullptr;

// A declaration keeps its three fields as attributes of these names.
const char* const kVersion = "version";
const char* const kEncoding = "encoding";
const char* const kStandalone = "standalone";

} // namespace

// Copies between TinyXML's nodes and ours.
struct CXmlConvert {
	// Moves the children of a parsed node into pNode as our nodes, subtree by subtree: each
	// TinyXML child is freed once copied, so the two whole trees never live side by side.
	// False when memory runs out (pNode then holds part of them).
	static bool TakeChildren(TiXmlNode* pSource, CXmlNode* pNode)
	{
		bool bComplete = true;
		while (TiXmlNode* pChild = pSource->FirstChild()) {
			CXmlNode* pCopy = nullptr;
			if (bComplete && !Take(pChild, &pCopy))
				bComplete = false;
			if (pCopy)
				pNode->LinkEndChild(pCopy);
			pSource->RemoveChild(pChild);
		}
		return bComplete;
	}

	// Our copy of a parsed node and its subtree in *ppNode, holding one reference; null for
	// a node type we do not keep. False when memory runs out.
	static bool Take(TiXmlNode* pSource, CXmlNode** ppNode)
	{
		CXmlNode* pNode = nullptr;
		switch (pSource->Type()) {
		case TiXmlNode::TINYXML_ELEMENT: {
			pNode = CXmlNode::New(XmlType::Element, pSource->Value());
			if (!pNode)
				return false;
			*ppNode = pNode;
			const TiXmlElement* pElement = pSource->ToElement();
			size_t uAttributes = 0;
			for (const TiXmlAttribute* pAttr = pElement->FirstAttribute(); pAttr; pAttr = pAttr->Next())
				++uAttributes;
			pNode->m_vecAttributes.reserve(uAttributes);
			for (const TiXmlAttribute* pAttr = pElement->FirstAttribute(); pAttr; pAttr = pAttr->Next())
				pNode->m_vecAttributes.emplace_back(pAttr->Name(), pAttr->Value());
			return TakeChildren(pSource, pNode);
		}
		case TiXmlNode::TINYXML_TEXT:
			pNode = CXmlNode::New(XmlType::Text, pSource->Value());
			if (pNode)
				pNode->m_bCData = pSource->ToText()->CDATA();
			break;
		case TiXmlNode::TINYXML_COMMENT: pNode = CXmlNode::New(XmlType::Comment, pSource->Value()); break;
		case TiXmlNode::TINYXML_UNKNOWN: pNode = CXmlNode::New(XmlType::Unknown, pSource->Value()); break;
		case TiXmlNode::TINYXML_DECLARATION: {
			const TiXmlDeclaration* pDecl = pSource->ToDeclaration();
			pNode = CXmlNode::New(XmlType::Declaration, "");
			if (pNode)
				pNode->m_vecAttributes = {{kVersion, pDecl->Version()},
				                          {kEncoding, pDecl->Encoding()},
				                          {kStandalone, pDecl->Standalone()}};
			break;
		}
		default:
			return true;
		}
		*ppNode = pNode;
		return pNode != nullptr;
	}

	// Appends a TinyXML copy of pNode and its subtree to pParent.
	static void To(const CXmlNode* pNode, TiXmlNode* pParent)
	{
		TiXmlNode* pCopy = nullptr;
		switch (pNode->Type()) {
		case XmlType::Element: {
			TiXmlElement* pElement = new TiXmlElement(pNode->Value().c_str());
			for (const auto& [strName, strValue] : pNode->m_vecAttributes)
				pElement->SetAttribute(strName.c_str(), strValue.c_str());
			for (const CXmlNode* pChild = pNode->m_pFirstChild; pChild; pChild = pChild->m_pNext)
				To(pChild, pElement);
			pCopy = pElement;
			break;
		}
		case XmlType::Text: {
			TiXmlText* pText = new TiXmlText(pNode->Value().c_str());
			pText->SetCDATA(pNode->m_bCData);
			pCopy = pText;
			break;
		}
		case XmlType::Comment:
			pCopy = new TiXmlComment(pNode->Value().c_str());
			break;
		case XmlType::Unknown:
			pCopy = new TiXmlUnknown();
			pCopy->SetValue(pNode->Value().c_str());
			break;
		case XmlType::Declaration:
			pCopy = new TiXmlDeclaration(pNode->Attribute(kVersion), pNode->Attribute(kEncoding),
			                             pNode->Attribute(kStandalone));
			break;
		case XmlType::Document:
			return;
		}
		pParent->LinkEndChild(pCopy);
	}
};

CXmlNode* CXmlNode::New(XmlType type, const char* szValue)
{
	return new (std::nothrow) CXmlNode(type, szValue);
}

CXmlNode* CXmlNode::NewDocument(const char* szName)
{
	return New(XmlType::Document, szName);
}

CXmlNode* CXmlNode::NewElement(const char* szName)
{
	return New(XmlType::Element, szName);
}

CXmlNode* CXmlNode::NewText(const char* szText)
{
	return New(XmlType::Text, szText);
}

CXmlNode::~CXmlNode()
{
	std::vector<CXmlNode*> vecPending;
	bool bOutermost = !t_pPending;
	if (bOutermost)
		t_pPending = &vecPending;
	while (m_pFirstChild) {
		CXmlNode* pChild = m_pFirstChild;
		Detach(pChild);
		t_pPending->push_back(pChild);
	}
	if (!bOutermost)
		return;
	while (!vecPending.empty()) {
		CXmlNode* pChild = vecPending.back();
		vecPending.pop_back();
		pChild->Drop();
	}
	t_pPending = nullptr;
}

CXmlNode* CXmlNode::FirstChildElement(const char* szName) const
{
	for (CXmlNode* p = m_pFirstChild; p; p = p->m_pNext)
		if (NameMatches(p, szName))
			return p;
	return nullptr;
}

CXmlNode* CXmlNode::NextSiblingElement(const char* szName) const
{
	for (CXmlNode* p = m_pNext; p; p = p->m_pNext)
		if (NameMatches(p, szName))
			return p;
	return nullptr;
}

bool CXmlNode::IsSelfOrAncestorOf(const CXmlNode* pNode) const
{
	for (; pNode; pNode = pNode->m_pParent)
		if (pNode == this)
			return true;
	return false;
}

void CXmlNode::LinkEndChild(CXmlNode* pChild)
{
	pChild->m_pParent = this;
	pChild->m_pPrev = m_pLastChild;
	pChild->m_pNext = nullptr;
	if (m_pLastChild)
		m_pLastChild->m_pNext = pChild;
	else
		m_pFirstChild = pChild;
	m_pLastChild = pChild;
}

void CXmlNode::Detach(CXmlNode* pChild)
{
	if (pChild->m_pPrev)
		pChild->m_pPrev->m_pNext = pChild->m_pNext;
	else
		m_pFirstChild = pChild->m_pNext;
	if (pChild->m_pNext)
		pChild->m_pNext->m_pPrev = pChild->m_pPrev;
	else
		m_pLastChild = pChild->m_pPrev;
	pChild->m_pParent = nullptr;
	pChild->m_pPrev = nullptr;
	pChild->m_pNext = nullptr;
}

bool CXmlNode::RemoveChild(CXmlNode* pChild)
{
	if (!pChild || pChild->m_pParent != this)
		return false;
	Detach(pChild);
	pChild->Drop();
	return true;
}

void CXmlNode::Clear()
{
	while (m_pFirstChild)
		RemoveChild(m_pFirstChild);
}

const char* CXmlNode::Attribute(const char* szName) const
{
	for (const auto& [strName, strValue] : m_vecAttributes)
		if (strName == szName)
			return strValue.c_str();
	return nullptr;
}

void CXmlNode::SetAttribute(const char* szName, const std::string& strValue)
{
	for (auto& [strName, strOld] : m_vecAttributes)
		if (strName == szName) {
			strOld = strValue;
			return;
		}
	m_vecAttributes.emplace_back(szName, strValue);
}

void CXmlNode::RemoveAttribute(const char* szName)
{
	for (auto it = m_vecAttributes.begin(); it != m_vecAttributes.end(); ++it)
		if (it->first == szName) {
			m_vecAttributes.erase(it);
			return;
		}
}

const char* CXmlNode::GetText() const
{
	return m_pFirstChild && m_pFirstChild->m_Type == XmlType::Text ? m_pFirstChild->m_strValue.c_str() : nullptr;
}

bool CXmlNode::LoadFile(const char* szPath, bool bName)
{
	std::string text;
	CFiles::ReadResult result = ReadScriptFile("XmlDocument::LoadFile", szPath, text);
	// A file refused for its size never is, nor stays, the name, under any spelling: a save
	// under the name would overwrite it with the little that is loaded.
	if (result == CFiles::ReadResult::TooLarge) {
		if (CFiles::SameFile(Value().c_str(), szPath))
			SetValue("");
	} else if (bName && szPath) {
		SetValue(szPath);
	}
	if (result != CFiles::ReadResult::Read)
		return false;
	TiXmlDocument parsed;
	XmlError error;
	if (!ParseXml(parsed, std::move(text), error)) {
		if (error.bNul) {
			char szReason[96];
			snprintf(szReason, sizeof(szReason), "a NUL byte at row %d, column %d, not XML text", error.iRow, error.iCol);
			RefuseScriptFile("XmlDocument::LoadFile", szPath, szReason);
		}
		return false;
	}
	// Built aside, so a failure on the way leaves the old content.
	CXmlNode* pFresh = New(XmlType::Document, "");
	if (!pFresh)
		return false;
	if (!CXmlConvert::TakeChildren(&parsed, pFresh)) {
		pFresh->Drop();
		return false;
	}
	Clear();
	while (CXmlNode* pChild = pFresh->m_pFirstChild) {
		pFresh->Detach(pChild);
		LinkEndChild(pChild);
	}
	pFresh->Drop();
	return true;
}

bool CXmlNode::NestsDeeperThan(unsigned uiLevels) const
{
	// Walked without recursion, and never below uiLevels + 1: a linked chain may be far deeper.
	unsigned uiLevel = 1;
	const CXmlNode* pNode = m_pFirstChild;
	while (pNode) {
		if (pNode->m_Type == XmlType::Element && uiLevel > uiLevels)
			return true;
		if (pNode->m_pFirstChild) {
			pNode = pNode->m_pFirstChild;
			++uiLevel;
			continue;
		}
		while (!pNode->m_pNext) {
			pNode = pNode->m_pParent;
			if (pNode == this)
				return false;
			--uiLevel;
		}
		pNode = pNode->m_pNext;
	}
	return false;
}

bool CXmlNode::SaveFile(const char* szPath) const
{
	// Nothing is written that LoadFile would refuse; the indentation also grows with the
	// square of the depth, so a deep chain would write without end.
	if (!szPath || !szPath[0] || NestsDeeperThan(kMaxXmlDepth))
		return false;
	char* pText = nullptr;
	size_t size = 0;
	{
		TiXmlDocument printed;
		for (const CXmlNode* pChild = m_pFirstChild; pChild; pChild = pChild->m_pNext)
			CXmlConvert::To(pChild, &printed);
		FILE* pStream = open_memstream(&pText, &size);
		if (!pStream)
			return false;
		bool bPrinted = printed.SaveFile(pStream);
		if (fclose(pStream) != 0 || !bPrinted) {
			free(pText);
			return false;
		}
	} // the printed copy of the tree is gone before the file is written
	bool bSaved = WriteScriptFile("XmlDocument::SaveFile", szPath, std::string_view(pText ? pText : "", size));
	free(pText);
	return bSaved;
}
