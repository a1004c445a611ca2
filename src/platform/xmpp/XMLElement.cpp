/*
 * Wraps libxml2 nodes in XMLElement handles that share an XMLTree, which keeps the nodes alive as
 * long as any handle exists. Adding the root of another tree moves its nodes and marks that tree
 * as adopted, while any other add deep-copies. Unlinked nodes wait on the owning tree's removed
 * list, so old handles never dangle. Attributes built by appendParsedAttribute carry their value
 * inline and get text nodes before libxml2 copies them. Output comes from a serializer here, not
 * libxml2's, writing only default namespace declarations and dropping characters XML 1.0 forbids.
 */
#include "platform/xmpp/XMLElement.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <QCoreApplication>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/foundation/MainQueue.h"

namespace tovrin::xmpp {

// Owns one libxml2 tree. A tree whose root was added to another tree keeps that tree alive
// instead, so handles into the added part stay valid; removed subtrees live until the tree goes.
struct XMLTree {
    // The document is null for trees built in code.
    XMLTree(xmlNodePtr root, std::shared_ptr<xmlDoc> document) : document(std::move(document)), root(root) {}
    ~XMLTree() {
        // root is null after adoption, because the adopting tree then frees these nodes as part of
        // its own; removed nodes are unlinked, so they are freed one by one.
        if (root != nullptr) xmlFreeNode(root);
        for (xmlNodePtr node : removed) xmlFreeNode(node);
    }
    XMLTree(const XMLTree&) = delete;
    XMLTree& operator=(const XMLTree&) = delete;

    // Follows adoptedBy to the tree that currently frees the nodes: if A was adopted by B and B by
    // C, this gives C.
    static std::shared_ptr<XMLTree> owning(const std::shared_ptr<XMLTree>& tree) {
        std::shared_ptr<XMLTree> current = tree;
        while (current && current->adoptedBy) current = current->adoptedBy;
        return current;
    }

    // Outlives the nodes, which may take their names from its dictionary.
    std::shared_ptr<xmlDoc> document;
    xmlNodePtr root;
    // Set once this tree's root has moved into another tree; holding it keeps that tree alive for
    // handles still pointing here.
    std::shared_ptr<XMLTree> adoptedBy;
    std::vector<xmlNodePtr> removed;
};

namespace {

// call_once makes xmlInitParser run exactly once even when several threads build elements at once.
void initializeLibXML() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
}

// The pointer is only valid while the QByteArray lives; a temporary lasts to the end of the full
// expression that uses it.
const xmlChar* xml(const QByteArray& utf8) {
    return reinterpret_cast<const xmlChar*>(utf8.constData());
}

QString text(const xmlChar* value) {
    return value == nullptr ? QString() : QString::fromUtf8(reinterpret_cast<const char*>(value));
}

bool isElement(xmlNodePtr node) {
    return node != nullptr && node->type == XML_ELEMENT_NODE;
}

// A name the dictionary owns is replaced by a heap copy, so that freeing the node frees the copy
// and not a string the dictionary owns.
void copyIfInterned(const xmlChar*& name, xmlDictPtr dictionary) {
    if (name != nullptr && xmlDictOwns(dictionary, name) == 1) name = xmlStrdup(name);
}

// A parsed subtree's names belong to its document's dictionary, which only its own tree keeps: one
// moving to another tree takes copies of them first.
void leaveDictionary(xmlNodePtr node, xmlDictPtr dictionary) {
    copyIfInterned(node->name, dictionary);
    // Only elements carry attributes worth walking.
    if (node->type != XML_ELEMENT_NODE) return;
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        copyIfInterned(attribute->name, dictionary);
    }
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next)
        leaveDictionary(child, dictionary);
}

// Tells whether the node's namespace is one of its own declarations rather than one held by an
// ancestor or the document.
bool declaresOwnNamespace(xmlNodePtr node) {
    for (xmlNsPtr declared = node->nsDef; declared != nullptr; declared = declared->next) {
        if (declared == node->ns) return true;
    }
    return false;
}

