/*
 * Wraps pugixml behind two classes: CXmlDocument owns the tree, and CXmlNode is a bare pointer
 * into it that owns nothing. Loading runs the parser and a separate scan for entity references
 * over the same text, then merges both results into one answer, emptying the document on failure.
 * Lookups that find nothing give a null node or an empty string, so calls can be chained without
 * checks in between. A node handle is good only until its node is removed or the document is
 * loaded again or destroyed.
 */
#include "platform/XmlDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

namespace {

// A null pointer gives pugixml's empty node, whose accessors return empty values; the CXmlNode
// methods that call it without a null check rely on this.
pugi::xml_node N(pugi::xml_node_struct* node) { return pugi::xml_node(node); }

// Depth first, so texts come out in document order: <a>x<b>y</b>z</a> gives "xyz". Other node
// kinds add nothing.
void CollectText(pugi::xml_node node, std::string& out) {
  for (pugi::xml_node child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
      out += child.value();
    else if (child.type() == pugi::node_element)
      CollectText(child, out);
  }
}

// compare() cuts the range at the end of the text, so a prefix longer than what is left is simply
// unequal; `at` itself must not lie past the end.
bool StartsAt(const std::string& text, size_t at, const char* prefix) {
  return text.compare(at, std::char_traits<char>::length(prefix), prefix) == 0;
}

// Why the text cannot be read as the document it says it is, when the parser would take
// it all the same: a reference to an entity that nothing declares (the parser leaves
// "&e;" in the text, where it would be read as a name) or a document type that declares
// entities of its own (which this reader never expands). Only the five entities of XML
// and character references stand in a document here. "" when neither is found.
std::string EntityProblem(const std::string& text) {
  const size_t n = text.size();
  // Only a "<" or a "&" begins what is looked at: the text between is passed over at once.
  auto find = [&](char c, size_t from) {
    const void* at = from < n ? std::memchr(text.data() + from, c, n - from) : nullptr;
    return at ? static_cast<size_t>(static_cast<const char*>(at) - text.data()) : n;
  };
  // The next "<" and the next "&" are both remembered, and each is searched for again only once
  // the scan has passed it. Searching for both at every step would run to the end of the text for
  // each tag when it holds no "&". The value n means there is no more.
  size_t lt = find('<', 0), amp = find('&', 0);
  auto next = [&](size_t from) {
    if (lt < from) lt = find('<', from);
    if (amp < from) amp = find('&', from);
    return std::min(lt, amp);
  };
  for (size_t i = std::min(lt, amp); i < n; i = next(i + 1)) {
    if (text[i] == '<') {
      // Only "<!" and "<?" open what is looked at here; every other tag is passed at once.
      if (i + 1 >= n || (text[i + 1] != '!' && text[i + 1] != '?')) continue;
      const char* end = nullptr;
      if (StartsAt(text, i, "<!--"))
        end = "-->";
      else if (StartsAt(text, i, "<![CDATA["))
        end = "]]>";
      else if (StartsAt(text, i, "<?"))
        end = "?>";
      if (end) {
        const size_t at = text.find(end, i);
        if (at == std::string::npos) return std::string();  // the parser says what is cut
        // Moves to the first character of the closing mark, so a "<" or "&" inside a comment,
        // CDATA section or instruction is not looked at.
        i = at;
        continue;
      }
      if (StartsAt(text, i, "<!DOCTYPE")) {
        // The declaration ends at the first ">" outside its internal subset.
        int depth = 0;
        // In <!DOCTYPE a [<!ELEMENT a ANY>]> the ">" after ANY stands at depth 1 and is passed;
        // the last one, at depth 0, ends the declaration.
        size_t at = i;
        for (; at < n; ++at) {
          if (text[at] == '[') ++depth;
          if (text[at] == ']') --depth;
          if (text[at] == '>' && depth <= 0) break;
        }
        if (text.substr(i, at - i).find("<!ENTITY") != std::string::npos)
          return "the document type declares entities of its own, which are not read (offset " +
                 std::to_string(i) + ")";
        i = at;
      }
      continue;
    }
    if (text[i] != '&') continue;
    size_t end = i + 1;
    // A character reference needs at least one digit and the semicolon: &#233; and &#xE9; pass,
    // while &#; and &#x; fall through to the last message. Only a small "x" marks hexadecimal.
    if (end < n && text[end] == '#') {
      ++end;
      const bool hex = end < n && text[end] == 'x';
      if (hex) ++end;
      const size_t digits = end;
      while (end < n && (hex ? std::isxdigit(static_cast<unsigned char>(text[end]))
                             : std::isdigit(static_cast<unsigned char>(text[end]))))
        ++end;
      if (end > digits && end < n && text[end] == ';') continue;
    } else {
      // Reads at most 32 characters of name, so a stray "&" before a long run of letters costs
      // little; a longer name is reported as no reference.
      while (end < n && end - i <= 32 &&
             (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_' ||
              text[end] == '-' || text[end] == '.' || text[end] == ':'))
        ++end;
      if (end < n && text[end] == ';') {
        const std::string name = text.substr(i + 1, end - i - 1);
        if (name == "amp" || name == "lt" || name == "gt" || name == "quot" || name == "apos")
          continue;
        if (!name.empty())
          return "the reference &" + name + "; names no declared entity (offset " +
                 std::to_string(i) + ")";
      }
    }
    // Reached by a bare "&", an empty name or a missing semicolon: "a & b" is reported at offset
    // 2.
    return "a \"&\" that begins no reference (offset " + std::to_string(i) + ")";
  }
  return std::string();
}

}  // namespace

