// The XML document object into which replies are loaded and uploads are built: a DOM of
// nodes with names, texts, attributes and XPath selection, in the program's terms.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pugi {
struct xml_node_struct;
class xml_document;
}  // namespace pugi

class CXmlNode {
 public:
  CXmlNode() = default;
  explicit CXmlNode(pugi::xml_node_struct* node) : node_(node) {}

  bool IsNull() const { return node_ == nullptr; }
  explicit operator bool() const { return node_ != nullptr; }
  bool IsElement() const;
  std::string Name() const;
  // The same name without a copy, good while the document holds the node: for readers
  // that look at every child of many elements.
  std::string_view NameView() const;
  // The typed value as text: the text of every text node below the node, in order, without
  // white space (blanks, tabs, line breaks) at either end.
  std::string Text() const;
  // The same text without a copy where the node holds one text (the usual case): a view
  // of the document's own text, or of `joined` when several texts are put together. Good
  // while the document holds the node and `joined` is left alone.
  std::string_view TextView(std::string& joined) const;
  std::string Attribute(const std::string& name) const;
  bool HasAttribute(const std::string& name) const;

  CXmlNode FirstChild() const;
  CXmlNode NextSibling() const;
  std::vector<CXmlNode> Children() const;
  // Calls `visit(name, child)` for each element child in order, the name as NameView()
  // gives it: for readers that look at every child of many elements.
  template <typename Visit>
  void ForEachChildElement(Visit&& visit) const {
    ForEachChildElement(
        [](void* context, std::string_view name, const CXmlNode& child) {
          (*static_cast<std::remove_reference_t<Visit>*>(context))(name, child);
        },
        &visit);
  }
  // The first element child of that name (exact), or a null node.
  CXmlNode Child(const std::string& name) const;
  // Text of the first element child of that name, "" when there is none.
  std::string ChildText(const std::string& name) const;

  // A new last element child; null when the node cannot take children.
  CXmlNode AppendElement(const std::string& name);
  // Replaces the node's children by one text.
  bool SetText(const std::string& text);
  bool Remove();

  std::vector<CXmlNode> SelectNodes(const std::string& xpath) const;
  CXmlNode SelectSingleNode(const std::string& xpath) const;
  std::string Xml() const;

  pugi::xml_node_struct* Handle() const { return node_; }

 private:
  void ForEachChildElement(void (*visit)(void*, std::string_view, const CXmlNode&),
                           void* context) const;

  pugi::xml_node_struct* node_ = nullptr;
};

class CXmlDocument {
 public:
  CXmlDocument();
  ~CXmlDocument();
  CXmlDocument(CXmlDocument&&) noexcept;
  CXmlDocument& operator=(CXmlDocument&&) noexcept;
  CXmlDocument(const CXmlDocument&) = delete;
  CXmlDocument& operator=(const CXmlDocument&) = delete;

  // Loads UTF-8 text (replies are made UTF-8 when they are read); false leaves the document
  // empty and the reason in ParseError().
  bool LoadXML(const std::string& text);
  // The same for a text the document may keep: it is read where it stands, not copied
  // (a results reply holds the whole day's calls).
  bool LoadXML(std::string&& text);
  const std::string& ParseError() const { return error_; }
  std::string Xml() const;
  bool IsEmpty() const;

  CXmlNode DocumentElement() const;
  CXmlNode Root() const;
  // Every element of that name, in document order.
  std::vector<CXmlNode> GetElementsByTagName(const std::string& name) const;
  std::vector<CXmlNode> SelectNodes(const std::string& xpath) const {
    return Root().SelectNodes(xpath);
  }
  CXmlNode SelectSingleNode(const std::string& xpath) const {
    return Root().SelectSingleNode(xpath);
  }

 private:
  // What the parse found beyond the parser's own errors; false leaves the document empty.
  bool Loaded(bool parsed, const std::string& parseError, const std::string& entityProblem);

  // The text a document read in place points into: declared first, so it goes last.
  std::unique_ptr<std::string> kept_;
  std::unique_ptr<pugi::xml_document> doc_;
  std::string error_;
};