// A read element may use a namespace its parser's document holds for all the elements read there.
// Before a copy (which looks namespaces up among declarations) or a move to a tree that does not
// keep that document, each element of the subtree declares its namespace itself.
void declareNamespaces(xmlNodePtr node) {
    if (!isElement(node)) return;
    if (node->ns != nullptr && !declaresOwnNamespace(node)) {
        // The new declaration copies href and prefix and goes first in nsDef, so it is freed with
        // the node.
        xmlNsPtr own = xmlNewNs(nullptr, node->ns->href, node->ns->prefix);
        own->next = node->nsDef;
        node->nsDef = own;
        node->ns = own;
    }
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) declareNamespaces(child);
}

xmlAttrPtr findAttribute(xmlNodePtr node, const QByteArray& name) {
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        // Only unprefixed attributes match; a namespaced attribute with the same local name is
        // skipped.
        if (xmlStrEqual(attribute->name, xml(name)) && attribute->ns == nullptr) return attribute;
    }
    return nullptr;
}

// A parsed attribute holds its value right after itself, in its own block, instead of in a text
// node: one allocation instead of two. libxml2 frees it as any attribute but reads and copies values
// from text nodes only, so what copies a node gives its attributes text nodes first.
const xmlChar* heldValue(xmlAttrPtr attribute) {
    // appendParsedAttribute puts the value straight after the xmlAttr struct and points _private
    // at it; that pointer is the mark this check relies on.
    const auto* held = reinterpret_cast<const xmlChar*>(attribute + 1);
    return attribute->children == nullptr && attribute->_private == held ? held : nullptr;
}

void giveValuesTextNodes(xmlNodePtr node) {
    if (!isElement(node)) return;
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        const xmlChar* held = heldValue(attribute);
        if (held == nullptr) continue;
        // The text node copies the value. With _private cleared, heldValue no longer reports it,
        // and the old bytes stay part of the attribute's block.
        xmlNodePtr text = xmlNewDocText(attribute->doc, held);
        text->parent = reinterpret_cast<xmlNodePtr>(attribute);
        attribute->children = text;
        attribute->last = text;
        attribute->_private = nullptr;
    }
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) giveValuesTextNodes(child);
}