bool CXmlNode::IsElement() const { return N(node_).type() == pugi::node_element; }
std::string CXmlNode::Name() const { return N(node_).name(); }

std::string_view CXmlNode::NameView() const { return N(node_).name(); }

// The copy is needed because the view may point into `joined`, which ends with this call.
std::string CXmlNode::Text() const {
  std::string joined;
  return std::string(TextView(joined));
}

// `joined` is written only when the node has several children or its one child is no text;
// otherwise it keeps what it held. Blanks are cut at the two ends only, so those between joined
// texts stay.
std::string_view CXmlNode::TextView(std::string& joined) const {
  pugi::xml_node n = N(node_);
  std::string_view out;
  const pugi::xml_node_type type = n.type();
  if (type == pugi::node_pcdata || type == pugi::node_cdata) {
    out = n.value();
  } else {
    // Most elements hold one text or none: that text is read where it stands.
    const pugi::xml_node first = n.first_child();
    if (!first) return std::string_view();
    if (!first.next_sibling() &&
        (first.type() == pugi::node_pcdata || first.type() == pugi::node_cdata)) {
      out = first.value();
    } else {
      joined.clear();
      CollectText(n, joined);
      out = joined;
    }
  }
  // The DOM the service's peers read with gives an element's text without the white space
  // a pretty-printing writer puts around it.
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  // For text that is all blanks `begin` reaches `end`, and the result is an empty view.
  size_t begin = 0, end = out.size();
  while (begin < end && blank(out[begin])) ++begin;
  while (end > begin && blank(out[end - 1])) --end;
  return out.substr(begin, end - begin);
}

// A missing attribute and an empty one both give ""; HasAttribute tells them apart.
std::string CXmlNode::Attribute(const std::string& name) const {
  return N(node_).attribute(name.c_str()).value();
}
bool CXmlNode::HasAttribute(const std::string& name) const {
  return !N(node_).attribute(name.c_str()).empty();
}
CXmlNode CXmlNode::FirstChild() const { return CXmlNode(N(node_).first_child().internal_object()); }
CXmlNode CXmlNode::NextSibling() const {
  return CXmlNode(N(node_).next_sibling().internal_object());
}

std::vector<CXmlNode> CXmlNode::Children() const {
  std::vector<CXmlNode> out;
  for (pugi::xml_node child : N(node_).children()) out.emplace_back(child.internal_object());
  return out;
}

// The next sibling is read after the visit, so the visitor must not remove the child it is given.
void CXmlNode::ForEachChildElement(void (*visit)(void*, std::string_view, const CXmlNode&),
                                   void* context) const {
  for (pugi::xml_node child = N(node_).first_child(); child; child = child.next_sibling())
    if (child.type() == pugi::node_element)
      visit(context, child.name(), CXmlNode(child.internal_object()));
}

CXmlNode CXmlNode::Child(const std::string& name) const {
  return CXmlNode(N(node_).child(name.c_str()).internal_object());
}
std::string CXmlNode::ChildText(const std::string& name) const {
  CXmlNode child = Child(name);
  return child ? child.Text() : std::string();
}

CXmlNode CXmlNode::AppendElement(const std::string& name) {
  if (!node_) return CXmlNode();
  return CXmlNode(N(node_).append_child(name.c_str()).internal_object());
}