QByteArray attributeValue(xmlAttrPtr attribute) {
    // Fast paths: a held value, or a single text child, is copied directly. Anything else is
    // joined by libxml2 and then freed.
    if (const xmlChar* held = heldValue(attribute)) return QByteArray(reinterpret_cast<const char*>(held));
    xmlNodePtr child = attribute->children;
    if (child == nullptr) return {};
    if (child->next == nullptr && child->type == XML_TEXT_NODE) {
        return QByteArray(reinterpret_cast<const char*>(child->content));
    }
    xmlChar* value = xmlNodeListGetString(attribute->doc, child, 1);
    QByteArray result(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return result;
}

const xmlChar* namespaceOf(xmlNodePtr node) {
    // The namespace is inherited: a child without one under a "jabber:client" element gives
    // "jabber:client".
    for (xmlNodePtr current = node; isElement(current); current = current->parent) {
        if (current->ns != nullptr) return current->ns->href;
    }
    return nullptr;
}

bool hasNamespace(xmlNodePtr node, const QByteArray& xmlns) {
    const xmlChar* href = namespaceOf(node);
    // An element with no namespace matches only the empty string.
    return href == nullptr ? xmlns.isEmpty() : xmlStrEqual(href, xml(xmlns));
}

// Characters XML 1.0 cannot carry are left out, so no text of ours can break the stream.
bool isXMLCharacter(uint code) {
    // These are the XML 1.0 Char ranges: 0x1 or 0xFFFE is dropped, and a tab or a newline is kept.
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

void appendEscaped(QByteArray& out, const xmlChar* value, bool inAttribute) {
    if (value == nullptr) return;
    // The value is decoded to UTF-16 so that surrogate pairs can be joined into code points; lone
    // surrogates are dropped.
    const QString decoded = QString::fromUtf8(reinterpret_cast<const char*>(value));
    for (auto it = decoded.cbegin(); it != decoded.cend(); ++it) {
        uint code = it->unicode();
        if (it->isHighSurrogate() && it + 1 != decoded.cend() && (it + 1)->isLowSurrogate()) {
            code = QChar::surrogateToUcs4(*it, *(it + 1));
            ++it;
        } else if (it->isSurrogate()) {
            continue;
        }
        if (!isXMLCharacter(code)) continue;
        switch (code) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                // Attribute values are written in double quotes, so a quote is escaped only there.
                // Newlines and tabs are escaped in attributes because parsers normalise them to
                // spaces.
                out += inAttribute ? "&quot;" : "\"";
                break;
            case '\n':
                out += inAttribute ? "&#10;" : "\n";
                break;
            case '\r':
                // A carriage return is always escaped, since parsers would otherwise fold line
                // endings.
                out += "&#13;";
                break;
            case '\t':
                out += inAttribute ? "&#9;" : "\t";
                break;
            default: {
                // Every other code point is re-encoded to UTF-8 one at a time.
                const char32_t character = code;
                out += QString::fromUcs4(&character, 1).toUtf8();
            }
        }
    }
}

// Plain ASCII is by far the common case; it needs no decoding.
void appendText(QByteArray& out, const xmlChar* value, bool inAttribute) {
    if (value == nullptr) return;
    for (const xmlChar* p = value; *p != 0; ++p) {
        // Any non-ASCII, control or markup byte sends the whole value to the slow path: "hi" is
        // appended as it stands, while "a&b" is escaped.
        if (*p >= 0x80 || *p < 0x20 || *p == '&' || *p == '<' || *p == '>' || *p == '"') {
            appendEscaped(out, value, inAttribute);
            return;
        }
    }
    out += reinterpret_cast<const char*>(value);
}

// Writes only default xmlns declarations, never prefixes or namespaced attribute names. Text and
// CDATA become escaped text, and other node kinds are skipped.
void serialize(QByteArray& out, xmlNodePtr node, const xmlChar* contextNamespace) {
    out += '<';
    out += reinterpret_cast<const char*>(node->name);
    const xmlChar* ownNamespace = namespaceOf(node);
    // Under <message xmlns="jabber:client">, a child in the same namespace gets no xmlns of its
    // own, while one in another namespace gets one.
    if (ownNamespace != nullptr && !xmlStrEqual(ownNamespace, contextNamespace)) {
        out += " xmlns=\"";
        appendText(out, ownNamespace, true);
        out += '"';
    }
    for (xmlAttrPtr attribute = node->properties; attribute != nullptr; attribute = attribute->next) {
        out += ' ';
        out += reinterpret_cast<const char*>(attribute->name);
        out += "=\"";
        appendText(out, reinterpret_cast<const xmlChar*>(attributeValue(attribute).constData()), true);
        out += '"';
    }
    if (node->children == nullptr) {
        out += "/>";
        return;
    }
    out += '>';
    // A node without a namespace leaves its children in the context it inherited.
    const xmlChar* childContext = ownNamespace != nullptr ? ownNamespace : contextNamespace;
    for (xmlNodePtr child = node->children; child != nullptr; child = child->next) {
        if (isElement(child)) {
            serialize(out, child, childContext);
        } else if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            appendText(out, child->content, false);
        }
    }
    out += "</";
    out += reinterpret_cast<const char*>(node->name);
    out += '>';
}

}  // namespace

XMLElement::XMLElement(const QString& name) {
    initializeLibXML();
    const QByteArray utf8 = name.toUtf8();
    // The node belongs to no document, and the new tree owns it.
    node_ = xmlNewNode(nullptr, xml(utf8));
    tree_ = std::make_shared<XMLTree>(node_, nullptr);
}