// Handles to the former children, and to anything below them, are invalid afterwards. A node that
// cannot hold children gives false, because the append yields a null node.
bool CXmlNode::SetText(const std::string& text) {
  pugi::xml_node n = N(node_);
  if (!n) return false;
  while (n.first_child()) n.remove_child(n.first_child());
  return n.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Clears this handle only; copies of it and handles to nodes below it are left pointing at freed
// nodes. The document node has no parent, so it gives false.
bool CXmlNode::Remove() {
  pugi::xml_node n = N(node_);
  if (!n || !n.parent()) return false;
  const bool ok = n.parent().remove_child(n);
  node_ = nullptr;
  return ok;
}

// A malformed expression gives an empty list, just as one that matches nothing does. Attribute
// matches carry no node and are dropped, so "@id" selects nothing here.
std::vector<CXmlNode> CXmlNode::SelectNodes(const std::string& xpath) const {
  std::vector<CXmlNode> out;
  if (!node_) return out;
  try {
    for (const pugi::xpath_node& x : N(node_).select_nodes(xpath.c_str()))
      if (x.node()) out.emplace_back(x.node().internal_object());
  } catch (const pugi::xpath_exception&) {
    out.clear();
  }
  return out;
}

CXmlNode CXmlNode::SelectSingleNode(const std::string& xpath) const {
  std::vector<CXmlNode> all = SelectNodes(xpath);
  return all.empty() ? CXmlNode() : all.front();
}

std::string CXmlNode::Xml() const {
  std::ostringstream out;
  N(node_).print(out, "", pugi::format_raw);
  return out.str();
}

// The constructor, destructor and moves are defined here because the header only declares
// pugi::xml_document, and unique_ptr needs the full type to delete it. Moving hands over the
// pointer, so node handles stay good; the document moved from has no tree and may only be assigned
// to or destroyed.
CXmlDocument::CXmlDocument() : doc_(std::make_unique<pugi::xml_document>()) {}
CXmlDocument::~CXmlDocument() = default;
CXmlDocument::CXmlDocument(CXmlDocument&&) noexcept = default;
CXmlDocument& CXmlDocument::operator=(CXmlDocument&&) noexcept = default;

// The parser works on its own copy here, so the caller's text is unchanged and can be scanned for
// entities after the parse.
bool CXmlDocument::LoadXML(const std::string& text) {
  doc_->reset();
  kept_.reset();
  error_.clear();
  const pugi::xml_parse_result r =
      doc_->load_buffer(text.data(), text.size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r)
    return Loaded(false, std::string(r.description()) + " at offset " + std::to_string(r.offset),
                  "");
  return Loaded(true, "", EntityProblem(text));
}

bool CXmlDocument::LoadXML(std::string&& text) {
  // The old tree goes first, since its nodes may point into the old `kept_`, which is freed when
  // the new text replaces it.
  doc_->reset();
  error_.clear();
  // Looked for before the parse, which changes the text it reads in place.
  const std::string entityProblem = EntityProblem(text);
  // The string lives on the heap so that its characters stay put when the document is moved; a
  // short string keeps them inside the string object itself.
  kept_ = std::make_unique<std::string>(std::move(text));
  const pugi::xml_parse_result r = doc_->load_buffer_inplace(
      kept_->data(), kept_->size(), pugi::parse_default, pugi::encoding_utf8);
  if (!r)
    return Loaded(false, std::string(r.description()) + " at offset " + std::to_string(r.offset),
                  "");
  return Loaded(true, "", entityProblem);
}

// The parser's error comes first, then a missing root element, then the entity problem. The last
// can refuse a text that parsed well, so the finished tree is thrown away too.
bool CXmlDocument::Loaded(bool parsed, const std::string& parseError,
                          const std::string& entityProblem) {
  if (!parsed)
    error_ = parseError;
  else if (!doc_->document_element())
    error_ = "no document element";
  else
    error_ = entityProblem;
  if (error_.empty()) return true;
  doc_->reset();
  kept_.reset();
  return false;
}

// Unlike CXmlNode::Xml(), saving a document puts an XML declaration in front when the tree holds
// none.
std::string CXmlDocument::Xml() const {
  std::ostringstream out;
  doc_->save(out, "", pugi::format_raw);
  return out.str();
}

bool CXmlDocument::IsEmpty() const { return !doc_->first_child(); }
CXmlNode CXmlDocument::DocumentElement() const {
  return CXmlNode(doc_->document_element().internal_object());
}
// The node above the document element, so a relative XPath run from it starts with the document
// element's name.
CXmlNode CXmlDocument::Root() const { return CXmlNode(doc_->internal_object()); }

std::vector<CXmlNode> CXmlDocument::GetElementsByTagName(const std::string& name) const {
  std::vector<CXmlNode> out;
  struct Walker : pugi::xml_tree_walker {
    const std::string* name;
    std::vector<CXmlNode>* out;
    bool for_each(pugi::xml_node& node) override {
      // Compares the whole name, prefix included: "item" does not find <x:item>.
      if (node.type() == pugi::node_element && std::strcmp(node.name(), name->c_str()) == 0)
        out->emplace_back(node.internal_object());
      return true;
    }
  } walker;
  walker.name = &name;
  walker.out = &out;
  doc_->traverse(walker);
  return out;
}