XMLElement::XMLElement(const QString& name, const QString& xmlns) : XMLElement(name) {
    // An empty namespace leaves the element without one, so it inherits wherever it is added.
    if (!xmlns.isEmpty()) setXmlns(xmlns);
}

XMLElement XMLElement::elementWithName(const QString& name, const QString& stringValue) {
    XMLElement element(name);
    element.setStringValue(stringValue);
    return element;
}

XMLElement XMLElement::adoptingNode(_xmlNode* node, std::shared_ptr<_xmlDoc> document) {
    initializeLibXML();
    // The tree takes ownership of the node and holds the document, whose dictionary may own the
    // node's names.
    return XMLElement(std::make_shared<XMLTree>(node, std::move(document)), node);
}

void XMLElement::appendParsedAttribute(_xmlNode* node, const unsigned char* name, const unsigned char* value,
                                       std::size_t length) {
    // The struct and the value, with its terminating zero, share one allocation. The name is
    // stored as given, and on allocation failure the attribute is skipped.
    auto* attribute = static_cast<xmlAttrPtr>(xmlMalloc(sizeof(xmlAttr) + length + 1));
    if (attribute == nullptr) return;
    std::memset(attribute, 0, sizeof(xmlAttr));
    attribute->type = XML_ATTRIBUTE_NODE;
    attribute->name = name;
    attribute->parent = node;
    attribute->doc = node->doc;
    auto* held = reinterpret_cast<xmlChar*>(attribute + 1);
    std::memcpy(held, value, length);
    held[length] = 0;
    attribute->_private = held;
    // The attribute is appended at the end, so attributes keep their parsed order.
    if (node->properties == nullptr) {
        node->properties = attribute;
        return;
    }
    xmlAttrPtr last = node->properties;
    while (last->next != nullptr) last = last->next;
    last->next = attribute;
    attribute->prev = last;
}

XMLElement XMLElement::handleFor(_xmlNode* node) const {
    // The new handle shares the tree and keeps it alive.
    return node == nullptr ? XMLElement() : XMLElement(tree_, node);
}

QString XMLElement::name() const {
    return node_ ? text(node_->name) : QString();
}

QString XMLElement::xmlns() const {
    return node_ ? text(namespaceOf(node_)) : QString();
}

void XMLElement::setXmlns(const QString& xmlns) {
    if (!node_) return;
    // An element's namespace is always declared on the element itself (never a prefix on an
    // ancestor), so a subtree keeps its namespaces when it moves to another tree.
    if (node_->nsDef != nullptr) {
        // The first declaration's href is replaced in place; the element's ns then points at it.
        xmlFree(const_cast<xmlChar*>(node_->nsDef->href));
        node_->nsDef->href = xmlStrdup(xml(xmlns.toUtf8()));
    } else {
        node_->nsDef = xmlNewNs(nullptr, xml(xmlns.toUtf8()), nullptr);
    }
    node_->ns = node_->nsDef;
}

bool XMLElement::hasAttribute(const QString& name) const {
    return node_ && findAttribute(node_, name.toUtf8()) != nullptr;
}

std::optional<QString> XMLElement::attribute(const QString& name) const {
    if (!node_) return std::nullopt;
    xmlAttrPtr found = findAttribute(node_, name.toUtf8());
    if (found == nullptr) return std::nullopt;
    return QString::fromUtf8(attributeValue(found));
}

QString XMLElement::attributeStringValueForName(const QString& name) const {
    return attribute(name).value_or(QString());
}

void XMLElement::addAttributeWithName(const QString& name, const QString& stringValue) {
    if (!node_) return;
    // Removing first keeps one attribute per name, since xmlNewProp only appends.
    removeAttributeForName(name);
    // xmlNewProp stores the value as text: nothing in it is read as markup or an entity.
    xmlNewProp(node_, xml(name.toUtf8()), xml(stringValue.toUtf8()));
}

void XMLElement::removeAttributeForName(const QString& name) {
    if (!node_) return;
    if (xmlAttrPtr found = findAttribute(node_, name.toUtf8())) xmlRemoveProp(found);
}

QList<QPair<QString, QString>> XMLElement::attributes() const {
    QList<QPair<QString, QString>> result;
    if (!node_) return result;
    for (xmlAttrPtr attribute = node_->properties; attribute != nullptr; attribute = attribute->next) {
        result.append({text(attribute->name), QString::fromUtf8(attributeValue(attribute))});
    }
    return result;
}

void XMLElement::addChild(const XMLElement& child) {
    if (!node_ || !child.node_) return;
    auto owner = XMLTree::owning(tree_);
    auto childOwner = XMLTree::owning(child.tree_);
    // A node of the same tree, or one that is not its tree's root, is deep-copied, since moving it
    // would tear it from where it stands. A fresh root from elsewhere is moved, and its handles
    // then point into this tree.
    if (childOwner == owner || childOwner->root != child.node_) {
        giveValuesTextNodes(child.node_);
        declareNamespaces(child.node_);
        xmlAddChild(node_, xmlCopyNode(child.node_, 1));
        return;
    }
    // Names from the source document's dictionary are copied, because that document may go once
    // the old tree is released.
    if (xmlDocPtr from = child.node_->doc; from != node_->doc && from != nullptr) {
        if (from->dict != nullptr) leaveDictionary(child.node_, from->dict);
        declareNamespaces(child.node_);
    }
    // Nodes added with xmlAddChild would merge adjacent text; elements never do.
    xmlAddChild(node_, child.node_);
    // The old tree stops freeing the node and holds the new owner, so its handles keep the moved
    // nodes alive.
    childOwner->root = nullptr;
    childOwner->adoptedBy = owner;
}

void XMLElement::removeChild(const XMLElement& child) {
    // Only a direct child is removed; any other element is ignored.
    if (!node_ || !child.node_ || child.node_->parent != node_) return;
    xmlUnlinkNode(child.node_);
    // The unlinked node waits on the owning tree's removed list, so handles to it stay valid.
    XMLTree::owning(tree_)->removed.push_back(child.node_);
}

void XMLElement::removeElementsForName(const QString& name) {
    // elementsForName gathers the handles first, so unlinking does not disturb the walk.
    for (const XMLElement& child : elementsForName(name)) removeChild(child);
}

QList<XMLElement> XMLElement::children() const {
    QList<XMLElement> result;
    if (!node_) return result;
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next) {
        if (isElement(child)) result.append(handleFor(child));
    }
    return result;
}

qsizetype XMLElement::childCount() const {
    // Only element children are counted.
    return node_ ? static_cast<qsizetype>(xmlChildElementCount(node_)) : 0;
}

XMLElement XMLElement::parent() const {
    // A document node or a missing parent gives a null handle.
    return node_ && isElement(node_->parent) ? handleFor(node_->parent) : XMLElement();
}

XMLElement XMLElement::elementForName(const QString& name) const {
    if (!node_) return {};
    const QByteArray utf8 = name.toUtf8();
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next) {
        // Matches the first child with that local name, whatever its namespace.
        if (isElement(child) && xmlStrEqual(child->name, xml(utf8))) return handleFor(child);
    }
    return {};
}

XMLElement XMLElement::elementForName(const QString& name, const QString& xmlns) const {
    if (!node_) return {};
    const QByteArray utf8 = name.toUtf8();
    const QByteArray ns = xmlns.toUtf8();
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next) {
        // The namespace compared is the inherited one, so a child without its own declaration
        // still matches its parent's namespace.
        if (isElement(child) && xmlStrEqual(child->name, xml(utf8)) && hasNamespace(child, ns)) {
            return handleFor(child);
        }
    }
    return {};
}

QList<XMLElement> XMLElement::elementsForName(const QString& name) const {
    QList<XMLElement> result;
    if (!node_) return result;
    const QByteArray utf8 = name.toUtf8();
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next) {
        if (isElement(child) && xmlStrEqual(child->name, xml(utf8))) result.append(handleFor(child));
    }
    return result;
}

XMLElement XMLElement::elementForXmlns(const QString& xmlns) const {
    const QList<XMLElement> found = elementsForXmlns(xmlns);
    return found.isEmpty() ? XMLElement() : found.first();
}

QList<XMLElement> XMLElement::elementsForXmlns(const QString& xmlns) const {
    QList<XMLElement> result;
    if (!node_) return result;
    const QByteArray ns = xmlns.toUtf8();
    for (xmlNodePtr child = node_->children; child != nullptr; child = child->next) {
        if (isElement(child) && hasNamespace(child, ns)) result.append(handleFor(child));
    }
    return result;
}

QString XMLElement::stringValue() const {
    if (!node_) return {};
    // The text of all descendants, joined in document order.
    xmlChar* content = xmlNodeGetContent(node_);
    QString result = text(content);
    xmlFree(content);
    return result;
}

QByteArray XMLElement::utf8StringValue() const {
    if (!node_) return {};
    xmlChar* content = xmlNodeGetContent(node_);
    QByteArray result(reinterpret_cast<const char*>(content));
    xmlFree(content);
    return result;
}

XMLText XMLElement::sharedUTF8StringValue() const {
    // Avoids a copy when the only child is one text node: the bytes are referenced in place, and a
    // shared pointer's deleter keeps the tree alive until the text is released.
    xmlNodePtr only = node_ ? node_->children : nullptr;
    if (only == nullptr || only->next != nullptr || only->type != XML_TEXT_NODE)
        return XMLText(utf8StringValue());
    const auto* bytes = reinterpret_cast<const char*>(only->content);
    XMLText text(QByteArray::fromRawData(bytes, qstrlen(bytes)));
    text.tree_ = std::shared_ptr<const void>(node_, [tree = tree_](const void*) mutable {
        // Once the application object is gone, so is the main queue: the process is ending.
        if (MainQueue::isMainThread() || QCoreApplication::instance() == nullptr) {
            tree.reset();
        } else {
            MainQueue::async([last = std::move(tree)] {});
        }
    });
    return text;
}

void XMLElement::setStringValue(const QString& text) {
    if (!node_) return;
    // The old children are detached rather than freed, so handles to them stay valid.
    detachChildren();
    addText(text.toUtf8());
}

void XMLElement::addText(const QByteArray& utf8) {
    // Empty text adds no node.
    if (!node_ || utf8.isEmpty()) return;
    // A text node, never parsed: "&" stays an ampersand.
    xmlNodeAddContentLen(node_, xml(utf8), static_cast<int>(utf8.size()));
}

void XMLElement::detachChildren() {
    // Handles to the old children stay valid: their nodes move to the tree's removed list.
    auto owner = XMLTree::owning(tree_);
    // Needs a non-null node; setStringValue checks for one before calling.
    while (xmlNodePtr child = node_->children) {
        xmlUnlinkNode(child);
        owner->removed.push_back(child);
    }
}

XMLElement XMLElement::copy() const {
    if (!node_) return {};
    // Values and namespaces are prepared on the source first, because libxml2 copies only
    // text-node values and looks namespaces up among declarations.
    giveValuesTextNodes(node_);
    declareNamespaces(node_);
    xmlNodePtr copied = xmlCopyNode(node_, 1);
    // A copied child keeps the namespace it had through its ancestors.
    if (copied->ns == nullptr) {
        if (const xmlChar* href = namespaceOf(node_)) {
            copied->nsDef = xmlNewNs(nullptr, href, nullptr);
            copied->ns = copied->nsDef;
        }
    }
    return adoptingNode(copied);
}

QByteArray XMLElement::compactXMLData() const {
    QByteArray out;
    // No context namespace is passed, so a root that has a namespace always writes its xmlns.
    if (node_) serialize(out, node_, nullptr);
    return out;
}

QString XMLElement::compactXMLString() const {
    return QString::fromUtf8(compactXMLData());
}

}  // namespace tovrin::xmpp
